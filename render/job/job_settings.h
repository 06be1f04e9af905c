// The job's settings, derived at the start of the document and again at its
// first page, and read by every later step of the job instead of the
// settings layer: the job-wide decisions (JobSettings: colour, sides, N-up,
// posters, booklets, covers, interposers, header and footer slots, copies
// and collation, reverse order, manual duplex, the job type) and the layout
// part of the page layout (rotation, duplex binding, zoom, the N-up grid,
// poster tiles, booklet binding, gutter and creep). The first-page
// preparation of the job output runs both derivations; the small page-start
// steps compute the page direction code and find the setting changes
// between pages.
//
// Every setting is read by its DDM id (ddm_settings.h): a plain read is
// GetDdmValueTyped of the id, a queried read QueryDdmValue (kDdmNoValue when
// the id has no value). Device keywords ("*CapSupport_...:") and feature
// options count as set only when their text is exactly "True". Boolean
// fields hold 0 or 1.
#pragma once

#include <cstdint>

#include "compat/win_types.h"

namespace render {

struct RenderPdev;
struct PageLayoutState;
struct PaperLayout;

struct JobSettings {
  DWORD protocolVersion;  // PCL XL protocol: 0x02000000 (2.0) or 0x02010000 (2.1)
  int32_t colorMode;      // 0 automatic (detected per page), 1 monochrome, 2 colour
  int32_t ddm1289Flag;
  WORD duplexMode;      // 1 one-sided, 2 two-sided
  WORD nupCount;        // logical pages per side: 1, 2, 4, 8, 9, 16 or 32
  WORD deferJobHeader;  // 1: the job header stream is written at the end of the job
  int32_t ddm1334Flag;  // 1: a page with no drawing is not printed
  int32_t poster;
  WORD posterColumns;
  WORD posterRows;
  int32_t posterMarks;  // 1: tile marks on every poster tile
  int32_t booklet;      // 1: the pages are imposed as a booklet
  int32_t bookletType;  // 0, 1 or 2 (cut into sets of bookletSheetsPerSet sheets)
  WORD bookletSheetsPerSet;
  int32_t bookletBindingSide;  // set at the first booklet page
  int32_t firstSheetIsCover;   // set at the first page when a cover is fed
  int32_t comboBookletFinishing;
  int32_t ddm1288On;
  int32_t ddm1288Off;
  int32_t ddm1286Value;
  int32_t ddm1287Value;
  int32_t perPagePaperSize;    // 1: the paper size may change from page to page
  int32_t perPagePaperSource;  // 1: the paper source may change from page to page
  int32_t kpsrBit0;            // bits 0 and 2 of the sheet routing tag; -1: no tag
  int32_t kpsrBit2;
  int32_t noJobFraming;   // 1: the job makes a form file: no session end or trailer of its own
  int32_t formOverlayOn;  // 1: every page carries the form overlay
  int32_t coverMode;      // 0 none, 1 the first sheet from coverTray, 2 a blank cover sheet
  int32_t headerFooterOn;
  int32_t headerFooterSwapBooklet;
  WORD headerFooterSlot[6];  // content code of each slot; 0xFFFF off
  WORD ddm326Value;
  WORD ddm344Value;
  int32_t ddm383On;
  int32_t ddm387On;
  WORD copies;
  int32_t storeWholeJob;  // 1: the pages are stored and replayed at the end of the job
  int32_t driverCollate;  // 1: the driver repeats the stored job per copy
  int32_t reverseOrder;   // not 0: pages are replayed last to first
  int32_t manualDuplex;
  int32_t storeForJobData;
  WORD coverTray;
  WORD firstPageTray;  // the tray of the job's first page
  int32_t ddm5149On;   // 1: every page start says "InformOrientation"
  int32_t collateRequested;
  int32_t tonerSaveOn;
  int32_t jobType;  // 0 normal, 1 secure, 2 sample, 3 save to mailbox, 4 and 5 mailboxes, 6 fax, 7 delayed
  int32_t slipSheetMode;  // 0 none, 1 empty slip sheets, 2 copies
  int32_t jobDataValue1;  // the two values of job-data item 8199
  int32_t jobDataValue2;
  int32_t interposerFront;
  int32_t interposerBack;
  WORD interposerFrontTray;
  WORD interposerBackTray;
  WORD interposerBackPages[20];  // sheet numbers before which a blank back interposer goes; 0 unused
  int32_t pclNewSectionCommand;  // 1: the device takes "KPSN=00" for a new section
  int32_t ddm29253On;
  WORD transparencyMethod;
  int32_t trayPaperOn;       // 1: each logical page asks for the tray's paper
  int32_t jobInfoCommentOn;  // 1: the trailer carries the job-information comment
  int16_t escapeLock;  // the UI plug-in's escape lock (kEscapeLockBlocks, kEscapeLockExplicitUnlock)
};

// The plain read of `id` as `type` (GetDdmValueTyped; 0 when it cannot be
// read) and its queried read (QueryDdmValue; -1 when the id has no value),
// each as a signed number: 16-bit signed values are sign-extended, unsigned
// ones and bytes are not.
int32_t ReadDdmNumber(RenderPdev* pdev, WORD id, WORD type);
int32_t QueryDdmNumber(RenderPdev* pdev, WORD id, WORD type);

// The job types of jobType.
inline constexpr int32_t kJobTypeSamplePrint = 2;
inline constexpr int32_t kJobTypeSaveToMailBox = 3;
inline constexpr int32_t kJobTypeFax = 6;

// Derives `settings` for the PDEV's job with the protocol version
// `protocol` (as GetProtocolVersion gives it), field by field in a fixed
// order. 0; -1 when the protocol lies outside 2.0 to 2.1, a setting has a
// value outside its list (colour mode DDM 270, sides DDM 16, N-up DDM 295,
// page layout DDM 321, poster tiles DDM 296, booklet type DDM 446, cover
// mode DDM 332), or the PDEV is missing. The fields written before the
// failure stay; the rest keep what they held.
int DeriveJobSettings(JobSettings* settings, RenderPdev* pdev, DWORD protocol);

// Derives the layout fields of `layout` from the PDEV's settings and
// `settings`: rotation, duplex binding, edge, image offset, zoom and scale,
// output size mode, the N-up grid and its orientation, poster tiles, and
// for a booklet its binding, gutter and creep (the creep clamped into the
// range of its feature's "*MinValue:"/"*MaxValue:"). 0; -1 for a missing
// argument, a value outside its list, a zoom outside 25 to 400 per cent, or
// a creep margin outside the range of "CreepMarginSize".
int DeriveLayoutSettings(PageLayoutState* layout, RenderPdev* pdev, const JobSettings& settings);

// The first-page preparation of the job output, once per job (the job
// output start calls it): the application's layout overrides applied, the
// job attributes handed to the job information, the job-data blocks of
// items 8197 and 8198 copied with the two values of item 8199, the
// settings derived again, the resolution, the two paper blocks and the
// paper source, the layout derived, the page counters zeroed (pageNumber
// 1, logicalCountValid 1) and the page direction of the job. 0; -1 when
// the PDEV is missing or a step failed (every step still runs).
int PrepareJobOutput(RenderPdev* pdev);

// The page direction code into *code (1 for 0 degrees, 2 for 180, 3 for
// 90, 4 for 270, 0 none) from the page orientation (layout.landscape), the
// N-up, poster and booklet settings. At a page start (`jobStart` false)
// the code of an N-up or booklet job is left as it is. Always 0.
int ComputeDirectionCode(const JobSettings& settings, const PageLayoutState& layout, int32_t* code, bool jobStart);

// The physical page's colour state (pageValue from colorMode, or from the
// application's colour override), the page's graphics reset and its
// direction code. 0; -1 for a missing PDEV or an override outside 0 to 3.
int PreparePhysicalPageState(RenderPdev* pdev);

// At every physical page start: the page's paper source chosen again (when
// it may change per page, or a cover is fed) and the media paper compared
// with the logical paper (when the size may change per page). *newSheet
// becomes 1 when the source changed, or when the paper changed and the
// source is automatic (7), which *autoSource (optional) reports; a
// manual-duplex job whose paper changes gives up manual duplex and owes
// its job header to the end of the job. *duplexChanged (optional) is
// always 0. Always 0 (-1 for a missing argument).
int DetectPageSettingChanges(RenderPdev* pdev, int* newSheet, int* autoSource = nullptr,
                             int* duplexChanged = nullptr);

// The request for the tray's paper of a logical page.
struct TrayPaperQuery {
  int32_t landscape;
  const PaperLayout* paper;  // its first 16 bits are the paper code
  int16_t paperSource;
  int16_t ddm438Value;
  WORD nupCount;  // 2 for booklets
  int32_t reserved[2];
  const WORD* staplePunch;  // ddm326Value, then ddm344Value
};

// The rotation the page needs for its tray (LoadTrayPaperInfo) for the
// logical page: its orientation, paper source, paper (the media paper, or
// the logical paper while the media paper follows it) and N-up.
int QueryPageTrayPaper(RenderPdev* pdev);

}  // namespace render
