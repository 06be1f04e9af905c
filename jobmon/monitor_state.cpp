/*
 * Holds the process-wide state in one function-local object, which the version tests, the module
 * entry and the scoped lock all reach through Monitor(). Process attach must have run before a
 * GlobalLock is made, since it initialises the critical section.
 */
#include "jobmon/monitor_state.h"

#include "compat/module.h"
#include "compat/spooler.h"
#include "compat/version.h"
#include "jobmon/heap.h"

namespace jobmon {

MonitorState& Monitor() {
  static MonitorState state;
  return state;
}

void ReadWindowsVersion() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (GetVersionExW(&info)) {
    Monitor().major = info.dwMajorVersion;
    Monitor().minor = info.dwMinorVersion;
  }
  // Computed after the version is stored, because IsXpOrLater reads it from there. While the
  // version is still 0.0, COMPLETE stays out.
  Monitor().jobStatusMask = JOB_STATUS_PAUSED | JOB_STATUS_DELETING | JOB_STATUS_PRINTING | JOB_STATUS_PRINTED |
                            JOB_STATUS_DELETED | (IsXpOrLater() ? JOB_STATUS_COMPLETE : 0);
}

bool IsXpOrLater() {
  const MonitorState& m = Monitor();
  // 5.0 fails, 5.1 and 6.0 pass.
  return (m.major == 5 && m.minor >= 1) || m.major > 5;
}

bool IsVistaOrLater() { return Monitor().major > 5; }

BOOL DllEntryPoint(HMODULE module, DWORD reason, LPVOID) {
  MonitorState& m = Monitor();
  if (reason == DLL_PROCESS_ATTACH) {
    if (!CreateMonitorHeap()) return FALSE;
    // The flag keeps a repeated attach from initialising the section twice.
    if (!m.globalLockReady) {
      InitializeCriticalSection(&m.globalLock);
      m.globalLockReady = true;
    }
    if (module) DisableThreadLibraryCalls(module);
    m.module = module;
  } else if (reason == DLL_PROCESS_DETACH) {
    if (m.globalLockReady) DeleteCriticalSection(&m.globalLock);
    m.globalLockReady = false;
    DestroyMonitorHeap();
  }
  return TRUE;
}

GlobalLock::GlobalLock() { EnterCriticalSection(&Monitor().globalLock); }
GlobalLock::~GlobalLock() { LeaveCriticalSection(&Monitor().globalLock); }

}  // namespace jobmon
