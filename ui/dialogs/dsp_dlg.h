// CDspDlg: a modal dialog of the user interface, a "DLG_" layout item run
// with its dialog template. Its controls are made when its window is (at
// WM_INITDIALOG); OK ends it when every control accepts its entry, Cancel
// ends it always, after every control was told it is left. Nothing here
// writes settings: the controls change the model as the user edits, and the
// code that opened the dialog (a UI command) keeps or undoes the changes by
// the dialog's answer.
//
// DspDialogProc is the dialog procedure of every such dialog: it attaches
// the window to the object that DialogBoxParamW was given, at WM_INITDIALOG,
// and hands every message, each in a record of its own, to HandleMessage.
#pragma once

#include <string>

#include "compat/windows.h"
#include "ui/dialogs/dsp_basic.h"

namespace sheetui {

class CDspDlg : public CDspBasic {
 public:
  // The dialog of the layout item `name` (see CDspBasic).
  CDspDlg(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission);

  // A dialog gets its window from Open: 0.
  INT_PTR Create() override;
  // WM_INITDIALOG to OnInitDialog; everything else as CDspBasic.
  LRESULT HandleMessage(CMsgInfo& message) override;
  // The dialog's window is there: "CurrentDisplay" becomes the dialog's
  // name, "Units" goes back to its default, the window gets the title, the
  // controls are made, the constraints recomputed, and InitControls
  // answers (0 when it gave the focus to the focus control).
  LRESULT OnInitDialog(CMsgInfo& message) override;
  // Item IDOK to OnOK, IDCANCEL to OnCancel; other items as CDspBasic.
  LRESULT OnCommand(CMsgInfo& message) override;

  // Runs the dialog modally from the template of its "Resource" (found in
  // the item's resource modules), owned by GetParentInfo, inside the
  // plug-in module's activation context: IDOK or IDCANCEL, or -1 when the
  // template cannot be found or the dialog cannot be made.
  virtual INT_PTR Open();
  // Ends the dialog with IDOK when CanClose; otherwise 0 and it stays open
  // (the refusing control says why).
  virtual LRESULT OnOK(CMsgInfo& message);
  // NotifyLeave, then ends the dialog with IDCANCEL; never refused.
  virtual LRESULT OnCancel(CMsgInfo& message);
};

// The dialog procedure of the modal dialogs: at WM_INITDIALOG the object is
// lParam (a CDspBasic, null answers FALSE) and is attached to the window
// before the message is handled; later messages go to the object in the
// window's DWLP_USER. Messages before WM_INITDIALOG, when no object is
// attached, answer FALSE (the default procedure handles them).
INT_PTR DspDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace sheetui
