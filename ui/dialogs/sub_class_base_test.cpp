/*
 * Checks the subclassing by sending messages to a window whose own procedure answers one private
 * message with 7, while the derived object takes the same message with 100 when wParam is 1.
 * Whether 100, 7 or 0 comes back tells if the object, the window's own procedure or DefWindowProcW
 * had the last word.
 */
#include "ui/dialogs/sub_class_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "compat/testing/ui_fixture.h"

namespace sheetui {
namespace {

constexpr UINT kAsk = WM_APP + 20;

// The window's own procedure: answers kAsk with 7.
LRESULT OwnProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kAsk) return 7;
  return DefWindowProcW(window, message, wParam, lParam);
}

// Takes kAsk with wParam 1 itself (answer 100); the rest goes on.
class Taker : public CSubClassBase {
 public:
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    // Recorded before the decision, so the list shows taken and passed messages alike.
    seen.push_back(message);
    if (message == kAsk && wParam == 1) return 100;
    return CSubClassBase::WindowProc(window, message, wParam, lParam);
  }
  std::vector<UINT> seen;
};

class SubClassBaseTest : public compat::testing::UiScriptTest {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &OwnProc;
    wc.lpszClassName = u"KpSubClassed";
    RegisterClassW(&wc);
  }
  // Each test makes its own window of the class registered once for the suite, so it starts with
  // OwnProc and without the property.
  HWND Window() { return MakeWindow(nullptr, WS_POPUP, 0, RECT{}, u"", u"KpSubClassed"); }
  static WNDPROC ProcOf(HWND window) { return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)); }
};

TEST_F(SubClassBaseTest, TheObjectGetsTheMessagesAndPassesTheRestToThePreviousProcedure) {
  HWND window = Window();
  Taker taker;
  EXPECT_FALSE(taker.Attach(nullptr));
  ASSERT_TRUE(taker.Attach(window));
  EXPECT_EQ(GetPropW(window, kSubClassProperty), &taker);
  EXPECT_EQ(ProcOf(window), &SubClassWindowProc);
  EXPECT_EQ(taker.GetPreviousProc(), &OwnProc);
  EXPECT_EQ(SendMessageW(window, kAsk, 1, 0), 100);  // taken
  EXPECT_EQ(SendMessageW(window, kAsk, 0, 0), 7);    // the window's own
  // The second message is in the list too: the object saw it before OwnProc answered.
  EXPECT_EQ(taker.seen, (std::vector<UINT>{kAsk, kAsk}));
}

// A second object on a window that has the common procedure already keeps
// no previous procedure: it answers with DefWindowProcW.
TEST_F(SubClassBaseTest, ASecondObjectReplacesTheFirstWithoutAPreviousProcedure) {
  HWND window = Window();
  Taker first, second;
  ASSERT_TRUE(first.Attach(window));
  ASSERT_TRUE(second.Attach(window));
  EXPECT_EQ(GetPropW(window, kSubClassProperty), &second);
  EXPECT_EQ(second.GetPreviousProc(), nullptr);
  // OwnProc is kept by the first object only. The second found the common procedure in place and
  // kept none, so the answer is 0 from DefWindowProcW and not 7.
  EXPECT_EQ(SendMessageW(window, kAsk, 0, 0), 0);
  EXPECT_TRUE(first.seen.empty());
}

TEST_F(SubClassBaseTest, DestroyingTheWindowPutsTheProcedureBackAndRemovesTheProperty) {
  HWND window = Window();
  Taker taker;
  ASSERT_TRUE(taker.Attach(window));
  script().ClearTrace();
  // Seen from WM_DESTROY's own handling: the object still had the window.
  ASSERT_TRUE(DestroyWindow(window));
  // Detach runs after WindowProc has returned, so the object still gets to record WM_DESTROY
  // itself.
  EXPECT_EQ(std::count(taker.seen.begin(), taker.seen.end(), WM_DESTROY), 1);
  EXPECT_EQ(taker.GetWindow(), nullptr);
  EXPECT_EQ(taker.GetPreviousProc(), nullptr);
}

TEST_F(SubClassBaseTest, AnObjectThatGoesFirstLeavesTheWindowAsItWas) {
  HWND window = Window();
  {
    // The inner scope ends the object's life while the window lives on, so here it is the
    // destructor that calls Detach.
    Taker taker;
    ASSERT_TRUE(taker.Attach(window));
  }
  EXPECT_EQ(GetPropW(window, kSubClassProperty), nullptr);
  EXPECT_EQ(ProcOf(window), &OwnProc);
  // With wParam 1 the object would have answered 100; 7 shows that OwnProc is reached directly
  // again.
  EXPECT_EQ(SendMessageW(window, kAsk, 1, 0), 7);
}

TEST_F(SubClassBaseTest, AWindowWithoutTheObjectIsAnsweredByTheDefault) {
  HWND window = Window();
  // Installs the common procedure by hand and sets no property, so it runs without an object to
  // ask.
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubClassWindowProc));
  EXPECT_EQ(SendMessageW(window, kAsk, 1, 0), 0);
  EXPECT_EQ(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0), 0);
}

}  // namespace
}  // namespace sheetui
