// The job's settings, derived once per job at the start of the document and
// again at its first page, and read by every later step of the job instead
// of the settings layer; and the first-page preparation of the job output
// that derives them.
//
// The record holds every job-level decision the job and page control and
// the drawing read. The derivation here is a small one: it reads the
// settings that a job of one logical page per sheet uses (protocol, colour
// mode, sides, blank-page suppression, sheet routing, form overlay, form
// making, copies, orientation tag, per-page paper) and leaves every other
// field at its zero: no N-up (one page per side), no poster or booklet, no
// covers, interposers or header/footer slots, no driver collation, reverse
// order or manual duplex, and so no stored job.
#pragma once

#include <cstdint>

#include "compat/win_types.h"

namespace render {

struct RenderPdev;

struct JobSettings {
  DWORD protocolVersion;  // PCL XL protocol: 0x02000000 (2.0) or 0x02010000 (2.1)
  int32_t colorMode;      // 0 automatic (detected per page), 1 monochrome, 2 colour
  int32_t ddm1289Flag;
  WORD duplexMode;      // 1 one-sided, 2 two-sided
  WORD nupCount;        // logical pages per side
  WORD deferJobHeader;  // 1: the job header stream is written at the end of the job
  int32_t ddm1334Flag;  // 1: a page with no drawing is not printed
  int32_t poster;
  WORD posterColumns;
  WORD posterRows;
  int32_t posterMarks;
  int32_t booklet;  // 1: the pages are imposed as a booklet
  int32_t bookletType;
  WORD bookletSheetsPerSet;
  int32_t bookletBindingSide;
  int32_t firstSheetIsCover;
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
  WORD headerFooterSlot[6];
  WORD ddm326Value;
  WORD ddm344Value;
  int32_t ddm383On;
  int32_t ddm387On;
  WORD copies;
  int32_t storeWholeJob;  // 1: the pages are stored and replayed at the end of the job
  int32_t driverCollate;
  int32_t reverseOrder;
  int32_t manualDuplex;
  int32_t storeForJobData;
  WORD coverTray;
  WORD firstPageTray;  // the tray of the job's first page
  int32_t ddm5149On;   // 1: every page start says "InformOrientation"
  int32_t collateRequested;
  int32_t tonerSaveOn;
  int32_t jobType;  // 0 normal, 1 secure, 2 sample, 3-5 mailboxes, 6 fax, 7 delayed
  int32_t slipSheetMode;
  int32_t jobDataValue1;  // the two values of job-data item 8199
  int32_t jobDataValue2;
  int32_t interposerFront;
  int32_t interposerBack;
  WORD interposerFrontTray;
  WORD interposerBackTray;
  WORD interposerBackPages[20];
  int32_t pclNewSectionCommand;  // 1: the device takes "KPSN=00" for a new section
  int32_t ddm29253On;
  WORD transparencyMethod;
  int32_t trayPaperOn;        // 1: each logical page asks for the tray's paper
  int32_t jobInfoCommentOn;   // 1: the trailer carries the job-information comment
};

// Derives `settings` for the PDEV's job with the protocol version
// `protocol` (as GetProtocolVersion gives it). 0; -1 when the protocol
// lies outside 2.0 to 2.1, a setting read has a value outside its list
// (the colour mode, DDM 270, other than 0 to 3; the sides, DDM 16, other
// than 1 to 3), or the PDEV is missing. The fields written before the
// failure stay.
int DeriveJobSettings(JobSettings* settings, RenderPdev* pdev, DWORD protocol);

// The first-page preparation of the job output, once per job (the job
// output start calls it): the protocol version, the settings derived again,
// the resolution, the two paper blocks and the paper source of the page
// layout, the page counters zeroed (pageNumber 1, logicalCountValid 1) and
// the page direction of the job. 0; -1 when the PDEV is missing or a step
// failed (every step still runs).
int PrepareJobOutput(RenderPdev* pdev);

// The page direction code of the page layout: 1 portrait, 3 landscape (0
// for another orientation value). Always 0.
int ComputeDirectionCode(RenderPdev* pdev);

// The physical page's colour state (pageValue from colorMode), the page's
// graphics reset and its direction code. 0; -1 for a missing PDEV.
int PreparePhysicalPageState(RenderPdev* pdev);

}  // namespace render
