/*
 * Keeps menus as plain data and plays the user's choice from a script instead of drawing anything.
 * Handles are keys into the current System's table, which is read and changed under its mutex.
 * Items point down to their sub-menu, and a sub-menu points back up to the menu that opens it;
 * attaching, removing and destroying must keep both links in step. Tracking copies the tree under
 * the lock, releases it, resolves the scripted answer against the copy and records the outcome.
 * Helpers that take a Table expect its mutex to be held, and as it is not recursive they must not
 * call the exported functions.
 */
#include "compat/menu.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compat/codepage.h"
#include "compat/testing/menu.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_script.h"
#include "compat/window.h"
#include "compat/window_message.h"

namespace compat {

// A default item is an enabled, unchecked string item with an empty text, id 0 and no sub-menu.
// Insert starts from one, so members outside the caller's mask keep these values.
struct MenuItem {
  UINT type = MFT_STRING;
  UINT state = 0;
  UINT id = 0;
  HMENU sub = nullptr;
  HBITMAP checked = nullptr;
  HBITMAP unchecked = nullptr;
  HBITMAP bitmap = nullptr;
  ULONG_PTR data = 0;
  std::u16string text;
};

// `parent` is null for a menu that no item opens. CanAttach reads it to refuse a second opener and
// to climb upwards, so it must change together with the `sub` of the item.
struct MenuObject {
  bool popup = true;
  HMENU parent = nullptr;  // the menu whose item opens this one
  std::vector<MenuItem> items;
};

// Map nodes do not move, so a MenuObject pointer stays good while other menus come and go.
// Pointers to items are weaker: an insert or erase in the same menu can invalidate them.
struct MenuDesk::Table {
  std::mutex mutex;
  std::map<HMENU, MenuObject> menus;
};

MenuDesk::MenuDesk() : table_(std::make_unique<Table>()) {}
// Defined after Table, so that its full type is known where table_ is destroyed.
MenuDesk::~MenuDesk() = default;

// Counts sub-menus too, and menus taken off their item, so a menu that was removed but not
// destroyed still shows here.
size_t MenuDesk::LiveMenus() const {
  std::lock_guard lock(table_->mutex);
  return table_->menus.size();
}

// Answers a copy, so the caller can read it while later tracking calls append. The list has its
// own mutex, apart from the table's.
std::vector<TrackedMenu> MenuDesk::Tracked() const {
  std::lock_guard lock(mutex_);
  return tracked_;
}

void MenuDesk::ClearTracked() {
  std::lock_guard lock(mutex_);
  tracked_.clear();
}

void MenuDesk::Record(TrackedMenu menu) {
  std::lock_guard lock(mutex_);
  tracked_.push_back(std::move(menu));
}

namespace {

// Writes one line per item, two spaces deeper per level, with a sub-menu's lines directly after
// the item that opens it. A checked command 5 at depth 1 gives two spaces, then 5 "Open" checked.
void Describe(const std::vector<MenuItemRecord>& items, int depth, std::string& out) {
  for (const MenuItemRecord& item : items) {
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += std::to_string(item.id);
    if (item.type & MFT_SEPARATOR) {
      out += " ---";
    } else {
      out += " \"" + Utf16ToUtf8(item.text) + "\"";
    }
    if (item.state & MFS_CHECKED) out += " checked";
    // Only one of the two words is written: with both bits set (state 3) the item reads as grayed.
    if (item.state & MF_GRAYED) {
      out += " grayed";
    } else if (item.state & MF_DISABLED) {
      out += " disabled";
    }
    if (item.state & MFS_DEFAULT) out += " default";
    if (item.type & MFT_RADIOCHECK) out += " radio";
    if (item.opensSubMenu) out += " >";
    out += '\n';
    Describe(item.subMenu, depth + 1, out);
  }
}

}  // namespace

std::string DescribeMenu(const std::vector<MenuItemRecord>& items) {
  std::string out;
  Describe(items, 0, out);
  return out;
}

}  // namespace compat

namespace {

using compat::MenuDesk;
using compat::MenuItem;
using compat::MenuItemRecord;
using compat::MenuObject;

// Handles are unique in the process, so that a menu of one System is never
// found under another; they start above the 16-bit command ids so that the
// id of an AppendMenuW pop-up item never equals a command's.
std::atomic<uintptr_t> g_nextMenu{0x10000};

// The table of the current System; the caller holds `lock`.
MenuDesk::Table& CurrentTable() { return compat::System::Current().menus().table(); }

// The handle is taken before the lock, which the atomic counter allows: 0x10000 first, then
// 0x10004 and 0x10008. Two threads creating menus at once get different values.
HMENU NewMenu(bool popup) {
  MenuDesk::Table& table = CurrentTable();
  const HMENU handle = reinterpret_cast<HMENU>(g_nextMenu.fetch_add(4));
  std::lock_guard lock(table.mutex);
  MenuObject menu;
  menu.popup = popup;
  table.menus.emplace(handle, std::move(menu));
  return handle;
}

// A null handle also ends up here as not found, since handles start at 0x10000.
MenuObject* Find(MenuDesk::Table& table, HMENU menu) {
  auto it = table.menus.find(menu);
  return it == table.menus.end() ? nullptr : &it->second;
}

// Where an item is: its menu and index.
struct Place {
  HMENU menu = nullptr;
  size_t index = 0;
};

// The first item of `id` below `menu`, depth first (see compat/menu.h).
// Menus form trees (no menu holds itself), so the walk ends.
std::optional<Place> FindCommand(MenuDesk::Table& table, HMENU menu, UINT id) {
  MenuObject* m = Find(table, menu);
  if (!m) return std::nullopt;
  for (size_t i = 0; i < m->items.size(); ++i) {
    // The item's own id is tested before its sub-menu, so an item that opens a menu can be found
    // by id as well.
    if (m->items[i].id == id) return Place{menu, i};
    if (m->items[i].sub) {
      // If item 1 opens a sub-menu holding a 7 and another 7 follows item 1, a search for 7 gives
      // the one in the sub-menu.
      if (std::optional<Place> found = FindCommand(table, m->items[i].sub, id)) return found;
    }
  }
  return std::nullopt;
}

// The item `item` of `menu` by position or command; sets the error when
// there is none.
MenuItem* Locate(MenuDesk::Table& table, HMENU menu, UINT item, bool byPosition, Place* place = nullptr) {
  MenuObject* m = Find(table, menu);
  if (!m) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
  }
  std::optional<Place> found;
  if (byPosition) {
    // Positions are not clamped here: with three items, 2 is the last and 3 is an error.
    if (item < m->items.size()) found = Place{menu, item};
  } else {
    found = FindCommand(table, menu, item);
  }
  if (!found) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return nullptr;
  }
  // By command the item can sit in a sub-menu, so callers that edit the list or set a parent need
  // this menu, not the one they passed in.
  if (place) *place = *found;
  return &table.menus.at(found->menu).items[found->index];
}

// Whether `sub` may become the sub-menu of an item of `menu` (replacing
// `current`, which may be null): a live menu that opens from no other
// item and is not `menu` or a menu above it.
bool CanAttach(MenuDesk::Table& table, HMENU menu, HMENU sub, HMENU current) {
  // Giving an item the sub-menu it already has must pass, though that menu's parent is set and the
  // test below would refuse it.
  if (!sub || sub == current) return true;
  MenuObject* s = Find(table, sub);
  if (!s || s->parent) return false;
  // Climbs from `menu` to the top. With A opening B and B opening C, giving A to an item of C
  // climbs C, B, A and meets `sub`, so it is refused. A cycle would keep FindCommand and Snapshot
  // from ending.
  for (const MenuObject* up = Find(table, menu); up; up = up->parent ? Find(table, up->parent) : nullptr) {
    if (up == s) return false;
  }
  return true;
}

// The older size stops just before hbmpItem: with 8-byte pointers and a 4-byte UINT that is 72
// bytes, against 80 for the full struct.
bool IsOldInfoSize(UINT size) { return size == offsetof(MENUITEMINFOW, hbmpItem); }

bool ValidInfo(const MENUITEMINFOW* info) {
  return info && (info->cbSize == sizeof(MENUITEMINFOW) || IsOldInfoSize(info->cbSize));
}

// Applies what `info` names to `item` of `menu`; nothing changes when it
// answers an error.
DWORD Apply(MenuDesk::Table& table, HMENU menu, MenuItem& item, const MENUITEMINFOW& info) {
  const UINT mask = info.fMask;
  // Both refusals must stay ahead of the first write: the parent links changed further down are in
  // the live table even when `item` is a copy, and the callers do not undo them.
  if ((mask & (MIIM_TYPE | MIIM_FTYPE)) && (info.fType & MFT_BITMAP)) return ERROR_NOT_SUPPORTED;
  if ((mask & MIIM_SUBMENU) && !CanAttach(table, menu, info.hSubMenu, item.sub)) return ERROR_INVALID_PARAMETER;
  if (mask & (MIIM_TYPE | MIIM_FTYPE)) item.type = info.fType;
  constexpr UINT kNoText = MFT_SEPARATOR | MFT_OWNERDRAW;
  // MIIM_TYPE's dwTypeData is a text only for a string item.
  if ((mask & MIIM_STRING) || ((mask & MIIM_TYPE) && !(info.fType & kNoText)))
    item.text = info.dwTypeData ? info.dwTypeData : u"";
  // Looks at the resulting type, so a text given through MIIM_STRING to an existing separator is
  // dropped too.
  if (item.type & kNoText) item.text.clear();
  if (mask & MIIM_STATE) item.state = info.fState;
  if (mask & MIIM_ID) item.id = info.wID;
  if (mask & MIIM_SUBMENU && info.hSubMenu != item.sub) {
    // Clearing the old sub-menu's parent lets it be attached elsewhere; left set, CanAttach would
    // go on refusing it.
    if (item.sub) {
      if (MenuObject* old = Find(table, item.sub)) old->parent = nullptr;
    }
    item.sub = info.hSubMenu;
    // This lookup cannot fail, as CanAttach has found the menu under the same lock.
    if (item.sub) Find(table, item.sub)->parent = menu;
  }
  if (mask & MIIM_CHECKMARKS) {
    item.checked = info.hbmpChecked;
    item.unchecked = info.hbmpUnchecked;
  }
  if (mask & MIIM_DATA) item.data = info.dwItemData;
  // The shorter struct has no hbmpItem, and reading it would go past the caller's memory.
  if ((mask & MIIM_BITMAP) && info.cbSize == sizeof(MENUITEMINFOW)) item.bitmap = info.hbmpItem;
  return ERROR_SUCCESS;
}

// Inserts a new item made from `info` into `menu` before `item`.
BOOL Insert(HMENU menu, UINT item, bool byPosition, const MENUITEMINFOW& info) {
  MenuDesk::Table& table = CurrentTable();
  std::lock_guard lock(table.mutex);
  MenuObject* m = Find(table, menu);
  if (!m) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  Place place{menu, 0};
  if (byPosition) {
    // A position beyond the end becomes the end: 9 in a menu of three items gives index 3, which
    // appends.
    place.index = std::min<size_t>(item, m->items.size());
  } else if (std::optional<Place> found = FindCommand(table, menu, item)) {
    place = *found;
  } else {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  MenuItem made;
  // Apply gets place.menu, the menu that will really hold the item, and links a sub-menu to it
  // before the item is in the list. No refusal may follow this step, or that link would be left
  // without its item.
  if (const DWORD error = Apply(table, place.menu, made, info); error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  std::vector<MenuItem>& items = table.menus.at(place.menu).items;
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(place.index), std::move(made));
  return TRUE;
}

// Destroys `menu` and every menu below it.
void DestroyTree(MenuDesk::Table& table, HMENU menu) {
  auto it = table.menus.find(menu);
  if (it == table.menus.end()) return;
  // The handles are copied out first, because erasing the menu destroys the items that hold them.
  std::vector<HMENU> subs;
  for (const MenuItem& item : it->second.items)
    if (item.sub) subs.push_back(item.sub);
  table.menus.erase(it);
  for (HMENU sub : subs) DestroyTree(table, sub);
}

// Takes the item away; destroys its sub-menu when `destroy`.
BOOL Take(HMENU menu, UINT item, UINT flags, bool destroy) {
  MenuDesk::Table& table = CurrentTable();
  std::lock_guard lock(table.mutex);
  Place place;
  MenuItem* found = Locate(table, menu, item, flags & MF_BYPOSITION, &place);
  if (!found) return FALSE;
  // Read before the erase, after which `found` no longer points at this item.
  const HMENU sub = found->sub;
  std::vector<MenuItem>& items = table.menus.at(place.menu).items;
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(place.index));
  if (sub) {
    // A sub-menu that is kept loses its parent link, so that it can be attached again.
    if (destroy) {
      DestroyTree(table, sub);
    } else if (MenuObject* s = Find(table, sub)) {
      s->parent = nullptr;
    }
  }
  return TRUE;
}

// Copies the tree into records with their own sub-lists, so the result can be used after the lock
// is released. An unknown menu gives an empty list.
std::vector<MenuItemRecord> Snapshot(MenuDesk::Table& table, HMENU menu) {
  std::vector<MenuItemRecord> out;
  MenuObject* m = Find(table, menu);
  if (!m) return out;
  for (const MenuItem& item : m->items) {
    MenuItemRecord record;
    record.id = item.id;
    record.text = item.text;
    record.type = item.type;
    record.state = item.state;
    record.data = item.data;
    record.opensSubMenu = item.sub != nullptr;
    if (item.sub) record.subMenu = Snapshot(table, item.sub);
    out.push_back(std::move(record));
  }
  return out;
}

// The text of an item as the user reads it (see compat/testing/menu.h).
std::u16string Visible(const std::u16string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // The part after a tab is left out and single & marks vanish: "&Save && Exit\tCtrl+S" reads as
    // "Save & Exit".
    if (text[i] == u'\t') break;
    if (text[i] == u'&') {
      if (i + 1 < text.size() && text[i + 1] == u'&') {
        out += u'&';
        // Steps over the second &, which would otherwise be taken for the mark of the next
        // character.
        ++i;
      }
      continue;
    }
    out += text[i];
  }
  while (!out.empty() && out.back() == u' ') out.pop_back();
  return out;
}

bool Unavailable(const MenuItemRecord& item) { return (item.state & (MF_GRAYED | MF_DISABLED)) != 0; }

// The chain of items from the top menu down to the one chosen.
using Chain = std::vector<const MenuItemRecord*>;

// On success `chain` runs from the top item down to the match. A failed branch pops what it
// pushed, so a failed search leaves the chain as it was.
bool FindById(const std::vector<MenuItemRecord>& items, UINT id, Chain& chain) {
  for (const MenuItemRecord& item : items) {
    chain.push_back(&item);
    if (item.id == id) return true;
    if (FindById(item.subMenu, id, chain)) return true;
    chain.pop_back();
  }
  return false;
}

// Matches one part of the path per level; `at` must be below parts.size(). If the first of two
// items with the same text leads nowhere, it is popped and the next one is tried.
bool FindByPath(const std::vector<MenuItemRecord>& items, const std::vector<std::u16string>& parts, size_t at,
                Chain& chain) {
  for (const MenuItemRecord& item : items) {
    if (item.type & MFT_SEPARATOR || Visible(item.text) != parts[at]) continue;
    chain.push_back(&item);
    if (at + 1 == parts.size()) return true;
    if (FindByPath(item.subMenu, parts, at + 1, chain)) return true;
    chain.pop_back();
  }
  return false;
}

// The result has at least one part: "File/Open" gives File and Open, "File/" gives File and an
// empty part. Every slash splits, so an item whose visible text holds a slash cannot be reached by
// path.
std::vector<std::u16string> SplitPath(const std::u16string& path) {
  std::vector<std::u16string> parts;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find(u'/', start);
    parts.push_back(path.substr(start, slash == std::u16string::npos ? std::u16string::npos : slash - start));
    if (slash == std::u16string::npos) return parts;
    start = slash + 1;
  }
}

std::string Quoted(const MenuItemRecord& item) {
  return std::to_string(item.id) + " \"" + compat::Utf16ToUtf8(item.text) + "\"";
}

// The command a scripted answer chooses, or nullopt with `why` set when
// the user could not choose it; 0 for a dismissed menu.
std::optional<UINT> Choose(const std::vector<MenuItemRecord>& items, const compat::testing::ScriptedAnswer& answer,
                           std::string& why) {
  Chain chain;
  std::string asked;
  // A text takes precedence over a value; the menu counts as dismissed only when the text is empty
  // and the value is 0.
  if (!answer.text.empty()) {
    // Appended piece by piece: GCC 12 warns wrongly about "x" + string&&.
    asked = '"';
    asked += compat::Utf16ToUtf8(answer.text);
    asked += '"';
    if (!FindByPath(items, SplitPath(answer.text), 0, chain)) {
      why = "the scripted choice " + asked + " names no item of the menu";
      return std::nullopt;
    }
  } else if (answer.value != 0) {
    const UINT id = static_cast<UINT>(answer.value);
    asked = "of id " + std::to_string(id);
    if (!FindById(items, id, chain)) {
      why = "the scripted choice " + asked + " names no item of the menu";
      return std::nullopt;
    }
  } else {
    return 0u;
  }
  // Both searches leave at least one item in `chain` when they succeed, so back() is valid. The
  // pointers lead into `items`, which must outlive them.
  const MenuItemRecord& chosen = *chain.back();
  // All but the last are the items opened on the way down. They are checked first, so an enabled
  // command below a greyed item is still refused.
  for (size_t i = 0; i + 1 < chain.size(); ++i) {
    if (Unavailable(*chain[i])) {
      why = "the scripted choice " + asked + " lies in the sub-menu of item " + Quoted(*chain[i]) +
            ", which is greyed or disabled";
      return std::nullopt;
    }
  }
  // A search by id can end on a separator; one by path skips them.
  if (chosen.type & MFT_SEPARATOR) {
    why = "the scripted choice " + asked + " is a separator";
  } else if (Unavailable(chosen)) {
    why = "the scripted choice " + asked + " is item " + Quoted(chosen) + ", which is greyed or disabled";
  } else if (chosen.opensSubMenu) {
    why = "the scripted choice " + asked + " is item " + Quoted(chosen) + ", which opens a sub-menu";
  } else {
    return chosen.id;
  }
  return std::nullopt;
}

// The order is fixed: checks, opening messages, snapshot, scripted answer, closing message, then
// result and record. The table's lock is not held around the messages, because a window procedure
// that calls a menu function would lock the same mutex again.
BOOL Track(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS* params) {
  if (params && params->cbSize != sizeof(TPMPARAMS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!owner || !IsWindow(owner) || owner == GetDesktopWindow()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!IsMenu(menu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  const bool notify = !(flags & TPM_NONOTIFY);
  if (notify) {
    SendMessageW(owner, WM_ENTERMENULOOP, TRUE, 0);
    SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
  }
  compat::System& system = compat::System::Current();
  compat::TrackedMenu tracked;
  bool alive = false;
  {
    MenuDesk::Table& table = system.menus().table();
    std::lock_guard lock(table.mutex);
    // Looked up again, as the owner may have destroyed the menu while handling the messages.
    // Lookup and copy share one lock, so the menu cannot vanish between them.
    alive = Find(table, menu) != nullptr;
    if (alive) tracked.items = Snapshot(table, menu);
  }
  if (!alive) {
    // The owner was told that the menu loop began, so it must hear of the end on this path as
    // well.
    if (notify) SendMessageW(owner, WM_EXITMENULOOP, TRUE, 0);
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  tracked.menu = menu;
  tracked.flags = flags;
  tracked.x = x;
  tracked.y = y;
  tracked.owner = owner;
  if (params) {
    tracked.hasExclude = true;
    tracked.exclude = params->rcExclude;
  }

  compat::testing::UiScript& script = system.uiScript();
  // Stays empty when there is no answer or the choice is refused, and the result is then 0. A
  // dismissed menu holds the value 0 instead, which gives TRUE without TPM_RETURNCMD.
  std::optional<UINT> command;
  if (const auto answer = script.TakeAnswer(compat::testing::kMenuAnswer, "TrackPopupMenu")) {
    std::string why;
    command = Choose(tracked.items, *answer, why);
    if (!command) script.AddFailure("TrackPopupMenu: " + why + ":\n" + compat::DescribeMenu(tracked.items));
  }
  if (notify) SendMessageW(owner, WM_EXITMENULOOP, TRUE, 0);

  BOOL result = FALSE;
  if (command) {
    tracked.command = *command;
    if (flags & TPM_RETURNCMD) {
      result = static_cast<BOOL>(*command);
    } else {
      result = TRUE;
      // WM_COMMAND carries the id in the low word, so only 16 bits are posted: 0x12345 would
      // arrive as 0x2345. The high word 0 marks a menu command.
      if (*command != 0) PostMessageW(owner, WM_COMMAND, MAKEWPARAM(LOWORD(*command), 0), 0);
    }
  }
  tracked.result = result;
  // Refused choices are recorded too; the early returns above record nothing.
  system.menus().Record(std::move(tracked));
  return result;
}

}  // namespace

extern "C" {

HMENU CreatePopupMenu() { return NewMenu(true); }
HMENU CreateMenu() { return NewMenu(false); }

BOOL DestroyMenu(HMENU menu) {
  MenuDesk::Table& table = CurrentTable();
  std::lock_guard lock(table.mutex);
  MenuObject* m = Find(table, menu);
  if (!m) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  // DestroyTree works downwards only, so the item above must be cleared here, or it would keep a
  // handle that names no menu.
  if (MenuObject* parent = m->parent ? Find(table, m->parent) : nullptr) {
    for (MenuItem& item : parent->items)
      if (item.sub == menu) item.sub = nullptr;
  }
  DestroyTree(table, menu);
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  MenuDesk::Table& table = CurrentTable();
  std::lock_guard lock(table.mutex);
  return Find(table, menu) != nullptr;
}

BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
  if (!ValidInfo(info)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Insert(menu, item, byPosition, *info);
}

BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
  if (!ValidInfo(info)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  MenuDesk::Table& table = CurrentTable();
  std::lock_guard lock(table.mutex);
  Place place;
  MenuItem* found = Locate(table, menu, item, byPosition, &place);
  if (!found) return FALSE;
  // Changes go to a copy first. `found` stays valid meanwhile, since Apply alters parent links but
  // no item list.
  MenuItem changed = *found;
  if (const DWORD error = Apply(table, place.menu, changed, *info); error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  *found = std::move(changed);
  return TRUE;
}

BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info) {
  if (!ValidInfo(info)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  MenuDesk::Table& table = CurrentTable();
  std::lock_guard lock(table.mutex);
  const MenuItem* found = Locate(table, menu, item, byPosition);
  if (!found) return FALSE;
  const UINT mask = info->fMask;
  if (mask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = found->type;
  if (mask & (MIIM_TYPE | MIIM_STRING)) {
    if (found->type & (MFT_SEPARATOR | MFT_OWNERDRAW)) {
      info->cch = 0;
    } else if (!info->dwTypeData || info->cch == 0) {
      info->cch = static_cast<UINT>(found->text.size());
    } else {
      // Leaves room for the NUL: "Open" with a cch of 3 copies "Op" and answers 2. The branch
      // above has ruled out a cch of 0, for which cch - 1 would wrap round.
      const size_t n = std::min<size_t>(found->text.size(), info->cch - 1);
      found->text.copy(info->dwTypeData, n);
      info->dwTypeData[n] = 0;
      info->cch = static_cast<UINT>(n);
    }
  }
  if (mask & MIIM_STATE) info->fState = found->state;
  if (mask & MIIM_ID) info->wID = found->id;
  if (mask & MIIM_SUBMENU) info->hSubMenu = found->sub;
  if (mask & MIIM_CHECKMARKS) {
    info->hbmpChecked = found->checked;
    info->hbmpUnchecked = found->unchecked;
  }
  if (mask & MIIM_DATA) info->dwItemData = found->data;
  if ((mask & MIIM_BITMAP) && info->cbSize == sizeof(MENUITEMINFOW)) info->hbmpItem = found->bitmap;
  return TRUE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCWSTR text) {
  if (flags & MF_BITMAP) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID;
  // These MF_ flags have the same values as their MFT_ counterparts (MF_SEPARATOR and
  // MFT_SEPARATOR are both 0x800), so the bits pass through unchanged. The same holds for the
  // state bits below.
  info.fType = flags & (MF_SEPARATOR | MF_OWNERDRAW | MF_MENUBREAK | MF_MENUBARBREAK | MF_RIGHTJUSTIFY);
  info.fState = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE);
  info.wID = static_cast<UINT>(idNewItem);
  if (flags & MF_POPUP) {
    info.fMask |= MIIM_SUBMENU;
    info.hSubMenu = reinterpret_cast<HMENU>(idNewItem);
  }
  if (flags & MF_OWNERDRAW) {
    info.fMask |= MIIM_DATA;
    // The pointer is stored as a plain number and not read as a string, so it need not point at
    // text.
    info.dwItemData = reinterpret_cast<ULONG_PTR>(text);
  } else if (!(flags & MF_SEPARATOR)) {
    info.fMask |= MIIM_STRING;
    info.dwTypeData = const_cast<LPWSTR>(text);
  }
  // Insert clamps the largest UINT to the number of items, which appends.
  return Insert(menu, static_cast<UINT>(-1), true, info);
}

int GetMenuItemCount(HMENU menu) {
  MenuDesk::Table& table = CurrentTable();
  std::lock_guard lock(table.mutex);
  const MenuObject* m = Find(table, menu);
  if (!m) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return -1;
  }
  return static_cast<int>(m->items.size());
}

UINT GetMenuItemID(HMENU menu, int position) {
  // Tested before the cast, which would turn -1 into a huge position. This path sets no error,
  // while a position past the end does so through Locate.
  if (position < 0) return static_cast<UINT>(-1);
  MenuDesk::Table& table = CurrentTable();
  std::lock_guard lock(table.mutex);
  const MenuItem* found = Locate(table, menu, static_cast<UINT>(position), true);
  if (!found || found->sub) return static_cast<UINT>(-1);
  return found->id;
}

HMENU GetSubMenu(HMENU menu, int position) {
  if (position < 0) return nullptr;
  MenuDesk::Table& table = CurrentTable();
  std::lock_guard lock(table.mutex);
  const MenuItem* found = Locate(table, menu, static_cast<UINT>(position), true);
  return found ? found->sub : nullptr;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  MenuDesk::Table& table = CurrentTable();
  std::lock_guard lock(table.mutex);
  MenuItem* found = Locate(table, menu, item, flags & MF_BYPOSITION);
  if (!found) return static_cast<DWORD>(-1);
  const DWORD was = found->state & MF_CHECKED;
  // Only the check bit changes: state 0x9 with MF_UNCHECKED answers 0x8 and becomes 0x1.
  found->state = (found->state & ~MF_CHECKED) | (flags & MF_CHECKED);
  return was;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  MenuDesk::Table& table = CurrentTable();
  std::lock_guard lock(table.mutex);
  MenuItem* found = Locate(table, menu, item, flags & MF_BYPOSITION);
  if (!found) return -1;
  constexpr UINT kBits = MF_GRAYED | MF_DISABLED;
  const BOOL was = static_cast<BOOL>(found->state & kBits);
  // Both bits are replaced together: state 0xB with MF_GRAYED answers 3 and becomes 0x9, the check
  // mark kept.
  found->state = (found->state & ~kBits) | (flags & kBits);
  return was;
}

BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) { return Take(menu, item, flags, true); }
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags) { return Take(menu, item, flags, false); }

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  return Track(menu, flags, x, y, owner, nullptr);
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params) {
  return Track(menu, flags, x, y, owner, params);
}

}  // extern "C"
