// The poster and booklet dialog's controls, the basic tab's zoom and paper
// sizes on a page the factory fills: the centre-margin note, the sheet
// count's question, the poster handler of the layout, tiles and papers, and
// the zoom box's state, text test and poster check.
#include "ui/paper/poster_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "compat/testing/ui_script.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/paper/zoom_box.h"
#include "ui/testing/booklet_fixture.h"

namespace sheetui {
namespace {

using testing::BookletItems;

class PosterDialogTest : public testing::BookletPageTest {
 protected:
  // A QWL poster of 2 x 2 sheets of A4 with the zoom on at `zoom`.
  void Poster(const char* zoom) {
    SetOption("PDLKind", "QWL");
    SetOption("PageLayout", "Poster");
    SetOption("PosterMode", "Tile2x2");
    SetOption("ApplicationZoom", "On");
    SetOption("SpecifyZoomValue", zoom);
  }
};

TEST_F(PosterDialogTest, TheCenterMarginNoteNamesTheLimit) {
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(Text(BookletItems::kCenterMarginInfo), u"At most 15 sheets per booklet");
  SetOption("MaxBookletNumber", "Max_20");
  RefreshAll();
  EXPECT_EQ(Text(BookletItems::kCenterMarginInfo), u"At most 20 sheets per booklet");
}

// Over the limit the user is asked: Yes switches folding and stapling off
// and refreshes the dialog; No puts the count held before back.
TEST_F(PosterDialogTest, ASheetCountOverTheLimitAsksBeforeFoldingAndStaplingGoOff) {
  const struct Case {
    int reply;
    const char* sheets;
    const char16_t* shown;
    const char* finishing;
    const char* folding;
    int finishingButton;  // checked once the dialog is refreshed
  } cases[] = {
      {IDYES, "16", u"16", "Off", "Off", BookletItems::kFinishingOff},
      {IDNO, "12", u"12", "FoldAndStaple", "BiFoldAndStapleMultiple", BookletItems::kFinishingStaple},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    SetOption("BookletFinishing", "FoldAndStaple");
    SetOption("FoldingType", "BiFoldAndStapleMultiple");
    SetOption("SheetsPerSubsets", "12");
    ASSERT_NO_FATAL_FAILURE(Open());
    sys_->messageBoxes().Clear();
    sys_->messageBoxes().QueueReply(c.reply);
    ASSERT_NO_FATAL_FAILURE(Retype(BookletItems::kSpinSheets, u"16"));
    ASSERT_NO_FATAL_FAILURE(FocusOn(BookletItems::kAway));
    Pump();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].type & 0xF, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(IsDlgButtonChecked(page_->GetWindow(), c.finishingButton), BST_CHECKED);
    EXPECT_EQ(Current("SheetsPerSubsets"), c.sheets);
    EXPECT_EQ(Text(BookletItems::kSpinSheets), c.shown);
    EXPECT_EQ(Current("BookletFinishing"), c.finishing);
    EXPECT_EQ(Current("FoldingType"), c.folding);
  }
  // Within the limit nothing is asked.
  sys_->messageBoxes().Clear();
  ASSERT_NO_FATAL_FAILURE(Retype(BookletItems::kSpinSheets, u"15"));
  ASSERT_NO_FATAL_FAILURE(FocusOn(BookletItems::kAway));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Current("SheetsPerSubsets"), "15");
}

TEST_F(PosterDialogTest, TheLayoutTilesAndPapersCarryThePosterHandler) {
  ASSERT_NO_FATAL_FAILURE(Open());
  for (const char* name : {"RBN_D061_PageLayout", "CMB_D061_PosterMode", "CMB_T013_PaperSize"}) {
    SCOPED_TRACE(name);
    auto* control = Control(name);
    ASSERT_NE(control, nullptr);
    CCstHandler_Poster* handler = nullptr;
    if (auto* layout = dynamic_cast<CRadioButtons_PageLayoutQWL*>(control))
      handler = dynamic_cast<CCstHandler_Poster*>(layout->GetCstHandler());
    if (auto* tiles = dynamic_cast<CIconicComboBox_PosterMode*>(control))
      handler = dynamic_cast<CCstHandler_Poster*>(tiles->GetCstHandler());
    if (auto* papers = dynamic_cast<CComboBox_PaperSizeQWL*>(control))
      handler = dynamic_cast<CCstHandler_Poster*>(papers->GetCstHandler());
    EXPECT_NE(handler, nullptr);
  }
}

// Choosing the poster layout with a zoom the sheets cannot hold warns once
// (message 25) and keeps the choice.
TEST_F(PosterDialogTest, ChoosingThePosterLayoutRunsThePosterCheck) {
  Poster("400");
  SetOption("PageLayout", "None");
  ASSERT_NO_FATAL_FAILURE(Open());
  sys_->messageBoxes().Clear();
  ASSERT_NO_FATAL_FAILURE(Click(BookletItems::kLayoutPoster));
  EXPECT_EQ(Current("PageLayout"), "Poster");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, u"Page Larger Than Poster");
}

// Choosing the custom size opens its dialog through the option's action
// and leaves the setting to it; another paper is chosen as in every list.
TEST_F(PosterDialogTest, TheCustomSizeOpensItsDialogAndLeavesThePaperToIt) {
  ASSERT_NO_FATAL_FAILURE(Open());
  HWND list = Item(BookletItems::kPaperSize);
  const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
  ASSERT_GT(count, 1);
  int custom = -1, other = -1;
  auto* box = Control<CComboBox_PaperSizeQWL>("CMB_T013_PaperSize");
  ASSERT_NE(box, nullptr);
  for (int i = 0; i < count; ++i) {
    const std::string option = box->GetDspInfo()->GetOptionName(box->GetDspInfo()->VisibleToIndex(i));
    if (option == "SpecifySize") custom = i;
    if (option == "A3") other = i;
  }
  ASSERT_GE(custom, 0);
  ASSERT_GE(other, 0);
  int opened = 0;
  std::string whileOpen;
  sys_->uiScript().QueueAnswer(compat::testing::ModalScript::Dialog(2990)
                                   .Do("read the paper",
                                       [&](HWND) {
                                         ++opened;
                                         whileOpen = Current("PaperSize");
                                       })
                                   .PressCancel());
  ASSERT_TRUE(compat::testing::user::Select(list, custom));
  Pump();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(whileOpen, "A4");
  EXPECT_EQ(Current("PaperSize"), "A4");
  ASSERT_TRUE(compat::testing::user::Select(list, other));
  Pump();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(Current("PaperSize"), "A3");
}

// Checking the zoom sets 100 (also from 50) and moves the cursor into the
// zoom box; unchecking leaves the focus where it is (the value then follows
// the sample's rule, which dims it).
TEST_F(PosterDialogTest, CheckingTheZoomResetsTheValue) {
  SetOption("ApplicationZoom", "Off");
  SetOption("SpecifyZoomValue", "50");
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(Click(BookletItems::kZoomCheck));
  EXPECT_EQ(Current("ApplicationZoom"), "On");
  EXPECT_EQ(Current("SpecifyZoomValue"), "100");
  EXPECT_EQ(GetFocus(), Item(BookletItems::kZoomValue));
  ASSERT_NO_FATAL_FAILURE(Click(BookletItems::kZoomCheck));
  EXPECT_EQ(Current("ApplicationZoom"), "Off");
  EXPECT_EQ(GetFocus(), Item(BookletItems::kZoomCheck));
}

TEST_F(PosterDialogTest, TheZoomBoxIsReadOnlyWhileNoZoomCanApply) {
  const struct Case {
    const char* zoom;
    const char* nup;
    const char* layout;
    bool readOnly;
  } cases[] = {
      {"Off", "None", "None", true},   {"Off", "2Up", "None", false},    {"Off", "None", "Booklet", false},
      {"Off", "None", "Poster", true}, {"Off", "2Up", "Poster", true},   {"On", "None", "None", false},
      {"On", "None", "Poster", false},
  };
  ASSERT_NO_FATAL_FAILURE(Open());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zoom) + " " + c.nup + " " + c.layout);
    SetOption("ApplicationZoom", c.zoom);
    SetOption("MultipleUp", c.nup);
    SetOption("PageLayout", c.layout);
    RefreshAll();
    EXPECT_EQ((GetWindowLongW(Item(BookletItems::kZoomValue), GWL_STYLE) & ES_READONLY) != 0, c.readOnly);
  }
}

// With the zoom off no text is refused, and what is not a number leaves the
// value as it is (the sample's rule dims the value while the zoom is off,
// so a number is not taken either); with the zoom on the range holds.
TEST_F(PosterDialogTest, WithTheZoomOffAnyTextPasses) {
  const struct Case {
    const char* zoom;
    const char16_t* typed;
    bool refused;
    const char* stored;
    size_t boxes;
  } cases[] = {
      {"Off", u"abc", false, "100", 0},
      {"Off", u"150", false, "100", 0},
      {"On", u"abc", true, "100", 1},
      {"On", u"150", false, "150", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zoom) + " " + std::to_string(c.boxes));
    SetOption("ApplicationZoom", c.zoom);
    SetOption("MultipleUp", "2Up");
    SetOption("SpecifyZoomValue", "100");
    ASSERT_NO_FATAL_FAILURE(Open());
    auto* box = Control<CEditBox_ApplicationZoom>("EDT_T013_SpecifyZoomValue");
    ASSERT_NE(box, nullptr);
    std::u16string text = c.typed;
    EXPECT_EQ(box->CheckValueText(text), c.refused);
    // The text left behind when the box loses the focus.
    sys_->messageBoxes().Clear();
    HWND edit = Item(BookletItems::kZoomValue);
    SetWindowTextW(edit, c.typed);
    CMsgInfo message(WM_COMMAND, MAKEWPARAM(BookletItems::kZoomValue, EN_KILLFOCUS), reinterpret_cast<LPARAM>(edit),
                     page_->GetWindow());
    EXPECT_EQ(box->OnKillFocus(message), 1);
    EXPECT_EQ(Current("SpecifyZoomValue"), c.stored);
    EXPECT_EQ(Boxes().size(), c.boxes);
  }
}

// A committed zoom value is followed by one poster check, whose warning
// moving the focus does not run it again.
TEST_F(PosterDialogTest, ACommittedZoomRunsThePosterCheckOnce) {
  Poster("100");
  ASSERT_NO_FATAL_FAILURE(Open());
  sys_->messageBoxes().Clear();
  ASSERT_NO_FATAL_FAILURE(Retype(BookletItems::kZoomValue, u"400"));
  ASSERT_NO_FATAL_FAILURE(FocusOn(BookletItems::kAway));
  Pump();
  EXPECT_EQ(Current("SpecifyZoomValue"), "400");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, u"Page Larger Than Poster");
  // A value the sheets hold warns of nothing.
  sys_->messageBoxes().Clear();
  ASSERT_NO_FATAL_FAILURE(Retype(BookletItems::kZoomValue, u"200"));
  ASSERT_NO_FATAL_FAILURE(FocusOn(BookletItems::kAway));
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace sheetui
