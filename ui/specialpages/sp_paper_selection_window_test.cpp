// The special pages' paper summaries and menus in the sample's Add dialogs,
// run modally on the stand-in window manager with a scripted user: the
// summary boxes' texts, a click into a summary box that opens its menu at
// the box (or not, while its select-paper button is disabled), and a pick
// that keeps both covers alike. Template 109 (Add Covers) holds the front
// and back paper summaries 3150 and 3152 with their buttons 3151 and 3153
// and the document's paper 3154; template 219 (Add Inserts) the paper
// summary 3160 with its button 3161.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compat/common_controls.h"
#include "compat/testing/menu.h"
#include "compat/testing/message_box.h"
#include "compat/testing/ui_actions.h"
#include "compat/testing/ui_script.h"
#include "framework/platform/text_conv.h"
#include "ui/controls/special_pages_controls.h"
#include "ui/dialogs/msg_info.h"
#include "ui/specialpages/sp_display_info_registry.h"
#include "ui/specialpages/sp_list_view_display_info.h"
#include "ui/testing/page_fixture.h"
#include "ui/testing/special_pages_helpers.h"

namespace sheetui {
namespace {

using compat::testing::ModalScript;
namespace user = compat::testing::user;

constexpr int kCoversTemplate = 109;
constexpr int kPagesTemplate = 219;
constexpr int kFrontSummary = 3150;
constexpr int kFrontButton = 3151;
constexpr int kBackSummary = 3152;
constexpr int kJobSummary = 3154;
constexpr int kInsertSummary = 3160;

// The tests share one pattern: a script is queued, the dialog is opened modally, and the call
// returns only once the script has closed it. The lambdas can therefore capture locals by
// reference, and the expectations on those locals stand after the call.
class SPPaperSelectionWindowTest : public testing::PageTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoadPages());
    // Released before the model is fetched, so that a test does not start from a list an earlier
    // one left in the registry.
    ReleaseSPDisplayInfoRegistry();
    model_ = JobSpecialPages();
    ASSERT_NE(model_, nullptr);
    model_->LoadOptionValueMaps(&pageData_);
  }
  void TearDown() override {
    ReleaseSPDisplayInfoRegistry();
    PageTest::TearDown();
  }
  // The script has to be queued before the dialog opens, since opening it does not return until
  // the script has pressed a closing button. The result is the dialog's end code, which the tests
  // compare with IDOK or IDCANCEL.
  INT_PTR Run(const std::string& name, int32_t context, ModalScript script) {
    sys_->uiScript().QueueAnswer(std::move(script));
    const SpecialPageDialogContext dialog{owner_.get(), &pageData_, OwnerWindow()};
    return OpenSpecialPageDialogFor(dialog, model_, name, context, kSPOperationEdit, SPDialogOk::kAlways);
  }
  std::string Read(const std::string& feature) {
    std::string value;
    return SUCCEEDED(pageData_.GetCurrentOption(feature, value)) ? value : "<none>";
  }
  // "name: option\r\n" of the feature as the model shows it now.
  std::string Line(const std::string& feature) {
    // Both parts come from the data manager's display names. With "SPPaperSize" at "A3" the line
    // is "Paper Size: A3\r\n".
    std::u16string name, option;
    pageData_.GetFeatureDisplayName(feature, name);
    pageData_.GetOptionDisplayName(feature, Read(feature), option);
    return Kppf::WideToUtf8(name + u": " + option + u"\r\n");
  }
  static std::string Text(HWND dialog, int id) {
    // Zeroed, so that a control without text gives an empty string; a text longer than 511
    // characters is cut.
    WCHAR text[512] = {};
    GetDlgItemTextW(dialog, id, text, 512);
    return Kppf::WideToUtf8(text);
  }
  // The count covers the whole trace, so a test that wants the refreshes of one action takes the
  // difference before and after it.
  size_t Refreshes(HWND dialog) {
    return sys_->uiScript().CountTraced(compat::testing::MessageKind::Posted, kMsgRefresh, dialog);
  }
  std::vector<compat::TrackedMenu> Menus() { return sys_->menus().Tracked(); }

  CSP_ListViewDisplayInfo* model_ = nullptr;
};

TEST_F(SPPaperSelectionWindowTest, TheSummaryBoxesShowTheirPaperSetsAndTheDocumentsPaper) {
  std::string front, back, job;
  std::string frontExpected, backExpected, jobExpected;
  EXPECT_EQ(Run("DLG_D035_AddCovers", kSPDialogAddCovers,
                ModalScript::Dialog(kCoversTemplate).Do("look", [&](HWND d) {
                  front = Text(d, kFrontSummary);
                  back = Text(d, kBackSummary);
                  job = Text(d, kJobSummary);
                  // The expected texts are built while the dialog is still open, so they and the
                  // boxes describe the same state of the options.
                  frontExpected = Line("SPPaperSize") + Line("SPPaperColor") + Line("SPPaperType");
                  backExpected = Line("SPPaperSize2nd") + Line("SPPaperColor2nd") + Line("SPPaperType2nd");
                  // The job box names the document's own size while "FitToNewPage" is "Off", and
                  // the output size otherwise.
                  jobExpected = Line(Read("FitToNewPage") == "Off" ? "PaperSize" : "OutputPaperSize") +
                                Line("PaperColor") + Line("PaperType");
                  // Ends the modal run; without a closing click Run would not return.
                  user::Click(GetDlgItem(d, IDCANCEL));
                })),
            IDCANCEL);
  EXPECT_EQ(front, frontExpected);
  EXPECT_EQ(back, backExpected);
  EXPECT_EQ(job, jobExpected);
  // A literal label, because a display name that could not be looked up would be missing from the
  // box and from the expected text alike.
  EXPECT_NE(front.find("Paper Size: "), std::string::npos) << front;
  EXPECT_NE(job.find("\r\n"), std::string::npos) << job;
}

TEST_F(SPPaperSelectionWindowTest, AClickIntoTheSummaryOpensItsMenuAtTheBoxAndAPickRefreshesOnce) {
  RECT box{};
  HWND focus = nullptr;
  size_t refreshes = 0;
  std::string summary;
  sys_->menus().ClearTracked();
  EXPECT_EQ(Run("DLG_D035_AddCovers", kSPDialogAddCovers,
                ModalScript::Dialog(kCoversTemplate).Do("pick A3", [&](HWND d) {
                  GetWindowRect(GetDlgItem(d, kFrontSummary), &box);
                  // Opening the dialog may already have posted refreshes, so only those after this
                  // point are counted.
                  const size_t before = Refreshes(d);
                  // The menu's answer is queued ahead of the click, because the menu opens and is
                  // answered within the click itself.
                  sys_->uiScript().QueueAnswer(compat::testing::ChooseMenuPath(u"Paper Size/A3"));
                  user::Click(GetDlgItem(d, kFrontSummary));
                  focus = GetFocus();
                  // Posted messages are traced when they are posted, so the count is complete here
                  // although the refresh has not been handled yet.
                  refreshes = Refreshes(d) - before;
                  // Delivers the posted refresh; the summary box is read only afterwards, when it
                  // can show the new paper.
                  compat::testing::PumpMessages();
                  summary = Text(d, kFrontSummary);
                  user::Click(GetDlgItem(d, IDOK));
                })),
            IDOK);
  const std::vector<compat::TrackedMenu> menus = Menus();
  // An assertion rather than an expectation, since the lines below index the first menu.
  ASSERT_EQ(menus.size(), 1u);
  // The menu hangs from the lower left corner of the box, in the screen coordinates GetWindowRect
  // gave.
  EXPECT_EQ(menus[0].x, box.left);
  EXPECT_EQ(menus[0].y, box.bottom);
  EXPECT_NE(menus[0].command, 0u);
  EXPECT_EQ(refreshes, 1u);
  EXPECT_NE(focus, nullptr);
  EXPECT_EQ(Read("SPPaperSize"), "A3");
  // rfind with start position 0 can match only at the beginning, so this tests that the summary
  // starts with the size line.
  EXPECT_EQ(summary.rfind("Paper Size: A3\r\n", 0), 0u) << summary;
}

TEST_F(SPPaperSelectionWindowTest, ADisabledSelectPaperButtonKeepsTheSummaryFromOpeningTheMenu) {
  sys_->menus().ClearTracked();
  // Starts at a value that is not 0, so the check below fails if the script step never ran.
  size_t menusWhileDisabled = 99;
  EXPECT_EQ(Run("DLG_D035_AddCovers", kSPDialogAddCovers,
                ModalScript::Dialog(kCoversTemplate).Do("click", [&](HWND d) {
                  // The click that follows has no menu answer queued for it, as no menu is
                  // expected to open.
                  EnableWindow(GetDlgItem(d, kFrontButton), FALSE);
                  user::Click(GetDlgItem(d, kFrontSummary));
                  menusWhileDisabled = Menus().size();
                  EnableWindow(GetDlgItem(d, kFrontButton), TRUE);
                  // Enabled again, the next click into the box opens it.
                  SetFocus(GetDlgItem(d, IDCANCEL));
                  // The focus was moved to Cancel first, so this click enters the box anew.
                  // Dismissing the menu picks nothing, and the test looks only at whether it
                  // opened.
                  sys_->uiScript().QueueAnswer(compat::testing::DismissMenu());
                  user::Click(GetDlgItem(d, kFrontSummary));
                  user::Click(GetDlgItem(d, IDCANCEL));
                })),
            IDCANCEL);
  EXPECT_EQ(menusWhileDisabled, 0u);
  // None opened while the button was disabled, so this one belongs to the second click.
  EXPECT_EQ(Menus().size(), 1u);
}

TEST_F(SPPaperSelectionWindowTest, WithBothCoversAFrontPickShowsInTheBackSummaryToo) {
  std::string back;
  EXPECT_EQ(Run("DLG_D035_AddCovers", kSPDialogAddCovers,
                ModalScript::Dialog(kCoversTemplate).Do("pick", [&](HWND d) {
                  ASSERT_EQ(pageData_.SetCurrentOption("CoverOptions", "Both"), S_OK);
                  ASSERT_EQ(pageData_.SetCurrentOption("SPPaperSize", "Letter"), S_OK);
                  // The three sizes differ on purpose: Letter in front, A3 at the back and A4
                  // picked. An A4 in the back summary can then come only from the front pick.
                  ASSERT_EQ(pageData_.SetCurrentOption("SPPaperSize2nd", "A3"), S_OK);
                  sys_->uiScript().QueueAnswer(compat::testing::ChooseMenuPath(u"Paper Size/A4"));
                  user::Click(GetDlgItem(d, kFrontSummary));
                  compat::testing::PumpMessages();
                  back = Text(d, kBackSummary);
                  user::Click(GetDlgItem(d, IDCANCEL));
                })),
            IDCANCEL);
  EXPECT_EQ(back.rfind("Back Cover Paper Size: A4\r\n", 0), 0u) << back;
}

TEST_F(SPPaperSelectionWindowTest, EditingTwoInsertsOffersTheNoChangeEntryAndItsSummary) {
  // The test needs exactly two selected elements, so whatever the model holds is removed first.
  CSP_ListViewDisplayInfo::ClearElements(model_->Elements());
  model_->Elements().push_back(testing::Selected(testing::Insert(3)));
  // The second insert names A3 as its paper while the first names none, so there is a setting per
  // page to keep.
  model_->Elements().push_back(testing::Selected(testing::Insert(5, 1, "A3")));
  // Stores the edited list in the options too, so that the model and the stored summary agree when
  // the dialog opens.
  ASSERT_EQ(WriteSpecialPagesSummary(&pageData_, model_), S_OK);
  std::string summary;
  sys_->menus().ClearTracked();
  EXPECT_EQ(Run("DLG_D036_AddInserts", kSPDialogEdit,
                ModalScript::Dialog(kPagesTemplate).Do("keep", [&](HWND d) {
                  // The path is written without the mnemonic mark, while the item's text, checked
                  // below, carries it as "&Keep".
                  sys_->uiScript().QueueAnswer(compat::testing::ChooseMenuPath(u"Keep Each Page's Paper"));
                  user::Click(GetDlgItem(d, kInsertSummary));
                  compat::testing::PumpMessages();
                  summary = Text(d, kInsertSummary);
                  user::Click(GetDlgItem(d, IDCANCEL));
                })),
            IDCANCEL);
  const std::vector<compat::TrackedMenu> menus = Menus();
  ASSERT_EQ(menus.size(), 1u);
  ASSERT_FALSE(menus[0].items.empty());
  EXPECT_EQ(Kppf::WideToUtf8(menus[0].items[0].text), "&Keep Each Page's Paper");
  // Keeping the papers leaves no single one to list, so the box shows this text in place of the
  // size, colour and type lines.
  EXPECT_EQ(summary, "(Keep each one's setting)");
}

// ---------------------------------------------------------------- the paper-size and special-pages dialogs

class SPPaperSizeDialogWindowTest : public SPPaperSelectionWindowTest {
 protected:
  static constexpr int kSizeTemplate = 115;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SPPaperSelectionWindowTest::SetUp());
    // Answers each message box with OK, so that message 87 does not hold up the modal run.
    sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK, false});
  }
  // Opens `name` with `width` x `length` and presses OK; the dialog's end
  // code.
  INT_PTR RunSize(const char* name, const char* widthFeature, const char* lengthFeature, int32_t width,
                  int32_t length) {
    // Both values are stored before the dialog opens, so its spin edits start from them.
    EXPECT_EQ(pageData_.SetCurrentOptionInt(widthFeature, width), S_OK);
    EXPECT_EQ(pageData_.SetCurrentOptionInt(lengthFeature, length), S_OK);
    // Boxes from an earlier run are dropped, so Boxes() afterwards counts those of this opening
    // alone.
    sys_->messageBoxes().Clear();
    sys_->uiScript().QueueAnswer(ModalScript::Dialog(kSizeTemplate).Do("ok", [](HWND d) {
      // In millimetres the values show as they are.
      user::Click(GetDlgItem(d, 3171));
      compat::testing::PumpMessages();
      SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, IDOK)));
    }));
    const SpecialPageDialogContext dialog{owner_.get(), &pageData_, OwnerWindow()};
    return OpenSpecialPageDialog(dialog, name);
  }
  int32_t ReadInt(const char* feature) {
    // Stays -1 when the feature cannot be read, which none of the expected sizes equals.
    int32_t value = -1;
    pageData_.GetCurrentOptionInt(feature, value);
    return value;
  }
  std::vector<compat::MessageBoxRecord> Boxes() { return sys_->messageBoxes().Shown(); }
};

TEST_F(SPPaperSizeDialogWindowTest, TheSpecialPageDialogsSwapTheirOwnSetAndCopyItWithBothCovers) {
  ASSERT_EQ(pageData_.SetCurrentOption("CoverOptions", "Both"), S_OK);
  // 3000 x 2000 is wider than long: one message, then 2000 x 3000, and with "Both" the second set
  // takes the same size.
  EXPECT_EQ(RunSize("DLG_D040_SPSpecifyPaperSize", "SPCustomPageWidth", "SPCustomPageLength", 3000, 2000), IDOK);
  EXPECT_EQ(Boxes().size(), 1u);
  // Read after the dialog has closed, when the spin edits have written back what they show. The
  // swapped values last only if the controls were refreshed in between.
  EXPECT_EQ(ReadInt("SPCustomPageWidth"), 2000);
  EXPECT_EQ(ReadInt("SPCustomPageLength"), 3000);
  EXPECT_EQ(ReadInt("SPCustomPageWidth2nd"), 2000);
  EXPECT_EQ(ReadInt("SPCustomPageLength2nd"), 3000);

  ASSERT_EQ(pageData_.SetCurrentOption("CoverOptions", "BothDifferent"), S_OK);
  // With "BothDifferent" only the dialog's own set changes, 2500 x 1500 to 1500 x 2500; the first
  // set keeps 2000 x 3000 from the step above.
  EXPECT_EQ(RunSize("DLG_D040_SPSpecifyPaperSize2nd", "SPCustomPageWidth2nd", "SPCustomPageLength2nd", 2500, 1500),
            IDOK);
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(ReadInt("SPCustomPageWidth2nd"), 1500);
  EXPECT_EQ(ReadInt("SPCustomPageLength2nd"), 2500);
  EXPECT_EQ(ReadInt("SPCustomPageWidth"), 2000);
  EXPECT_EQ(ReadInt("SPCustomPageLength"), 3000);

  // Equal: no message, nothing swapped.
  EXPECT_EQ(RunSize("DLG_D040_SPSpecifyPaperSize", "SPCustomPageWidth", "SPCustomPageLength", 2500, 2500), IDOK);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(ReadInt("SPCustomPageWidth"), 2500);
  EXPECT_EQ(ReadInt("SPCustomPageLength"), 2500);
}

TEST_F(SPPaperSizeDialogWindowTest, TheSpecialPagesDialogShowsTheStoredListEachTimeItOpens) {
  // The list written elsewhere (another sheet of the same settings).
  CSP_ListViewDisplayInfo elsewhere;
  // A second list object that shares only the data manager with the dialog, so its rows can reach
  // the dialog only through the stored summary.
  elsewhere.LoadOptionValueMaps(&pageData_);
  elsewhere.Elements().push_back(testing::Insert(3));
  elsewhere.Elements().push_back(testing::Exception(5, 6));
  ASSERT_EQ(WriteSpecialPagesSummary(&pageData_, &elsewhere), S_OK);
  // Differs from any real row count, so a script that did not run is noticed.
  LRESULT rows = -1;
  sys_->uiScript().QueueAnswer(ModalScript::Dialog(228).Do("look", [&](HWND d) {
    compat::testing::PumpMessages();
    rows = SendMessageW(GetDlgItem(d, 3185), LVM_GETITEMCOUNT, 0, 0);
    SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, IDOK)));
  }));
  const SpecialPageDialogContext dialog{owner_.get(), &pageData_, OwnerWindow()};
  EXPECT_EQ(OpenSpecialPageDialog(dialog, "DLG_D045_SpecialPages"), IDOK);
  // The insert and the exception give one row each; the exception's range 5 to 6 is not split.
  EXPECT_EQ(rows, 2);
}

}  // namespace
}  // namespace sheetui
