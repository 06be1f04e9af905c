// The image store: images held back for the colour engine until the page is
// flushed.
#pragma once

namespace render {

struct RenderPdev;

// One per job (GlobalAlloc), freed with the job's resources. Its fields
// come with the store.
struct ImageStore;

// Writes the images the store holds for the page (`final` 1 at the page's
// end). The store holds none yet: always 0 (success); -1 for a null PDEV.
int FlushImageStore(RenderPdev* pdev, int final);

}  // namespace render
