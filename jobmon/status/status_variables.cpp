#include "jobmon/status/status_variables.h"

#include "jobmon/port/port_context.h"
#include "jobmon/status/printer_node.h"

namespace jobmon {

HeapObject<StatusVariableTable> CreateStatusVariableTable() { return MakeHeapObject<StatusVariableTable>(); }

void ResetErrorVariables(PortContext& port, bool) {
  if (port.statusTable) port.statusTable->printerStatus[2] = 0;
}

void SetJobStatus(PortContext& port, DWORD value) {
  if (port.statusTable) port.statusTable->jobStatus = value;
}

void ResetDisplayVariables(PortContext&, bool) {}

void InitPrinterExtStatus(PortContext& port) {
  if (port.statusTable) port.statusTable->printerExtStatus = 0;
}

void SetPrinterStatus(PortContext& port, DWORD code, DWORD statusClass, DWORD detail) {
  if (!port.statusTable) return;
  port.statusTable->printerStatus[0] = code;
  port.statusTable->printerStatus[1] = statusClass;
  port.statusTable->printerStatus[2] = detail;
  port.statusTable->printerStatusChanged = true;
}

void ClearPrinterExtStatusLowBits(PortContext& port) {
  if (port.statusTable) port.statusTable->printerExtStatus &= ~DWORD{7};
}

void UpdateJobStatusBits(PortContext& port, DWORD bits, bool set) {
  if (!port.statusTable || !port.currentNode || !port.currentNode->managerBound) return;
  const DWORD old = port.statusTable->jobStatus;
  const DWORD now = set ? (old | bits) : (old & ~bits);
  if (now == old) return;
  port.statusTable->jobStatus = now;
  port.statusTable->jobStatusChanged = true;
}

void SetJobBit(PortContext& port, bool set) {
  if (!port.statusTable) return;
  DWORD& word = port.statusTable->printerStatus[2];
  const DWORD now = set ? (word | kPrinterStatusJobBit) : (word & ~kPrinterStatusJobBit);
  if (now == word) return;
  word = now;
  port.statusTable->printerStatusChanged = true;
}

void SetPrinterQueue(PortContext& port, DWORD value) {
  if (!port.statusTable) return;
  port.statusTable->printerQueue = value;
  port.statusTable->printerQueueChanged = true;
}

}  // namespace jobmon
