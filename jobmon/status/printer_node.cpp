#include "jobmon/status/printer_node.h"

#include "jobmon/heap.h"
#include "jobmon/port/port_context.h"

namespace jobmon {

void FreePrinterNodes(PortContext& port) {
  while (PrinterNode* node = port.printerNodes) {
    port.printerNodes = node->next;
    HeapObjectDeleter<PrinterNode>()(node);
  }
  port.currentNode = nullptr;
}

}  // namespace jobmon
