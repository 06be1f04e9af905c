#include "jobmon/status/printer_node.h"

#include "compat/codepage.h"
#include "compat/spooler.h"
#include "jobmon/heap.h"
#include "jobmon/monitor_printer.h"
#include "jobmon/port/port_context.h"
#include "jobmon/text_helpers.h"

namespace jobmon {
namespace {

void FreeNode(PrinterNode* node) {
  if (node->printer) ClosePrinter(node->printer);
  HeapObjectDeleter<PrinterNode>()(node);
}

}  // namespace

void FreePrinterNodes(PortContext& port) {
  while (PrinterNode* node = port.printerNodes) {
    port.printerNodes = node->next;
    FreeNode(node);
  }
  port.currentNode = nullptr;
}

PrinterNode* FindOrAddPrinterNode(PortContext& port) {
  if (!port.printerName || !port.printerName.get()[0]) return nullptr;
  const std::u16string_view name(port.printerName.get());
  PrinterNode* last = nullptr;
  for (PrinterNode* n = port.printerNodes; n; n = n->next) {
    if (n->printerName && compat::EqualNoCase(std::u16string_view(n->printerName.get()), name)) {
      port.currentNode = n;
      return n;
    }
    last = n;
  }
  HeapObject<PrinterNode> node = MakeHeapObject<PrinterNode>();
  if (!node) return nullptr;
  node->printerName = CopyWideText(port.printerName.get());
  if (!node->printerName) return nullptr;
  node->managerBound = IsMonitorPrinter(node->printerName.get()) ? TRUE : FALSE;
  PrinterNode* raw = node.release();
  (last ? last->next : port.printerNodes) = raw;
  port.currentNode = raw;
  return raw;
}

HANDLE NodePrinterHandle(PrinterNode& node, bool reopen) {
  if (reopen && node.printer) {
    ClosePrinter(node.printer);
    node.printer = nullptr;
  }
  if (!node.printer && node.printerName) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE h = nullptr;
    if (OpenPrinterW(node.printerName.get(), &h, &defaults)) node.printer = h;
  }
  return node.printer;
}

}  // namespace jobmon
