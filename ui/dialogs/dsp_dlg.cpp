/*
 * Runs a modal dialog from a template and turns its messages into method calls. Open loads the
 * template's module and blocks in DialogBoxParamW; DspDialogProc binds the window to the object
 * when WM_INITDIALOG arrives and passes messages to HandleMessage, which sends the setup to
 * OnInitDialog. OnOK and OnCancel leave the modal loop through EndDialog, whose code becomes
 * Open's answer.
 */
#include "ui/dialogs/dsp_dlg.h"

#include "compat/dialog.h"
#include "framework/platform/data_mgr.h"
#include "ui/dialogs/act_ctx.h"
#include "ui/dialogs/msg_info.h"

namespace sheetui {

namespace {

constexpr char kCurrentDisplay[] = "CurrentDisplay";

}  // namespace

CDspDlg::CDspDlg(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission)
    : CDspBasic(owner, dataMgr, name, permission) {}

INT_PTR CDspDlg::Create() { return 0; }

LRESULT CDspDlg::HandleMessage(CMsgInfo& message) {
  if (message.GetMessage() == WM_INITDIALOG) return OnInitDialog(message);
  return CDspBasic::HandleMessage(message);
}

LRESULT CDspDlg::OnInitDialog(CMsgInfo& message) {
  m_dataMgr->SetCurrentOption(kCurrentDisplay, m_name);
  SyncUnitsDefault();
  SetWindowTextW(m_window, m_title.c_str());
  CreateControls();
  // Runs after the controls exist and before InitControls, so their first display already works
  // with the recomputed constraints.
  m_dataMgr->UpdateConstraints();
  return InitControls(message);
}

LRESULT CDspDlg::OnCommand(CMsgInfo& message) {
  if (message.GetMessage() == WM_COMMAND) {
    switch (LOWORD(message.GetWParam())) {
      case IDOK: return OnOK(message);
      case IDCANCEL: return OnCancel(message);
      default: break;
    }
  }
  return CDspBasic::OnCommand(message);
}

INT_PTR CDspDlg::Open() {
  std::u16string module;
  UINT id = 0;
  HMODULE instance = nullptr;
  if (m_dataMgr->GetResource(m_name, "Resource", module, id)) {
    instance = m_dataMgr->LoadResourceModule(module, id, RT_DIALOG, 0);
  }
  if (!instance) {
    // What DialogBoxParamW answers for a template it cannot find.
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return -1;
  }
  const CActCtxScope context;
  // The procedure casts lParam back to CDspBasic*, so the pointer is converted to that type before
  // it becomes an integer; both casts must name the same class.
  return DialogBoxParamW(instance, MAKEINTRESOURCEW(id), GetParentInfo(), &DspDialogProc,
                         reinterpret_cast<LPARAM>(static_cast<CDspBasic*>(this)));
}

LRESULT CDspDlg::OnOK(CMsgInfo&) {
  if (!CanClose()) return 0;
  return EndDialog(m_window, IDOK);
}

LRESULT CDspDlg::OnCancel(CMsgInfo& message) {
  NotifyLeave(message);
  return EndDialog(m_window, IDCANCEL);
}

INT_PTR DspDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CDspBasic* dialog = nullptr;
  if (message == WM_INITDIALOG) {
    dialog = reinterpret_cast<CDspBasic*>(lParam);
    if (!dialog) return FALSE;
    // OnInitDialog uses m_window, so the window has to be attached before the message is handled.
    dialog->AttachWindow(window);
  } else {
    dialog = reinterpret_cast<CDspBasic*>(GetWindowLongPtrW(window, DWLP_USER));
    if (!dialog) return FALSE;
  }
  CMsgInfo record(message, wParam, lParam, window);
  return dialog->HandleMessage(record);
}

}  // namespace sheetui
