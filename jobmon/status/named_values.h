// The named values of GetPrinterDataFromPort (control code 0): commands of
// the status tools, the device configuration ("LM_" values), the service
// tag and display language of the device, and a raw PJL query.
//
// A named value always answers FALSE; the last error tells how:
// ERROR_INVALID_PARAMETER (87) when the value was answered or the name is
// unknown, ERROR_INSUFFICIENT_BUFFER (122) when out is null or smaller than
// 4 bytes (*returned := 4) or an "LM_" device value was asked with size 0
// or without out (*returned := its size). Callers read the answer from out.
//
// Names (a prefix is compared over its own length; "exact" includes the
// terminating zero):
//   "IsWakeup" exact      32-bit 330
//   "Wake Up" exact       32-bit -19 when polling is already on; else
//                         polling on, and on a local port of kind 0x20 the
//                         printer nodes are synchronised and polling is off
//                         again; 0
//   "Stop Polling" exact  32-bit 0 (polling off) when it was on, else -19
//   "Suspend" exact       32-bit -19 while a job is active; else, when the
//                         poll thread runs, asks it to stop (its wake event)
//                         and waits up to 4,000 ms for its reset event; 0
//   "LM_SysName", "LM_MemorySizeInKByte", "LM_MemorySizeInMByte",
//   "LM_HardDisk", "LM_RamDisk", "LM_DuplexModule", "LM_Finisher",
//   "LM_InputTray"        the device configuration (device_config.h), read
//                         again from the device when older than 1,000 ms;
//                         a device that does not answer gives 32-bit -1
//   "LM_ServiceTagStatus", "LM_DisplayLangStatus"  32-bit status of the last
//                         query (below)
//   "LM_ServiceTag"       the service tag, min(size, 8) bytes, the rest of
//                         out cleared (QueryServiceTag)
//   "LM_DisplayLang"      16-bit display-language number
//                         (QueryDisplayLanguage)
//   "GetPJL:"             the raw reply of one PJL command (SendPjlQuery)
//   "Trovekit:", "Trovekit2:", "TrovekitUstatusStart:" (and its forms
//   "TrovekitUstatusStart_Send:", "TrovekitUstatusStart_MachineCheck:"),
//   "TrovekitUstatusRead:", "TrovekitUstatusEnd:", each followed by a
//   printer's name
//                         32-bit result code of the status-tool command
//                         (trovekit_commands.h); a command that cannot run
//                         reports its reason instead: 122 when out is too
//                         small (last error 122, *returned := 4); -38 for
//                         the commands and session starts while a job is
//                         active or a session is open; 87 for a read
//                         without a session
// Every other name is unknown: out is left alone. Where a 32-bit answer is
// given *returned := 4.
#pragma once

#include <string>
#include <string_view>

#include "compat/win_types.h"

namespace jobmon {

struct MonitoredPort;

// Answers of the polling commands.
constexpr LONG kIsWakeupAnswer = 330;
constexpr LONG kNamedValueDone = 0;
constexpr LONG kNamedValueRefused = -19;
constexpr DWORD kSuspendWaitMs = 4000;

// Status of the service-tag and display-language queries. While a query
// runs its status is kQueryNotTried, which also lets the reply parser store
// the answer in the status variables.
constexpr LONG kQueryAnswered = 0;
constexpr LONG kQueryNotTried = 1;  // not tried, no port, or no document
// ERROR_DEVICE_NOT_CONNECTED (1167): the device does not answer;
// ERROR_INVALID_PRINTER_STATE (1906): jobs are queued or no reply came.

// Reads of a query and the pause between them.
constexpr int kQueryReads = 10;
constexpr DWORD kQueryReadPauseMs = 300;
constexpr DWORD kQueryPartialWaitMs = 3000;
constexpr DWORD kPjlQueryReplyWaitMs = 1000;

// The command of "GetPJL:" (after framing) is one line of at most this many
// characters.
constexpr size_t kMaxPjlQueryLine = 255;
// The value name is read for at most this many bytes after "GetPJL:".
constexpr size_t kMaxPjlQueryText = 1024;

// Answers the named value `name` of `port`; see above. Always FALSE.
BOOL AnswerNamedValue(MonitoredPort& port, LPCWSTR name, LPBYTE out, DWORD outSize, LPDWORD returned);

// The service tag of the device over the back channel: "@PJL INFO
// SERVICETAG" between two UELs. Only a bidirectional port with a status
// table and no queued job is asked, with the port lock held. The status
// (StatusBoard::serviceTagStatus) tells the outcome; on success min(size,
// 8) bytes of the tag go to out and the rest of out is cleared, otherwise
// out is cleared. TRUE when the tag came.
BOOL QueryServiceTag(MonitoredPort& port, LPBYTE out, DWORD size);
// The display language ("@PJL DINQUIRE LANG"), as QueryServiceTag; a
// Standard TCP/IP port asks over SNMP. On success the 16-bit number goes to
// out (size at least 2).
BOOL QueryDisplayLanguage(MonitoredPort& port, LPBYTE out, DWORD size);

// Checks and frames the command of "GetPJL:". Accepted: one line that
// begins with "@PJL" followed by nothing or a blank, of at most
// kMaxPjlQueryLine characters, without control characters (below 0x20 and
// 0x7F); it may come framed by UELs and ended by CR LF or LF, which are
// dropped. `framed` gets UEL, the line, CR LF, UEL. False (framed left
// alone) for anything else.
bool FramePjlQueryCommand(std::string_view text, std::string* framed);

// Sends the command (FramePjlQueryCommand) to the device and copies its
// raw reply into out: min(size, reply length) bytes, the rest of out
// cleared; *returned (when given) := the bytes copied. A Standard TCP/IP
// port sends it over TCP port 9100; the others through the port monitor.
// Only a bidirectional port with an empty job list whose port lock could be
// had within 30,000 ms is asked, and only a device that answers. False when
// nothing came (out cleared).
BOOL SendPjlQuery(MonitoredPort& port, std::string_view command, LPBYTE out, DWORD size, LPDWORD returned);

}  // namespace jobmon
