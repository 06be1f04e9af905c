// Booklet imposition: sets, sides, the page of each slot, the half-page slot
// with gutter and creep, the quarter-turn codes and one slot's transform.
#include "render/pclxl/booklet_imposition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "render/job/job_controller.h"
#include "render/pclxl/page_placement.h"

namespace render {
namespace {

TEST(BookletSetsTest, PagesAreCutIntoSetsOfWholeSheetsTheFirstOnesLonger) {
  struct Case {
    WORD pages, sheetsPerSet;
    int reverse;
    std::vector<std::pair<int, int>> sets;
  } cases[] = {
      {10, 2, 0, {{0, 7}, {8, 9}}},
      {10, 2, 1, {{8, 9}, {0, 7}}},
      {20, 2, 0, {{0, 7}, {8, 15}, {16, 19}}},
      {24, 4, 0, {{0, 11}, {12, 23}}},  // 6 sheets in two sets of 3
      {4, 5, 0, {{0, 3}}},
      {1, 1, 0, {{0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pages << " pages, " << c.sheetsPerSet << " sheets a set");
    const int count = DistributeBookletSlots(c.pages, c.reverse, c.sheetsPerSet, nullptr);
    ASSERT_EQ(count, static_cast<int>(c.sets.size()));
    std::vector<BookletSet> sets(count);
    ASSERT_EQ(DistributeBookletSlots(c.pages, c.reverse, c.sheetsPerSet, sets.data()), count);
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(sets[i].firstPage, c.sets[i].first) << i;
      EXPECT_EQ(sets[i].lastPage, c.sets[i].second) << i;
    }
  }
  EXPECT_EQ(DistributeBookletSlots(0, 0, 2, nullptr), -1);
  EXPECT_EQ(DistributeBookletSlots(8, 0, 0, nullptr), -1);
}

TEST(BookletSetsTest, SidesOfASetAndTheFedCover) {
  EXPECT_EQ(BookletSheetCount(0, 7, 0), 4);
  EXPECT_EQ(BookletSheetCount(0, 7, 1), 5);
  EXPECT_EQ(BookletSheetCount(8, 9, 1), 2) << "only the first set has the cover";
  EXPECT_EQ(BookletSheetCount(0, 11, 0), 6);
  EXPECT_EQ(BookletSheetCount(0, 0, 0), 2);
}

// Every page of a set lands in exactly one slot of its sides, and the slots
// left over are empty.
TEST(BookletSlotsTest, EachPageOfASetHasOneSlotAndTheRestAreEmpty) {
  struct Case {
    WORD first, last;
    int binding, bindingSide;
  } cases[] = {{0, 7, 1, 0}, {0, 7, 2, 0}, {0, 7, 1, 1}, {8, 9, 1, 0}, {8, 9, 2, 1}, {0, 5, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first << ".." << c.last << " binding " << c.binding << " side flag "
                                      << c.bindingSide);
    const int sides = BookletSheetCount(c.first, c.last, 0);
    std::multiset<int> pages;
    int empty = 0;
    for (WORD slot = 0; slot < sides; ++slot) {
      for (WORD side = 0; side < 2; ++side) {
        const int16_t page = BookletPageIndex(c.first, c.last, slot, side, c.binding, c.bindingSide, 0);
        if (page == kBookletEmptySlot) {
          ++empty;
          continue;
        }
        EXPECT_GE(page, c.first);
        EXPECT_LE(page, c.last);
        pages.insert(page);
      }
    }
    EXPECT_EQ(pages.size(), static_cast<size_t>(c.last - c.first + 1));
    for (int p = c.first; p <= c.last; ++p) EXPECT_EQ(pages.count(p), 1u) << "page " << p;
    EXPECT_EQ(empty, 2 * sides - (c.last - c.first + 1));
  }
}

TEST(BookletSlotsTest, TheOuterSideOfAnEightPageSetHoldsTheFirstAndLastPages) {
  // Binding 1: the last slot holds the outer pages 7 and 0, the first the
  // centre spread 3 and 4.
  EXPECT_EQ(BookletPageIndex(0, 7, 3, 0, 1, 0, 0), 7);
  EXPECT_EQ(BookletPageIndex(0, 7, 3, 1, 1, 0, 0), 0);
  EXPECT_EQ(BookletPageIndex(0, 7, 0, 0, 1, 0, 0), 3);
  EXPECT_EQ(BookletPageIndex(0, 7, 0, 1, 1, 0, 0), 4);
  // The other binding exchanges the two sides.
  EXPECT_EQ(BookletPageIndex(0, 7, 3, 0, 2, 0, 0), 0);
  EXPECT_EQ(BookletPageIndex(0, 7, 3, 1, 2, 0, 0), 7);
  // A slot beyond the pages of a short set is empty.
  EXPECT_EQ(BookletPageIndex(8, 9, 1, 0, 1, 0, 0), kBookletEmptySlot);
  EXPECT_EQ(static_cast<WORD>(kBookletEmptySlot), 0xFF9C);
}

TEST(BookletQuadrantTest, OddPagesTurnOrMirrorTheCode) {
  EXPECT_EQ(GetRotationQuadrant(3, 1, 0), 3);
  EXPECT_EQ(GetRotationQuadrant(2, 0, 5), 4);
  EXPECT_EQ(GetRotationQuadrant(2, 1, 5), 4);
  const int turned[4] = {3, 2, 1, 0}, upright[4] = {1, 0, 3, 2};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(GetRotationQuadrant(0, 1, k), k);
    EXPECT_EQ(GetRotationQuadrant(1, 1, k), turned[k]);
    EXPECT_EQ(GetRotationQuadrant(1, 0, k), upright[k]);
  }
  EXPECT_EQ(GetRotationQuadrant(4, 0, 4), 4);
  EXPECT_EQ(GetRotationQuadrant(1, 0, 4), 4);
}

TEST(CreepShiftTest, TheHalfSheetFitsAPageOfThePrintableProportionsLessGutterAndCreep) {
  PaperLayout a4{};
  a4.printableWidth = 2000, a4.printableHeight = 2828;  // close to 1 : sqrt 2
  a4.marginLeft = a4.marginRight = a4.marginTop = a4.marginBottom = 50;
  float rect[4], size[2];
  ASSERT_EQ(ApplyCreepShift(254, &a4, 50, 50, 0, 0, rect, size), 0);
  // At 254 dpi a tenth of a millimetre is a dot.
  const float r = std::min(2000.0f / 2828, 1414.0f / 2000);
  EXPECT_FLOAT_EQ(rect[0], 50);
  EXPECT_FLOAT_EQ(rect[1], 50);
  EXPECT_FLOAT_EQ(rect[2], 50 + 1414 / r);
  EXPECT_FLOAT_EQ(rect[3], 50 + 2000 / r);
  EXPECT_FLOAT_EQ(size[0], 100 + 1414 / r);
  EXPECT_FLOAT_EQ(size[1], 100 + 2000 / r);
  float cut[4], cutSize[2];
  ASSERT_EQ(ApplyCreepShift(254, &a4, 50, 50, 30, 12, cut, cutSize), 0);
  EXPECT_FLOAT_EQ(cut[2], rect[2] - 30 / r - 12 / r) << "gutter and creep come off the fold side";
  EXPECT_FLOAT_EQ(cutSize[0], size[0] - 30 / r - 12 / r);
  EXPECT_FLOAT_EQ(cut[3], rect[3]);
  PaperLayout none{};
  EXPECT_EQ(ApplyCreepShift(600, &none, 0, 0, 0, 0, rect, size), -1);
}

BookletSlotPlacement NupRecord() {
  BookletSlotPlacement r{};
  r.pageWidth = 1000, r.pageHeight = 1400;
  r.pageLeft = 20, r.pageTop = 30, r.pageRight = 980, r.pageBottom = 1370;
  r.sheetWidth = 2000, r.sheetHeight = 2800;
  r.sheetLeft = 50, r.sheetTop = 50, r.sheetRight = 1950, r.sheetBottom = 2750;
  r.resolutionX = r.resolutionY = 600;
  r.gutterWidth = 40;
  r.creepMargin = 25;
  r.rotationCode = 3;
  r.creepMarginOn = 1;
  r.middleSheet = 2;
  r.sheetIndex = 0;
  r.nupCount = 2;
  return r;
}

TEST(ImpositionTest, NupWithoutCreepAppliesNoCreepGutterOrHalfTurn) {
  BookletSlotPlacement r = NupRecord();
  r.creepSize = 0;
  PlacementParams p{};
  ASSERT_EQ(BuildImpositionParams(&r, &p), 0);
  EXPECT_EQ(p.rotationCode, 0);
  EXPECT_EQ(p.edgeCode, 0);
  EXPECT_EQ(p.edgeDistance1, 0);
  EXPECT_EQ(p.edgeDistance2, 0);
  EXPECT_EQ(p.pageRight, 980) << "no gutter off the page";
  EXPECT_EQ(p.pageBottom, 1370);
  // The transform is the same as with no gutter and no half turn asked.
  BookletSlotPlacement plain = r;
  plain.gutterWidth = plain.creepMargin = 0;
  plain.rotationCode = 0;
  float t[6], u[6];
  ASSERT_EQ(ComputeImposition(t, &r), 0);
  ASSERT_EQ(ComputeImposition(u, &plain), 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(t[i], u[i]) << i;

  // With creep the gutter and creep margin come off the page, and the
  // slot's binding distance grows towards the outer sheets.
  r.creepSize = 30;
  ASSERT_EQ(BuildImpositionParams(&r, &p), 0);
  EXPECT_EQ(p.rotationCode, 3);
  const float ratio = std::min(1900.0f / 2700, 1350.0f / 1900);
  EXPECT_FLOAT_EQ(p.pageRight, 980 - 40 / ratio - 25 / ratio);
  EXPECT_FLOAT_EQ(p.edgeDistance1, 1400 + 40 + 2 * 30 / 10.0f);
  r.sheetIndex = 2;
  ASSERT_EQ(BuildImpositionParams(&r, &p), 0);
  EXPECT_FLOAT_EQ(p.edgeDistance1, 1400 + 40) << "the middle sheet has no creep";
  EXPECT_FLOAT_EQ(p.edgeDistance2, 2 * 30 / 10.0f + 25);
}

TEST(ImpositionTest, ASlotIsTurnedAQuarterOntoTheSheetAndHalfForTheOtherBinding) {
  BookletSlotPlacement r = NupRecord();
  r.creepSize = 0;
  float t[6];
  ASSERT_EQ(ComputeImposition(t, &r), 0);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[3], 0);
  EXPECT_NE(t[1], 0);
  EXPECT_NE(t[2], 0);
  r.secondBinding = 1;
  float turned[6];
  ASSERT_EQ(ComputeImposition(turned, &r), 0);
  // The half turn about the sheet before the quarter turn: the same
  // orientation, every point mirrored through the sheet's centre.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(turned[i], -t[i]) << i;
  EXPECT_EQ(ComputeImposition(nullptr, &r), -1);
  EXPECT_EQ(ComputeImposition(t, nullptr), -1);
}

TEST(ImpositionTest, AOnePageSlotIsFlippedOntoTheSheetWithoutAMirror) {
  // An A4 page (dots at 254 dpi) on an A3 sheet, one page a side.
  BookletSlotPlacement r{};
  r.pageWidth = 2100, r.pageHeight = 2970;
  r.pageLeft = 50, r.pageTop = 50, r.pageRight = 2050, r.pageBottom = 2920;
  r.marginLeft = r.marginRight = r.marginTop = r.marginBottom = 50;
  r.sheetWidth = 2970, r.sheetHeight = 4200;
  r.sheetLeft = 50, r.sheetTop = 50, r.sheetRight = 2920, r.sheetBottom = 4150;
  r.resolutionX = r.resolutionY = 254;
  r.middleSheet = r.sheetIndex = 0;
  r.nupCount = 1;
  float t[6];
  ASSERT_EQ(ComputeImposition(t, &r), 0);
  EXPECT_EQ(t[0], 0) << "turned onto the sheet's long side";
  EXPECT_EQ(t[3], 0);
  EXPECT_GT(t[0] * t[3] - t[1] * t[2], 0) << "the drawing's y flips cancel: no mirror";
  EXPECT_FLOAT_EQ(std::fabs(t[1]), 1) << "one to one";
  // The two slots of a side are the two halves of the sheet.
  float other[6];
  r.slotFlag = 1;
  ASSERT_EQ(ComputeImposition(other, &r), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(other[i], t[i]) << i;
  EXPECT_NE(other[4] == t[4] && other[5] == t[5], true) << "another place on the sheet";
}

}  // namespace
}  // namespace render
