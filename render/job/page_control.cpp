/*
 * Moves a print job through its pages: it fills the paper records, chooses the tray, and opens and
 * closes the physical pages (sides of a sheet) and the logical pages placed on them. Two bits in
 * JobPage.jobState say which kind is open; a start refuses a page that is already open, and a
 * physical page cannot end around an open logical one. BeginLogicalPageLayout comes before the
 * page starts, and EndLogicalPage ends the side once its N-up slots are used up. Slot, side and
 * sheet counters in JobPage decide when the next sheet begins. Several steps join their results
 * with |=, so a failure is reported while the later steps still run.
 */
#include "render/job/page_control.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "render/entry/ddm_settings.h"
#include "render/entry/device_data_reader.h"
#include "render/entry/device_data_records.h"
#include "render/entry/host_process.h"
#include "render/entry/model_queries.h"
#include "render/entry/render_pdev.h"
#include "render/job/job_settings.h"
#include "render/job/page_replay.h"
#include "render/job/render_escape.h"
#include "render/job/stored_pages.h"
#include "render/pclxl/form_overlay.h"
#include "render/pclxl/page_placement.h"
#include "render/pclxl/page_start.h"
#include "render/pclxl/page_store.h"
#include "render/pclxl/placement_arithmetic.h"
#include "render/pclxl/stream_encoder.h"
#include "render/pclxl/stream_header.h"

namespace render {
namespace {

constexpr WORD kDdmOrientation = 7;
constexpr WORD kDdmTray = 13;
constexpr WORD kDdmMediaPaperCode = 262;
constexpr WORD kDdmAutoTray = 265;
constexpr WORD kDdmTraySelection = 457;
constexpr WORD kDdmNupBorders = 1337;
constexpr WORD kTrayFormSource = 15;  // the tray of the form: the automatic tray decides
// The automatic tray's way of handing the choice back to DDM 13.
constexpr WORD kTrayAsSelected = 258;
constexpr BYTE kCustomSizeMarker = 0xFF;
// The colour code for a job mode that is neither 0, 1 nor 2.
constexpr BYTE kColourCodeFixed = 3;
constexpr WORD kPaperKind = 10;
constexpr int kMediaSizeA4 = 2;
constexpr WORD kStoreGrowth = 80;
constexpr DWORD kOutputStoreFormPage = 0x0020;  // a form page is stored: it is placed as it is
constexpr DWORD kOutputLayoutRecord = 0x0080;   // the page's transform goes into the store as a record

bool LogicalOpen(const JobPageFlags& job) { return (job.jobState & kJobLogicalPageOpen) != 0; }
bool PhysicalOpen(const JobPageFlags& job) { return (job.jobState & kJobPhysicalPageOpen) != 0; }

void CountPhysicalPage(JobPageFlags& job) {
  // The index stops at 0xFFFF. If it wrapped to 0, the next page would be taken for the job's
  // first, which chooses the first tray and the cover.
  if (job.physicalPageIndex < 0xFFFF) ++job.physicalPageIndex;
  job.slotIndex = 0;
  // The side is counted on without a limit here; StartPhysicalPage sets it back when it reaches
  // the sides per sheet.
  ++job.sideIndex;
}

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
  // An odd remainder is rounded up on this side: width 2100 with 2017 printable leaves 83 and
  // gives an offset of 42. Only the extent of the printable area is used, not where the paper
  // record puts it.
  out->offsetX = static_cast<int16_t>((width - printableWidth + 1) / 2);
  out->offsetY = static_cast<int16_t>((height - printableHeight + 1) / 2);
  out->reserved[0] = out->reserved[1] = 0;
}

// Has to run before the margins are worked out, since they are taken from these offsets and then
// come out as 0.
void WholePaperPrintable(PaperLayout* paper) {
  paper->offsetX = paper->offsetY = 0;
  paper->printableWidth = paper->width;
  paper->printableHeight = paper->height;
}

}  // namespace

// Fills the form's paper and reports its orientation and whether it is a custom paper. The sizes
// are turned by the form's own landscape flag, while the orientation handed back comes from DDM 7.
// A value there other than 1 or 2 fails the call, with the paper already partly filled.
int ReadFormPaper(RenderPdev* pdev, PaperLayout* paper, int32_t* landscape, DWORD* customPaper) {
  if (!pdev || !paper || !landscape || !customPaper) return -1;
  const PaperRecord& form = pdev->FormPaper;
  const DeviceDataPaperRecord* record = form.paperRecord;
  paper->paperCode = record ? record->id : 0;
  FillSizes(form, form.landscape != 0, paper);
  *landscape = form.landscape ? 1 : 0;
  *customPaper = record && record->code == kCustomSizeMarker ? 1 : 0;
  switch (ReadDdmNumber(pdev, kDdmOrientation, kDdmInt16)) {
    case 1: *landscape = 0; break;
    case 2: *landscape = 1; break;
    default: return -1;
  }
  paper->fitsDevice = 1;
  // User-defined paper keeps its unprintable border even when this setting is on.
  if (paper->paperCode != kUserPaperCode && pdev->JobSettings.ddm383On) WholePaperPrintable(paper);
  paper->marginLeft = paper->offsetX;
  // The right margin is what remains and not a copy of the left one: in the example of 2100 and
  // 2017 the left is 42 and the right 41, so margins and printable width add up to the paper.
  paper->marginRight = static_cast<int16_t>(paper->width - paper->offsetX - paper->printableWidth);
  paper->marginTop = paper->offsetY;
  paper->marginBottom = static_cast<int16_t>(paper->height - paper->offsetY - paper->printableHeight);
  const PrintMarginRecord& own = pdev->JobControl.PrintMargins;
  // A dmPaperSize of 0 means that no margins were set. The sums must stay below the paper size: on
  // a width of 2100, margins of 1000 and 1100 are refused and the centred ones stay. Only the
  // margins change here, not the printable area or its offset.
  if (pdev->JobSettings.ddm387On && own.dmPaperSize != 0 && own.left + own.right < paper->width &&
      own.top + own.bottom < paper->height) {
    // Margins that leave nothing printable are not taken.
    paper->marginLeft = own.left;
    paper->marginRight = own.right;
    paper->marginTop = own.top;
    paper->marginBottom = own.bottom;
  }
  return 0;
}

int ReadMediaPaper(RenderPdev* pdev, PaperLayout* paper) {
  if (!pdev || !paper) return -1;
  const PaperRecord& media = pdev->MediaPaper;
  const DeviceDataPaperRecord* record = media.paperRecord;
  paper->paperCode = static_cast<WORD>(ReadDdmNumber(pdev, kDdmMediaPaperCode, kDdmInt16));
  // This code stands for the paper of the loaded record; without a record it is kept as it was
  // read.
  if (paper->paperCode == kFollowPaperCode && record) paper->paperCode = record->id;
  FillSizes(media, false, paper);
  // Older device data and records of another kind skip this check, and fitsDevice then keeps the
  // value it had before the call.
  if (record && DeviceDataFormatVersion.load() >= 0x200 && record->kind == kPaperKind) {
    switch (record->r) {
      case 0: paper->fitsDevice = 0; break;
      case 2:
        // Both ends of the size range count as fitting.
        paper->fitsDevice = paper->width >= record->size.pair1.a && paper->width <= record->size.pair2.a &&
                                    paper->height >= record->size.pair1.b && paper->height <= record->size.pair2.b
                                ? 1
                                : 0;
        break;
      default: paper->fitsDevice = 1; break;
    }
  }
  if (pdev->JobSettings.ddm383On) WholePaperPrintable(paper);
  // Both sides get the same rounded offset, so with an odd remainder the margins together exceed
  // it by one tenth of a millimetre, unlike the form's.
  paper->marginLeft = paper->marginRight = paper->offsetX;
  paper->marginTop = paper->marginBottom = paper->offsetY;
  return 0;
}

// Chooses the tray of the coming page and updates the cover state in the settings as it goes. The
// call for page 0 has to come first, because it records firstPageTray, which booklets and N-up
// jobs use for their later sheets.
int ChoosePaperSource(RenderPdev* pdev, WORD* tray) {
  if (!pdev || !tray) return -1;
  JobSettings& s = pdev->JobSettings;
  const PageLayoutState& layout = pdev->PageLayout;
  const JobPageFlags& job = pdev->JobPage;
  WORD t = 0;
  // The two ways differ in what they ask first. Normally DDM 13 decides and only 15 passes the
  // choice to 265; with a selection of 2, 265 decides and only 258 passes it back to 13. In both,
  // a tray taken from 13 itself turns cover mode 1 off.
  if (QueryDdmNumber(pdev, kDdmTraySelection, kDdmUInt8) != 2) {
    t = static_cast<WORD>(QueryDdmNumber(pdev, kDdmTray, kDdmUInt16));
    if (t == kTrayFormSource) {
      t = static_cast<WORD>(QueryDdmNumber(pdev, kDdmAutoTray, kDdmUInt16));
    } else if (s.coverMode == 1) {
      s.coverMode = 0;
    }
  } else {
    t = static_cast<WORD>(QueryDdmNumber(pdev, kDdmAutoTray, kDdmUInt16));
    if (t == kTrayAsSelected) {
      t = static_cast<WORD>(QueryDdmNumber(pdev, kDdmTray, kDdmUInt16));
      if (s.coverMode == 1) s.coverMode = 0;
    }
  }
  if (job.physicalPageIndex == 0) {
    s.firstPageTray = t;
    // Despite its name the flag is 1 when the media paper is not allowed from the cover tray; the
    // cover then takes the front side only.
    if (s.coverMode == 1) s.firstSheetIsCover = IsPaperTypeAllowed(pdev, &layout.mediaPaper, s.coverTray) ? 0 : 1;
  }
  // Booklets leave before the cover rules, so a cover tray has no effect on them here.
  if (s.booklet) {
    t = s.firstPageTray;
  } else {
    // Set before the cover is looked at, so that the cover tray still wins on the cover sheet.
    if (layout.nupCount > 1) t = s.firstPageTray;
    if (s.coverMode == 1) {
      // The cover is the first sheet: its front, and in a two-sided job its
      // back unless the cover paper cannot be printed on both sides there.
      const bool cover =
          job.physicalPageIndex == 0 || (s.duplexMode == 2 && job.physicalPageIndex == 1 && !s.firstSheetIsCover);
      if (cover) {
        t = s.coverTray;
      } else {
        // The first page after the cover ends the cover mode. In a two-sided job whose cover takes
        // both sides, pages 0 and 1 use the cover tray and page 2 arrives here.
        s.coverMode = 0;
      }
    }
  }
  *tray = t;
  return 0;
}

// Gives either a standard media code with width and height 0, or the custom code with the paper's
// own size, so a caller can tell from the code whether the sizes count.
int GetPaperSizeValues(const PaperLayout* paper, const DeviceDataPaperRecord* record, int* code, int16_t* width,
                       int16_t* height) {
  if (!paper || !code || !width || !height) return -1;
  // The media code is the record's S, which device data of format 0x500
  // and later carry.
  const bool hasCode = record && DeviceDataFormatVersion.load() >= 0x500;
  int media = hasCode ? static_cast<BYTE>(record->s) : kMediaSizeCustom;
  int16_t w = paper->width, h = paper->height;
  const bool range =
      record && (record->size.pair1.a != record->size.pair2.a || record->size.pair1.b != record->size.pair2.b);
  // A record that covers a range of sizes has to be custom; a standard code on it is an error.
  // Within a range, 2100 by 2970 tenths of a millimetre is still reported as A4, while 2000 by
  // 2970 stays custom with its size.
  if (range) {
    if (media != kMediaSizeCustom) return -1;
    if (w == 2100 && h == 2970) {
      media = kMediaSizeA4;
      w = h = 0;
    }
  } else if (media != kMediaSizeCustom) {
    w = h = 0;
  }
  *code = media;
  *width = w;
  *height = h;
  return 0;
}

int HasCapabilityFlag(RenderPdev* pdev, DWORD code, int* flag) {
  // Code 16 is answered with yes without asking the device. The return value is 0 in every case,
  // so the answer is only in the flag.
  if (flag) *flag = code == 16 ? 1 : HasDeviceCapability(pdev, code) ? 1 : 0;
  return 0;
}

// Loads the paper records one after another from number 1 until the id matches. A record that does
// not match is freed at once; the one found belongs to the caller, who has to free it. A load that
// fails ends the search with its own status.
WORD FindPaperRecordById(DeviceDataReader* ddd, DeviceDataReader* cdd, WORD code, DeviceDataPaperRecord** record) {
  if (!ddd || !record) return kDeviceDataBadData;
  *record = nullptr;
  for (WORD n = 1;; ++n) {
    DeviceDataRecord* loaded = nullptr;
    const WORD status = LoadDeviceDataRecord(0, ddd, cdd, kPaperKind, n, &loaded);
    if (status != kDeviceDataOk) return status;
    if (auto* paper = DeviceDataRecordAs<DeviceDataPaperRecord>(loaded); paper && paper->id == code) {
      *record = paper;
      return kDeviceDataOk;
    }
    FreeDeviceDataRecord(&loaded, -1);
    // Leaves before the counter would wrap to 0 and the search start over without end.
    if (n == 0xFFFF) return kDeviceDataNotFound;
  }
}

WORD FindDefaultPaperRecord(RenderPdev* pdev, DeviceDataReader* ddd, DeviceDataReader* cdd,
                            DeviceDataPaperRecord** record) {
  if (!pdev || !ddd || !record) return kDeviceDataBadData;
  char text[257] = {};
  if (!GetDeviceKeyword(pdev->Owner, "*RMDefaultPaperSize:", sizeof text, text)) return kDeviceDataBadData;
  char* end = nullptr;
  const long code = std::strtol(text, &end, 10);
  // Text without a leading number is refused, but anything after the number is ignored, so "9 x"
  // gives 9. The range check comes before the cast to WORD, which would turn 65545 into 9.
  if (end == text || code < 0 || code > 0xFFFF) return kDeviceDataBadData;
  return FindPaperRecordById(ddd, cdd, static_cast<WORD>(code), record);
}

int BeginLogicalPageLayout(RenderPdev* pdev) {
  if (!pdev || LogicalOpen(pdev->JobPage)) return -1;
  JobPageFlags& job = pdev->JobPage;
  PageLayoutState& layout = pdev->PageLayout;
  // The form is read again only while a reset is pending. EndLogicalPage clears that bit, so the
  // following pages keep the layout.
  if (job.jobState & kJobLayoutResetPending) {
    if (ReadFormPaper(pdev, &layout.formPaper, &layout.landscape, &job.customPaperPage) != 0) return -1;
    // The result is not needed: this read fails only on null arguments, which cannot occur here.
    if (job.customPaperPage && pdev->JobSettings.perPagePaperSize) ReadMediaPaper(pdev, &layout.mediaPaper);
  }
  if (!job.layoutSaveMode) return 0;
  // A plain page: one page on a sheet of its own, placed as it is.
  if (PhysicalOpen(job)) {
    LogComment(pdev, kLogEndJobWithLeftNup, kLogElapsed);
    // A sheet with free N-up slots is ended early, because the plain page must not share it. If it
    // is still open afterwards, the layout is left untouched.
    EndPhysicalPage(pdev);
    if (PhysicalOpen(job)) return -1;
  }
  // The copy has to be taken before the fields below are overwritten, as it is what the job's own
  // layout can be restored from.
  pdev->SavedPageLayout = layout;
  layout.landscape = layout.duplexBinding = layout.edgeCode = layout.zoomOn = layout.outputSizeMode = 0;
  layout.nupSheetRotated = layout.nupBaseLandscape = layout.nupLandscape = layout.nupOrder = 0;
  layout.imageOffsetMode = 0;
  layout.imageOffsetX = layout.imageOffsetY = 0;
  layout.nupCount = layout.nupColumns = layout.nupRows = 1;
  pdev->JobSettings.storeWholeJob = 0;
  return 0;
}

// Opens one side of a sheet. Changes of tray or paper are detected first, because they may finish
// the old sheet, and the counters have to be right before separator sheets are compared with them.
// Only then is the page directed to a store and begun on the device.
int StartPhysicalPage(RenderPdev* pdev) {
  if (!pdev) return -1;
  JobPageFlags& job = pdev->JobPage;
  JobSettings& s = pdev->JobSettings;
  if (PhysicalOpen(job) || LogicalOpen(job)) return -1;
  job.jobState |= kJobPhysicalPageOpen;
  int result = PreparePhysicalPageState(pdev);
  int newSheet = 0;
  result |= DetectPageSettingChanges(pdev, &newSheet);
  // A sheet whose back is still empty ends before the new one. A blank
  // back printed for it ends its own page: this one stays open.
  if (newSheet && s.duplexMode == 2) {
    result |= SkipDuplexBackFace(pdev, NeedsBlankBackFace(pdev, 0));
    job.jobState |= kJobPhysicalPageOpen;
  }
  // CountPhysicalPage has already counted the last side. In a two-sided job the side is 1 after a
  // front, so the back stays on the same sheet; after the back it is 2, which starts a new sheet
  // at side 0. A forced new sheet advances the sheet index in any case.
  if (job.physicalPageIndex != 0) {
    if (newSheet) {
      ++job.sheetIndex;
      if (job.sideIndex >= s.duplexMode) job.sideIndex = 0;
    } else if (job.sideIndex >= s.duplexMode) {
      ++job.sheetIndex;
      job.sideIndex = 0;
    }
  }
  if (s.interposerBack) {
    for (WORD& sheet : s.interposerBackPages) {
      // The entries are sheet numbers counted from one, and 0 is an unused entry. An entry of 3
      // matches when sheetIndex is 2, so the separator comes out before the third sheet.
      if (sheet == 0 || sheet != job.sheetIndex + 1) continue;
      // The separator sheet ends its own page: this page stays open.
      const bool open = PhysicalOpen(job);
      ResetPageGraphics(pdev, false);
      result |= EmitSeparatorSheet(pdev, s.interposerBackTray);
      if (s.pclNewSectionCommand) {
        // The section comment takes the place of a blank back. Without that command a second
        // separator page fills the back where one is needed.
        result |= EmitComment(pdev, "KPSN=00");
      } else if (NeedsBlankBackFace(pdev, 2)) {
        result |= EmitSeparatorSheet(pdev, s.interposerBackTray);
      }
      // The entry is used up, or the back of the same sheet would match it again.
      sheet = 0;
      if (open) job.jobState |= kJobPhysicalPageOpen;
    }
  }
  // A plain page skips all stores. Otherwise the first matching mode wins, so a poster is stored
  // as a poster even if the whole job is to be stored as well.
  if (!job.layoutSaveMode) {
    if (s.poster) {
      result |= StorePosterPage(pdev);
    } else if (s.booklet) {
      // The store is opened with the first booklet page that finds none; later pages add to it.
      if (!(job.outputMode & kOutputStoredPages)) {
        result |= BeginStoredJob(pdev, job.physicalPageIndex, kStoreGrowth);
        int faceUp = 0;
        HasCapabilityFlag(pdev, kCapBookletOrderFaceUp, &faceUp);
        if (!faceUp) s.bookletBindingSide = 1;
      }
      result |= StoreBookletPage(pdev);
    } else if (s.colorMode == 0) {
      result |= StoreAutoColorPage(pdev);
    } else if (s.storeWholeJob) {
      result |= StoreSequentialPage(pdev);
    }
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
  // A fixed job mode gives the code directly. In mode 0 the page's own value decides: 0 and 1 give
  // code 1, 2 gives code 2, and anything else fails. PreparePhysicalPageState has to have set that
  // value before.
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
  // A tray without a media source code does not fail the page; -1 is passed on in its place.
  const int mediaSource = LookupMediaSourceCode(pdev, pdev->PageLayout.paperSource, &source) == 0 ? source : -1;
  int size = 0;
  float custom[2] = {0, 0};
  result |= GetPaperSizeCode(pdev, &pdev->PageLayout.mediaPaper, &size, custom);
  result |= DownloadFormMacro(pdev, colour, mediaSource, size, custom);
  return result;
}

int StartLogicalPage(RenderPdev* pdev) {
  if (!pdev || LogicalOpen(pdev->JobPage)) return -1;
  JobPageFlags& job = pdev->JobPage;
  // Marked open before anything is written and left so if a later step fails, so the page still
  // has to be ended.
  job.jobState |= kJobLogicalPageOpen;
  int result = LogComment(pdev, kLogStartPage, kLogElapsed);
  result |= PlaceCurrentLogicalPage(pdev);
  result |= EmitSheetRouting(pdev);
  if (pdev->JobSettings.trayPaperOn == 1) {
    const int value = QueryPageTrayPaper(pdev);
    job.trayPaperValue = static_cast<int16_t>(value);
    // A value of 0 means that no paper was found for the tray.
    job.trayPaperFound = value != 0 ? 1 : 0;
  }
  return result;
}

int PlaceCurrentLogicalPage(RenderPdev* pdev) {
  if (!pdev) return -1;
  float transform[6];
  int result = 0;
  // A stored form page is only scaled, except in a booklet with several pages per side, whose
  // pages still need their places. The transform is recorded in both cases.
  if ((pdev->JobPage.outputMode & kOutputStoreFormPage) && !pdev->PageLayout.bookletNup) {
    ScaleLayoutState(transform);
  } else {
    result |= PlaceLogicalPage(pdev, transform);
  }
  return result | RecordFormPageState(pdev, transform);
}

int EmitSheetRouting(RenderPdev* pdev) {
  if (!pdev) return -1;
  const JobSettings& settings = pdev->JobSettings;
  if (settings.kpsrBit0 == -1 || settings.kpsrBit2 == -1) return 0;
  char tag[16];
  // The tag carries a small bit set: 4 for kpsrBit2 and 1 for kpsrBit0. Both together give
  // "KPSR=05", neither gives "KPSR=00".
  std::snprintf(tag, sizeof tag, "KPSR=%02d", (settings.kpsrBit2 == 1 ? 4 : 0) | (settings.kpsrBit0 == 1 ? 1 : 0));
  return EmitComment(pdev, tag);
}

int DrawSheetBorders(RenderPdev* pdev) {
  if (!pdev) return -1;
  JobPageFlags& job = pdev->JobPage;
  // Marks the time in which borders are being drawn; it has to be cleared on the way out, so an
  // early return must not be added between here and the end.
  job.borderDrawing = 1;
  float transform[6];
  int result = PlaceNupSlot(pdev, transform);
  const PageLayoutState& layout = pdev->PageLayout;
  if (layout.bookletNup) {
    // A booklet N-up sheet records the transform for its replay.
    const DWORD kept = job.outputMode;
    // The record bit is lent for this one call and then taken back, so that the pages which follow
    // are not recorded because of it.
    if (!layout.gutterOn || layout.creepMarginOn) job.outputMode |= kOutputLayoutRecord;
    result |= RecordFormPageState(pdev, transform);
    job.outputMode = kept;
  } else if (PageTransformCache* cache = pdev->JobResources.PageTransforms) {
    result |= IsSameLayout(cache, transform);
  }
  result |= DrawNupBorders(pdev, job.slotIndex);
  job.borderDrawing = 0;
  return result;
}

int EndLogicalPage(RenderPdev* pdev) {
  if (!pdev) return -1;
  JobPageFlags& job = pdev->JobPage;
  // The page was never opened, so nothing was drawn on it. It is either dropped without being
  // counted or started now, so that it comes out blank.
  if (!LogicalOpen(job)) {
    if (pdev->JobSettings.ddm1334Flag) return 0;  // a page with no drawing is not printed
    const bool drawn = (job.jobState & kJobPageDrawn) != 0;
    if (EnsurePageStarted(pdev) != 0) return -1;
    // Starting the blank page must not make it look drawn, so the bit goes back to what it was.
    if (!drawn) job.jobState &= ~kJobPageDrawn;
  }
  // What the page's end writes does not decide it: a failed write shows in
  // the stream's end. An application image still open is closed first.
  CloseOpenAppImage(pdev);
  LogComment(pdev, kLogEndLogicalPage, kLogElapsed);
  job.jobState &= ~(kJobLogicalPageOpen | kJobLayoutResetPending);
  // An inserted page takes no N-up slot and is not counted. A plain page takes a slot but does not
  // count as a logical page. At 0xFFFF the count stops and is marked invalid.
  if (!job.insertedPage) {
    if (!job.layoutSaveMode) {
      if (job.logicalPageCount < 0xFFFF)
        ++job.logicalPageCount;
      else
        job.logicalCountValid = 0;
    }
    ++job.slotIndex;
  }
  // With four pages per side the fourth one brings the slot to 4 and ends the side; a side that is
  // only partly filled stays open for the next page.
  if (job.slotIndex >= pdev->JobSettings.nupCount) EndPhysicalPage(pdev);
  return 0;
}

int EndPhysicalPage(RenderPdev* pdev) {
  if (!pdev) return -1;
  JobPageFlags& job = pdev->JobPage;
  if (LogicalOpen(job)) return -1;
  const JobSettings& settings = pdev->JobSettings;
  // The marks and frames belong to the sheet; like its end they do not
  // decide the answer (a failed write shows in the stream's end).
  if (settings.poster && settings.posterMarks) DrawPosterMarks(pdev);
  if (ReadDdmNumber(pdev, kDdmNupBorders, kDdmInt32) != 0) DrawSheetBorders(pdev);
  if (!settings.noJobFraming) EmitEndPage(pdev);
  EndFormStreamPage(pdev);
  LogComment(pdev, kLogEndPhysicalPage, kLogElapsed);
  int result = 0;
  // The stored page is committed under the current index, so this has to come before
  // CountPhysicalPage moves it on. A poster is replayed as soon as its page is complete and its
  // store is then discarded, whereas a whole job or a booklet stays stored.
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
      // A stored page that belongs to none of these modes fails here, before the counters move and
      // with the physical page still marked as open.
      return -1;
    } else {
      result |= (job.outputMode & 0x8001) == 0x8001 ? FlushFormPage(pdev) : -1;
    }
  }
  // The counters move and the page closes even if storing it failed; the failure is only in the
  // result.
  CountPhysicalPage(job);
  ++job.pageNumber;
  job.jobState &= ~(kJobPhysicalPageOpen | kJobPageDrawn);
  return result;
}

// Tells whether an empty back has to be printed as a page of its own, which only two-sided jobs
// need. Kind 2 looks at nothing but the cover tray. For the others a front must be waiting for its
// back, outside a booklet and on paper that the tray allows. Reverse order and manual duplex then
// need the page; collation by the driver needs it for kind 1 only.
int NeedsBlankBackFace(RenderPdev* pdev, int kind) {
  if (!pdev) return 0;
  const JobSettings& settings = pdev->JobSettings;
  const PageLayoutState& layout = pdev->PageLayout;
  if (settings.duplexMode != 2) return 0;
  if (kind == 2 || pdev->JobPage.sideIndex != 1 ||
      !IsPaperTypeAllowed(pdev, &layout.mediaPaper, layout.paperSource) || settings.booklet) {
    return kind == 2 && IsPaperTypeAllowed(pdev, &layout.mediaPaper, settings.coverTray) ? 1 : 0;
  }
  if (settings.reverseOrder || settings.manualDuplex) return 1;
  return kind == 1 && settings.driverCollate ? 1 : 0;
}

int SkipDuplexBackFace(RenderPdev* pdev, int forceTray) {
  if (!pdev) return -1;
  JobPageFlags& job = pdev->JobPage;
  const JobSettings& settings = pdev->JobSettings;
  // Side 1 means that the front is done and the back still empty; in any other state there is
  // nothing to skip.
  if (job.sideIndex != 1) return 0;
  int result = 0;
  // The skipped back gets a stored page of its own, so the store keeps a page for each side. The
  // store must already be open, otherwise the call reports a failure.
  if (settings.storeWholeJob) {
    result |= (job.outputMode & kOutputStoredPages)
                  ? BeginStoredPage(pdev, job.physicalPageIndex, job.pageValue, kOutputStoreKeep, 0, 0, 0)
                  : -1;
  }
  if (settings.reverseOrder || settings.manualDuplex || forceTray)
    result |= EmitSeparatorSheet(pdev, pdev->PageLayout.paperSource);
  result |= LogComment(pdev, kLogSkipBackFace, kLogElapsed);
  if (settings.storeWholeJob) result |= CommitStoredPage(pdev, job.physicalPageIndex);
  // The empty back counts as a printed side. That brings the side to 2, and StartPhysicalPage then
  // moves on to the next sheet.
  CountPhysicalPage(job);
  return result;
}

// With the section command one comment is enough; otherwise a blank page from the given tray is
// written, but only where the back needs one for this kind.
int EmitNewSection(RenderPdev* pdev, WORD tray, int kind) {
  if (!pdev) return -1;
  if (pdev->JobSettings.pclNewSectionCommand) return EmitComment(pdev, "KPSN=00");
  return NeedsBlankBackFace(pdev, kind) ? EmitSeparatorSheet(pdev, tray) : 0;
}

}  // namespace render
