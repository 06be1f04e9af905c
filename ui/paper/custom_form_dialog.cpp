/*
 * Carries what the user settled on in the custom-size dialog over to the job. OnInitDialog
 * prepares the model before the base class initialises the dialog; OnOK passes its checks in
 * order, and the first that fails returns 0 without EndDialog, so the dialog stays open. The
 * selection and the sizes are read from options of the data manager, not from the controls.
 */
#include "ui/paper/custom_form_dialog.h"

#include <vector>

#include "framework/constraints/cst_messages.h"
#include "framework/model/forms_database.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/system_ui_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/paper/custom_form_rules.h"
#include "ui/paper/custom_form_store.h"
#include "ui/paper/poster_check.h"

namespace sheetui {
namespace {

constexpr char kPaperSize[] = "PaperSize";
constexpr char kSpecifySize[] = "SpecifySize";
// The paper sizes that OK may choose among.
constexpr DWORD kSelectablePapers = 28;

}  // namespace

bool ApplyCustomFormSize(Kppf::IDataMgr* dataMgr, HWND dialog) {
  std::string key;
  if (dataMgr->GetCurrentOption("CustomFormListView", key) != S_OK) return false;
  Kppf::ICstHandler* side = dataMgr->GetConstraintSide();
  if (key != "None") {
    std::vector<std::string> papers;
    dataMgr->EnumOptions(kPaperSize, papers, kSelectablePapers);
    // The key is applied only when it is among the listed papers. With A4 and KPC_3 listed, KPC_9
    // matches nothing: the paper stays, and the steps below still run.
    for (const std::string& paper : papers) {
      if (paper == key) dataMgr->ExecuteConstraintActionWithMessages(kPaperSize, paper, side, dialog);
    }
    dataMgr->ExecuteConstraintActionWithMessages("IsCustomDlgReadyToClose", "True", side, dialog);
    // Written directly, not through the constraint engine, so that True does not outlast this OK.
    dataMgr->SetCurrentOption("IsCustomDlgReadyToClose", "False");
    std::string output;
    if (dataMgr->GetCurrentOption("OutputPaperSize", output) == S_OK)
      dataMgr->ExecuteConstraintActionWithMessages("OutputPaperSize", output, side, dialog);
  } else {
    std::u16string dlls;
    if (!dataMgr->GetResourceDllName("String", dlls)) dlls.clear();
    // Any answer but IDOK leaves before an option has been changed.
    if (Kppf::CCstMessage_102(dataMgr, dlls, dialog).ShowWith(4085, 4086) != IDOK) return false;
    int32_t width = 0, length = 0;
    // Both sizes are read before either is written, so an unreadable length cannot leave a new
    // width beside the old length.
    if (dataMgr->GetCurrentOptionInt("CustomFormWidth", width) == S_OK &&
        dataMgr->GetCurrentOptionInt("CustomFormLength", length) == S_OK) {
      dataMgr->ExecuteConstraintActionIntWithMessages("CustomPageWidth", width, side, dialog);
      dataMgr->ExecuteConstraintActionIntWithMessages("CustomPageLength", length, side, dialog);
      // The paper switches last, when its width and length are already in place.
      dataMgr->ExecuteConstraintActionWithMessages(kPaperSize, kSpecifySize, side, dialog);
    }
  }
  CCstPosterChecker checker(dataMgr, dialog);
  checker.SetPendingChange(kPaperSize, kSpecifySize);
  checker.CheckAndWarn(kPaperSize, kSpecifySize);
  return true;
}

bool CDlgCustomForm::IsDocumentMode() {
  Kppf::CSystemUIInfo* owner = GetOwner();
  return owner == nullptr || owner->GetUIMode() == Kppf::CSystemUIInfo::kDocumentSettings;
}

LRESULT CDlgCustomForm::OnInitDialog(CMsgInfo& message) {
  Kppf::IDataMgr* dataMgr = GetDataMgr();
  PrepareCustomFormModel(dataMgr, Kppf::CForm::GetInstance(dataMgr->GetDeviceModelMgr()), IsDocumentMode());
  return CDspDlg::OnInitDialog(message);
}

LRESULT CDlgCustomForm::OnOK(CMsgInfo& message) {
  if (!CanClose()) return 0;
  if (!CheckCustomFormPortrait(GetDataMgr(), GetWindow())) {
    message.PostRefresh();
    return 0;
  }
  if (!ApplyCustomFormSize(GetDataMgr(), GetWindow())) return 0;
  return EndDialog(GetWindow(), IDOK);
}

}  // namespace sheetui
