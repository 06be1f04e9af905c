/*
 * Answers the host's requests for a class factory and tells it when the module may be unloaded.
 * Attach and detach bracket the process-wide state that the rest of the plug-in reads. A class
 * request passes the null check, then the class check, and the factory's own QueryInterface
 * decides the interface.
 */
#include "ui/entry/dll_entry.h"

#include <new>

#include "compat/debugapi.h"
#include "compat/module.h"
#include "compat/print_oem_ui.h"
#include "framework/manager/module_unload.h"
#include "framework/platform/adc_information_control.h"
#include "ui/entry/adc_information_control.h"
#include "ui/entry/ui_class_factory.h"
#include "ui/watermark/water_mark_list.h"

extern "C" {

BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  // Thread notifications match neither branch and still return TRUE.
  if (reason == DLL_PROCESS_ATTACH) {
    OutputDebugStringA("UI Process attach.\n");
    sheetui::SetModuleHandle(module);
    // The framework's callers (the fax library's address callback) make
    // their auto-configuration runs through this.
    Kppf::SetAdcControlMaker(&sheetui::CADCInfomationControl::Make);
  } else if (reason == DLL_PROCESS_DETACH) {
    OutputDebugStringA("UI Process detach.\n");
    // The watermark stores are kept by description: they go with it.
    Kppf::CWaterMarkList::ReleaseInstances();
    Kppf::ReleaseFrameworkAtUnload();
    sheetui::SetModuleHandle(nullptr);
  }
  return TRUE;
}

HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!IsEqualGUID(clsid, CLSID_OEMUI) && !IsEqualGUID(clsid, CLSID_OEMPTPROVIDER)) {
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  auto* factory = new (std::nothrow) sheetui::CUIClassFactory();
  if (!factory) return E_OUTOFMEMORY;
  const HRESULT hr = factory->QueryInterface(iid, object);
  // Drops the creation reference. After a successful QueryInterface the caller's reference
  // remains; after a refusal this one was the last.
  factory->Release();
  return hr;
}

HRESULT DllCanUnloadNow() {
  return sheetui::ServerLockCount() > 0 || sheetui::LiveObjectCount() > 0 ? S_FALSE : S_OK;
}
}
