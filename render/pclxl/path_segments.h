// GDI paths as PCL XL path operators: line and Bezier runs in the most
// compact point encoding (absolute or relative, byte or 16-bit points),
// whole PATHOBJs (or lists of their records) from NewPath to the last
// CloseSubPath, and the shape tests that let a path be drawn as one
// Rectangle or Ellipse.
//
// Path coordinates are 28.4 fixed point; a device pixel is the coordinate
// shifted right by 4 (toward minus infinity, as the engine rounds).
#pragma once

#include "compat/win_types.h"
#include "compat/winddi.h"

namespace render {

struct RenderPdev;

// A path given as its records rather than a PATHOBJ: `count` records of
// {flags, point count, points}, as PATHOBJ_bEnum gives them.
struct PathRecordList {
  const PATHDATA* records;
  ULONG count;
};

// PCL XL point types (PointType).
inline constexpr BYTE kPointUByte = 0;
inline constexpr BYTE kPointSByte = 1;
inline constexpr BYTE kPointUInt16 = 2;
inline constexpr BYTE kPointSInt16 = 3;

// Lines from `*current` through the `count` points (device pixels), in runs
// of at most 65535 points: each run LinePath with absolute points or
// LineRelPath with points relative to the one before, whichever is
// smaller. A point that no type holds is reached through the page origin
// (the range carrier of graphics_state.h). `*current` becomes the last
// point. 0; -1 when a write failed.
int EmitLineSegments(RenderPdev* pdev, DWORD count, const POINTL* points, POINTL* current);
// Bezier curves, three points each (control, control, end), from
// `*current`: BezierPath or BezierRelPath (relative to each curve's start)
// in runs of whole curves. -1 for a count that is not a multiple of 3,
// when three points fit no encoding even through the page origin, or when
// a write failed.
int EmitBezierSegments(RenderPdev* pdev, DWORD count, const POINTL* points, POINTL* current);

// NewPath, then each record: a record that begins a figure starts with
// SetCursor to its first point; its other points are lines, or Beziers
// with PD_BEZIERS; a record with PD_ENDSUBPATH and PD_CLOSEFIGURE ends with
// CloseSubPath. The records come from `list` when it is given, else from
// enumerating `path`. A path whose pixels do not fit 16 bits is written
// around its centre (SetPageOrigin, and SetPageScale when it spans more
// than 65535 pixels) with the old values set back after it. 1; 0 when a
// write failed or a Bezier record's point count (without its first point
// when it begins a figure) is not a multiple of 3 (then with
// ERROR_INVALID_PARAMETER).
int EmitPathObject(RenderPdev* pdev, PATHOBJ* path, const PathRecordList* list);

// A closed, non-Bezier record of four points x0,y0 .. x3,y3 with y1 = y0,
// x2 = x1, y3 = y2 and x3 = x0.
bool IsRectangleRecord(const PATHDATA& record);
// The path's first record (none for an empty path), with the enumeration
// rewound before and after; `more` tells whether other records follow.
bool FirstPathRecord(PATHOBJ* path, PATHDATA* record, bool* more);

// How a path is best drawn:
inline constexpr int kPathShapeEllipse = 1;    // the engine marks it an ellipse (PO_ELLIPSE)
inline constexpr int kPathShapeRectangle = 2;  // one record that IsRectangleRecord
inline constexpr int kPathShapeGeneral = 3;
// A stroke (kind 1 or 3) of a geometric line under a transform other than
// the identity is always general, so that its pen follows the transform.
int GetPathShape(PATHOBJ* path, const LINEATTRS* lineAttributes, XFORMOBJ* transform, ULONG kind);

// 1 when `clip` is one rectangle that does not hold `bounds` (device
// pixels) and the path is absent or its first record is a rectangle
// (IsRectangleRecord): a rectangle that is cut by such a clip is drawn
// clipped by itself. Else 0.
int ClipCutsRectanglePath(PATHOBJ* path, const CLIPOBJ* clip, const RECTL& bounds);

// The device rectangle of a path's bounds: the pixels from the top left
// (shifted down) to one past the bottom right.
RECTL PathDeviceBounds(PATHOBJ* path);

}  // namespace render
