/*
 * Compares the text of kphost::WindowTreeText with expected lines, for windows of plain classes
 * and for a page of the platform's controls. The fixture registers its plain classes once for the
 * suite, and an edit class per test when none exists. Tests keep their top-level windows in sheet_
 * and other_, which TearDown destroys along with their children. One test also registers a
 * describer for a class, which fills in the extra parts of a line, and takes it away again.
 */
#include "host/window_tree.h"

#include <gtest/gtest.h>

#include "compat/testing/ui_actions.h"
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
      // Stays false when registration fails, so TearDown only unregisters a class this test made.
      ownEdit_ = RegisterClassW(&wc) != 0;
    }
  }
  // Windows go first, since a class cannot be unregistered while a window of it exists. IsWindow
  // passes over a handle whose window a test has already destroyed.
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
  // The quotes here and the line break in the page's text check the escaping: a raw line break
  // would split one window over two lines.
  sheet_ = CreateWindowExW(0, u"KpTreeSheet", u"Printing \"Preferences\"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                           nullptr, nullptr, nullptr, nullptr);
  HWND page = MakeWindow(sheet_, WS_CHILD | WS_VISIBLE, 1000, RECT{}, u"Paper\nSize");
  HWND check = MakeWindow(page, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 1043, RECT{}, u"&Collate", u"KpTreeCheck");
  // The password style is what turns the text into ***: edit 1051 lacks it and prints "Owner".
  HWND password = MakeWindow(page, WS_CHILD | kPassword | WS_DISABLED, 1050, RECT{}, u"secret", u"Edit");
  MakeWindow(page, WS_CHILD | WS_VISIBLE, 1051, RECT{}, u"Owner", u"Edit");
  MakeWindow(sheet_, WS_CHILD, 2, RECT{}, u"Cancel");
  ASSERT_TRUE(sheet_ && page && check && password);
  SetFocus(check);
  // Registered in lower case for KpTreeCheck: the class name is matched without regard to case.
  // The index in selected counts from 0, so 1 puts the star on "Letter".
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
  // The window asked for is the root of its own tree, so its line loses the four spaces it had
  // under the sheet.
  EXPECT_EQ(kphost::WindowTreeText(check), "KpTreeCheck #1043 \"&Collate\" enabled visible focused\n");
  // An empty password edit shows *** as well: no length is given away.
  SetWindowTextW(password, u"");
  EXPECT_EQ(kphost::WindowTreeText(password), "Edit #1050 *** disabled hidden\n");
}

TEST_F(WindowTreeTest, AllTopLevelWindowsAndNothingForAGoneOne) {
  sheet_ = CreateWindowExW(0, u"KpTreeSheet", u"A", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  other_ = CreateWindowExW(0, kPlainWindowClass, u"B\x01", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  const std::string all = kphost::WindowTreeText(nullptr);
  // Searched for rather than compared whole, because a null handle asks for all top-level windows
  // and there may be more than these two.
  const size_t a = all.find("KpTreeSheet \"A\" enabled hidden\n");
  const size_t b = all.find("KpPlainWindow \"B\\x01\" enabled hidden\n");
  ASSERT_NE(a, std::string::npos) << all;
  ASSERT_NE(b, std::string::npos) << all;
  EXPECT_LT(a, b);  // in the order they were made
  // The handle value is kept past the window's end; a destroyed window gives an empty text.
  HWND gone = other_;
  DestroyWindow(other_);
  EXPECT_EQ(kphost::WindowTreeText(gone), "");
  EXPECT_EQ(kphost::WindowTreeText(GetDesktopWindow()), "");
}

TEST_F(WindowTreeTest, APageOfControlsShowsWhatTheUserDidToThem) {
  namespace user = compat::testing::user;
  sheet_ = CreateWindowExW(0, u"KpTreeSheet", u"Printing Preferences", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                           nullptr, nullptr, nullptr);
  HWND page = MakeWindow(sheet_, WS_CHILD | WS_VISIBLE, 1000, RECT{0, 0, 400, 260}, u"Paper");
  const auto control = [&](LPCWSTR cls, DWORD style, int id, RECT rect, LPCWSTR text = u"") {
    return MakeWindow(page, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, id, rect, text, cls);
  };
  HWND collate = control(WC_BUTTONW, BS_AUTOCHECKBOX, 1043, RECT{10, 10, 110, 30}, u"&Collate");
  HWND paper = control(WC_COMBOBOXW, CBS_DROPDOWNLIST, 1044, RECT{10, 40, 160, 140});
  for (LPCWSTR item : {u"A4", u"Letter"}) SendMessageW(paper, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  // UDS_AUTOBUDDY takes the window created just before the up-down control as its buddy, so this
  // edit must stay directly ahead of it. UDS_SETBUDDYINT then writes the position into it: 2 from
  // the call below, 3 after the scripted spin, in place of the initial "1".
  control(WC_EDITW, ES_NUMBER, 1045, RECT{10, 70, 70, 92}, u"1");
  HWND spin = control(UPDOWN_CLASSW, UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, 1046, RECT{});
  // Range before position, as a position outside the current range is clamped.
  SendMessageW(spin, UDM_SETRANGE32, 1, 999);
  SendMessageW(spin, UDM_SETPOS32, 0, 2);
  control(WC_EDITW, ES_PASSWORD, 1050, RECT{10, 100, 110, 122}, u"1234");
  HWND zoom = control(TRACKBAR_CLASSW, 0, 1060, RECT{10, 130, 226, 160});
  SendMessageW(zoom, TBM_SETRANGE, TRUE, MAKELPARAM(25, 400));
  SendMessageW(zoom, TBM_SETPOS, TRUE, 100);
  HWND trays = control(WC_LISTBOXW, LBS_NOTIFY, 1070, RECT{200, 10, 300, 60});
  for (LPCWSTR item : {u"Tray 1", u"Tray 2"}) SendMessageW(trays, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  // WS_GROUP opens a radio group that the next button joins by lacking the style; clicking On
  // therefore leaves Off unchecked.
  control(WC_BUTTONW, BS_AUTORADIOBUTTON | WS_GROUP, 1080, RECT{200, 70, 280, 90}, u"Off");
  HWND on = control(WC_BUTTONW, BS_AUTORADIOBUTTON, 1081, RECT{200, 100, 280, 120}, u"On");
  const HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, sheet_, nullptr, nullptr,
                                   nullptr);
  ASSERT_NE(tip, nullptr);
  static WCHAR text[] = u"Collate copies";
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  // TTF_IDISHWND makes uId a window handle, which ties the tip to the checkbox; hwnd names the
  // parent that holds it.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = page;
  tool.uId = reinterpret_cast<UINT_PTR>(collate);
  tool.lpszText = text;
  ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)));

  ASSERT_TRUE(user::Select(paper, 1));
  ASSERT_TRUE(user::Spin(spin, 1));
  ASSERT_TRUE(user::SelectItem(trays, 1));
  ASSERT_TRUE(user::Click(on));
  // Ticked last, so the checkbox is the window that holds the focus in the expected text.
  ASSERT_TRUE(user::Check(collate));
  const std::string expected =
      "KpTreeSheet \"Printing Preferences\" enabled visible\n"
      "  KpPlainWindow #1000 \"Paper\" enabled visible\n"
      "    Button #1043 \"&Collate\" enabled visible focused checked tip: \"Collate copies\"\n"
      "    ComboBox #1044 \"Letter\" enabled visible items: \"A4\", *\"Letter\"\n"
      "    Edit #1045 \"3\" enabled visible\n"
      "    msctls_updown32 #1046 \"\" enabled visible position 3 range 1..999\n"
      "    Edit #1050 *** enabled visible\n"
      "    msctls_trackbar32 #1060 \"\" enabled visible position 100 range 25..400\n"
      "    ListBox #1070 \"\" enabled visible items: \"Tray 1\", *\"Tray 2\"\n"
      "    Button #1080 \"Off\" enabled visible unchecked\n"
      "    Button #1081 \"On\" enabled visible checked\n";
  EXPECT_EQ(kphost::WindowTreeText(sheet_), expected);
  // The tooltip lists its tools; it and the combo box's list are windows
  // of their own, owned by the sheet.
  EXPECT_EQ(kphost::WindowTreeText(tip), "tooltips_class32 \"\" enabled hidden tools 1\n");
}

}  // namespace
