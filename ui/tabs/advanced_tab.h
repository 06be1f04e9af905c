// The Advanced tab (TAB_T007_Advanced): the tree page of the document
// properties. Besides what every tree page does (CDspTreeTab), it
//   - hides the items the tab must not show (CCstHandler_Hubline in front
//     of the data manager's constraint side);
//   - shows the node ND_T007_DocumentOption as a header item over its
//     children, and under ND_T007_Detail every feature the sheet's layout
//     places nowhere;
//   - shows the copies counter with its unit text (string 8235);
//   - opens the offset-stacking dialogs (DLG_D043_SpecifyPage,
//     DLG_D044_SpecifyCollate) after their option was chosen, and puts the
//     option back when one is cancelled; sets "InputBin" to "Auto" when an
//     application's document asks for its own paper source;
//   - labels the sheet's push button of a push-button item;
//   - adds Versions, Defaults and Help buttons below the tree and the page's
//     context menu (CAdvancedTabSubClass).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "framework/constraints/cst_handler_override.h"
#include "ui/dialogs/button.h"
#include "ui/dialogs/dsp_tree_tab.h"

namespace sheetui {

// The Advanced tab's constraint side: the wrapped side's answers, except
// that "RESDLL" and "PageRegion", and "UseDocumentMonitor" without the
// document-monitor library, are hidden (state 9).
class CCstHandler_Hubline : public Kppf::CCstHandler_Override {
 public:
  // `main` is borrowed and outlives the handler; `documentMonitor`: the
  // document-monitor library could be started.
  CCstHandler_Hubline(Kppf::ICstHandler* main, bool documentMonitor);
  int32_t GetFeatureState(const std::string& feature) override;
  bool HasDocumentMonitor() const { return m_documentMonitor; }

 private:
  bool m_documentMonitor;
};

// One of the buttons the Advanced tab adds below its tree: a push button of
// the page that the subclass created, bound to its layout item; its window
// and its title window are the button, its control and title ids its id.
class CButton_Advanced : public CButton {
 public:
  CButton_Advanced(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND page, const std::string& name,
                   const std::string& pageName, HWND button, UINT id);
  HWND GetWindow() override { return m_button; }
  HWND GetTitleWindow() override { return m_button; }
  UINT GetControlID() override { return m_id; }
  UINT GetTitleID() override { return m_id; }
  HWND GetButtonWindow() override { return m_button; }
  bool IsControlWindow(HWND window) override { return window && window == m_button; }

 private:
  HWND m_button;
  UINT m_id;
};

// The subclass of a tree page's window; it holds the tab's layout name.
class CTreeTabSubClass : public CSubClassBase {
 public:
  explicit CTreeTabSubClass(std::string layoutName) : m_layoutName(std::move(layoutName)) {}
  const std::string& GetLayoutName() const { return m_layoutName; }
  // True when `window` is one of the subclass's own windows, which the
  // page's push-button labelling leaves alone.
  virtual bool IsOwnWindow(HWND window) const = 0;

 private:
  std::string m_layoutName;
};

// The Advanced tab's page subclass: its three buttons and its context menu.
class CAdvancedTabSubClass : public CTreeTabSubClass {
 public:
  // Neither `owner` nor `dataMgr` is owned.
  CAdvancedTabSubClass(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& layoutName, HWND page);
  // Deletes every button object and destroys its window.
  ~CAdvancedTabSubClass() override;

  // WM_CONTEXTMENU: on one of the buttons, the button's own context menu;
  // anywhere else the menu "MN_AdvancedContextMenu" with the tab's help
  // topic at the message's point (signed 16-bit halves; (-1, -1) from the
  // keyboard), 1. WM_COMMAND from a button: its command; after Defaults the
  // page is told PSN_SETACTIVE so that the sheet reloads every item.
  // Everything else: the page's previous procedure.
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  bool IsOwnWindow(HWND window) const override { return m_buttons.count(window) != 0; }

  // Creates the Versions, Defaults and Help buttons below the tree (their
  // places: PlaceAdvancedTabButtons), initialises and refreshes them;
  // Defaults is disabled when the user may not change settings.
  void CreateButtons();
  // A visible push button `name` on the page at (x, y) pixels, `width` x
  // `height`, with the page's font and `id`; null when the window or the
  // control cannot be made.
  CButton_Advanced* CreateButton(const std::string& name, int x, int y, int width, int height, UINT id);
  // The form of `text` for the layout item `name` (the title variant a
  // control of that name shows).
  std::u16string BuildButtonText(const std::string& name, const std::u16string& text) const;

  const std::map<HWND, std::unique_ptr<CButton_Advanced>>& GetButtons() const { return m_buttons; }
  HWND GetPage() const { return m_page; }

 private:
  Kppf::CSystemUIInfo* m_owner;
  Kppf::IDataMgr* m_dataMgr;
  HWND m_page;
  std::map<HWND, std::unique_ptr<CButton_Advanced>> m_buttons;
};

class CDspAdvanced : public CDspTreeTab {
 public:
  using CDspTreeTab::CDspTreeTab;
  ~CDspAdvanced() override;

  // The base handling (the option written, its dialog opened), then:
  // "OffsetStacking" opens its option's dialog and, when that is
  // cancelled, puts the option chosen before back; "PaperTraySelectionMethod"
  // (not under "PS") sets "InputBin" to "Auto" for an application's document
  // that takes its paper source from the form and the application. Always
  // CPSUICB_ACTION_REINIT_ITEMS.
  LONG OnSelChanged(PCPSUICBPARAM param) override;
  // "OffsetStacking": its option's dialog; OK marks the sheet changed. 0.
  // Any other item: the base handling.
  LONG OnExtPush(PCPSUICBPARAM param) override;
  // The tree set up (help, context menu) and sized to leave room for the
  // button row; the page subclass made once; the items re-read (false
  // answers 0); a selected tree item selected again after activation.
  LONG OnSetActive(PCPSUICBPARAM param) override;
  // The label of the sheet's push button: "ActSetup"'s display name for
  // the setup items, the item's own text for any other push-button item;
  // the page's push buttons (not the subclass's own) take the label. Then
  // the base handling, except for "Help".
  LONG OnItemFocus(PCPSUICBPARAM param) override;
  // The item filter becomes the tree's constraint side, the copies unit is
  // loaded, then the base creation step. True.
  bool OnCreate() override;
  // The base number type; "Copies" shows the copies unit after its value.
  std::unique_ptr<COptTypeData> CreateRangeOptType(const std::string& feature) override;
  // ND_T007_DocumentOption: a header item (icon 64066) and its children;
  // any other node the base's; after ND_T007_Detail the features that the
  // layout places nowhere.
  bool AddNodeItem(const std::string& name, bool includeAll) override;
  // A CAdvancedTabSubClass over the page, with its buttons.
  void CreateDialogSubClass(HWND dialog) override;

  const std::u16string& GetCopiesUnit() const { return m_copiesUnit; }
  CCstHandler_Hubline* GetItemFilter() const { return m_filter.get(); }

 private:
  // The dialog of OffsetStacking's current option (D043 or D044): the
  // dialog's answer; 0 for another option or a dialog that was not made.
  INT_PTR OpenOffsetDialog(HWND page);

  std::u16string m_copiesUnit;
  std::unique_ptr<CCstHandler_Hubline> m_filter;
};

// The label the sheet's push button shows for the push-button item of
// `feature` whose own text is `itemText`: the display name of "ActSetup"
// when `setup`.
std::u16string PushButtonLabel(Kppf::IDataMgr& dataMgr, bool setup, const std::u16string& itemText);
// Gives every "Button" child of `page` that is not one of `subClass`'s own
// windows (all of them without a subclass) the button subclass.
void AttachButtonLabels(HWND page, CButtonSubClass& buttons, const CTreeTabSubClass* subClass);

}  // namespace sheetui
