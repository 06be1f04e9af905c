/*
 * Empties the port's job list from the head, leaving both ends null.
 */
#include "jobmon/port/job_list.h"

#include "jobmon/heap.h"
#include "jobmon/port/port_context.h"

namespace jobmon {

void EndJobBookkeeping(PortContext& port, bool) {
  while (JobNode* node = port.jobHead) {
    // The head moves on before the node is freed, so the list never points at a freed node.
    port.jobHead = node->next;
    HeapObjectDeleter<JobNode>()(node);
  }
  port.jobTail = nullptr;
}

}  // namespace jobmon
