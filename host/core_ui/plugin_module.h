// The plug-in file that the user-interface half of a stand-in core driver
// runs, loaded and freed the way the core driver does it: LoadLibraryW from
// the driver directory (the loader runs its DllMain), its DllGetClassObject
// and DllCanUnloadNow, an object made through its class factory, and at the
// end DllCanUnloadNow and FreeLibrary. Each call appends what it did and
// what the module answered to the steps it is given.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "compat/print_oem_ui.h"

namespace kphost {

class PluginModule {
 public:
  PluginModule() = default;
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;

  // Loads `fileName` from the driver directory of the current System. False
  // when it cannot be loaded or lacks DllGetClassObject or DllCanUnloadNow.
  bool Load(const std::u16string& fileName, std::vector<std::string>& steps);

  // DllGetClassObject(`clsid`, IClassFactory), then the factory's
  // CreateInstance(`iid`), the steps naming them `clsidName` and `iidName`.
  // S_OK with the object's reference in `object`; E_FAIL without
  // DllGetClassObject, or when S_OK came without an object.
  HRESULT CreateInstance(REFCLSID clsid, const char* clsidName, REFIID iid, const char* iidName, void** object,
                         std::vector<std::string>& steps);

  // DllCanUnloadNow (when the module has it) and FreeLibrary of what is
  // loaded; nothing is loaded after. DllCanUnloadNow's answer, or none when
  // it was not called.
  std::optional<HRESULT> Unload(std::vector<std::string>& steps);

  HMODULE handle() const { return module_; }

 private:
  HMODULE module_ = nullptr;
  HRESULT (*getClassObject_)(REFCLSID, REFIID, LPVOID*) = nullptr;
  HRESULT (*canUnloadNow_)() = nullptr;
};

// Releases the reference `object` holds, if any, with a step of the
// references left; `object` is null after.
template <class Interface>
void ReleaseStep(Interface*& object, std::vector<std::string>& steps) {
  if (!object) return;
  const ULONG left = object->Release();
  object = nullptr;
  steps.push_back("Release: " + std::to_string(left));
}

}  // namespace kphost
