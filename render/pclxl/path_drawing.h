// The steps of the path drawing (DrawPath, drawing.h, the body of
// DrvStrokePath, DrvFillPath and DrvStrokeAndFillPath) and of the brush
// realization (RealizeDeviceBrush): the clip, the pen and the brush with
// the line attributes, and the path as a PCL XL ellipse, one rectangle or
// a general path painted with PaintPath.
//
// Path kinds: 1 stroke, 2 fill, 3 stroke and fill (kPathStroke ...,
// drawing.h). The steps answer 1 when done and 0 on failure.
#pragma once

#include "compat/win_types.h"
#include "compat/winddi.h"

namespace render {

struct RenderPdev;

// The clip for drawing `path`: kept as it is under the overlay clip
// exemption; the clip object as it is during an overlay; dropped for a
// fill of one rectangle that a rectangle clip cuts (the rectangle is cut
// instead); else the clip object with the path's bounds.
int PreparePathClip(RenderPdev* pdev, PATHOBJ* path, CLIPOBJ* clip, ULONG kind);
// The line attributes (but for a fill), the pen from `strokeBrush` (but for
// a fill) and the brush from `fillBrush` with the fill mode (but for a
// stroke), with the ROP of `mix`. `pass` 1 selects the second pass of an
// overlay. A fill mode other than FP_ALTERNATEMODE and FP_WINDINGMODE
// fails.
int SelectPathBrushAndPen(RenderPdev* pdev, BRUSHOBJ* strokeBrush, LINEATTRS* lineAttributes, BRUSHOBJ* fillBrush,
                          POINTL* brushOrigin, MIX mix, FLONG fillOptions, ULONG kind, int pass);
// Joins, caps, miter limit (below 1 it is 1, also in `lineAttributes`),
// pen width and dashes of a geometric line; pen width and dashes of a
// cosmetic one, its style units in device pixels (DDM 467 pixels at
// 600 dpi, 24 when it has none in 1..24).
int SetLineAttributes(RenderPdev* pdev, LINEATTRS* lineAttributes);
// The dash pattern of a style (float entries for a geometric line, integer
// ones for a cosmetic one) times `multiplier`: solid without entries; with
// LA_STARTGAP the pattern starts with the last entry and its offset moves
// by it. Always 1.
int EmitStyledDash(RenderPdev* pdev, ULONG count, const FLOAT_LONG* style, FLOAT_LONG state, FLONG flags,
                   LONG multiplier);
// Ellipse of the path's bounds.
int DrawPathAsEllipse(RenderPdev* pdev, PATHOBJ* path, ULONG kind);
// Rectangle of the path's one rectangle record (a rectangle of no size
// grows to a sixteenth of a pixel); a fill that a rectangle clip cuts draws
// the part inside the clip. 0 for a path that is not one rectangle.
int DrawPathAsRectangle(RenderPdev* pdev, PATHOBJ* path, CLIPOBJ* clip, ULONG kind);
// The path, then PaintPath. A stroke of a geometric line under a transform
// other than the identity is painted with the page transform times the
// line's transform (so that the pen follows it) and the page transform
// set back afterwards.
int DrawGeneralPath(RenderPdev* pdev, PATHOBJ* path, LINEATTRS* lineAttributes, XFORMOBJ* transform, ULONG kind);
// PaintPath with the null brush for a stroke and the null pen for a fill.
int PaintPath(RenderPdev* pdev, ULONG kind);

}  // namespace render
