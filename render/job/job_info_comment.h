// The job-information comment that ends a job's stream, inside the PJL
// trailer: lines "@PJL COMMENT KPJOBINFO ..." that describe the job and
// each of its physical pages.
//
// Only the frame the job controller uses is here yet: the record is made
// and released with the job, and the comment has no lines (WriteJobInfoLines
// places nothing and reports the block complete), so the trailer carries
// the universal exit and "@PJL EOJ" alone.
#pragma once

#include "compat/win_types.h"

namespace render {

struct RenderPdev;

// What the comment is built from, one block per job (GlobalAlloc), released
// with the job's output. Its values come with the comment's lines.
struct JobInfoCommentData {
  DWORD pageCount;  // physical pages noted
  BYTE lineEnd[4];  // the line end: LF
  DWORD lineEndLength;
};

// At every document start: the record made when the PDEV has none, its line
// end set to LF. -1 for a null PDEV or when it cannot be had.
int InitJobInfoComment(RenderPdev* pdev);
// Copies the job-level values into the record, once per job before the
// trailer. Nothing to copy yet.
void FillJobInfoComment(RenderPdev* pdev);
// Notes the page being started (`customSize` 1 when its paper is a custom
// size): counted. 0, or -1 for a null PDEV.
int UpdateJobInfoPageEntry(RenderPdev* pdev, int customSize);
// Notes the fax cover page: counted as a page. 0, or -1 for a null PDEV.
int AddCoverPageEntry(RenderPdev* pdev);
// The comment's lines into `buffer` (`size` bytes), resumable: *more 1 when
// lines remain for the next call, 0 when the block is complete. The bytes
// placed; none yet.
int WriteJobInfoLines(JobInfoCommentData* record, char* buffer, DWORD size, int* more);
// ESC "%-12345X" and a NUL into `buffer` (10 bytes): 9; -310 for null.
int WriteUel(char* buffer);
// Frees the record. Nothing for null.
void ReleaseJobInfoComment(RenderPdev* pdev);

}  // namespace render
