/*
 * Checks CMsgInfo against real window handles: a table of messages with the target each must give,
 * a signed-coordinate case, and the posting of refreshes. The fixture's one dialog, with a visible
 * and a hidden child, supplies the handles and the hit-test geometry. Refresh tests count entries
 * in the script's trace, so they clear it first and pump the queue only after the posted counts
 * are checked.
 */
#include "ui/dialogs/msg_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/common_controls.h"
#include "compat/testing/ui_fixture.h"
#include "compat/testing/ui_script.h"

namespace sheetui {
namespace {

using compat::testing::MessageKind;
using compat::testing::PumpMessages;

// The dialog is a borderless popup, so its client origin is its top left corner and a screen point
// minus (100, 100) gives the client point. The child rectangles are in client coordinates and do
// not overlap, so a point can hit one child at most.
class MsgInfoTest : public compat::testing::UiScriptTest {
 protected:
  void SetUp() override {
    dialog_ = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, RECT{100, 100, 500, 400});
    shown_ = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE, 11, RECT{10, 10, 110, 40});
    hidden_ = MakeWindow(dialog_, WS_CHILD, 12, RECT{10, 50, 110, 80});
  }
  // lParam of WM_CONTEXTMENU: a screen point as two signed 16-bit halves.
  static LPARAM ScreenPoint(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

  HWND dialog_ = nullptr;
  HWND shown_ = nullptr;
  HWND hidden_ = nullptr;
};

TEST_F(MsgInfoTest, TheTargetWindowOfEachMessageKind) {
  // The sender window and the id differ on purpose: the expected target is the id, so reading the
  // sender instead would give the dialog and fail the case.
  NMHDR tip{dialog_, reinterpret_cast<UINT_PTR>(shown_), TTN_GETDISPINFOW};
  // Its sender is a valid window, yet the expected target is null: only the tooltip code names a
  // target.
  NMHDR click{shown_, 11, NM_CLICK};
  HELPINFO help{sizeof(HELPINFO), HELPINFO_WINDOW, 11, shown_, 0, POINT{0, 0}};
  struct Case {
    const char* what;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    HWND expected;
  };
  const auto window = [](HWND w) { return reinterpret_cast<LPARAM>(w); };
  const Case cases[] = {
      {"tooltip text: the tool window", WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&tip), shown_},
      {"another notification names none", WM_NOTIFY, 11, reinterpret_cast<LPARAM>(&click), nullptr},
      {"a notification without record", WM_NOTIFY, 11, 0, nullptr},
      {"help: the item handle", WM_HELP, 0, reinterpret_cast<LPARAM>(&help), shown_},
      {"help without record", WM_HELP, 0, 0, nullptr},
      {"context menu of a child", WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hidden_), ScreenPoint(0, 0), hidden_},
      // The dialog's own: the visible child under the point (the dialog's
      // client area starts at the screen point 100, 100).
      {"context menu over a shown child", WM_CONTEXTMENU, reinterpret_cast<WPARAM>(dialog_), ScreenPoint(120, 120),
       shown_},
      {"context menu over a hidden child", WM_CONTEXTMENU, reinterpret_cast<WPARAM>(dialog_), ScreenPoint(120, 160),
       dialog_},
      {"context menu over no child", WM_CONTEXTMENU, reinterpret_cast<WPARAM>(dialog_), ScreenPoint(300, 300),
       dialog_},
      {"command", WM_COMMAND, MAKEWPARAM(11, BN_CLICKED), window(shown_), shown_},
      {"command of a menu", WM_COMMAND, MAKEWPARAM(11, 0), 0, nullptr},
      {"horizontal scroll", WM_HSCROLL, 0, window(shown_), shown_},
      {"vertical scroll", WM_VSCROLL, 0, window(hidden_), hidden_},
      {"static colour", WM_CTLCOLORSTATIC, 0, window(shown_), shown_},
      {"drawing names no window", WM_DRAWITEM, 11, window(shown_), nullptr},
      {"refresh", kMsgRefresh, 0, 0, nullptr},
  };
  // The three dialog-owned menu points become client (20, 20), inside the shown child; (20, 60),
  // inside the hidden one, which is skipped; and (200, 200), outside both.
  for (const Case& c : cases) {
    const CMsgInfo record(c.message, c.wParam, c.lParam, dialog_);
    EXPECT_EQ(record.GetTargetWindow(), c.expected) << c.what;
  }
}

TEST_F(MsgInfoTest, ANegativePointIsReadAsSigned) {
  // A dialog to the left of the screen's origin: its client point (10, 10)
  // is the screen point (-90, 10).
  MoveWindow(dialog_, -100, 0, 400, 300, FALSE);
  // The x of -80 travels as the 16-bit value 65456. Read as signed it gives client (20, 20),
  // inside the shown child; read as unsigned it would lie far right of the dialog and the answer
  // would be the dialog itself.
  const CMsgInfo record(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(dialog_), ScreenPoint(-80, 20), dialog_);
  EXPECT_EQ(record.GetTargetWindow(), shown_);
}

// Two changes inside one message post one refresh; another message's
// record posts its own.
TEST_F(MsgInfoTest, PostRefreshPostsOncePerRecord) {
  script().ClearTrace();
  CMsgInfo first(WM_COMMAND, 0, 0, dialog_);
  EXPECT_FALSE(first.IsRefreshPosted());
  first.PostRefresh();
  first.PostRefresh();
  EXPECT_TRUE(first.IsRefreshPosted());
  // Counted before any pumping, so this measures what was posted, not what was handled.
  EXPECT_EQ(script().CountTraced(MessageKind::Posted, kMsgRefresh, dialog_), 1u);
  CMsgInfo second(WM_COMMAND, 0, 0, dialog_);
  second.PostRefresh();
  EXPECT_EQ(script().CountTraced(MessageKind::Posted, kMsgRefresh, dialog_), 2u);
  const auto posted = Traced(kMsgRefresh, MessageKind::Posted);
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].wParam, 0u);
  EXPECT_EQ(posted[0].lParam, 0);
  // Both refreshes reach the dialog: posted messages of this kind are not merged in the queue, so
  // only the record's flag holds the number down.
  PumpMessages();
  EXPECT_EQ(script().CountTraced(MessageKind::Dispatched, kMsgRefresh, dialog_), 2u);
}

TEST_F(MsgInfoTest, WithoutADialogNothingIsPosted) {
  script().ClearTrace();
  CMsgInfo record(WM_COMMAND, 0, 0, nullptr);
  record.PostRefresh();
  // The flag stays clear as well, because the early return comes before it is set.
  EXPECT_FALSE(record.IsRefreshPosted());
  EXPECT_EQ(script().CountTraced(MessageKind::Posted, kMsgRefresh), 0u);
}

}  // namespace
}  // namespace sheetui
