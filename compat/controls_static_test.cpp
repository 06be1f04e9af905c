/*
 * Checks the static control from outside, through its messages, the notices its parent receives
 * and what the test display records as drawn. The painting tests share one order: pump the pending
 * messages, clear the drawing record, invalidate, then update the window. That way the counts
 * describe exactly one paint. Brushes, fonts and icons stay the property of the test, and several
 * checks show that the control merely borrows them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/controls.h"
#include "compat/gdi.h"
#include "compat/icon.h"
#include "compat/testing/controls.h"
#include "compat/testing/controls_fixture.h"
#include "compat/testing/gdi.h"
#include "compat/testing/ui_actions.h"
#include "compat/window_state.h"

namespace {

using compat::testing::ControlsTest;
using compat::testing::MessageKind;
using compat::testing::Notice;
using compat::testing::PumpMessages;
namespace user = compat::testing::user;

class StaticTest : public ControlsTest {};

TEST_F(StaticTest, PaintingAsksForColoursAndKeepsTheAnsweredBrush) {
  HWND label = Make(WC_STATICW, SS_LEFT, 1, RECT{10, 10, 110, 30}, u"&Paper size:");
  const HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
  // Answers just this label's colour request with the brush; other messages get the fixture's
  // default treatment.
  answer = [&](const Notice& n, LPARAM) -> std::optional<LRESULT> {
    if (n.message == WM_CTLCOLORSTATIC && n.from == label) return reinterpret_cast<LRESULT>(brush);
    return std::nullopt;
  };
  // Creating the window doesn't ask for colours yet, so there is no brush to remember.
  EXPECT_EQ(compat::testing::AnsweredBrush(label), nullptr);
  PumpMessages();
  system_->display().ClearDrawn();
  notices.clear();
  InvalidateRect(label, nullptr, TRUE);
  UpdateWindow(label);
  ASSERT_EQ(Of(WM_CTLCOLORSTATIC).size(), 1u);
  EXPECT_NE(Of(WM_CTLCOLORSTATIC)[0].wParam, 0u);  // the painting DC
  EXPECT_EQ(compat::testing::AnsweredBrush(label), brush);
  const auto drawn = system_->display().TextsDrawn();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].text, u"&Paper size:");
  // The ampersand reaches the drawing call unchanged. Without DT_NOPREFIX, that call is the one to
  // turn it into an underline.
  EXPECT_FALSE(drawn[0].format & DT_NOPREFIX);
  // The handler refers to the local brush, so it goes before the brush is deleted.
  answer = nullptr;
  DeleteObject(brush);
}

TEST_F(StaticTest, OnlyANotifyingStaticTakesTheMouse) {
  HWND quiet = Make(WC_STATICW, SS_LEFT, 1, RECT{10, 10, 110, 30}, u"label");
  HWND notifying = Make(WC_STATICW, SS_LEFT | SS_NOTIFY, 2, RECT{10, 40, 110, 60}, u"link");
  script().ClearTrace();
  notices.clear();
  ASSERT_TRUE(user::Click(quiet));
  // The quiet static answers the hit test as transparent, so the press is dispatched to the parent
  // instead.
  EXPECT_EQ(script().CountTraced(MessageKind::Dispatched, WM_LBUTTONDOWN, parent()), 1u);
  ASSERT_TRUE(user::DoubleClick(notifying));
  EnableWindow(notifying, FALSE);
  EnableWindow(notifying, TRUE);
  // The first press of the double click gives STN_CLICKED and the second STN_DBLCLK; the two
  // EnableWindow calls add one code each.
  EXPECT_EQ(Codes(WM_COMMAND, notifying), (std::vector<int>{STN_CLICKED, STN_DBLCLK, STN_DISABLE, STN_ENABLE}));
  EXPECT_TRUE(Codes(WM_COMMAND, quiet).empty());
}

TEST_F(StaticTest, ImagesAreKeptForTheStylesThatShowThem) {
  HWND iconic = Make(WC_STATICW, SS_ICON, 1, RECT{10, 10, 42, 42});
  HWND picture = Make(WC_STATICW, SS_BITMAP, 2, RECT{50, 10, 82, 42});
  HWND text = Make(WC_STATICW, SS_LEFT, 3, RECT{90, 10, 150, 42}, u"t");
  const HICON icon = LoadIconW(nullptr, IDI_INFORMATION);
  const auto bitmap = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x5550));
  struct Case {
    HWND window;
    UINT type;
    HANDLE image;
    bool kept;
  };
  const Case cases[] = {
      {iconic, IMAGE_ICON, icon, true},    {iconic, IMAGE_BITMAP, bitmap, false},
      {picture, IMAGE_BITMAP, bitmap, true}, {picture, IMAGE_ICON, icon, false},
      {text, IMAGE_ICON, icon, false},
  };
  // On the first two windows a fitting image comes first and an unfitting one second. Both sends
  // return 0, the first because nothing was held and the second because the type is refused.
  for (const Case& c : cases) {
    const LRESULT old = SendMessageW(c.window, STM_SETIMAGE, c.type, reinterpret_cast<LPARAM>(c.image));
    EXPECT_EQ(old, 0);
    EXPECT_EQ(SendMessageW(c.window, STM_GETIMAGE, c.type, 0), c.kept ? reinterpret_cast<LRESULT>(c.image) : 0);
  }
  // Clearing returns the icon, which proves that the refused bitmap hadn't displaced it.
  EXPECT_EQ(SendMessageW(iconic, STM_SETICON, 0, 0), reinterpret_cast<LRESULT>(icon));
  SendMessageW(iconic, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  EXPECT_EQ(SendMessageW(iconic, STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(icon));
  PumpMessages();
  system_->display().ClearDrawn();
  InvalidateRect(iconic, nullptr, TRUE);
  UpdateWindow(iconic);
  const auto drawn = system_->display().IconsDrawn();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].icon, icon);
  // The icon must also be credited to the right window, since the display records drawing from the
  // others too.
  EXPECT_EQ(drawn[0].window, iconic);
  // An owner-drawn static is drawn by its parent.
  HWND owned = Make(WC_STATICW, SS_OWNERDRAW, 4, RECT{10, 50, 60, 70});
  // Disabled beforehand so that the draw request has a state to report; an enabled static would
  // send 0.
  EnableWindow(owned, FALSE);
  PumpMessages();
  notices.clear();
  InvalidateRect(owned, nullptr, TRUE);
  UpdateWindow(owned);
  ASSERT_EQ(Of(WM_DRAWITEM).size(), 1u);
  EXPECT_EQ(Of(WM_DRAWITEM)[0].draw.CtlType, ODT_STATIC);
  EXPECT_EQ(Of(WM_DRAWITEM)[0].draw.itemState, ODS_DISABLED);
  // Owner drawing replaces the colour request; the parent gets one message or the other, not both.
  EXPECT_TRUE(Of(WM_CTLCOLORSTATIC).empty());
}

TEST_F(StaticTest, AFontItsOwnerDeletedIsTakenAsTheDefaultFont) {
  HWND label = Make(WC_STATICW, SS_LEFT, 1, RECT{10, 10, 110, 30}, u"Copies");
  LOGFONTW big{};
  big.lfHeight = 30;
  HFONT font = CreateFontIndirectW(&big);
  // The control stores the handle without taking ownership, so WM_GETFONT gives back the very same
  // one.
  SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  EXPECT_EQ(SendMessageW(label, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
  PumpMessages();
  system_->display().ClearDrawn();
  InvalidateRect(label, nullptr, TRUE);
  UpdateWindow(label);
  ASSERT_EQ(system_->display().TextsDrawn().size(), 1u);
  EXPECT_EQ(system_->display().TextsDrawn()[0].font, font);
  // The owner lets the font go while the static still holds it.
  EXPECT_TRUE(DeleteObject(font));
  system_->display().ClearDrawn();
  InvalidateRect(label, nullptr, TRUE);
  UpdateWindow(label);
  ASSERT_EQ(system_->display().TextsDrawn().size(), 1u);
  // The control still has the old handle but finds that it no longer names a font, so the text is
  // drawn all the same, in another font.
  EXPECT_NE(system_->display().TextsDrawn()[0].font, font);
  // Painting with the dead handle neither revived the font nor left a new one behind.
  EXPECT_EQ(system_->display().LiveFonts(), 0u);
}

}  // namespace
