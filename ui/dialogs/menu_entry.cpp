/*
 * Turns layout items into pop-up menus and leads the chosen command back to the entry that owns
 * it. Each entry keeps its items as records with consecutive ids, and a menu starts each child at
 * the id where the one before it stopped, so a child's items must exist before the next child is
 * made. When a menu is shown, the records are copied into a system menu, the user's choice comes
 * back as an id, and the children are asked in order whose range holds it. The records only point
 * at their texts, so the entry that made a text must keep it unchanged until the items are
 * inserted.
 */
#include "ui/dialogs/menu_entry.h"

#include <vector>

#include "compat/htmlhelp.h"
#include "framework/constraints/cst_messages.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/system_ui_info.h"
#include "framework/platform/text_conv.h"
#include "ui/controls/ctr_creator.h"
#include "ui/dialogs/dsp_info.h"

namespace sheetui {

namespace {

constexpr char kAction[] = "*Action:";
constexpr UINT kActionSuffix = 4;
// MIIM_TYPE covers both the type and the text of a record. Only kMenuMask has MIIM_SUBMENU, so the
// hSubMenu field counts for the items of CMenu alone.
constexpr UINT kItemMask = MIIM_STATE | MIIM_ID | MIIM_TYPE;
constexpr UINT kMenuMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_TYPE;
constexpr int32_t kTypeMenuItem = 25;
constexpr int32_t kTypeSeparator = 26;

// The width of `text` drawn on one line in the font selected into `dc`.
int TextWidth(HDC dc, const std::u16string& text) {
  // DT_CALCRECT draws nothing; it only stretches the rectangle to the size of the text.
  RECT rect{0, 0, 0, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_CALCRECT | DT_SINGLELINE);
  return rect.right - rect.left;
}

}  // namespace

// ---------------------------------------------------------------- CMenuEntry

CMenuEntry::CMenuEntry(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                       uint16_t firstId)
    : CCtrlBase(owner, dataMgr, dialog, name, 0), m_firstId(firstId), m_nextId(firstId) {
  // Virtual calls made from this constructor do not reach overrides in derived classes, whose part
  // of the object does not exist yet. Building the items is therefore left to Update, which runs
  // on the finished object.
  Initialize(nullptr);
  CollectChanges();
  if (CDspInfo* info = GetDspInfo()) info->SyncFromModel();
}

CMenuEntry::~CMenuEntry() = default;

LRESULT CMenuEntry::Refresh(CMsgInfo*) { return 0; }

void CMenuEntry::Update() {}

uint16_t CMenuEntry::GetNextId() { return m_nextId; }

// TRUE makes the id act as a position. With ascending ids it is never below the number of items
// already there, so the order is kept: ids 5, 6 and 7 going into an empty menu are each appended.
void CMenuEntry::InsertItems(HMENU menu) {
  for (const auto& item : m_items) InsertMenuItemW(menu, item->wID, TRUE, item.get());
}

// The range is half open: with first id 5 and three items the next id is 8, and 5 to 7 are
// claimed. An entry without items has equal bounds and claims nothing.
bool CMenuEntry::OnCommand(UINT id) { return id >= m_firstId && id < m_nextId; }

void CMenuEntry::AddMenuItem(UINT mask, UINT type, UINT state, const char16_t* text) {
  // Each record has its own allocation, so its address holds while the vector grows.
  auto item = std::make_unique<MENUITEMINFOW>();
  *item = MENUITEMINFOW{};
  item->cbSize = sizeof(MENUITEMINFOW);
  item->fMask |= mask;
  item->fType |= type;
  item->fState |= state;
  // Only the pointer is stored. The cast is needed because the structure also serves for reading
  // text back; inserting an item does not write through it.
  item->dwTypeData = const_cast<LPWSTR>(text);
  item->wID = m_nextId;
  m_items.push_back(std::move(item));
  ++m_nextId;
}

UINT CMenuEntry::MenuStateFromDisplayState(int32_t state) {
  if (state == kDspStateDisabled) return MFS_DISABLED | MFS_GRAYED;
  if (state == kDspStateChecked) return MFS_CHECKED;
  return 0;
}

// The result tells whether there was an item to pad, not whether blanks were added; OpenBelow
// stops at the first child that answers true.
bool CMenuEntry::PadFirstItemText(HWND window, int width) {
  if (m_items.empty()) return false;
  HDC dc = GetWindowDC(m_dialog);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  HFONT font = nullptr;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    font = CreateFontIndirectW(&metrics.lfMenuFont);
  HGDIOBJ previous = font && dc ? SelectObject(dc, font) : nullptr;
  const int check = GetSystemMetrics(SM_CXMENUCHECK);
  MENUITEMINFOW& first = *m_items.front();
  m_text = first.dwTypeData ? std::u16string(first.dwTypeData) : std::u16string();
  if (dc) {
    const int blank = TextWidth(dc, u" ");
    const int text = TextWidth(dc, m_text);
    // Five check-mark widths are held back from the wanted width. With width 200 and a check mark
    // of 15 the room is 125; a text of 60 and a blank of 4 then give 65 / 4 = 16 blanks. The
    // division rounds down, so the blanks counted never exceed the room.
    const int room = width - 5 * check;
    // A font without a measurable blank pads nothing.
    if (blank > 0 && room >= text) {
      m_text.append(static_cast<size_t>((room - text) / blank), u' ');
      // The record now points into m_text, which must stay unchanged until the items are inserted.
      first.dwTypeData = m_text.data();
    }
  }
  // A font must not be deleted while it is selected into a device context, so the old one goes
  // back first.
  if (previous) SelectObject(dc, previous);
  if (font) DeleteObject(font);
  if (dc) ReleaseDC(m_dialog, dc);
  (void)window;
  return true;
}

// ---------------------------------------------------------------- CMenuItems

void CMenuItems::Update() { BuildItems(); }

// Appends to the items already present, so it is meant to run once per object. Hidden options get
// no id, which makes an id's offset a position among the listed options rather than an option
// index.
void CMenuItems::BuildItems() {
  CDspInfo* info = GetDspInfo();
  if (!info) return;
  const bool permission = m_owner && m_owner->HasPermission();
  const bool greyed = GetFeatureState() == kDspStateDisabled;
  const uint32_t count = info->GetOptionCount();
  const uint32_t selected = info->GetSelectedIndex();
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t option = info->GetOptionState(i);
    if (option == kOptionStateHidden) continue;
    int32_t source = kDspStateChecked;
    // The selected option is shown as checked whatever its own state. The others show their own
    // state only with permission, and are greyed without it.
    if (i != selected) source = permission ? option : kDspStateDisabled;
    UINT state = MenuStateFromDisplayState(source);
    // The flags are added to the state, so a disabled feature still shows its check mark on the
    // current option.
    if (greyed) state |= MFS_DISABLED | MFS_GRAYED;
    // A list never moves its strings when it grows, so the pointers handed to earlier items stay
    // valid.
    m_texts.push_back(GetItemText(i));
    AddMenuItem(kItemMask, MFT_STRING, state, m_texts.back().c_str());
    if (NeedsSeparatorAfter(i)) AddMenuItem(kItemMask, MFT_SEPARATOR, 0, nullptr);
  }
}

bool CMenuItems::OnCommand(UINT id) {
  if (!CMenuEntry::OnCommand(id)) return false;
  CDspInfo* info = GetDspInfo();
  // The id belongs to this entry even when nothing can be selected, so true ends the search
  // through the other entries.
  if (!info) return true;
  const uint32_t position = IdToPosition(id);
  std::u16string dlls;
  m_dataMgr->GetResourceDllName("String", dlls);
  Kppf::CCstMessageCreator creator(m_dataMgr, dlls, m_dialog);
  info->SelectIndex(&creator, position);
  // With option 0 hidden and first id 10, id 11 is position 1 but option index 2. The selection
  // may not have gone through, so the action runs only if that option is now the selected one.
  const uint32_t index = info->VisibleToIndex(position);
  if (index == info->GetSelectedIndex()) RunOptionAction(index);
  return true;
}

std::u16string CMenuItems::GetItemText(uint32_t index) {
  CDspInfo* info = GetDspInfo();
  return info ? BuildTitleText(info->GetOptionText(index)) : std::u16string();
}

// A separator takes an id as well. A class that answers true here must also override IdToPosition,
// or the options after the separator are off by one.
bool CMenuItems::NeedsSeparatorAfter(uint32_t) { return false; }

uint32_t CMenuItems::IdToPosition(UINT id) { return id - m_firstId; }

// ---------------------------------------------------------------- CMenuAction

void CMenuAction::Update() { BuildItems(); }

bool CMenuAction::OnCommand(UINT id) {
  if (!CMenuEntry::OnCommand(id)) return false;
  std::vector<std::string> values;
  // The first value names the kind of action and the second, if present, is the argument for
  // OpenDialog. Any other action is claimed but does nothing.
  if (SUCCEEDED(m_dataMgr->GetFeatureAttribute(GetFeatureName(), kAction, values)) && !values.empty() &&
      values[0] == "OpenDialog") {
    OpenDialog(values.size() > 1 ? values[1] : std::string());
  }
  return true;
}

void CMenuAction::BuildItems() {
  // The suffix has to be set before GetItemText, which loads the title.
  if (HasAction()) SetStringID(kActionSuffix);
  m_itemText = GetItemText();
  AddMenuItem(kItemMask, MFT_STRING, GetItemState(), m_itemText.c_str());
}

std::u16string CMenuAction::GetItemText() { return LoadTitleText(); }

UINT CMenuAction::GetItemState() { return MenuStateFromDisplayState(GetFeatureState()); }

CMenuActionHelp::CMenuActionHelp(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                 const std::string& name, uint16_t firstId, const std::string& helpTopic)
    : CMenuAction(owner, dataMgr, dialog, name, firstId), m_helpTopic(helpTopic) {}

bool CMenuActionHelp::OnCommand(UINT id) {
  if (!CMenuEntry::OnCommand(id)) return false;
  std::u16string file;
  if (!m_owner || !m_owner->GetHelpFile(file)) file.clear();
  if (!m_helpTopic.empty()) {
    // HTML Help takes a topic as the file name, two colons and the path inside the file, such as
    // "sheet.chm::/page.htm".
    const std::u16string target = file + u"::" + Kppf::Utf8ToWide(m_helpTopic);
    HtmlHelpW(GetDesktopWindow(), target.c_str(), HH_DISPLAY_TOPIC, 0);
  }
  return true;
}

std::u16string CMenuAction_OpenVersions::LoadTitleText() {
  // BuildItems may have chosen the action suffix just before; going back to 0 drops it for this
  // entry.
  SetStringID(0);
  return CCtrlBase::LoadTitleText();
}

void CMenuSeparator::Update() { BuildItems(); }

// The separator uses up an id although it can never be chosen.
void CMenuSeparator::BuildItems() { AddMenuItem(kItemMask, MFT_SEPARATOR, 0, nullptr); }

// ---------------------------------------------------------------- CMenu

CMenu::~CMenu() { DeleteChildren(); }

void CMenu::Update() {
  // Returning before any item is made leaves the id range empty, so InsertItems adds nothing for a
  // hidden menu.
  if (GetFeatureState() == kDspStateHidden) return;
  // The own item comes first and takes the first id; with first id 5 the children start at 6.
  BuildItems();
  CreateChildren();
}

void CMenu::InsertItems(HMENU menu) {
  if (m_items.empty()) return;
  HMENU popup = CreatePopupMenu();
  for (const auto& child : m_children) child->InsertItems(popup);
  MENUITEMINFOW& own = *m_items.front();
  own.hSubMenu = popup;
  // A sub-menu is destroyed together with the menu it is attached to. If the insertion fails it
  // has no parent, so it must be destroyed here.
  if (!InsertMenuItemW(menu, own.wID, TRUE, &own)) DestroyMenu(popup);
  // The system menu holds the sub-menu now; the record no longer names it.
  own.hSubMenu = nullptr;
}

// The menu's own id is not claimed: its item only opens the sub-menu.
bool CMenu::OnCommand(UINT id) {
  for (const auto& child : m_children)
    if (child->OnCommand(id)) return true;
  return false;
}

void CMenu::BuildItems() {
  m_title = GetTitle();
  AddMenuItem(kMenuMask, MFT_STRING, MenuStateFromDisplayState(GetFeatureState()), m_title.c_str());
}

bool CMenu::Track(POINT point) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return false;
  for (const auto& child : m_children) child->InsertItems(menu);
  // TPM_RETURNCMD gives back the chosen id instead of posting a command message. 0 means that
  // nothing was chosen, so no child item may have id 0; CContextMenu starts at 1 for that reason.
  const UINT command = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, point.x, point.y, 0, m_dialog, nullptr));
  // The menu goes before the command runs: a dialog it opens shows no menu.
  DestroyMenu(menu);
  return command != 0 && OnCommand(command);
}

bool CMenu::OpenBelow(HWND button) {
  RECT rect{};
  GetWindowRect(button, &rect);
  if (m_title.empty()) {
    // Padding changes the stored record, so it has to happen before Track copies the records into
    // the system menu.
    for (const auto& child : m_children)
      if (child->PadFirstItemText(button, rect.right - rect.left)) break;
  }
  return Track(POINT{rect.left, rect.bottom});
}

void CMenu::CreateChildren() {
  std::list<std::string> names;
  m_dataMgr->EnumLayout(m_name, names, true);
  bool suppress = true;  // no separator first, none after another
  CCtrCreator creator(m_owner, m_dataMgr);
  for (const std::string& name : names) {
    const int32_t type = m_dataMgr->GetLayoutTypeID(name);
    // Separator, A, separator, separator, B becomes A, separator, B.
    if (type == kTypeSeparator && suppress) continue;
    std::unique_ptr<CMenuEntry> child = creator.CreateMenu(m_dialog, type, name, m_nextId);
    if (!child) continue;
    if (type == kTypeSeparator) {
      suppress = true;
    } else if (child->GetNextId() != m_nextId) {
      // An entry without items, such as a hidden menu, does not get here, so the separators on
      // both sides of it still merge into one.
      suppress = false;
    }
    AddChild(std::move(child));
  }
}

void CMenu::DeleteChildren() { m_children.clear(); }

std::u16string CMenu::GetTitle() {
  if (!GetFeatureName().empty()) return Kppf::StripAccelerators(BuildTitleText(GetDisplayText()));
  std::u16string module;
  UINT id = 0;
  std::u16string text;
  if (!m_dataMgr->GetResource(m_name, "Name", module, id) || !m_dataMgr->LoadStringFromDlls(module, id, text))
    return {};
  return Kppf::StripAccelerators(BuildTitleText(text));
}

const std::vector<std::unique_ptr<CMenuEntry>>& CMenu::GetChildren() { return m_children; }

void CMenu::AddChild(std::unique_ptr<CMenuEntry> child) {
  // The next child starts at this id, so the child must already have all its items; any added
  // later would share ids with its successor.
  m_nextId = child->GetNextId();
  m_children.push_back(std::move(child));
}

// ---------------------------------------------------------------- CContextMenu

CContextMenu::CContextMenu(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                           const std::string& helpTopic)
    : CMenu(owner, dataMgr, dialog, name, 1), m_helpTopic(helpTopic) {}

// Without an own item, InsertItems would add nothing for this menu; it is shown through Track,
// which inserts the children directly.
void CContextMenu::Update() { CreateChildren(); }

void CContextMenu::CreateChildren() {
  std::list<std::string> names;
  m_dataMgr->EnumLayout(m_name, names, true);
  bool separated = false;  // the last entry made is a separator
  for (const std::string& name : names) {
    const int32_t type = m_dataMgr->GetLayoutTypeID(name);
    std::unique_ptr<CMenuEntry> child;
    if (type == kTypeMenuItem) {
      std::string feature;
      // An item without a feature is treated as a plain action.
      if (!m_dataMgr->GetFeature(name, feature)) feature.clear();
      if (feature == "Help" || feature == "ContextHelp") {
        child = std::make_unique<CMenuActionHelp>(m_owner, m_dataMgr, m_dialog, name, m_nextId, m_helpTopic);
      } else if (feature == "OpenVersions") {
        child = std::make_unique<CMenuAction_OpenVersions>(m_owner, m_dataMgr, m_dialog, name, m_nextId);
      } else {
        child = std::make_unique<CMenuAction>(m_owner, m_dataMgr, m_dialog, name, m_nextId);
      }
      separated = false;
    } else if (type == kTypeSeparator) {
      if (!separated) child = std::make_unique<CMenuSeparator>(m_owner, m_dataMgr, m_dialog, name, m_nextId);
      separated = true;
    }
    if (!child) continue;
    // The children are made here directly and not by the factory, so they must be built before
    // AddChild reads their next id.
    child->Update();
    AddChild(std::move(child));
  }
}

}  // namespace sheetui
