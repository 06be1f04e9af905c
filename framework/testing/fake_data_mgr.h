// A data manager that serves nothing: every operation answers failure
// (E_FAIL, false, null, 0, an empty text) and changes nothing. Test doubles
// derive from it and serve only the operations their test is about.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "framework/platform/data_mgr.h"

namespace Kppf::testing {

// Answers each data-manager operation with a fixed result from a one-line body, so a derived
// double can override a few and leave the rest failing. The class has no fields: the setters drop
// what they are given, and the getters answer null whatever was set before. No method calls
// another, so overriding GetCurrentOption does not change what GetCurrentOptionW or
// GetCurrentOptionInt answer. Failure is reported through the return value, and only a few
// single-value reads also reset their output. No order of calls matters.
class FailingDataMgr : public IDataMgr {
 public:
  // The pointer is neither kept nor owned here, and GetDeviceModelMgr still answers null
  // afterwards. A double that should hand a collaborator back has to override both the setter and
  // its getter.
  void SetDeviceModelMgr(IDeviceModelMgr*) override {}
  void SetLayoutHandler(sheetui::ILayoutHandler*) override {}
  void SetConstraintHandler(ICstHandler*) override {}
  void SetResourceHandler(IResourceHandler*) override {}
  void SetCoreHelperPS(IPrintCoreHelperPS*) override {}
  void SetCoreUI(IPrintCoreUI2*, POEMUIOBJ) override {}
  void SetCoreHelperUni(IPrintCoreHelperUni*) override {}
  void SetDeviceDescription(CDeviceDescription_PlugIn*) override {}
  void SetPublicDevmode(DEVMODEW*) override {}
  void SetPrivateDevmode(PluginDevmodeHeader*) override {}

  // The buffer and the size are left as they were, so a caller cannot learn a required size from
  // this failure.
  HRESULT GetStoredOption(const std::string&, BYTE*, DWORD*) override { return E_FAIL; }
  HRESULT GetCurrentOptionW(const std::string&, std::u16string& option) override {
    // Clearing first keeps a reused string from passing for an answer: a caller that comes in with
    // "A4" leaves with an empty text and E_FAIL.
    option.clear();
    return E_FAIL;
  }
  HRESULT GetCurrentOptionInt(const std::string&, int32_t& value) override {
    // Resets a reused variable, for example 7 to 0. Since 0 can also be a real setting, callers
    // have to look at the HRESULT and not at the number.
    value = 0;
    return E_FAIL;
  }
  HRESULT GetCurrentOption(const std::string&, std::string& option) override {
    option.clear();
    return E_FAIL;
  }
  // The option pointer is not written, so it holds a usable value after the call only if the
  // caller initialised it.
  HRESULT GetOptionFromDevmode(const DEVMODEW*, DWORD, const char*, const char**) override { return E_FAIL; }
  // Neither DWORD output is written; a count the caller set to 0 beforehand stays 0.
  HRESULT SetOptions(DEVMODEW*, DWORD, BOOL, const PRINT_FEATURE_OPTION*, DWORD, DWORD*, DWORD*) override {
    return E_FAIL;
  }
  HRESULT SetStoredOption(const std::string&, const BYTE*, DWORD) override { return E_FAIL; }
  HRESULT SetCurrentOptionW(const std::string&, const std::u16string&) override { return E_FAIL; }
  HRESULT SetCurrentOptionInt(const std::string&, int32_t) override { return E_FAIL; }
  HRESULT SetCurrentOption(const std::string&, const std::string&) override { return E_FAIL; }
  HRESULT SetCurrentOptionPair(const PRINT_FEATURE_OPTION*, DWORD*) override { return E_FAIL; }
  HRESULT SetCurrentOptionA(const char*, const char*, DWORD*) override { return E_FAIL; }

  // The handler and the window are not used, so null is acceptable for both and no message
  // appears.
  bool ExecuteConstraintActionIntWithMessages(const std::string&, int32_t, ICstHandler*, HWND) override {
    return false;
  }
  bool ExecuteConstraintActionInt(const std::string&, int32_t, ICstHandler*, CCstMessageCreator*) override {
    return false;
  }
  bool ExecuteConstraintActionWithMessages(const std::string&, const std::string&, ICstHandler*, HWND) override {
    return false;
  }
  bool ExecuteConstraintAction(const std::string&, const std::string&, ICstHandler*, CCstMessageCreator*) override {
    return false;
  }
  bool TrySolveConstraintAction(const std::string&, const std::string&, ICstHandler*) override { return false; }

  // Unlike the single text reads, the list is not cleared: a vector that already holds "Duplex"
  // still holds it after E_FAIL. The other enumerations leave their lists alone in the same way.
  HRESULT EnumFeatures(std::vector<std::string>&) override { return E_FAIL; }
  HRESULT EnumFeaturesToList(std::list<std::string>&) override { return E_FAIL; }
  HRESULT GetFeatureNameArray(const char***, DWORD*) override { return E_FAIL; }
  HRESULT EnumOptions(const std::string&, std::vector<std::string>&, DWORD) override { return E_FAIL; }
  HRESULT EnumOptionsToList(const std::string&, std::list<std::string>&, DWORD) override { return E_FAIL; }

  HRESULT GetGlobalAttribute(const std::string&, std::string& value) override {
    value.clear();
    return E_FAIL;
  }
  // The three outputs stay untouched, whereas the std::string form above empties its text.
  HRESULT GetGlobalAttributeA(const char*, DWORD*, const void**, DWORD*) override { return E_FAIL; }
  HRESULT GetPlugInGlobalAttribute(const char*, CDDAttribute&) override { return E_FAIL; }
  HRESULT GetFeatureAttribute(const std::string&, const std::string&, std::vector<std::string>&) override {
    return E_FAIL;
  }
  HRESULT GetFeatureAttributeA(const char*, const char*, DWORD*, const void**, DWORD*) override { return E_FAIL; }
  HRESULT GetOptionAttribute(const std::string&, const std::string&, const std::string&,
                             std::vector<std::string>&) override {
    return E_FAIL;
  }
  HRESULT GetOptionAttributeA(const char*, const char*, const char*, DWORD*, const void**, DWORD*) override {
    return E_FAIL;
  }
  // The type and index queries return a plain int with no separate error code, so the caller sees
  // 0 as an ordinary value. A test that depends on a type or an index needs an override.
  int GetFeatureType(const std::string&) override { return 0; }
  int GetFeatureTypeA(const char*) override { return 0; }
  int GetInputType(const std::string&) override { return 0; }
  int GetInputTypeA(const char*) override { return 0; }
  int GetOptionIndex(const std::string&, const std::string&) override { return 0; }
  int GetOptionIndexA(const char*, const char*) override { return 0; }
  // On false the name keeps its earlier content, so a caller with a fallback text must assign it
  // itself.
  bool GetFeatureDisplayName(const std::string&, std::u16string&) override { return false; }
  HRESULT GetFeatureDisplayNameA(const char*, const WCHAR**) override { return E_FAIL; }
  bool GetOptionDisplayName(const std::string&, const std::string&, std::u16string&) override { return false; }
  HRESULT GetOptionDisplayNameA(const char*, const char*, const WCHAR**) override { return E_FAIL; }

  // RestoreSettings takes a reference, so a caller has to check this null before it dereferences
  // the snapshot to restore it.
  std::unique_ptr<SettingsSnapshot> BackupSettings() override { return nullptr; }
  void RestoreSettings(const SettingsSnapshot&) override {}
  bool SaveSettings(HANDLE, int32_t) override { return false; }
  void LoadSettings(HANDLE, int32_t, bool) override {}
  void SetPrinter(HANDLE) override {}
  HANDLE GetPrinter() override { return nullptr; }
  // Stays false even after LoadSettings, so code that loads on demand will try again at each use.
  // A double that simulates loading has to override both.
  bool IsSettingsLoaded() override { return false; }

  HRESULT GetFontSubstitution(const WCHAR*, const WCHAR**) override { return E_FAIL; }
  HRESULT SetFontSubstitution(const WCHAR*, const WCHAR*) override { return E_FAIL; }
  // Null even after SetPublicDevmode; code under test that reads the DEVMODE through the manager
  // needs an override here.
  DEVMODEW* GetPublicDevmode() override { return nullptr; }
  HRESULT EnumDeviceFonts(std::vector<std::string>&) override { return E_FAIL; }
  HRESULT GetDefaultSubstFonts(const std::string&, std::list<std::u16string>&) override { return E_FAIL; }
  HRESULT GetDeviceFontAttribute(const std::string&, const std::string&, std::vector<std::string>&) override {
    return E_FAIL;
  }
  HRESULT GetDeviceFontAttributeA(const char*, const char*, DWORD*, const void**, DWORD*) override { return E_FAIL; }

  bool EnumResourceDlls(std::list<std::string>&) override { return false; }
  bool GetResourceDllName(const std::string&, std::u16string&) override { return false; }
  bool EnumTopLevels(const std::string&, std::list<std::string>&) override { return false; }
  bool EnumTabs(const std::string&, std::list<std::string>&) override { return false; }
  bool EnumLayoutTree(const std::string&, std::list<std::string>&, bool) override { return false; }
  bool EnumLayout(const std::string&, std::list<std::string>&, bool) override { return false; }
  // Neither the text nor the UINT is set, so both are meaningful only when an override answers
  // true.
  bool GetResource(const std::string&, const std::string&, std::u16string&, UINT&) override { return false; }
  bool GetFeature(const std::string&, std::string&) override { return false; }
  bool GetFeatureList(const std::string&, std::vector<std::string>&) override { return false; }
  int32_t GetLayoutTypeID(const std::string&) override { return 0; }
  std::string GetLayoutAttrID(const std::string&, const std::string&) override { return {}; }
  int32_t GetLayoutLevel(const std::string&) override { return 0; }

  // False reports that the query failed. This differs from FakeCstHandler, which answers true and
  // adds nothing to the info when its script has no entries.
  bool GetConstrainedFeatures(const DEVMODEW*, DWORD, CCstFeaturesInfo&) override { return false; }
  bool GetConstrainedOptions(const DEVMODEW*, DWORD, const std::string&, CCstOptionsInfo&) override { return false; }
  bool ApplyRulesAndClear(const DEVMODEW*, DWORD, const std::string&, const std::string&, CWhyCstInfo&) override {
    return false;
  }
  bool ApplyRulesWithMacros(const DEVMODEW*, DWORD, const std::string&, const std::string&, CWhyCstInfo&) override {
    return false;
  }
  bool SolveWithLayoutRules(const DEVMODEW*, DWORD, const std::string&, const std::string&,
                            CFinalSolutionsInfo&) override {
    return false;
  }
  bool UpdateConstraints() override { return false; }
  // FakeCstHandler also gives 0 for a feature without an entry, so this answer alone does not tell
  // a failure from an unscripted feature.
  int32_t GetFeatureState(const std::string&) override { return 0; }
  // False means that the macro cannot be evaluated, which is not the same as true with an empty
  // option list, a valid answer in ConstraintEngineFake.
  bool EvaluateMacro(const std::string&, const std::string&, std::vector<std::string>&) override { return false; }

  // With no module and every string lookup below answering false, callers are driven onto their
  // path for missing resources.
  HMODULE LoadResourceModule(const std::u16string&, UINT, LPCWSTR, DWORD) override { return nullptr; }
  void SetResourceFolder(const std::u16string&) override {}
  bool LoadString(UINT, std::u16string&) override { return false; }
  bool LoadDefaultString(CDeviceDescription_PlugIn*, UINT, std::u16string&) override { return false; }
  bool LoadStringFromDlls(const std::u16string&, UINT, std::u16string&) override { return false; }

  IDeviceModelMgr* GetDeviceModelMgr() override { return nullptr; }
  ICstHandler* GetConstraintSide() override { return nullptr; }
  sheetui::ILayoutHandler* GetLayoutHandler() override { return nullptr; }
  IResourceHandler* GetResourceProvider() override { return nullptr; }
};

}  // namespace Kppf::testing
