// State of the monitor that exists once in the process: the global critical
// section, the module handle, the Windows version and the job-status mask.
// The list of port contexts is in port/port_context.h.
#pragma once

#include "compat/module.h"
#include "compat/monitor.h"
#include "compat/sync.h"
#include "compat/win_types.h"

namespace jobmon {

struct PortContext;

struct MonitorState {
  HMODULE module = nullptr;
  CRITICAL_SECTION globalLock{};
  bool globalLockReady = false;
  LONG globalDepth = 0;  // entries of the global critical section through EnterPortLock(null)
  DWORD major = 0;
  DWORD minor = 0;
  DWORD jobStatusMask = 0;
  PortContext* ports = nullptr;  // singly linked, newest last
  const MONITORINIT* init = nullptr;  // the spooler's record of the last InitializePrintMonitor2
};

MonitorState& Monitor();

// Reads the Windows version into Monitor() and sets the job-status mask:
// 0x1195 on Windows XP or later (COMPLETE counts), 0x195 before.
void ReadWindowsVersion();
// Major 5 with minor at least 1, or major above 5.
bool IsXpOrLater();
// Major above 5.
bool IsVistaOrLater();

// The module's entry: on process attach makes the private heap and the
// global critical section and turns off thread notifications; on detach
// deletes both. FALSE when the heap cannot be made (the load then fails).
BOOL DllEntryPoint(HMODULE module, DWORD reason, LPVOID reserved);

// The global critical section, entered and left through a scope.
class GlobalLock {
 public:
  GlobalLock();
  ~GlobalLock();
  GlobalLock(const GlobalLock&) = delete;
  GlobalLock& operator=(const GlobalLock&) = delete;
};

}  // namespace jobmon
