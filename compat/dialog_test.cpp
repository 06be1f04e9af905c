/*
 * Checks how text templates become dialogs and how those dialogs answer messages, take focus and
 * end. The fixture loads the templates into a module, and each dialog gets a RecordingDialog as
 * its init parameter, which keeps the messages that came and lets a handler choose the answers.
 * Modeless dialogs come from CreateDialogParamW and are destroyed by the test. Modal ones come
 * from DialogBoxParamW, which returns only once the dialog has ended, so the script steps that
 * drive it must be queued before the call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/dialog.h"
#include "compat/gdi.h"
#include "compat/testing/dialog.h"
#include "compat/testing/dialog_fixture.h"
#include "compat/testing/gdi.h"
#include "compat/window_geometry.h"
#include "compat/window_state.h"

namespace {

using compat::testing::ClassOf;
using compat::testing::DialogTest;
using compat::testing::ModalScript;
using compat::testing::RecordingDialog;
using compat::testing::RectInParent;
using compat::testing::TextOf;

constexpr char kTemplates[] =
    "KPRESOURCE 1\n"
    "RESOURCE DIALOG 101 LINES END_DIALOG\n"
    "DIALOG 10 20 200 100\n"
    "CAPTION \"Paper\"\n"
    "FONT 9 \"Segoe UI\"\n"
    "CONTROL -1 KpTestItem \"&Size:\" 7 9 40 8\n"
    "CONTROL 1001 KpTestItem \"A4\" 50 7 120 13 STYLE WS_TABSTOP\n"
    "CONTROL 1 KpTestItem \"OK\" 90 80 50 14 STYLE WS_TABSTOP | 0x0001\n"
    "CONTROL 2 KpTestItem \"Cancel\" 144 80 50 14 STYLE WS_TABSTOP\n"
    "END_DIALOG\n"
    "RESOURCE DIALOG 102 LINES END_DIALOG\n"
    "DIALOG 0 0 100 50\n"
    "CAPTION \"Second\"\n"
    "STYLE WS_POPUP | WS_CAPTION | WS_VISIBLE\n"
    "CONTROL 1 KpTestItem \"OK\" 10 10 40 14 STYLE WS_TABSTOP\n"
    "CONTROL 2 KpTestItem \"Cancel\" 10 30 40 14 STYLE WS_TABSTOP | WS_DISABLED\n"
    "END_DIALOG\n"
    "RESOURCE DIALOG \"NAMED\" LINES END_DIALOG\n"
    "DIALOG 0 0 20 20\n"
    "END_DIALOG\n"
    "RESOURCE DIALOG 103 LINES END_DIALOG\n"
    "DIALOG 0 0 100 50\n"
    "CONTROL 1001 KpTestItem \"\" 0 0 10 10\n"
    "CONTROL 1002 KpNoSuchClass \"\" 0 0 10 10\n"
    "END_DIALOG\n"
    "RESOURCE DIALOG 104 LINES END_DIALOG\n"
    "DIALOG 0 0 100 50\n"
    "CONTROL 1001 KpTestItem \"\" 0 0 10 10 STYLE BS_SHINY\n"
    "END_DIALOG\n";

// Gives each test a newly loaded module with all the templates.
class DialogManagerTest : public DialogTest {
 protected:
  // A fatal failure here keeps the test body from running, so the tests may use module_ without
  // checking it.
  void SetUp() override {
    module_ = LoadTemplates(kTemplates);
    ASSERT_NE(module_, nullptr);
  }
  HMODULE module_ = nullptr;
};

// One expected item of dialog 101. The rows must keep the template's order, because the test walks
// the child windows and the rows side by side.
struct ItemCase {
  int id;
  const char16_t* text;
  // Pixels relative to the dialog. The far edge is converted from position plus size, not from the
  // size alone: A4 has y 7 and height 13, so its bottom at 96 dpi is 20 * 13 / 8 = 32.5, rounded
  // to 33. Converting the height by itself would give 21 and a bottom of 32.
  RECT at96;
  RECT at144;
};

TEST_F(DialogManagerTest, ItemsHaveTheirIdsClassesTextsAndPixelRectanglesAtEachResolution) {
  // Dialog base units 6 x 13 at 96 dpi, 9 x 20 at 144 dpi; each edge is
  // value * base / 4 (horizontal) or / 8 (vertical), halves away from zero.
  const ItemCase items[] = {
      {-1, u"&Size:", {11, 15, 71, 28}, {16, 23, 106, 43}},
      {1001, u"A4", {75, 11, 255, 33}, {113, 18, 383, 50}},
      {1, u"OK", {135, 130, 210, 153}, {203, 200, 315, 235}},
      {2, u"Cancel", {216, 130, 291, 153}, {324, 200, 437, 235}},
  };
  struct Resolution {
    int dpi;
    // The size is the distance between two converted edges. With y 20 and height 100, the bottom
    // at 96 dpi is 120 * 13 / 8 = 195 and the top is 32.5, rounded to 33, which leaves 162. The
    // height alone would be 162.5 and round to 163.
    RECT client;
    POINT screen;  // without an owner the template's x and y are on the screen
  };
  const Resolution resolutions[] = {{96, {0, 0, 300, 162}, {15, 33}}, {144, {0, 0, 450, 250}, {23, 50}}};
  for (const Resolution& res : resolutions) {
    SCOPED_TRACE(res.dpi);
    // The resolution has to be set before the dialog is made, because the base units that place
    // the dialog and its items follow from it.
    system_->display().setDpi(res.dpi, res.dpi);
    RecordingDialog proc;
    HWND dialog = CreateDialogParamW(module_, MAKEINTRESOURCEW(101), nullptr, &RecordingDialog::DialogProc,
                                     reinterpret_cast<LPARAM>(&proc));
    ASSERT_NE(dialog, nullptr) << compat::LastDialogTemplateError();
    EXPECT_EQ(ClassOf(dialog), u"#32770");
    EXPECT_EQ(TextOf(dialog), u"Paper");
    EXPECT_FALSE(IsWindowVisible(dialog));  // no WS_VISIBLE in the template
    RECT client{}, window{};
    GetClientRect(dialog, &client);
    GetWindowRect(dialog, &window);
    EXPECT_TRUE(EqualRect(&client, &res.client));
    EXPECT_EQ(window.left, res.screen.x);
    EXPECT_EQ(window.top, res.screen.y);
    // GW_CHILD gives the first child and GW_HWNDNEXT the one after it, so the walk also proves
    // that the items stand in template order.
    HWND child = GetWindow(dialog, GW_CHILD);
    for (const ItemCase& item : items) {
      SCOPED_TRACE(item.id);
      ASSERT_NE(child, nullptr);
      EXPECT_EQ(GetDlgCtrlID(child), item.id);
      // The lookup by id works for the static's -1 too.
      EXPECT_EQ(GetDlgItem(dialog, item.id), child);
      EXPECT_EQ(ClassOf(child), u"KpTestItem");
      EXPECT_EQ(TextOf(child), item.text);
      // Only these two bits are compared, since the items differ in others such as WS_TABSTOP.
      EXPECT_EQ(GetWindowLongW(child, GWL_STYLE) & static_cast<LONG>(WS_CHILD | WS_VISIBLE),
                static_cast<LONG>(WS_CHILD | WS_VISIBLE));
      const RECT r = RectInParent(child);
      const RECT& want = res.dpi == 96 ? item.at96 : item.at144;
      EXPECT_EQ(r.left, want.left);
      EXPECT_EQ(r.top, want.top);
      EXPECT_EQ(r.right, want.right);
      EXPECT_EQ(r.bottom, want.bottom);
      child = GetWindow(child, GW_HWNDNEXT);
    }
    // No child may be left after the four expected ones.
    EXPECT_EQ(child, nullptr);
    // proc belongs to this pass of the loop and the dialog was given its address, so the dialog
    // has to go first.
    EXPECT_TRUE(DestroyWindow(dialog));
  }
}

TEST_F(DialogManagerTest, PlacesATopLevelDialogFromItsOwnersClientArea) {
  HWND owner = MakeOwner(RECT{100, 50, 700, 550});
  RecordingDialog proc;
  HWND dialog = CreateDialogParamW(module_, MAKEINTRESOURCEW(101), owner, &RecordingDialog::DialogProc,
                                   reinterpret_cast<LPARAM>(&proc));
  ASSERT_NE(dialog, nullptr);
  RECT r{};
  GetWindowRect(dialog, &r);
  // The template's 10, 20 become 15, 33 pixels at 96 dpi, now counted from the owner's client
  // origin at 100, 50 instead of from the screen's.
  EXPECT_EQ(r.left, 100 + 15);
  EXPECT_EQ(r.top, 50 + 33);
  EXPECT_EQ(GetParent(dialog), owner);  // its owner
  DestroyWindow(dialog);
}

TEST_F(DialogManagerTest, InitDialogGetsTheInitParameterAfterTheFontAndFocusFollowsItsAnswer) {
  // Counted before the first dialog exists, so that each pass can show one font more while its
  // dialog lives and none after it.
  const size_t fontsBefore = system_->display().LiveFonts();
  struct Case {
    // What the procedure answers to WM_INITDIALOG: TRUE asks the dialog manager to set the focus,
    // FALSE leaves the focus as it is.
    INT_PTR answer;
    bool focusOnFirstTabStop;
  };
  for (const Case c : {Case{TRUE, true}, Case{FALSE, false}}) {
    SCOPED_TRACE(c.answer);
    // Without this the focus of an earlier pass could remain, and the FALSE case expects none.
    SetFocus(nullptr);
    RecordingDialog proc;
    // A value that is neither null nor a real window. If the handler never ran, the check for null
    // further down would fail.
    HWND focusAtInit = reinterpret_cast<HWND>(1);
    proc.handler = [&](HWND w, UINT message, WPARAM, LPARAM) -> INT_PTR {
      if (message != WM_INITDIALOG) return FALSE;
      // The focus is read inside WM_INITDIALOG because it may move only after the procedure has
      // answered.
      focusAtInit = GetFocus();
      // The items exist and have the dialog's font when WM_INITDIALOG comes.
      EXPECT_NE(GetDlgItem(w, 2), nullptr);
      return c.answer;
    };
    HWND dialog = CreateDialogParamW(module_, MAKEINTRESOURCEW(101), nullptr, &RecordingDialog::DialogProc,
                                     reinterpret_cast<LPARAM>(&proc));
    ASSERT_NE(dialog, nullptr);
    const auto init = proc.Of(WM_INITDIALOG);
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].lParam, reinterpret_cast<LPARAM>(&proc));
    // wParam names the window that would get the focus. It is the same in both cases, whether or
    // not the answer accepts it.
    EXPECT_EQ(reinterpret_cast<HWND>(init[0].wParam), GetDlgItem(dialog, 1001));  // the first tab stop
    EXPECT_EQ(focusAtInit, nullptr);
    EXPECT_EQ(GetFocus(), c.focusOnFirstTabStop ? GetDlgItem(dialog, 1001) : nullptr);

    // The template's font: made once, sent to the dialog and to each item
    // before WM_INITDIALOG, answered by WM_GETFONT, deleted with the dialog.
    const auto font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    LOGFONTW lf{};
    ASSERT_EQ(GetObjectW(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
    EXPECT_EQ(std::u16string(lf.lfFaceName), u"Segoe UI");
    // 9 * 96 / 72 = 12. The minus sign asks for the character height rather than the cell height,
    // as LOGFONT defines it.
    EXPECT_EQ(lf.lfHeight, -12);  // 9 points at 96 dpi
    EXPECT_EQ(system_->display().LiveFonts(), fontsBefore + 1);
    size_t fontsSent = 0;
    for (const auto& m : Traced(WM_SETFONT)) {
      EXPECT_EQ(m.wParam, reinterpret_cast<WPARAM>(font));
      // The font goes only to this dialog and to its direct children.
      EXPECT_TRUE(m.window == dialog || GetParent(m.window) == dialog);
      ++fontsSent;
    }
    EXPECT_EQ(fontsSent, 5u);  // the dialog and four items
    const auto trace = script().Trace();
    // lastFont is overwritten by each WM_SETFONT and so ends at the last one. If WM_INITDIALOG
    // were missing, init0 would stay 0 and the comparison below would fail.
    size_t lastFont = 0, init0 = 0;
    for (size_t i = 0; i < trace.size(); ++i) {
      if (trace[i].message == WM_SETFONT) lastFont = i;
      if (trace[i].message == WM_INITDIALOG && trace[i].window == dialog) init0 = i;
    }
    EXPECT_LT(lastFont, init0);
    DestroyWindow(dialog);
    // Destroying the dialog releases the font it made from the template, which brings the count
    // back to where it began.
    EXPECT_EQ(system_->display().LiveFonts(), fontsBefore);
    // The next pass must find only its own messages in the trace.
    script().ClearTrace();
  }
}

// For most messages a TRUE answer sends back DWLP_MSGRESULT and a FALSE one leaves the message to
// default handling. A few, such as WM_CTLCOLORSTATIC, send back the procedure's answer itself and
// ignore DWLP_MSGRESULT.
TEST_F(DialogManagerTest, SendMessageAnswersByTheDialogProcedureRules) {
  struct Case {
    const char* what;
    UINT message;
    INT_PTR procAnswer;
    LONG_PTR msgResult;  // what the procedure puts into DWLP_MSGRESULT
    LRESULT expected;
  };
  // E_FAIL is negative, so on a 64-bit build its upper half is all ones. A result cut to 32 bits
  // on its way and widened without the sign would no longer be equal.
  const LONG_PTR eFail = static_cast<LONG_PTR>(E_FAIL);  // sign-extended
  const Case cases[] = {
      {"a handled notification answers DWLP_MSGRESULT", WM_NOTIFY, TRUE, 77, 77},
      {"an unhandled one answers the default", WM_NOTIFY, FALSE, 77, 0},
      {"a pointer-sized result stays whole", WM_APP + 1, TRUE, eFail, eFail},
      {"a handled command answers DWLP_MSGRESULT", WM_COMMAND, TRUE, 9, 9},
      {"a brush is the procedure's own answer", WM_CTLCOLORSTATIC, 0x12345678, 5, 0x12345678},
      {"a list-box key is the procedure's own answer", 0x002E /* WM_VKEYTOITEM */, -2, 5, -2},
      {"the default id without a procedure answer", DM_GETDEFID, FALSE, 5, MAKELRESULT(IDOK, DC_HASDEFID)},
  };
  RecordingDialog proc;
  HWND dialog = CreateDialogParamW(module_, MAKEINTRESOURCEW(101), nullptr, &RecordingDialog::DialogProc,
                                   reinterpret_cast<LPARAM>(&proc));
  ASSERT_NE(dialog, nullptr);
  for (const Case& c : cases) {
    proc.handler = [&](HWND w, UINT message, WPARAM, LPARAM) -> INT_PTR {
      if (message != c.message) return FALSE;
      // The value is stored even in the cases that answer FALSE, which shows that default handling
      // does not pick it up.
      SetWindowLongPtrW(w, DWLP_MSGRESULT, c.msgResult);
      return c.procAnswer;
    };
    // WM_NOTIFY carries a pointer to an NMHDR in lParam. The other messages of the table get the
    // same pointer, though only their answers are checked.
    NMHDR header{dialog, 0, 0};
    EXPECT_EQ(SendMessageW(dialog, c.message, 0, reinterpret_cast<LPARAM>(&header)), c.expected) << c.what;
  }
  // A value left from an earlier message is not this message's answer.
  proc.handler = [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR { return message == WM_APP + 2; };
  // The last case of the table stored 5 in DWLP_MSGRESULT. This handler answers TRUE without
  // storing anything, so the result must be 0 and not that 5.
  EXPECT_EQ(SendMessageW(dialog, WM_APP + 2, 0, 0), 0);
  DestroyWindow(dialog);
}

// The handler sends the same message to its own dialog after it has stored its answer. The inner
// call stores 7 over the outer 42, so the outer value must be kept aside while the inner message
// runs, or both calls would answer 7.
TEST_F(DialogManagerTest, AMessageSentWhileAnotherIsHandledKeepsTheOuterAnswer) {
  RecordingDialog proc;
  LRESULT inner = 0;
  proc.handler = [&](HWND w, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    if (message != WM_APP + 1) return FALSE;
    // wParam tells the two levels apart: 1 is the outer message, which sends the inner one, and 2
    // is the inner one, which must not send again.
    if (wParam == 1) {
      SetWindowLongPtrW(w, DWLP_MSGRESULT, 42);
      inner = SendMessageW(w, WM_APP + 1, 2, 0);  // work that sends to the dialog after the answer was set
      return TRUE;
    }
    SetWindowLongPtrW(w, DWLP_MSGRESULT, 7);
    return TRUE;
  };
  HWND dialog = CreateDialogParamW(module_, MAKEINTRESOURCEW(101), nullptr, &RecordingDialog::DialogProc,
                                   reinterpret_cast<LPARAM>(&proc));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(SendMessageW(dialog, WM_APP + 1, 1, 0), 42);
  EXPECT_EQ(inner, 7);
  DestroyWindow(dialog);
}

TEST_F(DialogManagerTest, DefaultHandlingOfCloseDefaultIdAndNextControl) {
  RecordingDialog proc;
  HWND dialog = CreateDialogParamW(module_, MAKEINTRESOURCEW(101), nullptr, &RecordingDialog::DialogProc,
                                   reinterpret_cast<LPARAM>(&proc));
  ASSERT_NE(dialog, nullptr);
  // WM_CLOSE becomes Cancel's BN_CLICKED, with the Cancel item.
  SendMessageW(dialog, WM_CLOSE, 0, 0);
  // proc has no handler here, so what is recorded comes from the default handling of WM_CLOSE.
  const auto commands = proc.Of(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].wParam, MAKEWPARAM(IDCANCEL, 0));
  EXPECT_EQ(commands[0].lParam, reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
  EXPECT_TRUE(IsWindow(dialog));  // a dialog is not destroyed by WM_CLOSE
  // DM_SETDEFID changes what DM_GETDEFID answers.
  EXPECT_EQ(SendMessageW(dialog, DM_SETDEFID, 1001, 0), TRUE);
  // The low word is the id and the high word DC_HASDEFID, which tells a default button from a
  // plain 0 answer.
  EXPECT_EQ(SendMessageW(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(1001, DC_HASDEFID));
  // WM_NEXTDLGCTL walks the tab stops (the static has none).
  SetFocus(GetDlgItem(dialog, 1001));
  // With FALSE in lParam, wParam is a direction: 0 goes to the next tab stop and any other value
  // to the previous one.
  SendMessageW(dialog, WM_NEXTDLGCTL, 0, FALSE);
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 1));
  SendMessageW(dialog, WM_NEXTDLGCTL, 1, FALSE);
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 1001));
  // With TRUE in lParam, wParam is the window that gets the focus, so this call jumps straight to
  // Cancel without walking.
  SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, 2)), TRUE);
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 2));
  DestroyWindow(dialog);
}

TEST_F(DialogManagerTest, TemplatesThatCannotBeUsedMakeNoDialog) {
  struct Case {
    LPCWSTR name;
    DWORD error;
    // The whole text of LastDialogTemplateError: the dialog, then for a template that exists the
    // item or line at fault.
    const char* record;
  };
  const Case cases[] = {
      {MAKEINTRESOURCEW(999), ERROR_RESOURCE_NAME_NOT_FOUND, "dialog 999: no such template"},
      {MAKEINTRESOURCEW(103), ERROR_CANNOT_FIND_WND_CLASS,
       "dialog 103: the item 1002 of class \"KpNoSuchClass\" (line 3) could not be made: no such class is registered"},
      {MAKEINTRESOURCEW(104), ERROR_INVALID_DATA, "dialog 104: line 2: STYLE: unknown style name 'BS_SHINY'"},
  };
  // The baseline for finding leftovers. Template 103 fails at its second item, so whatever was
  // made before that item has to be gone again when the call returns.
  const size_t windowsBefore = compat::testing::LiveWindows();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    RecordingDialog proc;
    // Cleared first, so that the code read after the call was set by the call.
    SetLastError(0);
    EXPECT_EQ(CreateDialogParamW(module_, c.name, nullptr, &RecordingDialog::DialogProc,
                                 reinterpret_cast<LPARAM>(&proc)),
              nullptr);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(compat::LastDialogTemplateError(), c.record);
    // The procedure never hears WM_INITDIALOG for a dialog that could not be completed, so it has
    // nothing to undo.
    EXPECT_TRUE(proc.Of(WM_INITDIALOG).empty());
    EXPECT_EQ(compat::testing::LiveWindows(), windowsBefore);
    // A modal dialog of it fails at once, without taking a step or being
    // recorded.
    SetLastError(0);
    // DialogBoxParamW reports failure as -1 and not as null, because 0 is a result a dialog may
    // end with.
    EXPECT_EQ(DialogBoxParamW(module_, c.name, nullptr, &RecordingDialog::DialogProc, reinterpret_cast<LPARAM>(&proc)),
              -1);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_TRUE(script().Modals().empty());
  EXPECT_TRUE(script().Failures().empty());
}

// A procedure that ends the dialog with the command's id on IDOK and
// IDCANCEL, as the plug-in's dialogs do.
INT_PTR EndOnButtons(HWND w, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    // OK ends the dialog with 10 and Cancel with 20, so a test can tell the value given to
    // EndDialog from the button ids 1 and 2.
    EndDialog(w, LOWORD(wParam) == IDOK ? 10 : 20);
    return TRUE;
  }
  // TRUE for WM_INITDIALOG accepts the default focus; all other messages go to default handling.
  return message == WM_INITDIALOG;
}

// One step is queued for each dialog, and the table covers a match by id, by title and by neither.
// PressOK and PressCancel reach the procedure as WM_COMMAND, while Close(33) ends the dialog
// without any command, hence its count of 0.
TEST_F(DialogManagerTest, AModalDialogRunsItsScriptedStepAndAnswersEndDialogsResult) {
  struct Case {
    ModalScript step;
    INT_PTR result;
    size_t commands;
  };
  const Case cases[] = {
      {ModalScript::Dialog(101).PressOK(), 10, 1},
      {ModalScript::Dialog(101).PressCancel(), 20, 1},
      {ModalScript::DialogTitled(u"Paper").Close(33), 33, 0},
      {ModalScript::Dialog().PressOK(), 10, 1},  // a step for any dialog
  };
  HWND owner = MakeOwner();
  const size_t windowsBefore = compat::testing::LiveWindows();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    // Each pass expects exactly one record, so those of earlier passes have to go.
    script().ClearModals();
    script().QueueAnswer(c.step);
    RecordingDialog proc;
    // Both flags start with the opposite of what is expected, so a handler that never ran cannot
    // pass.
    bool ownerEnabledInside = true;
    bool visibleInside = false;
    proc.handler = [&](HWND w, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
      if (message == WM_COMMAND) {
        // Read before EndOnButtons is called, because ending the dialog hides it and the owner is
        // enabled again afterwards.
        ownerEnabledInside = IsWindowEnabled(owner) != FALSE;
        visibleInside = IsWindowVisible(w) != FALSE;
      }
      return EndOnButtons(w, message, wParam, lParam);
    };
    EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(101), owner, &RecordingDialog::DialogProc,
                              reinterpret_cast<LPARAM>(&proc)),
              c.result);
    EXPECT_EQ(proc.Of(WM_COMMAND).size(), c.commands);
    // Close sends no command, so in that case the flags still hold their starting values and say
    // nothing.
    if (c.commands) {
      EXPECT_FALSE(ownerEnabledInside);
      EXPECT_TRUE(visibleInside);  // shown although the template has no WS_VISIBLE
    }
    // A modal dialog disables its owner while it runs; the owner must be usable again when the
    // call returns.
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(compat::testing::LiveWindows(), windowsBefore);
    const auto modals = script().Modals();
    ASSERT_EQ(modals.size(), 1u);
    EXPECT_EQ(modals[0].kind, "dialog");
    EXPECT_EQ(modals[0].templateId, 101);
    EXPECT_EQ(modals[0].caption, u"Paper");
    EXPECT_EQ(modals[0].result, c.result);
    EXPECT_TRUE(modals[0].scripted);
  }
  EXPECT_EQ(script().PendingAnswers(), 0u);
}

// Each action posts a message, which waits in the queue until it is pumped. If the queue were
// pumped only after all actions, action 2 would come before posted 1.
TEST_F(DialogManagerTest, ActionsRunOnTheDialogWithAPumpAfterEach) {
  RecordingDialog proc;
  std::vector<std::string> order;
  proc.handler = [&](HWND w, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
    if (message == WM_APP + 5) order.push_back("posted " + std::to_string(wParam));
    return EndOnButtons(w, message, wParam, lParam);
  };
  HWND seen = nullptr;
  script().QueueAnswer(ModalScript::Dialog(101)
                           .Do("post 1",
                               [&](HWND w) {
                                 seen = w;
                                 order.push_back("action 1");
                                 PostMessageW(w, WM_APP + 5, 1, 0);
                               })
                           .Do("post 2",
                               [&](HWND w) {
                                 order.push_back("action 2");
                                 PostMessageW(w, WM_APP + 5, 2, 0);
                               })
                           .PressOK());
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(101), nullptr, &RecordingDialog::DialogProc,
                            reinterpret_cast<LPARAM>(&proc)),
            10);
  // The window handed to an action is the one the procedure serves.
  EXPECT_EQ(seen, proc.window);
  EXPECT_EQ(order, (std::vector<std::string>{"action 1", "posted 1", "action 2", "posted 2"}));
}

// EndDialog inside WM_INITDIALOG settles the result before the script is asked. The queued answer
// is for a menu, so a dialog that looked at the queue anyway would leave a failure record or use
// it up.
TEST_F(DialogManagerTest, ADialogThatEndsDuringInitTakesNoStep) {
  RecordingDialog proc;
  proc.handler = [](HWND w, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) EndDialog(w, 5);
    return FALSE;
  };
  script().QueueAnswer("menu", 1);  // the next answer belongs to someone else
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(101), nullptr, &RecordingDialog::DialogProc,
                            reinterpret_cast<LPARAM>(&proc)),
            5);
  EXPECT_EQ(script().PendingAnswers(), 1u);
  EXPECT_TRUE(script().Failures().empty());
  // The menu answer is still waiting here, so the queue is emptied before the test ends.
  script().ClearAnswers();
}

// A dialog that nothing would end must not wait for input that never comes. It answers -1, enables
// its owner, destroys its windows and leaves one failure text. A step that fits is used up even if
// its actions do not suffice, while a step meant for another dialog stays in the queue.
TEST_F(DialogManagerTest, ADialogWhoseScriptRunsOutAnswersMinusOneAtOnceAndLeavesAFailureRecord) {
  struct Case {
    const char* what;
    std::vector<ModalScript> queued;
    const char* failure;
    size_t pendingAfter;
  };
  const std::vector<Case> cases = {
      {"no step", {}, "DialogBoxParamW: dialog 101 \"Paper\": the script has no answer left (a dialog answer was needed)",
       0},
      {"actions run out",
       {ModalScript::Dialog(101).Do("nothing", [](HWND) {})},
       "DialogBoxParamW: dialog 101 \"Paper\": the script's 1 action ran out before it ended", 0},
      {"a step for another dialog",
       {ModalScript::Dialog(102).PressOK()},
       "DialogBoxParamW: dialog 101 \"Paper\": the script's next dialog step is for dialog 102; it stays queued", 1},
      {"a step for another caption",
       {ModalScript::DialogTitled(u"Layout").PressOK()},
       "DialogBoxParamW: dialog 101 \"Paper\": the script's next dialog step is for a dialog titled \"Layout\"; it "
       "stays queued",
       1},
  };
  HWND owner = MakeOwner();
  const size_t windowsBefore = compat::testing::LiveWindows();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A step that did not fit is still queued after its pass. Left there, it would be the first
    // one the next case finds.
    script().ClearAnswers();
    script().ClearModals();
    for (const ModalScript& s : c.queued) script().QueueAnswer(s);
    RecordingDialog proc;
    // This procedure ends only on a button, and no case presses one that reaches dialog 101, so
    // the script is what decides.
    proc.handler = &EndOnButtons;
    EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(101), owner, &RecordingDialog::DialogProc,
                              reinterpret_cast<LPARAM>(&proc)),
              -1);
    // The records are taken, not just read, so each pass finds exactly its own.
    EXPECT_EQ(script().TakeFailures(), std::vector<std::string>{c.failure});
    EXPECT_EQ(script().PendingAnswers(), c.pendingAfter);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(compat::testing::LiveWindows(), windowsBefore);
    const auto modals = script().Modals();
    ASSERT_EQ(modals.size(), 1u);
    // The failed dialog is still recorded as a modal, with -1 as its result and scripted false.
    EXPECT_EQ(modals[0].result, -1);
    EXPECT_FALSE(modals[0].scripted);
  }
  script().ClearAnswers();
}

TEST_F(DialogManagerTest, ActionsLeftWhenTheDialogEndedAreReported) {
  RecordingDialog proc;
  proc.handler = &EndOnButtons;
  bool ranAfterEnd = false;
  // PressOK counts as action 1, so the one that follows is action 2 of 2 and the message quotes
  // its label.
  script().QueueAnswer(ModalScript::Dialog(101).PressOK().Do("too late", [&](HWND) { ranAfterEnd = true; }));
  // The leftover action does not change the result: the call still answers 10, and only the
  // failure record tells of it.
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(101), nullptr, &RecordingDialog::DialogProc,
                            reinterpret_cast<LPARAM>(&proc)),
            10);
  EXPECT_FALSE(ranAfterEnd);
  EXPECT_EQ(script().TakeFailures(),
            std::vector<std::string>{
                "DialogBoxParamW: dialog 101 \"Paper\": it ended before action 2 of 2 (too late) could run"});
}

// A refused press leaves a failure record but does not stop the script, so the next action still
// runs and ends the dialog.
TEST_F(DialogManagerTest, PressingADisabledButtonIsRefusedAsAUserWould) {
  RecordingDialog proc;
  proc.handler = &EndOnButtons;
  // Dialog 102's Cancel is disabled: pressing it does nothing, then OK ends.
  script().QueueAnswer(ModalScript::Dialog(102).PressCancel().PressOK());
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(102), nullptr, &RecordingDialog::DialogProc,
                            reinterpret_cast<LPARAM>(&proc)),
            10);
  EXPECT_EQ(script().TakeFailures(),
            std::vector<std::string>{"pressCancel: the button 2 is disabled; it was not pressed"});
  // Only OK's command arrived; the refused press sent none.
  ASSERT_EQ(proc.Of(WM_COMMAND).size(), 1u);
}

// The procedure makes 1001 the default id during WM_INITDIALOG and ends with whatever id it is
// sent. PressOK therefore gives 1001; had it used IDOK, the result would be 1.
TEST_F(DialogManagerTest, PressOKUsesTheDefaultId) {
  RecordingDialog proc;
  proc.handler = [](HWND w, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) SendMessageW(w, DM_SETDEFID, 1001, 0);
    if (message == WM_COMMAND) EndDialog(w, LOWORD(wParam));
    return message == WM_INITDIALOG || message == WM_COMMAND;
  };
  script().QueueAnswer(ModalScript::Dialog(101).PressOK());
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(101), nullptr, &RecordingDialog::DialogProc,
                            reinterpret_cast<LPARAM>(&proc)),
            1001);
}

// Steps are taken in the order in which dialogs open. Dialog 101 takes the first, its action opens
// 102, which takes the second and ends with 10, and only then does 101 go on to PressCancel and
// end with 20.
TEST_F(DialogManagerTest, ADialogOpenedFromAnActionTakesTheNextStep) {
  RecordingDialog outer, inner;
  outer.handler = &EndOnButtons;
  inner.handler = &EndOnButtons;
  INT_PTR innerResult = 0;
  script().QueueAnswer(ModalScript::Dialog(101)
                           .Do("open the second",
                               [&](HWND w) {
                                 innerResult = DialogBoxParamW(module_, MAKEINTRESOURCEW(102), w,
                                                               &RecordingDialog::DialogProc,
                                                               reinterpret_cast<LPARAM>(&inner));
                               })
                           .PressCancel());
  script().QueueAnswer(ModalScript::Dialog(102).PressOK());
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(101), nullptr, &RecordingDialog::DialogProc,
                            reinterpret_cast<LPARAM>(&outer)),
            20);
  EXPECT_EQ(innerResult, 10);
  const auto modals = script().Modals();
  ASSERT_EQ(modals.size(), 2u);
  // The inner dialog ends first and so comes first, the reverse of the order in which the two were
  // opened.
  EXPECT_EQ(modals[0].templateId, 102);  // recorded as each ends
  EXPECT_EQ(modals[1].templateId, 101);
}

TEST_F(DialogManagerTest, NamedTemplatesAndModelessEndDialog) {
  RecordingDialog proc;
  // The template is called NAMED in the resource text, so names are matched without regard to
  // case.
  HWND dialog = CreateDialogParamW(module_, u"named", nullptr, &RecordingDialog::DialogProc,
                                   reinterpret_cast<LPARAM>(&proc));
  ASSERT_NE(dialog, nullptr);
  // The template lacks WS_VISIBLE. Showing the dialog first makes the hidden state after EndDialog
  // a result of that call.
  ShowWindow(dialog, SW_SHOW);
  EXPECT_TRUE(EndDialog(dialog, 3));
  EXPECT_TRUE(IsWindow(dialog));  // a modeless dialog stays, hidden
  EXPECT_FALSE(IsWindowVisible(dialog));
  DestroyWindow(dialog);
  HWND plain = MakeWindow(nullptr, WS_POPUP);
  SetLastError(0);
  // EndDialog refuses a window that is no dialog and says so through the last error.
  EXPECT_FALSE(EndDialog(plain, 1));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  // The horizontal unit is in the low word and the vertical one in the high word. Both follow the
  // display's current resolution, as the second call after setDpi shows.
  EXPECT_EQ(GetDialogBaseUnits(), MAKELONG(6, 13));
  system_->display().setDpi(144, 144);
  EXPECT_EQ(GetDialogBaseUnits(), MAKELONG(9, 20));
}

}  // namespace
