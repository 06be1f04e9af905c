#include "render/job/fax_job.h"

#include "render/entry/render_pdev.h"

namespace render {

int GetFaxDestination(RenderPdev*, int, BYTE*) { return -1; }

int EmitFaxDestinationPage(RenderPdev* pdev, const BYTE*) {
  if (pdev) AbortJobOutput(pdev);
  return -1;
}

int EmitFaxJobPerDestination(RenderPdev*) { return -1; }

}  // namespace render
