// CDataMgr: the UI plug-in's data manager, the IDataMgr that every page,
// dialog, control and UI command of the sheets talks to. A thin facade over
// four borrowed collaborators (the device-model manager, the layout handler,
// the main constraint handler and the resource handler): nearly every
// operation passes its call unchanged to the collaborator's operation named
// in framework/platform/data_mgr.h. Its own logic is
//   - the PostScript printer-memory pseudo-feature "UsedPSMemory": a write
//     of it never reaches the device model but goes to the PostScript core
//     driver's "%PSMemory" setting through the core UI (SetPostScriptMemory);
//   - the constraint-checked changes (the action the given constraint
//     handler answers for the change, run and deleted);
//   - the "*Bitmap:" and "*Icon:" attributes, whose picture may be a
//     constraint macro ("@...") resolved to its first value.
//
// How it is made: one is embedded in each plug-in object, whose handlers are
// given to it with the four Set... operations once they exist; a document
// event or a settings session builds one on its stack and fills the same
// four itself. The core UI pair is given only for device sheets
// (SetCoreUI). Any collaborator may be set again at any time; the data
// manager owns none of them and its owner outlives it. Without the
// collaborator an operation needs, the operation answers failure (E_FAIL,
// false, null, 0) and touches nothing.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "framework/platform/data_mgr.h"

namespace sheetui {

class CDataMgr : public Kppf::IDataMgr {
 public:
  // The pseudo-feature whose writes go to the core driver (exact keyword).
  static constexpr char kUsedPSMemory[] = "UsedPSMemory";
  // The core driver's setting it is written to.
  static constexpr char kPSMemorySetting[] = "%PSMemory";
  // The longest printer-memory value the core driver's option list carries
  // (bytes, without terminator): the list is "%PSMemory" NUL value NUL NUL
  // in a 64-byte buffer.
  static constexpr size_t kMaxPSMemoryValue = 52;

  CDataMgr() = default;
  CDataMgr(const CDataMgr&) = delete;
  CDataMgr& operator=(const CDataMgr&) = delete;
  // Frees nothing: every collaborator is borrowed.
  ~CDataMgr() override = default;

  void SetDeviceModelMgr(Kppf::IDeviceModelMgr* manager) override;
  void SetLayoutHandler(ILayoutHandler* handler) override;
  void SetConstraintHandler(Kppf::ICstHandler* handler) override;
  void SetResourceHandler(Kppf::IResourceHandler* handler) override;
  void SetCoreHelperPS(IPrintCoreHelperPS* helper) override;
  void SetCoreUI(IPrintCoreUI2* coreUI, POEMUIOBJ coreUIObject) override;
  void SetCoreHelperUni(IPrintCoreHelperUni* helper) override;
  void SetDeviceDescription(Kppf::CDeviceDescription_PlugIn* description) override;
  void SetPublicDevmode(DEVMODEW* devmode) override;
  void SetPrivateDevmode(Kppf::PluginDevmodeHeader* section) override;

  HRESULT GetStoredOption(const std::string& feature, BYTE* buffer, DWORD* size) override;
  HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& option) override;
  HRESULT GetCurrentOptionInt(const std::string& feature, int32_t& value) override;
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override;
  HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature,
                               const char** option) override;
  HRESULT SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs, DWORD count,
                     DWORD* written, DWORD* result) override;
  HRESULT SetStoredOption(const std::string& feature, const BYTE* data, DWORD size) override;
  HRESULT SetCurrentOptionW(const std::string& feature, const std::u16string& option) override;
  HRESULT SetCurrentOptionInt(const std::string& feature, int32_t value) override;
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override;
  HRESULT SetCurrentOptionPair(const PRINT_FEATURE_OPTION* pair, DWORD* result) override;
  HRESULT SetCurrentOptionA(const char* feature, const char* option, DWORD* result) override;

  bool ExecuteConstraintActionIntWithMessages(const std::string& feature, int32_t value, Kppf::ICstHandler* handler,
                                              HWND owner) override;
  bool ExecuteConstraintActionInt(const std::string& feature, int32_t value, Kppf::ICstHandler* handler,
                                  Kppf::CCstMessageCreator* creator) override;
  bool ExecuteConstraintActionWithMessages(const std::string& feature, const std::string& option,
                                           Kppf::ICstHandler* handler, HWND owner) override;
  bool ExecuteConstraintAction(const std::string& feature, const std::string& option, Kppf::ICstHandler* handler,
                               Kppf::CCstMessageCreator* creator) override;
  bool TrySolveConstraintAction(const std::string& feature, const std::string& option,
                                Kppf::ICstHandler* handler) override;

  HRESULT EnumFeatures(std::vector<std::string>& features) override;
  HRESULT EnumFeaturesToList(std::list<std::string>& features) override;
  HRESULT GetFeatureNameArray(const char*** features, DWORD* count) override;
  HRESULT EnumOptions(const std::string& feature, std::vector<std::string>& options, DWORD flags) override;
  HRESULT EnumOptionsToList(const std::string& feature, std::list<std::string>& options, DWORD flags) override;

  HRESULT GetGlobalAttribute(const std::string& keyword, std::string& value) override;
  HRESULT GetGlobalAttributeA(const char* keyword, DWORD* type, const void** data, DWORD* size) override;
  HRESULT GetPlugInGlobalAttribute(const char* keyword, Kppf::CDDAttribute& node) override;
  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                              std::vector<std::string>& values) override;
  HRESULT GetFeatureAttributeA(const char* feature, const char* attribute, DWORD* type, const void** data,
                               DWORD* size) override;
  HRESULT GetOptionAttribute(const std::string& feature, const std::string& option, const std::string& attribute,
                             std::vector<std::string>& values) override;
  HRESULT GetOptionAttributeA(const char* feature, const char* option, const char* attribute, DWORD* type,
                              const void** data, DWORD* size) override;
  int GetFeatureType(const std::string& feature) override;
  int GetFeatureTypeA(const char* feature) override;
  int GetInputType(const std::string& feature) override;
  int GetInputTypeA(const char* feature) override;
  int GetOptionIndex(const std::string& feature, const std::string& option) override;
  int GetOptionIndexA(const char* feature, const char* option) override;
  bool GetFeatureDisplayName(const std::string& feature, std::u16string& name) override;
  HRESULT GetFeatureDisplayNameA(const char* feature, const WCHAR** name) override;
  bool GetOptionDisplayName(const std::string& feature, const std::string& option, std::u16string& name) override;
  HRESULT GetOptionDisplayNameA(const char* feature, const char* option, const WCHAR** name) override;

  std::unique_ptr<Kppf::SettingsSnapshot> BackupSettings() override;
  void RestoreSettings(const Kppf::SettingsSnapshot& snapshot) override;
  bool SaveSettings(HANDLE printer, int32_t settingsType) override;
  void LoadSettings(HANDLE printer, int32_t settingsType, bool mark) override;
  void SetPrinter(HANDLE printer) override;
  HANDLE GetPrinter() override;
  bool IsSettingsLoaded() override;

  HRESULT GetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR** deviceFont) override;
  HRESULT SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont) override;
  DEVMODEW* GetPublicDevmode() override;
  HRESULT EnumDeviceFonts(std::vector<std::string>& fonts) override;
  HRESULT GetDefaultSubstFonts(const std::string& font, std::list<std::u16string>& names) override;
  HRESULT GetDeviceFontAttribute(const std::string& font, const std::string& attribute,
                                 std::vector<std::string>& values) override;
  HRESULT GetDeviceFontAttributeA(const char* font, const char* attribute, DWORD* type, const void** data,
                                  DWORD* size) override;

  bool EnumResourceDlls(std::list<std::string>& names) override;
  bool GetResourceDllName(const std::string& kind, std::u16string& list) override;
  bool EnumTopLevels(const std::string& topLevel, std::list<std::string>& names) override;
  bool EnumTabs(const std::string& topLevel, std::list<std::string>& tabs) override;
  bool EnumLayoutTree(const std::string& item, std::list<std::string>& names, bool sorted) override;
  bool EnumLayout(const std::string& item, std::list<std::string>& names, bool fileOrder) override;
  bool GetResource(const std::string& item, const std::string& kind, std::u16string& module, UINT& id) override;
  bool GetFeature(const std::string& item, std::string& feature) override;
  bool GetFeatureList(const std::string& item, std::vector<std::string>& features) override;
  int32_t GetLayoutTypeID(const std::string& item) override;
  std::string GetLayoutAttrID(const std::string& attribute, const std::string& item) override;
  int32_t GetLayoutLevel(const std::string& item) override;

  bool GetConstrainedFeatures(const DEVMODEW* devmode, DWORD size, Kppf::CCstFeaturesInfo& info) override;
  bool GetConstrainedOptions(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                             Kppf::CCstOptionsInfo& info) override;
  bool ApplyRulesAndClear(const DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                          Kppf::CWhyCstInfo& why) override;
  bool ApplyRulesWithMacros(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                            const std::string& option, Kppf::CWhyCstInfo& why) override;
  bool SolveWithLayoutRules(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                            const std::string& option, Kppf::CFinalSolutionsInfo& solutions) override;
  bool UpdateConstraints() override;
  int32_t GetFeatureState(const std::string& feature) override;
  bool EvaluateMacro(const std::string& macro, const std::string& feature,
                     std::vector<std::string>& options) override;

  HMODULE LoadResourceModule(const std::u16string& dllList, UINT id, LPCWSTR type, DWORD flags) override;
  void SetResourceFolder(const std::u16string& folder) override;
  bool LoadString(UINT id, std::u16string& text) override;
  bool LoadDefaultString(Kppf::CDeviceDescription_PlugIn* description, UINT id, std::u16string& text) override;
  bool LoadStringFromDlls(const std::u16string& list, UINT id, std::u16string& text) override;

  Kppf::IDeviceModelMgr* GetDeviceModelMgr() override;
  Kppf::ICstHandler* GetConstraintSide() override;
  ILayoutHandler* GetLayoutHandler() override;
  Kppf::IResourceHandler* GetResourceProvider() override;

  // ---- Its own three
  // "*Bitmap:" of a feature: its first value unchanged and its second, a
  // macro second value ("@...") replaced by the macro's first value. The
  // model's failure unchanged; E_FAIL with fewer than two values or a macro
  // that gives no value. Nothing is appended on failure.
  virtual HRESULT GetFeatureBitmap(const std::string& feature, std::vector<std::string>& values);
  // "*Bitmap:" or "*Icon:" (`keyword`) of an option: its one value split at
  // the first "=" into left and right (a value without "=" gives the whole
  // text as both), a macro right part resolved. The model's failure
  // unchanged; E_FAIL unless there is exactly one value, or for a macro
  // that gives no value. Nothing is appended on failure.
  virtual HRESULT GetOptionBitmap(const std::string& feature, const std::string& option, const std::string& keyword,
                                  std::vector<std::string>& values);
  // Sends `value` as the PostScript core driver's "%PSMemory" through the
  // core UI (conflicts kept), `result` (may be null) receiving the core's
  // conflict result: the core UI's answer. E_FAIL without a core UI,
  // E_INVALIDARG for a value longer than kMaxPSMemoryValue; nothing is sent
  // then.
  virtual HRESULT SetPostScriptMemory(const std::string& value, DWORD* result);

 private:
  Kppf::IDeviceModelMgr* m_manager = nullptr;
  Kppf::ICstHandler* m_cstHandler = nullptr;
  ILayoutHandler* m_layoutHandler = nullptr;
  Kppf::IResourceHandler* m_resourceHandler = nullptr;
  IPrintCoreUI2* m_coreUI = nullptr;
  POEMUIOBJ m_coreUIObject = nullptr;
};

}  // namespace sheetui
