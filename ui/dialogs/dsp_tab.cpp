/*
 * Adds a layout item as a page to a property sheet through the sheet's callback, then runs that
 * page's messages. Create passes this object in the page record; DspPageProc takes it back at
 * WM_INITDIALOG and forwards messages to HandleMessage, which picks a handler or falls back to
 * CDspBasic. The handle from Create is kept as the context and used again when an apply succeeds.
 * Handlers that refuse a notification store the answer in DWLP_MSGRESULT and return nonzero.
 */
#include "ui/dialogs/dsp_tab.h"

#include "compat/compstui.h"
#include "compat/prsht.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/system_ui_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/docevents/vlk_handler.h"
#include "ui/entry/pending_dialog_services.h"
#include "ui/tabs/job_type_inputs.h"

namespace sheetui {

namespace {

constexpr char kCurrentDisplay[] = "CurrentDisplay";

}  // namespace

CDspTab::CDspTab(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission)
    : CDspBasic(owner, dataMgr, name, permission) {}

CDspTab::~CDspTab() = default;

// Null without an owner or sheet parameters; Create then yields 0 and OnApply skips reporting the
// result.
PFNCOMPROPSHEET CDspTab::SheetCallback() const {
  if (!m_owner || !m_owner->HasSheetParams()) return nullptr;
  return m_owner->GetComPropSheetCallback();
}

INT_PTR CDspTab::Create() {
  std::u16string module;
  UINT id = 0;
  HMODULE instance = nullptr;
  if (m_dataMgr->GetResource(m_name, "Resource", module, id)) {
    instance = m_dataMgr->LoadResourceModule(module, id, RT_DIALOG, 0);
  }
  PROPSHEETPAGEW page{};
  page.dwSize = sizeof page;
  page.dwFlags = PSP_USETITLE;
  page.hInstance = instance;
  page.pszTemplate = MAKEINTRESOURCEW(id);
  page.pfnDlgProc = &DspPageProc;
  page.lParam = reinterpret_cast<LPARAM>(static_cast<CDspBasic*>(this));
  page.pszTitle = m_title.c_str();
  // One context per page object; a failed attempt is made again next time.
  if (!m_actCtx.IsValid()) m_actCtx.CreateForModule();
  // Without a valid context the page is still offered to the sheet, just without the fusion flag.
  if (m_actCtx.IsValid()) {
    page.dwFlags |= PSP_USEFUSIONCONTEXT;
    page.hActCtx = m_actCtx.Get();
  }
  LONG_PTR handle = 0;
  if (PFNCOMPROPSHEET callback = SheetCallback()) {
    handle = callback(m_owner->GetComPropSheet(), CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&page), 0);
  }
  SetContext(handle);
  return handle;
}

LRESULT CDspTab::HandleMessage(CMsgInfo& message) {
  switch (message.GetMessage()) {
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(message.GetLParam());
      if (!header) break;
      switch (header->code) {
        case PSN_SETACTIVE: return OnSetActive(message);
        case PSN_KILLACTIVE: return OnKillActive(message);
        case PSN_APPLY: return OnApply(message);
        case PSN_RESET: return OnReset(message);
        case PSN_QUERYCANCEL: return OnQueryCancel(message);
        default: break;
      }
      break;
    }
    case WM_INITDIALOG: return OnInitDialog(message);
    case kMsgRefresh: return OnTabRefresh(message);
    case kMsgRunCommands: return OnRunCommands(message);
    default: break;
  }
  return CDspBasic::HandleMessage(message);
}

LRESULT CDspTab::OnInitDialog(CMsgInfo&) {
  InitializeModel(true, m_window);
  CreateControls();
  return 1;
}

LRESULT CDspTab::OnTabRefresh(CMsgInfo& message) {
  m_dataMgr->SetCurrentOption(kCurrentDisplay, m_name);
  SendMessageW(GetParent(m_window), PSM_CHANGED, reinterpret_cast<WPARAM>(m_window), 0);
  return CDspBasic::HandleMessage(message);
}

LRESULT CDspTab::OnSetActive(CMsgInfo& message) {
  m_dataMgr->SetCurrentOption(kCurrentDisplay, m_name);
  SyncUnitsDefault();
  m_dataMgr->UpdateConstraints();
  return InitControls(message);
}

LRESULT CDspTab::OnApply(CMsgInfo&) {
  // Device settings mode skips this check. Elsewhere, with interaction enabled, any result but 1
  // stops the apply before CanClose runs and leaves focus on the page where the button was
  // pressed.
  if (m_owner && m_owner->GetUIMode() != Kppf::CSystemUIInfo::kDeviceSettings) {
    CVlkHandler vlk(m_owner->GetPrinter(), m_dataMgr->GetDeviceModelMgr());
    if (vlk.IsInteractionEnabled() && vlk.ValidateOnApply() != 1) {
      SetWindowLongPtrW(m_window, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
      return 1;
    }
  }
  // Stored ahead of CanClose as the refusal answer: returning 2 makes the dialog manager pass it
  // to the sheet, while returning 0 on success leaves it unread.
  SetWindowLongPtrW(m_window, DWLP_MSGRESULT, PSNRET_INVALID);
  if (!CanClose()) return 2;
  if (PFNCOMPROPSHEET callback = SheetCallback()) {
    callback(m_owner->GetComPropSheet(), CPSFUNC_SET_RESULT, static_cast<LPARAM>(GetContext()), CPSUI_OK);
  }
  // Not handled: the sheet reads PSNRET_NOERROR.
  return 0;
}

LRESULT CDspTab::OnKillActive(CMsgInfo& message) {
  // CanClose must agree before the units are synced and the leave notice goes out; on refusal
  // neither happens, and TRUE in DWLP_MSGRESULT keeps the page active.
  if (CanClose()) {
    SyncUnitsDefault();
    NotifyLeave(message);
    return 0;
  }
  SetWindowLongPtrW(m_window, DWLP_MSGRESULT, TRUE);
  return 1;
}

LRESULT CDspTab::OnReset(CMsgInfo&) { return 0; }

LRESULT CDspTab::OnQueryCancel(CMsgInfo& message) {
  NotifyLeave(message);
  return 0;
}

LRESULT CDspTab::OnRunCommands(CMsgInfo& message) {
  RunCommands();
  // The commands run first, and a refresh is posted only when the input check returns false.
  if (!CheckJobTypeInputs(m_dataMgr, m_owner, &m_window)) message.PostRefresh();
  return 1;
}

INT_PTR DspPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CDspBasic* page = nullptr;
  if (message == WM_INITDIALOG) {
    const auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    if (!record) return FALSE;
    page = reinterpret_cast<CDspBasic*>(record->lParam);
    if (!page) return FALSE;
    page->AttachWindow(window);
  } else {
    // Messages that arrive before WM_INITDIALOG, such as WM_SETFONT, find no pointer here; FALSE
    // leaves them to default handling.
    page = reinterpret_cast<CDspBasic*>(GetWindowLongPtrW(window, DWLP_USER));
    if (!page) return FALSE;
  }
  CMsgInfo record(message, wParam, lParam, window);
  return page->HandleMessage(record);
}

}  // namespace sheetui
