// IDataMgr: the one interface through which every page, dialog, control and
// UI command of the UI plug-in reads and changes settings, walks the layout
// data, asks the constraint engine and loads resources. The UI plug-in's
// data manager implements it as a thin facade over four borrowed
// collaborators: the device-model manager, the layout handler, the main
// constraint handler and the resource handler. Nearly every operation
// passes its call unchanged, with the same arguments and result, to the
// collaborator's operation named beside it; the framework declares the
// interface here so that its lower layers can call it.
//
// Conventions: feature, option and keyword texts are narrow UTF-8, compared
// exactly; the "A" operations take and hand out zero-terminated texts that
// belong to the model; the "W" operations' values are UTF-16. A data manager
// that lacks the collaborator an operation needs answers failure (E_FAIL,
// false, null, 0).
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compat/print_core.h"
#include "compat/windows.h"

// The UI plug-in's layout handler (ui/dialogs/layout_handler.h).
namespace sheetui {
class ILayoutHandler;
}  // namespace sheetui

namespace Kppf {

class CCstFeaturesInfo;
class CCstMessageCreator;
class CCstOptionsInfo;
class CDDAttribute;
class CDeviceDescription_PlugIn;
class CFinalSolutionsInfo;
class CWhyCstInfo;
class ICstHandler;
class IDeviceModelMgr;
class IResourceHandler;
struct PluginDevmodeHeader;

// A snapshot of current options: feature keyword to option keyword (the
// device-model manager's own type, repeated here for this layer).
using SettingsSnapshot = std::map<std::string, std::string>;

class IDataMgr {
 public:
  virtual ~IDataMgr() = default;

  // ---- Collaborators (borrowed; the owner outlives the data manager)
  virtual void SetDeviceModelMgr(IDeviceModelMgr* manager) = 0;
  virtual void SetLayoutHandler(sheetui::ILayoutHandler* handler) = 0;
  virtual void SetConstraintHandler(ICstHandler* handler) = 0;
  virtual void SetResourceHandler(IResourceHandler* handler) = 0;

  // ---- What the device-model manager keeps for its next Initialize
  virtual void SetCoreHelperPS(IPrintCoreHelperPS* helper) = 0;
  // The core driver's UI interface and UI object (device sheets only); the
  // PostScript printer-memory setting is written through them.
  virtual void SetCoreUI(IPrintCoreUI2* coreUI, POEMUIOBJ coreUIObject) = 0;
  virtual void SetCoreHelperUni(IPrintCoreHelperUni* helper) = 0;
  virtual void SetDeviceDescription(CDeviceDescription_PlugIn* description) = 0;
  virtual void SetPublicDevmode(DEVMODEW* devmode) = 0;
  virtual void SetPrivateDevmode(PluginDevmodeHeader* section) = 0;

  // ---- Current options
  // A plug-in feature's stored bytes (kept as hexadecimal text); `size` in:
  // the buffer's size, out: bytes written or needed (E_OUTOFMEMORY when the
  // buffer is too small).
  virtual HRESULT GetStoredOption(const std::string& feature, BYTE* buffer, DWORD* size) = 0;
  // The current option as UTF-16: S_OK, or a failure and an empty text.
  virtual HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& option) = 0;
  // The current option read as a signed decimal number.
  virtual HRESULT GetCurrentOptionInt(const std::string& feature, int32_t& value) = 0;
  // The current option of `feature` (exact keyword): S_OK and the option, or
  // E_FAIL and an empty text when there is no such feature or value.
  virtual HRESULT GetCurrentOption(const std::string& feature, std::string& option) = 0;
  // The option `feature` has in `devmode` of `size` bytes (null and 0: the
  // current settings).
  virtual HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature,
                                       const char** option) = 0;
  // The core helpers' SetOptions; a first pair of the printer-memory
  // pseudo-feature goes to the PostScript core driver instead.
  virtual HRESULT SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs,
                             DWORD count, DWORD* written, DWORD* result) = 0;
  // Stores bytes as a plug-in feature's value (lower-case hexadecimal text).
  virtual HRESULT SetStoredOption(const std::string& feature, const BYTE* data, DWORD size) = 0;
  virtual HRESULT SetCurrentOptionW(const std::string& feature, const std::u16string& option) = 0;
  virtual HRESULT SetCurrentOptionInt(const std::string& feature, int32_t value) = 0;
  // Plain writes, no constraint resolution. The printer-memory
  // pseudo-feature goes to the PostScript core driver instead.
  virtual HRESULT SetCurrentOption(const std::string& feature, const std::string& option) = 0;
  virtual HRESULT SetCurrentOptionPair(const PRINT_FEATURE_OPTION* pair, DWORD* result) = 0;
  virtual HRESULT SetCurrentOptionA(const char* feature, const char* option, DWORD* result) = 0;

  // ---- Changes with the constraint engine's consequences
  // The four forms run the action that `handler` (normally the control's
  // own) gives for the change: the integer forms take the value's decimal
  // text as the option; the "WithMessages" forms make the warnings with a
  // message creator over the "String" resource modules and `owner`. True
  // when the settings were written.
  virtual bool ExecuteConstraintActionIntWithMessages(const std::string& feature, int32_t value, ICstHandler* handler,
                                                      HWND owner) = 0;
  virtual bool ExecuteConstraintActionInt(const std::string& feature, int32_t value, ICstHandler* handler,
                                          CCstMessageCreator* creator) = 0;
  virtual bool ExecuteConstraintActionWithMessages(const std::string& feature, const std::string& option,
                                                   ICstHandler* handler, HWND owner) = 0;
  virtual bool ExecuteConstraintAction(const std::string& feature, const std::string& option, ICstHandler* handler,
                                       CCstMessageCreator* creator) = 0;
  // The same change without any message: true when it could be solved and
  // was written.
  virtual bool TrySolveConstraintAction(const std::string& feature, const std::string& option,
                                        ICstHandler* handler) = 0;

  // ---- Features and options
  virtual HRESULT EnumFeatures(std::vector<std::string>& features) = 0;
  virtual HRESULT EnumFeaturesToList(std::list<std::string>& features) = 0;
  // The manager's own array of names (it keeps them).
  virtual HRESULT GetFeatureNameArray(const char*** features, DWORD* count) = 0;
  virtual HRESULT EnumOptions(const std::string& feature, std::vector<std::string>& options, DWORD flags) = 0;
  virtual HRESULT EnumOptionsToList(const std::string& feature, std::list<std::string>& options, DWORD flags) = 0;

  // ---- Attributes
  // The top-level keyword's value (such as "*ModelName:" or
  // "*MaxLocalForm:"): S_OK, or a failure when it is absent.
  virtual HRESULT GetGlobalAttribute(const std::string& keyword, std::string& value) = 0;
  virtual HRESULT GetGlobalAttributeA(const char* keyword, DWORD* type, const void** data, DWORD* size) = 0;
  // Binds `node` to the plug-in description's top-level node of `keyword`.
  virtual HRESULT GetPlugInGlobalAttribute(const char* keyword, CDDAttribute& node) = 0;
  // The values of a feature's attribute (such as the "DefaultOption" of
  // "PaperSize"), appended to `values`: S_OK, or a failure when absent.
  // "*Bitmap:" answers its two values with a macro second value resolved.
  virtual HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                                      std::vector<std::string>& values) = 0;
  virtual HRESULT GetFeatureAttributeA(const char* feature, const char* attribute, DWORD* type, const void** data,
                                       DWORD* size) = 0;
  // "*Bitmap:" and "*Icon:" answer the two parts of their one "id=picture"
  // value, a macro picture resolved.
  virtual HRESULT GetOptionAttribute(const std::string& feature, const std::string& option,
                                     const std::string& attribute, std::vector<std::string>& values) = 0;
  virtual HRESULT GetOptionAttributeA(const char* feature, const char* option, const char* attribute, DWORD* type,
                                      const void** data, DWORD* size) = 0;
  virtual int GetFeatureType(const std::string& feature) = 0;
  virtual int GetFeatureTypeA(const char* feature) = 0;
  virtual int GetInputType(const std::string& feature) = 0;
  virtual int GetInputTypeA(const char* feature) = 0;
  virtual int GetOptionIndex(const std::string& feature, const std::string& option) = 0;
  virtual int GetOptionIndexA(const char* feature, const char* option) = 0;
  // Display texts of the device description as the user sees them (with
  // their variants and accelerator marks): false when there is none.
  virtual bool GetFeatureDisplayName(const std::string& feature, std::u16string& name) = 0;
  virtual HRESULT GetFeatureDisplayNameA(const char* feature, const WCHAR** name) = 0;
  virtual bool GetOptionDisplayName(const std::string& feature, const std::string& option,
                                    std::u16string& name) = 0;
  virtual HRESULT GetOptionDisplayNameA(const char* feature, const char* option, const WCHAR** name) = 0;

  // ---- Settings as a whole
  // A new snapshot of the current options (the caller's); RestoreSettings
  // sets back every option that differs from it.
  virtual std::unique_ptr<SettingsSnapshot> BackupSettings() = 0;
  virtual void RestoreSettings(const SettingsSnapshot& snapshot) = 0;
  virtual bool SaveSettings(HANDLE printer, int32_t settingsType) = 0;
  virtual void LoadSettings(HANDLE printer, int32_t settingsType, bool mark) = 0;
  virtual void SetPrinter(HANDLE printer) = 0;
  // The printer handle that the device-model manager holds (not owned).
  virtual HANDLE GetPrinter() = 0;
  // Whether settings were loaded with the job-load mark.
  virtual bool IsSettingsLoaded() = 0;

  // ---- Fonts
  virtual HRESULT GetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR** deviceFont) = 0;
  virtual HRESULT SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont) = 0;
  virtual DEVMODEW* GetPublicDevmode() = 0;
  virtual HRESULT EnumDeviceFonts(std::vector<std::string>& fonts) = 0;
  virtual HRESULT GetDefaultSubstFonts(const std::string& font, std::list<std::u16string>& names) = 0;
  virtual HRESULT GetDeviceFontAttribute(const std::string& font, const std::string& attribute,
                                         std::vector<std::string>& values) = 0;
  virtual HRESULT GetDeviceFontAttributeA(const char* font, const char* attribute, DWORD* type, const void** data,
                                          DWORD* size) = 0;

  // ---- Layout data (the layout handler's answers; an unknown item name
  // raises its invalid-argument error through these)
  // The "*Name:" of every option of "RESDLL", sorted, without duplicates.
  virtual bool EnumResourceDlls(std::list<std::string>& names) = 0;
  // The comma-separated resource DLL list of `kind`: "String" gives the
  // model's "*DefaultStringDLL:", "Layout" its "*DefaultLayoutDLL:". False
  // for another kind or when the model names none.
  virtual bool GetResourceDllName(const std::string& kind, std::u16string& list) = 0;
  virtual bool EnumTopLevels(const std::string& topLevel, std::list<std::string>& names) = 0;
  // The tabs directly below "DOCPROP" or "DEVPROP"; true when found.
  virtual bool EnumTabs(const std::string& topLevel, std::list<std::string>& tabs) = 0;
  virtual bool EnumLayoutTree(const std::string& item, std::list<std::string>& names, bool sorted) = 0;
  virtual bool EnumLayout(const std::string& item, std::list<std::string>& names, bool fileOrder) = 0;
  // The item's resource of `kind` ("Resource", "Title", ...): its module
  // text and its number.
  virtual bool GetResource(const std::string& item, const std::string& kind, std::u16string& module,
                           UINT& id) = 0;
  virtual bool GetFeature(const std::string& item, std::string& feature) = 0;
  virtual bool GetFeatureList(const std::string& item, std::vector<std::string>& features) = 0;
  virtual int32_t GetLayoutTypeID(const std::string& item) = 0;
  // The attribute's text, empty when absent.
  virtual std::string GetLayoutAttrID(const std::string& attribute, const std::string& item) = 0;
  virtual int32_t GetLayoutLevel(const std::string& item) = 0;

  // ---- Constraint engine (the main constraint handler's answers; false
  // without one). `devmode` and `size` are passed on; callers pass nullptr
  // and 0.
  virtual bool GetConstrainedFeatures(const DEVMODEW* devmode, DWORD size, CCstFeaturesInfo& info) = 0;
  virtual bool GetConstrainedOptions(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                     CCstOptionsInfo& info) = 0;
  // Why (feature, option) would be constrained: the kind and causes of the
  // rules that the change fires, into `why`.
  virtual bool ApplyRulesAndClear(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                  const std::string& option, CWhyCstInfo& why) = 0;
  virtual bool ApplyRulesWithMacros(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                    const std::string& option, CWhyCstInfo& why) = 0;
  // Solves the change of `feature` to `option` into `solutions` with the
  // layout rules; false when the solve fails.
  virtual bool SolveWithLayoutRules(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                    const std::string& option, CFinalSolutionsInfo& solutions) = 0;
  // Recomputes every feature's state.
  virtual bool UpdateConstraints() = 0;
  // The feature's state (a rule action kind), 0 when it has none.
  virtual int32_t GetFeatureState(const std::string& feature) = 0;
  // The constraint macro `macro` ("@CM_...") for the feature context
  // `feature` (may be empty): true with its options appended, false when it
  // is not defined.
  virtual bool EvaluateMacro(const std::string& macro, const std::string& feature,
                             std::vector<std::string>& options) = 0;

  // ---- Resources
  // The first module of `dllList` that loads and holds resource `id` of
  // `type` (id 0: the first that loads); null when none does. `flags`: 0.
  virtual HMODULE LoadResourceModule(const std::u16string& dllList, UINT id, LPCWSTR type, DWORD flags) = 0;
  virtual void SetResourceFolder(const std::u16string& folder) = 0;
  // The string `id` of the default string library of the manager's device
  // description; false when no library holds it.
  virtual bool LoadString(UINT id, std::u16string& text) = 0;
  // The same for `description`.
  virtual bool LoadDefaultString(CDeviceDescription_PlugIn* description, UINT id, std::u16string& text) = 0;
  // String `id` of the first DLL of the comma-separated `list` (each name
  // trimmed of blanks) that loads and holds it, at most 8191 characters:
  // true with the text; false with `text` untouched when none does.
  virtual bool LoadStringFromDlls(const std::u16string& list, UINT id, std::u16string& text) = 0;

  // ---- The collaborators themselves (not owned by the caller; null when
  // not set)
  virtual IDeviceModelMgr* GetDeviceModelMgr() = 0;
  virtual ICstHandler* GetConstraintSide() = 0;
  virtual sheetui::ILayoutHandler* GetLayoutHandler() = 0;
  virtual IResourceHandler* GetResourceProvider() = 0;
};

}  // namespace Kppf
