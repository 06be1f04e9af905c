// How tests and the host see menus (compat/menu.h): each System keeps a
// menu desk (System::menus()) that holds its menus, counts those alive and
// records every menu that TrackPopupMenu or TrackPopupMenuEx showed.
//
// The scripted user answers a shown menu with a "menu" answer
// (compat/testing/ui_script.h), made by the helpers below:
//   ChooseMenuCommand(id)   the first item of that id, in the order of
//                           MF_BYCOMMAND (compat/menu.h); an id of 0 is
//                           DismissMenu (TrackPopupMenu's answer cannot
//                           tell a command 0 from none);
//   ChooseMenuPath(text)    the item reached through the texts of the items
//                           on the way, separated by "/": "Paper/A4" is the
//                           item "A4" of the sub-menu opened by "Paper".
//                           Each part is compared with an item's text as
//                           the user sees it: access-key marks dropped ("&"
//                           alone; "&&" is one "&"), the text from a tab on
//                           (the shortcut column) dropped, and blanks at its
//                           end (padding) ignored; of several matching
//                           items the first is taken. Items whose text holds
//                           a "/" are chosen by id;
//   DismissMenu()           the menu closed without a choice.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "compat/menu.h"
#include "compat/testing/ui_script.h"

namespace compat {

// One item as it was when its menu was shown.
struct MenuItemRecord {
  UINT id = 0;
  std::u16string text;  // as set, "&" marks included; empty for a separator
  UINT type = MFT_STRING;
  UINT state = 0;
  ULONG_PTR data = 0;
  bool opensSubMenu = false;
  std::vector<MenuItemRecord> subMenu;  // the items of the sub-menu it opens
};

// One TrackPopupMenu or TrackPopupMenuEx call that showed a menu.
struct TrackedMenu {
  HMENU menu = nullptr;
  UINT flags = 0;
  int x = 0;  // screen coordinates
  int y = 0;
  HWND owner = nullptr;
  bool hasExclude = false;  // TrackPopupMenuEx with a TPMPARAMS
  RECT exclude{};
  std::vector<MenuItemRecord> items;
  UINT command = 0;  // the command chosen; 0 when none
  BOOL result = 0;   // what the call answered
};

// The menus of one System; thread-safe.
class KP_API MenuDesk {
 public:
  MenuDesk();
  ~MenuDesk();
  MenuDesk(const MenuDesk&) = delete;
  MenuDesk& operator=(const MenuDesk&) = delete;

  // Menus made and not destroyed yet: a test checks that every menu it
  // made is gone.
  size_t LiveMenus() const;
  // The menus shown so far, oldest first.
  std::vector<TrackedMenu> Tracked() const;
  void ClearTracked();

  // Used by the menu functions.
  struct Table;
  Table& table() { return *table_; }
  void Record(TrackedMenu menu);

 private:
  std::unique_ptr<Table> table_;
  mutable std::mutex mutex_;
  std::vector<TrackedMenu> tracked_;
};

// A menu tree as indented text, one line per item, two blanks per level:
//   101 "&Open"
//   102 ---                     (a separator)
//   103 "A4" checked grayed     (also "disabled", "default", "radio")
//   104 "Paper" >               (opens the sub-menu on the lines below)
// A state of MFS_GRAYED (both bits) shows "grayed", MF_DISABLED alone
// "disabled". Every line ends in "\n".
KP_API std::string DescribeMenu(const std::vector<MenuItemRecord>& items);

namespace testing {

// The kind of the scripted user's menu answers.
inline constexpr char kMenuAnswer[] = "menu";

inline ScriptedAnswer ChooseMenuCommand(UINT id) { return ScriptedAnswer{kMenuAnswer, static_cast<LONG_PTR>(id), {}}; }
inline ScriptedAnswer ChooseMenuPath(std::u16string path) { return ScriptedAnswer{kMenuAnswer, 0, std::move(path)}; }
inline ScriptedAnswer DismissMenu() { return ScriptedAnswer{kMenuAnswer, 0, {}}; }

}  // namespace testing
}  // namespace compat
