#include "compat/printer_dc.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "compat/gdi.h"
#include "compat/gdi_pixels.h"
#include "compat/spooler.h"
#include "compat/testing/gdi.h"
#include "compat/testing/printer_dc.h"
#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "compat/winddiui.h"

namespace compat {

PrinterDcDevice::~PrinterDcDevice() = default;
int PrinterDcDevice::DeviceCaps(int) { return 0; }
bool PrinterDcDevice::GdiCall(const PrinterDcCall&) { return true; }
PrinterDcDriver::~PrinterDcDriver() = default;

namespace {

constexpr char16_t kPrintHost32[] = u"C:\\Windows\\SysWOW64\\splwow64.exe";
constexpr char16_t kSpoolerProcess[] = u"C:\\Windows\\System32\\spoolsv.exe";

// A program's path in quotes, as a command line starts.
std::u16string QuotedProgram(std::u16string_view path) {
  std::u16string line;
  line.reserve(path.size() + 2);
  line.push_back(u'"');
  line.append(path);
  line.push_back(u'"');
  return line;
}

// The data type of the metafile the 32-bit print host spools when the
// document names none.
constexpr char16_t kMetafileDataType[] = u"NT EMF 1.008";

std::u16string UpperName(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return out;
}

std::u16string DcText(LPCWSTR text) {
  return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}

// dmSize + dmDriverExtra bytes of `devmode`; empty for null.
std::vector<BYTE> CopyDevmode(const DEVMODEW* devmode) {
  if (!devmode) return {};
  const size_t size = static_cast<size_t>(devmode->dmSize) + devmode->dmDriverExtra;
  const auto* bytes = reinterpret_cast<const BYTE*>(devmode);
  return std::vector<BYTE>(bytes, bytes + size);
}

}  // namespace

// One step of a document kept by the 32-bit print host.
struct KeptStep {
  enum class Kind { StartPage, EndPage, Escape, Drawing, Reset };
  Kind kind = Kind::StartPage;
  ULONG code = 0;
  std::vector<BYTE> input;
  ULONG outputSize = 0;
  PrinterDcDrawing drawing;
  std::vector<BYTE> devmode;

  static KeptStep Of(Kind kind) {
    KeptStep step;
    step.kind = kind;
    return step;
  }
};

struct KeptDocument {
  std::u16string printer;
  std::u16string driverName;
  DWORD jobId = 0;
  std::u16string document;
  std::vector<BYTE> devmode;
  std::vector<KeptStep> steps;
  bool ended = false;

  void Wipe() {
    for (KeptStep& step : steps) {
      std::fill(step.input.begin(), step.input.end(), BYTE{0});
      step.input.clear();
    }
    steps.clear();
  }
};

struct PrinterDc {
  HANDLE printer = nullptr;  // the DC's own printer handle
  std::u16string printerName;
  std::u16string driverName;
  std::shared_ptr<PrinterDcDriver> driver;
  std::unique_ptr<PrinterDcDevice> device;
  std::vector<BYTE> devmode;
  bool information = false;
  bool host32 = false;
  bool allEvents = true;
  std::array<bool, DOCUMENTEVENT_LAST + 1> wanted{};
  bool docOpen = false;
  bool pageOpen = false;
  DWORD jobId = 0;
  std::shared_ptr<KeptDocument> kept;  // 32-bit print host: the open document's

  bool Wants(int event) const {
    if (!driver) return false;
    if (allEvents) return true;
    return event >= 0 && event <= DOCUMENTEVENT_LAST && wanted[static_cast<size_t>(event)];
  }
  // The driver's answer to `event`; 0 when it is not delivered.
  int Deliver(HDC dc, int event, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
    if (!Wants(event)) return DOCUMENTEVENT_UNSUPPORTED;
    return driver->DocumentEvent(printer, dc, event, inSize, in, outSize, out);
  }
  bool Keeping() const { return host32 && docOpen && kept; }
};

struct PrinterDcs::State {
  mutable std::mutex mutex;
  std::map<std::u16string, std::shared_ptr<PrinterDcDriver>> drivers;  // upper-cased name
  bool host32 = false;
  std::u16string savedCommandLine;
  UINT filterElements = 14;
  std::map<HDC, std::shared_ptr<PrinterDc>> dcs;
  std::vector<std::shared_ptr<KeptDocument>> kept;

  std::shared_ptr<PrinterDc> Find(HDC dc) const {
    std::lock_guard<std::mutex> g(mutex);
    const auto it = dcs.find(dc);
    return it == dcs.end() ? nullptr : it->second;
  }
  void Forget(const std::shared_ptr<KeptDocument>& document) {
    std::lock_guard<std::mutex> g(mutex);
    kept.erase(std::remove(kept.begin(), kept.end(), document), kept.end());
  }
};

PrinterDcs::PrinterDcs() : state_(std::make_unique<State>()) {}
PrinterDcs::~PrinterDcs() = default;

void PrinterDcs::RegisterDriver(std::u16string_view driverName, std::shared_ptr<PrinterDcDriver> driver) {
  std::lock_guard<std::mutex> g(state_->mutex);
  state_->drivers[UpperName(driverName)] = std::move(driver);
}

void PrinterDcs::UnregisterDriver(std::u16string_view driverName) {
  std::lock_guard<std::mutex> g(state_->mutex);
  state_->drivers.erase(UpperName(driverName));
}

std::shared_ptr<PrinterDcDriver> PrinterDcs::FindDriver(std::u16string_view driverName) const {
  std::lock_guard<std::mutex> g(state_->mutex);
  const auto it = state_->drivers.find(UpperName(driverName));
  return it == state_->drivers.end() ? nullptr : it->second;
}

void PrinterDcs::SetPrintHost32(bool on) {
  System& system = System::Current();
  std::lock_guard<std::mutex> g(state_->mutex);
  if (on == state_->host32) return;
  state_->host32 = on;
  if (on) {
    state_->savedCommandLine = system.commandLine();
    system.setCommandLine(QuotedProgram(kPrintHost32));
  } else {
    system.setCommandLine(state_->savedCommandLine);
  }
}

bool PrinterDcs::printHost32() const {
  std::lock_guard<std::mutex> g(state_->mutex);
  return state_->host32;
}

UINT PrinterDcs::filterElements() const {
  std::lock_guard<std::mutex> g(state_->mutex);
  return state_->filterElements;
}

void PrinterDcs::setFilterElements(UINT elements) {
  std::lock_guard<std::mutex> g(state_->mutex);
  state_->filterElements = elements;
}

bool PrinterDcs::Draw(HDC dc, PrinterDcDrawing drawing) {
  const std::shared_ptr<PrinterDc> p = state_->Find(dc);
  if (!p || !p->pageOpen || !p->device || !drawing) return false;
  if (p->Keeping()) {
    KeptStep step;
    step.kind = KeptStep::Kind::Drawing;
    step.drawing = std::move(drawing);
    p->kept->steps.push_back(std::move(step));
    return true;
  }
  return drawing(*p->device);
}

size_t PrinterDcs::KeptDocuments() const {
  std::lock_guard<std::mutex> g(state_->mutex);
  return state_->kept.size();
}

namespace {

// Plays `document` through the render part of its printer's driver on a
// printer handle of its own; true when every step went through.
bool Play(const KeptDocument& document) {
  System& system = System::Current();
  const std::shared_ptr<PrinterDcDriver> driver = system.printerDcs().FindDriver(document.driverName);
  if (!driver) return false;
  std::u16string name = document.printer;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(reinterpret_cast<LPWSTR>(name.data()), &printer, nullptr)) return false;
  bool ok = system.spooler().ReopenDocument(printer, document.jobId);
  if (ok) {
    std::unique_ptr<PrinterDcDevice> device = driver->EnableDevice(printer, document.devmode, false);
    ok = device && device->StartDoc(document.document, document.jobId);
    bool pageOpen = false;
    for (const KeptStep& step : document.steps) {
      if (!device) break;
      switch (step.kind) {
        case KeptStep::Kind::StartPage:
          ok = StartPagePrinter(printer) && device->StartPage() && ok;
          pageOpen = true;
          break;
        case KeptStep::Kind::EndPage:
          ok = device->SendPage() && ok;
          ok = EndPagePrinter(printer) && ok;
          pageOpen = false;
          break;
        case KeptStep::Kind::Escape: {
          std::vector<BYTE> input = step.input;
          std::vector<BYTE> output(step.outputSize);
          device->Escape(step.code, static_cast<ULONG>(input.size()), input.empty() ? nullptr : input.data(),
                         step.outputSize, output.empty() ? nullptr : output.data());
          std::fill(input.begin(), input.end(), BYTE{0});
          break;
        }
        case KeptStep::Kind::Drawing:
          ok = step.drawing(*device) && ok;
          break;
        case KeptStep::Kind::Reset:
          ok = device->Reset(step.devmode) && ok;
          break;
      }
    }
    if (device) {
      if (pageOpen) {
        ok = device->SendPage() && ok;
        EndPagePrinter(printer);
      }
      ok = device->EndDoc(false) && ok;
    }
    device.reset();
    ok = EndDocPrinter(printer) && ok;
  }
  ClosePrinter(printer);
  return ok;
}

}  // namespace

std::vector<DespooledDocument> PrinterDcs::Despool(std::u16string_view printerName) {
  System& system = System::Current();
  std::vector<std::shared_ptr<KeptDocument>> due;
  {
    std::lock_guard<std::mutex> g(state_->mutex);
    for (const auto& document : state_->kept)
      if (document->ended && UpperName(document->printer) == UpperName(printerName)) due.push_back(document);
  }
  const std::optional<SpoolerPrinter> printer = system.spooler().FindPrinter(printerName);
  struct Order {
    std::shared_ptr<KeptDocument> document;
    DWORD priority;
    size_t position;
  };
  std::vector<Order> order;
  std::vector<DespooledDocument> played;
  for (const auto& document : due) {
    size_t position = 0;
    bool found = false;
    if (printer) {
      for (; position < printer->jobs.size(); ++position)
        if (printer->jobs[position].id == document->jobId) {
          found = true;
          break;
        }
    }
    if (!found) {
      played.push_back({document->jobId, 0, document->document, false});
      document->Wipe();
      state_->Forget(document);
      continue;
    }
    order.push_back({document, printer->jobs[position].priority, position});
  }
  std::stable_sort(order.begin(), order.end(), [](const Order& a, const Order& b) {
    if (a.priority != b.priority) return a.priority > b.priority;
    return a.position < b.position;
  });
  bool host32;
  {
    std::lock_guard<std::mutex> g(state_->mutex);
    host32 = state_->host32;
  }
  const std::u16string commandLine = system.commandLine();
  system.setCommandLine(QuotedProgram(kSpoolerProcess));
  for (const Order& o : order) {
    DespooledDocument result{o.document->jobId, o.priority, o.document->document, false};
    result.played = Play(*o.document);
    o.document->Wipe();
    state_->Forget(o.document);
    played.push_back(std::move(result));
  }
  system.setCommandLine(host32 ? QuotedProgram(kPrintHost32) : commandLine);
  return played;
}

// --- The functions of compat/printer_dc.h -------------------------------------

namespace {

PrinterDcs::State& TheState() { return System::Current().printerDcs().state(); }

// Asks the driver once (again once with the number it needs) which events
// it wants.
void QueryFilter(PrinterDc& dc, UINT elements) {
  for (int round = 0; round < 2; ++round) {
    std::vector<BYTE> buffer(DocEventFilterSize(std::max<UINT>(elements, 1)));
    auto* filter = reinterpret_cast<DOCEVENT_FILTER*>(buffer.data());
    filter->cbSize = static_cast<UINT>(DocEventFilterSize(elements));
    filter->cElementsAllocated = elements;
    filter->cElementsNeeded = 0;
    filter->cElementsReturned = 0;
    const int answer = dc.driver->DocumentEvent(dc.printer, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr,
                                                filter->cbSize, filter);
    if (answer != DOCUMENTEVENT_SUCCESS) {
      dc.allEvents = true;
      return;
    }
    if (round == 0 && filter->cElementsNeeded > elements) {
      elements = filter->cElementsNeeded;
      continue;
    }
    dc.allEvents = false;
    dc.wanted.fill(false);
    const UINT returned = std::min(filter->cElementsReturned, elements);
    const auto* codes = reinterpret_cast<const DWORD*>(buffer.data() + offsetof(DOCEVENT_FILTER, aDocEventCall));
    for (UINT i = 0; i < returned; ++i)
      if (codes[i] >= 1 && codes[i] <= static_cast<DWORD>(DOCUMENTEVENT_LAST)) dc.wanted[codes[i]] = true;
    return;
  }
}

HDC MakeDc(LPCWSTR driverName, LPCWSTR device, LPCWSTR output, const DEVMODEW* devmode, bool information) {
  if (driverName && UpperName(DcText(driverName)) != u"WINSPOOL") return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  if (output) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  if (!device || !*device) return SetLastError(ERROR_INVALID_PRINTER_NAME), nullptr;
  if (devmode && devmode->dmSize == 0) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  System& system = System::Current();
  PrinterDcs::State& state = system.printerDcs().state();
  const std::u16string printerName = DcText(device);
  const std::optional<SpoolerPrinter> printer = system.spooler().FindPrinter(printerName);
  if (!printer) return SetLastError(ERROR_INVALID_PRINTER_NAME), nullptr;

  auto dc = std::make_shared<PrinterDc>();
  std::u16string name = printer->name;
  if (!OpenPrinterW(reinterpret_cast<LPWSTR>(name.data()), &dc->printer, nullptr)) return nullptr;
  dc->printerName = printer->name;
  dc->driverName = printer->driverName;
  dc->driver = system.printerDcs().FindDriver(printer->driverName);
  dc->devmode = devmode ? CopyDevmode(devmode) : printer->devMode;
  dc->information = information;
  UINT elements;
  {
    std::lock_guard<std::mutex> g(state.mutex);
    dc->host32 = state.host32;
    elements = state.filterElements;
  }
  const auto fail = [&](DWORD error) -> HDC {
    ClosePrinter(dc->printer);
    SetLastError(error);
    return nullptr;
  };
  PDEVMODEW given = nullptr;
  if (dc->driver) {
    QueryFilter(*dc, elements);
    std::u16string driverText = dc->driverName, deviceText = dc->printerName;
    DOCEVENT_CREATEDCPRE pre{reinterpret_cast<PWSTR>(driverText.data()), reinterpret_cast<PWSTR>(deviceText.data()),
                             dc->devmode.empty() ? nullptr : reinterpret_cast<PDEVMODEW>(dc->devmode.data()),
                             information ? TRUE : FALSE};
    if (dc->Deliver(nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof given, &given) ==
        DOCUMENTEVENT_FAILURE)
      return fail(ERROR_CANCELLED);
    if (given) dc->devmode = CopyDevmode(given);
    dc->device = dc->driver->EnableDevice(dc->printer, dc->devmode, information);
    if (!dc->device) {
      dc->Deliver(nullptr, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr);
      return fail(ERROR_CANCELLED);
    }
  }
  GdiObject o;
  o.kind = GdiObject::Kind::DeviceContext;
  o.printer = true;
  o.printerName = dc->printerName;
  o.selectedFont = GetStockObject(SYSTEM_FONT);
  o.selectedBrush = GetStockObject(WHITE_BRUSH);
  const HDC hdc = static_cast<HDC>(system.display().Add(std::move(o)));
  {
    std::lock_guard<std::mutex> g(state.mutex);
    state.dcs[hdc] = dc;
  }
  dc->Deliver(hdc, DOCUMENTEVENT_CREATEDCPOST, sizeof given, &given, 0, nullptr);
  return hdc;
}

// Ends the open document of `dc` as cancelled: its job deleted.
void AbortDocument(PrinterDc& dc, HDC hdc) {
  dc.Deliver(hdc, DOCUMENTEVENT_ABORTDOC, 0, nullptr, 0, nullptr);
  if (!dc.host32 && dc.device) dc.device->EndDoc(true);
  if (dc.kept) {
    dc.kept->Wipe();
    TheState().Forget(dc.kept);
    dc.kept.reset();
  }
  if (dc.pageOpen) EndPagePrinter(dc.printer);
  SetJobW(dc.printer, dc.jobId, 0, nullptr, JOB_CONTROL_DELETE);
  EndDocPrinter(dc.printer);
  dc.docOpen = false;
  dc.pageOpen = false;
}

}  // namespace

BOOL DeletePrinterDc(HDC hdc) {
  PrinterDcs::State& state = TheState();
  const std::shared_ptr<PrinterDc> dc = state.Find(hdc);
  if (!dc) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  if (dc->docOpen) AbortDocument(*dc, hdc);
  dc->Deliver(hdc, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr);
  {
    std::lock_guard<std::mutex> g(state.mutex);
    state.dcs.erase(hdc);
  }
  dc->device.reset();
  ClosePrinter(dc->printer);
  dc->printer = nullptr;
  return System::Current().display().Remove(hdc) ? TRUE : FALSE;
}

int PrinterDcDeviceCaps(HDC hdc, int index) {
  const std::shared_ptr<PrinterDc> dc = TheState().Find(hdc);
  return dc && dc->device ? dc->device->DeviceCaps(index) : 0;
}

}  // namespace compat

using compat::PrinterDc;

namespace {

std::shared_ptr<PrinterDc> FindDc(HDC hdc) { return compat::System::Current().printerDcs().state().Find(hdc); }

int SpoolFailure(DWORD error) {
  SetLastError(error);
  return SP_ERROR;
}

}  // namespace

HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* devmode) {
  return compat::MakeDc(driver, device, output, devmode, false);
}

HDC CreateICW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* devmode) {
  return compat::MakeDc(driver, device, output, devmode, true);
}

HDC ResetDCW(HDC hdc, const DEVMODEW* devmode) {
  const std::shared_ptr<PrinterDc> dc = FindDc(hdc);
  if (!dc || !devmode || devmode->dmSize == 0 || dc->pageOpen) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  std::vector<BYTE> copy = compat::CopyDevmode(devmode);
  PDEVMODEW in = reinterpret_cast<PDEVMODEW>(copy.data());
  PDEVMODEW given = nullptr;
  if (dc->Deliver(hdc, DOCUMENTEVENT_RESETDCPRE, sizeof in, &in, sizeof given, &given) == DOCUMENTEVENT_FAILURE)
    return SetLastError(ERROR_CANCELLED), nullptr;
  if (given) copy = compat::CopyDevmode(given);
  if (dc->device) {
    if (dc->Keeping()) {
      compat::KeptStep step;
      step.kind = compat::KeptStep::Kind::Reset;
      step.devmode = copy;
      dc->kept->steps.push_back(std::move(step));
    }
    if (!dc->device->Reset(copy)) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  }
  dc->devmode = std::move(copy);
  PDEVMODEW now = reinterpret_cast<PDEVMODEW>(dc->devmode.data());
  dc->Deliver(hdc, DOCUMENTEVENT_RESETDCPOST, sizeof now, &now, 0, nullptr);
  return hdc;
}

int StartDocW(HDC hdc, const DOCINFOW* info) {
  const std::shared_ptr<PrinterDc> dc = FindDc(hdc);
  if (!dc || dc->information || dc->docOpen) return SpoolFailure(ERROR_INVALID_HANDLE);
  if (!info || info->lpszOutput) return SpoolFailure(ERROR_INVALID_PARAMETER);
  const std::u16string document = compat::DcText(info->lpszDocName);
  const std::u16string dataType = info->lpszDatatype ? compat::DcText(info->lpszDatatype) : std::u16string();
  if (document.size() > kMaxDocumentName) return SpoolFailure(ERROR_INVALID_PARAMETER);
  DOCINFOW given = *info;
  SetLastError(ERROR_SUCCESS);
  if (dc->Deliver(hdc, DOCUMENTEVENT_STARTDOC, sizeof given, &given, 0, nullptr) == DOCUMENTEVENT_FAILURE)
    return SpoolFailure(GetLastError() ? GetLastError() : ERROR_PRINT_CANCELLED);
  compat::System& system = compat::System::Current();
  const std::u16string type = dc->host32 ? (dataType.empty() ? compat::kMetafileDataType : dataType) : u"RAW";
  const DWORD jobId = system.spooler().StartDocument(dc->printer, document, type, dc->devmode);
  if (jobId == 0) return SP_ERROR;
  dc->jobId = jobId;
  if (dc->host32) {
    auto kept = std::make_shared<compat::KeptDocument>();
    kept->printer = dc->printerName;
    kept->driverName = dc->driverName;
    kept->jobId = jobId;
    kept->document = document;
    kept->devmode = dc->devmode;
    dc->kept = kept;
    compat::PrinterDcs::State& state = system.printerDcs().state();
    std::lock_guard<std::mutex> g(state.mutex);
    state.kept.push_back(std::move(kept));
  } else if (dc->device && !dc->device->StartDoc(document, jobId)) {
    SetJobW(dc->printer, jobId, 0, nullptr, JOB_CONTROL_DELETE);
    EndDocPrinter(dc->printer);
    return SpoolFailure(ERROR_PRINT_CANCELLED);
  }
  dc->docOpen = true;
  dc->pageOpen = false;
  DWORD id = jobId;
  SetLastError(ERROR_SUCCESS);
  if (dc->Deliver(hdc, DOCUMENTEVENT_STARTDOCPOST, sizeof id, &id, 0, nullptr) == DOCUMENTEVENT_FAILURE) {
    const DWORD error = GetLastError() ? GetLastError() : ERROR_PRINT_CANCELLED;
    if (dc->docOpen) compat::AbortDocument(*dc, hdc);
    return SpoolFailure(error);
  }
  return static_cast<int>(jobId);
}

int StartPage(HDC hdc) {
  const std::shared_ptr<PrinterDc> dc = FindDc(hdc);
  if (!dc || !dc->docOpen || dc->pageOpen) return SpoolFailure(ERROR_INVALID_PARAMETER);
  if (dc->Deliver(hdc, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr) == DOCUMENTEVENT_FAILURE)
    return SpoolFailure(ERROR_PRINT_CANCELLED);
  if (!StartPagePrinter(dc->printer)) return SP_ERROR;
  dc->pageOpen = true;
  if (dc->Keeping()) {
    dc->kept->steps.push_back(compat::KeptStep::Of(compat::KeptStep::Kind::StartPage));
  } else if (dc->device && !dc->device->StartPage()) {
    return SpoolFailure(ERROR_PRINT_CANCELLED);
  }
  return 1;
}

int EndPage(HDC hdc) {
  const std::shared_ptr<PrinterDc> dc = FindDc(hdc);
  if (!dc || !dc->docOpen || !dc->pageOpen) return SpoolFailure(ERROR_INVALID_PARAMETER);
  dc->Deliver(hdc, DOCUMENTEVENT_ENDPAGE, 0, nullptr, 0, nullptr);
  bool sent = true;
  if (dc->Keeping())
    dc->kept->steps.push_back(compat::KeptStep::Of(compat::KeptStep::Kind::EndPage));
  else if (dc->device)
    sent = dc->device->SendPage();
  const bool ended = EndPagePrinter(dc->printer);
  dc->pageOpen = false;
  return sent && ended ? 1 : SpoolFailure(ERROR_PRINT_CANCELLED);
}

int EndDoc(HDC hdc) {
  const std::shared_ptr<PrinterDc> dc = FindDc(hdc);
  if (!dc || !dc->docOpen) return SpoolFailure(ERROR_INVALID_PARAMETER);
  dc->Deliver(hdc, DOCUMENTEVENT_ENDDOC, 0, nullptr, 0, nullptr);
  bool ok = true;
  if (dc->pageOpen) {
    if (dc->Keeping())
      dc->kept->steps.push_back(compat::KeptStep::Of(compat::KeptStep::Kind::EndPage));
    else if (dc->device)
      ok = dc->device->SendPage();
    ok = EndPagePrinter(dc->printer) && ok;
    dc->pageOpen = false;
  }
  if (dc->host32) {
    if (dc->kept) dc->kept->ended = true;
    dc->kept.reset();
  } else if (dc->device) {
    ok = dc->device->EndDoc(false) && ok;
  }
  ok = EndDocPrinter(dc->printer) && ok;
  dc->docOpen = false;
  dc->Deliver(hdc, DOCUMENTEVENT_ENDDOCPOST, 0, nullptr, 0, nullptr);
  return ok ? 1 : SpoolFailure(ERROR_PRINT_CANCELLED);
}

int AbortDoc(HDC hdc) {
  const std::shared_ptr<PrinterDc> dc = FindDc(hdc);
  if (!dc || !dc->docOpen) return SpoolFailure(ERROR_INVALID_PARAMETER);
  compat::AbortDocument(*dc, hdc);
  return 1;
}

int ExtEscape(HDC hdc, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output) {
  const std::shared_ptr<PrinterDc> dc = FindDc(hdc);
  if (!dc || inputSize < 0 || outputSize < 0) return 0;
  if ((inputSize > 0 && !input) || (outputSize > 0 && !output)) return 0;
  DOCEVENT_ESCAPE record{escape, inputSize, const_cast<char*>(input)};
  dc->Deliver(hdc, DOCUMENTEVENT_ESCAPE, sizeof record, &record, 0, nullptr);
  compat::PrinterDcCall call;
  call.name = "ExtEscape";
  call.values = {escape, inputSize, outputSize};
  if (inputSize > 0) call.data.assign(reinterpret_cast<const BYTE*>(input), reinterpret_cast<const BYTE*>(input) + inputSize);
  if (!dc->device) {
    compat::RecordPrinterDcCall(hdc, std::move(call), false);
    return 0;
  }
  if (dc->Keeping()) {
    compat::KeptStep step;
    step.kind = compat::KeptStep::Kind::Escape;
    step.code = static_cast<ULONG>(escape);
    const auto* bytes = reinterpret_cast<const BYTE*>(input);
    step.input.assign(bytes, bytes + inputSize);
    step.outputSize = static_cast<ULONG>(outputSize);
    dc->kept->steps.push_back(std::move(step));
  }
  const int answer = static_cast<int>(dc->device->Escape(static_cast<ULONG>(escape), static_cast<ULONG>(inputSize),
                                                         const_cast<char*>(input), static_cast<ULONG>(outputSize),
                                                         output));
  call.answer = answer;
  compat::RecordPrinterDcCall(hdc, std::move(call), false);
  return answer;
}
