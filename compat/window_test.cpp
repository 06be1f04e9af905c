/*
 * Checks the window functions by calling them as a program would and comparing handles, return
 * values, last-error codes and message order with exact expectations. Window procedures defined
 * here write what they receive into file-level variables, and the tests read those back once the
 * call under test has returned. The first group of tests registers its classes once for the suite;
 * the second builds its windows through the shared UI fixture, which also traces messages. Since
 * the records outlive a single call, a test empties them right before the step it measures.
 */
#include "compat/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/codepage.h"
#include "compat/handle_table.h"
#include "compat/testing/ui_fixture.h"
#include "compat/window_geometry.h"

namespace {

// Window and message pairs in order of arrival, shared by all windows that use LoggingProc. The
// order across windows is what the destruction test compares.
std::vector<std::pair<HWND, UINT>> g_log;

// Logs three lifecycle messages and no others, so that a test can compare the whole log with an
// exact list. Setting the window's user data to 1 switches on its own answer to WM_GETTEXT;
// otherwise the default procedure handles the text.
LRESULT LoggingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_CREATE || m == WM_DESTROY || m == WM_NCDESTROY) g_log.emplace_back(w, m);
  if (m == WM_GETTEXT && GetWindowLongPtrW(w, GWLP_USERDATA) == 1) {
    // A window that answers its own text.
    auto* out = reinterpret_cast<LPWSTR>(lp);
    // The capacity in wp counts the terminator, so "ok" needs 2 + 1 = 3 characters. With less room
    // nothing is written, and the result 2 below leaves the terminator out.
    if (wp < 3) return 0;
    out[0] = u'o';
    out[1] = u'k';
    out[2] = 0;
    return 2;
  }
  return DefWindowProcW(w, m, wp, lp);
}

// Answering -1 to WM_CREATE vetoes the creation, so CreateWindowExW gives null for this class.
LRESULT RefusingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return m == WM_CREATE ? -1 : DefWindowProcW(w, m, wp, lp);
}

class WindowTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, because registering the same class name again
  // fails. The structure is reused: just the procedure and the name differ between the two
  // classes.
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
  // Asks for the class in lower case although it was registered as KpLogging, so each window made
  // here also relies on class lookup ignoring case. A failed creation is returned as null and not
  // asserted, which lets CreationErrors expect it.
  static HWND Make(LPCWSTR title, HWND parent, DWORD style, HINSTANCE instance = nullptr) {
    return CreateWindowExW(0, u"kplogging", title, style, 0, 0, 10, 10, parent, nullptr, instance, nullptr);
  }
};

TEST_F(WindowTest, ParentsOwnersAndAncestors) {
  // Builds the chain app, sheet, page, control. The style decides what the second argument means:
  // with WS_CHILD it becomes the parent, with WS_POPUP the owner. So app owns sheet, while sheet
  // is the real parent of page.
  HWND app = Make(u"App", nullptr, WS_OVERLAPPEDWINDOW);
  HWND sheet = Make(u"Sheet", app, WS_POPUP);
  HWND page = Make(u"Page", sheet, WS_CHILD);
  HWND control = Make(u"Button", page, WS_CHILD);
  ASSERT_TRUE(app && sheet && page && control);
  EXPECT_EQ(GetParent(control), page);
  EXPECT_EQ(GetParent(page), sheet);
  EXPECT_EQ(GetParent(sheet), app);  // the owner of a top-level window
  EXPECT_EQ(GetParent(app), nullptr);
  // The three kinds of ancestor differ at sheet. GA_PARENT ignores owners and gives null there,
  // GA_ROOT stops there because the parent chain ends, and GA_ROOTOWNER goes on through the owner
  // to app.
  EXPECT_EQ(GetAncestor(control, GA_PARENT), page);
  EXPECT_EQ(GetAncestor(sheet, GA_PARENT), nullptr);
  EXPECT_EQ(GetAncestor(control, GA_ROOT), sheet);
  EXPECT_EQ(GetAncestor(control, GA_ROOTOWNER), app);
  EXPECT_EQ(GetWindow(sheet, GW_OWNER), app);
  EXPECT_EQ(GetWindow(page, GW_OWNER), nullptr);
  // A child as owner: the owner is its top-level window.
  HWND popup = Make(u"Popup", control, WS_POPUP);
  // The owner was given as control, which is a child, so it is resolved upwards through page to
  // sheet.
  EXPECT_EQ(GetParent(popup), sheet);
  // Owned windows go before their owners here. Destroying app first would take sheet along, and
  // the later call on sheet would then fail.
  EXPECT_TRUE(DestroyWindow(popup));
  EXPECT_TRUE(DestroyWindow(sheet));
  EXPECT_TRUE(DestroyWindow(app));
}

TEST_F(WindowTest, TextClassAndLongs) {
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x10000000));
  HWND w = Make(u"Printer Properties", nullptr, WS_POPUP, instance);
  ASSERT_NE(w, nullptr);
  WCHAR buffer[8];
  // A capacity of 8 holds 7 characters and the terminator, so the title is cut after "Printer".
  // The result counts the characters copied, whereas the length query below still reports all 18.
  EXPECT_EQ(GetWindowTextW(w, buffer, 8), 7);
  EXPECT_EQ(std::u16string(buffer), u"Printer");
  EXPECT_EQ(GetWindowTextLengthW(w), 18);
  EXPECT_TRUE(SetWindowTextW(w, u"New"));
  WCHAR full[64];
  EXPECT_EQ(GetWindowTextW(w, full, 64), 3);
  EXPECT_EQ(std::u16string(full), u"New");
  // The name comes back as it was registered, not in the lower case that Make passed.
  EXPECT_EQ(GetClassNameW(w, full, 64), 9);
  EXPECT_EQ(std::u16string(full), u"KpLogging");
  EXPECT_EQ(GetWindowLongPtrW(w, GWLP_HINSTANCE), reinterpret_cast<LONG_PTR>(instance));
  EXPECT_EQ(GetWindowLongPtrW(w, GWL_STYLE), static_cast<LONG_PTR>(WS_POPUP));
  // The call returns the previous value, 0 for a new window. Storing 1 makes LoggingProc answer
  // WM_GETTEXT itself from here on.
  EXPECT_EQ(SetWindowLongPtrW(w, GWLP_USERDATA, 1), 0);
  // The title is still "New", so getting "ok" shows that GetWindowTextW asks the window procedure
  // and does not read the stored title directly.
  EXPECT_EQ(GetWindowTextW(w, full, 64), 2);  // the procedure answers now
  EXPECT_EQ(std::u16string(full), u"ok");
  EXPECT_TRUE(DestroyWindow(w));
}

TEST_F(WindowTest, MessagesAndDestruction) {
  HWND top = Make(u"Top", nullptr, WS_POPUP);
  HWND child = Make(u"Child", top, WS_CHILD);
  HWND owned = Make(u"Owned", top, WS_POPUP);
  ASSERT_TRUE(top && child && owned);
  // Each of the three windows logs a WM_CREATE. The size is asserted first because the next line
  // reads element 0.
  ASSERT_GE(g_log.size(), 3u);
  EXPECT_EQ(g_log[0], std::make_pair(top, WM_CREATE));
  // Drops the creation entries so that the log compared below holds the destruction alone.
  g_log.clear();
  EXPECT_TRUE(DestroyWindow(top));
  // Owned windows go first; WM_DESTROY reaches parents before children
  // (which still exist then), WM_NCDESTROY children before parents.
  const std::vector<std::pair<HWND, UINT>> expected = {
      {owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {top, WM_DESTROY},
      {child, WM_DESTROY}, {child, WM_NCDESTROY}, {top, WM_NCDESTROY},
  };
  EXPECT_EQ(g_log, expected);
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(owned));

  // Cleared so that the error code read next must come from the failing DestroyWindow and not from
  // an earlier call.
  SetLastError(0);
  EXPECT_FALSE(DestroyWindow(top));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  // Starts non-empty, so the zero found afterwards proves that the failed call still terminated
  // the buffer.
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
  // The class exists, so this fails for another reason than the first case: RefusingProc rejects
  // WM_CREATE.
  EXPECT_EQ(CreateWindowExW(0, u"KpRefusing", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = &LoggingProc;
  // Differs from KpLogging in case alone and therefore counts as a duplicate.
  wc.lpszClassName = u"KPLOGGING";
  EXPECT_EQ(RegisterClassW(&wc), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  // A class needs a procedure. The name is changed to an unused one as well, so that the refusal
  // cannot be put down to a duplicate.
  wc.lpfnWndProc = nullptr;
  wc.lpszClassName = u"KpNoProc";
  EXPECT_EQ(RegisterClassW(&wc), 0);
}

}  // namespace

namespace {

using compat::testing::MessageKind;
using compat::testing::UiScriptTest;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class WindowObjectTest : public UiScriptTest {};

// One creation message as it was received. The structure is copied, but its string pointers are
// not followed, so the title is kept separately in `name` and should be read from there once the
// message is over.
struct Created {
  UINT message;
  CREATESTRUCTW cs;
  std::u16string name;
};
std::vector<Created> g_created;

// Both creation messages carry a CREATESTRUCTW in lParam, so one branch records them both. A null
// title is stored as an empty string, since a string cannot be built from a null pointer.
LRESULT CreateRecordingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NCCREATE || m == WM_CREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
    g_created.push_back({m, *cs, cs->lpszName ? cs->lpszName : u""});
  }
  return DefWindowProcW(w, m, wp, lp);
}

TEST_F(WindowObjectTest, CreationPassesItsArgumentsAndKeepsPlaceSizeAndId) {
  // A function-local static runs its initializer once per process, so repeating the test does not
  // try to register the class a second time.
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &CreateRecordingProc;
    wc.lpszClassName = u"KpCreateRecording";
    return RegisterClassW(&wc) != 0;
  }();
  ASSERT_TRUE(registered);
  HWND parent = MakeWindow(nullptr, WS_POPUP);
  // Its value does not matter: the address is handed over as the creation parameter and must come
  // back unchanged.
  int param = 0;
  // The log and the trace are emptied after the parent was made, so that both describe the
  // creation of the child alone.
  g_created.clear();
  script().ClearTrace();
  // For a child window the menu argument carries the control id, here 1043, which is why the id
  // queries below find it. All the numbers differ from one another, so a swapped argument would
  // show.
  HWND w = CreateWindowExW(WS_EX_CONTROLPARENT, u"KpCreateRecording", u"Title", WS_CHILD | WS_TABSTOP, 11, 12, 130,
                           40, parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(1043)), nullptr, &param);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(g_created.size(), 2u);
  EXPECT_EQ(g_created[0].message, WM_NCCREATE);
  EXPECT_EQ(g_created[1].message, WM_CREATE);
  for (const Created& c : g_created) {
    EXPECT_EQ(c.cs.lpCreateParams, &param);
    EXPECT_EQ(c.cs.hwndParent, parent);
    EXPECT_EQ(c.cs.hMenu, reinterpret_cast<HMENU>(static_cast<intptr_t>(1043)));
    EXPECT_EQ(c.cs.x, 11);
    EXPECT_EQ(c.cs.y, 12);
    EXPECT_EQ(c.cs.cx, 130);
    EXPECT_EQ(c.cs.cy, 40);
    EXPECT_EQ(static_cast<DWORD>(c.cs.style), WS_CHILD | WS_TABSTOP);
    EXPECT_EQ(c.cs.dwExStyle, WS_EX_CONTROLPARENT);
    EXPECT_EQ(c.name, u"Title");
  }
  // The first size and place are announced after WM_CREATE, size before move.
  EXPECT_EQ(MessagesTo(w), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
  EXPECT_EQ(GetDlgCtrlID(w), 1043);
  EXPECT_EQ(GetWindowLongPtrW(w, GWLP_ID), 1043);
  EXPECT_EQ(GetWindowLongPtrW(w, GWL_EXSTYLE), static_cast<LONG_PTR>(WS_EX_CONTROLPARENT));
  EXPECT_EQ(GetDlgItem(parent, 1043), w);
  RECT r{};
  GetClientRect(w, &r);
  EXPECT_EQ(r.right, 130);
  EXPECT_EQ(r.bottom, 40);
  DestroyWindow(w);
  // CW_USEDEFAULT places and sizes nothing.
  HWND tip = CreateWindowExW(WS_EX_TOPMOST, compat::testing::kPlainWindowClass, nullptr, WS_POPUP, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr, nullptr, nullptr);
  ASSERT_NE(tip, nullptr);
  // `r.right` still holds 130 from the client rectangle above, so a zero there must have been
  // written by this call.
  GetWindowRect(tip, &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 0);
  EXPECT_EQ(GetWindow(tip, GW_OWNER), parent);
  DestroyWindow(tip);
}

// A subclass procedure that reads the window's properties and extra bytes
// while the window goes, as a subclass object finds itself through them.
struct SeenAtDestroy {
  HANDLE prop = nullptr;
  LONG_PTR user = 0;
  // Filled from RemovePropW at the last message, so a non-null value means that the property
  // outlived WM_DESTROY.
  HANDLE propAtNcDestroy = nullptr;
};
SeenAtDestroy g_seen;
// The procedure that WatchingSubclass replaced and passes every message on to. It has to be set
// before the subclassed window receives its next message.
WNDPROC g_previous = nullptr;

// Reads the property and the extra bytes at WM_DESTROY without changing them, then removes the
// property at WM_NCDESTROY under a name in other case. Both happen before the message is passed
// on, so they see the window as it is when the message arrives.
LRESULT WatchingSubclass(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_DESTROY) {
    g_seen.prop = GetPropW(w, u"KppfSubClassInfo");
    g_seen.user = GetWindowLongPtrW(w, DWLP_USER);
  }
  if (m == WM_NCDESTROY) g_seen.propAtNcDestroy = RemovePropW(w, u"kppfsubclassinfo");
  return CallWindowProcW(g_previous, w, m, wp, lp);
}

TEST_F(WindowObjectTest, PropsAndExtraBytesSurviveSubclassingAndGoWithTheWindow) {
  // Compared with the count at the end, to show that the window is really released and not merely
  // marked as destroyed.
  const size_t before = compat::testing::LiveWindows();
  // The dialog class is needed for its extra bytes: the DWLP_ indexes are offsets into them, and
  // the plain class has none.
  HWND dialog = MakeWindow(nullptr, WS_POPUP, 0, RECT{}, u"", compat::testing::kDialogWindowClass);
  int object = 0, other = 0;
  EXPECT_EQ(GetWindowLongPtrW(dialog, DWLP_USER), 0);  // zeroed
  EXPECT_EQ(SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&object)), 0);
  SetWindowLongPtrW(dialog, DWLP_MSGRESULT, -2);
  SetWindowLongPtrW(dialog, DWLP_DLGPROC, 0x1234);
  SetWindowLongPtrW(dialog, GWLP_USERDATA, 77);
  ASSERT_TRUE(SetPropW(dialog, u"KppfSubClassInfo", &object));
  // A property may be named by an atom in place of a string. Its value differs from the string
  // property's, so mixing up the two would show.
  ASSERT_TRUE(SetPropW(dialog, MAKEINTATOM(0xC123), &other));
  g_previous =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchingSubclass)));
  ASSERT_EQ(g_previous, &DefWindowProcW);
  // Subclassing changed the procedure only; names compare without case.
  EXPECT_EQ(GetPropW(dialog, u"KPPFSUBCLASSINFO"), &object);
  EXPECT_EQ(GetPropW(dialog, MAKEINTATOM(0xC123)), &other);
  EXPECT_EQ(GetPropW(dialog, u"Other"), nullptr);
  EXPECT_EQ(GetWindowLongPtrW(dialog, DWLP_USER), reinterpret_cast<LONG_PTR>(&object));
  EXPECT_EQ(GetWindowLongPtrW(dialog, DWLP_MSGRESULT), -2);
  EXPECT_EQ(GetWindowLongPtrW(dialog, DWLP_DLGPROC), 0x1234);
  EXPECT_EQ(GetWindowLongPtrW(dialog, GWLP_USERDATA), 77);
  // Removing returns the value that was stored, so a second removal of the same name finds nothing
  // and gives null.
  EXPECT_EQ(RemovePropW(dialog, MAKEINTATOM(0xC123)), &other);
  EXPECT_EQ(RemovePropW(dialog, MAKEINTATOM(0xC123)), nullptr);
  // Emptied right before the destruction, so the values checked below can come from that call
  // alone.
  g_seen = {};
  ASSERT_TRUE(DestroyWindow(dialog));
  EXPECT_EQ(g_seen.prop, &object);
  EXPECT_EQ(g_seen.user, reinterpret_cast<LONG_PTR>(&object));
  EXPECT_EQ(g_seen.propAtNcDestroy, &object);
  SetLastError(0);
  EXPECT_EQ(GetPropW(dialog, u"KppfSubClassInfo"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(GetWindowLongPtrW(dialog, DWLP_USER), 0);
  EXPECT_EQ(compat::testing::LiveWindows(), before);
}

TEST_F(WindowObjectTest, ExtraBytesAreBoundedByTheClass) {
  HWND dialog = MakeWindow(nullptr, WS_POPUP, 0, RECT{}, u"", compat::testing::kDialogWindowClass);
  HWND plain = MakeWindow(nullptr, WS_POPUP);
  struct Case {
    HWND window;
    int index;
    bool pointer;  // 8 bytes, else 4
    bool valid;
  };
  // An access is valid if offset plus width stays within the extra bytes. Eight bytes at
  // DLGWINDOWEXTRA - 8 end exactly at the limit, and at DLGWINDOWEXTRA - 7 they pass it by one.
  // 0x7FFFFFFF would overflow an int once the width is added, the plain window has no extra bytes
  // at all, and -3 is a negative index that is refused.
  const Case cases[] = {
      {dialog, DLGWINDOWEXTRA - 8, true, true},   {dialog, DLGWINDOWEXTRA - 7, true, false},
      {dialog, DLGWINDOWEXTRA - 4, false, true},  {dialog, DLGWINDOWEXTRA - 3, false, false},
      {dialog, DLGWINDOWEXTRA, false, false},     {dialog, 0x7FFFFFFF, true, false},
      {plain, 0, true, false},                    {plain, 0, false, false},
      {dialog, -3, true, false},
  };
  for (const Case& c : cases) {
    // Zero can be a legitimate stored value, so the error code is what tells failure from success.
    // It is cleared first because a valid case must leave it at 0.
    SetLastError(0);
    if (c.pointer) {
      // All eight bytes differ, so a shortened or shifted write would not read back equal.
      SetWindowLongPtrW(c.window, c.index, 0x0102030405060708);
      EXPECT_EQ(GetWindowLongPtrW(c.window, c.index), c.valid ? 0x0102030405060708 : 0) << c.index;
    } else {
      SetWindowLongW(c.window, c.index, -5);
      EXPECT_EQ(GetWindowLongW(c.window, c.index), c.valid ? -5 : 0) << c.index;
    }
    EXPECT_EQ(GetLastError(), c.valid ? 0u : ERROR_INVALID_INDEX) << c.index;
  }
  // 32-bit access has no pointer indexes.
  EXPECT_EQ(GetWindowLongW(dialog, GWLP_WNDPROC), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  EXPECT_EQ(GetWindowLongW(dialog, GWL_STYLE), static_cast<LONG>(WS_POPUP));
}

TEST_F(WindowObjectTest, ClassLongsAndAtoms) {
  static ATOM atom = [] {
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;
    wc.cbClsExtra = 16;
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = u"KpClassLongs";
    return RegisterClassW(&wc);
  }();
  ASSERT_NE(atom, 0);
  // Creates by atom, while the second window below is created by name in lower case. Both have to
  // reach the same class.
  HWND a = MakeWindow(nullptr, WS_POPUP, 0, RECT{}, u"", MAKEINTATOM(atom));
  ASSERT_NE(a, nullptr);
  WCHAR name[32];
  GetClassNameW(a, name, 32);
  EXPECT_EQ(std::u16string(name), u"KpClassLongs");
  EXPECT_EQ(GetClassLongPtrW(a, GCW_ATOM), atom);
  EXPECT_EQ(GetClassLongPtrW(a, GCL_STYLE), CS_DBLCLKS);
  EXPECT_EQ(GetClassLongPtrW(a, GCL_CBCLSEXTRA), 16u);
  EXPECT_EQ(SetClassLongPtrW(a, GCL_STYLE, CS_DBLCLKS | CS_HREDRAW), CS_DBLCLKS);
  // The class has 16 extra bytes, so an 8-byte value at offset 8 just fits: 8 + 8 = 16.
  EXPECT_EQ(SetClassLongPtrW(a, 8, 99), 0u);
  EXPECT_EQ(GetClassLongPtrW(a, 8), 99u);
  EXPECT_EQ(GetClassLongPtrW(a, 9), 0u);  // 9 + 8 > 16
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  // A new class procedure is the procedure of windows made afterwards.
  struct Proc {
    static LRESULT Answer(HWND w, UINT m, WPARAM wp, LPARAM lp) { return m == WM_APP ? 42 : DefWindowProcW(w, m, wp, lp); }
  };
  SetClassLongPtrW(a, GCLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc::Answer));
  HWND b = MakeWindow(nullptr, WS_POPUP, 0, RECT{}, u"", u"kpclasslongs");
  // The first window keeps the procedure it got at its creation, so the default answer 0 comes
  // back. The second was made after the change and answers 42.
  EXPECT_EQ(SendMessageW(a, WM_APP, 0, 0), 0);
  EXPECT_EQ(SendMessageW(b, WM_APP, 0, 0), 42);
  EXPECT_EQ(GetClassLongPtrW(b, GCL_STYLE), CS_DBLCLKS | CS_HREDRAW);  // one class for both
  // Refused while windows of the class exist, so the class can still be queried below.
  EXPECT_FALSE(UnregisterClassW(u"KpClassLongs", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
  WNDCLASSEXW info{};
  ASSERT_TRUE(GetClassInfoExW(nullptr, MAKEINTATOM(atom), &info));
  EXPECT_EQ(info.lpfnWndProc, &Proc::Answer);
  EXPECT_EQ(info.cbClsExtra, 16);
  // The class is still registered at this point, so its procedure is put back to the default.
  SetClassLongPtrW(a, GCLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProcW));
}

TEST_F(WindowObjectTest, StyleChangesAreAnnouncedAndMayBeAdjusted) {
  struct Proc {
    static LRESULT KeepTabStop(HWND w, UINT m, WPARAM wp, LPARAM lp) {
      // wp tells which of the two style words is changing. Without this test the tab stop bit
      // would also be added to the extended style, and the comparison after the GWL_EXSTYLE change
      // would fail.
      if (m == WM_STYLECHANGING && static_cast<int>(wp) == GWL_STYLE)
        reinterpret_cast<STYLESTRUCT*>(lp)->styleNew |= WS_TABSTOP;
      return DefWindowProcW(w, m, wp, lp);
    }
  };
  HWND top = MakeWindow(nullptr, WS_POPUP);
  HWND w = MakeWindow(top, WS_CHILD | WS_TABSTOP, 1);
  SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc::KeepTabStop));
  script().ClearTrace();
  // The new style asks for WS_GROUP without WS_TABSTOP, but the procedure puts the tab stop back
  // during WM_STYLECHANGING. The return value is the old style, and the stored one holds all three
  // flags.
  EXPECT_EQ(SetWindowLongPtrW(w, GWL_STYLE, WS_CHILD | WS_GROUP), static_cast<LONG_PTR>(WS_CHILD | WS_TABSTOP));
  EXPECT_EQ(GetWindowLongPtrW(w, GWL_STYLE), static_cast<LONG_PTR>(WS_CHILD | WS_GROUP | WS_TABSTOP));
  EXPECT_EQ(MessagesTo(w), (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
  SetWindowLongPtrW(w, GWL_EXSTYLE, WS_EX_CLIENTEDGE);
  EXPECT_EQ(GetWindowLongPtrW(w, GWL_EXSTYLE), static_cast<LONG_PTR>(WS_EX_CLIENTEDGE));
  EXPECT_EQ(GetParent(w), top);
}

TEST_F(WindowObjectTest, TreeQueries) {
  // Builds a tree where dialog holds a, b and c in that order, a holds a1 and a2, and b holds b1.
  // The ids of a and c are equal on purpose, and so are their titles except for case, so that
  // lookups have to choose between them.
  HWND dialog = MakeWindow(nullptr, WS_POPUP, 0, RECT{}, u"Sheet");
  HWND a = MakeWindow(dialog, WS_CHILD, 10, RECT{}, u"Alpha");
  HWND a1 = MakeWindow(a, WS_CHILD, 11, RECT{}, u"Alpha one");
  HWND a2 = MakeWindow(a, WS_CHILD, 12);
  HWND b = MakeWindow(dialog, WS_CHILD, 20, RECT{}, u"Beta", compat::testing::kDialogWindowClass);
  HWND b1 = MakeWindow(b, WS_CHILD, 21);
  HWND c = MakeWindow(dialog, WS_CHILD, 10, RECT{}, u"alpha");  // the same id as a
  HWND owned = MakeWindow(a1, WS_POPUP, 0, RECT{}, u"Tip");

  EXPECT_EQ(GetWindow(dialog, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
  EXPECT_EQ(GetWindow(b, GW_HWNDFIRST), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDLAST), c);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), dialog);  // the top-level window of the child given
  EXPECT_EQ(GetWindow(a2, GW_CHILD), nullptr);
  EXPECT_EQ(GetDlgItem(dialog, 10), a);  // the first of that id
  EXPECT_EQ(GetDlgItem(dialog, 11), nullptr);  // items are direct children
  EXPECT_EQ(GetLastError(), ERROR_CONTROL_ID_NOT_FOUND);
  // Descendants count at any depth, but a window is not its own child, and an owned popup is not a
  // child of its owner.
  EXPECT_TRUE(IsChild(dialog, b1));
  EXPECT_FALSE(IsChild(b1, b1));
  EXPECT_FALSE(IsChild(dialog, owned));

  std::vector<HWND> walked;
  struct Walk {
    static BOOL Collect(HWND h, LPARAM lp) {
      reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
      return TRUE;
    }
    static BOOL StopAtBeta(HWND h, LPARAM lp) {
      reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
      // The window is recorded before the decision, so the one that stops the walk is still in the
      // list.
      return GetDlgCtrlID(h) != 20;
    }
  };
  // The walk goes depth first, each window before its own children, and leaves out the owned
  // popup.
  EnumChildWindows(dialog, &Walk::Collect, reinterpret_cast<LPARAM>(&walked));
  EXPECT_EQ(walked, (std::vector<HWND>{a, a1, a2, b, b1, c}));
  walked.clear();
  // Returning false ends the whole walk, not just the branch: neither b1 nor c is visited.
  EnumChildWindows(dialog, &Walk::StopAtBeta, reinterpret_cast<LPARAM>(&walked));
  EXPECT_EQ(walked, (std::vector<HWND>{a, a1, a2, b}));

  EXPECT_EQ(FindWindowExW(dialog, nullptr, compat::testing::kDialogWindowClass, nullptr), b);
  EXPECT_EQ(FindWindowExW(dialog, nullptr, nullptr, u"ALPHA"), a);  // titles without case
  // The search starts behind the given sibling, so a is passed over and c is found.
  EXPECT_EQ(FindWindowExW(dialog, a, nullptr, u"alpha"), c);
  EXPECT_EQ(FindWindowExW(dialog, c, nullptr, nullptr), nullptr);
  EXPECT_EQ(FindWindowExW(dialog, nullptr, u"NoSuchClass", nullptr), nullptr);
  EXPECT_EQ(FindWindowExW(dialog, nullptr, compat::testing::kPlainWindowClass, u"Alpha one"), nullptr);  // not a child
  // Without a parent the search covers the top-level windows. Passing the desktop does the same,
  // and owned popups are among them.
  EXPECT_EQ(FindWindowExW(nullptr, nullptr, nullptr, u"Sheet"), dialog);
  EXPECT_EQ(FindWindowExW(GetDesktopWindow(), nullptr, nullptr, u"Tip"), owned);

  // The desktop exists, but is in nobody's tree.
  HWND desktop = GetDesktopWindow();
  EXPECT_TRUE(IsWindow(desktop));
  EXPECT_EQ(GetAncestor(dialog, GA_PARENT), nullptr);
  EXPECT_EQ(GetParent(desktop), nullptr);
  WCHAR name[16];
  GetClassNameW(desktop, name, 16);
  EXPECT_EQ(std::u16string(name), u"#32769");
  EXPECT_FALSE(DestroyWindow(desktop));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  HWND top = MakeWindow(desktop, WS_POPUP);
  EXPECT_EQ(GetParent(top), nullptr);  // the desktop as owner means none

  // The owner can be changed, never to the window itself.
  EXPECT_EQ(SetWindowLongPtrW(top, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(a2)), 0);
  EXPECT_EQ(GetWindow(top, GW_OWNER), dialog);
  // dialog already owns top, so making top its owner would close a loop. The call is refused and
  // dialog stays without an owner.
  EXPECT_EQ(SetWindowLongPtrW(dialog, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(top)), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), nullptr);
  DWORD process = 0;
  EXPECT_EQ(GetWindowThreadProcessId(a, &process), GetCurrentThreadId());
  EXPECT_EQ(process, GetCurrentProcessId());
}

TEST_F(WindowObjectTest, DialogItemTextAndNumbers) {
  HWND dialog = MakeWindow(nullptr, WS_POPUP);
  MakeWindow(dialog, WS_CHILD, 5);
  // The number travels as unsigned; the last argument decides that it is written as -42 and not as
  // a large positive value.
  ASSERT_TRUE(SetDlgItemInt(dialog, 5, static_cast<UINT>(-42), TRUE));
  WCHAR text[16];
  EXPECT_EQ(GetDlgItemTextW(dialog, 5, text, 16), 3u);
  EXPECT_EQ(std::u16string(text), u"-42");
  ASSERT_TRUE(SetDlgItemInt(dialog, 5, 4000000000u, FALSE));
  EXPECT_EQ(GetDlgItemTextW(dialog, 5, text, 16), 10u);
  struct Case {
    const char16_t* text;
    BOOL isSigned;
    BOOL translated;
    UINT value;
  };
  // Covers both sides of each limit: 4294967295 unsigned, and 2147483647 and -2147483648 signed.
  // One step beyond gives 0 and a false flag. Spaces around the number are accepted, but a
  // trailing letter, a lone minus or empty text is not.
  const Case cases[] = {
      {u"17", FALSE, TRUE, 17},
      {u"  17 ", FALSE, TRUE, 17},
      {u"-17", TRUE, TRUE, static_cast<UINT>(-17)},
      {u"-17", FALSE, FALSE, 0},
      {u"4294967295", FALSE, TRUE, 4294967295u},
      {u"4294967296", FALSE, FALSE, 0},
      {u"2147483647", TRUE, TRUE, 2147483647u},
      {u"2147483648", TRUE, FALSE, 0},
      {u"-2147483648", TRUE, TRUE, 0x80000000u},
      {u"-2147483649", TRUE, FALSE, 0},
      {u"12a", FALSE, FALSE, 0},
      {u"", FALSE, FALSE, 0},
      {u"-", TRUE, FALSE, 0},
      {u"99999999999999999999999", FALSE, FALSE, 0},
  };
  for (const Case& c : cases) {
    SetDlgItemTextW(dialog, 5, c.text);
    // Neither TRUE nor FALSE, so the comparison below also fails if the call leaves the flag
    // unwritten.
    BOOL translated = 2;
    EXPECT_EQ(GetDlgItemInt(dialog, 5, &translated, c.isSigned), c.value) << compat::Utf16ToUtf8(c.text);
    EXPECT_EQ(translated, c.translated) << compat::Utf16ToUtf8(c.text);
  }
  EXPECT_FALSE(SetDlgItemTextW(dialog, 6, u"x"));
  EXPECT_EQ(GetLastError(), ERROR_CONTROL_ID_NOT_FOUND);
  text[0] = u'x';
  EXPECT_EQ(GetDlgItemTextW(dialog, 6, text, 16), 0u);
  EXPECT_EQ(text[0], 0);
  EXPECT_EQ(GetDlgItemInt(dialog, 6, nullptr, FALSE), 0u);
  // The item still holds the last text of the table, which has 23 digits.
  EXPECT_EQ(SendDlgItemMessageW(dialog, 5, WM_GETTEXTLENGTH, 0, 0), 23);
}

}  // namespace
