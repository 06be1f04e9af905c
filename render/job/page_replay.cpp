/*
 * Sends pages held in the job's page store to the PCL XL output as plain pages, poster tiles or
 * booklet sides, and puts separator sheets and new sections around the copies. ReplayStoredJob
 * drives passes and copies, the functions below it choose pages and their order, and
 * ApplyStoredForm emits each page with its transforms. They share JobPage: storedFirstPage and
 * storedPageCount give the range, while passFlags picks counting or one half of a manual-duplex
 * job. Pages must be committed before they are replayed, and booklets also need the output
 * started. Results are mostly OR-ed together, so a failed step is remembered while later ones
 * still run.
 */
#include "render/job/page_replay.h"

#include <cstring>

#include "compat/memory.h"
#include "render/entry/device_data_query.h"
#include "render/entry/render_pdev.h"
#include "render/job/job_controller.h"
#include "render/job/page_control.h"
#include "render/job/stored_pages.h"
#include "render/pclxl/booklet_imposition.h"
#include "render/pclxl/form_overlay.h"
#include "render/pclxl/output_channel.h"
#include "render/pclxl/page_placement.h"
#include "render/pclxl/page_start.h"
#include "render/pclxl/page_store.h"
#include "render/pclxl/poster_tiles.h"
#include "render/pclxl/stream_encoder.h"

namespace render {
namespace {

// Item key with which LookupMediaSourceCode asks the device data for a tray record.
constexpr WORD kTrayItem = 0x8002;
// The paperSource value that makes the first manual-duplex pass run in ascending instead of
// descending order.
constexpr WORD kManualFeedTray = 4;

bool StoredMode(const JobPageFlags& job) { return (job.outputMode & kOutputStoredPages) != 0; }
bool OutputStarted(const JobPageFlags& job) { return (job.jobState & kJobOutputStarted) != 0; }
bool ManualFeed(const RenderPdev* pdev) { return pdev->PageLayout.paperSource == kManualFeedTray; }

// A stored page as a plain page.
int SendPlainPage(RenderPdev* pdev, WORD page) {
  // No transforms, no partner page on the side, and -1 as media source, the same value booklet
  // sides pass when no cover tray applies.
  return ApplyStoredForm(pdev, page, kSlotPlainPage, nullptr, kNoStoredPage, pdev->JobSettings.colorMode, -1);
}

// With poster set, one stored page becomes a whole grid of output pages; otherwise it is sent
// once.
int SendPage(RenderPdev* pdev, WORD page) {
  return pdev->JobSettings.poster ? ReplayPosterPage(pdev, page) : SendPlainPage(pdev, page);
}

// Runs once after a whole set of tiles or booklet sides, not after each page; callers turn a
// nonzero return into -1.
int UpdateGraphicsState(RenderPdev* pdev) {
  return ResetGraphicsStateIfNeeded(pdev->JobResources.PageTransforms);
}

}  // namespace

// Replays the whole store once per pass and copy, with covers and interposers on the side of the
// body that the output order calls for. Returns -1 without output when the job does not store
// pages.
int ReplayStoredJob(RenderPdev* pdev) {
  if (!pdev) return -1;
  JobPageFlags& job = pdev->JobPage;
  if (!StoredMode(job)) return -1;
  const JobSettings& settings = pdev->JobSettings;
  // The page sequence is repeated here only under driverCollate. With 3 copies and manual duplex
  // the body is replayed 3 times in pass 1 and 3 times in pass 2.
  const int copies = settings.driverCollate ? settings.copies : 1;
  const int passes = settings.manualDuplex ? 2 : 1;
  PageTransformCache* cache = pdev->JobResources.PageTransforms;
  TransformCacheEntry* entry = cache ? cache->entry : nullptr;
  const int32_t valid = entry ? entry->valid : 0;
  // The cache entry counts as invalid for the whole replay and gets its old value back at the end.
  // Nothing between the two points returns early; a new early return would have to restore valid
  // and clear passFlags as well.
  if (entry) entry->valid = 0;
  int result = 0;
  for (int pass = 1; pass <= passes; ++pass) {
    // Only a manual-duplex job has passes; any other job's replay is no
    // pass of one.
    job.passFlags = settings.manualDuplex ? pass : 0;
    for (int copy = 0; copy < copies; ++copy) {
      // Copies are separated, not introduced, by a section: 3 copies give 2 of these per pass.
      if (copy > 0) result |= EmitNewSection(pdev, pdev->PageLayout.paperSource, 1);
      // The cover sheet belongs before the first page and the front interposer after the body in
      // normal order. Reverse order swaps both, so each test here has its counterpart after the
      // body.
      if (!settings.reverseOrder) {
        if (settings.coverMode == 2) {
          result |= EmitSeparatorSheet(pdev, settings.coverTray);
          result |= EmitNewSection(pdev, settings.coverTray, 2);
        }
      } else if (settings.interposerFront) {
        ResetPageGraphics(pdev, false);
        result |= EmitSeparatorSheet(pdev, settings.interposerFrontTray);
        result |= EmitNewSection(pdev, settings.interposerFrontTray, 2);
      }
      result |= settings.booklet ? ReplayBookletIfStored(pdev) : ReplayStoredPages(pdev);
      if (settings.reverseOrder) {
        if (settings.coverMode == 2) result |= EmitSeparatorSheet(pdev, settings.coverTray);
      } else if (settings.interposerFront) {
        ResetPageGraphics(pdev, false);
        // The extra section is needed only when the interposer comes from the same tray as the
        // body; with a different tray the separator sheet follows directly.
        if (settings.interposerFrontTray == pdev->PageLayout.paperSource)
          result |= EmitNewSection(pdev, settings.interposerFrontTray, 2);
        result |= EmitSeparatorSheet(pdev, settings.interposerFrontTray);
      }
    }
  }
  job.passFlags = 0;
  if (entry) entry->valid = valid;
  return result;
}

// Sends the stored range in the order the settings ask for. Reverse order is tested before manual
// duplex, so it wins when both are set.
int ReplayStoredPages(RenderPdev* pdev) {
  if (!pdev) return -1;
  JobPageFlags& job = pdev->JobPage;
  const JobSettings& settings = pdev->JobSettings;
  const WORD count = job.storedPageCount;
  const WORD first = job.storedFirstPage;
  // The counting pass writes nothing, whatever the order.
  if (job.passFlags & kPassCounting) {
    if (settings.manualDuplex) job.replayCount = static_cast<WORD>(job.replayCount + count);
    return 0;
  }
  // Must come before last is computed: with first 0 and count 0 the subtraction would wrap to
  // 65535 in a WORD and the loops would run over pages that do not exist.
  if (count == 0) return 0;
  const WORD last = static_cast<WORD>(first + count - 1);
  int result = 0;
  if (settings.reverseOrder) {
    // The counter is an int because the loop ends by stepping below first. With first 0 it has to
    // reach -1, which a WORD cannot hold, and the loop would never end.
    for (int page = last; page >= first; --page) result |= SendPage(pdev, static_cast<WORD>(page));
  } else if (settings.manualDuplex) {
    result |= ReplayManualDuplexPass(pdev, first, last);
  } else {
    for (int page = first; page <= last; ++page) result |= SendPage(pdev, static_cast<WORD>(page));
  }
  return result;
}

// Sends one half of the stored pages, chosen by passFlags; with neither pass flag set nothing is
// sent. Pages go through SendPlainPage, so the poster setting has no effect here.
int ReplayManualDuplexPass(RenderPdev* pdev, WORD first, WORD last) {
  if (!pdev) return -1;
  JobPageFlags& job = pdev->JobPage;
  if (job.passFlags & kPassCounting) {
    job.replayCount = static_cast<WORD>(job.replayCount + job.storedPageCount);
    return 0;
  }
  if (last < first) return 0;
  int result = 0;
  // The fronts are the pages at odd distances from the first, the backs
  // those at even ones; a store of an odd count ends with a front of its
  // own.
  if (job.passFlags & kPassManualDuplexFirst) {
    // For pages 0 to 4 the first pass sends 1, 3 from the manual feed and 3, 1 from other trays;
    // the second pass sends 0, 2, 4.
    if (ManualFeed(pdev)) {
      for (int page = first + 1; page <= last; page += 2) result |= SendPlainPage(pdev, static_cast<WORD>(page));
    } else {
      // Picks the highest page at an odd distance from first: range 0 to 3 starts at 3, range 0 to
      // 4 also at 3. For a single page top falls below first and the loop does not run.
      const int top = (last - first) % 2 == 1 ? last : last - 1;
      for (int page = top; page > first; page -= 2) result |= SendPlainPage(pdev, static_cast<WORD>(page));
    }
  } else if (job.passFlags & kPassManualDuplexSecond) {
    for (int page = first; page <= last; page += 2) result |= SendPlainPage(pdev, static_cast<WORD>(page));
  }
  return result;
}

// Closes a form-store job by committing the current page and then writing stored page 0 as a
// complete job stream of its own.
int FinishFormStoreJob(RenderPdev* pdev) {
  if (!pdev || !pdev->Output) return -1;
  // A job that asked (escape 0x502B) to keep the form off the form file
  // writes it where its output already goes.
  const bool toFormFile = pdev->JobResources.EscapeBlobs.formStoreMode == 0;
  int result = CommitStoredPage(pdev, pdev->JobPage.physicalPageIndex);
  // The form path has to be prepared before StartJobStream, so that the stream's opening bytes
  // already go to the form file.
  if (toFormFile) result |= PrepareFormStorePath(pdev);
  StartJobStream(pdev, 0);
  result |= ApplyStoredForm(pdev, 0, kSlotPlainPage, nullptr, kNoStoredPage, pdev->JobSettings.colorMode, -1);
  result |= EndJobStream(pdev);
  if (!toFormFile) return result;
  // Buffered bytes are flushed while the form output is still in force; switching the mode first
  // could send the tail of the form elsewhere. The file is closed last, and only if a handle is
  // open.
  result |= FlushStreamBuffer(pdev->Output) < 0 ? -1 : 0;
  result |= SetOutputMode(pdev->Output, kOutputPrinter) < 0 ? -1 : 0;
  if (pdev->Output->file != INVALID_HANDLE_VALUE) result |= CloseOutputFile(pdev->Output);
  return result;
}

// Prints one stored page as a grid of tiles, last tile first in reverse order. An empty grid gives
// -1, but the graphics state is still reset.
int ReplayPosterPage(RenderPdev* pdev, WORD page) {
  if (!pdev) return -1;
  // Works on a copy, because the stored page's own header and orientation must shape the grid
  // without changing the live layout. If the header cannot be read, the live orientation stays and
  // the result is -1.
  PageLayoutState layout = pdev->PageLayout;
  const int orientation = GetStoredPageHeader(pdev, &layout, page);
  int result = orientation < 0 ? -1 : 0;
  if (orientation >= 0) layout.landscape = orientation;
  PosterTileLayout tiles{};
  result |= ComputeTileLayout(pdev, &pdev->JobPage, &layout, &tiles);
  const int count = tiles.columns > 0 && tiles.rows > 0 ? tiles.columns * tiles.rows : 0;
  if (count == 0) result = -1;
  if (pdev->JobSettings.reverseOrder) {
    for (int tile = count - 1; tile >= 0; --tile) result |= ReplayPosterTile(pdev, &tiles, page, tile);
  } else {
    for (int tile = 0; tile < count; ++tile) result |= ReplayPosterTile(pdev, &tiles, page, tile);
  }
  if (UpdateGraphicsState(pdev) != 0) result = -1;
  return result;
}

// Turns a running tile number into a grid cell, shifts the poster transform to that cell and
// replays the page through it.
int ReplayPosterTile(RenderPdev* pdev, const PosterTileLayout* tiles, WORD page, int tile) {
  if (!pdev || !tiles || tile < 0 || tiles->columns <= 0 || tiles->rows <= 0) return -1;
  // The tile number runs fastest along this dimension. In a grid of 3 columns and 2 rows, tile 4
  // is column 1, row 1 when rowMajor is set, and column 2, row 0 when it is not.
  const int firstDimension = tiles->rowMajor ? tiles->columns : tiles->rows;
  int column = 0, row = 0;
  if (tiles->rowMajor) {
    column = tile % firstDimension;
    row = tile / firstDimension;
  } else {
    row = tile % firstDimension;
    column = tile / firstDimension;
  }
  if (column >= tiles->columns || row >= tiles->rows) return -1;
  // Steps may be negative, so a grid can be walked from its far edge: firstColumn 2 with step -1
  // puts column 1 at x = 1.
  const int x = tiles->firstColumn + tiles->columnStep * column;
  const int y = tiles->firstRow + tiles->rowStep * row;
  if (x < 0 || y < 0) return -1;
  // The walk from the grid's start in its steps must reach the origin.
  const auto reaches = [](int start, int end, int step, int value) {
    if (step == 0) return value == start;
    if ((value - start) % step != 0) return false;
    // The ends are sorted first because a negative step makes start the larger one.
    const int lo = start < end ? start : end, hi = start < end ? end : start;
    return value >= lo && value <= hi;
  };
  if (!reaches(tiles->firstColumn, tiles->lastColumn, tiles->columnStep, x) ||
      !reaches(tiles->firstRow, tiles->lastRow, tiles->rowStep, y))
    return -1;
  ReplayTransforms transforms{};
  transforms.count = 1;
  std::memcpy(transforms.matrix[0], tiles->transform, sizeof tiles->transform);
  // Elements 4 and 5 hold the translation. Moving the image back by whole tiles brings the wanted
  // part to the page origin: x = 2 with a tileWidth of 100 shifts it by -200.
  transforms.matrix[0][4] -= static_cast<float>(x) * tiles->tileWidth;
  transforms.matrix[0][5] -= static_cast<float>(y) * tiles->tileHeight;
  return ApplyStoredForm(pdev, page, kSlotFirstOfSide, &transforms, kNoStoredPage, pdev->JobSettings.colorMode, -1);
}

// Marks are drawn only if IsSameLayout returns 0 for the tile's transform against the page
// transform cache; any other answer ends the call before a mark is written.
int DrawPosterMarks(RenderPdev* pdev) {
  if (!pdev) return -1;
  float transform[6];
  int result = PlacePosterTile(pdev, transform, pdev->PageLayout.landscape);
  if (IsSameLayout(pdev->JobResources.PageTransforms, transform) != 0) return -1;
  result |= DrawTileMarks(pdev);
  return result;
}

// Commits a booklet page and, for booklet type 2, prints and discards the set as soon as it is
// full, so the store holds no more than one set at a time. Jobs with storeWholeJob are refused, as
// their sets are split in ReplayBookletJob.
int CommitBookletPage(RenderPdev* pdev) {
  if (!pdev) return -1;
  JobPageFlags& job = pdev->JobPage;
  const JobSettings& settings = pdev->JobSettings;
  constexpr DWORD kPageBeingStored = kOutputStoredPages | kOutputPageStored;
  if ((job.outputMode & kPageBeingStored) != kPageBeingStored || !settings.booklet || settings.poster ||
      settings.storeWholeJob)
    return -1;
  int result = CommitStoredPage(pdev, job.physicalPageIndex);
  const int sheets = settings.bookletSheetsPerSet;
  if (settings.bookletType == 2 && sheets > 0 && job.storedPageCount > 0) {
    const int first = job.storedFirstPage, last = first + job.storedPageCount - 1;
    // A set takes 4 pages per sheet, except that the set starting at page 0 takes two fewer when
    // its first sheet is a cover. With 5 sheets the cover set is full at 18 pages and later sets
    // at 20.
    const bool complete = settings.firstSheetIsCover && first == 0 ? last + 1 >= 4 * sheets - 2
                                                                   : last - first + 1 >= 4 * sheets;
    if (complete) {
      // Replay has to precede the discard, which gives up the pages just printed.
      result |= ReplayBookletIfStored(pdev);
      result |= DiscardStoredJob(pdev);
    }
  }
  return result;
}

// Guards the booklet replay: -1 when the job is no booklet or output has not started, but 0 when
// pages are not being stored, since there is then nothing to replay.
int ReplayBookletIfStored(RenderPdev* pdev) {
  if (!pdev) return -1;
  const JobSettings& settings = pdev->JobSettings;
  if (!OutputStarted(pdev->JobPage) || !settings.booklet || settings.poster) return -1;
  if (!StoredMode(pdev->JobPage)) return 0;
  return ReplayBookletJob(pdev);
}

// Splits the stored pages into booklet sets and hands each page range to EmitBookletSheets. Type 2
// with storeWholeJob uses fixed-size sets, type 1 takes its ranges from DistributeBookletSlots,
// and the rest is printed as one set.
int ReplayBookletJob(RenderPdev* pdev) {
  if (!pdev || !OutputStarted(pdev->JobPage)) return -1;
  const JobPageFlags& job = pdev->JobPage;
  const JobSettings& settings = pdev->JobSettings;
  const int count = job.storedPageCount, first = job.storedFirstPage;
  if (count == 0) return 0;
  const int sheets = settings.bookletSheetsPerSet;
  // Index of the innermost sheet in a full set, counted from 0; it lets a shorter set be given the
  // same creep as a full one.
  const int creep = sheets > 0 ? sheets - 1 : 0;
  int result = 0;
  if (settings.storeWholeJob && settings.bookletType == 2) {
    if (sheets <= 0) return -1;
    const int perSet = 4 * sheets;
    const bool cover = settings.firstSheetIsCover != 0;
    const int sets = cover ? (count + perSet - 3) / perSet : (count + perSet - 1) / perSet;
    if (sets <= 0) return 0;
    // Sets also run backwards in the first manual-duplex pass unless the manual feed is used,
    // matching the descending side order within each set.
    const bool reverse = settings.reverseOrder ||
                         ((job.passFlags & kPassManualDuplexFirst) && settings.manualDuplex && !ManualFeed(pdev));
    for (int j = 0; j < sets; ++j) {
      const int k = reverse ? sets - 1 - j : j;
      int a = first + k * perSet;
      // The cover set is two pages short, so later sets start two pages earlier. With 2 sheets per
      // set the first holds pages 0 to 5 and the second starts at 8 - 2 = 6.
      if (cover && a != 0) a -= 2;
      int b = 0;
      if (k == sets - 1)
        b = first + count - 1;
      else if (cover && a == 0)
        b = perSet - 3;
      else
        b = a + perSet - 1;
      if (b < a) return -1;
      result |= EmitBookletSheets(pdev, static_cast<WORD>(a), static_cast<WORD>(b), creep);
    }
    return result;
  }
  if (settings.bookletType == 1) {
    // The first call, without a table, only returns the number of ranges; the second fills a table
    // of that size. Both must get the same arguments or the size would not fit.
    const int ranges = DistributeBookletSlots(static_cast<WORD>(count), settings.reverseOrder,
                                              settings.bookletSheetsPerSet, nullptr);
    if (ranges <= 0) return -1;
    auto* table = static_cast<BookletSet*>(GlobalAlloc(GPTR, sizeof(BookletSet) * static_cast<size_t>(ranges)));
    if (!table) return -1;
    if (DistributeBookletSlots(static_cast<WORD>(count), settings.reverseOrder, settings.bookletSheetsPerSet,
                               table) == -1) {
      GlobalFree(table);
      return -1;
    }
    // Creep for all ranges is based on the first one: pages 0 to 19 give 19 / 4 = 4, the innermost
    // index of 5 sheets.
    const int base = (table[0].lastPage - table[0].firstPage) / 4;
    // Table entries count from the start of the store, so first is added to get stored page
    // numbers.
    for (int r = 0; r < ranges; ++r)
      result |= EmitBookletSheets(pdev, static_cast<WORD>(first + table[r].firstPage),
                                  static_cast<WORD>(first + table[r].lastPage), base);
    GlobalFree(table);
    return result;
  }
  return EmitBookletSheets(pdev, static_cast<WORD>(first), static_cast<WORD>(first + count - 1), creep);
}

// Prints the booklet set made of stored pages a to b, side by side; c is the innermost sheet index
// of a full set. Needs output started and a not above b.
int EmitBookletSheets(RenderPdev* pdev, WORD a, WORD b, int c) {
  if (!pdev || !OutputStarted(pdev->JobPage) || a > b) return -1;
  JobPageFlags& job = pdev->JobPage;
  const JobSettings& settings = pdev->JobSettings;
  const PageLayoutState& layout = pdev->PageLayout;
  if (job.storedPageCount == 0) return 0;
  const int cover = settings.firstSheetIsCover;
  const int sides = BookletSheetCount(a, b, cover);
  if (sides <= 0) return -1;
  // Two sides share a sheet, so 4 sides give an innermost index of 1. With c = 4 the offset
  // becomes 3 and the sheets count as 3 and 4, which places a short set's sheets at the centre of
  // a full one. A set starting at page 0 is left as it is.
  int middle = (sides - 1) / 2, offset = 0;
  if (middle < c && a != 0 && layout.creepMarginOn) {
    offset = c - middle;
    middle = c;
  }
  if (settings.manualDuplex) {
    // Grows by sides on each call under manual duplex; the counting pass stops right after it.
    job.replayCount = static_cast<WORD>(job.replayCount + sides);
    if (job.passFlags & kPassCounting) return 0;
  }
  int result = 0;
  // The cover tray's media source as last found (0 until a lookup
  // succeeds).
  BYTE coverSource = 0;
  for (int i = 0; i < sides; ++i) {
    // Under manual duplex the odd sides are visited in the first half of the loop and the even
    // ones in the second. With 4 sides the order is 1, 3, 0, 2 from the manual feed and 3, 1, 0, 2
    // from other trays; each pass then skips the half that is not its own.
    int o = i;
    if (settings.manualDuplex) {
      if (i < sides / 2)
        o = ManualFeed(pdev) ? 2 * i + 1 : sides - 2 * i - 1;
      else
        o = (i - sides / 2) * 2;
      if ((job.passFlags & kPassManualDuplexFirst) && o % 2 == 0) continue;
      if ((job.passFlags & kPassManualDuplexSecond) && o % 2 == 1) continue;
    }
    const int binding = layout.bookletBinding;
    // Binding side and reverse order each swap the direction, so the two together cancel out.
    const int t = (settings.bookletBindingSide != 0) != (settings.reverseOrder != 0) ? 1 : 0;
    const int u = BookletPageIndex(a, b, static_cast<WORD>(o), 0, binding, t, cover);
    const int v = BookletPageIndex(a, b, static_cast<WORD>(o), 1, binding, t, cover);
    int source = -1;
    // Cover paper is used for the side holding page 0 and, when the first sheet is not itself
    // treated as a cover, also for the side holding page 1. Other sides keep source at -1.
    if (settings.coverMode == 1 && (u == 0 || v == 0 || (!cover && (u == 1 || v == 1)))) {
      LookupMediaSourceCode(pdev, settings.coverTray, &coverSource);
      source = coverSource;
    }
    if (u == -1 || v == -1) return -1;
    if (u == kBookletEmptySlot && v == kBookletEmptySlot) {
      // A side with no page: a blank sheet from the booklet's own tray.
      if (!t) result |= EmitSeparatorSheet(pdev, layout.paperSource);
      continue;
    }
    // Sides 2 and 3 both give 1, so front and back of a sheet receive the same creep.
    const int sheet = o / 2 + offset;
    const int second = binding == 2 ? 1 : 0;
    const int colour = settings.colorMode;
    if (v == kBookletEmptySlot) {
      result |= EmitBookletSide(pdev, 0, second, static_cast<WORD>(u), kSlotWholeSide, kNoStoredPage, colour, source,
                                middle, sheet);
    } else if (u == kBookletEmptySlot) {
      result |= EmitBookletSide(pdev, 1, second, static_cast<WORD>(v), kSlotWholeSide, kNoStoredPage, colour, source,
                                middle, sheet);
    } else if (u > v) {
      // The page with the higher number goes out first and opens the side, the other one completes
      // it. For u = 7 and v = 0, page 7 is sent first in slot 0, then page 0 in slot 1. Each call
      // names its partner page.
      result |= EmitBookletSide(pdev, 0, second, static_cast<WORD>(u), kSlotFirstOfSide, static_cast<WORD>(v), colour,
                                source, middle, sheet);
      result |= EmitBookletSide(pdev, 1, second, static_cast<WORD>(v), kSlotSecondOfSide, static_cast<WORD>(u), colour,
                                source, middle, sheet);
    } else {
      result |= EmitBookletSide(pdev, 1, second, static_cast<WORD>(v), kSlotFirstOfSide, static_cast<WORD>(u), colour,
                                source, middle, sheet);
      result |= EmitBookletSide(pdev, 0, second, static_cast<WORD>(u), kSlotSecondOfSide, static_cast<WORD>(v), colour,
                                source, middle, sheet);
    }
  }
  if (a == b && settings.driverCollate && !settings.pclNewSectionCommand)
    result |= EmitSeparatorSheet(pdev, layout.paperSource);
  if (UpdateGraphicsState(pdev) != 0) result = -1;
  return result;
}

// Places one stored page in one half of a booklet side: the page header is read into a private
// layout copy, a placement record is built from it, and the resulting matrices go to
// ApplyStoredForm.
int EmitBookletSide(RenderPdev* pdev, int slotFlag, int secondBinding, WORD page, DWORD slotCode, WORD otherPage,
                    int colourMode, int mediaSource, int middleSheet, int sheetIndex) {
  if (!pdev) return -1;
  PageLayoutState layout = pdev->PageLayout;
  const int orientation = GetStoredPageHeader(pdev, &layout, page);
  int result = orientation < 0 ? -1 : 0;
  BookletSlotPlacement record{};
  result |= BuildBookletSlotPlacement(&record, &pdev->JobSettings, &layout, slotFlag, secondBinding, page,
                                      middleSheet, sheetIndex);
  ReplayTransforms transforms{};
  transforms.count = 1;
  result |= ComputeImposition(transforms.matrix[0], &record);
  // This mode needs three matrices from the same record: the normal one, one without gutter for
  // slot 0, and one without gutter or creep. Working on copies keeps record unchanged between
  // them.
  if (layout.bookletNup) {
    transforms.count = 3;
    BookletSlotPlacement second = record;
    if (slotFlag == 0) second.gutterWidth = 0;
    result |= ComputeImposition(transforms.matrix[1], &second);
    BookletSlotPlacement third = record;
    third.gutterWidth = third.creepMargin = third.creepSize = 0;
    result |= ComputeImposition(transforms.matrix[2], &third);
  }
  result |= ApplyStoredForm(pdev, page, slotCode, &transforms, otherPage, colourMode, mediaSource);
  return result;
}

// Converts the layout's tenths of a millimetre into dots and gathers all that ComputeImposition
// needs. The record is cleared first, so nothing from an earlier slot survives.
int BuildBookletSlotPlacement(BookletSlotPlacement* record, const JobSettings* settings,
                              const PageLayoutState* layout, int slotFlag, int secondBinding, WORD page,
                              int middleSheet, int sheetIndex) {
  if (!record || !settings || !layout) return -1;
  BookletSlotPlacement& r = *record;
  r = BookletSlotPlacement{};
  int result = 0;
  const auto x = [layout](int32_t value) { return TenthMmToDotsF(layout, value, 1); };
  const auto y = [layout](int32_t value) { return TenthMmToDotsF(layout, value, 0); };
  const PaperLayout& media = layout->mediaPaper;
  // With bookletNup the page rectangle comes from the media paper and the stage is 0; otherwise
  // the form paper and its orientation are used.
  if (layout->bookletNup) {
    float rect[4] = {}, size[2] = {};
    result |= ApplyCreepShift(layout->resolutionX, &media, media.offsetX, media.offsetY, 0, 0, rect, size);
    r.pageWidth = size[0];
    r.pageHeight = size[1];
    r.pageLeft = rect[0];
    r.pageTop = rect[1];
    r.pageRight = rect[2];
    r.pageBottom = rect[3];
    r.marginLeft = x(media.marginLeft);
    r.marginRight = x(media.marginRight);
    r.marginTop = y(media.marginTop);
    r.marginBottom = y(media.marginBottom);
    r.stage = 0;
  } else {
    const PaperLayout& form = layout->formPaper;
    r.pageWidth = x(form.width);
    r.pageHeight = y(form.height);
    r.pageLeft = x(form.offsetX);
    r.pageTop = y(form.offsetY);
    r.pageRight = x(form.offsetX + form.printableWidth);
    r.pageBottom = y(form.offsetY + form.printableHeight);
    const bool turned = layout->landscape != 0;
    // On a landscape form the margins lie along the other paper axis, so they are converted with
    // that axis's resolution. This matters when the horizontal and vertical resolutions differ.
    r.marginLeft = turned ? y(form.marginLeft) : x(form.marginLeft);
    r.marginRight = turned ? y(form.marginRight) : x(form.marginRight);
    r.marginTop = turned ? x(form.marginTop) : y(form.marginTop);
    r.marginBottom = turned ? x(form.marginBottom) : y(form.marginBottom);
    r.stage = layout->landscape;
  }
  r.sheetWidth = x(media.width);
  r.sheetHeight = y(media.height);
  r.sheetLeft = x(media.offsetX);
  r.sheetTop = y(media.offsetY);
  r.sheetRight = x(media.offsetX + media.printableWidth);
  r.sheetBottom = y(media.offsetY + media.printableHeight);
  r.resolutionX = layout->resolutionX;
  r.resolutionY = layout->resolutionY;
  r.gutterWidth = x(layout->gutterWidth);
  r.creepMargin = x(layout->creepMargin);
  r.creepSize = x(layout->creepSize);
  r.slotFlag = slotFlag;
  r.secondBinding = secondBinding;
  r.rotationCode = layout->rotationCode;
  r.creepMarginOn = layout->creepMarginOn;
  r.nupBaseLandscape = layout->nupBaseLandscape;
  r.imageOffsetMode = layout->imageOffsetMode;
  r.imageOffsetX = x(layout->imageOffsetX);
  r.imageOffsetY = y(layout->imageOffsetY);
  r.middleSheet = middleSheet;
  r.sheetIndex = sheetIndex;
  r.nupCount = settings->nupCount;
  const int kind = layout->bookletNup ? (layout->bookletBinding == 1 ? 0 : 2) : layout->nupOrder;
  r.quarterTurn = GetRotationQuadrant(page, layout->nupBaseLandscape, kind);
  return result;
}

// Emits a page without stored content from the given tray. Before output has started it only opens
// and closes the page flag and returns 0.
int EmitSeparatorSheet(RenderPdev* pdev, WORD tray) {
  if (!pdev) return -1;
  JobPageFlags& job = pdev->JobPage;
  job.jobState |= kJobPhysicalPageOpen;
  int result = 0;
  if (job.jobState & kJobOutputStarted) {
    job.jobState |= kJobSeparatorSheet;
    job.pageColourChosen = 0;
    BYTE source = 0;
    // A failed tray lookup is not an error here; the sheet goes out with source 0.
    if (LookupMediaSourceCode(pdev, tray, &source) != 0) source = 0;
    int code = 0;
    float size[2] = {0, 0};
    result |= GetPaperSizeCode(pdev, &pdev->PageLayout.mediaPaper, &code, size);
    // Both separator flags must be set while DownloadFormMacro runs and are cleared straight after
    // it, so that later pages are not taken for separators.
    job.outputMode |= kOutputSeparatorSheet;
    const BYTE colour = pdev->JobSettings.colorMode != 0 ? 3 : kPageColourMono;
    result |= DownloadFormMacro(pdev, colour, source, code, size);
    job.jobState &= ~kJobSeparatorSheet;
    job.outputMode &= ~kOutputSeparatorSheet;
    float transform[6];
    ScaleLayoutState(transform);
    result |= RecordFormPageState(pdev, transform);
    result |= DeviceCommandComment(pdev, "KPCC=00");
    result |= EmitByte(pdev, kOpEndPage);
    result |= EndFormStreamPage(pdev);
  }
  job.jobState &= ~kJobPhysicalPageOpen;
  return result;
}

// Finds the device's code for a tray. source is written only on success, so callers keep their
// previous value on failure, but mediaSourceOverride is changed even when the lookup fails.
int LookupMediaSourceCode(RenderPdev* pdev, WORD tray, BYTE* source) {
  if (!pdev || !source) return -1;
  pdev->JobPage.mediaSourceOverride = static_cast<int16_t>(tray);
  if (!pdev->DddFile) return -1;
  WORD kind = 0;
  void* found = nullptr;
  const WORD key = tray;
  if (QueryDeviceData(0, pdev->DddFile, pdev->CddFile, kTrayItem, &key, &kind, &found) != 0 || !found) return -1;
  // The record is owned from here on, so it is also released when the kind check below returns
  // early. That check has to come before the cast to a tray record.
  DeviceDataRecordPtr<> record(static_cast<DeviceDataRecord*>(found));
  if (record->kind != 5) return -1;
  *source = static_cast<BYTE>(static_cast<DeviceDataTrayRecord*>(record.get())->code);
  return 0;
}

int GetPaperSizeCode(RenderPdev* pdev, const PaperLayout* paper, int* code, float size[2]) {
  if (!pdev || !paper || !code || !size) return -1;
  int16_t width = 0, height = 0;
  if (GetPaperSizeValues(paper, pdev->MediaPaper.paperRecord, code, &width, &height) != 0) return -1;
  // The size values are in tenths: 2100 becomes 210.0. On failure size is left untouched.
  size[0] = width / 10.0f;
  size[1] = height / 10.0f;
  return 0;
}

}  // namespace render
