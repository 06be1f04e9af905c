#include "render/job/job_controller.h"

#include "compat/memory.h"
#include "render/entry/render_pdev.h"
#include "render/pclxl/output_channel.h"

namespace render {
namespace {

template <class Block>
void FreeBlock(Block*& block) {
  if (block) GlobalFree(block);
  block = nullptr;
}

}  // namespace

int FreeJobResources(RenderPdev* pdev) {
  if (!pdev) return -1;
  RenderJobResources& r = pdev->JobResources;
  // Each resource is one GlobalAlloc block until the Part that fills it
  // gives it more to release.
  FreeBlock(r.Color);
  FreeBlock(r.Images);
  FreeBlock(r.JobInfoComment);
  if (r.PageTransforms) FreeBlock(r.PageTransforms->entry);
  FreeBlock(r.PageTransforms);
  return 0;
}

int ReleaseJobOutput(RenderPdev* pdev) {
  if (!pdev) return -1;
  pdev->JobPage.jobState = 0;
  FreeOutputChannel(pdev->Output);
  pdev->Output = nullptr;
  FreeJobResources(pdev);
  return 0;
}

int AbortJobOutput(RenderPdev* pdev) {
  if (!pdev) return -1;
  DWORD& state = pdev->JobPage.jobState;
  if ((state & kJobAborted) || !(state & kJobOpen)) return -1;
  state |= kJobAborted;
  const int result = FreeJobResources(pdev);
  state &= ~(kJobOpen | kJobOutputStarted);
  return result;
}

int StartJobOutput(RenderPdev* pdev) {
  if (!pdev) return -1;
  DWORD& state = pdev->JobPage.jobState;
  if (!(state & kJobOpen) || (state & kJobAborted)) return -1;
  state |= kJobOutputStarted;
  return 0;
}

}  // namespace render
