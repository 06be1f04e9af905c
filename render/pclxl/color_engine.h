// The colour conversion of a job: the colour engine's context.
#pragma once

namespace render {

// One per job (GlobalAlloc), freed with the job's resources. Its fields
// come with the colour conversion.
struct ColorContext;

}  // namespace render
