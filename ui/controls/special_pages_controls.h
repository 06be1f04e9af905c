// Feature controls of the special pages' tab and dialogs.
//
//   CButton_SPSelectPaper  the select-paper buttons of the covers, inserts
//                          and exceptions dialogs: a summary button, built
//                          with the page it names and the summary box of
//                          the special page's paper whose text it mirrors;
//                          nothing of its own beyond that.
//
// The special-pages tab and dialog: a list of the job's covers, inserts
// and exceptions, and the buttons and pictures beside it that change them.
// None of them holds element data: they work on the job's list model, the
// key-0 model of the process-wide registry (sp_display_info_registry.h),
// and follow it at every refresh.
//
//   CListView_SP_Summary     the report list: one row per element (pages,
//                            kind and settings texts), the row selection
//                            mirrored into the elements, a double click
//                            that edits the selection, a row's summary as
//                            its tooltip
//   CButton_SP_Edit          opens the Add dialog of the selection's kind
//                            to edit the selected elements
//   CButton_SP_Delete        asks, then deletes the selected elements
//   CButton_SP_DeleteAll     asks, then deletes every element
//   CButton_SP_Move          moves the selection one place towards the
//                            head (direction 0) or the tail (1), showing an
//                            arrow picture that greys out when it cannot
//   CButton_SP_Undo          takes the last change back
//   CButton_SP_AddCovers, CButton_SP_AddInserts, CButton_SP_AddExceptions
//                            open their Add dialog ("*Action:" OpenDialog)
//   CButton_SP_Help          the help button, which takes the focus once
//                            after an undo
//   CActionBitmap_Covers, CActionBitmap_Inserts, CActionBitmap_Exceptions
//                            the pictures that open the Add dialogs
//
// Every change the buttons make sets the model's last-operation code (what
// Undo takes back), writes the list back as "SpecialPagesSummary" and
// posts the page's refresh; an Add or Edit dialog learns from the model's
// dialog context whether it adds (1 to 3) or edits (4), and the context is
// 0 again whenever the dialog is gone.
#pragma once

#include <cstdint>
#include <string>

#include "ui/dialogs/bitmap_ctrl.h"
#include "ui/dialogs/button.h"
#include "ui/dialogs/control_window_proc.h"
#include "ui/dialogs/list_box.h"

namespace sheetui {

class CSP_ListViewDisplayInfo;

class CButton_SPSelectPaper : public CButtonSummary {
 public:
  using CButtonSummary::CButtonSummary;
};

// The list model of the job's special pages (key 0 of the registry).
CSP_ListViewDisplayInfo* JobSpecialPages();

// Writes the job's list into "SpecialPagesSummary" (BuildSummary, then
// IDataMgr::SetStoredOption); the store's answer.
HRESULT WriteSpecialPagesSummary(Kppf::IDataMgr* dataMgr, CSP_ListViewDisplayInfo* model);

// What a special-pages dialog is opened over.
struct SpecialPageDialogContext {
  Kppf::CSystemUIInfo* owner = nullptr;
  Kppf::IDataMgr* dataMgr = nullptr;
  HWND parent = nullptr;  // the window the dialog belongs to
};

// Opens the dialog `name` modally: made by the dialog factory with the
// owner's permission (0 for an empty name, and for anything the factory
// makes that is no modal dialog), owned by the context's parent window,
// run through CUICmd_OpenDlg (the settings are backed up and restored when
// it is cancelled) and deleted afterwards. The dialog's end code (IDOK 1,
// IDCANCEL 2; 0 when nothing was opened).
INT_PTR OpenSpecialPageDialog(const SpecialPageDialogContext& context, const std::string& name);

// How an Add or Edit dialog's OK is kept in the last-operation code.
enum class SPDialogOk {
  kAlways,          // OK sets the code
  kWhenListChanged  // OK sets it only when the dialog changed the list
};

// The shape every opening of an Add or Edit dialog shares: the model's
// dialog context becomes `context` while the dialog `name` runs; OK sets
// the last-operation code `okOperation` (as `when` says), any other end
// puts back the code the model had before; the context is 0 afterwards,
// whatever the dialog did. The dialog's end code. Nothing without a model
// (0).
INT_PTR OpenSpecialPageDialogFor(const SpecialPageDialogContext& dialog, CSP_ListViewDisplayInfo* model,
                                 const std::string& name, int32_t context, int32_t okOperation, SPDialogOk when);

// The Add dialog that edits a selection of `kind` (GetSelectionKind): the
// covers', the inserts' or the exceptions'; empty for no selection or
// mixed kinds.
std::string SpecialPageEditDialog(int32_t kind);

// ---------------------------------------------------------------- the list

class CListView_SP_Summary : public CListView, public IControlWindow {
 public:
  // Title suffix 3. With a control window: report view with grid lines and
  // full-row selection, and the three columns (pages, kind, settings:
  // strings 54432 to 54434, left-aligned, 90 pixels; the last then as wide
  // as its title).
  CListView_SP_Summary(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name);
  // The window's own procedure back (when the list still holds it), then
  // the job's list model emptied (Reset): the next special-pages page
  // reads it from the stored summary again.
  ~CListView_SP_Summary() override;

  // The rows follow the model (see the class note in the source): built at
  // the first refresh, rebuilt
  // when the model changed (rewritten in place after a move, so the focused
  // row stays, when it has a row for each element) or the list came back
  // from disabled; otherwise the
  // selection goes from the rows to the elements after a navigation key,
  // from the elements to the rows else. Disabled (6): no rows. A list with
  // rows is a tab stop, and its row 0 is focused (not selected) when no row
  // is selected. The change flags.
  LRESULT Refresh(CMsgInfo* message) override;
  // 1, and no text for the page's tooltip: the list answers its own tips.
  LRESULT OnGetToolTipText(CMsgInfo& message) override;
  // NM_CLICK: each row's selection into its element, the covers paired,
  // a refresh posted. 1.
  LRESULT OnClick(CMsgInfo& message) override;
  // NM_DBLCLK: the Add dialog of the selection's kind, to edit it; nothing
  // for no selection or mixed kinds. 1.
  LRESULT OnDoubleClick(CMsgInfo& message) override;
  // LVN_KEYDOWN of space, page up and down, end, home, up and down (not
  // left or right) in a list with elements: the next refresh reads the
  // selection from the rows; a refresh is posted. 1.
  LRESULT OnKeyDown(CMsgInfo& message) override;

  // The subclassed list window: TTN_GETDISPINFOW answered with the summary
  // of the row under the mouse (1 and no text when there is none, 0 with
  // the text); everything else to CallOriginalProc.
  LRESULT WindowProc(CMsgInfo& message) override;
  // Once, when the list has a window: ControlWindowProc becomes its
  // procedure, the one it replaces is kept.
  virtual void Subclass();
  // The message to the kept procedure; E_FAIL when none is kept.
  virtual LRESULT CallOriginalProc(CMsgInfo& message);

  // Every row deleted, then one row per element in order: the pages text,
  // the kind and settings texts as its sub-items 1 and 2, selected exactly
  // when the element is.
  virtual void FillRows();
  // Only when there are as many rows as elements: each row's three texts
  // and selection rewritten in place.
  virtual void UpdateRows();
  // Only when there are as many rows as elements: the settings text and
  // selection of the rows of elements on tab stock ("Tab1" to "Tab4",
  // "Tab1Exception", "Tab2Exception"), whose text names the number in
  // sequence.
  virtual void UpdateTabRows();
  // Row `row`'s summary: the pages column's title, a blank, the pages
  // text, ";  ", the kind text, ";  ", the settings text; empty for a row
  // that has no element.
  virtual std::u16string GetRowSummary(int row);
  // Edits the selection in the dialog `name` (context 4); OK sets the last
  // operation 4 even when nothing changed, any other end keeps it.
  virtual void OpenEditDialog(const std::string& name);

  bool IsSubclassed() const { return m_previous != nullptr; }
  bool IsKeyboardSelectionPending() const { return m_keyboardSelection; }
  const std::u16string& GetToolTipText() const { return m_toolTipText; }

 private:
  void Unsubclass();
  int RowCount();
  void SetRowText(int row, int subItem, const std::u16string& text);
  void SetRowSelection(int row, int32_t selection);
  void DeleteRows();
  // The tooltip's answer for the row under the mouse.
  LRESULT AnswerToolTip(NMTTDISPINFOW* info);

  WNDPROC m_previous = nullptr;
  std::u16string m_toolTipText;
  bool m_keyboardSelection = false;
  int32_t m_previousState = 0;
  // False until this list's rows were first built from the model: a list
  // opened while the model is unchanged since another list showed it (the
  // special-pages dialog over the tab's list) fills its rows all the same.
  bool m_rowsBuilt = false;
};

// ---------------------------------------------------------------- the buttons

// Enabled while the selection is of one kind; a click edits it in the Add
// dialog of that kind (context 4): OK sets the last operation 4 only when
// the dialog changed the list. No refresh of its own.
class CButton_SP_Edit : public CButton_DOT {
 public:
  using CButton_DOT::CButton_DOT;
  void UpdateState() override;
  LRESULT OnCommand(CMsgInfo& message) override;
  void OpenDialogOrSheet(const std::string& name) override;
};

// Enabled while something is selected. A click asks (message 94, strings
// 4057 and 4058); on Yes the selection is deleted (last operation 5), the
// list written back, the button keeps the focus while elements remain,
// and a refresh is posted. No: nothing changes, no refresh. 1.
class CButton_SP_Delete : public CButton {
 public:
  using CButton::CButton;
  void UpdateState() override;
  LRESULT OnCommand(CMsgInfo& message) override;
};

// Enabled while the list is not empty; as Delete with strings 4059 and
// 4060, every element deleted (last operation 6), the focus left alone.
class CButton_SP_DeleteAll : public CButton {
 public:
  using CButton::CButton;
  void UpdateState() override;
  LRESULT OnCommand(CMsgInfo& message) override;
};

// Enabled while Undo can take the last change back; a click undoes it
// (last operation 7), writes the list back and posts a refresh (0). It
// takes the focus from the Delete or Delete-all button that has just
// emptied the list and so become disabled.
class CButton_SP_Undo : public CButton {
 public:
  using CButton::CButton;
  void UpdateState() override;
  LRESULT OnCommand(CMsgInfo& message) override;
};

// Its "*Action:" opens "DLG_D035_AddCovers" (context 1): OK sets the last
// operation 1 only when the dialog changed the list, so an OK without a
// change leaves the previous change to undo.
class CButton_SP_AddCovers : public CButton {
 public:
  using CButton::CButton;
  void OpenDialogOrSheet(const std::string& name) override;
};

// Enabled below 250 inserts; opens "DLG_D036_AddInserts" (context 2), OK
// sets the last operation 2.
class CButton_SP_AddInserts : public CButton {
 public:
  using CButton::CButton;
  void UpdateState() override;
  void OpenDialogOrSheet(const std::string& name) override;
};

// Enabled below 250 exceptions; opens "DLG_D037_AddExceptions" (context
// 3), OK sets the last operation 3.
class CButton_SP_AddExceptions : public CButton {
 public:
  using CButton::CButton;
  void UpdateState() override;
  void OpenDialogOrSheet(const std::string& name) override;
};

// Keeps whatever state it has; after an undo (last operation 7) it takes
// the keyboard focus once, as the Undo button that had it is disabled.
class CButton_SP_Help : public CButton {
 public:
  using CButton::CButton;
  void UpdateState() override;
  bool HasTakenFocus() const { return m_focusTaken; }

 private:
  bool m_focusTaken = false;
};

// A page-order button: direction 0 moves the selection towards the head of
// the list, 1 towards its tail. Its feature's "*Bitmap:" (module and
// picture) is the arrow it shows while it can move; otherwise it shows the
// inactive arrow 54448 (direction 0) or 54449 (1) of the same module, and
// is disabled. The picture is drawn centred over the button after each of
// its paints, magenta transparent.
//
// The move-focus flag is one for the process: a move that leaves the
// focused button unable to move on sets it, and the next button that can
// move takes the focus and clears it.
class CButton_SP_Move : public CButton {
 public:
  static constexpr uint32_t kInactiveUpPicture = 54448;
  static constexpr uint32_t kInactiveDownPicture = 54449;

  CButton_SP_Move(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                  const std::string& page, int32_t direction);
  // The window's own procedure back first, while the button is whole.
  ~CButton_SP_Move() override;

  // The change flags and the model's value applied, the window subclassed
  // once; redrawn when either changed. 0.
  LRESULT Refresh(CMsgInfo* message) override;
  // State and picture (see the class note); nothing without a "*Bitmap:".
  void UpdateState() override;
  // Nothing (0) when it cannot move; otherwise the move (last operation 8)
  // with the list written back, the move-focus flag set when the focused
  // button can move no further, a refresh posted. 0.
  LRESULT OnCommand(CMsgInfo& message) override;
  // Every message to the window's own procedure (E_FAIL without one);
  // after WM_PAINT, OnPaint.
  LRESULT WindowProc(CMsgInfo& message) override;

  virtual LRESULT CallOriginalProc(CMsgInfo& message);
  // UpdateState again when the feature, or else its current option, has a
  // "*Bitmap:".
  virtual void OnPaint();
  // The button's area of the dialog window invalidated, erased and drawn
  // again with its children and frame.
  virtual bool Redraw();
  virtual bool NeedsRedraw(uint32_t flags, bool synced);
  // The button's rectangle in the dialog window's client coordinates.
  virtual RECT GetRectInParent();
  // CanMoveUp for direction 0, CanMoveDown for 1, false otherwise.
  virtual bool CanMove();
  // MoveUp or MoveDown: whether it moved.
  virtual bool DoMove();

  int32_t GetDirection() const { return m_direction; }
  // The picture it drew last (0 before the first).
  uint32_t GetShownPicture() const { return m_shownPicture; }

  static bool IsMoveFocusPending();
  static void SetMoveFocusPending(bool pending);

 private:
  // Draws the picture `number` of the module list `module` centred in the
  // client area, magenta transparent: false when it cannot be loaded.
  bool DrawPicture(const std::u16string& module, uint32_t number);

  int32_t m_direction;
  uint32_t m_shownPicture = 0;
};

// ---------------------------------------------------------------- the pictures

// Reacts to every click: its "*Action:" opens the covers' Add dialog (the
// context and last operation are left as they are). OnOpenDialog is the
// Add covers button's opening, for callers that want that.
class CActionBitmap_Covers : public CActionBitmap {
 public:
  using CActionBitmap::CActionBitmap;
  virtual void OnOpenDialog(const std::string& name);
};

// Reacts to clicks, with the hand cursor, only below 250 inserts.
class CActionBitmap_Inserts : public CActionBitmap {
 public:
  using CActionBitmap::CActionBitmap;
  LRESULT SetHandCursor() override;
  LRESULT OnClick(CMsgInfo& message) override;
  virtual void OnOpenDialog(const std::string& name);
};

// Reacts to clicks, with the hand cursor, only below 250 exceptions.
class CActionBitmap_Exceptions : public CActionBitmap {
 public:
  using CActionBitmap::CActionBitmap;
  LRESULT SetHandCursor() override;
  LRESULT OnClick(CMsgInfo& message) override;
  virtual void OnOpenDialog(const std::string& name);
};

}  // namespace sheetui
