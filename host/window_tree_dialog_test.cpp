#include <gtest/gtest.h>

#include <string>

#include "compat/testing/dialog_fixture.h"
#include "host/window_tree.h"

namespace {

using compat::testing::DialogTest;
using compat::testing::ModalScript;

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
