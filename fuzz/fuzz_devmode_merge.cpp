// kp-fuzz-link: kppf
// The DEVMODE handler's Convert and Merge on an input DEVMODE of arbitrary
// bytes, as an application or a document would hand it in. Input layout:
//   byte 0      bit 0: PostScript core (else Unidrv); bit 1: render plug-in
//   bytes 1-2   offset of the input section inside the input DEVMODE
//   bytes 3-4   output DEVMODE dmFields (low word)
//   bytes 5-8   output dmPaperWidth, dmPaperLength
//   the rest    the input DEVMODE (its dmSize kept when it fits, its
//               dmDriverExtra set so that the DEVMODE ends with the bytes)
// Both buffers are exactly as large as they claim, so the sanitizer sees any
// access past them. Properties: both requests succeed, the input is never
// written, and the output section stays a section of this plug-in.
#include <cstdint>
#include <cstring>
#include <vector>

#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "framework/settings/devmode_handler.h"
#include "fuzz/fuzz_support.h"

namespace {

using kpfuzz::Check;

constexpr DWORD kOutSection = 48;

HANDLE FuzzPrinter() {
  static HANDLE printer = [] {
    compat::System& sys = kpfuzz::RunSystem("devmode-merge");
    compat::SpoolerDriver driver;
    driver.name = u"Fuzz Driver";
    sys.spooler().AddDriver(driver);
    compat::SpoolerPrinter p;
    p.name = u"Fuzz Printer";
    p.driverName = driver.name;
    p.attributes = PRINTER_ATTRIBUTE_LOCAL;
    sys.spooler().AddPrinter(p);
    for (int i = 1; i <= 9; ++i) {
      compat::SpoolerForm form;
      form.name = u"Form " + std::u16string(1, static_cast<char16_t>(u'0' + i));
      form.size = SIZEL{100000 + i * 10000, 297000};
      sys.spooler().AddForm(form);
    }
    std::u16string name = p.name;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE h = nullptr;
    OpenPrinterW(reinterpret_cast<LPWSTR>(name.data()), &h, &defaults);
    return h;
  }();
  return printer;
}

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HANDLE printer = FuzzPrinter();
  if (size < 9) return 0;
  const uint8_t mode = data[0];
  const uint16_t sectionOffset = Word(data + 1);
  const uint16_t outFields = Word(data + 3);
  const int16_t outWidth = static_cast<int16_t>(Word(data + 5));
  const int16_t outLength = static_cast<int16_t>(Word(data + 7));
  data += 9;
  size -= 9;
  if (size < sizeof(DEVMODEW) || size > 0xFFFF) return 0;

  std::vector<BYTE> inBytes(data, data + size);
  auto* in = reinterpret_cast<DEVMODEW*>(inBytes.data());
  if (in->dmSize > size) in->dmSize = static_cast<WORD>(sizeof(DEVMODEW));
  in->dmDriverExtra = static_cast<WORD>(size - in->dmSize);
  const std::vector<BYTE> inBefore = inBytes;

  for (bool merge : {false, true}) {
    std::vector<BYTE> outDevmode(sizeof(DEVMODEW), 0);
    auto* out = reinterpret_cast<DEVMODEW*>(outDevmode.data());
    out->dmSize = sizeof(DEVMODEW);
    out->dmFields = outFields;
    out->dmPaperWidth = outWidth;
    out->dmPaperLength = outLength;
    out->dmPrintQuality = -4;
    out->dmYResolution = 600;
    std::vector<BYTE> outSection(kOutSection, 0xA5);
    Kppf::WriteNewPluginHeader(reinterpret_cast<Kppf::PluginDevmodeHeader*>(outSection.data()), kOutSection);

    Kppf::PostScriptCoreFlag = (mode & 1) ? Kppf::kCorePostScript : Kppf::kCoreUnidrv;
    Kppf::CDevmodeHandler handler(printer, (mode & 2) ? Kppf::kPluginKindRender : Kppf::kPluginKindUi);
    OEMDMPARAM params{};
    params.cbSize = sizeof params;
    params.hPrinter = printer;
    params.pPublicDMIn = in;
    params.pOEMDMIn = sectionOffset < size ? inBytes.data() + sectionOffset : nullptr;
    params.pPublicDMOut = out;
    params.pOEMDMOut = outSection.data();
    params.cbBufSize = kOutSection;
    const HRESULT hr = merge ? handler.Merge(&params) : handler.Convert(&params);
    Check(hr == S_OK);
    Check(inBytes == inBefore);
    const auto* h = reinterpret_cast<const Kppf::PluginDevmodeHeader*>(outSection.data());
    Check(h->signature == Kppf::kPluginDevmodeSignature);
    Check(out->dmPrintQuality == 600);
  }
  Kppf::PostScriptCoreFlag = Kppf::kCoreUnidrv;
  return 0;
}
