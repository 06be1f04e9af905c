/*
 * Checks the finishing layer rules and their constant table from two sides. Hand-worked jobs go
 * through BuildFinishingLayers, and the whole layer list is compared in order. Single rules go
 * through ComputeFinishingRuleRow over the combinations of the field values they know, and their
 * rows are collected per sub-table and held against its size. States start from Plain() and change
 * a few fields, so an expected list shows the effect of those fields alone. The remaining tests
 * pin the sub-tables' sizes, empty rows and sample records, so a shifted row shows up even where
 * no job draws it.
 */
#include "ui/paper/finishing_layers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace sheetui {
namespace {

using Layers = std::vector<FinishingLayerRecord>;
using Outcome = FinishingRuleRow::Outcome;

// Neither flag set: the rules then take the branches that are neither QWL nor PostScript. The
// initialisers are positional, qwl first and postScript second, so reordering the struct's fields
// would silently swap kPs and kQwl.
constexpr FinishingLanguage kPcl{false, false};
constexpr FinishingLanguage kPs{false, true};
constexpr FinishingLanguage kQwl{true, false};

// A plain job: one portrait page a sheet in colour, simplex, nothing else
// (the values ComputeFinishingPreviewState gives a model without finishing
// settings, apart from the 32 pages a sheet of a missing "MultipleUp").
FinishingPreviewState Plain() {
  // Orientation, duplex and page count start at 1 here, where 1 stands for portrait, simplex and
  // one page. Tests that change pagesPerSheet to 2 must change imageOrder too, because two pages a
  // sheet know only the orders 1 and 2 and would fail on the 6 set below.
  FinishingPreviewState s;
  s.orientation = 1;
  s.sheetOrientation = 1;
  s.duplex = 1;
  s.pagesPerSheet = 1;
  s.imageOrder = 6;
  s.bindEdge = 0;
  s.bannerSheet = 0;
  return s;
}

// The layers every plain job ends with: rotation row 0 and collation row 0.
const FinishingLayerRecord kRotationPortrait{24157, 2, 0, 2};
// Usable only where collate stays 0, just as the rotation record above fits only portrait with
// imageRotation 0. Cases that change these fields spell out their own record, such as 24161 for
// landscape: rotation row 1 * 4 + 0 = 4, four ids after 24157.
const FinishingLayerRecord kCollateOff{24165, 2, 32, 2};

// Starts from an empty list because BuildFinishingLayers appends without clearing. The returned
// list is therefore the output of one build, including the layers added before a failure. Pass
// `result` when the answer matters; a null pointer drops it.
Layers Build(const FinishingPreviewState& s, FinishingLanguage language, bool* result = nullptr) {
  Layers layers;
  const bool built = BuildFinishingLayers(s, language, layers);
  if (result) *result = built;
  return layers;
}

// Layer lists worked out by hand from the layer rules and their table.
struct ListCase {
  // The name is printed when a comparison fails, since the cases share one loop. The edit is
  // applied to a fresh Plain() state, so a case lists only the fields in which it differs.
  const char* name;
  std::function<void(FinishingPreviewState&)> edit;
  FinishingLanguage language;
  Layers expected;
};

// The comparison covers the order of the layers as well as id, position and kind, so swapping two
// rules in the build breaks these cases even if the same bitmaps are drawn. Within a list the page
// layout group's layers come first and the overlay layers last.
TEST(FinishingLayersTest, TheLayersOfTypicalJobsAreThoseOfTheTable) {
  const std::vector<ListCase> cases = {
      {"simplex colour", [](FinishingPreviewState&) {}, kPcl,
       {{23301, 95, 15, 1}, {23303, 104, 24, 2}, {23427, 104, 24, 1}, kRotationPortrait, kCollateOff}},
      {"monochrome landscape long-edge duplex, top-left staple, collated",
       [](FinishingPreviewState& s) {
         // Monochrome removes both colour layers, the front one and the back one. What remains is
         // paper 23302, page 23305, back side 23507, duplex mark 23798 and staple 23806, then
         // landscape rotation 24161 and collation 24166.
         s.monochrome = 1;
         s.orientation = 2;
         s.sheetOrientation = 2;
         s.duplex = 2;
         s.stapleMark = 2;
         s.collate = 1;
       },
       kPcl,
       {{23302, 87, 27, 1},
        {23305, 96, 36, 2},
        {23507, 79, 72, 1},
        {23798, 79, 88, 2},
        {23806, 89, 29, 3},
        {24161, 2, 0, 2},
        {24166, 2, 32, 2}}},
      {"nine pages short-edge duplex in colour",
       [](FinishingPreviewState& s) {
         // Nine pages have bitmaps with ids of their own. The colour 26213 is row 40 of the
         // kColourN sub-table and the back colour 26265 is row 128 of kBackColour9, the same
         // records that the sample-row test below pins. The order 3 is needed because more than
         // two pages a sheet know the orders from 3 up.
         s.pagesPerSheet = 9;
         s.imageOrder = 3;
         s.duplex = 3;
       },
       kPcl,
       {{23301, 95, 15, 1},
        {26181, 104, 24, 2},
        {26213, 96, 36, 1},
        {26237, 87, 88, 1},
        {26265, 96, 93, 1},
        {23800, 87, 104, 2},
        kRotationPortrait,
        kCollateOff}},
      {"poster 1x3: the normal layers and a strip",
       [](FinishingPreviewState& s) {
         // The grid packs two numbers in one value: 0x0103 holds 1 in the high byte and 3 in the
         // low byte. A strip is drawn on top of the normal layers, and although posterCropMarks is
         // set, the expected list holds no crop layer for it.
         s.pageLayout = 1;
         s.posterGrid = 0x0103;
         s.posterCropMarks = 1;
       },
       kPcl,
       {{23301, 95, 15, 1},
        {23303, 104, 24, 2},
        {23427, 104, 24, 1},
        {24022, 93, 14, 2},
        kRotationPortrait,
        kCollateOff}},
      {"poster 1x4 in landscape",
       [](FinishingPreviewState& s) {
         // Both orientation fields change together: the paper rule reads sheetOrientation, while
         // the strip and rotation rules read orientation. Changing one alone would mix portrait
         // and landscape bitmaps in one picture.
         s.pageLayout = 1;
         s.posterGrid = 0x0104;
         s.orientation = 2;
         s.sheetOrientation = 2;
       },
       kPcl,
       {{23302, 87, 27, 1},
        {23305, 96, 36, 2},
        {23429, 96, 36, 1},
        {24025, 86, 28, 2},
        {24161, 2, 0, 2},
        kCollateOff}},
      {"poster 2x2 with crop marks",
       [](FinishingPreviewState& s) {
         // A grid that is not a strip replaces the normal layers: no paper, page or colour bitmap
         // precedes the poster 24008. The crop rule adds its own layer 24027, one pixel further
         // right and down.
         s.pageLayout = 1;
         s.posterGrid = 0x0202;
         s.posterCropMarks = 1;
       },
       kPcl, {{24008, 93, 14, 2}, {24027, 94, 15, 2}, kRotationPortrait, kCollateOff}},
      {"booklet without QWL, folded and stapled",
       [](FinishingPreviewState& s) {
         // Bitmap 23838 occurs twice at different positions, first below the sheet and then on top
         // as the last booklet layer. The pages rule adds nothing here because its row is one of
         // the empty rows 0, 2, 4 and 6 of kBookletPages.
         s.pageLayout = 2;
         s.divide = 1;
         s.bookletFold = 1;
       },
       kPcl,
       {{23838, 133, 65, 1},
        {23842, 100, 13, 2},
        {23958, 104, 22, 1},
        {23838, 98, 36, 1},
        kRotationPortrait,
        kCollateOff}},
      {"booklet without QWL, pages turned: an odd pages row",
       [](FinishingPreviewState& s) {
         // With divide and bookletFold left at 0, neither 23838 layer appears. The rotation moves
         // the pages rule to a row with a bitmap, 23850, and also changes the overlay: portrait
         // with rotation 3 is rotation row 3, id 24160.
         s.pageLayout = 2;
         s.imageRotation = 3;
       },
       kPcl, {{23842, 100, 13, 2}, {23850, 104, 22, 1}, {23959, 104, 56, 1}, {24160, 2, 0, 2}, kCollateOff}},
      {"QWL booklet of 2: sheet, pages and colour shifted, then in place",
       [](FinishingPreviewState& s) {
         // Sheet, pages and colour are drawn shifted first, so the copies in place cover them and
         // look like the nearer sheet. The shift here is (114 - 85, 64 - 29) = (29, 35), which is
         // index 2 of kBookletShiftX and kBookletShiftY. The order layer 23878 is drawn once, in
         // place.
         s.pageLayout = 2;
         s.divide = 1;
         s.pagesPerSheet = 2;
         s.imageOrder = 1;
       },
       kQwl,
       {{23848, 114, 64, 2},
        {23854, 114, 64, 1},
        {23966, 114, 64, 1},
        {23848, 85, 29, 2},
        {23854, 85, 29, 1},
        {23966, 85, 29, 1},
        {23878, 85, 29, 1},
        kRotationPortrait,
        kCollateOff}},
      {"QWL booklet of 4",
       [](FinishingPreviewState& s) {
         // Four pages give another shift: (135 - 100, 42 - 13) = (35, 29), index 0 of the shift
         // arrays. The three shifted layers keep the ids of the layers in place and differ from
         // them only by this offset.
         s.pageLayout = 2;
         s.divide = 1;
         s.pagesPerSheet = 4;
         s.imageOrder = 3;
       },
       kQwl,
       {{23846, 135, 42, 2},
        {23862, 135, 42, 1},
        {23974, 135, 42, 1},
        {23846, 100, 13, 2},
        {23862, 100, 13, 1},
        {23974, 100, 13, 1},
        {23894, 100, 13, 1},
        kRotationPortrait,
        kCollateOff}},
      {"QWL booklet of 8",
       [](FinishingPreviewState& s) {
         // Eight pages with divide 2 use the shift (29, 35) again, as the booklet of 2 does, and
         // even the same sheet bitmap 23848. Pages, colour and order come from other rows, so only
         // those ids differ from that case.
         s.pageLayout = 2;
         s.divide = 2;
         s.pagesPerSheet = 8;
         s.imageOrder = 3;
       },
       kQwl,
       {{23848, 114, 64, 2},
        {23870, 114, 64, 1},
        {23982, 114, 64, 1},
        {23848, 85, 29, 2},
        {23870, 85, 29, 1},
        {23982, 85, 29, 1},
        {23926, 85, 29, 1},
        kRotationPortrait,
        kCollateOff}},
      {"covers, inserts and banner under PCL (printed front cover)",
       [](FinishingPreviewState& s) {
         // Seven fields meet in a single cover layer: the rule folds them into one row number
         // rather than adding a bitmap per option. Outside PostScript, frontCoverSides decides
         // whether the front cover is printed, and 3 counts as printed here.
         s.ohpInsert = 1;
         s.ohpInsertPrint = 1;
         s.separators = 1;
         s.backCover = 1;
         s.frontCover = 1;
         s.frontCoverSides = 3;
         s.bannerSheet = 1;
       },
       kPcl,
       {{23301, 95, 15, 1},
        {23303, 104, 24, 2},
        {23427, 104, 24, 1},
        kRotationPortrait,
        kCollateOff,
        {24242, 2, 64, 1}}},
      {"the same under PostScript reads the PostScript field: a blank front cover",
       [](FinishingPreviewState& s) {
         // The edit matches the previous case field by field, so the changed id, 24244 instead of
         // 24242, comes from the language alone. frontCoverPrintedPS is left unset, and the value
         // 3 in frontCoverSides has no say.
         s.ohpInsert = 1;
         s.ohpInsertPrint = 1;
         s.separators = 1;
         s.backCover = 1;
         s.frontCover = 1;
         s.frontCoverSides = 3;
         s.bannerSheet = 1;
       },
       kPs,
       {{23301, 95, 15, 1},
        {23303, 104, 24, 2},
        {23427, 104, 24, 1},
        kRotationPortrait,
        kCollateOff,
        {24244, 2, 64, 1}}},
      {"watermark, header/footer and form overlay; mixed-size staple; Z-fold bound right",
       [](FinishingPreviewState& s) {
         // The three overlay flags merge into one layer, 24173. Staple mark 9 serves two rules: it
         // draws the staple 23806 in the normal group and also triggers the mixed-size layer
         // 24245, although mixedSize itself is not set. The fold layer 24248 comes last, as its
         // rule does.
         s.watermark = 1;
         s.headerFooter = 1;
         s.formOverlay = 1;
         s.stapleMark = 9;
         s.foldMark = 1;
         s.zFoldRightBind = 1;
       },
       kPcl,
       {{23301, 95, 15, 1},
        {23303, 104, 24, 2},
        {23427, 104, 24, 1},
        {23806, 97, 17, 3},
        kRotationPortrait,
        kCollateOff,
        {24173, 2, 96, 2},
        {24245, 36, 0, 2},
        {24248, 36, 32, 2}}},
  };
  for (const ListCase& c : cases) {
    FinishingPreviewState s = Plain();
    c.edit(s);
    // Starts as the opposite of the expected answer, so the check below passes only if the build's
    // own answer reached this variable.
    bool result = false;
    EXPECT_EQ(Build(s, c.language, &result), c.expected) << c.name;
    EXPECT_TRUE(result) << c.name;
  }
}

// Compares whole records, not just ids, because bitmaps are shared between sub-tables: 23438 is
// both row 7 of kColourN and row 15 of kBackColourN. Empty rows are skipped so that a zero record
// could not count as a match.
bool HasIdIn(const Layers& layers, FinishingSubTable table) {
  for (const FinishingLayerRecord& layer : layers) {
    for (const FinishingLayerRecord& row : GetFinishingSubTable(table)) {
      if (row.id != 0 && row == layer) return true;
    }
  }
  return false;
}

// Each page count is built twice from the same state, first as simplex in colour and then as
// monochrome duplex. The second build must also contain a back side; without that check the
// absence of colour could be met by a build that drew nothing.
TEST(FinishingLayersTest, SimplexDrawsNoBackSideAndMonochromeNoColour) {
  for (int n : {1, 2, 4, 8, 9, 16, 32}) {
    FinishingPreviewState s = Plain();
    s.pagesPerSheet = static_cast<int16_t>(n);
    // The order has to suit the page count: two pages a sheet know 1 and 2, the other counts 3 to
    // 6. An unsuitable order would make rules fail and leave out layers for the wrong reason.
    s.imageOrder = n == 2 ? 1 : 3;
    const Layers simplex = Build(s, kPcl);
    for (FinishingSubTable t : {FinishingSubTable::kBack1, FinishingSubTable::kBackN, FinishingSubTable::kBack9,
                                FinishingSubTable::kBackColour1, FinishingSubTable::kBackColourN,
                                FinishingSubTable::kBackColour9, FinishingSubTable::kDuplexMark}) {
      EXPECT_FALSE(HasIdIn(simplex, t)) << n << " " << FinishingSubTableName(t);
    }
    s.duplex = 2;
    s.monochrome = 1;
    const Layers mono = Build(s, kPcl);
    // The back side has three sub-tables chosen by page count: one for a single page, one for nine
    // pages, and a shared one for 2, 4, 8, 16 and 32.
    EXPECT_TRUE(HasIdIn(mono, n == 1 ? FinishingSubTable::kBack1
                              : n == 9 ? FinishingSubTable::kBack9
                                       : FinishingSubTable::kBackN))
        << n;
    for (FinishingSubTable t : {FinishingSubTable::kColour1, FinishingSubTable::kColourN,
                                FinishingSubTable::kBackColour1, FinishingSubTable::kBackColourN,
                                FinishingSubTable::kBackColour9}) {
      EXPECT_FALSE(HasIdIn(mono, t)) << n << " " << FinishingSubTableName(t);
    }
  }
  // A monochrome QWL booklet has neither colour layer.
  FinishingPreviewState booklet = Plain();
  // QWL with two pages a sheet would draw the colour twice, shifted and in place, so this state
  // covers both colour rules at once.
  booklet.pageLayout = 2;
  booklet.divide = 1;
  booklet.pagesPerSheet = 2;
  booklet.imageOrder = 1;
  booklet.monochrome = 1;
  EXPECT_FALSE(HasIdIn(Build(booklet, kQwl), FinishingSubTable::kBookletColour));
}

// What a failure costs depends on where the rule stands. In the normal group and among the
// overlays only the last rule's answer counts, while a failing group also suppresses the overlays.
// The cases take one bad value for each of these positions and check both the answer and the
// layers that stay.
TEST(FinishingLayersTest, AValueOutsideADigitsListAddsNoLayerAndKeepsTheOnesBefore) {
  // Serves as the expected list wherever the failing rule would have added nothing to a plain job
  // anyway, so the comparison shows that the other layers are untouched.
  const Layers plain = Build(Plain(), kPcl);
  struct Case {
    const char* name;
    std::function<void(FinishingPreviewState&)> edit;
    bool result;
    Layers expected;
  };
  const std::vector<Case> cases = {
      // The three duplex rules fail; the group answers the punch rule's
      // success, so the overlays follow.
      {"duplex 4", [](FinishingPreviewState& s) { s.duplex = 4; }, true, plain},
      {"page layout 3", [](FinishingPreviewState& s) { s.pageLayout = 3; }, false, {}},
      // The punch rule is the group's last: its failure ends the build before
      // the overlays.
      {"punch mark 6",
       [](FinishingPreviewState& s) { s.punchMark = 6; },
       false,
       {{23301, 95, 15, 1}, {23303, 104, 24, 2}, {23427, 104, 24, 1}}},
      // The staple rule is not the last: its failure is forgotten.
      {"staple mark 16", [](FinishingPreviewState& s) { s.stapleMark = 16; }, true, plain},
      // The fold rule is the last overlay rule: the build answers false with
      // every layer drawn.
      {"fold mark 7", [](FinishingPreviewState& s) { s.foldMark = 7; }, false, plain},
      // A failing overlay that is not the last.
      {"banner sheet 3", [](FinishingPreviewState& s) { s.bannerSheet = 3; }, true, plain},
      // A booklet's rules are all needed: a binding edge of 2 fails the
      // sheet, pages and colour, so there are no overlays.
      {"booklet bind edge 2",
       [](FinishingPreviewState& s) {
         s.pageLayout = 2;
         s.bindEdge = 2;
       },
       false,
       {}},
      // A poster grid of 5 x 5 fails the poster and its crop marks.
      {"poster grid 0x0505",
       [](FinishingPreviewState& s) {
         s.pageLayout = 1;
         s.posterGrid = 0x0505;
       },
       false,
       {}},
  };
  for (const Case& c : cases) {
    FinishingPreviewState s = Plain();
    c.edit(s);
    // Set to the opposite of the expected answer, since the cases here expect both true and false
    // and a fixed start value would match one of them by chance.
    bool result = !c.result;
    EXPECT_EQ(Build(s, kPcl, &result), c.expected) << c.name;
    EXPECT_EQ(result, c.result) << c.name;
  }
}

// Having no overlay is not a failure: the three flags at 0 lead to row 0, which the table keeps
// empty, so the rule succeeds without adding a layer.
TEST(FinishingLayersTest, NoWatermarkHeaderOrFormAddsNoOverlayLayer) {
  EXPECT_EQ(ComputeFinishingRuleRow(FinishingRule::kOverlays, Plain(), kPcl).row, 0u);
  EXPECT_FALSE(HasIdIn(Build(Plain(), kPcl), FinishingSubTable::kOverlays));
  FinishingPreviewState s = Plain();
  s.watermark = 1;
  EXPECT_TRUE(HasIdIn(Build(s, kPcl), FinishingSubTable::kOverlays));
}

// ---------------------------------------------------------------- every combination

// One state field and the values its digits know.
struct Axis {
  const char* name;
  // Left null for the "qwl" and "ps" axes, which change the language rather than the state.
  // ForEach must handle those two by name before calling this, because calling an empty
  // std::function throws.
  std::function<void(FinishingPreviewState&, int)> set;
  std::vector<int> values;
};

// The static vector is built once and not changed afterwards, so ForEach can keep pointers to its
// elements. "grid" and "posterGrid" write the same field; the second omits the strips 0x0103 and
// 0x0104, which the kPoster rule does not handle.
const std::vector<Axis>& Axes() {
  static const std::vector<Axis> axes = {
      {"orientation", [](FinishingPreviewState& s, int v) { s.orientation = static_cast<int16_t>(v); }, {1, 2}},
      {"nup", [](FinishingPreviewState& s, int v) { s.nupOrientation = static_cast<int16_t>(v); }, {0, 1, 2}},
      {"sheet", [](FinishingPreviewState& s, int v) { s.sheetOrientation = static_cast<int16_t>(v); }, {1, 2}},
      {"pages", [](FinishingPreviewState& s, int v) { s.pagesPerSheet = static_cast<int16_t>(v); },
       {1, 2, 4, 8, 9, 16, 32}},
      {"order", [](FinishingPreviewState& s, int v) { s.imageOrder = static_cast<int16_t>(v); }, {1, 2, 3, 4, 5, 6}},
      {"rotation", [](FinishingPreviewState& s, int v) { s.imageRotation = static_cast<uint8_t>(v); }, {0, 1, 2, 3}},
      {"duplex", [](FinishingPreviewState& s, int v) { s.duplex = static_cast<int16_t>(v); }, {1, 2, 3}},
      {"mono", [](FinishingPreviewState& s, int v) { s.monochrome = static_cast<int16_t>(v); }, {0, 1}},
      {"staple", [](FinishingPreviewState& s, int v) { s.stapleMark = static_cast<int16_t>(v); },
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"punch", [](FinishingPreviewState& s, int v) { s.punchMark = static_cast<int16_t>(v); }, {0, 1, 2, 3, 4, 5}},
      {"holes", [](FinishingPreviewState& s, int v) { s.punchHoles = static_cast<uint8_t>(v); }, {0, 1, 2}},
      {"bind", [](FinishingPreviewState& s, int v) { s.bindEdge = static_cast<int16_t>(v); }, {0, 1}},
      {"divide", [](FinishingPreviewState& s, int v) { s.divide = static_cast<uint8_t>(v); }, {0, 1, 2}},
      {"fold", [](FinishingPreviewState& s, int v) { s.bookletFold = v; }, {0, 1}},
      {"grid", [](FinishingPreviewState& s, int v) { s.posterGrid = static_cast<int16_t>(v); },
       {0x0102, 0x0103, 0x0104, 0x0202, 0x0303, 0x0404}},
      {"posterGrid", [](FinishingPreviewState& s, int v) { s.posterGrid = static_cast<int16_t>(v); },
       {0x0102, 0x0202, 0x0303, 0x0404}},
      {"crop", [](FinishingPreviewState& s, int v) { s.posterCropMarks = v; }, {0, 1}},
      {"collate", [](FinishingPreviewState& s, int v) { s.collate = v; }, {0, 1}},
      {"ohp", [](FinishingPreviewState& s, int v) { s.ohpInsert = v; }, {0, 1}},
      {"ohpPrint", [](FinishingPreviewState& s, int v) { s.ohpInsertPrint = static_cast<uint8_t>(v); }, {0, 1}},
      {"separators", [](FinishingPreviewState& s, int v) { s.separators = static_cast<int16_t>(v); }, {0, 1}},
      {"back", [](FinishingPreviewState& s, int v) { s.backCover = static_cast<int16_t>(v); }, {0, 1}},
      {"front", [](FinishingPreviewState& s, int v) { s.frontCover = static_cast<int16_t>(v); }, {0, 1}},
      {"sides", [](FinishingPreviewState& s, int v) { s.frontCoverSides = static_cast<int16_t>(v); }, {0, 1, 3}},
      {"printedPS", [](FinishingPreviewState& s, int v) { s.frontCoverPrintedPS = v; }, {0, 1}},
      {"banner", [](FinishingPreviewState& s, int v) { s.bannerSheet = static_cast<uint8_t>(v); }, {0, 1, 2}},
      {"hf", [](FinishingPreviewState& s, int v) { s.headerFooter = v; }, {0, 1}},
      {"wm", [](FinishingPreviewState& s, int v) { s.watermark = static_cast<uint8_t>(v); }, {0, 1}},
      {"form", [](FinishingPreviewState& s, int v) { s.formOverlay = static_cast<uint8_t>(v); }, {0, 1}},
      {"mixed", [](FinishingPreviewState& s, int v) { s.mixedSize = v; }, {0, 1}},
      {"foldMark", [](FinishingPreviewState& s, int v) { s.foldMark = static_cast<uint8_t>(v); }, {0, 1, 2, 3, 4, 5, 6}},
      {"zRight", [](FinishingPreviewState& s, int v) { s.zFoldRightBind = static_cast<uint8_t>(v); }, {0, 1}},
      {"outside", [](FinishingPreviewState& s, int v) { s.foldOutside = static_cast<uint8_t>(v); }, {0, 1}},
      {"qwl", nullptr, {0, 1}},
      {"ps", nullptr, {0, 1}},
  };
  return axes;
}

// Runs `visit` over every combination of the named axes' values (the
// image order only with the values its page count knows).
void ForEach(const std::vector<std::string>& names,
             const std::function<void(const FinishingPreviewState&, FinishingLanguage)>& visit) {
  std::vector<const Axis*> axes;
  for (const std::string& name : names) {
    for (const Axis& axis : Axes()) {
      if (name == axis.name) axes.push_back(&axis);
    }
  }
  // Catches a misspelt axis name, which would find no match and quietly shrink the enumeration. A
  // fatal assertion only leaves ForEach, not the calling test; the caller notices through its
  // count of visits, which then stays 0.
  ASSERT_EQ(axes.size(), names.size());
  // One recursion level per axis, with the first name as the outermost loop. State and language
  // are passed by value, so a value set in one branch cannot leak into the next. It is a
  // std::function because the lambda has to call itself.
  std::function<void(size_t, FinishingPreviewState, FinishingLanguage)> step =
      [&](size_t i, FinishingPreviewState s, FinishingLanguage language) {
        if (i == axes.size()) {
          const bool twoUp = s.pagesPerSheet == 2;
          // Orders are filtered here, at the leaf, because the axes are independent and "order"
          // may come before or after "pages". Pages and orders give 7 * 6 = 42 pairs, of which 2 +
          // 6 * 4 = 26 remain; the five geometry axes together make 2 * 3 * 4 * 26 = 624 visits.
          const bool orderKnown = twoUp ? (s.imageOrder == 1 || s.imageOrder == 2) : s.imageOrder >= 3;
          if (orderKnown) visit(s, language);
          return;
        }
        for (int v : axes[i]->values) {
          FinishingPreviewState next = s;
          FinishingLanguage lang = language;
          if (std::string(axes[i]->name) == "qwl") {
            lang.qwl = v != 0;
          } else if (std::string(axes[i]->name) == "ps") {
            lang.postScript = v != 0;
          } else {
            axes[i]->set(next, v);
          }
          step(i + 1, next, lang);
        }
      };
  // Fields that no named axis covers keep their plain values, and both language flags stay off
  // unless "qwl" or "ps" is named.
  FinishingPreviewState start = Plain();
  start.imageOrder = 3;
  step(0, start, kPcl);
}

// The axes must name the fields on which the rule's row depends. A field left out stays at its
// plain value, and the rows it would lead to go unchecked.
struct RuleAxes {
  FinishingRule rule;
  const char* name;
  std::vector<std::string> axes;
  std::vector<FinishingSubTable> tables;  // the sub-tables it may read
};

// Rows are built by arithmetic, so a wrong radix or a missing digit would read a neighbouring row
// or run past the sub-table. Trying the known values in combination shows that no digit fails,
// that the chosen sub-table is one the rule may use, and that the row lies inside it.
TEST(FinishingLayersTest, EveryRuleStaysInsideItsSubTableForEveryValidCombination) {
  const std::vector<std::string> geometry = {"orientation", "nup", "pages", "order", "rotation"};
  // Takes the list by value and returns the extended copy, so `geometry` stays as it is for the
  // entries that follow.
  auto with = [](std::vector<std::string> a, std::initializer_list<const char*> more) {
    for (const char* m : more) a.push_back(m);
    return a;
  };
  using T = FinishingSubTable;
  const std::vector<RuleAxes> rules = {
      {FinishingRule::kBasePaper, "BasePaper", {"sheet"}, {T::kBasePaper}},
      {FinishingRule::kPageImages, "PageImages", geometry,
       {T::kPageImages1, T::kPageImages2, T::kPageImages4_8_16, T::kPageImages9, T::kPageImages32}},
      {FinishingRule::kColour, "Colour", with(geometry, {"mono"}), {T::kColour1, T::kColourN}},
      {FinishingRule::kOrder32, "Order32", geometry, {T::kOrder32}},
      {FinishingRule::kDuplexBack, "DuplexBack", with(geometry, {"duplex", "sheet", "staple", "punch"}),
       {T::kBack1, T::kBackN, T::kBack9}},
      {FinishingRule::kDuplexBackColour, "DuplexBackColour",
       with(geometry, {"duplex", "sheet", "staple", "punch", "mono"}),
       {T::kBackColour1, T::kBackColourN, T::kBackColour9}},
      {FinishingRule::kDuplexMark, "DuplexMark", {"duplex", "sheet", "staple", "punch"}, {T::kDuplexMark}},
      {FinishingRule::kStaple, "Staple", {"staple", "sheet"}, {T::kStaple}},
      {FinishingRule::kPunch, "Punch", {"punch", "holes", "sheet"}, {T::kPunch}},
      {FinishingRule::kPoster, "Poster", {"orientation", "rotation", "pages", "mono", "nup", "posterGrid"},
       {T::kPoster}},
      {FinishingRule::kPosterCrop, "PosterCrop", {"orientation", "grid", "crop"}, {T::kPosterCrop}},
      {FinishingRule::kPosterStrip, "PosterStrip", {"orientation", "grid"}, {T::kPosterStrip}},
      {FinishingRule::kBookletAltSheet, "BookletAltSheet", with(geometry, {"bind", "divide", "qwl"}),
       {T::kBookletAltSheet, T::kBookletSheet}},
      {FinishingRule::kBookletShiftedPages, "BookletShiftedPages", with(geometry, {"bind", "divide", "qwl"}),
       {T::kBookletPages}},
      {FinishingRule::kBookletShiftedColour, "BookletShiftedColour",
       with(geometry, {"bind", "divide", "qwl", "mono"}), {T::kBookletColour}},
      {FinishingRule::kBookletFold, "BookletFold", with(geometry, {"bind", "divide", "fold"}), {T::kBookletFold}},
      {FinishingRule::kBookletSheet, "BookletSheet", with(geometry, {"bind", "qwl"}), {T::kBookletSheet}},
      {FinishingRule::kBookletPages, "BookletPages", with(geometry, {"bind", "qwl"}), {T::kBookletPages}},
      {FinishingRule::kBookletColour, "BookletColour", with(geometry, {"bind", "qwl", "mono"}), {T::kBookletColour}},
      {FinishingRule::kBookletOrder, "BookletOrder", with(geometry, {"bind", "qwl"}),
       {T::kBookletOrder2, T::kBookletOrder4, T::kBookletOrder8}},
      {FinishingRule::kBookletStaple, "BookletStaple", with(geometry, {"bind", "fold"}), {T::kBookletStaple}},
      {FinishingRule::kRotation, "Rotation", {"orientation", "rotation"}, {T::kRotation}},
      {FinishingRule::kCollate, "Collate", {"collate"}, {T::kCollate}},
      {FinishingRule::kCovers, "Covers", {"ohp", "ohpPrint", "separators", "back", "front", "sides", "printedPS",
                                          "banner", "ps"},
       {T::kCovers}},
      {FinishingRule::kOverlays, "Overlays", {"hf", "wm", "form"}, {T::kOverlays}},
      {FinishingRule::kMixedSize, "MixedSize", {"orientation", "mixed", "staple", "punch", "foldMark"},
       {T::kMixedSize}},
      {FinishingRule::kFold, "Fold", {"foldMark", "zRight", "outside"}, {T::kFold}},
  };
  // Collected across rules, because several rules can read one sub-table: the pages in place and
  // the shifted pages both use kBookletPages.
  std::map<T, std::set<uint32_t>> reached;
  for (const RuleAxes& r : rules) {
    size_t visited = 0;
    ForEach(r.axes, [&](const FinishingPreviewState& s, FinishingLanguage language) {
      ++visited;
      const FinishingRuleRow row = ComputeFinishingRuleRow(r.rule, s, language);
      // An assertion in this lambda ends only the current visit, and the enumeration goes on with
      // the next combination. A skipped rule is a valid answer and leaves at the following line,
      // since its table and row carry no meaning.
      ASSERT_NE(row.outcome, Outcome::kFailed) << r.name;
      if (row.outcome != Outcome::kRow) return;
      ASSERT_NE(std::find(r.tables.begin(), r.tables.end(), row.table), r.tables.end()) << r.name;
      ASSERT_LT(row.row, GetFinishingSubTable(row.table).size()) << r.name << " " << FinishingSubTableName(row.table);
      reached[row.table].insert(row.row);
    });
    EXPECT_GT(visited, 0u) << r.name;
  }
  // Nine pages a sheet reach exactly rows 48-63 and 128-143 of their back
  // sides.
  std::set<uint32_t> nine;
  for (uint32_t r = 48; r < 64; ++r) nine.insert(r);
  for (uint32_t r = 128; r < 144; ++r) nine.insert(r);
  // Set equality works both ways: each of these 32 rows is reached and none of the other 112 is.
  // Those 112 are rows without a bitmap, so reaching one would lose the back side without any
  // failure.
  EXPECT_EQ(reached[T::kBack9], nine);
  EXPECT_EQ(reached[T::kBackColour9], nine);
  // Every row of the fold and cover tables is reached.
  EXPECT_EQ(reached[T::kFold].size(), 9u);
  // The rows were already checked to be below the sub-table's size, so 72 distinct rows out of 72
  // mean full coverage. That includes row 0, the empty row for a job without covers.
  EXPECT_EQ(reached[T::kCovers].size(), 72u);
}

// The empty rows are part of the contract: a combination leading to one succeeds without a layer.
// Listing their exact positions reveals a row that was lost, added or moved, which a size check
// alone would miss.
TEST(FinishingLayersTest, TheSubTablesHaveTheirSizesAndEmptyRows) {
  struct Size {
    FinishingSubTable table;
    size_t rows;
    std::vector<size_t> empty;
  };
  using T = FinishingSubTable;
  // Gives 144 - 32 = 112 empty rows, the complement of the two ranges that nine pages a sheet
  // reach.
  std::vector<size_t> back9Empty;
  for (size_t r = 0; r < 144; ++r) {
    if (!((r >= 48 && r < 64) || (r >= 128 && r < 144))) back9Empty.push_back(r);
  }
  std::vector<size_t> backColour9Empty = back9Empty;
  // Eight further rows inside the two filled ranges have no back colour, leaving 32 - 8 = 24
  // bitmaps. They are appended out of order, so the sort is needed: the comparison below expects
  // ascending positions, with 51 before 64.
  for (size_t r : {51, 54, 57, 60, 129, 132, 138, 143}) backColour9Empty.push_back(r);
  std::sort(backColour9Empty.begin(), backColour9Empty.end());
  const std::vector<Size> sizes = {
      {T::kBasePaper, 2, {}},
      {T::kPageImages1, 4, {}},
      {T::kPageImages2, 16, {}},
      {T::kPageImages4_8_16, 96, {}},
      {T::kPageImages9, 32, {}},
      {T::kPageImages32, 8, {}},
      {T::kColour1, 4, {}},
      {T::kColourN, 48, {}},
      {T::kOrder32, 32, {}},
      {T::kBack1, 16, {}},
      {T::kBackN, 160, {}},
      {T::kBack9, 144, back9Empty},
      {T::kBackColour1, 16, {5, 6, 9, 10}},
      {T::kBackColourN, 160, {1,  4,  11, 14, 19, 22, 25, 28, 33,  36,  43,  46,  51,  54,  57,  60,  65,  68,
                              75, 78, 82, 87, 89, 92, 97, 100, 106, 111, 114, 119, 121, 124, 129, 132, 138, 143}},
      {T::kBackColour9, 144, backColour9Empty},
      {T::kDuplexMark, 8, {}},
      {T::kStaple, 26, {19, 20, 23, 24}},
      {T::kPunch, 24, {}},
      {T::kBookletAltSheet, 4, {}},
      {T::kBookletFold, 4, {}},
      {T::kBookletSheet, 8, {}},
      {T::kBookletPages, 32, {0, 2, 4, 6}},
      {T::kBookletColour, 32, {}},
      {T::kBookletOrder2, 16, {}},
      {T::kBookletOrder4, 32, {}},
      {T::kBookletOrder8, 32, {}},
      {T::kBookletStaple, 4, {}},
      {T::kPoster, 32, {}},
      {T::kPosterStrip, 4, {}},
      {T::kPosterCrop, 8, {}},
      {T::kRotation, 8, {}},
      {T::kCollate, 2, {}},
      {T::kCovers, 72, {0}},
      {T::kOverlays, 8, {0}},
      {T::kMixedSize, 2, {}},
      {T::kFold, 9, {}},
  };
  // kCount is the last enumerator and so equals the number of sub-tables. Adding a sub-table
  // without an entry here stops the test at this point.
  ASSERT_EQ(sizes.size(), static_cast<size_t>(FinishingSubTable::kCount));
  size_t total = 0;
  for (const Size& size : sizes) {
    const auto rows = GetFinishingSubTable(size.table);
    const char* name = FinishingSubTableName(size.table);
    EXPECT_EQ(rows.size(), size.rows) << name;
    std::vector<size_t> empty;
    for (size_t r = 0; r < rows.size(); ++r) {
      if (rows[r].id == 0) {
        empty.push_back(r);
        // An empty row must be zero in each field, not just in its id, so no leftover position or
        // kind hides in a row that is not drawn.
        EXPECT_EQ(rows[r], FinishingLayerRecord{}) << name << " " << r;
      } else {
        EXPECT_TRUE(rows[r].kind >= 1 && rows[r].kind <= 3) << name << " " << r;
      }
    }
    EXPECT_EQ(empty, size.empty) << name;
    total += rows.size();
  }
  // The whole table must be as long as its parts together, 1249 rows for the sizes above, so there
  // is no stray row between or after the sub-tables.
  EXPECT_EQ(FinishingLayerTable().size(), total);
  EXPECT_TRUE(GetFinishingSubTable(FinishingSubTable::kCount).empty());
}

// The rows the Part's examples give for the three tables whose other
// positions belong with the bitmaps.
TEST(FinishingLayersTest, TheColourTablesHoldTheirGivenRows) {
  using T = FinishingSubTable;
  // The ids form two runs: rows 0 to 39 go from 23431 to 23470 and rows 40 to 47 from 26213 to
  // 26220. Checking both ends of each run catches a row inserted or dropped in between.
  const auto colourN = GetFinishingSubTable(T::kColourN);
  EXPECT_EQ(colourN[0], (FinishingLayerRecord{23431, 96, 36, 1}));
  EXPECT_EQ(colourN[1], (FinishingLayerRecord{23432, 96, 90, 1}));
  EXPECT_EQ(colourN[4], (FinishingLayerRecord{23435, 104, 24, 1}));
  EXPECT_EQ(colourN[7], (FinishingLayerRecord{23438, 158, 24, 1}));
  EXPECT_EQ(colourN[39].id, 23470);
  EXPECT_EQ(colourN[40].id, 26213);
  EXPECT_EQ(colourN[47].id, 26220);
  // Ids run on across empty rows without a gap. Rows 1 and 4 are empty, so row 8 is the seventh
  // bitmap: 23683 + 6 = 23689. Rows 10 and 15 break the run by reusing two front-side colour
  // bitmaps, which is why the loop below exempts 23437 and 23438.
  const auto backColourN = GetFinishingSubTable(T::kBackColourN);
  EXPECT_EQ(backColourN[0], (FinishingLayerRecord{23683, 88, 77, 1}));
  EXPECT_EQ(backColourN[8], (FinishingLayerRecord{23689, 145, 16, 1}));
  EXPECT_EQ(backColourN[10].id, 23437);
  EXPECT_EQ(backColourN[15].id, 23438);
  for (const FinishingLayerRecord& row : backColourN) {
    if (row.id == 0 || row.id == 23437 || row.id == 23438) continue;
    EXPECT_TRUE(row.id >= 23683 && row.id <= 23795) << row.id;
  }
  // The numbering skips empty rows here as well. Rows 48 to 63 hold 16 - 4 = 12 bitmaps, so row
  // 128 starts at 26253 + 12 = 26265. Between rows 128 and 142 the rows 129, 132 and 138 are
  // empty, which gives 26265 + 14 - 3 = 26276.
  const auto backColour9 = GetFinishingSubTable(T::kBackColour9);
  EXPECT_EQ(backColour9[48], (FinishingLayerRecord{26253, 145, 16, 1}));
  EXPECT_EQ(backColour9[128], (FinishingLayerRecord{26265, 96, 93, 1}));
  EXPECT_EQ(backColour9[142].id, 26276);
}

TEST(FinishingLayersTest, TheFirstDigitIsTheMostSignificant) {
  // Rotation: Orient (radix 2) then ImageRotation (radix 4): landscape with
  // rotation 1 is row 1 * 4 + 1 = 5, not 1 * 2 + 1.
  FinishingPreviewState s = Plain();
  // Both digits are nonzero and the radixes differ, so the two possible digit orders give
  // different rows, 5 and 3. With equal radixes or a zero digit a swap could go unnoticed.
  s.orientation = 2;
  s.imageRotation = 1;
  const FinishingRuleRow row = ComputeFinishingRuleRow(FinishingRule::kRotation, s, kPcl);
  EXPECT_EQ(row.row, 5u);
  // Staple: a (radix 13) then SheetO: mark 15 on a landscape sheet is row
  // 12 * 2 + 1.
  s.stapleMark = 15;
  // The staple rule reads the sheet's orientation, not the page's, so the landscape set above does
  // not count for it and this field has to be set as well. Mark 15 becomes digit 12, and 12 * 2 +
  // 1 = 25 is the last of the sub-table's 26 rows.
  s.sheetOrientation = 2;
  EXPECT_EQ(ComputeFinishingRuleRow(FinishingRule::kStaple, s, kPcl).row, 25u);
}

}  // namespace
}  // namespace sheetui
