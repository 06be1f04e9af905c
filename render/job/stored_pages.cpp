/*
 * Takes a job's output in and out of stored-page mode, in which pages go into the output channel's
 * page store instead of straight out. A starter checks that the job settings fit, opens the store
 * where that is its task, appends the page's entry and fills in its layout. Committing the page
 * later adds the colour state to the same entry and makes the mode ready for the next page.
 * JobPage.outputMode is the shared state that the begin, commit and discard steps test first, so
 * the order is job, page, commit, and finally discard.
 */
#include "render/job/stored_pages.h"

#include <cstring>

#include "render/entry/render_pdev.h"
#include "render/pclxl/output_channel.h"
#include "render/pclxl/page_store.h"

namespace render {
namespace {

// Both bits have to be set for a page to be pending; the stored-pages bit alone means an open
// store between two pages.
constexpr DWORD kPageBeingStored = kOutputStoredPages | kOutputPageStored;
constexpr DWORD kStoreAutoColour = kOutputStorePageStart;                       // 0x04
constexpr DWORD kStoreWholeJobPage = kOutputStoreKeep | kOutputStorePageStart;  // 0x06
// 0x26 is the whole-job kind 0x06 plus bit 0x20; the booklet's 0x3E has all the kind bits.
constexpr DWORD kStorePoster = 0x26;
constexpr DWORD kStoreBooklet = 0x3E;
constexpr WORD kWholeJobGrowth = 80;

bool PageBeingStored(const JobPageFlags& job) { return (job.outputMode & kPageBeingStored) == kPageBeingStored; }
bool InStoredMode(const JobPageFlags& job) { return (job.outputMode & kOutputStoredPages) != 0; }
// With first page 3 and two pages committed, page 5 is the one that passes. The sum is taken in
// DWORD, so it does not wrap at the WORD limit.
bool NextInSequence(const JobPageFlags& job) {
  return DWORD{job.physicalPageIndex} == DWORD{job.storedFirstPage} + job.storedPageCount;
}

// The three steps every starter ends with: the page begun with the PDEV's
// colour state and an empty colour list, and its header.
int BeginStarterPage(RenderPdev* pdev, DWORD kind) {
  JobPageFlags& job = pdev->JobPage;
  // Appends the entry that SetStoredPageHeader then reads and rewrites, so it has to come first.
  // The three zeros give a colour list that is off and empty.
  const int begun = BeginStoredPage(pdev, job.physicalPageIndex, job.pageValue, kind, 0, 0, 0);
  const int header = SetStoredPageHeader(pdev, &pdev->PageLayout, pdev->PageLayout.landscape, job.physicalPageIndex);
  // A -1 has all its bits set, so it survives the OR whatever the other step answered.
  return begun | header;
}

}  // namespace

int BeginStoredJob(RenderPdev* pdev, WORD firstPage, WORD growth) {
  if (!pdev || !pdev->Output) return -1;
  JobPageFlags& job = pdev->JobPage;
  // Refused while a mode is set, since going on would reset the count of the pages already stored.
  if (!(job.jobState & kJobOutputStarted) || job.outputMode != 0) return -1;
  job.storedPageCount = 0;
  job.outputMode = kOutputStoredPages;
  job.storedFirstPage = firstPage;
  if (InitPageStore(pdev->Output, firstPage, growth) != 0) {
    // No store to put pages into: the pages go out as they are drawn.
    job.outputMode = 0;
    return -1;
  }
  return 0;
}

int BeginStoredPage(RenderPdev* pdev, WORD page, int32_t pageValue, DWORD kind, int32_t flag, int32_t count,
                    DWORD value) {
  if (!pdev || !pdev->Output) return -1;
  JobPageFlags& job = pdev->JobPage;
  // The exact comparison rules out both a missing store and a page still pending.
  if (job.outputMode != kOutputStoredPages || kind == 0 || (kind & ~kOutputStoreKinds) != 0) return -1;
  job.pageValue = pageValue;
  job.outputMode = kind | kPageBeingStored;
  // A negative count is treated like one above 15: the page is still appended, but the old list
  // stays.
  const bool listed = count >= 0 && count <= 15;
  if (listed) {
    StoredColourList& list = job.colourList;
    list.on = flag != 0 ? 1 : 0;
    list.reserved = 0;
    list.count = static_cast<WORD>(count);
    list.value = value;
    for (DWORD& colour : list.colours) colour = 0xFFFFFF;
  }
  const int appended = AppendPageStoreEntry(pdev->Output, page);
  return listed ? appended : -1;
}

int CommitStoredPage(RenderPdev* pdev, WORD page) {
  if (!pdev) return -1;
  return PageBeingStored(pdev->JobPage) ? WriteStoredPageRecord(pdev, page) : 0;
}

int WriteStoredPageRecord(RenderPdev* pdev, WORD page) {
  if (!pdev || !pdev->Output || !PageBeingStored(pdev->JobPage)) return -1;
  JobPageFlags& job = pdev->JobPage;
  StoredPageEntry entry{};
  int result = ReadPageStoreEntry(pdev->Output, page, &entry);
  // The entry is read back first so that the layout head and orientation set at page start survive
  // the rewrite.
  if (result == 0) {
    entry.pageValue = job.pageValue;
    entry.colourList = job.colourList;
    result = WritePageStoreEntry(pdev->Output, page, &entry);
  }
  result |= FlushPageStore(pdev->Output);
  const DWORD mode = job.outputMode;
  // Clears the kind bits and the pending bit together, 0x8007 becoming 0x8000. This happens even
  // if the entry could not be read or written, so a failed commit does not leave the page pending.
  job.outputMode &= ~DWORD{0x3F};
  if (mode < kOutputStoredPages || mode > kOutputStoredPages + 0x3F) return -1;
  // Counted even when result holds an error, which makes NextInSequence expect the following page
  // number.
  ++job.storedPageCount;
  return result;
}

int DiscardStoredJob(RenderPdev* pdev) {
  if (!pdev) return -1;
  JobPageFlags& job = pdev->JobPage;
  if (!InStoredMode(job)) return 0;
  // Any further bit belongs to a page still being stored, whose tables and spool must not vanish
  // under it.
  if (job.outputMode != kOutputStoredPages) return -1;
  int result = 0;
  if (PclXlOutputChannel* channel = pdev->Output) {
    channel->pageBase = 0;
    channel->pageCount = 0;
    FreeByteBuffer(&channel->pageRecords);
    FreeByteBuffer(&channel->pageExtents);
    result = DeleteTempFile(&channel->spool);
  }
  // The mode ends even if the spool could not be deleted; only the result tells the caller.
  job.outputMode = 0;
  return result;
}

int SetStoredPageHeader(RenderPdev* pdev, const PageLayoutState* layout, int32_t orientation, WORD page) {
  if (!pdev || !layout) return -1;
  StoredPageEntry entry{};
  if (ReadPageStoreEntry(pdev->Output, page, &entry) != 0) return -1;
  entry.layoutHead = layout->formPaper;
  entry.orientation = orientation;
  return WritePageStoreEntry(pdev->Output, page, &entry);
}

// Of the layout only formPaper is overwritten. The orientation is just returned, so the caller has
// to apply it.
int GetStoredPageHeader(RenderPdev* pdev, PageLayoutState* layout, WORD page) {
  if (!pdev || !layout) return -1;
  StoredPageEntry entry{};
  if (ReadPageStoreEntry(pdev->Output, page, &entry) != 0) return -1;
  layout->formPaper = entry.layoutHead;
  return entry.orientation;
}

int BeginWholeJobStore(RenderPdev* pdev) {
  if (!pdev || PageBeingStored(pdev->JobPage) || !pdev->JobSettings.storeWholeJob) return -1;
  return BeginStoredJob(pdev, pdev->JobPage.physicalPageIndex, kWholeJobGrowth);
}

// Poster jobs: each page is stored so that it can be replayed once per
// tile; within a whole-job store, otherwise in a store of its own.
int StorePosterPage(RenderPdev* pdev) {
  if (!pdev) return -1;
  const JobSettings& settings = pdev->JobSettings;
  JobPageFlags& job = pdev->JobPage;
  if (settings.booklet || settings.nupCount != 1 || PageBeingStored(job)) return -1;
  int begun = 0;
  if (settings.storeWholeJob) {
    if (!InStoredMode(job)) begun = BeginWholeJobStore(pdev);
  } else {
    // A store for this page alone. BeginStoredJob wants outputMode 0, so the store of the page
    // before must have been dropped by now.
    begun = BeginStoredJob(pdev, job.physicalPageIndex, 1);
  }
  return begun | BeginStarterPage(pdev, kStorePoster);
}

// Booklets: the first booklet page has begun the store already.
int StoreBookletPage(RenderPdev* pdev) {
  if (!pdev) return -1;
  const JobSettings& settings = pdev->JobSettings;
  if (!settings.booklet || settings.poster || !NextInSequence(pdev->JobPage)) return -1;
  // Opens no store itself: if none is open, BeginStoredPage refuses the page because outputMode is
  // not 0x8000.
  return BeginStarterPage(pdev, kStoreBooklet);
}

// Automatic colour: every page is recorded until its colour is known.
int StoreAutoColorPage(RenderPdev* pdev) {
  if (!pdev) return -1;
  JobPageFlags& job = pdev->JobPage;
  if (PageBeingStored(job)) return -1;
  int begun = 0;
  DWORD kind = kStoreAutoColour;
  if (pdev->JobSettings.storeWholeJob) {
    // Adds the keep bit to 0x04, so the page stays in the store until the job replays it.
    kind = kStoreWholeJobPage;
    if (!InStoredMode(job)) begun = BeginWholeJobStore(pdev);
  } else {
    begun = BeginStoredJob(pdev, job.physicalPageIndex, 1);
  }
  return begun | BeginStarterPage(pdev, kind);
}

// The whole-job store of any other job.
int StoreSequentialPage(RenderPdev* pdev) {
  if (!pdev) return -1;
  const JobSettings& settings = pdev->JobSettings;
  JobPageFlags& job = pdev->JobPage;
  if (settings.booklet || settings.poster || !NextInSequence(job)) return -1;
  // Without storeWholeJob no store opens, outputMode stays 0 and the page cannot be begun either,
  // so the answer is -1.
  const int begun = InStoredMode(job) ? 0 : BeginWholeJobStore(pdev);
  return begun | BeginStarterPage(pdev, kStoreWholeJobPage);
}

}  // namespace render
