// The scan of a job's first buffer for its language, mode and JCID. The scan
// itself is not built yet; its state lives in the port context.
#pragma once

namespace jobmon {

struct PortContext;

// Forgets what the scan found: language unknown, no JCID, no @PJL ENTER.
void ResetJobStreamScan(PortContext& port);

}  // namespace jobmon
