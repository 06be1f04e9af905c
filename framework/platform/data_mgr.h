// IDataMgr: the UI plug-in's data manager as the framework sees it. Only the
// operations the framework calls are declared here; the UI plug-in's data
// manager implements them over its device-model manager.
#pragma once

#include <string>
#include <vector>

#include "compat/windows.h"

namespace Kppf {

class CFinalSolutionsInfo;
class CWhyCstInfo;
class ICstHandler;
class IDeviceModelMgr;

class IDataMgr {
 public:
  virtual ~IDataMgr() = default;

  // The current option of `feature` (exact keyword) from the device-model
  // manager: S_OK and the option, or E_FAIL and an empty text when the
  // manager has no such feature or value.
  virtual HRESULT GetCurrentOption(const std::string& feature, std::string& option) = 0;

  // The operations below answer failure (null, false) in a data manager
  // that does not serve them; the UI plug-in's data manager serves them all.

  // The top-level keyword's value (such as "*ModelName:" or
  // "*MaxLocalForm:") from the device-model manager: S_OK, or a failure
  // when it is absent or not served.
  virtual HRESULT GetGlobalAttribute(const std::string& keyword, std::string& value) {
    (void)keyword;
    value.clear();
    return E_FAIL;
  }

  // The values of a feature's attribute (such as the "DefaultOption" of
  // "PaperSize"), appended to `values`: S_OK, or a failure when absent.
  virtual HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                                      std::vector<std::string>& values) {
    (void)feature, (void)attribute, (void)values;
    return E_FAIL;
  }

  // The string `id` of the default string library of the manager's device
  // description; false when no library holds it.
  virtual bool LoadString(UINT id, std::u16string& text) {
    (void)id, (void)text;
    return false;
  }

  // The comma-separated resource DLL list of `kind`: "String" gives the
  // model's "*DefaultStringDLL:", "Layout" its "*DefaultLayoutDLL:". False
  // for another kind or when the model names none.
  virtual bool GetResourceDllName(const std::string& kind, std::u16string& list) {
    (void)kind, (void)list;
    return false;
  }

  // String `id` of the first DLL of the comma-separated `list` (each name
  // trimmed of blanks) that loads and holds it, at most 8192 characters:
  // true with the text; false with `text` untouched when none does.
  virtual bool LoadStringFromDlls(const std::u16string& list, UINT id, std::u16string& text) {
    (void)list, (void)id, (void)text;
    return false;
  }

  // The printer handle that the device-model manager holds (not owned).
  virtual HANDLE GetPrinter() { return nullptr; }

  // The device-model manager that the data manager serves (a
  // CDeviceModelMgr in the UI plug-in; not owned by the caller).
  virtual IDeviceModelMgr* GetDeviceModelMgr() { return nullptr; }

  // The data manager's constraint handler (not owned by the caller); null
  // when there is no constraint handling.
  virtual ICstHandler* GetConstraintSide() { return nullptr; }

  // Why (feature, option) would be constrained: ApplyRulesAndClear of the
  // constraint side into `why` (its kind and causes), with `devmode` and
  // `size` passed on (callers pass nullptr and 0). False without a
  // constraint side.
  virtual bool ExplainConstraint(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                 const std::string& option, CWhyCstInfo& why) {
    (void)devmode, (void)size, (void)feature, (void)option, (void)why;
    return false;
  }

  // Solves the change of `feature` to `option` into `solutions` with the
  // layout rules (SolveWithLayoutRules on the constraint side); false when
  // the solve fails or there is no constraint side.
  virtual bool SolveConstraints(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                const std::string& option, CFinalSolutionsInfo& solutions) {
    (void)devmode, (void)size, (void)feature, (void)option, (void)solutions;
    return false;
  }

  // Display texts of the device description as the user sees them (with
  // their variants and accelerator marks): false when there is none.
  virtual bool GetFeatureDisplayName(const std::string& feature, std::u16string& name) {
    (void)feature, (void)name;
    return false;
  }
  virtual bool GetOptionDisplayName(const std::string& feature, const std::string& option, std::u16string& name) {
    (void)feature, (void)option, (void)name;
    return false;
  }

  // The current option of `feature` as a wide text (watermark and saved
  // setting names): S_OK, or a failure and an empty text.
  virtual HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& option) {
    (void)feature;
    option.clear();
    return E_FAIL;
  }

  // The constraint macro `macro` ("@CM_..." ) for the feature context
  // `feature` (may be empty) through the main constraint handler: true with
  // its options appended, false when it is not defined or not served.
  virtual bool EvaluateMacro(const std::string& macro, const std::string& feature,
                             std::vector<std::string>& options) {
    (void)macro, (void)feature, (void)options;
    return false;
  }
};

}  // namespace Kppf
