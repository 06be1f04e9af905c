// CDspTreeTab: a tab whose settings the print system's common property-
// sheet UI shows as its standard tree page, not as a dialog of controls.
// The page is built from the "*Tree:" item below its "*Tab:" item: one
// tree item (OPTITEM) per "*Node:" of the tree, nested as in the layout,
// each a list (TVOT_COMBOBOX), a number (TVOT_UDARROW) or a push button
// (TVOT_PUSHBUTTON) by its feature's input type, a header item for a node
// without a feature, and, for a node whose first child is a "*SubNode:",
// an extension check box (or, when that feature has an "*Action:", an
// extension push button) bound to the sub-node's feature.
//
// The common UI only borrows what the page hands it: the item array, the
// option types with their parameters, the extensions and every text stay
// the page's, unchanged in place, until the page is deleted (after the
// sheet's DESTROY). Items are therefore built before Create and never added
// after it.
//
// The common UI calls the page back (PageCallback) for every item; the page
// writes the user's changes through the data manager with the constraint
// engine's consequences and messages, opens the dialogs named by
// "*Action:" attributes, restores defaults, shows HTML Help, and refreshes
// every item's flags, selection and option states from the model and the
// constraint side. On activation it prepares the model (the first page of
// the sheet), gives the tree window a context menu and help and sizes it to
// its page.
//
// The advanced tabs derive from it and create the page's own subclass
// (CreateDialogSubClass); the tab factory runs OnCreate right after it made
// the page, then Create.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "compat/compstui.h"
#include "compat/windows.h"
#include "ui/dialogs/dsp_base.h"
#include "ui/dialogs/sub_class_base.h"

namespace Kppf {
class ICstHandler;
}  // namespace Kppf

namespace sheetui {

class CContextMenu;

// Icon and string ids of the common property-sheet UI's own resources.
constexpr ULONG_PTR kTreeHeaderIcon = 64077;       // Sel of an item without an option type
constexpr ULONG_PTR kTreeOptionIcon = 64072;       // every option's icon
constexpr ULONG_PTR kTreeNotAllowedIcon = 64002;   // an option a rule does not allow
constexpr ULONG_PTR kTreePageIcon = 64062;         // the page's icon
constexpr ULONG_PTR kTreeSeparatorString = 64710;  // an extension check box's separator
// The warning icons of the layout module (an icon group each).
constexpr UINT kTreeWarningIconVista = 7018;
constexpr UINT kTreeWarningIconOlder = 7019;

// The name of the tree's context menu.
inline constexpr char kTreeContextMenuName[] = "MN_AdvancedContextMenu";

// One option type handed to the common UI, with what it points to.
struct COptTypeData {
  OPTTYPE type{};
  std::vector<OPTPARAM> params;
  // The texts the parameters point to (filled before the pointers are set
  // and never changed after).
  std::vector<std::u16string> texts;
};

// What one tree item stands for (the item's UserData), with the
// descriptions the item points to.
struct CNodeRecord {
  std::string feature;                 // empty for a header item
  std::u16string displayName;          // the item's name
  std::vector<std::string> options;    // the feature's options, in the model's order
  std::string extFeature;              // the extension's feature, empty when none
  std::u16string extDisplayName;       // its display name
  std::unique_ptr<COptTypeData> optType;
  std::unique_ptr<EXTCHKBOX> extCheckBox;
  std::unique_ptr<EXTPUSH> extPush;
};

// The subclass of the sheet's push buttons: they show the stored caption in
// place of the text the sheet gives them, widened to fit it.
class CButtonSubClass : public CSubClassBase {
 public:
  // WM_DESTROY clears the caption; WM_SETTEXT sets the caption instead of
  // the text given, when there is one; WM_WINDOWPOSCHANGING that shows the
  // window widens and heightens the new position to the caption measured in
  // the window's font (its height plus 5), clearing SWP_NOSIZE and adding
  // SWP_FRAMECHANGED, when it is smaller. Then the previous procedure.
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  // The caption's own text; the suffix is dropped.
  void SetCaption(const std::u16string& text);
  // The text that follows the caption's own (replacing the one before, so
  // it is appended once whatever the number of calls).
  void SetCaptionSuffix(const std::u16string& text);
  // The caption shown: its own text, then the suffix.
  std::u16string GetCaption() const { return m_caption + m_suffix; }

 private:
  std::u16string m_caption;
  std::u16string m_suffix;
};

// The subclass of the tree window: its context menu and its help.
class CTreeViewSubClass : public CSubClassBase {
 public:
  CTreeViewSubClass();
  ~CTreeViewSubClass() override;

  // WM_DESTROY deletes the context menu (the window's own handling follows)
  // and answers 0; WM_RBUTTONDOWN is swallowed (0); WM_HELP shows the help
  // string (HH_DISPLAY_TOPIC) when there is one, 0; WM_CONTEXTMENU tracks
  // the context menu, when there is one, at the message's screen point
  // (signed 16-bit halves of lParam), 0; anything else goes to the previous
  // procedure.
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  // Replaces the menu (the one before is deleted).
  void SetContextMenu(std::unique_ptr<CContextMenu> menu);
  CContextMenu* GetContextMenu() const { return m_menu.get(); }
  void SetHelpString(const std::u16string& text) { m_help = text; }
  const std::u16string& GetHelpString() const { return m_help; }

 private:
  std::unique_ptr<CContextMenu> m_menu;
  std::u16string m_help;
};

class CDspTreeTab : public CDspBase {
 public:
  // The page of the layout item `name` (a "*Tab:"); its constraint side is
  // the data manager's. Nothing is built until OnCreate.
  CDspTreeTab(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission);
  // Detaches and deletes the page's subclass, then frees the items with
  // everything they point to.
  ~CDspTreeTab() override;

  // Adds the page to the common sheet: a COMPROPSHEETUI (kept by the page)
  // with the items, one standard tree page titled with the tab title, the
  // page icon and the item-tree name, handed to the owner's sheet callback
  // (CPSFUNC_ADD_PCOMPROPSHEETUIW) when the owner has sheet parameters and
  // a callback. The handle the callback answers (0 without one) becomes the
  // context and is answered.
  INT_PTR Create() override;

  virtual CButtonSubClass& GetButtonSubClass();
  virtual CSubClassBase* GetDialogSubClass();
  // The common UI's callback, by reason: SEL_CHANGED, PUSHBUTTON,
  // ECB_CHANGED, EXTPUSH, APPLYNOW and OPTITEM_SETFOCUS to the handlers
  // below; SETACTIVE prepares the model for the tree window of the page
  // (InitializeModel, first time) and answers OnSetActive; any other
  // reason CPSUICB_ACTION_NONE.
  virtual LONG OnCallback(PCPSUICBPARAM param);
  // Without the owner's permission 0. With sheet parameters, CPSUI_OK is
  // reported for the page (CPSFUNC_SET_RESULT); a refusal (-1), or no
  // callback to report it to, answers CPSUICB_ACTION_NO_APPLY_EXIT. Then
  // the items are refreshed: CPSUICB_ACTION_ITEMS_APPLIED.
  virtual LONG OnApplyNow(PCPSUICBPARAM param);
  // The current item's new selection: a number item's value as decimal
  // text, a list item's option, set through the constraint engine with its
  // messages over the page. When that writes it, an "OpenDialog" action of
  // the option opens its dialog, and the items are refreshed. Then the
  // item's selection is read back. CPSUICB_ACTION_OPTIF_CHANGED when the
  // change was written or the selection corrected, else 0.
  virtual LONG OnSelChanged(PCPSUICBPARAM param);
  // The extension check box: the extension's feature becomes its option for
  // the new check ("On" or "True" checked, "Off" or "False" not; the last
  // of its options that matches). When that is set, the items are
  // refreshed: CPSUICB_ACTION_OPTIF_CHANGED; else 0.
  virtual LONG OnEcbChanged(PCPSUICBPARAM param);
  // The extension push button: its feature's "OpenDialog" action opens the
  // dialog; OK marks the sheet changed. 0.
  virtual LONG OnExtPush(PCPSUICBPARAM param);
  // A push-button item by its feature: "Help" shows the page's help topic
  // in the owner's help file (0); "Defaults" restores the defaults
  // (CPSUICB_ACTION_OPTIF_CHANGED when an item changed); any other opens
  // the dialog of its "OpenDialog" action, and OK marks the sheet changed
  // and refreshes the items (CPSUICB_ACTION_OPTIF_CHANGED when one
  // changed). Otherwise 0.
  virtual LONG OnPushButton(PCPSUICBPARAM param);
  // Makes the page's subclass once (CreateDialogSubClass); gives the tree
  // window its help and context menu (AttachTreeHelp) and sizes it to its
  // parent's client area, keeping its offsets on all sides. 1 when the
  // refresh of the items changed one, else 0.
  virtual LONG OnSetActive(PCPSUICBPARAM param);
  // A push-button item other than "OpenVersions" and "Defaults": the
  // button captions get string 4 after their own text (once; a string that
  // cannot be loaded leaves them as they are). 0.
  virtual LONG OnItemFocus(PCPSUICBPARAM param);
  // Prepares the page before Create: the tree (FindTree), the tab title
  // (the page item's "Name" string), an empty caller name, the item-tree
  // name (the tree's "Name" string), the stored settings loaded
  // (LoadSettings for the printer, kind 0, no load mark), the items
  // (BuildItems; none without a tree). True.
  virtual bool OnCreate();
  // An item per "*Node:" child of the tree, in file order (AddNodeItem),
  // then UpdateItems.
  virtual void BuildItems();
  // The option type of `feature` by its input type: TVOT_UDARROW
  // CreateRangeOptType, TVOT_COMBOBOX CreateListOptType, TVOT_PUSHBUTTON
  // CreatePushOptType; none for any other.
  virtual std::unique_ptr<COptTypeData> CreateOptType(const std::string& feature);
  // One parameter per option, in option order, each showing the option's
  // display name (its keyword when it has none); none without options.
  virtual std::unique_ptr<COptTypeData> CreateListOptType(const std::string& feature);
  // Two parameters; the second's IconID is the first value of "*MinValue:",
  // its lParam the first of "*MaxValue:" (signed decimal; 0 when
  // unreadable).
  virtual std::unique_ptr<COptTypeData> CreateRangeOptType(const std::string& feature);
  // One callback push button, calling the page's callback.
  virtual std::unique_ptr<COptTypeData> CreatePushOptType(const std::string& feature);
  // The "*Tree:" child (type code 27) of the page item: true with it as the
  // tree name; false when there is none.
  virtual bool FindTree();
  // The item of the layout item `name` and then, in file order, those of its
  // children (which take `includeAll` on), each through AddNodeItem. A child that is no "*Node:" is
  // left out unless `includeAll` (false). A node whose feature the model
  // does not know is left out with its children (true). True otherwise.
  virtual bool AddNodeItem(const std::string& name, bool includeAll);
  // The model's features that no layout item of the sheet (DOCPROP on a
  // document sheet, DEVPROP on a device sheet) places, of the sheet's
  // feature type, in the model's order.
  virtual void CollectDetailFeatures(std::list<std::string>& features);
  // The features of every item below `name`, depth first, appended.
  virtual void CollectLayoutFeatures(const std::string& name, std::list<std::string>& features);
  // One item per feature of `features`, one level below the node
  // "ND_T007_Detail", in the list's order.
  virtual void AddDetailItems(const std::list<std::string>& features);
  // Refreshes the feature states of the constraint side, then every item:
  // its state (UpdateItemState), its selection (SyncSelection), its
  // extension's check and state. True when an item changed.
  virtual bool UpdateItems();
  // Every item's feature, and its extension's, back to its first
  // "DefaultOption"; UpdateItems' answer.
  virtual bool ResetDefaults();
  // The item's flags from its feature's state (8 disabled, 9 hidden, 0
  // neither; others change nothing), its options' states for a list item,
  // and the lock flags without the owner's permission. True when it
  // changed (OPTIF_CHANGED set).
  virtual bool UpdateItemState(OPTITEM& item);
  // The extension's flags from its feature's state (8 disabled, 9 hidden, 0
  // neither): true (OPTIF_CHANGED set); false for another state or no
  // extension feature.
  virtual bool UpdateExtState(OPTITEM& item);
  // Each option's icon and flags from the constraint side's option states:
  // 4 (and 2, 3 while warnings are displayed) the warning icon, 5 the
  // not-allowed icon, 8 disabled, 9 hidden. True when the item has
  // parameters.
  virtual bool UpdateOptionStates(OPTITEM& item);
  // The layout module's warning icon (shared) as the parameter's icon
  // handle. A parameter whose icon cannot be loaded keeps its icon id.
  virtual void SetWarningIcon(OPTPARAM& param);
  virtual const std::string& GetTreeName();
  virtual void SetTreeName(const std::string& name);
  // Appends `item`, pointing to `record` (may be null: the item then owns
  // nothing). Only before Create: the common UI holds the array after it.
  virtual void AddOptItem(const OPTITEM& item, std::unique_ptr<CNodeRecord> record);
  virtual std::vector<OPTITEM>& GetOptItems();
  // The record of the layout item `name`: a feature's name, display name
  // (access-key marks removed) and options, and, when the item's first
  // child is a "*SubNode:", its feature and display name as the extension;
  // an item without a feature only its "Name" string.
  virtual std::unique_ptr<CNodeRecord> CreateNodeRecord(const std::string& name);
  // The extensions of `record`, kept by the record.
  virtual EXTCHKBOX* CreateExtCheckBox(CNodeRecord& record);
  virtual EXTPUSH* CreateExtPush(CNodeRecord& record);
  // Takes `name` as the item-tree name.
  virtual void SetOptItemName(std::u16string name);
  // Opens the dialog `name` (the dialog factory's, with the owner's
  // permission), owned by `parent`, through the command for its name,
  // which backs the settings up and restores them when it is cancelled.
  // The command's answer; 0 for a name that is no dialog.
  virtual INT_PTR OpenDialog(const std::string& name, HWND parent);
  virtual void SetConstraintSide(Kppf::ICstHandler* side);
  virtual CTreeViewSubClass& GetTreeSubClass();
  // The tree window's help string (the owner's help file, "::" and the
  // page's help topic when it has one; empty without a help file), a new
  // context menu "MN_AdvancedContextMenu" in place of the one before (when
  // the layout holds it), and the tree subclass attached.
  virtual void AttachTreeHelp(HWND tree);
  // The flags an item gets without the permission to change settings:
  // none for a state of 7 or more, for "Help" and for a push button whose
  // feature opens a dialog; OPTIF_DISABLED otherwise.
  virtual DWORD GetLockFlags(const std::string& feature, int32_t state, BYTE type);
  // The item's selection read from the model (a number's value, a list's
  // option index); OPTIF_CHANGED when it differs. True when it changed.
  virtual bool SyncSelection(OPTITEM& item);
  // Takes `subClass` as the page's subclass (the one before is deleted).
  virtual void SetDialogSubClass(std::unique_ptr<CSubClassBase> subClass);
  // Makes the page's subclass for the page window `dialog` and stores it
  // (SetDialogSubClass).
  virtual void CreateDialogSubClass(HWND dialog) = 0;

  // The function the common UI calls back: the page is the parameter's
  // UserData (0 without one); what a handler throws answers 0.
  static LONG PageCallback(PCPSUICBPARAM param);

  const std::u16string& GetTabTitle() const { return m_tabTitle; }
  const std::u16string& GetOptItemName() const { return m_optItemName; }
  Kppf::ICstHandler* GetConstraintSide() const { return m_constraintSide; }
  // The record behind `item`, null for an item without one.
  static CNodeRecord* RecordOf(const OPTITEM& item) { return reinterpret_cast<CNodeRecord*>(item.UserData); }

 protected:
  // The page item's help topic, empty when none.
  std::string GetPageHelpTopic();
  // The first value of `feature`'s "*Action:" is "OpenDialog": true with
  // the dialog's name (empty when the action names none).
  bool GetOpenDialogAction(const std::string& feature, std::string& dialog);
  // The item of the child `name` of the node being added, through
  // AddNodeItem (so a derived page sees every node), one level deeper; false
  // past the deepest level a layout may nest.
  bool AddChildNodeItem(const std::string& name, bool includeAll);
  // The record of a feature: name, display name without access-key marks,
  // options.
  std::unique_ptr<CNodeRecord> CreateFeatureRecord(const std::string& feature);
  // The string of the layout item's "Name" resource; empty when none.
  std::u16string LoadItemName(const std::string& name);
  // The owner's printer, else the data manager's.
  HANDLE Printer();

  std::vector<OPTITEM> m_items;
  std::vector<std::unique_ptr<CNodeRecord>> m_records;
  std::string m_treeName;
  std::u16string m_tabTitle;
  std::u16string m_callerName;
  std::u16string m_optItemName;
  Kppf::ICstHandler* m_constraintSide;
  CButtonSubClass m_buttonSubClass;
  CTreeViewSubClass m_treeSubClass;
  std::unique_ptr<CSubClassBase> m_dialogSubClass;
  // What Create hands the common UI, kept for as long as the page.
  COMPROPSHEETUI m_sheetUi{};
  DLGPAGE m_dlgPage{};
  // How deep below the tree the node being added lies.
  int m_nodeDepth = 0;

 private:
  bool AddNodeItemAt(const std::string& name, bool includeAll, int depth);
  void CollectLayoutFeaturesAt(const std::string& name, std::list<std::string>& features, int depth);
};

}  // namespace sheetui
