// A printer driver for printer-DC tests (compat/testing/printer_dc.h): its
// user-interface part answers document events through a function of the
// test, its render part records what each device is asked, and both keep
// every call in one shared log ("event N", "device: StartDoc ...").
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "compat/codepage.h"
#include "compat/spooler.h"
#include "compat/testing/gdi.h"
#include "compat/testing/printer_dc.h"
#include "compat/gdi.h"
#include "compat/winddiui.h"

namespace compat::testing {

// Plays both parts of a printer driver: the driver object answers document events and makes
// devices, and the devices log each request and write short markers to the printer handle. A test
// can thus compare the order of calls in the log with the bytes that were printed. The escape
// function and refuseDocuments are copied into a device by EnableDevice, so they must be set
// before it. An event keeps the pointers of its call and not the buffers behind them, so their
// contents are to be read inside the answer function.
struct FakeDocumentEvent {
  HANDLE printer = nullptr;
  HDC dc = nullptr;
  int event = 0;
  ULONG inputSize = 0;
  PVOID input = nullptr;
  ULONG outputSize = 0;
  PVOID output = nullptr;
};

// The mutex guards `lines`; Add and Take hold it, while direct access to the vector does not.
struct FakePrinterLog {
  std::mutex mutex;
  std::vector<std::string> lines;
  void Add(std::string line) {
    std::lock_guard<std::mutex> g(mutex);
    lines.push_back(std::move(line));
  }
  // Empties the log as it answers, so each call returns only the lines added since the one before.
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> g(mutex);
    return std::exchange(lines, {});
  }
};

class FakePrinterDevice : public PrinterDcDevice {
 public:
  using EscapeAnswer = std::function<ULONG(ULONG code, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output)>;

  FakePrinterDevice(std::shared_ptr<FakePrinterLog> log, HANDLE printer, EscapeAnswer escape)
      : log_(std::move(log)), printer_(printer), escape_(std::move(escape)) {}
  // Shows in the log when the device was destroyed relative to the other calls. Shared ownership
  // keeps the log alive for this even if the driver goes first.
  ~FakePrinterDevice() override { log_->Add("device: gone"); }

  bool StartDoc(const std::u16string& document, DWORD jobId) override {
    log_->Add("device: StartDoc " + Utf16ToUtf8(document) + " job " + std::to_string(jobId));
    // Write stands first, so a refused document still sends "doc;" to the printer; only the answer
    // becomes false.
    return Write("doc;") && !refuseDoc;
  }
  bool StartPage() override {
    log_->Add("device: StartPage");
    return Write("page;");
  }
  bool SendPage() override {
    log_->Add("device: SendPage");
    return Write("sent;");
  }
  bool EndDoc(bool aborted) override {
    log_->Add(aborted ? "device: EndDoc aborted" : "device: EndDoc");
    return Write(aborted ? "aborted;" : "end;");
  }
  ULONG Escape(ULONG code, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) override {
    log_->Add("device: Escape " + std::to_string(code) + " in " + std::to_string(inputSize));
    // Without a function of the test every escape is logged and answered with 0.
    return escape_ ? escape_(code, inputSize, input, outputSize, output) : 0;
  }
  bool Reset(const std::vector<BYTE>& devmode) override {
    log_->Add("device: Reset " + std::to_string(devmode.size()));
    return true;
  }
  // Reports 600 dots per inch both ways and 0 for every other index, so page sizes are not
  // available from this device.
  int DeviceCaps(int index) override { return index == LOGPIXELSX || index == LOGPIXELSY ? 600 : 0; }
  bool GdiCall(const PrinterDcCall& call) override {
    log_->Add("device: " + call.name);
    return true;
  }

  // The bytes go to the DC's printer handle, as a render part writes them.
  bool Write(const std::string& text) {
    // WritePrinter takes a non-const buffer, hence the copy.
    std::string copy = text;
    DWORD written = 0;
    // A short write counts as failure: 3 bytes written of the 4 in "doc;" answers false.
    return WritePrinter(printer_, copy.data(), static_cast<DWORD>(copy.size()), &written) && written == copy.size();
  }

  bool refuseDoc = false;

 private:
  std::shared_ptr<FakePrinterLog> log_;
  HANDLE printer_;
  EscapeAnswer escape_;
};

class FakePrinterDriver : public PrinterDcDriver {
 public:
  using EventAnswer = std::function<int(const FakeDocumentEvent& event)>;

  explicit FakePrinterDriver(EventAnswer answer = {}) : answer_(std::move(answer)) {}

  int DocumentEvent(HANDLE printer, HDC dc, int event, ULONG inputSize, PVOID input, ULONG outputSize,
                    PVOID output) override {
    log->Add("event " + std::to_string(event));
    // Stored before any answer is chosen, so `events` also holds the filter queries that the
    // test's function never sees.
    events.push_back({printer, dc, event, inputSize, input, outputSize, output});
    // Unless the test answers the filter itself, every event is wanted.
    if (event == DOCUMENTEVENT_QUERYFILTER && !answersFilter) return DOCUMENTEVENT_UNSUPPORTED;
    // The function gets the stored entry itself; with no function set, the event succeeds.
    return answer_ ? answer_(events.back()) : DOCUMENTEVENT_SUCCESS;
  }
  std::unique_ptr<PrinterDcDevice> EnableDevice(HANDLE printer, const std::vector<BYTE>& devmode,
                                                bool information) override {
    // Logged before the refusal below, so a refused device leaves this line too, but no "device:
    // gone".
    log->Add(std::string("device: enabled") + (information ? " (information)" : "") + " devmode " +
             std::to_string(devmode.size()));
    if (refuseDevice) return nullptr;
    // The device takes its own copy of `escape`: assigning the driver's member later affects only
    // devices enabled after that.
    auto device = std::make_unique<FakePrinterDevice>(log, printer, escape);
    device->refuseDoc = refuseDocuments;
    return device;
  }

  std::shared_ptr<FakePrinterLog> log = std::make_shared<FakePrinterLog>();
  std::vector<FakeDocumentEvent> events;
  FakePrinterDevice::EscapeAnswer escape;
  bool refuseDevice = false;
  bool refuseDocuments = false;  // the devices' StartDoc answers false
  // When false, the filter query is answered as unsupported without calling the test's function.
  bool answersFilter = false;    // QUERYFILTER goes to the test's answer

 private:
  EventAnswer answer_;
};

}  // namespace compat::testing
