// kp-fuzz-link: sheetui_core kphost_core_ui kphost_standin
// Any run of document events through DispatchDocumentEvent over the sample
// printer: any event code, with an input and an output of any size (each a
// buffer of exactly that size), on a printer DC whose render part answers
// the render-state escape (KQDm) with bytes of the input: DEVMODE images of
// any size and any dmSize and dmDriverExtra claims, answers that claim more
// than they carry, device-option lists without their final NUL. The events
// that carry pointers get them into buffers of their own: CREATEDCPRE a
// DEVMODE as long as its size fields say, ESCAPE its data of cjInput bytes,
// STARTDOC (when its input holds a DOCINFOW) a document name.
// Nothing may be read or written outside a buffer (AddressSanitizer),
// nothing may leak, every answer is 1, 0 or -1, and a DELETEDC at the end
// leaves no job object behind.
//
// The input: a first byte (bits 0-1 the core-driver kind: 1, 3, 2 or 5),
// then records. A record byte below 0x80 is an event (its low four bits the
// code, 15 any code from the next byte), followed by an input size and an
// output size (a byte each) and the input's bytes; 0x80 and above queues an
// answer of the render part: a claimed size (2 bytes), a length (1 byte)
// and that many bytes, laid over the default DEVMODE when bit 0 of the
// record byte is set (a claim of 0xFFFF is then the DEVMODE's size). Each
// render-state escape takes the next answer; without one it answers 0.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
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
#include "ui/docevents/doc_event_dispatch.h"
#include "ui/docevents/render_send_data.h"
#include "ui/entry/dll_entry.h"
#include "ui/entry/oem_ui.h"

namespace {

using kpfuzz::Check;


struct Answer {
  uint32_t claimed = 0;
  std::vector<BYTE> bytes;
};

// The render part of the DC: answers from the queue.
struct Replies {
  std::deque<Answer> queue;
};
Replies g_replies;

class FuzzDevice : public compat::PrinterDcDevice {
 public:
  bool StartDoc(const std::u16string&, DWORD) override { return true; }
  bool StartPage() override { return true; }
  bool SendPage() override { return true; }
  bool EndDoc(bool) override { return true; }
  bool Reset(const std::vector<BYTE>&) override { return true; }
  ULONG Escape(ULONG code, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) override {
    // Every input byte is readable.
    volatile BYTE sum = 0;
    for (ULONG i = 0; i < inputSize; ++i) sum = static_cast<BYTE>(sum + static_cast<const BYTE*>(input)[i]);
    (void)sum;
    if (code != sheetui::kEscQueryRenderState || g_replies.queue.empty()) return 0;
    const Answer answer = std::move(g_replies.queue.front());
    g_replies.queue.pop_front();
    if (output && outputSize) {
      if (!answer.bytes.empty())
        std::memcpy(output, answer.bytes.data(), std::min<size_t>(answer.bytes.size(), outputSize));
      // The output is as long as the caller says: its last byte is writable.
      volatile BYTE* last = static_cast<BYTE*>(output) + outputSize - 1;
      *last = *last;
    }
    return answer.claimed;
  }
};

class FuzzDriver : public compat::PrinterDcDriver {
 public:
  int DocumentEvent(HANDLE, HDC, int, ULONG, PVOID, ULONG, PVOID) override { return DOCUMENTEVENT_SUCCESS; }
  std::unique_ptr<compat::PrinterDcDevice> EnableDevice(HANDLE, const std::vector<BYTE>&, bool) override {
    return std::make_unique<FuzzDevice>();
  }
};

// The plug-in object published to the PostScript core, and one printer DC.
struct Setup : kpfuzz::SamplePlugin<kphost::StandInCoreHelperPS> {
  HDC dc = nullptr;
};

Setup& TheSetup() {
  static Setup* setup = [] {
    auto* p = new Setup;
    kpfuzz::LoadSamplePlugin(*p, "docevent-inputs", "KPSAMPLE_PSCRIPT.features");
    // The printer DC whose render part answers from the queue.
    p->system->printerDcs().RegisterDriver(u"KP Sample Driver", std::make_shared<FuzzDriver>());
    std::u16string name = u"KP Sample";
    p->dc = CreateDCW(reinterpret_cast<LPCWSTR>(u"WINSPOOL"), reinterpret_cast<LPCWSTR>(name.c_str()), nullptr,
                      reinterpret_cast<const DEVMODEW*>(p->defaultDevmode.data()));
    Check(p->dc != nullptr);
    return p;
  }();
  return *setup;
}

int Dispatch(Setup& p, int kind, int event, std::vector<BYTE>& input, std::vector<BYTE>& output, PVOID in) {
  IPrintCoreHelper* helper = kind == 1 ? static_cast<IPrintCoreHelper*>(p.helper) : nullptr;
  const int answer = sheetui::DispatchDocumentEvent(p.printer, p.dc, event, static_cast<ULONG>(input.size()), in,
                                                    static_cast<ULONG>(output.size()),
                                                    output.empty() ? nullptr : output.data(), helper, kind);
  Check(answer == 1 || answer == 0 || answer == -1);
  return answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Setup& p = TheSetup();
  static constexpr int kKinds[] = {1, 3, 2, 5};
  const int kind = kKinds[data[0] & 3];
  g_replies.queue.clear();
  size_t at = 1;
  auto Byte = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  auto Bytes = [&](size_t n) {
    n = std::min(n, size - std::min(at, size));
    std::vector<BYTE> bytes(data + at, data + at + n);
    at += n;
    return bytes;
  };
  int events = 0;
  while (at < size && events < 64) {
    const uint8_t record = Byte();
    if (record >= 0x80) {
      Answer answer;
      answer.claimed = Byte();
      answer.claimed |= static_cast<uint32_t>(Byte()) << 8;
      std::vector<BYTE> bytes = Bytes(Byte());
      if (record & 1) {
        answer.bytes = p.defaultDevmode;
        if (!bytes.empty())
          std::memcpy(answer.bytes.data(), bytes.data(), std::min(bytes.size(), answer.bytes.size()));
        // 0xFFFF claims the image's own size.
        if (answer.claimed == 0xFFFF) answer.claimed = static_cast<uint32_t>(answer.bytes.size());
      } else {
        answer.bytes = std::move(bytes);
      }
      g_replies.queue.push_back(std::move(answer));
      continue;
    }
    int event = record & 15;
    if (event == 15) event = static_cast<int8_t>(Byte());
    const size_t inputSize = Byte();
    std::vector<BYTE> output(Byte());
    std::vector<BYTE> input = Bytes(inputSize);
    ++events;
    // What the input's pointers point to, each of its own size.
    std::vector<BYTE> pointed;
    PVOID in = input.empty() ? nullptr : input.data();
    if (event == DOCUMENTEVENT_CREATEDCPRE && input.size() >= sizeof(DOCEVENT_CREATEDCPRE)) {
      DOCEVENT_CREATEDCPRE pre{};
      pre.bIC = input[24] & 1;
      if (input[25] & 1) {
        // A DEVMODE as long as it says, its first bytes the record's.
        pointed = p.defaultDevmode;
        const size_t lay = std::min<size_t>(input.size() - sizeof pre, pointed.size());
        std::memcpy(pointed.data(), input.data() + sizeof pre, lay);
        auto* dm = reinterpret_cast<DEVMODEW*>(pointed.data());
        dm->dmSize = sizeof(DEVMODEW);
        pointed.resize(sizeof(DEVMODEW) + dm->dmDriverExtra);
        pre.pdm = reinterpret_cast<DEVMODEW*>(pointed.data());
      }
      std::memcpy(input.data(), &pre, sizeof pre);
    } else if (event == DOCUMENTEVENT_ESCAPE && input.size() >= sizeof(DOCEVENT_ESCAPE)) {
      DOCEVENT_ESCAPE escape{};
      std::memcpy(&escape.iEscape, input.data(), sizeof escape.iEscape);
      pointed.assign(input.begin() + sizeof escape, input.end());
      escape.cjInput = static_cast<int>(pointed.size());
      escape.pvInData = pointed.empty() ? nullptr : pointed.data();
      std::memcpy(input.data(), &escape, sizeof escape);
    } else if (event == DOCUMENTEVENT_STARTDOC && input.size() >= sizeof(DOCINFOW)) {
      // A DOCINFOW whose document name is the rest of the input, its
      // characters up to a NUL of its own; no other pointer.
      DOCINFOW info{};
      info.cbSize = sizeof info;
      pointed.assign(input.begin() + sizeof info, input.end());
      pointed.resize(pointed.size() + (pointed.size() & 1));
      pointed.push_back(0);
      pointed.push_back(0);
      info.lpszDocName = reinterpret_cast<LPCWSTR>(pointed.data());
      std::memcpy(input.data(), &info, sizeof info);
    } else if (event == DOCUMENTEVENT_CREATEDCPRE || event == DOCUMENTEVENT_ESCAPE) {
      // The core driver always hands these records whole.
      continue;
    }
    const int answer = Dispatch(p, kind, event, input, output, in);
    if (event == DOCUMENTEVENT_QUERYFILTER && output.size() >= offsetof(DOCEVENT_FILTER, aDocEventCall)) {
      Check(answer == DOCUMENTEVENT_SUCCESS);
      UINT returned = 0;
      std::memcpy(&returned, output.data() + offsetof(DOCEVENT_FILTER, cElementsReturned), sizeof returned);
      Check(returned <= (output.size() - offsetof(DOCEVENT_FILTER, aDocEventCall)) / sizeof(DWORD));
    }
  }
  std::vector<BYTE> none;
  Dispatch(p, kind, DOCUMENTEVENT_DELETEDC, none, none, nullptr);
  Check(sheetui::DocEventHandlerCount() == 0);
  return 0;
}
