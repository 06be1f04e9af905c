// The push buttons of pages and dialogs.
//
//   CButton         *PushButton: bound to a feature like every control; a
//                   pseudo-feature of the model ("OK", "Cancel", "Help",
//                   "Defaults" ...) says by its "*Action:" what a click
//                   does: open a pop-up menu, a dialog or a property sheet,
//                   put settings back to their defaults. The caption is the
//                   title.
//   CButtonSummary  a button with an icon whose menu opens below another
//                   control of the page (the anchor).
//   CButton_DOT     always shows the caption suffix of action buttons.
//
// Cancel and defaults buttons take part in the deferred check of the edit
// boxes: pressing the mouse on one sets "IsDefultCancelBtnDown", so the
// edit box that loses the focus to it does not check its half-typed text
// but hands the button its ID (WM_APP+3). When the click is abandoned (the
// mouse is released outside the button) the button posts the edit box's
// EN_KILLFOCUS to the page again, and the check runs after all.
#pragma once

#include <memory>
#include <string>

#include "ui/dialogs/control_window_proc.h"
#include "ui/dialogs/ctrl_base.h"

namespace sheetui {

class CMenuEntry;

class CButton : public CCtrlBase, public IControlWindow {
 public:
  // No title suffix; `page` is the layout name of the page or dialog that
  // holds the button.
  CButton(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
          const std::string& page);
  // Puts the window's own procedure back when the button still holds it.
  ~CButton() override;

  // Refresh.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // The click: "Help" shows the page's help; otherwise by the first value
  // of the feature's "*Action:" ("OpenMenu", "OpenDialog", "DefaultAll",
  // "Default"; anything else only focuses the button), then the page's
  // refresh is posted. Nothing when "*Action:" cannot be read. 1 (0 for
  // "Help").
  LRESULT OnCommand(CMsgInfo& message) override;
  // UpdateContent when the feature changed, UpdateAppearance always, then
  // Subclass.
  void ApplyChanges(uint32_t flags, bool synced) override;
  // The control's own ID: the caption is the title.
  UINT GetTitleID() override;
  // The title with string 4 after it for buttons with an action (other than
  // "OpenVersions"), without a suffix otherwise.
  std::u16string LoadTitleText() override;
  // Nothing: captions keep their font.
  void SetTitleFont() override;
  // "OK", "Cancel", "Help" and buttons with an action keep their state for
  // a user without permission; the others as every control.
  int32_t AdjustStateForDataType(int32_t state) override;

  virtual const std::string& GetPageName();
  // The menu `name` made by the control factory, opened below
  // GetMenuAnchor when it is a menu, deleted afterwards.
  virtual void OpenMenu(const std::string& name);
  // The dialog `name` from the dialog factory (anything but a dialog opens
  // nothing), owned by the button's dialog window; an "*Action:" of three
  // values runs it as a property sheet starting at the page it names, else
  // as a dialog; both restore the settings when it is cancelled.
  virtual void OpenDialogOrSheet(const std::string& name);
  // The page's features back to their defaults (and the variant for the
  // features of the function-number exception).
  virtual void OnDefault();
  virtual void OnDefaultFuncID1646();
  // Every feature of the sheet's kind back to its default.
  virtual void OnDefaultAll();
  // The help of the page (its "*HelpTopic:"), as OnHelp shows a control's.
  virtual LRESULT ShowHelp(CMsgInfo& message);
  virtual HWND GetButtonWindow();
  // Once: the control window's procedure becomes ControlWindowProc, the
  // one it replaces is kept, the window's user data names the button.
  virtual void Subclass();
  // The subclassed window's messages (see the class note); WM_APP+3 keeps
  // the edit box's ID and goes no further (1); everything else goes on to
  // the window's own procedure.
  LRESULT WindowProc(CMsgInfo& message) override;

  UINT GetPendingEditID() const { return m_pendingEditId; }
  bool IsSubclassed() const { return m_previous != nullptr; }

 protected:
  // The menu the control factory makes for `name` (null for none).
  virtual std::unique_ptr<CMenuEntry> CreateMenu(const std::string& name);
  // The window below which the menu opens: the button's.
  virtual HWND GetMenuAnchor();
  // The button takes part in the deferred check: "Defaults", "Cancel" and
  // "DefaultAll".
  bool IsCancelOrDefaults();
  // The previous procedure back in the window (when still ours).
  void Unsubclass();

  std::string m_pageName;
  WNDPROC m_previous = nullptr;
  UINT m_pendingEditId = 0;
};

class CButtonSummary : public CButton {
 public:
  // `anchor`: the layout name of the control below which the menu opens.
  CButtonSummary(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                 const std::string& page, const std::string& anchor);

  // The icon 3045 of the layout modules becomes the button's image; then
  // Refresh.
  LRESULT InitDisplay(CMsgInfo* message) override;
  const std::string& GetAnchorName() const { return m_anchorName; }

 protected:
  // The anchor's dialog item; the button when there is none.
  HWND GetMenuAnchor() override;

 private:
  std::string m_anchorName;
};

class CButton_DOT : public CButton {
 public:
  using CButton::CButton;
  // The title with string 4 after it, always.
  std::u16string LoadTitleText() override;
};

}  // namespace sheetui
