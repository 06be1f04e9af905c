// The port's status variables. The named table, its kinds and their
// publication to the spooler and the status manager are not built yet: the
// table holds the values that opening and closing a port set, so that what
// those steps do can be seen.
#pragma once

#include "compat/win_types.h"
#include "jobmon/heap.h"

namespace jobmon {

struct PortContext;

struct StatusVariableTable {
  DWORD printerStatus[3] = {};  // PrinterStatus {code, class, detail}
  bool printerStatusChanged = false;
  DWORD printerExtStatus = 0;  // PrinterExtStatus
  DWORD jobStatus = 0;         // JobStatus
};

// The port's own copy of the table; null when it cannot be allocated.
HeapObject<StatusVariableTable> CreateStatusVariableTable();

// Resets of a new port. Publication is not built yet: `publish` changes
// nothing.
void ResetErrorVariables(PortContext& port, bool publish);
void SetJobStatus(PortContext& port, DWORD value);
void ResetDisplayVariables(PortContext& port, bool publish);
// PrinterExtStatus of a new port: 0.
void InitPrinterExtStatus(PortContext& port);
// Sets PrinterStatus and marks it changed. Handing it to the port status
// (SetPortW) comes with the publication.
void SetPrinterStatus(PortContext& port, DWORD code, DWORD statusClass, DWORD detail);
// Clears the low three bits of PrinterExtStatus.
void ClearPrinterExtStatusLowBits(PortContext& port);

}  // namespace jobmon
