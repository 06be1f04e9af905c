// The poster check over a real QWL model: the rule on the papers' printable
// extents, the tile code and the zoom, and the warning it shows.
#include "ui/paper/poster_check.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "compat/testing/message_box.h"
#include "framework/constraints/constraint_action.h"
#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_messages.h"
#include "framework/platform/text_conv.h"
#include "framework/testing/cst_fixture.h"
#include "ui/entry/data_mgr.h"

namespace sheetui {
namespace {

using R = PosterCheckResult;

// A4 and A3 with their whole sheet printable ("Margins" "None"), and a
// paper without geometry.
constexpr char kPapers[] =
    "feature PaperSize\n"
    "option A4\n"
    "option-attribute PaperDimension size 210000 297000\n"
    "option-attribute ImageableArea rect 0 297000 210000 0\n"
    "option A3\n"
    "option-attribute PaperDimension size 297000 420000\n"
    "option-attribute ImageableArea rect 0 420000 297000 0\n"
    "option Bare\n"
    "default A4\n";

// Every string of the messages is its id in braces, so a box shows which
// message it is, but the setting line, which shows "<" and the feature's
// name ("F" and its keyword) and ">".
class MarkedStrings : public CDataMgr {
 public:
  // Ignores the DLL name and builds the text from the id alone, so no resource library is needed:
  // id 4133 gives "{4133}". The setting line keeps its "%1", which is later filled with the
  // display name, as in "<FPaperSize>".
  bool LoadStringFromDlls(const std::u16string&, UINT id, std::u16string& text) override {
    text = id == Kppf::kCstSettingLineId ? u"<%1>" : Kppf::Utf8ToWide("{" + std::to_string(id) + "}");
    return true;
  }
  // The "F" keeps the display name distinct from the keyword, so finding "<FPosterMode>" in a box
  // shows that the display name was used and not the raw keyword.
  bool GetFeatureDisplayName(const std::string& feature, std::u16string& name) override {
    name = Kppf::Utf8ToWide("F" + feature);
    return true;
  }
};

std::string OptionOf(Kppf::IDataMgr& data, const std::string& feature) {
  std::string option;
  return SUCCEEDED(data.GetCurrentOption(feature, option)) ? option : "<none>";
}

// Tests call Make first to get a running model and data_ bound to it, then adjust single settings
// with SetCurrent. The message boxes are recorded by sys_ and read back through Boxes.
class PosterCheckTest : public Kppf::testing::CstModelTest {
 protected:
  // The standing reply answers each box with OK, so a warning never waits for a user. The checker
  // does not use the answer, so one reply serves all the tests.
  void SetUp() override {
    CstModelTest::SetUp();
    sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK});
  }
  // data_ holds a pointer to the model manager, so it is released before the base class tears the
  // model down.
  void TearDown() override {
    data_.reset();
    CstModelTest::TearDown();
  }
  // A QWL poster of A4 on A4, zoom on at 400, tile "2x2" (0x0202).
  void Make(const std::string& pdl = "QWL", bool withMap = true) {
    Kppf::testing::DescriptionBuilder d;
    d.Feature("PDLKind", {"PCL", "PS", "QWL"}, pdl);
    d.Feature("Margins", {"None", "Standard"});
    d.Feature("OutputPaperSize", {"SameAsPaperSize", "A4", "A3", "Bare"}, "A4");
    d.Feature("ApplicationZoom", {"Off", "On"}, "On");
    d.Feature("SpecifyZoomValue", {}, "400");
    d.Feature("PageLayout", {"None", "Booklet", "Poster"}, "Poster");
    Kppf::testing::DescNode& poster = d.Feature("PosterMode", {}, "2x2");
    const char* modes[][2] = {{"2x2", "0x0202"}, {"3x3", "0x0303"}, {"3x3d", "771"}, {"1x2", "258"},
                              {"1x2h", "0x102"}, {"4x4", "0X0404"}, {"None", ""}};
    // The codes mix notations: 771 is 0x0303 in decimal, and 258 and 0x102 are the same turned
    // tile. "None" has an empty code and so gets no "*DdmMap:" entry, which is what leads to
    // NotEvaluated.
    for (const auto& mode : modes) {
      Kppf::testing::DescNode& option = poster.Child("*Option:", mode[0]);
      if (withMap && mode[1][0] != '\0') option.With("*DdmMap:", mode[1]);
    }
    Kppf::testing::CstModelOptions options;
    options.core = kPapers;
    options.unidrv = false;  // the PostScript core hands out the papers' geometry
    Start(d, options);
    // A fatal assertion inside Start only leaves Start itself. Without this check Make would go on
    // and bind data_ to a model that did not start.
    ASSERT_FALSE(HasFatalFailure());
    // Loops call Make once per case, so data_ is replaced here by one bound to the manager of the
    // model just started.
    data_ = std::make_unique<MarkedStrings>();
    data_->SetDeviceModelMgr(&Manager());
  }
  // The default pair names no watched setting, so all six values are read from the model and the
  // rule sees exactly what SetCurrent left there.
  R Evaluate(const std::string& feature = "DocProp", const std::string& option = "OPEN") {
    CCstPosterChecker checker(data_.get(), nullptr);
    // A fatal assertion cannot be used in a function that returns a value, so a failed record is
    // reported and the evaluation still runs.
    EXPECT_TRUE(checker.SetPendingChange(feature, option));
    return checker.EvaluatePosterRules();
  }
  std::vector<compat::MessageBoxRecord> Boxes() { return sys_->messageBoxes().Shown(); }

  std::unique_ptr<MarkedStrings> data_;
};

// The imageable area covers the whole sheet, so the printable extent equals the paper dimension.
// An option without geometry and an unknown option both answer false.
TEST_F(PosterCheckTest, ThePrintableExtentIsThePapersGeometry) {
  ASSERT_NO_FATAL_FAILURE(Make());
  CCstPosterChecker checker(data_.get(), nullptr);
  int32_t w = 0, h = 0;
  ASSERT_TRUE(checker.GetPrintableExtent("A4", w, h));
  EXPECT_EQ(w, 210000);
  EXPECT_EQ(h, 297000);
  EXPECT_FALSE(checker.GetPrintableExtent("Bare", w, h));
  EXPECT_FALSE(checker.GetPrintableExtent("NoSuchPaper", w, h));
}

// Each case lists only its differences from Make's poster. The two cases at zoom 10000 would
// exceed the grid if the slack were computed, so Fits shows that the layout and zoom switches are
// tested first. Likewise "None" with no poster layout gives NotEvaluated because the tile code is
// looked up before the layout.
TEST_F(PosterCheckTest, TheRuleComparesTheZoomedPageWithTheGrid) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> settings;
    R result;
  } cases[] = {
      {"zoom 400 on 2x2", {}, R::PageExceedsPoster},
      {"zoom 200 on 2x2 fits", {{"SpecifyZoomValue", "200"}}, R::Fits},
      {"zoom 100 on 3x3", {{"SpecifyZoomValue", "100"}, {"PosterMode", "3x3"}}, R::PosterLargerThanNeeded},
      {"771 reads as 0x0303", {{"SpecifyZoomValue", "100"}, {"PosterMode", "3x3d"}}, R::PosterLargerThanNeeded},
      {"upper-case 0X", {{"SpecifyZoomValue", "100"}, {"PosterMode", "4x4"}}, R::PosterLargerThanNeeded},
      {"less than a sheet to spare", {{"SpecifyZoomValue", "201"}, {"PosterMode", "3x3"}}, R::Fits},
      {"no poster layout", {{"PageLayout", "Booklet"}, {"SpecifyZoomValue", "10000"}}, R::Fits},
      {"zoom off", {{"ApplicationZoom", "Off"}, {"SpecifyZoomValue", "10000"}}, R::Fits},
      {"no tile code", {{"PosterMode", "None"}}, R::NotEvaluated},
      {"no tile code comes before the layout", {{"PosterMode", "None"}, {"PageLayout", "None"}}, R::NotEvaluated},
      {"source without geometry", {{"PaperSize", "Bare"}}, R::NotEvaluated},
      {"output without geometry", {{"OutputPaperSize", "Bare"}}, R::NotEvaluated},
      // A4 zoomed 141 % is about A3: the 2x2 grid of A3 holds it with a
      // whole sheet to spare each way.
      {"A4 on A3", {{"OutputPaperSize", "A3"}, {"SpecifyZoomValue", "141"}}, R::PosterLargerThanNeeded},
      {"same as paper size", {{"OutputPaperSize", "SameAsPaperSize"}, {"PaperSize", "A3"}}, R::PageExceedsPoster},
      {"same as paper size, zoom 200",
       {{"OutputPaperSize", "SameAsPaperSize"}, {"PaperSize", "A3"}, {"SpecifyZoomValue", "200"}},
       R::Fits},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new model for each case keeps the settings of one case from leaking into the next.
    ASSERT_NO_FATAL_FAILURE(Make());
    for (const auto& [feature, option] : c.settings) SetCurrent(feature, option);
    // At 400 on 2x2, Dx = 210000 x 200 - 210000 x 400 = -42000000, so the page is cut. At 201 on
    // 3x3, Dx = 63000000 - 42210000 = 20790000, just under the 21000000 of one sheet, so it fits.
    // For A4 on A3 at 141, Dx = 59400000 - 29610000 = 29790000 against 29700000, and Dy = 42123000
    // against 42000000.
    EXPECT_EQ(Evaluate(), c.result);
  }
}

// Tile 258 is one column of two turned sheets: Dx = Oh x 100 - Sw x Z and
// Dy = Ow x 200 - Sh x Z; only Dy > Ow x 100 asks for fewer sheets.
TEST_F(PosterCheckTest, TheTurnedTileUsesTheOtherExtents) {
  // A4 on A4: Dy = 210000 x 200 - 297000 x Z.
  struct Case {
    const char* zoom;
    R result;
  } cases[] = {
      {"141", R::Fits},                   // Dx = 90000, Dy = 123000
      {"142", R::PageExceedsPoster},      // Dx = 29700000 - 29820000
      {"100", R::Fits},                   // Dy = 12300000, not over 21000000
      {"70", R::PosterLargerThanNeeded},  // Dy = 42000000 - 20790000 = 21210000
  };
  // The case at 70 shows that the width is ignored when looking for spare sheets: Dx = 29700000 -
  // 14700000 = 15000000 is less than a sheet, yet Dy alone decides for PosterLargerThanNeeded.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    ASSERT_NO_FATAL_FAILURE(Make());
    SetCurrent("PosterMode", "1x2");
    SetCurrent("SpecifyZoomValue", c.zoom);
    EXPECT_EQ(Evaluate(), c.result);
    // Only the mode changes here; the zoom set above stays in the model, so both spellings of the
    // code are judged on the same numbers.
    SetCurrent("PosterMode", "1x2h");  // 0x102 is the same code
    EXPECT_EQ(Evaluate(), c.result);
  }
}

// Calls the pure rule with small round extents, where one sheet is worth 100 x 100 = 10000. An
// ordinary grid counts a slack of exactly one sheet as too large, while the turned tile needs more
// than one.
TEST_F(PosterCheckTest, TheSlackIsExactAtItsEdges) {
  struct Case {
    int32_t tile, zoom, sw, sh, ow, oh;
    R result;
  } cases[] = {
      {0x0202, 200, 100, 100, 100, 100, R::Fits},                  // Dx = Dy = 0
      {0x0303, 200, 100, 100, 100, 100, R::PosterLargerThanNeeded},  // Dx = Ow x 100 exactly
      {0x0203, 200, 100, 100, 100, 100, R::Fits},                  // Dx = 0 < Ow x 100
      {0x0102, 100, 100, 100, 100, 100, R::Fits},                  // Dy = Ow x 100: not more
      {0x0102, 99, 100, 100, 100, 100, R::PosterLargerThanNeeded},   // Dy = 10100 > 10000
      {0x0102, 100, 100, 100, 100, 99, R::PageExceedsPoster},       // Dx = 9900 - 10000
      {0x0202, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, R::PageExceedsPoster},
      {0xFFFF, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, R::PosterLargerThanNeeded},
      {0xFFFF, 0, 1, 1, INT32_MIN, INT32_MIN, R::PageExceedsPoster},
      {0x0000, 0, 1, 1, 1, 1, R::Fits},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tile) + " " + std::to_string(c.zoom));
    // The extreme rows need 64-bit products: INT32_MAX x INT32_MAX is about 4.6e18, which still
    // fits. With zoom INT32_MIN that product is subtracted as a negative, so the slack becomes
    // hugely positive. Tile 0 has no columns or rows, and at zoom 0 both slacks are 0, which is
    // neither negative nor a whole sheet.
    EXPECT_EQ(EvaluatePosterSlack(c.tile, c.zoom, c.sw, c.sh, c.ow, c.oh), c.result);
  }
}

// Parsing stops at the first character that is not a digit of the base, so "12ab" gives 12 and
// "0x-5" gives 0, since a sign after the prefix is no digit. Oversized values stick at the nearest
// 32-bit limit: 0xFFFFFFFFFF gives INT32_MAX and does not wrap to -1.
TEST_F(PosterCheckTest, NumbersAreHexadecimalAfter0x) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {{"0x0303", 771}, {"771", 771}, {"0X1f", 31}, {"0x", 0}, {"12ab", 12}, {"abc", 0}, {"", 0},
               {"-5", -5},      {"0x-5", 0},  {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN},
               {"0xFFFFFFFFFF", INT32_MAX}};
  for (const Case& c : cases) EXPECT_EQ(ParsePosterNumber(c.text), c.value) << c.text;
}

TEST_F(PosterCheckTest, ThePendingChangeReplacesTheCurrentValue) {
  ASSERT_NO_FATAL_FAILURE(Make());
  CCstPosterChecker checker(data_.get(), nullptr);
  // The model keeps its zoom of 400; the 100 lives only in the checker's record.
  ASSERT_TRUE(checker.SetPendingChange("SpecifyZoomValue", "100"));
  EXPECT_FALSE(checker.IsOpeningCheck());
  std::vector<std::string> names, values;
  for (const WatchedSetting& record : checker.GetPendingList()) {
    names.push_back(record.name);
    values.push_back(record.value);
  }
  // The order is part of the contract: a read failure leaves the settings after it empty, so
  // moving a name changes which values survive.
  EXPECT_EQ(names, (std::vector<std::string>{"PaperSize", "OutputPaperSize", "ApplicationZoom", "SpecifyZoomValue",
                                              "PageLayout", "PosterMode"}));
  EXPECT_EQ(values, (std::vector<std::string>{"A4", "A4", "On", "100", "Poster", "2x2"}));
  EXPECT_EQ(checker.GetPendingValue("Nothing"), "");
  // The pending zoom fits where the current one (400) does not.
  EXPECT_EQ(checker.EvaluatePosterRules(), R::PosterLargerThanNeeded);

  struct Case {
    const char* feature;
    const char* option;
    bool opening;
  } cases[] = {{"DocProp", "OPEN", true}, {"DocProp", "CLOSE", false}, {"PaperSize", "OPEN", false}};
  // Both halves of the pair must match for an opening check. The last case also shows that the
  // option is not validated: "OPEN" is recorded as a paper size and the call still succeeds.
  for (const Case& c : cases) {
    CCstPosterChecker other(data_.get(), nullptr);
    ASSERT_TRUE(other.SetPendingChange(c.feature, c.option));
    EXPECT_EQ(other.IsOpeningCheck(), c.opening) << c.feature << " " << c.option;
  }
}

// The model holds the same poster at zoom 400 that exceeds its grid under QWL, so Fits here comes
// from the page language alone.
TEST_F(PosterCheckTest, OutsideQwlNothingIsRecordedAndEverythingFits) {
  ASSERT_NO_FATAL_FAILURE(Make("PCL"));
  CCstPosterChecker checker(data_.get(), nullptr);
  EXPECT_TRUE(checker.SetPendingChange("DocProp", "OPEN"));
  EXPECT_TRUE(checker.GetPendingList().empty());
  EXPECT_FALSE(checker.IsOpeningCheck());
  EXPECT_EQ(checker.EvaluatePosterRules(), R::Fits);
  checker.CheckAndWarn("DocProp", "OPEN");
  EXPECT_TRUE(Boxes().empty());
  // A null data manager behaves like a foreign page language: the record succeeds, the rule fits
  // and no box appears.
  CCstPosterChecker none(nullptr, nullptr);
  EXPECT_TRUE(none.SetPendingChange("DocProp", "OPEN"));
  EXPECT_EQ(none.EvaluatePosterRules(), R::Fits);
  none.CheckAndWarn("DocProp", "OPEN");
  EXPECT_TRUE(Boxes().empty());
}

// The model has no "ApplicationZoom", "SpecifyZoomValue" or "PosterMode", while "PaperSize" comes
// from the core description.
TEST_F(PosterCheckTest, AnUnreadableWatchedSettingStopsTheRecord) {
  Kppf::testing::DescriptionBuilder d;
  d.Feature("PDLKind", {"QWL"});
  d.Feature("OutputPaperSize", {"A4"});
  d.Feature("PageLayout", {"Poster"});
  Kppf::testing::CstModelOptions options;
  options.core = kPapers;
  options.unidrv = false;
  ASSERT_NO_FATAL_FAILURE(Start(d, options));
  MarkedStrings data;
  data.SetDeviceModelMgr(&Manager());
  CCstPosterChecker checker(&data, nullptr);
  // "ApplicationZoom" is not in the model.
  EXPECT_FALSE(checker.SetPendingChange("PaperSize", "A4"));
  // Values read before the failure stay. "PageLayout" exists in the model but comes after the
  // failing name, so it remains empty, while the list still holds all six names.
  EXPECT_EQ(checker.GetPendingValue("OutputPaperSize"), "A4");
  EXPECT_EQ(checker.GetPendingValue("PageLayout"), "");
  EXPECT_EQ(checker.GetPendingList().size(), 6u);
  // The setting being changed need not be readable.
  CCstPosterChecker zoom(&data, nullptr);
  EXPECT_FALSE(zoom.SetPendingChange("ApplicationZoom", "On"));  // "SpecifyZoomValue" is missing too
  // The pending value is taken from the argument without reading the model, so this record gets
  // one setting further before it stops.
  EXPECT_EQ(zoom.GetPendingValue("ApplicationZoom"), "On");
  // The recorded "PosterMode" is empty and has no tile code, so the rule ends in NotEvaluated and
  // shows nothing, even though the caller went on after a failed record.
  checker.CheckAndWarn("PaperSize", "A4");
  EXPECT_TRUE(Boxes().empty());
}

// Crosses both warnings with both occasions, a change and the opening check. Caption and first
// line identify the message by string id, and the setting lines show which values the user is told
// about.
TEST_F(PosterCheckTest, TheWarningNamesTheOtherSettings) {
  struct Case {
    const char* name;
    const char* zoom;
    const char* mode;
    const char* feature;
    const char* option;
    std::u16string caption;
    std::u16string firstLine;
  } cases[] = {
      {"too small, a change", "400", "2x2", "SpecifyZoomValue", "400", u"{4129}", u"{4132}"},
      {"too small, opening", "400", "2x2", "DocProp", "OPEN", u"{4135}", u"{4136}"},
      {"too large, a change", "100", "3x3", "PosterMode", "3x3", u"{4133}", u"{4134}"},
      {"too large, opening", "100", "3x3", "DocProp", "OPEN", u"{4137}", u"{4138}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Make());
    SetCurrent("SpecifyZoomValue", c.zoom);
    SetCurrent("PosterMode", c.mode);
    // Empties the list of shown boxes, so the size check below counts this case's warning only.
    sys_->messageBoxes().Clear();
    CCstPosterChecker checker(data_.get(), nullptr);
    ASSERT_TRUE(checker.SetPendingChange(c.feature, c.option));
    // Takes the same pair as SetPendingChange: there it supplies the pending value and marks the
    // opening check, here it names the setting to leave out of the list.
    checker.CheckAndWarn(c.feature, c.option);
    const std::vector<compat::MessageBoxRecord> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, c.caption);
    // Searching backwards from position 0 can match only at the start, so this tests that the text
    // begins with the expected string.
    EXPECT_EQ(boxes[0].text.rfind(c.firstLine, 0), 0u) << Kppf::WideToUtf8(boxes[0].text);
    // The list: the watched settings but the layout and the changed one.
    std::vector<std::string> listed;
    // "PageLayout" is searched for although it is never expected, so a box that listed it would
    // fail the comparison.
    for (const char* name : {"PaperSize", "OutputPaperSize", "ApplicationZoom", "SpecifyZoomValue", "PageLayout",
                             "PosterMode"}) {
      // The brackets matter: "PaperSize" alone would also be found inside "OutputPaperSize", but
      // "<FPaperSize>" is not part of "<FOutputPaperSize>".
      if (boxes[0].text.find(Kppf::Utf8ToWide(std::string("<F") + name + ">")) != std::u16string::npos)
        listed.push_back(name);
    }
    std::vector<std::string> expected;
    for (const char* name : {"PaperSize", "OutputPaperSize", "ApplicationZoom", "SpecifyZoomValue", "PosterMode"}) {
      // The opening pair names no watched setting, so five names are expected there and four after
      // a change.
      if (std::string(name) != c.feature) expected.push_back(name);
    }
    EXPECT_EQ(listed, expected) << Kppf::WideToUtf8(boxes[0].text);
  }
}

TEST_F(PosterCheckTest, NoWarningWhenTheRuleFitsOrCannotBeComputed) {
  // Two different silent results: "None" has no tile code and gives NotEvaluated, while 2x2 at 200
  // gives Dx = Dy = 0 and so Fits.
  for (const char* mode : {"None", "2x2"}) {
    ASSERT_NO_FATAL_FAILURE(Make());
    SetCurrent("PosterMode", mode);
    if (std::string(mode) == "2x2") SetCurrent("SpecifyZoomValue", "200");
    CCstPosterChecker checker(data_.get(), nullptr);
    ASSERT_TRUE(checker.SetPendingChange("DocProp", "OPEN"));
    checker.CheckAndWarn("DocProp", "OPEN");
    EXPECT_TRUE(Boxes().empty()) << mode;
  }
}

// The poster handler's action: the change is made, then checked.
TEST_F(PosterCheckTest, TheActionMakesTheChangeThenChecksThePoster) {
  ASSERT_NO_FATAL_FAILURE(Make());
  // Starts from a poster that fits exactly, so the warning below can come only from the change to
  // 3x3.
  SetCurrent("SpecifyZoomValue", "200");
  std::unique_ptr<Kppf::ICstHandler> main = Kppf::CCstHandler::Create(Description(), &Manager());
  ASSERT_NE(main, nullptr);
  // The handler owns neither the main handler nor the data manager, so both must outlive it.
  CCstHandler_Poster handler(main.get(), data_.get(), nullptr);
  Kppf::CWhyCstInfo why;
  std::unique_ptr<Kppf::CConstraintAction> action = handler.GetActionForChange("PosterMode", "3x3", why);
  ASSERT_NE(dynamic_cast<CConstraintAction_Poster*>(action.get()), nullptr);
  // The check runs after the option is set. With 3x3, Dx = 63000000 - 42000000 = 21000000, exactly
  // one sheet, which is enough for the warning.
  EXPECT_TRUE(action->Execute("PosterMode", "3x3", &Manager(), why, &handler, nullptr));
  EXPECT_EQ(OptionOf(*data_, "PosterMode"), "3x3");
  // 3x3 at 200 % leaves a whole sheet each way: message 26.
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, u"{4133}");

  // A fitting change shows nothing.
  sys_->messageBoxes().Clear();
  // One action can be executed again for another option, because feature and option arrive as
  // arguments.
  EXPECT_TRUE(action->Execute("PosterMode", "2x2", &Manager(), why, &handler, nullptr));
  EXPECT_EQ(OptionOf(*data_, "PosterMode"), "2x2");
  EXPECT_TRUE(Boxes().empty());
  // Without a model manager the change cannot be made, and the action answers false.
  EXPECT_FALSE(action->Execute("PosterMode", "2x2", nullptr, why, &handler, nullptr));
}

// A watched setting that cannot be read: the change is made and reported
// as made, without a warning.
TEST_F(PosterCheckTest, AnUnreadableZoomStillReportsTheChange) {
  Kppf::testing::DescriptionBuilder d;
  d.Feature("PDLKind", {"QWL"});
  d.Feature("Margins", {"None"});
  d.Feature("OutputPaperSize", {"A4"});
  d.Feature("ApplicationZoom", {"Off", "On"}, "On");
  d.Feature("PageLayout", {"None", "Poster"}, "Poster");
  // The tile code is present, so the missing "SpecifyZoomValue" is the only thing that stops the
  // record.
  d.Feature("PosterMode", {}, "3x3").Child("*Option:", "3x3").With("*DdmMap:", "0x0303");
  Kppf::testing::CstModelOptions options;
  options.core = kPapers;
  options.unidrv = false;
  ASSERT_NO_FATAL_FAILURE(Start(d, options));
  MarkedStrings data;
  data.SetDeviceModelMgr(&Manager());
  std::unique_ptr<Kppf::ICstHandler> main = Kppf::CCstHandler::Create(Description(), &Manager());
  ASSERT_NE(main, nullptr);
  CCstHandler_Poster handler(main.get(), &data, nullptr);
  // Called directly, the handler reports the failed record as false.
  EXPECT_FALSE(handler.CheckPoster("PageLayout", "Poster"));
  Kppf::CWhyCstInfo why;
  std::unique_ptr<Kppf::CConstraintAction> action = handler.GetActionForChange("PageLayout", "None", why);
  // The action does not pass that failure on: its answer tells only whether the option was set.
  EXPECT_TRUE(action->Execute("PageLayout", "None", &Manager(), why, &handler, nullptr));
  EXPECT_EQ(OptionOf(data, "PageLayout"), "None");
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace sheetui
