/*
 * Runs a printer DC through two plug-ins: document events go to the UI plug-in, pages and escapes
 * to a render plug-in that EnableDevice brings up for each device. PrinterDcCoreDriver holds the
 * logs of events, escapes, job data and devices. Each PrinterDcRenderDevice writes to its own
 * record there, by index, up to and including its destructor, so the driver must outlive its
 * devices. A device has to come through Bring before a document can start, and open_ tells whether
 * one is open.
 */
#include "host/core_ui/printer_dc_driver.h"

#include <cstdio>
#include <utility>

#include "compat/gdi.h"
#include "compat/memory.h"
#include "compat/winddiui.h"

namespace kphost {
namespace {

constexpr ULONG kEscJobDataBlock = 0x4B51446A;  // "KQDj"

}  // namespace

// --- The render half ---------------------------------------------------------

PrinterDcRenderDevice::PrinterDcRenderDevice(PrinterDcCoreDriver& owner, size_t index, const CoreTables& tables)
    : owner_(owner), index_(index), helper_(tables), driver_(u"", helper_) {}

PrinterDcRenderDevice::~PrinterDcRenderDevice() {
  // A document left open is aborted before the teardown; the steps are read last, so they can
  // cover both.
  if (open_) driver_.EndDoc(ED_ABORTDOC);
  driver_.Teardown();
  PrinterDcCoreDriver::Device& record = owner_.devices_[index_];
  for (const DrawingRoute& route : driver_.Routes()) (route.hooked ? record.hooked : record.engine) += 1;
  record.steps = driver_.Steps();
}

bool PrinterDcRenderDevice::Bring(const std::u16string& fileName, HANDLE printer, const std::vector<BYTE>& devmode,
                                  std::string& failed) {
  driver_.UsePrinterHandle(printer);
  // Each step after Load runs only while `failed` is empty, so it must come in empty and ends up
  // naming the first step that failed. QueryHooks runs before and after EnablePdev; a failure of
  // either reads DriverDMS.
  if (!driver_.Load(fileName)) failed = "loading the render plug-in";
  if (failed.empty() && driver_.CreatePlugin() != S_OK) failed = "making the render plug-in object";
  if (failed.empty() && driver_.QueryInfo() != S_OK) failed = "GetInfo";
  if (failed.empty() && driver_.Publish() != S_OK) failed = "PublishDriverInterface";
  if (failed.empty() && driver_.UseDevmode(devmode) != S_OK) failed = "taking the DC's DEVMODE";
  if (failed.empty() && driver_.EnableDriver() != S_OK) failed = "EnableDriver";
  if (failed.empty() && driver_.QueryHooks() != S_OK) failed = "DriverDMS";
  if (failed.empty() && driver_.EnablePdev() != S_OK) failed = "EnablePDEV";
  if (failed.empty() && driver_.QueryHooks() != S_OK) failed = "DriverDMS";
  return failed.empty();
}

bool PrinterDcRenderDevice::StartDoc(const std::u16string& document, DWORD jobId) {
  PrinterDcCoreDriver::Device& record = owner_.devices_[index_];
  record.jobId = jobId;
  record.document = document;
  open_ = driver_.StartDocOnJob(document, jobId) != FALSE;
  // A start that failed is still ended, as an abort; open_ is false by now, so neither EndDoc nor
  // the destructor ends it again.
  if (!open_) driver_.EndDoc(ED_ABORTDOC);
  return open_;
}

bool PrinterDcRenderDevice::StartPage() { return driver_.StartPage() != FALSE; }

bool PrinterDcRenderDevice::SendPage() { return driver_.SendPage() != FALSE; }

bool PrinterDcRenderDevice::EndDoc(bool aborted) {
  if (!open_) return false;
  // Cleared before the call, so the destructor does not abort the document a second time when
  // ending it fails.
  open_ = false;
  return driver_.EndDoc(aborted ? ED_ABORTDOC : 0) != FALSE;
}

ULONG PrinterDcRenderDevice::Escape(ULONG code, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) {
  const ULONG answer = driver_.Escape(code, inputSize, input, outputSize, output);
  owner_.escapes_.push_back({index_, code, inputSize, outputSize, answer});
  // The block is copied whatever the driver answered, and after its call, so a change made to the
  // input there would be in the copy.
  if (code == kEscJobDataBlock && input && inputSize) {
    const auto* bytes = static_cast<const BYTE*>(input);
    owner_.blocks_.push_back({index_, std::vector<BYTE>(bytes, bytes + inputSize)});
  }
  return answer;
}

bool PrinterDcRenderDevice::Reset(const std::vector<BYTE>& devmode) {
  if (open_) return false;  // GDI resets a DC between pages only; this stand-in not while a document is open
  return driver_.UseDevmode(devmode) == S_OK && driver_.ResetPdev() == S_OK;
}

int PrinterDcRenderDevice::DeviceCaps(int index) {
  const GDIINFO& g = driver_.gdiInfo();
  switch (index) {
    case HORZRES: return static_cast<int>(g.ulHorzRes);
    case VERTRES: return static_cast<int>(g.ulVertRes);
    case LOGPIXELSX: return static_cast<int>(g.ulLogPixelsX);
    case LOGPIXELSY: return static_cast<int>(g.ulLogPixelsY);
    default: return 0;
  }
}

// --- The driver --------------------------------------------------------------

PrinterDcCoreDriver::PrinterDcCoreDriver(UiCoreDriver& ui, CoreTables tables, std::u16string renderFile,
                                         std::function<void(StandInCoreHelperUni&)> prepareHelper)
    : ui_(ui), tables_(std::move(tables)), renderFile_(std::move(renderFile)),
      prepareHelper_(std::move(prepareHelper)) {}

PrinterDcCoreDriver::~PrinterDcCoreDriver() {
  // The copied blocks are wiped before their memory is freed; a compiler may drop a plain memset
  // of memory that is not read again, but not SecureZeroMemory.
  for (Block& block : blocks_)
    if (!block.bytes.empty()) SecureZeroMemory(block.bytes.data(), block.bytes.size());
}

int PrinterDcCoreDriver::DocumentEvent(HANDLE printer, HDC dc, int event, ULONG inputSize, PVOID input,
                                       ULONG outputSize, PVOID output) {
  Event record;
  record.dc = dc;
  record.event = event;
  INT answer = DOCUMENTEVENT_UNSUPPORTED;
  IPrintOemUI2* plugin = ui_.plugin();
  record.pluginAnswered =
      plugin && plugin->DocumentEvent(printer, dc, event, inputSize, input, outputSize, output, &answer) == S_OK;
  // An answer written by a plug-in that then returns something other than S_OK is dropped here, so
  // it is neither returned nor recorded.
  if (!record.pluginAnswered) answer = DOCUMENTEVENT_UNSUPPORTED;
  record.answer = answer;
  events_.push_back(record);
  return answer;
}

std::unique_ptr<compat::PrinterDcDevice> PrinterDcCoreDriver::EnableDevice(HANDLE printer,
                                                                             const std::vector<BYTE>& devmode,
                                                                             bool information) {
  Device record;
  record.information = information;
  record.despool = despooling_;
  // Added before the device exists, because the device finds its record by this index: the first
  // gets 0, the second 1.
  devices_.push_back(record);
  const size_t index = devices_.size() - 1;
  auto device = std::make_unique<PrinterDcRenderDevice>(*this, index, tables_);
  if (prepareHelper_) prepareHelper_(device->helper());
  std::string failed;
  devices_[index].up = device->Bring(renderFile_, printer, devmode, failed);
  devices_[index].failed = failed;
  // The device is destroyed on this return, and its destructor still fills in the record's steps,
  // so a failed start leaves its trace.
  if (!devices_[index].up) return nullptr;
  return device;
}

std::string DocumentEventName(int event) {
  static const char* const kNames[] = {nullptr,      "CREATEDCPRE", "CREATEDCPOST", "RESETDCPRE",  "RESETDCPOST",
                                       "STARTDOC",   "STARTPAGE",   "ENDPAGE",      "ENDDOC",      "ABORTDOC",
                                       "DELETEDC",   "ESCAPE",      "ENDDOCPOST",   "STARTDOCPOST", "QUERYFILTER"};
  // The names start at 1, so the null at 0 is never used: 14 gives QUERYFILTER, while 0 and 15
  // give "event 0" and "event 15".
  if (event >= 1 && event < static_cast<int>(sizeof kNames / sizeof kNames[0])) return kNames[event];
  return "event " + std::to_string(event);
}

std::string PrivateEscapeName(ULONG code) {
  switch (code) {
    case 0x4B51446A: return "KQDj";
    case 0x4B51446C: return "KQDl";
    case 0x4B51446D: return "KQDm";
    case 0x4B51446E: return "KQDn";
    default: {
      char text[16];
      // At least four digits, so 0x11 reads 0x0011; a full 32-bit code takes ten characters, which
      // fits.
      std::snprintf(text, sizeof text, "0x%04lX", static_cast<unsigned long>(code));
      return text;
    }
  }
}

}  // namespace kphost
