// The job-information comment that ends a job's stream, before the PJL
// trailer.
#pragma once

namespace render {

struct RenderPdev;

// What the comment is built from, one block per job (GlobalAlloc), released
// with the job's output (ReleaseJobOutput). Its content comes with the
// comment.
struct JobInfoCommentData;

// Notes the page being started for the comment's page list (`customSize` 1
// when its paper is a custom size). The page list comes with the comment:
// nothing is noted yet; 0, or -1 for a null PDEV.
int UpdateJobInfoPageEntry(RenderPdev* pdev, int customSize);

}  // namespace render
