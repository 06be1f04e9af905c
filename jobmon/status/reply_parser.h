// The PJL reply reader: reads the back channel of a bidirectional port,
// cuts the text into replies (a reply ends at a form feed, 0x0C), dispatches
// each reply by its first line to a parser and lets the parsers update the
// port's status variables, its job-information records and the answers of
// the service-tag and display-language queries.
//
// Replies that a read cuts in two are continued with the next read: the
// unfinished text is kept in the port (StatusBoard::replyCarry) and put in
// front of the next read, and the parser that had the reply continues with
// it. A reply that stays unfinished with the same text over three reads is
// skipped up to its form feed; unknown replies and unknown lines are
// skipped to the next form feed (a configuration reply skips a line that
// matches nothing and goes on with the next).
//
// Text is treated as NUL-terminated: a zero byte inside a read ends what
// that read gave.
//
// Bounds (a device that never stops talking, a port that never gives the
// empty read that ends the loop, a reply that never ends):
// - one ReadPjlReplies or ReadPortToBuffer call makes at most
//   kMaxReadsPerCall reads and takes at most kMaxBytesPerCall bytes; what
//   the device says after that waits for the next call;
// - a USB read that fails with ERROR_GEN_FAILURE and no bytes is an empty
//   read (PortRead): it ends the loop and nothing of an earlier read is
//   parsed again;
// - unfinished text longer than kMaxUnfinishedBytes is dropped and the
//   rest of that reply skipped up to its form feed;
// - the job-information queue holds at most kMaxQueuedJobRecords records:
//   a start beyond them (a device that reports starts without ends) is not
//   handed on.
//
// Locks: dispatch and every change of a status variable run under the
// per-port critical section; the readers run with the port lock held by
// their callers.
#pragma once

#include <cstddef>

#include "compat/win_types.h"
#include "jobmon/heap.h"
#include "jobmon/status/status_variables.h"

namespace jobmon {

struct MonitoredPort;
struct ReplyParserState;

constexpr DWORD kMaxReadsPerCall = 64;
constexpr DWORD kMaxBytesPerCall = 64 * 1024;
constexpr DWORD kMaxUnfinishedBytes = 16 * 1024;
constexpr DWORD kMaxQueuedJobRecords = 64;
// Bytes asked of one read: 1,024 on a USB port, 1,023 on the others.
constexpr DWORD kUsbReadSize = 1024;
constexpr DWORD kOtherReadSize = 1023;
// ReadPortToBuffer grows its buffer in steps of this size.
constexpr DWORD kReadBufferStep = 4096;

// Results of a dispatch and of the parsers.
constexpr int kReplyComplete = 5;    // the cursor stands on the reply's form feed
constexpr int kReplyIncomplete = 6;  // the reply goes on in the next read
// Results of FeedPjlReply.
constexpr int kFeedNext = 0;  // go on with the next reply (cursor at the end: text used up)
constexpr int kFeedKeep = 1;  // keep the rest (from the cursor) as unfinished text
constexpr int kFeedStop = 2;  // stop: the unfinished text could not be kept

// A parser: the text after the reply's first line (NUL-terminated), the
// cursor out, the state, the port, the caller's flags; kReplyComplete or
// kReplyIncomplete.
using PjlReplyParser = int (*)(const char* text, const char** cursor, ReplyParserState& state, MonitoredPort& port,
                               DWORD flags);

// One row of the reply table: the reply's first-line prefix and its parser.
struct PjlReplyCommand {
  const char* prefix;
  PjlReplyParser parser;
};

// The 11 replies the parser knows, in the order they are matched; the row
// with a null prefix is the empty row (no parser).
extern const PjlReplyCommand kPjlReplyCommandTable[11];
extern const PjlReplyCommand kNoReplyCommand;

// One queued job-information record: a PrintingJobInfo2 copy and its flags.
struct JobInfoRecord {
  JobInfoRecord* next = nullptr;
  BYTE data[sizeof(PrintingJobInfoRecord)] = {};
  DWORD flags = 0;
  bool changed = false;
};

// The parser's state, one per port.
struct ReplyParserState {
  bool haveUnfinished = false;
  HeapText unfinished;  // copy of the last unfinished reply text
  DWORD unfinishedLength = 0;
  const PjlReplyCommand* current = &kNoReplyCommand;
  int lastResult = kReplyComplete;
  bool skipMode = false;  // the rest of the current reply is skipped up to its form feed
  bool inquire = false;   // an INQUIRE reply is being parsed: values are on the next line
  HeapBuffer<BYTE> pending;  // the job-information record being built (a PrintingJobInfoRecord)
  DWORD pendingSize = 0;
  DWORD repeats = 0;  // repeats of the same unfinished text
  DWORD pendingFlags = 0;
  // Pages of the device's current job as the last USTATUS PAGE reported
  // them; survives resets.
  DWORD pageCounter = 0;
};

HeapObject<ReplyParserState> CreateReplyParserState();
// Clears the flags, the unfinished text and the repeat counter; the
// current row becomes the empty row and the last result 5. The pending
// job-information record stays.
void ResetReplyParser(ReplyParserState& state);
// ResetReplyParser, and the pending record is freed too.
void FullResetReplyParser(ReplyParserState& state);
// Frees a queue of records.
void FreeJobInfoQueue(JobInfoRecord*& head);
// Records in a queue.
DWORD JobInfoQueueCount(const JobInfoRecord* head);

// Reads the back channel until a read gives no bytes (within the bounds
// above) and parses what it gives. Only bidirectional ports read (others:
// TRUE). When no document is open at the port monitor, the monitor's own
// one is opened for the call and closed after it; when that fails a USB
// port is marked silent with MyPortMode 0, and the result is FALSE (the only
// case). `publish`: each complete reply publishes the changed variables,
// resets the error variables by PrinterStatus and publishes the port
// status, and fully resets the parser.
BOOL ReadPjlReplies(MonitoredPort& port, bool publish);

// Reads the back channel until a read gives no bytes (within the bounds
// above), without parsing, appending to `buffer` of `capacity` bytes, of
// which `length` are used; the buffer grows by kReadBufferStep bytes (a
// null buffer is made). The bytes are followed by a NUL when there is room.
// FALSE when a read fails or the buffer cannot grow (what was read stays).
BOOL ReadPortToBuffer(MonitoredPort& port, HeapBuffer<BYTE>& buffer, DWORD& capacity, DWORD& length);

// Feeds the reply at `*cursor` of the NUL-terminated `text` to the
// dispatcher under the per-port critical section. Complete: with `publish`
// the publication above and a full reset, else a reset that keeps the
// pending record; the cursor moves past the form feed; kFeedNext.
// Incomplete outside skip mode: the rest is the new unfinished text; the
// second repeat of the same unfinished text gives the reply up (skip mode
// up to its form feed: found, kFeedNext after it; else kFeedKeep with the
// cursor at the end); kFeedKeep. Incomplete in skip mode: kFeedNext with
// the cursor at the end. kFeedStop when the unfinished text cannot be
// copied.
int FeedPjlReply(const char* text, const char** cursor, MonitoredPort& port, DWORD flags, bool publish);

// Dispatches the text at `*cursor`: in skip mode to the next form feed;
// after an incomplete reply to the parser that had it; else by the reply
// table (the first line must be complete). kReplyComplete with the cursor
// on the form feed (or at the end of an empty text in skip mode) or
// kReplyIncomplete with the cursor where the next read continues.
int DispatchPjlReply(const char* text, const char** cursor, ReplyParserState& state, MonitoredPort& port,
                     DWORD flags);

// The display language of a DINQUIRE LANG answer: ENGLISH 1 ... HUNGARIAN
// 19 by the start of `name` (at most 16 characters compared); 0 for none.
DWORD PjlLanguageNumber(const char* name);

// The job-information records of the device's jobs (PrintingJobInfo2,
// built in the parser's pending record):
// a start record: a new zeroed record, job id and pages 0, flags 0x102;
void BeginJobStartRecord(MonitoredPort& port);
// an end record: a new zeroed record with the variable's flags, 0x002 set
// when the queue's head holds a record (cleared otherwise), and 0x200 (an
// END reply makes one only when PrintingJobInfo2 has data);
void BeginJobEndRecord(MonitoredPort& port);
// hands the pending record on with `jobId`, under the per-port critical
// section: an end record while the variable has data replaces that data
// (100 ms wait); a start record while the variable holds a start record
// without end is appended to the queue (not when it is full; the variable
// keeps its record and mark); otherwise the queue is emptied and the record
// becomes the variable's data and the queue's single entry, marked changed.
// The port's page counter is cleared. False
// (nothing handed on) without a pending record, without the variable or
// when memory runs out.
bool CommitJobRecord(MonitoredPort& port, DWORD jobId);

}  // namespace jobmon
