// The colour conversion of a job: the colour engine's context.
#pragma once

namespace render {

struct RenderPdev;

// One per job (GlobalAlloc), freed with the job's resources. Its fields
// come with the colour conversion.
struct ColorContext;

// Closes the job's colour engine and frees its context. No engine is ever
// opened yet: 0 (-1 for a null PDEV).
int CloseColorEngine(RenderPdev* pdev);

}  // namespace render
