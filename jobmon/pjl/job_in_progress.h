// The job that a port is sending: its id, its PJL framing (what the scan of
// its first buffer found, its JCID), the bytes of the monitor's own writes
// that the device has not taken yet, and the marks of its way from
// StartDocPort through WritePort to EndDocPort and the device's end of it.
//
// Locks: the job's flags are atomic (the status code tests them from any
// thread). The job path (StartDocPort, WritePort, EndDocPort) changes the job
// with the port lock held, and the status traffic that shares the port
// (poll threads, named values, status-tool commands, the control path)
// reads and writes it with the port lock held too; the device's reports
// (`ended`, `hostCanceled`) are taken with the port lock held by the one
// that reads the device. `endNotificationsOwed` is counted under the
// per-port critical section (the job list's end adds to it there). The
// marks of the end detection (`awaitingDeviceEnd`,
// `endDetectionArmed`, `lastEndDocTick`) and `docInProgress` are read by
// threads that may not hold the port lock and are atomic.
#pragma once

#include <atomic>
#include <cstddef>

#include "compat/win_types.h"
#include "jobmon/flag_word.h"
#include "jobmon/heap.h"

namespace jobmon {

enum JobFlag : DWORD {
  kJobActive = 0x00000001,            // between StartDocPort and EndDocPort
  kJobHeaderWritten = 0x00000010,     // the PJL header has been written for the job
  kJobHeaderPending = 0x00000020,     // the PJL header is still to be written
  kJobCanceled = 0x00000200,          // canceled, or the printer reset, through the control path
  kJobPseudoDoc = 0x00001000,         // the document is a pseudo document without a name
  kJobEndHandled = 0x00040000,        // the end of the job has been handled
  kJobTcpEndInProgress = 0x00080000,  // the end of a Standard TCP/IP job is in progress
  kJobSpoolerDeletes = 0x00100000,    // the spooler deletes the job: its further data is dropped
  kJobCanceledOnDevice = 0x00800000,  // the job was canceled on the device
  kJobNoRecord = 0x10000000,          // the spooler has no record of the job
};
template <>
struct IsFlagEnum<JobFlag> : std::true_type {};

// Job languages.
constexpr LONG kLanguageUnknown = 0;
constexpr LONG kLanguagePostScript = 1;
constexpr LONG kLanguagePclXl = 2;
constexpr LONG kLanguageOther = -1;

// A JCID and its NUL.
constexpr size_t kJcidSize = 81;
// The last bytes of the job's data kept for a rewrite.
constexpr DWORD kTailBytes = 80;

// A tick count that says "none".
constexpr DWORD kNoTick = 0xFFFFFFFFu;

// What the scan of the job's first buffer found, and the job's JCID.
struct JobFraming {
  LONG language = kLanguageUnknown;  // kLanguage*; scanned while unknown
  BOOL isPostScript = FALSE;
  BOOL startsWithUel = FALSE;   // the job's data begins with the UEL
  BOOL pjlEnterSeen = FALSE;    // the scan came to "@PJL ENTER"
  BOOL jcidFound = FALSE;       // the last scan took the JCID from the job stream
  char jcid[kJcidSize] = {};    // made at StartDocPort, or the one the job stream carries
  char jcidAtLanguage[kJcidSize] = {};  // the JCID as it was when the scan found the language
  BOOL modePrinter = FALSE;     // the scan found "@PJL JOB MODE=PRINTER"
  BOOL modeDirectFax = FALSE;   // the scan found "@PJL JOB MODE=DIRECTFAX"
  BOOL ctrlDBeforeTrailer = FALSE;  // a canceled PostScript job: the trailer begins with Ctrl-D and a UEL
};

// The pending output's policy: kPendingPolicyInitial when the port opens,
// its bit 0x1 cleared by a PCL XL job and all of it at a job's end. Only
// kPendingKeep, which nothing sets, changes anything: it would keep the
// pending bytes when the device goes silent.
constexpr BYTE kPendingPolicyInitial = 1;
constexpr BYTE kPendingKeep = 2;

// The monitor's own writes (header, trailer, status queries) that the
// device has not taken yet, sent before anything else, and the state of
// the last writes.
struct PendingOutput {
  HeapBuffer<BYTE> bytes;
  DWORD length = 0;
  BYTE policy = kPendingPolicyInitial;  // kPendingKeep keeps the bytes when the device goes silent
  LONG writeBlocked = 0;   // 1: the last write took nothing; -1: reset by a device-ID parse
  DWORD lastWriteError = 0;
  BOOL writeFailed = FALSE;  // the last write through the port monitor failed (or the device lacked memory)
  // A USB write that left bytes behind: the first of them and how many.
  BOOL usbPartial = FALSE;
  BYTE usbNextByte = 0;
  DWORD usbRemaining = 0;
  // The last kTailBytes of the job's data handed to the port (of its first
  // 4,096 bytes), sent again by the control path's rewrite of a stuck job.
  BYTE lastBytesSent[kTailBytes] = {};
  DWORD lastOneByteWriteTick = kNoTick;  // a write that took one byte of more (kNoTick: none)
};

struct JobInProgress {
  FlagWord<JobFlag> state;
  DWORD id = 0;  // the spooler's job id
  JobFraming framing;
  PendingOutput output;
  std::atomic<BOOL> docInProgress{FALSE};  // from StartDocPort to the end of EndDocPort
  BOOL bidiPath = FALSE;               // the job takes the job path of a bidirectional device
  BOOL deviceAnsweredAtStart = FALSE;  // the device-ID poll of StartDocPort succeeded
  BOOL dataWritten = FALSE;            // WritePort had data for the job
  BOOL trailerWritten = FALSE;         // the trailer was handed to the writer (EndDocPort may come again)
  BOOL hostCanceled = FALSE;           // the device reported the job canceled by the host
  BOOL ended = FALSE;                  // the device reported the job's end
  LONG endNotificationsOwed = 0;       // JOB_CONTROL_LAST_PAGE_EJECTED owed at EndDocPort; 255: never started
  // The end detection: once EndDocPort is done the listed jobs are ended on
  // the device's end-of-job status.
  std::atomic<BOOL> awaitingDeviceEnd{FALSE};  // set at the end of EndDocPort, cleared when the jobs are ended
  std::atomic<BOOL> endDetectionArmed{FALSE};  // the first end status after EndDocPort is taken as the job's own
  std::atomic<DWORD> lastEndDocTick{0};
};

}  // namespace jobmon
