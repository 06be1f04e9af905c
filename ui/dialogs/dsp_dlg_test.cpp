#include "ui/dialogs/dsp_dlg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "compat/prsht.h"
#include "compat/testing/activation_context.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_script.h"
#include "ui/dialogs/msg_info.h"
#include "ui/testing/sheet_fixture.h"

namespace sheetui {
namespace {

using compat::testing::MessageKind;
using compat::testing::ModalScript;
using testing::Log;
using testing::Probed;
using ProbedDlg = Probed<CDspDlg>;

class DspDlgTest : public testing::SheetTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(LoadSheets()); }

  // The options dialog with two logged controls, owned by the owner window.
  std::unique_ptr<ProbedDlg> Options() {
    auto dialog = std::make_unique<ProbedDlg>(owner_.get(), &data_, "DLG_D094_Options", log_, "ST_D094_Probe1",
                                              "ST_D094_Probe2");
    dialog->SetParentInfo(OwnerWindow());
    return dialog;
  }
  // Each entry of the log that starts with `what`.
  Log Only(const std::string& what) const {
    Log picked;
    for (const std::string& line : log_)
      if (line.rfind(what, 0) == 0) picked.push_back(line);
    return picked;
  }
};

// Cancel never validates: the dialog closes although a control refuses its
// entry, after every control heard that it is left. OK with that control
// keeps it open.
TEST_F(DspDlgTest, CancelClosesADialogWhoseControlsRefuseAndOkKeepsItOpen) {
  auto dialog = Options();
  sys_->uiScript().QueueAnswer(ModalScript::Dialog(960)
                                   .Do("refuse", [&](HWND) {
                                     ASSERT_EQ(dialog->probes.size(), 2u);
                                     dialog->probes[0]->valid = false;
                                     log_.clear();
                                   })
                                   .PressOK()
                                   .Do("still open", [&](HWND window) {
                                     EXPECT_TRUE(IsWindowVisible(window));
                                     EXPECT_EQ(log_, (Log{"Validate ST_D094_Probe1"}));
                                     log_.clear();
                                   })
                                   .PressCancel());
  EXPECT_EQ(dialog->Open(), IDCANCEL);
  EXPECT_EQ(Only("OnLeave"), (Log{"OnLeave ST_D094_Probe1", "OnLeave ST_D094_Probe2"}));
  EXPECT_TRUE(Only("Validate").empty());
}

TEST_F(DspDlgTest, OkEndsTheDialogWhenEveryControlAccepts) {
  auto dialog = Options();
  sys_->uiScript().QueueAnswer(ModalScript::Dialog(960).Do("clear", [&](HWND) { log_.clear(); }).PressOK());
  EXPECT_EQ(dialog->Open(), IDOK);
  EXPECT_EQ(Only("Validate"), (Log{"Validate ST_D094_Probe1", "Validate ST_D094_Probe2"}));
  EXPECT_TRUE(Only("OnLeave").empty());
}

// The window is there: the dialog is the current display, its title is the
// layout item's, its controls are made and shown after the constraints
// were recomputed; it runs in the plug-in module's activation context,
// which goes with the dialog.
TEST_F(DspDlgTest, TheDialogIsShownWithItsTitleControlsAndActivationContext) {
  auto dialog = Options();
  const size_t contexts = sys_->activationContexts().Live();
  WCHAR caption[64] = {};
  size_t activeInside = 0;
  Log shown;
  sys_->uiScript().QueueAnswer(ModalScript::Dialog(960)
                                   .Do("look",
                                       [&](HWND window) {
                                         GetWindowTextW(window, caption, 64);
                                         activeInside = sys_->activationContexts().ActiveDepth();
                                         shown = log_;
                                       })
                                   .PressOK());
  EXPECT_EQ(dialog->Open(), IDOK);
  EXPECT_EQ(std::u16string(caption), u"Options");
  EXPECT_EQ(data_.Option("CurrentDisplay"), "DLG_D094_Options");
  EXPECT_EQ(activeInside, 1u);
  EXPECT_EQ(sys_->activationContexts().ActiveDepth(), 0u);
  EXPECT_EQ(sys_->activationContexts().Live(), contexts);
  // The layout's two texts and its combo box (which has no window), then
  // the two probes, shown after one update.
  EXPECT_EQ(dialog->GetControlCount(), 5u);
  const Log expected = {"UpdateConstraints", "InitDisplay ST_D094_Probe1", "Refresh ST_D094_Probe1",
                        "InitDisplay ST_D094_Probe2", "Refresh ST_D094_Probe2"};
  EXPECT_EQ(shown, expected);
  const auto modals = sys_->uiScript().Modals();
  ASSERT_EQ(modals.size(), 1u);
  EXPECT_EQ(modals[0].templateId, 960);
}

// A refresh inside a modal dialog refreshes its controls but marks no sheet
// changed.
TEST_F(DspDlgTest, ARefreshInsideADialogMarksNoSheetChanged) {
  auto dialog = Options();
  sys_->uiScript().QueueAnswer(ModalScript::Dialog(960)
                                   .Do("refresh",
                                       [&](HWND window) {
                                         log_.clear();
                                         sys_->uiScript().ClearTrace();
                                         PostMessageW(window, kMsgRefresh, 0, 0);
                                       })
                                   .PressOK());
  EXPECT_EQ(dialog->Open(), IDOK);
  EXPECT_EQ(Only("Refresh").size(), 2u);
  EXPECT_EQ(sys_->uiScript().CountTraced(MessageKind::Sent, PSM_CHANGED), 0u);
}

TEST_F(DspDlgTest, ADialogWithoutItsTemplateAnswersTheFailureOfTheDialogCall) {
  CDspDlg dialog(owner_.get(), &data_, "DLG_D097_NoTemplate", true);
  EXPECT_EQ(dialog.Open(), -1);
  EXPECT_TRUE(sys_->uiScript().Modals().empty());
  EXPECT_EQ(dialog.Create(), 0);
}

// The procedure attaches the object it is given at WM_INITDIALOG; before
// that, and without an object, it leaves every message to the default.
TEST_F(DspDlgTest, TheDialogProcedureAttachesItsObjectAtInitDialog) {
  const HWND window = CreateWindowExW(0, kDialogClassName, u"", WS_POPUP, 0, 0, 200, 100, OwnerWindow(), nullptr,
                                      nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  CDspDlg dialog(owner_.get(), &data_, "DLG_D094_Options", true);
  EXPECT_EQ(DspDialogProc(window, WM_COMMAND, IDOK, 0), FALSE);
  EXPECT_EQ(DspDialogProc(window, WM_INITDIALOG, 0, 0), FALSE);
  EXPECT_EQ(GetWindowLongPtrW(window, DWLP_USER), 0);
  EXPECT_EQ(dialog.GetWindow(), nullptr);
  DspDialogProc(window, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(static_cast<CDspBasic*>(&dialog)));
  EXPECT_EQ(dialog.GetWindow(), window);
  EXPECT_EQ(GetWindowLongPtrW(window, DWLP_USER), reinterpret_cast<LONG_PTR>(static_cast<CDspBasic*>(&dialog)));
  EXPECT_EQ(data_.Option("CurrentDisplay"), "DLG_D094_Options");
  DestroyWindow(window);
}

}  // namespace
}  // namespace sheetui
