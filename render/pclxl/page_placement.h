// Where a logical page lands on the sheet: one page transform {m11, m12,
// m21, m22, dx, dy} (a point (x, y) of the page goes to (x*m11 + y*m21 +
// dx, x*m12 + y*m22 + dy) in device dots of the sheet, products taken left
// to right, "a then b") computed from the page layout: the N-up slot, the
// zoom, the half turn, the binding edge's shift, the image offset, a
// poster tile, a booklet half and the UI plug-in's overlay layout. The last
// transform written is kept in the job output record, so that a page placed
// as the one before writes nothing.
//
// The slot computation works in page coordinates with y upwards: the
// drawing (y downwards from the printable origin) is flipped onto the
// page, placed, and flipped onto the sheet. Its slot rectangles are y-up
// as well (their top is the larger y); the sheet's printable area is kept
// in the params as the page layout gives it (offsets from the top edge).
//
// All lengths of PlacementParams are device dots (floats); the page layout
// holds tenths of a millimetre.
#pragma once

#include <cstdint>

#include "compat/win_types.h"

namespace render {

struct RenderPdev;
struct JobPageFlags;
struct PageLayoutState;
struct PageTransformCache;

// The placement's view of a page layout, in device dots.
struct PlacementParams {
  float pageWidth, pageHeight;  // the logical paper, exchanged when landscape
  float pageLeft, pageBottom, pageRight, pageTop;  // its printable area (offsets from its top left)
  float sheetWidth, sheetHeight;  // the media paper
  float sheetLeft, sheetBottom, sheetRight, sheetTop;
  BYTE rotationCode;
  int32_t zoomOn;
  int16_t zoomPercent;
  int32_t xyScaleOn;
  int16_t scaleX, scaleY;  // ten-thousandths
  int32_t landscape;
  int32_t nupBaseLandscape;
  int32_t duplexBinding;
  int32_t outputSizeMode;  // the N-up page order
  int16_t nupCount;
  int32_t nupSheetRotated;
  int16_t nupColumns, nupRows;
  int32_t nupLandscape;
  int32_t edgeCode;
  float edgeDistance1, edgeDistance2;
  int32_t ddm1283Flag;  // the binding edge shrinks the printable area instead of moving it
  int32_t slotOrder;    // the alignment in the slot; a booklet page's quarter-turn code
  float marginLeft, marginRight, marginTop, marginBottom;
  int32_t ddm387On;
  int32_t imageOffsetMode;
  float imageOffsetX, imageOffsetY;
};

// A slot of the sheet: floats, y upwards (top >= bottom).
struct SlotRect {
  float left, top, right, bottom;
};

// `value` tenths of a millimetre as dots on the x axis (axis 1, resolution
// X) or the y axis (0): value * resolution / 254. *out is untouched when
// the resolution is 0. -1 for a missing pointer.
int TenthMmToDots(const PageLayoutState* layout, float* out, int32_t value, int axis);
// The same as a float (0 on failure) and truncated to an integer.
float TenthMmToDotsF(const PageLayoutState* layout, int32_t value, int axis);
int32_t TenthMmToDotsInt(const PageLayoutState* layout, int32_t value, int axis);

// The identity transform into `transform`.
void ScaleLayoutState(float transform[6]);
// The translation (x, y) and the mirror (x, y) -> (x, h - y).
void TranslateTransform(float transform[6], float x, float y);
void FlipY(float transform[6], float h);
// out = a then b; out may be a or b.
void ComposeTransforms(float out[6], const float a[6], const float b[6]);
// a = a then b.
void ConcatTransform(float a[6], const float b[6]);

// The params of `layout` (with the job's logical page count for a booklet
// N-up page's quarter turn). 0; -1 for a missing argument.
int BuildPlacementParams(const JobPageFlags* job, PlacementParams* params, const PageLayoutState* layout);
// The transform of slot `slot` (1-based) on side `side` (1-based) of the
// sheet `params` describe, and its rectangle in sheet dots with y downwards
// (top and bottom from the sheet's top edge) when `slotRect` is given. 0;
// -1 for a missing argument or when the work copy cannot be had.
int ComputeSlotTransform(float transform[6], const PlacementParams* params, int slot, int side,
                         SlotRect* slotRect);
// The fit scale of the page on the whole sheet: the zoom when it is on,
// else the smaller ratio of the printable extents (the page turned a
// quarter for a sheet of two slots side by side).
float ComputeFitScale(const PlacementParams& params);

// The transform of slot `slot` (0..31) on side `side` (0 or 1) for `layout`.
// PlaceSlot takes the drawing's coordinates (y downwards from the page's
// printable origin) to the sheet's, unless the page is a booklet N-up page
// or the booklet watermark clip is set (then the y-up slot transform is the
// answer); the back of a manual-duplex sheet bound on the long edge gets a
// half turn about the media paper. PlaceBookletSlot always flips and turns
// the back of a sheet bound on the short edge. -1 for a missing argument,
// a slot of 32 or more or another side.
int PlaceSlot(RenderPdev* pdev, const JobPageFlags* job, float transform[6], const PageLayoutState* layout,
              int slot, int side);
int PlaceBookletSlot(RenderPdev* pdev, const JobPageFlags* job, float transform[6], const PageLayoutState* layout,
                     int slot, int side);
// The half turn {-1, 0, 0, -1, w, h} after `transform`: w and h are dots for
// a booklet N-up overlay, else tenths of a millimetre converted.
int FlipForBinding(const PageLayoutState* layout, const JobPageFlags* job, float transform[6], float width,
                   float height);

// The current logical page (its slot and side from the job's counters):
// PlaceBookletSlot for a manual-duplex job fed by hand (tray 4), else
// PlaceSlot.
int PlaceLogicalPage(RenderPdev* pdev, float transform[6]);
// A poster tile's sheet: the media paper as the page, no zoom, one page per
// side, no half turn and no binding edge; `quarterTurn` is the page's
// landscape.
int PlacePosterTile(RenderPdev* pdev, float transform[6], int quarterTurn);
// The whole sheet, for the N-up frames: the media paper as the page, upright,
// one slot, no zoom, half turn, binding edge or image offset (and no booklet
// fields unless the booklet is N-up).
int PlaceNupSlot(RenderPdev* pdev, float transform[6]);
// The overlay layout of the UI plug-in's escape: the media paper moved by
// (dx, dy) dots, one slot, no zoom; the half turn only under the booklet
// watermark clip; then the binding's half turns of a booklet or a turned
// 1-up page.
int PlaceEscapeLayout(RenderPdev* pdev, float transform[6], int32_t dx, int32_t dy, int quarterTurn);
// The printable rectangle of slot `slot` (0-based) on side `side` (0-based)
// in sheet dots, y downwards: {left, top, right, bottom}. -1 for a missing
// argument or a slot of 32 or more.
int GetSlotRectangle(int32_t rect[4], const JobPageFlags* job, const PageLayoutState* layout, int slot, int side);

// Forgets the graphics state written (twice over when every page resets
// it) and the page transform in force. 0; -1 for a missing record.
int ResetGraphicsStateIfNeeded(PageTransformCache* cache);
// Writes `transform` (SetPageTransform) unless the record's transform is
// valid and the same bit for bit, and keeps it. 0; -1 when the write
// failed or an argument is missing.
int IsSameLayout(PageTransformCache* cache, const float transform[6]);

}  // namespace render
