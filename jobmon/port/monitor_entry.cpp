/*
 * Builds the table of entry points that the spooler calls and carries out the opening, reading and
 * closing of a port; the job entries in the table lead to the job path. OpenPortEx makes a
 * PortContext whose address is the port handle, and ReadPort and ClosePort cast it back. The
 * global lock guards the list of open ports in Monitor(), the port lock the use of one port's
 * monitor below. The first port opened starts Winsock and the last one closed ends it, so opens
 * and closes must stay paired.
 */
#include "jobmon/port/monitor_entry.h"

#include <cstring>
#include <string>

#include "compat/kernel.h"
#include "compat/timeapi.h"
#include "compat/winsock.h"
#include "jobmon/heap.h"
#include "jobmon/monitor_state.h"
#include "jobmon/port/job_path.h"
#include "jobmon/port/port_context.h"
#include "jobmon/port/port_data.h"
#include "jobmon/port/port_io.h"
#include "jobmon/port/port_kind.h"
#include "jobmon/query/devquery_client.h"
#include "jobmon/status/job_list.h"
#include "jobmon/status/job_tracking.h"
#include "jobmon/status/poll_threads.h"
#include "jobmon/status/status_publication.h"
#include "jobmon/status/status_variables.h"

namespace jobmon {
namespace {

constexpr DWORD kCloseNotifyWaitMs = 1000;
constexpr DWORD kCloseSettleMs = 300;
constexpr DWORD kComSettleMs = 100;
// Winsock 1.1: the low byte is the major version and the high byte the minor one.
constexpr WORD kWinsockVersion = 0x0101;

// What the monitor handle points at.
struct MonitorBlock {
  // Borrowed: Shutdown frees the block but not what this points at.
  PMONITORINIT init;
  DeviceServices services;
};

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

MONITOR2 MakeTable() {
  // The empty braces zero the whole table, so an entry not assigned below stays null.
  MONITOR2 t{};
  t.cbSize = sizeof(MONITOR2);
  t.pfnOpenPortEx = OpenPortEx;
  t.pfnStartDocPort = StartDocPort;
  t.pfnWritePort = WritePort;
  t.pfnReadPort = ReadPort;
  t.pfnEndDocPort = EndDocPort;
  t.pfnClosePort = ClosePort;
  t.pfnGetPrinterDataFromPort = GetPrinterDataFromPort;
  t.pfnShutdown = Shutdown;
  return t;
}

// Tells the printer's status tool that the port closes while jobs are
// still owed their end, and gives it a moment.
void NotifyClose(PortContext& port) {
  std::u16string name = u"Global\\LMCLOSE:";
  if (port.printerName) name += port.printerName.get();
  // Opens the event only if someone has already created it. Without a listener nothing is
  // signalled, but the wait below still takes place.
  if (HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, name.c_str())) {
    SetEvent(event);
    CloseHandle(event);
  }
  Sleep(kCloseNotifyWaitMs);
}

}  // namespace

const MONITOR2& MonitorTable() {
  static const MONITOR2 table = MakeTable();
  return table;
}

LPMONITOR2 InitializeMonitor(PMONITORINIT init, PHANDLE phMonitor, const DeviceServices& services) {
  if (!init || !init->hSpooler || !init->hckRegistry || !init->pMonitorReg || !phMonitor) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* block = static_cast<MonitorBlock*>(HeapZeroAlloc(sizeof(MonitorBlock)));
  if (!block) return nullptr;
  block->init = init;
  block->services = services;
  Monitor().init = init;
  ReadWindowsVersion();
  *phMonitor = block;
  // Every monitor handle shares this one table. The object behind the cast is const, so nothing
  // may write through the pointer.
  return const_cast<LPMONITOR2>(&MonitorTable());
}

PMONITORINIT MonitorInitOf(HANDLE hMonitor) {
  return hMonitor ? static_cast<MonitorBlock*>(hMonitor)->init : nullptr;
}

void Shutdown(HANDLE hMonitor) {
  // The shared pointer belongs to the monitor initialised last. Shutting down an earlier handle
  // with another init must not clear it.
  if (hMonitor && Monitor().init == static_cast<MonitorBlock*>(hMonitor)->init) Monitor().init = nullptr;
  HeapFreeBlock(hMonitor);
}

BOOL OpenPortEx(HANDLE hMonitor, HANDLE hMonitorPort, LPWSTR pPortName, LPWSTR pPrinterName, PHANDLE pHandle,
                LPMONITOR2 pMonitor2) {
  if (!pPortName || !pHandle || !pMonitor2 || !pMonitor2->pfnOpenPort) return Fail(ERROR_INVALID_PARAMETER);
  if (std::u16string_view(pPortName) == u"NExx:") return Fail(ERROR_INVALID_PRINT_MONITOR);
  GlobalLock global;
  // The lookup and the creation happen under one hold of the global lock, so two opens of the same
  // name cannot both pass.
  if (FindPortContext(pPortName)) return Fail(ERROR_BUSY);
  const bool firstPort = Monitor().ports == nullptr;
  PortContext* port = CreatePortContext(pPortName, pPrinterName);
  if (!port) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  if (!pMonitor2->pfnOpenPort(hMonitorPort, port->endpoint.name, &port->monitor.port)) {
    // Saved first, because destroying the context may change the last error.
    const DWORD error = GetLastError();
    DestroyPortContext(port);
    return Fail(error);
  }
  *pHandle = port;
  // Reached only once the port monitor has opened the port: a failed open returns earlier and
  // leaves no WSAStartup without its WSACleanup.
  if (firstPort) {
    WSADATA data{};
    WSAStartup(kWinsockVersion, &data);
  }
  std::memcpy(&port->monitor.table, pMonitor2, sizeof(MONITOR2));
  if (hMonitor) port->endpoint.services = static_cast<MonitorBlock*>(hMonitor)->services;
  ClassifyPort(*port);
  InitPrinterExtStatus(*port);
  SetPrinterStatus(*port, 0, (port->endpoint.kind & kKindBidi) ? kPrinterStatusBidi : kPrinterStatusNotBidi, 0);
  PublishChangedVariables(*port);
  PublishPortStatusAll(*port);
  return TRUE;
}

BOOL ClosePort(HANDLE hPort) {
  auto* port = static_cast<PortContext*>(hPort);
  if (!port) return Fail(ERROR_INVALID_PARAMETER);
  {
    GlobalLock global;
    // Nothing reads through the handle before it is found in the list, so one that was closed
    // earlier does no harm here.
    if (!IsListedPortContext(port)) return TRUE;
    port->state.Set(kPortClosing);
  }
  if (port->jobHead) {
    // The entry {1, 1} of PrinterOptConfig (a duplex unit) skips the
    // notification; the device configuration is not read yet.
    NotifyClose(*port);
    EndJobBookkeeping(*port, true);
  }
  // The context lives as long as a poll thread uses it: a thread that does
  // not end in time leaves the port open (it has been asked to stop).
  if (!StopPollThreads(*port, kClosePollStopWaitMs)) {
    port->state.Clear(kPortClosing);
    return Fail(ERROR_BUSY);
  }
  SetEvent(port->closeEvent);
  EnterPortLock(port);
  if (port->monitor.table.pfnClosePort) port->monitor.table.pfnClosePort(port->monitor.port);
  LeavePortLock(port);
  SyncPrinterNodes(*port);
  if (port->printerNodes) ClearPrinterExtStatusLowBits(*port);
  Sleep(kCloseSettleMs);
  // Taken again only for the teardown. The long waits above run without it, so other ports can be
  // opened and closed meanwhile.
  GlobalLock global;
  FreeDevQueryClient(port->endpoint.devQuery);
  port->endpoint.devQuery = nullptr;
  DestroyPortContext(port);
  if (!Monitor().ports) WSACleanup();
  return TRUE;
}

BOOL ReadPort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbRead) {
  auto* port = static_cast<PortContext*>(hPort);
  if (!port || !pcbRead) return Fail(ERROR_INVALID_PARAMETER);
  *pcbRead = 0;
  // A job's open document carries the status traffic too.
  if (port->state.Has(kPortDocOpen)) return PortRead(*port, pBuffer, cbBuffer, pcbRead);
  // A lock wait that runs out fails the read: the port is another thread's.
  if (!AcquirePortLock(*port, kPortLockWaitMs)) return Fail(ERROR_BUSY);
  if (!PortStartStatusDoc(*port)) {
    ReleasePortLock(*port);
    return Fail(ERROR_BUSY);
  }
  port->state.Set(kPortDocOpen);
  const BOOL ok = PortRead(*port, pBuffer, cbBuffer, pcbRead);
  // Kept for the caller, since closing the document, sleeping and releasing the lock may each
  // overwrite it.
  const DWORD error = GetLastError();
  if (port->monitor.table.pfnEndDocPort && port->monitor.table.pfnEndDocPort(port->monitor.port))
    port->state.Clear(kPortDocOpen);
  // Slept before the lock is released, so the next user of the port finds the line settled.
  if (port->endpoint.kind & kKindCom) Sleep(kComSettleMs);
  ReleasePortLock(*port);
  SetLastError(error);
  return ok;
}

}  // namespace jobmon
