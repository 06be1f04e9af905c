// Booklet imposition: four logical pages on a sheet, two a side, so that
// the folded stack reads in order. How the pages are cut into sets of
// sheets, how many sides a set needs, which page goes into which slot, the
// half-page slot of a sheet with its gutter and creep (the outer sheets of
// a thick booklet stick out at the fore edge, so their pages move towards
// the fold), the quarter turn of a booklet page, and the transform of one
// booklet slot from the placement record the replay fills.
#pragma once

#include <cstdint>

#include "compat/win_types.h"

namespace render {

struct PaperLayout;
struct PlacementParams;

// A set of a booklet: its first and last page (from 0).
struct BookletSet {
  WORD firstPage;
  WORD lastPage;
};

// The page index of an empty slot.
inline constexpr int16_t kBookletEmptySlot = -100;

// One booklet slot as the replay of stored pages fills it; lengths in
// device dots.
struct BookletSlotPlacement {
  // The page (or, for a booklet N-up page, the N-up block): size and
  // printable rectangle from its top left; `stage` 1 when it is landscape
  // (its axes are exchanged).
  float pageWidth, pageHeight;
  float pageLeft, pageTop, pageRight, pageBottom;
  int32_t stage;
  // The sheet (the media paper): size and printable rectangle.
  float sheetWidth, sheetHeight;
  float sheetLeft, sheetTop, sheetRight, sheetBottom;
  // The page's (N-up block's) margins.
  float marginLeft, marginRight, marginTop, marginBottom;
  int16_t resolutionX, resolutionY;
  float gutterWidth;
  float creepMargin;
  // The creep setting converted as tenths of a millimetre are: a tenth of
  // it is the creep of one sheet.
  float creepSize;
  int32_t slotFlag;       // 0 the first half of the side, 1 the second
  int32_t secondBinding;  // 1: bound on the other edge, the sheet turned half
  BYTE rotationCode;
  int32_t creepMarginOn;
  int32_t nupBaseLandscape;
  int32_t imageOffsetMode;
  float imageOffsetX, imageOffsetY;
  int32_t middleSheet;
  int32_t sheetIndex;
  WORD nupCount;
  int32_t quarterTurn;  // GetRotationQuadrant's code
};

// Cuts `pages` pages into sets of at most `sheetsPerSet` sheets (four pages
// a sheet), the first sets one sheet longer when they do not divide evenly.
// Without `sets` the number of sets; with it the sets are filled (from the
// last element backwards when `reverse`) and their number returned. -1 for
// no pages or no sheets per set.
int DistributeBookletSlots(WORD pages, int reverse, WORD sheetsPerSet, BookletSet* sets);
// The sides a set from page `first` to `last` needs (two a sheet); one
// less for the first set of a booklet whose cover is fed.
int BookletSheetCount(WORD first, WORD last, int cover);
// The page for slot `slot` of side `side` (0 or 1) of a set, or
// kBookletEmptySlot.
int16_t BookletPageIndex(WORD first, WORD last, WORD slot, WORD side, int binding, int bindingSide, int cover);
// The half-page slot of a sheet at `dpi` on `paper` from (x, y) (tenths of
// a millimetre), less `gutter` and `creep` (tenths of a millimetre) on the
// fold side: rect {x0, y0, x1, y1} and size {w, h} in dots. 0; -1 for a
// missing argument or a paper of no printable extent.
int ApplyCreepShift(int32_t dpi, const PaperLayout* paper, int32_t x, int32_t y, int32_t gutter, int32_t creep,
                    float rect[4], float size[2]);
// The quarter-turn code of page `page`: an even page keeps `kind` (0..4),
// an odd one the turned or the mirrored code; 4 when none applies.
int GetRotationQuadrant(int page, int turned, int kind);

// The placement params of one booklet slot (what ComputeImposition places).
int BuildImpositionParams(const BookletSlotPlacement* record, PlacementParams* params);
// The transform of one booklet slot. 0, or the OR of the failures.
int ComputeImposition(float transform[6], const BookletSlotPlacement* record);

}  // namespace render
