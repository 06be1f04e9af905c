// The one export of the deliverable besides its module entry.
#include "compat/monitor.h"
#include "jobmon/port/monitor_entry.h"

extern "C" KP_API LPMONITOR2 InitializePrintMonitor2(PMONITORINIT pMonitorInit, PHANDLE phMonitor) {
  return jobmon::InitializeMonitor(pMonitorInit, phMonitor);
}
