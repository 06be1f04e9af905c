/*
 * Finds form files on disk, sends a form into the PCL XL output as a stream and executes it on
 * pages, and starts the pages themselves. A form name from the settings is turned into a checked
 * path below the form folder, measured, then downloaded. A page start is either emitted at once or
 * kept as a spool record, which a later replay turns into a real page start. Booklets leave the
 * overlay to that replay. The same path building serves storing a form, where a printer channel is
 * switched to file output.
 */
#include "render/pclxl/form_overlay.h"

#include <algorithm>
#include <string>

#include "compat/fileapi.h"
#include "compat/kernel.h"
#include "compat/memory.h"
#include "compat/resource.h"
#include "render/entry/ddm_settings.h"
#include "render/entry/host_process.h"
#include "render/entry/render_pdev.h"
#include "render/job/job_controller.h"
#include "render/job/job_output_start.h"
#include "render/job/work_files.h"
#include "render/pclxl/output_channel.h"
#include "render/pclxl/page_store.h"
#include "render/pclxl/page_start.h"
#include "render/pclxl/stream_encoder.h"

namespace render {
namespace {

// Read-only and without sharing; never made when it is not there.
HANDLE OpenExistingForReading(LPCWSTR path) {
  return CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

constexpr size_t kFormPathChars = 260;
constexpr size_t kFormNameChars = 138;  // folder and name before completion
constexpr DWORD kFormReadPiece = 2048;

// Folds only a to z; other letters, accented ones included, must match exactly.
WCHAR Upper(WCHAR c) { return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - u'a' + u'A') : c; }

bool StartsWithNoCase(const std::u16string& text, const std::u16string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Upper(text[i]) != Upper(prefix[i])) return false;
  return true;
}

// A name without separators, drive or parent that names a file.
bool IsBaseName(const std::u16string& name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  return name.find_first_of(u"\\/:") == std::u16string::npos;
}

// `relative` (below a folder): base names separated by single backslashes.
bool IsPlainRelativePath(const std::u16string& relative) {
  size_t start = 0;
  for (;;) {
    const size_t end = relative.find(u'\\', start);
    // For "a\b" the parts are "a" and "b". A leading, doubled or trailing backslash gives an empty
    // part, which IsBaseName refuses, as it does "..".
    if (!IsBaseName(relative.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start)))
      return false;
    if (end == std::u16string::npos) return true;
    start = end + 1;
  }
}

std::u16string DdmText(RenderPdev* pdev, WORD id) {
  const auto* text = reinterpret_cast<const WCHAR*>(GetDdmValueTyped(pdev, id, 6));
  if (!text) return {};
  std::u16string out;
  // Copies up to 261 characters, one more than a path may have, so an overlong text still fails
  // the later length checks instead of passing as a shortened name.
  for (size_t i = 0; text[i] && i <= kFormPathChars; ++i) out += text[i];
  return out;
}

std::u16string FormFolder(RenderPdev* pdev) {
  WCHAR* folder = GetFormFolderPath(pdev);
  if (!folder) return {};
  std::u16string out(folder);
  // The returned block belongs to this function, so it is freed once its text has been copied.
  // Callers see an empty string when there is no folder.
  GlobalFree(folder);
  return out;
}

std::u16string FormExtension(RenderPdev* pdev) {
  WCHAR extension[4] = {};
  const HINSTANCE module = pdev->Output ? pdev->Output->instance : nullptr;
  // The buffer has room for three characters and the terminator. The text carries no dot;
  // MakeFormPath puts one in.
  const int n = LoadStringW(module, kFormExtensionString, extension, 4);
  if (n <= 0) return {};
  return std::u16string(extension, n < 3 ? static_cast<size_t>(n) : 3);
}

WCHAR* NewPathBuffer(const std::u16string& path) {
  if (path.size() > kFormPathChars) return nullptr;
  // GPTR zero-fills the block, so even a path of 260 characters ends with a terminator. The block
  // passes to the caller, who releases it with GlobalFree.
  auto* buffer = static_cast<WCHAR*>(GlobalAlloc(GPTR, (kFormPathChars + 1) * sizeof(WCHAR)));
  if (!buffer) return nullptr;
  for (size_t i = 0; i < path.size(); ++i) buffer[i] = path[i];
  return buffer;
}

// The bytes of the file at `path`, read through in 2048-byte pieces; 0 when
// it cannot be opened.
DWORD MeasureFile(const WCHAR* path) {
  HANDLE file = OpenExistingForReading(path);
  if (file == INVALID_HANDLE_VALUE) return 0;
  BYTE piece[kFormReadPiece];
  DWORD total = 0, read = 0;
  while (ReadWorkFile(file, piece, sizeof piece, &read) && read > 0) total += read;
  // The file is opened without sharing, so it must be closed here before DownloadForm can open it
  // again.
  CloseHandle(file);
  return total;
}

// BeginStream, one ReadStream of `size` bytes with the file's contents,
// EndStream. Exactly `size` bytes follow the data length, so a file that
// changed since it was measured still gives a well-formed stream: one that
// grew is cut, one that shrank is filled up with zeros.
int DownloadForm(RenderPdev* pdev, const WCHAR* path, DWORD size) {
  HANDLE file = OpenExistingForReading(path);
  if (file == INVALID_HANDLE_VALUE) return -1;
  // The chain stops at the first operator that fails, and no file data is then written.
  int result = EmitBeginStream(pdev) || EmitReadStream(pdev, size) || EmitDataLength(pdev, size) ? -1 : 0;
  BYTE piece[kFormReadPiece];
  DWORD left = size;
  while (result == 0 && left > 0) {
    DWORD read = 0;
    // A size of 5000 is sent as pieces of 2048, 2048 and 904 bytes.
    const DWORD want = left < kFormReadPiece ? left : kFormReadPiece;
    if (!ReadWorkFile(file, piece, want, &read) || read == 0) {
      read = want;
      std::fill(piece, piece + want, BYTE{0});
    }
    if (WriteStreamBytes(pdev->Output, read, piece) < 0) result = -1;
    // Counts what was really written: after a short read the loop asks for the rest, so the total
    // still comes to `size`.
    left -= read;
  }
  CloseHandle(file);
  if (result == 0) result = EmitByte(pdev, kOpEndStream);
  return result;
}

constexpr DWORD kOutputStoreEndPage = 0x0008;  // a stored page records its end

// The page start a stored page keeps in the spool.
struct PageStartRecord {
  BYTE colourCode;
  BYTE mediaSource;  // kNoMediaSource: none
  BYTE mediaSize;
  // Fills the fourth byte, so that the floats start at offset 4 without hidden padding.
  BYTE zero;
  float customSize[2];
  PaperLayout paper;
  int16_t formValue;
  int16_t zero2;
  DWORD customPaperPage;
};
// The writer stores sizeof record bytes and the replay accepts only kPageStartRecordBytes, so the
// two must stay equal.
static_assert(sizeof(PageStartRecord) == kPageStartRecordBytes);
constexpr BYTE kNoMediaSource = 0xFF;

int ExecuteOverlay(RenderPdev* pdev) {
  // The push and pop keep graphics state changes made by the form away from the page's own
  // content.
  return EmitByte(pdev, kOpPushGS) || EmitExecStream(pdev) || EmitByte(pdev, kOpPopGS) ? -1 : 0;
}

}  // namespace

// Accepts a bare name or a full path below the form folder, and appends the extension even if the
// name already has one. With folder "C:\forms\", name "logo" and extension "abc" the result is
// "C:\forms\logo.abc". The caller frees the result.
WCHAR* MakeFormPath(const WCHAR* name, RenderPdev* pdev) {
  if (!name || !*name || !pdev) return nullptr;
  const std::u16string given(name);
  const std::u16string folder = FormFolder(pdev);
  if (folder.empty()) return nullptr;
  std::u16string path;
  if (given.find_first_of(u"\\/:") != std::u16string::npos) {
    // Only a path inside the form folder is taken as it stands.
    if (!StartsWithNoCase(given, folder) || !IsPlainRelativePath(given.substr(folder.size()))) return nullptr;
    path = given;
  } else {
    if (!IsBaseName(given)) return nullptr;
    // No separator is added, so this relies on the folder text ending in a backslash.
    path = folder;
    path += given;
  }
  const std::u16string extension = FormExtension(pdev);
  if (!extension.empty()) {
    path += u'.';
    path += extension;
  }
  return NewPathBuffer(path);
}

// A folder from the settings makes the name a path, which MakeFormPath accepts only below the form
// folder; without one the bare name is placed in that folder. Null means no usable path.
WCHAR* FormFilePath(RenderPdev* pdev, WORD nameId) {
  if (!pdev) return nullptr;
  const std::u16string name = DdmText(pdev, nameId);
  if (!IsBaseName(name)) return nullptr;
  std::u16string folder = DdmText(pdev, kDdmFormFolder);
  std::u16string composed = name;
  if (!folder.empty()) {
    if (folder.back() != u'\\') folder += u'\\';
    composed = folder + name;
  }
  if (composed.size() > kFormNameChars) return nullptr;
  return MakeFormPath(composed.c_str(), pdev);
}

// Results are combined with OR, so a failed step makes the return value nonzero while the later
// steps still run. A form that cannot be opened or is empty is no error: the page just gets no
// overlay.
int DownloadFormMacro(RenderPdev* pdev, BYTE colourCode, int mediaSource, int mediaSize, const float customSize[2]) {
  if (!pdev || !(pdev->JobPage.jobState & kJobOutputStarted) || !customSize) return -1;
  const JobSettings& settings = pdev->JobSettings;
  const DWORD outputMode = pdev->JobPage.outputMode;
  int result = 0;
  DWORD formSize = 0;
  if (settings.formOverlayOn) {
    WCHAR* path = FormFilePath(pdev, kDdmOverlayFormName);
    if (!path) {
      result = -1;
    } else {
      WCHAR shortPath[MAX_PATH] = {};
      const DWORD n = GetShortPathNameW(path, shortPath, MAX_PATH);
      // GetShortPathNameW returns 0 on failure and the needed size when the buffer is too small;
      // the long path is used in both cases.
      const WCHAR* form = n > 0 && n < MAX_PATH ? shortPath : path;
      formSize = MeasureFile(form);
      // The form is downloaded only while the physical page index is 0, and later pages execute
      // the stream already sent. It is still measured for each page, because formSize also decides
      // whether the overlay runs.
      if (!settings.booklet && pdev->JobPage.physicalPageIndex == 0 && formSize != 0)
        result |= DownloadForm(pdev, form, formSize);
      GlobalFree(path);
    }
  }
  constexpr DWORD kRecordedPageStart = kOutputStoredPages | kOutputPageStored | kOutputStorePageStart;
  // All three bits must be set; with any one missing the page start is emitted directly.
  if ((outputMode & kRecordedPageStart) == kRecordedPageStart) {
    // A stored page keeps its page start as a spool record, replayed with
    // the sheet's colour when the page is sent.
    if (!settings.noJobFraming) {
      PageStartRecord record{};
      record.colourCode = colourCode;
      record.mediaSource = static_cast<BYTE>(mediaSource < 0 ? kNoMediaSource : mediaSource);
      record.mediaSize = static_cast<BYTE>(mediaSize);
      record.customSize[0] = customSize[0];
      record.customSize[1] = customSize[1];
      record.paper = pdev->PageLayout.mediaPaper;
      record.formValue = pdev->JobPage.formValue;
      record.customPaperPage = pdev->JobPage.customPaperPage;
      // Bytes still buffered belong before the record, so they are flushed first to keep the spool
      // in order.
      if (FlushStreamBuffer(pdev->Output) < 0 && pdev->Output && pdev->Output->fill != 0) result = -1;
      result |= WriteSpoolMarker(pdev->Output, kSpoolRecordPageStart, sizeof record, &record);
    }
    // The page's own state, popped where its end is recorded: a page
    // whose end is not recorded ends with a plain EndPage and pushes
    // nothing.
    if (outputMode & kOutputStoreEndPage) result |= EmitByte(pdev, kOpPushGS);
  } else if (!settings.noJobFraming) {
    result |= EmitPageStart(pdev, colourCode, mediaSource, mediaSize, customSize);
  }
  // Runs after the page start, so the form lies beneath what the page draws next. For a stored
  // page these bytes follow the record and come out after the replayed page start.
  if (settings.formOverlayOn && !settings.booklet && !(outputMode & kOutputSeparatorSheet) && formSize != 0)
    result |= ExecuteOverlay(pdev);
  return result;
}

int ReplayPageStart(RenderPdev* pdev, PclXlOutputChannel* channel, const SpoolRecordHeader* header, bool withOutput,
                    BYTE colourCode, int mediaSource) {
  if (!pdev || !channel || !header || header->length != kPageStartRecordBytes) return -1;
  PageStartRecord record{};
  // The payload is read even when nothing is to be output, so that the channel moves past the
  // record.
  if (ReadSpoolPayload(channel, kPageStartRecordBytes, &record) != 0) return -1;
  if (!withOutput) return 0;
  const JobSettings& settings = pdev->JobSettings;
  int result = 0;
  DWORD formSize = 0;
  const bool bookletOverlay = settings.booklet && settings.formOverlayOn;
  if (bookletOverlay) {
    // A booklet sends its sheets out of order: every sheet downloads the form.
    WCHAR* path = FormFilePath(pdev, kDdmOverlayFormName);
    if (!path) {
      result = -1;
    } else {
      WCHAR shortPath[MAX_PATH] = {};
      const DWORD n = GetShortPathNameW(path, shortPath, MAX_PATH);
      const WCHAR* form = n > 0 && n < MAX_PATH ? shortPath : path;
      formSize = MeasureFile(form);
      if (formSize != 0) result |= DownloadForm(pdev, form, formSize);
      GlobalFree(path);
    }
  }
  // Puts back the layout values recorded with the page, since pages handled in between may have
  // changed them, before the page start is emitted.
  pdev->PageLayout.mediaPaper = record.paper;
  pdev->JobPage.formValue = record.formValue;
  pdev->JobPage.customPaperPage = record.customPaperPage;
  if (!settings.noJobFraming) {
    // The caller's source wins if it is not negative, then the recorded one. With -1 passed in, a
    // recorded 4 gives 4 and a recorded 0xFF gives -1.
    const int source = mediaSource >= 0 ? mediaSource : record.mediaSource == kNoMediaSource ? -1 : record.mediaSource;
    result |= EmitPageStart(pdev, colourCode, source, record.mediaSize, record.customSize);
  }
  if (bookletOverlay && formSize != 0) result |= ExecuteOverlay(pdev);
  return result;
}

// Returns 0 both when the channel now writes to the form file and when it was left as it was.
int PrepareFormStorePath(RenderPdev* pdev) {
  if (!pdev || !pdev->Output) return -1;
  WCHAR* path = FormFilePath(pdev, kDdmStoredFormName);
  if (!path) return -1;
  std::u16string full(path);
  GlobalFree(path);
  const size_t slash = full.rfind(u'\\');
  if (slash == std::u16string::npos) return -1;
  const std::u16string folder = full.substr(0, slash), file = full.substr(slash + 1);
  // The folder has to exist before its short name can be asked for below.
  const WORD status = CreateDirectoryTree(pdev->Output->instance, folder.c_str());
  // This status ends the work with success, without opening a file or changing the channel.
  if (status == kDirectoryTreeUserConfirmed) return 0;
  if (status != kDirectoryTreeMade) return -1;
  WCHAR shortFolder[MAX_PATH] = {};
  const DWORD n = GetShortPathNameW(folder.c_str(), shortFolder, MAX_PATH);
  // Only the folder is shortened, as the form file itself may not exist yet and would then have no
  // short name.
  std::u16string target = n > 0 && n < MAX_PATH ? std::u16string(shortFolder) : folder;
  target += u'\\';
  target += file;
  if (target.size() > kFormPathChars) return -1;
  PclXlOutputChannel* channel = pdev->Output;
  channel->messageId = kFormFileWriteFailureString;
  // A channel that is not in printer mode keeps its current target.
  if (channel->mode != kOutputPrinter) return 0;
  const int opened = OpenOutputFileChannel(channel, target.c_str());
  if (opened != 0) return -1;
  // The mode changes only after the file has been opened, so a failed open leaves this switch
  // undone.
  return SetOutputMode(channel, kOutputFile);
}

}  // namespace render
