#include "render/job/job_output_start.h"

#include <string>
#include <vector>

#include "compat/codepage.h"
#include "compat/fileapi.h"
#include "compat/memory.h"
#include "framework/model/device_model_mgr.h"
#include "render/entry/render_pdev.h"
#include "render/pclxl/output_channel.h"

namespace render {

int RegisterTempFile(LPCWSTR) { return 0; }
int UnregisterTempFile(LPCWSTR) { return 0; }
int DeleteStaleTempFiles() { return 0; }

int WriteJobOutputData(RenderPdev* pdev, DWORD length, const void* bytes) {
  if (!pdev || !pdev->Output || !(pdev->JobPage.jobState & kJobOutputStarted)) return -1;
  return WriteStreamBytes(pdev->Output, length, bytes) < 0 ? -1 : 0;
}

namespace {

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/' || c == u'\u00A5'; }

bool MakeOne(const std::u16string& folder) {
  if (CreateDirectoryW(folder.c_str(), nullptr)) return true;
  if (GetLastError() == ERROR_ALREADY_EXISTS) return true;
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

WORD CreateDirectoryTree(HINSTANCE, LPCWSTR path) {
  if (!path || !*path) return kDirectoryTreeMade;
  const std::u16string p(path);
  size_t i = 1;
  if (p.size() >= 2 && IsSeparator(p[0]) && IsSeparator(p[1])) {
    // \\server\share\: neither can be made.
    int skipped = 0;
    for (i = 2; i < p.size() && skipped < 2; ++i)
      if (IsSeparator(p[i])) ++skipped;
    if (skipped < 2) return kDirectoryTreeMade;
  } else if (p.size() >= 2 && p[1] == u':') {
    i = 3;
  }
  for (; i < p.size(); ++i)
    if (IsSeparator(p[i]) && !MakeOne(p.substr(0, i))) return kDirectoryTreeFailed;
  if (!IsSeparator(p.back()) && !MakeOne(p)) return kDirectoryTreeFailed;
  return kDirectoryTreeMade;
}

}  // namespace render
