// Job tracking against the spooler's printers. Not built yet.
#pragma once

namespace jobmon {

struct PortContext;

// Brings the port's printer nodes in line with the printers that use the
// port; does nothing until printer nodes exist.
void SyncPrinterNodes(PortContext& port);

}  // namespace jobmon
