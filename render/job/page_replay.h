// The replay of stored pages: in which order and on which sheets the pages
// a job stored are sent again (once per copy when the driver collates,
// last to first for reverse output, in two passes for manual two-sided
// printing, once per tile for posters, four to a sheet in booklet order
// for booklets), the blank separator sheets, and the page start's tray and
// paper-size codes.
//
// Every call answers 0 on success and -1 on failure; the results of the
// steps are OR-ed and the replay goes on with the next page, tile or
// sheet. The counting pass (passFlags kPassCounting) only counts the
// sheets of a manual-duplex job into replayCount and writes nothing.
#pragma once

#include "compat/win_types.h"

namespace render {

struct RenderPdev;
struct PaperLayout;
struct PosterTileLayout;
struct JobSettings;
struct PageLayoutState;
struct BookletSlotPlacement;

// Slot codes: the replay options a page is sent with.
inline constexpr DWORD kSlotPlainPage = 1;        // page start
inline constexpr DWORD kSlotFirstOfSide = 9;      // page start and layout (a poster tile too)
inline constexpr DWORD kSlotSecondOfSide = 14;    // layout and EndPage
inline constexpr DWORD kSlotWholeSide = 31;       // every record

// The end of a whole-job store: every stored page sent, per pass of a
// manual-duplex job and per copy the driver collates, with the new
// sections between copies and the cover and interposer sheets. The
// transform cache's valid mark is cleared for the replay and restored
// after. -1 outside the stored-page mode.
int ReplayStoredJob(RenderPdev* pdev);
// The stored pages of a job that is not a booklet: last to first for
// reverse output, by manual-duplex pass, else first to last; a poster
// page as its tiles.
int ReplayStoredPages(RenderPdev* pdev);
// One pass of manual two-sided printing over stored pages first .. last:
// the odd pages of the store in the first pass (ascending from the manual
// feed, descending from any other tray), the even ones ascending in the
// second.
int ReplayManualDuplexPass(RenderPdev* pdev, WORD first, WORD last);
// The end of a form-making job: the page committed, the form file opened
// as the output, the stored page written into it and the file closed.
int FinishFormStoreJob(RenderPdev* pdev);

// A stored page as all its poster tiles (last to first for reverse
// output), and one tile of it. A tile outside the grid, or one the walk
// through the grid does not reach, places nothing: -1.
int ReplayPosterPage(RenderPdev* pdev, WORD page);
int ReplayPosterTile(RenderPdev* pdev, const PosterTileLayout* tiles, WORD page, int tile);
// The tile marks of a poster sheet.
int DrawPosterMarks(RenderPdev* pdev);

// The end of a physical page of a booklet: the page committed; a complete
// set of a booklet cut into sets is sent and the store dropped.
int CommitBookletPage(RenderPdev* pdev);
// The stored booklet, when the job's output started and the job is a
// booklet and not a poster: 0 with no store; else -1.
int ReplayBookletIfStored(RenderPdev* pdev);
int ReplayBookletJob(RenderPdev* pdev);
// The sides of the booklet set from page a to b (creep base c).
int EmitBookletSheets(RenderPdev* pdev, WORD a, WORD b, int c);
// One or two pages of a booklet side.
int EmitBookletSide(RenderPdev* pdev, int slotFlag, int secondBinding, WORD page, DWORD slotCode, WORD otherPage,
                    int colourMode, int mediaSource, int middleSheet, int sheetIndex);
// The placement record of a booklet slot for ComputeImposition.
int BuildBookletSlotPlacement(BookletSlotPlacement* record, const JobSettings* settings,
                              const PageLayoutState* layout, int slotFlag, int secondBinding, WORD page,
                              int middleSheet, int sheetIndex);

// A blank physical page from tray `tray`: once the job's output started,
// a page start (colour code 3 for a job of fixed colour, else 1), the
// empty page's layout, the "KPCC=00" device command and EndPage. The
// physical page is marked open while it is written and closed after. The
// OR of the steps.
int EmitSeparatorSheet(RenderPdev* pdev, WORD tray);

// The device's media source of tray code `tray` (the device data's
// input-tray record for item 0x8002) into *source; the tray is noted as
// the page's media-source override. -1 (and *source untouched) when the
// device data has none.
int LookupMediaSourceCode(RenderPdev* pdev, WORD tray, BYTE* source);
// The media-size code of `paper` on the PDEV's media paper record and,
// for a custom size, its size in millimetres (else 0 x 0), as
// GetPaperSizeValues (page_control.h) gives them. -1 for a missing
// argument or a size-range record whose code is not 0x51.
int GetPaperSizeCode(RenderPdev* pdev, const PaperLayout* paper, int* code, float size[2]);

}  // namespace render
