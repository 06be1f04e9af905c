// The special pages' paper summaries and the entries of their paper menus,
// over a scripted data manager: which summary reads which settings and
// flags, the no-change and inserter entries, a tray's paper and an option
// pick with the copies between the two cover paper sets.
#include "ui/specialpages/sp_paper_selection.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compat/testing/test_system.h"
#include "compat/windows.h"
#include "framework/platform/system_ui_info.h"
#include "framework/platform/text_conv.h"
#include "ui/controls/sp_paper_menu_items.h"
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

// A change through the constraint engine is a plain write, noted in
// `solved`; a "Name" resource answers from `names`.
class SolvingDataMgr : public ScriptedDataMgr {
 public:
  // Logs the request before writing, so a refused write is still in `solved`; the result tells
  // whether SetCurrentOption succeeded. The handler and the message creator are ignored.
  bool ExecuteConstraintAction(const std::string& feature, const std::string& option, Kppf::ICstHandler*,
                               Kppf::CCstMessageCreator*) override {
    solved.push_back(feature + "=" + option);
    return SUCCEEDED(SetCurrentOption(feature, option));
  }
  // Unlike ExecuteConstraintAction this leaves the outcome to the base class. Both log in the same
  // form, so a test need not care which of the two calls the code under test made.
  bool TrySolveConstraintAction(const std::string& feature, const std::string& option,
                                Kppf::ICstHandler* handler) override {
    solved.push_back(feature + "=" + option);
    return ScriptedDataMgr::TrySolveConstraintAction(feature, option, handler);
  }
  // A "Name" lookup is settled here alone: an item absent from `names` fails instead of falling
  // through to the base class. Other kinds go to the base, so a control's item number can be
  // scripted separately from its name string.
  bool GetResource(const std::string& item, const std::string& kind, std::u16string& module, UINT& id) override {
    if (kind == "Name") {
      const auto it = names.find(item);
      if (it == names.end()) return false;
      module = u"KPSAMPLE.DLL";
      id = it->second;
      return true;
    }
    return ScriptedDataMgr::GetResource(item, kind, module, id);
  }
  // Holds "feature=option" texts in call order. Nothing here empties it between picks, so a test
  // that checks a second pick clears it first.
  std::vector<std::string> solved;
  // Maps an item to a string id only; the text itself must be put in `dllStrings` under that id,
  // or the name resolves to a string that cannot be loaded.
  std::map<std::string, UINT> names;
};

// Base fixture for the tests below: a scripted data manager holding two cover paper sets and the
// job's paper, plus an owner with permission. Derived fixtures call its SetUp first and then bind
// their menu entries to features.
class SPPaperMenusTest : public ::testing::Test {
 protected:
  // Runs before each test and is also called again for each case of the summary test, so a setting
  // such a case changes has to be put back here or by the helpers called here. Feature states are
  // not reset, so that test clears them itself.
  void SetUp() override {
    ReleaseSPDisplayInfoRegistry();
    owner_.SetPermission(true);
    testing::AddSpecialPageOptions(dm_);
    testing::SetSpecialPageSettings(dm_);
    // The empty suffix names the first paper set and "2nd" the second; the suffix is appended to
    // the feature name.
    for (const char* twin : {"", "2nd"}) {
      const std::string t = twin;
      // The text before the first \r is the default; after it come pairs of a control name and the
      // text to use there. So the back cover box shows "Back cover size" where others show "Paper
      // size", with the & marker removed.
      dm_.featureNames["SPPaperSize" + t] = u"Paper &size\rEDT_D035_BackCoverPaperSummary\rBack cover &size";
      dm_.featureNames["SPPaperColor" + t] = u"&Colour";
      dm_.featureNames["SPPaperType" + t] = u"&Type";
      // The suffix is added to the text as well, so the second set's summary reads "Tray 8
      // inserter2nd" and shows which feature it was taken from.
      dm_.featureNames["SPTray8Inserter" + t] = u"Tray &8 inserter" + Kppf::Utf8ToWide(t);
      // The two sets get different values, "Closed" and "Closed2nd", so a copy between the sets
      // can be told from a write of a fixed value.
      dm_.current["OpenSPAdvancedPaperSelection" + t] = "Closed" + t;
    }
    // The job has two size features with the same options. Below they get different values, Letter
    // and A5, so a summary reveals which one it read.
    for (const char* feature : {"PaperSize", "OutputPaperSize"}) {
      dm_.AddOption(feature, "Letter", u"Letter");
      dm_.AddOption(feature, "A5", u"A5");
    }
    dm_.featureNames["PaperSize"] = u"&Document size";
    dm_.featureNames["OutputPaperSize"] = u"&Output size";
    dm_.current["PaperSize"] = "Letter";
    dm_.current["OutputPaperSize"] = "A5";
    dm_.AddOption("PaperColor", "Yellow", u"Yellow");
    dm_.featureNames["PaperColor"] = u"Colo&ur";
    dm_.current["PaperColor"] = "Yellow";
    dm_.AddOption("PaperType", "Thick", u"Thick");
    dm_.featureNames["PaperType"] = u"T&ype";
    dm_.current["PaperType"] = "Thick";
    // Starting points that single cases override: fit to page off selects the document size, and
    // no Add Exceptions dialog is open.
    dm_.current["FitToNewPage"] = "Off";
    dm_.current["IsOpenAddExceptionsDialog"] = "False";
    // Appears both as the whole summary when all three papers are kept and as the text of the
    // no-change entry that leads an option list.
    dm_.strings[kSPStringAllKept] = u"(each page's own)";
  }
  // The registry is reached through free functions and not through the fixture, so a list filled
  // by EditInserts would otherwise carry over into the next test.
  void TearDown() override { ReleaseSPDisplayInfoRegistry(); }

  // The job's list with `count` selected inserts, edited in an Add dialog.
  void EditInserts(int count) {
    // Appends to whatever the job's list already holds. A test that wants a different count must
    // release the registry first, or the new inserts add to the old ones.
    CSP_ListViewDisplayInfo* list = JobSpecialPages();
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < count; ++i) list->Elements().push_back(testing::Selected(testing::Insert(2 + i)));
    const int32_t edit = kSPDialogEdit;
    list->SetDialogContext(&edit);
  }
  // Takes size, colour, type in that order, while the code under test writes the flags as size,
  // type, colour. "On" means that paper is kept. The writes go straight to `current` and so do not
  // show up in `writes`.
  void SetFlags(const char* size, const char* color, const char* type) {
    dm_.current["SPPaperSizeNoChange"] = size;
    dm_.current["SPPaperColorNoChange"] = color;
    dm_.current["SPPaperTypeNoChange"] = type;
  }

  SolvingDataMgr dm_;
  Kppf::CSystemUIInfo owner_{nullptr};
};

// ---------------------------------------------------------------- summaries

enum class Summary { kFirst, kSecond, kJob };

// Calls the three builders directly, so the box name affects only the wording and not the choice
// of summary. That is why a first-set summary can be built in the back cover box, giving "Back
// cover size: A4 name" from the first set's A4.
TEST_F(SPPaperMenusTest, TheSummariesReadTheirPaperSetAndTheFlagsBothSetsShare) {
  struct Case {
    const char* what;
    Summary summary;
    const char* box;
    std::function<void(ScriptedDataMgr&)> change;
    std::u16string expected;
  };
  // The returned function copies the two pointers, not the characters, so it must be given strings
  // that outlive the table, as the literals below do.
  auto set = [](const char* feature, const char* value) {
    return [=](ScriptedDataMgr& dm) { dm.current[feature] = value; };
  };
  // In the job cases the fit setting picks the size line: "Off" gives the document's Letter, while
  // "On" and a missing value both give the output's A5. In the cover cases each flag set to "On"
  // drops its own line and leaves the rest in order.
  const Case cases[] = {
      {"first set", Summary::kFirst, "EDT_D035_CoverPaperSummary", nullptr,
       u"Paper size: A4 name\r\nColour: White name\r\nType: Plain name\r\n"},
      {"the size's variant for the box", Summary::kFirst, "EDT_D035_BackCoverPaperSummary", nullptr,
       u"Back cover size: A4 name\r\nColour: White name\r\nType: Plain name\r\n"},
      {"inserter on", Summary::kFirst, "EDT_D036_InsertPaperSummary", set("SPTray8Inserter", "On"),
       u"Tray 8 inserter"},
      {"inserter on in Add Exceptions", Summary::kFirst, "EDT_D037_ExceptionPaperSummary",
       [](ScriptedDataMgr& dm) {
         // Exceptions ignore the inserter: although it is on, the paper lines appear instead of
         // its name.
         dm.current["SPTray8Inserter"] = "On";
         dm.current["IsOpenAddExceptionsDialog"] = "True";
       },
       u"Paper size: A4 name\r\nColour: White name\r\nType: Plain name\r\n"},
      {"inserter on but hidden", Summary::kFirst, "EDT_D036_InsertPaperSummary",
       [](ScriptedDataMgr& dm) {
         // The option still reads "On"; the feature state alone makes the summary fall back to the
         // paper lines.
         dm.current["SPTray8Inserter"] = "On";
         dm.featureStates["SPTray8Inserter"] = 9;
       },
       u"Paper size: A4 name\r\nColour: White name\r\nType: Plain name\r\n"},
      {"the second set's inserter does not count", Summary::kFirst, "EDT_D035_CoverPaperSummary",
       set("SPTray8Inserter2nd", "On"), u"Paper size: A4 name\r\nColour: White name\r\nType: Plain name\r\n"},
      {"size kept", Summary::kFirst, "EDT_D036_InsertPaperSummary", set("SPPaperSizeNoChange", "On"),
       u"Colour: White name\r\nType: Plain name\r\n"},
      {"colour and type kept", Summary::kFirst, "EDT_D036_InsertPaperSummary",
       [](ScriptedDataMgr& dm) {
         dm.current["SPPaperColorNoChange"] = "On";
         dm.current["SPPaperTypeNoChange"] = "On";
       },
       u"Paper size: A4 name\r\n"},
      {"all kept", Summary::kFirst, "EDT_D036_InsertPaperSummary",
       [](ScriptedDataMgr& dm) {
         // With no line left the summary is not empty but the all-kept string, without the line
         // break that ends each paper line.
         for (const char* f : {"SPPaperSizeNoChange", "SPPaperColorNoChange", "SPPaperTypeNoChange"})
           dm.current[f] = "On";
       },
       u"(each page's own)"},
      {"second set", Summary::kSecond, "EDT_D039_SPPaperSummary2nd", nullptr,
       u"Paper size: A3 name\r\nColour: Blue name\r\nType: Plain name\r\n"},
      {"second set, same flags", Summary::kSecond, "EDT_D039_SPPaperSummary2nd", set("SPPaperTypeNoChange", "On"),
       u"Paper size: A3 name\r\nColour: Blue name\r\n"},
      {"second set's inserter", Summary::kSecond, "EDT_D035_BackCoverPaperSummary", set("SPTray8Inserter2nd", "On"),
       u"Tray 8 inserter2nd"},
      {"second set in Add Exceptions", Summary::kSecond, "EDT_D039_SPPaperSummary2nd",
       [](ScriptedDataMgr& dm) {
         // The second set follows the same exception rule for its own inserter, so the result is
         // its A3 and Blue and not "Tray 8 inserter2nd".
         dm.current["SPTray8Inserter2nd"] = "On";
         dm.current["IsOpenAddExceptionsDialog"] = "True";
       },
       u"Paper size: A3 name\r\nColour: Blue name\r\nType: Plain name\r\n"},
      {"job, fit off", Summary::kJob, "EDT_D035_JobSettingReferenceSummary", nullptr,
       u"Document size: Letter\r\nColour: Yellow\r\nType: Thick\r\n"},
      {"job, fit on", Summary::kJob, "EDT_D036_JobSettingReferenceSummary", set("FitToNewPage", "On"),
       u"Output size: A5\r\nColour: Yellow\r\nType: Thick\r\n"},
      {"job, fit unreadable", Summary::kJob, "EDT_D037_JobSettingReferenceSummary",
       [](ScriptedDataMgr& dm) { dm.current.erase("FitToNewPage"); },
       u"Output size: A5\r\nColour: Yellow\r\nType: Thick\r\n"},
      {"job, no-change flags do not matter", Summary::kJob, "EDT_D037_JobSettingReferenceSummary",
       set("SPPaperSizeNoChange", "On"), u"Document size: Letter\r\nColour: Yellow\r\nType: Thick\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp writes no feature state, so without this the state from the hidden-inserter case would
    // stay in force for the later cases.
    dm_.featureStates.clear();
    SetUp();
    if (c.change) c.change(dm_);
    CEditBox_SPPaperSummary box(&owner_, &dm_, nullptr, c.box);
    // Starts with leftover text because the builders must replace what they are given; one that
    // appended would leave "old" in front.
    std::u16string text = u"old";
    switch (c.summary) {
      case Summary::kFirst: box.BuildPaperSummary(text); break;
      case Summary::kSecond: box.BuildPaperSummary2nd(text); break;
      case Summary::kJob: box.BuildJobPaperSummary(text); break;
    }
    EXPECT_EQ(Kppf::WideToUtf8(text), Kppf::WideToUtf8(c.expected));
  }
}

// Which summary a box shows goes by its layout name.
class RecordingSummary : public CEditBox_SPPaperSummary {
 public:
  using CEditBox_SPPaperSummary::CEditBox_SPPaperSummary;
  // The builders are virtual, so Refresh reaches these overrides. Each notes its call and returns
  // a short text of its own instead of reading any settings.
  void BuildPaperSummary(std::u16string& text) override { built.push_back(Summary::kFirst), text = u"1"; }
  void BuildPaperSummary2nd(std::u16string& text) override { built.push_back(Summary::kSecond), text = u"2"; }
  void BuildJobPaperSummary(std::u16string& text) override { built.push_back(Summary::kJob), text = u"J"; }
  std::vector<Summary> built;
};

// Two refreshes must give two entries of the same kind, which shows that the summary is built anew
// at each one and not kept from the first. The back cover box takes the second set, although
// nothing in its name says "2nd".
TEST_F(SPPaperMenusTest, TheBoxNameChoosesTheSummaryAtEachRefresh) {
  const std::pair<const char*, Summary> boxes[] = {
      {"EDT_D035_CoverPaperSummary", Summary::kFirst},
      {"EDT_D035_BackCoverPaperSummary", Summary::kSecond},
      {"EDT_D035_JobSettingReferenceSummary", Summary::kJob},
      {"EDT_D036_InsertPaperSummary", Summary::kFirst},
      {"EDT_D036_JobSettingReferenceSummary", Summary::kJob},
      {"EDT_D037_ExceptionPaperSummary", Summary::kFirst},
      {"EDT_D037_JobSettingReferenceSummary", Summary::kJob},
      {"EDT_D039_SPPaperSummary", Summary::kFirst},
      {"EDT_D039_SPPaperSummary2nd", Summary::kSecond},
  };
  for (const auto& [name, summary] : boxes) {
    SCOPED_TRACE(name);
    RecordingSummary box(&owner_, &dm_, nullptr, name);
    EXPECT_EQ(box.Refresh(nullptr), 1);
    EXPECT_EQ(box.Refresh(nullptr), 1);
    EXPECT_EQ(box.built, (std::vector<Summary>{summary, summary}));
  }
}

// The job reference boxes and the boxes of the D039 dialog return an empty name, which means that
// no menu opens from them.
TEST_F(SPPaperMenusTest, OnlyTheFourPaperBoxesNameAMenu) {
  // Without a dialog window no button can block.
  const std::pair<const char*, const char*> boxes[] = {
      {"EDT_D035_CoverPaperSummary", "MN_CoverSelectPaper"},
      {"EDT_D035_BackCoverPaperSummary", "MN_BackCoverSelectPaper"},
      {"EDT_D036_InsertPaperSummary", "MN_InsertSelectPaper"},
      {"EDT_D037_ExceptionPaperSummary", "MN_ExceptionSelectPaper"},
      {"EDT_D035_JobSettingReferenceSummary", ""},
      {"EDT_D039_SPPaperSummary", ""},
      {"EDT_D039_SPPaperSummary2nd", ""},
  };
  // The button's item number can be read here, so what lets the menu open is the missing dialog
  // window and not a missing number.
  dm_.resources["BTN_D035_CoverSelectPaper"] = 4711;
  for (const auto& [name, menu] : boxes) {
    CEditBox_SPPaperSummary box(&owner_, &dm_, nullptr, name);
    EXPECT_EQ(box.GetMenuName(), menu) << name;
  }
}

// In a dialog, a disabled select-paper button keeps its box's menu shut; a
// button whose item number cannot be read does not.
TEST_F(SPPaperMenusTest, ADisabledButtonBlocksTheMenuUnlessItsItemCannotBeRead) {
  // Has to exist before the windows below are created, since they live in the test's window
  // system.
  compat::testing::TestSystem system;
  const HWND dialog = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(dialog, nullptr);
  // For a child window the menu parameter of CreateWindowExW carries the control id. It must equal
  // the number scripted for BTN_D035_CoverSelectPaper further down, or the box would not find this
  // button.
  const HWND button = CreateWindowExW(0, u"Button", u"", WS_CHILD, 0, 0, 20, 14, dialog,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(4711)), nullptr, nullptr);
  ASSERT_NE(button, nullptr);
  CEditBox_SPPaperSummary box(&owner_, &dm_, dialog, "EDT_D035_CoverPaperSummary");
  EXPECT_EQ(box.GetMenuName(), "MN_CoverSelectPaper");  // no item number: not blocked
  dm_.resources["BTN_D035_CoverSelectPaper"] = 4711;
  // The button is now found but still enabled, so being found does not block the menu by itself.
  EXPECT_EQ(box.GetMenuName(), "MN_CoverSelectPaper");
  EnableWindow(button, FALSE);
  EXPECT_EQ(box.GetMenuName(), "");
  // Another box's button does not count.
  CEditBox_SPPaperSummary back(&owner_, &dm_, dialog, "EDT_D035_BackCoverPaperSummary");
  EXPECT_EQ(back.GetMenuName(), "MN_BackCoverSelectPaper");
  // The button is still disabled; taking away its item number alone opens the menu again.
  dm_.resources.erase("BTN_D035_CoverSelectPaper");
  EXPECT_EQ(box.GetMenuName(), "MN_CoverSelectPaper");
  // Destroying the dialog destroys its child button too.
  DestroyWindow(dialog);
}

// ---------------------------------------------------------------- the no-change entry

class SPNoChangeEntryTest : public SPPaperMenusTest {
 protected:
  // An entry finds its feature through its item name, so the name must be bound here before an
  // entry is made. The feature's text then becomes the entry's caption.
  void SetUp() override {
    SPPaperMenusTest::SetUp();
    dm_.itemFeatures["MI_SPNoChange"] = "SPNoChangeEntry";
    dm_.featureNames["SPNoChangeEntry"] = u"&Keep each page's paper";
    dm_.features.push_back("SPNoChangeEntry");
  }
  // Gives the entry 40 as its first command id. The items are filled by Update, so a change to
  // flags or permission shows in a newly made entry, which is why tests call this again after each
  // change.
  std::unique_ptr<CMenuAction_SPNoChange> Entry() {
    auto entry = std::make_unique<CMenuAction_SPNoChange>(&owner_, &dm_, nullptr, "MI_SPNoChange", 40);
    entry->Update();
    return entry;
  }
};

// With one insert the entry adds no item and uses up no id: the next id stays 40, so the following
// entry in the menu can start there. With two it adds one item and the next id is 41.
TEST_F(SPNoChangeEntryTest, TheEntryIsOfferedOnlyWhileSeveralAreEdited) {
  EditInserts(1);
  EXPECT_TRUE(Entry()->GetItems().empty());
  EXPECT_EQ(Entry()->GetNextId(), 40);
  // Drops the first insert; without this the second call would leave three in the list.
  ReleaseSPDisplayInfoRegistry();
  EditInserts(2);
  const auto entry = Entry();
  ASSERT_EQ(entry->GetItems().size(), 1u);
  EXPECT_EQ(entry->GetNextId(), 41);
  EXPECT_EQ(std::u16string(entry->GetItems()[0]->dwTypeData), u"&Keep each page's paper");
}

TEST_F(SPNoChangeEntryTest, TheEntryIsCheckedOnlyWhenAllThreeFlagsAreOnAndGreyedWithoutPermission) {
  EditInserts(2);
  struct Case {
    const char* size;
    const char* color;
    const char* type;
    UINT state;
  };
  // The state is compared whole, so an unchecked entry must have no other state bit set either.
  for (const Case& c : {Case{"On", "On", "On", MFS_CHECKED}, Case{"Off", "On", "On", 0u},
                        Case{"On", "Off", "On", 0u}, Case{"On", "On", "Off", 0u}, Case{"Off", "Off", "Off", 0u}}) {
    SCOPED_TRACE(std::string(c.size) + c.color + c.type);
    SetFlags(c.size, c.color, c.type);
    EXPECT_EQ(Entry()->GetItems()[0]->fState, c.state);
  }
  // An unreadable flag is not "Off".
  SetFlags("On", "On", "On");
  // Size and type are still "On", so the missing colour flag alone decides, and the entry counts
  // as all kept.
  dm_.current.erase("SPPaperColorNoChange");
  EXPECT_TRUE(Entry()->IsAllNoChange());
  owner_.SetPermission(false);
  // All three flags still count as on, yet the greyed entry carries no check mark. The inserter
  // entry differs here: it keeps its check when greyed.
  EXPECT_EQ(Entry()->GetItems()[0]->fState, static_cast<UINT>(MFS_DISABLED | MFS_GRAYED));
}

TEST_F(SPNoChangeEntryTest, ChoosingItSetsTheFlagsThatAreOffWithoutSolving) {
  EditInserts(2);
  // Colour is already on, so the expected writes skip it and hold only size and type, in that
  // order.
  SetFlags("Off", "On", "Off");
  auto entry = Entry();
  dm_.writes.clear();
  // The entry owns id 40 alone, so its neighbours 41 and 39 must be refused without any write,
  // leaving them to other entries.
  EXPECT_FALSE(entry->OnCommand(41));
  EXPECT_FALSE(entry->OnCommand(39));
  EXPECT_TRUE(dm_.writes.empty());
  EXPECT_TRUE(entry->OnCommand(40));
  EXPECT_EQ(dm_.writes, (Writes{{"SPPaperSizeNoChange", "On"}, {"SPPaperTypeNoChange", "On"}}));
  EXPECT_TRUE(dm_.solved.empty());
  dm_.writes.clear();
  // With all flags on there is nothing left to write, but the command still counts as handled and
  // returns true.
  EXPECT_TRUE(entry->OnCommand(40));
  EXPECT_TRUE(dm_.writes.empty());
}

// ---------------------------------------------------------------- the inserter entry

class SPInserterEntryTest : public SPPaperMenusTest {
 protected:
  // Binds one entry to each set's inserter. The assignment replaces the feature list, so these two
  // features are the ones present.
  void SetUp() override {
    SPPaperMenusTest::SetUp();
    dm_.itemFeatures["MI_SPTray8Inserter"] = "SPTray8Inserter";
    dm_.itemFeatures["MI_SPTray8Inserter2nd"] = "SPTray8Inserter2nd";
    dm_.features = {"SPTray8Inserter", "SPTray8Inserter2nd"};
  }
  std::unique_ptr<CMenuAction_SPTray8Inserter> Entry(const char* name) {
    auto entry = std::make_unique<CMenuAction_SPTray8Inserter>(&owner_, &dm_, nullptr, name, 7);
    entry->Update();
    return entry;
  }
};

TEST_F(SPInserterEntryTest, TheEntryShowsItsSetsInserterAndIsCheckedWhenOn) {
  // Turning on just the second inserter shows that each entry reads its own set: the first stays
  // unchecked.
  dm_.current["SPTray8Inserter2nd"] = "On";
  auto first = Entry("MI_SPTray8Inserter");
  auto second = Entry("MI_SPTray8Inserter2nd");
  ASSERT_EQ(first->GetItems().size(), 1u);
  ASSERT_EQ(second->GetItems().size(), 1u);
  EXPECT_EQ(std::u16string(first->GetItems()[0]->dwTypeData), u"Tray &8 inserter");
  EXPECT_EQ(first->GetItems()[0]->fState & MFS_CHECKED, 0u);
  EXPECT_EQ(second->GetItems()[0]->fState & MFS_CHECKED, static_cast<UINT>(MFS_CHECKED));
  owner_.SetPermission(false);
  EXPECT_EQ(Entry("MI_SPTray8Inserter2nd")->GetItems()[0]->fState,
            static_cast<UINT>(MFS_DISABLED | MFS_GRAYED | MFS_CHECKED));
}

// The entry is not a toggle. The first pick goes through the constraint engine and leaves the
// inserter on; a pick while it is on returns true but solves nothing. It is turned off by choosing
// a paper instead, as the tests further down show.
TEST_F(SPInserterEntryTest, ChoosingItTurnsTheInserterOnThroughTheConstraintsButNeverOff) {
  auto entry = Entry("MI_SPTray8Inserter");
  EXPECT_FALSE(entry->OnCommand(8));
  EXPECT_TRUE(dm_.solved.empty());
  EXPECT_TRUE(entry->OnCommand(7));
  EXPECT_EQ(dm_.solved, std::vector<std::string>{"SPTray8Inserter=On"});
  EXPECT_EQ(dm_.current["SPTray8Inserter"], "On");
  dm_.solved.clear();
  auto again = Entry("MI_SPTray8Inserter");
  EXPECT_TRUE(again->OnCommand(7));
  EXPECT_TRUE(dm_.solved.empty());
  EXPECT_EQ(dm_.current["SPTray8Inserter"], "On");
}

// ---------------------------------------------------------------- the trays' papers

class SPPaperInDeviceTest : public SPPaperMenusTest {
 protected:
  // SetTargetFeatures picks the paper set from the entry's name and must run before ApplyItem or
  // IsItemCurrent. Update is not needed, since the tests hand over a tray item themselves instead
  // of choosing one by id.
  std::unique_ptr<CMenuItems_SPPaperInDevice> Entry(const char* name) {
    auto entry = std::make_unique<CMenuItems_SPPaperInDevice>(&owner_, &dm_, nullptr, name, 20);
    entry->SetTargetFeatures();
    return entry;
  }
  // The paper writes since the last call, the flags and inserters apart.
  Writes Paper() {
    Writes paper;
    for (const Write& w : dm_.writes)
      if (w.feature.find("NoChange") == std::string::npos && w.feature.find("Inserter") == std::string::npos)
        paper.push_back(w);
    // Emptying the log makes the next call start fresh, so two picks in one test can be compared
    // separately. A check on the flag and inserter writes has to come before this call.
    dm_.writes.clear();
    return paper;
  }
  // Fields run size, colour, type, caption, width, length. A named size leaves the last two at 0.
  TrayMenuItem tray_{"A3", "Blue", "Tab2", u"A3, Blue, Tab 2", 0, 0};
};

// The shared flags go off first, then the inserter of the entry's own set, then the paper as size,
// type, colour. "BothDifferent" keeps the sets apart, so the other set's inserter stays on.
TEST_F(SPPaperInDeviceTest, ATraysPaperClearsTheFlagsAndTheSetsInserterAndGoesToItsSet) {
  SetFlags("On", "On", "On");
  dm_.current["SPTray8Inserter"] = "On";
  dm_.current["SPTray8Inserter2nd"] = "On";
  dm_.current["CoverOptions"] = "BothDifferent";
  dm_.writes.clear();
  EXPECT_TRUE(Entry("MI_SPPaperInDevice")->ApplyItem(tray_));
  EXPECT_EQ(Writes(dm_.writes.begin(), dm_.writes.begin() + 4),
            (Writes{{"SPPaperSizeNoChange", "Off"}, {"SPPaperTypeNoChange", "Off"}, {"SPPaperColorNoChange", "Off"},
                    {"SPTray8Inserter", "Off"}}));
  EXPECT_EQ(Paper(), (Writes{{"SPPaperSize", "A3"}, {"SPPaperType", "Tab2"}, {"SPPaperColor", "Blue"}}));
  EXPECT_EQ(dm_.current["SPTray8Inserter2nd"], "On");

  // Switched on again so that the second set's pick can be seen to leave it alone.
  dm_.current["SPTray8Inserter"] = "On";
  EXPECT_TRUE(Entry("MI_SPPaperInDevice2nd")->ApplyItem(tray_));
  EXPECT_EQ(dm_.current["SPTray8Inserter"], "On");
  EXPECT_EQ(dm_.current["SPTray8Inserter2nd"], "Off");
  EXPECT_EQ(Paper(), (Writes{{"SPPaperSize2nd", "A3"}, {"SPPaperType2nd", "Tab2"}, {"SPPaperColor2nd", "Blue"}}));
}

// Either entry gives the same writes in the same order, first set and then second, and both
// inserters go off. The entry's own set makes no difference once the covers share their paper.
TEST_F(SPPaperInDeviceTest, WithBothCoversTheTraysPaperGoesToBothSets) {
  for (const char* name : {"MI_SPPaperInDevice", "MI_SPPaperInDevice2nd"}) {
    SCOPED_TRACE(name);
    dm_.current["CoverOptions"] = "Both";
    dm_.current["SPTray8Inserter"] = "On";
    dm_.current["SPTray8Inserter2nd"] = "On";
    dm_.writes.clear();
    EXPECT_TRUE(Entry(name)->ApplyItem(tray_));
    EXPECT_EQ(dm_.current["SPTray8Inserter"], "Off");
    EXPECT_EQ(dm_.current["SPTray8Inserter2nd"], "Off");
    EXPECT_EQ(Paper(), (Writes{{"SPPaperSize", "A3"},
                               {"SPPaperType", "Tab2"},
                               {"SPPaperColor", "Blue"},
                               {"SPPaperSize2nd", "A3"},
                               {"SPPaperType2nd", "Tab2"},
                               {"SPPaperColor2nd", "Blue"}}));
  }
}

// The flags and the inserter are cleared before the cover choice is read. When that read fails the
// result is false, but those changes stay; no paper is written and nothing is solved.
TEST_F(SPPaperInDeviceTest, AnUnreadableCoverChoiceStopsAfterTheFlagsAndTheInserter) {
  SetFlags("On", "Off", "On");
  dm_.current["SPTray8Inserter"] = "On";
  dm_.current.erase("CoverOptions");
  dm_.writes.clear();
  EXPECT_FALSE(Entry("MI_SPPaperInDevice")->ApplyItem(tray_));
  EXPECT_EQ(dm_.current["SPPaperSizeNoChange"], "Off");
  EXPECT_EQ(dm_.current["SPPaperTypeNoChange"], "Off");
  EXPECT_EQ(dm_.current["SPTray8Inserter"], "Off");
  EXPECT_TRUE(Paper().empty());
  EXPECT_TRUE(dm_.solved.empty());
}

TEST_F(SPPaperInDeviceTest, ATraysCustomSizeGoesToTheSetsOwnCustomSize) {
  dm_.current["CustomPageWidth"] = "1000";
  dm_.current["CustomPageLength"] = "1500";
  // The tray's measures are a hundred times the stored ones: 210000 becomes 2100 and 297000
  // becomes 2970. The job's own custom size, 1000 by 1500, must not change.
  const TrayMenuItem custom{"SpecifySize", "White", "Plain", u"custom", 210000, 297000};
  EXPECT_TRUE(Entry("MI_SPPaperInDevice2nd")->ApplyItem(custom));
  EXPECT_EQ(dm_.current["SPCustomPageWidth2nd"], "2100");
  EXPECT_EQ(dm_.current["SPCustomPageLength2nd"], "2970");
  EXPECT_EQ(dm_.current["SPPaperSize2nd"], "SpecifySize");
  EXPECT_EQ(dm_.current["CustomPageWidth"], "1000");
  EXPECT_EQ(dm_.current["CustomPageLength"], "1500");
  // It is the current tray of its set now, unless a flag keeps the papers.
  auto entry = Entry("MI_SPPaperInDevice2nd");
  EXPECT_TRUE(entry->IsItemCurrent(custom));
  // The first set still has its own paper, so the same tray is current for the second set's entry
  // and not for this one.
  EXPECT_FALSE(Entry("MI_SPPaperInDevice")->IsItemCurrent(custom));
  // One flag is enough to leave no tray current. The same entry object is asked each time, so the
  // flags are read at the call and not stored when the entry is made.
  for (const char* flag : {"SPPaperSizeNoChange", "SPPaperTypeNoChange", "SPPaperColorNoChange"}) {
    SCOPED_TRACE(flag);
    dm_.current[flag] = "On";
    EXPECT_FALSE(entry->IsItemCurrent(custom));
    dm_.current[flag] = "Off";
  }
}

// ---------------------------------------------------------------- the option lists

class SPPaperItemsTest : public SPPaperMenusTest {
 protected:
  // Cover and insert entries share the first set's features, while back cover entries use the
  // second's. So only the entry's name tells a cover pick from an insert pick.
  void SetUp() override {
    SPPaperMenusTest::SetUp();
    for (const char* twin : {"", "2nd"}) {
      const std::string t = twin;
      for (const char* what : {"Size", "Color", "Type"}) {
        dm_.itemFeatures[std::string("MI_CoverPaper") + what] = std::string("SPPaper") + what;
        dm_.itemFeatures[std::string("MI_BackCoverPaper") + what] = std::string("SPPaper") + what + "2nd";
        dm_.itemFeatures[std::string("MI_InsertPaper") + what] = std::string("SPPaper") + what;
        dm_.features.push_back("SPPaper" + std::string(what) + t);
      }
    }
    // Both start on so that each pick's "Off" writes are real changes.
    dm_.current["SPTray8Inserter"] = "On";
    dm_.current["SPTray8Inserter2nd"] = "On";
  }
  // Ids start at 30 and follow the order of the items Update builds, so id 31 is the second item
  // of a list without a no-change entry.
  std::unique_ptr<CMenuItems_SPPaper> Entry(const char* name) {
    auto entry = std::make_unique<CMenuItems_SPPaper>(&owner_, &dm_, nullptr, name, 30);
    entry->Update();
    return entry;
  }
  // Keeps flag and inserter writes, unlike Paper(), because these tests check the complete order.
  Writes TakeWrites() {
    Writes writes = dm_.writes;
    dm_.writes.clear();
    return writes;
  }
};

// Only the picked option goes through the constraint engine; the copies are plain writes. Both
// inserters go off before the copy, which then writes size, type, colour, inserter and the
// advanced selection's state to the second set. Its A3 and Blue become the first set's A3 and
// White.
TEST_F(SPPaperItemsTest, WithBothCoversAFrontPickCopiesTheFrontSetToTheBackInOrder) {
  dm_.current["CoverOptions"] = "Both";
  auto entry = Entry("MI_CoverPaperSize");
  ASSERT_EQ(entry->GetItems().size(), 3u);
  dm_.writes.clear();
  EXPECT_TRUE(entry->OnCommand(31));  // A3
  EXPECT_EQ(dm_.solved, std::vector<std::string>{"SPPaperSize=A3"});
  EXPECT_EQ(TakeWrites(), (Writes{{"SPPaperSize", "A3"},
                                  {"SPTray8Inserter", "Off"},
                                  {"SPTray8Inserter2nd", "Off"},
                                  {"SPPaperSize2nd", "A3"},
                                  {"SPPaperType2nd", "Plain"},
                                  {"SPPaperColor2nd", "White"},
                                  {"SPTray8Inserter2nd", "Off"},
                                  {"OpenSPAdvancedPaperSelection2nd", "Closed"}}));
}

// The direction follows the picked entry: after White is set on the second set, its A3 replaces
// the first set's A4. The "Closed2nd" in the last write shows that the value came from the second
// set.
TEST_F(SPPaperItemsTest, WithBothCoversABackPickCopiesTheBackSetToTheFront) {
  dm_.current["CoverOptions"] = "Both";
  auto entry = Entry("MI_BackCoverPaperColor");
  dm_.writes.clear();
  EXPECT_TRUE(entry->OnCommand(30));  // White
  EXPECT_EQ(TakeWrites(), (Writes{{"SPPaperColor2nd", "White"},
                                  {"SPTray8Inserter", "Off"},
                                  {"SPTray8Inserter2nd", "Off"},
                                  {"SPPaperSize", "A3"},
                                  {"SPPaperType", "Plain"},
                                  {"SPPaperColor", "White"},
                                  {"SPTray8Inserter", "Off"},
                                  {"OpenSPAdvancedPaperSelection", "Closed2nd"}}));
}

// An insert pick is not copied even with "Both", although it writes the same feature as a cover
// pick. Both inserters go off in every case, copied or not.
TEST_F(SPPaperItemsTest, WithoutBothOrFromAnotherDialogNothingIsCopied) {
  const std::pair<const char*, const char*> cases[] = {
      {"BothDifferent", "MI_CoverPaperType"}, {"FrontOnly", "MI_CoverPaperType"}, {"Both", "MI_InsertPaperType"}};
  for (const auto& [covers, name] : cases) {
    SCOPED_TRACE(std::string(covers) + " " + name);
    dm_.current["CoverOptions"] = covers;
    // The previous round left Tab2 and both inserters off; restoring them makes each round's pick
    // a real change again.
    dm_.current["SPPaperType"] = "Plain";
    dm_.current["SPTray8Inserter"] = "On";
    dm_.current["SPTray8Inserter2nd"] = "On";
    auto entry = Entry(name);
    dm_.writes.clear();
    EXPECT_TRUE(entry->OnCommand(31));  // Tab2
    EXPECT_EQ(TakeWrites(),
              (Writes{{"SPPaperType", "Tab2"}, {"SPTray8Inserter", "Off"}, {"SPTray8Inserter2nd", "Off"}}));
  }
  auto entry = Entry("MI_CoverPaperType");
  // Ids past the end of the list and below its first id, 30, are refused.
  EXPECT_FALSE(entry->OnCommand(33));
  EXPECT_FALSE(entry->OnCommand(29));
}

// The separator takes up an id: 30 is the no-change entry, 31 the separator, 32 A4, 33 A3 and 34
// the custom size. An id minus 30 is therefore the index in GetItems.
TEST_F(SPPaperItemsTest, WhileSeveralAreEditedTheNoChangeEntryLeadsAndTheIdsSkipItsSeparator) {
  EditInserts(2);
  auto entry = Entry("MI_InsertPaperSize");
  // (keep), separator, A4, A3, custom
  ASSERT_EQ(entry->GetItems().size(), 5u);
  EXPECT_EQ(entry->GetItems()[1]->fType & MFT_SEPARATOR, static_cast<UINT>(MFT_SEPARATOR));
  EXPECT_EQ(std::u16string(entry->GetItems()[0]->dwTypeData), u"(each page's own)");
  EXPECT_TRUE(entry->HasSeparatorAfter(0));
  EXPECT_FALSE(entry->HasSeparatorAfter(1));
  // One entry after the other, as the user would in menus opened anew.
  struct Case {
    UINT id;
    const char* size;
    const char* kept;
  };
  const Case cases[] = {
      {30, "A4", "On"},           // the no-change entry
      {33, "A3", "Off"},          // A3, after the separator
      {32, "A4", "Off"},          // A4
      {34, "SpecifySize", "Off"}  // the custom size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // A new entry each round, so its items are built from the flags the previous pick left.
    auto fresh = Entry("MI_InsertPaperSize");
    EXPECT_TRUE(fresh->OnCommand(c.id));
    // The no-change entry sets the flag and leaves the size at A4. Picking a real size afterwards
    // must turn the flag off again, or the new size would not be applied to the edited pages.
    EXPECT_EQ(dm_.current["SPPaperSize"], c.size);
    EXPECT_EQ(dm_.current["SPPaperSizeNoChange"], c.kept);
  }
  // The last item has id 34, so 35 is already outside the list.
  EXPECT_FALSE(Entry("MI_InsertPaperSize")->OnCommand(35));
}

// ---------------------------------------------------------------- menu titles

TEST_F(SPPaperMenusTest, AMenusTitleIsItsFeaturesTextElseItsNameStringElseEmpty) {
  // The feature's text has a variant for the back cover box alone, so this menu gets the default
  // part, "Paper size", without its & marker.
  dm_.itemFeatures["MN_Bound"] = "SPPaperSize";
  dm_.features = {"SPPaperSize"};
  dm_.names["MN_Named"] = 5360;
  // Built like the feature names: the pair for MN_Named wins over the default "Paper", and the &
  // is removed.
  dm_.dllStrings[5360] = u"&Paper\rMN_Named\rSelect &paper";
  // Has an id but no text under it, so the title must come out empty, just as for a menu with
  // neither a feature nor a name.
  dm_.names["MN_Unloadable"] = 5361;
  const std::pair<const char*, const char16_t*> menus[] = {
      {"MN_Bound", u"Paper size"},
      {"MN_Named", u"Select paper"},
      {"MN_Unloadable", u""},
      {"MN_Neither", u""},
  };
  for (const auto& [name, title] : menus) {
    CMenu_SPSelectPaper menu(&owner_, &dm_, nullptr, name, 1);
    EXPECT_EQ(Kppf::WideToUtf8(menu.GetTitle()), Kppf::WideToUtf8(title)) << name;
  }
}

}  // namespace
}  // namespace sheetui
