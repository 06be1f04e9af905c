// The job attributes for accounting that an application sets through the
// escape interface (escapes 0x1080-0x1086), kept in the RenderPdev after
// the application escape state.
#pragma once

#include "compat/win_types.h"

namespace render {

// 850 bytes, the layout of the job-data item 8201 and escape 0x5033 that
// the UI plug-in also sends. Copied whole to the next PDEV by ResetPDEV.
struct RenderAttributeBlock850 {
  BYTE bytes[850];
};
static_assert(sizeof(RenderAttributeBlock850) == 850);

}  // namespace render
