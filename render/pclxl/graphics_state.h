// The PCL XL graphics state last written for the page, which lets operators
// be skipped while already in force, and the clip state of the page.
#pragma once

#include <cstdint>

#include "compat/win_types.h"

namespace render {

// The graphics-state cache; carried to the next PDEV by ResetPDEV. Its
// fields come with the operators.
struct GraphicsStateCache {};

struct RenderPdev;
// Forgets the graphics state last written, so that the next page writes
// every operator again. 0; -1 for a null PDEV.
int ResetGraphicsState(RenderPdev* pdev);

// Clip states.
inline constexpr int32_t kClipStateReset = 3;  // the clip goes back to the page before the next drawing

struct ClipState {
  int32_t state;
  RECTL cachedRect;
  void* cachedPath;  // on the PDEV heap (HeapAlloc)
};

}  // namespace render
