#include "render/job/job_info_comment.h"

namespace render {

int UpdateJobInfoPageEntry(RenderPdev* pdev, int) { return pdev ? 0 : -1; }

}  // namespace render
