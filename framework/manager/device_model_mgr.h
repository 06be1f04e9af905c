// CDeviceModelMgr: the device-model manager. It answers IDeviceModelMgr
// (framework/model/device_model_mgr.h) over the models of its
// CDeviceModelContainer (0 plug-in, 1 core driver, 2 public DEVMODE) and one
// feature object per feature keyword, answers what its features ask of it
// (IFeatureOwner), owns the constraint handler of its model, and adds
// operations of its own. The constraint handlers and the macro values come
// from a constraint engine: the manager's own (the description's rules)
// unless it was given another.
//
// Owners call the setters in any order, then Initialize; after a successful
// Initialize any access operation. Later setters and Initialize (or
// Reinitialize) re-point the models at new DEVMODEs or helpers without
// rebuilding the features. The manager borrows every pointer it is given.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "compat/devmode.h"
#include "compat/print_core.h"
#include "compat/win_types.h"
#include "compat/wingdi.h"
#include "framework/model/dd_attribute.h"
#include "framework/model/device_description_plugin.h"
#include "framework/model/device_model_mgr.h"
#include "framework/settings/device_model.h"
#include "framework/settings/feature_owner.h"

namespace Kppf {

class CFeature;
class CFinalSolutionsInfo;
class CVlkInfo;
class ICstHandler;
class IConstraintEngine;
struct DmeConfigSection;

// The device-model manager. Held by value by its owner (the UI plug-in
// object, each document-event object, each settings-by-id session and the
// render side's PDEV); used by one thread at a time.
class CDeviceModelMgr : public IFeatureOwner {
 public:
  CDeviceModelMgr();
  CDeviceModelMgr(const CDeviceModelMgr&) = delete;
  CDeviceModelMgr& operator=(const CDeviceModelMgr&) = delete;
  // Destroys the features, the constraint handler, the security-marking
  // information and the DEVMODE emulation table, then the models.
  ~CDeviceModelMgr() override;

  void SetCoreHelperPS(IPrintCoreHelperPS* helper) override;
  void SetCoreHelperUni(IPrintCoreHelperUni* helper) override;
  void SetDeviceDescription(CDeviceDescription_PlugIn* description) override;
  void SetPublicDevmode(DEVMODEW* devmode) override;
  void SetPrivateDevmode(PluginDevmodeHeader* section) override;
  HRESULT Initialize(bool mode) override;
  HRESULT GetBinaryValue(const std::string& feature, BYTE* buffer, DWORD* size) override;
  HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& option) override;
  HRESULT GetCurrentOptionInt(const std::string& feature, int32_t& value) override;
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override;
  HRESULT GetCurrentOptionA(const char* feature, const char** option) override;
  HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature,
                               const char** option) override;
  HRESULT SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs, DWORD count,
                     DWORD* written, DWORD* result) override;
  HRESULT SetBinaryValue(const std::string& feature, const BYTE* data, DWORD size) override;
  HRESULT SetCurrentOptionW(const std::string& feature, const std::u16string& option) override;
  HRESULT SetCurrentOptionInt(const std::string& feature, int32_t value) override;
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override;
  HRESULT SetCurrentOptionPair(const PRINT_FEATURE_OPTION* pair, DWORD* result) override;
  HRESULT SetCurrentOptionA(const char* feature, const char* option, DWORD* result) override;
  HRESULT SetOptionToDevmode(DEVMODEW* devmode, DWORD size, const char* feature, const char* option) override;
  HRESULT EnumFeatures(std::vector<std::string>& features) override;
  HRESULT GetFeatureList(std::list<std::string>& features) override;
  HRESULT EnumFeaturesA(const char*** features, DWORD* count) override;
  HRESULT EnumOptions(const std::string& feature, std::vector<std::string>& options, DWORD flags) override;
  HRESULT GetOptionList(const std::string& feature, std::list<std::string>& options, DWORD flags) override;
  HRESULT EnumOptionsA(const char* feature, const char*** options, DWORD* count, DWORD flags) override;
  HRESULT GetGlobalAttribute(const std::string& attribute, std::string& value) override;
  HRESULT GetGlobalAttributeA(const char* attribute, DWORD* type, const void** data, DWORD* size) override;
  HRESULT GetGlobalAttributeNode(const char* keyword, CDDAttribute& node) override;
  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                              std::vector<std::string>& values) override;
  HRESULT GetFeatureAttributeA(const char* feature, const char* attribute, DWORD* type, const void** data,
                               DWORD* size) override;
  HRESULT GetOptionAttribute(const std::string& feature, const std::string& option, const std::string& attribute,
                             std::vector<std::string>& values) override;
  HRESULT GetOptionAttributeA(const char* feature, const char* option, const char* attribute, DWORD* type,
                              const void** data, DWORD* size) override;
  int GetFeatureTypeStr(const std::string& feature) override;
  int GetFeatureType(const char* feature) override;
  int GetInputTypeStr(const std::string& feature) override;
  int GetInputType(const char* feature) override;
  int GetOptionIndexStr(const std::string& feature, const std::string& option) override;
  int GetOptionIndex(const char* feature, const char* option) override;
  bool GetFeatureDisplayText(const std::string& feature, std::u16string& text) override;
  HRESULT GetFeatureDisplayName(const char* feature, const WCHAR** name) override;
  bool GetOptionDisplayText(const std::string& feature, const std::string& option, std::u16string& text) override;
  HRESULT GetOptionDisplayName(const char* feature, const char* option, const WCHAR** name) override;
  std::unique_ptr<SettingsSnapshot> BackupSettings() override;
  void RestoreSettings(const SettingsSnapshot& snapshot) override;
  bool SaveSettings(HANDLE printer, int32_t settingsType) override;
  void LoadSettings(HANDLE printer, int32_t settingsType, bool mark) override;
  void SetPrinter(HANDLE printer) override;
  HANDLE GetPrinter() override;
  CDeviceDescription_PlugIn* GetDeviceDescription() override;
  bool IsJobLoadMarked() override;
  HRESULT GetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR** deviceFont) override;
  HRESULT SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont) override;
  DEVMODEW* GetPublicDevmode() override;
  HRESULT EnumDeviceFonts(std::vector<std::string>& fonts) override;
  HRESULT GetSubstFontNames(const std::string& font, std::list<std::u16string>& names) override;
  HRESULT GetDeviceFontAttribute(const std::string& font, const std::string& attribute,
                                 std::vector<std::string>& values) override;
  HRESULT GetDeviceFontAttributeA(const char* font, const char* attribute, DWORD* type, const void** data,
                                  DWORD* size) override;

  // Operations of the manager itself.

  // The engine that makes the constraint handlers and evaluates the macros
  // from now on: `engine` (borrowed; it must outlive its use), or with null
  // the manager's own. A handler made before stays.
  void SetConstraintEngine(IConstraintEngine* engine);

  // The settings type of the last LoadSettings (7 before any).
  int32_t GetLastSettingsType() override;
  // The mode given to the last Initialize or Reinitialize.
  bool GetInitMode() override;
  // False when "DevmodeEmulation" is "Off"; else whether the DEVMODE
  // emulation table was loaded with its forms-database mode 1.
  bool IsDevmodeEmulation() override;
  // The security-marking information (owned by the manager; may be null).
  virtual CVlkInfo* GetVlkInfo();
  // Whether the driver is a customised build (computed by the first
  // Initialize).
  bool IsCustomizedDriver() override;
  // Re-points the models without rebuilding the features; E_FAIL when no
  // features were ever built. The last two arguments are not used.
  virtual HRESULT Reinitialize(bool mode, const void* unused1 = nullptr, const void* unused2 = nullptr);

  // Settings by DDM id. A plain manager serves no id: the nine get and set
  // operations answer E_FAIL, GetDdmIds appends nothing, GetValueSize
  // answers 0 and GetValueList false; the settings-by-id manager overrides
  // them. `devmode` is a whole DEVMODE of `devmodeSize` bytes, or null with
  // size 0 for the current settings.
  virtual HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value);
  virtual HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value);
  virtual HRESULT SetStringA(DEVMODEW* devmode, DWORD devmodeSize, WORD id, const char* text, DWORD length);
  virtual HRESULT GetStringPtr(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, const WCHAR** text);
  virtual HRESULT GetStringA(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, char* buffer, DWORD* length);
  virtual HRESULT SetLogFontW(WORD id, LOGFONTW font);
  virtual HRESULT SetLogFontA(WORD id, LOGFONTA font);
  virtual HRESULT GetLogFontW(WORD id, LOGFONTW* font);
  virtual HRESULT GetLogFontA(WORD id, LOGFONTA* font);
  virtual void GetDdmIds(std::vector<WORD>& ids);
  virtual DWORD GetValueSize(WORD id, int32_t* typeCode);
  virtual bool GetValueList(WORD id, std::vector<int32_t>& values);

  // Print-time constraints: loads the job-time settings (type 4), then
  // applies the output-bin rule and the "Printing"/"START" rules. False
  // when SkipPrintingConstraints answers true or the rules cannot run.
  virtual bool ApplyPrintingConstraints();
  // Recomputes every feature's constraint state (creating the constraint
  // handler when needed); false when no handler can be made.
  virtual bool RefreshConstraintStates();
  // True when the feature's constraint state is below 8, or when there is
  // no constraint handler.
  virtual bool IsFeatureSelectable(const char* feature);
  // The paper code and `dmFields & DM_PAPERSIZE` of the DEVMODE being merged.
  virtual void SetRequestedPaperSize(int16_t paperSize, int32_t paperSizeSet);
  void GetRequestedPaperSize(int16_t& paperSize, int32_t& paperSizeSet) override;
  // False here: derived managers answer true to skip the print-time rules.
  virtual bool SkipPrintingConstraints();
  // Runs the output-bin rule and collects the "Printing"/"START" solutions.
  virtual bool EvaluateStartConstraints(CFinalSolutionsInfo& solutions);
  // SetCurrentOption for every solution, in order; true.
  virtual bool ApplySolutions(CFinalSolutionsInfo& solutions);
  virtual void SetLastSettingsType(int32_t settingsType);
  // The engine's EvaluateMacro over the manager's description and itself.
  bool EvaluateMacro(const std::string& macro, const std::string& feature,
                     std::vector<std::string>& options) override;
  // Replaces a text that begins with "@" by the first option its constraint
  // macro yields; false when the macro cannot be evaluated (text kept).
  virtual bool ExpandMacroValue(std::string& text);
  // Registers a plain feature for every public-DEVMODE field not yet known.
  virtual void AddPublicFeatures();
  // Resets after a load: special features (all features under a customised
  // driver) back to their "DefaultOption" where their stored state allows.
  virtual void ResetSpecialFeatures(int32_t settingsType);
  virtual void ResetFeaturesAfterLoad(int32_t settingsType);
  virtual void ResetAllFeatures();
  virtual bool IsResettable(const std::string& feature);
  virtual bool IsSpecialFeature(const std::string& feature);
  virtual void ResetFeatureToDefault(const std::string& feature);
  // The settings store (0 to 8) that keeps a feature; false (kind 9) for
  // none: no "*OEMDataType:", an unknown one, or a feature the core driver
  // stores.
  virtual bool GetStorageKind(int32_t& kind, const std::string& feature);

  // Registration while the features load: keeps the first object offered
  // for a name (a later one is destroyed and false answered).
  bool RegisterFeature(const char* name, std::unique_ptr<CFeature> feature);
  // Records a keyword for which the factory chose a class of its own.
  void AddSpecialFeatureName(const char* name);
  // The embedded model container.
  CDeviceModelContainer& GetModelContainer();
  // The feature registered under `name` (exact comparison), or null.
  CFeature* FindFeature(const char* name);

 protected:
  // The first Initialize's feature loading: the keyword-map filter, the
  // feature list, then the plug-in, core-only, public and system features.
  // False, before any feature exists, without a plug-in or core-driver
  // model or when either feature enumeration fails.
  bool LoadFeatures();

  int32_t m_lastSettingsType = 7;
  HANDLE m_printer = nullptr;
  bool m_jobLoadMark = false;
  DEVMODEW* m_publicDevmode = nullptr;
  IPrintCoreHelperPS* m_helperPS = nullptr;
  IPrintCoreHelperUni* m_helperUni = nullptr;
  CDeviceDescription_PlugIn* m_description = nullptr;
  PluginDevmodeHeader* m_privateDevmode = nullptr;
  // Destroyed after the features, which ask the models through it.
  CDeviceModelContainer m_models;
  std::unordered_map<std::string, std::unique_ptr<CFeature>> m_features;
  std::vector<std::string> m_specialFeatureNames;
  // Handed out by EnumFeaturesA: plug-in names, then the core-only names,
  // which point into m_coreOnlyNames.
  std::vector<const char*> m_featureList;
  std::vector<std::string> m_coreOnlyNames;
  unsigned m_pluginFeatureCount = 0;
  // The manager's own engine, and the one it asks (its own unless given
  // another).
  std::unique_ptr<IConstraintEngine> m_ownEngine;
  IConstraintEngine* m_engine = nullptr;
  std::unique_ptr<ICstHandler> m_constraints;
  int16_t m_requestedPaperSize = 0;
  int32_t m_requestedPaperSizeSet = 0;
  std::unique_ptr<CVlkInfo> m_vlkInfo;
  DmeConfigSection* m_dmeConfig = nullptr;
  bool m_initMode = false;
  bool m_initialized = false;
  bool m_customizedDriver = false;
};

}  // namespace Kppf
