/*
 * Computes the six-number matrix that carries a logical page's drawing onto its sheet. Layout
 * lengths in tenths of a millimetre first become a PlacementParams in device dots;
 * ComputeSlotTransform then works on a private copy of it, moving the sheet's area, choosing the
 * slot, scaling and aligning. PlaceOnSheet wraps that y-up result in flips, and the placement
 * functions reach it with either the job's own layout or an altered copy. Separately, IsSameLayout
 * writes a matrix when it differs from the cached one, and ResetGraphicsStateIfNeeded clears that
 * cache so that the next matrix is written again.
 */
#include "render/pclxl/page_placement.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "compat/kernel.h"
#include "render/entry/render_pdev.h"
#include "render/job/job_controller.h"
#include "render/job/job_settings.h"
#include "render/pclxl/booklet_imposition.h"
#include "render/pclxl/graphics_state.h"
#include "render/pclxl/placement_arithmetic.h"

namespace render {
namespace {

constexpr int kMostSlots = 32;
constexpr float kSqrt2 = 1.4142135f;
constexpr WORD kManualFeedTray = 4;

bool AnyOverlay(const JobPageFlags& job) {
  return job.headerFooterOverlay || job.overlayClipActive || job.borderDrawing;
}

float Dots(const PageLayoutState& layout, int32_t value, int axis) { return TenthMmToDotsF(&layout, value, axis); }

void Set(float t[6], float m11, float m12, float m21, float m22, float dx, float dy) {
  t[0] = m11, t[1] = m12, t[2] = m21, t[3] = m22, t[4] = dx, t[5] = dy;
}

// The sheet's printable area moved (or, with ddm1283Flag, shrunk) so that
// it keeps at least the binding distance from the binding edge.
void ShiftForEdge(PlacementParams& p, int side) {
  // Edge codes are 1 left, 2 right, 3 bottom and 4 top; other values leave the area as it is. The
  // rectangle is still in offsets from the sheet's top left here, so sheetBottom is the larger y
  // and the bottom margin is sheetHeight - sheetBottom.
  int edge = p.edgeCode;
  if (edge < 1 || edge > 4) return;
  float d = p.edgeDistance1;
  // Sides count from 1 here, so an even side is the back of a two-sided sheet.
  const bool back = p.duplexBinding != 0 && side % 2 == 0;
  const bool sideways = edge == 1 || edge == 2;
  // Binding 2 exchanges left and right on the back, binding 1 exchanges top and bottom. The second
  // distance is used just when the edge is exchanged; a back whose edge stays put keeps
  // edgeDistance1.
  if (back && ((sideways && p.duplexBinding == 2) || (!sideways && p.duplexBinding == 1))) {
    edge = edge == 1 ? 2 : edge == 2 ? 1 : edge == 3 ? 4 : 3;
    d = p.edgeDistance2;
  }
  const bool move = !p.ddm1283Flag;
  switch (edge) {
    case 1:
      if (d > p.sheetLeft) {
        // The far edge must move first, because the shift is measured from the old near edge. With
        // d = 100, sheetLeft = 60 and sheetRight = 2000 the area becomes 100..2040 when moved, or
        // 100..2000 when ddm1283Flag shrinks it. An edge already 100 dots or more in is not
        // touched.
        if (move) p.sheetRight += d - p.sheetLeft;
        p.sheetLeft = d;
      }
      break;
    case 3: {
      const float excess = d - (p.sheetHeight - p.sheetBottom);
      if (excess > 0) {
        p.sheetBottom -= excess;
        if (move) p.sheetTop -= excess;
      }
      break;
    }
    case 4:
      if (d > p.sheetTop) {
        if (move) p.sheetBottom += d - p.sheetTop;
        p.sheetTop = d;
      }
      break;
    case 2: {
      const float excess = d - (p.sheetWidth - p.sheetRight);
      if (excess > 0) {
        p.sheetRight -= excess;
        if (move) p.sheetLeft -= excess;
      }
      break;
    }
    default: break;
  }
}

// The code ComputeNupSlotRect walks the slots by, from the page order.
int SlotOrderCode(const PlacementParams& p) {
  const int32_t order = p.outputSizeMode;
  if (p.nupCount == 1) return 4;
  // For two slots the page order matters just as one of two directions, and a landscape N-up base
  // exchanges the two codes: order 1 gives 1 when landscape and 5 when upright, and order 5 gives
  // the reverse.
  const bool firstPair = order == 1 || order == 3 || order == 4;
  if (p.nupCount == 2) {
    if (p.nupLandscape) return firstPair ? 1 : 5;
    return firstPair ? 5 : 1;
  }
  if (p.nupLandscape) {
    switch (order) {
      case 3: return 1;
      case 4: return 0;
      case 5: return 5;
      case 6: return 4;
      default: return 0;
    }
  }
  // Orders outside 3 to 6 fall back to code 0, as they do in the landscape table.
  switch (order) {
    case 3: return 4;
    case 4: return 5;
    case 5: return 6;
    case 6: return 7;
    default: return 0;
  }
}

// The page into slot `slot` (1-based): its start (a quarter turn when the
// page and the N-up base differ), its scale, and the slot's own transform.
// *slotRect and *fit give the slot and its fit scale.
int SlotTransform(float t[6], const PlacementParams& p, int slot, float s, SlotRect* slotRect, float* fit) {
  // The turn is about the origin, so the translation has to bring the page back to it: (x, y) goes
  // to (pageBottom - y, x - pageRight), which puts (pageRight, pageBottom) at (0, 0). The opposite
  // turn below does the same for (pageLeft, pageTop). When both orientations agree a plain
  // translation is enough.
  if (!p.nupBaseLandscape && p.landscape) {
    Set(t, 0, 1, -1, 0, p.pageBottom, -p.pageRight);
  } else if (p.nupBaseLandscape && !p.landscape) {
    Set(t, 0, -1, 1, 0, -p.pageTop, p.pageLeft);
  } else {
    Set(t, 1, 0, 0, 1, -p.pageLeft, -p.pageBottom);
  }
  // Without a zoom the scale that fits the whole sheet is dropped, since the fit to the slot is
  // worked out further down.
  if (!p.zoomOn) s = 1;
  if (p.xyScaleOn) {
    float fx = p.scaleX / 10000.0f, fy = p.scaleY / 10000.0f;
    if (!p.landscape) std::swap(fx, fy);
    // Elements 0, 2 and 4 produce the new x, and 1, 3 and 5 the new y. Scaling them column by
    // column therefore acts after the quarter turn and takes the translation along with it.
    t[0] *= fx, t[2] *= fx, t[4] *= fx;
    t[1] *= fy, t[3] *= fy, t[5] *= fy;
  } else {
    for (int i = 0; i < 6; ++i) t[i] *= s;
  }
  const NupSlotGrid grid{static_cast<WORD>(p.nupCount), SlotOrderCode(p), p.nupBaseLandscape, p.nupLandscape,
                         static_cast<WORD>(p.nupColumns), static_cast<WORD>(p.nupRows)};
  SlotRect r{};
  // The slot number becomes 0-based for this call. On failure *slotRect and *fit are left unset,
  // so the caller must check the result before using them.
  if (ComputeNupSlotRect(&p, grid, slot - 1, &r) != 0) return -1;
  // Explicit x and y scales are kept as given, so they are not fitted to the slot as well.
  const float h = p.xyScaleOn ? 1.0f : ComputeSlotFitScale(p, p.nupLandscape, p.landscape, r);
  float place[6];
  // The anchor differs with the turn: a landscape base is turned a quarter and starts at the
  // slot's bottom left, an upright one at its top left. AlignInSlot depends on this, as its
  // offsets are measured from the same corners.
  if (p.nupLandscape) {
    Set(place, 0, h, -h, 0, r.left, r.bottom);
  } else {
    Set(place, h, 0, 0, h, r.left, r.top);
  }
  ConcatTransform(t, place);
  *slotRect = r;
  *fit = h;
  return 0;
}

// The page's place inside its slot by the alignment code (mirrored on the
// back of a two-sided sheet).
void AlignInSlot(float t[6], const PlacementParams& p, int side, float s, float fit) {
  // For upright slots the codes are 0 top left, 1 top right, 2 bottom right, 3 bottom left and 4
  // centred. Codes outside that range count as 0.
  int k = p.slotOrder;
  if (k < 0 || k > 4) k = 0;
  if (p.duplexBinding != 0 && side % 2 == 0) {
    const bool swapPairs = (p.duplexBinding == 2 && !p.nupLandscape) || (p.duplexBinding == 1 && p.nupLandscape);
    const bool reverse = (p.duplexBinding == 1 && !p.nupLandscape) || (p.duplexBinding == 2 && p.nupLandscape);
    // On the back, k ^ 1 exchanges 0 with 1 and 2 with 3, a mirror of left and right for an
    // upright base; 3 - k exchanges 0 with 3 and 1 with 2, a mirror of top and bottom. Code 4 is
    // symmetrical and stays.
    if (swapPairs && k < 4) k ^= 1;
    else if (reverse && k < 4) k = 3 - k;
  }
  // Factors of the free room in x and y. With y upwards an upright page hangs from the slot's top,
  // so moving it down takes -1; a turned page stands on the slot's bottom, so its factors are not
  // negative.
  static constexpr int kUpright[5][2] = {{0, 0}, {1, 0}, {1, -1}, {0, -1}, {1, -1}};
  static constexpr int kTurned[5][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {1, 1}};
  const int* factors = p.nupLandscape ? kTurned[k] : kUpright[k];
  float w = std::fabs(p.pageRight - p.pageLeft), h = std::fabs(p.pageBottom - p.pageTop);
  float f = fit;
  if (p.xyScaleOn) {
    w *= p.scaleX / 10000.0f;
    h *= p.scaleY / 10000.0f;
    f = 1;
  } else {
    w *= s;
    h *= s;
  }
  // The size of one cell of the printable area. A column or row count of 0 counts as 1, which
  // avoids a division by zero.
  const float u = (p.sheetRight - p.sheetLeft) / (p.nupColumns ? p.nupColumns : 1);
  const float v = (p.sheetBottom - p.sheetTop) / (p.nupRows ? p.nupRows : 1);
  // The free room is the cell less the page's extent, with the two extents exchanged when the N-up
  // sheet is rotated. A cell 1000 dots wide and an extent of 800 leave 200: factor 1 moves the
  // page by 200, and the centred code halves that to 100.
  float dx = factors[0] * (u - (p.nupSheetRotated ? h : w) * f);
  float dy = factors[1] * (v - (p.nupSheetRotated ? w : h) * f);
  if (k == 4) {
    dx /= 2;
    dy /= 2;
  }
  TranslateTransform(t, dx, dy);
}

// The layout `source` with the media paper as its logical paper.
PageLayoutState OnMediaPaper(const PageLayoutState& source) {
  PageLayoutState copy = source;
  copy.formPaper = source.mediaPaper;
  return copy;
}

}  // namespace

// A resolution of 0 still returns 0, so success alone does not mean that *out was written; callers
// should give it a starting value. At 600 dots per inch, 2100 tenths of a millimetre become about
// 4960.6 dots.
int TenthMmToDots(const PageLayoutState* layout, float* out, int32_t value, int axis) {
  if (!layout || !out) return -1;
  const int32_t resolution = axis ? layout->resolutionX : layout->resolutionY;
  if (resolution != 0) *out = static_cast<float>(value) * static_cast<float>(resolution) / 254.0f;
  return 0;
}

float TenthMmToDotsF(const PageLayoutState* layout, int32_t value, int axis) {
  // Starting at 0 makes a missing resolution yield 0 instead of an unset value.
  float out = 0;
  return TenthMmToDots(layout, &out, value, axis) == 0 ? out : 0;
}

int32_t TenthMmToDotsInt(const PageLayoutState* layout, int32_t value, int axis) {
  // The cast drops the fraction towards zero, so 4960.6 becomes 4960.
  return static_cast<int32_t>(TenthMmToDotsF(layout, value, axis));
}

void ScaleLayoutState(float transform[6]) { Set(transform, 1, 0, 0, 1, 0, 0); }

// Overwrites the array instead of adding to it. To move an existing transform, build the
// translation in a second array and append it with ConcatTransform.
void TranslateTransform(float transform[6], float x, float y) { Set(transform, 1, 0, 0, 1, x, y); }

void FlipY(float transform[6], float h) { Set(transform, 1, 0, 0, -1, 0, h); }

void ComposeTransforms(float out[6], const float a[6], const float b[6]) { MultiplyTransforms(out, a, b); }

// The array is both input and output, so this relies on MultiplyTransforms accepting an output
// that is also its first operand.
void ConcatTransform(float a[6], const float b[6]) { MultiplyTransforms(a, a, b); }

int BuildPlacementParams(const JobPageFlags* job, PlacementParams* params, const PageLayoutState* layout) {
  if (!job || !params || !layout) return -1;
  const PageLayoutState& l = *layout;
  PlacementParams& p = *params;
  // Clearing everything first means that fields not assigned below read as 0.
  p = PlacementParams{};
  p.rotationCode = l.rotationCode;
  p.zoomOn = l.zoomOn;
  p.zoomPercent = static_cast<int16_t>(l.zoomPercent);
  p.xyScaleOn = l.xyScaleOn;
  p.scaleX = static_cast<int16_t>(l.scaleX);
  p.scaleY = static_cast<int16_t>(l.scaleY);
  p.landscape = l.landscape;
  p.nupBaseLandscape = l.nupBaseLandscape;
  p.duplexBinding = l.duplexBinding;
  p.outputSizeMode = l.outputSizeMode;
  p.nupCount = static_cast<int16_t>(l.nupCount);
  p.nupSheetRotated = l.nupSheetRotated;
  p.nupColumns = static_cast<int16_t>(l.nupColumns);
  p.nupRows = static_cast<int16_t>(l.nupRows);
  p.nupLandscape = l.nupLandscape;
  p.edgeCode = l.edgeCode;
  p.ddm1283Flag = l.ddm1283Flag;
  p.ddm387On = l.ddm387On;
  p.imageOffsetMode = l.imageOffsetMode;
  p.slotOrder = l.nupOrder;
  if (l.bookletNup) {
    // The whole number of filled sheet sides so far: 5 logical pages at 2 per side give 2. A slot
    // count of 0 gives 0 instead of dividing by it. The result replaces the plain alignment code
    // taken from nupOrder.
    const int page = l.nupCount ? job->logicalPageCount / l.nupCount : 0;
    p.slotOrder = GetRotationQuadrant(page, l.nupLandscape, l.nupOrder);
  }

  const PaperLayout& form = l.formPaper;
  const bool turned = l.landscape != 0;
  const int x = turned ? 0 : 1, y = turned ? 1 : 0;  // the resolution axes of the margins
  p.marginLeft = Dots(l, form.marginLeft, x);
  p.marginRight = Dots(l, form.marginRight, x);
  p.marginTop = Dots(l, form.marginTop, y);
  p.marginBottom = Dots(l, form.marginBottom, y);
  p.edgeDistance1 = Dots(l, l.edgeDistance1, 1);
  p.edgeDistance2 = Dots(l, l.edgeDistance2, 1);
  p.imageOffsetX = Dots(l, l.imageOffsetX, 1);
  p.imageOffsetY = Dots(l, l.imageOffsetY, 1);
  // A landscape page exchanges the paper's sides, while the resolutions stay with the device axes.
  // At 600 dots per inch a paper of 2100 by 2970 gets a pageWidth of about 7015.7 and a pageHeight
  // of about 4960.6.
  if (turned) {
    p.pageWidth = Dots(l, form.height, 1);
    p.pageHeight = Dots(l, form.width, 0);
    p.pageLeft = Dots(l, form.offsetY, 1);
    p.pageRight = Dots(l, form.offsetY + form.printableHeight, 1);
    p.pageTop = Dots(l, form.offsetX, 0);
    p.pageBottom = Dots(l, form.offsetX + form.printableWidth, 0);
  } else {
    p.pageWidth = Dots(l, form.width, 1);
    p.pageHeight = Dots(l, form.height, 0);
    p.pageLeft = Dots(l, form.offsetX, 1);
    p.pageRight = Dots(l, form.offsetX + form.printableWidth, 1);
    p.pageTop = Dots(l, form.offsetY, 0);
    p.pageBottom = Dots(l, form.offsetY + form.printableHeight, 0);
  }

  const PaperLayout& media = l.mediaPaper;
  const bool overlay = AnyOverlay(*job);
  // An overlay on an N-up booklet is laid out on the media paper, so the form's rectangle just
  // computed is replaced. The call passes zero gutter and creep, and the results are read as left,
  // top, right, bottom and width, height, exchanged in pairs for a landscape page.
  if (l.bookletNup && overlay) {
    float rect[4] = {}, size[2] = {};
    ApplyCreepShift(l.resolutionX, &media, media.offsetX, media.offsetY, 0, 0, rect, size);
    if (turned) {
      p.pageLeft = rect[1], p.pageTop = rect[0], p.pageRight = rect[3], p.pageBottom = rect[2];
      p.pageWidth = size[1], p.pageHeight = size[0];
    } else {
      p.pageLeft = rect[0], p.pageTop = rect[1], p.pageRight = rect[2], p.pageBottom = rect[3];
      p.pageWidth = size[0], p.pageHeight = size[1];
    }
  }
  if (l.bookletNup) {
    // The gutter applies when the margin switch is on together with gutter or creep, and an
    // overlay suppresses it. The creep margin is passed on just when creep itself is on.
    const bool shift = (l.gutterOn || l.creepOn) && l.creepMarginOn && !overlay;
    float rect[4] = {}, size[2] = {};
    ApplyCreepShift(l.resolutionX, &media, media.offsetX, media.offsetY, shift ? l.gutterWidth : 0,
                    shift && l.creepOn ? l.creepMargin : 0, rect, size);
    p.sheetLeft = rect[0], p.sheetTop = rect[1], p.sheetRight = rect[2], p.sheetBottom = rect[3];
    p.sheetWidth = size[0], p.sheetHeight = size[1];
  } else {
    p.sheetWidth = Dots(l, media.width, 1);
    p.sheetHeight = Dots(l, media.height, 0);
    p.sheetLeft = Dots(l, media.offsetX, 1);
    p.sheetRight = Dots(l, media.offsetX + media.printableWidth, 1);
    p.sheetTop = Dots(l, media.offsetY, 0);
    p.sheetBottom = Dots(l, media.offsetY + media.printableHeight, 0);
  }
  return 0;
}

float ComputeFitScale(const PlacementParams& p) {
  // A zoom wins over fitting: 50 percent gives 0.5 whatever the sizes are.
  if (p.zoomOn) return p.zoomPercent / 100.0f;
  const float width = std::fabs(p.pageRight - p.pageLeft), height = std::fabs(p.pageBottom - p.pageTop);
  // Puts the page's extents in upright order, so that a runs along the sheet's height and b along
  // its width whichever way the page lies.
  const float a = p.landscape ? width : height, b = p.landscape ? height : width;
  const float c = std::fabs(p.sheetRight - p.sheetLeft), d = std::fabs(p.sheetBottom - p.sheetTop);
  // An empty printable area cannot be fitted; this keeps the ratios below from dividing by zero.
  if (a == 0 || b == 0) return 1;
  // The page lies across half of the sheet's height. The factor makes up for the reduction that
  // halving causes on paper with sides of 1 to the square root of 2: a page and a sheet of 1000 by
  // 1414 both give ratios of about 1.
  if (p.nupSheetRotated) return std::min(c * kSqrt2 / a, d * 0.5f * kSqrt2 / b);
  return std::min(d / a, c / b);
}

int ComputeSlotTransform(float transform[6], const PlacementParams* params, int slot, int side,
                         SlotRect* slotRect) {
  if (!transform || !params) return -1;
  // The slot computation moves the sheet's rectangle: it works on a copy.
  auto* copy = static_cast<PlacementParams*>(GlobalAlloc(GPTR, sizeof(PlacementParams)));
  if (!copy) return -1;
  *copy = *params;
  PlacementParams& p = *copy;
  float t[6];
  const float u = p.landscape ? p.marginLeft : p.marginTop;
  const float v = p.landscape ? p.marginBottom : p.marginLeft;
  // The transform is built by appending, so the order counts: the margins' base translation, the
  // half turn, the slot with its scale, then the alignment.
  TranslateTransform(t, v - p.pageLeft, -(u - p.pageHeight + p.pageBottom));
  // Has to run before the fit scale and the slot rectangle are computed, as both read the sheet
  // area that it moves or shrinks.
  if (p.edgeCode != 0) ShiftForEdge(p, side);
  // Opposite edges move by the same amount, so the area keeps its size and the scale is
  // unaffected. A landscape N-up base exchanges the two offsets.
  if (p.imageOffsetMode != 0) {
    const bool alongX = !p.nupLandscape;
    const float onX = alongX ? p.imageOffsetX : p.imageOffsetY;
    const float onY = alongX ? p.imageOffsetY : p.imageOffsetX;
    p.sheetLeft += onX;
    p.sheetRight += onX;
    p.sheetTop += onY;
    p.sheetBottom += onY;
  }
  // Code 1 turns landscape pages, code 2 upright ones and code 3 both.
  if ((p.rotationCode == 1 && p.landscape) || (p.rotationCode == 2 && !p.landscape) || p.rotationCode == 3) {
    float half[6];
    // A half turn about the middle of the printable area: x goes to pageLeft + pageRight - x, so
    // the left edge lands on the right one and the area covers itself again.
    Set(half, -1, 0, 0, -1, p.pageRight + p.pageLeft, p.pageTop + p.pageBottom);
    ConcatTransform(t, half);
  }
  const float s = ComputeFitScale(p);
  float placed[6];
  SlotRect r{};
  float fit = 1;
  int result = SlotTransform(placed, p, slot, s, &r, &fit);
  // On failure neither transform nor slotRect is written, and the work copy is still released
  // below.
  if (result == 0) {
    ConcatTransform(t, placed);
    float align[6];
    AlignInSlot(align, p, side, s, fit);
    ConcatTransform(t, align);
    std::memcpy(transform, t, sizeof t);
    // The slot is y-up, so it is turned over against the sheet's height. With a height of 7000, a
    // top of 6900 and a bottom of 3500 become 100 and 3500.
    if (slotRect) *slotRect = SlotRect{r.left, p.sheetHeight - r.top, r.right, p.sheetHeight - r.bottom};
  }
  GlobalFree(copy);
  return result;
}

int FlipForBinding(const PageLayoutState* layout, const JobPageFlags* job, float transform[6], float width,
                   float height) {
  if (!layout || !job || !transform) return -1;
  float w = width, h = height;
  if (!(layout->bookletNup && (job->headerFooterOverlay || job->overlayClipActive))) {
    w = TenthMmToDotsF(layout, static_cast<int32_t>(width), 1);
    h = TenthMmToDotsF(layout, static_cast<int32_t>(height), 0);
  }
  float half[6];
  // Appended after the transform, this takes a sheet point (x, y) to (w - x, h - y).
  Set(half, -1, 0, 0, -1, w, h);
  ConcatTransform(transform, half);
  return 0;
}

namespace {

int PlaceOnSheet(RenderPdev* pdev, const JobPageFlags* job, float transform[6], const PageLayoutState* layout,
                 int slot, int side, bool booklet) {
  if (!pdev || !job || !transform || !layout || slot < 0 || slot >= kMostSlots || (side != 0 && side != 1))
    return -1;
  PlacementParams p;
  int result = BuildPlacementParams(job, &p, layout);
  float t[6];
  // Starting from the identity keeps t defined if the slot computation fails. The steps go on and
  // a matrix is still written, so callers have to go by the returned code.
  ScaleLayoutState(t);
  // Slot and side become 1-based here, which is what makes side 1 count as the even, back side in
  // ShiftForEdge and AlignInSlot.
  result |= ComputeSlotTransform(t, &p, slot + 1, side + 1, nullptr);
  if (booklet || !(layout->bookletNup || job->overlayClipActive)) {
    float out[6], step[6];
    // These steps come before and after t, so they are gathered in a second array. The drawing's
    // (0, 0) moves to (pageLeft, pageTop) and the flip makes it y-up: with a pageHeight of 7000
    // and a pageTop of 100 its y becomes 6900. After the slot transform the last flip returns to y
    // downwards on the sheet.
    TranslateTransform(out, p.pageLeft, p.pageTop);
    FlipY(step, p.pageHeight);
    ConcatTransform(out, step);
    ConcatTransform(out, t);
    FlipY(step, p.sheetHeight);
    ConcatTransform(out, step);
    std::memcpy(t, out, sizeof t);
  }
  const int binding = booklet ? 1 : 2;
  if (pdev->JobSettings.manualDuplex == 1 && layout->duplexBinding == binding && side % 2 == 1)
    result |= FlipForBinding(layout, job, t, layout->mediaPaper.width, layout->mediaPaper.height);
  std::memcpy(transform, t, sizeof t);
  return result;
}

}  // namespace

int PlaceSlot(RenderPdev* pdev, const JobPageFlags* job, float transform[6], const PageLayoutState* layout,
              int slot, int side) {
  return PlaceOnSheet(pdev, job, transform, layout, slot, side, false);
}

int PlaceBookletSlot(RenderPdev* pdev, const JobPageFlags* job, float transform[6], const PageLayoutState* layout,
                     int slot, int side) {
  return PlaceOnSheet(pdev, job, transform, layout, slot, side, true);
}

int PlaceLogicalPage(RenderPdev* pdev, float transform[6]) {
  if (!pdev || !transform) return -1;
  const JobPageFlags& job = pdev->JobPage;
  const PageLayoutState& layout = pdev->PageLayout;
  if (pdev->JobSettings.manualDuplex == 1 && layout.paperSource == kManualFeedTray)
    return PlaceBookletSlot(pdev, &job, transform, &layout, job.slotIndex, job.sideIndex);
  return PlaceSlot(pdev, &job, transform, &layout, job.slotIndex, job.sideIndex);
}

int PlacePosterTile(RenderPdev* pdev, float transform[6], int quarterTurn) {
  if (!pdev || !transform) return -1;
  // A copy is altered, so the job's own layout stays as it was for the pages that follow.
  PageLayoutState copy = OnMediaPaper(pdev->PageLayout);
  // nupBaseLandscape is kept from the page layout, and SlotTransform turns the page when the two
  // differ. With a base of 0, quarterTurn = 1 therefore gives a turn; with a base of 1 it gives
  // none.
  copy.landscape = quarterTurn ? 1 : 0;
  copy.zoomOn = 0;
  copy.zoomPercent = 100;
  copy.nupCount = copy.nupColumns = copy.nupRows = 1;
  copy.rotationCode = 0;
  copy.edgeCode = 0;
  const JobPageFlags& job = pdev->JobPage;
  return PlaceSlot(pdev, &job, transform, &copy, job.slotIndex, job.sideIndex);
}

int PlaceNupSlot(RenderPdev* pdev, float transform[6]) {
  if (!pdev || !transform) return -1;
  PageLayoutState copy = OnMediaPaper(pdev->PageLayout);
  copy.nupCount = copy.nupColumns = copy.nupRows = 1;
  // The media paper as it lies: neither the page's orientation nor the
  // N-up sheet's turns it.
  copy.landscape = copy.nupBaseLandscape = copy.nupLandscape = copy.nupSheetRotated = 0;
  copy.zoomOn = 0;
  copy.zoomPercent = 100;
  copy.rotationCode = 0;
  copy.edgeCode = 0;
  copy.imageOffsetMode = 0;
  copy.imageOffsetX = copy.imageOffsetY = 0;
  // BuildPlacementParams reads the gutter and creep fields for an N-up booklet, so in that case
  // they are kept and the frame follows the same shifted sheet area.
  if (!copy.bookletNup) {
    copy.creepOn = copy.gutterOn = copy.creepMarginOn = copy.bookletBinding = 0;
    copy.gutterWidth = copy.creepSize = copy.creepMargin = 0;
  }
  const JobPageFlags& job = pdev->JobPage;
  return PlaceSlot(pdev, &job, transform, &copy, 0, job.sideIndex);
}

int PlaceEscapeLayout(RenderPdev* pdev, float transform[6], int32_t dx, int32_t dy, int quarterTurn) {
  if (!pdev || !transform) return -1;
  const PageLayoutState& layout = pdev->PageLayout;
  const JobPageFlags& job = pdev->JobPage;
  const JobSettings& settings = pdev->JobSettings;
  PageLayoutState copy = OnMediaPaper(layout);
  // The move in tenths of a millimetre. It goes to the margins that the
  // slot's base translation reads (left and top; for a quarter-turned page
  // left and bottom, the exchanged axes), each pair keeping its sum so
  // that the page keeps its size, and the overlay moves by (dx, dy) on the
  // sheet: the printable offsets are matched onto the sheet's and would
  // not move it.
  // The escape's dots are outside data: computed wide, never overflowing.
  const int32_t mx = layout.resolutionX ? static_cast<int32_t>(int64_t{dx} * 254 / layout.resolutionX) : 0;
  const int32_t my = layout.resolutionY ? static_cast<int32_t>(int64_t{dy} * 254 / layout.resolutionY) : 0;
  PaperLayout& paper = copy.formPaper;
  // What one margin gains the opposite one loses: left and right margins of 50 and 50 with a move
  // of 25 become 75 and 25. The sums are narrowed to 16 bits to fit the fields.
  paper.marginLeft = static_cast<int16_t>(paper.marginLeft + mx);
  paper.marginRight = static_cast<int16_t>(paper.marginRight - mx);
  paper.marginTop = static_cast<int16_t>(paper.marginTop + my);
  paper.marginBottom = static_cast<int16_t>(paper.marginBottom - my);
  copy.landscape = quarterTurn ? 1 : 0;
  copy.zoomOn = 0;
  copy.zoomPercent = 100;
  copy.nupCount = copy.nupColumns = copy.nupRows = 1;
  if (!job.overlayClipActive) copy.rotationCode = 0;
  // The binding edge and the image offset were not cleared in the copy, so they still take part in
  // this placement.
  int result = PlaceSlot(pdev, &job, transform, &copy, 0, job.sideIndex);
  const bool overlay = job.headerFooterOverlay || job.overlayClipActive;
  const bool nupOverlay = layout.bookletNup && overlay;
  // Read from the job's layout because the copy's code may have been cleared above.
  const BYTE rotation = layout.rotationCode;
  const bool bookletFlip = settings.booklet && !quarterTurn && (!layout.bookletNup || !overlay);
  // The same test of code against orientation as in ComputeSlotTransform, with quarterTurn
  // standing for landscape. It supplies the half turn afterwards for a single page per side
  // outside a booklet.
  const bool turnedFlip = layout.nupCount == 1 && !settings.booklet &&
                          ((rotation == 1 && quarterTurn) || (rotation == 2 && !quarterTurn) || rotation == 3);
  const float w = copy.formPaper.printableWidth, h = copy.formPaper.printableHeight;
  if (bookletFlip || turnedFlip) result |= FlipForBinding(&copy, &job, transform, w, h);
  // Two half turns with the same w and h cancel, since w - (w - x) is x. With booklet binding 2 an
  // upright page thus ends up unturned, while a quarter-turned one, which skipped the first flip,
  // gets a single half turn.
  if (settings.booklet && layout.bookletBinding == 2 && !nupOverlay)
    result |= FlipForBinding(&copy, &job, transform, w, h);
  return result;
}

int GetSlotRectangle(int32_t rect[4], const JobPageFlags* job, const PageLayoutState* layout, int slot, int side) {
  if (!rect || !job || !layout || slot < 0 || slot >= kMostSlots) return -1;
  PlacementParams p;
  if (BuildPlacementParams(job, &p, layout) != 0) return -1;
  // The transform is not returned, but ComputeSlotTransform refuses a null one.
  float t[6];
  SlotRect r{};
  if (ComputeSlotTransform(t, &p, slot + 1, side + 1, &r) != 0) return -1;
  // Fractions are dropped towards zero, so the rectangle is accurate to within a dot.
  rect[0] = static_cast<int32_t>(r.left);
  rect[1] = static_cast<int32_t>(r.top);
  rect[2] = static_cast<int32_t>(r.right);
  rect[3] = static_cast<int32_t>(r.bottom);
  return 0;
}

int ResetGraphicsStateIfNeeded(PageTransformCache* cache) {
  if (!cache) return -1;
  ResetGraphicsState(cache->owner);
  if (cache->resetAll == 1) ResetGraphicsState(cache->owner);
  // A zeroed matrix differs from a real placement, so the comparison in IsSameLayout fails and the
  // next transform is written even if it repeats the last. The valid flag is left alone.
  if (cache->entry) std::memset(cache->entry->matrix, 0, sizeof cache->entry->matrix);
  return 0;
}

int IsSameLayout(PageTransformCache* cache, const float transform[6]) {
  if (!cache || !transform) return -1;
  TransformCacheEntry* entry = cache->entry;
  // The comparison is on bytes, so 0 and -0 count as different; the cost is one redundant write.
  // Returning 0 covers both a skipped and a completed write, and without an entry the transform is
  // written on each call.
  if (entry && entry->valid && std::memcmp(entry->matrix, transform, sizeof entry->matrix) == 0) return 0;
  if (SetPageTransform(cache->owner, transform) != 0) return -1;
  // Kept once the write has succeeded, so that a transform whose write failed is not taken for the
  // one in force.
  if (entry) std::memcpy(entry->matrix, transform, sizeof entry->matrix);
  return 0;
}

}  // namespace render
