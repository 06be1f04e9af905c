// kp-fuzz-link: jobmon_core
// The named values of GetPrinterDataFromPort as applications ask them
// (AnswerNamedValue, with the status-tool commands of
// jobmon/status/trovekit_commands.h), on a USB port whose device answers a
// device ID of the supported model, and whose printer's status manager
// holds the tool's block.
//
// Input: a mode byte, an out-size byte, then {2-byte length (low byte
// first), name}, {length, block}, and the rest is the device's reply. Mode bits: 0x1 each byte of
// the name is one character (else two bytes make one); 0x2 out is null;
// 0x4 a job is active on the port; 0x8 a tool session is open.
//
// Checks: the answer is FALSE with last error 87 or 122; nothing is written
// beyond out; a 32-bit answer's *returned is 4; what goes to the device for
// "GetPJL:" is nothing or one framed line of the name's bytes (UEL, "@PJL"
// and printable characters, CR LF, UEL); a tool block goes to the device
// whole or not at all; the answer the status manager receives is a prefix
// of the device's reply and ends with a NUL; a result code the manager
// receives is the one answered.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_status_block.h"
#include "compat/kernel.h"
#include "compat/spooler.h"
#include "compat/sync.h"
#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "jobmon/heap.h"
#include "jobmon/monitor_state.h"
#include "jobmon/port/port_context.h"
#include "jobmon/status/named_values.h"
#include "jobmon/status/printer_node.h"
#include "jobmon/status/status_variables.h"
#include "jobmon/status/trovekit_commands.h"
#include "jobmon/text_helpers.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

constexpr char16_t kPrinter[] = u"Printer A";
constexpr char16_t kDriver[] = u"KP Sendrix TR718 d PCL 6";
const std::string kUel = "\x1B%-12345X";

struct Device {
  std::string idText;          // the device ID it answers
  std::string reply;           // what it answers once something was written
  size_t replyRead = 0;
  std::string written;         // everything written to it
  std::string block;           // the status manager's block value
  std::optional<std::string> answerValue;   // "TKValue" as the manager received it
  std::optional<LONG> resultValue;          // "RWResult"
};
Device g_device;

BOOL AcceptDoc(HANDLE, LPWSTR, DWORD, DWORD, LPBYTE) { return TRUE; }
BOOL AcceptEndDoc(HANDLE) { return TRUE; }
BOOL Write(HANDLE, LPBYTE data, DWORD size, LPDWORD written) {
  g_device.written.append(reinterpret_cast<const char*>(data), size);
  *written = size;
  return TRUE;
}
BOOL Read(HANDLE, LPBYTE buffer, DWORD size, LPDWORD read) {
  *read = 0;
  if (g_device.written.empty()) return TRUE;
  const size_t n = std::min<size_t>(size, g_device.reply.size() - g_device.replyRead);
  std::memcpy(buffer, g_device.reply.data() + g_device.replyRead, n);
  g_device.replyRead += n;
  *read = static_cast<DWORD>(n);
  return TRUE;
}
BOOL AnswerDeviceId(HANDLE, DWORD control, LPWSTR, LPWSTR, DWORD, LPWSTR out, DWORD size, LPDWORD got) {
  if (control != IOCTL_PAR_QUERY_DEVICE_ID) return FALSE;
  const size_t n = std::min<size_t>(g_device.idText.size(), size);
  std::memcpy(out, g_device.idText.data(), n);
  *got = static_cast<DWORD>(n);
  return TRUE;
}

// The status manager's entries: the block under the tool's value names.
LONG GetValue(HANDLE, LPCSTR name, LPVOID buffer, DWORD size, DWORD* needed) {
  const std::string_view n(name);
  if (n != jobmon::kToolAnswerValue && n != jobmon::kToolBlockNoAnswerValue && n != jobmon::kToolSessionValue)
    return -33;
  *needed = static_cast<DWORD>(g_device.block.size());
  if (!buffer || size == 0) return 0;
  if (size < g_device.block.size()) return -36;
  std::memcpy(buffer, g_device.block.data(), g_device.block.size());
  return 0;
}
LONG SetValue(HANDLE, LPCSTR name, const BYTE* data, DWORD size) {
  const std::string_view n(name);
  if (n == jobmon::kToolAnswerValue) g_device.answerValue = std::string(reinterpret_cast<const char*>(data), size);
  if (n == jobmon::kToolResultValue) {
    Check(size == sizeof(LONG));
    LONG v;
    std::memcpy(&v, data, sizeof v);
    g_device.resultValue = v;
  }
  return 0;
}

// {length, bytes}, the length of `lengthBytes` bytes, low byte first.
std::string Take(const uint8_t*& at, const uint8_t* end, int lengthBytes = 1) {
  size_t length = 0;
  for (int i = 0; i < lengthBytes && at < end; ++i) length |= size_t{*at++} << (8 * i);
  const size_t n = std::min<size_t>(length, static_cast<size_t>(end - at));
  std::string s(reinterpret_cast<const char*>(at), n);
  at += n;
  return s;
}

jobmon::PortContext* NewPort(uint8_t mode) {
  jobmon::PortContext* port = nullptr;
  {
    jobmon::GlobalLock g;
    port = jobmon::CreatePortContext(u"USB001", kPrinter);
  }
  Check(port != nullptr);
  port->endpoint.kind = jobmon::kKindAny | jobmon::kKindUsb | jobmon::kKindBidi;
  port->monitor.table.pfnStartDocPort = AcceptDoc;
  port->monitor.table.pfnEndDocPort = AcceptEndDoc;
  port->monitor.table.pfnWritePort = Write;
  port->monitor.table.pfnReadPort = Read;
  port->monitor.table.pfnGetPrinterDataFromPort = AnswerDeviceId;
  // No poll thread runs; "Wake Up" finds none to start.
  port->poll.state.Set(jobmon::kPollRunning);
  if (port->poll.stopped) SetEvent(port->poll.stopped);
  if (mode & 0x4) port->job.state.Set(jobmon::kJobActive);
  if (mode & 0x8) port->tool.open = TRUE;

  // The printer's node, bound by hand to the entries above.
  jobmon::HeapObject<jobmon::PrinterNode> node = jobmon::MakeHeapObject<jobmon::PrinterNode>();
  Check(static_cast<bool>(node));
  node->printerName = jobmon::CopyWideText(kPrinter);
  node->manager = reinterpret_cast<HANDLE>(uintptr_t{1});
  node->getPrinterStatusA = GetValue;
  node->updatePrinterStatus = SetValue;
  node->modelMask = jobmon::kSupportedModelMask;
  port->printerNodes = node.release();
  return port;
}

bool StartsWith(std::u16string_view name, std::u16string_view prefix) { return name.substr(0, prefix.size()) == prefix; }

bool IsToolName(std::u16string_view name) {
  for (std::u16string_view p : {u"Trovekit:", u"Trovekit2:", u"TrovekitUstatusStart", u"TrovekitUstatusRead:",
                                u"TrovekitUstatusEnd:"})
    if (StartsWith(name, p)) return true;
  return false;
}

// The line of a framed PJL command, or nothing.
std::optional<std::string> FramedLine(const std::string& sent) {
  const size_t frame = 2 * kUel.size() + 2;
  if (sent.size() < frame || sent.compare(0, kUel.size(), kUel) != 0 ||
      sent.compare(sent.size() - kUel.size() - 2, kUel.size() + 2, "\r\n" + kUel) != 0)
    return std::nullopt;
  return sent.substr(kUel.size(), sent.size() - frame);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static compat::System sys(std::filesystem::temp_directory_path() / "kp-fuzz-named-values");
  static const bool ready = [] {
    compat::System::Install(&sys);
    sys.clock().SetVirtual();
    compat::SpoolerDriver driver;
    driver.name = kDriver;
    Check(sys.spooler().AddDriver(driver));
    compat::SpoolerPrinter printer;
    printer.name = kPrinter;
    printer.driverName = kDriver;
    printer.portName = u"USB001";
    printer.attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
    Check(sys.spooler().AddPrinter(printer));
    jobmon::DllEntryPoint(nullptr, DLL_PROCESS_ATTACH, nullptr);
    jobmon::ReadWindowsVersion();
    return true;
  }();
  (void)ready;
  if (size < 2) return 0;
  const uint8_t* at = data;
  const uint8_t* end = data + size;
  const uint8_t mode = *at++;
  const DWORD outSize = *at++;
  const std::string nameBytes = Take(at, end, 2);
  g_device = Device{};
  g_device.block = Take(at, end);
  g_device.reply.assign(reinterpret_cast<const char*>(at), static_cast<size_t>(end - at));
  std::vector<uint8_t> block(80, 0);
  block[12] = 18;
  g_device.idText = "MFG:Kesto Palvane;MDL:Sendrix TR718 d;CMD:PJL;STS:" + StatusBlockText(block) + ";";

  // The name as the application's buffer holds it, NUL-terminated.
  std::u16string name;
  if (mode & 0x1) {
    for (char c : nameBytes) name += static_cast<char16_t>(static_cast<uint8_t>(c));
  } else {
    for (size_t i = 0; i + 1 < nameBytes.size(); i += 2)
      name += static_cast<char16_t>(uint8_t(nameBytes[i]) | uint8_t(nameBytes[i + 1]) << 8);
  }
  const std::u16string_view nameText(name.c_str());

  jobmon::PortContext* port = NewPort(mode);
  // Exactly outSize bytes: a write past them is caught.
  std::vector<BYTE> outBuffer(outSize);
  BYTE* out = (mode & 0x2) ? nullptr : outBuffer.data();
  DWORD returned = 0xA5A5A5A5;
  SetLastError(0);
  Check(jobmon::AnswerNamedValue(*port, name.c_str(), out, outSize, &returned) == FALSE);
  const DWORD error = GetLastError();
  Check(error == ERROR_INVALID_PARAMETER || error == ERROR_INSUFFICIENT_BUFFER);

  const bool lm = StartsWith(nameText, u"LM_InputTray") || StartsWith(nameText, u"LM_SysName") ||
                  StartsWith(nameText, u"LM_Memory") || StartsWith(nameText, u"LM_RamDisk") ||
                  StartsWith(nameText, u"LM_DuplexModule") || StartsWith(nameText, u"LM_HardDisk") ||
                  StartsWith(nameText, u"LM_Finisher");
  // Below 4 bytes of out every name but an "LM_" value is only told the size.
  const bool pjl = !lm && StartsWith(nameText, u"GetPJL:") && error != ERROR_INSUFFICIENT_BUFFER;
  if (!lm && !pjl && returned != 0xA5A5A5A5) Check(returned == sizeof(LONG));
  if (pjl) {
    Check(returned == 0xA5A5A5A5 || returned <= outSize);
    if (!g_device.written.empty()) {
      const std::optional<std::string> line = FramedLine(g_device.written);
      Check(line.has_value());
      Check(line->size() <= jobmon::kMaxPjlQueryLine && line->compare(0, 4, "@PJL") == 0 &&
            (line->size() == 4 || (*line)[4] == ' '));
      for (char c : *line) Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
      Check(nameBytes.find(*line) != std::string::npos);
    }
  }
  if (!lm && IsToolName(nameText)) {
    // Only the block is written, whole, and the device's answer is the
    // manager's "TKValue".
    Check(g_device.written.empty() || g_device.written == g_device.block);
    if (g_device.answerValue) {
      const std::string& v = *g_device.answerValue;
      Check(!v.empty() && v.back() == '\0');
      Check(g_device.reply.compare(0, v.size() - 1, v, 0, v.size() - 1) == 0);
    }
    // The manager takes every value here, so the code answered is the one stored.
    if (g_device.resultValue && out && outSize >= sizeof(LONG)) {
      LONG answered;
      std::memcpy(&answered, out, sizeof answered);
      Check(answered == *g_device.resultValue);
    }
  }

  port->poll.state.Clear(jobmon::kPollRunning);
  {
    jobmon::GlobalLock g;
    jobmon::DestroyPortContext(port);
  }
  return 0;
}
