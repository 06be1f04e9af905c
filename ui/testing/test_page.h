// Test support: a page of the dialog framework shown as the sheets show
// theirs, through the stand-in's dialog manager. Its window is a modeless
// dialog made from the layout item's dialog template (the "Resource" of the
// item, found through the data manager's resource modules), owned by the
// test. The dialogs' procedure (DspDialogProc) attaches the window at
// WM_INITDIALOG and hands every message, each in a record of its own, to
// HandleMessage: at WM_INITDIALOG the page makes its controls (unless the
// test adds its own), recomputes the constraints and shows them; WM_APP+2
// runs the queued commands.
#pragma once

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "compat/dialog.h"
#include "compat/resource.h"
#include "framework/platform/data_mgr.h"
#include "ui/controls/ctr_creator.h"
#include "ui/dialogs/ctrl_base.h"
#include "ui/dialogs/dsp_basic.h"
#include "ui/dialogs/dsp_dlg.h"
#include "ui/dialogs/msg_info.h"

namespace sheetui::testing {

class TestPage : public CDspBasic {
 public:
  // `createControls` false: the page makes no control of its own (the test
  // adds them with AddControl before or after Open).
  // `skipped`: layout items the page makes no control for (the test's own
  // probes stand in their windows).
  TestPage(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool createControls = true,
           std::vector<std::string> skipped = {})
      : CDspBasic(owner, dataMgr, name, true), createControls_(createControls), skipped_(std::move(skipped)) {}

  INT_PTR Create() override { return 0; }

  // Makes the page's window as a child of `parent`; null when the template
  // cannot be found or the dialog is refused.
  HWND Open(HWND parent) {
    std::u16string module;
    UINT id = 0;
    if (!m_dataMgr->GetResource(m_name, "Resource", module, id)) return nullptr;
    HMODULE instance = m_dataMgr->LoadResourceModule(module, id, RT_DIALOG, 0);
    if (!instance) return nullptr;
    return CreateDialogParamW(instance, MAKEINTRESOURCEW(id), parent, &DspDialogProc,
                              reinterpret_cast<LPARAM>(static_cast<CDspBasic*>(this)));
  }

  LRESULT OnInitDialog(CMsgInfo& message) override {
    ++initDialogs;
    if (createControls_ && skipped_.empty()) CreateControls();
    if (createControls_ && !skipped_.empty()) CreateControlsExceptSkipped();
    m_dataMgr->UpdateConstraints();
    initControlsAnswer = InitControls(message);
    return initControlsAnswer;
  }

  // The page's tooltip window.
  HWND ToolTipWindow() const { return m_toolTip.GetToolTipWindow(); }

  // WM_INITDIALOG to OnInitDialog and WM_APP+2 to RunCommands (TRUE);
  // everything else as every page.
  LRESULT HandleMessage(CMsgInfo& message) override {
    switch (message.GetMessage()) {
      case WM_INITDIALOG: return OnInitDialog(message);
      case kMsgRunCommands: RunCommands(); return TRUE;
      default: return CDspBasic::HandleMessage(message);
    }
  }

  int initDialogs = 0;
  LRESULT initControlsAnswer = -1;

 private:
  // CreateControls without the skipped items.
  void CreateControlsExceptSkipped() {
    std::list<std::string> names;
    m_dataMgr->EnumLayout(m_name, names, false);
    CCtrCreator creator(m_owner, m_dataMgr);
    for (const std::string& name : names) {
      if (std::find(skipped_.begin(), skipped_.end(), name) != skipped_.end()) continue;
      AddControl(creator.CreateControl(name, m_window, m_name, m_userData));
    }
  }

  bool createControls_;
  std::vector<std::string> skipped_;
};

}  // namespace sheetui::testing
