// PortContext: the monitor's record of one opened port, and the list of all
// of them.
//
// A context is one zero-filled heap block: the record, then the port name's
// characters. It lives from a successful OpenPortEx to ClosePort. It is the
// MonitoredPort that the status code works on (jobmon/status/monitored_port.h:
// the parts, the locks and their order), with what only the port's own
// entries use: its place in the list of ports (under the global critical
// section), the port monitor below, and the spooler's document of the
// current job. It is the port's PortChannel: the status code reaches the
// port monitor through it (port_io.h).
#pragma once

#include "compat/monitor.h"
#include "compat/win_types.h"
#include "jobmon/heap.h"
#include "jobmon/status/monitored_port.h"
#include "jobmon/status/port_channel.h"

namespace jobmon {

constexpr DWORD kPortContextSignature = 0x4F50;  // "PO"

// The port monitor that owns the port: a copy of its table (its
// StartDocPort, WritePort, ReadPort, EndDocPort, ClosePort,
// GetPrinterDataFromPort and SetPortTimeOuts are used) and its handle of
// the port. Set at OpenPortEx, never changed.
struct PortMonitorLink {
  MONITOR2 table{};
  HANDLE port = nullptr;
};

// The spooler's document of the current job, kept by StartDocPort for the
// port monitor's StartDocPort of a later call, and the priority of the
// spooler's thread that StartDocPort raised. The job path's own, with the
// port lock held.
struct JobDocument {
  DWORD level = 0;
  HeapBuffer<BYTE> info;  // a copy of DOC_INFO_1W/2W with its strings; null for other levels
  int savedPriority = 0;
  HANDLE priorityThread = nullptr;
};

struct PortContext final : MonitoredPort, PortChannel {
  PortContext() { channel = this; }

  DWORD signature = 0;
  DWORD blockSize = 0;
  PortContext* next = nullptr;  // the global list, under the global critical section
  PortMonitorLink monitor;
  JobDocument document;
  // The port name's characters follow the record in its block.

  // PortChannel, over the port monitor (port_io.h).
  BOOL StartStatusDoc() override;
  BOOL EndDoc() override;
  BOOL Read(LPBYTE buffer, DWORD length, LPDWORD read) override;
  void SetShortReadTimeouts() override;
  BOOL WriteAfterPending(const BYTE* data, DWORD length, DWORD* written, bool keep) override;
  BOOL QueryDeviceId(char* id, DWORD size, DWORD* got) override;
};


// Makes a context for `portName` with `printerName` (copied when given and
// not empty) and appends it to the global list: the device's status to be
// read, the port lock and close event, the status table, the reply parser,
// the per-port critical section and the poll thread's reset event. Null
// when an allocation or object fails (nothing is then left behind). The
// caller holds the global critical section.
PortContext* CreatePortContext(LPCWSTR portName, LPCWSTR printerName);
// Unlinks the context from the list (when it is in it) and frees it with
// everything it owns. The caller holds the global critical section.
void DestroyPortContext(PortContext* port);

// The context in the global list whose port name equals `portName` without
// regard to case; null when none. The caller holds the global critical
// section.
PortContext* FindPortContext(LPCWSTR portName);
// True when `port` is a context of the global list.
bool IsListedPortContext(const PortContext* port);

}  // namespace jobmon
