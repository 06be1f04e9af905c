// Job tracking against the spooler's printers. Not built yet.
#pragma once

namespace jobmon {

struct PortContext;

// Brings the port's printer nodes in line with the printers that use the
// port; does nothing until printer nodes exist.
void SyncPrinterNodes(PortContext& port);

// The device ended every job: each job node not yet reported gets
// JOB_CONTROL_LAST_PAGE_EJECTED (and the flag that says so), PrinterQueue
// := 0, PrintingJobInfo2 (when it has data) becomes an end record of the
// head job with no progress; what was set is published.
void ReleaseAllJobs(PortContext& port);

}  // namespace jobmon
