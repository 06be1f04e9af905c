// The job control's side of stored pages: the stored-page mode of the
// output channel, one stored page at a time (begun, committed with its
// colour state), the 116-byte entry of each page in the page store, the
// drop of a stored job, and the starters the physical page start picks one
// of (poster, booklet, automatic colour, whole-job store).
//
// outputMode (JobPageFlags): 0 pages go out as they are drawn; 0x8000
// stored-page mode; 0x8001 | kind bits while a page is stored. The kind
// bits are a non-empty subset of 0x3E: 0x02 keeps the page until the job
// replays it, 0x04, 0x08, 0x10 and 0x20 select the records stored with it.
// Calls out of order (a page already pending, a page number out of
// sequence, no stored-page mode) answer -1 without changing outputMode.
#pragma once

#include <cstdint>

#include "compat/win_types.h"
#include "render/job/job_controller.h"

namespace render {

struct RenderPdev;

// The entry of one stored page in the page store.
struct StoredPageEntry {
  PaperLayout layoutHead;  // formPaper of the page's layout
  int32_t orientation;     // landscape of the layout when the page was stored
  StoredColourList colourList;  // at commit time
  int32_t pageValue;            // at commit time
};
static_assert(sizeof(StoredPageEntry) == 116);

// Begins the stored-page mode from page `firstPage` (growth: records the
// page tables grow by). Needs the job's output started and outputMode 0.
int BeginStoredJob(RenderPdev* pdev, WORD firstPage, WORD growth);
// Begins storing page `page` with the colour state `pageValue` and the
// store `kind` (a non-empty subset of 0x3E; needs outputMode exactly
// 0x8000). With `count` at most 15 the colour list is set (on when `flag`
// is not 0, `count`, `value`, the colours 0xFFFFFF); a larger count leaves
// it and answers -1 after the page was appended.
int BeginStoredPage(RenderPdev* pdev, WORD page, int32_t pageValue, DWORD kind, int32_t flag, int32_t count,
                    DWORD value);
// Commits the page being stored (WriteStoredPageRecord); 0 without one.
int CommitStoredPage(RenderPdev* pdev, WORD page);
// The page's entry gets the colour state and list, the page store ends the
// page, outputMode goes back to 0x8000 and storedPageCount grows by one.
// -1 without a page being stored (nothing changes) or when outputMode was
// outside 0x8000..0x803F.
int WriteStoredPageRecord(RenderPdev* pdev, WORD page);
// Drops the stored job: the page tables freed, the spool file deleted (and
// unregistered), outputMode 0. 0 outside the stored-page mode; -1 while a
// page is still being stored (nothing changes) or when the spool could not
// be deleted.
int DiscardStoredJob(RenderPdev* pdev);
// The entry's layout head and orientation from `layout` (its formPaper) and
// `orientation`; -1 when the page is not in the store.
int SetStoredPageHeader(RenderPdev* pdev, const PageLayoutState* layout, int32_t orientation, WORD page);
// The entry's layout head into `layout`'s formPaper; its orientation, or -1
// when the page is not in the store.
int GetStoredPageHeader(RenderPdev* pdev, PageLayoutState* layout, WORD page);

// Begins the whole-job store at physicalPageIndex (growth 80) when no page
// is being stored and storeWholeJob is set; else -1.
int BeginWholeJobStore(RenderPdev* pdev);
// The store starters of a physical page (store kind 0x26, 0x3E, 0x04 or
// 0x06, see the .cpp); each ends with SetStoredPageHeader and answers the
// OR of its three steps, -1 when its preconditions do not hold.
int StorePosterPage(RenderPdev* pdev);
int StoreBookletPage(RenderPdev* pdev);
int StoreAutoColorPage(RenderPdev* pdev);
int StoreSequentialPage(RenderPdev* pdev);

}  // namespace render
