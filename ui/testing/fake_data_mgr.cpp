/*
 * Answers data-manager calls by passing them on to four collaborators a test plugs in: the
 * settings model, the layout handler, the constraint handler and the resource handler. Each is
 * held as a raw pointer, reached through a getter and checked for null, so a test may plug in only
 * what it needs; a call whose collaborator is absent answers E_FAIL, false, 0, null or an empty
 * string, or does nothing. Logic beyond forwarding sits in two places: running the constraint
 * action for an option change, and reading bitmap attributes, where a macro reference is resolved
 * through the constraint handler. Plug in the settings model before passing on helpers, DEVMODEs,
 * the description or the printer, since these are handed straight to it and not kept here.
 */
#include "ui/testing/fake_data_mgr.h"

#include <string>

#include "framework/constraints/constraint_action.h"
#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_messages.h"
#include "framework/model/description_resources.h"
#include "framework/model/device_model_mgr.h"
#include "framework/platform/resource_handler.h"
#include "ui/dialogs/layout_handler.h"

namespace sheetui::testing {

using namespace Kppf;

namespace {

// Compared with the whole attribute string, so the leading star and the trailing colon count: a
// keyword without the colon takes the plain forwarding path.
constexpr char kBitmap[] = "*Bitmap:";
// Treated like a bitmap for options only; on a feature this keyword is forwarded to the model as
// an ordinary attribute.
constexpr char kIcon[] = "*Icon:";

}  // namespace

// Stores only the pointer, and nothing here deletes it, so the object must stay alive while calls
// can reach it. Passing null unplugs it, and later calls then give their answers for an absent
// model.
void TestDataMgr::SetDeviceModelMgr(IDeviceModelMgr* manager) { m_manager = manager; }
void TestDataMgr::SetLayoutHandler(ILayoutHandler* handler) { m_layoutHandler = handler; }
void TestDataMgr::SetConstraintHandler(ICstHandler* handler) { m_cstHandler = handler; }
void TestDataMgr::SetResourceHandler(IResourceHandler* handler) { m_resourceHandler = handler; }

// With no model plugged in the helper is dropped, not remembered. After switching to another model
// the helper has to be passed again, because the new one has not seen it.
void TestDataMgr::SetCoreHelperPS(IPrintCoreHelperPS* helper) {
  if (IDeviceModelMgr* m = GetDeviceModelMgr()) m->SetCoreHelperPS(helper);
}
// Kept in this object instead of being handed to the model, so it may come before or after
// SetDeviceModelMgr.
void TestDataMgr::SetCoreUI(IPrintCoreUI2* coreUI, POEMUIOBJ coreUIObject) {
  m_coreUI = coreUI;
  m_coreUIObject = coreUIObject;
}
void TestDataMgr::SetCoreHelperUni(IPrintCoreHelperUni* helper) {
  if (IDeviceModelMgr* m = GetDeviceModelMgr()) m->SetCoreHelperUni(helper);
}
void TestDataMgr::SetDeviceDescription(CDeviceDescription_PlugIn* description) {
  if (IDeviceModelMgr* m = GetDeviceModelMgr()) m->SetDeviceDescription(description);
}
// Hands the model the caller's pointer, not a copy made here. The same holds for the private
// section below.
void TestDataMgr::SetPublicDevmode(DEVMODEW* devmode) {
  if (IDeviceModelMgr* m = GetDeviceModelMgr()) m->SetPublicDevmode(devmode);
}
void TestDataMgr::SetPrivateDevmode(PluginDevmodeHeader* section) {
  if (IDeviceModelMgr* m = GetDeviceModelMgr()) m->SetPrivateDevmode(section);
}

// Without a model neither the buffer nor the size is written, so the caller must look at the
// result before using either.
HRESULT TestDataMgr::GetStoredOption(const std::string& feature, BYTE* buffer, DWORD* size) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetBinaryValue(feature, buffer, size) : E_FAIL;
}
// The option is cleared when no model is there, so a string left over from an earlier read cannot
// pass for the answer.
HRESULT TestDataMgr::GetCurrentOptionW(const std::string& feature, std::u16string& option) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  if (!m) option.clear();
  return m ? m->GetCurrentOptionW(feature, option) : E_FAIL;
}
// The value is set to 0 without a model, but 0 can also be a real setting; only the HRESULT tells
// the two apart.
HRESULT TestDataMgr::GetCurrentOptionInt(const std::string& feature, int32_t& value) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  if (!m) value = 0;
  return m ? m->GetCurrentOptionInt(feature, value) : E_FAIL;
}
HRESULT TestDataMgr::GetCurrentOption(const std::string& feature, std::string& option) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  if (!m) option.clear();
  return m ? m->GetCurrentOption(feature, option) : E_FAIL;
}
// The option pointer is left as it was when no model is plugged in, unlike the string reads above,
// which clear their output.
HRESULT TestDataMgr::GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature,
                                          const char** option) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetOptionFromDevmode(devmode, size, feature, option) : E_FAIL;
}
// Without a model the two output counters stay unwritten, so a caller that reads them after E_FAIL
// sees its own initial values.
HRESULT TestDataMgr::SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs,
                                DWORD count, DWORD* written, DWORD* result) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->SetOptions(devmode, size, resolve, pairs, count, written, result) : E_FAIL;
}
HRESULT TestDataMgr::SetStoredOption(const std::string& feature, const BYTE* data, DWORD size) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->SetBinaryValue(feature, data, size) : E_FAIL;
}
HRESULT TestDataMgr::SetCurrentOptionW(const std::string& feature, const std::u16string& option) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->SetCurrentOptionW(feature, option) : E_FAIL;
}
HRESULT TestDataMgr::SetCurrentOptionInt(const std::string& feature, int32_t value) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->SetCurrentOptionInt(feature, value) : E_FAIL;
}
// Goes straight to the model; no constraint handler is consulted here. A change that should first
// pass the constraint rules goes through ExecuteConstraintAction instead.
HRESULT TestDataMgr::SetCurrentOption(const std::string& feature, const std::string& option) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->SetCurrentOption(feature, option) : E_FAIL;
}
HRESULT TestDataMgr::SetCurrentOptionPair(const PRINT_FEATURE_OPTION* pair, DWORD* result) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->SetCurrentOptionPair(pair, result) : E_FAIL;
}
HRESULT TestDataMgr::SetCurrentOptionA(const char* feature, const char* option, DWORD* result) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->SetCurrentOptionA(feature, option, result) : E_FAIL;
}

// Builds the message creator from the layout's "String" DLL list and then follows the same path as
// the call without messages. The creator is a local, so it is valid only until this call returns.
bool TestDataMgr::ExecuteConstraintActionIntWithMessages(const std::string& feature, int32_t value,
                                                         ICstHandler* handler, HWND owner) {
  std::u16string dlls;
  // The answer is ignored on purpose of the flow: without a layout handler the list stays empty
  // and the action is still tried.
  GetResourceDllName("String", dlls);
  CCstMessageCreator creator(this, dlls, owner);
  return ExecuteConstraintActionInt(feature, value, handler, &creator);
}
// Options are compared as text further on, so the number becomes its decimal string: 12 is passed
// as "12" and -1 as "-1".
bool TestDataMgr::ExecuteConstraintActionInt(const std::string& feature, int32_t value, ICstHandler* handler,
                                             CCstMessageCreator* creator) {
  return ExecuteConstraintAction(feature, std::to_string(value), handler, creator);
}
// Same steps as the integer form above, with the option already given as text.
bool TestDataMgr::ExecuteConstraintActionWithMessages(const std::string& feature, const std::string& option,
                                                      ICstHandler* handler, HWND owner) {
  std::u16string dlls;
  GetResourceDllName("String", dlls);
  CCstMessageCreator creator(this, dlls, owner);
  return ExecuteConstraintAction(feature, option, handler, &creator);
}
// Asks the given handler which action fits the change and runs it. The handler is the caller's
// argument, not the one stored by SetConstraintHandler, so a test can use a different one. False
// covers three cases alike: no handler, no action for the change, and an action that did not
// succeed.
bool TestDataMgr::ExecuteConstraintAction(const std::string& feature, const std::string& option,
                                          ICstHandler* handler, CCstMessageCreator* creator) {
  if (!handler) return false;
  // Shared by both steps: the lookup receives it first, and the same object then goes to Execute,
  // so it has to be declared ahead of the action and outlive the call.
  CWhyCstInfo why;
  std::unique_ptr<CConstraintAction> action = handler->GetActionForChange(feature, option, why);
  return action && action->Execute(feature, option, GetDeviceModelMgr(), why, handler, creator);
}
// Same lookup as ExecuteConstraintAction, but the action is only asked to try a solution. It gets
// neither the reasons nor a message creator, so no creator has to be built for this path.
bool TestDataMgr::TrySolveConstraintAction(const std::string& feature, const std::string& option,
                                           ICstHandler* handler) {
  if (!handler) return false;
  CWhyCstInfo why;
  std::unique_ptr<CConstraintAction> action = handler->GetActionForChange(feature, option, why);
  return action && action->TrySolve(feature, option, GetDeviceModelMgr(), handler);
}

HRESULT TestDataMgr::EnumFeatures(std::vector<std::string>& features) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->EnumFeatures(features) : E_FAIL;
}
// Takes the feature list from the settings model; GetFeatureList further down asks the layout
// handler for the features of one layout item and is a different query.
HRESULT TestDataMgr::EnumFeaturesToList(std::list<std::string>& features) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetFeatureList(features) : E_FAIL;
}
HRESULT TestDataMgr::GetFeatureNameArray(const char*** features, DWORD* count) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->EnumFeaturesA(features, count) : E_FAIL;
}
// The vector is untouched without a model, so entries from an earlier call would remain; check the
// result before walking it.
HRESULT TestDataMgr::EnumOptions(const std::string& feature, std::vector<std::string>& options, DWORD flags) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->EnumOptions(feature, options, flags) : E_FAIL;
}
HRESULT TestDataMgr::EnumOptionsToList(const std::string& feature, std::list<std::string>& options, DWORD flags) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetOptionList(feature, options, flags) : E_FAIL;
}

HRESULT TestDataMgr::GetGlobalAttribute(const std::string& keyword, std::string& value) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  if (!m) value.clear();
  return m ? m->GetGlobalAttribute(keyword, value) : E_FAIL;
}
HRESULT TestDataMgr::GetGlobalAttributeA(const char* keyword, DWORD* type, const void** data, DWORD* size) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetGlobalAttributeA(keyword, type, data, size) : E_FAIL;
}
HRESULT TestDataMgr::GetPlugInGlobalAttribute(const char* keyword, CDDAttribute& node) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetGlobalAttributeNode(keyword, node) : E_FAIL;
}
// The bitmap keyword branches off before the model is fetched, because GetFeatureBitmap does its
// own null check. That helper calls the model directly, not this method, so the two do not
// recurse.
HRESULT TestDataMgr::GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                                         std::vector<std::string>& values) {
  if (attribute == kBitmap) return GetFeatureBitmap(feature, values);
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetFeatureAttribute(feature, attribute, values) : E_FAIL;
}
// Does not branch off for bitmaps: the caller gets the model's raw data, with a macro reference
// still unresolved.
HRESULT TestDataMgr::GetFeatureAttributeA(const char* feature, const char* attribute, DWORD* type, const void** data,
                                          DWORD* size) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetFeatureAttributeA(feature, attribute, type, data, size) : E_FAIL;
}
// Bitmap and icon share one helper, so the keyword is passed along to tell it which of the two to
// read.
HRESULT TestDataMgr::GetOptionAttribute(const std::string& feature, const std::string& option,
                                        const std::string& attribute, std::vector<std::string>& values) {
  if (attribute == kBitmap || attribute == kIcon) return GetOptionBitmap(feature, option, attribute, values);
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetOptionAttribute(feature, option, attribute, values) : E_FAIL;
}
HRESULT TestDataMgr::GetOptionAttributeA(const char* feature, const char* option, const char* attribute,
                                         DWORD* type, const void** data, DWORD* size) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetOptionAttributeA(feature, option, attribute, type, data, size) : E_FAIL;
}
// The string and the char pointer forms go to two differently named model methods; keep the
// pairing when changing one. Both answer 0 without a model.
int TestDataMgr::GetFeatureType(const std::string& feature) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetFeatureTypeStr(feature) : 0;
}
int TestDataMgr::GetFeatureTypeA(const char* feature) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetFeatureType(feature) : 0;
}
int TestDataMgr::GetInputType(const std::string& feature) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetInputTypeStr(feature) : 0;
}
int TestDataMgr::GetInputTypeA(const char* feature) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetInputType(feature) : 0;
}
// The answer without a model is 0, not a negative number, so an index of 0 alone does not prove
// that the option was found.
int TestDataMgr::GetOptionIndex(const std::string& feature, const std::string& option) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetOptionIndexStr(feature, option) : 0;
}
int TestDataMgr::GetOptionIndexA(const char* feature, const char* option) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetOptionIndex(feature, option) : 0;
}
bool TestDataMgr::GetFeatureDisplayName(const std::string& feature, std::u16string& name) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m && m->GetFeatureDisplayText(feature, name);
}
HRESULT TestDataMgr::GetFeatureDisplayNameA(const char* feature, const WCHAR** name) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetFeatureDisplayName(feature, name) : E_FAIL;
}
bool TestDataMgr::GetOptionDisplayName(const std::string& feature, const std::string& option,
                                       std::u16string& name) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m && m->GetOptionDisplayText(feature, option, name);
}
HRESULT TestDataMgr::GetOptionDisplayNameA(const char* feature, const char* option, const WCHAR** name) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetOptionDisplayName(feature, option, name) : E_FAIL;
}

// The snapshot belongs to the caller and is null without a model. RestoreSettings takes a
// reference, so test the pointer before dereferencing it.
std::unique_ptr<SettingsSnapshot> TestDataMgr::BackupSettings() {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->BackupSettings() : nullptr;
}
void TestDataMgr::RestoreSettings(const SettingsSnapshot& snapshot) {
  if (IDeviceModelMgr* m = GetDeviceModelMgr()) m->RestoreSettings(snapshot);
}
bool TestDataMgr::SaveSettings(HANDLE printer, int32_t settingsType) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m && m->SaveSettings(printer, settingsType);
}
// Returns nothing, so a caller cannot tell from here that the load was skipped for want of a
// model.
void TestDataMgr::LoadSettings(HANDLE printer, int32_t settingsType, bool mark) {
  if (IDeviceModelMgr* m = GetDeviceModelMgr()) m->LoadSettings(printer, settingsType, mark);
}
void TestDataMgr::SetPrinter(HANDLE printer) {
  if (IDeviceModelMgr* m = GetDeviceModelMgr()) m->SetPrinter(printer);
}
HANDLE TestDataMgr::GetPrinter() {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetPrinter() : nullptr;
}
// Reports the model's own job-load mark; no flag is kept in this object, so plugging in another
// model changes the answer.
bool TestDataMgr::IsSettingsLoaded() {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m && m->IsJobLoadMarked();
}

HRESULT TestDataMgr::GetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR** deviceFont) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetFontSubstitution(trueTypeFont, deviceFont) : E_FAIL;
}
HRESULT TestDataMgr::SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->SetFontSubstitution(trueTypeFont, deviceFont) : E_FAIL;
}
DEVMODEW* TestDataMgr::GetPublicDevmode() {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetPublicDevmode() : nullptr;
}
HRESULT TestDataMgr::EnumDeviceFonts(std::vector<std::string>& fonts) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->EnumDeviceFonts(fonts) : E_FAIL;
}
HRESULT TestDataMgr::GetDefaultSubstFonts(const std::string& font, std::list<std::u16string>& names) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetSubstFontNames(font, names) : E_FAIL;
}
HRESULT TestDataMgr::GetDeviceFontAttribute(const std::string& font, const std::string& attribute,
                                            std::vector<std::string>& values) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetDeviceFontAttribute(font, attribute, values) : E_FAIL;
}
HRESULT TestDataMgr::GetDeviceFontAttributeA(const char* font, const char* attribute, DWORD* type, const void** data,
                                             DWORD* size) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m ? m->GetDeviceFontAttributeA(font, attribute, type, data, size) : E_FAIL;
}

// From here to GetLayoutLevel the layout handler answers. A model is not needed for these, and
// without a layout handler the output arguments keep their contents.
bool TestDataMgr::EnumResourceDlls(std::list<std::string>& names) {
  ILayoutHandler* h = GetLayoutHandler();
  return h && h->EnumResourceDlls(names);
}
bool TestDataMgr::GetResourceDllName(const std::string& kind, std::u16string& list) {
  ILayoutHandler* h = GetLayoutHandler();
  return h && h->GetResourceDllName(kind, list);
}
bool TestDataMgr::EnumTopLevels(const std::string& topLevel, std::list<std::string>& names) {
  ILayoutHandler* h = GetLayoutHandler();
  return h && h->EnumTopLevels(topLevel, names);
}
bool TestDataMgr::EnumTabs(const std::string& topLevel, std::list<std::string>& tabs) {
  ILayoutHandler* h = GetLayoutHandler();
  return h && h->EnumTabs(topLevel, tabs);
}
bool TestDataMgr::EnumLayoutTree(const std::string& item, std::list<std::string>& names, bool sorted) {
  ILayoutHandler* h = GetLayoutHandler();
  return h && h->EnumLayoutTree(item, names, sorted);
}
bool TestDataMgr::EnumLayout(const std::string& item, std::list<std::string>& names, bool fileOrder) {
  ILayoutHandler* h = GetLayoutHandler();
  return h && h->EnumLayout(item, names, fileOrder);
}
bool TestDataMgr::GetResource(const std::string& item, const std::string& kind, std::u16string& module, UINT& id) {
  ILayoutHandler* h = GetLayoutHandler();
  return h && h->GetResource(item, kind, module, id);
}
bool TestDataMgr::GetFeature(const std::string& item, std::string& feature) {
  ILayoutHandler* h = GetLayoutHandler();
  return h && h->GetFeature(item, feature);
}
bool TestDataMgr::GetFeatureList(const std::string& item, std::vector<std::string>& features) {
  ILayoutHandler* h = GetLayoutHandler();
  return h && h->GetFeatureList(item, features);
}
// 0 stands for a missing layout handler here and in GetLayoutLevel; GetLayoutAttrID uses an empty
// string for the same case.
int32_t TestDataMgr::GetLayoutTypeID(const std::string& item) {
  ILayoutHandler* h = GetLayoutHandler();
  return h ? h->GetLayoutTypeID(item) : 0;
}
std::string TestDataMgr::GetLayoutAttrID(const std::string& attribute, const std::string& item) {
  ILayoutHandler* h = GetLayoutHandler();
  return h ? h->GetLayoutAttrID(attribute, item) : std::string();
}
int32_t TestDataMgr::GetLayoutLevel(const std::string& item) {
  ILayoutHandler* h = GetLayoutHandler();
  return h ? h->GetLayoutLevel(item) : 0;
}

// The calls from here to EvaluateMacro use the stored constraint handler, in contrast to the
// Execute and TrySolve calls above, which use the one passed in.
bool TestDataMgr::GetConstrainedFeatures(const DEVMODEW* devmode, DWORD size, CCstFeaturesInfo& info) {
  ICstHandler* c = GetConstraintSide();
  return c && c->GetConstrainedFeatures(devmode, size, info);
}
bool TestDataMgr::GetConstrainedOptions(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                        CCstOptionsInfo& info) {
  ICstHandler* c = GetConstraintSide();
  return c && c->GetConstrainedOptions(devmode, size, feature, info);
}
bool TestDataMgr::ApplyRulesAndClear(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                     const std::string& option, CWhyCstInfo& why) {
  ICstHandler* c = GetConstraintSide();
  return c && c->ApplyRulesAndClear(devmode, size, feature, option, why);
}
bool TestDataMgr::ApplyRulesWithMacros(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                       const std::string& option, CWhyCstInfo& why) {
  ICstHandler* c = GetConstraintSide();
  return c && c->ApplyRulesWithMacros(devmode, size, feature, option, why);
}
// The Kppf qualifier is needed: inside this method the bare name finds the member of the same
// name, which hides the free function. The free function takes the handler as its first argument.
bool TestDataMgr::SolveWithLayoutRules(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                       const std::string& option, CFinalSolutionsInfo& solutions) {
  ICstHandler* c = GetConstraintSide();
  return c && Kppf::SolveWithLayoutRules(c, devmode, size, feature, option, solutions);
}
// Refreshes the states in the stored handler. GetFeatureState below reads from that same handler
// and triggers no refresh itself.
bool TestDataMgr::UpdateConstraints() {
  ICstHandler* c = GetConstraintSide();
  return c && c->RefreshFeatureStates();
}
int32_t TestDataMgr::GetFeatureState(const std::string& feature) {
  ICstHandler* c = GetConstraintSide();
  return c ? c->GetFeatureState(feature) : 0;
}
// Also used by the two bitmap readers below, which pass an empty feature name. A false answer
// there turns into E_FAIL, so macro pictures need a constraint handler as well as a model.
bool TestDataMgr::EvaluateMacro(const std::string& macro, const std::string& feature,
                                std::vector<std::string>& options) {
  ICstHandler* c = GetConstraintSide();
  return c && c->EvaluateMacro(macro, feature, options);
}

// The last parameter is unnamed and ignored; whatever flags a caller gives have no effect on the
// search.
HMODULE TestDataMgr::LoadResourceModule(const std::u16string& dllList, UINT id, LPCWSTR type, DWORD) {
  IResourceHandler* r = GetResourceProvider();
  return r ? r->FindResourceModule(dllList, id, type) : nullptr;
}
void TestDataMgr::SetResourceFolder(const std::u16string& folder) {
  if (IResourceHandler* r = GetResourceProvider()) r->SetResourceFolder(folder);
}
// Needs two collaborators: the model for its device description and, through LoadDefaultString,
// the resource handler. Either one absent gives false.
bool TestDataMgr::LoadString(UINT id, std::u16string& text) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  return m && LoadDefaultString(m->GetDeviceDescription(), id, text);
}
// The null check must stay in front, because the handler is dereferenced for the free function's
// reference parameter. The qualifier again keeps the name from finding the member.
bool TestDataMgr::LoadDefaultString(CDeviceDescription_PlugIn* description, UINT id, std::u16string& text) {
  IResourceHandler* r = GetResourceProvider();
  return r && Kppf::LoadDefaultString(*r, description, id, text);
}
// Searches the DLL list the caller gives instead of starting from a description, so it works with
// the resource handler alone.
bool TestDataMgr::LoadStringFromDlls(const std::u16string& list, UINT id, std::u16string& text) {
  IResourceHandler* r = GetResourceProvider();
  return r && r->LoadString(list, id, text);
}

// Apart from the setters, the code here reaches the collaborators only through these four getters,
// so changing what one returns redirects all the calls that depend on it.
IDeviceModelMgr* TestDataMgr::GetDeviceModelMgr() { return m_manager; }
ICstHandler* TestDataMgr::GetConstraintSide() { return m_cstHandler; }
ILayoutHandler* TestDataMgr::GetLayoutHandler() { return m_layoutHandler; }
IResourceHandler* TestDataMgr::GetResourceProvider() { return m_resourceHandler; }

// Appends two strings to the values: the first entry as read and the picture with its macro
// resolved. If the model gives "A" and "@M", and the macro yields "12" and "13", then "A" and "12"
// are appended. Entries already in the vector stay.
HRESULT TestDataMgr::GetFeatureBitmap(const std::string& feature, std::vector<std::string>& values) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  if (!m) return E_FAIL;
  // Reads into a local list so that the caller's vector is unchanged on each failing path.
  std::vector<std::string> read;
  const HRESULT hr = m->GetFeatureAttribute(feature, kBitmap, read);
  if (FAILED(hr)) return hr;
  // Both entries are needed since index 1 is read next; entries past the second are ignored.
  if (read.size() < 2) return E_FAIL;
  std::string picture = read[1];
  // The empty test comes first so that the first character is read only when there is one. An
  // empty picture is passed on as it is.
  if (!picture.empty() && picture[0] == '@') {
    std::vector<std::string> resolved;
    // The name goes in with its leading @ still attached. Success with no result counts as failure
    // too, which keeps front() from being called on an empty list.
    if (!EvaluateMacro(picture, "", resolved) || resolved.empty()) return E_FAIL;
    picture = resolved.front();
  }
  values.push_back(read[0]);
  values.push_back(picture);
  return S_OK;
}

// Unlike the feature form, the model must give exactly one string, which is split here into two
// values at its first equals sign. "A=7" appends "A" and "7"; "A=B=C" appends "A" and "B=C". Only
// the right half is resolved when it starts with @.
HRESULT TestDataMgr::GetOptionBitmap(const std::string& feature, const std::string& option,
                                     const std::string& keyword, std::vector<std::string>& values) {
  IDeviceModelMgr* m = GetDeviceModelMgr();
  if (!m) return E_FAIL;
  std::vector<std::string> read;
  const HRESULT hr = m->GetOptionAttribute(feature, option, keyword, read);
  if (FAILED(hr)) return hr;
  // Two or more strings are refused as well as none, whereas the feature reader accepts any count
  // from two up.
  if (read.size() != 1) return E_FAIL;
  const std::string& value = read.front();
  const size_t equals = value.find('=');
  // Without an equals sign both halves are the whole string. A bare "@M" thus gives "@M"
  // unresolved on the left and the macro's first result on the right.
  std::string left = equals == std::string::npos ? value : value.substr(0, equals);
  // Skips the sign itself. When it is the last character, as in "A=", substr starts at the
  // string's end and gives an empty right half, which is valid.
  std::string right = equals == std::string::npos ? value : value.substr(equals + 1);
  if (!right.empty() && right[0] == '@') {
    std::vector<std::string> resolved;
    if (!EvaluateMacro(right, "", resolved) || resolved.empty()) return E_FAIL;
    right = resolved.front();
  }
  // Both appends come after the last possible error return, so the caller gets a full pair or
  // nothing. The halves are local copies and can be moved.
  values.push_back(std::move(left));
  values.push_back(std::move(right));
  return S_OK;
}

}  // namespace sheetui::testing
