// The replay of stored pages at the end of a job (copies, reverse order,
// manual duplex, posters, booklets), the blank separator sheets, and the
// page start's tray and paper-size codes.
//
// The replays are not built yet: a job whose pages were stored cannot send
// them, and each replay answers -1 without writing (the job's end then
// leaves the stored pages unsent and reports it). The separator sheet and
// the two codes are complete.
#pragma once

#include "compat/win_types.h"

namespace render {

struct RenderPdev;
struct PaperLayout;

// The end of a whole-job store: every stored page sent. Not built: -1.
int ReplayStoredJob(RenderPdev* pdev);
// The stored pages of a job that is not a booklet; with kPassCounting only
// counted into replayCount. Not built: -1.
int ReplayStoredPages(RenderPdev* pdev);
// The stored booklet. Not built: -1.
int ReplayBookletIfStored(RenderPdev* pdev);
// The end of a form-making job. Not built: -1.
int FinishFormStoreJob(RenderPdev* pdev);
// A booklet page's end in the store, and a poster page's tiles. Not built:
// -1.
int CommitBookletPage(RenderPdev* pdev);
int ReplayPosterPage(RenderPdev* pdev, WORD page);
// The tile marks of a poster sheet. Not built: -1.
int DrawPosterMarks(RenderPdev* pdev);

// A blank physical page from tray `tray`: once the job's output started,
// a page start (colour code 3 for a job of fixed colour, else 1) and its
// EndPage. The physical page is marked open while it is written and closed
// after. The OR of the steps.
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
