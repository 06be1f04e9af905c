// kp-fuzz-link: sheetui_core kphost_core_ui kphost_standin
// The render plug-in's answers to the Unidrv job object's escapes as
// fuzzer bytes: 0x5001 (its result and the 44-byte page-output state),
// 0x5028 (the page marks), 0x502E and 0x5034 (results and sizes of the
// two-phase reads, then the bytes), 0x5003 and 0x5044 (results), on a
// printer DC of the sample under the Unidrv core whose document events go
// to the plug-in; a document of a few pages (the first input byte: bits
// 0-1 the pages, bit 2 a watermark selected) runs
// through STARTDOCPOST, each page end and the document end. Checks: no
// output buffer asked for is larger than 1 MiB, every watermark bracket
// opened is closed, the extra page is opened and closed at most once at the
// document end and each opening is closed, nothing is read or written
// outside a buffer (AddressSanitizer).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "compat/module.h"
#include "compat/printer_dc.h"
#include "compat/spooler.h"
#include "compat/testing/module.h"
#include "compat/testing/printer_dc.h"
#include "compat/testing/system.h"
#include "compat/winddiui.h"
#include "fuzz/fuzz_sample_plugin.h"
#include "fuzz/fuzz_support.h"
#include "host/core_ui/core_ui_objects.h"
#include "host/standin/core_helper.h"
#include "host/standin/core_tables.h"
#include "ui/docevents/doc_event.h"
#include "ui/docevents/doc_event_dispatch.h"
#include "ui/docevents/render_send_data.h"
#include "ui/docevents/unidrv_page_output.h"
#include "ui/entry/dll_entry.h"
#include "ui/entry/oem_ui.h"

namespace {

using kpfuzz::Check;

// The fuzzer's bytes, taken as the answers need them (0 once used up).
struct Feed {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  void Fill(void* out, size_t n) {
    auto* bytes = static_cast<uint8_t*>(out);
    for (size_t i = 0; i < n; ++i) bytes[i] = Byte();
  }
};
Feed g_feed;

// What the DC saw of the page-output brackets.
struct Seen {
  int bracketDepth = 0;
  int extraOpen = 0;
  int extraOpened = 0;
  int documentEnds = 0;
  bool inDocumentEnd = false;
};
Seen g_seen;

class FuzzDevice : public compat::PrinterDcDevice {
 public:
  bool StartDoc(const std::u16string&, DWORD) override { return true; }
  bool StartPage() override { return true; }
  bool SendPage() override { return true; }
  bool EndDoc(bool) override { return true; }
  bool Reset(const std::vector<BYTE>&) override { return true; }
  ULONG Escape(ULONG code, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) override {
    int32_t argument = -1;
    if (input && inputSize >= 4) std::memcpy(&argument, input, 4);
    Check(outputSize <= sheetui::kMaxStoredBlockSize);
    if (output && outputSize) {
      volatile BYTE* last = static_cast<BYTE*>(output) + outputSize - 1;
      *last = *last;
    }
    const auto result = static_cast<ULONG>(static_cast<int8_t>(g_feed.Byte()) % 3);
    switch (code) {
      case sheetui::kEscQueryPageOutput:
      case sheetui::kEscGetPageMarks:
        if (output) g_feed.Fill(output, outputSize);
        return result;
      case sheetui::kEscQueryStoredBlock:
      case sheetui::kEscGetAttributeBlock:
        if (output && outputSize == 4) {
          // A size: small, 850, or any 32 bits.
          const uint8_t pick = g_feed.Byte();
          int32_t size = pick % 4 == 0 ? 850 : pick % 4 == 1 ? pick : 0;
          if (pick % 4 >= 2) g_feed.Fill(&size, 4);
          std::memcpy(output, &size, 4);
        } else if (output) {
          g_feed.Fill(output, std::min<size_t>(outputSize, 64));
        }
        return result;
      case sheetui::kEscWatermarkBracket:
        g_seen.bracketDepth += argument == 1 ? 1 : -1;
        Check(g_seen.bracketDepth == 0 || g_seen.bracketDepth == 1);
        return result;
      case sheetui::kEscExtraPage:
        if (argument == 1) {
          Check(g_seen.inDocumentEnd);
          ++g_seen.extraOpen;
          ++g_seen.extraOpened;
          Check(g_seen.extraOpened <= g_seen.documentEnds);
        } else {
          --g_seen.extraOpen;
          Check(g_seen.extraOpen == 0);
        }
        return result;
      default:
        return 0;
    }
  }
};

HANDLE g_printer = nullptr;
bool g_watermark = false;

class FuzzDriver : public compat::PrinterDcDriver {
 public:
  int DocumentEvent(HANDLE, HDC dc, int event, ULONG inputSize, PVOID input, ULONG outputSize,
                    PVOID output) override {
    const bool end = event == DOCUMENTEVENT_ENDDOC;
    if (end) {
      g_seen.inDocumentEnd = true;
      ++g_seen.documentEnds;
    }
    // The user's watermark, as a job-time prompt would set it.
    if (g_watermark && (event == DOCUMENTEVENT_STARTDOCPOST || event == DOCUMENTEVENT_ENDPAGE || end))
      if (sheetui::CDocEvent* handler = sheetui::FindDocEventHandler(g_printer))
        handler->model().SetCurrentOptionW("wmName", u"Draft");
    const int answer =
        sheetui::DispatchDocumentEvent(g_printer, dc, event, inputSize, input, outputSize, output, nullptr, 3);
    if (end) g_seen.inDocumentEnd = false;
    Check(answer == 1 || answer == 0 || answer == -1);
    return answer;
  }
  std::unique_ptr<compat::PrinterDcDevice> EnableDevice(HANDLE, const std::vector<BYTE>&, bool) override {
    return std::make_unique<FuzzDevice>();
  }
};

// The plug-in object published to the PostScript core.
struct Setup : kpfuzz::SamplePlugin<kphost::StandInCoreHelperPS> {};

Setup& TheSetup() {
  static Setup* setup = [] {
    auto* p = new Setup;
    kpfuzz::LoadSamplePlugin(*p, "unidrv-escape-answers", "KPSAMPLE_PSCRIPT.features");
    // The printer DCs, whose render part answers from the fuzzer's bytes.
    g_printer = p->printer;
    p->system->printerDcs().RegisterDriver(u"KP Sample Driver", std::make_shared<FuzzDriver>());
    return p;
  }();
  return *setup;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Setup& p = TheSetup();
  g_feed = Feed{data, size, 1};
  g_seen = Seen{};
  const int pages = data[0] % 4;
  g_watermark = (data[0] & 4) != 0;
  const HDC dc = CreateDCW(reinterpret_cast<LPCWSTR>(u"WINSPOOL"), reinterpret_cast<LPCWSTR>(u"KP Sample"), nullptr,
                           reinterpret_cast<const DEVMODEW*>(p.defaultDevmode.data()));
  Check(dc != nullptr);
  DOCINFOW info{sizeof(DOCINFOW), reinterpret_cast<LPCWSTR>(u"fuzz"), nullptr, nullptr, 0};
  if (StartDocW(dc, &info) > 0) {
    for (int i = 0; i < pages; ++i) {
      if (StartPage(dc) <= 0) break;
      EndPage(dc);
    }
    EndDoc(dc);
  }
  DeleteDC(dc);
  Check(g_seen.bracketDepth == 0);
  Check(g_seen.extraOpen == 0);
  Check(g_seen.extraOpened <= 1);
  Check(sheetui::DocEventHandlerCount() == 0);
  return 0;
}
