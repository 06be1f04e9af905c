// The job controller's records in the RenderPdev: the job and page control
// block (JobPageFlags), the page layout (PageLayoutState), the job output
// record (PageTransformCache), and the release of a job's output.
//
// Only the fields and steps the PDEV's own lifecycle uses are here yet; the
// document start and end, the lazy page start and the job stream come with
// the job controller.
#pragma once

#include <cstdint>

#include "compat/win_types.h"

namespace render {

struct RenderPdev;
struct PclXlOutputChannel;

// jobState bits of JobPageFlags.
inline constexpr DWORD kJobOpen = 0x0001;
inline constexpr DWORD kJobOutputStarted = 0x0002;  // the job's header and stream header were written
inline constexpr DWORD kJobPhysicalPageOpen = 0x0004;
inline constexpr DWORD kJobLogicalPageOpen = 0x0008;
inline constexpr DWORD kJobLayoutResetPending = 0x0040;  // the next logical page reads its layout again
inline constexpr DWORD kJobAborted = 0x8000;

// outputMode bits.
inline constexpr DWORD kOutputStoredPages = 0x8000;  // the job's pages are stored
inline constexpr DWORD kOutputPageStored = 0x0001;   // with kOutputStoredPages: a page is being stored
inline constexpr DWORD kOutputStorePageStart = 0x0004;  // a stored page keeps its page start as a record
inline constexpr DWORD kOutputSeparatorSheet = 0x0200;  // a separator sheet's page start

struct JobPageFlags {
  DWORD jobState;
  DWORD outputMode;         // 0: pages go straight to the output
  WORD physicalPageIndex;   // physical pages ended so far; stops at 0xFFFF
  WORD logicalPageCount;    // logical pages ended so far; stops at 0xFFFF
  DWORD jobStartTick;       // GetTickCount at the document's start
  int32_t directionCode;    // the page direction code 0 to 4 of the page start
  DWORD layoutSaveMode;     // 1 while plain pages are drawn: the page layout is saved and restored per page
};

// The geometry and layout settings of the current logical page. Copied
// whole by ResetPDEV and restored from the saved layout after a plain page;
// its fields come with the page control.
struct PageLayoutState {};

// The last page transform written: {valid, m11, m12, m21, m22, dx, dy}.
struct TransformCacheEntry {
  int32_t valid;
  float matrix[6];
};

// The job output record, made per document (GlobalAlloc, as its entry).
// Its owner is the RenderPdev that holds it: ResetPDEV moves the record to
// the new PDEV and points the owner there.
struct PageTransformCache {
  RenderPdev* owner;
  int32_t resetPending;
  int32_t resetAll;
  TransformCacheEntry* entry;
  PclXlOutputChannel* output;  // the owner's output channel
};

// Frees the job's resources (RenderJobResources of the RenderPdev), each
// only when present, and clears their pointers. 0; -1 for a null PDEV.
int FreeJobResources(RenderPdev* pdev);
// The end of every document and of a PDEV that still owns its job: clears
// the job state, frees the output channel and the job's resources. 0; -1
// for a null PDEV.
int ReleaseJobOutput(RenderPdev* pdev);
// Abandons the open job: marks it aborted and frees its resources. -1 when
// it is already aborted or no job is open; else FreeJobResources' result.
int AbortJobOutput(RenderPdev* pdev);
// The start of the job's output, once per job. Nothing is written yet: it
// marks the output started. -1 when no job is open or it is aborted; else 0.
int StartJobOutput(RenderPdev* pdev);

}  // namespace render
