#include "jobmon/status/device_id.h"

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "compat/codepage.h"
#include "compat/monitor.h"
#include "compat/spooler.h"
#include "jobmon/port/port_context.h"
#include "jobmon/status/status_variables.h"

namespace jobmon {
namespace {

constexpr DWORD kDeviceIdSize = 2048;

// The printer's driver name in the ANSI code page, "" when it cannot be read.
std::string DriverName(PortContext& port) {
  if (!port.printerName) return {};
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(port.printerName.get(), &h, &defaults)) return {};
  DWORD needed = 0;
  GetPrinterW(h, 2, nullptr, 0, &needed);
  std::string name;
  if (needed >= sizeof(PRINTER_INFO_2W)) {
    std::vector<BYTE> buf(needed);
    if (GetPrinterW(h, 2, buf.data(), needed, &needed)) {
      const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
      if (info->pDriverName) name = compat::WideToAnsi(info->pDriverName);
    }
  }
  ClosePrinter(h);
  return name;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// The value of the first "MDL:" or "MODEL:" field; false when there is none.
bool ModelField(std::string_view id, std::string_view* model) {
  size_t at = 0;
  while (at < id.size()) {
    size_t end = id.find(';', at);
    if (end == std::string_view::npos) end = id.size();
    std::string_view field = id.substr(at, end - at);
    while (!field.empty() && (field.front() == ' ' || field.front() == '\r' || field.front() == '\n'))
      field.remove_prefix(1);
    for (std::string_view key : {std::string_view("MDL:"), std::string_view("MODEL:")}) {
      if (StartsWithNoCase(field, key)) {
        *model = field.substr(key.size());
        return true;
      }
    }
    at = end + 1;
  }
  return false;
}

}  // namespace

void MatchDriverModel(PortContext& port) { port.modelRecognised = FALSE; }

bool MatchModel(PortContext& port, const char* id, size_t length) {
  std::string_view model;
  if (!ModelField(std::string_view(id, length), &model)) return false;
  std::string driver = DriverName(port);
  std::string_view d(driver);
  if (StartsWithNoCase(d, "KP ")) d.remove_prefix(3);
  const bool recognised =
      !model.empty() && StartsWithNoCase(d, model) && (d.size() == model.size() || d[model.size()] == ' ');
  if (recognised) {
    port.modelRecognised = TRUE;
    if (!(port.state & kStateRecognised)) port.state |= kStateRecognised | kStateRereadStatus;
    return true;
  }
  port.modelRecognised = FALSE;
  port.state &= ~kStateRecognised;
  DWORD words[3];
  if (GetPrinterStatus(port, words)) {
    const DWORD jobBit = words[2] & kPrinterStatusJobBit;
    if (words[0] != 0 || words[1] != kPrinterStatusOtherModel || words[2] != jobBit)
      SetPrinterStatus(port, 0, kPrinterStatusOtherModel, jobBit);
  }
  return false;
}

bool PollDeviceId(PortContext& port) {
  port.lastDeviceIdResult = 0;
  char id[kDeviceIdSize] = {};
  DWORD got = 0;
  const bool answered =
      port.portMonitor.pfnGetPrinterDataFromPort &&
      port.portMonitor.pfnGetPrinterDataFromPort(port.monitorPort, IOCTL_PAR_QUERY_DEVICE_ID, nullptr, nullptr, 0,
                                                 reinterpret_cast<LPWSTR>(id), sizeof id - 1, &got) &&
      got > 0;
  if (!answered) {
    port.state = (port.state & ~kStateRecognised) | kStateSilent;
    return false;
  }
  if (port.state & kStateSilent) port.state |= kStateRereadStatus;
  port.state &= ~kStateSilent;
  const bool recognised = MatchModel(port, id, got < sizeof id ? got : sizeof id - 1);
  port.lastDeviceIdResult = recognised ? 1 : 0;
  return recognised;
}

}  // namespace jobmon
