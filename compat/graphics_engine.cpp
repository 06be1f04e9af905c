// The graphics engine's callbacks on its objects (compat/engine_objects.h)
// and its own drawing functions, which record each call in the current
// System's engine (compat/testing/graphics_engine.h).
#include "compat/testing/graphics_engine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <set>

#include "compat/engine_objects.h"
#include "compat/engine_pixels.h"
#include "compat/testing/system.h"

namespace compat {

// The switch has no default, so a value outside the listed enumerators falls through to the "?" at
// the end.
const char* EngineFunctionName(EngineFunction function) {
  switch (function) {
    case EngineFunction::BitBlt: return "EngBitBlt";
    case EngineFunction::StretchBltROP: return "EngStretchBltROP";
    case EngineFunction::TransparentBlt: return "EngTransparentBlt";
    case EngineFunction::AlphaBlend: return "EngAlphaBlend";
    case EngineFunction::PlgBlt: return "EngPlgBlt";
    case EngineFunction::LineTo: return "EngLineTo";
    case EngineFunction::GradientFill: return "EngGradientFill";
    case EngineFunction::EraseSurface: return "EngEraseSurface";
  }
  return "?";
}

// The address of this object doubles as the HPALETTE handed to callers, so it must stay at one
// heap location for as long as the handle is in use.
struct GraphicsEngine::PaletteObject {
  PaletteRecord record;
};

GraphicsEngine::GraphicsEngine() = default;
GraphicsEngine::~GraphicsEngine() = default;

// Returns a copy taken under the lock, so the caller can walk it while other threads go on
// recording.
std::vector<EngineCall> GraphicsEngine::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<EngineCall> GraphicsEngine::CallsOf(EngineFunction function) const {
  std::lock_guard lock(mutex_);
  std::vector<EngineCall> out;
  for (const EngineCall& c : calls_)
    if (c.function == function) out.push_back(c);
  return out;
}

void GraphicsEngine::ClearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

// Sets what later calls of this function will return. The setting stays until it is replaced;
// ClearCalls empties the call list but leaves it alone.
void GraphicsEngine::SetResult(EngineFunction function, BOOL result) {
  std::lock_guard lock(mutex_);
  results_[function] = result;
}

BOOL GraphicsEngine::Result(EngineFunction function) const {
  std::lock_guard lock(mutex_);
  auto it = results_.find(function);
  return it == results_.end() ? TRUE : it->second;
}

// The shared end point of the Eng drawing functions below. The configured result is looked up
// before the call is moved into the list, and both happen under one lock. A function with no
// configured result succeeds with TRUE, and a call set to fail is still recorded.
BOOL GraphicsEngine::Record(EngineCall call) {
  std::lock_guard lock(mutex_);
  auto it = results_.find(call.function);
  calls_.push_back(std::move(call));
  return it == results_.end() ? TRUE : it->second;
}

size_t GraphicsEngine::LivePalettes() const {
  std::lock_guard lock(mutex_);
  return palettes_.size();
}

std::optional<PaletteRecord> GraphicsEngine::Palette(HPALETTE palette) const {
  std::lock_guard lock(mutex_);
  auto it = palettes_.find(palette);
  if (it == palettes_.end()) return std::nullopt;
  return it->second->record;
}

// The handle is taken before the object moves into the map. Moving the unique_ptr transfers
// ownership without moving the object, so the address stays valid as the key until DeletePalette
// erases the entry.
HPALETTE GraphicsEngine::AddPalette(PaletteRecord record) {
  auto object = std::make_unique<PaletteObject>();
  object->record = std::move(record);
  HPALETTE handle = reinterpret_cast<HPALETTE>(object.get());
  std::lock_guard lock(mutex_);
  palettes_[handle] = std::move(object);
  return handle;
}

// Erasing the entry also frees the object. An unknown or already deleted handle is only compared
// as a key, never dereferenced, and gives false.
bool GraphicsEngine::DeletePalette(HPALETTE palette) {
  std::lock_guard lock(mutex_);
  return palettes_.erase(palette) != 0;
}

size_t GraphicsEngine::OutstandingClipPaths() const {
  std::lock_guard lock(mutex_);
  return outstandingClipPaths_;
}

void GraphicsEngine::ClipPathHandedOut() {
  std::lock_guard lock(mutex_);
  ++outstandingClipPaths_;
}

// The count stops at zero, since decrementing an unsigned zero would wrap to a huge value. That
// can matter when a path is deleted while a different System is current from the one that counted
// it.
void GraphicsEngine::ClipPathDeleted() {
  std::lock_guard lock(mutex_);
  if (outstandingClipPaths_ > 0) --outstandingClipPaths_;
}

namespace {

// Looks up the current System on every call, so a change of System takes effect at once.
GraphicsEngine& Engine() { return System::Current().graphicsEngine(); }

// Null becomes nullopt, which lets a recorded call tell an omitted argument from one holding
// zeros. The value is copied because the caller's struct may be gone or changed when the record is
// read.
std::optional<RECTL> Copy(const RECTL* r) { return r ? std::optional<RECTL>(*r) : std::nullopt; }
std::optional<POINTL> Copy(const POINTL* p) { return p ? std::optional<POINTL>(*p) : std::nullopt; }

// The paths CLIPOBJ_ppoGetPath handed out, which EngDeletePath frees.
struct HandedOutPaths {
  // Guards paths. The set is shared by the whole process, unlike the outstanding count, which
  // belongs to a System.
  std::mutex mutex;
  std::set<Path*> paths;
};
HandedOutPaths& ClipPaths() {
  static HandedOutPaths paths;
  return paths;
}

// To the nearest, halves away from zero.
LONG Round(double v) {
  // Adding 0.5 to the magnitude and then restoring the sign treats both sides alike: 2.5 gives 3
  // and -2.5 gives -3. Results beyond the LONG range clamp to its ends before the cast.
  double r = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
  if (r > std::numeric_limits<LONG>::max()) return std::numeric_limits<LONG>::max();
  if (r < std::numeric_limits<LONG>::min()) return std::numeric_limits<LONG>::min();
  return static_cast<LONG>(r);
}

}  // namespace

}  // namespace compat

using compat::EngineCall;
using compat::EngineFunction;

extern "C" {

// Succeeds only for a known clip that is marked DC_COMPLEX and has a region. The caller receives
// its own copy of the region's path and must give it back through EngDeletePath, which also lowers
// the outstanding count raised here.
PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
  compat::Clip* clip = compat::Clip::Find(pco);
  if (clip == nullptr || pco->iDComplexity != DC_COMPLEX || clip->Region() == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::unique_ptr<compat::Path> copy = clip->Region()->Copy();
  // From here no smart pointer owns the copy; its entry in the handed-out set is what later allows
  // EngDeletePath to delete it.
  compat::Path* path = copy.release();
  {
    compat::HandedOutPaths& handed = compat::ClipPaths();
    std::lock_guard lock(handed.mutex);
    handed.paths.insert(path);
  }
  compat::Engine().ClipPathHandedOut();
  return path->get();
}

// Null results from Find and paths absent from the handed-out set are ignored without an error.
// Erasing the entry both checks and claims the path, so just one caller goes on to delete it and
// lower the count. The lock is released before the delete.
void EngDeletePath(PATHOBJ* ppo) {
  compat::Path* path = compat::Path::Find(ppo);
  if (path == nullptr) return;
  {
    compat::HandedOutPaths& handed = compat::ClipPaths();
    std::lock_guard lock(handed.mutex);
    // Only the engine's own copies are freed; a builder's path stays its own.
    if (handed.paths.erase(path) == 0) return;
  }
  delete path;
  compat::Engine().ClipPathDeleted();
}

void PATHOBJ_vEnumStart(PATHOBJ* ppo) {
  if (compat::Path* path = compat::Path::Find(ppo)) path->EnumStart();
}

// An unknown path still fills ppd with an empty record, so a caller that reads it after FALSE sees
// zero points and a null pointer.
BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
  compat::Path* path = compat::Path::Find(ppo);
  if (ppd == nullptr) return FALSE;
  if (path == nullptr) {
    *ppd = PATHDATA{0, 0, nullptr};
    return FALSE;
  }
  return path->Enumerate(ppd);
}

void PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx) {
  if (prectfx == nullptr) return;
  compat::Path* path = compat::Path::Find(ppo);
  *prectfx = path ? path->Bounds() : RECTFX{0, 0, 0, 0};
}

// Classifies the matrix even when pxform is null, so a caller can ask for the kind alone. The
// tests run from special to general and compare exactly: unit scales with eDx 5 give GX_OFFSET,
// but eM11 2 with eDx 5 gives GX_SCALE, which therefore may include an offset. An unknown object
// yields 0xFFFFFFFF.
ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
  compat::Transform* t = compat::Transform::Find(pxo);
  if (t == nullptr) return 0xFFFFFFFFu;
  const XFORML& m = t->Matrix();
  if (pxform != nullptr) *pxform = m;
  if (m.eM12 == 0 && m.eM21 == 0) {
    if (m.eM11 == 1 && m.eM22 == 1) return (m.eDx == 0 && m.eDy == 0) ? GX_IDENTITY : GX_OFFSET;
    return GX_SCALE;
  }
  return GX_GENERAL;
}

BOOL XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut) {
  compat::Transform* t = compat::Transform::Find(pxo);
  if (t == nullptr || pvIn == nullptr || pvOut == nullptr || (iMode != XF_LTOL && iMode != XF_LTOFX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const XFORML& m = t->Matrix();
  const POINTL* in = static_cast<const POINTL*>(pvIn);
  // Fixed-point output has 4 fractional bits, hence 16 units per pixel. Scaling comes before
  // rounding to keep the fraction: an x of 3 under eM11 0.5 is 1.5, which becomes 24 in XF_LTOFX
  // but 2 in XF_LTOL.
  double scale = iMode == XF_LTOFX ? 16.0 : 1.0;
  for (ULONG i = 0; i < cPoints; ++i) {
    double x = in[i].x, y = in[i].y;  // read before the write: in and out may be one array
    double ox = x * m.eM11 + y * m.eM21 + m.eDx;
    double oy = x * m.eM12 + y * m.eM22 + m.eDy;
    LONG rx = compat::Round(ox * scale), ry = compat::Round(oy * scale);
    if (iMode == XF_LTOL)
      static_cast<POINTL*>(pvOut)[i] = POINTL{rx, ry};
    else
      static_cast<POINTFIX*>(pvOut)[i] = POINTFIX{rx, ry};
  }
  return TRUE;
}

PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
  if (pbo == nullptr) return nullptr;
  compat::Brush* brush = compat::Brush::Find(pbo);
  // A brush that Find does not know has no realization to ask for, so the field in the caller's
  // struct is returned as it stands.
  if (brush == nullptr) return pbo->pvRbrush;
  return brush->Realization();
}

PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
  compat::Brush* brush = compat::Brush::Find(pbo);
  if (brush == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return brush->Allocate(cj);
}

// The flags are tested in order: a null or trivial translation returns the colour unchanged, and a
// table takes precedence over the palette types. Without either flag, only a change between RGB
// and BGR alters the colour.
ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
  if (pxlo == nullptr || (pxlo->flXlate & XO_TRIVIAL)) return iColor;
  if (pxlo->flXlate & XO_TABLE) {
    // An index past the table, or a missing table, gives 0xFFFFFFFF instead of reading out of
    // range.
    if (pxlo->pulXlate == nullptr || iColor >= pxlo->cEntries) return 0xFFFFFFFFu;
    return pxlo->pulXlate[iColor];
  }
  bool rgbBgr = (pxlo->iSrcType == PAL_RGB && pxlo->iDstType == PAL_BGR) ||
                (pxlo->iSrcType == PAL_BGR && pxlo->iDstType == PAL_RGB);
  // Exchanges the low and third bytes, keeps the second and drops the top one: 0x00112233 becomes
  // 0x00332211. The exchange is its own inverse, so one expression serves both directions.
  if (rgbBgr) return ((iColor & 0xFFu) << 16) | (iColor & 0xFF00u) | ((iColor >> 16) & 0xFFu);
  return iColor;
}

// Draws nothing: the arguments are gathered into an EngineCall and the return value is whatever
// Record finds configured. Null arguments are recorded, not rejected. The other Eng drawing
// functions follow this pattern, and only EngEraseSurface also touches pixels.
BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  EngineCall c;
  c.function = EngineFunction::BitBlt;
  c.target = psoTrg;
  c.source = psoSrc;
  c.mask = psoMask;
  c.clip = pco;
  c.xlate = pxlo;
  c.targetRect = compat::Copy(prclTrg);
  c.sourcePoint = compat::Copy(pptlSrc);
  c.maskPoint = compat::Copy(pptlMask);
  c.brush = pbo;
  c.brushOrigin = compat::Copy(pptlBrush);
  c.rop4 = rop4;
  return compat::Engine().Record(std::move(c));
}

BOOL EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                      ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  EngineCall c;
  c.function = EngineFunction::StretchBltROP;
  c.target = psoDest;
  c.source = psoSrc;
  c.mask = psoMask;
  c.clip = pco;
  c.xlate = pxlo;
  c.colorAdjustment = pca;
  // The halftone origin shares the brushOrigin field, just as EngGradientFill stores its dither
  // origin there.
  c.brushOrigin = compat::Copy(pptlHTOrg);
  c.targetRect = compat::Copy(prclDest);
  c.sourceRect = compat::Copy(prclSrc);
  c.maskPoint = compat::Copy(pptlMask);
  c.mode = iMode;
  c.brush = pbo;
  c.rop4 = rop4;
  return compat::Engine().Record(std::move(c));
}

BOOL EngTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                       RECTL* prclSrc, ULONG iTransColor, ULONG /*ulReserved*/) {
  EngineCall c;
  c.function = EngineFunction::TransparentBlt;
  c.target = psoDst;
  c.source = psoSrc;
  c.clip = pco;
  c.xlate = pxlo;
  c.targetRect = compat::Copy(prclDst);
  c.sourceRect = compat::Copy(prclSrc);
  // The colour field holds the transparent colour here and the fill colour in EngEraseSurface, so
  // read it together with function.
  c.color = iTransColor;
  return compat::Engine().Record(std::move(c));
}

BOOL EngAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                   RECTL* prclSrc, BLENDOBJ* pBlendObj) {
  EngineCall c;
  c.function = EngineFunction::AlphaBlend;
  c.target = psoDest;
  c.source = psoSrc;
  c.clip = pco;
  c.xlate = pxlo;
  c.targetRect = compat::Copy(prclDest);
  c.sourceRect = compat::Copy(prclSrc);
  // With no blend object the field keeps its initial state.
  if (pBlendObj != nullptr) c.blend = pBlendObj->BlendFunction;
  return compat::Engine().Record(std::move(c));
}

BOOL EngPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo,
               COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl,
               ULONG iMode) {
  EngineCall c;
  c.function = EngineFunction::PlgBlt;
  c.target = psoTrg;
  c.source = psoSrc;
  c.mask = psoMsk;
  c.clip = pco;
  c.xlate = pxlo;
  c.colorAdjustment = pca;
  c.brushOrigin = compat::Copy(pptlBrushOrg);
  // Three corners define a parallelogram, the fourth following from them, so a non-null pptfx must
  // point to at least three points.
  if (pptfx != nullptr) c.parallelogram.assign(pptfx, pptfx + 3);
  c.sourceRect = compat::Copy(prcl);
  c.maskPoint = compat::Copy(pptl);
  c.mode = iMode;
  return compat::Engine().Record(std::move(c));
}

BOOL EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* prclBounds,
               MIX mix) {
  EngineCall c;
  c.function = EngineFunction::LineTo;
  c.target = pso;
  c.clip = pco;
  c.brush = pbo;
  c.lineFrom = POINTL{x1, y1};
  c.lineTo = POINTL{x2, y2};
  c.targetRect = compat::Copy(prclBounds);
  c.mix = mix;
  return compat::Engine().Record(std::move(c));
}

BOOL EngGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh,
                     ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode) {
  EngineCall c;
  c.function = EngineFunction::GradientFill;
  c.target = psoDest;
  c.clip = pco;
  c.xlate = pxlo;
  // The vertices are copied, so pVertex must cover nVertex entries. The mesh below is kept as a
  // bare pointer and count, because its element type depends on ulMode; its contents are not
  // captured.
  if (pVertex != nullptr) c.vertices.assign(pVertex, pVertex + nVertex);
  c.mesh = pMesh;
  c.meshCount = nMesh;
  c.targetRect = compat::Copy(prclExtents);
  c.brushOrigin = compat::Copy(pptlDitherOrg);
  c.mode = ulMode;
  return compat::Engine().Record(std::move(c));
}

// Records the call first, so even one with bad arguments appears in the list. A configured FALSE
// returns before any check or pixel write; otherwise the surface must be a bitmap with bits and a
// format of known depth.
BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
  EngineCall c;
  c.function = EngineFunction::EraseSurface;
  c.target = pso;
  c.targetRect = compat::Copy(prcl);
  c.color = iColor;
  if (!compat::Engine().Record(std::move(c))) return FALSE;
  if (pso == nullptr || prcl == nullptr || pso->iType != STYPE_BITMAP || pso->pvScan0 == nullptr ||
      compat::BitsPerPixel(pso->iBitmapFormat) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Clips the rectangle to the bitmap, so that WritePixel gets only coordinates inside it: -5 to
  // 10 on a width of 8 becomes 0 to 8, the right edge excluded. A rectangle that is empty or
  // wholly outside writes nothing and still returns TRUE.
  LONG left = std::max<LONG>(prcl->left, 0), top = std::max<LONG>(prcl->top, 0);
  LONG right = std::min<LONG>(prcl->right, pso->sizlBitmap.cx);
  LONG bottom = std::min<LONG>(prcl->bottom, pso->sizlBitmap.cy);
  for (LONG y = top; y < bottom; ++y)
    for (LONG x = left; x < right; ++x) compat::WritePixel(*pso, x, y, iColor);
  return TRUE;
}

// Each mode uses only its own arguments: PAL_INDEXED copies cColors entries, PAL_BITFIELDS takes
// the three masks, and PAL_RGB and PAL_BGR need nothing more than the mode. The palette lives in
// the current System's engine, so it must be deleted while that System is current.
HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen, FLONG flBlue) {
  compat::PaletteRecord record;
  record.mode = iMode;
  switch (iMode) {
    case PAL_INDEXED:
      if (cColors == 0 || pulColors == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      record.colors.assign(pulColors, pulColors + cColors);
      break;
    case PAL_BITFIELDS:
      record.redMask = flRed;
      record.greenMask = flGreen;
      record.blueMask = flBlue;
      break;
    case PAL_RGB:
    case PAL_BGR:
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
  return compat::Engine().AddPalette(std::move(record));
}

BOOL EngDeletePalette(HPALETTE hpal) { return compat::Engine().DeletePalette(hpal) ? TRUE : FALSE; }

int MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  // Two 32-bit factors always fit a 64-bit product, so only the final quotient needs a range
  // check.
  int64_t product = static_cast<int64_t>(nNumber) * nNumerator;
  int64_t quotient = product / nDenominator;
  // Division truncates toward zero, and the remainder decides whether to step one further out. 5 *
  // 1 / 2 gives 2 remainder 1, and 2 >= 2 makes it 3. The direction comes from the operands' signs
  // because the quotient may be 0: -1 * 1 / 2 gives 0 remainder -1 and ends at -1.
  int64_t remainder = product % nDenominator;
  // Halves and more go away from zero.
  if (2 * (remainder < 0 ? -remainder : remainder) >= (nDenominator < 0 ? -int64_t{nDenominator} : nDenominator))
    quotient += ((product < 0) != (nDenominator < 0)) ? -1 : 1;
  // Overflow shares the -1 of a zero denominator, and -1 can also be a genuine result, so callers
  // cannot tell these apart by the value alone.
  if (quotient > std::numeric_limits<int>::max() || quotient < std::numeric_limits<int>::min()) return -1;
  return static_cast<int>(quotient);
}

// The overlap is built in a local first, so lprcDst may be one of the sources. Right and bottom
// edges are exclusive: spans 0 to 10 and 10 to 20 give left 10 and right 10, which counts as
// empty. An empty overlap zeroes the destination, while a null argument leaves it untouched.
BOOL IntersectRect(RECT* lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2) {
  if (lprcDst == nullptr || lprcSrc1 == nullptr || lprcSrc2 == nullptr) return FALSE;
  RECT r{std::max(lprcSrc1->left, lprcSrc2->left), std::max(lprcSrc1->top, lprcSrc2->top),
         std::min(lprcSrc1->right, lprcSrc2->right), std::min(lprcSrc1->bottom, lprcSrc2->bottom)};
  if (r.left >= r.right || r.top >= r.bottom) {
    *lprcDst = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *lprcDst = r;
  return TRUE;
}

}  // extern "C"
