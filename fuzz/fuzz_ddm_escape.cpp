// kp-fuzz-link: sheetui_core kphost_core_ui kphost_standin
// Any sequence of settings-by-id records of any cjInput through a session
// of the sample printer under the stand-in Unidrv core: in half the runs
// the session is created and opened first, in the others the first record
// must create it. Each record lies in a buffer of exactly its cjInput bytes,
// so nothing may be read or written outside it (AddressSanitizer); the
// result field is written only when a record is handled, and the printer's
// stored DEVMODEs change only through a close (0/1002).
//
// The input: a first byte (bit 0 create and open first, bit 1 the
// printer-wide scope), then records: a 2-byte cjInput (at most 4096) and
// that many bytes (zeros where the input runs out).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "compat/module.h"
#include "compat/spooler.h"
#include "compat/testing/module.h"
#include "compat/testing/system.h"
#include "fuzz/fuzz_sample_plugin.h"
#include "fuzz/fuzz_support.h"
#include "host/core_ui/core_ui_objects.h"
#include "host/standin/core_helper.h"
#include "host/standin/core_tables.h"
#include "ui/docevents/ddm_session.h"
#include "ui/entry/dll_entry.h"
#include "ui/entry/oem_ui.h"

namespace {

using kpfuzz::Check;

// The plug-in object published to the Unidrv core, its default DEVMODE
// stored as the printer's.
struct Setup : kpfuzz::SamplePlugin<kphost::StandInCoreHelperUni> {};

Setup& TheSetup() {
  static Setup* setup = [] {
    auto* p = new Setup;
    kpfuzz::LoadSamplePlugin(*p, "ddm-escape", "KPSAMPLE_UNIDRV.features");
    PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(p->defaultDevmode.data())};
    Check(SetPrinterW(p->printer, 8, reinterpret_cast<LPBYTE>(&info), 0) == TRUE);
    return p;
  }();
  return *setup;
}

std::vector<BYTE> Stored(HANDLE printer, DWORD level) {
  DWORD needed = 0;
  GetPrinterW(printer, level, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  if (needed == 0 || !GetPrinterW(printer, level, buffer.data(), needed, &needed)) return {};
  const DEVMODEW* dm = reinterpret_cast<const PRINTER_INFO_8W*>(buffer.data())->pDevMode;
  if (!dm) return {};
  const auto* bytes = reinterpret_cast<const BYTE*>(dm);
  return {bytes, bytes + dm->dmSize + dm->dmDriverExtra};
}

std::vector<BYTE> Control(uint16_t sub, uint32_t flags) {
  std::vector<BYTE> record(16, 0);
  std::memcpy(record.data() + 6, &sub, 2);
  std::memcpy(record.data() + 8, &flags, 4);
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Setup& p = TheSetup();
  IPrintCoreHelper* helper = p.helper;
  std::unique_ptr<sheetui::CDdmSession> session;
  if (data[0] & 1) {
    std::vector<BYTE> create = Control(sheetui::kDdmCreate, (data[0] >> 1) & 1);
    session = sheetui::CDdmSession::Create(p.printer, helper, sheetui::kDdmEscape, create.data(), create.size());
    Check(session != nullptr);
    std::vector<BYTE> open = Control(sheetui::kDdmOpen, 0);
    Check(session->HandleEscape(helper, sheetui::kDdmEscape, open.data(), open.size(), false));
  }
  size_t at = 1;
  while (at + 2 <= size) {
    const size_t input = (data[at] | data[at + 1] << 8) % 4097;
    at += 2;
    // The record alone in a buffer of its size (none for 0 bytes).
    std::unique_ptr<BYTE[]> buffer(input ? new BYTE[input]() : nullptr);
    const size_t taken = std::min(input, size - at);
    if (taken) std::memcpy(buffer.get(), data + at, taken);
    at += taken;
    uint16_t command = 0xFFFF, sub = 0;
    int32_t before = 0;
    if (input >= 4) std::memcpy(&before, buffer.get(), 4);
    if (input >= 16) {
      std::memcpy(&command, buffer.get() + 4, 2);
      std::memcpy(&sub, buffer.get() + 6, 2);
    }
    const std::vector<BYTE> printerWide = Stored(p.printer, 8);
    const std::vector<BYTE> user = Stored(p.printer, 9);
    bool handled = false;
    if (!session) {
      session = sheetui::CDdmSession::Create(p.printer, helper, sheetui::kDdmEscape, buffer.get(), input);
      handled = session != nullptr;
      if (handled) Check(command == 0 && sub == sheetui::kDdmCreate);
    } else {
      handled = session->HandleEscape(helper, sheetui::kDdmEscape, buffer.get(), input, false);
    }
    if (!handled && input >= 4) {
      int32_t after = 0;
      std::memcpy(&after, buffer.get(), 4);
      Check(after == before);
    }
    if (!(handled && command == 0 && sub == sheetui::kDdmClose)) {
      Check(Stored(p.printer, 8) == printerWide);
      Check(Stored(p.printer, 9) == user);
    }
  }
  return 0;
}
