/*
 * Creates, finds and destroys the records of opened ports, which hang in one singly linked list
 * headed at Monitor().ports. Creation builds a record in stages, and a failed stage hands it to
 * DestroyPortContext, which therefore has to cope with a record that is only partly set up. The
 * list takes no lock here, so callers hold the global critical section around these functions.
 */
#include "jobmon/port/port_context.h"

#include <cstring>
#include <new>

#include "compat/codepage.h"
#include "compat/kernel.h"
#include "compat/spooler.h"
#include "compat/timeapi.h"
#include "jobmon/monitor_state.h"
#include "jobmon/pjl/job_stream_scan.h"
#include "jobmon/query/tcp_printer_client.h"
#include "jobmon/status/device_id.h"
#include "jobmon/status/job_list.h"
#include "jobmon/status/poll_threads.h"
#include "jobmon/status/printer_node.h"
#include "jobmon/text_helpers.h"

namespace jobmon {
namespace {

// Clears the handle after closing it, so a second call does nothing; a null handle left by a
// failed creation is skipped.
void CloseIfOpen(HANDLE& h) {
  if (h) CloseHandle(h);
  h = nullptr;
}

// Walks the links rather than the records, so the head needs no special case. A context that is
// not in the list is left alone, which the first failure path of CreatePortContext relies on.
void Unlink(PortContext* port) {
  for (PortContext** p = &Monitor().ports; *p; p = &(*p)->next)
    if (*p == port) {
      *p = port->next;
      port->next = nullptr;
      return;
    }
}

void Append(PortContext* port) {
  PortContext** p = &Monitor().ports;
  while (*p) p = &(*p)->next;
  *p = port;
}

}  // namespace

PortContext* CreatePortContext(LPCWSTR portName, LPCWSTR printerName) {
  const size_t nameUnits = WideLength(portName) + 1;
  // The name shares the record's block, terminator included: with 2-byte WCHARs, "LPT1:" takes 6
  // units, so 12 bytes follow the record.
  const size_t blockSize = sizeof(PortContext) + nameUnits * sizeof(WCHAR);
  void* block = HeapZeroAlloc(blockSize);
  if (!block) return nullptr;
  auto* port = new (block) PortContext();
  port->signature = kPortContextSignature;
  port->blockSize = static_cast<DWORD>(blockSize);
  port->endpoint.name = reinterpret_cast<LPWSTR>(port + 1);
  std::memcpy(port->endpoint.name, portName, nameUnits * sizeof(WCHAR));
  bool ok = true;
  if (printerName && *printerName) {
    port->printerName = CopyWideText(printerName);
    ok = port->printerName != nullptr;
  }
  port->device.state.Set(kDeviceRereadStatus);
  port->portLock = CreateMutexW(nullptr, FALSE, nullptr);
  port->closeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  port->status.table = CreateStatusVariableTable();
  port->status.parser = CreateReplyParserState();
  ok = ok && port->portLock && port->closeEvent && port->status.table && port->status.parser;
  if (!ok) {
    DestroyPortContext(port);
    return nullptr;
  }
  ResetReplyParser(*port->status.parser);
  Append(port);
  ResetErrorVariables(*port, true);
  SetJobStatus(*port, 0);
  ResetDisplayVariables(*port, true);
  port->device.modelMask = 0;
  MatchDriverModel(*port);
  port->status.jobInfoQueue = nullptr;
  port->section = MakeHeapObject<CRITICAL_SECTION>();
  // Must be done before the check below, because DestroyPortContext deletes the critical section
  // whenever its pointer is set.
  if (port->section) InitializeCriticalSection(port->section.get());
  port->poll.stopped = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Auto-reset, unlike the other events made here: one satisfied wait consumes the signal.
  port->poll.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  port->sectionLeft = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!port->section || !port->poll.stopped || !port->poll.wake || !port->sectionLeft) {
    // The context is already listed at this point, so destroying it also takes it off the list.
    DestroyPortContext(port);
    return nullptr;
  }
  ResetJobStreamScan(port->job.framing);
  return port;
}

void DestroyPortContext(PortContext* port) {
  if (!port) return;
  Unlink(port);
  FreeJobList(*port);
  FreePrinterNodes(*port);
  port->status.table.reset();
  port->status.parser.reset();
  port->printerName.reset();
  CloseIfOpen(port->portLock);
  CloseIfOpen(port->closeEvent);
  FreeJobInfoQueue(port->status.jobInfoQueue);
  TcpClose(port->tool.client);
  port->tool.client = nullptr;
  // The poll thread uses the context to its end: it is stopped and joined
  // rather than given a fixed time.
  JoinPollThread(*port);
  if (port->section) DeleteCriticalSection(port->section.get());
  port->section.reset();
  CloseIfOpen(port->poll.stopped);
  CloseIfOpen(port->poll.wake);
  CloseIfOpen(port->sectionLeft);
  // Placement new needs an explicit destructor call before the raw block, which also holds the
  // port name, is freed.
  port->~PortContext();
  HeapFreeBlock(port);
}

PortContext* FindPortContext(LPCWSTR portName) {
  if (!portName) return nullptr;
  for (PortContext* p = Monitor().ports; p; p = p->next)
    if (SameNameNoCase(p->endpoint.name, portName)) return p;
  return nullptr;
}

bool IsListedPortContext(const PortContext* port) {
  // Compares addresses only and never reads through `port`, so the pointer need not refer to a
  // live context.
  for (const PortContext* p = Monitor().ports; p; p = p->next)
    if (p == port) return true;
  return false;
}

}  // namespace jobmon
