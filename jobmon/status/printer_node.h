// One printer that uses a port, with its binding of the status manager.
// Loading and binding the status manager, its watch thread and its
// notifications are not built yet. What the job path needs is:
// FindOrAddPrinterNode (the node of the port's printer, made current) and
// NodePrinterHandle (the spooler handle a node keeps). Until the manager
// itself is bound, a node counts as bound when its printer is one of the
// monitor's printers (IsMonitorPrinter).
#pragma once

#include <cstdint>

#include "compat/win_types.h"
#include "jobmon/heap.h"

namespace jobmon {

struct PortContext;

// The status manager's set-value entry: (manager handle, value name, data,
// size in bytes); 0 when the value was taken.
using UpdatePrinterStatusAFn = LONG (*)(HANDLE manager, LPCSTR name, const BYTE* data, DWORD size);

// Node flags.
constexpr DWORD kNodeRoundAccepted = 0x1;  // accepted the value of a kind-5 round
constexpr DWORD kNodePublishOff = 0x2;     // do not publish to this printer

struct PrinterNode {
  PrinterNode* next = nullptr;
  HeapWideText printerName;
  HANDLE printer = nullptr;   // spooler handle, opened on first use, closed with the node
  BOOL managerBound = FALSE;  // the status manager of this printer is bound
  HANDLE manager = nullptr;   // the status manager's handle of this printer
  UpdatePrinterStatusAFn updatePrinterStatus = nullptr;
  DWORD flags = 0;
  uint64_t modelMask = 0;  // of the printer's driver
};

// Frees the port's list of printer nodes and clears its current node.
void FreePrinterNodes(PortContext& port);

// The node of the port's printer name (compared without regard to case),
// made when there is none; it becomes the current node. Null when the port
// has no printer name or memory runs out. The caller holds the per-port
// critical section.
PrinterNode* FindOrAddPrinterNode(PortContext& port);

// The node's spooler handle, opened with PRINTER_ACCESS_USE when it has
// none (`reopen` closes the old one first). Null when the printer cannot
// be opened.
HANDLE NodePrinterHandle(PrinterNode& node, bool reopen = false);

}  // namespace jobmon
