// The job-information comment that ends a job's stream, before the PJL
// trailer.
#pragma once

namespace render {

// What the comment is built from, one block per job (GlobalAlloc), released
// with the job's output (ReleaseJobOutput). Its content comes with the
// comment.
struct JobInfoCommentData;

}  // namespace render
