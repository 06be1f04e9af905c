#include "jobmon/pjl/job_stream_scan.h"

#include <cstring>

#include "jobmon/port/port_context.h"

namespace jobmon {

void ResetJobStreamScan(PortContext& port) {
  port.jobLanguage = 0;
  std::memset(port.jcidCopy, 0, sizeof port.jcidCopy);
  port.pjlEnterSeen = FALSE;
}

}  // namespace jobmon
