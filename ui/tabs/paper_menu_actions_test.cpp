/*
 * Checks that the three paper menu actions show a check mark exactly when their settings ask for
 * it. Each check builds an action over a scripted model, updates it and reads the state of its
 * single item. One test isolates the check bit, the other compares the whole state with that of a
 * plain action.
 */
#include "ui/tabs/paper_menu_actions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

// The item's state flags as the menu gets them.
template <class Action>
UINT ItemState(testing::ScriptedDataMgr& dm) {
  // The items exist only after Update, so it has to run before GetItems is read.
  Action action(nullptr, &dm, nullptr, "MI_Item", 1);
  action.Update();
  EXPECT_EQ(action.GetItems().size(), 1u);
  // EXPECT is used because ASSERT cannot return from a function with a result; the all-ones value
  // then avoids indexing an empty list.
  return action.GetItems().empty() ? 0xFFFFFFFFu : action.GetItems()[0]->fState;
}

TEST(PaperMenuActionsTest, CheckMarkFollowsTheSettings) {
  // Options are compared exactly: "blank", "true" and "on" leave all three marks off.
  struct Case {
    std::map<std::string, std::string> current;
    bool transparency;
    bool mixed;
    bool covers;
  } cases[] = {
      {{}, false, false, false},  // nothing readable
      {{{"SeparatorOptions", "Blank"}}, true, false, false},
      {{{"SeparatorOptions", "Printed"}, {"EnableMixSizePrint", "True"}}, true, true, false},
      {{{"SeparatorOptions", "None"}, {"EnableMixSizePrint", "False"}, {"AddFrontCover", "Off"},
        {"AddBackCover", "Off"}, {"InsertSeparators", "Off"}},
       false, false, false},
      {{{"SeparatorOptions", "blank"}, {"EnableMixSizePrint", "true"}, {"AddBackCover", "on"}}, false, false, false},
      {{{"AddBackCover", "On"}}, false, false, true},
      {{{"InsertSeparators", "On"}}, false, false, true},
      {{{"AddFrontCover", "On"}, {"AddBackCover", "Off"}}, false, false, true},
  };
  for (const Case& c : cases) {
    testing::ScriptedDataMgr dm;
    dm.current = c.current;
    const std::string trace = ::testing::PrintToString(c.current);
    EXPECT_EQ(ItemState<CMenuAction_TransparencySeparators>(dm) & MFS_CHECKED, c.transparency ? MFS_CHECKED : 0u)
        << trace;
    EXPECT_EQ(ItemState<CMenuAction_MixedSizeSettings>(dm) & MFS_CHECKED, c.mixed ? MFS_CHECKED : 0u) << trace;
    EXPECT_EQ(ItemState<CMenuAction_SeparatorsCovers>(dm) & MFS_CHECKED, c.covers ? MFS_CHECKED : 0u) << trace;
  }
}

// The check mark is added to the state the action itself answers.
TEST(PaperMenuActionsTest, CheckMarkKeepsTheActionsState) {
  testing::ScriptedDataMgr dm;
  dm.current["EnableMixSizePrint"] = "True";
  // Built with the same arguments as the action inside ItemState, so the two states can differ by
  // nothing but the check mark.
  CMenuAction plain(nullptr, &dm, nullptr, "MI_Item", 1);
  plain.Update();
  ASSERT_EQ(plain.GetItems().size(), 1u);
  EXPECT_EQ(ItemState<CMenuAction_MixedSizeSettings>(dm), plain.GetItems()[0]->fState | MFS_CHECKED);
}

}  // namespace
}  // namespace sheetui
