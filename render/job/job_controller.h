// The job controller: the job and page control block of the RenderPdev
// (JobPageFlags), the geometry of the current logical page
// (PageLayoutState), the per-document job output record
// (PageTransformCache), and the job's life from the document start to its
// release.
//
// Nothing is written when the document starts. The job's output (PJL job
// header, PCL XL stream header and session, job comments) begins with the
// first drawing call of the first page: every drawing call asks
// EnsurePageStarted first, which opens the pending logical page, and the
// physical page that carries it, on demand. The page control ends logical
// pages at DrvSendPage and physical pages once the side is full; the end of
// the document ends what is still open, replays stored pages, writes the
// end of the stream and the PJL trailer, and frees every per-job resource.
//
// Job states (jobState):
//   idle                    0       PrepareStartDoc, ReleaseJobOutput
//   job open                0x0001  StartDocOutput
//   output started          0x0003  StartJobOutput, EndPhysicalPage
//   physical page open      0x0007  StartPhysicalPage; EndLogicalPage while slots remain
//   logical page open       0x000F  StartLogicalPage
//   aborted                 0x8000  AbortJobOutput (with 0x0001 and 0x0002 cleared)
//
// The operations answer 0 on success and -1 on failure (a null PDEV among
// them) unless stated otherwise. Once the job is aborted every operation
// refuses with -1 and drawing stops.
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
inline constexpr DWORD kJobSeparatorSheet = 0x0010;  // while a separator sheet is written
inline constexpr DWORD kJobLayoutResetPending = 0x0040;  // the next logical page reads its layout again
inline constexpr DWORD kJobPageDrawn = 0x0080;  // something was drawn on the open page
inline constexpr DWORD kJobAborted = 0x8000;
// All four bits of an open logical page.
inline constexpr DWORD kJobPageOpenBits = kJobOpen | kJobOutputStarted | kJobPhysicalPageOpen | kJobLogicalPageOpen;

// outputMode bits.
inline constexpr DWORD kOutputStoredPages = 0x8000;  // the job's pages are stored
inline constexpr DWORD kOutputPageStored = 0x0001;   // with kOutputStoredPages: a page is being stored
inline constexpr DWORD kOutputStoreKeep = 0x0002;    // the stored page waits for the job's replay
inline constexpr DWORD kOutputStorePageStart = 0x0004;  // a stored page keeps its page start as a record
inline constexpr DWORD kOutputStoreKinds = 0x003E;      // the store-kind bits
inline constexpr DWORD kOutputSeparatorSheet = 0x0200;  // a separator sheet's page start

// passFlags bits.
inline constexpr int32_t kPassManualDuplexFirst = 0x1;
inline constexpr int32_t kPassManualDuplexSecond = 0x2;
inline constexpr int32_t kPassCounting = 0x4;
inline constexpr int32_t kPassHeaderOwed = 0x100;  // the job header is written at the end of the job

// The colour list of a page being stored: whether it is in use, a value
// kept 0, the number of colours (0 to 15), a value and the colours, which
// start as 0xFFFFFF.
struct StoredColourList {
  int32_t on;
  WORD reserved;
  WORD count;
  DWORD value;
  DWORD colours[16];
};
static_assert(sizeof(StoredColourList) == 76);

// The paper block, tenths of a millimetre: the logical paper (the paper the
// document is laid out for) or the paper a sheet is printed on. Stored-page
// records carry it too.
struct PaperLayout {
  WORD paperCode;  // the paper code of the device data's paper record
  int16_t width;
  int16_t height;
  int16_t printableWidth;
  int16_t printableHeight;
  int16_t offsetX;  // from the paper's edge to the printable area
  int16_t offsetY;
  int16_t reserved[2];
  int16_t marginLeft;
  int16_t marginRight;
  int16_t marginTop;
  int16_t marginBottom;
  BYTE unused[2];
  int32_t fitsDevice;  // the media paper: 1 when the device can feed the size; the form paper: 1
};
static_assert(sizeof(PaperLayout) == 32);

struct JobPageFlags {
  DWORD jobState;
  DWORD outputMode;  // 0: pages go straight to the output
  int32_t pageValue;  // the page's colour: 0 unknown, 1 monochrome, 2 colour
  StoredColourList colourList;
  int32_t sheetIndex;         // sheets begun so far
  WORD physicalPageIndex;     // physical pages ended so far; stops at 0xFFFF
  WORD logicalPageCount;      // logical pages ended so far; stops at 0xFFFF
  WORD slotIndex;             // logical pages placed on the open physical page
  WORD sideIndex;             // sides of the current sheet already ended
  WORD storedFirstPage;       // the pages storedFirstPage .. + storedPageCount - 1 are stored
  WORD storedPageCount;
  DWORD watermarkOverlay;     // 1 while the UI plug-in draws the watermark
  DWORD overlayClipActive;
  DWORD jobStartTick;         // GetTickCount at the document's start
  DWORD headerFooterOverlay;  // 1 while the UI plug-in draws the header and footer
  DWORD trayPaperFound;
  int16_t trayPaperValue;
  DWORD customPaperPage;      // 1 when the logical paper is a custom size
  DWORD pageValueOverridden;
  int16_t formValue;
  int16_t mediaSourceOverride;  // the tray code last looked up for a page start
  DWORD pageColourChosen;       // 2 once the page start's colour code was chosen
  int32_t directionCode;        // the page direction code 0 to 4 of the page start
  int32_t sheetDuplexCode;
  WORD pageNumber;        // the physical page being printed, from 1
  DWORD layoutSaveMode;   // 1 while plain pages are drawn: the page layout is saved and restored per page
  DWORD insertedPage;     // 1 while the UI plug-in inserts a page of its own (not counted, no slot)
  DWORD borderDrawing;
  WORD replayCount;
  int32_t passFlags;
  PaperLayout replayPaper;  // the replay state: the media paper manual duplex started with
  DWORD logicalCountValid;  // 1 from the first page on; 0 once logicalPageCount stopped
  WORD sheetColourCount;    // the colours of the sheet a stored-page replay sends (0: no colour list)
};

// The geometry and layout settings of the current logical page, tenths of
// a millimetre. Copied whole by ResetPDEV and restored from the saved
// layout after a plain page.
struct PageLayoutState {
  PaperLayout formPaper;   // the logical paper
  int32_t landscape;       // 1 when the DEVMODE orientation is landscape
  PaperLayout mediaPaper;  // the paper the sheet is printed on
  BYTE rotationCode;
  int32_t duplexBinding;
  int32_t edgeCode;
  WORD edgeDistance1;
  WORD edgeDistance2;
  int32_t zoomOn;
  WORD zoomPercent;
  int32_t xyScaleOn;
  WORD scaleX;
  WORD scaleY;
  int32_t ddm1283Flag;
  WORD paperSource;  // the sheet's tray code; 7 marks a paper change
  int32_t outputSizeMode;
  WORD nupCount;
  int32_t nupSheetRotated;
  WORD nupColumns;
  WORD nupRows;
  int32_t nupBaseLandscape;
  int32_t nupLandscape;
  int16_t resolutionX;  // dots per inch
  int16_t resolutionY;
  int32_t creepOn;
  int32_t bookletNup;
  int32_t gutterOn;
  int32_t creepMarginOn;
  WORD gutterWidth;
  int32_t bookletBinding;
  WORD creepSize;
  WORD creepMargin;
  int16_t posterColumns;
  int16_t posterRows;
  int32_t nupOrder;
  int16_t escapeMargins[5];  // left, right, top, bottom, margin id
  int32_t ddm387On;
  int32_t imageOffsetMode;
  int16_t imageOffsetX;
  int16_t imageOffsetY;
};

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
  int32_t resetPending;  // 1 after a page graphics reset
  int32_t resetAll;      // 1 when pages are poster tiles, booklet sides, manual-duplex or reversed pages
  TransformCacheEntry* entry;
  PclXlOutputChannel* output;  // the owner's output channel
};

// The work-buffer record of the image rotation (16 bytes, GlobalAlloc),
// made per document and freed with the job's resources.
struct ImageWorkBuffer {
  int32_t used;  // 1 while `buffer` holds a rotated image
  DWORD size;
  BYTE* buffer;  // GlobalAlloc
};

// The PCL XL protocol version of the job: queried DDM 8205 as a 4-byte
// value, clamped to 0x02000000 .. 0x02010000; 0x02000000 for a null PDEV.
DWORD GetProtocolVersion(RenderPdev* pdev);

// The first half of DrvStartDoc: the job settings zeroed and derived, the
// page layout and the job and page control zeroed, the job's state cleared
// and `printer` kept as its target, the short font equivalence table put
// in force, and a new output channel. -1 when the derivation failed or no
// channel could be made; else the channel reset's result.
int PrepareStartDoc(RenderPdev* pdev, HANDLE printer);
// The second half of DrvStartDoc: the job output record, the colour
// detection word, the image store and the image work buffer; the
// process-wide registry base of the temporary files from the driver's
// registry path; the start tick; the job open; the document's name (at
// most 260 characters, empty for null) kept, the output file name cleared;
// the job-information comment prepared and the output channel begun with
// the printer target. -1 when an allocation failed (the later steps still
// run).
int StartDocOutput(RenderPdev* pdev, const WCHAR* documentName);

// Before every drawing call: 0 when drawing may go on, -1 to draw nothing.
// Opens the pending logical page (StartPendingPage) unless an overlay is
// drawn; marks the page drawn (kJobPageDrawn). A job that is not open, or
// a page that does not open, sets kPdevStartFailed.
int EnsurePageStarted(RenderPdev* pdev);
// Opens the job output (the first time), the logical page and, when none
// is open, the physical page. A failed page start aborts the job.
int StartPendingPage(RenderPdev* pdev);
// The start of the job's output, once per job: the first-page preparation,
// the DEVMODE snapshot, the page graphics reset and the job stream (PJL
// header, stream header, session, identification). A failure aborts the
// job.
int StartJobOutput(RenderPdev* pdev);

// The body of DrvEndDoc once a page was begun: ends the open logical and
// physical pages ("EndJob without EndPage", "EndJob with left Nup"),
// counts the sheet, replays a stored job, writes the end of the stream and
// the trailer, closes the channel and frees the job's resources. -1 when
// the job is aborted or not open; else 0 whatever the later steps gave.
int EndDocJob(RenderPdev* pdev);
// Abandons the open job: marks it aborted, closes the channel (what it
// holds is flushed), frees the job's resources. -1 when it is already
// aborted or no job is open; else FreeJobResources' result.
int AbortJobOutput(RenderPdev* pdev);
// The end of every document and of a PDEV that still owns its job: the
// job state cleared, the output channel closed and freed, the job's
// resources freed. 0; -1 for a null PDEV.
int ReleaseJobOutput(RenderPdev* pdev);
// Frees the job's resources, each only when present, and clears their
// pointers; a temporary job file that cannot be deleted is registered for
// a later document to delete. -1 when one could not be released cleanly
// (0 always for a fax job).
int FreeJobResources(RenderPdev* pdev);

// The beginning of a job stream (destination `index`, 0 but for the
// destinations of a fax job): the PJL job header, the PCL XL stream header,
// the session and the job identification (the header, session and
// identification not for a form-making job), then "KPPT=01" when DDM 1358
// is not 0. The first failure, else the last step's result.
int StartJobStream(RenderPdev* pdev, int index);
// The end of a job stream: "EndJob", CloseDataSource and EndSession, the
// end of the job-information comment, the PJL trailer (the operators and
// the trailer not for a form-making job). -1 when an operator byte failed,
// else the trailer's result.
int EndJobStream(RenderPdev* pdev);
// Mode 1: the PJL job header of the job; mode 0: the trailer, exactly ESC
// "%-12345X", the job-information lines, "@PJL EOJ" and LF (no universal
// exit after it). -1 when a write failed or a buffer could not be had.
int WritePjlFrame(RenderPdev* pdev, int mode, int index = 0);

// Resets the PCL XL graphics state for a new page; with `force` (or the
// form overlay on) the page graphics are marked reset too. Then the last
// page transform is forgotten. 0.
int ResetPageGraphics(RenderPdev* pdev, bool force);

// The overlay modes the UI plug-in switches while it draws the watermark
// and the header and footer onto the open page. -1 unless the job is open,
// its output started and a physical page is open.
int SetOverlayMode(RenderPdev* pdev, bool watermark, bool headerFooter);
// 1 while an overlay is drawn: no page is started by drawing. 0 for null.
int IsOverlayDrawing(RenderPdev* pdev);
// The second-pass value of the watermark overlay, else 0.
int GetOverlaySecondPass(RenderPdev* pdev);

}  // namespace render
