// The arithmetic the page placement, the page control and the text output
// share: the rectangle of an N-up slot for every page order, the scale that
// fits a page into a slot, the composition of a booklet page's transform,
// the frames around the N-up slots of a sheet, whether a paper type may be
// fed from a tray, and the single-precision series (sine, square root, arc
// tangent) that give the angle of a text baseline.
#pragma once

#include <cstdint>

#include "compat/win_types.h"
#include "render/pclxl/page_placement.h"

namespace render {

struct RenderPdev;
struct PaperLayout;

// The N-up grid of a side: count, slot order code (0..7), the base and the
// slot orientation, columns and rows.
struct NupSlotGrid {
  WORD count;
  int32_t order;
  int32_t baseLandscape;
  int32_t landscape;
  WORD columns;
  WORD rows;
};

// Slot `slot` (taken modulo columns x rows) of `grid` on the sheet's
// printable area of `params` (y upwards). Order codes: 0 by rows from the
// bottom left, 1 by columns from the bottom left, 2 and 3 the same from the
// right, 4 to 7 those four from the top. 0; -1 for a missing argument or an
// empty grid.
int ComputeNupSlotRect(const PlacementParams* params, const NupSlotGrid& grid, int slot, SlotRect* out);
// The scale that fits the page of `params` into `slot`: 1 under zoom;
// else the smaller ratio of the slot's extents to the page's (by its
// margins when both pairs are set, else its printable rectangle), the slot
// taken upright against the page unless exactly one of `slotLandscape` and
// `pageLandscape` is set. 1 for a page of no extent.
float ComputeSlotFitScale(const PlacementParams& params, int32_t slotLandscape, int32_t pageLandscape,
                          const SlotRect& slot);

// out = a then b. 0.
int MultiplyTransform(float out[6], const float a[6], const float b[6]);
// out = move by (r, s), mirror y about q, `in`, mirror y about p. 0; -1 for
// a missing argument.
int ComposeImpositionTransform(const float in[6], float out[6], float offsetX, float offsetY, float q, float r,
                               float s, float p);

// Frames around the first `slots` slots of the open sheet, under the
// sheet's transform (PlaceNupSlot, in force): a quarter-point round pen,
// four lines per slot inset by half the pen, then the identity transform
// and the graphics state forgotten. 0; -1 when an operator failed (or no
// PDEV).
int DrawNupBorders(RenderPdev* pdev, WORD slots);

// 1 when the paper of `paper` may be fed from tray `tray`, 0 when the tray
// (or the paper type of the bypass tray, or the paper type DDM 266) refuses
// it. A tray the device data do not know allows.
int IsPaperTypeAllowed(RenderPdev* pdev, const PaperLayout* paper, WORD tray);
// The device data's answer for `value` of item `code`: the tray record's
// paper-type flag (device data of format 0x200 on); 1 when there is none.
int CheckTrayPaperFlag(RenderPdev* pdev, WORD value, WORD code);

// Single-precision series, as the text output turns a baseline into an
// angle.
float SineSeries(float x);
float SquareRootNewton(float x);
float ArcTangentSeries(float x);
float VectorLength(float a, float b);
// Degrees 0..359 of the vector (a, b).
int VectorAngle(float a, float b);

}  // namespace render
