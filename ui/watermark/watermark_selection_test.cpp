/*
 * Checks the reconcile, the summary text and the option list against a scripted data manager and a
 * fake watermark list. The fake logs its calls as short texts such as "select Mine" or "commit
 * keep", and the message boxes shown are recorded, so the tests compare whole logs and catch extra
 * calls as well as missing ones. The fake also holds the predefined name "Draft": with the users
 * "Mine" and "Other" the list has three names and the control four entries.
 */
#include "ui/watermark/watermark_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/testing/message_box.h"
#include "compat/testing/ui_fixture.h"
#include "framework/platform/text_conv.h"
#include "ui/testing/fake_scripted_data_mgr.h"
#include "ui/testing/fake_watermark_list.h"

namespace sheetui {
namespace {

// The scripted data manager that records the changes made through the
// constraint engine.
class SelectionDataMgr : public testing::ScriptedDataMgr {
 public:
  bool ExecuteConstraintAction(const std::string& feature, const std::string& option, Kppf::ICstHandler*,
                               Kppf::CCstMessageCreator*) override {
    // Only records the request and runs no rule, so a test sees that the engine was asked, with
    // which feature and option, and how often.
    changed.push_back(feature + "=" + option);
    return true;
  }
  std::vector<std::string> changed;
};

// The framework builds a new fixture for each test, so changes to dm_ and list_ do not carry over;
// loops inside one test have to reset them.
class WatermarkSelectionTest : public compat::testing::UiScriptTest {
 protected:
  WatermarkSelectionTest() {
    // The short captions tell the boxes apart: "m31" is the question about changed settings, the
    // two "m32" texts report a stored or a dropped name.
    dm_.dllStrings = {{4061, u"m31"}, {4062, u"changed"}, {4063, u"m32 stored"}, {4064, u"stored"},
                      {4065, u"m32 dropped"}, {4066, u"dropped"}};
    dm_.featureAttributes[{"Watermark", "DefaultOption"}] = {"None"};
    dm_.optionNames[{"Watermark", "None"}] = u"No watermark";
    // The paper size and orientation are the source values that the preview setup copies in the
    // sync test.
    dm_.current = {{"wmName", ""}, {"PaperSize", "A4"}, {"Orientation", "Landscape"}};
    list_.users = {u"Mine", u"Other"};
    // No real window: the value is only compared with the owner recorded for each box.
    owner_ = reinterpret_cast<HWND>(0x1234);
  }
  std::vector<std::string> Captions() {
    std::vector<std::string> captions;
    for (const compat::MessageBoxRecord& box : system_->messageBoxes().Shown())
      captions.push_back(Kppf::WideToUtf8(box.caption));
    return captions;
  }
  std::vector<std::string> Texts(CDspInfo& info) {
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < info.GetOptionCount(); ++i) texts.push_back(Kppf::WideToUtf8(info.GetOptionText(i)));
    return texts;
  }

  SelectionDataMgr dm_;
  testing::FakeWatermarkList list_;
  HWND owner_;
};

TEST_F(WatermarkSelectionTest, TheReconcileOfTheCurrentWatermark) {
  // One reconcile: `current` is "wmName" before it and `after` the value expected afterwards,
  // `boxes` are the captions shown and `calls` the fake's log. `reply` matters only where message
  // 31 is asked, as the answer to message 32 is not used.
  struct Case {
    const char* name;
    const char* current;
    DWORD capacity;
    bool modified;
    int reply;
    std::vector<std::string> boxes;
    std::vector<std::string> calls;
    const char* after;
  };
  // With "Draft", "Mine" and "Other" the total is 3, so capacity 4 has room for one more, 3 is
  // full and 0 is already exceeded. 0xFFFFFFFF needs no special case, since 3 is below it in the
  // unsigned comparison. The "Draft" row sets `modified` and still expects no box: the reconcile
  // has no test for predefined names itself and relies on the list's IsCurrentModified.
  const Case cases[] = {
      {"no watermark does nothing", "", 4, true, IDOK, {}, {}, ""},
      {"an unknown name is stored", "Elsewhere", 4, false, IDOK, {"m32 stored"}, {"save Elsewhere"}, "Elsewhere"},
      {"without a limit it is stored", "Elsewhere", 0xFFFFFFFF, false, IDOK, {"m32 stored"}, {"save Elsewhere"},
       "Elsewhere"},
      {"a full list drops it", "Elsewhere", 3, false, IDOK, {"m32 dropped"}, {"select "}, ""},
      {"a list fuller than its capacity drops it", "Elsewhere", 0, false, IDOK, {"m32 dropped"}, {"select "}, ""},
      {"a changed user watermark kept on OK", "Mine", 4, true, IDOK, {"m31"}, {"commit keep"}, "Mine"},
      {"a changed user watermark restored on Cancel", "Mine", 4, true, IDCANCEL, {"m31"}, {"commit revert"}, "Mine"},
      {"an unchanged user watermark asks nothing", "Mine", 4, false, IDOK, {}, {}, "Mine"},
      {"a predefined name never asks", "Draft", 4, true, IDOK, {}, {}, "Draft"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    system_->messageBoxes().Clear();
    system_->messageBoxes().SetStandingReply(compat::MessageBoxReply{c.reply, false});
    // A row that stores "Elsewhere" adds it to the users; left there, the next row would find the
    // name and show no box.
    list_.users = {u"Mine", u"Other"};
    list_.calls.clear();
    list_.capacity = c.capacity;
    list_.modified = c.modified;
    dm_.current["wmName"] = c.current;
    CheckCurrentWatermark(&dm_, owner_, &list_);
    EXPECT_EQ(Captions(), c.boxes);
    EXPECT_EQ(list_.calls, c.calls);
    EXPECT_EQ(dm_.current["wmName"], c.after);
    for (const compat::MessageBoxRecord& box : system_->messageBoxes().Shown()) EXPECT_EQ(box.owner, owner_);
  }
  // The stored one is listed from then on, and a second reconcile asks nothing.
  system_->messageBoxes().Clear();
  // The last row put the users back to two, so this name is unknown again. The first call stores
  // it as the fourth of four; the second finds it and never gets to the capacity test.
  dm_.current["wmName"] = "Elsewhere";
  list_.capacity = 4;
  list_.modified = false;
  CheckCurrentWatermark(&dm_, owner_, &list_);
  CheckCurrentWatermark(&dm_, owner_, &list_);
  EXPECT_EQ(Captions(), std::vector<std::string>{"m32 stored"});
}

TEST_F(WatermarkSelectionTest, TheSummaryNamesTheWatermarkOrTheDefaultOption) {
  EXPECT_EQ(WatermarkSummaryText(&dm_), u"No watermark");
  // A missing variable instead of an empty one: both lead to the default option's name.
  dm_.current.erase("wmName");
  EXPECT_EQ(WatermarkSummaryText(&dm_), u"No watermark");
  dm_.current["wmName"] = "Mine";
  EXPECT_EQ(WatermarkSummaryText(&dm_), u"Mine");
  // Without the "DefaultOption" attribute there is no option to look up, so the text stays empty.
  dm_.featureAttributes.clear();
  EXPECT_EQ(NoWatermarkText(&dm_), u"");
}

TEST_F(WatermarkSelectionTest, TheListIsBuiltWhenTheFeatureIsBound) {
  CDspInfo_WaterMarkList info(&dm_, nullptr, &list_);
  EXPECT_TRUE(info.SetFeature("Watermark"));
  EXPECT_EQ(Texts(info), (std::vector<std::string>{"No watermark", "Draft", "Mine", "Other"}));
  for (uint32_t i = 0; i < info.GetOptionCount(); ++i) {
    EXPECT_EQ(info.GetOptionName(i), "");
    EXPECT_EQ(info.GetOptionState(i), kOptionStateNormal);
  }
  // The same feature again keeps the list.
  list_.users.push_back(u"Third");
  // The list now has four names but the control still shows three of them after entry 0; picking
  // up "Third" takes UpdateOptions.
  EXPECT_FALSE(info.SetFeature("Watermark"));
  EXPECT_EQ(info.GetOptionCount(), 4u);
}

TEST_F(WatermarkSelectionTest, TheListIsRebuiltOnlyWhenTheNamesDiffer) {
  struct Case {
    const char* name;
    std::vector<std::u16string> users;
    bool rebuilt;
  };
  // The changed and the moved names keep the count at three, so only the comparison name by name
  // finds them: "Others" differs at the third name, the swapped pair at the second. The other
  // rebuilt rows already differ in size.
  const Case cases[] = {
      {"nothing changed", {u"Mine", u"Other"}, false},
      {"a name changed", {u"Mine", u"Others"}, true},
      {"a name added", {u"Mine", u"Other", u"Third"}, true},
      {"a name removed", {u"Mine"}, true},
      {"two names moved", {u"Other", u"Mine"}, true},
      {"every user name gone", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list_.users = {u"Mine", u"Other"};
    // A new control for each row, built from the two original users before the row's names replace
    // them.
    CDspInfo_WaterMarkList info(&dm_, nullptr, &list_);
    info.SetFeature("Watermark");
    // Entry 2 is "Mine". A start other than 0 makes the reset by a rebuild visible below.
    info.SetSelectedIndex(2);
    list_.users = c.users;
    EXPECT_EQ(info.UpdateOptions(), c.rebuilt);
    std::vector<std::string> expected = {"No watermark", "Draft"};
    for (const std::u16string& user : c.users) expected.push_back(Kppf::WideToUtf8(user));
    EXPECT_EQ(Texts(info), expected);
    EXPECT_EQ(info.GetSelectedIndex(), c.rebuilt ? 0u : 2u);
  }
  // An empty list is always built.
  CDspInfo_WaterMarkList unbound(&dm_, nullptr, &list_);
  EXPECT_TRUE(unbound.UpdateOptions());
  // The last row left no user names, so this is entry 0 and "Draft", two entries.
  EXPECT_EQ(unbound.GetOptionCount(), 1 + list_.predefined.size() + list_.users.size());
}

TEST_F(WatermarkSelectionTest, SyncSelectsTheNamedEntryOrResetsToNoWatermark) {
  CDspInfo_WaterMarkList info(&dm_, nullptr, &list_);
  info.SetFeature("Watermark");
  dm_.current["wmName"] = "Other";
  EXPECT_TRUE(info.SyncFromModel());
  // "Other" comes after "No watermark", "Draft" and "Mine".
  EXPECT_EQ(info.GetSelectedIndex(), 3u);
  EXPECT_FALSE(info.SyncFromModel());
  // A name that is found leaves the settings alone: nothing is selected in the list, and the
  // preview is not set up.
  EXPECT_TRUE(list_.calls.empty());
  EXPECT_EQ(dm_.current.count("wmPreviewPaperSize"), 0u);

  // A name no entry shows, then no name: no watermark with the defaults and
  // the preview set up again, each time.
  for (const char* name : {"Elsewhere", ""}) {
    SCOPED_TRACE(name);
    list_.calls.clear();
    dm_.current["wmName"] = name;
    // Erased so that the value checked below can only come from this round's sync.
    dm_.current.erase("wmPreviewPaperSize");
    // The result is not checked here because it differs by round: the first moves from entry 3 to
    // 0, the second finds 0 selected already.
    info.SyncFromModel();
    EXPECT_EQ(info.GetSelectedIndex(), 0u);
    EXPECT_EQ(list_.calls, std::vector<std::string>{"select "});
    EXPECT_EQ(dm_.current["wmPreviewPaperSize"], "A4");
    EXPECT_EQ(dm_.current["wmPreviewOrientation"], "Landscape");
  }
  EXPECT_FALSE(info.SyncFromModel()) << "entry 0 was selected already";
  // The entry text "No watermark" is not a watermark name.
  dm_.current["wmName"] = "No watermark";
  list_.calls.clear();
  // False speaks of the selected entry only; the call logged below shows that the reset ran all
  // the same.
  EXPECT_FALSE(info.SyncFromModel());
  EXPECT_EQ(list_.calls, std::vector<std::string>{"select "});
}

TEST_F(WatermarkSelectionTest, SelectingAppliesTheWatermarkAndRunsTheRules) {
  CDspInfo_WaterMarkList info(&dm_, nullptr, &list_);
  info.SetFeature("Watermark");
  // Nothing is hidden here, so position 2 is entry 2, "Mine". The null creator is enough because
  // the recording override ignores it.
  EXPECT_TRUE(info.SelectIndex(nullptr, 2));
  EXPECT_EQ(info.GetSelectedIndex(), 2u);
  EXPECT_EQ(list_.calls, std::vector<std::string>{"select Mine"});
  EXPECT_EQ(dm_.current["wmName"], "Mine");
  EXPECT_EQ(dm_.changed, std::vector<std::string>{"Watermark=None"});

  // The selected entry again: nothing at all.
  EXPECT_FALSE(info.SelectIndex(nullptr, 2));
  EXPECT_EQ(list_.calls.size(), 1u);
  // The sizes still at 1 show that the early return comes before both the list call and the rules.
  EXPECT_EQ(dm_.changed.size(), 1u);

  // Entry 0 is no watermark.
  EXPECT_TRUE(info.SelectIndex(nullptr, 0));
  EXPECT_EQ(list_.calls.back(), "select ");
  EXPECT_EQ(dm_.current["wmName"], "");
  EXPECT_EQ(dm_.changed, (std::vector<std::string>{"Watermark=None", "Watermark=None"}));
}

TEST_F(WatermarkSelectionTest, NothingButSelectIndexWritesTheModel) {
  CDspInfo_WaterMarkList info(&dm_, nullptr, &list_);
  info.SetFeature("Watermark");
  // Moves the selection without applying it, so there is an unapplied choice that ApplyToModel
  // could have written.
  info.SetSelectedIndex(1);
  // Drops whatever was recorded up to here, so that only the two calls below are judged.
  dm_.writes.clear();
  EXPECT_FALSE(info.ApplyToModel());
  EXPECT_FALSE(info.ApplyValue(nullptr, 1));
  EXPECT_TRUE(dm_.writes.empty());
  EXPECT_TRUE(list_.calls.empty());
  EXPECT_TRUE(dm_.changed.empty());
}

}  // namespace
}  // namespace sheetui
