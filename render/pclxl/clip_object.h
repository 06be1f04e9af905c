// GDI clip objects as the PCL XL device clip: a trivial clip resets the
// clip to the page, a rectangle becomes SetClipRectangle, a complex region
// becomes its path with SetClipReplace (even-odd). The clip-object cache
// of the PDEV (ClipState, graphics_state.h) remembers the last decision so
// that a recurring clip writes nothing.
#pragma once

#include "compat/win_types.h"
#include "compat/winddi.h"
#include "render/pclxl/path_segments.h"

namespace render {

struct RenderPdev;

// Applies `clip` (null: nothing is clipped). `bounds`, when given, are the
// device pixels the drawing covers: a rectangle clip that holds them clips
// nothing. The path of a complex clip is `list` when given, else the
// engine's (CLIPOBJ_ppoGetPath, deleted again). A rectangle inside the
// rectangle in force is written without resetting the clip (it
// intersects); any other new clip resets it first. 1; 0 for a complexity
// it does not know, an empty clip path, or a failed write.
int ClipToObject(RenderPdev* pdev, CLIPOBJ* clip, const RECTL* bounds, const PathRecordList* list);

// The clip path against the PDEV's copy of the last one:
inline constexpr int kClipPathEmpty = 0;      // no points
inline constexpr int kClipPathUnchanged = 1;  // the path clip in force is this path
inline constexpr int kClipPathReplaced = 2;   // changed; the copy is now this path
inline constexpr int kClipPathNotKept = 3;    // changed; no copy could be kept (no memory)
// Compares the path (`list` when given, else `path`) with the copy and
// keeps a copy of a changed path on the PDEV heap.
int ComparePathCache(RenderPdev* pdev, PATHOBJ* path, const PathRecordList* list);
// The PDEV's copy of the clip path as a record list; none when it has none.
bool CachedClipPath(const RenderPdev* pdev, PathRecordList* list);

// While the UI plug-in draws a header and footer (outside a swapped booklet
// and not beside a watermark overlay that draws nothing), or a watermark
// overlay of the first kind without one, the drawing keeps the clip of the
// page as it is.
bool IsOverlayClipExempt(const RenderPdev* pdev);

}  // namespace render
