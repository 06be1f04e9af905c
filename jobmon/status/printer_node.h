// One printer that uses a port, with its binding of the status manager.
// Loading and binding the status manager, its watch thread and its
// notifications are not built yet. What the job path needs is:
// FindOrAddPrinterNode (the node of the port's printer, made current) and
// NodePrinterHandle (the spooler handle a node keeps). Until the manager
// itself is bound, a node counts as bound when its printer is one of the
// monitor's printers (IsMonitorPrinter).
#pragma once

#include "compat/win_types.h"
#include "jobmon/heap.h"

namespace jobmon {

struct PortContext;

struct PrinterNode {
  PrinterNode* next = nullptr;
  HeapWideText printerName;
  HANDLE printer = nullptr;   // spooler handle, opened on first use, closed with the node
  BOOL managerBound = FALSE;  // the status manager of this printer is bound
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
