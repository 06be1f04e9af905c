/*
 * Checks the menu functions against a scripted user: a test queues an answer, tracks a menu, and
 * the call takes that answer instead of waiting for a person. The outcome is then read from three
 * places: the desk's tracked records, the script's failure list and the trace of messages to the
 * owner window. An answer has to be queued before the tracking call, because the call returns at
 * once when none is left. SampleMenu builds the tree that the path, id and position arguments of
 * the tests refer to, so a change to it alters many expected values. Further tests edit menus
 * directly and count live ones to follow who owns a sub-menu.
 */
#include "compat/menu.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "compat/testing/menu.h"
#include "compat/testing/test_system.h"
#include "compat/testing/ui_fixture.h"
#include "compat/window.h"

namespace {

using compat::MenuItemRecord;
using compat::TrackedMenu;
using compat::testing::ChooseMenuCommand;
using compat::testing::ChooseMenuPath;
using compat::testing::DismissMenu;
using compat::testing::MessageKind;
using compat::testing::ScriptedAnswer;

// An owner window whose procedure calls g_onInitMenu on WM_INITMENUPOPUP.
constexpr char16_t kOwnerClass[] = u"KpMenuTestOwner";
// Global because a window procedure is a plain function pointer and cannot capture the test
// object. A test sets it before tracking, and the fixture's destructor empties it.
std::function<void(HMENU)> g_onInitMenu;

// The hook runs first and every message, WM_INITMENUPOPUP included, still reaches the default
// procedure. The wParam of that message carries the handle of the menu about to open.
LRESULT OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITMENUPOPUP && g_onInitMenu) g_onInitMenu(reinterpret_cast<HMENU>(wParam));
  return DefWindowProcW(window, message, wParam, lParam);
}

class MenuTest : public compat::testing::UiScriptTest {
 protected:
  // The class must be registered before the window that uses it is made. The trace is cleared
  // last, so the messages of creating the window don't show up in the exact lists that tests
  // compare with MessagesTo(owner_).
  MenuTest() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &OwnerProc;
    wc.lpszClassName = kOwnerClass;
    RegisterClassW(&wc);  // once per process; later calls find it made
    owner_ = MakeWindow(nullptr, WS_POPUP, 0, RECT{}, u"owner", kOwnerClass);
    script().ClearTrace();
  }
  // The hook outlives the fixture object, so one left set would change menus in the next test that
  // tracks with this owner class.
  ~MenuTest() override { g_onInitMenu = nullptr; }

  compat::MenuDesk& desk() { return system_->menus(); }

  // Inserts an item at the end as the menu entries of the property pages
  // do: MIIM_STATE | MIIM_ID | MIIM_TYPE, and MIIM_SUBMENU with a sub-menu.
  static void Add(HMENU menu, UINT id, const char16_t* text, UINT state = 0, HMENU sub = nullptr) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    // MIIM_SUBMENU is added only for a real sub-menu, so hSubMenu is not read for plain items.
    info.fMask = MIIM_STATE | MIIM_ID | MIIM_TYPE | (sub ? MIIM_SUBMENU : 0);
    info.fType = text ? MFT_STRING : MFT_SEPARATOR;
    info.fState = state;
    info.wID = id;
    info.hSubMenu = sub;
    // The structure serves reading and writing alike, so its text pointer is not const; the cast
    // only satisfies the type here.
    info.dwTypeData = const_cast<LPWSTR>(text);
    // With TRUE the second argument is a position, and the current count is the one just past the
    // last item. A failed assertion leaves only Add, so the caller goes on with an incomplete
    // menu.
    ASSERT_TRUE(InsertMenuItemW(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &info));
  }

  // A menu with a sub-menu, a separator, checked, greyed and padded items
  // and a greyed sub-menu; the caller destroys it.
  static HMENU SampleMenu() {
    // Ids at the top level run from 1 to 6 at positions 0 to 5, so a position is the id less one:
    // "Paper" has id 5 and position 4. Attaching paper and trays hands them to the top menu, whose
    // destruction takes all three.
    HMENU paper = CreatePopupMenu();
    Add(paper, 11, u"A&3");
    Add(paper, 12, u"Wide     ");  // padded to the width of a button
    Add(paper, 13, u"Tabbed\tCtrl+T");
    Add(paper, 14, u"Fish && Chips");
    HMENU trays = CreatePopupMenu();
    Add(trays, 21, u"Tray 1");
    HMENU menu = CreatePopupMenu();
    Add(menu, 1, u"&Open");
    Add(menu, 2, nullptr);  // a separator with an id of its own
    Add(menu, 3, u"A4", MFS_CHECKED);
    Add(menu, 4, u"Letter", MFS_GRAYED);
    Add(menu, 5, u"&Paper", 0, paper);
    // MFS_DISABLED has the same value as MFS_GRAYED in the Windows headers, which is why this item
    // is described as "grayed".
    Add(menu, 6, u"Trays", MFS_DISABLED, trays);
    return menu;
  }

  // The result means two things: with TPM_RETURNCMD it is the chosen command id or 0, without it
  // TRUE or FALSE.
  BOOL Track(HMENU menu, UINT flags) { return TrackPopupMenu(menu, flags, 100, 200, 0, owner_, nullptr); }

  HWND owner_ = nullptr;
};

// One tracking call must leave one record holding the arguments, the answer and a copy of the
// whole tree, sub-menus included.
TEST_F(MenuTest, TrackingRecordsTheTreeWithPointFlagsAndOwner) {
  HMENU menu = SampleMenu();
  script().QueueAnswer(ChooseMenuPath(u"Paper/A3"));
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, 100, 200, 0, owner_, nullptr), 11);

  const std::vector<TrackedMenu> tracked = desk().Tracked();
  ASSERT_EQ(tracked.size(), 1u);
  EXPECT_EQ(tracked[0].menu, menu);
  EXPECT_EQ(tracked[0].flags, TPM_RETURNCMD | TPM_NONOTIFY);
  EXPECT_EQ(tracked[0].x, 100);
  EXPECT_EQ(tracked[0].y, 200);
  EXPECT_EQ(tracked[0].owner, owner_);
  EXPECT_FALSE(tracked[0].hasExclude);
  EXPECT_EQ(tracked[0].command, 11u);
  EXPECT_EQ(tracked[0].result, 11);
  // Two spaces of indent stand for one level and ">" marks an item that opens a sub-menu. Texts
  // appear raw here, with access marks, padding and tabs, although the path that chose the item
  // had none of them.
  EXPECT_EQ(compat::DescribeMenu(tracked[0].items),
            "1 \"&Open\"\n"
            "2 ---\n"
            "3 \"A4\" checked\n"
            "4 \"Letter\" grayed\n"
            "5 \"&Paper\" >\n"
            "  11 \"A&3\"\n"
            "  12 \"Wide     \"\n"
            "  13 \"Tabbed\tCtrl+T\"\n"
            "  14 \"Fish && Chips\"\n"
            "6 \"Trays\" grayed >\n"
            "  21 \"Tray 1\"\n");
  // Indexes count separators too: items[1] is the separator, so items[3] is "Letter" and items[4]
  // is "Paper".
  const MenuItemRecord& separator = tracked[0].items[1];
  EXPECT_EQ(separator.type, MFT_SEPARATOR);
  EXPECT_TRUE(separator.text.empty());
  EXPECT_EQ(tracked[0].items[3].state, MFS_GRAYED);
  EXPECT_TRUE(tracked[0].items[4].opensSubMenu);
  EXPECT_EQ(tracked[0].items[4].subMenu.size(), 4u);
  EXPECT_TRUE(DestroyMenu(menu));
}

// One answer and its outcome. The expected value is compared with both the return value and the
// recorded command.
struct ChoiceCase {
  const char* name;
  ScriptedAnswer answer;
  BOOL expected;              // the answer with TPM_RETURNCMD
  const char* failure;        // a part of the failure record; null for none
};

TEST_F(MenuTest, ScriptedChoicesAnswerTheCommandOrAreRefused) {
  // Paths are compared with the text as a user reads it. "Fish && Chips" reads as "Fish & Chips"
  // and "&Open" as "Open", so the path "&Open" finds nothing. An id is searched through the
  // sub-menus as well, which is how 12 is found below "Paper" and why 21 is refused for its greyed
  // parent rather than as unknown.
  const ChoiceCase cases[] = {
      {"by id", ChooseMenuCommand(3), 3, nullptr},
      {"by text", ChooseMenuPath(u"A4"), 3, nullptr},
      {"access mark ignored", ChooseMenuPath(u"Open"), 1, nullptr},
      {"into a sub-menu", ChooseMenuPath(u"Paper/A3"), 11, nullptr},
      {"padding ignored", ChooseMenuPath(u"Paper/Wide"), 12, nullptr},
      {"shortcut column ignored", ChooseMenuPath(u"Paper/Tabbed"), 13, nullptr},
      {"doubled mark is one", ChooseMenuPath(u"Paper/Fish & Chips"), 14, nullptr},
      {"by id in a sub-menu", ChooseMenuCommand(12), 12, nullptr},
      {"dismissed", DismissMenu(), 0, nullptr},
      {"greyed", ChooseMenuCommand(4), 0, "is item 4 \"Letter\", which is greyed or disabled"},
      {"greyed by text", ChooseMenuPath(u"Letter"), 0, "which is greyed or disabled"},
      {"separator", ChooseMenuCommand(2), 0, "is a separator"},
      {"sub-menu item", ChooseMenuPath(u"Paper"), 0, "which opens a sub-menu"},
      {"in a greyed sub-menu", ChooseMenuCommand(21), 0, "lies in the sub-menu of item 6 \"Trays\""},
      {"no such id", ChooseMenuCommand(99), 0, "names no item of the menu"},
      {"no such text", ChooseMenuPath(u"Paper/A6"), 0, "names no item of the menu"},
      {"marks are not typed", ChooseMenuPath(u"&Open"), 0, "names no item of the menu"},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh menu for each case keeps them independent, and the handle is destroyed at the end of
    // the round.
    HMENU menu = SampleMenu();
    script().QueueAnswer(c.answer);
    EXPECT_EQ(Track(menu, TPM_RETURNCMD | TPM_NONOTIFY), c.expected);
    // Taking the failures empties the list, so the count of one below belongs to this case alone.
    const std::vector<std::string> failures = script().TakeFailures();
    if (c.failure) {
      ASSERT_EQ(failures.size(), 1u);
      EXPECT_NE(failures[0].find(c.failure), std::string::npos) << failures[0];
      // The record shows the menu the user saw.
      EXPECT_NE(failures[0].find("\n5 \"&Paper\" >\n"), std::string::npos) << failures[0];
    } else {
      // The message after << is evaluated only when the check fails, that is when the list has an
      // element, so failures[0] is not read from an empty vector.
      EXPECT_TRUE(failures.empty()) << failures[0];
    }
    // Dismissed and refused menus are recorded as well, with command 0.
    EXPECT_EQ(desk().Tracked().back().command, static_cast<UINT>(c.expected));
    EXPECT_TRUE(DestroyMenu(menu));
  }
  // With TPM_RETURNCMD the caller gets the command; nothing is posted.
  EXPECT_TRUE(Traced(WM_COMMAND, MessageKind::Posted).empty());
  // Each case used up its answer, the refused ones included.
  EXPECT_EQ(script().PendingAnswers(), 0u);
}

// Without TPM_RETURNCMD the choice travels as a WM_COMMAND message, so the trace must tell posting
// from dispatching.
TEST_F(MenuTest, WithoutReturnCmdTheCommandIsPostedToTheOwner) {
  HMENU menu = SampleMenu();
  script().QueueAnswer(ChooseMenuPath(u"A4"));
  // TRUE reports success only; the chosen id, 3, is found in the posted message.
  EXPECT_EQ(Track(menu, 0), TRUE);
  // The owner was told about the menu, in this order, before it closed.
  EXPECT_EQ(MessagesTo(owner_), (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_EXITMENULOOP}));
  ASSERT_EQ(Traced(WM_INITMENUPOPUP).size(), 1u);
  EXPECT_EQ(Traced(WM_INITMENUPOPUP)[0].wParam, reinterpret_cast<WPARAM>(menu));
  // The command waits in the owner's queue until the call has returned.
  const auto posted = Traced(WM_COMMAND, MessageKind::Posted);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].window, owner_);
  EXPECT_EQ(posted[0].wParam, 3u);
  EXPECT_EQ(posted[0].lParam, 0);
  EXPECT_TRUE(Traced(WM_COMMAND, MessageKind::Dispatched).empty());
  // Pumping delivers the queued command, which moves the dispatched count from 0 to 1.
  compat::testing::PumpMessages();
  EXPECT_EQ(Traced(WM_COMMAND, MessageKind::Dispatched).size(), 1u);

  // Dismissed: success, nothing posted; TPM_NONOTIFY: no notification.
  script().ClearTrace();
  script().QueueAnswer(DismissMenu());
  // Closing a menu without a choice counts as success here, whereas the refused choice further
  // down gives FALSE.
  EXPECT_EQ(Track(menu, TPM_NONOTIFY), TRUE);
  EXPECT_TRUE(MessagesTo(owner_).empty());
  EXPECT_TRUE(Traced(WM_COMMAND, MessageKind::Posted).empty());
  // A refused choice posts nothing either.
  script().QueueAnswer(ChooseMenuCommand(4));
  EXPECT_EQ(Track(menu, TPM_NONOTIFY), FALSE);
  EXPECT_EQ(script().TakeFailures().size(), 1u);
  EXPECT_TRUE(Traced(WM_COMMAND, MessageKind::Posted).empty());
  EXPECT_TRUE(DestroyMenu(menu));
}

// The notification comes before the answer is matched and before the items are recorded, so what
// the owner changes in it decides both.
TEST_F(MenuTest, TheOwnerMayChangeTheMenuWhenNotified) {
  HMENU menu = SampleMenu();
  // The lambda captures nothing and works on the handle it is given, so it cannot hold a dangling
  // reference to the test's locals.
  g_onInitMenu = [](HMENU shown) {
    EnableMenuItem(shown, 4, MF_BYCOMMAND | MF_ENABLED);
    CheckMenuItem(shown, 3, MF_BYCOMMAND | MF_UNCHECKED);
  };
  // SampleMenu greys item 4, so without the hook this answer would be refused and the call would
  // give 0.
  script().QueueAnswer(ChooseMenuCommand(4));  // enabled by the owner just before
  EXPECT_EQ(Track(menu, TPM_RETURNCMD), 4);
  // Items 3 and 4 sit at indexes 2 and 3. Both states are 0 because the hook removed the check
  // mark and the greying.
  const std::vector<MenuItemRecord> items = desk().Tracked().back().items;
  EXPECT_EQ(items[2].state, 0u);
  EXPECT_EQ(items[3].state, 0u);

  // An owner that destroys the menu: the call fails, the loop still ends.
  g_onInitMenu = [](HMENU shown) { DestroyMenu(shown); };
  script().ClearTrace();
  script().QueueAnswer(ChooseMenuCommand(1));
  EXPECT_EQ(Track(menu, TPM_RETURNCMD), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
  // WM_EXITMENULOOP has to follow even on this failure, since an owner pairs it with
  // WM_ENTERMENULOOP.
  EXPECT_EQ(MessagesTo(owner_), (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_EXITMENULOOP}));
  EXPECT_EQ(script().PendingAnswers(), 1u);  // nobody saw a menu to answer
  script().ClearAnswers();
  // There is no DestroyMenu call in this test: the hook destroyed the top menu, and its sub-menus
  // went with it.
  EXPECT_EQ(desk().LiveMenus(), 0u);
}

// An unscripted menu must neither hang nor pass unnoticed: the call gives 0 and leaves a failure
// record.
TEST_F(MenuTest, AMenuWithoutAnswerAnswersZeroAtOnceAndFailsTheTest) {
  HMENU menu = SampleMenu();
  // The 0 means "no command" for the first set of flags and FALSE for the second, and neither may
  // post a command.
  for (UINT flags : {TPM_RETURNCMD | TPM_NONOTIFY, TPM_NONOTIFY}) {
    SCOPED_TRACE(flags);
    EXPECT_EQ(Track(menu, flags), 0);
    const std::vector<std::string> failures = script().TakeFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "TrackPopupMenu: the script has no answer left (a menu answer was needed)");
    EXPECT_TRUE(Traced(WM_COMMAND, MessageKind::Posted).empty());
  }
  EXPECT_EQ(desk().Tracked().size(), 2u);  // shown, though nobody answered
  // Another kind of answer next is no menu answer: it stays queued.
  script().QueueAnswer("file", 0, u"C:\\x.txt");
  EXPECT_EQ(Track(menu, TPM_RETURNCMD), 0);
  EXPECT_EQ(script().PendingAnswers(), 1u);
  EXPECT_EQ(script().TakeFailures(),
            std::vector<std::string>{
                "TrackPopupMenu: needed a menu answer, but the script's next answer is a file answer"});
  // The file answer was never taken, so it is dropped here; otherwise the next call would report
  // the wrong kind of answer instead of an empty script.
  script().ClearAnswers();
  // The record becomes a failed test at the end of the check's scope.
  EXPECT_NONFATAL_FAILURE(
      {
        compat::testing::ExpectNoUiFailures check;
        Track(menu, TPM_RETURNCMD);
      },
      "scripted user interface: TrackPopupMenu: the script has no answer left");
  EXPECT_TRUE(DestroyMenu(menu));
}

// Arguments are checked before the script is asked, so one queued answer survives all the bad
// calls and serves the good one at the end.
TEST_F(MenuTest, TrackingRefusesBadArgumentsBeforeAskingTheUser) {
  HMENU menu = SampleMenu();
  script().QueueAnswer(ChooseMenuCommand(1));
  TPMPARAMS params{};
  // One byte short of the real size, enough to be refused. The lambdas capture params by
  // reference, so the case sees this value.
  params.cbSize = sizeof(params) - 1;
  // Making and destroying a window yields a handle that is not null yet names no window, a
  // different case from a null owner.
  const HWND gone = MakeWindow(nullptr, WS_POPUP);
  DestroyWindow(gone);
  struct Case {
    const char* name;
    std::function<BOOL()> call;
    DWORD error;
  };
  const Case cases[] = {
      {"no owner", [&] { return TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr); },
       ERROR_INVALID_WINDOW_HANDLE},
      {"destroyed owner", [&] { return TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, gone, nullptr); },
       ERROR_INVALID_WINDOW_HANDLE},
      {"no menu", [&] { return TrackPopupMenu(nullptr, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr); },
       ERROR_INVALID_MENU_HANDLE},
      {"bad params size", [&] { return TrackPopupMenuEx(menu, TPM_RETURNCMD, 0, 0, owner_, &params); },
       ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Resetting the error keeps a code left by the previous case from satisfying the check; the
    // first two cases expect the same one.
    SetLastError(0);
    EXPECT_EQ(c.call(), 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_TRUE(desk().Tracked().empty());
  EXPECT_EQ(script().PendingAnswers(), 1u);

  params.cbSize = sizeof(params);
  params.rcExclude = RECT{10, 20, 110, 45};
  // The point (10, 45) is the lower left corner of the excluded rectangle, as for a menu dropped
  // below a button. The result 1 is the answer queued at the start.
  EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 10, 45, owner_, &params), 1);
  const TrackedMenu tracked = desk().Tracked().back();
  EXPECT_TRUE(tracked.hasExclude);
  EXPECT_EQ(tracked.exclude.left, 10);
  EXPECT_EQ(tracked.exclude.bottom, 45);
  EXPECT_TRUE(DestroyMenu(menu));
}

// Follows ownership by counting: a menu attached to an item dies with its parent, a detached one
// has to be destroyed by itself.
TEST_F(MenuTest, DestroyingMenusLeavesNoneAlive) {
  const size_t before = desk().LiveMenus();
  HMENU top = SampleMenu();  // three menus
  HMENU loose = CreatePopupMenu();
  HMENU bar = CreateMenu();
  // Three menus from SampleMenu plus loose and bar make five.
  EXPECT_EQ(desk().LiveMenus(), before + 5);

  // RemoveMenu gives the sub-menu back alive; DeleteMenu destroys it.
  HMENU paper = GetSubMenu(top, 4);
  ASSERT_NE(paper, nullptr);
  EXPECT_TRUE(RemoveMenu(top, 5, MF_BYCOMMAND));
  EXPECT_TRUE(IsMenu(paper));
  EXPECT_EQ(desk().LiveMenus(), before + 5);
  // Attaching the detached menu gives it a parent again, this time loose.
  EXPECT_TRUE(AppendMenuW(loose, MF_POPUP, reinterpret_cast<UINT_PTR>(paper), u"Paper"));
  // Removing "Paper" moved "Trays" from position 5 to 4, so the same position now names another
  // sub-menu.
  HMENU trays = GetSubMenu(top, 4);
  ASSERT_NE(trays, nullptr);
  EXPECT_TRUE(DeleteMenu(top, 4, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(trays));
  // Only trays is gone; top, paper, loose and bar remain.
  EXPECT_EQ(desk().LiveMenus(), before + 4);

  // Destroying a sub-menu takes it off its item, which stays.
  EXPECT_TRUE(DestroyMenu(paper));
  EXPECT_EQ(GetMenuItemCount(loose), 1);
  EXPECT_EQ(GetSubMenu(loose, 0), nullptr);

  // A menu bar holds pop-up menus like a pop-up menu does.
  HMENU file = CreatePopupMenu();
  EXPECT_TRUE(AppendMenuW(file, MF_STRING, 1, u"&Open"));
  EXPECT_TRUE(AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"&File"));
  // Three calls free four menus, because file hangs below bar and goes with it.
  for (HMENU menu : {top, loose, bar}) EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_FALSE(IsMenu(file));
  EXPECT_EQ(desk().LiveMenus(), before);
  EXPECT_EQ(desk().LiveMenus(), 0u);
  // A second destruction fails with an error, because the handle no longer names a menu.
  EXPECT_FALSE(DestroyMenu(top));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
}

// The same number can name two different items, depending on whether it is read as a position or
// as a command, and only the search by command enters sub-menus.
TEST_F(MenuTest, ItemsAreFoundByPositionOrByCommandInsideSubMenus) {
  HMENU menu = SampleMenu();
  HMENU paper = GetSubMenu(menu, 4);
  // By command, an item is inserted before the command, in its own menu.
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_ID | MIIM_STRING;
  info.wID = 15;
  info.dwTypeData = const_cast<LPWSTR>(u"B5");
  // FALSE makes 12 a command, which is found inside paper. The new item lands before it, giving
  // the order 11, 15, 12, 13, 14, and the top menu keeps its six items.
  EXPECT_TRUE(InsertMenuItemW(menu, 12, FALSE, &info));
  EXPECT_EQ(GetMenuItemCount(paper), 5);
  EXPECT_EQ(GetMenuItemID(paper, 1), 15u);
  EXPECT_EQ(GetMenuItemCount(menu), 6);
  // A position beyond the end appends.
  info.wID = 16;
  // Paper holds five items by now, so the appended one gets position 5.
  EXPECT_TRUE(InsertMenuItemW(paper, 1000, TRUE, &info));
  EXPECT_EQ(GetMenuItemID(paper, 5), 16u);

  EXPECT_EQ(GetMenuItemID(menu, 4), static_cast<UINT>(-1));  // opens a sub-menu
  EXPECT_EQ(GetMenuItemID(menu, 6), static_cast<UINT>(-1));  // none
  EXPECT_EQ(GetSubMenu(menu, 0), nullptr);

  // Check marks and greying, by command into the sub-menu and by position.
  EXPECT_EQ(CheckMenuItem(menu, 11, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
  EXPECT_EQ(CheckMenuItem(menu, 11, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
  EXPECT_EQ(CheckMenuItem(menu, 99, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(-1));
  // "Letter", at position 3, starts with both bits, is then left with MF_GRAYED alone and after
  // that with MF_DISABLED alone. The third call names the same item by its command, 4.
  EXPECT_EQ(EnableMenuItem(menu, 3, MF_BYPOSITION | MF_GRAYED), static_cast<BOOL>(MF_GRAYED | MF_DISABLED));
  EXPECT_EQ(EnableMenuItem(menu, 3, MF_BYPOSITION | MF_DISABLED), static_cast<BOOL>(MF_GRAYED));
  EXPECT_EQ(EnableMenuItem(menu, 4, MF_BYCOMMAND | MF_ENABLED), static_cast<BOOL>(MF_DISABLED));
  // Six items end at position 5, so 7 finds none and gives -1, which differs from the 0 of an item
  // that was enabled.
  EXPECT_EQ(EnableMenuItem(menu, 7, MF_BYPOSITION | MF_ENABLED), -1);

  MENUITEMINFOW got{};
  got.cbSize = sizeof(got);
  got.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_FTYPE;
  // Position 4 is the item with command 5, while the same number read as a command below gives
  // "Letter".
  ASSERT_TRUE(GetMenuItemInfoW(menu, 4, TRUE, &got));
  EXPECT_EQ(got.wID, 5u);
  EXPECT_EQ(got.hSubMenu, paper);
  EXPECT_EQ(got.fType, MFT_STRING);
  ASSERT_TRUE(GetMenuItemInfoW(menu, 4, FALSE, &got));  // command 4: "Letter"
  EXPECT_EQ(got.fState, 0u);
  EXPECT_EQ(got.hSubMenu, nullptr);
  EXPECT_TRUE(DestroyMenu(menu));
}

// The cch field goes in as the buffer size and comes out as a text length, so it must be set again
// before each read into a buffer.
TEST_F(MenuTest, ItemTextsAreReadWithTheLengthProtocol) {
  HMENU menu = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuW(menu, MF_STRING | MF_CHECKED, 7, u"&Landscape"));
  ASSERT_TRUE(AppendMenuW(menu, MF_SEPARATOR, 0, nullptr));
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_STRING;
  // The structure was zeroed, so dwTypeData is null and only the length comes back: the mark and
  // nine letters make 10, without a terminator.
  ASSERT_TRUE(GetMenuItemInfoW(menu, 0, TRUE, &info));  // no buffer: the length
  EXPECT_EQ(info.cch, 10u);
  char16_t buffer[6] = {u'x', u'x', u'x', u'x', u'x', u'x'};
  info.dwTypeData = buffer;
  info.cch = 6;
  // Six units hold five characters and the terminator, so "&Landscape" is cut to "&Land" and cch
  // becomes 5.
  ASSERT_TRUE(GetMenuItemInfoW(menu, 7, FALSE, &info));  // cut to fit
  EXPECT_EQ(std::u16string(buffer), u"&Land");
  EXPECT_EQ(info.cch, 5u);
  char16_t whole[32] = {};
  info.fMask = MIIM_TYPE | MIIM_STATE;
  info.dwTypeData = whole;
  info.cch = 32;
  ASSERT_TRUE(GetMenuItemInfoW(menu, 0, TRUE, &info));
  EXPECT_EQ(std::u16string(whole), u"&Landscape");
  EXPECT_EQ(info.cch, 10u);
  EXPECT_EQ(info.fState, MFS_CHECKED);
  EXPECT_EQ(info.fType, MFT_STRING);
  info.cch = 32;
  ASSERT_TRUE(GetMenuItemInfoW(menu, 1, TRUE, &info));  // a separator has no text
  EXPECT_EQ(info.fType, MFT_SEPARATOR);
  EXPECT_EQ(info.cch, 0u);

  // Changing the type keeps the text; data and text change on their own.
  MENUITEMINFOW set{};
  set.cbSize = sizeof(set);
  // MIIM_STRING is left out of the mask, so the text is not touched although dwTypeData is null
  // here.
  set.fMask = MIIM_FTYPE | MIIM_DATA;
  set.fType = MFT_RADIOCHECK;
  set.dwItemData = 0x1234;
  ASSERT_TRUE(SetMenuItemInfoW(menu, 7, FALSE, &set));
  info.fMask = MIIM_STRING | MIIM_FTYPE | MIIM_DATA;
  info.cch = 32;
  ASSERT_TRUE(GetMenuItemInfoW(menu, 0, TRUE, &info));
  EXPECT_EQ(std::u16string(whole), u"&Landscape");
  EXPECT_EQ(info.fType, MFT_RADIOCHECK);
  EXPECT_EQ(info.dwItemData, 0x1234u);
  EXPECT_TRUE(DestroyMenu(menu));
}

// Each refused call must set its error and change nothing; the counts after the loop would show a
// half-done insertion.
TEST_F(MenuTest, RefusedChangesLeaveTheMenusAsTheyWere) {
  HMENU menu = SampleMenu();
  HMENU paper = GetSubMenu(menu, 4);
  HMENU other = CreatePopupMenu();
  MENUITEMINFOW good{};
  good.cbSize = sizeof(good);
  good.fMask = MIIM_ID | MIIM_STRING;
  good.wID = 30;
  good.dwTypeData = const_cast<LPWSTR>(u"x");
  struct Case {
    const char* name;
    std::function<BOOL()> call;
    DWORD error;
  };
  // Works on a copy, so good stays without a sub-menu for the cases that use it directly.
  const auto withSub = [&](HMENU sub) {
    MENUITEMINFOW info = good;
    info.fMask |= MIIM_SUBMENU;
    info.hSubMenu = sub;
    return info;
  };
  // A sub-menu may hang from one item only, and no menu may contain itself, directly or further
  // down, since a walk through such a tree would not end. The last case folds GetMenuItemCount's
  // -1 into FALSE so that the loop can treat it like the others.
  const Case cases[] = {
      {"size", [&] { MENUITEMINFOW i = good; i.cbSize = 0; return InsertMenuItemW(menu, 0, TRUE, &i); },
       ERROR_INVALID_PARAMETER},
      {"no info", [&] { return InsertMenuItemW(menu, 0, TRUE, nullptr); }, ERROR_INVALID_PARAMETER},
      {"no menu", [&] { return InsertMenuItemW(nullptr, 0, TRUE, &good); }, ERROR_INVALID_MENU_HANDLE},
      {"no command", [&] { return InsertMenuItemW(menu, 99, FALSE, &good); }, ERROR_MENU_ITEM_NOT_FOUND},
      {"bitmap", [&] { MENUITEMINFOW i = good; i.fMask = MIIM_FTYPE; i.fType = MFT_BITMAP;
                       return InsertMenuItemW(menu, 0, TRUE, &i); }, ERROR_NOT_SUPPORTED},
      {"sub-menu of two items", [&] { MENUITEMINFOW i = withSub(paper); return InsertMenuItemW(other, 0, TRUE, &i); },
       ERROR_INVALID_PARAMETER},
      {"menu into itself", [&] { MENUITEMINFOW i = withSub(other); return InsertMenuItemW(other, 0, TRUE, &i); },
       ERROR_INVALID_PARAMETER},
      {"menu below itself", [&] { MENUITEMINFOW i = withSub(menu); return SetMenuItemInfoW(paper, 0, TRUE, &i); },
       ERROR_INVALID_PARAMETER},
      {"no such sub-menu", [&] { MENUITEMINFOW i = withSub(reinterpret_cast<HMENU>(8));
                                 return InsertMenuItemW(other, 0, TRUE, &i); }, ERROR_INVALID_PARAMETER},
      {"no item to set", [&] { return SetMenuItemInfoW(menu, 6, TRUE, &good); }, ERROR_MENU_ITEM_NOT_FOUND},
      {"append a bitmap", [&] { return AppendMenuW(other, MF_BITMAP, 1, nullptr); }, ERROR_NOT_SUPPORTED},
      {"append a held sub-menu",
       [&] { return AppendMenuW(other, MF_POPUP, reinterpret_cast<UINT_PTR>(paper), u"P"); }, ERROR_INVALID_PARAMETER},
      {"delete nothing", [&] { return DeleteMenu(menu, 6, MF_BYPOSITION); }, ERROR_MENU_ITEM_NOT_FOUND},
      {"count of nothing", [&] { return GetMenuItemCount(nullptr) == -1 ? FALSE : TRUE; }, ERROR_INVALID_MENU_HANDLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_FALSE(c.call());
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(GetMenuItemCount(menu), 6);
  EXPECT_EQ(GetMenuItemCount(paper), 4);
  EXPECT_EQ(GetMenuItemCount(other), 0);
  EXPECT_EQ(GetSubMenu(menu, 4), paper);
  // The item that keeps its sub-menu may be set to it again.
  MENUITEMINFOW same = withSub(paper);
  // Narrowing the mask to the sub-menu keeps the id 30 and the text "x" of good from overwriting
  // the item's own.
  same.fMask = MIIM_SUBMENU;
  EXPECT_TRUE(SetMenuItemInfoW(menu, 5, FALSE, &same));
  for (HMENU m : {menu, other}) EXPECT_TRUE(DestroyMenu(m));
  EXPECT_EQ(desk().LiveMenus(), 0u);
}

// Menu handles are looked up in the current system. While second exists it is the current one and
// doesn't know the handle; once its scope ends, first is current again and the menu is found
// intact.
TEST(MenuSystemTest, MenusBelongToTheSystemThatMadeThem) {
  compat::testing::TestSystem first;
  HMENU menu = CreatePopupMenu();
  {
    compat::testing::TestSystem second;
    EXPECT_FALSE(IsMenu(menu));
    EXPECT_EQ(GetMenuItemCount(menu), -1);
    EXPECT_EQ(second->menus().LiveMenus(), 0u);
  }
  EXPECT_TRUE(IsMenu(menu));
  EXPECT_EQ(first->menus().LiveMenus(), 1u);
  EXPECT_TRUE(DestroyMenu(menu));
}

}  // namespace
