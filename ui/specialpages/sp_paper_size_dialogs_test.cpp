// The custom-size check of the paper-size dialogs' OK over a scripted data
// manager and scripted message boxes: a width larger than the length is
// told once and swapped, the special pages' other set follows with "Both",
// the document's dialog selects the custom size.
#include "ui/specialpages/sp_paper_size_dialogs.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "compat/testing/message_box.h"
#include "compat/testing/test_system.h"
#include "framework/platform/system_ui_info.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/msg_info.h"
#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

using testing::ScriptedDataMgr;

// The sets of the three dialogs as their OK checks them.
constexpr CustomSizeSet kDocument = {"CustomPageWidth", "CustomPageLength", nullptr, nullptr, true};
// The dialogs' own tables have internal linkage, so these copies must be changed along with them.
// The last test runs the dialogs with their real tables.
constexpr CustomSizeSet kFirst = {"SPCustomPageWidth", "SPCustomPageLength", "SPCustomPageWidth2nd",
                                  "SPCustomPageLength2nd", false};
constexpr CustomSizeSet kSecond = {"SPCustomPageWidth2nd", "SPCustomPageLength2nd", "SPCustomPageWidth",
                                   "SPCustomPageLength", false};

class SPPaperSizeCheckTest : public ::testing::Test {
 protected:
  // Gives all three sets 1000 x 1500, which is in order and so causes no message. A set that still
  // reads 1000x1500 after a check was not touched.
  void SetUp() override {
    sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK, false});
    // The texts of message 87: the first test finds 4047 as the caption and 4048 as the body.
    dm_.dllStrings[4047] = u"Paper size";
    dm_.dllStrings[4048] = u"The width was larger than the length; they were swapped.";
    dm_.current["PaperSize"] = "A4";
    // No copying between the sets unless a test sets "Both".
    dm_.current["CoverOptions"] = "BothDifferent";
    for (const char* f : {"CustomPageWidth", "SPCustomPageWidth", "SPCustomPageWidth2nd"}) dm_.current[f] = "1000";
    for (const char* f : {"CustomPageLength", "SPCustomPageLength", "SPCustomPageLength2nd"})
      dm_.current[f] = "1500";
  }
  std::vector<compat::MessageBoxRecord> Boxes() { return sys_->messageBoxes().Shown(); }
  // Joins the stored texts as "1000x1500", so that one comparison covers both values and their
  // order.
  std::string Size(const char* width, const char* length) { return dm_.current[width] + "x" + dm_.current[length]; }

  compat::testing::TestSystem sys_;
  ScriptedDataMgr dm_;
  // Not a real window; the value is only compared with the owner recorded for the message box.
  HWND owner_ = reinterpret_cast<HWND>(0x5150);
};

TEST_F(SPPaperSizeCheckTest, TheDocumentsSizeIsSwappedOnceAndBecomesTheSelectedSize) {
  dm_.current["CustomPageWidth"] = "297";
  dm_.current["CustomPageLength"] = "210";
  CheckCustomSizeOnOK(&dm_, owner_, kDocument);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Kppf::WideToUtf8(Boxes()[0].caption), "Paper size");
  EXPECT_EQ(Kppf::WideToUtf8(Boxes()[0].text), "The width was larger than the length; they were swapped.");
  EXPECT_EQ(Boxes()[0].owner, owner_);
  EXPECT_EQ(Size("CustomPageWidth", "CustomPageLength"), "210x297");
  EXPECT_EQ(dm_.current["PaperSize"], "SpecifySize");
  // The special pages' sets are not the document's.
  EXPECT_EQ(Size("SPCustomPageWidth", "SPCustomPageLength"), "1000x1500");
  // Swapped, the next OK passes silently.
  CheckCustomSizeOnOK(&dm_, owner_, kDocument);
  // The boxes were not cleared in between, so a count still at 1 means the second check showed
  // none.
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Size("CustomPageWidth", "CustomPageLength"), "210x297");
}

TEST_F(SPPaperSizeCheckTest, TheSpecialPageSetsAreSwappedAndCopiedOnlyWithBothCovers) {
  struct Case {
    const char* what;
    const CustomSizeSet& set;
    const char* covers;
    const char* width;
    const char* length;
    size_t boxes;
    // The sizes expected afterwards in the first and the second set, whichever of them the row
    // checks.
    const char* first;
    const char* second;
  };
  // In "second, different" 3000 x 2000 goes into the second set and is swapped there, while the
  // first keeps 1000x1500. The negative row shows that the values compare as signed numbers: -5 is
  // larger than -7, so they are swapped to -7x-5.
  const Case cases[] = {
      {"first, both", kFirst, "Both", "3000", "2000", 1, "2000x3000", "2000x3000"},
      {"first, different", kFirst, "BothDifferent", "3000", "2000", 1, "2000x3000", "1000x1500"},
      {"second, different", kSecond, "BothDifferent", "3000", "2000", 1, "1000x1500", "2000x3000"},
      {"second, both", kSecond, "Both", "3000", "2000", 1, "2000x3000", "2000x3000"},
      {"first, both, not swapped", kFirst, "Both", "1200", "1800", 0, "1200x1800", "1200x1800"},
      {"equal", kFirst, "Both", "2500", "2500", 0, "2500x2500", "2500x2500"},
      {"equal, front only", kSecond, "FrontOnly", "2500", "2500", 0, "1000x1500", "2500x2500"},
      {"negative width", kFirst, "BothDifferent", "-5", "-7", 1, "-7x-5", "1000x1500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one fixture object, so the options are set back to their defaults for each;
    // otherwise a row would see the sizes the previous one left.
    SetUp();
    sys_->messageBoxes().Clear();
    dm_.current["CoverOptions"] = c.covers;
    // Written through the row's set, so the same two columns serve both sets.
    dm_.current[c.set.width] = c.width;
    dm_.current[c.set.length] = c.length;
    CheckCustomSizeOnOK(&dm_, owner_, c.set);
    EXPECT_EQ(Boxes().size(), c.boxes);
    EXPECT_EQ(Size("SPCustomPageWidth", "SPCustomPageLength"), c.first);
    EXPECT_EQ(Size("SPCustomPageWidth2nd", "SPCustomPageLength2nd"), c.second);
    // Neither special-page set selects the custom size, so the document's paper and its size stay
    // as they were.
    EXPECT_EQ(dm_.current["PaperSize"], "A4");
    EXPECT_EQ(Size("CustomPageWidth", "CustomPageLength"), "1000x1500");
  }
}

TEST_F(SPPaperSizeCheckTest, AnUnreadableSizeIsNeitherSwappedNorCopied) {
  dm_.current["CoverOptions"] = "Both";
  // Without a stored length the read fails, and the width of 3000 has nothing to be compared with.
  dm_.current.erase("SPCustomPageLength");
  dm_.current["SPCustomPageWidth"] = "3000";
  CheckCustomSizeOnOK(&dm_, owner_, kFirst);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(dm_.current["SPCustomPageWidth"], "3000");
  // Even with "Both" the other set keeps its size, since there is no complete size to copy.
  EXPECT_EQ(Size("SPCustomPageWidth2nd", "SPCustomPageLength2nd"), "1000x1500");
  // The document's dialog still selects its custom size.
  dm_.current.erase("CustomPageWidth");
  CheckCustomSizeOnOK(&dm_, owner_, kDocument);
  EXPECT_EQ(dm_.current["PaperSize"], "SpecifySize");
}

// Each dialog's OK checks its own set: one message per OK, and its base OK
// (which ends the dialog when its controls accept) after the writes.
TEST_F(SPPaperSizeCheckTest, EachDialogsOkChecksItsOwnSet) {
  Kppf::CSystemUIInfo owner(nullptr);
  dm_.current["CoverOptions"] = "Both";
  // With the lengths still at 1500 all three sets are now out of order.
  for (const char* f : {"CustomPageWidth", "SPCustomPageWidth", "SPCustomPageWidth2nd"}) dm_.current[f] = "3000";
  CDlgSpecifyPaperSize document(&owner, &dm_, "DLG_D034_SpecifyPaperSize", true);
  CDlgSPSpecifyPaperSize first(&owner, &dm_, "DLG_D040_SPSpecifyPaperSize", true);
  CDlgSPSpecifyPaperSize2nd second(&owner, &dm_, "DLG_D040_SPSpecifyPaperSize2nd", true);
  CMsgInfo ok(WM_COMMAND, IDOK, 0, nullptr);
  // OnOK is called directly on dialogs that were never opened, so what is checked is the effect on
  // the stored options.
  document.OnOK(ok);
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Size("CustomPageWidth", "CustomPageLength"), "1500x3000");
  EXPECT_EQ(Size("SPCustomPageWidth", "SPCustomPageLength"), "3000x1500");
  EXPECT_EQ(dm_.current["PaperSize"], "SpecifySize");
  // Run before the first dialog on purpose: with "Both" it also copies its swapped 1500x3000 over
  // the first set.
  second.OnOK(ok);
  EXPECT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Size("SPCustomPageWidth2nd", "SPCustomPageLength2nd"), "1500x3000");
  EXPECT_EQ(Size("SPCustomPageWidth", "SPCustomPageLength"), "1500x3000");
  // The first set is in order by now, so its dialog adds no third message.
  first.OnOK(ok);
  EXPECT_EQ(Boxes().size(), 2u);
}

}  // namespace
}  // namespace sheetui
