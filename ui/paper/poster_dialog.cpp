/*
 * Connects the dialog's opening and its controls to the data manager, the state they share,
 * reading and writing options by feature name. The sheet-count box lets its base class take the
 * number first, then tests the booklet limit and either switches folding and stapling off or
 * restores the earlier count. The margin text is built anew from the current options at each
 * refresh, so it follows a changed limit.
 */
#include "ui/paper/poster_dialog.h"

#include <string>

#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_messages.h"
#include "framework/platform/data_mgr.h"
#include "ui/controls/zoom_controls.h"
#include "ui/dialogs/msg_info.h"
#include "ui/tabs/booklet_limit.h"

namespace sheetui {

namespace {
constexpr char kSheetsPerSubsets[] = "SheetsPerSubsets";
}  // namespace

LRESULT CDlgPosterBooklet::OnInitDialog(CMsgInfo& message) {
  // Set before the base initialises, so code that runs during initialisation already finds the
  // dialog marked as open.
  m_dataMgr->SetCurrentOption(GetOpenMarker(), "True");
  return CDspMarkedDlg::OnInitDialog(message);
}

LRESULT CComboBox_PaperSizeQWL::OnSelEndOk(CMsgInfo& message) { return SelectPaperSize(*this, message); }

std::u16string CStaticText_CenterMarginInfo::CenterMarginInfoText() {
  std::string limit;
  if (FAILED(m_dataMgr->GetCurrentOption("MaxBookletNumber", limit))) return {};
  std::u16string limitName;
  if (!m_dataMgr->GetOptionDisplayName("MaxBookletNumber", limit, limitName)) limitName.clear();
  std::u16string text;
  if (!m_dataMgr->GetFeatureDisplayName("CenterMarginInfo", text)) text.clear();
  const size_t insert = text.find(u"%s");
  // The 2 is the length of "%s". When the limit has no display name, the placeholder is replaced
  // by nothing, so it never shows.
  if (insert != std::u16string::npos) text.replace(insert, 2, limitName);
  return text;
}

LRESULT CStaticText_CenterMarginInfo::Refresh(CMsgInfo*) {
  if (!HasDspInfo()) return 0;
  CollectChanges();
  const std::u16string text = CenterMarginInfoText();
  if (GetControlID() != 0) SetDlgItemTextW(GetDialogWindow(), static_cast<int>(GetControlID()), text.c_str());
  UpdateState();
  return 1;
}

LRESULT CSpinEditBox_SheetsPerSubsets::OnKillFocus(CMsgInfo& message) {
  std::u16string kept;
  // Must be read before the base handler, which may store the new count over it.
  const bool keptRead = SUCCEEDED(m_dataMgr->GetCurrentOptionW(kSheetsPerSubsets, kept));
  const LRESULT result = CSpinEditBox::OnKillFocus(message);
  if (!IsSheetsPerSubsetOverLimit(m_dataMgr)) return result;

  std::string count;
  if (FAILED(m_dataMgr->GetCurrentOption(kSheetsPerSubsets, count))) count.clear();
  std::u16string dlls;
  m_dataMgr->GetResourceDllName("String", dlls);
  Kppf::CCstMessage_08 question(m_dataMgr, dlls, m_dialog, Kppf::kCstStyleYesNo);
  Kppf::CWhyCstInfo why;
  why.AddCause(kSheetsPerSubsets, count, 3);
  why.AddCause("PageLayout", "Booklet", 0);
  why.AddCause("Divide", "CustomSubsets", 0);
  why.AddCause("BookletFinishing", "FoldAndStaple", 0);
  Kppf::CFinalSolutionsInfo solutions;
  solutions.SetSolution("BookletFinishing", "Off");
  solutions.SetSolution("FoldingType", "Off");
  if (question.ShowWith(kSheetsPerSubsets, count, why.GetCauses(), solutions.GetSolutions())) {
    m_dataMgr->SetCurrentOption("BookletFinishing", "Off");
    m_dataMgr->SetCurrentOption("FoldingType", "Off");
    // Posted, not sent, so the refresh runs after this focus change has been handled.
    if (m_dialog) PostMessageW(m_dialog, kMsgRefresh, 0, 0);
  } else if (keptRead) {
    // Reached only when the earlier count was read; otherwise an empty text would go into the box
    // and the model.
    SetText(kept);
    m_dataMgr->SetCurrentOptionW(kSheetsPerSubsets, kept);
  }
  return result;
}

}  // namespace sheetui
