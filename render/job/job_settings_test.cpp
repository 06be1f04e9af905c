// The job settings and the layout derived from settings by DDM id, on a
// PDEV whose model answers a test's values (the default image answers the
// rest), and the first-page preparation of the job output.
#include "render/job/job_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "render/entry/render_pdev.h"
#include "render/job/job_controller.h"
#include "render/pclxl/color_engine.h"
#include "render/testing/ddm_pdev_fixture.h"

namespace {

using render::JobSettings;
using render::PageLayoutState;

// The model's DDM values are edited in place, so a value set early in a test still holds for its
// later derivations. settings_ and layout_ persist in the same way: a field that a derivation
// leaves alone keeps what the previous call put there. Some tests build on this, others assign a
// new record or call DeriveBoth to rule it out.
class JobSettingsTest : public render::testing::DdmPdevTest {
 protected:
  JobSettingsTest() {
    // The job block has to be there for the collation rules: with a null one the derivation does
    // not ask for the pair 8206 and 1344.
    Pdev()->JobBlock = &jobBlock_;
    // A plain job: one-sided, one page per side, monochrome, portrait,
    // unzoomed, in order, one collated copy.
    Model().values = {{7, 1},    {12, 1},  {16, 1},   {18, 1},   {263, 100}, {264, 0},   {267, 0},
                      {270, 1},  {294, 0}, {295, 1},  {321, 0},  {332, 0},   {437, 0},   {1281, 0},
                      {1312, 0}, {1313, 0}, {1293, 0}, {1294, 0}, {8206, 0},  {1344, 0}};
    // As the PDEV's set-up leaves it: no application overrides.
    render::InitAppEscapeState(Pdev());
  }
  ~JobSettingsTest() override {
    // PrepareJobOutput puts copies of the job data into these blobs, and they have to be freed
    // while the PDEV still exists, before the base fixture is torn down.
    render::FreeEscapeBlobs(Pdev()->JobResources.EscapeBlobs);
    // The pointer is taken out of the owner before the object goes, so nothing torn down later can
    // reach a deleted receiver.
    Pdev()->Owner->JobDataReceiver = nullptr;
    delete receiver_;
  }

  // The version given here is the lowest one accepted. The accepted range runs to 0x02010000
  // inclusive, and its edges are tested with the values outside their lists.
  int Derive() { return render::DeriveJobSettings(&settings_, Pdev(), 0x02000000); }
  // The layout is derived from settings_ as it stands, so Derive has to run first for the two to
  // belong together.
  int Layout() { return render::DeriveLayoutSettings(&layout_, Pdev(), settings_); }
  // Both derivations from fresh records, as the first page runs them.
  int DeriveBoth() {
    settings_ = JobSettings{};
    layout_ = PageLayoutState{};
    const int job = Derive();
    // A failed job derivation is returned at once, and layout_ then stays zeroed.
    return job != 0 ? job : Layout();
  }
  // The receiver is created at the first request. Until then the owner has none, a state that the
  // job type test and the PrepareJobOutput test both check before they call this.
  render::CJobDataReceiver& Receiver() {
    if (!receiver_) {
      receiver_ = new render::CJobDataReceiver();
      Pdev()->Owner->JobDataReceiver = receiver_;
    }
    return *receiver_;
  }

  JobSettings settings_{};
  PageLayoutState layout_{};
  render::RenderJobBlock6148 jobBlock_{};
  // Owned by the fixture and deleted in its destructor; the PDEV's owner only holds a pointer to
  // it.
  render::CJobDataReceiver* receiver_ = nullptr;
};

TEST_F(JobSettingsTest, APlainJobDerivesItsDefaults) {
  ASSERT_EQ(DeriveBoth(), 0);
  EXPECT_EQ(settings_.protocolVersion, 0x02000000u);
  EXPECT_EQ(settings_.colorMode, 1);
  EXPECT_EQ(settings_.duplexMode, 1);
  EXPECT_EQ(settings_.nupCount, 1);
  EXPECT_EQ(settings_.copies, 1);
  EXPECT_EQ(settings_.storeWholeJob, 0);
  EXPECT_EQ(settings_.perPagePaperSource, 1);
  EXPECT_EQ(settings_.trayPaperOn, 1);
  EXPECT_EQ(settings_.jobInfoCommentOn, 1);
  // 0xFFFF marks a header or footer slot with nothing in it, which keeps an empty slot apart from
  // one holding 0.
  for (WORD slot : settings_.headerFooterSlot) EXPECT_EQ(slot, 0xFFFF);
  EXPECT_EQ(layout_.zoomPercent, 100);
  // The scale has a finer unit than the percentage: 100 per cent corresponds to 10000.
  EXPECT_EQ(layout_.scaleX, 10000);
  EXPECT_EQ(layout_.nupColumns, 1);
  EXPECT_EQ(layout_.posterColumns, 1);
  EXPECT_EQ(layout_.duplexBinding, 0);
}

// A value outside its list fails the derivation it is read by.
TEST_F(JobSettingsTest, ValuesOutsideTheirListsFailTheDerivations) {
  // The two results are listed apart because a value may be read by one derivation only. Colour
  // mode 4 fails the job settings while the layout still succeeds, rotation 4 fails only the
  // layout, and 3 pages per side fails both.
  struct Case {
    const char* what;
    std::map<WORD, int32_t> values;
    int job;
    int layout;
  } cases[] = {
      {"3 pages per side", {{295, 3}}, -1, -1},
      {"sides 4", {{16, 4}}, -1, -1},
      {"colour mode 4", {{270, 4}}, -1, 0},
      {"page layout 3", {{321, 3}}, -1, 0},
      {"poster of 2 x 3 (the layout then has no tiles)", {{321, 1}, {296, 0x0203}}, -1, -1},
      {"booklet type 3", {{321, 2}, {446, 3}}, -1, 0},
      {"cover mode 3", {{332, 3}}, -1, 0},
      {"rotation 4", {{437, 4}}, 0, -1},
      {"edge 9", {{267, 9}}, 0, -1},
      {"output size 7", {{264, 7}}, 0, -1},
      {"orientation 3", {{7, 3}}, 0, -1},
      {"booklet binding 2", {{321, 2}, {446, 0}, {322, 2}}, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The whole map is kept, not just the changed values: ids that a case adds, such as 296 or
    // 446, have to disappear again, or they would reach the next case.
    std::map<WORD, int32_t> kept = Model().values;
    for (const auto& [id, value] : c.values) Model().values[id] = value;
    settings_ = JobSettings{};
    // The layout is derived even when this call fails, so it works on whatever the failed
    // derivation left in the settings. This is how the poster of 2 x 3 comes to fail twice.
    EXPECT_EQ(Derive(), c.job);
    EXPECT_EQ(Layout(), c.layout);
    Model().values = kept;
  }
  // Both edges of the version range: one below 0x02000000 and one above 0x02010000 fail, and the
  // upper edge itself passes.
  EXPECT_EQ(render::DeriveJobSettings(&settings_, Pdev(), 0x01FFFFFF), -1);
  EXPECT_EQ(render::DeriveJobSettings(&settings_, Pdev(), 0x02010001), -1);
  EXPECT_EQ(render::DeriveJobSettings(&settings_, Pdev(), 0x02010000), 0);
  EXPECT_EQ(render::DeriveJobSettings(nullptr, Pdev(), 0x02000000), -1);
  EXPECT_EQ(render::DeriveLayoutSettings(nullptr, Pdev(), settings_), -1);
}

TEST_F(JobSettingsTest, TheColourModeFollowsItsFallback) {
  // Only mode 3 depends on the fallback in DDM 1289: it becomes 2 without the fallback and 0 with
  // it. The case of mode 2 with the fallback on shows that the other modes are not diverted,
  // although the flag is still recorded.
  struct Case {
    int32_t mode;
    int32_t fallback;
    int32_t colorMode;
  } cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {3, 0, 2}, {3, 1, 0}, {2, 1, 2}};
  for (const Case& c : cases) {
    Model().values[270] = c.mode;
    Model().values[1289] = c.fallback;
    ASSERT_EQ(Derive(), 0);
    EXPECT_EQ(settings_.colorMode, c.colorMode) << c.mode << " with " << c.fallback;
    EXPECT_EQ(settings_.ddm1289Flag, c.fallback != 0 ? 1 : 0);
  }
}

TEST_F(JobSettingsTest, TheNupGridAndItsOrientation) {
  // The grid's product is the page count. Where it is not square, the sheet is turned: 2 pages
  // give 1 column by 2 rows, 8 give 2 by 4 and 32 give 4 by 8, while 4, 9 and 16 stay as they are.
  struct Case {
    int32_t nup;
    WORD columns;
    WORD rows;
    int32_t rotated;
  } cases[] = {{1, 1, 1, 0}, {2, 1, 2, 1}, {4, 2, 2, 0}, {8, 2, 4, 1}, {9, 3, 3, 0}, {16, 4, 4, 0}, {32, 4, 8, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nup);
    Model().values[295] = c.nup;
    ASSERT_EQ(DeriveBoth(), 0);
    EXPECT_EQ(settings_.nupCount, c.nup);
    EXPECT_EQ(layout_.nupCount, c.nup);
    EXPECT_EQ(layout_.nupColumns, c.columns);
    EXPECT_EQ(layout_.nupRows, c.rows);
    EXPECT_EQ(layout_.nupSheetRotated, c.rotated);
    EXPECT_EQ(layout_.nupLandscape, c.rotated) << "portrait pages";
    EXPECT_EQ(settings_.perPagePaperSource, c.nup == 1 ? 1 : 0) << "N-up keeps the first page's tray";
  }
  // Landscape pages two to a side: the sheet turned back to portrait. The
  // N-up orientation of its own (DDM 294) comes before the page's.
  struct Orientation {
    // A base of 0 follows the page's orientation, 1 stands for portrait and 2 for landscape. A
    // turned grid then inverts the result: 2-up with landscape pages gives 0, but with base 1 the
    // page's landscape is ignored and the turned portrait gives 1. 4-up is not turned, so base 2
    // stays landscape.
    int32_t nup, base, page, landscape;
  } orientations[] = {{2, 0, 2, 0}, {2, 0, 1, 1}, {4, 0, 2, 1}, {2, 1, 2, 1}, {4, 2, 1, 1}};
  for (const Orientation& o : orientations) {
    Model().values[295] = o.nup;
    Model().values[294] = o.base;
    Model().values[7] = o.page;
    ASSERT_EQ(DeriveBoth(), 0);
    EXPECT_EQ(layout_.nupLandscape, o.landscape) << o.nup << "-up, 294 " << o.base << ", orientation " << o.page;
  }
}

TEST_F(JobSettingsTest, ZoomLiesBetween25And400PerCentAndNupTakesItOff) {
  // DDM 1281 switches the zoom on; without it the percentage in 263 has no effect.
  Model().values[1281] = 1;
  // Both limits are inclusive, so 24 and 401 fail where 25 and 400 pass. With two pages per side a
  // zoom of 50 is dropped without an error and the percentage reads 100.
  struct Case {
    int32_t zoom;
    int32_t nup;
    int result;
    WORD percent;
  } cases[] = {{24, 1, -1, 0}, {25, 1, 0, 25}, {400, 1, 0, 400}, {401, 1, -1, 0}, {50, 2, 0, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    Model().values[263] = c.zoom;
    Model().values[295] = c.nup;
    ASSERT_EQ(DeriveBoth(), c.result);
    // After a failure the layout is only partly derived, so its fields are not compared.
    if (c.result != 0) continue;
    EXPECT_EQ(layout_.zoomPercent, c.percent);
    EXPECT_EQ(layout_.zoomOn, c.nup == 1 ? 1 : 0);
    if (c.nup == 1) {
      EXPECT_EQ(layout_.ddm1283Flag, 0) << "zoom leaves no scale flag";
    }
  }
  Model().values[1281] = 0;
  // 10 lies below the lower limit, so this would fail if the percentage were still checked.
  Model().values[263] = 10;
  ASSERT_EQ(DeriveBoth(), 0) << "without zoom its percentage is not read";
  EXPECT_EQ(layout_.zoomPercent, 100);
}

TEST_F(JobSettingsTest, JobTypeNamesAreComparedExactly) {
  // The comparison respects case and trailing spaces: both "fax" and "Fax " give type 0, the same
  // as an empty name. Type 0 is an answer and not an error.
  struct Case {
    const char* name;
    int32_t type;
  } cases[] = {{"SecurePrint", 1},   {"SamplePrint", 2},   {"SaveToMailBox", 3}, {"PrivateMailBox", 4},
               {"PublicMailBox", 5}, {"Fax", 6},           {"DelayedPrint", 7},  {"fax", 0},
               {"Fax ", 0},          {"", 0}};
  // This has to come before the first call of Receiver, since afterwards the owner has job
  // information.
  ASSERT_EQ(Derive(), 0);
  EXPECT_EQ(settings_.jobType, 0) << "no job information";
  for (const Case& c : cases) {
    ASSERT_TRUE(Receiver().JobInfo.SetString(17, c.name));
    ASSERT_EQ(Derive(), 0);
    EXPECT_EQ(settings_.jobType, c.type) << '"' << c.name << '"';
  }
}

TEST_F(JobSettingsTest, TheTransparencyMethodFollowsItsFeatureAndKeepsItsValueOtherwise) {
  // The numbers do not follow the option names: Type2 gives 3 and Type3 gives 2. An option that is
  // not recognised, including one in the wrong case, leaves the method as it was.
  struct Case {
    const char* option;
    WORD method;
  } cases[] = {{"Type1", 1}, {"Type2", 3}, {"Type3", 2}, {"Type4", 0}, {"Type5", 7}, {"type2", 7}};
  for (const Case& c : cases) {
    Model().current["TransparentProcessMethod"] = c.option;
    // 7 is not among the methods that the known options give, so finding it afterwards proves that
    // the field was not written.
    settings_.transparencyMethod = 7;
    ASSERT_EQ(Derive(), 0);
    EXPECT_EQ(settings_.transparencyMethod, c.method) << c.option;
  }
}

TEST_F(JobSettingsTest, ACombinedBookletFinishingMovesTheJobHeaderToTheEnd) {
  // DDM 321 set to 2 makes the job a booklet, and 446 chooses how it is divided into sets: with 1
  // the sheets per set come from 4364, with 2 from 323.
  Model().values[321] = 2;
  Model().values[446] = 1;
  Model().values[4364] = 5;
  // 1328 and 465 are set to disagree, so the result shows which of them the derivation has
  // followed.
  Model().values[1328] = 1;
  Model().values[465] = 0;
  ASSERT_EQ(Derive(), 0);
  EXPECT_EQ(settings_.booklet, 1);
  EXPECT_EQ(settings_.bookletSheetsPerSet, 5);
  EXPECT_EQ(settings_.comboBookletFinishing, 0) << "not without the QJCL capability";
  EXPECT_EQ(settings_.deferJobHeader, 0);

  // Only this capability is added between the two derivations, so it alone accounts for the change
  // from 0 to 1. With the finishing on, the header is deferred and paper size and tray are no
  // longer chosen page by page.
  Model().globals["*CapSupport_QJCL_BKTP:"] = "True";
  ASSERT_EQ(Derive(), 0);
  EXPECT_EQ(settings_.comboBookletFinishing, 1) << "DDM 1328";
  EXPECT_EQ(settings_.deferJobHeader, 1);
  EXPECT_EQ(settings_.perPagePaperSize, 0);
  EXPECT_EQ(settings_.perPagePaperSource, 0);

  // With the combined-finishing capability DDM 465 decides.
  Model().globals["*CapSupport_COMBO_BKLT_FINISHING:"] = "True";
  // The record still holds a 1 from the step before. Starting from a zeroed one keeps that value
  // from being taken for a result of this derivation.
  settings_ = JobSettings{};
  ASSERT_EQ(Derive(), 0);
  EXPECT_EQ(settings_.comboBookletFinishing, 0);
  Model().values[465] = 2;
  ASSERT_EQ(Derive(), 0);
  EXPECT_EQ(settings_.comboBookletFinishing, 1);
  // Only "True" counts.
  Model().globals["*CapSupport_QJCL_BKTP:"] = "True ";
  settings_ = JobSettings{};
  ASSERT_EQ(Derive(), 0);
  EXPECT_EQ(settings_.comboBookletFinishing, 0);
  Model().values[446] = 2;
  Model().values[323] = 3;
  ASSERT_EQ(Derive(), 0);
  EXPECT_EQ(settings_.bookletSheetsPerSet, 3) << "a manually divided booklet's sets";
}

TEST_F(JobSettingsTest, CreepIsClampedToItsFeatureAndAMarginOutsideItsRangeFails) {
  // A booklet with creep switched on by 1363, and with the margin in 1292 off at first so that the
  // cases below look at the size alone.
  Model().values[321] = 2;
  Model().values[446] = 0;
  Model().values[322] = 1;
  Model().values[1291] = 0;
  Model().values[1292] = 0;
  Model().values[1363] = 1;
  Model().featureAttributes["NormalPaperCreepSize/*MinValue:"] = {"0"};
  Model().featureAttributes["NormalPaperCreepSize/*MaxValue:"] = {"30"};
  Model().featureAttributes["ThickPaperCreepSize/*MinValue:"] = {"10"};
  Model().featureAttributes["ThickPaperCreepSize/*MaxValue:"] = {"40"};
  Model().featureAttributes["CreepSize/*MinValue:"] = {"0"};
  Model().featureAttributes["CreepSize/*MaxValue:"] = {"50"};
  struct Case {
    // Each class has its own limits. Class 1 raises 5 to its minimum of 10, class 2 lowers 80 to
    // its maximum of 50, class 0 ends at its maximum of 30, and class 3 has no creep.
    int32_t weight;
    WORD size;
  } cases[] = {{0, 30}, {1, 10}, {2, 50}, {3, 0}};
  // These three sizes lie outside the limits of their features on purpose, so that an unclamped
  // value would show.
  Model().values[4370] = 35;
  Model().values[4371] = 5;
  Model().values[481] = 80;
  for (const Case& c : cases) {
    Model().values[480] = c.weight;
    ASSERT_EQ(DeriveBoth(), 0) << c.weight;
    EXPECT_EQ(layout_.creepSize, c.size) << "paper weight class " << c.weight;
    EXPECT_EQ(layout_.bookletBinding, 2);
    EXPECT_EQ(layout_.duplexBinding, 0) << "a booklet has its own binding";
  }
  // The margin is checked, not clamped.
  Model().values[480] = 2;
  Model().values[1292] = 1;
  // One above the maximum of 20. A creep size in this position would be lowered to 20, but the
  // margin fails the derivation.
  Model().values[482] = 21;
  Model().featureAttributes["CreepMarginSize/*MinValue:"] = {"0"};
  Model().featureAttributes["CreepMarginSize/*MaxValue:"] = {"20"};
  EXPECT_EQ(DeriveBoth(), -1);
  Model().values[482] = 20;
  ASSERT_EQ(DeriveBoth(), 0);
  EXPECT_EQ(layout_.creepMargin, 20);
  EXPECT_EQ(layout_.creepMarginOn, 1);
  // Without creep nothing of it is read.
  Model().values[1363] = 0;
  // 99 is far outside the margin's range, so success here shows that the switch in 1363 is looked
  // at before the values that depend on it.
  Model().values[482] = 99;
  ASSERT_EQ(DeriveBoth(), 0);
  EXPECT_EQ(layout_.creepSize, 0);
  EXPECT_EQ(layout_.creepMargin, 0);
}

TEST_F(JobSettingsTest, TheDriverCollatesOnlySeveralCopiesTheDeviceDoesNot) {
  // The pair stands for 8206 and 1344 set together, which leaves the collation to the device. The
  // driver collates only when there is more than one copy, collation is asked for and the pair is
  // off. It then has to store the whole job, because each further copy needs all pages again.
  struct Case {
    int32_t copies, collate, pair;
    int32_t driverCollate;
  } cases[] = {{1, 1, 0, 0}, {2, 1, 0, 1}, {2, 0, 0, 0}, {2, 1, 1, 0}, {3, 1, 0, 1}};
  for (const Case& c : cases) {
    Model().values[12] = c.copies;
    Model().values[18] = c.collate;
    Model().values[8206] = Model().values[1344] = c.pair;
    ASSERT_EQ(Derive(), 0);
    EXPECT_EQ(settings_.driverCollate, c.driverCollate) << c.copies << " copies, collate " << c.collate;
    EXPECT_EQ(settings_.storeWholeJob, c.driverCollate);
    EXPECT_EQ(settings_.collateRequested, c.collate);
  }
  // The last case left three collated copies with the pair off, which makes the driver collate as
  // long as the job block is there. Removing the block is therefore the only change that can turn
  // the result to 0.
  Pdev()->JobBlock = nullptr;
  Model().values[8206] = Model().values[1344] = 0;
  ASSERT_EQ(Derive(), 0);
  EXPECT_EQ(settings_.driverCollate, 0) << "without the job block the pair is not asked";
}

TEST_F(JobSettingsTest, WholeJobStoreReverseOrderAndManualDuplex) {
  Model().values[1312] = 1;
  ASSERT_EQ(Derive(), 0);
  EXPECT_EQ(settings_.reverseOrder, 1);
  EXPECT_EQ(settings_.storeWholeJob, 1);
  // Reverse order is taken back so that the whole-job store seen below can come only from manual
  // duplex.
  Model().values[1312] = 0;
  Model().values[16] = 2;
  // DDM 1365 asks for manual duplex, but it takes effect only with the feature set to "True" and a
  // job with two sides.
  Model().values[1365] = 1;
  ASSERT_EQ(Derive(), 0);
  EXPECT_EQ(settings_.manualDuplex, 0) << "not without its feature";
  Model().current["pfsst_ManualDuplex"] = "True";
  ASSERT_EQ(Derive(), 0);
  EXPECT_EQ(settings_.manualDuplex, 1);
  EXPECT_EQ(settings_.storeWholeJob, 1);
  Model().values[16] = 1;
  ASSERT_EQ(Derive(), 0);
  EXPECT_EQ(settings_.manualDuplex, 0) << "only two-sided";
}

TEST_F(JobSettingsTest, SheetRoutingBitsAndNoTagForMinusOne) {
  // Only the value 1 sets a bit; 0 and 2 both clear it. -1 is passed through unchanged, and
  // EmitSheetRouting writes no tag when either bit is -1.
  struct Case {
    int32_t bit0, bit2;
    int32_t kpsrBit0, kpsrBit2;
  } cases[] = {{1, 1, 1, 1}, {1, 0, 1, 0}, {2, 1, 0, 1}, {-1, 1, -1, 1}, {0, -1, 0, -1}};
  for (const Case& c : cases) {
    Model().values[1293] = c.bit0;
    Model().values[1294] = c.bit2;
    ASSERT_EQ(Derive(), 0);
    EXPECT_EQ(settings_.kpsrBit0, c.kpsrBit0) << c.bit0;
    EXPECT_EQ(settings_.kpsrBit2, c.kpsrBit2) << c.bit2;
  }
}

TEST_F(JobSettingsTest, CoversInterposersAndHeaderFooterSlots) {
  // A cover from the ordinary settings: mode and tray come straight from 332 and 333.
  Model().values[332] = 1;
  Model().values[333] = 4;
  ASSERT_EQ(Derive(), 0);
  EXPECT_EQ(settings_.coverMode, 1);
  EXPECT_EQ(settings_.coverTray, 4);
  EXPECT_EQ(settings_.interposerBack, 0) << "no interposer without the capability";

  // Once the capability is present, the interposer's values win over 332 and 333, which are
  // unchanged: the cover mode goes from 1 to 2 and the tray from 4 to 6.
  Model().globals["*CapSupport_INTERPOSER_BY_PDL:"] = "True";
  Model().values[404] = 1;
  Model().values[1340] = 0;
  Model().values[407] = 6;
  Model().values[406] = 1;
  Model().values[409] = 5;
  Model().values[1834] = 3;
  Model().values[1835] = 7;
  ASSERT_EQ(Derive(), 0);
  EXPECT_EQ(settings_.coverMode, 2) << "a blank cover sheet";
  EXPECT_EQ(settings_.coverTray, 6);
  EXPECT_EQ(settings_.interposerBack, 1);
  EXPECT_EQ(settings_.interposerBackTray, 5);
  EXPECT_EQ(settings_.interposerBackPages[0], 3);
  EXPECT_EQ(settings_.interposerBackPages[1], 7);
  EXPECT_EQ(settings_.interposerFront, 0);

  Model().values[1298] = 1;
  // 353 fills the slot with index 2 and leaves slot 0 at its empty mark.
  Model().values[353] = 12;
  ASSERT_EQ(Derive(), 0);
  EXPECT_EQ(settings_.headerFooterOn, 1);
  EXPECT_EQ(settings_.headerFooterSlot[2], 12);
  EXPECT_EQ(settings_.headerFooterSlot[0], 0xFFFF);

  Model().globals["*CapSupport_PCL_NEWSECTION_COMMAND:"] = "True";
  ASSERT_EQ(Derive(), 0);
  EXPECT_EQ(settings_.pclNewSectionCommand, 1);
  // The settings record is the same one as before, so the flag set by the previous derivation is
  // still in it.
  Model().globals.erase("*CapSupport_PCL_NEWSECTION_COMMAND:");
  ASSERT_EQ(Derive(), 0);
  EXPECT_EQ(settings_.pclNewSectionCommand, 1) << "never cleared by the derivation";
}

// The page direction code of the page start (KPDD).
TEST_F(JobSettingsTest, DirectionCodes) {
  // The records are filled by hand, which allows combinations to be tested without finding DDM
  // values for them. Plain pages give 1 for portrait and 3 for landscape, and a 2 x 1 poster swaps
  // the two while a 2 x 2 one does not. A booklet's code depends on its binding side as well as on
  // the orientation.
  struct Case {
    const char* what;
    int32_t poster, booklet;
    int16_t columns, rows;
    int32_t binding, bookletNup;
    WORD nup;
    int32_t landscape, nupLandscape;
    // At the job's start a code is computed for every layout in the table. At a later page start
    // the plain page still gets one, but booklets and N-up keep the code they came with.
    bool jobStart;
    int32_t code;
  } cases[] = {
      {"plain portrait", 0, 0, 1, 1, 0, 0, 1, 0, 0, true, 1},
      {"plain landscape", 0, 0, 1, 1, 0, 0, 1, 1, 0, true, 3},
      {"plain portrait at a page start", 0, 0, 1, 1, 0, 0, 1, 0, 0, false, 1},
      {"2 x 1 poster portrait", 1, 0, 2, 1, 0, 0, 1, 0, 0, true, 3},
      {"2 x 1 poster landscape", 1, 0, 2, 1, 0, 0, 1, 1, 0, true, 1},
      {"2 x 2 poster portrait", 1, 0, 2, 2, 0, 0, 1, 0, 0, true, 1},
      {"booklet bound on side 1, portrait", 0, 1, 1, 1, 1, 0, 1, 0, 0, true, 3},
      {"booklet bound on side 1, landscape", 0, 1, 1, 1, 1, 0, 1, 1, 0, true, 2},
      {"booklet bound on side 2, portrait", 0, 1, 1, 1, 2, 0, 1, 0, 0, true, 4},
      {"booklet bound on side 2, landscape", 0, 1, 1, 1, 2, 0, 1, 1, 0, true, 1},
      {"booklet of 2-up sides takes their orientation", 0, 1, 1, 1, 2, 1, 2, 0, 1, true, 1},
      {"booklet at a page start", 0, 1, 1, 1, 2, 0, 1, 1, 0, false, 9},
      {"2-up at job start", 0, 0, 1, 1, 0, 0, 2, 0, 1, true, 3},
      {"2-up at a page start", 0, 0, 1, 1, 0, 0, 2, 0, 1, false, 9},
  };
  for (const Case& c : cases) {
    JobSettings s{};
    s.poster = c.poster;
    s.booklet = c.booklet;
    PageLayoutState l{};
    l.posterColumns = c.columns;
    l.posterRows = c.rows;
    l.bookletBinding = c.binding;
    l.bookletNup = c.bookletNup;
    l.nupCount = c.nup;
    l.landscape = c.landscape;
    l.nupLandscape = c.nupLandscape;
    int32_t code = 9;  // a page start leaves it
    EXPECT_EQ(render::ComputeDirectionCode(s, l, &code, c.jobStart), 0);
    EXPECT_EQ(code, c.code) << c.what;
  }
}

TEST_F(JobSettingsTest, ThePhysicalPageTakesTheApplicationsColourOverride) {
  render::RenderPdev* p = Pdev();
  // Without an override the page value is the job's colour mode.
  p->JobSettings.colorMode = 1;
  ASSERT_EQ(render::PreparePhysicalPageState(p), 0);
  EXPECT_EQ(p->JobPage.pageValue, 1);
  EXPECT_EQ(p->JobPage.pageValueOverridden, 0u);
  p->JobState.AppEscape.colourOverrideOn = 1;
  // None of these equals the job's mode of 1, so the page value can only have come from the
  // override. 0 is a valid override too, and the separate flag is what tells it from having none.
  for (WORD value : {0, 2, 3}) {
    p->JobState.AppEscape.colourModeOverride = value;
    ASSERT_EQ(render::PreparePhysicalPageState(p), 0);
    EXPECT_EQ(p->JobPage.pageValue, value);
    EXPECT_EQ(p->JobPage.pageValueOverridden, 1u);
  }
  // An override outside its list fails the preparation; it does not fall back to the job's mode.
  p->JobState.AppEscape.colourModeOverride = 4;
  EXPECT_EQ(render::PreparePhysicalPageState(p), -1);
  EXPECT_EQ(render::PreparePhysicalPageState(nullptr), -1);
}

TEST_F(JobSettingsTest, PageSettingChangesAskForANewSheet) {
  render::RenderPdev* p = Pdev();
  ASSERT_EQ(Derive(), 0);
  p->JobSettings = settings_;
  p->JobPage.physicalPageIndex = 1;  // past the first page
  // With 457 at 0 the tray is taken from 13, which at first agrees with the tray stored in the
  // layout.
  Model().values[457] = 0;
  Model().values[13] = 2;
  p->PageLayout.paperSource = 2;
  // The 9s are there to be overwritten: a 0 found afterwards was written by the call. The last two
  // outputs may be left out, as the calls below do, but the first may not be null.
  int newSheet = 9, automatic = 9, duplexChanged = 9;
  ASSERT_EQ(render::DetectPageSettingChanges(p, &newSheet, &automatic, &duplexChanged), 0);
  EXPECT_EQ(newSheet, 0);
  EXPECT_EQ(automatic, 0);
  EXPECT_EQ(duplexChanged, 0);
  Model().values[13] = 3;
  ASSERT_EQ(render::DetectPageSettingChanges(p, &newSheet, &automatic), 0);
  EXPECT_EQ(newSheet, 1) << "another tray";
  // The call stores the tray it has found, so the next page is compared with this one and not with
  // the first.
  EXPECT_EQ(p->PageLayout.paperSource, 3);

  // Another paper from the automatic tray.
  p->JobSettings.perPagePaperSize = 1;
  // The tray is the same on both sides here, so the new sheet can only be due to the paper: code 8
  // for the page against 9 for the sheet.
  Model().values[13] = 7;
  p->PageLayout.paperSource = 7;
  p->PageLayout.formPaper.paperCode = 8;
  p->PageLayout.formPaper.width = 2970;
  p->PageLayout.mediaPaper.paperCode = 9;
  ASSERT_EQ(render::DetectPageSettingChanges(p, &newSheet, &automatic), 0);
  EXPECT_EQ(newSheet, 1);
  EXPECT_EQ(automatic, 1);
  EXPECT_EQ(p->PageLayout.mediaPaper.paperCode, 8) << "the sheet takes the page's paper";
  EXPECT_EQ(p->PageLayout.mediaPaper.width, 2970);
  ASSERT_EQ(render::DetectPageSettingChanges(p, &newSheet, &automatic), 0);
  EXPECT_EQ(newSheet, 0) << "no change the second time";

  // Manual duplex keeps its first paper; another gives it up and owes the
  // job header to the end of the job.
  p->JobSettings.manualDuplex = 1;
  // The first call with manual duplex on records the paper that later pages are held against.
  ASSERT_EQ(render::DetectPageSettingChanges(p, &newSheet), 0);
  EXPECT_EQ(p->JobPage.replayPaper.paperCode, 8);
  p->PageLayout.formPaper.paperCode = 9;
  ASSERT_EQ(render::DetectPageSettingChanges(p, &newSheet), 0);
  EXPECT_EQ(p->JobSettings.manualDuplex, 0);
  EXPECT_EQ(p->JobPage.passFlags & render::kPassHeaderOwed, render::kPassHeaderOwed);
  EXPECT_EQ(render::DetectPageSettingChanges(p, nullptr), -1);
}

// The first page's preparation: the job attributes handed to the job
// information, the job data's blocks and values, the derivation with DDM
// 1339 on for a job stored for its job data (and given back after it), the
// counters of a new job.
TEST_F(JobSettingsTest, PrepareJobOutputTakesTheJobDataAndGivesDdm1339Back) {
  render::RenderPdev* p = Pdev();
  // A missing receiver makes the result -1 without stopping the preparation, so the return value
  // does not tell how far it got.
  EXPECT_EQ(render::PrepareJobOutput(p), -1) << "no job data receiver";
  EXPECT_EQ(p->JobSettings.colorMode, 1) << "the steps still ran";

  render::CJobDataReceiver& receiver = Receiver();
  static const char kBlock[] = "job data";
  // Work buffer 4 is the one that ends up in jobData8198 of the PDEV's blobs.
  ASSERT_TRUE(Kppf::CJobInfoTable::ReplaceBlob(receiver.WorkBuffer(4), sizeof kBlock, kBlock));
  receiver.itemValues8199[0] = 5;
  receiver.itemValues8199[1] = 6;
  // The lengths include the terminating zero: six letters and one byte for "author". The texts at
  // offsets 2 and 588 come out as items 27 and 33 of the job information.
  std::memcpy(p->JobState.Attributes.bytes + 2, "author", 7);
  std::memcpy(p->JobState.Attributes.bytes + 588, "account", 8);
  Model().values[1339] = 0;
  // The log is emptied so that it holds only what the preparation itself writes.
  Model().writes.clear();
  // Counters as an earlier job could have left them; the preparation has to bring them back to 0
  // and 1.
  p->JobPage.physicalPageIndex = 3;
  p->JobPage.pageNumber = 9;

  ASSERT_EQ(render::PrepareJobOutput(p), 0);
  EXPECT_EQ(receiver.JobInfo.GetString(27), "author");
  EXPECT_EQ(receiver.JobInfo.GetString(33), "account");
  const render::EscapeBlob& blob = p->JobResources.EscapeBlobs.jobData8198;
  ASSERT_NE(blob.data, nullptr);
  EXPECT_NE(blob.data, receiver.WorkBuffer(4).data.get()) << "a copy of its own";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob.data)), kBlock);
  EXPECT_EQ(p->JobSettings.jobDataValue1, 5);
  EXPECT_EQ(p->JobSettings.jobDataValue2, 6);
  EXPECT_EQ(p->JobSettings.storeForJobData, 1);
  EXPECT_EQ(p->JobSettings.deferJobHeader, 1);
  EXPECT_EQ(p->JobSettings.storeWholeJob, 1);
  // The order of the writes matters: 1 before the derivation, which then sees the job as stored,
  // and the old value 0 after it.
  EXPECT_EQ(Model().writes, (std::vector<std::pair<WORD, int32_t>>{{1339, 1}, {1339, 0}}));
  EXPECT_EQ(Model().values[1339], 0);
  EXPECT_EQ(p->JobState.AppEscape.overridesApplied, 1) << "the application's overrides first";
  EXPECT_EQ(p->JobPage.physicalPageIndex, 0);
  EXPECT_EQ(p->JobPage.pageNumber, 1);
  EXPECT_EQ(p->JobPage.logicalCountValid, 1u);
  EXPECT_EQ(p->JobPage.directionCode, 1);

  // DDM 1339 is given back also when the derivation fails.
  Model().values[295] = 3;
  Model().writes.clear();
  EXPECT_EQ(render::PrepareJobOutput(p), -1);
  // The last write still restores the old value. Without it the document's settings would stay
  // changed after a failed start.
  EXPECT_EQ(Model().writes.back(), (std::pair<WORD, int32_t>{1339, 0}));
  // The job's colour context, opened at the first call and kept.
  render::ColorContext* colour = p->JobResources.Color;
  ASSERT_NE(colour, nullptr);
  // The result is not looked at, since 295 is still 3 and the preparation fails again. What counts
  // is that the colour context is neither reopened nor lost.
  render::PrepareJobOutput(p);
  EXPECT_EQ(p->JobResources.Color, colour);
  // Closed here because this fixture's destructor frees only the blobs and the receiver.
  EXPECT_EQ(render::CloseColorEngine(p), 0);
  EXPECT_EQ(p->JobResources.Color, nullptr);
}

}  // namespace
