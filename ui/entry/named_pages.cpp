/*
 * Mirrors the open state of a tab and two dialogs into model variables, and checks the separators
 * dialog before it closes. The overrides write through m_dataMgr and leave the rest to CDspTab or
 * CDspDlg. Dialog markers are set in OnInitDialog but cleared in the CDspMarkedDlg destructor, so
 * the data manager must outlive the dialog objects.
 */
#include "ui/entry/named_pages.h"

#include <stdexcept>

#include "framework/constraints/cst_messages.h"
#include "framework/platform/data_mgr.h"
#include "ui/entry/pending_dialog_services.h"

namespace sheetui {

namespace {

constexpr char kFaxTabOpen[] = "IsOpenFaxTab";

}  // namespace

// ---------------------------------------------------------------- fax tab

LRESULT CTabFax::OnSetActive(CMsgInfo& message) {
  m_dataMgr->SetCurrentOption(kFaxTabOpen, "True");
  return CDspTab::OnSetActive(message);
}

LRESULT CTabFax::OnKillActive(CMsgInfo& message) {
  // The base runs first because its result decides: nonzero means the page stays current, so the
  // marker must remain "True".
  const LRESULT result = CDspTab::OnKillActive(message);
  if (result == 0) m_dataMgr->SetCurrentOption(kFaxTabOpen, "False");
  return result;
}

// ---------------------------------------------------------------- dialogs marked open

CDspMarkedDlg::~CDspMarkedDlg() { m_dataMgr->SetCurrentOption(m_marker, "False"); }

LRESULT CDlgAdvancedTraySelection::OnInitDialog(CMsgInfo& message) {
  m_dataMgr->SetCurrentOption(GetOpenMarker(), "True");
  return CDspDlg::OnInitDialog(message);
}

// ---------------------------------------------------------------- separators and covers

namespace {

constexpr char kSeparatorLocationsItem[] = "EDT_D008_SeparatorLocations";
constexpr int kSeparatorTextLimit = 256;

// The dialog item of the page list; null when the layout names none.
HWND SeparatorLocationsWindow(Kppf::IDataMgr* dataMgr, HWND dialog) {
  std::u16string module;
  UINT id = 0;
  // A missing item may show as false or as the exception; both give the caller null.
  try {
    if (!dataMgr->GetResource(kSeparatorLocationsItem, "Resource", module, id)) return nullptr;
  } catch (const std::invalid_argument&) {
    return nullptr;  // a layout without the page list
  }
  return GetDlgItem(dialog, static_cast<int>(id));
}

}  // namespace

LRESULT CDlgSeparatorsCovers::OnInitDialog(CMsgInfo& message) {
  m_dataMgr->SetCurrentOption(GetOpenMarker(), "True");
  return CDspDlg::OnInitDialog(message);
}

LRESULT CDlgSeparatorsCovers::OnOK(CMsgInfo& message) {
  std::string insert;
  if (SUCCEEDED(m_dataMgr->GetCurrentOption("InsertSeparators", insert)) && insert == "On") {
    const HWND edit = SeparatorLocationsWindow(m_dataMgr, m_window);
    WCHAR text[kSeparatorTextLimit + 1] = {};
    // Without the control the buffer stays zeroed, so OK is refused just as for an empty list; a
    // lone blank counts as text and passes to the base.
    if (edit) GetWindowTextW(edit, text, kSeparatorTextLimit + 1);
    if (text[0] == 0) {
      std::u16string dlls;
      if (!m_dataMgr->GetResourceDllName("String", dlls)) dlls.clear();
      Kppf::CCstMessage_68(m_dataMgr, dlls, m_window).Show();
      if (edit) SetFocus(edit);
      return 0;
    }
  }
  return CDspDlg::OnOK(message);
}

}  // namespace sheetui
