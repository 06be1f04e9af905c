// What the render plug-in's fuzz targets share: the sample printer on the
// run's System and one render plug-in object on it, published to a core
// driver whose helper is the stand-in Unidrv core's and whose spool writes
// take every byte. Made once for the run.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "compat/module.h"
#include "compat/print_oem.h"
#include "compat/spooler.h"
#include "compat/testing/module.h"
#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "fuzz/fuzz_support.h"
#include "host/standin/core_helper.h"
#include "host/standin/core_tables.h"
#include "render/entry/dll_entry.h"
#include "render/entry/oem_uni3.h"

namespace kpfuzz {

// The sample model of the source tree: KP_SOURCE_DIR (scripts/fuzz.sh sets
// it), else the tree this file was compiled from.
inline const std::filesystem::path& SampleModelDir() {
  static const std::filesystem::path dir = [] {
    if (const char* source = std::getenv("KP_SOURCE_DIR")) return std::filesystem::path(source) / "data" / "sample";
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "sample";
  }();
  return dir;
}

// The core driver's object: the core helper and a driver helper that takes
// every byte.
class RenderCoreObject final : public IPrintOemDriverUni {
 public:
  explicit RenderCoreObject(kphost::StandInCoreHelperUni& helper) : helper_(helper) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (IsEqualGUID(iid, IID_IPrintCoreHelperUniRender) || IsEqualGUID(iid, IID_IPrintCoreHelperUni))
      return helper_.QueryInterface(iid, object);
    if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IPrintOemDriverUni)) return E_NOINTERFACE;
    *object = static_cast<IPrintOemDriverUni*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT DrvWriteSpoolBuf(PDEVOBJ, PVOID, DWORD size, DWORD* written) override {
    if (written) *written = size;
    return S_OK;
  }

 private:
  kphost::StandInCoreHelperUni& helper_;
};

struct RenderPlugin {
  HANDLE printer = nullptr;  // "KP Sample", opened with every right
  kphost::StandInCoreHelperUni* helper = nullptr;
  RenderCoreObject* core = nullptr;
  IPrintOemUni3* object = nullptr;
};

// The System tagged `tag` with the sample printer installed, the plug-in's
// module attached and one plug-in object published to its core driver.
inline RenderPlugin& SampleRenderPlugin(const char* tag) {
  static RenderPlugin* plugin = [tag] {
    compat::System& s = RunSystem(tag, {u"C:\\Windows\\System32\\spool\\drivers\\x64\\3"});
    const std::u16string dir = s.driverDirectory();
    s.modules().setProgramPath(dir + u"\\kphost.exe");
    InstallSamplePrinter(s, SampleModelDir());
    auto* p = new RenderPlugin;
    std::u16string name = u"KP Sample";
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    Check(OpenPrinterW(name.data(), &p->printer, &defaults) == TRUE);
    kphost::CoreTables tables;
    std::string error;
    Check(kphost::LoadCoreTables(SampleModelDir() / "KPSAMPLE_UNIDRV.features", tables, error));
    p->helper = new kphost::StandInCoreHelperUni(tables);
    p->core = new RenderCoreObject(*p->helper);
    DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
    void* factory = nullptr;
    Check(DllGetClassObject(CLSID_OEMRENDER, IID_IClassFactory, &factory) == S_OK);
    void* object = nullptr;
    Check(static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, IID_IPrintOemUni3, &object) == S_OK);
    static_cast<IClassFactory*>(factory)->Release();
    p->object = static_cast<IPrintOemUni3*>(object);
    p->object->PublishDriverInterface(p->core);
    return p;
  }();
  return *plugin;
}

}  // namespace kpfuzz
