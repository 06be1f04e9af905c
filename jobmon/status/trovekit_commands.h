// Commands of the maker's status tool, carried out for a printer of the
// port: the tool puts a command block into the printer's status manager and
// names a value of GetPrinterDataFromPort ("Trovekit:", "Trovekit2:", and
// the session commands "TrovekitUstatusStart:" with its "_Send:" and
// "_MachineCheck:" forms, "TrovekitUstatusRead:", "TrovekitUstatusEnd:")
// with the printer's name after the prefix. The monitor fetches the block,
// sends it to the device (TCP 9100 on a Standard TCP/IP port, else through
// the port monitor in its own document), and stores the device's answer as
// "TKValue" and the result code as "RWResult" in the status manager.
//
// Values of the status manager (get-value entry: a size query with size 0,
// answered 0, -33 or -36 with the needed size, then the read):
//   "TKValue"              get: the block of "Trovekit:"; set: the answer
//                          plus a terminating NUL (a single NUL when none)
//   "TKValue2"             get: the block of "Trovekit2:" (no answer)
//   "TrovekitUstatusRead"  get: a session step's block, or a text
//                          beginning "GetResponse" that asks for the answer
//   "RWResult"             set: the 32-bit result code
//
// Result codes: 0 done; 1 sending or receiving failed; -19 no such printer
// node, no value or no status variables; -37 the device does not answer
// (PrinterStatus second word 0x100); -38 busy (jobs listed or active, a
// session open, the port lock not had within 30,000 ms, or the job bit of
// PrinterStatus); -80 the printer's model is not the port's.
//
// Each handler but EndTrovekitSession runs the common checks: the status-
// tool reply flag cleared; no printer name or no status table: -19; the
// printer nodes synchronised and bound; a port that is not bidirectional:
// -19; no node of that name, or one without get-value entry: -19 (nothing
// is stored: there is no one to store it with). From there on every result
// is also stored as "RWResult" when the node has a manager and a set-value
// entry. A preset result (`preset` not kNoPresetResult: the caller found the
// request cannot run) is only reported.
//
// Locking: the handlers run on the spooler's thread of
// GetPrinterDataFromPort and hold the port lock (never taken on a network
// connection) for their whole exchange with the device; a lock not had
// within kPortLockWaitMs gives -38 before the device is touched. Calls into
// the status manager are made under the per-port critical section.
#pragma once

#include "compat/win_types.h"

namespace jobmon {

struct MonitoredPort;

constexpr LONG kToolDone = 0;
constexpr LONG kToolIoFailed = 1;
constexpr LONG kToolNoSuchPrinter = -19;
constexpr LONG kToolDeviceSilent = -37;
constexpr LONG kToolBusy = -38;
constexpr LONG kToolOtherModel = -80;

// No preset result: the request runs.
constexpr LONG kNoPresetResult = 0;
// Preset results the named-value dispatch passes.
constexpr LONG kPresetBufferTooSmall = 122;  // ERROR_INSUFFICIENT_BUFFER
constexpr LONG kPresetNoSession = 87;        // "TrovekitUstatusRead:" without a session

// Values of the status manager.
inline constexpr char kToolAnswerValue[] = "TKValue";
inline constexpr char kToolBlockNoAnswerValue[] = "TKValue2";
inline constexpr char kToolSessionValue[] = "TrovekitUstatusRead";
inline constexpr char kToolResultValue[] = "RWResult";
// A session block that begins with this text asks for the device's answer.
inline constexpr char kToolGetResponse[] = "GetResponse";

// Size of the answer buffer (it grows on ports read through the port
// monitor), the reads of an answer and the pause between them.
constexpr DWORD kToolAnswerSize = 8192;
constexpr int kToolAnswerReads = 5;
constexpr DWORD kToolAnswerReadPauseMs = 300;

// "Trovekit:" (`answerWanted`) or "Trovekit2:": after the common checks and
// the block's fetch ("TKValue" or "TKValue2"; none or empty: -19), a job
// listed or active or an open session gives -19; the port lock, then the
// job state again (-38); the device ID polled and PrinterStatus tested
// (none -19, silent -37, other model -80, job bit -38).
// Standard TCP/IP port: with an answer, one exchange (TcpExchange) with the
// port's address into kToolAnswerSize bytes, 1 when no byte came; without,
// a keep-alive connection that sends the block and closes (1 when the
// connection or the send fails).
// Other ports, in the monitor's document (opened here unless one is open;
// failure -19): the back channel drained, the reply flag set, the block
// written (WritePendingAware; nothing taken: 1); output left pending is
// flushed until it is gone, and dropped with 1 when a flush takes nothing.
// With an answer, kToolAnswerReads reads of the back channel
// kToolAnswerReadPauseMs apart (a failed read: 1, no answer).
// Report: with an answer wanted "TKValue" := answer + NUL; the document
// closed when opened here; "RWResult" := the code; the lock released. The
// code, or when it is 0 the set-value entry's result for "TKValue".
LONG RunTrovekitCommand(LPCWSTR printerName, MonitoredPort& port, bool answerWanted, LONG preset);

// "TrovekitUstatusStart:" (and its forms): after the common checks, a job
// listed or active or an open session gives -38; the port lock; the device
// ID polled and PrinterStatus tested. Standard TCP/IP port: the port's
// session is opened (a non-blocking client with `keepAlive`; a session left
// from before is closed first); no connection: 1. Other ports: the back
// channel drained (the monitor's document opened for it when none is open;
// failure: 1). "RWResult" := the code; the code. The caller marks the
// session open when the code is 0.
LONG StartTrovekitSession(LPCWSTR printerName, MonitoredPort& port, LONG preset, bool keepAlive);

// "TrovekitUstatusRead:": after the common checks and the fetch of
// "TrovekitUstatusRead" (none or empty: -19), a job listed or active gives
// -38; the port lock; the device ID polled and PrinterStatus tested.
// Standard TCP/IP port: a block beginning "GetResponse" receives on the
// session into kToolAnswerSize bytes (TcpReceiveOn; no byte: 1); any other
// block is sent on it (failure: 1). Other ports, in the monitor's document
// (failure: 1): "GetResponse" reads the back channel once (failure: 1, no
// answer); another block is written as by RunTrovekitCommand after a drain
// and with the reply flag set. Report: "TKValue" := answer + NUL (a single
// NUL after a send), the document closed when opened here, "RWResult" :=
// the code. The code, or when it is 0 the set-value entry's result for
// "TKValue".
LONG ReadTrovekitSession(LPCWSTR printerName, MonitoredPort& port, LONG preset);

// "TrovekitUstatusEnd:": the port's TCP session (when there is one) is
// closed; no node of that name or one without get-value entry: -19; else
// "RWResult" := 0 (not sent to a node whose publishing is off) and 0. The
// caller clears the open-session mark.
LONG EndTrovekitSession(LPCWSTR printerName, MonitoredPort& port);

}  // namespace jobmon
