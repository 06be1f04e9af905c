/*
 * Turns the settings of a finishing preview into a list of layer records. BuildFinishingLayers
 * picks a group of rules by page layout and then runs a closing set of rules. Apply asks
 * ComputeFinishingRuleRow for a rule's outcome, sub-table and row, and appends the record found
 * there. Small digit functions map settings to numbers, and Index packs those into one row number,
 * so the order and radix of the digits must match the layout of the sub-table. A setting that
 * doesn't apply skips its rule, while one out of range fails it. Nothing is kept between calls;
 * the caller's list is the only thing changed.
 */
#include "ui/paper/finishing_layers.h"

namespace sheetui {

namespace {

using Digit = std::optional<uint32_t>;
using Outcome = FinishingRuleRow::Outcome;
using State = FinishingPreviewState;

// The digit for a setting outside its known values. Passed to Index::Add, it empties the whole row
// number, so callers needn't test digits one by one.
constexpr Digit kFail = std::nullopt;

// A row number built digit by digit; one failing digit fails it.
class Index {
 public:
  // A non-zero start acts as a leading digit placed before the first Add, which is how the poster
  // rule puts its coloured rows after the monochrome ones.
  explicit Index(uint32_t start = 0) : m_value(start) {}
  // Earlier digits weigh more: Add(2, 1).Add(4, 2) gives 1 * 4 + 2 = 6. Swapping two calls or
  // changing a radix therefore selects other rows.
  Index& Add(uint32_t radix, Digit digit) {
    // A digit equal to or above its radix would spill into the rows of the next higher digit and
    // pick a valid but unrelated record, so it fails instead. Once emptied, the value stays empty
    // whatever is added later.
    if (!m_value || !digit || *digit >= radix) {
      m_value.reset();
    } else {
      m_value = *m_value * radix + *digit;
    }
    return *this;
  }
  const std::optional<uint32_t>& Value() const { return m_value; }

 private:
  std::optional<uint32_t> m_value;
};

bool IsOneOf(int value, std::initializer_list<int> values) {
  for (int v : values) {
    if (v == value) return true;
  }
  return false;
}

int Pages(const State& s) { return s.pagesPerSheet; }
bool TwoFourEight(const State& s) { return IsOneOf(Pages(s), {2, 4, 8}); }

// ---------------------------------------------------------------- digits

Digit Orient(const State& s) {
  if (s.orientation == 1) return 0;
  if (s.orientation == 2) return 1;
  return kFail;
}

// 1 when the sheet lies in landscape.
Digit Sheet(const State& s) {
  const int n = Pages(s);
  // For a single page, an orientation other than 2 counts as upright, even an unknown one; with
  // more pages, an unknown orientation fails.
  if (n == 1) return s.orientation == 2 ? 1 : 0;
  // With nupOrientation 1 or 2 the page orientation makes no difference here: 1 gives 1 and 2
  // gives 0. With 0 the sheet lies across the page, so orientation 1 gives 1 and orientation 2
  // gives 0.
  if (IsOneOf(n, {2, 8, 32})) {
    if (s.orientation == 1) return s.nupOrientation != 2 ? 1 : 0;
    if (s.orientation == 2) return s.nupOrientation == 1 ? 1 : 0;
    return kFail;
  }
  // The reverse of the counts above: nupOrientation 1 gives 0 and 2 gives 1, and with 0 the sheet
  // follows the page, so orientation 2 gives 1.
  if (IsOneOf(n, {4, 9, 16})) {
    if (s.orientation == 2) return s.nupOrientation != 1 ? 1 : 0;
    if (s.orientation == 1) return s.nupOrientation == 2 ? 1 : 0;
    return kFail;
  }
  return kFail;
}

// The sheet digit used for booklet pages, colour and order. Under QWL it is flipped for 2 and 8
// pages: orientation 1 with nupOrientation 0 makes Sheet return 1, and this returns 0.
// BookletSheetRow and BookletShiftIndex keep to the unflipped Sheet, so the two aren't
// interchangeable.
Digit SheetAlt(const State& s, FinishingLanguage language) {
  const Digit sheet = Sheet(s);
  if (!sheet) return kFail;
  return language.qwl && IsOneOf(Pages(s), {2, 8}) ? 1 - *sheet : *sheet;
}

Digit Bind(const State& s) {
  if (s.bindEdge == 0 || s.bindEdge == 1) return static_cast<uint32_t>(s.bindEdge);
  return kFail;
}

// Must agree with the range of Order: two pages have two orders, the other counts have four.
uint32_t OrderRadix(const State& s) { return Pages(s) == 2 ? 2 : 4; }

// The valid imageOrder values depend on the page count: 1 and 2 for two pages, 3 to 6 otherwise.
// An order left over from another count fails, for example 2 with four pages.
Digit Order(const State& s) {
  if (Pages(s) == 2) {
    if (s.imageOrder == 1) return 0;
    if (s.imageOrder == 2) return 1;
    return kFail;
  }
  if (s.imageOrder >= 3 && s.imageOrder <= 6) return static_cast<uint32_t>(s.imageOrder - 3);
  return kFail;
}

// Gives 1 when nupOrientation is set and differs from the page orientation. An unknown page
// orientation yields 0 here rather than failing, so callers also add Orient to the same index,
// which does fail it.
Digit NupTurn(const State& s) {
  switch (s.nupOrientation) {
    case 0: return 0;
    case 1: return s.orientation == 2 ? 1 : 0;
    case 2: return s.orientation == 1 ? 1 : 0;
    default: return kFail;
  }
}

// Reduces four rotation settings to two picture variants. 0 and 3 are fixed, while 1 and 2 depend
// on orientation: 1 gives the turned variant for orientation 2, and 2 gives it for orientation 1.
// With several pages per sheet, a nupOrientation of 1 or 2 takes the place of the page orientation
// in that test.
Digit Rotate(const State& s) {
  const bool nup = Pages(s) != 1;
  switch (s.imageRotation) {
    case 0: return 0;
    case 3: return 1;
    case 1:
      if (nup && s.nupOrientation == 2) return 1;
      if (nup && s.nupOrientation == 1) return 0;
      return s.orientation == 2 ? 1 : 0;
    case 2:
      if (nup && s.nupOrientation == 1) return 1;
      if (nup && s.nupOrientation == 2) return 0;
      return s.orientation == 1 ? 1 : 0;
    default: return kFail;
  }
}

// Whether the marks of the back side's edge show through.
Digit DuplexSide(const State& s) {
  const int d = s.duplex;
  const int o = s.sheetOrientation;
  // Duplex mode and sheet orientation together decide which edge matters, and each pairing tests
  // its own set of marks. With duplex 2 and sheet orientation 1, staple mark 5 gives 1 and staple
  // mark 7 gives 0; with sheet orientation 2 the results swap. Staple mark 6 counts in both sets.
  if ((d == 2 && o == 1) || (d == 3 && o == 2)) {
    return IsOneOf(s.stapleMark, {4, 5, 6, 14}) || s.punchMark == 3 ? 1 : 0;
  }
  if ((d == 2 && o == 2) || (d == 3 && o == 1)) {
    return IsOneOf(s.stapleMark, {6, 7, 8, 15}) || s.punchMark == 4 ? 1 : 0;
  }
  return kFail;
}

Digit SheetO(const State& s) {
  if (s.sheetOrientation == 1) return 0;
  if (s.sheetOrientation == 2) return 1;
  return kFail;
}

Digit DuplexS(const State& s) {
  if (s.duplex == 2) return 0;
  if (s.duplex == 3) return 1;
  return kFail;
}

// Passes 0 and 1 only. Another non-zero value fails the row instead of being taken as "on".
Digit TwoValued(int value) {
  if (value == 0 || value == 1) return static_cast<uint32_t>(value);
  return kFail;
}

// ---------------------------------------------------------------- rows

FinishingRuleRow Skipped() { return {}; }

// A failed index still reports its table, but the row 0 beside it is a filler, so read the outcome
// before the row.
FinishingRuleRow RowOf(FinishingSubTable table, const Index& index) {
  if (!index.Value()) return {Outcome::kFailed, table, 0};
  return {Outcome::kRow, table, *index.Value()};
}

// For failures that come before a sub-table is chosen. kCount fills the table field and must not
// be used for a lookup.
FinishingRuleRow Failed() { return {Outcome::kFailed, FinishingSubTable::kCount, 0}; }

FinishingRuleRow PageImagesRow(const State& s) {
  const int n = Pages(s);
  switch (n) {
    case 1: return RowOf(FinishingSubTable::kPageImages1, Index().Add(2, Orient(s)).Add(2, Rotate(s)));
    case 2:
      return RowOf(FinishingSubTable::kPageImages2,
                   Index().Add(2, Orient(s)).Add(2, Order(s)).Add(2, NupTurn(s)).Add(2, Rotate(s)));
    case 4:
    case 8:
    case 16:
      // Three counts share one table of 3 * 2 * 4 * 2 * 2 = 96 rows. Eight pages, orientation 2,
      // order 5, no n-up turn and rotation 3 give the digits 1, 1, 2, 0, 1 and so row 57.
      return RowOf(FinishingSubTable::kPageImages4_8_16, Index()
                                                              .Add(3, n == 4 ? 0 : n == 8 ? 1 : 2)
                                                              .Add(2, Orient(s))
                                                              .Add(4, Order(s))
                                                              .Add(2, NupTurn(s))
                                                              .Add(2, Rotate(s)));
    case 9:
      return RowOf(FinishingSubTable::kPageImages9,
                   Index().Add(2, Orient(s)).Add(4, Order(s)).Add(2, NupTurn(s)).Add(2, Rotate(s)));
    case 32:
      // No order digit here: for 32 pages the order has a rule of its own, kOrder32.
      return RowOf(FinishingSubTable::kPageImages32, Index().Add(2, Orient(s)).Add(2, NupTurn(s)).Add(2, Rotate(s)));
    default: return Failed();
  }
}

FinishingRuleRow ColourRow(const State& s) {
  if (s.monochrome == 1) return Skipped();
  if (Pages(s) == 1) return RowOf(FinishingSubTable::kColour1, Index().Add(2, Orient(s)).Add(2, Rotate(s)));
  // The group follows the order of the blocks in the table, not the page count: nine pages come
  // last, after 32.
  Digit group;
  switch (Pages(s)) {
    case 2: group = 0; break;
    case 4: group = 1; break;
    case 8: group = 2; break;
    case 16: group = 3; break;
    case 32: group = 4; break;
    case 9: group = 5; break;
    default: return Failed();
  }
  return RowOf(FinishingSubTable::kColourN,
               Index().Add(6, group).Add(2, Orient(s)).Add(2, NupTurn(s)).Add(2, Rotate(s)));
}

// The back side: its own sub-tables for one page, nine pages and the other
// counts; `colour` picks the coloured pictures.
FinishingRuleRow BackRow(const State& s, bool colour) {
  if (s.duplex == 1) return Skipped();
  if (colour && s.monochrome == 1) return Skipped();
  if (s.duplex != 2 && s.duplex != 3) return Failed();
  // Duplex 1 was skipped and other values rejected above, so this is 0 for duplex 2 and 1 for
  // duplex 3.
  const uint32_t side = s.duplex == 2 ? 0 : 1;
  const int n = Pages(s);
  if (n == 1) {
    return RowOf(colour ? FinishingSubTable::kBackColour1 : FinishingSubTable::kBack1,
                 Index().Add(2, side).Add(2, Orient(s)).Add(2, DuplexSide(s)).Add(2, Rotate(s)));
  }
  // Position of the page count within one duplex half of the table. Nine pages share 3 with
  // sixteen without a clash, because nine pages read a separate sub-table.
  Digit k;
  switch (n) {
    case 2: k = 0; break;
    case 4: k = 1; break;
    case 8: k = 2; break;
    case 9:
    case 16: k = 3; break;
    case 32: k = 4; break;
    default: return Failed();
  }
  const FinishingSubTable table = n == 9 ? (colour ? FinishingSubTable::kBackColour9 : FinishingSubTable::kBack9)
                                         : (colour ? FinishingSubTable::kBackColourN : FinishingSubTable::kBackN);
  // The first digit joins side and count: duplex 3 with 16 pages gives 1 * 5 + 3 = 8. Each such
  // group spans 16 rows. The nine-page tables are indexed the same way, so only rows 48 to 63 and
  // 128 to 143 of them are reached.
  return RowOf(table, Index()
                          .Add(10, side * 5 + *k)
                          .Add(2, Orient(s))
                          .Add(2, DuplexSide(s))
                          .Add(2, NupTurn(s))
                          .Add(2, Rotate(s)));
}

// Marks 9 and 10 share the digits of 2 and 1, which makes the later marks run two behind their
// number less one: mark 11 is digit 8. What sets 9 and 10 apart is the additional layer from
// kMixedSize. The caller skips mark 0 beforehand; here it would fail.
Digit StapleDigit(int mark) {
  switch (mark) {
    case 1:
    case 10: return 0;
    case 2:
    case 9: return 1;
    case 3: return 2;
    case 4: return 3;
    case 5: return 4;
    case 6: return 5;
    case 7: return 6;
    case 8: return 7;
    case 11: return 8;
    case 12: return 9;
    case 13: return 10;
    case 14: return 11;
    case 15: return 12;
    default: return kFail;
  }
}

// Mark 5 shares the digit of mark 1, and kMixedSize adds a further layer for it.
Digit PunchDigit(int mark) {
  switch (mark) {
    case 1:
    case 5: return 0;
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    default: return kFail;
  }
}

// These two grids have no GridDigit. PosterGroup draws them with the normal rules plus
// kPosterStrip in place of kPoster, and kPosterCrop skips them.
bool IsStripGrid(const State& s) { return s.posterGrid == 0x0103 || s.posterGrid == 0x0104; }

Digit GridDigit(const State& s) {
  switch (s.posterGrid) {
    case 0x0102: return 0;
    case 0x0202: return 1;
    case 0x0303: return 2;
    case 0x0404: return 3;
    default: return kFail;
  }
}

// The first booklet digit of the pages and colour: the page count under
// QWL.
uint32_t BookletPagesGroup(const State& s, FinishingLanguage language) {
  if (!language.qwl) return 0;
  switch (Pages(s)) {
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: return 0;
  }
}

// The first digit selects the rows for 2, 4 or 8 pages under QWL; other cases share the rows
// starting at 0. Two rules use this row: kBookletSheet, and kBookletAltSheet for the shifted
// sheet.
FinishingRuleRow BookletSheetRow(const State& s, FinishingLanguage language) {
  return RowOf(FinishingSubTable::kBookletSheet,
               Index().Add(2, language.qwl && TwoFourEight(s) ? 1 : 0).Add(2, Sheet(s)).Add(2, Bind(s)));
}

// Serves both the pages and the colour tables, which therefore need the same layout of 4 * 2 * 2 *
// 2 = 32 rows. The shifted and the unshifted rules both come here, so they pick the same picture.
FinishingRuleRow BookletPagesRow(const State& s, FinishingLanguage language, FinishingSubTable table) {
  return RowOf(table, Index()
                          .Add(4, BookletPagesGroup(s, language))
                          .Add(2, SheetAlt(s, language))
                          .Add(2, Bind(s))
                          .Add(2, Rotate(s)));
}

// 0 is no front cover, 1 a printed one and 2 an unprinted one. PostScript takes the printed state
// from a different field than the other languages do.
Digit FrontDigit(const State& s, FinishingLanguage language) {
  const Digit front = TwoValued(s.frontCover);
  if (!front) return kFail;
  if (*front == 0) return 0;
  const bool printed = language.postScript ? s.frontCoverPrintedPS != 0 : s.frontCoverSides != 0;
  return printed ? 1 : 2;
}

// Setting 2 is accepted but gives the same picture as 0.
Digit BannerDigit(const State& s) {
  if (s.bannerSheet == 1) return 1;
  if (s.bannerSheet == 0 || s.bannerSheet == 2) return 0;
  return kFail;
}

FinishingRuleRow FoldRow(const State& s) {
  if (s.foldMark == 0) return Skipped();
  Digit f;
  Digit g;
  // f is the fold picture and g its variant, and which setting supplies g depends on the mark.
  // Mark 3 with foldOutside 1 gives 2 * 2 + 1 = row 5. Mark 5 has no variant, so it is fixed at
  // row 8. Mark 6 looks like mark 1 here and gets its extra layer from kMixedSize.
  switch (s.foldMark) {
    case 1:
    case 6:
      f = 0;
      g = TwoValued(s.zFoldRightBind);
      break;
    case 2:
    case 3:
    case 4:
      f = s.foldMark - 1u;
      g = TwoValued(s.foldOutside);
      break;
    case 5:
      f = 4;
      g = 0;
      break;
    default: return Failed();
  }
  return RowOf(FinishingSubTable::kFold, Index().Add(5, f).Add(2, g));
}

}  // namespace

// Gives Sheet * 2 + Bind, a value from 0 to 3 that indexes kBookletShiftX and kBookletShiftY, so
// both need at least four entries. It is empty when the sheet or the binding edge can't be
// determined.
std::optional<uint32_t> BookletShiftIndex(const FinishingPreviewState& s, FinishingLanguage) {
  return Index().Add(2, Sheet(s)).Add(2, Bind(s)).Value();
}

// Computes the row without reading the sub-table, so a kRow result can still lie past the table's
// end; Apply checks that. Tests that skip a rule come before its digits are built, so that bad
// values in settings that don't apply can't fail it.
FinishingRuleRow ComputeFinishingRuleRow(FinishingRule rule, const FinishingPreviewState& s,
                                         FinishingLanguage language) {
  switch (rule) {
    case FinishingRule::kBasePaper:
      return RowOf(FinishingSubTable::kBasePaper,
                   Index().Add(2, s.sheetOrientation == 1 || s.sheetOrientation == 2
                                      ? Digit(static_cast<uint32_t>(s.sheetOrientation - 1))
                                      : kFail));
    case FinishingRule::kPageImages: return PageImagesRow(s);
    case FinishingRule::kColour: return ColourRow(s);
    case FinishingRule::kOrder32:
      if (Pages(s) != 32) return Skipped();
      return RowOf(FinishingSubTable::kOrder32,
                   Index().Add(2, Orient(s)).Add(4, Order(s)).Add(2, NupTurn(s)).Add(2, Rotate(s)));
    case FinishingRule::kDuplexBack: return BackRow(s, false);
    case FinishingRule::kDuplexBackColour: return BackRow(s, true);
    case FinishingRule::kDuplexMark:
      if (s.duplex == 1) return Skipped();
      return RowOf(FinishingSubTable::kDuplexMark, Index().Add(2, DuplexS(s)).Add(2, SheetO(s)).Add(2, DuplexSide(s)));
    case FinishingRule::kStaple:
      if (s.stapleMark == 0) return Skipped();
      return RowOf(FinishingSubTable::kStaple, Index().Add(13, StapleDigit(s.stapleMark)).Add(2, SheetO(s)));
    case FinishingRule::kPunch:
      if (s.punchMark == 0) return Skipped();
      // punchHoles is used directly as a digit, so values other than 0 to 2 fail. Mark 3 with 2
      // holes and sheet orientation 1 gives (2 * 3 + 2) * 2 + 0 = row 16.
      return RowOf(FinishingSubTable::kPunch,
                   Index().Add(4, PunchDigit(s.punchMark)).Add(3, s.punchHoles).Add(2, SheetO(s)));
    case FinishingRule::kPoster:
      // The start value is the colour digit: rows 0 to 15 are monochrome and 16 to 31 coloured.
      // Orientation 1, grid 0x0303 and no rotation give row 4 in monochrome and row 20 in colour.
      return RowOf(FinishingSubTable::kPoster,
                   Index(s.monochrome != 1 ? 1 : 0).Add(2, Orient(s)).Add(4, GridDigit(s)).Add(2, Rotate(s)));
    case FinishingRule::kPosterCrop:
      if (IsStripGrid(s) || s.posterCropMarks == 0) return Skipped();
      return RowOf(FinishingSubTable::kPosterCrop, Index().Add(2, Orient(s)).Add(4, GridDigit(s)));
    case FinishingRule::kPosterStrip:
      if (!IsStripGrid(s)) return Skipped();
      return RowOf(FinishingSubTable::kPosterStrip, Index().Add(2, Orient(s)).Add(2, s.posterGrid == 0x0104 ? 1 : 0));
    case FinishingRule::kBookletAltSheet: {
      if (s.divide == 0) return Skipped();
      const Index sheet = Index().Add(2, Sheet(s)).Add(2, Bind(s));
      // Tested before the language, so an unknown sheet or binding fails the rule even where it
      // would otherwise be skipped for lack of QWL.
      if (!sheet.Value()) return RowOf(FinishingSubTable::kBookletAltSheet, sheet);
      if (!language.qwl) return Skipped();
      // For these counts the row comes from the kBookletSheet table, not the alternative one, and
      // BookletGroup shifts the resulting layer.
      if (TwoFourEight(s)) return BookletSheetRow(s, language);
      return RowOf(FinishingSubTable::kBookletAltSheet, sheet);
    }
    case FinishingRule::kBookletShiftedPages:
      // Same condition as the shifted sheet in BookletGroup, so the sheet and its pages are
      // shifted together. Change one only with the other.
      if (!language.qwl || s.divide == 0 || !TwoFourEight(s)) return Skipped();
      return BookletPagesRow(s, language, FinishingSubTable::kBookletPages);
    case FinishingRule::kBookletShiftedColour:
      if (!language.qwl || s.divide == 0 || s.monochrome == 1 || !TwoFourEight(s)) return Skipped();
      return BookletPagesRow(s, language, FinishingSubTable::kBookletColour);
    case FinishingRule::kBookletFold:
      if (s.divide == 0 || s.bookletFold == 0) return Skipped();
      return RowOf(FinishingSubTable::kBookletFold, Index().Add(2, Sheet(s)).Add(2, Bind(s)));
    case FinishingRule::kBookletSheet: return BookletSheetRow(s, language);
    case FinishingRule::kBookletPages: return BookletPagesRow(s, language, FinishingSubTable::kBookletPages);
    case FinishingRule::kBookletColour:
      if (s.monochrome == 1) return Skipped();
      return BookletPagesRow(s, language, FinishingSubTable::kBookletColour);
    case FinishingRule::kBookletOrder: {
      if (!language.qwl || !TwoFourEight(s)) return Skipped();
      const FinishingSubTable table = Pages(s) == 2   ? FinishingSubTable::kBookletOrder2
                                      : Pages(s) == 4 ? FinishingSubTable::kBookletOrder4
                                                      : FinishingSubTable::kBookletOrder8;
      // The radix of the order digit varies with the page count, so the two-page table has 16 rows
      // and the other two have 32.
      return RowOf(table, Index()
                              .Add(2, SheetAlt(s, language))
                              .Add(2, Bind(s))
                              .Add(OrderRadix(s), Order(s))
                              .Add(2, Rotate(s)));
    }
    case FinishingRule::kBookletStaple:
      if (s.bookletFold == 0) return Skipped();
      return RowOf(FinishingSubTable::kBookletStaple, Index().Add(2, Sheet(s)).Add(2, Bind(s)));
    case FinishingRule::kRotation:
      return RowOf(FinishingSubTable::kRotation, Index().Add(2, Orient(s)).Add(4, s.imageRotation));
    case FinishingRule::kCollate: return RowOf(FinishingSubTable::kCollate, Index().Add(2, s.collate != 0 ? 1 : 0));
    case FinishingRule::kCovers: {
      // 0 means no insert, 1 an unprinted insert and 2 a printed one. The print setting is ignored
      // while there is no insert.
      const uint32_t ohp = s.ohpInsert == 0 ? 0 : 1 + (s.ohpInsertPrint == 1 ? 1 : 0);
      // 3 * 2 * 2 * 3 * 2 = 72 rows. A printed insert, no separators, a back cover, an unprinted
      // front cover and no banner give the digits 2, 0, 1, 2, 0 and so row 58.
      return RowOf(FinishingSubTable::kCovers, Index()
                                                   .Add(3, ohp)
                                                   .Add(2, TwoValued(s.separators))
                                                   .Add(2, TwoValued(s.backCover))
                                                   .Add(3, FrontDigit(s, language))
                                                   .Add(2, BannerDigit(s)));
    }
    case FinishingRule::kOverlays:
      return RowOf(FinishingSubTable::kOverlays, Index()
                                                     .Add(2, s.headerFooter != 0 ? 1 : 0)
                                                     .Add(2, s.watermark != 0 ? 1 : 0)
                                                     .Add(2, s.formOverlay == 1 ? 1 : 0));
    case FinishingRule::kMixedSize:
      // Besides the mixedSize setting itself, the marks that share a digit with another mark
      // (staple 9 and 10, punch 5, fold 6) also call for this layer.
      if (s.mixedSize == 0 && s.stapleMark != 9 && s.stapleMark != 10 && s.punchMark != 5 && s.foldMark != 6) {
        return Skipped();
      }
      return RowOf(FinishingSubTable::kMixedSize, Index().Add(2, Orient(s)));
    case FinishingRule::kFold: return FoldRow(s);
  }
  // Reached only for a rule value that has no case above.
  return Failed();
}

namespace {

// Appends what the rule's row holds: true for a skipped rule and a row
// inside its sub-table (one whose id is 0 adds nothing); false otherwise.
// `added` tells whether a layer was appended.
bool Apply(FinishingRule rule, const State& s, FinishingLanguage language, FinishingLayerList& layers,
           bool* added = nullptr) {
  // Cleared before the early returns, so the caller never reads a stale value.
  if (added) *added = false;
  const FinishingRuleRow row = ComputeFinishingRuleRow(rule, s, language);
  if (row.outcome == Outcome::kSkipped) return true;
  // Has to come before the table lookup, since a failed row may carry kCount as its table.
  if (row.outcome == Outcome::kFailed) return false;
  const std::span<const FinishingLayerRecord> table = GetFinishingSubTable(row.table);
  // The digits only keep the row within the product of their radixes; this catches a sub-table
  // that is shorter than that.
  if (row.row >= table.size()) return false;
  const FinishingLayerRecord& record = table[row.row];
  if (record.id == 0) return true;
  layers.push_back(record);
  if (added) *added = true;
  return true;
}

// A booklet picture drawn shifted: the rule's layer moved by the booklet
// shift of the sheet and binding.
bool ApplyShifted(FinishingRule rule, const State& s, FinishingLanguage language, FinishingLayerList& layers) {
  bool added = false;
  if (!Apply(rule, s, language, layers, &added)) return false;
  // Apply returns true both for a skipped rule and for an empty record, so the outcome is computed
  // again. A skipped rule succeeds without needing a shift, whereas an applicable one must have a
  // valid shift even if it added nothing.
  if (ComputeFinishingRuleRow(rule, s, language).outcome == Outcome::kSkipped) return true;
  const std::optional<uint32_t> shift = BookletShiftIndex(s, language);
  if (!shift) return false;
  // Without this test an empty record would shift the last layer of an earlier rule, or read the
  // back of an empty list.
  if (added) {
    layers.back().x += kBookletShiftX[*shift];
    layers.back().y += kBookletShiftY[*shift];
  }
  return true;
}

// The rules for ordinary pages, also used by PosterGroup for the strip grids. Their order here is
// the order of the layers in the list.
bool NormalGroup(const State& s, FinishingLanguage language, FinishingLayerList& layers) {
  bool result = true;
  for (FinishingRule rule : {FinishingRule::kBasePaper, FinishingRule::kPageImages, FinishingRule::kColour,
                             FinishingRule::kOrder32, FinishingRule::kDuplexBack, FinishingRule::kDuplexBackColour,
                             FinishingRule::kDuplexMark, FinishingRule::kStaple, FinishingRule::kPunch}) {
    result = Apply(rule, s, language, layers);
  }
  return result;
}

bool PosterGroup(const State& s, FinishingLanguage language, FinishingLayerList& layers) {
  bool first = false;
  if (!Orient(s)) {
    first = false;
  } else if (IsStripGrid(s)) {
    first = NormalGroup(s, language, layers);
  } else {
    first = Apply(FinishingRule::kPoster, s, language, layers);
  }
  // Crop and strip are evaluated before the results are combined, so both run even if the first
  // part failed. They exclude each other: a strip grid skips the crop rule, and other grids skip
  // the strip rule.
  const bool crop = Apply(FinishingRule::kPosterCrop, s, language, layers);
  const bool strip = Apply(FinishingRule::kPosterStrip, s, language, layers);
  return first && crop && strip;
}

bool BookletGroup(const State& s, FinishingLanguage language, FinishingLayerList& layers) {
  bool result = true;
  // The sheet under the pages: for 2, 4 and 8 pages under QWL the sheet
  // itself, shifted.
  if (language.qwl && s.divide != 0 && TwoFourEight(s)) {
    result &= ApplyShifted(FinishingRule::kBookletAltSheet, s, language, layers);
  } else {
    result &= Apply(FinishingRule::kBookletAltSheet, s, language, layers);
  }
  // These read the same sub-tables as kBookletPages and kBookletColour below. When they apply, the
  // list gets each picture twice, first shifted and then in place.
  result &= ApplyShifted(FinishingRule::kBookletShiftedPages, s, language, layers);
  result &= ApplyShifted(FinishingRule::kBookletShiftedColour, s, language, layers);
  for (FinishingRule rule : {FinishingRule::kBookletFold, FinishingRule::kBookletSheet, FinishingRule::kBookletPages,
                             FinishingRule::kBookletColour, FinishingRule::kBookletOrder,
                             FinishingRule::kBookletStaple}) {
    // &= doesn't short-circuit, so the remaining rules still run and add their layers after one
    // has failed, and the failure is kept in the result.
    result &= Apply(rule, s, language, layers);
  }
  return result;
}

}  // namespace

// Appends to the list without clearing it, so the caller supplies an empty one for a fresh
// preview. A false return can leave behind layers from rules that had already run. An unknown page
// layout returns false before anything is added.
bool BuildFinishingLayers(const FinishingPreviewState& s, FinishingLanguage language, FinishingLayerList& layers) {
  bool group = false;
  switch (s.pageLayout) {
    case 0: group = NormalGroup(s, language, layers); break;
    case 1: group = PosterGroup(s, language, layers); break;
    case 2: group = BookletGroup(s, language, layers); break;
    default: return false;
  }
  // The closing rules are common to all three layouts and are run only if the group succeeded.
  if (!group) return false;
  bool result = true;
  for (FinishingRule rule : {FinishingRule::kRotation, FinishingRule::kCollate, FinishingRule::kCovers,
                             FinishingRule::kOverlays, FinishingRule::kMixedSize, FinishingRule::kFold}) {
    result = Apply(rule, s, language, layers);
  }
  return result;
}

}  // namespace sheetui
