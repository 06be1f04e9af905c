/*
 * Takes and gives back a port's two locks: the recursive critical section, or the global one for a
 * null port, and the mutex that ports of kind kKindNetConnection skip.
 */
#include "jobmon/status/monitored_port.h"

#include "compat/kernel.h"
#include "compat/sync.h"
#include "jobmon/monitor_state.h"

namespace jobmon {

void EnterPortLock(MonitoredPort* port) {
  if (!port) {
    EnterCriticalSection(&Monitor().globalLock);
    ++Monitor().globalDepth;
    return;
  }
  if (!port->section) return;
  EnterCriticalSection(port->section.get());
  ++port->sectionDepth;
}

void LeavePortLock(MonitoredPort* port) {
  if (!port) {
    --Monitor().globalDepth;
    LeaveCriticalSection(&Monitor().globalLock);
    return;
  }
  if (!port->section) return;
  // The depth is lowered while the section is still owned, as another thread may change it right
  // after the leave. The event follows the leave, so a woken waiter can get in.
  const bool outermost = --port->sectionDepth == 0;
  LeaveCriticalSection(port->section.get());
  if (outermost && port->sectionWaiters > 0) SetEvent(port->sectionLeft);
}

bool AcquirePortLock(MonitoredPort& port, DWORD ms) {
  if (port.endpoint.kind & kKindNetConnection) return true;
  const DWORD r = WaitForSingleObject(port.portLock, ms);
  return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

void ReleasePortLock(MonitoredPort& port) {
  if (port.endpoint.kind & kKindNetConnection) return;
  ReleaseMutex(port.portLock);
}

}  // namespace jobmon
