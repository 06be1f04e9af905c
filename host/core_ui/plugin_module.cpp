/*
 * Loads a plug-in module, makes objects through its class factory and frees it again, adding to
 * `steps` what the loader and the module answered. Load must come first, since CreateInstance and
 * Unload work with the pointers it finds. Objects must be released before Unload, as their code is
 * in the module.
 */
#include "host/core_ui/plugin_module.h"

#include "compat/module.h"
#include "host/unidrv/core_driver.h"

namespace kphost {

bool PluginModule::Load(const std::u16string& fileName, std::vector<std::string>& steps) {
  module_ = LoadLibraryW(fileName.c_str());
  if (!module_) {
    steps.push_back("LoadLibraryW: failed, error " + std::to_string(GetLastError()));
    return false;
  }
  getClassObject_ = compat::ProcAs<HRESULT(REFCLSID, REFIID, LPVOID*)>(GetProcAddress(module_, "DllGetClassObject"));
  canUnloadNow_ = compat::ProcAs<HRESULT()>(GetProcAddress(module_, "DllCanUnloadNow"));
  steps.push_back(std::string("LoadLibraryW: loaded; DllGetClassObject ") + (getClassObject_ ? "found" : "missing") +
                  ", DllCanUnloadNow " + (canUnloadNow_ ? "found" : "missing"));
  // On false after a successful LoadLibraryW the module stays loaded, so Unload is still needed to
  // free it.
  return getClassObject_ && canUnloadNow_;
}

HRESULT PluginModule::CreateInstance(REFCLSID clsid, const char* clsidName, REFIID iid, const char* iidName,
                                     void** object, std::vector<std::string>& steps) {
  if (!getClassObject_) return E_FAIL;
  void* factory = nullptr;
  const HRESULT got = getClassObject_(clsid, IID_IClassFactory, &factory);
  steps.push_back(std::string("DllGetClassObject(") + clsidName + ", IClassFactory): " + HresultText(got));
  // S_OK without a factory becomes E_FAIL, so a caller that gets S_OK can rely on *object; on
  // failure *object is left as it was.
  if (got != S_OK || !factory) return got == S_OK ? E_FAIL : got;
  void* made = nullptr;
  const HRESULT hr = static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, iid, &made);
  static_cast<IClassFactory*>(factory)->Release();
  steps.push_back(std::string("CreateInstance(") + iidName + "): " + HresultText(hr));
  if (hr != S_OK || !made) return hr == S_OK ? E_FAIL : hr;
  *object = made;
  return S_OK;
}

std::optional<HRESULT> PluginModule::Unload(std::vector<std::string>& steps) {
  std::optional<HRESULT> answer;
  if (canUnloadNow_) {
    answer = canUnloadNow_();
    steps.push_back("DllCanUnloadNow: " + HresultText(*answer));
  }
  if (module_) {
    // The module is freed whatever it answered; the answer is only reported.
    const BOOL freed = FreeLibrary(module_);
    steps.emplace_back(freed ? "FreeLibrary: freed" : "FreeLibrary: failed");
  }
  module_ = nullptr;
  // These pointed into the module; cleared, they make a second Unload do nothing.
  getClassObject_ = nullptr;
  canUnloadNow_ = nullptr;
  return answer;
}

}  // namespace kphost
