// The port's status polling: the requests that keep its poll thread
// polling and the thread itself (jobmon/status/poll_threads.h).
//
// Locks: the requests and the thread's state flags are atomic; any thread
// sets and clears them (the job path, the named values of the status
// tools, the watch threads, the poll thread). The two events live as long
// as the port. `thread` belongs to the starter that claimed kPollRunning
// and to the port's destruction, which joins it. `rounds`, `statusDocOpened`
// and `polledWithDoc` belong to the one who polls, with the port lock held:
// the poll thread, or while none runs "Refresh:" (ResetPortStatus).
#pragma once

#include <atomic>

#include "compat/win_types.h"
#include "jobmon/flag_word.h"

namespace jobmon {

enum PollFlag : DWORD {
  kPollMayRun = 0x2,   // the poll thread may run; cleared to stop it
  kPollRunning = 0x4,  // a poll thread runs (the claim of its starter)
};
template <>
struct IsFlagEnum<PollFlag> : std::true_type {};

struct PollControl {
  FlagWord<PollFlag> state;
  HANDLE wake = nullptr;     // auto-reset: cuts the thread's waits short
  HANDLE stopped = nullptr;  // manual-reset: set when a poll thread has stopped
  HANDLE thread = nullptr;   // the last poll thread started
  // Requests.
  std::atomic<BOOL> jobRequest{FALSE};     // a job of a printer with the status manager bound
  std::atomic<BOOL> wakeUpRequest{FALSE};  // "Wake Up" of the status tools
  std::atomic<BOOL> suspendRequest{FALSE};  // "Suspend" of the status tools
  std::atomic<BOOL> errorWatch{FALSE};     // keep polling while the device reports an error
  std::atomic<DWORD> errorWatchTick{0};    // when the error watch began
  std::atomic<BOOL> ustatusOffOwed{FALSE};  // the device's unsolicited status is to be switched off
  std::atomic<BOOL> extStartedByJobEvent{FALSE};  // the running thread is the extended-status one a job event started
  // The poll thread's own.
  DWORD rounds = 0;             // round counter (printer nodes refreshed every third)
  BOOL statusDocOpened = FALSE;  // OpenStatusDocument opened the monitor's document
  BOOL polledWithDoc = FALSE;    // the last round polled in the monitor's own document
};

}  // namespace jobmon
