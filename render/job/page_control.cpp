#include "render/job/page_control.h"

#include "render/entry/render_pdev.h"

namespace render {

int EndLogicalPage(RenderPdev* pdev) {
  if (!pdev) return -1;
  JobPageFlags& job = pdev->JobPage;
  if (!(job.jobState & kJobOpen) || (job.jobState & kJobAborted)) return -1;
  if (job.logicalPageCount < 0xFFFF) ++job.logicalPageCount;
  job.jobState &= ~kJobLogicalPageOpen;
  return 0;
}

}  // namespace render
