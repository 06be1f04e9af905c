// kp-fuzz-link: sheetui_core
// Any 768 bytes as the render plug-in's header/footer record (texts without
// their NUL, any positions, page number and enabled field) through
// RunHeaderFooter on a printer DC whose device records every call, then the
// rest of the input as a format (UTF-16) with two number and two text
// arguments through FormatIndexedW. The drawing answers 1, brackets its
// items (the closing bracket always last), leaves the DC's state and
// objects as it found them; the formatted text stays below its capacity.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compat/gdi.h"
#include "compat/printer_dc.h"
#include "compat/spooler.h"
#include "compat/testing/fake_printer_driver.h"
#include "compat/testing/gdi.h"
#include "compat/testing/printer_dc.h"
#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "framework/testing/fake_device_model_mgr.h"
#include "fuzz/fuzz_support.h"
#include "ui/docevents/header_footer_drawing.h"
#include "ui/docevents/indexed_format.h"

namespace {

using kpfuzz::Check;

class Settings : public Kppf::testing::StubDeviceModelMgr {
 public:
  std::map<std::string, std::string> options = {{"HFFont", "Arial"}, {"HFFontSize", "10"}, {"HFFontColor", "Red"}};
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    auto it = options.find(feature);
    if (it == options.end()) return option.clear(), E_FAIL;
    option = it->second;
    return S_OK;
  }
  HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& option) override {
    auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    option.assign(it->second.begin(), it->second.end());
    return S_OK;
  }
  HRESULT GetCurrentOptionInt(const std::string& feature, int32_t& value) override {
    auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    value = std::atoi(it->second.c_str());
    return S_OK;
  }
};

struct Rig {
  HDC dc = nullptr;
  std::shared_ptr<compat::testing::FakePrinterDriver> driver;
};

// The record the device answers 0x5006 with.
std::vector<BYTE>& Record() {
  static std::vector<BYTE> record;
  return record;
}

Rig& TheRig() {
  static Rig rig = [] {
    compat::System& s = kpfuzz::RunSystem("header-footer");
    compat::SpoolerDriver d;
    d.name = u"HF Driver";
    Check(s.spooler().AddDriver(d));
    compat::SpoolerPrinter p;
    p.name = u"HF Printer";
    p.driverName = u"HF Driver";
    Check(s.spooler().AddPrinter(p));
    Rig made;
    made.driver = std::make_shared<compat::testing::FakePrinterDriver>();
    // The device takes its answers when the DC is made: the record is read
    // from the rig each time.
    made.driver->escape = [](ULONG code, ULONG, PVOID, ULONG outputSize, PVOID output) -> ULONG {
      if (code == sheetui::kEscGetHeaderFooter) {
        const std::vector<BYTE>& record = Record();
        if (!output || outputSize < record.size()) return 0;
        std::memcpy(output, record.data(), record.size());
      }
      return 1;
    };
    s.printerDcs().RegisterDriver(u"HF Driver", made.driver);
    made.dc = CreateDCW(reinterpret_cast<LPCWSTR>(u"WINSPOOL"), reinterpret_cast<LPCWSTR>(u"HF Printer"), nullptr,
                        nullptr);
    Check(made.dc != nullptr);
    return made;
  }();
  return rig;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < sheetui::kHeaderFooterRecordSize || size > 4096) return 0;
  Rig& rig = TheRig();
  compat::DisplayDevice& display = compat::System::Current().display();
  Record().assign(data, data + sheetui::kHeaderFooterRecordSize);
  Settings settings;
  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  devmode.dmPrintQuality = 600;
  sheetui::HeaderFooterContext context;
  context.settings = &settings;
  context.devmode = &devmode;
  sheetui::PageOutputState state;
  state.areaB[2] = 600;
  state.areaB[3] = 800;
  display.ClearDrawn();
  const size_t fonts = display.LiveFonts();
  Check(sheetui::RunHeaderFooter(context, rig.dc, state, 0) == 1);
  Check(display.LiveFonts() == fonts);
  int depth = 0;
  const std::vector<compat::PrinterDcCall> calls = display.PrinterDcCalls();
  for (const compat::PrinterDcCall& call : calls) {
    if (call.name == "SaveDC") ++depth;
    if (call.name == "RestoreDC") --depth;
    Check(depth >= 0);
  }
  Check(depth == 0);
  Check(!calls.empty() && calls.back().name == "ExtEscape" && calls.back().values[0] == 0x5008 &&
        calls.back().data.size() == 4 && calls.back().data[0] == 0);
  display.ClearDrawn();
  rig.driver->log->Take();

  // The rest as a format.
  std::u16string format;
  for (size_t i = sheetui::kHeaderFooterRecordSize; i + 1 < size; i += 2)
    format.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  const size_t capacity = 1 + size % 24;
  std::vector<char16_t> out(capacity + 1, u'\xFFFF');
  const size_t written =
      sheetui::FormatIndexedW(out.data(), capacity, format.c_str(), {int32_t{2024}, u"12", int32_t{-7}, u"x"});
  Check(written < capacity && out[written] == 0);
  return 0;
}
