#include "host/window_tree.h"

#include <gtest/gtest.h>

#include "compat/testing/ui_fixture.h"

namespace {

using compat::testing::kPlainWindowClass;

class WindowTreeTest : public compat::testing::UiScriptTest {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DefWindowProcW;
    for (LPCWSTR name : {u"KpTreeSheet", u"KpTreeCheck"}) {
      wc.lpszClassName = name;
      RegisterClassW(&wc);
    }
  }
  void SetUp() override {
    // The tree shows an edit of the platform's class; make one unless the
    // stand-in has it already.
    WNDCLASSEXW info{};
    if (!GetClassInfoExW(nullptr, u"Edit", &info)) {
      WNDCLASSW wc{};
      wc.lpfnWndProc = &DefWindowProcW;
      wc.lpszClassName = u"Edit";
      ownEdit_ = RegisterClassW(&wc) != 0;
    }
  }
  void TearDown() override {
    for (HWND w : {sheet_, other_})
      if (w && IsWindow(w)) DestroyWindow(w);
    if (ownEdit_) UnregisterClassW(u"Edit", nullptr);
    UiScriptTest::TearDown();
  }
  bool ownEdit_ = false;
  HWND sheet_ = nullptr;
  HWND other_ = nullptr;
};

TEST_F(WindowTreeTest, OneIndentedLinePerWindow) {
  constexpr DWORD kPassword = 0x0020;
  sheet_ = CreateWindowExW(0, u"KpTreeSheet", u"Printing \"Preferences\"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                           nullptr, nullptr, nullptr, nullptr);
  HWND page = MakeWindow(sheet_, WS_CHILD | WS_VISIBLE, 1000, RECT{}, u"Paper\nSize");
  HWND check = MakeWindow(page, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 1043, RECT{}, u"&Collate", u"KpTreeCheck");
  HWND password = MakeWindow(page, WS_CHILD | kPassword | WS_DISABLED, 1050, RECT{}, u"secret", u"Edit");
  MakeWindow(page, WS_CHILD | WS_VISIBLE, 1051, RECT{}, u"Owner", u"Edit");
  MakeWindow(sheet_, WS_CHILD, 2, RECT{}, u"Cancel");
  ASSERT_TRUE(sheet_ && page && check && password);
  SetFocus(check);
  kphost::SetWindowDescriber(u"kptreecheck", [](HWND, kphost::WindowLine& line) {
    line.checked = true;
    line.items = {"A4", "Letter"};
    line.selected = 1;
    line.tooltip = "Collate copies";
    line.notes = {"3-state"};
  });
  const std::string expected =
      "KpTreeSheet \"Printing \\\"Preferences\\\"\" enabled visible\n"
      "  KpPlainWindow #1000 \"Paper\\nSize\" enabled visible\n"
      "    KpTreeCheck #1043 \"&Collate\" enabled visible focused checked items: \"A4\", *\"Letter\" "
      "tip: \"Collate copies\" 3-state\n"
      "    Edit #1050 *** disabled hidden\n"
      "    Edit #1051 \"Owner\" enabled visible\n"
      "  KpPlainWindow #2 \"Cancel\" enabled hidden\n";
  EXPECT_EQ(kphost::WindowTreeText(sheet_), expected);
  // Without its describer a window shows what every window knows.
  kphost::SetWindowDescriber(u"KpTreeCheck", nullptr);
  EXPECT_EQ(kphost::WindowTreeText(check), "KpTreeCheck #1043 \"&Collate\" enabled visible focused\n");
  // An empty password edit shows *** as well: no length is given away.
  SetWindowTextW(password, u"");
  EXPECT_EQ(kphost::WindowTreeText(password), "Edit #1050 *** disabled hidden\n");
}

TEST_F(WindowTreeTest, AllTopLevelWindowsAndNothingForAGoneOne) {
  sheet_ = CreateWindowExW(0, u"KpTreeSheet", u"A", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  other_ = CreateWindowExW(0, kPlainWindowClass, u"B\x01", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  const std::string all = kphost::WindowTreeText(nullptr);
  const size_t a = all.find("KpTreeSheet \"A\" enabled hidden\n");
  const size_t b = all.find("KpPlainWindow \"B\\x01\" enabled hidden\n");
  ASSERT_NE(a, std::string::npos) << all;
  ASSERT_NE(b, std::string::npos) << all;
  EXPECT_LT(a, b);  // in the order they were made
  HWND gone = other_;
  DestroyWindow(other_);
  EXPECT_EQ(kphost::WindowTreeText(gone), "");
  EXPECT_EQ(kphost::WindowTreeText(GetDesktopWindow()), "");
}

}  // namespace
