// The blocks the UI plug-in hands the render plug-in by escape on the same
// printer DC, as the RenderPdev keeps them, and the application escape
// interface's state.
#pragma once

#include <cstddef>

#include "compat/win_types.h"

namespace render {

// The DEVMODE block of escapes 0x5005 (in) and 0x5002 (out), 5,880 bytes.
// A NUL-terminated narrow text starts at kDevmodeBlockTextOffset; it is
// read only inside the block (a block with no NUL after that offset
// carries an empty text).
inline constexpr size_t kDevmodeBlockSize = 5880;
inline constexpr size_t kDevmodeBlockTextOffset = 693;
struct RenderDevmodeBlock {
  BYTE bytes[kDevmodeBlockSize];
};
static_assert(sizeof(RenderDevmodeBlock) == kDevmodeBlockSize);

// The job block of the UI plug-in, 6,148 bytes, on the PDEV's heap.
inline constexpr size_t kJobBlockSize = 6148;
struct RenderJobBlock6148 {
  BYTE bytes[kJobBlockSize];
};
static_assert(sizeof(RenderJobBlock6148) == kJobBlockSize);

// The state of the application escape interface (escapes 0x1071-0x1086),
// carried to the next PDEV by ResetPDEV. Its values come with the escape
// handler.
struct AppEscapeState {};

}  // namespace render
