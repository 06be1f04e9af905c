// Logical and physical pages. A page of the application is a logical
// page; a side of a sheet is a physical page: N-up puts several logical
// pages on one side, duplex two sides on one sheet. This opens and ends the
// two kinds of page in order, counts pages, sides and sheets, ends a sheet
// whose back must stay empty (printing it blank where the device would
// otherwise share it), reads the logical and the media paper into the page
// layout, chooses the paper source, and writes the device command tags of
// a page (the page start with KPPC and KPDD, "KPSR=nn", "KPSN=00"). It
// also finds paper records of the device data by paper code.
//
// Counters per event (JobPageFlags):
//   logical page end (not an inserted page)  logicalPageCount +1 (not for
//                                            plain pages), slotIndex +1
//   physical page end                        slotIndex 0, physicalPageIndex
//                                            +1, sideIndex +1, pageNumber +1
//   blank back face skipped                  slotIndex 0, physicalPageIndex
//                                            +1, sideIndex +1
//   physical page start after the first      at a new sheet sheetIndex +1,
//                                            sideIndex 0
// physicalPageIndex and logicalPageCount stop at 0xFFFF (logicalCountValid
// then becomes 0); pageNumber does not stop.
//
// The logical page is placed as it is and the N-up frames are the
// placement's (page_placement.h).
//
// Every operation answers 0 on success and -1 on failure (a null PDEV, or
// a page in the wrong state: opening a page that is open, ending a
// physical page under an open logical page) unless stated otherwise.
#pragma once

#include <cstdint>

#include "compat/win_types.h"

namespace render {

struct RenderPdev;
struct PaperLayout;
struct DeviceDataReader;
struct DeviceDataPaperRecord;

// The tray code of automatic selection: a sheet fed from it follows a
// paper change.
inline constexpr WORD kTrayAutoSelect = 7;

// The first step of a page start: the logical paper read again when a
// ResetPDEV left the layout pending (and the media paper with it for a
// custom size that may change per page); for a plain page (layoutSaveMode)
// the open N-up side is ended ("EndJob with left Nup"), the layout saved
// and reduced to one page per side with no rotation, zoom, binding or
// offset, and the job no longer stored whole. -1 when a logical page is
// open, the orientation cannot be read or the side does not end.
int BeginLogicalPageLayout(RenderPdev* pdev);
// Opens a physical page: the page's colour state and direction, the
// changes of paper and source (a new sheet of a two-sided job first ends
// the sheet whose back is empty), the sheet counted, the back interposers
// due before this sheet, the page's store started (poster, booklet,
// automatic colour, whole-job store), and the page start. The OR of the
// steps.
int StartPhysicalPage(RenderPdev* pdev);
// Opens a logical page: "StartPage" with the elapsed time, its placement,
// the sheet routing tag, and the tray's paper asked for.
int StartLogicalPage(RenderPdev* pdev);
// DrvSendPage and the end of the document: a page never started is
// skipped when blank pages are suppressed (ddm1334Flag) and otherwise
// opened so that a blank page prints; "EndPage of Logical", the page
// counted (not a page the UI plug-in inserts, which takes no N-up slot),
// and the physical page ended once nupCount logical pages sit on its side.
int EndLogicalPage(RenderPdev* pdev);
// Poster marks and the N-up frames (DDM 1337), EndPage (not for a
// form-making job), "EndPage of Physical", the page's store committed, and
// the side's counters. -1 when a logical page is open, or the page's store
// could not be committed or sent.
int EndPhysicalPage(RenderPdev* pdev);
// Ends a sheet whose back stays empty ("skip backface of duplex"): printed
// as a blank page for reverse order, manual duplex or `forceTray`, and
// stored as a page of its own in a job stored whole. Nothing (0) unless
// the front of a two-sided sheet is printed.
int SkipDuplexBackFace(RenderPdev* pdev, int forceTray);
// 1 when the back of the current sheet must be printed blank (kind 0 a new
// sheet, 1 the job's end, 2 a section change); else 0.
int NeedsBlankBackFace(RenderPdev* pdev, int kind);
// A new section: "KPSN=00" where the device takes it, else a blank sheet
// from `tray` when NeedsBlankBackFace(kind) holds. The comment's or the
// sheet's result, else 0.
int EmitNewSection(RenderPdev* pdev, WORD tray, int kind);
// The placement of the logical page on the sheet: as it is (nothing is
// written).
int PlaceCurrentLogicalPage(RenderPdev* pdev);
// The page start: "InformOrientation" when asked (ddm5149On), the colour
// code (of colorMode, else of pageValue: 0 and 1 monochrome, 2 colour;
// any other pageValue fails), the tray's media source and the paper's size
// code, and the page start with its KPPC and KPDD tags (DownloadFormMacro).
// -1 before the job's output started.
int BeginDevicePage(RenderPdev* pdev);
// The frames of the N-up slots on the sheet (borderDrawing while they are
// drawn).
int DrawSheetBorders(RenderPdev* pdev);
// "KPSR=<nn>" with nn = 4 * (kpsrBit2 == 1) + (kpsrBit0 == 1): 00, 01,
// 04 or 05; no tag when either bit is -1.
int EmitSheetRouting(RenderPdev* pdev);

// The logical paper from the PDEV's FormPaper into `paper` (tenths of a
// millimetre; width and height exchanged for a record turned for
// landscape, the printable area centred), the orientation of DDM 7 (1
// portrait, 2 landscape; anything else fails) into *landscape and the
// custom-size flag (the paper record's marker byte 0xFF) into
// *customPaper. Edge-to-edge printing (ddm383On) makes the whole paper
// printable but for the user-defined size; with ddm387On the PDEV's own
// margins replace the computed ones unless they leave no printable width
// or height.
int ReadFormPaper(RenderPdev* pdev, PaperLayout* paper, int32_t* landscape, DWORD* customPaper);
// The sheet's paper from the PDEV's MediaPaper into `paper`: its paper code
// DDM 262 (the record's code while it follows the document's paper), the
// sizes centred, margins of equal sides, and whether the device can feed
// the size (by the record's custom-size class: 0 no, 1 yes, 2 inside the
// record's size range).
int ReadMediaPaper(RenderPdev* pdev, PaperLayout* paper);
// The page's tray code into *tray: queried DDM 13, or DDM 265 while that
// is 15 (automatic), or the other way round when DDM 457 is 2; the first
// page's tray is kept in the job settings and serves every page of a
// booklet or an N-up job; a cover fed from coverTray takes the first page
// (the first sheet of a two-sided job).
int ChoosePaperSource(RenderPdev* pdev, WORD* tray);
// The media-size code and custom size of `paper` on `record` for the page
// start: *code the record's media code (its 16-bit value S, as a byte), or
// 0x51 (custom size) without a record or a media code; *width and *height
// the paper's size (tenths of a millimetre), 0 x 0 for a media code other
// than 0x51. A record with a size range takes only 0x51 (else -1), and
// sends 2100 x 2970 as A4 (code 2) without a size.
int GetPaperSizeValues(const PaperLayout* paper, const DeviceDataPaperRecord* record, int* code, int16_t* width,
                       int16_t* height);
// *flag 1 for code 16, else HasDeviceCapability of `code`. Always 0.
int HasCapabilityFlag(RenderPdev* pdev, DWORD code, int* flag);
// The first paper record (kind 10) of the device data whose paper code is
// `code` into *record (the caller's, freed with FreeDeviceDataRecord).
// 0 found; else the loader's status of the first record it could not load
// (kDeviceDataNotFound once the records run out); 1 for a missing
// argument.
WORD FindPaperRecordById(DeviceDataReader* ddd, DeviceDataReader* cdd, WORD code, DeviceDataPaperRecord** record);
// The same for the paper code "*RMDefaultPaperSize:" of the PDEV's model
// names (decimal); 1 when the keyword is missing or not a number.
WORD FindDefaultPaperRecord(RenderPdev* pdev, DeviceDataReader* ddd, DeviceDataReader* cdd,
                            DeviceDataPaperRecord** record);

}  // namespace render
