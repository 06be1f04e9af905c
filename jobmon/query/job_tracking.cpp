#include "jobmon/query/job_tracking.h"

namespace jobmon {

void SyncPrinterNodes(PortContext&) {}

}  // namespace jobmon
