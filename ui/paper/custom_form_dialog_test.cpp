// OK of the custom paper-size dialog: the selected stored form or the size
// in the boxes becomes the job's paper size.
#include "ui/paper/custom_form_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/testing/message_box.h"
#include "compat/testing/test_system.h"
#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

// The scripted manager noting every change made through the constraint
// engine as "feature=value" (and writing it).
class ChangesDataMgr : public testing::ScriptedDataMgr {
 public:
  // Holds only what goes through the engine, in call order. A plain SetCurrentOption, such as the
  // reset of IsCustomDlgReadyToClose to False, leaves no entry here.
  std::vector<std::string> changes;
  bool ExecuteConstraintActionWithMessages(const std::string& feature, const std::string& option,
                                           Kppf::ICstHandler*, HWND) override {
    changes.push_back(feature + "=" + option);
    // The value is written as well as noted, so later reads in the same call see it, as the second
    // half of a test does.
    return SetCurrentOption(feature, option) == S_OK;
  }
  bool ExecuteConstraintActionIntWithMessages(const std::string& feature, int32_t value, Kppf::ICstHandler*,
                                              HWND) override {
    changes.push_back(feature + "=" + std::to_string(value));
    return SetCurrentOptionInt(feature, value) == S_OK;
  }
};

class CustomFormOKTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // KPC_9 is left out, which lets a test select a key that no paper option matches.
    dm_.options["PaperSize"] = {"A4", "KPC_3", "SpecifySize"};
    dm_.current["PaperSize"] = "A4";
    dm_.current["OutputPaperSize"] = "SameAsPaperSize";
    // Sizes are kept as text here and read back as integers, so 1480 shows up again as
    // "CustomPageWidth=1480".
    dm_.current["CustomFormWidth"] = "1480";
    dm_.current["CustomFormLength"] = "2100";
    dm_.dllStrings[4085] = u"Custom Paper Size";
    dm_.dllStrings[4086] = u"Use the size?";
  }
  std::vector<compat::MessageBoxRecord> Boxes() { return sys_->messageBoxes().Shown(); }

  compat::testing::TestSystem sys_;
  ChangesDataMgr dm_;
};

TEST_F(CustomFormOKTest, ASelectedFormBecomesThePaperSizeWithoutAsking) {
  dm_.current["CustomFormListView"] = "KPC_3";
  EXPECT_TRUE(ApplyCustomFormSize(&dm_, nullptr));
  // The comparison covers the order too: the paper first, then the close flag, then the output
  // size.
  const std::vector<std::string> expected = {"PaperSize=KPC_3", "IsCustomDlgReadyToClose=True",
                                             "OutputPaperSize=SameAsPaperSize"};
  EXPECT_EQ(dm_.changes, expected);
  EXPECT_EQ(dm_.current["PaperSize"], "KPC_3");
  EXPECT_EQ(dm_.current["IsCustomDlgReadyToClose"], "False");
  EXPECT_TRUE(Boxes().empty());
  // A key that is no paper option changes no paper.
  dm_.changes.clear();
  dm_.current["CustomFormListView"] = "KPC_9";
  EXPECT_TRUE(ApplyCustomFormSize(&dm_, nullptr));
  // With the close flag as the first entry, no paper change can have come before it; KPC_3 is left
  // from the first call.
  EXPECT_EQ(dm_.changes.front(), "IsCustomDlgReadyToClose=True");
  EXPECT_EQ(dm_.current["PaperSize"], "KPC_3");
}

TEST_F(CustomFormOKTest, WithoutASelectionTheSizeBecomesTheCustomSizeOnConsent) {
  dm_.current["CustomFormListView"] = "None";
  // The reply has to be queued before the call that shows the box.
  sys_->messageBoxes().QueueReply(IDCANCEL);
  EXPECT_FALSE(ApplyCustomFormSize(&dm_, nullptr));
  EXPECT_TRUE(dm_.changes.empty());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, u"Custom Paper Size");

  sys_->messageBoxes().QueueReply(IDOK);
  EXPECT_TRUE(ApplyCustomFormSize(&dm_, nullptr));
  // SpecifySize must come after both sizes, and no close flag appears on this path.
  const std::vector<std::string> expected = {"CustomPageWidth=1480", "CustomPageLength=2100", "PaperSize=SpecifySize"};
  EXPECT_EQ(dm_.changes, expected);
  // An unreadable size keeps the paper.
  dm_.changes.clear();
  // The width can still be read, but the sizes count only as a pair, so nothing is changed. The
  // call still returns true, since the user agreed.
  dm_.current.erase("CustomFormLength");
  sys_->messageBoxes().QueueReply(IDOK);
  EXPECT_TRUE(ApplyCustomFormSize(&dm_, nullptr));
  EXPECT_TRUE(dm_.changes.empty());
}

TEST_F(CustomFormOKTest, AnUnreadableSelectionRefusesWithoutAMessage) {
  // A missing option is not the same as "None": "None" would bring up the question, while this
  // ends before any box.
  dm_.current.erase("CustomFormListView");
  EXPECT_FALSE(ApplyCustomFormSize(&dm_, nullptr));
  EXPECT_TRUE(dm_.changes.empty());
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace sheetui
