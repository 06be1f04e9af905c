/*
 * Puts the printer's model, layout, constraints and resources behind one object by passing
 * requests on to four handlers set from outside. A request fetches its handler through an accessor
 * and, when none is set, answers with E_FAIL, false, 0, null or an empty text, or does nothing.
 * Some requests take a way of their own: the printer memory goes to the core UI instead of the
 * model, picture attributes are split and their macros resolved through the constraint handler,
 * and constraint actions run with a handler the caller passes in. The device model manager must be
 * set before the helpers, the description and the devmodes, which are handed straight to it.
 */
#include "ui/entry/data_mgr.h"

#include <cstring>
#include <string>

#include "framework/constraints/constraint_action.h"
#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_messages.h"
#include "framework/model/description_resources.h"
#include "framework/model/device_model_mgr.h"
#include "framework/platform/resource_handler.h"
#include "ui/dialogs/layout_handler.h"

namespace sheetui {

using namespace Kppf;

namespace {

// Attribute keywords whose values are reworked here before the caller gets them. The comparison is
// exact, with the star and the colon.
constexpr char kBitmap[] = "*Bitmap:";
constexpr char kIcon[] = "*Icon:";

// The pseudo-feature's keyword, exactly (a null feature is none).
bool IsUsedPSMemory(const char* feature) {
  // The null test has to come first, because strcmp must not be given a null pointer.
  return feature && std::strcmp(feature, CDataMgr::kUsedPSMemory) == 0;
}

// A null option of the pseudo-feature is no value.
HRESULT SendPSMemory(CDataMgr& dataMgr, const char* option, DWORD* result) {
  // SetPostScriptMemory takes a std::string, and building one from a null pointer is undefined, so
  // a null option is turned away here.
  return option ? dataMgr.SetPostScriptMemory(option, result) : E_INVALIDARG;
}

}  // namespace

// The handlers are looked up anew on every request, so a new one takes effect at the next call,
// and null switches its group of requests off.
void CDataMgr::SetDeviceModelMgr(IDeviceModelMgr* manager) { m_manager = manager; }
void CDataMgr::SetLayoutHandler(ILayoutHandler* handler) { m_layoutHandler = handler; }
void CDataMgr::SetConstraintHandler(ICstHandler* handler) { m_cstHandler = handler; }
void CDataMgr::SetResourceHandler(IResourceHandler* handler) { m_resourceHandler = handler; }

// Nothing is kept here: without a device model manager the helper is dropped without notice, and a
// manager set later does not get it. The same holds for the other helper, the description and both
// devmodes below.
void CDataMgr::SetCoreHelperPS(IPrintCoreHelperPS* helper) {
  if (IDeviceModelMgr* m = GetDeviceModelMgr()) m->SetCoreHelperPS(helper);
}
// Kept here and not in the model, because SetPostScriptMemory calls the core UI itself. The object
// is the first argument of that call, so the two must belong together.
void CDataMgr::SetCoreUI(IPrintCoreUI2* coreUI, POEMUIOBJ coreUIObject) {
  m_coreUI = coreUI;
  m_coreUIObject = coreUIObject;
}
void CDataMgr::SetCoreHelperUni(IPrintCoreHelperUni* helper) {
  if (IDeviceModelMgr* m = GetDeviceModelMgr()) m->SetCoreHelperUni(helper);
}
void CDataMgr::SetDeviceDescription(CDeviceDescription_PlugIn* description) {
  if (IDeviceModelMgr* m = GetDeviceModelMgr()) m->SetDeviceDescription(description);
}
void CDataMgr::SetPublicDevmode(DEVMODEW* devmode) {
  if (IDeviceModelMgr* m = GetDeviceModelMgr()) m->SetPublicDevmode(devmode);
}
void CDataMgr::SetPrivateDevmode(PluginDevmodeHeader* section) {
  if (IDeviceModelMgr* m = GetDeviceModelMgr()) m->SetPrivateDevmode(section);
}

// Without a model the buffer and the size stay as they were, so the caller must look at the result
// before reading them.
HRESULT CDataMgr::GetStoredOption(const std::string& feature, BYTE* buffer, DWORD* size) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetBinaryValue(feature, buffer, size) : E_FAIL;
}
// The text is emptied when there is no model, so a caller that ignores the result does not go on
// with an old option. The integer and narrow forms below do the same with 0 and an empty string.
HRESULT CDataMgr::GetCurrentOptionW(const std::string& feature, std::u16string& option) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  if (!m) option.clear();
  return m ? m->GetCurrentOptionW(feature, option) : E_FAIL;
}
HRESULT CDataMgr::GetCurrentOptionInt(const std::string& feature, int32_t& value) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  if (!m) value = 0;
  return m ? m->GetCurrentOptionInt(feature, value) : E_FAIL;
}
HRESULT CDataMgr::GetCurrentOption(const std::string& feature, std::string& option) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  if (!m) option.clear();
  return m ? m->GetCurrentOption(feature, option) : E_FAIL;
}
// Unlike the string forms above, this leaves the out-pointer untouched when there is no model.
HRESULT CDataMgr::GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature,
                                       const char** option) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetOptionFromDevmode(devmode, size, feature, option) : E_FAIL;
}
// The printer memory takes a route of its own when it is the first pair: the devmode, the resolve
// flag and the later pairs play no part, and `written` keeps the caller's value. As a second pair
// it is passed to the model like any other feature.
HRESULT CDataMgr::SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs,
                             DWORD count, DWORD* written, DWORD* result) {
  // Only the first pair is looked at: the printer memory is never set
  // together with core features.
  if (pairs && count > 0 && IsUsedPSMemory(pairs[0].pszFeature)) return SendPSMemory(*this, pairs[0].pszOption, result);
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->SetOptions(devmode, size, resolve, pairs, count, written, result) : E_FAIL;
}
HRESULT CDataMgr::SetStoredOption(const std::string& feature, const BYTE* data, DWORD size) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->SetBinaryValue(feature, data, size) : E_FAIL;
}
HRESULT CDataMgr::SetCurrentOptionW(const std::string& feature, const std::u16string& option) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->SetCurrentOptionW(feature, option) : E_FAIL;
}
HRESULT CDataMgr::SetCurrentOptionInt(const std::string& feature, int32_t value) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->SetCurrentOptionInt(feature, value) : E_FAIL;
}
// The caller has no place for the core UI's result code, so it goes into a local and is dropped;
// the HRESULT alone tells how it went. An empty option for the printer memory is refused further
// down and does not clear the setting.
HRESULT CDataMgr::SetCurrentOption(const std::string& feature, const std::string& option) {
  if (feature == kUsedPSMemory) {
    DWORD result = 0;
    return SetPostScriptMemory(option, &result);
  }
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->SetCurrentOption(feature, option) : E_FAIL;
}
// A null pair is not looked into here but passed on, so the answer to it is the model's.
HRESULT CDataMgr::SetCurrentOptionPair(const PRINT_FEATURE_OPTION* pair, DWORD* result) {
  if (pair && IsUsedPSMemory(pair->pszFeature)) return SendPSMemory(*this, pair->pszOption, result);
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->SetCurrentOptionPair(pair, result) : E_FAIL;
}
// A null feature does not count as the printer memory and goes to the model. A null option is
// refused here for the printer memory alone.
HRESULT CDataMgr::SetCurrentOptionA(const char* feature, const char* option, DWORD* result) {
  if (IsUsedPSMemory(feature)) return SendPSMemory(*this, option, result);
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->SetCurrentOptionA(feature, option, result) : E_FAIL;
}

// Builds the message creator from the layout's list of "String" DLLs and the owner window, then
// runs the action with it. Without a layout handler the list stays empty and the action still
// runs. The creator lives on the stack, so nothing may hold on to it after the call.
bool CDataMgr::ExecuteConstraintActionIntWithMessages(const std::string& feature, int32_t value,
                                                      ICstHandler* handler, HWND owner) {
  std::u16string dlls;
  GetResourceDllName("String", dlls);
  CCstMessageCreator creator(this, dlls, owner);
  return ExecuteConstraintActionInt(feature, value, handler, &creator);
}
// The rules work on option keywords, so the number is turned into plain decimal text: 3 becomes
// "3" and -1 becomes "-1", without padding.
bool CDataMgr::ExecuteConstraintActionInt(const std::string& feature, int32_t value, ICstHandler* handler,
                                          CCstMessageCreator* creator) {
  return ExecuteConstraintAction(feature, std::to_string(value), handler, creator);
}
// The same set-up as the integer form, for an option that already is a keyword.
bool CDataMgr::ExecuteConstraintActionWithMessages(const std::string& feature, const std::string& option,
                                                   ICstHandler* handler, HWND owner) {
  std::u16string dlls;
  GetResourceDllName("String", dlls);
  CCstMessageCreator creator(this, dlls, owner);
  return ExecuteConstraintAction(feature, option, handler, &creator);
}
// Works in two steps: the handler picks the action that fits the change and is given `why` to
// fill, then the action is executed with that same `why`. The handler is the caller's, not the one
// set on this object. No handler and no action both give false, and the change is not made here in
// either case.
bool CDataMgr::ExecuteConstraintAction(const std::string& feature, const std::string& option,
                                       ICstHandler* handler, CCstMessageCreator* creator) {
  if (!handler) return false;
  CWhyCstInfo why;
  std::unique_ptr<CConstraintAction> action = handler->GetActionForChange(feature, option, why);
  return action && action->Execute(feature, option, GetDeviceModelMgr(), why, handler, creator);
}
// Picks the action in the same way but calls TrySolve, which gets neither the reasons nor a
// message creator.
bool CDataMgr::TrySolveConstraintAction(const std::string& feature, const std::string& option,
                                        ICstHandler* handler) {
  if (!handler) return false;
  CWhyCstInfo why;
  std::unique_ptr<CConstraintAction> action = handler->GetActionForChange(feature, option, why);
  return action && action->TrySolve(feature, option, GetDeviceModelMgr(), handler);
}

// Without a model the caller's list is left as it was, here and in the enumerations below, so
// E_FAIL must not be read as an empty list.
HRESULT CDataMgr::EnumFeatures(std::vector<std::string>& features) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->EnumFeatures(features) : E_FAIL;
}
HRESULT CDataMgr::EnumFeaturesToList(std::list<std::string>& features) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetFeatureList(features) : E_FAIL;
}
HRESULT CDataMgr::GetFeatureNameArray(const char*** features, DWORD* count) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->EnumFeaturesA(features, count) : E_FAIL;
}
HRESULT CDataMgr::EnumOptions(const std::string& feature, std::vector<std::string>& options, DWORD flags) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->EnumOptions(feature, options, flags) : E_FAIL;
}
HRESULT CDataMgr::EnumOptionsToList(const std::string& feature, std::list<std::string>& options, DWORD flags) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetOptionList(feature, options, flags) : E_FAIL;
}

// Empties the value when there is no model. The pointer form below leaves its out-parameters
// untouched in that case.
HRESULT CDataMgr::GetGlobalAttribute(const std::string& keyword, std::string& value) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  if (!m) value.clear();
  return m ? m->GetGlobalAttribute(keyword, value) : E_FAIL;
}
HRESULT CDataMgr::GetGlobalAttributeA(const char* keyword, DWORD* type, const void** data, DWORD* size) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetGlobalAttributeA(keyword, type, data, size) : E_FAIL;
}
HRESULT CDataMgr::GetPlugInGlobalAttribute(const char* keyword, CDDAttribute& node) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetGlobalAttributeNode(keyword, node) : E_FAIL;
}
// A feature's "*Bitmap:" is reworked by GetFeatureBitmap. "*Icon:" is special for options alone,
// so for a feature it goes to the model as it is.
HRESULT CDataMgr::GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                                      std::vector<std::string>& values) {
  if (attribute == kBitmap) return GetFeatureBitmap(feature, values);
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetFeatureAttribute(feature, attribute, values) : E_FAIL;
}
// The pointer forms have no special case for pictures: "*Bitmap:" is passed on like any other
// attribute, and a macro in it is not resolved here.
HRESULT CDataMgr::GetFeatureAttributeA(const char* feature, const char* attribute, DWORD* type, const void** data,
                                       DWORD* size) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetFeatureAttributeA(feature, attribute, type, data, size) : E_FAIL;
}
// Both picture keywords go through GetOptionBitmap, which gives two values where the model gives
// one text.
HRESULT CDataMgr::GetOptionAttribute(const std::string& feature, const std::string& option,
                                     const std::string& attribute, std::vector<std::string>& values) {
  if (attribute == kBitmap || attribute == kIcon) return GetOptionBitmap(feature, option, attribute, values);
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetOptionAttribute(feature, option, attribute, values) : E_FAIL;
}
HRESULT CDataMgr::GetOptionAttributeA(const char* feature, const char* option, const char* attribute,
                                      DWORD* type, const void** data, DWORD* size) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetOptionAttributeA(feature, option, attribute, type, data, size) : E_FAIL;
}
// 0 is the answer without a model, here and in the type queries that follow, and there is no
// separate error to check.
int CDataMgr::GetFeatureType(const std::string& feature) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetFeatureTypeStr(feature) : 0;
}
int CDataMgr::GetFeatureTypeA(const char* feature) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetFeatureType(feature) : 0;
}
int CDataMgr::GetInputType(const std::string& feature) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetInputTypeStr(feature) : 0;
}
int CDataMgr::GetInputTypeA(const char* feature) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetInputType(feature) : 0;
}
// A 0 does not prove that the option was found, because it is also the answer without a model.
int CDataMgr::GetOptionIndex(const std::string& feature, const std::string& option) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetOptionIndexStr(feature, option) : 0;
}
int CDataMgr::GetOptionIndexA(const char* feature, const char* option) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetOptionIndex(feature, option) : 0;
}
// False can mean a missing model as well as a name the model could not give.
bool CDataMgr::GetFeatureDisplayName(const std::string& feature, std::u16string& name) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m && m->GetFeatureDisplayText(feature, name);
}
HRESULT CDataMgr::GetFeatureDisplayNameA(const char* feature, const WCHAR** name) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetFeatureDisplayName(feature, name) : E_FAIL;
}
bool CDataMgr::GetOptionDisplayName(const std::string& feature, const std::string& option,
                                    std::u16string& name) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m && m->GetOptionDisplayText(feature, option, name);
}
HRESULT CDataMgr::GetOptionDisplayNameA(const char* feature, const char* option, const WCHAR** name) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetOptionDisplayName(feature, option, name) : E_FAIL;
}

// Null without a model. RestoreSettings takes a reference, so the caller must test the pointer
// before handing the snapshot back.
std::unique_ptr<SettingsSnapshot> CDataMgr::BackupSettings() {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->BackupSettings() : nullptr;
}
void CDataMgr::RestoreSettings(const SettingsSnapshot& snapshot) {
  if (IDeviceModelMgr* m = GetDeviceModelMgr()) m->RestoreSettings(snapshot);
}
bool CDataMgr::SaveSettings(HANDLE printer, int32_t settingsType) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m && m->SaveSettings(printer, settingsType);
}
// Reports nothing: without a model no settings are loaded and the caller is not told.
void CDataMgr::LoadSettings(HANDLE printer, int32_t settingsType, bool mark) {
  if (IDeviceModelMgr* m = GetDeviceModelMgr()) m->LoadSettings(printer, settingsType, mark);
}
void CDataMgr::SetPrinter(HANDLE printer) {
  if (IDeviceModelMgr* m = GetDeviceModelMgr()) m->SetPrinter(printer);
}
// Null without a model. CBidiExe::Initialize takes its printer from this call and fails on null.
HANDLE CDataMgr::GetPrinter() {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetPrinter() : nullptr;
}
// Answers from the model's job-load mark, so it tells whether that mark is set and not whether a
// particular LoadSettings call worked.
bool CDataMgr::IsSettingsLoaded() {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m && m->IsJobLoadMarked();
}

HRESULT CDataMgr::GetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR** deviceFont) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetFontSubstitution(trueTypeFont, deviceFont) : E_FAIL;
}
HRESULT CDataMgr::SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->SetFontSubstitution(trueTypeFont, deviceFont) : E_FAIL;
}
DEVMODEW* CDataMgr::GetPublicDevmode() {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetPublicDevmode() : nullptr;
}
HRESULT CDataMgr::EnumDeviceFonts(std::vector<std::string>& fonts) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->EnumDeviceFonts(fonts) : E_FAIL;
}
HRESULT CDataMgr::GetDefaultSubstFonts(const std::string& font, std::list<std::u16string>& names) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetSubstFontNames(font, names) : E_FAIL;
}
HRESULT CDataMgr::GetDeviceFontAttribute(const std::string& font, const std::string& attribute,
                                         std::vector<std::string>& values) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetDeviceFontAttribute(font, attribute, values) : E_FAIL;
}
HRESULT CDataMgr::GetDeviceFontAttributeA(const char* font, const char* attribute, DWORD* type, const void** data,
                                          DWORD* size) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetDeviceFontAttributeA(font, attribute, type, data, size) : E_FAIL;
}

// From here to the layout level the layout handler answers. False covers both a missing handler
// and the handler's own refusal.
bool CDataMgr::EnumResourceDlls(std::list<std::string>& names) {
  ILayoutHandler* h = GetLayoutHandler();
  return h && h->EnumResourceDlls(names);
}
// The message-showing constraint actions above ask for the kind "String" here.
bool CDataMgr::GetResourceDllName(const std::string& kind, std::u16string& list) {
  ILayoutHandler* h = GetLayoutHandler();
  return h && h->GetResourceDllName(kind, list);
}
bool CDataMgr::EnumTopLevels(const std::string& topLevel, std::list<std::string>& names) {
  ILayoutHandler* h = GetLayoutHandler();
  return h && h->EnumTopLevels(topLevel, names);
}
bool CDataMgr::EnumTabs(const std::string& topLevel, std::list<std::string>& tabs) {
  ILayoutHandler* h = GetLayoutHandler();
  return h && h->EnumTabs(topLevel, tabs);
}
bool CDataMgr::EnumLayoutTree(const std::string& item, std::list<std::string>& names, bool sorted) {
  ILayoutHandler* h = GetLayoutHandler();
  return h && h->EnumLayoutTree(item, names, sorted);
}
bool CDataMgr::EnumLayout(const std::string& item, std::list<std::string>& names, bool fileOrder) {
  ILayoutHandler* h = GetLayoutHandler();
  return h && h->EnumLayout(item, names, fileOrder);
}
bool CDataMgr::GetResource(const std::string& item, const std::string& kind, std::u16string& module, UINT& id) {
  ILayoutHandler* h = GetLayoutHandler();
  return h && h->GetResource(item, kind, module, id);
}
bool CDataMgr::GetFeature(const std::string& item, std::string& feature) {
  ILayoutHandler* h = GetLayoutHandler();
  return h && h->GetFeature(item, feature);
}
bool CDataMgr::GetFeatureList(const std::string& item, std::vector<std::string>& features) {
  ILayoutHandler* h = GetLayoutHandler();
  return h && h->GetFeatureList(item, features);
}
int32_t CDataMgr::GetLayoutTypeID(const std::string& item) {
  ILayoutHandler* h = GetLayoutHandler();
  return h ? h->GetLayoutTypeID(item) : 0;
}
// An empty string is the answer without a handler.
std::string CDataMgr::GetLayoutAttrID(const std::string& attribute, const std::string& item) {
  ILayoutHandler* h = GetLayoutHandler();
  return h ? h->GetLayoutAttrID(attribute, item) : std::string();
}
int32_t CDataMgr::GetLayoutLevel(const std::string& item) {
  ILayoutHandler* h = GetLayoutHandler();
  return h ? h->GetLayoutLevel(item) : 0;
}

// These queries use the constraint handler set on this object, while the constraint actions above
// use the one passed to them. The two agree only if the caller passes the same handler.
bool CDataMgr::GetConstrainedFeatures(const DEVMODEW* devmode, DWORD size, CCstFeaturesInfo& info) {
  ICstHandler* c = GetConstraintSide();
  return c && c->GetConstrainedFeatures(devmode, size, info);
}
bool CDataMgr::GetConstrainedOptions(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                     CCstOptionsInfo& info) {
  ICstHandler* c = GetConstraintSide();
  return c && c->GetConstrainedOptions(devmode, size, feature, info);
}
bool CDataMgr::ApplyRulesAndClear(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                  const std::string& option, CWhyCstInfo& why) {
  ICstHandler* c = GetConstraintSide();
  return c && c->ApplyRulesAndClear(devmode, size, feature, option, why);
}
bool CDataMgr::ApplyRulesWithMacros(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                    const std::string& option, CWhyCstInfo& why) {
  ICstHandler* c = GetConstraintSide();
  return c && c->ApplyRulesWithMacros(devmode, size, feature, option, why);
}
// The namespace is needed: inside the class the plain name finds this member, which hides the free
// function, and the call with the handler in front would not compile.
bool CDataMgr::SolveWithLayoutRules(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                    const std::string& option, CFinalSolutionsInfo& solutions) {
  ICstHandler* c = GetConstraintSide();
  return c && Kppf::SolveWithLayoutRules(c, devmode, size, feature, option, solutions);
}
// Has the same handler that answers GetFeatureState refresh its feature states.
bool CDataMgr::UpdateConstraints() {
  ICstHandler* c = GetConstraintSide();
  return c && c->RefreshFeatureStates();
}
int32_t CDataMgr::GetFeatureState(const std::string& feature) {
  ICstHandler* c = GetConstraintSide();
  return c ? c->GetFeatureState(feature) : 0;
}
// The picture methods below resolve their "@" macros through this call, so they need a constraint
// handler as well as a model.
bool CDataMgr::EvaluateMacro(const std::string& macro, const std::string& feature,
                             std::vector<std::string>& options) {
  ICstHandler* c = GetConstraintSide();
  return c && c->EvaluateMacro(macro, feature, options);
}

// The last argument has no name and is ignored: the list, the id and the type alone decide which
// module is found.
HMODULE CDataMgr::LoadResourceModule(const std::u16string& dllList, UINT id, LPCWSTR type, DWORD) {
  IResourceHandler* r = GetResourceProvider();
  return r ? r->FindResourceModule(dllList, id, type) : nullptr;
}
void CDataMgr::SetResourceFolder(const std::u16string& folder) {
  if (IResourceHandler* r = GetResourceProvider()) r->SetResourceFolder(folder);
}
// Needs two handlers: the model for the device description, then the resource handler for the
// text. If either is missing the answer is false.
bool CDataMgr::LoadString(UINT id, std::u16string& text) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m && LoadDefaultString(m->GetDeviceDescription(), id, text);
}
// Takes the description from the caller, so it works without a model. The namespace is written out
// for the same reason as in SolveWithLayoutRules.
bool CDataMgr::LoadDefaultString(CDeviceDescription_PlugIn* description, UINT id, std::u16string& text) {
  IResourceHandler* r = GetResourceProvider();
  return r && Kppf::LoadDefaultString(*r, description, id, text);
}
bool CDataMgr::LoadStringFromDlls(const std::u16string& list, UINT id, std::u16string& text) {
  IResourceHandler* r = GetResourceProvider();
  return r && r->LoadString(list, id, text);
}

// The requests in this code reach their handlers through these four accessors and not through the
// fields, so a change in how a handler is found belongs here.
IDeviceModelMgr* CDataMgr::GetDeviceModelMgr() { return m_manager; }
ICstHandler* CDataMgr::GetConstraintSide() { return m_cstHandler; }
ILayoutHandler* CDataMgr::GetLayoutHandler() { return m_layoutHandler; }
IResourceHandler* CDataMgr::GetResourceProvider() { return m_resourceHandler; }

// Gives a feature's picture as two values, the first as the model has it and the second with its
// macro resolved. The model's answer goes into a local list, so on failure the caller's list is
// unchanged. At least two values are needed; further ones are ignored.
HRESULT CDataMgr::GetFeatureBitmap(const std::string& feature, std::vector<std::string>& values) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  if (!m) return E_FAIL;
  std::vector<std::string> read;
  const HRESULT hr = m->GetFeatureAttribute(feature, kBitmap, read);
  if (FAILED(hr)) return hr;
  if (read.size() < 2) return E_FAIL;
  std::string picture = read[1];
  // The test for empty comes before the look at the first character. A macro may give several
  // options and the first is taken: from "x.dll" and "@Pic", with "@Pic" giving "7" and "8", the
  // caller gets "x.dll" and "7". A macro without a result fails the whole request.
  if (!picture.empty() && picture[0] == '@') {
    std::vector<std::string> resolved;
    if (!EvaluateMacro(picture, "", resolved) || resolved.empty()) return E_FAIL;
    picture = resolved.front();
  }
  // Added behind what the list already holds, so a caller that reads indexes 0 and 1 must pass an
  // empty list.
  values.push_back(read[0]);
  values.push_back(picture);
  return S_OK;
}

// Makes the same pair for an option, but from a single text. As in GetFeatureBitmap, the caller's
// list is untouched until everything has succeeded, and then it grows by two.
HRESULT CDataMgr::GetOptionBitmap(const std::string& feature, const std::string& option,
                                  const std::string& keyword, std::vector<std::string>& values) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  if (!m) return E_FAIL;
  std::vector<std::string> read;
  const HRESULT hr = m->GetOptionAttribute(feature, option, keyword, read);
  if (FAILED(hr)) return hr;
  // Exactly one value is accepted, unlike the feature form, because the pair is cut out of that
  // one text.
  if (read.size() != 1) return E_FAIL;
  const std::string& value = read.front();
  // Cut at the first "=": "x.dll=12" gives "x.dll" and "12", and "a=b=c" gives "a" and "b=c".
  // Without "=" both halves are the whole text, so "12" gives "12" twice.
  const size_t equals = value.find('=');
  std::string left = equals == std::string::npos ? value : value.substr(0, equals);
  std::string right = equals == std::string::npos ? value : value.substr(equals + 1);
  // The right half alone is resolved. For a text that is just "@Pic" the left half therefore stays
  // "@Pic" while the right one becomes the macro's first option.
  if (!right.empty() && right[0] == '@') {
    std::vector<std::string> resolved;
    if (!EvaluateMacro(right, "", resolved) || resolved.empty()) return E_FAIL;
    right = resolved.front();
  }
  values.push_back(std::move(left));
  values.push_back(std::move(right));
  return S_OK;
}

// Sets the printer memory through the core UI. The core UI is checked before the value, so without
// it even a bad value gives E_FAIL and not E_INVALIDARG.
HRESULT CDataMgr::SetPostScriptMemory(const std::string& value, DWORD* result) {
  if (!m_coreUI) return E_FAIL;
  // An empty value or one holding a zero byte would end the option list
  // early; a longer one would not fit the list with its terminators.
  if (value.empty() || value.size() > kMaxPSMemoryValue || value.find('\0') != std::string::npos) {
    return E_INVALIDARG;
  }
  // "%PSMemory" NUL value NUL NUL: the core UI's list of feature/option
  // pairs, each text zero-terminated, the list ended by an empty text.
  char list[64] = {};
  // sizeof counts the closing NUL, which makes 10 bytes for "%PSMemory", and the value starts
  // right behind it. This works because the name is an array; for a pointer sizeof would give the
  // pointer's size.
  constexpr size_t kFeatureBytes = sizeof kPSMemorySetting;  // with its NUL
  std::memcpy(list, kPSMemorySetting, kFeatureBytes);
  // The value is copied without a terminator; the zeros the array was filled with provide the two
  // that must follow.
  std::memcpy(list + kFeatureBytes, value.data(), value.size());
  // The 2 stands for the value's NUL and the one that ends the list: "4096" makes 10 + 4 + 2 = 16
  // bytes. The sum must stay within the 64 bytes of the array, so kMaxPSMemoryValue may not go
  // above 52.
  const DWORD size = static_cast<DWORD>(kFeatureBytes + value.size() + 2);
  // The flag tells the core UI to leave conflicting options as they are instead of resolving them.
  // What it found comes back in `result`, apart from the HRESULT.
  return m_coreUI->SetOptions(m_coreUIObject, SETOPTIONS_FLAG_KEEP_CONFLICT, list, size, result);
}

}  // namespace sheetui
