/*
 * Turns a GDI clip into device clip operators and writes nothing when the clip in force already
 * matches. ClipToObject picks the case; for a complex clip ComparePathCache builds a flat copy of
 * the path, compares it with the one on the PDEV heap, and a changed path is emitted from the new
 * copy. All of this shares pdev->ClipState: a cached rectangle or path counts as a match only
 * while state names its kind.
 */
#include "render/pclxl/clip_object.h"

#include <algorithm>
#include <cstring>

#include "compat/kernel.h"
#include "render/entry/render_pdev.h"
#include "render/pclxl/graphics_state.h"

namespace render {
namespace {

// The copy's block: its records, then all points.
static_assert(sizeof(PATHDATA) == 2 * 8 && sizeof(POINTFIX) == 8, "the copy's size is (2 records + points) x 8");

bool Inside(const RECTL& inner, const RECTL& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}
bool Same(const RECTL& a, const RECTL& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The clip is set back to the page and the cache knows none.
int ResetClip(RenderPdev* pdev) {
  if (ResetClipToPage(pdev) != 0) return -1;
  pdev->ClipState.state = kClipKindNone;
  return 0;
}

// Gathers the path's records, through a callback per record.
template <class Visit>
void ForEachRecord(PATHOBJ* path, const PathRecordList* list, Visit visit) {
  if (list) {
    for (ULONG r = 0; r < list->count; ++r) visit(list->records[r]);
    return;
  }
  PATHOBJ_vEnumStart(path);
  BOOL more = FALSE;
  do {
    PATHDATA record{};
    // PATHOBJ_bEnum also fills a record on the call that returns FALSE, so the record is visited
    // before the result is tested.
    more = PATHOBJ_bEnum(path, &record);
    visit(record);
  } while (more);
  PATHOBJ_vEnumStart(path);
}

// State is left alone, so a path clip can be in force with no copy; ComparePathCache then takes
// the next path as changed.
void FreeCopy(RenderPdev* pdev) {
  ClipState& c = pdev->ClipState;
  if (c.cachedPath) HeapFree(pdev->Heap, 0, c.cachedPath);
  c.cachedPath = nullptr;
  c.cachedPathSize = 0;
  c.cachedPathRecords = 0;
}

}  // namespace

// Walks the path twice, first to count and then to fill one block, so both walks must skip the
// same records. An empty path returns before the old copy is touched.
int ComparePathCache(RenderPdev* pdev, PATHOBJ* path, const PathRecordList* list) {
  if (!pdev || (!path && !list) || (list && list->count && !list->records)) return kClipPathEmpty;
  uint64_t records = 0, points = 0;
  ForEachRecord(path, list, [&](const PATHDATA& d) {
    if (d.count == 0 || !d.pptfx) return;
    ++records;
    points += d.count;
  });
  if (points == 0) return kClipPathEmpty;
  // One record of three points gives (2 + 3) x 8 = 40 bytes. The sum is 64-bit so that a size too
  // large for the DWORD in ClipState is seen instead of wrapping.
  const uint64_t size = (2 * records + points) * 8;
  ClipState& c = pdev->ClipState;
  if (size > 0xFFFFFFFFull) {
    FreeCopy(pdev);
    return kClipPathNotKept;
  }
  auto* block = static_cast<BYTE*>(HeapAlloc(pdev->Heap, 0, static_cast<SIZE_T>(size)));
  if (!block) {
    FreeCopy(pdev);
    return kClipPathNotKept;
  }
  auto* copy = reinterpret_cast<PATHDATA*>(block);
  auto* at = reinterpret_cast<POINTFIX*>(block + records * sizeof(PATHDATA));
  size_t r = 0;
  ForEachRecord(path, list, [&](const PATHDATA& d) {
    if (d.count == 0 || !d.pptfx) return;
    // The copied record points into this block, not at the source's points, so the copy outlives
    // the path.
    copy[r++] = PATHDATA{d.flags, d.count, at};
    std::memcpy(at, d.pptfx, d.count * sizeof(POINTFIX));
    at += d.count;
  });
  if (c.state == kClipKindPath && c.cachedPath && c.cachedPathSize == size && c.cachedPathRecords == records) {
    const auto* old = static_cast<const PATHDATA*>(c.cachedPath);
    bool same = true;
    // Flags and counts are compared field by field because each block holds its own point
    // addresses, which a memcmp over the records would see as different.
    for (size_t k = 0; same && k < records; ++k) same = old[k].flags == copy[k].flags && old[k].count == copy[k].count;
    const size_t header = records * sizeof(PATHDATA);
    same = same && std::memcmp(static_cast<const BYTE*>(c.cachedPath) + header, block + header, size - header) == 0;
    if (same) {
      HeapFree(pdev->Heap, 0, block);
      return kClipPathUnchanged;
    }
  }
  FreeCopy(pdev);
  c.cachedPath = block;
  c.cachedPathSize = static_cast<DWORD>(size);
  c.cachedPathRecords = static_cast<DWORD>(records);
  return kClipPathReplaced;
}

// The list borrows the PDEV's block and is valid only until the copy is replaced or freed.
bool CachedClipPath(const RenderPdev* pdev, PathRecordList* list) {
  if (!pdev || !list || !pdev->ClipState.cachedPath) return false;
  list->records = static_cast<const PATHDATA*>(pdev->ClipState.cachedPath);
  list->count = pdev->ClipState.cachedPathRecords;
  return true;
}

int ClipToObject(RenderPdev* pdev, CLIPOBJ* clip, const RECTL* bounds, const PathRecordList* list) {
  if (!pdev) return 0;
  ClipState& c = pdev->ClipState;
  if (c.state == kClipStateReset && ResetClip(pdev) != 0) return 0;
  const BYTE complexity = clip ? clip->iDComplexity : DC_TRIVIAL;
  RECTL rect{};
  if (complexity == DC_RECT) {
    const RECTL& b = clip->rclBounds;
    rect = RECTL{std::min(b.left, b.right), std::min(b.top, b.bottom), std::max(b.left, b.right),
                 std::max(b.top, b.bottom)};
  }
  if (complexity == DC_TRIVIAL || (complexity == DC_RECT && bounds && Inside(*bounds, rect))) {
    if (c.state != kClipKindNone && ResetClip(pdev) != 0) return 0;
    return 1;
  }
  if (complexity == DC_RECT) {
    if (c.state == kClipKindRectangle && Same(rect, c.cachedRect)) return 1;
    // The device intersects a new rectangle with its clip, so without the reset one reaching
    // outside the old rectangle would come out too small.
    if (!(c.state == kClipKindRectangle && Inside(rect, c.cachedRect)) && ResetClip(pdev) != 0) return 0;
    if (SetClipRectangle(pdev, rect) != 0) return 0;
    c.state = kClipKindRectangle;
    c.cachedRect = rect;
    return 1;
  }
  if (complexity != DC_COMPLEX) return 0;
  PATHOBJ* engine = nullptr;
  if (!list) {
    engine = CLIPOBJ_ppoGetPath(clip);
    if (!engine) return 0;
  }
  const int compared = ComparePathCache(pdev, engine, list);
  int result = 1;
  if (compared == kClipPathEmpty) {
    result = 0;
  } else if (compared != kClipPathUnchanged) {
    PathRecordList copy{};
    const bool fromCopy = compared == kClipPathReplaced && CachedClipPath(pdev, &copy);
    if (ResetClip(pdev) != 0 || !EmitPathObject(pdev, fromCopy ? nullptr : engine, fromCopy ? &copy : list) ||
        SetClipModeEvenOdd(pdev) != 0 || SetClipReplacePath(pdev) != 0) {
      result = 0;
    } else {
      c.state = kClipKindPath;
    }
  }
  // Every outcome of the compare passes here, so the engine's path is also released when it is
  // empty or a write fails.
  if (engine) EngDeletePath(engine);
  return result;
}

bool IsOverlayClipExempt(const RenderPdev* pdev) {
  if (!pdev) return false;
  const JobPageFlags& job = pdev->JobPage;
  const JobSettings& s = pdev->JobSettings;
  // With watermarkOverlay set and both ddm1288 flags clear, a header and footer do not exempt the
  // drawing; with ddm1288Off set they can.
  const bool idleWatermark = job.watermarkOverlay && !s.ddm1288On && !s.ddm1288Off;
  if (job.headerFooterOverlay && !s.headerFooterSwapBooklet && !idleWatermark) return true;
  return job.watermarkOverlay && s.ddm1288On && !job.headerFooterOverlay;
}

}  // namespace render
