// The UI plug-in's overlay escapes: the page information it draws the
// watermark and the header and footer by, the two overlay switches, the
// overlay layout, the header and footer texts, and the paper region.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "compat/memory.h"
#include "render/entry/ddm_settings.h"
#include "render/entry/device_data_records.h"
#include "render/entry/host_process.h"
#include "render/entry/model_queries.h"
#include "render/entry/paper_selection.h"
#include "render/entry/render_pdev.h"
#include "render/job/job_controller.h"
#include "render/job/page_control.h"
#include "render/job/render_escape.h"
#include "render/pclxl/booklet_imposition.h"
#include "render/pclxl/graphics_state.h"
#include "render/pclxl/image_store.h"
#include "render/pclxl/output_channel.h"
#include "render/pclxl/page_placement.h"
#include "render/pclxl/page_store.h"

namespace render {

namespace {

// Reports to the UI plug-in which overlays are due and where the page's edges lie, switches the
// drawing of each overlay on and off, and places the layout that overlays are drawn through. A
// transform saved when the watermark overlay is switched on may be recorded again when the header
// and footer overlay is, so the two switches depend on their order. The header and footer texts
// live in a block that is allocated on first use and kept for later calls. The LONG functions
// return 1 on success or when there is nothing to do, and kFailed otherwise.
constexpr LONG kFailed = -1;
constexpr DWORD kOutputOverlayRecord = 0x0180;
constexpr DWORD kOutputHeaderFooterRecord = 0x0080;
constexpr WORD kSpoolClipToPage = 4;

// The header and footer parts: offset in the information, size.
struct PartPlace {
  size_t offset;
  size_t size;
};
// The first 16 bytes hold the on switch (4) and six slot words (12), so part 0 starts at 16. Each
// part ends where the next field starts: 210 + 522 = 732 is the page number, and 734 follows it.
// The last character of part 2 is therefore at 730, which is where its terminator is forced.
constexpr PartPlace kParts[5] = {{16, 128}, {144, 66}, {210, 522}, {734, 22}, {756, 12}};
constexpr size_t kPageNumberAt = 732;
constexpr size_t kDocumentNameEnd = 730;

DWORD Le32(const BYTE* p) {
  DWORD v = 0;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void Put16(BYTE* p, WORD v) { std::memcpy(p, &v, sizeof v); }
void Put32(BYTE* p, DWORD v) { std::memcpy(p, &v, sizeof v); }

// A float as an int32, clamped (the paper values are small; damaged ones
// must not overflow).
int32_t ToInt(float v) {
  // NaN is the one value that differs from itself, and it passes both range checks below, so it
  // has to be caught first. 2147483520 is 2^31 - 128, the largest float below 2^31, so whatever
  // reaches the cast fits an int32.
  if (!(v == v)) return 0;
  if (v >= 2147483520.0f) return INT32_MAX;
  if (v <= -2147483520.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

HeaderFooterParts* PartsOf(RenderPdev* pdev) {
  return reinterpret_cast<HeaderFooterParts*>(pdev->JobResources.EscapeBlobs.headerFooterInfo);
}

// The account user id of the accounting settings, or null.
const WCHAR* AccountUserId(RenderPdev* pdev) {
  auto queried = [&](WORD id) { return QueryDdmNumber(pdev, id, 3); };
  auto text = [&](WORD id) { return reinterpret_cast<const WCHAR*>(GetDdmValueTyped(pdev, id, 6)); };
  char cap[16] = {};
  if (GetDeviceKeyword(pdev->Owner, "*CapSupport_VQJ:", sizeof cap, cap) && std::strcmp(cap, "True") == 0) {
    // The 5163 setting picks between two parallel sets of ids. With it set, 5165 is asked first
    // and then 5178 with text 5150; with it clear, 5164 and then 5127 with text 5121. Only this
    // branch has the first question and its text 5174.
    const int32_t a = queried(5163) != 0 ? 1 : 0;
    if (queried(static_cast<WORD>(5164 + a)) == 1) return text(5174);
    if (queried(a ? 5178 : 5127) == 7) return text(a ? 5150 : 5121);
    return nullptr;
  }
  const int32_t b = queried(5163);
  if (queried(b == 0 ? 5127 : 5178) == 7) return text(b == 0 ? 5121 : 5150);
  return nullptr;
}

bool StoredPage(const RenderPdev* pdev) {
  const DWORD mode = pdev->JobPage.outputMode;
  return (mode & kOutputStoredPages) && (mode & kOutputPageStored);
}

}  // namespace

// A booklet inverts the answer, so a portrait booklet page counts as turned. The exception holds
// while overlayClipActive is set and one of the overlays is on; PlaceOverlayLayout sets that flag
// only around its booklet clip steps.
bool IsQuarterTurnedPage(const RenderPdev* pdev) {
  const PageLayoutState& l = pdev->PageLayout;
  const bool turned = l.nupCount > 1 ? l.nupLandscape != 0 : l.landscape != 0;
  if (!pdev->JobSettings.booklet) return turned;
  const JobPageFlags& job = pdev->JobPage;
  if (job.overlayClipActive && (job.watermarkOverlay || job.headerFooterOverlay)) return turned;
  return !turned;
}

LONG GetOverlayPageInfo(RenderPdev* pdev, ULONG inputSize, const BYTE* input, ULONG outputSize, BYTE* output) {
  if (!output || outputSize < 44) return kFailed;
  int32_t w[11] = {};
  const JobPageFlags& job = pdev->JobPage;
  const JobSettings& s = pdev->JobSettings;
  const PageLayoutState& l = pdev->PageLayout;
  constexpr DWORD kOpen = kJobOpen | kJobOutputStarted | kJobPhysicalPageOpen;
  // All three state bits are needed. Outside an open page the caller gets zeros and success, not
  // an error, and this is decided before the page count is looked at.
  if ((job.jobState & kOpen) != kOpen) {
    std::memset(output, 0, 44);
    return 1;
  }
  const DWORD n = s.nupCount;
  if (n == 0) return kFailed;
  const DWORD e = input && inputSize >= 4 ? Le32(input) : 0;
  const DWORD c = job.logicalPageCount;
  DWORD p = job.physicalPageIndex;
  const DWORD next = p == 0xFFFF ? p : p + 1;
  const bool logicalOpen = (job.jobState & kJobLogicalPageOpen) != 0;
  const bool drawnFlag = s.ddm1334Flag == 0 || logicalOpen;
  int32_t f = 0;
  DWORD counted = c;
  if (e == 0) {
    // With no selector the page about to be drawn is counted in. For n = 2 and c = 1, counted is
    // 2, the sheet is full, and f becomes 1 if drawnFlag allows it; for c = 0, counted is 1 and f
    // stays 0.
    counted = std::min<DWORD>(c + 1, 0xFFFF);
    if (counted % n == 0) {
      p = next;
      f = drawnFlag ? 1 : 0;
    }
  } else if (c % n != 0) {
    p = next;
    f = 0;
  } else {
    f = drawnFlag ? 1 : 0;
  }
  w[1] = e == 0 ? 1 : 0;
  // With a selector the sense of f is reversed. For n = 2 and c = 1 the sheet is part filled, f is
  // 0 and the word is 1; for c = 2 with drawnFlag set, f is 1 and the word is 0.
  w[0] = e != 0 ? !f : f;
  if (!(s.ddm1288Off && logicalOpen && (s.ddm1286Value == 0 || counted == 1))) w[1] = 0;
  // This must come before the copy into w[2], so that a page with nothing drawn clears both words.
  // Word 0 may then still be cleared for the watermark alone while word 2 takes the header and
  // footer switch.
  if (!(job.jobState & kJobPageDrawn)) w[0] = 0;
  w[2] = w[0];
  if (w[0] == 1) {
    if (!(s.ddm1288On && (s.ddm1286Value == 0 || p == 1))) w[0] = 0;
    w[2] = s.headerFooterOn;
  }

  const float r = static_cast<float>(GetDdmShort(pdev, 20));
  // There are 18432 paper units to the inch and r is the resolution, so 3072 units at 600 give 100
  // pixels.
  auto px = [&](int32_t v) { return ToInt(static_cast<float>(v) * r / 18432.0f); };
  const PaperRecord& form = pdev->FormPaper;
  int32_t edges[4] = {form.left, form.top, form.right, form.bottom};
  // Reads w[1] after it has been settled above. Each edge moves inwards by its margin less the
  // paper's offset; on a landscape page the margins go round by one side, so the left edge takes
  // the bottom margin.
  if (w[1] || s.headerFooterSwapBooklet) {
    const PaperLayout& f2 = l.formPaper;
    auto units = [](int32_t tenths) { return TenthsMmToPaperUnits(tenths); };
    if (l.landscape) {
      edges[0] += units(f2.marginBottom - f2.offsetY);
      edges[1] += units(f2.marginLeft - f2.offsetX);
      edges[2] -= units(f2.marginTop - f2.offsetY);
      edges[3] -= units(f2.marginRight - f2.offsetX);
    } else {
      edges[0] += units(f2.marginLeft - f2.offsetX);
      edges[1] += units(f2.marginTop - f2.offsetY);
      edges[2] -= units(f2.marginRight - f2.offsetX);
      edges[3] -= units(f2.marginBottom - f2.offsetY);
    }
  }
  for (int i = 0; i < 4; ++i) w[3 + i] = px(edges[i]);
  const PaperRecord& media = pdev->MediaPaper;
  w[7] = px(media.left);
  w[8] = px(media.top);
  w[9] = px(media.right);
  w[10] = px(media.bottom);

  if (l.bookletNup && job.headerFooterOverlay) {
    const float width = TenthMmToDotsF(&l, l.mediaPaper.printableWidth, 1);
    const float height = TenthMmToDotsF(&l, l.mediaPaper.printableHeight, 0);
    if (width > 0 && height > 0) {
      // Both sizes are above zero here, so neither division can fail. For an area of 4800 by 6000
      // dots starting at 0, scale is min(0.8, 0.625) = 0.625, w[10] becomes 4800 / 0.625 = 7680
      // and right 3000 / 0.625 = 4800. The old bottom is kept aside because w[10] is overwritten
      // before right is worked out.
      const float scale = std::min(width / height, height / 2 / width);
      const int32_t bottom = w[10];
      w[10] = ToInt((w[9] - w[7]) / scale + w[7]);
      float right = ((bottom + w[8]) / 2.0f - w[8]) / scale + w[8];
      if (l.gutterOn) right -= TenthMmToDotsF(&l, l.gutterWidth, 1) / scale;
      if (l.creepOn && l.creepMarginOn) right -= TenthMmToDotsF(&l, l.creepMargin, 1) / scale;
      w[9] = ToInt(right);
    }
  }
  // Only the media area changes axes. The form edges in w[3] to w[6] stay as computed.
  if (IsQuarterTurnedPage(pdev)) {
    std::swap(w[7], w[8]);
    std::swap(w[9], w[10]);
  }
  for (int i = 0; i < 11; ++i) Put32(output + 4 * i, static_cast<DWORD>(w[i]));
  return 1;
}

// An input word of 1 switches on and any other value switches off. Without a full word nothing
// changes, and the call only reports the state.
LONG SwitchWatermarkOverlay(RenderPdev* pdev, ULONG inputSize, const BYTE* input, ULONG outputSize, BYTE* output) {
  LONG result = 1;
  if (input && inputSize >= 4) {
    const JobSettings& s = pdev->JobSettings;
    const PageLayoutState& l = pdev->PageLayout;
    if (Le32(input) == 1) {
      if ((s.headerFooterSwapBooklet && s.ddm1288On) || (s.booklet && s.ddm1288Off) ||
          (s.nupCount > 1 && s.ddm1288Off)) {
        RenderEscapeBlobs& blobs = pdev->JobResources.EscapeBlobs;
        const PageTransformCache* cache = pdev->JobResources.PageTransforms;
        // The transform is saved only from a valid cache entry. SwitchHeaderFooterOverlay checks
        // overlayTransformSaved before it uses the copy.
        if (cache && cache->entry && cache->entry->valid) {
          std::memcpy(blobs.overlayTransform, cache->entry->matrix, sizeof blobs.overlayTransform);
          blobs.overlayTransformSaved = 1;
        }
        const int32_t width = l.formPaper.printableWidth, height = l.formPaper.printableHeight;
        // Tenths of a millimetre become dots through 254 to the inch: 2100 at 600 dpi gives 4960.
        // A landscape page swaps the sides, and each side keeps the resolution of its own axis.
        const LONG x = l.landscape ? height * l.resolutionY / 254 : width * l.resolutionX / 254;
        const LONG y = l.landscape ? width * l.resolutionX / 254 : height * l.resolutionY / 254;
        if (ResetClipToPage(pdev) != 0 || SetClipRectangle(pdev, RECTL{0, 0, x, y}) != 0) result = kFailed;
      }
      if (SetOverlayMode(pdev, true, false) != 0) result = kFailed;
    } else if (SetOverlayMode(pdev, false, false) != 0) {
      result = kFailed;
    }
  }
  if (output && outputSize >= 4) Put32(output, static_cast<DWORD>(IsOverlayDrawing(pdev)));
  return result;
}

LONG SwitchHeaderFooterOverlay(RenderPdev* pdev, ULONG inputSize, const BYTE* input, ULONG outputSize,
                               BYTE* output) {
  LONG result = 1;
  if (input && inputSize >= 4) {
    const JobSettings& s = pdev->JobSettings;
    if (Le32(input) == 1) {
      const RenderEscapeBlobs& blobs = pdev->JobResources.EscapeBlobs;
      // The saved transform is recorded before the mode is switched. If none was saved, the step
      // is skipped and is not a failure.
      if (s.headerFooterSwapBooklet && s.ddm1288On && blobs.overlayTransformSaved &&
          RecordFormPageState(pdev, blobs.overlayTransform) != 0)
        result = kFailed;
      if (SetOverlayMode(pdev, false, true) != 0) result = kFailed;
    } else if (SetOverlayMode(pdev, false, false) != 0) {
      result = kFailed;
    }
  }
  if (output && outputSize >= 4) Put32(output, pdev->JobPage.headerFooterOverlay);
  return result;
}

LONG PlaceOverlayLayout(RenderPdev* pdev, ULONG inputSize, const BYTE* input) {
  // An input of any length but 8 is ignored with success, before a pending page is started.
  if (!input || inputSize != 8) return 1;
  JobPageFlags& job = pdev->JobPage;
  const JobSettings& s = pdev->JobSettings;
  const PageLayoutState& l = pdev->PageLayout;
  if (!(job.jobState & kJobLogicalPageOpen) && StartPendingPage(pdev) != 0) return kFailed;
  FlushImageStore(pdev, 0);
  const int turned = IsQuarterTurnedPage(pdev) ? 1 : 0;
  const bool bookletClip = l.bookletNup && s.ddm1288On && job.watermarkOverlay;
  float transform[6] = {1, 0, 0, 1, 0, 0};
  LONG result = 1;
  if (bookletClip) {
    // The flag changes what IsQuarterTurnedPage answers to calls made until it is cleared below;
    // turned was taken before it. The record bit in outputMode is likewise set for one call only,
    // then the old mode is put back.
    job.overlayClipActive = 1;
    const DWORD mode = job.outputMode;
    if (PlaceEscapeLayout(pdev, transform, 0, 0, turned) != 0) result = kFailed;
    job.outputMode |= kOutputOverlayRecord;
    if (RecordFormPageState(pdev, transform) != 0) result = kFailed;
    job.outputMode = mode;
    float rect[4] = {}, size[2] = {};
    if (ApplyCreepShift(l.resolutionX, &l.mediaPaper, 0, 0, l.gutterOn ? l.gutterWidth : 0,
                        l.creepOn ? l.creepSize : 0, rect, size) != 0 ||
        ResetClipToPage(pdev) != 0 || SetClipRectangle(pdev, RECTL{0, 0, ToInt(size[0]), ToInt(size[1])}) != 0)
      result = kFailed;
    job.overlayClipActive = 0;
  }
  // The shifts are signed, so an input word of 0xFFFFFFFF moves by -1. The booklet clip above was
  // placed without a shift; this call fills transform anew for the steps that follow.
  const int32_t dx = static_cast<int32_t>(Le32(input));
  const int32_t dy = static_cast<int32_t>(Le32(input + 4));
  if (PlaceEscapeLayout(pdev, transform, dx, dy, turned) != 0) result = kFailed;
  if (l.bookletNup && job.headerFooterOverlay) {
    const DWORD mode = job.outputMode;
    job.outputMode |= kOutputHeaderFooterRecord;
    if (RecordFormPageState(pdev, transform) != 0) result = kFailed;
    job.outputMode = mode;
  } else if (IsSameLayout(pdev->JobResources.PageTransforms, transform) != 0) {
    result = kFailed;
  }
  if (bookletClip) {
    if (!(job.jobState & kJobOutputStarted)) return kFailed;
    const int written = StoredPage(pdev) ? WriteSpoolMarker(pdev->Output, kSpoolClipToPage, 0, nullptr)
                                         : EmitByte(pdev, kOpSetClipToPage);
    if (written < 0) result = kFailed;
  } else if (!(s.headerFooterSwapBooklet && s.ddm1288On) && ResetClipToPage(pdev) != 0) {
    result = kFailed;
  }
  return result;
}

// The output must have room for kHeaderFooterInfoSize bytes. With nothing stored it still carries
// a page number, taken from the physical page index instead of pageNumber, although the result is
// kFailed.
LONG GetHeaderFooterInfo(RenderPdev* pdev, BYTE* output) {
  std::memset(output, 0, kHeaderFooterInfoSize);
  const HeaderFooterParts* record = PartsOf(pdev);
  const JobSettings& s = pdev->JobSettings;
  if (!record) {
    Put16(output + kPageNumberAt, pdev->JobPage.physicalPageIndex);
    return kFailed;
  }
  Put32(output, static_cast<DWORD>(s.headerFooterOn));
  for (int i = 0; i < 6; ++i) Put16(output + 4 + 2 * i, s.headerFooterSlot[i]);
  // The first three texts belong to slots 0 to 2, the fourth and fifth to
  // slots 4 and 5; slot 3 has none. The third is the document's name.
  constexpr int kSlotOfPart[5] = {0, 1, 2, 4, 5};
  for (int i = 0; i < 5; ++i) {
    if (s.headerFooterSlot[kSlotOfPart[i]] == 0xFFFF) continue;
    if (i == 2) {
      std::memcpy(output + kParts[2].offset, pdev->DocumentName, kParts[2].size);
      Put16(output + kDocumentNameEnd, 0);
    } else if (record->parts[i]) {
      std::memcpy(output + kParts[i].offset, record->parts[i], kParts[i].size);
    }
  }
  Put16(output + kPageNumberAt, pdev->JobPage.pageNumber);
  return 1;
}

LONG SetHeaderFooterInfo(RenderPdev* pdev, const BYTE* input) {
  BYTE*& block = pdev->JobResources.EscapeBlobs.headerFooterInfo;
  if (!block) {
    block = static_cast<BYTE*>(GlobalAlloc(GPTR, sizeof(HeaderFooterParts)));
    if (!block) return kFailed;
  }
  HeaderFooterParts* record = PartsOf(pdev);
  LONG result = 1;
  for (int i = 0; i < 5; ++i) {
    const BYTE* from = input + kParts[i].offset;
    // A part whose first character is zero leaves the stored text as it was, so a caller cannot
    // clear a text by sending an empty one.
    if (from[0] == 0 && from[1] == 0) continue;
    if (!record->parts[i]) record->parts[i] = static_cast<BYTE*>(GlobalAlloc(GPTR, kParts[i].size));
    if (!record->parts[i]) {
      result = kFailed;
      continue;
    }
    std::memcpy(record->parts[i], from, kParts[i].size);
  }
  // The account user id replaces the given second text.
  const WCHAR* account = AccountUserId(pdev);
  if (account && account[0] != 0) {
    if (!record->parts[1]) record->parts[1] = static_cast<BYTE*>(GlobalAlloc(GPTR, kParts[1].size));
    if (!record->parts[1]) return kFailed;
    std::memset(record->parts[1], 0, kParts[1].size);
    // 66 bytes hold 33 characters. At most 32 are copied into the cleared buffer, so a terminator
    // always remains.
    const size_t chars = kParts[1].size / 2 - 1;
    for (size_t n = 0; n < chars && account[n] != 0; ++n) Put16(record->parts[1] + 2 * n, account[n]);
  }
  return result;
}

LONG SetPaperRegion(RenderPdev* pdev, BYTE region) {
  char keyword[16] = {};
  const bool useLocale = GetDeviceKeyword(pdev->Owner, "*UseLocalePaperRegion:", sizeof keyword, keyword) &&
                         std::strcmp(keyword, "True") == 0;
  // Read before the new region is stored below, so the comparison is with the region that was in
  // force until now. Without the locale keyword it is with 2.
  const int16_t compared = useLocale ? GetLocalePaperRegion(1) : 2;
  if (region == 1 || region == 2) SetLocalePaperRegion(region);
  if (!pdev->MediaPaper.substituted || compared == region) return 1;
  DeviceDataPaperRecord* record = nullptr;
  if (FindDefaultPaperRecord(pdev, pdev->DddFile, pdev->CddFile, &record) != 0 || !record) return kFailed;
  const int mode = QueryDdmNumber(pdev, 383, 3);
  if (!GetPaperGeometry(record, &pdev->MediaPaper, mode)) {
    void* r = record;
    FreeDeviceDataRecord(&r, -1);
    return kFailed;
  }
  return 1;
}

}  // namespace render
