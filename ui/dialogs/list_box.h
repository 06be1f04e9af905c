// The list controls bound to one feature.
//
//   CListBox   *ListBox: the feature's options (those in state 7 left out);
//              a selection is applied with the constraint engine's
//              consequences but never runs an option's action. An
//              owner-drawn list marks options that are not allowed (state
//              4) with the warning icon, and nothing else.
//   CListView  the base of the list-view controls of particular pages: it
//              answers their clicks and item changes and never reports the
//              option list as changed (their rows are their own).
#pragma once

#include <cstdint>
#include <string>

#include "ui/dialogs/ctrl_base.h"

namespace sheetui {

class CListBox : public CCtrlBase {
 public:
  // The title suffix is string 3.
  CListBox(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name);

  // Refresh.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // LBN_SELCHANGE: OnSelChange; other notifications 0.
  LRESULT OnCommand(CMsgInfo& message) override;
  // Nothing (0) unless the action is ODA_DRAWENTIRE or ODA_SELECT and the
  // item is a row; the row shows the option listed there. 1.
  LRESULT OnDrawItem(DRAWITEMSTRUCT* item) override;
  // Selects the selected option's list position; then UpdateState.
  void UpdateAppearance() override;
  // UpdateContent when the feature changed; the list refilled when the
  // feature or the option states changed (with the rows' heights of an
  // owner-drawn list); UpdateAppearance when anything changed or the
  // model's value was synced.
  void ApplyChanges(uint32_t flags, bool synced) override;

  // The selected list position applied with the constraint engine; the
  // page's refresh is posted. 1.
  virtual LRESULT OnSelChange(CMsgInfo& message);
  // As the combo box's.
  virtual COLORREF SetItemTextColor(DRAWITEMSTRUCT* item);
  virtual COLORREF FillItemBackground(DRAWITEMSTRUCT* item);
  // The warning icon (32515, small, loaded once) at the row's left + 1 for
  // an option in state 4 only.
  virtual void DrawStateIcon(DRAWITEMSTRUCT* item);
  // The option's text from the small icon's width + 1 to the row's right
  // edge, one line centred, on a transparent background.
  virtual void DrawItemText(DRAWITEMSTRUCT* item);
  // The heights of the selection and the rows: MulDiv(text height - 3,
  // LOGPIXELSY, 96) of `dc`.
  virtual void SetupItemHeights(HDC dc);

 protected:
  uint32_t OptionOfRow(const DRAWITEMSTRUCT* item);

  HICON m_warningIcon = nullptr;
};

// Shows the vertical scroll bar of `list` exactly while its client area
// holds fewer rows than it has (GetListBoxInfo; nothing for a list without
// rows). `rowHeight`, 0 at first, becomes MulDiv(tmHeight - 3, LOGPIXELSY,
// 96) of the list's device context and is kept. The list is repainted when
// the bar was set.
void ShowScrollBarForRows(HWND list, int& rowHeight);

class CListView : public CCtrlBase {
 public:
  CListView(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
            UINT stringId = 0);

  // Refresh.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // 1: handled.
  LRESULT OnClick(CMsgInfo& message) override;
  LRESULT OnDoubleClick(CMsgInfo& message) override;
  LRESULT OnItemChanged(CMsgInfo& message) override;
  // kChangedFeature when the feature was bound anew, kChangedState when the
  // display state changed; the option states are brought up to date but
  // never reported.
  uint32_t CollectChanges() override;
};

}  // namespace sheetui
