/*
 * Answers requests that arrive as wide-character names and writes the result into the caller's
 * buffer. AnswerNamedValue tries the device configuration values first, then the status tool's
 * commands, then the polling, refresh, query and raw PJL names. The service tag and display
 * language share RunQuery, which finds its answer in the port's status fields after the replies
 * are parsed, while SendPjlQuery hands back the reply bytes as they came. Both take the port lock,
 * poll the device ID and, unless they go over the network directly, open a document; guard objects
 * undo these steps in reverse order on every return.
 */
#include "jobmon/status/named_values.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "compat/codepage.h"
#include "compat/kernel.h"
#include "compat/timeapi.h"
#include "jobmon/heap.h"
#include "jobmon/pjl/job_pjl.h"
#include "jobmon/port_address.h"
#include "jobmon/query/devquery_client.h"
#include "jobmon/query/tcp_printer_client.h"
#include "jobmon/status/back_channel_drain.h"
#include "jobmon/status/device_config.h"
#include "jobmon/status/device_id.h"
#include "jobmon/status/job_tracking.h"
#include "jobmon/status/monitored_port.h"
#include "jobmon/status/poll_threads.h"
#include "jobmon/status/port_channel.h"
#include "jobmon/status/reply_parser.h"
#include "jobmon/status/status_variables.h"
#include "jobmon/status/trovekit_commands.h"
#include "jobmon/text_helpers.h"

namespace jobmon {
namespace {

constexpr char kServiceTagQuery[] = "\x1B%-12345X@PJL INFO SERVICETAG\r\n\x1B%-12345X";
constexpr char kDisplayLangQuery[] = "\x1B%-12345X@PJL DINQUIRE LANG\r\n\x1B%-12345X";
// The console-localization column of the device's first console row.
constexpr char kDisplayLanguageInstance[] = ".1";
constexpr LONG kDeviceSilentAnswer = -1;
// Counted in wide characters, so the command text of "GetPJL:" starts 14 bytes into the name.
constexpr size_t kGetPjlPrefixChars = 7;

// Names of the named values.
constexpr char16_t kIsWakeup[] = u"IsWakeup";
constexpr char16_t kWakeUp[] = u"Wake Up";
constexpr char16_t kStopPolling[] = u"Stop Polling";
constexpr char16_t kSuspend[] = u"Suspend";
constexpr char16_t kRefresh[] = u"Refresh:";
constexpr char16_t kServiceTagStatus[] = u"LM_ServiceTagStatus";
constexpr char16_t kDisplayLangStatus[] = u"LM_DisplayLangStatus";
constexpr char16_t kDisplayLang[] = u"LM_DisplayLang";
constexpr char16_t kServiceTag[] = u"LM_ServiceTag";
constexpr char16_t kGetPjl[] = u"GetPJL:";
constexpr const char16_t* kLmDeviceValues[] = {u"LM_InputTray",         u"LM_SysName",      u"LM_MemorySizeInKByte",
                                               u"LM_MemorySizeInMByte", u"LM_RamDisk",      u"LM_DuplexModule",
                                               u"LM_HardDisk",          u"LM_Finisher"};

bool Exact(LPCWSTR name, std::u16string_view want) { return std::u16string_view(name) == want; }

bool Prefix(LPCWSTR name, std::u16string_view want) {
  for (size_t i = 0; i < want.size(); ++i)
    if (name[i] != want[i]) return false;  // the name's NUL ends it early
  return true;
}

void PutLong(LPBYTE out, LPDWORD returned, LONG value) {
  // Copied bytewise because out is a plain byte pointer that need not be aligned for a LONG. The
  // caller must have checked that it holds 4 bytes.
  std::memcpy(out, &value, sizeof value);
  if (returned) *returned = sizeof value;
}

void Clear(LPBYTE out, DWORD size) {
  if (out && size) std::memset(out, 0, size);
}

bool IsSilent(const MonitoredPort& port) { return port.device.state.Has(kDeviceSilent); }

// Holds the port lock for one exchange with the device.
class PortLockHold {
 public:
  explicit PortLockHold(MonitoredPort& port) : port_(port), held_(AcquirePortLock(port, kPortLockWaitMs)) {}
  // A wait that ran out leaves held_ false, and the mutex is then not released, since this thread
  // does not own it. Users must test held() before they touch the device.
  ~PortLockHold() {
    if (held_) ReleasePortLock(port_);
  }
  PortLockHold(const PortLockHold&) = delete;
  PortLockHold& operator=(const PortLockHold&) = delete;
  bool held() const { return held_; }

 private:
  MonitoredPort& port_;
  bool held_;
};

// The monitor's own document for one exchange, unless one is open.
class StatusDocument {
 public:
  explicit StatusDocument(MonitoredPort& port) : port_(port) {
    // A document that is already open is borrowed: opened_ stays false, so the destructor leaves
    // it open for whoever started it.
    if (port.state.Has(kPortDocOpen)) {
      ok_ = true;
      return;
    }
    ok_ = opened_ = PortStartStatusDoc(port) != FALSE;
    if (opened_) port.state.Set(kPortDocOpen);
  }
  ~StatusDocument() {
    // The flag goes only when the end succeeded. After a failed end it stays set, and the next
    // StatusDocument borrows the document instead of starting another.
    if (opened_ && PortEndDoc(port_)) port_.state.Clear(kPortDocOpen);
  }
  StatusDocument(const StatusDocument&) = delete;
  StatusDocument& operator=(const StatusDocument&) = delete;
  bool ok() const { return ok_; }

 private:
  MonitoredPort& port_;
  bool ok_ = false;
  bool opened_ = false;
};

// Writes `data` through the pending-aware writer; a partial write is
// retried once after kQueryPartialWaitMs. False when nothing was taken.
bool WriteQuery(MonitoredPort& port, const char* data, DWORD length) {
  DWORD written = 0;
  WritePendingAware(port, reinterpret_cast<const BYTE*>(data), length, &written, false);
  if (written == 0) return false;
  // Bytes may be left over from this write or still sit in the job's output. The second call
  // passes no new data, and its count is not looked at: if 20 of 40 bytes were taken at first, the
  // result is true whatever happens to the other 20. True therefore means that the query was
  // begun, not that all of it went out.
  if (written < length || port.job.output.length) {
    Sleep(kQueryPartialWaitMs);
    DWORD more = 0;
    WritePendingAware(port, nullptr, 0, &more, false);
  }
  return true;
}

enum class Query { kServiceTag, kDisplayLanguage };

LONG& StatusOf(MonitoredPort& port, Query q) {
  return q == Query::kServiceTag ? port.status.serviceTagStatus : port.status.displayLanguageStatus;
}

// An answer shows only as a non-zero value in the status fields, which is why RunQuery zeroes them
// before it asks. A tag counts as arrived once its first byte is set.
bool Arrived(const MonitoredPort& port, Query q) {
  return q == Query::kServiceTag ? port.status.serviceTag[0] != 0 : port.status.displayLanguage != 0;
}

void CopyAnswer(const MonitoredPort& port, Query q, LPBYTE out, DWORD size) {
  Clear(out, size);
  if (!out) return;
  if (q == Query::kServiceTag) {
    // The tag is copied at its fixed field length, without an added terminator. With the 8-byte
    // field, a size of 4 gets the first four bytes, and a size of 16 gets all eight followed by
    // eight zeros from the clear above.
    std::memcpy(out, port.status.serviceTag, std::min<size_t>(size, sizeof port.status.serviceTag));
  } else if (size >= sizeof(WORD)) {
    // Only the low 16 bits are handed out. A buffer of 0 or 1 bytes gets no number, just the
    // clearing.
    const WORD language = static_cast<WORD>(port.status.displayLanguage);
    std::memcpy(out, &language, sizeof language);
  }
}

// The display language of a Standard TCP/IP port over SNMP, with the port
// lock held. The status becomes 0 or ERROR_INVALID_PRINTER_STATE.
bool DisplayLanguageBySnmp(MonitoredPort& port) {
  // Read before the status is overwritten below. RunQuery has just set it to kQueryNotTried, so on
  // that path the number is also stored as the "DisplayLang" variable.
  const bool request = port.status.displayLanguageStatus == kQueryNotTried;
  EnterPortLock(&port);
  // The client is made on first use, under the critical section so that two threads do not both
  // renew it. The section is left before the SNMP request, so a slow device does not hold up the
  // threads that need it. The pointer is tested again afterwards because the renewal may have
  // given none.
  if (!port.endpoint.devQuery) RenewDevQueryClient(port.endpoint, true);
  LeavePortLock(&port);
  const std::string oid = std::string(kDisplayLanguageOid) + kDisplayLanguageInstance;
  LONG value = 0;
  if (!port.endpoint.devQuery || DevQueryGetValue(port.endpoint.devQuery, nullptr, &value, oid.c_str()) != 1) {
    port.status.displayLanguageStatus = static_cast<LONG>(ERROR_INVALID_PRINTER_STATE);
    return false;
  }
  port.status.displayLanguage = static_cast<DWORD>(value);
  port.status.displayLanguageStatus = kQueryAnswered;
  if (request) {
    EnterPortLock(&port);
    SetVariableDword(port, "DisplayLang", port.status.displayLanguage);
    LeavePortLock(&port);
  }
  return true;
}

BOOL RunQuery(MonitoredPort& port, Query q, LPBYTE out, DWORD size) {
  LONG& status = StatusOf(port, q);
  // Every return that sets no other status leaves this one: no bidirectional port, no status
  // table, no port lock or no document. The old value is wiped as well, since the read loop would
  // otherwise take it for a fresh answer.
  status = kQueryNotTried;
  if (q == Query::kServiceTag)
    std::memset(port.status.serviceTag, 0, sizeof port.status.serviceTag);
  else
    port.status.displayLanguage = 0;
  Clear(out, size);
  if (!IsBidi(port) || !port.status.table) return FALSE;
  // Tested before the port lock is asked for, so a port with listed jobs is refused at once
  // instead of after a wait of up to 30 seconds.
  if (port.jobHead) {
    status = static_cast<LONG>(ERROR_INVALID_PRINTER_STATE);
    return FALSE;
  }
  PortLockHold lock(port);
  if (!lock.held()) return FALSE;
  // Must come before the silent test, which only reads the flag the monitor keeps about the
  // device.
  PollDeviceId(port);
  if (IsSilent(port)) {
    status = static_cast<LONG>(ERROR_DEVICE_NOT_CONNECTED);
    return FALSE;
  }
  if (q == Query::kDisplayLanguage && IsTcp(port)) {
    if (!DisplayLanguageBySnmp(port)) return FALSE;
    CopyAnswer(port, q, out, size);
    return TRUE;
  }
  // Declared after the lock, so it is destroyed first: the document is ended while the port lock
  // is still held.
  StatusDocument doc(port);
  if (!doc.ok()) return FALSE;
  if (!(port.endpoint.kind & kKindUsb)) SetShortReadTimeouts(port);
  // Bytes left from earlier traffic are taken out before the query is written, so that they do not
  // mix with its reply.
  DrainBackChannel(false, port);
  const char* query = q == Query::kServiceTag ? kServiceTagQuery : kDisplayLangQuery;
  if (!WriteQuery(port, query, static_cast<DWORD>(std::strlen(query)))) {
    status = static_cast<LONG>(ERROR_INVALID_PRINTER_STATE);
    return FALSE;
  }
  // ReadPjlReplies stores what it parses in the status fields, and Arrived looks there after each
  // read. An answer on the third read costs two pauses, 600 ms; ten reads without one cost 3,000
  // ms of pauses on top of the reads. A failed read ends the loop early with the same status as no
  // answer.
  for (int read = 0; read < kQueryReads; ++read) {
    if (!ReadPjlReplies(port, false)) break;
    if (Arrived(port, q)) {
      CopyAnswer(port, q, out, size);
      status = kQueryAnswered;
      return TRUE;
    }
    Sleep(kQueryReadPauseMs);
  }
  status = static_cast<LONG>(ERROR_INVALID_PRINTER_STATE);
  return FALSE;
}

// The device configuration, read again when it is stale.
void AnswerLmValue(MonitoredPort& port, LPCWSTR name, LPBYTE out, DWORD outSize, LPDWORD returned) {
  if (LmValuesStale(port)) {
    port.state.Clear(kPortTerminateManager);
    SyncPrinterNodes(port);
    // If the lock cannot be had, the poll is skipped and the answer comes from the values already
    // known. The lock is released at the end of this block, before the values are read.
    PortLockHold lock(port);
    if (lock.held()) PollDeviceId(port);
  }
  if (IsSilent(port)) {
    if (out && outSize >= sizeof(LONG)) {
      PutLong(out, returned, kDeviceSilentAnswer);
      SetLastError(ERROR_INVALID_PARAMETER);
    } else {
      if (returned) *returned = sizeof(LONG);
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
    }
    return;
  }
  const HeapText ansi = WideToAnsiText(name);
  // A name that cannot be converted counts as one without a row, so it ends with
  // ERROR_INVALID_PARAMETER. Only a size query gives ERROR_INSUFFICIENT_BUFFER.
  const LmRead read = ansi ? ReadLmValue(port, ansi.get(), out, outSize, returned) : LmRead::kNoRow;
  SetLastError(read == LmRead::kSizeQuery ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER);
}

LONG WakeUp(MonitoredPort& port) {
  if (port.poll.wakeUpRequest) return kNamedValueRefused;
  // Set before the poll thread is started, so that the thread finds the request when it first
  // looks.
  port.poll.wakeUpRequest = TRUE;
  // The port's poll thread reads the request; on a local port there is no
  // poll thread, so the nodes are brought in line once instead.
  if (!port.poll.state.Has(kPollRunning)) StartPortPollThread(port);
  if (port.endpoint.kind & kKindLocal) {
    SyncPrinterNodes(port);
    port.poll.wakeUpRequest = FALSE;
  }
  return kNamedValueDone;
}

LONG StopPolling(MonitoredPort& port) {
  if (!port.poll.wakeUpRequest) return kNamedValueRefused;
  port.poll.wakeUpRequest = FALSE;
  return kNamedValueDone;
}

LONG Suspend(MonitoredPort& port) {
  if (port.job.state.Has(kJobActive)) return kNamedValueRefused;
  if (port.poll.state.Has(kPollRunning)) {
    // The request is stored before the event is set, so the woken thread sees it. The result of
    // the wait is not examined: 0 means that the stop was asked for, and the thread may still be
    // running if 4,000 ms were not enough.
    port.poll.suspendRequest = TRUE;
    if (port.poll.wake) SetEvent(port.poll.wake);
    if (port.poll.stopped) WaitForSingleObject(port.poll.stopped, kSuspendWaitMs);
  }
  return kNamedValueDone;
}

// The 8-bit command text after the seven characters of "GetPJL:", up to its
// NUL; the wide name's own terminator ends it at the latest.
std::string_view PjlCommandOf(LPCWSTR name) {
  const char* text = reinterpret_cast<const char*>(name + kGetPjlPrefixChars);
  return std::string_view(text, strnlen(text, kMaxPjlQueryText + 1));
}

// Takes an unsigned char so that bytes from 0x80 up pass; as negative chars they would fall below
// 0x20. A tab, CR or LF is refused.
bool IsPjlLineChar(unsigned char c) { return c >= 0x20 && c != 0x7F; }

// Commands of the status tool, the printer's name after the prefix; the
// longer names first.
enum class ToolCommand { kStartMachineCheck, kStartSend, kStart, kRead, kEnd, kRunNoAnswer, kRun };
struct ToolName {
  std::u16string_view prefix;
  ToolCommand command;
};
constexpr ToolName kToolNames[] = {
    {u"TrovekitUstatusStart_MachineCheck:", ToolCommand::kStartMachineCheck},
    {u"TrovekitUstatusStart_Send:", ToolCommand::kStartSend},
    {u"TrovekitUstatusStart:", ToolCommand::kStart},
    {u"TrovekitUstatusRead:", ToolCommand::kRead},
    {u"TrovekitUstatusEnd:", ToolCommand::kEnd},
    {u"Trovekit2:", ToolCommand::kRunNoAnswer},
    {u"Trovekit:", ToolCommand::kRun},
};

// Runs a status-tool command with the preset result its request calls
// for: 122 when out cannot take the 32-bit code; -38 for a command or a
// session start while a job is active or a session is open; 87 for a read
// without a session. A session opens when its start gives 0 and is closed
// by its end whatever that gives. The code is the answer. False when the
// name is not one of the commands.
bool AnswerToolCommand(MonitoredPort& port, LPCWSTR name, LPBYTE out, DWORD outSize, LPDWORD returned) {
  for (const ToolName& tool : kToolNames) {
    if (!Prefix(name, tool.prefix)) continue;
    LPCWSTR printer = name + tool.prefix.size();
    // A buffer that is too small outranks the other presets, because those are set only while
    // preset is still kNoPresetResult. With outSize 2 during an active job, the command gets
    // kPresetBufferTooSmall, nothing is written to out, and the caller sees 122 with *returned 4.
    const bool fits = out && outSize >= sizeof(LONG);
    const bool busy = port.job.state.Has(kJobActive) || port.tool.open;
    LONG preset = fits ? kNoPresetResult : kPresetBufferTooSmall;
    LONG result = kToolDone;
    switch (tool.command) {
      case ToolCommand::kRun:
      case ToolCommand::kRunNoAnswer:
        port.state.Clear(kPortTerminateManager);
        if (preset == kNoPresetResult && busy) preset = kToolBusy;
        result = RunTrovekitCommand(printer, port, tool.command == ToolCommand::kRun, preset);
        break;
      case ToolCommand::kStart:
      case ToolCommand::kStartSend:
      case ToolCommand::kStartMachineCheck:
        if (preset == kNoPresetResult && busy) preset = kToolBusy;
        result = StartTrovekitSession(printer, port, preset, tool.command != ToolCommand::kStartSend);
        // Only a successful start opens the session. From then on busy is true, so further
        // commands and starts get kToolBusy until the end command clears the flag.
        if (result == kToolDone) port.tool.open = TRUE;
        break;
      case ToolCommand::kRead:
        if (preset == kNoPresetResult && !port.tool.open) preset = kPresetNoSession;
        result = ReadTrovekitSession(printer, port, preset);
        break;
      case ToolCommand::kEnd:
        result = EndTrovekitSession(printer, port);
        port.tool.open = FALSE;
        break;
    }
    if (fits) {
      PutLong(out, returned, result);
      SetLastError(ERROR_INVALID_PARAMETER);
    } else {
      if (returned) *returned = sizeof(LONG);
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
    }
    return true;
  }
  return false;
}

}  // namespace

bool FramePjlQueryCommand(std::string_view text, std::string* framed) {
  const std::string_view uel(kUel, kUelLength);
  // The UELs are dropped before the line end, since CR LF stands in front of the closing UEL. A CR
  // is dropped only together with its LF; a lone one, or a second line, fails the character test
  // below. For "@PJL INFO ID", 12 characters, the framed text is 9 + 12 + 2 + 9 = 32 bytes.
  if (text.substr(0, uel.size()) == uel) text.remove_prefix(uel.size());
  if (text.size() >= uel.size() && text.substr(text.size() - uel.size()) == uel)
    text.remove_suffix(uel.size());
  if (!text.empty() && text.back() == '\n') {
    text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  }
  if (text.size() > kMaxPjlQueryLine || text.substr(0, 4) != "@PJL") return false;
  // Keeps out words that merely begin with the prefix: "@PJL" and "@PJL INFO ID" pass, "@PJLX"
  // does not.
  if (text.size() > 4 && text[4] != ' ') return false;
  for (char c : text)
    if (!IsPjlLineChar(static_cast<unsigned char>(c))) return false;
  if (framed) {
    framed->assign(uel);
    framed->append(text);
    framed->append("\r\n");
    framed->append(uel);
  }
  return true;
}

BOOL QueryServiceTag(MonitoredPort& port, LPBYTE out, DWORD size) {
  return RunQuery(port, Query::kServiceTag, out, size);
}

BOOL QueryDisplayLanguage(MonitoredPort& port, LPBYTE out, DWORD size) {
  return RunQuery(port, Query::kDisplayLanguage, out, size);
}

BOOL SendPjlQuery(MonitoredPort& port, std::string_view command, LPBYTE out, DWORD size, LPDWORD returned) {
  // Cleared before any test, so each early return leaves an empty answer and a count of 0.
  Clear(out, size);
  if (returned) *returned = 0;
  std::string framed;
  if (!out || !FramePjlQueryCommand(command, &framed)) return FALSE;
  if (!IsBidi(port) || port.jobHead) return FALSE;
  PortLockHold lock(port);
  if (!lock.held()) return FALSE;
  PollDeviceId(port);
  if (IsSilent(port)) return FALSE;
  DWORD total = 0;
  if (IsTcp(port)) {
    HeapText host = ReadPortAddress(port.endpoint.name);
    if (!host) return FALSE;
    TcpExchange(host.get(), framed.data(), static_cast<DWORD>(framed.size()), reinterpret_cast<char*>(out), size,
                &total, port.endpoint.services.raw);
    // Keeps the reported count within the caller's buffer, whatever total the exchange gave.
    total = std::min(total, size);
  } else {
    StatusDocument doc(port);
    if (!doc.ok()) {
      port.status.displayLanguageStatus = kQueryNotTried;
      return FALSE;
    }
    DrainBackChannel(false, port);
    if (!WriteQuery(port, framed.data(), static_cast<DWORD>(framed.size()))) return FALSE;
    // There is one wait and one read call here, unlike the repeated reads of RunQuery. The reply
    // is cut to the buffer: 300 bytes into a size of 256 give 256 bytes and *returned 256, without
    // a terminator.
    Sleep(kPjlQueryReplyWaitMs);
    HeapBuffer<BYTE> reply;
    DWORD capacity = 0, length = 0;
    ReadPortToBuffer(port, reply, capacity, length);
    total = std::min(length, size);
    if (total) std::memcpy(out, reply.get(), total);
  }
  if (returned) *returned = total;
  return total ? TRUE : FALSE;
}

BOOL AnswerNamedValue(MonitoredPort& port, LPCWSTR name, LPBYTE out, DWORD outSize, LPDWORD returned) {
  // These values and the tool commands come before the size check below because they deal with a
  // missing or small buffer themselves; a device value can be asked for its size that way.
  for (const char16_t* lm : kLmDeviceValues)
    if (Prefix(name, lm)) {
      AnswerLmValue(port, name, out, outSize, returned);
      return FALSE;
    }
  if (AnswerToolCommand(port, name, out, outSize, returned)) return FALSE;
  if (!out || outSize < sizeof(LONG)) {
    if (returned) *returned = sizeof(LONG);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  if (Exact(name, kIsWakeup)) {
    PutLong(out, returned, kIsWakeupAnswer);
  } else if (Prefix(name, kRefresh)) {
    port.state.Clear(kPortTerminateManager);
    // The busy code stands unless no job is active and no document is in progress; only then is
    // the extended status set up and the named printer refreshed.
    LONG code = kRefreshBusy;
    if (!port.job.state.Has(kJobActive) && !port.job.docInProgress) {
      InitPrinterExtStatus(port);
      code = RefreshPrinterStatus(name + std::u16string_view(kRefresh).size(), port);
    }
    PutLong(out, returned, code);
  } else if (Exact(name, kWakeUp)) {
    port.state.Clear(kPortTerminateManager);
    PutLong(out, returned, WakeUp(port));
  } else if (Exact(name, kStopPolling)) {
    PutLong(out, returned, StopPolling(port));
  } else if (Exact(name, kSuspend)) {
    PutLong(out, returned, Suspend(port));
  } else if (Prefix(name, kServiceTagStatus)) {
    // The two status names must be tested before "LM_DisplayLang" and "LM_ServiceTag", which are
    // prefixes of them and would otherwise catch them.
    port.state.Clear(kPortTerminateManager);
    PutLong(out, returned, port.status.serviceTagStatus);
  } else if (Prefix(name, kDisplayLangStatus)) {
    port.state.Clear(kPortTerminateManager);
    PutLong(out, returned, port.status.displayLanguageStatus);
  } else if (Prefix(name, kDisplayLang)) {
    port.state.Clear(kPortTerminateManager);
    // The result is dropped and *returned is not written; a caller learns how the query went from
    // "LM_DisplayLangStatus". The service tag below works the same way with its own status.
    QueryDisplayLanguage(port, out, outSize);
  } else if (Prefix(name, kServiceTag)) {
    port.state.Clear(kPortTerminateManager);
    QueryServiceTag(port, out, outSize);
  } else if (Prefix(name, kGetPjl)) {
    port.state.Clear(kPortTerminateManager);
    SendPjlQuery(port, PjlCommandOf(name), out, outSize, returned);
  }
  // Set last, because the calls above may change the thread's last error. A name that matched
  // nothing also ends here, with out untouched.
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

}  // namespace jobmon
