/*
 * Resets the job's output state, sends its bytes through the PDEV's one output channel, and moves
 * that channel between print jobs; separately, it builds folder trees. Bytes pass from
 * WriteJobOutputData into the channel, whose printer handle and mode decide where they go. For a
 * further destination, CloseDestinationRawJob comes first and OpenDestinationRawJob after it,
 * because opening replaces the channel's handle without closing the old one. CreateDirectoryTree
 * cuts a path into prefixes and hands them to CreateOneDirectory, parents first.
 */
#include "render/job/job_output_start.h"

#include <string>

#include "compat/fileapi.h"
#include "compat/message_box.h"
#include "compat/resource.h"
#include "compat/spooler.h"
#include "compat/window_state.h"
#include "render/entry/render_pdev.h"
#include "render/job/raw_print_job.h"
#include "render/pclxl/output_channel.h"

namespace render {
namespace {

constexpr int kMessageChars = 256;

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/' || c == u'\u00A5'; }

}  // namespace

int BeginJobOutputChannel(RenderPdev* pdev, HANDLE printer) {
  if (!pdev) return -1;
  JobPageFlags& job = pdev->JobPage;
  job.outputMode = 0;
  job.colourList.on = 0;
  job.colourList.reserved = 0;
  job.colourList.count = 0;
  job.colourList.value = 0;
  for (DWORD& colour : job.colourList.colours) colour = 0xFFFFFF;
  // Checked only after the reset, so the page flags are cleared even when -1 is returned.
  if (!pdev->Output) return -1;
  return BeginOutputChannel(pdev->Output, printer);
}

int WriteJobOutputData(RenderPdev* pdev, DWORD length, const void* bytes) {
  if (!pdev || !pdev->Output || !(pdev->JobPage.jobState & kJobOutputStarted)) return -1;
  return WriteStreamBytes(pdev->Output, length, bytes) < 0 ? -1 : 0;
}

int OpenDestinationRawJob(RenderPdev* pdev, const WCHAR* documentName) {
  if (!pdev || !pdev->Output) return -1;
  PclXlOutputChannel* channel = pdev->Output;
  // Bytes still waiting belong to the job before this one.
  if (channel->fill != 0 && channel->mode != kOutputClosed) FlushStreamBuffer(channel);
  HANDLE job = OpenRawPrinterJob(pdev->PrinterTarget ? pdev->PrinterTarget : pdev->Printer, documentName);
  // Emptied even if the flush failed or was skipped, so no old bytes reach the new job.
  channel->fill = 0;
  if (!job) {
    channel->mode = kOutputClosed;
    return -1;
  }
  channel->printer = job;
  channel->mode = kOutputPrinter;
  return 0;
}

int CloseDestinationRawJob(RenderPdev* pdev) {
  if (!pdev || !pdev->Output) return -1;
  PclXlOutputChannel* channel = pdev->Output;
  HANDLE own = pdev->PrinterTarget ? pdev->PrinterTarget : pdev->Printer;
  // The handle tells the two kinds of job apart: OpenDestinationRawJob stores a new one, so a
  // match means the job's own printer.
  if (!channel->printer || channel->printer == own) return CloseOutputChannel(channel);
  // The flush must precede the end of the page and document. Results are kept and judged later, so
  // a failure here still lets the handle be closed.
  const int flushed = FlushStreamBuffer(channel);
  const BOOL pageEnded = EndPagePrinter(channel->printer);
  const BOOL docEnded = EndDocPrinter(channel->printer);
  const BOOL closed = ClosePrinter(channel->printer);
  // A handle that is closed is forgotten whatever the calls before it gave.
  if (closed) {
    channel->printer = nullptr;
    channel->mode = kOutputClosed;
  }
  if (!pageEnded || !docEnded || !closed) return -1;
  return flushed;
}

WORD CreateOneDirectory(HINSTANCE instance, LPCWSTR folder) {
  if (!folder) return kDirectoryTreeFailed;
  // The error code is read at once, before another call can replace it.
  if (CreateDirectoryW(folder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return kDirectoryTreeMade;
  WCHAR text[kMessageChars] = {};
  WCHAR caption[kMessageChars] = {};
  LoadStringW(instance, kFolderFailureTextString, text, kMessageChars);
  LoadStringW(instance, kFolderFailureCaptionString, caption, kMessageChars);
  const int answer = MessageBoxW(GetActiveWindow(), text, caption, MB_SETFOREGROUND | MB_ICONWARNING);
  return answer == 0 ? kDirectoryTreeFailed : kDirectoryTreeUserConfirmed;
}

WORD CreateDirectoryTree(HINSTANCE instance, LPCWSTR path) {
  if (!path || !*path) return kDirectoryTreeMade;
  const std::u16string p(path);
  // The separators before which no folder is made: a UNC path's leading
  // pair and the two after its server and share, a leading separator, the
  // separator after a drive.
  size_t from = 1;
  int skip = 0;
  if (p.size() >= 2 && IsSeparator(p[0]) && IsSeparator(p[1])) {
    from = 2;
    skip = 2;
  } else if (p.size() >= 2 && p[1] == u':') {
    from = 2;
    skip = p.size() > 2 && IsSeparator(p[2]) ? 1 : 0;
  }
  // For "\\srv\share\dir\sub" the separators at 5 and 11 use up the skips, 15 makes
  // "\\srv\share\dir", and the whole path is made after the loop.
  for (size_t i = from; i < p.size(); ++i) {
    if (!IsSeparator(p[i])) continue;
    if (skip > 0) {
      --skip;
      continue;
    }
    const WORD status = CreateOneDirectory(instance, p.substr(0, i).c_str());
    if (status != kDirectoryTreeMade) return status;
  }
  // A UNC path that names no more than a server and its share has no
  // folder to make.
  if (skip > 0 && from == 2 && IsSeparator(p[0])) return kDirectoryTreeMade;
  if (!IsSeparator(p.back())) return CreateOneDirectory(instance, p.c_str());
  return kDirectoryTreeMade;
}

}  // namespace render
