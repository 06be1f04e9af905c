#include "compat/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::pair<HWND, UINT>> g_log;

LRESULT LoggingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_CREATE || m == WM_DESTROY) g_log.emplace_back(w, m);
  if (m == WM_GETTEXT && GetWindowLongPtrW(w, GWLP_USERDATA) == 1) {
    // A window that answers its own text.
    auto* out = reinterpret_cast<LPWSTR>(lp);
    if (wp < 3) return 0;
    out[0] = u'o';
    out[1] = u'k';
    out[2] = 0;
    return 2;
  }
  return DefWindowProcW(w, m, wp, lp);
}

LRESULT RefusingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return m == WM_CREATE ? -1 : DefWindowProcW(w, m, wp, lp);
}

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &LoggingProc;
    wc.lpszClassName = u"KpLogging";
    ASSERT_NE(RegisterClassW(&wc), 0);
    wc.lpfnWndProc = &RefusingProc;
    wc.lpszClassName = u"KpRefusing";
    ASSERT_NE(RegisterClassW(&wc), 0);
  }
  void SetUp() override { g_log.clear(); }
  static HWND Make(LPCWSTR title, HWND parent, DWORD style, HINSTANCE instance = nullptr) {
    return CreateWindowExW(0, u"kplogging", title, style, 0, 0, 10, 10, parent, nullptr, instance, nullptr);
  }
};

TEST_F(WindowTest, ParentsOwnersAndAncestors) {
  HWND app = Make(u"App", nullptr, WS_OVERLAPPEDWINDOW);
  HWND sheet = Make(u"Sheet", app, WS_POPUP);
  HWND page = Make(u"Page", sheet, WS_CHILD);
  HWND control = Make(u"Button", page, WS_CHILD);
  ASSERT_TRUE(app && sheet && page && control);
  EXPECT_EQ(GetParent(control), page);
  EXPECT_EQ(GetParent(page), sheet);
  EXPECT_EQ(GetParent(sheet), app);  // the owner of a top-level window
  EXPECT_EQ(GetParent(app), nullptr);
  EXPECT_EQ(GetAncestor(control, GA_PARENT), page);
  EXPECT_EQ(GetAncestor(sheet, GA_PARENT), nullptr);
  EXPECT_EQ(GetAncestor(control, GA_ROOT), sheet);
  EXPECT_EQ(GetAncestor(control, GA_ROOTOWNER), app);
  EXPECT_EQ(GetWindow(sheet, GW_OWNER), app);
  EXPECT_EQ(GetWindow(page, GW_OWNER), nullptr);
  // A child as owner: the owner is its top-level window.
  HWND popup = Make(u"Popup", control, WS_POPUP);
  EXPECT_EQ(GetParent(popup), sheet);
  EXPECT_TRUE(DestroyWindow(popup));
  EXPECT_TRUE(DestroyWindow(sheet));
  EXPECT_TRUE(DestroyWindow(app));
}

TEST_F(WindowTest, TextClassAndLongs) {
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x10000000));
  HWND w = Make(u"Printer Properties", nullptr, WS_POPUP, instance);
  ASSERT_NE(w, nullptr);
  WCHAR buffer[8];
  EXPECT_EQ(GetWindowTextW(w, buffer, 8), 7);
  EXPECT_EQ(std::u16string(buffer), u"Printer");
  EXPECT_EQ(GetWindowTextLengthW(w), 18);
  EXPECT_TRUE(SetWindowTextW(w, u"New"));
  WCHAR full[64];
  EXPECT_EQ(GetWindowTextW(w, full, 64), 3);
  EXPECT_EQ(std::u16string(full), u"New");
  EXPECT_EQ(GetClassNameW(w, full, 64), 9);
  EXPECT_EQ(std::u16string(full), u"KpLogging");
  EXPECT_EQ(GetWindowLongPtrW(w, GWLP_HINSTANCE), reinterpret_cast<LONG_PTR>(instance));
  EXPECT_EQ(GetWindowLongPtrW(w, GWL_STYLE), static_cast<LONG_PTR>(WS_POPUP));
  EXPECT_EQ(SetWindowLongPtrW(w, GWLP_USERDATA, 1), 0);
  EXPECT_EQ(GetWindowTextW(w, full, 64), 2);  // the procedure answers now
  EXPECT_EQ(std::u16string(full), u"ok");
  EXPECT_TRUE(DestroyWindow(w));
}

TEST_F(WindowTest, MessagesAndDestruction) {
  HWND top = Make(u"Top", nullptr, WS_POPUP);
  HWND child = Make(u"Child", top, WS_CHILD);
  HWND owned = Make(u"Owned", top, WS_POPUP);
  ASSERT_TRUE(top && child && owned);
  ASSERT_GE(g_log.size(), 3u);
  EXPECT_EQ(g_log[0], std::make_pair(top, WM_CREATE));
  g_log.clear();
  EXPECT_TRUE(DestroyWindow(top));
  ASSERT_EQ(g_log.size(), 2u);
  EXPECT_EQ(g_log[0], std::make_pair(child, WM_DESTROY));  // children first
  EXPECT_EQ(g_log[1], std::make_pair(top, WM_DESTROY));
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_TRUE(IsWindow(owned));
  EXPECT_EQ(GetParent(owned), nullptr);  // its owner is gone
  EXPECT_TRUE(DestroyWindow(owned));

  SetLastError(0);
  EXPECT_FALSE(DestroyWindow(top));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  WCHAR buffer[4] = {u'x'};
  EXPECT_EQ(GetWindowTextW(top, buffer, 4), 0);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(GetParent(top), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(WindowTest, CreationErrors) {
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
  EXPECT_EQ(Make(u"orphan", nullptr, WS_CHILD), nullptr);  // a child needs a parent
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(CreateWindowExW(0, u"KpRefusing", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = &LoggingProc;
  wc.lpszClassName = u"KPLOGGING";
  EXPECT_EQ(RegisterClassW(&wc), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  wc.lpfnWndProc = nullptr;
  wc.lpszClassName = u"KpNoProc";
  EXPECT_EQ(RegisterClassW(&wc), 0);
}

}  // namespace
