// The image store: images held back for the colour engine until the page is
// flushed.
#pragma once

#include "compat/win_types.h"
#include "render/pclxl/output_channel.h"

namespace render {

struct RenderPdev;

// One per job (GlobalAlloc), freed with the job's resources. The images
// it holds come with the store.
struct ImageStore {
  WORD limit;  // queried DDM 330 at the document start
  // The scratch file of the JPEG compression (GlobalAlloc), opened at the
  // first JPEG and reused for every image of the job; its `kind` is the
  // job's image compression mode (raster_encoding.h), from `limit`.
  TempFileState* scratch;
};

// The job's scratch file; null without a store.
TempFileState* ImageScratchFile(RenderPdev* pdev);
// The job's image compression mode: the scratch file's kind, or plain
// without one.
BYTE ImageCompressionMode(RenderPdev* pdev);

// Makes the job's store with `limit` (the scratch file not yet open); -1
// when it cannot be had (the PDEV keeps none).
int CreateImageStore(RenderPdev* pdev, WORD limit);
// Frees the job's store and deletes its scratch file (and, once it holds
// images, its images).
// Nothing without one.
void FreeImageStore(RenderPdev* pdev);
// Writes the images the store holds for the page (`final` 1 at the page's
// end). The store holds none yet: always 0 (success); -1 for a null PDEV.
int FlushImageStore(RenderPdev* pdev, int final);

}  // namespace render
