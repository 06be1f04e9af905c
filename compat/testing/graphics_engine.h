// How tests see the graphics engine's own drawing functions (compat/winddi.h):
// each System keeps an engine (System::graphicsEngine()) that records every
// call a driver makes to EngBitBlt, EngStretchBltROP, EngTransparentBlt,
// EngAlphaBlend, EngPlgBlt, EngLineTo, EngGradientFill and EngEraseSurface,
// answers each with the result a test set, keeps the palettes of
// EngCreatePalette and counts the clip paths handed out by
// CLIPOBJ_ppoGetPath that were not given back to EngDeletePath.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "compat/winddi.h"

namespace compat {

enum class EngineFunction {
  BitBlt,
  StretchBltROP,
  TransparentBlt,
  AlphaBlend,
  PlgBlt,
  LineTo,
  GradientFill,
  EraseSurface,
};
// "EngBitBlt", ...
KP_API const char* EngineFunctionName(EngineFunction function);

// One call of an engine drawing function: the arguments that tell calls
// apart, with the rectangles and points copied (nullopt for a null one).
struct EngineCall {
  EngineFunction function = EngineFunction::BitBlt;
  SURFOBJ* target = nullptr;  // psoTrg, psoDest, psoDst, pso
  SURFOBJ* source = nullptr;
  SURFOBJ* mask = nullptr;
  CLIPOBJ* clip = nullptr;
  XLATEOBJ* xlate = nullptr;
  BRUSHOBJ* brush = nullptr;
  COLORADJUSTMENT* colorAdjustment = nullptr;
  // The target rectangle: prclTrg, prclDest, prclDst, EngLineTo's
  // prclBounds, EngGradientFill's prclExtents, EngEraseSurface's prcl.
  std::optional<RECTL> targetRect;
  // The source rectangle: prclSrc, EngPlgBlt's prcl.
  std::optional<RECTL> sourceRect;
  std::optional<POINTL> sourcePoint;  // EngBitBlt's pptlSrc
  // pptlMask, EngPlgBlt's pptl.
  std::optional<POINTL> maskPoint;
  // pptlBrush, pptlHTOrg, pptlBrushOrg, EngGradientFill's pptlDitherOrg.
  std::optional<POINTL> brushOrigin;
  ULONG rop4 = 0;   // EngBitBlt, EngStretchBltROP
  ULONG mode = 0;   // iMode of the stretches, ulMode of EngGradientFill
  ULONG color = 0;  // EngTransparentBlt's iTransColor, EngEraseSurface's iColor
  MIX mix = 0;      // EngLineTo
  POINTL lineFrom{};  // EngLineTo
  POINTL lineTo{};
  std::vector<POINTFIX> parallelogram;  // EngPlgBlt's three points
  std::optional<BLENDFUNCTION> blend;   // EngAlphaBlend
  std::vector<TRIVERTEX> vertices;      // EngGradientFill
  PVOID mesh = nullptr;
  ULONG meshCount = 0;
};

// What EngCreatePalette was given.
struct PaletteRecord {
  ULONG mode = 0;
  std::vector<ULONG> colors;  // PAL_INDEXED
  FLONG redMask = 0;          // PAL_BITFIELDS
  FLONG greenMask = 0;
  FLONG blueMask = 0;
};

// One System's engine; thread-safe.
class KP_API GraphicsEngine {
 public:
  GraphicsEngine();
  ~GraphicsEngine();
  GraphicsEngine(const GraphicsEngine&) = delete;
  GraphicsEngine& operator=(const GraphicsEngine&) = delete;

  // The calls so far, oldest first, and those of one function.
  std::vector<EngineCall> Calls() const;
  std::vector<EngineCall> CallsOf(EngineFunction function) const;
  void ClearCalls();
  // What the function answers from now on (TRUE unless set). A FALSE for
  // EngEraseSurface makes it fail without touching the surface.
  void SetResult(EngineFunction function, BOOL result);
  BOOL Result(EngineFunction function) const;

  // Palettes made and not deleted, and what one was made with (nullopt for
  // a handle that is not a live palette).
  size_t LivePalettes() const;
  std::optional<PaletteRecord> Palette(HPALETTE palette) const;

  // Clip paths that CLIPOBJ_ppoGetPath handed out and EngDeletePath has not
  // freed yet.
  size_t OutstandingClipPaths() const;

  // Used by the engine functions.
  BOOL Record(EngineCall call);
  HPALETTE AddPalette(PaletteRecord record);
  bool DeletePalette(HPALETTE palette);
  void ClipPathHandedOut();
  void ClipPathDeleted();

 private:
  struct PaletteObject;
  mutable std::mutex mutex_;
  std::vector<EngineCall> calls_;
  std::map<EngineFunction, BOOL> results_;
  std::map<HPALETTE, std::unique_ptr<PaletteObject>> palettes_;
  size_t outstandingClipPaths_ = 0;
};

}  // namespace compat
