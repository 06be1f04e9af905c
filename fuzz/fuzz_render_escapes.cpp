// kp-fuzz-link: renderhook_core kphost_standin
// Any bytes as a run of escapes on a printer DC of the sample printer,
// through DrvEscape: the private escapes of the UI plug-in (KQDj ... KPPV),
// GDI's escapes, the application escape interface (0x1071-0x1086) and the
// numeric escapes (0x5001-0x5044, 0x5100), each with any input and output
// of any size, on a job that is not started or one whose document and page
// are started (the first byte chooses). Every input and output is a buffer
// of exactly its size, so nothing may be read or written outside it
// (AddressSanitizer); nothing may leak; the PDEV keeps its markers; and the
// job, when started, ends and is released.
//
// Input: a byte of flags (bit 0: start the document and a page), then
// records {code index (1 byte), input size (2 bytes), output size (2
// bytes), the input's bytes}; a code index past the table takes the next
// two bytes as the code's low word over 0x1000.
#include <cstdint>
#include <cstdlib>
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
#include "fuzz/fuzz_support.h"
#include "host/standin/core_helper.h"
#include "host/standin/core_tables.h"
#include "render/entry/ddi_hooks.h"
#include "render/entry/dll_entry.h"
#include "render/entry/oem_uni3.h"
#include "render/entry/render_pdev.h"

namespace {

using kpfuzz::Check;

const std::filesystem::path kSample = [] {
  if (const char* dir = std::getenv("KP_SOURCE_DIR")) return std::filesystem::path(dir) / "data" / "sample";
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "sample";
}();

// Every code the escapes answer, and a few they do not.
constexpr ULONG kCodes[] = {
    0x4B51446A, 0x4B51446C, 0x4B51446D, 0x4B51446E, 0x4B51446F, 0x4B505056,  // KQDj ... KPPV
    8,          17,         19,         20,                                  // GDI's
    0x1071,     0x1072,     0x1073,     0x1074,     0x1075,     0x1077,     0x1078, 0x1080, 0x1081, 0x1082,
    0x1083,     0x1084,     0x1085,     0x1086,     0x5001,     0x5002,     0x5003, 0x5004, 0x5005, 0x5006,
    0x5007,     0x5008,     0x5009,     0x500A,     0x500B,     0x500C,     0x500D, 0x5010, 0x5020, 0x5021,
    0x5023,     0x5024,     0x5025,     0x5028,     0x5029,     0x502A,     0x502B, 0x502C, 0x502D, 0x502E,
    0x502F,     0x5030,     0x5031,     0x5032,     0x5033,     0x5034,     0x5040, 0x5041, 0x5042, 0x5043,
    0x5044,     0x5100,     0x5011,     0x5045,
};
constexpr size_t kCodeCount = sizeof kCodes / sizeof kCodes[0];

class CoreObject final : public IPrintOemDriverUni {
 public:
  explicit CoreObject(kphost::StandInCoreHelperUni& helper) : helper_(helper) {}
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

struct Plugin {
  HANDLE printer = nullptr;
  kphost::StandInCoreHelperUni* helper = nullptr;
  CoreObject* core = nullptr;
  IPrintOemUni3* object = nullptr;
  std::vector<BYTE> devmode;  // the sample's default DEVMODE
};

Plugin& Setup() {
  static Plugin* plugin = [] {
    compat::System& s = kpfuzz::RunSystem("render-escapes", {u"C:\\Windows\\System32\\spool\\drivers\\x64\\3"});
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
    // The default DEVMODE the plug-in makes.
    OEMDMPARAM param{};
    param.cbSize = sizeof param;
    param.hPrinter = p->printer;
    Check(p->object->DevMode(OEMDM_SIZE, &param) == S_OK);
    std::vector<BYTE> input = p->helper->MakeDevmode();
    p->devmode = p->helper->MakeDevmode(param.cbBufSize);
    param.pPublicDMIn = reinterpret_cast<DEVMODEW*>(input.data());
    param.pPublicDMOut = reinterpret_cast<DEVMODEW*>(p->devmode.data());
    param.pOEMDMOut = p->devmode.data() + sizeof(DEVMODEW) + p->helper->PrivateLength();
    Check(p->object->DevMode(OEMDM_DEFAULT, &param) == S_OK);
    return p;
  }();
  return *plugin;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Plugin& p = Setup();
  if (size < 1) return 0;
  const bool start = data[0] & 1;

  std::vector<BYTE> devmode = p.devmode;
  DEVOBJ devobj{};
  GDIINFO gdiInfo{};
  DEVINFO devInfo{};
  static BYTE patternSurfaces[6];
  HSURF patterns[6];
  for (int i = 0; i < 6; ++i) patterns[i] = reinterpret_cast<HSURF>(&patternSurfaces[i]);
  DRVENABLEDATA coreTable{};
  coreTable.iDriverVersion = 0x10000;
  devobj.dwSize = sizeof(DEVOBJ);
  devobj.hEngine = &devobj;
  devobj.hPrinter = p.printer;
  devobj.pPublicDM = reinterpret_cast<DEVMODEW*>(devmode.data());
  devobj.pOEMDM = devmode.data() + sizeof(DEVMODEW) + p.helper->PrivateLength();
  p.helper->BindCurrentDevmode(devobj.pPublicDM, static_cast<DWORD>(devmode.size()));
  std::u16string name = u"KP Sample";
  PDEVOEM oem = nullptr;
  Check(p.object->EnablePDEV(&devobj, name.data(), 6, patterns, sizeof gdiInfo, &gdiInfo, sizeof devInfo, &devInfo,
                             &coreTable, &oem) == S_OK);
  devobj.pdevOEM = oem;
  SURFOBJ surface{};
  surface.dhpdev = reinterpret_cast<DHPDEV>(&devobj);
  surface.iType = STYPE_DEVICE;
  surface.sizlBitmap = SIZEL{static_cast<LONG>(gdiInfo.ulHorzRes), static_cast<LONG>(gdiInfo.ulVertRes)};
  render::RenderPdev* pdev = render::OemPdevOf(&devobj)->RenderPdev;
  Check(render::IsValidRenderPdev(pdev));

  DWORD job = 0;
  if (start) {
    std::u16string doc = u"Escapes", type = u"RAW";
    DOC_INFO_1W info{doc.data(), nullptr, type.data()};
    job = StartDocPrinterW(p.printer, 1, reinterpret_cast<LPBYTE>(&info));
    WCHAR docName[] = u"Escapes";
    render::DrvStartDoc(&surface, docName, job);
    render::DrvStartPage(&surface);
  }

  size_t at = 1;
  while (at + 5 <= size) {
    const BYTE index = data[at];
    ULONG code = 0;
    if (index < kCodeCount) {
      code = kCodes[index];
    } else {
      if (at + 7 > size) break;
      code = 0x1000u + (data[at + 5] | (data[at + 6] << 8));
      at += 2;
    }
    const size_t inSize = data[at + 1] | (data[at + 2] << 8);
    const size_t outSize = data[at + 3] | (data[at + 4] << 8);
    at += 5;
    const size_t taken = std::min(inSize, size - at);
    // Exactly as long as they say: the input holds what the record gives
    // and zeros after it.
    std::vector<BYTE> in(inSize, 0);
    if (taken) std::memcpy(in.data(), data + at, taken);
    at += taken;
    std::vector<BYTE> out(outSize, 0);
    render::DrvEscape(&surface, code, static_cast<ULONG>(in.size()), in.empty() ? nullptr : in.data(),
                      static_cast<ULONG>(out.size()), out.empty() ? nullptr : out.data());
    Check(render::IsValidRenderPdev(pdev));
  }

  if (start) {
    render::DrvSendPage(&surface);
    render::DrvEndDoc(&surface, 0);
    EndDocPrinter(p.printer);
    SetJobW(p.printer, job, 0, nullptr, JOB_CONTROL_DELETE);
  }
  Check(p.object->DisablePDEV(&devobj) == S_OK);
  return 0;
}
