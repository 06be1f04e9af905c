// The blocks the UI plug-in hands the render plug-in by escape on the same
// printer DC, as the RenderPdev keeps them, and the application escape
// interface's state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compat/win_types.h"
#include "compat/winddi.h"

namespace render {

struct RenderPdev;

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
// carried to the next PDEV by ResetPDEV. Its other values come with the
// escape handler.
struct AppEscapeState {
  int32_t overridesApplied;  // 1 once the layout overrides were applied to the job
  WORD colourModeOverride;   // the page colour state the application asks for: 0 to 3
  DWORD colourOverrideOn;    // 1 while the application controls the colour mode
};

// Applies the layout overrides the application set by escape to the DDM
// values of the job, before its settings are derived at the first page,
// and marks them applied. No escape sets an override yet: nothing is
// written. 0; -1 for a missing argument.
int ApplyAppEscapeOverrides(RenderPdev* pdev, AppEscapeState* state);

// A block an escape of the UI plug-in handed over (GlobalAlloc), and its
// size.
struct EscapeBlob {
  BYTE* data;
  DWORD size;
};

// The job's blocks from the UI plug-in's escapes, freed with the job's
// resources; ResetPDEV moves them with the job. Their contents come with
// the escape handler.
struct RenderEscapeBlobs {
  BYTE* headerFooterInfo;  // escape 0x5007 (GlobalAlloc)
  BYTE* pageMarks;         // escape 0x5025 (GlobalAlloc)
  EscapeBlob jobData8197;  // escape 0x502D, or job-data item 8197
  EscapeBlob blob502F;
  EscapeBlob jobData8198;  // escape 0x5031, or job-data item 8198
  EscapeBlob blob5032;
  EscapeBlob storeWholeJob;  // escape 0x5041: the job is stored whole
};

// Frees every block of `blobs` and zeroes the record.
void FreeEscapeBlobs(RenderEscapeBlobs& blobs);

// The render escape handler, which answers what the private escape filter
// declines (GDI's escapes, the UI plug-in's numeric escapes and the
// application escape interface). Not built yet: every escape is
// unsupported (0); an escape other than QUERYESCSUPPORT on a missing or
// damaged PDEV sets ERROR_INVALID_PARAMETER.
ULONG HandleRenderEscape(SURFOBJ* surface, ULONG code, ULONG inputSize, PVOID input, ULONG outputSize,
                         PVOID output);

}  // namespace render
