// CHotKeyEvent: the filter through which the edit fields that check their
// input pass their key messages before the field handles them. It notes
// the help key and the Alt+D (defaults or cancel) access key in model
// variables that the page and the controls read, and keeps the focus in a
// field that cannot be left when the user presses the access key of
// another control of the page.
//
// Made on the stack for one message; owns nothing.
#pragma once

#include "compat/windows.h"

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

class CCtrlBase;
class CMsgInfo;

class CHotKeyEvent {
 public:
  CHotKeyEvent(CMsgInfo& message, Kppf::IDataMgr* dataMgr, CCtrlBase* control, HWND edit, HWND dialog)
      : m_message(message), m_dataMgr(dataMgr), m_control(control), m_edit(edit), m_dialog(dialog) {}
  CHotKeyEvent(const CHotKeyEvent&) = delete;
  CHotKeyEvent& operator=(const CHotKeyEvent&) = delete;
  virtual ~CHotKeyEvent() = default;

  // 1 when the message was handled here (the field does not get it), else
  // 0:
  //   F1 down           "IsHelpHotKeyDown" "True"; when the field may be
  //                     left the control's help follows;
  //   Alt+D down / up   "IsDefultCancelBtnDown" "True" / "False";
  //   Alt+H down        "IsHelpHotKeyDown" "True" when the field may not
  //                     be left;
  //   Alt+digit/letter  the page collects its access keys (WM_APP+4) into
  //                     "HotKeyTable"; when the key is one of them and the
  //                     field may not be left, the focus goes back to it.
  virtual LRESULT Process();

 protected:
  // Whether the pressed key is one of the page's access keys.
  bool IsPageAccessKey(WPARAM key);

  CMsgInfo& m_message;
  Kppf::IDataMgr* m_dataMgr;
  CCtrlBase* m_control;
  HWND m_edit;
  HWND m_dialog;
};

// For fields whose Alt+D must not leave them: while the field cannot be
// left, Alt+D keeps the focus in it (1). Everything else as the base.
class CHotKeyEvent_DeleteAction : public CHotKeyEvent {
 public:
  using CHotKeyEvent::CHotKeyEvent;
  LRESULT Process() override;
};

}  // namespace sheetui
