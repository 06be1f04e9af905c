// kp-fuzz-link: renderhook_core kphost_standin
// Any bytes as the public DEVMODE a core driver hands the render plug-in's
// EnablePDEV: the buffer is as long as the DEVMODE's own dmSize and
// dmDriverExtra claim (the input, cut or filled up with zeros to that
// length), and the plug-in's section is where the core driver puts it,
// after the core's part (the Unidrv length word). The sample printer's
// PDEV is built on it (the section copied by StorePrivateDevmode, bounded by
// the DEVMODE), the settings of ids 1 to 25 are read by DDM id, the section
// is offered to ValidatePrivateDevmode, and the PDEV is handed to a second
// one by ResetPDEV with the input as its Devmode block (whose text at byte
// 693 is read only inside the block) in the middle of a job, then both are
// disabled. Nothing may be read or written outside the buffers
// (AddressSanitizer), nothing may leak, and both PDEVs keep their markers.
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "compat/memory.h"
#include "compat/module.h"
#include "compat/print_oem.h"
#include "compat/spooler.h"
#include "compat/testing/module.h"
#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "framework/settings/devmode_handler.h"
#include "framework/settings/plugin_devmode_section.h"
#include "fuzz/fuzz_support.h"
#include "host/standin/core_helper.h"
#include "host/standin/core_tables.h"
#include "render/entry/ddm_settings.h"
#include "render/entry/dll_entry.h"
#include "render/entry/oem_uni3.h"
#include "render/entry/render_pdev.h"
#include "render/pclxl/output_channel.h"

namespace {

using kpfuzz::Check;

// The sample model of this checkout.
// The sample model of the source tree: KP_SOURCE_DIR (scripts/fuzz.sh sets
// it), else the tree this file was compiled from.
const std::filesystem::path kSample = [] {
  if (const char* dir = std::getenv("KP_SOURCE_DIR")) return std::filesystem::path(dir) / "data" / "sample";
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "sample";
}();

// The core driver's object: the core helper and a driver helper that takes
// every byte.
class CoreObject final : public IPrintOemDriverUni {
 public:
  explicit CoreObject(kphost::StandInCoreHelperUni& helper) : helper_(helper) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (IsEqualGUID(iid, IID_IPrintCoreHelperUniRender)) return helper_.QueryInterface(iid, object);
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

struct Plugin {
  HANDLE printer = nullptr;
  kphost::StandInCoreHelperUni* helper = nullptr;
  CoreObject* core = nullptr;
  IPrintOemUni3* object = nullptr;
};

// The sample printer on the run's System, the plug-in's module state and
// one plug-in object, made once for the run.
Plugin& Setup() {
  static Plugin* plugin = [] {
    compat::System& s = kpfuzz::RunSystem("render-devmode", {u"C:\\Windows\\System32\\spool\\drivers\\x64\\3"});
    const std::u16string dir = s.driverDirectory();
    s.modules().setProgramPath(dir + u"\\kphost.exe");
    kpfuzz::InstallSamplePrinter(s, kSample);
    auto* p = new Plugin;
    std::u16string name = u"KP Sample";
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    Check(OpenPrinterW(name.data(), &p->printer, &defaults) == TRUE);
    kphost::CoreTables tables;
    std::string error;
    Check(kphost::LoadCoreTables(kSample / "KPSAMPLE_UNIDRV.features", tables, error));
    p->helper = new kphost::StandInCoreHelperUni(tables);
    p->core = new CoreObject(*p->helper);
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

// A PDEV of the core driver over `devmode`.
struct CorePdev {
  DEVOBJ devobj{};
  GDIINFO gdiInfo{};
  DEVINFO devInfo{};
  HSURF patterns[6]{};
  DRVENABLEDATA coreTable{};
};

render::RenderPdev* Enable(Plugin& p, CorePdev& pdev, std::vector<BYTE>& devmode, void* section) {
  pdev.devobj.dwSize = sizeof(DEVOBJ);
  pdev.devobj.hEngine = &pdev;
  pdev.devobj.hPrinter = p.printer;
  pdev.devobj.pPublicDM = reinterpret_cast<DEVMODEW*>(devmode.data());
  pdev.devobj.pOEMDM = section;
  std::u16string name = u"KP Sample";
  PDEVOEM oem = nullptr;
  Check(p.object->EnablePDEV(&pdev.devobj, name.data(), 6, pdev.patterns, sizeof pdev.gdiInfo, &pdev.gdiInfo,
                             sizeof pdev.devInfo, &pdev.devInfo, &pdev.coreTable, &oem) == S_OK);
  Check(oem != nullptr);
  pdev.devobj.pdevOEM = oem;
  return render::OemPdevOf(&pdev.devobj)->RenderPdev;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Plugin& p = Setup();

  // The DEVMODE as long as it says it is (at least the 72 bytes that hold
  // its size fields), the input cut or filled up with zeros to that length.
  auto Word = [&](size_t at) -> DWORD { return at + 1 < size ? data[at] | (data[at + 1] << 8) : 0; };
  const size_t claimed = static_cast<size_t>(Word(offsetof(DEVMODEW, dmSize))) + Word(offsetof(DEVMODEW, dmDriverExtra));
  std::vector<BYTE> devmode(std::max<size_t>(claimed, 72), 0);
  std::memcpy(devmode.data(), data, std::min(size, devmode.size()));
  // The section where the Unidrv core driver puts it.
  const DWORD corePart = Kppf::CoreDriverPrivateLength(devmode.data(), devmode.size(), Kppf::kCoreUnidrv);
  const size_t sectionAt = static_cast<size_t>(Word(offsetof(DEVMODEW, dmSize))) + corePart;
  void* section = sectionAt < claimed && sectionAt < devmode.size() ? devmode.data() + sectionAt : nullptr;

  CorePdev first;
  render::RenderPdev* oldPdev = Enable(p, first, devmode, section);
  render::COemPdev* oldOwner = render::OemPdevOf(&first.devobj);
  if (oldPdev) {
    Check(render::IsValidRenderPdev(oldPdev));
    for (WORD id = 1; id <= 25; ++id) {
      BYTE value[16] = {};
      WORD type = 0, bytes = 0;
      render::GetDdmValue(id, oldPdev, &type, &bytes, value);
      render::QueryDdmValue(oldPdev, id, 0, 0);
    }
    render::GetDdmFlags(oldPdev);
  }
  if (section) oldOwner->ValidatePrivateDevmode(section, Kppf::SectionBytesInside(first.devobj.pPublicDM, section));

  // A second PDEV takes over in the middle of a job whose Devmode block is
  // the input's bytes.
  CorePdev second;
  render::RenderPdev* newPdev = Enable(p, second, devmode, section);
  if (oldPdev) {
    for (size_t i = 0; i < render::kDevmodeBlockSize; ++i) oldPdev->Devmode.bytes[i] = size ? data[i % size] : 0;
    oldPdev->PdevFlags |= render::kPdevDocumentStarted;
    oldPdev->JobPage.jobState = render::kJobOpen | render::kJobOutputStarted;
    // A channel of the real size, as the job's release reads all of it.
    oldPdev->Output =
        static_cast<render::PclXlOutputChannel*>(GlobalAlloc(GPTR, sizeof(render::PclXlOutputChannel)));
    oldPdev->JobResources.Images = static_cast<render::ImageStore*>(GlobalAlloc(GPTR, 64));
  }
  oldOwner->JobDataReceiver = new render::CJobDataReceiver();
  // The text the hand-over carries: the one inside the old block, else none.
  std::string text;
  if (oldPdev) {
    const BYTE* at = oldPdev->Devmode.bytes + render::kDevmodeBlockTextOffset;
    text.assign(reinterpret_cast<const char*>(at),
                render::BoundedTextLength(oldPdev->Devmode.bytes, render::kDevmodeBlockSize,
                                          render::kDevmodeBlockTextOffset));
  }
  const HRESULT reset = p.object->ResetPDEV(&first.devobj, &second.devobj);
  if (newPdev) Check(render::IsValidRenderPdev(newPdev));
  if (oldPdev) Check(render::IsValidRenderPdev(oldPdev));
  if (reset == S_OK && oldPdev && newPdev) {
    const BYTE* at = newPdev->Devmode.bytes + render::kDevmodeBlockTextOffset;
    Check(render::BoundedTextLength(newPdev->Devmode.bytes, render::kDevmodeBlockSize,
                                    render::kDevmodeBlockTextOffset) == text.size());
    Check(std::memcmp(at, text.data(), text.size()) == 0);
    // The job went to the new PDEV, once.
    Check(oldPdev->Output == nullptr && newPdev->Output != nullptr);
    Check(oldPdev->JobResources.Images == nullptr && newPdev->JobResources.Images != nullptr);
  }
  Check(p.object->DisablePDEV(&first.devobj) == S_OK);
  Check(p.object->DisablePDEV(&second.devobj) == S_OK);
  return 0;
}
