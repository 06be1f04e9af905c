// The display information and constraint handlers of the Add dialogs'
// controls, over a scripted data manager: the no-change entry and its
// companion setting, the custom-size entry's text, the covers choice's
// silent copy of the front paper, the page edit's disabled state while
// several elements are edited.
#include "ui/specialpages/sp_dialog_controls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/testing/fake_constraint_engine.h"
#include "ui/controls/special_pages_controls.h"
#include "ui/specialpages/sp_display_info_registry.h"
#include "ui/specialpages/sp_list_view_display_info.h"
#include "ui/testing/fake_scripted_data_mgr.h"
#include "ui/testing/special_pages_helpers.h"

namespace sheetui {
namespace {

using testing::ScriptedDataMgr;
using Write = ScriptedDataMgr::Write;
using Writes = std::vector<Write>;

// A change with the constraint engine is a plain write here.
class ChangingDataMgr : public ScriptedDataMgr {
 public:
  // The handler and the message creator are ignored, so the tests below can pass null for both.
  bool ExecuteConstraintAction(const std::string& feature, const std::string& option, Kppf::ICstHandler*,
                               Kppf::CCstMessageCreator*) override {
    return SUCCEEDED(SetCurrentOption(feature, option));
  }
};

class SPDialogControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registry is process-wide, so list elements or a dialog context left by one test would
    // reach the next. It is released here as well as in TearDown, in case something outside this
    // fixture has filled it.
    ReleaseSPDisplayInfoRegistry();
    // The order added is the order listed: with the no-change entry in front, "None" is entry 1,
    // "Simplex" 2 and "Duplex" 3.
    for (const char* option : {"None", "Simplex", "Duplex"}) dm_.AddOption("ExceptionDuplex", option, u"");
    dm_.optionNames[{"ExceptionDuplex", "None"}] = u"As the document";
    dm_.optionNames[{"ExceptionDuplex", "Simplex"}] = u"1-sided";
    dm_.optionNames[{"ExceptionDuplex", "Duplex"}] = u"2-sided";
    dm_.strings[kSPStringNoChange] = u"(keep)";
    dm_.current["ExceptionDuplex"] = "Simplex";
    dm_.current["ExceptionDuplexNoChange"] = "Off";
  }
  void TearDown() override { ReleaseSPDisplayInfoRegistry(); }

  // Copies each text before asking for the next, because the display information hands out a
  // reference to one buffer that it refills on each call.
  std::vector<std::u16string> Texts(CDspInfo& info) {
    std::vector<std::u16string> texts;
    for (uint32_t i = 0; i < info.GetOptionCount(); ++i) texts.push_back(info.GetOptionText(i));
    return texts;
  }

  ChangingDataMgr dm_;
};

TEST_F(SPDialogControlsTest, TheNoChangeEntryComesFirstAndFollowsItsCompanion) {
  CDspInfo_NoChange info(&dm_, nullptr);
  // Update answers true when the binding changes; the repeated call with the same name below
  // answers false and must not add a second no-change entry.
  ASSERT_TRUE(info.Update("ExceptionDuplex"));
  EXPECT_EQ(info.GetCompanionName(), "ExceptionDuplexNoChange");
  EXPECT_EQ(Texts(info), (std::vector<std::u16string>{u"(keep)", u"As the document", u"1-sided", u"2-sided"}));
  EXPECT_EQ(info.GetOptionName(0), "NoChange");
  // A later refresh keeps the entry.
  EXPECT_FALSE(info.Update("ExceptionDuplex"));
  EXPECT_EQ(info.GetOptionCount(), 4u);

  // With the companion "Off" the feature's own value decides: "Simplex" is option 1, moved to
  // entry 2 by the no-change entry.
  EXPECT_TRUE(info.SyncFromModel());
  EXPECT_EQ(info.GetSelectedIndex(), 2u);
  // "ExceptionDuplex" is still "Simplex", so entry 0 below shows that the companion outranks the
  // feature's value. The last sync is false because the selection no longer moves.
  dm_.current["ExceptionDuplexNoChange"] = "On";
  EXPECT_TRUE(info.SyncFromModel());
  EXPECT_EQ(info.GetSelectedIndex(), 0u);
  EXPECT_FALSE(info.SyncFromModel());
}

TEST_F(SPDialogControlsTest, PickingTheNoChangeEntrySetsOnlyTheCompanionAndAPaperSetsBoth) {
  CDspInfo_NoChange info(&dm_, nullptr);
  info.Update("ExceptionDuplex");
  info.SyncFromModel();
  dm_.writes.clear();
  // This writes the companion but leaves the selection at entry 2; only the sync below moves it to
  // 0. Without that sync the next pick of entry 0 would not count as already selected.
  EXPECT_TRUE(info.SelectIndex(nullptr, 0));
  EXPECT_EQ(dm_.writes, (Writes{{"ExceptionDuplexNoChange", "On"}}));
  EXPECT_TRUE(info.SyncFromModel());  // the selection follows the companion

  dm_.writes.clear();
  EXPECT_FALSE(info.SelectIndex(nullptr, 0));  // selected already
  EXPECT_TRUE(info.SelectIndex(nullptr, 3));
  // The comparison covers the order too: the companion goes "Off" before the option is written.
  // Unlike entry 0, a real option moves the selection without a sync.
  EXPECT_EQ(dm_.writes, (Writes{{"ExceptionDuplexNoChange", "Off"}, {"ExceptionDuplex", "Duplex"}}));
  EXPECT_EQ(info.GetSelectedIndex(), 3u);
}

TEST_F(SPDialogControlsTest, APlainWriteKeepsTheNoChangeChoiceOrWritesTheOption) {
  CDspInfo_NoChange info(&dm_, nullptr);
  info.Update("ExceptionDuplex");
  info.SetSelectedIndex(0);
  // Cleared after the selection is set, so that the list holds only what ApplyToModel writes.
  dm_.writes.clear();
  EXPECT_TRUE(info.ApplyToModel());
  EXPECT_FALSE(info.ApplyToModel());  // "On" already: nothing more
  EXPECT_EQ(dm_.writes, (Writes{{"ExceptionDuplexNoChange", "On"}}));

  dm_.writes.clear();
  info.SetSelectedIndex(1);
  EXPECT_TRUE(info.ApplyToModel());
  EXPECT_EQ(dm_.writes, (Writes{{"ExceptionDuplexNoChange", "Off"}, {"ExceptionDuplex", "None"}}));
}

TEST_F(SPDialogControlsTest, TheCustomSizeEntryFillsItsPlaceholdersAndNothingElse) {
  for (const char* option : {"A4", "SpecifySize"}) dm_.AddOption("SPPaperSize2nd", option, u"");
  dm_.optionNames[{"SPPaperSize2nd", "A4"}] = u"A4 %s%n";
  // Three "%s" for two values: the width and length fill the first two, the third yields nothing,
  // and "%n" and "%d" stay as plain text.
  dm_.optionNames[{"SPPaperSize2nd", "SpecifySize"}] = u"Custom %s x %s mm %n%d%s";
  // Tenths of a millimetre, cut and not rounded: 2105 / 10 gives 210 and 2979 / 10 gives 297.
  dm_.current["SPCustomPageWidth"] = "2105";
  dm_.current["SPCustomPageLength"] = "2979";
  // A decoy: if the second set's width were read, the text would say 100 instead of 210.
  dm_.current["SPCustomPageWidth2nd"] = "1000";
  CDspInfo_SPPaper paper(&dm_, nullptr);
  paper.Update("SPPaperSize2nd");
  // The first set's size, also for the second set's list.
  EXPECT_EQ(Texts(paper), (std::vector<std::u16string>{u"A4 %s%n", u"Custom 210 x 297 mm %n%d"}));
  CDspInfo_NoChange several(&dm_, nullptr);
  several.Update("SPPaperSize2nd");
  EXPECT_EQ(Texts(several), (std::vector<std::u16string>{u"(keep)", u"A4 %s%n", u"Custom 210 x 297 mm %n%d"}));
  // The 302 characters are cut at 256, before the placeholder is reached, so only the x's remain.
  EXPECT_EQ(SPPaperOptionText(&dm_, "SpecifySize", std::u16string(300, u'x') + u"%s"), std::u16string(256, u'x'));
}

class SPConstraintHandlersTest : public SPDialogControlsTest {
 protected:
  void SetUp() override {
    // This override replaces the base SetUp, so the registry release and the shared options have
    // to be asked for here.
    SPDialogControlsTest::SetUp();
    main_ = std::make_unique<Kppf::testing::FakeCstHandler>(script_, nullptr);
    dm_.current["SPPaperSize"] = "A3";
    dm_.current["SPPaperType"] = "Tab2";
    dm_.current["SPPaperColor"] = "Blue";
    dm_.current["SPTray8Inserter"] = "On";
    dm_.current["OpenSPAdvancedPaperSelection"] = "Open";
  }

  // Declared before main_, which is built over it, so that the script is destroyed after the
  // handler.
  Kppf::testing::FakeCstScript script_;
  std::unique_ptr<Kppf::testing::FakeCstHandler> main_;
};

TEST_F(SPConstraintHandlersTest, BothAfterAFrontCoverCopiesItsPaperToTheBackSilently) {
  struct Case {
    const char* before;
    bool copies;
  };
  for (const Case& c : {Case{"FrontOnly", true}, Case{"BothDifferent", true}, Case{"BackOnly", false},
                        Case{"None", false}}) {
    SCOPED_TRACE(c.before);
    dm_.current["CoverOptions"] = c.before;
    // The wrapped solve already proposes a back cover paper type, which shows whether the handler
    // replaces an existing entry or adds a second one for the same feature.
    script_.outcomes[{"CoverOptions", "Both"}] = {true, {{"CoverOptions", "Both"}, {"SPPaperType2nd", "Plain"}}};
    // Kind 0 from the wrapped handler, so a 1 below can only come from the covers handler.
    script_.explanations[{"CoverOptions", "Both"}] = {0, {}, {}};
    CCstHandler_CoverOptions handler(main_.get(), &dm_);
    Kppf::CFinalSolutionsInfo solutions;
    ASSERT_TRUE(handler.Solve(nullptr, 0, "CoverOptions", "Both", solutions));
    std::vector<Kppf::CstSolution> expected = {{"CoverOptions", "Both", 0}, {"SPPaperType2nd", "Plain", 0}};
    if (c.copies) {
      expected[1].option = "Tab2";  // replaced in its place
      expected.push_back({"SPPaperSize2nd", "A3", 0});
      expected.push_back({"SPPaperColor2nd", "Blue", 0});
      expected.push_back({"SPTray8Inserter2nd", "On", 0});
      expected.push_back({"OpenSPAdvancedPaperSelection2nd", "Open", 0});
    }
    EXPECT_EQ(solutions.GetSolutions(), expected);
    Kppf::CWhyCstInfo why;
    ASSERT_TRUE(handler.ApplyRulesAndClear(nullptr, 0, "CoverOptions", "Both", why));
    EXPECT_EQ(why.GetKind(), c.copies ? 1 : 0);
  }
}

TEST_F(SPConstraintHandlersTest, TheCoversHandlerPassesOnTheWrappedFailureAndOtherRequests) {
  // A starting value that would trigger the copy, so the empty solutions below are due to the
  // wrapped refusal alone.
  dm_.current["CoverOptions"] = "FrontOnly";
  CCstHandler_CoverOptions handler(main_.get(), &dm_);
  script_.outcomes[{"CoverOptions", "Both"}] = {false, {}};
  Kppf::CFinalSolutionsInfo refused;
  EXPECT_FALSE(handler.Solve(nullptr, 0, "CoverOptions", "Both", refused));
  EXPECT_TRUE(refused.GetSolutions().empty());
  Kppf::CFinalSolutionsInfo other;
  // The front cover's paper changes while "CoverOptions" is "FrontOnly", yet nothing is added for
  // the back: the copy depends on the requested feature and option.
  script_.outcomes[{"SPPaperSize", "A4"}] = {true, {{"SPPaperSize", "A4"}}};
  EXPECT_TRUE(handler.Solve(nullptr, 0, "SPPaperSize", "A4", other));
  EXPECT_EQ(other.GetSolutions(), (std::vector<Kppf::CstSolution>{{"SPPaperSize", "A4", 0}}));
  EXPECT_FALSE(handler.IsBothFromSingle("CoverOptions", "BothDifferent"));
}

TEST_F(SPConstraintHandlersTest, ThePageEditIsDisabledWhileSeveralAreEdited) {
  // A state other than the disabled one, to tell the wrapped answer from the handler's own.
  script_.featureStates["InsertPages"] = Kppf::kCstActionHide;
  CCstHandler_InsertOptions handler(main_.get(), &dm_);
  EXPECT_EQ(handler.GetFeatureState("InsertPages"), Kppf::kCstActionHide);
  CSP_ListViewDisplayInfo* list = JobSpecialPages();
  ASSERT_NE(list, nullptr);
  // The handler is not given these elements; it finds them through the shared job model. Two
  // selected elements and the edit context are both needed for "several".
  list->Elements().push_back(testing::Selected(testing::Insert(2)));
  list->Elements().push_back(testing::Selected(testing::Insert(4)));
  const int32_t edit = kSPDialogEdit;
  list->SetDialogContext(&edit);
  EXPECT_EQ(handler.GetFeatureState("InsertPages"), Kppf::kCstActionDimOut);
  // The answer does not depend on the feature's name, even for one the script does not know.
  EXPECT_EQ(handler.GetFeatureState("Anything"), Kppf::kCstActionDimOut);
  // One selected element is left, so the wrapped answer returns although the dialog context is
  // still the edit one.
  list->Elements().back()->SetSelectionState(kSPNotSelected);
  EXPECT_EQ(handler.GetFeatureState("InsertPages"), Kppf::kCstActionHide);
}

}  // namespace
}  // namespace sheetui
