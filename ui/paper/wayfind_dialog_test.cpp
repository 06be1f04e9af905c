/*
 * Runs the wizard in a real dialog window and checks both its controls and the model behind them.
 * Each dialog test queues a script first; Open then runs the modal dialog, which plays the
 * script's steps in order, and returns once a step has closed it. Settings the wizard should start
 * from are therefore written before Open, and the lasting results are read after it. Each step
 * starts from the status the one before it left. The last tests need no wizard and check the
 * vertical centring on a static text they create themselves.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "compat/testing/ui_actions.h"
#include "compat/testing/ui_script.h"
#include "ui/dialogs/msg_info.h"
#include "ui/entry/dsp_creator.h"
#include "ui/paper/wayfind.h"
#include "ui/paper/wayfind_displays.h"
#include "ui/testing/sheet_fixture.h"
#include "ui/testing/wayfind_fixture.h"

namespace sheetui {
namespace {

using compat::testing::ModalScript;
namespace user = compat::testing::user;

// The items of the sample's template 203.
constexpr int kTemplate = 203;
// The first of three consecutive items, 1530 to 1532; the layout tests add the step's index to it.
constexpr int kStepPicture1 = 1530;
constexpr int kEnvelope = 1535;
constexpr int kPaperSizeList = 1539;
constexpr int kBack = 1546;
constexpr int kNext = 1547;
// Finish is the dialog's OK button, so pressing OK in a script takes the path through
// CDlgWayfind::OnOK.
constexpr int kFinish = IDOK;

// GoogleTest builds a new fixture object for each test, so dm_ and the values written to it do not
// carry over from one test to the next.
class WayfindDialogTest : public testing::PageTest {
 protected:
  void SetUp() override {
    // The papers of the model are the spooler's forms.
    sys_->spooler().AddBuiltInForms();
    // A fatal failure inside LoadPages would leave only that function. The macro makes SetUp stop
    // as well, before the pointers below are handed on.
    ASSERT_NO_FATAL_FAILURE(LoadPages(testing::kWayfindTestEntries));
    // dm_ gets plain pointers to objects the fixture keeps. As a member of the derived class it is
    // destroyed before the inherited members that own them.
    dm_.SetDeviceModelMgr(manager_.get());
    dm_.SetConstraintHandler(cstHandler_.get());
    dm_.SetLayoutHandler(layout_.get());
    dm_.SetResourceHandler(resources_.get());
  }

  // The wizard as the dialog factory makes it.
  std::unique_ptr<CDspDlg> MakeDialog() {
    std::unique_ptr<CDspBase> made = CreateDialogByName(owner_.get(), &dm_, true, "DLG_D091_Wayfind");
    // The cast checks that the factory picked the wizard's own class for this name. If it did not,
    // `made` still owns the object and deletes it on return.
    auto* dialog = dynamic_cast<CDlgWayfind*>(made.get());
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return nullptr;
    // Ownership passes from the base pointer to `kept`. The release follows the successful cast,
    // so the object has an owner on both paths.
    made.release();
    std::unique_ptr<CDspDlg> kept(dialog);
    kept->SetParentInfo(OwnerWindow());
    return kept;
  }

  // Gives up to 511 characters. The buffer starts zeroed, so an item that does not exist reads as
  // an empty text.
  static std::u16string Text(HWND dialog, int id) {
    WCHAR text[512] = {};
    GetDlgItemTextW(dialog, id, text, 512);
    return text;
  }
  // Not the opposite of HiddenAndDisabled: an item that is visible but disabled fails both, and so
  // does a missing one. Where only one property matters, the tests ask the window directly.
  static bool Shown(HWND dialog, int id) {
    const HWND item = GetDlgItem(dialog, id);
    return item && IsWindowVisible(item) && IsWindowEnabled(item);
  }
  static bool HiddenAndDisabled(HWND dialog, int id) {
    const HWND item = GetDlgItem(dialog, id);
    return item && !IsWindowVisible(item) && !IsWindowEnabled(item);
  }
  static RECT Rect(HWND dialog, int id) {
    RECT rect{};
    const HWND item = GetDlgItem(dialog, id);
    GetWindowRect(item, &rect);
    // GetWindowRect answers in screen coordinates. The rectangle is mapped as two points into the
    // dialog's client area, so positions do not depend on where the dialog opened.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  }
  // A failed click ends only this helper, not the step that called it, so the checks after it
  // still run and report too.
  static void Click(HWND dialog, int id) { ASSERT_TRUE(user::Click(GetDlgItem(dialog, id))) << id; }

  void SetSettings(const std::vector<std::pair<std::string, std::string>>& settings) {
    // The qualified call runs CDataMgr's own write, past any override in the test's data manager.
    // The first setting that is refused ends the loop.
    for (const auto& [name, value] : settings)
      ASSERT_EQ(dm_.CDataMgr::SetCurrentOption(name, value), S_OK) << name << " " << value;
  }

  testing::WayfindDataMgr dm_;
};

// What each step shows: the status text, the buttons, the guidance.
TEST_F(WayfindDialogTest, EachStepShowsItsTextsAndButtons) {
  // The guidance starts with a value that does not fit A4, so the text expected on the last step
  // can only appear if Next has replaced it.
  SetSettings({{"InputBin", "Tray1"}, {"PaperSize", "A4"}, {"WayfindGuidance", "ShortEdgeFirst"}});
  auto dialog = MakeDialog();
  ASSERT_NE(dialog, nullptr);
  // The steps capture locals by reference. That holds because they run inside Open, further down
  // in this same scope.
  sys_->uiScript().QueueAnswer(
      ModalScript::Dialog(kTemplate)
          .Do("the first step",
              [&](HWND d) {
                EXPECT_EQ(dm_.Read("WayfindStatus"), "page1");
                EXPECT_EQ(Text(d, kWayfindStatusItem), u"Choose the kind of paper you print on.");
                EXPECT_TRUE(HiddenAndDisabled(d, kFinish));
                EXPECT_EQ(Text(d, kFinish), u"&Finish");
                // Only the enabled state is asked of Back here, whereas Finish must be hidden as
                // well.
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, kBack)));
                EXPECT_TRUE(Shown(d, kNext));
                EXPECT_TRUE(HiddenAndDisabled(d, kWayfindGuidanceItem));
                EXPECT_EQ(Text(d, kWayfindStepNameItems[0]), u"1. Kind");
                EXPECT_EQ(Text(d, kWayfindStepNameItems[2]), u"3. Loading");
                Click(d, kNext);
              })
          .Do("the second step",
              [&](HWND d) {
                EXPECT_EQ(dm_.Read("WayfindStatus"), "page2");
                EXPECT_EQ(Text(d, kWayfindStatusItem), u"Choose the paper's size, type and source.");
                EXPECT_TRUE(HiddenAndDisabled(d, kFinish));
                EXPECT_TRUE(Shown(d, kBack));
                EXPECT_TRUE(HiddenAndDisabled(d, kWayfindGuidanceItem));
                EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, kPaperSizeList)));
                // This click leaves "page2", the one step on which Next asks the guidance macro
                // before it changes the status.
                Click(d, kNext);
              })
          .Do("the last step",
              [&](HWND d) {
                EXPECT_EQ(dm_.Read("WayfindStatus"), "page3");
                EXPECT_EQ(Text(d, kWayfindStatusItem), u"Load the paper as shown, then click Finish.");
                EXPECT_TRUE(Shown(d, kFinish));
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, kNext)));
                // A4 is loaded long edge first: the macro's one answer.
                EXPECT_TRUE(Shown(d, kWayfindGuidanceItem));
                EXPECT_EQ(Text(d, kWayfindGuidanceItem), u"Load the paper with its long edge first.");
                Click(d, kBack);
              })
          .Do("back on the second step",
              [&](HWND d) {
                EXPECT_EQ(dm_.Read("WayfindStatus"), "page2");
                EXPECT_TRUE(HiddenAndDisabled(d, kFinish));
                // Going back changes the status alone and leaves WayfindGuidance as it was, so the
                // item must be hidden because of the step and not because its text is gone.
                EXPECT_TRUE(HiddenAndDisabled(d, kWayfindGuidanceItem));
              })
          .PressCancel());
  EXPECT_EQ(dialog->Open(), IDCANCEL);
  EXPECT_EQ(dm_.Read("WayfindStatus"), "page0");
}

// A status the wizard does not know empties the status text.
TEST_F(WayfindDialogTest, AnUnknownStatusEmptiesTheStatusText) {
  auto dialog = MakeDialog();
  ASSERT_NE(dialog, nullptr);
  sys_->uiScript().QueueAnswer(ModalScript::Dialog(kTemplate)
                                   .Do("page0",
                                       [&](HWND d) {
                                         // Back and Next never lead to "page0", so the value is
                                         // written straight into the model while the dialog is
                                         // open.
                                         SetSettings({{"WayfindStatus", "page0"}});
                                         // Sent and not posted, so the refresh is finished when
                                         // the next line reads the text.
                                         SendMessageW(d, kMsgRefresh, 0, 0);
                                         EXPECT_EQ(Text(d, kWayfindStatusItem), u"");
                                         EXPECT_TRUE(HiddenAndDisabled(d, kFinish));
                                         EXPECT_TRUE(HiddenAndDisabled(d, kWayfindGuidanceItem));
                                       })
                                   .PressCancel());
  EXPECT_EQ(dialog->Open(), IDCANCEL);
}

// Back that becomes disabled while it has the focus hands the focus on
// first.
TEST_F(WayfindDialogTest, BackHandsTheFocusOnBeforeItIsDisabled) {
  auto dialog = MakeDialog();
  ASSERT_NE(dialog, nullptr);
  // Back has nothing to do on the first step, so the script moves to the second before it tests
  // the focus.
  sys_->uiScript().QueueAnswer(ModalScript::Dialog(kTemplate)
                                   .Do("to the second step", [&](HWND d) { Click(d, kNext); })
                                   .Do("back with the focus on Back",
                                       [&](HWND d) {
                                         const HWND back = GetDlgItem(d, kBack);
                                         // The step from "page2" to "page1" is what makes Back
                                         // unavailable while it is the button in use.
                                         Click(d, kBack);
                                         EXPECT_EQ(dm_.Read("WayfindStatus"), "page1");
                                         EXPECT_FALSE(IsWindowEnabled(back));
                                         EXPECT_NE(GetFocus(), back);
                                         // Needed beside the check above, which a lost focus would
                                         // also pass: a null window differs from Back as well.
                                         EXPECT_NE(GetFocus(), nullptr);
                                       })
                                   .PressCancel());
  EXPECT_EQ(dialog->Open(), IDCANCEL);
}

// Cancel after several steps and a new kind of paper leaves the real
// settings as they were.
TEST_F(WayfindDialogTest, CancelLeavesTheSettings) {
  // These differ from what the wizard will hold: the bin is "Tray2", while the envelope chosen
  // below brings the source to "Bypass". A write that came too early would therefore show.
  SetSettings({{"InputBin", "Tray2"}, {"PaperSize", "A3"}, {"PaperType", "Tab2"}, {"BypassPaperType", "Postcard"}});
  const std::vector<std::string> settings = {"InputBin", "PaperSize", "OutputPaperSize", "PaperType",
                                             "BypassPaperType", "FitToNewPage"};
  std::vector<std::string> before;
  // The values are read back instead of being repeated as literals, because OutputPaperSize and
  // FitToNewPage are compared too but not set above.
  for (const std::string& s : settings) before.push_back(dm_.Read(s));
  auto dialog = MakeDialog();
  ASSERT_NE(dialog, nullptr);
  sys_->uiScript().QueueAnswer(ModalScript::Dialog(kTemplate)
                                   .Do("envelope, then on", [&](HWND d) {
                                     Click(d, kEnvelope);
                                     EXPECT_EQ(dm_.Read("WayfindSourceTray"), "Bypass");
                                     Click(d, kNext);
                                     // Two clicks lead from "page1" over "page2" to "page3", so
                                     // Cancel comes at the point where Finish would be available.
                                     Click(d, kNext);
                                     EXPECT_EQ(dm_.Read("WayfindStatus"), "page3");
                                   })
                                   .PressCancel());
  EXPECT_EQ(dialog->Open(), IDCANCEL);
  for (size_t i = 0; i < settings.size(); ++i) EXPECT_EQ(dm_.Read(settings[i]), before[i]) << settings[i];
  EXPECT_EQ(dm_.Read("WayfindStatus"), "page0");
}

// A click on Back or Next takes one step and posts one refresh to the
// dialog; any other notification of the buttons does neither.
TEST_F(WayfindDialogTest, TheStepButtonsStepAndRefreshOnlyOnAClick) {
  auto dialog = MakeDialog();
  ASSERT_NE(dialog, nullptr);
  sys_->uiScript().QueueAnswer(
      ModalScript::Dialog(kTemplate)
          .Do("the step buttons' notifications",
              [&](HWND d) {
                // Counts the refresh messages waiting for the dialog and takes them out of the
                // queue, so each call reports only those posted since the call before.
                const auto refreshes = [d] {
                  int count = 0;
                  for (MSG msg{}; PeekMessageW(&msg, d, kMsgRefresh, kMsgRefresh, PM_REMOVE);) ++count;
                  return count;
                };
                // Drops refreshes still waiting from the opening, so that the counts below start
                // from zero.
                refreshes();
                // Button objects made for this test over the dialog's window. Calling their
                // OnCommand directly lets the test look at the message afterwards, and their steps
                // act on the same dm_.
                CButton_WayfindNext next(owner_.get(), &dm_, d, "BTN_D091_NEXT", "DLG_D091_Wayfind");
                CButton_WayfindBack back(owner_.get(), &dm_, d, "BTN_D091_BACK", "DLG_D091_Wayfind");
                const auto notify = [d](CButton& button, int id, WORD code) {
                  // Built as Windows sends it: the item in the low word, the notification code in
                  // the high word where OnCommand looks for it, and the control's window in
                  // LPARAM.
                  CMsgInfo message(WM_COMMAND, MAKEWPARAM(id, code),
                                   reinterpret_cast<LPARAM>(GetDlgItem(d, id)), d);
                  button.OnCommand(message);
                  return message.IsRefreshPosted();
                };
                EXPECT_FALSE(notify(next, kNext, BN_SETFOCUS));
                EXPECT_EQ(dm_.Read("WayfindStatus"), "page1");
                EXPECT_EQ(refreshes(), 0);
                EXPECT_TRUE(notify(next, kNext, BN_CLICKED));
                EXPECT_EQ(dm_.Read("WayfindStatus"), "page2");
                // One click must give exactly one message; the count also empties the queue for
                // the checks on Back.
                EXPECT_EQ(refreshes(), 1);
                EXPECT_FALSE(notify(back, kBack, BN_KILLFOCUS));
                EXPECT_EQ(dm_.Read("WayfindStatus"), "page2");
                EXPECT_EQ(refreshes(), 0);
                EXPECT_TRUE(notify(back, kBack, BN_CLICKED));
                EXPECT_EQ(dm_.Read("WayfindStatus"), "page1");
                EXPECT_EQ(refreshes(), 1);
              })
          .PressCancel());
  EXPECT_EQ(dialog->Open(), IDCANCEL);
}

// Finish writes what the steps chose: an envelope through the bypass.
TEST_F(WayfindDialogTest, FinishWritesTheChosenPaper) {
  SetSettings({{"InputBin", "Tray2"}, {"PaperSize", "A4"}, {"PaperType", "Tab2"}});
  auto dialog = MakeDialog();
  ASSERT_NE(dialog, nullptr);
  sys_->uiScript().QueueAnswer(ModalScript::Dialog(kTemplate)
                                   .Do("an envelope to the last step", [&](HWND d) {
                                     // Choosing the kind also moves the type and the source
                                     // through the model's rules. The wizard opened with "Tab2"
                                     // from the tray, and now holds "Envelope" from the bypass.
                                     Click(d, kEnvelope);
                                     EXPECT_EQ(dm_.Read("WayfindObjectType"), "Envelope");
                                     EXPECT_EQ(dm_.Read("WayfindPaperType"), "Envelope");
                                     Click(d, kNext);
                                     Click(d, kNext);
                                   })
                                   .PressOK());
  EXPECT_EQ(dialog->Open(), IDOK);
  EXPECT_EQ(dm_.Read("InputBin"), "Bypass");
  EXPECT_EQ(dm_.Read("BypassPaperType"), "Envelope");
  // The source is the bypass, so Finish writes the type to BypassPaperType and the tray's type
  // stays "Tab2".
  EXPECT_EQ(dm_.Read("PaperType"), "Tab2");
  EXPECT_EQ(dm_.Read("PaperSize"), "A4");
  // A4 is not "SpecifySize", so FitToNewPage is turned on and both size settings get "A4".
  EXPECT_EQ(dm_.Read("FitToNewPage"), "On");
  EXPECT_EQ(dm_.Read("OutputPaperSize"), "A4");
  EXPECT_EQ(dm_.Read("WayfindStatus"), "page0");
}

// Finish asks the controls first: while one refuses its entry the dialog
// stays open and no real setting is written.
TEST_F(WayfindDialogTest, FinishWritesNothingWhileAControlRefuses) {
  SetSettings({{"InputBin", "Tray2"}, {"PaperSize", "A3"}});
  testing::Log log;
  // Built directly instead of by the factory, because the test needs the two probes standing for
  // the named items, whose validity it can switch.
  auto dialog = std::make_unique<testing::Probed<CDlgWayfind>>(owner_.get(), &dm_, "DLG_D091_Wayfind", log,
                                                               "TXT_D091_WayfindStatus_InfoFrame",
                                                               "TXT_D091_WayfindGuidance_InfoFrame");
  dialog->SetParentInfo(OwnerWindow());
  sys_->uiScript().QueueAnswer(ModalScript::Dialog(kTemplate)
                                   .Do("to the last step, refused",
                                       [&](HWND d) {
                                         ASSERT_EQ(dialog->probes.size(), 2u);
                                         Click(d, kNext);
                                         Click(d, kNext);
                                         // With one control refusing, CanClose fails and OnOK
                                         // returns before it writes anything.
                                         dialog->probes[0]->valid = false;
                                         // Next has just made the change to "page3" silently,
                                         // which would be logged too. Clearing the log here leaves
                                         // only what the refused Finish might add.
                                         dm_.log.clear();
                                       })
                                   .PressOK()
                                   .Do("kept open",
                                       [&](HWND d) {
                                         EXPECT_TRUE(IsWindow(d));
                                         // Finish makes its setting changes silently, so the
                                         // absence of such entries shows that none was even
                                         // attempted.
                                         EXPECT_EQ(dm_.Picked({"silent "}), testing::Log{});
                                         EXPECT_EQ(dm_.Read("InputBin"), "Tray2");
                                         EXPECT_EQ(dm_.Read("WayfindStatus"), "page3");
                                         // Lets the second OK through; while the control refuses,
                                         // OK cannot end the dialog.
                                         dialog->probes[0]->valid = true;
                                       })
                                   .PressOK());
  EXPECT_EQ(dialog->Open(), IDOK);
  // Finish did write this time: the wizard took "Tray2" in as "Tray1" when it opened, and that is
  // what comes back.
  EXPECT_EQ(dm_.Read("InputBin"), "Tray1");
  EXPECT_EQ(dm_.Read("PaperSize"), "A3");
  EXPECT_EQ(dm_.Read("WayfindStatus"), "page0");
}

// The step names lie over their pictures: 3 pixels in, as wide as bitmap
// 31120 less 21, centred vertically over its height.
TEST_F(WayfindDialogTest, TheStepNamesLieOverTheirPictures) {
  auto dialog = MakeDialog();
  ASSERT_NE(dialog, nullptr);
  sys_->uiScript().QueueAnswer(ModalScript::Dialog(kTemplate)
                                   .Do("look",
                                       [&](HWND d) {
                                         for (int i = 0; i < 3; ++i) {
                                           SCOPED_TRACE(i);
                                           const RECT picture = Rect(d, kStepPicture1 + i);
                                           const RECT name = Rect(d, static_cast<int>(kWayfindStepNameItems[i]));
                                           EXPECT_EQ(name.left, picture.left + 3);
                                           // 96 is the bitmap's width, so the name must be 75
                                           // pixels wide.
                                           EXPECT_EQ(name.right - name.left, 96 - 21);
                                           // Centred in the bitmap's 24 rows.
                                           EXPECT_GT(name.top, picture.top);
                                           EXPECT_LT(name.bottom, picture.top + 24);
                                           // Compares doubled centres to avoid halves: top plus
                                           // bottom of the name against twice the picture's top
                                           // plus 24. A difference of 1 is half a pixel, which
                                           // rounding may cause.
                                           EXPECT_LE(std::abs((name.top + name.bottom) - (2 * picture.top + 24)), 1);
                                         }
                                       })
                                   .PressCancel());
  EXPECT_EQ(dialog->Open(), IDCANCEL);
}

// The texts' colours: the step names black over the picture with no
// background, the status text in the window-text colour over its brush.
TEST_F(WayfindDialogTest, TheTextsAnswerTheirColours) {
  auto dialog = MakeDialog();
  ASSERT_NE(dialog, nullptr);
  sys_->uiScript().QueueAnswer(
      ModalScript::Dialog(kTemplate)
          .Do("ask",
              [&](HWND d) {
                const HDC dc = GetDC(d);
                // Gives the device context values the dialog should not leave. Text is black by
                // default, so without the odd colour the check for black would pass even if the
                // dialog set nothing.
                SetBkMode(dc, OPAQUE);
                SetTextColor(dc, RGB(1, 2, 3));
                const HWND name = GetDlgItem(d, static_cast<int>(kWayfindStepNameItems[1]));
                const LRESULT nameBrush =
                    SendMessageW(d, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(name));
                // The hollow brush paints nothing, which keeps the picture visible behind the
                // name.
                EXPECT_EQ(nameBrush, reinterpret_cast<LRESULT>(GetStockObject(HOLLOW_BRUSH)));
                EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
                EXPECT_EQ(GetBkMode(dc), TRANSPARENT);

                // The first answer left the mode transparent, so it is made opaque again for the
                // second check to mean something.
                SetBkMode(dc, OPAQUE);
                const HWND status = GetDlgItem(d, kWayfindStatusItem);
                const LRESULT statusBrush = SendMessageW(d, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                         reinterpret_cast<LPARAM>(status));
                // Zero would mean that no brush was returned. Together with the next check this
                // asks for a brush that really paints.
                EXPECT_NE(statusBrush, 0);
                EXPECT_NE(statusBrush, reinterpret_cast<LRESULT>(GetStockObject(HOLLOW_BRUSH)));
                EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_WINDOWTEXT));
                EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
                ReleaseDC(d, dc);
              })
          .PressCancel());
  EXPECT_EQ(dialog->Open(), IDCANCEL);
}

// Without bitmap 31120 the step names keep their template places.
class WayfindWithoutStepPictureTest : public WayfindDialogTest {
 protected:
  // Renumbers the bitmap's entry in the sample layout module, so that a lookup of 31120 finds
  // nothing while the rest of the module stays as it was.
  void EditSample() override {
    const std::filesystem::path layout = sys_.Host(dir_ + u"KPSMPLAY.DLL");
    std::string text = compat::testing::ReadHostFile(layout);
    // The space at the end belongs to the match, so a longer number beginning with the same digits
    // is not taken for this one.
    const std::string from = "RESOURCE BITMAP 31120 ";
    const size_t at = text.find(from);
    // If the sample no longer holds the entry, the test must fail here instead of running with the
    // bitmap still in place.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, from.size(), "RESOURCE BITMAP 31121 ");
    compat::testing::WriteHostFile(layout, text);
  }
};

TEST_F(WayfindWithoutStepPictureTest, TheStepNamesKeepTheirTemplatePlaces) {
  auto dialog = MakeDialog();
  ASSERT_NE(dialog, nullptr);
  sys_->uiScript().QueueAnswer(ModalScript::Dialog(kTemplate)
                                   .Do("look",
                                       [&](HWND d) {
                                         // The template puts the names below the pictures, as
                                         // wide as they are.
                                         for (int i = 0; i < 3; ++i) {
                                           SCOPED_TRACE(i);
                                           const RECT picture = Rect(d, kStepPicture1 + i);
                                           const RECT name = Rect(d, static_cast<int>(kWayfindStepNameItems[i]));
                                           EXPECT_EQ(name.left, picture.left);
                                           EXPECT_EQ(name.right, picture.right);
                                           // With the bitmap, the test above expects the names
                                           // inside the picture's rows; here they have to start at
                                           // its lower edge or below it.
                                           EXPECT_GE(name.top, picture.bottom);
                                         }
                                       })
                                   .PressCancel());
  EXPECT_EQ(dialog->Open(), IDCANCEL);
}

// The vertical centring, on a static text of its own.
class CenterTextTest : public testing::PageTest {
 protected:
  // Creates item 77 at (10, 20), 120 wide, so its right edge is 130 and its bottom 20 plus the
  // height. For a child window the menu argument carries the item's id. The caller destroys the
  // window.
  HWND Text(const char16_t* text, int height) {
    return CreateWindowExW(0, u"Static", text, WS_CHILD | WS_VISIBLE | SS_CENTER, 10, 20, 120, height, OwnerWindow(),
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(77)), nullptr, nullptr);
  }
  // Maps into the parent's client area, so the results compare directly with the coordinates given
  // at creation.
  static RECT Rect(HWND item) {
    RECT rect{};
    GetWindowRect(item, &rect);
    MapWindowPoints(nullptr, GetParent(item), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  }
};

TEST_F(CenterTextTest, AShortTextIsCentredAndThenStays) {
  const HWND item = Text(u"one line", 60);
  CenterStaticTextVertically(OwnerWindow(), 77);
  const RECT once = Rect(item);
  EXPECT_EQ(once.left, 10);
  EXPECT_EQ(once.right, 130);
  // The item shrinks to the height of its text, while the two checks above hold its left edge and
  // width.
  EXPECT_LT(once.bottom - once.top, 60);
  EXPECT_GT(once.bottom - once.top, 0);
  // The item covered 20 to 80, so its edges add up to 100, and a centred one keeps that sum to
  // within one pixel of rounding.
  EXPECT_LE(std::abs((once.top + once.bottom) - (20 + 80)), 1);
  // Now as tall as its text: d is 0, nothing moves.
  CenterStaticTextVertically(OwnerWindow(), 77);
  const RECT twice = Rect(item);
  EXPECT_EQ(twice.top, once.top);
  EXPECT_EQ(twice.bottom, once.bottom);
  DestroyWindow(item);
}

TEST_F(CenterTextTest, ATextThatFillsItsItemIsNotMoved) {
  // Many words in a narrow, low item: the wrapped text is taller than it.
  const HWND item = Text(u"a text of many words that wraps over several lines in its item", 6);
  CenterStaticTextVertically(OwnerWindow(), 77);
  const RECT rect = Rect(item);
  // The item keeps its 20 to 26; centring a text taller than that would need a negative offset.
  EXPECT_EQ(rect.top, 20);
  EXPECT_EQ(rect.bottom, 26);
  // No such item: nothing happens.
  CenterStaticTextVertically(OwnerWindow(), 78);
  EXPECT_EQ(Rect(item).top, 20);
  DestroyWindow(item);
}

}  // namespace
}  // namespace sheetui
