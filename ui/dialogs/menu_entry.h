// The pop-up menus of the pages. A menu is built from layout items like any
// control: a "*Menu:" item (CMenu) holds "*MenuItem:" items (an option list,
// CMenuItems, or an action, CMenuAction), "*MenuSeparator:" items
// (CMenuSeparator) and nested menus. Each item is a control bound to its
// feature (CCtrlBase), and contributes one or more menu items whose command
// ids it owns: a consecutive range [first, next) from the id it was made
// with. The menu exists as a system menu only while it is tracked; the
// objects are made, tracked and destroyed within one user action.
//
// A control opens the menu behind it through the control factory
// (CCtrCreator::CreateMenu, which builds it at once) and CMenu::OpenBelow;
// a control with a help topic shows its context menu (CContextMenu) with
// Track at the mouse.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "compat/windows.h"
#include "ui/dialogs/ctrl_base.h"

namespace sheetui {

// The base of every menu entry.
class CMenuEntry : public CCtrlBase {
 public:
  // Completes the control at once: Initialize without a tooltip,
  // CollectChanges and the display information's SyncFromModel.
  CMenuEntry(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
             uint16_t firstId);
  ~CMenuEntry() override;

  using CCtrlBase::OnCommand;

  // Nothing: menu entries are rebuilt, not refreshed. 0.
  LRESULT Refresh(CMsgInfo* message) override;

  // Builds the entry's items (nothing here).
  virtual void Update();
  // The first id after the entry's own ones.
  virtual uint16_t GetNextId();
  uint16_t GetFirstId() const { return m_firstId; }
  // Inserts every item, in order, into `menu`, each at the position of its
  // id (beyond the end: appended).
  virtual void InsertItems(HMENU menu);
  // True when `id` is one of the entry's own.
  virtual bool OnCommand(UINT id);
  // Appends an item with the next id and takes that id: `mask`, `type` and
  // `state` as given, `text` (may be null) its text, which the caller keeps
  // alive as long as the item.
  virtual void AddMenuItem(UINT mask, UINT type, UINT state, const char16_t* text);
  // MFS_DISABLED|MFS_GRAYED for the display state 6, MFS_CHECKED for 5,
  // else 0.
  virtual UINT MenuStateFromDisplayState(int32_t state);
  // Widens the first item's text with blanks so that the menu is about
  // `width` pixels wide (measured in the menu font on `window`'s device
  // context). False without items.
  virtual bool PadFirstItemText(HWND window, int width);
  // Adds the entry's items.
  virtual void BuildItems() = 0;

  // The items as they are now.
  const std::vector<std::unique_ptr<MENUITEMINFOW>>& GetItems() const { return m_items; }

 protected:
  uint16_t m_firstId;
  uint16_t m_nextId;
  std::vector<std::unique_ptr<MENUITEMINFOW>> m_items;
  std::u16string m_text;  // the padded copy of the first item's text
};

// One item per listed option of the bound feature; the current one checked.
class CMenuItems : public CMenuEntry {
 public:
  using CMenuEntry::CMenuEntry;
  using CMenuEntry::OnCommand;

  void Update() override;
  // Selects the option of the item (with the constraint engine's messages)
  // and, when it is then the selected one, runs its "*Action:".
  bool OnCommand(UINT id) override;
  void BuildItems() override;
  virtual std::u16string GetItemText(uint32_t index);
  virtual bool NeedsSeparatorAfter(uint32_t index);
  virtual uint32_t IdToPosition(UINT id);

 protected:
  std::list<std::u16string> m_texts;  // the items point into these
};

// One item that runs the bound feature's "*Action:".
class CMenuAction : public CMenuEntry {
 public:
  using CMenuEntry::CMenuEntry;
  using CMenuEntry::OnCommand;

  void Update() override;
  // Its own id: an "OpenDialog" action opens its dialog; true whatever the
  // action.
  bool OnCommand(UINT id) override;
  void BuildItems() override;
  virtual std::u16string GetItemText();
  virtual UINT GetItemState();

 protected:
  std::u16string m_itemText;
};

// The help entry of a context menu: shows the topic in the sheet's help
// file.
class CMenuActionHelp : public CMenuAction {
 public:
  CMenuActionHelp(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                  uint16_t firstId, const std::string& helpTopic);
  using CMenuAction::OnCommand;
  // Its own id: the topic, when there is one, opens in the help file; true.
  bool OnCommand(UINT id) override;

 private:
  std::string m_helpTopic;
};

// The versions entry: its text is the plain display text.
class CMenuAction_OpenVersions : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
  std::u16string LoadTitleText() override;
};

class CMenuSeparator : public CMenuEntry {
 public:
  using CMenuEntry::CMenuEntry;
  void Update() override;
  void BuildItems() override;
};

// A menu of entries: the pop-up menu behind a button, or a sub-menu.
class CMenu : public CMenuEntry {
 public:
  using CMenuEntry::CMenuEntry;
  using CMenuEntry::OnCommand;
  // Destroys the children.
  ~CMenu() override;

  // Nothing when hidden; else its own item, then its children.
  void Update() override;
  // Its own item, opening a new sub-menu of its children's items; nothing
  // without an own item.
  void InsertItems(HMENU menu) override;
  // The children in order; true at the first that claims `id`.
  bool OnCommand(UINT id) override;
  // Its own item: the title, opening the sub-menu.
  void BuildItems() override;
  // Shows the children's items at the screen point for the dialog window,
  // hands the chosen command to the children and destroys the menu. False
  // when dismissed or when no child claims the command.
  virtual bool Track(POINT point);
  // Track at `button`'s bottom left corner; a menu without a title first
  // pads the first child item to the button's width.
  virtual bool OpenBelow(HWND button);
  // The children from the layout: a menu never starts with a separator nor
  // shows two in a row.
  virtual void CreateChildren();
  virtual void DeleteChildren();
  // The text of the item through which a parent menu opens this one: the
  // bound feature's display text, else the string the item's "Name"
  // resource names; the variant for this control, access-key marks
  // removed; empty when there is neither.
  virtual std::u16string GetTitle();
  virtual const std::vector<std::unique_ptr<CMenuEntry>>& GetChildren();
  virtual void AddChild(std::unique_ptr<CMenuEntry> child);

 protected:
  std::vector<std::unique_ptr<CMenuEntry>> m_children;
  std::u16string m_title;
};

// The context menu of a control with a help topic ("MN_ContextMenu"): no
// own item; its "*MenuItem:" children bound to "Help" or "ContextHelp"
// show the topic, "OpenVersions" the versions; ids from 1.
class CContextMenu : public CMenu {
 public:
  CContextMenu(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
               const std::string& helpTopic);
  void Update() override;
  void CreateChildren() override;

 private:
  std::string m_helpTopic;
};

}  // namespace sheetui
