#include "render/job/job_info_comment.h"

#include <cstring>

#include "compat/memory.h"
#include "render/entry/render_pdev.h"

namespace render {

int InitJobInfoComment(RenderPdev* pdev) {
  if (!pdev) return -1;
  JobInfoCommentData*& record = pdev->JobResources.JobInfoComment;
  if (!record) record = static_cast<JobInfoCommentData*>(GlobalAlloc(GPTR, sizeof(JobInfoCommentData)));
  if (!record) return -1;
  record->lineEnd[0] = '\n';
  record->lineEndLength = 1;
  return 0;
}

void FillJobInfoComment(RenderPdev*) {}

int UpdateJobInfoPageEntry(RenderPdev* pdev, int) {
  if (!pdev) return -1;
  if (JobInfoCommentData* record = pdev->JobResources.JobInfoComment) ++record->pageCount;
  return 0;
}

int AddCoverPageEntry(RenderPdev* pdev) { return UpdateJobInfoPageEntry(pdev, 0); }

int WriteJobInfoLines(JobInfoCommentData*, char*, DWORD, int* more) {
  if (more) *more = 0;
  return 0;
}

int WriteUel(char* buffer) {
  if (!buffer) return -310;
  std::memcpy(buffer, "\x1b%-12345X", 10);
  return 9;
}

void ReleaseJobInfoComment(RenderPdev* pdev) {
  if (!pdev) return;
  if (pdev->JobResources.JobInfoComment) GlobalFree(pdev->JobResources.JobInfoComment);
  pdev->JobResources.JobInfoComment = nullptr;
}

}  // namespace render
