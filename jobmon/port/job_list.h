// The port's list of jobs that went to the device and whose end it has not
// reported. The job path that fills it is not built yet.
#pragma once

#include "compat/win_types.h"

namespace jobmon {

struct PortContext;

struct JobNode {
  JobNode* next = nullptr;
  DWORD jobId = 0;
};

// The end of the port's jobs: frees the job list. Telling the spooler and
// the status manager comes with the job path.
void EndJobBookkeeping(PortContext& port, bool cancel);

}  // namespace jobmon
