/*
 * Reads a job's fax settings and send list, then emits the extra fax page and, where the settings
 * ask for it, the stored job once per destination. HandleFaxSendListEscape fills JobControl.Fax
 * and JobResources.FaxSendList. EmitFaxJobPerDestination later walks that list, building a record
 * per destination and passing it to EmitFaxDestinationPage before the stored pages are replayed.
 * Both parts share state through the RenderPdev, so settings and list must be fetched before
 * output starts. Results are 0 or -1 joined with |=, so one failed step marks the whole call as
 * failed.
 */
#include "render/job/fax_job.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "compat/codepage.h"
#include "compat/fileapi.h"
#include "compat/memory.h"
#include "compat/spooler.h"
#include "render/entry/ddm_settings.h"
#include "render/entry/device_data_query.h"
#include "render/entry/device_data_records.h"
#include "render/entry/host_process.h"
#include "render/entry/render_pdev.h"
#include "render/job/job_controller.h"
#include "render/job/job_info_comment.h"
#include "render/job/job_output_start.h"
#include "render/job/page_control.h"
#include "render/job/page_replay.h"
#include "render/pclxl/device_resource.h"
#include "render/pclxl/fax_text_records.h"
#include "render/pclxl/form_overlay.h"
#include "render/pclxl/output_channel.h"
#include "render/pclxl/page_store.h"
#include "render/pclxl/stream_header.h"

namespace render {
namespace {

constexpr WORD kDdmFaxDataFile = 375;
constexpr WORD kDdmFaxPageOn = 376;
constexpr WORD kDdmFaxPageKind = 377;
constexpr WORD kDdmFaxOneJobForAll = 379;
constexpr WORD kDdmFaxDestinationCount = 380;
constexpr WORD kDdmFaxCoverOnly = 381;
constexpr WORD kDdmFax1800 = 1800;

constexpr WORD kPaperRecordKind = 10;
constexpr WORD kA4PaperId = 9;  // the DEVMODE code of A4
constexpr int16_t kFaxPageResolution = 600;
constexpr int16_t kFaxMediaSource = 7;

// A 16-bit setting; 0 when it has no value.
WORD QueryWord(RenderPdev* pdev, WORD id) {
  // The no-value marker is compared at full width, before the cast to WORD could make it look like
  // an ordinary setting. Callers cannot tell a missing setting from a stored 0.
  const uintptr_t value = QueryDdmValue(pdev, id, kDdmUInt16, 2);
  return value == kDdmNoValue ? 0 : static_cast<WORD>(value);
}

// A text setting (its UTF-16 text); null when it has none.
const WCHAR* QueryText(RenderPdev* pdev, WORD id) {
  // The setting's value is itself the address of the text, which is why it is asked for with the
  // size of a pointer.
  const uintptr_t value = QueryDdmValue(pdev, id, kDdmText, sizeof(uintptr_t));
  if (value == kDdmNoValue || value == 0) return nullptr;
  return reinterpret_cast<const WCHAR*>(value);
}

// Reads byte by byte, so p needs no alignment: the bytes 34 12 give 0x1234.
WORD Le16(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }
void PutLe16(BYTE* p, WORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}

// Copies the UTF-16 text at `from` (at most `fromBytes`) into the field of
// `toBytes` at `to`, cut so that it ends with a NUL inside the field.
void CopyTextField(BYTE* to, size_t toBytes, const BYTE* from, size_t fromBytes) {
  // Clearing the whole field first supplies the closing NUL and leaves no old bytes behind a short
  // text.
  std::memset(to, 0, toBytes);
  const size_t room = toBytes / 2;  // units, the NUL among them
  const size_t available = fromBytes / 2;
  // The last unit is never written: a field of 8 bytes has room for 4 units and takes at most 3
  // characters.
  for (size_t i = 0; i + 1 < room && i < available; ++i) {
    const WORD c = Le16(from + 2 * i);
    if (c == 0) break;
    PutLe16(to + 2 * i, c);
  }
}

bool Aborted(const RenderPdev* pdev) { return (pdev->JobPage.jobState & kJobAborted) != 0; }

// Clears pointer and size together, so a second call does nothing and GetFaxDestination refuses
// lookups until a new list is stored.
void FreeSendList(RenderPdev* pdev) {
  RenderJobResources& r = pdev->JobResources;
  if (r.FaxSendList) GlobalFree(r.FaxSendList);
  r.FaxSendList = nullptr;
  r.FaxSendListSize = 0;
}

// The size test comes first so that the header can be read at all. The entry count is not compared
// with the size here; GetFaxDestination does that for each lookup.
bool IsSendList(const BYTE* list, DWORD size) {
  if (!list || size < kFaxSendListHeaderBytes) return false;
  for (size_t i = 0; i < std::size(kFaxSendListSignature); ++i)
    if (Le16(list + 2 * i) != kFaxSendListSignature[i]) return false;
  return true;
}

// The job-information comment's page entries start again: each
// destination's job counts its own pages.
void RestartJobInfoPages(RenderPdev* pdev) {
  KpJobInfoComment* comment = pdev->JobResources.JobInfoComment;
  if (!comment) return;
  // The new list is made before the old one is freed, so when it cannot be made the comment keeps
  // a usable list.
  JobInfoPageList* fresh = NewJobInfoPageList();
  if (!fresh) return;
  FreeJobInfoPageList(comment->pages);
  comment->pages = fresh;
}

// A further RAW job is ended and closed; the job's own handle only leaves
// the channel. `raw` is the further job's handle (null for the job's own),
// kept here because an abort takes it out of the channel.
int CloseDestination(RenderPdev* pdev, HANDLE raw) {
  PclXlOutputChannel* channel = pdev->Output;
  // For the job's own handle, a channel that has already lost its printer counts as a failure, so
  // an abort shows in the result.
  if (!raw) return channel && channel->printer ? CloseOutputChannel(channel) : -1;
  if (channel && channel->printer == raw) return CloseDestinationRawJob(pdev);
  // The channel let go of it (an abort closed the channel): it is ended
  // here, all three calls whatever each gives.
  const BOOL page = EndPagePrinter(raw);
  const BOOL doc = EndDocPrinter(raw);
  const BOOL closed = ClosePrinter(raw);
  return page && doc && closed ? 0 : -1;
}

// The path of the file DDM 375 names when it lies directly in the user's
// temporary folder; empty otherwise.
std::u16string FaxDataFilePath(const std::u16string& name) {
  WCHAR folder[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  // GetTempPathW gives the length without the NUL on success, but the size it needs when the
  // buffer is too small. A value above MAX_PATH therefore means the folder text was not filled in.
  if (length == 0 || length > MAX_PATH) return {};
  std::u16string temp(folder, length);
  if (temp.back() != u'\\') temp += u'\\';
  const size_t slash = name.find_last_of(u"\\/");
  const std::u16string base = slash == std::u16string::npos ? name : name.substr(slash + 1);
  // A bare name must be a plain file name. A colon would make it relative to a drive or name a
  // stream inside a file, and the dot names are folders.
  if (base.empty() || base == u"." || base == u".." || base.find(u':') != std::u16string::npos) return {};
  if (slash != std::u16string::npos) {
    // A path: its folder must be the temporary folder itself.
    const std::u16string dir = name.substr(0, slash + 1);
    if (name[slash] != u'\\' || dir.size() != temp.size() ||
        CompareStringOrdinal(dir.c_str(), static_cast<int>(dir.size()), temp.c_str(), static_cast<int>(temp.size()),
                             TRUE) != CSTR_EQUAL)
      return {};
  }
  return temp + base;
}

}  // namespace

int FetchFaxSettings(RenderPdev* pdev) {
  if (!pdev) return -1;
  FaxSettings& fax = pdev->JobControl.Fax;
  fax.faxCoverOnly = QueryWord(pdev, kDdmFaxCoverOnly) == 1 ? 1 : 0;
  fax.faxPageOn = QueryWord(pdev, kDdmFaxPageOn) == 1 ? 1 : 0;
  // 0 means no fax page. With the page on, a setting of 0 or a missing one gives kind 1, and any
  // other value gives kind 2; EmitFaxDestinationPage picks the paper and the extra records by this
  // kind.
  fax.faxPageKind = !fax.faxPageOn ? 0 : QueryWord(pdev, kDdmFaxPageKind) != 0 ? 2 : 1;
  fax.faxDestinationCount = QueryWord(pdev, kDdmFaxDestinationCount);
  // Separate jobs need more than one destination, the fax page on and no cover-only job. A missing
  // 379 reads as 0 and so also allows them: three destinations with the page on and no value for
  // 379 give 1.
  fax.faxJobPerDestination = QueryWord(pdev, kDdmFaxOneJobForAll) == 0 && fax.faxDestinationCount > 1 &&
                                     fax.faxPageOn && !fax.faxCoverOnly
                                 ? 1
                                 : 0;
  fax.faxDdm1800On = QueryWord(pdev, kDdmFax1800) == 1 ? 1 : 0;
  pdev->JobControl.FaxMode = fax.faxCoverOnly ? 1 : 0;
  return 0;
}

int HandleFaxSendListEscape(RenderPdev* pdev, DWORD length, const BYTE* data) {
  if (!pdev) return -1;
  // Outside direct fax the escape is accepted and ignored, leaving settings and list as they were.
  if (!pdev->JobControl.DirectFax) return 0;
  int result = FetchFaxSettings(pdev);
  FreeSendList(pdev);
  result |= FetchFaxSendList(pdev, length, data);
  return result;
}

int FetchFaxSendList(RenderPdev* pdev, DWORD length, const BYTE* data) {
  if (!pdev) return -1;
  // The old list goes before the new one is checked, so a failed fetch leaves the job with no list
  // rather than that of an earlier call.
  FreeSendList(pdev);
  BYTE* list = nullptr;
  DWORD size = 0;
  if (data) {
    if (length == 0) return -1;
    // GPTR gives fixed memory, so the result serves as a pointer and can go straight to
    // GlobalFree.
    list = static_cast<BYTE*>(GlobalAlloc(GPTR, length));
    if (!list) return -1;
    std::memcpy(list, data, length);
    size = length;
  } else {
    // Without data from the caller the list is asked of the printer itself, which needs an open
    // output channel.
    HANDLE printer = pdev->Output ? pdev->Output->printer : nullptr;
    if (!printer || !GetFaxSendListValues(printer, &list, &size)) return -1;
  }
  if (!IsSendList(list, size)) {
    GlobalFree(list);
    return -1;
  }
  // From here the block belongs to JobResources and is released by FreeSendList.
  pdev->JobResources.FaxSendList = list;
  pdev->JobResources.FaxSendListSize = size;
  return 0;
}

int GetFaxDestination(RenderPdev* pdev, int index, BYTE* record) {
  if (!pdev || !record) return -1;
  const BYTE* list = pdev->JobResources.FaxSendList;
  const DWORD size = pdev->JobResources.FaxSendListSize;
  if (!list || size < kFaxSendListHeaderBytes || index < 0) return -1;
  // Worked out in 64 bits so that a large index cannot wrap round and pass the size test below.
  // Negative indexes are already turned away, so the cast keeps the value.
  const uint64_t entry = kFaxSendListHeaderBytes + uint64_t{kFaxDestinationEntryBytes} * static_cast<uint64_t>(index);
  // The header's count, and the entries the list really holds.
  if (static_cast<DWORD>(index) >= Le16(list + kFaxSendListCountOffset) || entry + kFaxDestinationEntryBytes > size)
    return -1;
  // The record is the destination's entry followed by the sender and note texts, which come from
  // the list's header and are therefore the same for each destination. On a refused index the
  // record is left untouched.
  std::memset(record, 0, kFaxDestinationRecordBytes);
  std::memcpy(record, list + entry, kFaxDestinationEntryBytes);
  // Field sizes are the distances between neighbouring offsets, so moving one offset also resizes
  // the field before it.
  CopyTextField(record + kFaxRecordSenderText, kFaxRecordNoteText - kFaxRecordSenderText,
                list + kFaxSendListSenderOffset, kFaxSendListNoteOffset - kFaxSendListSenderOffset);
  CopyTextField(record + kFaxRecordNoteText, kFaxDestinationRecordBytes - kFaxRecordNoteText,
                list + kFaxSendListNoteOffset, kFaxSendListHeaderBytes - kFaxSendListNoteOffset);
  return 0;
}

int ReadJobDdmBlock(RenderPdev* pdev, BYTE* block) {
  if (!pdev || !block) return -1;
  std::memset(block, 0, kFaxDdmBlockBytes);
  // Relies on the count stored by FetchFaxSettings. With one destination or none, the field for
  // 379 keeps the 0 from the memset whatever the setting says.
  const bool several = pdev->JobControl.Fax.faxDestinationCount > 1;
  for (const FaxDdmBlockField& field : kFaxDdmBlockFields) {
    BYTE* at = block + field.offset;
    if (!field.text) {
      if (field.id == kDdmFaxOneJobForAll && !several) continue;
      PutLe16(at, QueryWord(pdev, field.id));
      continue;
    }
    // Unlike CopyTextField this keeps no place for the NUL: a field of 8 bytes can hold 4
    // characters and no terminator, so its reader must stop at the field's size.
    const WCHAR* text = QueryText(pdev, field.id);
    // As many units as the field holds; the NUL too when it fits.
    for (size_t i = 0; text && (i + 1) * 2 <= field.size; ++i) {
      PutLe16(at + 2 * i, text[i]);
      if (text[i] == 0) break;
    }
  }
  return 0;
}

int FillPaperSizeRecord(RenderPdev* pdev, PaperLayout* paper, int* mediaCode, float* size) {
  if (!pdev || !paper) return -1;
  DeviceDataRecord* loaded = nullptr;
  if (LoadDeviceDataRecordById(0, pdev->DddFile, pdev->CddFile, kPaperRecordKind, kA4PaperId, &loaded) !=
      kDeviceDataOk)
    return -1;
  DeviceDataRecordPtr<> owned(loaded);
  const auto* record = DeviceDataRecordAs<DeviceDataPaperRecord>(loaded);
  const DeviceDataPair* first = nullptr;
  const DeviceDataPair* second = nullptr;
  if (!record || GetPaperRecordTables(record, &first, &second) != kDeviceDataOk || !first || !second) return -1;
  // fitsDevice does not come from the paper record, so it is carried over the reset. All failures
  // return before this point and leave the caller's layout unchanged.
  const int32_t fits = paper->fitsDevice;
  *paper = PaperLayout{};
  paper->fitsDevice = fits;
  paper->paperCode = kA4PaperId;
  paper->width = static_cast<int16_t>(record->size.pair1.a);
  paper->height = static_cast<int16_t>(record->size.pair1.b);
  paper->printableWidth = static_cast<int16_t>(record->size.pair2.a);
  paper->printableHeight = static_cast<int16_t>(record->size.pair2.b);
  // Centres the printable area, rounding half units up: a difference of 160 gives 80, one of 161
  // gives 81.
  paper->offsetX = static_cast<int16_t>((paper->width - paper->printableWidth + 1) / 2);
  paper->offsetY = static_cast<int16_t>((paper->height - paper->printableHeight + 1) / 2);
  // The margins come crosswise from the two pairs: the first holds left and bottom, the second
  // right and top.
  paper->marginLeft = static_cast<int16_t>(first->a);
  paper->marginRight = static_cast<int16_t>(second->a);
  paper->marginTop = static_cast<int16_t>(second->b);
  paper->marginBottom = static_cast<int16_t>(first->b);
  // Both are filled only when both are wanted; the call for the form paper passes null for each.
  if (mediaCode && size) {
    *mediaCode = static_cast<BYTE>(record->s);
    size[0] = size[1] = 0;
  }
  return 0;
}

int EmitFaxDestinationPage(RenderPdev* pdev, const BYTE* record) {
  if (!pdev) return -1;
  JobPageFlags& job = pdev->JobPage;
  const FaxSettings& fax = pdev->JobControl.Fax;
  // A missing record does not return at once, because the end of the function must still abort the
  // job's output.
  int result = record ? 0 : -1;

  // The fax page's layout is built in a copy, so the job's own layout stays in force until the
  // page is placed.
  PageLayoutState faxLayout = pdev->PageLayout;
  if (result == 0) result |= FillPaperSizeRecord(pdev, &faxLayout.formPaper, nullptr, nullptr);
  job.jobState |= kJobPhysicalPageOpen;
  faxLayout.landscape = 0;
  faxLayout.duplexBinding = 0;
  faxLayout.edgeCode = 0;
  faxLayout.zoomOn = 0;
  faxLayout.outputSizeMode = 0;
  faxLayout.nupSheetRotated = 0;
  faxLayout.nupBaseLandscape = 0;
  faxLayout.nupLandscape = 0;
  faxLayout.nupOrder = 0;
  faxLayout.imageOffsetMode = 0;
  faxLayout.imageOffsetX = 0;
  faxLayout.imageOffsetY = 0;
  faxLayout.nupCount = 1;
  faxLayout.nupColumns = 1;
  faxLayout.nupRows = 1;
  faxLayout.resolutionX = kFaxPageResolution;
  faxLayout.resolutionY = kFaxPageResolution;
  int mediaCode = 0;
  float mediaSize[2] = {0, 0};
  if (result == 0) {
    // Cover-only jobs and pages of kind 2 use A4 as the medium too. With a job per destination the
    // medium is the one kept in JobControl; otherwise it is read from the current job.
    if (fax.faxCoverOnly || fax.faxPageKind == 2) {
      result |= FillPaperSizeRecord(pdev, &faxLayout.mediaPaper, &mediaCode, mediaSize);
    } else if (fax.faxJobPerDestination) {
      faxLayout.mediaPaper = pdev->JobControl.FaxPagePaper;
      mediaCode = pdev->JobControl.FaxPageMediaCode;
      mediaSize[0] = pdev->JobControl.FaxPageMediaSize[0];
      mediaSize[1] = pdev->JobControl.FaxPageMediaSize[1];
    } else {
      result |= ReadMediaPaper(pdev, &faxLayout.mediaPaper);
      result |= GetPaperSizeCode(pdev, &faxLayout.mediaPaper, &mediaCode, mediaSize);
    }
  }

  const PageLayoutState saved = pdev->PageLayout;
  if (result == 0) {
    job.pageColourChosen = 2;
    job.pageValue = 1;
    job.mediaSourceOverride = kFaxMediaSource;
    // The form macro and the sheet routing are sent while the job's own layout is still in place;
    // the fax layout takes over only after them.
    result |= DownloadFormMacro(pdev, 1, 0, mediaCode, mediaSize);
    result |= EmitSheetRouting(pdev);
    job.jobState |= kJobLogicalPageOpen;
    result |= LogComment(pdev, kLogStartPage, kLogElapsed);
    if (fax.faxPageKind == 2) result |= WriteDocumentNameRecord(pdev);
    pdev->PageLayout = faxLayout;
    result |= PlaceCurrentLogicalPage(pdev);
    if (fax.faxPageKind == 1) result |= SendDeviceResourceFile(pdev);
    // The page is placed twice: first at 600 for the device resource file, then at the job's own
    // resolution for the settings record. Swapping these steps would put either one on the wrong
    // scale.
    pdev->PageLayout.resolutionX = saved.resolutionX;
    pdev->PageLayout.resolutionY = saved.resolutionY;
    result |= PlaceCurrentLogicalPage(pdev);
    result |= WriteJobSettingsRecord(pdev, record);
    result |= LogComment(pdev, kLogEndLogicalPage, kLogElapsed);
    job.jobState &= ~(kJobLogicalPageOpen | kJobLayoutResetPending);
    result |= EmitEndPage(pdev);
    result |= EndFormStreamPage(pdev);
    result |= LogComment(pdev, kLogEndPhysicalPage, kLogElapsed);
  }
  // Restored on success and failure alike, and before any abort, so later pages never see the fax
  // layout.
  pdev->PageLayout = saved;
  job.jobState &= ~(kJobPhysicalPageOpen | kJobLogicalPageOpen);
  if (result != 0) {
    AbortJobOutput(pdev);
    return -1;
  }
  return 0;
}

int EmitFaxJobPerDestination(RenderPdev* pdev) {
  if (!pdev) return -1;
  auto* record = static_cast<BYTE*>(GlobalAlloc(GPTR, kFaxDestinationRecordBytes));
  if (!record) return -1;
  TransformCacheEntry* entry =
      pdev->JobResources.PageTransforms ? pdev->JobResources.PageTransforms->entry : nullptr;
  // The cached page transform is marked invalid for the length of the loop, and its former state
  // is put back at the end if the cache still exists.
  const int32_t valid = entry ? entry->valid : 0;
  if (entry) entry->valid = 0;
  // A copy, so the loop's count and switches stay fixed while the steps work on the pdev.
  const FaxSettings fax = pdev->JobControl.Fax;
  int result = 0;
  for (int i = 0; i < fax.faxDestinationCount && !Aborted(pdev); ++i) {
    // A destination without its record gets no job: a fax must not go out
    // without where it goes.
    if (fax.faxPageOn && GetFaxDestination(pdev, i, record) != 0) {
      // Only this destination is dropped; the loop goes on with the next and the call still ends
      // in failure.
      result = -1;
      continue;
    }
    HANDLE raw = nullptr;
    // Destination 0 uses the RAW job that is already open. With three destinations, passes 1 and 2
    // each open one more, and raw stays null only in pass 0.
    if (i > 0) {
      if (OpenDestinationRawJob(pdev, pdev->DocumentName) != 0) {
        result = -1;
        continue;
      }
      raw = pdev->Output->printer;
    }
    RestartJobInfoPages(pdev);
    int step = StartJobStream(pdev, i);
    // Each step looks for an abort again, since the one before may have caused it. Closing is not
    // conditional, so a further job's handle is released even then.
    if (fax.faxPageOn && !Aborted(pdev)) step |= EmitFaxDestinationPage(pdev, record);
    if (!Aborted(pdev)) step |= ReplayStoredJob(pdev);
    if (!Aborted(pdev)) step |= EndJobStream(pdev);
    step |= CloseDestination(pdev, raw);
    result |= step;
  }
  // The cache went with the job's resources when the job was aborted.
  entry = pdev->JobResources.PageTransforms ? pdev->JobResources.PageTransforms->entry : nullptr;
  if (entry) entry->valid = valid;
  GlobalFree(record);
  return result;
}

int DeleteFaxDataFile(RenderPdev* pdev) {
  if (!pdev) return -1;
  const WCHAR* value = QueryText(pdev, kDdmFaxDataFile);
  // No file named means nothing to delete, which is success. A name outside the temporary folder
  // gives -1 with nothing deleted, and so does a file that is already gone.
  if (!value || !*value) return 0;
  const std::u16string path = FaxDataFilePath(value);
  if (path.empty()) return -1;
  return DeleteFileW(path.c_str()) ? 0 : -1;
}

}  // namespace render
