/*
 * Runs two modal dialogs, built from text templates loaded into a module, and checks the text
 * kphost::WindowTreeText gives for them. DialogBoxParamW returns only once its dialog has ended,
 * so each test queues a scripted answer first; one step of it prints the tree into a local string
 * while the dialog is up. The second test also passes a JobDialog through the init parameter,
 * where the dialog procedure leaves the commands it got and the values it read at OK.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "compat/controls.h"
#include "compat/testing/dialog_fixture.h"
#include "compat/testing/ui_actions.h"
#include "host/window_tree.h"

namespace {

using compat::testing::DialogTest;
using compat::testing::ModalScript;

// Three items each bring out one part of a printed line: the id -1 of the label, NOT WS_VISIBLE
// for "hidden" and WS_DISABLED for "disabled".
constexpr char kTemplate[] =
    "KPRESOURCE 1\n"
    "RESOURCE DIALOG 101 LINES END_DIALOG\n"
    "DIALOG 0 0 200 100\n"
    "CAPTION \"Paper\"\n"
    "CONTROL -1 KpTestItem \"&Size:\" 7 9 40 8\n"
    "CONTROL 1001 KpTestItem \"A4\" 50 7 120 13 STYLE WS_TABSTOP\n"
    "CONTROL 1002 KpTestItem \"More\" 50 25 120 13 STYLE WS_TABSTOP | NOT WS_VISIBLE\n"
    "CONTROL 1 KpTestItem \"OK\" 90 80 50 14 STYLE WS_TABSTOP\n"
    "CONTROL 2 KpTestItem \"Cancel\" 144 80 50 14 STYLE WS_TABSTOP | WS_DISABLED\n"
    "END_DIALOG\n";

// TRUE for WM_INITDIALOG lets the dialog manager place the focus on the first tab stop, item 1001,
// which is why the tree marks that line focused. The value given to EndDialog is what
// DialogBoxParamW returns.
INT_PTR EndOnOK(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
    EndDialog(dialog, IDOK);
    return TRUE;
  }
  return message == WM_INITDIALOG;
}

class WindowTreeDialogTest : public DialogTest {};

TEST_F(WindowTreeDialogTest, PrintsAModalDialogMadeFromATemplate) {
  HMODULE module = LoadTemplates(kTemplate);
  ASSERT_NE(module, nullptr);
  std::string tree;
  script().QueueAnswer(
      ModalScript::Dialog(101).Do("print", [&](HWND dialog) { tree = kphost::WindowTreeText(dialog); }).PressOK());
  EXPECT_EQ(DialogBoxParamW(module, MAKEINTRESOURCEW(101), nullptr, &EndOnOK, 0), IDOK);
  EXPECT_EQ(tree,
            "#32770 \"Paper\" enabled visible\n"
            "  KpTestItem #-1 \"&Size:\" enabled visible\n"
            "  KpTestItem #1001 \"A4\" enabled visible focused\n"
            "  KpTestItem #1002 \"More\" enabled hidden\n"
            "  KpTestItem #1 \"OK\" enabled visible\n"
            "  KpTestItem #2 \"Cancel\" disabled visible\n");
}

}  // namespace

// A dialog of the platform's own controls, driven by the scripted user as a
// person would: each change reaches the dialog procedure as the controls'
// notifications, and the window tree shows the state they leave.
constexpr char kControlsTemplate[] =
    "KPRESOURCE 1\n"
    "RESOURCE DIALOG 102 LINES END_DIALOG\n"
    "DIALOG 0 0 200 100\n"
    "CAPTION \"Job\"\n"
    "CONTROL 1001 Button \"&Toner save\" 7 7 100 10 STYLE BS_AUTOCHECKBOX | WS_TABSTOP\n"
    "CONTROL 1002 ComboBox \"\" 7 22 100 60 STYLE CBS_DROPDOWNLIST | WS_TABSTOP\n"
    "CONTROL 1003 Edit \"\" 7 40 100 12 STYLE ES_AUTOHSCROLL | WS_TABSTOP\n"
    "CONTROL 1 Button \"OK\" 90 80 50 14 STYLE BS_DEFPUSHBUTTON | WS_TABSTOP\n"
    "END_DIALOG\n";

// Has to outlive the dialog, which keeps only its address. The control values are copied out at
// OK, as the controls are gone by the time DialogBoxParamW returns.
struct JobDialog {
  std::vector<std::pair<int, int>> commands;  // (item id, notification code)
  LRESULT checkAtOK = -1;
  LRESULT selectionAtOK = -1;
  std::u16string textAtOK;

  static INT_PTR Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      HWND combo = GetDlgItem(dialog, 1002);
      SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Color"));
      SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Black and White"));
      // Starting at index 0 means that a 1 at OK comes from the scripted choice. The combo box
      // does not sort, so index 1 stays "Black and White".
      SendMessageW(combo, CB_SETCURSEL, 0, 0);
      return TRUE;
    }
    // Messages sent before WM_INITDIALOG find nothing stored here yet, so the pointer is null and
    // they are left to the default handling.
    auto* self = reinterpret_cast<JobDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (message != WM_COMMAND || !self) return FALSE;
    const int id = LOWORD(wParam);
    self->commands.emplace_back(id, HIWORD(wParam));
    if (id == IDOK) {
      self->checkAtOK = SendDlgItemMessageW(dialog, 1001, BM_GETCHECK, 0, 0);
      self->selectionAtOK = SendDlgItemMessageW(dialog, 1002, CB_GETCURSEL, 0, 0);
      WCHAR text[64] = {};
      GetDlgItemTextW(dialog, 1003, text, 64);
      self->textAtOK = text;
      EndDialog(dialog, IDOK);
    }
    return TRUE;
  }
};

TEST_F(WindowTreeDialogTest, TheScriptedUserDrivesTheControlsOfAModalDialog) {
  namespace steps = compat::testing::steps;
  HMODULE module = LoadTemplates(kControlsTemplate, u"kpjob.dll");
  ASSERT_NE(module, nullptr);
  JobDialog job;
  std::string tree;
  script().QueueAnswer(ModalScript::Dialog(102)
                           .Do("tick toner save", steps::Check(1001))
                           .Do("choose black and white", steps::Select(1002, 1))
                           .Do("name the job", steps::Type(1003, u"Report"))
                           .Do("print", [&](HWND dialog) { tree = kphost::WindowTreeText(dialog); })
                           .PressOK());
  EXPECT_EQ(DialogBoxParamW(module, MAKEINTRESOURCEW(102), nullptr, &JobDialog::Proc,
                            reinterpret_cast<LPARAM>(&job)),
            IDOK);
  EXPECT_EQ(job.checkAtOK, BST_CHECKED);
  EXPECT_EQ(job.selectionAtOK, 1);
  EXPECT_EQ(job.textAtOK, u"Report");

  // The notifications that matter, in the order the dialog got them.
  const auto at = [&](int id, int code) {
    // Index of the first such notification, or -1 if it did not come.
    auto it = std::find(job.commands.begin(), job.commands.end(), std::make_pair(id, code));
    return it == job.commands.end() ? -1 : static_cast<int>(it - job.commands.begin());
  };
  // The first check rules out -1. Each later one then needs an index above one already known to be
  // 0 or more, so the chain also proves that the notifications in it arrived.
  EXPECT_GE(at(1001, BN_CLICKED), 0);
  EXPECT_LT(at(1001, BN_CLICKED), at(1002, CBN_SELENDOK));
  EXPECT_LT(at(1002, CBN_SELENDOK), at(1002, CBN_CLOSEUP));
  EXPECT_LT(at(1002, CBN_CLOSEUP), at(1003, EN_CHANGE));
  EXPECT_LT(at(1003, EN_CHANGE), at(1003, EN_KILLFOCUS));
  // Pressing OK moves the focus to it first: the edit hears it leave.
  EXPECT_LT(at(1003, EN_KILLFOCUS), at(IDOK, BN_CLICKED));
  EXPECT_EQ(job.commands.back(), std::make_pair(IDOK, static_cast<int>(BN_CLICKED)));

  // Printed before OK is pressed, so the edit typed into last still has the focus. The star marks
  // the selected item.
  EXPECT_EQ(tree,
            "#32770 \"Job\" enabled visible\n"
            "  Button #1001 \"&Toner save\" enabled visible checked\n"
            "  ComboBox #1002 \"Black and White\" enabled visible items: \"Color\", *\"Black and White\"\n"
            "  Edit #1003 \"Report\" enabled visible focused\n"
            "  Button #1 \"OK\" enabled visible default\n");
}
