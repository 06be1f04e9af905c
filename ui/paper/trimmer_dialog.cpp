/*
 * Marks the dialog open before the base initialises it and, when OK closes it with trimming on,
 * stores the paper's long edge.
 */
#include "ui/paper/trimmer_dialog.h"

#include "framework/platform/data_mgr.h"
#include "ui/dialogs/msg_info.h"
#include "ui/paper/trim_width.h"

namespace sheetui {

namespace {
constexpr char kOpenMarker[] = "IsOpenTrimmerSquareFoldDialog";
}  // namespace

CDlgTrimmerSquareFold::CDlgTrimmerSquareFold(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr,
                                             const std::string& name, bool permission)
    : CDspMarkedDlg(owner, dataMgr, name, permission, kOpenMarker) {}

LRESULT CDlgTrimmerSquareFold::OnInitDialog(CMsgInfo& message) {
  m_dataMgr->SetCurrentOption(kOpenMarker, "True");
  return CDspMarkedDlg::OnInitDialog(message);
}

LRESULT CDlgTrimmerSquareFold::OnOK(CMsgInfo&) {
  // Checked before anything is read or written, so a refused entry leaves the stored size alone.
  if (!CanClose()) return 0;
  std::string trim;
  if (FAILED(m_dataMgr->GetCurrentOption("BookletTrim", trim))) return 0;
  if (trim == "On") {
    int32_t longEdge = 0;
    // A failed lookup keeps the size stored earlier and still lets the dialog close.
    if (GetStandardPaperLongEdge(m_dataMgr, longEdge))
      m_dataMgr->SetCurrentOptionInt("TrimWidthLongEdgeSize", longEdge);
  }
  return EndDialog(m_window, IDOK);
}

}  // namespace sheetui
