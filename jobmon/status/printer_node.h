// One printer that uses a port, with its binding of the status manager. The
// binding is not built yet: nodes are never made and no manager is bound.
#pragma once

#include "compat/win_types.h"

namespace jobmon {

struct PortContext;

struct PrinterNode {
  PrinterNode* next = nullptr;
  BOOL managerBound = FALSE;  // the status manager of this printer is bound
};

// Frees the port's list of printer nodes and clears its current node.
void FreePrinterNodes(PortContext& port);

}  // namespace jobmon
