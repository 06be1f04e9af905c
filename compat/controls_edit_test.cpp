/*
 * Exercises the edit control by sending it messages and simulated user input, then compares its
 * text, selection and undo state, and the WM_COMMAND codes it sent, with what is expected. The
 * base fixture records notices in a shared list and lets a test reply to them through answer.
 * Typing focuses the edit first, so the first Type into an edit puts EN_SETFOCUS ahead of the
 * codes for the edits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/controls.h"
#include "compat/controls_internal.h"
#include "compat/testing/controls_fixture.h"
#include "compat/testing/gdi.h"
#include "compat/testing/ui_actions.h"
#include "compat/window_state.h"

namespace {

using compat::controls::WindowText;
using compat::testing::ControlsTest;
using compat::testing::Notice;
using compat::testing::PumpMessages;
namespace user = compat::testing::user;

class EditTest : public ControlsTest {
 protected:
  HWND MakeEdit(DWORD style = 0, LPCWSTR text = u"", int id = 1050) {
    return Make(WC_EDITW, style | WS_TABSTOP, id, RECT{10, 10, 210, 32}, text);
  }
  std::pair<DWORD, DWORD> Selection(HWND edit) {
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
  }
};

TEST_F(EditTest, TypedTextSendsUpdateThenChangeForEachCharacter) {
  HWND edit = MakeEdit();
  notices.clear();
  ASSERT_TRUE(user::Type(edit, u"ab"));
  EXPECT_EQ(WindowText(edit), u"ab");
  EXPECT_EQ(Codes(WM_COMMAND, edit), (std::vector<int>{EN_SETFOCUS, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
  EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{2, 2}));
  EXPECT_TRUE(SendMessageW(edit, EM_GETMODIFY, 0, 0));
  // Typing replaces the selection; backspace deletes one character.
  SendMessageW(edit, EM_SETSEL, 0, 1);
  // With "a" selected, x gives "xb", y gives "xyb", and the backspace takes the y back out.
  ASSERT_TRUE(user::Type(edit, u"xy\b"));
  EXPECT_EQ(WindowText(edit), u"xb");
  // A single-line edit tells WM_SETTEXT too; a multi-line one does not.
  notices.clear();
  SetWindowTextW(edit, u"set");
  EXPECT_EQ(Codes(WM_COMMAND, edit), (std::vector<int>{EN_UPDATE, EN_CHANGE}));
  EXPECT_FALSE(SendMessageW(edit, EM_GETMODIFY, 0, 0));
  HWND lines = MakeEdit(ES_MULTILINE, u"", 1051);
  notices.clear();
  SetWindowTextW(lines, u"a");
  EXPECT_TRUE(Codes(WM_COMMAND, lines).empty());
  EXPECT_EQ(Selection(lines), (std::pair<DWORD, DWORD>{0, 0}));  // a new text puts the caret first
  SendMessageW(lines, EM_SETSEL, 1, 1);
  ASSERT_TRUE(user::Type(lines, u"\rb"));
  EXPECT_EQ(WindowText(lines), u"a\r\nb");
  EXPECT_EQ(SendMessageW(lines, EM_GETLINECOUNT, 0, 0), 2);
  // The first backspace removes b, the second both units of the break.
  ASSERT_TRUE(user::Type(lines, u"\b\b"));
  EXPECT_EQ(WindowText(lines), u"a");  // the line break goes as one
}

TEST_F(EditTest, UndoPutsBackTheTextBeforeTheLastChange) {
  HWND edit = MakeEdit(0, u"x");
  EXPECT_FALSE(SendMessageW(edit, EM_CANUNDO, 0, 0));
  SendMessageW(edit, EM_SETSEL, 1, 1);
  // Both characters share one saved text, "x", so a single undo removes them together.
  ASSERT_TRUE(user::Type(edit, u"ab"));  // one run of typing
  EXPECT_TRUE(SendMessageW(edit, EM_CANUNDO, 0, 0));
  notices.clear();
  EXPECT_TRUE(SendMessageW(edit, EM_UNDO, 0, 0));
  EXPECT_EQ(WindowText(edit), u"x");
  EXPECT_EQ(Codes(WM_COMMAND, edit), (std::vector<int>{EN_UPDATE, EN_CHANGE}));
  EXPECT_TRUE(SendMessageW(edit, EM_UNDO, 0, 0));  // undoes the undo
  EXPECT_EQ(WindowText(edit), u"xab");
  // A caret move ends the run: undo then goes back only to "xab".
  SendMessageW(edit, EM_SETSEL, 3, 3);
  ASSERT_TRUE(user::Type(edit, u"c"));
  SendMessageW(edit, EM_UNDO, 0, 0);
  EXPECT_EQ(WindowText(edit), u"xab");
  // EM_REPLACESEL with undo keeps the text before it; without, empties.
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"new"));
  SendMessageW(edit, EM_UNDO, 0, 0);
  EXPECT_EQ(WindowText(edit), u"xab");
  // The undo left the caret at the end, so this makes "xab!" and drops the saved text.
  SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"!"));
  EXPECT_FALSE(SendMessageW(edit, EM_CANUNDO, 0, 0));
  ASSERT_TRUE(user::Type(edit, u"q"));
  SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
  EXPECT_FALSE(SendMessageW(edit, EM_CANUNDO, 0, 0));
  ASSERT_TRUE(user::Type(edit, u"r"));
  SetWindowTextW(edit, u"reset");
  EXPECT_FALSE(SendMessageW(edit, EM_CANUNDO, 0, 0));
  // With nothing to undo a single-line edit still answers TRUE, a
  // multi-line one FALSE.
  EXPECT_TRUE(SendMessageW(edit, EM_UNDO, 0, 0));
  EXPECT_EQ(WindowText(edit), u"reset");
  HWND lines = MakeEdit(ES_MULTILINE, u"", 1051);
  EXPECT_FALSE(SendMessageW(lines, EM_UNDO, 0, 0));
}

TEST_F(EditTest, AParentMayUndoFromInsideEnUpdate) {
  // As a spin box does: a text with "," is refused by undoing the edit
  // that made it, and the undo buffer is emptied after every edit.
  HWND edit = MakeEdit(0, u"12");
  SendMessageW(edit, EM_SETSEL, 2, 2);
  int undos = 0;
  // The reply runs inside the edit's own EN_UPDATE, so EM_UNDO re-enters the control and sends a
  // nested EN_UPDATE. By then the comma is gone, so the nesting stops after one level.
  answer = [&](const Notice& n, LPARAM) -> std::optional<LRESULT> {
    if (n.message == WM_COMMAND && n.from == edit && n.code == EN_UPDATE) {
      if (WindowText(edit).find(u',') != std::u16string::npos) {
        ++undos;
        SendMessageW(edit, EM_UNDO, 0, 0);
      }
      SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
    }
    return std::nullopt;
  };
  // The 3 gives "123" and its undo text is dropped. The comma opens a new run that saves "123",
  // gives "123," and is undone at once; the caret goes to the end, so the 4 makes "1234".
  ASSERT_TRUE(user::Type(edit, u"3,4"));
  EXPECT_EQ(WindowText(edit), u"1234");
  EXPECT_EQ(undos, 1);
  // answer outlives this body and its lambda refers to locals here, so it must go before they do.
  answer = nullptr;
}

TEST_F(EditTest, TheLimitHoldsForTheUserAndForReplacingNotForSettingTheText) {
  HWND edit = MakeEdit();
  EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 32767);
  SendMessageW(edit, EM_LIMITTEXT, 3, 0);
  EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 3);
  notices.clear();
  // The fourth character is refused whole: EN_MAXTEXT comes alone, with no update or change after
  // it.
  ASSERT_TRUE(user::Type(edit, u"abcd"));
  EXPECT_EQ(WindowText(edit), u"abc");
  EXPECT_EQ(Codes(WM_COMMAND, edit), (std::vector<int>{EN_SETFOCUS, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE,
                                                       EN_UPDATE, EN_CHANGE, EN_MAXTEXT}));
  // Replacing the selection makes room.
  SendMessageW(edit, EM_SETSEL, 0, 1);
  ASSERT_TRUE(user::Type(edit, u"z"));
  EXPECT_EQ(WindowText(edit), u"zbc");
  // EM_REPLACESEL inserts what fits.
  SendMessageW(edit, EM_SETSEL, 1, 2);
  notices.clear();
  // Two characters stay of the three allowed, so only "1" fits in place of "b".
  SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"123"));
  EXPECT_EQ(WindowText(edit), u"z1c");
  // EN_MAXTEXT comes before the update pair because the control reports the cut before it
  // announces the change.
  EXPECT_EQ(Codes(WM_COMMAND, edit), (std::vector<int>{EN_MAXTEXT, EN_UPDATE, EN_CHANGE}));
  // These 17 characters stand although the limit is still 3, since setting the text does not
  // consult it.
  SetWindowTextW(edit, u"longer than three");
  EXPECT_EQ(WindowText(edit), u"longer than three");
  SendMessageW(edit, EM_LIMITTEXT, 0, 0);
  EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
}

TEST_F(EditTest, StylesRefuseWhatTheyDoNotTake) {
  struct Case {
    DWORD style;
    std::u16string typed;
    std::u16string result;
  };
  const Case cases[] = {
      {ES_NUMBER, u"1a2-3", u"123"},
      {ES_READONLY, u"abc", u""},
      {ES_UPPERCASE, u"ab\u00e9", u"AB\u00c9"},
      {ES_LOWERCASE, u"AbC", u"abc"},
      {0, u"a\tb\r", u"ab"},  // a single-line edit takes no tab or return
  };
  int id = 1100;
  for (const Case& c : cases) {
    HWND edit = MakeEdit(c.style, u"", ++id);
    notices.clear();
    ASSERT_TRUE(user::Type(edit, c.typed));
    EXPECT_EQ(WindowText(edit), c.result) << "style " << c.style;
    if (c.style == ES_READONLY) {
      // Typing into a read-only edit still succeeds as input: the edit takes the focus, but no
      // text command follows.
      EXPECT_EQ(Codes(WM_COMMAND, edit), std::vector<int>{EN_SETFOCUS});
      EXPECT_TRUE(SetWindowTextW(edit, u"set"));
      EXPECT_EQ(WindowText(edit), u"set");
      SendMessageW(edit, EM_SETREADONLY, FALSE, 0);
      EXPECT_FALSE(GetWindowLongPtrW(edit, GWL_STYLE) & ES_READONLY);
      // Setting the text moved the caret to 0, so the character goes in front.
      ASSERT_TRUE(user::Type(edit, u"!"));
      EXPECT_EQ(WindowText(edit), u"!set");
    }
  }
}

TEST_F(EditTest, SelectionsFollowThePlatformsRules) {
  HWND edit = MakeEdit(0, u"abcdef");
  struct Case {
    LONG_PTR start, end;
    DWORD selStart, selEnd;
  };
  // The order matters: {-1, 0} expects 6 because {3, 99} just before it left the caret at the end.
  const Case cases[] = {
      {0, -1, 0, 6}, {2, 4, 2, 4}, {5, 1, 1, 5}, {3, 99, 3, 6}, {-1, 0, 6, 6},  // -1: the caret stays (at 6)
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(c.start), c.end);
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{c.selStart, c.selEnd})) << c.start << ", " << c.end;
    const LRESULT packed = SendMessageW(edit, EM_GETSEL, 0, 0);
    EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(packed)), c.selStart);
    EXPECT_EQ(HIWORD(static_cast<DWORD_PTR>(packed)), c.selEnd);
  }
  // A press puts the caret at the nearest boundary: characters are 7 wide
  // and the text begins 1 pixel in.
  ASSERT_TRUE(user::ClickAt(edit, POINT{1 + 3 * 7 + 2, 10}));
  EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{3, 3}));
  ASSERT_TRUE(user::ClickAt(edit, POINT{1 + 3 * 7 + 5, 10}));
  EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{4, 4}));
  ASSERT_TRUE(user::Key(edit, VK_DELETE));
  EXPECT_EQ(WindowText(edit), u"abcdf");
  ASSERT_TRUE(user::Key(edit, VK_HOME));
  ASSERT_TRUE(user::Type(edit, u">"));
  EXPECT_EQ(WindowText(edit), u">abcdf");
}

TEST_F(EditTest, APasswordEditShowsItsCharacterAndGivesItsTextToTheCaller) {
  HWND edit = MakeEdit(ES_PASSWORD, u"secret");
  // The mask is applied only when painting; text_ and the title keep the real characters.
  EXPECT_EQ(WindowText(edit), u"secret");
  EXPECT_EQ(SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0), u'*');
  PumpMessages();
  // Pending paints are pumped out first, so the single text expected below comes from this repaint
  // alone.
  system_->display().ClearDrawn();
  InvalidateRect(edit, nullptr, TRUE);
  UpdateWindow(edit);
  const auto drawn = system_->display().TextsDrawn();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].text, u"******");
  // The style bit goes with the character, so the getter answers 0 as well and painting would show
  // the text itself.
  SendMessageW(edit, EM_SETPASSWORDCHAR, 0, 0);
  EXPECT_FALSE(GetWindowLongPtrW(edit, GWL_STYLE) & ES_PASSWORD);
  EXPECT_EQ(SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0), 0);
}

TEST_F(EditTest, PaintingAsksForEditColoursOrForStaticOnesWhenItCannotBeTyped) {
  HWND edit = MakeEdit();
  // Forces one paint and returns the messages noted during it. UpdateWindow sends WM_PAINT at
  // once, so nothing has to be pumped before the list is read.
  const auto asked = [&] {
    PumpMessages();
    notices.clear();
    InvalidateRect(edit, nullptr, TRUE);
    UpdateWindow(edit);
    std::vector<UINT> out;
    for (const Notice& n : notices) out.push_back(n.message);
    return out;
  };
  EXPECT_EQ(asked(), std::vector<UINT>{WM_CTLCOLOREDIT});
  SendMessageW(edit, EM_SETREADONLY, TRUE, 0);
  EXPECT_EQ(asked(), std::vector<UINT>{WM_CTLCOLORSTATIC});
  SendMessageW(edit, EM_SETREADONLY, FALSE, 0);
  // Read-only is off again here, so the static colours come from being disabled alone.
  EnableWindow(edit, FALSE);
  EXPECT_EQ(asked(), std::vector<UINT>{WM_CTLCOLORSTATIC});
}

TEST_F(EditTest, FocusChangesTellTheParentAndTypingNeedsAnEnabledEdit) {
  HWND first = MakeEdit(0, u"", 1);
  HWND second = MakeEdit(0, u"", 2);
  notices.clear();
  ASSERT_TRUE(user::Focus(first));
  ASSERT_TRUE(user::Focus(second));
  EXPECT_EQ(Codes(WM_COMMAND, first), (std::vector<int>{EN_SETFOCUS, EN_KILLFOCUS}));
  EXPECT_EQ(Codes(WM_COMMAND, second), std::vector<int>{EN_SETFOCUS});
  // The kill-focus comes while the focus is already on the next window.
  HWND focusAtKill = nullptr;
  answer = [&](const Notice& n, LPARAM) -> std::optional<LRESULT> {
    if (n.message == WM_COMMAND && n.code == EN_KILLFOCUS) focusAtKill = GetFocus();
    return std::nullopt;
  };
  ASSERT_TRUE(user::Focus(first));
  EXPECT_EQ(focusAtKill, first);
  answer = nullptr;
  EnableWindow(second, FALSE);
  // A disabled edit cannot be typed into: Type returns false, the text stays empty and the script
  // records one failure, which is collected below.
  EXPECT_FALSE(user::Type(second, u"x"));
  EXPECT_EQ(WindowText(second), u"");
  EXPECT_EQ(script().TakeFailures().size(), 1u);
}

}  // namespace
