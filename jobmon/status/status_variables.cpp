#include "jobmon/status/status_variables.h"

#include "jobmon/port/port_context.h"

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

}  // namespace jobmon
