/*
 * Works out where pages lie on a sheet and at what scale, draws frames around the slots, and
 * decides whether a tray and paper type may be used. The placement functions are plain arithmetic
 * on their arguments; DrawNupBorders writes to the device, taking each slot's rectangle back
 * through the inverse of the sheet transform first. The paper checks read the device data and do
 * not refuse where it has no answer. The functions at the end use float arithmetic alone, with
 * VectorAngle built on length, root and arc tangent.
 */
#include "render/pclxl/placement_arithmetic.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/entry/ddm_tables.h"
#include "render/entry/device_data_query.h"
#include "render/entry/device_data_reader.h"
#include "render/entry/device_data_records.h"
#include "render/entry/model_queries.h"
#include "render/entry/render_pdev.h"
#include "render/job/job_controller.h"
#include "render/job/job_settings.h"
#include "render/pclxl/graphics_state.h"
#include "render/pclxl/output_channel.h"

namespace render {
namespace {

constexpr WORD kTrayItem = 0x8002;
constexpr WORD kPaperTypeItem = 0x8003;
constexpr WORD kDdmPaperType = 266;
constexpr WORD kTrayAutoSelect = 7;
constexpr WORD kTrayManualFeed = 4;
constexpr float kPi = 3.141592f;
constexpr float kHalfPi = 1.570796f;
constexpr BYTE kLineJoinRound = 1;
constexpr BYTE kLineCapRound = 1;
constexpr BYTE kRopSource = 0xF0;

int Line(RenderPdev* pdev, LONG x0, LONG y0, LONG x1, LONG y1) {
  int result = EmitByte(pdev, kOpNewPath);
  result |= SetCursor(pdev, x0, y0);
  result |= LineTo(pdev, x1, y1);
  result |= EmitByte(pdev, kOpPaintPath);
  return result ? -1 : 0;
}

}  // namespace

// Slots count from 0 and wrap: on a grid of 3 columns and 2 rows slot 7 gives m = 1, the second
// slot of the next round.
int ComputeNupSlotRect(const PlacementParams* params, const NupSlotGrid& grid, int slot, SlotRect* out) {
  if (!params || !out || grid.columns == 0 || grid.rows == 0 || slot < 0) return -1;
  const int c = grid.columns, r = grid.rows;
  // The sheet's printable area, y upwards.
  const float left = params->sheetLeft, right = params->sheetRight;
  const float top = params->sheetBottom, bottom = params->sheetTop;
  const int m = slot % (c * r);
  const float w = (right - left) / c, h = (top - bottom) / r;
  int column = 0, row = 0;
  // Even orders fill a row first and odd ones a column; 2, 3, 6 and 7 mirror the columns, 4 to 7
  // the rows. With 3 columns, 2 rows and m = 1, order 0 gives column 1, row 0; order 1 column 0,
  // row 1; order 7 column 2, row 0.
  switch (grid.order) {
    case 0: column = m % c, row = m / c; break;
    case 1: column = m / r, row = m % r; break;
    case 2: column = c - 1 - m % c, row = m / c; break;
    case 3: column = c - 1 - m / r, row = m % r; break;
    case 4: column = m % c, row = r - 1 - m / c; break;
    case 5: column = m / r, row = r - 1 - m % r; break;
    case 6: column = c - 1 - m % c, row = r - 1 - m / c; break;
    case 7: column = c - 1 - m / r, row = r - 1 - m % r; break;
    default: break;  // no other order is derived: the slot of order 0's first
  }
  out->left = left + column * w;
  out->right = left + (column + 1) * w;
  out->bottom = bottom + row * h;
  out->top = bottom + (row + 1) * h;
  return 0;
}

// pageLandscape swaps both pairs of sides and cancels out, so slotLandscape alone decides whether
// page height is held against slot height or slot width. A page 600 wide and 800 high in a slot
// 300 by 400 gives min(400/800, 300/600) = 0.5, and with slotLandscape min(300/800, 400/600) =
// 0.375.
float ComputeSlotFitScale(const PlacementParams& p, int32_t slotLandscape, int32_t pageLandscape,
                          const SlotRect& slot) {
  if (p.zoomOn) return 1.0f;
  float first = 0, second = 0;
  if (p.marginLeft + p.marginRight > 0 && p.marginTop + p.marginBottom > 0) {
    first = std::fabs(p.pageHeight - p.marginTop - p.marginBottom);
    second = std::fabs(p.pageWidth - p.marginLeft - p.marginRight);
  } else {
    first = std::fabs(p.pageBottom - p.pageTop);
    second = std::fabs(p.pageRight - p.pageLeft);
  }
  if (pageLandscape) std::swap(first, second);
  float slotFirst = std::fabs(slot.right - slot.left), slotSecond = std::fabs(slot.top - slot.bottom);
  if ((slotLandscape != 0) == (pageLandscape != 0)) std::swap(slotFirst, slotSecond);
  if (first == 0 || second == 0) return 1.0f;
  return std::min(slotFirst / first, slotSecond / second);
}

// Callers pass one array as both `out` and `a`, which MultiplyTransforms has to allow.
int MultiplyTransform(float out[6], const float a[6], const float b[6]) {
  MultiplyTransforms(out, a, b);
  return 0;
}

// The order of the factors matters: translation by (r, s), FlipY of q, `in`, then FlipY of p. The
// product is built in `t` and copied last, so `out` may be the same array as `in`.
int ComposeImpositionTransform(const float in[6], float out[6], float, float, float q, float r, float s, float p) {
  if (!in || !out) return -1;
  float t[6], step[6];
  TranslateTransform(t, r, s);
  FlipY(step, q);
  int result = MultiplyTransform(t, t, step);
  result |= MultiplyTransform(t, t, in);
  FlipY(step, p);
  result |= MultiplyTransform(t, t, step);
  if (result == 0) std::memcpy(out, t, sizeof t);
  return result;
}

int DrawNupBorders(RenderPdev* pdev, WORD slots) {
  if (!pdev) return -1;
  PageTransformCache* cache = pdev->JobResources.PageTransforms;
  TransformCacheEntry* entry = cache ? cache->entry : nullptr;
  const int32_t valid = entry ? entry->valid : 0;
  // Held at 0 while the frames are drawn and put back near the end. Failures are collected in
  // `result` instead of returned at once, so a failed step does not skip the restoring.
  if (entry) entry->valid = 0;
  int result = ResetClipToPage(pdev);
  const PageLayoutState& layout = pdev->PageLayout;
  const float rx = layout.resolutionX ? layout.resolutionX : 600;
  const float ry = layout.resolutionY ? layout.resolutionY : 600;
  // A quarter point in dots; the frame lies half a pen inside the slot.
  const float d = rx * 0.25f / 72, e = ry * 0.25f / 72;
  // At 600 dots per inch d is 2.08: the pen is (2 + 1 + 2) / 2 = 2 dots wide and the inset 2.04,
  // cut to 2.
  const LONG ix = static_cast<LONG>((d + 1.999f) * 0.5f), iy = static_cast<LONG>((e + 1.999f) * 0.5f);
  result |= SetPenWidth(pdev, static_cast<WORD>((static_cast<int>(e) + 1 + static_cast<int>(d)) / 2));
  result |= SetLineJoin(pdev, kLineJoinRound);
  result |= SetLineCap(pdev, kLineCapRound);
  result |= SetSolidLine(pdev);
  result |= SetColorSpace(pdev, kColorSpaceRgb);
  result |= SetNullBrush(pdev);
  result |= SetRop(pdev, kRopSource);
  result |= SetColorSpace(pdev, kColorSpaceRgb);
  result |= SetPenRgb(pdev, 0, 0, 0);
  // The slot rectangles are sheet dots; the frames are drawn under the
  // sheet's transform (PlaceNupSlot), which moves the drawing by the
  // printable offsets: the rectangles go back through it first, so that
  // each frame lies on its pages.
  float sheet[6];
  double inverse[6] = {1, 0, 0, 1, 0, 0};
  if (PlaceNupSlot(pdev, sheet) == 0) {
    const double det = static_cast<double>(sheet[0]) * sheet[3] - static_cast<double>(sheet[1]) * sheet[2];
    if (det != 0) {
      inverse[0] = sheet[3] / det, inverse[1] = -sheet[1] / det;
      inverse[2] = -sheet[2] / det, inverse[3] = sheet[0] / det;
      // The offsets need the four factors just computed. For a pure shift by (50, 50) they become
      // -50, so sheet dot 50 goes back to 0.
      inverse[4] = -(sheet[4] * inverse[0] + sheet[5] * inverse[2]);
      inverse[5] = -(sheet[4] * inverse[1] + sheet[5] * inverse[3]);
    }
  }
  const auto back = [&](int32_t x, int32_t y, LONG* bx, LONG* by) {
    *bx = static_cast<LONG>(std::lround(x * inverse[0] + y * inverse[2] + inverse[4]));
    *by = static_cast<LONG>(std::lround(x * inverse[1] + y * inverse[3] + inverse[5]));
  };
  for (WORD slot = 0; slot < slots; ++slot) {
    int32_t r[4];
    if (GetSlotRectangle(r, &pdev->JobPage, &layout, slot, pdev->JobPage.sideIndex) != 0) {
      result = -1;
      continue;
    }
    LONG l = 0, t = 0, rt = 0, b = 0;
    back(static_cast<int16_t>(r[0]), static_cast<int16_t>(r[1]), &l, &t);
    back(static_cast<int16_t>(r[2]), static_cast<int16_t>(r[3]), &rt, &b);
    // A mirroring transform gives the corners back in the other order, and the insets below need l
    // <= rt and t <= b.
    if (l > rt) std::swap(l, rt);
    if (t > b) std::swap(t, b);
    result |= Line(pdev, l + ix, t + iy, l + ix, b - iy);
    result |= Line(pdev, l + ix, b - iy, rt - ix, b - iy);
    result |= Line(pdev, rt - ix, b - iy, rt - ix, t + iy);
    result |= Line(pdev, rt - ix, t + iy, l + ix, t + iy);
  }
  float identity[6];
  ScaleLayoutState(identity);
  result |= cache ? IsSameLayout(cache, identity) : -1;
  if (entry) entry->valid = valid;
  result |= cache ? ResetGraphicsStateIfNeeded(cache) : -1;
  return result ? -1 : 0;
}

// Answers 1 unless a tray record, in data of format 0x200 or later, is found with a flag of 0: a
// missing file, a failed query or another kind of record forbids nothing.
int CheckTrayPaperFlag(RenderPdev* pdev, WORD value, WORD code) {
  if (!pdev || !pdev->DddFile) return 1;
  WORD kind = 0;
  void* found = nullptr;
  if (QueryDeviceData(0, pdev->DddFile, pdev->CddFile, code, &value, &kind, &found) != 0 || !found) return 1;
  DeviceDataRecordPtr<> record(static_cast<DeviceDataRecord*>(found));
  if (DeviceDataFormatVersion.load() < 0x200 || !DeviceDataTrayRecord::HoldsKind(record->kind)) return 1;
  return static_cast<DeviceDataTrayRecord*>(record.get())->flag != 0 ? 1 : 0;
}

// Auto select looks at the fit instead of a tray flag; manual feed needs the flag, the fit and an
// acceptable bypass option. A null `paper` skips the fit test. What passes is then judged by paper
// type, where 0 is allowed.
int IsPaperTypeAllowed(RenderPdev* pdev, const PaperLayout* paper, WORD tray) {
  if (!pdev) return 0;
  if (tray == kTrayAutoSelect) {
    if (paper && paper->fitsDevice == 0) return 0;
  } else {
    if (tray != 0 && !CheckTrayPaperFlag(pdev, tray, kTrayItem)) return 0;
    if (tray == kTrayManualFeed) {
      if (paper && paper->fitsDevice == 0) return 0;
      char option[256] = {};
      if (GetFeatureOption(pdev->Owner, "BypassPaperType", sizeof option, option) &&
          !IsPaperTypeSelectableWithDuplex(pdev->Owner, option))
        return 0;
    }
  }
  const WORD type = static_cast<WORD>(QueryDdmNumber(pdev, kDdmPaperType, kDdmUInt16));
  if (type == 0) return 1;
  return CheckTrayPaperFlag(pdev, type, kPaperTypeItem);
}

// Each half turn above kPi flips the sign, so 4 becomes -SineSeries(0.858). The divisors 6, 20, 42
// build up 3!, 5!, 7!. Negative arguments are not reduced, so precision falls the further they lie
// below 0.
float SineSeries(float x) {
  if (x > kPi) return -SineSeries(x - kPi);
  float term = x, sum = x;
  const float square = x * x;
  for (int k = 1; k <= 9; ++k) {
    term = -term * square / static_cast<float>((2 * k) * (2 * k + 1));
    sum += term;
  }
  return sum;
}

// Starts at or above the root, from where Newton steps fall until rounding stops them: 4 gives 4,
// 2.5, 2.05, 2.0006, 2. The negated test also ends the loop on NaN.
float SquareRootNewton(float x) {
  if (x <= 0) return 0;
  float r = x > 1 ? x : 1;
  for (;;) {
    const float next = (x / r + r) / 2;
    if (!(next < r)) return r;
    r = next;
  }
}

// Beyond 1 the arc tangent of 1/x is taken from a quarter turn, so there is one recursion at most.
// The rest is a continued fraction, x / (1 + x*x / (3 + 4*x*x / (5 + ...))), worked from the
// innermost term outwards.
float ArcTangentSeries(float x) {
  if (std::fabs(x) > 1) {
    const float value = ArcTangentSeries(1 / x);
    return (x > 0 ? kHalfPi : -kHalfPi) - value;
  }
  float c = 0;
  const float square = x * x;
  for (int n = 10; n >= 1; --n) c = static_cast<float>(n * n) * square / (static_cast<float>(2 * n + 1) + c);
  return x / (1 + c);
}

float VectorLength(float a, float b) {
  if (a == 0) return std::fabs(b);
  if (b == 0) return std::fabs(a);
  const float sum = a * a + b * b;
  return sum == 1 ? 1.0f : SquareRootNewton(sum);
}

// Whole degrees from 0 to 359, with 90 toward positive b and 0 for a zero vector. The angle comes
// from the arc sine of b over the length, cut toward zero: (-3, 4) gives 53 and 180 - 53 = 127;
// (3, -4) gives -53, so 307.
int VectorAngle(float a, float b) {
  if (a != 0 && b != 0) {
    constexpr float kTiny = 1.0f / 8388608.0f;  // 2^-23
    if (std::fabs(a) < kTiny) a = 0;
    if (std::fabs(b) < kTiny) b = 0;
  }
  if (b == 0) return a < 0 ? 180 : 0;
  if (a == 0) return b > 0 ? 90 : 270;
  const float s = b / VectorLength(a, b);
  float angle = 0;
  // At 1 or -1 the root below would be 0 and the quotient a division by zero.
  if (s == 1) {
    angle = kHalfPi;
  } else if (s == -1) {
    angle = -kHalfPi;
  } else {
    angle = ArcTangentSeries(s / SquareRootNewton(1 - s * s));
  }
  const float e = angle * 180 / kPi;
  int degrees = a < 0 ? 180 - static_cast<int>(e) : static_cast<int>(e);
  if (degrees < 0) degrees += 360;
  return degrees;
}

}  // namespace render
