// Test support: a page of the dialog framework shown as the sheets show
// theirs, through the stand-in's dialog manager. Its window is a modeless
// dialog made from the layout item's dialog template (the "Resource" of the
// item, found through the data manager's resource modules), owned by the
// test; the dialog procedure attaches the window at WM_INITDIALOG, makes
// the controls (unless the test adds its own), recomputes the constraints
// and shows them, and hands every other message, each in a record of its
// own, to HandleMessage; WM_APP+2 runs the queued commands.
#pragma once

#include <string>

#include "compat/dialog.h"
#include "compat/resource.h"
#include "framework/platform/data_mgr.h"
#include "ui/dialogs/dsp_basic.h"
#include "ui/dialogs/msg_info.h"

namespace sheetui::testing {

class TestPage : public CDspBasic {
 public:
  // `createControls` false: the page makes no control of its own (the test
  // adds them with AddControl before or after Open).
  TestPage(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool createControls = true)
      : CDspBasic(owner, dataMgr, name, true), createControls_(createControls) {}

  INT_PTR Create() override { return 0; }

  // Makes the page's window as a child of `parent`; null when the template
  // cannot be found or the dialog is refused.
  HWND Open(HWND parent) {
    std::u16string module;
    UINT id = 0;
    if (!m_dataMgr->GetResource(m_name, "Resource", module, id)) return nullptr;
    HMODULE instance = m_dataMgr->LoadResourceModule(module, id, RT_DIALOG, 0);
    if (!instance) return nullptr;
    return CreateDialogParamW(instance, MAKEINTRESOURCEW(id), parent, &Proc, reinterpret_cast<LPARAM>(this));
  }

  LRESULT OnInitDialog(CMsgInfo& message) override {
    ++initDialogs;
    if (createControls_) CreateControls();
    m_dataMgr->UpdateConstraints();
    initControlsAnswer = InitControls(message);
    return initControlsAnswer;
  }

  // The page's tooltip window.
  HWND ToolTipWindow() const { return m_toolTip.GetToolTipWindow(); }

  int initDialogs = 0;
  LRESULT initControlsAnswer = -1;

 private:
  static INT_PTR Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TestPage* page = nullptr;
    if (message == WM_INITDIALOG) {
      page = reinterpret_cast<TestPage*>(lParam);
      if (!page) return FALSE;
      page->AttachWindow(window);
    } else {
      page = reinterpret_cast<TestPage*>(GetWindowLongPtrW(window, DWLP_USER));
      if (!page) return FALSE;
    }
    CMsgInfo record(message, wParam, lParam, window);
    switch (message) {
      case WM_INITDIALOG: return page->OnInitDialog(record);
      case kMsgRunCommands: page->RunCommands(); return TRUE;
      case WM_NCDESTROY: SetWindowLongPtrW(window, DWLP_USER, 0); return FALSE;
      default: return page->HandleMessage(record);
    }
  }

  bool createControls_;
};

}  // namespace sheetui::testing
