/*
 * The arithmetic falls into two groups. One handles page numbers: a page count is cut into sets, a
 * set gives a side count, and the page lookup uses that count to pair pages on a slot. The other
 * handles geometry: a placement record becomes PlacementParams, which become a matrix that is then
 * turned onto the sheet. Nothing is kept between calls; results go into the return value or the
 * caller's buffers.
 */
#include "render/pclxl/booklet_imposition.h"

#include <algorithm>
#include <cstring>

#include "render/job/job_controller.h"
#include "render/pclxl/page_placement.h"
#include "render/pclxl/placement_arithmetic.h"

namespace render {
namespace {

constexpr int32_t kEdgeBottom = 3;
constexpr int32_t kEdgeTop = 4;

void Set(float t[6], float m11, float m12, float m21, float m22, float dx, float dy) {
  t[0] = m11, t[1] = m12, t[2] = m21, t[3] = m22, t[4] = dx, t[5] = dy;
}

// More than one page a side without creep: no creep, gutter or half turn.
bool CreepCleared(const BookletSlotPlacement& r) { return r.nupCount > 1 && r.creepSize == 0; }

}  // namespace

// Call once with null `sets` to learn the array length, then again with the same arguments to fill
// it. 10 pages at 2 sheets a set make 3 sheets in 2 sets, so base is 1 and longer is 1: pages 0-7,
// then 8-9.
int DistributeBookletSlots(WORD pages, int reverse, WORD sheetsPerSet, BookletSet* sets) {
  if (pages == 0 || sheetsPerSet == 0) return -1;
  const int sheets = (pages + 3) >> 2;
  const int count = (sheets + sheetsPerSet - 1) / sheetsPerSet;
  if (!sets) return count;
  const int base = sheets / count, longer = sheets % count;
  int next = 0;
  for (int i = 0; i < count; ++i) {
    const int first = next;
    // The last sheet may be part empty, so the end is clipped to the final page; in that example
    // it would otherwise be 11.
    const int last = std::min(first + (base + (i < longer ? 1 : 0)) * 4 - 1, pages - 1);
    next = last + 1;
    // `reverse` changes only where a range is stored; the longer sets still take the lowest pages.
    BookletSet& set = sets[reverse ? count - 1 - i : i];
    set.firstPage = static_cast<WORD>(first);
    set.lastPage = static_cast<WORD>(last);
  }
  return count;
}

int BookletSheetCount(WORD first, WORD last, int cover) {
  if (!cover || first != 0) return static_cast<int16_t>(((last - first + 4) / 4) * 2);
  return static_cast<int16_t>(((last + 6) >> 2) * 2 - 1);
}

// The two candidates for a slot are offsets from `first` that add up to 2g - 1. A zero
// `bindingSide` runs from the centre outwards, a nonzero one from the outside in. Slot parity
// swaps the sides: for pages 0-7 with binding 1, slot 3 gives 7 on side 0 and 0 on side 1.
int16_t BookletPageIndex(WORD first, WORD last, WORD slot, WORD side, int binding, int bindingSide, int cover) {
  const int a = first, c = slot;
  const bool back = side == 1, bound = binding == 1;
  int index = 0;
  if (!bindingSide) {
    const int g = BookletSheetCount(first, last, cover);
    const int extra = a == 0 && g == c + 1 && cover ? 1 : 0;
    const bool x = (((c + extra) & 1) != 0) != back;
    index = x != bound ? a + g - c - 1 : a + g + c;
  } else {
    const int extra = a == 0 && cover && c != 0 ? 1 : 0;
    const bool x = (((c + extra) & 1) != 0) != back;
    index = x != bound ? a + 2 * BookletSheetCount(first, last, cover) - c - 1 : a + c;
  }
  // Sides are counted in whole sheets, so a short set has candidates past its end: pages 8-9, slot
  // 1, side 0 gives 8 + 2 + 1 = 11, an empty slot.
  return index > last || index < 0 ? kBookletEmptySlot : static_cast<int16_t>(index);
}

int ApplyCreepShift(int32_t dpi, const PaperLayout* paper, int32_t x, int32_t y, int32_t gutter, int32_t creep,
                    float rect[4], float size[2]) {
  if (!paper || !rect || !size) return -1;
  const float h = static_cast<float>(dpi);
  const float w = paper->printableWidth * h / 254, l = paper->printableHeight * h / 254;
  if (w <= 0 || l <= 0) return -1;
  // The scale that fits the printable page into half the sheet, set by the tighter direction.
  // Dividing by it gives lengths in unscaled page dots, so gutter and creep are divided too: at
  // 0.707, 30 dots remove about 42.4.
  const float r = std::min(w / l, (l / 2) / w);
  rect[0] = x * h / 254;
  rect[1] = y * h / 254;
  rect[2] = rect[0] + (l / 2) / r;
  rect[3] = rect[1] + w / r;
  size[0] = paper->marginLeft * h / 254 + (l / 2) / r + paper->marginRight * h / 254;
  size[1] = paper->marginTop * h / 254 + w / r + paper->marginBottom * h / 254;
  if (gutter != 0) {
    const float cut = gutter * h / 254 / r;
    rect[2] -= cut;
    size[0] -= cut;
  }
  if (creep != 0) {
    const float cut = creep * h / 254 / r;
    rect[2] -= cut;
    size[0] -= cut;
  }
  return 0;
}

int GetRotationQuadrant(int page, int turned, int kind) {
  if (page % 2 == 0) return kind >= 0 && kind <= 4 ? kind : 4;
  static constexpr int kTurned[4] = {3, 2, 1, 0};
  static constexpr int kUpright[4] = {1, 0, 3, 2};
  if (kind < 0 || kind > 3) return 4;
  return turned ? kTurned[kind] : kUpright[kind];
}

int BuildImpositionParams(const BookletSlotPlacement* record, PlacementParams* params) {
  if (!record || !params) return -1;
  const BookletSlotPlacement& r = *record;
  PlacementParams& p = *params;
  // Clears values left from an earlier use of the caller's struct.
  p = PlacementParams{};
  if (r.stage) {
    p.pageWidth = r.pageHeight, p.pageHeight = r.pageWidth;
    p.pageLeft = r.pageTop, p.pageTop = r.pageLeft, p.pageRight = r.pageBottom, p.pageBottom = r.pageRight;
  } else {
    p.pageWidth = r.pageWidth, p.pageHeight = r.pageHeight;
    p.pageLeft = r.pageLeft, p.pageTop = r.pageTop, p.pageRight = r.pageRight, p.pageBottom = r.pageBottom;
  }
  p.sheetWidth = r.sheetWidth, p.sheetHeight = r.sheetHeight;
  p.sheetLeft = r.sheetLeft, p.sheetTop = r.sheetTop, p.sheetRight = r.sheetRight, p.sheetBottom = r.sheetBottom;
  p.landscape = r.stage;
  p.nupBaseLandscape = r.nupBaseLandscape;
  p.zoomOn = 0;
  p.zoomPercent = 100;
  p.xyScaleOn = 1;
  p.scaleX = p.scaleY = 10000;
  // An N-up block is placed as one page, whatever `r.nupCount` says.
  p.nupCount = p.nupColumns = p.nupRows = 1;
  p.marginLeft = r.marginLeft, p.marginRight = r.marginRight;
  p.marginTop = r.marginTop, p.marginBottom = r.marginBottom;
  p.rotationCode = r.rotationCode;
  p.imageOffsetMode = r.imageOffsetMode;
  p.imageOffsetX = r.imageOffsetX, p.imageOffsetY = r.imageOffsetY;
  p.slotOrder = r.quarterTurn;

  const bool cleared = CreepCleared(r);
  const float gutter = cleared ? 0 : r.gutterWidth;
  const float creepMargin = cleared ? 0 : r.creepMargin;
  const float creep = cleared ? 0 : r.creepSize;
  if (r.nupCount > 1 && r.creepMarginOn) {
    const float dx = p.sheetRight - p.sheetLeft, dy = p.sheetBottom - p.sheetTop;
    if (dx != 0 && dy != 0) {
      const float ratio = std::min(dx / dy, (dy / 2) / dx);
      p.pageBottom -= gutter / ratio + creepMargin / ratio;
      p.pageRight -= gutter / ratio + creepMargin / ratio;
    }
  }
  if (cleared) {
    p.rotationCode = 0;
    p.edgeCode = 0;
    p.edgeDistance1 = p.edgeDistance2 = 0;
  } else {
    // The slot is the half of the sheet on the slot's side: the binding
    // distance from the other edge cuts the sheet's printable area.
    p.edgeCode = r.slotFlag ? kEdgeTop : kEdgeBottom;
    p.ddm1283Flag = 1;
    // Creep moves from one distance to the other, so their sum is the same for each sheet. With
    // height 2800, gutter 40, margin 25, creep 30 and middle sheet 2, sheet 0 gets 1446 and 25,
    // sheet 2 gets 1440 and 31.
    p.edgeDistance1 = r.sheetHeight / 2 + gutter + (r.middleSheet - r.sheetIndex) * creep / 10;
    p.edgeDistance2 = r.sheetIndex * creep / 10 + creepMargin;
  }
  return 0;
}

int ComputeImposition(float transform[6], const BookletSlotPlacement* record) {
  if (!transform || !record) return -1;
  const BookletSlotPlacement& r = *record;
  PlacementParams p;
  int result = BuildImpositionParams(record, &p);
  float t[6];
  ScaleLayoutState(t);
  result |= ComputeSlotTransform(t, &p, 1, 1, nullptr);
  float step[6];
  // The half turn must precede the quarter turn, because it uses the sheet's width and height
  // before the axes are exchanged.
  if (r.secondBinding) {
    Set(step, -1, 0, 0, -1, r.sheetWidth, r.sheetHeight);
    result |= MultiplyTransform(t, t, step);
  }
  Set(step, 0, 1, -1, 0, r.sheetHeight, 0);
  result |= MultiplyTransform(t, t, step);
  if (r.nupCount <= 1) {
    result |= ComposeImpositionTransform(t, t, r.imageOffsetX, r.imageOffsetY, p.pageHeight, p.pageLeft, p.pageTop,
                                         r.sheetWidth);
  }
  // Later steps run even after a failure, but `transform` is written only when all succeeded.
  if (result == 0) std::memcpy(transform, t, sizeof t);
  return result;
}

}  // namespace render
