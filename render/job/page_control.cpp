#include "render/job/page_control.h"

#include <cstdio>

#include "render/entry/ddm_settings.h"
#include "render/entry/device_data_reader.h"
#include "render/entry/render_pdev.h"
#include "render/job/job_settings.h"
#include "render/job/page_replay.h"
#include "render/job/stored_pages.h"
#include "render/pclxl/form_overlay.h"
#include "render/pclxl/page_store.h"
#include "render/pclxl/stream_encoder.h"
#include "render/pclxl/stream_header.h"

namespace render {
namespace {

constexpr WORD kDdmOrientation = 7;
constexpr WORD kDdmMediaPaperCode = 262;
constexpr WORD kDdmTray = 13;
constexpr WORD kDdmAutoTray = 265;
constexpr WORD kTrayAutomatic = 15;
constexpr BYTE kCustomSizeMarker = 0xFF;
constexpr BYTE kColourCodeFixed = 3;

bool LogicalOpen(const JobPageFlags& job) { return (job.jobState & kJobLogicalPageOpen) != 0; }
bool PhysicalOpen(const JobPageFlags& job) { return (job.jobState & kJobPhysicalPageOpen) != 0; }

// Size and printable extent of `paper` in tenths of a millimetre, the
// printable area centred.
void FillSizes(const PaperRecord& paper, bool swap, PaperLayout* out) {
  int32_t width = PaperUnitsToTenthsMm(paper.width), height = PaperUnitsToTenthsMm(paper.height);
  int32_t printableWidth = PaperUnitsToTenthsMm(paper.right - paper.left);
  int32_t printableHeight = PaperUnitsToTenthsMm(paper.bottom - paper.top);
  if (swap) {
    std::swap(width, height);
    std::swap(printableWidth, printableHeight);
  }
  out->width = static_cast<int16_t>(width);
  out->height = static_cast<int16_t>(height);
  out->printableWidth = static_cast<int16_t>(printableWidth);
  out->printableHeight = static_cast<int16_t>(printableHeight);
  out->offsetX = static_cast<int16_t>((width - printableWidth + 1) / 2);
  out->offsetY = static_cast<int16_t>((height - printableHeight + 1) / 2);
  out->reserved[0] = out->reserved[1] = 0;
}

}  // namespace

int ReadFormPaper(RenderPdev* pdev, PaperLayout* paper, int32_t* landscape, DWORD* customPaper) {
  if (!pdev || !paper || !landscape || !customPaper) return -1;
  const PaperRecord& form = pdev->FormPaper;
  const DeviceDataPaperRecord* record = form.paperRecord;
  paper->paperCode = record ? record->id : 0;
  FillSizes(form, form.landscape != 0, paper);
  *landscape = form.landscape ? 1 : 0;
  *customPaper = record && record->code == kCustomSizeMarker ? 1 : 0;
  switch (GetDdmShort(pdev, kDdmOrientation)) {
    case 1: *landscape = 0; break;
    case 2: *landscape = 1; break;
    default: return -1;
  }
  paper->fitsDevice = 1;
  if (paper->paperCode != kUserPaperCode && pdev->JobSettings.ddm383On) {
    paper->offsetX = paper->offsetY = 0;
    paper->printableWidth = paper->width;
    paper->printableHeight = paper->height;
  }
  paper->marginLeft = paper->offsetX;
  paper->marginRight = static_cast<int16_t>(paper->width - paper->offsetX - paper->printableWidth);
  paper->marginTop = paper->offsetY;
  paper->marginBottom = static_cast<int16_t>(paper->height - paper->offsetY - paper->printableHeight);
  return 0;
}

int ReadMediaPaper(RenderPdev* pdev, PaperLayout* paper) {
  if (!pdev || !paper) return -1;
  const PaperRecord& media = pdev->MediaPaper;
  const DeviceDataPaperRecord* record = media.paperRecord;
  paper->paperCode = GetDdmWord(pdev, kDdmMediaPaperCode);
  if (paper->paperCode == kFollowPaperCode && record) paper->paperCode = record->id;
  FillSizes(media, false, paper);
  if (record && DeviceDataFormatVersion.load() >= 0x200) {
    switch (record->r) {
      case 0: paper->fitsDevice = 0; break;
      case 2:
        paper->fitsDevice = paper->width >= record->size.pair1.a && paper->width <= record->size.pair2.a &&
                                    paper->height >= record->size.pair1.b && paper->height <= record->size.pair2.b
                                ? 1
                                : 0;
        break;
      default: paper->fitsDevice = 1; break;
    }
  }
  if (pdev->JobSettings.ddm383On) {
    paper->offsetX = paper->offsetY = 0;
    paper->printableWidth = paper->width;
    paper->printableHeight = paper->height;
  }
  paper->marginLeft = paper->marginRight = paper->offsetX;
  paper->marginTop = paper->marginBottom = paper->offsetY;
  return 0;
}

int ChoosePaperSource(RenderPdev* pdev, WORD* tray) {
  if (!pdev || !tray) return -1;
  WORD t = static_cast<WORD>(QueryDdmValue(pdev, kDdmTray, 3, 2));
  if (t == kTrayAutomatic) t = static_cast<WORD>(QueryDdmValue(pdev, kDdmAutoTray, 3, 2));
  if (pdev->JobPage.physicalPageIndex == 0) pdev->JobSettings.firstPageTray = t;
  *tray = t;
  return 0;
}

int BeginLogicalPageLayout(RenderPdev* pdev) {
  if (!pdev || LogicalOpen(pdev->JobPage)) return -1;
  PageLayoutState& layout = pdev->PageLayout;
  if (pdev->JobPage.jobState & kJobLayoutResetPending) {
    if (ReadFormPaper(pdev, &layout.formPaper, &layout.landscape, &pdev->JobPage.customPaperPage) != 0) return -1;
    if (pdev->JobPage.customPaperPage && pdev->JobSettings.perPagePaperSize)
      ReadMediaPaper(pdev, &layout.mediaPaper);
  }
  return 0;
}

int StartPhysicalPage(RenderPdev* pdev) {
  if (!pdev) return -1;
  JobPageFlags& job = pdev->JobPage;
  if (PhysicalOpen(job) || LogicalOpen(job)) return -1;
  job.jobState |= kJobPhysicalPageOpen;
  int result = PreparePhysicalPageState(pdev);
  const WORD sides = pdev->JobSettings.duplexMode ? pdev->JobSettings.duplexMode : 1;
  if (job.physicalPageIndex != 0 && job.sideIndex >= sides) {
    ++job.sheetIndex;
    job.sideIndex = 0;
  }
  result |= BeginDevicePage(pdev);
  return result;
}

int BeginDevicePage(RenderPdev* pdev) {
  if (!pdev || !(pdev->JobPage.jobState & kJobOutputStarted)) return -1;
  JobPageFlags& job = pdev->JobPage;
  const JobSettings& settings = pdev->JobSettings;
  int result = 0;
  if (settings.ddm5149On) result |= EmitComment(pdev, "InformOrientation");
  BYTE colour = 0;
  if (settings.colorMode != 0) {
    colour = settings.colorMode == 2 ? 2 : settings.colorMode == 1 ? 1 : kColourCodeFixed;
  } else if (job.pageValue == 0 || job.pageValue == 1) {
    colour = 1;
  } else if (job.pageValue == 2) {
    colour = 2;
  } else {
    return -1;
  }
  job.pageColourChosen = 2;
  BYTE source = 0;
  const int mediaSource = LookupMediaSourceCode(pdev, pdev->PageLayout.paperSource, &source) == 0 ? source : -1;
  int size = 0;
  float custom[2] = {0, 0};
  result |= GetPaperSizeCode(pdev, &pdev->PageLayout.mediaPaper, &size, custom);
  result |= DownloadFormMacro(pdev, colour, mediaSource, size, custom);
  return result;
}

int StartLogicalPage(RenderPdev* pdev) {
  if (!pdev || LogicalOpen(pdev->JobPage)) return -1;
  pdev->JobPage.jobState |= kJobLogicalPageOpen;
  int result = LogComment(pdev, kLogStartPage, kLogElapsed);
  result |= PlaceCurrentLogicalPage(pdev);
  result |= EmitSheetRouting(pdev);
  return result;
}

int PlaceCurrentLogicalPage(RenderPdev* pdev) { return pdev ? 0 : -1; }

int EmitSheetRouting(RenderPdev* pdev) {
  if (!pdev) return -1;
  const JobSettings& settings = pdev->JobSettings;
  if (settings.kpsrBit0 == -1 || settings.kpsrBit2 == -1) return 0;
  char tag[16];
  std::snprintf(tag, sizeof tag, "KPSR=%02d", (settings.kpsrBit2 == 1 ? 4 : 0) | (settings.kpsrBit0 == 1 ? 1 : 0));
  return EmitComment(pdev, tag);
}

int EndLogicalPage(RenderPdev* pdev) {
  if (!pdev) return -1;
  JobPageFlags& job = pdev->JobPage;
  if (!LogicalOpen(job)) {
    if (pdev->JobSettings.ddm1334Flag) return 0;  // a page with no drawing is not printed
    const bool drawn = (job.jobState & kJobPageDrawn) != 0;
    if (EnsurePageStarted(pdev) != 0) return -1;
    if (!drawn) job.jobState &= ~kJobPageDrawn;
  }
  // What the page's end writes does not decide it: a failed write shows in
  // the stream's end.
  LogComment(pdev, kLogEndLogicalPage, kLogElapsed);
  job.jobState &= ~(kJobLogicalPageOpen | kJobLayoutResetPending);
  if (!job.insertedPage) {
    if (!job.layoutSaveMode) {
      if (job.logicalPageCount < 0xFFFF)
        ++job.logicalPageCount;
      else
        job.logicalCountValid = 0;
    }
    ++job.slotIndex;
  }
  const WORD perSide = pdev->JobSettings.nupCount ? pdev->JobSettings.nupCount : 1;
  if (job.slotIndex >= perSide) EndPhysicalPage(pdev);
  return 0;
}

int EndPhysicalPage(RenderPdev* pdev) {
  if (!pdev) return -1;
  JobPageFlags& job = pdev->JobPage;
  if (LogicalOpen(job)) return -1;
  const JobSettings& settings = pdev->JobSettings;
  if (!settings.noJobFraming) EmitEndPage(pdev);
  EndFormStreamPage(pdev);
  LogComment(pdev, kLogEndPhysicalPage, kLogElapsed);
  // The page's store decides the answer; a failed write shows in the
  // stream's end.
  int result = 0;
  if (job.outputMode & kOutputPageStored) {
    if (settings.storeWholeJob) {
      result |= CommitStoredPage(pdev, job.physicalPageIndex);
    } else if (settings.booklet) {
      result |= CommitBookletPage(pdev);
    } else if (settings.poster) {
      result |= CommitStoredPage(pdev, job.physicalPageIndex);
      if ((job.outputMode & 0x8001) == 0x8001) {
        result = -1;
      } else {
        result |= ReplayPosterPage(pdev, job.physicalPageIndex);
        result |= DiscardStoredJob(pdev);
      }
    } else if (settings.colorMode != 0) {
      return -1;
    } else {
      result |= (job.outputMode & 0x8001) == 0x8001 ? FlushFormPage(pdev) : -1;
    }
  }
  if (job.physicalPageIndex < 0xFFFF) ++job.physicalPageIndex;
  job.slotIndex = 0;
  ++job.sideIndex;
  ++job.pageNumber;
  job.jobState &= ~(kJobPhysicalPageOpen | kJobPageDrawn);
  return result;
}

int NeedsBlankBackFace(RenderPdev* pdev, int kind) {
  if (!pdev) return 0;
  const JobSettings& settings = pdev->JobSettings;
  if (settings.duplexMode != 2) return 0;
  // Every paper is taken on every tray until the paper-type rules come
  // with the placement arithmetic.
  if (kind == 2 || pdev->JobPage.sideIndex != 1 || settings.booklet) return kind == 2 ? 1 : 0;
  if (settings.reverseOrder || settings.manualDuplex) return 1;
  return kind == 1 && settings.driverCollate ? 1 : 0;
}

int SkipDuplexBackFace(RenderPdev* pdev, int forceTray) {
  if (!pdev) return -1;
  JobPageFlags& job = pdev->JobPage;
  const JobSettings& settings = pdev->JobSettings;
  if (job.sideIndex != 1) return 0;
  int result = 0;
  if (settings.storeWholeJob) {
    result |= (job.outputMode & kOutputStoredPages)
                  ? BeginStoredPage(pdev, job.physicalPageIndex, job.pageValue, kOutputStoreKeep, 0, 0, 0)
                  : -1;
  }
  if (settings.reverseOrder || settings.manualDuplex || forceTray)
    result |= EmitSeparatorSheet(pdev, pdev->PageLayout.paperSource);
  result |= LogComment(pdev, kLogSkipBackFace, kLogElapsed);
  if (settings.storeWholeJob) result |= CommitStoredPage(pdev, job.physicalPageIndex);
  if (job.physicalPageIndex < 0xFFFF) ++job.physicalPageIndex;
  job.slotIndex = 0;
  ++job.sideIndex;
  return result;
}

int EmitNewSection(RenderPdev* pdev, WORD tray, int kind) {
  if (!pdev) return -1;
  if (pdev->JobSettings.pclNewSectionCommand) return EmitComment(pdev, "KPSN=00");
  return NeedsBlankBackFace(pdev, kind) ? EmitSeparatorSheet(pdev, tray) : 0;
}

}  // namespace render
