/*
 * Drives a print job from the start of the document to its end or abort, and writes the PJL frame
 * and PCL XL session around its pages. PrepareStartDoc derives the settings and creates the
 * channel, StartDocOutput opens the job, and the first EnsurePageStarted starts the output through
 * StartPendingPage and StartJobOutput. Pages go out directly or are stored, and EndDocJob replays
 * the stored ones before it closes the channel. The methods share the bits of JobPage.jobState:
 * kJobOpen admits pages, and kJobAborted refuses them until a new document begins.
 */
#include "render/job/job_controller.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "compat/codepage.h"
#include "compat/fileapi.h"
#include "compat/memory.h"
#include "framework/jobheader/job_attr_writer.h"
#include "render/entry/ddm_settings.h"
#include "render/entry/device_data_query.h"
#include "render/entry/dll_entry.h"
#include "render/entry/model_queries.h"
#include "render/entry/render_pdev.h"
#include "render/job/fax_job.h"
#include "render/job/job_info_comment.h"
#include "render/job/job_output_start.h"
#include "render/job/job_settings.h"
#include "render/job/page_control.h"
#include "render/job/page_replay.h"
#include "render/job/render_escape.h"
#include "render/job/stored_pages.h"
#include "render/job/temp_file_registry.h"
#include "render/job/work_files.h"
#include "render/pclxl/color_engine.h"
#include "render/pclxl/font_substitution.h"
#include "render/pclxl/graphics_state.h"
#include "render/pclxl/image_store.h"
#include "render/pclxl/output_channel.h"
#include "render/pclxl/page_start.h"
#include "render/pclxl/page_store.h"
#include "render/pclxl/stream_encoder.h"
#include "render/pclxl/stream_header.h"

namespace render {
namespace {

constexpr WORD kDdmImageStoreLimit = 330;
constexpr WORD kDdmPrinterTypeTag = 1358;
constexpr WORD kDdmProtocolVersion = 8205;
constexpr size_t kDocumentNameChars = 260;
constexpr DWORD kTrailerPiece = 513;

bool Aborted(const JobPageFlags& job) { return (job.jobState & kJobAborted) != 0; }
bool JobOpen(const JobPageFlags& job) { return (job.jobState & kJobOpen) != 0; }
bool LogicalOpen(const JobPageFlags& job) { return (job.jobState & kJobLogicalPageOpen) != 0; }
bool PhysicalOpen(const JobPageFlags& job) { return (job.jobState & kJobPhysicalPageOpen) != 0; }
bool InStoredMode(const JobPageFlags& job) { return (job.outputMode & kOutputStoredPages) != 0; }
bool PageBeingStored(const JobPageFlags& job) {
  return (job.outputMode & (kOutputStoredPages | kOutputPageStored)) == (kOutputStoredPages | kOutputPageStored);
}

bool IsFaxJob(const RenderPdev* pdev) { return pdev->JobControl.DirectFax != 0; }
bool FaxPerDestination(const RenderPdev* pdev) {
  return IsFaxJob(pdev) && pdev->JobControl.Fax.faxJobPerDestination != 0;
}
bool FaxCoverOnly(const RenderPdev* pdev) { return IsFaxJob(pdev) && pdev->JobControl.Fax.faxCoverOnly != 0; }

// Takes the pointer by reference and clears it, so freeing the same member twice does nothing the
// second time. The clean-up paths here overlap and rely on that.
template <class Block>
void FreeBlock(Block*& block) {
  if (block) GlobalFree(block);
  block = nullptr;
}

int WriteBytes(RenderPdev* pdev, const void* bytes, DWORD length) {
  if (!pdev->Output) return -1;
  return WriteStreamBytes(pdev->Output, length, bytes) < 0 ? -1 : 0;
}

// The bytes of the job file `name` sent to the printer through the channel
// (in printer mode again).
int SendJobFile(PclXlOutputChannel* channel, const WCHAR* name) {
  HANDLE file = CreateFileW(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  BYTE piece[kOutputBufferSize];
  int result = 0;
  DWORD read = 0;
  while (ReadWorkFile(file, piece, sizeof piece, &read) && read > 0)
    if (WriteStreamBytes(channel, read, piece) != static_cast<int>(read)) {
      result = -1;
      break;
    }
  CloseHandle(file);
  // The buffer is flushed even after a failed write, and since the parts are 0 or -1, the OR gives
  // -1 when one of them failed.
  return result | (FlushStreamBuffer(channel) < 0 ? -1 : 0);
}

// The stored job sent at the end of the document (not a form-making job, not
// a fax job sent once per destination). kJobFileFailed when a job kept for
// its job data has no file to go to: nothing is sent.
constexpr int kJobFileFailed = -2;

int ReplayStoredDocument(RenderPdev* pdev) {
  const JobSettings& settings = pdev->JobSettings;
  int result = 0;
  if (settings.storeForJobData) {
    // The whole stored job goes into a temporary file of its own, and from
    // there to the printer.
    auto* name = static_cast<WCHAR*>(GlobalAlloc(GPTR, MAX_PATH * sizeof(WCHAR)));
    // Until the channel has opened the file, the name belongs to this method and is deleted and
    // freed here. Afterwards TempJobFileName owns it, and FreeJobResources deletes the file.
    if (!name || !MakeTempFileName(name) || OpenOutputFileChannel(pdev->Output, name) != 0) {
      if (name) {
        if (name[0]) DeleteFileW(name);
        GlobalFree(name);
      }
      return kJobFileFailed;
    }
    FreeBlock(pdev->JobResources.TempJobFileName);
    pdev->JobResources.TempJobFileName = name;
  }
  // StartJobOutput writes no header for deferred or manual duplex jobs, so the stream starts here,
  // ahead of the stored pages.
  if (settings.deferJobHeader == 1 || settings.manualDuplex == 1 || (pdev->JobPage.passFlags & kPassHeaderOwed))
    result |= StartJobStream(pdev, 0);
  if (settings.storeWholeJob) {
    result |= ReplayStoredJob(pdev);
  } else if (settings.booklet) {
    result |= ReplayBookletIfStored(pdev);
  } else {
    return -1;
  }
  result |= EndJobStream(pdev);
  if (settings.storeForJobData) {
    // Closing the file first gets the whole job into it and turns the channel back to the printer
    // before SendJobFile writes to it.
    result |= CloseOutputFile(pdev->Output);
    const WCHAR* file = pdev->JobResources.TempJobFileName;
    if (file && GetFileAttributesW(file) != INVALID_FILE_ATTRIBUTES && settings.jobDataValue2)
      StoreJobNames(pdev->Owner, &pdev->JobNames);
    result |= file ? SendJobFile(pdev->Output, file) : -1;
  }
  return result;
}

}  // namespace

DWORD GetProtocolVersion(RenderPdev* pdev) {
  if (!pdev) return kPclXlProtocol20;
  DWORD version = static_cast<DWORD>(QueryDdmValue(pdev, kDdmProtocolVersion, 5, 4));
  if (version > kPclXlProtocol21) version = kPclXlProtocol21;
  if (version < kPclXlProtocol20) version = kPclXlProtocol20;
  return version;
}

int PrepareStartDoc(RenderPdev* pdev, HANDLE printer) {
  if (!pdev) return -1;
  pdev->JobSettings = JobSettings{};
  const int derived = DeriveJobSettings(&pdev->JobSettings, pdev, GetProtocolVersion(pdev));
  // Set after the reset and the derivation, so the application's blob has the last word over the
  // settings.
  if (pdev->JobResources.EscapeBlobs.storeWholeJob.data) pdev->JobSettings.storeWholeJob = 1;
  pdev->PageLayout = PageLayoutState{};
  pdev->JobPage = JobPageFlags{};
  if (derived == 0) {
    pdev->PrinterTarget = printer;
    UseShortEquivalenceTable();
    if (IsFaxJob(pdev)) {
      FreeBlock(pdev->JobResources.FaxSendList);
      pdev->JobResources.FaxSendListSize = 0;
    }
  }
  // A channel left from an earlier document of the PDEV goes first.
  FreeOutputChannel(pdev->Output);
  pdev->Output = NewOutputChannel(ModuleHandle());
  if (derived != 0 || !pdev->Output) return -1;
  return ResetOutputChannel(pdev->Output);
}

// Opens the job without writing a page. A failed allocation turns the result to -1 but the
// remaining steps still run, and the job is marked open, which AbortJobOutput needs to free what
// was made.
int StartDocOutput(RenderPdev* pdev, const WCHAR* documentName) {
  if (!pdev) return -1;
  JobPageFlags& job = pdev->JobPage;
  RenderJobResources& resources = pdev->JobResources;
  int result = 0;
  job.jobState &= ~kJobAborted;

  if (resources.PageTransforms) {
    FreeBlock(resources.PageTransforms->entry);
    FreeBlock(resources.PageTransforms);
  }
  auto* cache = static_cast<PageTransformCache*>(GlobalAlloc(GPTR, sizeof(PageTransformCache)));
  auto* entry = static_cast<TransformCacheEntry*>(GlobalAlloc(GPTR, sizeof(TransformCacheEntry)));
  // Cache and entry are kept as a pair or not at all; without them StartPendingPage refuses to
  // start a page.
  if (cache && entry) {
    cache->owner = pdev;
    cache->resetPending = 1;
    cache->resetAll = 1;
    cache->output = pdev->Output;
    entry->valid = 1;
    cache->entry = entry;
    resources.PageTransforms = cache;
  } else {
    FreeBlock(cache);
    FreeBlock(entry);
    result = -1;
  }
  FreeBlock(resources.ColorDetection);
  resources.ColorDetection = static_cast<DWORD*>(GlobalAlloc(GPTR, sizeof(DWORD)));
  if (!resources.ColorDetection) result = -1;
  const WORD limit = static_cast<WORD>(QueryDdmValue(pdev, kDdmImageStoreLimit, 3, 2));
  if (CreateImageStore(pdev, limit) != 0) result = -1;
  if (pdev->JobSettings.trayPaperOn) {
    if (resources.ImageWork) {
      FreeBlock(resources.ImageWork->buffer);
      FreeBlock(resources.ImageWork);
    }
    resources.ImageWork = static_cast<ImageWorkBuffer*>(GlobalAlloc(GPTR, sizeof(ImageWorkBuffer)));
    if (!resources.ImageWork) result = -1;
  }

  // The registry base of the temporary files follows the driver of this
  // document; it is process-wide.
  WCHAR* path = nullptr;
  if (GetDriverRegistryPath(pdev->Printer, &path) == 0 && path && path[0]) SetTempFileRegistryBase(path);
  if (path) GlobalFree(path);

  LogComment(pdev, nullptr, kLogStartTick);
  // Assigned, not ORed, so page bits of an earlier document are dropped.
  job.jobState = kJobOpen;
  job.outputMode = 0;
  job.passFlags = 0;
  job.replayPaper = PaperLayout{};

  // The copy stops at the name's NUL or after 260 characters, so the closing NUL lands at index
  // 260 at most; a null name leaves an empty string.
  size_t n = 0;
  if (documentName)
    for (; n < kDocumentNameChars && documentName[n]; ++n) pdev->DocumentName[n] = documentName[n];
  pdev->DocumentName[n] = 0;
  pdev->OutputFileName[0] = 0;

  if (InitJobInfoComment(pdev) != 0) result = -1;
  BeginJobOutputChannel(pdev, pdev->PrinterTarget);
  return result;
}

// Gives 0 when drawing may go ahead, after starting the output and the page where needed. An
// earlier abort returns -1 without setting kPdevStartFailed.
int EnsurePageStarted(RenderPdev* pdev) {
  if (!pdev) return -1;
  JobPageFlags& job = pdev->JobPage;
  if (Aborted(job)) return -1;
  if (!JobOpen(job)) {
    pdev->PdevFlags |= kPdevStartFailed;
    return -1;
  }
  job.jobState |= kJobPageDrawn;
  // An overlay belongs to the page that is open.
  if (IsOverlayDrawing(pdev)) return 0;
  if (!LogicalOpen(job)) {
    const int started = StartPendingPage(pdev);
    if (started != 0) {
      if (started == -1) pdev->PdevFlags |= kPdevStartFailed;
      return started;
    }
  }
  // Reached with no page for a cover-only fax job: StartPendingPage returns 0 there without
  // opening one, and the drawing is refused without marking a failed start.
  if (!LogicalOpen(job)) return -1;
  if ((job.jobState & kJobPageOpenBits) != kJobPageOpenBits) {
    pdev->PdevFlags |= kPdevStartFailed;
    return -1;
  }
  // A page recorded until its colour is known is sent once it is.
  if (PageBeingStored(job) && (job.outputMode & kOutputStoreKeep) == 0 && job.pageValue != 0 &&
      job.colourList.on == 0)
    FlushFormPage(pdev);
  return 0;
}

// Fails when a logical page is already open, so callers test that first, as EnsurePageStarted
// does. The job output is started once, by the first page.
int StartPendingPage(RenderPdev* pdev) {
  if (!pdev) return -1;
  JobPageFlags& job = pdev->JobPage;
  if (Aborted(job) || !pdev->JobResources.PageTransforms || !JobOpen(job) || LogicalOpen(job)) return -1;
  if (!(pdev->PdevFlags & kPdevOverridesCached)) ResetDdmOverrides(pdev, true);
  if (!(job.jobState & kJobOutputStarted)) {
    StartJobOutput(pdev);
    if (Aborted(job)) return -1;
  }
  if (FaxCoverOnly(pdev)) return 0;
  // The layout comes before the page starts. A physical page may still be open from the logical
  // page before it, as with several pages on a sheet, and is then reused.
  int result = BeginLogicalPageLayout(pdev);
  if (!PhysicalOpen(job)) result |= StartPhysicalPage(pdev);
  result |= StartLogicalPage(pdev);
  if (result != 0) {
    AbortJobOutput(pdev);
    return -1;
  }
  return 0;
}

int StartJobOutput(RenderPdev* pdev) {
  if (!pdev) return -1;
  JobPageFlags& job = pdev->JobPage;
  if (Aborted(job) || !JobOpen(job) || PageBeingStored(job)) return -1;
  // Set before the work so that StartPendingPage does not start the output a second time.
  job.jobState |= kJobOutputStarted;
  int result = PrepareJobOutput(pdev);
  pdev->JobDevmode = pdev->Devmode;
  const JobSettings& settings = pdev->JobSettings;
  if (result == 0) {
    ResetPageGraphics(pdev, true);
    // Neither this job nor the fax job per destination starts its stream here; EndDocJob finishes
    // them through FinishFormStoreJob and EmitFaxJobPerDestination from the stored pages.
    if (settings.noJobFraming) {
      pdev->JobSettings.storeWholeJob = 1;
    } else if (FaxPerDestination(pdev)) {
      RenderJobControl& control = pdev->JobControl;
      result |= ReadMediaPaper(pdev, &control.FaxPagePaper);
      result |= GetPaperSizeCode(pdev, &control.FaxPagePaper, &control.FaxPageMediaCode, control.FaxPageMediaSize);
      pdev->JobSettings.storeWholeJob = 1;
    } else {
      if (!settings.deferJobHeader && !settings.manualDuplex) result |= StartJobStream(pdev, 0);
      if (result == 0 && IsFaxJob(pdev) && pdev->JobControl.Fax.faxPageOn) {
        BYTE* record = static_cast<BYTE*>(GlobalAlloc(GPTR, kFaxDestinationRecordBytes));
        result |= record ? GetFaxDestination(pdev, 0, record) : -1;
        if (result == 0) result |= EmitFaxDestinationPage(pdev, record);
        if (record) GlobalFree(record);
        // A cover-only fax opens no logical page. Counting one makes EndDocJob end the stream
        // instead of treating the job as one with nothing written.
        if (result == 0 && FaxCoverOnly(pdev) && job.logicalPageCount < 0xFFFF) ++job.logicalPageCount;
      }
      if (result == 0 && settings.coverMode == 2 && !settings.storeWholeJob) {
        result |= EmitSeparatorSheet(pdev, settings.coverTray);
        result |= EmitNewSection(pdev, settings.coverTray, 2);
      }
    }
  }
  if (result != 0) {
    AbortJobOutput(pdev);
    return -1;
  }
  return 0;
}

// Closes from the inside out: image, logical page, physical page, then the stream and the channel.
// When a page will not close, it returns -1 and leaves the job open.
int EndDocJob(RenderPdev* pdev) {
  if (!pdev) return -1;
  JobPageFlags& job = pdev->JobPage;
  if (Aborted(job) || !JobOpen(job)) return -1;
  const JobSettings& settings = pdev->JobSettings;
  // An application image still open is closed before anything else is
  // written into its page.
  CloseOpenAppImage(pdev);
  if (LogicalOpen(job)) {
    LogComment(pdev, kLogEndJobWithoutEndPage, kLogElapsed);
    EndLogicalPage(pdev);
    if (LogicalOpen(job)) return -1;
  }
  if (PhysicalOpen(job)) {
    LogComment(pdev, kLogEndJobWithLeftNup, kLogElapsed);
    EndPhysicalPage(pdev);
    if (PhysicalOpen(job)) return -1;
  }
  if (NeedsBlankBackFace(pdev, 1)) SkipDuplexBackFace(pdev, 1);
  ++job.sheetIndex;
  if (job.logicalPageCount != 0) {
    if (InStoredMode(job)) {
      if (settings.noJobFraming) {
        FinishFormStoreJob(pdev);
      } else if (FaxPerDestination(pdev)) {
        EmitFaxJobPerDestination(pdev);
      } else {
        const int replayed = ReplayStoredDocument(pdev);
        if (replayed == kJobFileFailed) {
          DiscardStoredJob(pdev);
          AbortJobOutput(pdev);
          return -1;
        }
        // Nothing can send the stored pages: the job stays open.
        if (replayed == -1 && !settings.storeWholeJob && !settings.booklet) return -1;
      }
      DiscardStoredJob(pdev);
    } else {
      if (settings.interposerFront) {
        ResetPageGraphics(pdev, false);
        if (settings.interposerFrontTray == pdev->PageLayout.paperSource)
          EmitNewSection(pdev, settings.interposerFrontTray, 2);
        EmitSeparatorSheet(pdev, settings.interposerFrontTray);
      }
      EndJobStream(pdev);
    }
    if (IsFaxJob(pdev)) DeleteFaxDataFile(pdev);
    if (pdev->Output && pdev->Output->printer) CloseOutputChannel(pdev->Output);
  } else if (pdev->Output && pdev->Output->printer) {
    // Nothing was written.
    CloseOutputChannel(pdev->Output);
  }
  // Comes after the stream's end, since the trailer still reads JobInfoComment, and after the
  // replay, which reads the temporary job file.
  FreeJobResources(pdev);
  pdev->JobState.AppEscape.overridesApplied = 0;
  job.jobState &= ~(kJobOpen | kJobOutputStarted);
  return 0;
}

// Acts once per job: without kJobOpen, or with kJobAborted already set, it returns -1. The abort
// bit goes in before the clean-up and stays, so later page calls fail until a new document clears
// it.
int AbortJobOutput(RenderPdev* pdev) {
  if (!pdev) return -1;
  DWORD& state = pdev->JobPage.jobState;
  if ((state & kJobAborted) || !(state & kJobOpen)) return -1;
  state |= kJobAborted;
  if (pdev->Output && pdev->Output->printer) CloseOutputChannel(pdev->Output);
  const int result = FreeJobResources(pdev);
  state &= ~(kJobOpen | kJobOutputStarted);
  return result;
}

// Unlike EndDocJob it tests no job state and ends no page or stream. The channel goes before the
// resources, so it is closed by the time FreeJobResources deletes the temporary job file.
int ReleaseJobOutput(RenderPdev* pdev) {
  if (!pdev) return -1;
  pdev->PrinterTarget = nullptr;
  JobPageFlags& job = pdev->JobPage;
  job.jobState = 0;
  job.passFlags = 0;
  job.replayPaper = PaperLayout{};
  job.outputMode = 0;
  // The channel's close, tables, spool and block.
  FreeOutputChannel(pdev->Output);
  pdev->Output = nullptr;
  FreeJobResources(pdev);
  return 0;
}

// Can be called again for the same PDEV, since freed members are null. A second call gives -1
// because ColorDetection is gone, except for a fax job, which gets 0 whatever failed.
int FreeJobResources(RenderPdev* pdev) {
  if (!pdev) return -1;
  RenderJobResources& r = pdev->JobResources;
  int result = 0;
  if (CloseColorEngine(pdev) != 0) result = -1;
  if (r.ColorDetection) {
    FreeBlock(r.ColorDetection);
  } else {
    result = -1;
  }
  FreeImageStore(pdev);
  ReleaseJobInfoComment(pdev);
  if (r.ImageWork) {
    if (r.ImageWork->used && !r.ImageWork->buffer) result = -1;
    FreeBlock(r.ImageWork->buffer);
    FreeBlock(r.ImageWork);
  }
  if (r.PageTransforms) FreeBlock(r.PageTransforms->entry);
  FreeBlock(r.PageTransforms);
  if (IsFaxJob(pdev)) {
    FreeBlock(r.FaxSendList);
    r.FaxSendListSize = 0;
  }
  FreeEscapeBlobs(r.EscapeBlobs);
  pdev->SavedPageLayout = PageLayoutState{};
  if (r.TempJobFileName) {
    // A file still in use is left to a later document's clean-up.
    if (!DeleteFileW(r.TempJobFileName)) RegisterTempFile(r.TempJobFileName);
    FreeBlock(r.TempJobFileName);
  }
  std::memset(pdev->JobControl.FaxJobRecord, 0, sizeof pdev->JobControl.FaxJobRecord);
  pdev->JobControl.FaxJobRecordCount = 0;
  pdev->JobControl.UiPluginPresent = 0;
  return IsFaxJob(pdev) ? 0 : result;
}

// Writes the PJL header, the PCL XL stream header, the session start and then comments, in that
// order, because the printer reads PJL before it enters the PCL XL stream. Without framing just
// the stream header and the KPPT comment remain.
int StartJobStream(RenderPdev* pdev, int index) {
  if (!pdev) return -1;
  const bool framed = !pdev->JobSettings.noJobFraming;
  if (framed && WritePjlFrame(pdev, 1, index) != 0) return -1;
  int result = PclXlStreamHeader(pdev);
  if (result != 0) return result;
  if (framed) {
    if ((result = EmitBeginSession(pdev)) != 0) return result;
    if ((result = JobIdComment(pdev)) != 0) return result;
  }
  if (GetDdmInt(pdev, kDdmPrinterTypeTag) != 0) result = EmitComment(pdev, "KPPT=01");
  return result;
}

int EndJobStream(RenderPdev* pdev) {
  if (!pdev) return -1;
  const bool framed = !pdev->JobSettings.noJobFraming;
  LogComment(pdev, kLogEndJob, kLogElapsed);
  int operators = 0;
  // The bitwise OR runs both calls, so the session is ended even if closing the data source
  // failed.
  if (framed) operators = EmitByte(pdev, kOpCloseDataSource) | EmitByte(pdev, kOpEndSession);
  // Fills the comment before WritePjlFrame prints its lines in the trailer.
  FillJobInfoComment(pdev);
  const int trailer = framed ? WritePjlFrame(pdev, 0) : 0;
  return operators != 0 ? -1 : trailer;
}

int WritePjlFrame(RenderPdev* pdev, int mode, int) {
  if (!pdev) return -1;
  JobPageFlags& job = pdev->JobPage;
  const JobSettings& settings = pdev->JobSettings;
  if (mode == 1) {
    Kppf::JobPageCounts counts{};
    // The sheet count of a combined booklet finishing.
    if (settings.comboBookletFinishing == 1) {
      // Counts in groups of four. With 9 stored pages n is 8: without a cover (8 + 4) >> 2 = 3,
      // times 2 is 6; with a cover (8 + 6) >> 2 = 3, times 2 less 1 is 5.
      const WORD n = static_cast<WORD>(job.storedPageCount - 1);
      counts.bookletPages = settings.firstSheetIsCover ? ((n + 6) >> 2) * 2 - 1 : ((n + 4) >> 2) * 2;
    }
    if (settings.manualDuplex == 1) {
      // A replay with kPassCounting fills replayCount, half of which falls to one side. A count of
      // 10 with 2 collated copies gives 2 * (10 / 2) = 10, and the second side starts at page 11.
      const int copies = settings.driverCollate == 1 ? settings.copies : 1;
      job.replayCount = 0;
      job.passFlags = kPassCounting;
      if (settings.booklet)
        ReplayBookletIfStored(pdev);
      else
        ReplayStoredPages(pdev);
      job.passFlags = 0;
      job.replayCount = static_cast<WORD>(copies * (job.replayCount / 2));
      job.replayPaper = PaperLayout{};
      counts.side2StartPage = static_cast<uint16_t>(job.replayCount + 1);
    }
    int result = 0;
    char* header = nullptr;
    DWORD length = 0;
    if (BuildPjlJobHeader(pdev->Owner, &header, &length, 1, &counts)) {
      result = WriteBytes(pdev, header, length);
      GlobalFree(header);
    }
    // The fax cover data the job data carries.
    COemPdev* owner = pdev->Owner;
    if (owner && owner->JobDataReceiver && owner->JobDataReceiver->WorkBuffer(1).data) {
      // Borrowed: the bytes stay owned by the receiver's work buffer, so CoverData must not
      // outlive it or be freed.
      pdev->JobControl.CoverData = owner->JobDataReceiver->WorkBuffer(1).data.get();
      pdev->JobControl.CoverDataSize = owner->JobDataReceiver->WorkBuffer(1).length;
    }
    if (pdev->JobControl.CoverData) AddCoverPageEntry(pdev);
    return result;
  }
  // The trailer: the universal exit, the comment's page lines, EOJ.
  const bool comment = settings.jobInfoCommentOn != 0;
  auto* buffer = static_cast<char*>(HeapAlloc(pdev->Heap, HEAP_ZERO_MEMORY, comment ? kTrailerPiece : 23));
  if (!buffer) return -1;
  int result = 0;
  const int uel = WriteUel(buffer);
  result |= uel > 0 ? WriteBytes(pdev, buffer, static_cast<DWORD>(uel)) : -1;
  if (comment) {
    int more = 0;
    // The one buffer is refilled piece by piece until WriteJobInfoLines clears more; a negative
    // count ends the loop, but EOJ is still written.
    do {
      const int bytes = WriteJobInfoLines(pdev->JobResources.JobInfoComment, buffer, kTrailerPiece, &more);
      if (bytes < 0) {
        result = -1;
        break;
      }
      result |= WriteBytes(pdev, buffer, static_cast<DWORD>(bytes));
    } while (more);
  }
  static constexpr char kEndOfJob[] = "@PJL EOJ\n";
  result |= WriteBytes(pdev, kEndOfJob, sizeof kEndOfJob - 1);
  HeapFree(pdev->Heap, 0, buffer);
  return result;
}

// With neither force nor a form overlay, the cache is not marked for a reset, but its matrix is
// still zeroed.
int ResetPageGraphics(RenderPdev* pdev, bool force) {
  if (!pdev) return -1;
  PageTransformCache* cache = pdev->JobResources.PageTransforms;
  const JobSettings& settings = pdev->JobSettings;
  if (force || settings.formOverlayOn) {
    ResetGraphicsState(pdev);
    if (cache) {
      cache->resetPending = 1;
      // Poster, booklet, reverse order and manual duplex ask for the full reset, other jobs for
      // the plain one.
      cache->resetAll = settings.poster || settings.booklet || settings.reverseOrder || settings.manualDuplex ? 1 : 0;
    }
  }
  ResetGraphicsState(pdev);
  if (cache && cache->entry) std::memset(cache->entry->matrix, 0, sizeof cache->entry->matrix);
  return 0;
}

// Works inside an open physical page of a started job; otherwise it returns -1 and changes
// nothing.
int SetOverlayMode(RenderPdev* pdev, bool watermark, bool headerFooter) {
  if (!pdev) return -1;
  JobPageFlags& job = pdev->JobPage;
  constexpr DWORD kNeeded = kJobOpen | kJobOutputStarted | kJobPhysicalPageOpen;
  if ((job.jobState & kNeeded) != kNeeded) return -1;
  const JobSettings& settings = pdev->JobSettings;
  if (watermark) {
    if (job.watermarkOverlay == 0) {
      job.watermarkOverlay = 1;
      if (!settings.ddm1288On && !settings.ddm1288Off && !settings.headerFooterOn) return -1;
    }
  } else {
    job.watermarkOverlay = 0;
  }
  job.headerFooterOverlay = headerFooter ? 1 : 0;
  return 0;
}

// The watermark decides first: while watermarkOverlay is set, headerFooterOverlay is not looked
// at, and the answer follows ddm1288On and ddm1288Off. A 1 lets EnsurePageStarted return before it
// starts a page.
int IsOverlayDrawing(RenderPdev* pdev) {
  if (!pdev) return 0;
  const JobPageFlags& job = pdev->JobPage;
  if (job.watermarkOverlay) return pdev->JobSettings.ddm1288On || pdev->JobSettings.ddm1288Off ? 1 : 0;
  return job.headerFooterOverlay ? 1 : 0;
}

// Nonzero at most while a watermark overlay is drawing; then it is ddm1287Value.
int GetOverlaySecondPass(RenderPdev* pdev) {
  if (!pdev) return 0;
  const JobSettings& settings = pdev->JobSettings;
  if (pdev->JobPage.watermarkOverlay && (settings.ddm1288On || settings.ddm1288Off)) return settings.ddm1287Value;
  return 0;
}

}  // namespace render
