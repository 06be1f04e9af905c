/*
 * Closes the books on a port's jobs: spooler notices, status variables and their publication
 * happen under one hold of the port lock.
 */
#include "jobmon/query/job_tracking.h"

#include <cstring>

#include "compat/spooler.h"
#include "jobmon/port/job_list.h"
#include "jobmon/port/port_context.h"
#include "jobmon/status/status_publication.h"
#include "jobmon/status/status_variables.h"

namespace jobmon {

void SyncPrinterNodes(PortContext&) {}

void ReleaseAllJobs(PortContext& port) {
  EnterPortLock(&port);
  for (JobNode* node = port.jobHead; node; node = node->next) {
    // The flag makes a repeated call harmless: a job already reported gets no second notice.
    if (node->flags & kJobNodeEjected) continue;
    SendJobControl(port, node->jobId, JOB_CONTROL_LAST_PAGE_EJECTED);
    node->flags |= kJobNodeEjected;
  }
  SetPrinterQueue(port, 0);
  if (StatusVariable* row = FindVariable(port, "PrintingJobInfo2", false); row && row->data) {
    auto* record = reinterpret_cast<PrintingJobInfoRecord*>(row->data.get());
    if (port.jobHead) record->jobId = port.jobHead->jobId;
    record->pagesPrinted = 0;
    // Clears the has-data bit and sets the ended bit, leaving the others as they were.
    row->recordFlags = (row->recordFlags & ~kJobInfoHasData) | kJobInfoEnded;
    row->changed = 1;
  }
  PublishChangedVariables(port);
  LeavePortLock(&port);
}

}  // namespace jobmon
