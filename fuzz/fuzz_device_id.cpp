// kp-fuzz-link: jobmon_core
// The device ID as a port's device answers it, through the whole poll of the
// product (PollDeviceId: acceptance, model recognition, the fields, the
// status block into the variables and the device configuration), and the
// two field readers called directly on the same text.
//
// Input: a mode byte, then the text. Mode bits: 0x1 the text is a status
// block's bytes, sent base64-encoded in "STS:" of a device ID of the
// supported model; 0x2 a job is listed on the port; 0x4 the port's driver
// is of the supported model.
//
// Checks: every text stored from a field lies within the device ID and
// ends within its row; a field without a key and blanks put before the
// first field change neither the names read nor the model recognised; the tray and option records keep their layouts
// (counts within the device's slots, options in ascending order); the full
// reader and the names-only reader store the same manufacturer and model;
// an accepted device ID of the recognised model is understood by the poll
// when the full reader understands its block, and then stores through the
// poll what the full reader stores on its own.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_status_block.h"
#include "compat/testing/system.h"
#include "jobmon/monitor_state.h"
#include "jobmon/port/port_context.h"
#include "jobmon/status/device_id.h"
#include "jobmon/status/job_list.h"
#include "jobmon/status/status_mappings.h"
#include "jobmon/status/status_variables.h"

namespace {

#include <cstdio>
#define Check(x) do { if (!(x)) { std::fprintf(stderr, "FAIL %d %s\n", __LINE__, #x); __builtin_trap(); } } while (0)
[[maybe_unused]] void CheckUnused(bool ok) {
  if (!ok) __builtin_trap();
}

std::string g_deviceAnswer;

BOOL AnswerDeviceId(HANDLE, DWORD control, LPWSTR, LPWSTR, DWORD, LPWSTR out, DWORD size, LPDWORD got) {
  if (control != IOCTL_PAR_QUERY_DEVICE_ID) return FALSE;
  const size_t n = std::min<size_t>(g_deviceAnswer.size(), size);
  std::memcpy(out, g_deviceAnswer.data(), n);
  *got = static_cast<DWORD>(n);
  return TRUE;
}
BOOL AcceptDoc(HANDLE, LPWSTR, DWORD, DWORD, LPBYTE) { return TRUE; }
BOOL AcceptEndDoc(HANDLE) { return TRUE; }

jobmon::PortContext* NewPort(uint8_t mode) {
  jobmon::PortContext* port = nullptr;
  {
    jobmon::GlobalLock g;
    port = jobmon::CreatePortContext(u"USB001", nullptr);
  }
  Check(port != nullptr);
  port->endpoint.kind = jobmon::kKindAny | jobmon::kKindUsb | jobmon::kKindBidi;
  port->monitor.table.pfnStartDocPort = AcceptDoc;
  port->monitor.table.pfnEndDocPort = AcceptEndDoc;
  port->monitor.table.pfnGetPrinterDataFromPort = AnswerDeviceId;
  // The driver's model row (its index + 1); without it no model is
  // recognised and the lookup of the printer's driver finds none either.
  port->device.modelIndex = (mode & 0x4) ? 1 : 0;
  if (mode & 0x2) Check(jobmon::AppendJobNode(*port, 7) != nullptr);
  return port;
}

void Free(jobmon::PortContext* port) {
  jobmon::GlobalLock g;
  jobmon::DestroyPortContext(port);
}

std::string RowBytes(jobmon::PortContext& port, const char* name) {
  const jobmon::StatusVariable* row = jobmon::FindVariable(port, name, false);
  if (!row || !row->data) return {};
  return std::string(reinterpret_cast<const char*>(row->data.get()), jobmon::VariableDataSize(*row));
}

// A text row: zero-terminated within the row, its text within the device ID
// and zeros after it.
void CheckTextRow(jobmon::PortContext& port, const char* name, std::string_view id) {
  const std::string bytes = RowBytes(port, name);
  if (bytes.empty()) return;
  Check(bytes.back() == '\0');
  // The field's bytes (a NUL within them included), then zeros.
  const std::string text = bytes.substr(0, bytes.find_last_not_of('\0') + 1);
  Check(id.find(text) != std::string_view::npos);
}

// `fromBlock`: the trays were last set from a status block (else they may
// be the four trays of a port without a device).
void CheckRecords(jobmon::PortContext& port, std::string_view id, bool fromBlock) {
  CheckTextRow(port, "PrinterManufacturer", id);
  CheckTextRow(port, "PrinterModel", id);
  const char* systemName = port.device.config.systemName;
  const size_t nameLength = strnlen(systemName, sizeof port.device.config.systemName);
  Check(nameLength < sizeof port.device.config.systemName);
  Check(id.find(std::string_view(systemName, nameLength)) != std::string_view::npos);

  const std::string bins = RowBytes(port, "PrinterBinConfig");
  if (!bins.empty()) {
    DWORD count = 0;
    std::memcpy(&count, bins.data(), 4);
    Check(count <= 4 && bins.size() == 4 + 12 * size_t{count});
    if (fromBlock) Check(count <= 3 && count == port.device.config.trayCount);
  }
  const std::string options = RowBytes(port, "PrinterOptConfig");
  if (!options.empty()) {
    DWORD count = 0;
    std::memcpy(&count, options.data(), 4);
    Check(options.size() == 4 + 8 * size_t{count} && count <= 7);
    WORD previous = 0;
    for (DWORD i = 0; i < count; ++i) {
      WORD option = 0;
      std::memcpy(&option, options.data() + 4 + 8 * i, 2);
      Check(option > previous);
      previous = option;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static compat::System sys(std::filesystem::temp_directory_path() / "kp-fuzz-device-id");
  static const bool ready = [] {
    compat::System::Install(&sys);
    sys.clock().SetVirtual();
    jobmon::DllEntryPoint(nullptr, DLL_PROCESS_ATTACH, nullptr);
    jobmon::ReadWindowsVersion();
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string id =
      (mode & 0x1) ? "MFG:Kesto Palvane;MDL:Sendrix TR718 d;CMD:PJL;STS:" + StatusBlockText(rest) + ";" : std::string(rest);

  // The poll as the product runs it.
  jobmon::PortContext* polled = NewPort(mode);
  g_deviceAnswer = id;
  const bool understood = jobmon::PollDeviceId(*polled);
  CheckRecords(*polled, id, false);

  // The readers on their own.
  // The rows that exist follow the port's model.
  jobmon::PortContext* full = NewPort(mode);
  full->device.modelMask = polled->device.modelMask;
  DWORD status = 0x12345678;
  jobmon::ParseDeviceId(id, *full, &status);
  CheckRecords(*full, id, status != 0 && status != jobmon::kStatusNotUnderstood);
  jobmon::PortContext* names = NewPort(mode);
  names->device.modelMask = polled->device.modelMask;
  jobmon::ParseDeviceIdNames(id, *names);
  CheckRecords(*names, id, false);
  for (const char* row : {"PrinterManufacturer", "PrinterModel"})
    Check(RowBytes(*full, row) == RowBytes(*names, row));

  // A field without a key in front, and blanks before the first key, change
  // nothing: neither the names read nor the model recognised.
  const std::string shifted = "KP; \t" + id;
  jobmon::PortContext* again = NewPort(mode);
  again->device.modelMask = polled->device.modelMask;
  jobmon::ParseDeviceIdNames(shifted, *again);
  for (const char* row : {"PrinterManufacturer", "PrinterModel"})
    Check(RowBytes(*again, row) == RowBytes(*names, row));
  jobmon::PortContext* matchA = NewPort(mode);
  jobmon::PortContext* matchB = NewPort(mode);
  Check(jobmon::MatchModel(*matchA, id) == jobmon::MatchModel(*matchB, shifted));
  Check(matchA->device.modelMask == matchB->device.modelMask);

  // The poll reads the text up to its first NUL, of at most 2,047 bytes.
  const bool whole = id.size() < jobmon::kDeviceIdBufferSize && id.find('\0') == std::string::npos;
  if (whole && jobmon::AcceptDeviceId(id) && polled->device.modelRecognised) {
    Check(understood == (status != jobmon::kStatusNotUnderstood));
  }
  // A block the poll did not understand resets the rows it had set.
  if (whole && jobmon::AcceptDeviceId(id) && polled->device.modelRecognised && understood) {
    for (const char* row : {"PrinterManufacturer", "PrinterModel", "PrinterBinConfig", "PrinterOptConfig",
                            "TonerRemain", "ErrJamZone", "FWStatus"})
      Check(RowBytes(*polled, row) == RowBytes(*full, row));
    Check(std::strcmp(polled->device.config.systemName, full->device.config.systemName) == 0);
  }

  for (jobmon::PortContext* port : {polled, full, names, again, matchA, matchB}) Free(port);
  return 0;
}
