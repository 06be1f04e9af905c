// kp-fuzz-link: sheetui_core
// Any stored font-substitution table of a Unidrv printer: the first four
// bytes (when there are four) are its "FontSubTableSize", whatever they
// say; the rest is its "FontSubTable". The table is read as the plug-in
// reads it: whole pairs only, never past the data. Every entry read has a
// TrueType name without terminators and one of the model's device fonts
// (or none). Stored again and read back by a new table, it is the same
// table, and the stored size is the stored bytes' count.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compat/spooler.h"
#include "fuzz/fuzz_printer.h"
#include "ui/entry/font_substitute.h"
#include "ui/testing/fake_font_data_mgr.h"

namespace {

using kpfuzz::Check;
using sheetui::testing::FakeDeviceFont;

sheetui::testing::FontDataMgr& Model() {
  static sheetui::testing::FontDataMgr* dm = [] {
    kpfuzz::PrinterFixture& printer = kpfuzz::Printer("font-sub-table", "*RegSubKey: \"Kp\\Fonts\"\n");
    auto* m = new sheetui::testing::FontDataMgr;
    m->printer = printer.printer;
    m->deviceFonts = {
        FakeDeviceFont{"Helvetica", u"Helvetica (Printer)", "Helvetica", {u"Arial"}},
        FakeDeviceFont{"Mincho", u"\u660E\u671D (Printer)", "Mincho", {}},
        FakeDeviceFont{"Courier", u"Courier (Printer)", "C", {}},
    };
    return m;
  }();
  return *dm;
}

std::unique_ptr<sheetui::CFontSubstitute> Table() {
  std::unique_ptr<sheetui::CFontSubstitute> table = sheetui::CFontSubstitute::Create(&Model(), Model().printer);
  Check(table != nullptr);
  return table;
}

std::vector<BYTE> Stored(const char16_t* name, DWORD& type) {
  std::u16string value = name;
  DWORD needed = 0;
  GetPrinterDataW(Model().printer, value.data(), &type, nullptr, 0, &needed);
  std::vector<BYTE> bytes(needed);
  Check(GetPrinterDataW(Model().printer, value.data(), &type, bytes.empty() ? nullptr : bytes.data(), needed,
                        &needed) == ERROR_SUCCESS);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  sheetui::testing::FontDataMgr& dm = Model();
  std::vector<BYTE> sizeBytes(data, data + std::min<size_t>(size, 4));
  std::vector<BYTE> tableBytes;
  if (size > 4) tableBytes.assign(data + 4, data + size);
  kpfuzz::SetPrinterValue(dm.printer, u"PrinterDriverData", sheetui::kFontSubTableValue, REG_BINARY, tableBytes);
  kpfuzz::SetPrinterValue(dm.printer, u"PrinterDriverData", sheetui::kFontSubTableSizeValue,
                          sizeBytes.size() == 4 ? REG_DWORD : REG_BINARY, sizeBytes);

  std::unique_ptr<sheetui::CFontSubstitute> first = Table();
  first->Load();
  sheetui::FontSubstitutionTable read;
  first->GetTable(read);
  // At most one pair per two terminators of the data.
  Check(read.size() <= tableBytes.size() / 4);
  for (const auto& [trueType, device] : read) {
    Check(!trueType.empty());
    Check(trueType.find(u'\0') == std::u16string::npos);
    bool known = device.empty();
    for (const FakeDeviceFont& f : dm.deviceFonts) known = known || device == *f.displayName;
    Check(known);
  }

  first->Save();
  DWORD type = 0;
  const std::vector<BYTE> saved = Stored(sheetui::kFontSubTableValue, type);
  Check(type == REG_BINARY);
  Check(saved.size() >= 2 && saved.size() % 2 == 0);
  Check(saved[saved.size() - 1] == 0 && saved[saved.size() - 2] == 0);
  const std::vector<BYTE> savedSize = Stored(sheetui::kFontSubTableSizeValue, type);
  Check(type == REG_DWORD && savedSize.size() == 4);
  DWORD count = 0;
  std::memcpy(&count, savedSize.data(), 4);
  Check(count == saved.size());

  std::unique_ptr<sheetui::CFontSubstitute> second = Table();
  second->Load();
  sheetui::FontSubstitutionTable again;
  second->GetTable(again);
  Check(again == read);
  return 0;
}
