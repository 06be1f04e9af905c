// Logical and physical pages: their start and end in the right order, the
// counting of pages, sides and sheets, blank back sides, the two paper
// blocks of the page layout, the paper source, and the device command tags
// of a page (the page start with KPPC/KPDD, KPSR, KPSN).
//
// A small form for now: one logical page per physical page (the layout's
// N-up, posters and booklets are not placed), the logical page placed as it
// is (no page transform is written), no stored pages started at the page
// start, and no tray paper asked for. The counting, the sides of a
// two-sided sheet, the blank-page suppression and the tags are complete.
//
// Every operation answers 0 on success and -1 on failure (a null PDEV, or
// a page in the wrong state: opening a page that is open, ending a
// physical page under an open logical page).
#pragma once

#include <cstdint>

#include "compat/win_types.h"

namespace render {

struct RenderPdev;
struct PaperLayout;

// The first step of a page start: the logical paper read again when a
// ResetPDEV left the layout pending.
int BeginLogicalPageLayout(RenderPdev* pdev);
// Opens a physical page: the page's colour state, a new sheet counted, the
// page start (BeginDevicePage).
int StartPhysicalPage(RenderPdev* pdev);
// Opens a logical page: "StartPage" with the elapsed time, its placement
// and the sheet routing tag.
int StartLogicalPage(RenderPdev* pdev);
// DrvSendPage and the end of the document: a page never started is skipped
// when blank pages are suppressed (ddm1334Flag) and otherwise opened so
// that a blank page prints; "EndPage of Logical", the page counted, and the
// physical page ended once its side is full.
int EndLogicalPage(RenderPdev* pdev);
// EndPage, "EndPage of Physical", the counters of the side.
int EndPhysicalPage(RenderPdev* pdev);
// Ends a sheet whose back stays empty ("skip backface of duplex"), printed
// as a blank page for reverse order, manual duplex or `forceTray`. Nothing
// unless the front of a two-sided sheet is printed.
int SkipDuplexBackFace(RenderPdev* pdev, int forceTray);
// 1 when the back of the current sheet must be printed blank (kind 0 a new
// sheet, 1 the job's end, 2 a section change); else 0.
int NeedsBlankBackFace(RenderPdev* pdev, int kind);
// A new section: "KPSN=00" where the device takes it, else a blank sheet
// from `tray` when the sheet's back must be printed.
int EmitNewSection(RenderPdev* pdev, WORD tray, int kind);
// The page start with its colour code, media source and size.
int BeginDevicePage(RenderPdev* pdev);
// "KPSR=<nn>" of the sheet routing bits; none when either is -1.
int EmitSheetRouting(RenderPdev* pdev);
// The placement of the logical page on the sheet: the identity for now
// (nothing is written).
int PlaceCurrentLogicalPage(RenderPdev* pdev);

// The logical paper from the PDEV's FormPaper into `paper`, with the
// orientation of DDM 7 (1 portrait, 2 landscape; anything else fails) into
// *landscape and the custom-size flag into *customPaper.
int ReadFormPaper(RenderPdev* pdev, PaperLayout* paper, int32_t* landscape, DWORD* customPaper);
// The sheet's paper from the PDEV's MediaPaper into `paper`.
int ReadMediaPaper(RenderPdev* pdev, PaperLayout* paper);
// The page's tray code into *tray: queried DDM 13, or DDM 265 when that is
// 15 (automatic); the first page's tray is kept in the job settings.
int ChoosePaperSource(RenderPdev* pdev, WORD* tray);

}  // namespace render
