/*
 * Drives a UI plug-in through its life: load, create, query, publish the core object, build a
 * DEVMODE, show property sheets, release. Either the Unidrv or the PostScript helper is set, and
 * the DEVMODE work goes to that one. The shared state is devmode_, laid out as the public
 * DEVMODEW, the core driver's private part and then the plug-in's section at SectionOffset().
 * BuildDevmode fills it, and MergeDevmode, DeviceCapabilities and the document sheet refuse to run
 * before it is there. A sheet runs as BeginSheet, RunSheet, EndSheet.
 */
#include "host/core_ui/ui_core_driver.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "compat/codepage.h"
#include "compat/spooler.h"
#include "host/unidrv/core_driver.h"

namespace kphost {

namespace {
std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}
}  // namespace

// The helper goes in twice: as the base interface the plug-in can ask the core object for, and as
// the concrete type that makes and merges DEVMODEs.
UiCoreDriver::UiCoreDriver(std::u16string printer, StandInCoreHelperUni& helper)
    : UiCoreDriver(std::move(printer), &helper, &helper, nullptr) {}

UiCoreDriver::UiCoreDriver(std::u16string printer, StandInCoreHelperPS& helper)
    : UiCoreDriver(std::move(printer), &helper, nullptr, &helper) {}

UiCoreDriver::UiCoreDriver(std::u16string printer, IPrintCoreHelper* helper, StandInCoreHelperUni* uni,
                           StandInCoreHelperPS* ps)
    : printerName_(std::move(printer)), uni_(uni), ps_(ps) {
  core_ = std::make_unique<CoreDriverObject>(helper, &coreUI_);
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  std::u16string name = printerName_;
  if (!OpenPrinterW(name.data(), &printer_, &defaults)) printer_ = nullptr;
}

UiCoreDriver::~UiCoreDriver() {
  Teardown();
  if (printer_) ClosePrinter(printer_);
}

// The extra bytes are room for the plug-in's section behind the core driver's private part; 0
// gives a DEVMODE without one.
std::vector<BYTE> UiCoreDriver::NewDevmode(size_t extra) const {
  return ps_ ? ps_->MakeDevmode(extra) : uni_->MakeDevmode(extra);
}

// With a 220-byte public part and 1000 private bytes, the plug-in's section starts at byte 1220.
size_t UiCoreDriver::SectionOffset() const {
  return sizeof(DEVMODEW) + (ps_ ? ps_->PrivateLength() : uni_->PrivateLength());
}

bool UiCoreDriver::Load(const std::u16string& fileName) { return module_.Load(fileName, steps_); }

// Returns null on success, otherwise the name of the first step that failed; later steps are then
// not run. Without withDevmode, devmode_ is left as it was, so on a new object the calls that need
// it still answer E_FAIL.
const char* UiCoreDriver::Prepare(const std::u16string& fileName, bool withDevmode) {
  if (!Load(fileName)) return "loading the user-interface plug-in";
  if (CreatePlugin() != S_OK) return "making the user-interface plug-in object";
  if (QueryInfo() != S_OK) return "GetInfo of the user-interface plug-in";
  if (Publish() != S_OK) return "PublishDriverInterface of the user-interface plug-in";
  if (InitializePrinter() != S_OK) return "PrinterEvent of the user-interface plug-in";
  if (withDevmode && BuildDevmode() != S_OK) return "DevMode of the user-interface plug-in";
  return nullptr;
}

HRESULT UiCoreDriver::CreatePlugin() {
  void* object = nullptr;
  const HRESULT hr =
      module_.CreateInstance(CLSID_OEMUI, "CLSID_OEMUI", IID_IPrintOemUI2, "IPrintOemUI2", &object, steps_);
  if (hr == S_OK) plugin_ = static_cast<IPrintOemUI2*>(object);
  return hr;
}

// A failed mode does not stop the others. Its target keeps its former value, and the last answer
// other than S_OK is returned, so a failure in the first mode still shows when the next two
// succeed.
HRESULT UiCoreDriver::QueryInfo() {
  if (!plugin_) return E_FAIL;
  HRESULT all = S_OK;
  const struct {
    DWORD mode;
    const char* name;
    DWORD* target;
  } kModes[] = {{OEMGI_GETSIGNATURE, "OEMGI_GETSIGNATURE", &signature_},
                {OEMGI_GETVERSION, "OEMGI_GETVERSION", &version_},
                {OEMGI_GETREQUESTEDHELPERINTERFACES, "OEMGI_GETREQUESTEDHELPERINTERFACES", &helpers_}};
  for (const auto& m : kModes) {
    DWORD value = 0;
    DWORD needed = 0;
    const HRESULT hr = plugin_->GetInfo(m.mode, &value, sizeof value, &needed);
    std::string line = std::string("GetInfo(") + m.name + "): " + HresultText(hr);
    if (hr == S_OK) {
      *m.target = value;
      line += ", " + Hex(value);
      if (m.mode == OEMGI_GETSIGNATURE) {
        // A multi-character constant: its high byte is the first letter.
        line += " \"";
        // Shifts run 24, 16, 8, 0, so 0x41424344 prints as "ABCD".
        for (int i = 3; i >= 0; --i) line += static_cast<char>((value >> (8 * i)) & 0xFF);
        line += "\"";
      }
    } else {
      all = hr;
    }
    Step(line);
  }
  return all;
}

// Offers the core object up to three times, stopping after the first answer that is not S_OK. The
// result is the first answer: S_OK, S_OK, E_FAIL records three answers and returns S_OK.
HRESULT UiCoreDriver::Publish() {
  if (!plugin_) return E_FAIL;
  publishAnswers_.clear();
  for (int call = 0; call < 3; ++call) {
    // Cleared before each call so that the log line names just the interfaces asked for during
    // that call.
    core_->ClearAsked();
    const HRESULT hr = plugin_->PublishDriverInterface(core_.get());
    publishAnswers_.push_back(hr);
    std::string asked;
    for (const IID& iid : core_->asked()) asked += (asked.empty() ? "" : ", ") + CoreInterfaceName(iid);
    Step("PublishDriverInterface (asked: " + (asked.empty() ? std::string("nothing") : asked) +
         "): " + HresultText(hr));
    if (hr != S_OK) break;
  }
  return publishAnswers_.empty() ? E_FAIL : publishAnswers_.front();
}

HRESULT UiCoreDriver::InitializePrinter() {
  if (!plugin_) return E_FAIL;
  std::u16string name = printerName_;
  const HRESULT hr = plugin_->PrinterEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0);
  Step("PrinterEvent(PRINTER_EVENT_INITIALIZE): " + HresultText(hr));
  return hr;
}

// Works in two passes, since the plug-in must state its section's size before the buffer can be
// made. With the section at 1220 and an answer of 64 bytes, devmode_ becomes 1284 bytes. If the
// second pass fails, devmode_ keeps its full size, so the size checks elsewhere still pass.
HRESULT UiCoreDriver::BuildDevmode() {
  if (!plugin_) return E_FAIL;
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer_;
  param.hModule = module_.handle();
  HRESULT hr = plugin_->DevMode(OEMDM_SIZE, &param);
  Step("DevMode(OEMDM_SIZE): " + HresultText(hr) + ", " + std::to_string(param.cbBufSize) + " bytes");
  if (hr != S_OK) return hr;
  sectionSize_ = param.cbBufSize;
  std::vector<BYTE> input = NewDevmode(0);
  devmode_ = NewDevmode(sectionSize_);
  // The same param serves both passes, so cbBufSize still holds the plug-in's answer. The pointers
  // set here lead into the two vectors, which must not be resized before the call.
  param.pPublicDMIn = reinterpret_cast<DEVMODEW*>(input.data());
  param.pPublicDMOut = reinterpret_cast<DEVMODEW*>(devmode_.data());
  param.pOEMDMOut = devmode_.data() + SectionOffset();
  hr = plugin_->DevMode(OEMDM_DEFAULT, &param);
  Step("DevMode(OEMDM_DEFAULT): " + HresultText(hr));
  return hr;
}

// The application's DEVMODE must be exactly as long as devmode_, so that both have the plug-in's
// section at the same offset. The core driver merges first, so the plug-in merges its section
// against a public part that is already settled. If the plug-in then fails, the core driver's
// changes stay in devmode_.
HRESULT UiCoreDriver::MergeDevmode(const std::vector<BYTE>& application) {
  if (!plugin_ || devmode_.size() < SectionOffset() || application.size() != devmode_.size()) return E_FAIL;
  // The merge calls take writable pointers, so they work on a copy and the caller's bytes stay as
  // they were.
  std::vector<BYTE> in = application;
  auto* out = reinterpret_cast<DEVMODEW*>(devmode_.data());
  const auto size = static_cast<DWORD>(devmode_.size());
  const BOOL core = ps_ ? ps_->MergeDevmode(reinterpret_cast<DEVMODEW*>(in.data()), size, out, size)
                        : uni_->MergeDevmode(reinterpret_cast<DEVMODEW*>(in.data()), size, out, size);
  if (!core) {
    Step("the core driver's merge of the application's DEVMODE: refused");
    return E_FAIL;
  }
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer_;
  param.hModule = module_.handle();
  param.pPublicDMIn = reinterpret_cast<DEVMODEW*>(in.data());
  param.pOEMDMIn = in.data() + SectionOffset();
  param.pPublicDMOut = out;
  param.pOEMDMOut = devmode_.data() + SectionOffset();
  param.cbBufSize = sectionSize_;
  const HRESULT hr = plugin_->DevMode(OEMDM_MERGE, &param);
  Step("DevMode(OEMDM_MERGE): " + HresultText(hr));
  return hr;
}

HRESULT UiCoreDriver::DeviceCapabilities(WORD capability, void* output, DWORD old, DWORD* result) {
  if (!plugin_ || devmode_.size() < SectionOffset()) return E_FAIL;
  std::u16string name = printerName_;
  return plugin_->DeviceCapabilities(nullptr, printer_, name.data(), capability, output,
                                     reinterpret_cast<DEVMODEW*>(devmode_.data()), devmode_.data() + SectionOffset(),
                                     old, result);
}

// A device sheet needs no DEVMODE; a document sheet does. The parameters live in a member because
// EndSheet passes them again, and they point into devmode_, so BuildDevmode, which replaces that
// buffer, must not run until the sheet has ended.
HRESULT UiCoreDriver::BeginSheet(bool device, bool application) {
  const char* call = device ? "DevicePropertySheets" : "DocumentPropertySheets";
  if (!plugin_ || (!device && devmode_.size() < SectionOffset())) return E_FAIL;
  deviceSheet_ = device;
  sheetHost_ = std::make_unique<compat::testing::CommonSheetHost>();
  sheetParams_ = OEMUIPSPARAM{};
  sheetParams_.cbSize = sizeof sheetParams_;
  sheetParams_.hPrinter = printer_;
  sheetParams_.pPrinterName = printerName_.data();
  sheetParams_.poemuiobj = reinterpret_cast<POEMUIOBJ>(core_.get());
  if (!device) {
    sheetParams_.pPublicDM = reinterpret_cast<DEVMODEW*>(devmode_.data());
    sheetParams_.pOEMDM = devmode_.data() + SectionOffset();
    sheetParams_.dwFlags = application ? 0 : DM_USER_DEFAULT;
    if (ps_) {
      // The helper gets the same buffer as the plug-in, so both work on one DEVMODE while the
      // sheet is up. EndSheet takes it back.
      ps_->BindCurrentDevmode(sheetParams_.pPublicDM, static_cast<DWORD>(devmode_.size()));
    } else {
      uni_->BindCurrentDevmode(sheetParams_.pPublicDM, static_cast<DWORD>(devmode_.size()));
    }
  }
  PROPSHEETUI_INFO info = sheetHost_->Info(PROPSHEETUI_REASON_INIT, reinterpret_cast<LPARAM>(&sheetParams_));
  const HRESULT hr = device ? plugin_->DevicePropertySheets(&info, 0) : plugin_->DocumentPropertySheets(&info, 0);
  Step(std::string(call) + "(INIT): " + HresultText(hr) + ", " + std::to_string(sheetHost_->PageCount()) +
       " pages added");
  if (hr != S_OK) return hr;
  // The header is asked for to log the title; its answer does not change the result, which is that
  // of INIT.
  PROPSHEETUI_INFO_HEADER header{};
  header.cbSize = sizeof header;
  info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
  const HRESULT got = device ? plugin_->DevicePropertySheets(&info, reinterpret_cast<LPARAM>(&header))
                             : plugin_->DocumentPropertySheets(&info, reinterpret_cast<LPARAM>(&header));
  std::string line = std::string(call) + "(GET_INFO_HEADER): " + HresultText(got);
  if (header.pTitle) line.append(", title \"").append(compat::Utf16ToUtf8(header.pTitle)).append("\"");
  Step(line);
  return hr;
}

LONG_PTR UiCoreDriver::RunSheet(const std::u16string& caption) {
  if (!sheetHost_) return -1;
  return sheetHost_->Run(caption);
}

// Sends SET_RESULT and then DESTROY, and returns the answer to the first; the second is just
// logged. A result other than CPSUI_OK, such as the -1 RunSheet gives without a sheet, is passed
// on as CPSUI_CANCEL.
HRESULT UiCoreDriver::EndSheet(LONG_PTR result) {
  if (!plugin_ || !sheetHost_) return E_FAIL;
  const char* call = deviceSheet_ ? "DevicePropertySheets" : "DocumentPropertySheets";
  PROPSHEETUI_INFO info = sheetHost_->Info(PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&sheetParams_));
  SETRESULT_INFO set{};
  set.cbSize = sizeof set;
  set.Result = result == CPSUI_OK ? CPSUI_OK : CPSUI_CANCEL;
  const auto sheet = [&](LPARAM param) {
    return deviceSheet_ ? plugin_->DevicePropertySheets(&info, param) : plugin_->DocumentPropertySheets(&info, param);
  };
  const HRESULT hr = sheet(reinterpret_cast<LPARAM>(&set));
  Step(std::string(call) + "(SET_RESULT " + (set.Result == CPSUI_OK ? "CPSUI_OK" : "CPSUI_CANCEL") +
       "): " + HresultText(hr) + ", result " + std::to_string(info.Result));
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  const HRESULT destroyed = sheet(0);
  Step(std::string(call) + "(DESTROY): " + HresultText(destroyed));
  // Unbinding waits until after DESTROY, so the helper still has the DEVMODE while the plug-in
  // cleans up.
  if (!deviceSheet_) {
    if (ps_) {
      ps_->BindCurrentDevmode(nullptr, 0);
    } else {
      uni_->BindCurrentDevmode(nullptr, 0);
    }
  }
  return hr;
}

// Makes a fresh plug-in object from the module that is already loaded. PrinterEvent and DevMode
// are not repeated, so devmode_ and sectionSize_ carry over to the new object.
HRESULT UiCoreDriver::RenewPlugin() {
  ReleaseStep(plugin_, steps_);
  HRESULT hr = CreatePlugin();
  if (hr == S_OK) hr = QueryInfo();
  if (hr == S_OK) hr = Publish();
  return hr;
}

// The object is released while its code is still loaded. Unload may give no answer, in which case
// canUnload_ keeps the one from before.
void UiCoreDriver::Teardown() {
  ReleaseStep(plugin_, steps_);
  if (const std::optional<HRESULT> answer = module_.Unload(steps_)) canUnload_ = answer;
}

}  // namespace kphost
