/*
 * Connects the prompt's windows to the model. The dialog prepares the model before its base opens
 * it, and the edit boxes mask themselves before their base display. After a store, the owner-name
 * and billing-ID boxes switch the OK window directly, while the OK button's constraint handler
 * works out its answer from the model when asked for a state. Both paths depend on
 * "AccountSpecify", so a change to one rule usually concerns the other.
 */
#include "ui/paper/enter_user_details.h"

#include <stdexcept>

#include "framework/platform/data_mgr.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/tool_tip.h"
#include "ui/paper/enter_user_details_rules.h"
#include "ui/tabs/job_type_inputs.h"

namespace sheetui {

namespace {

constexpr char kOkItem[] = "BTN_D030_OK";

void MaskWhenHidden(Kppf::IDataMgr* dataMgr, HWND window, const char* adminSetting, const char* userSetting) {
  // The character is only set here, never removed: a box once masked stays so until something else
  // clears it.
  if (window && IsUserDetailMasked(dataMgr, adminSetting, userSetting))
    SendMessageW(window, EM_SETPASSWORDCHAR, u'*', 0);
}

bool Readable(Kppf::IDataMgr* dataMgr, const char* feature) {
  std::u16string value;
  // Empty text still counts as readable; the value itself is dropped.
  return SUCCEEDED(dataMgr->GetCurrentOptionW(feature, value));
}

// The rule applies for the identification `kind`, or when "AccountSpecify"
// cannot be read but `feature` can.
bool OkRuleApplies(Kppf::IDataMgr* dataMgr, const char* kind, const char* feature) {
  if (IsCurrentOption(dataMgr, "AccountSpecify", kind)) return true;
  return !Readable(dataMgr, "AccountSpecify") && Readable(dataMgr, feature);
}

void EnableOk(Kppf::IDataMgr* dataMgr, HWND dialog, bool enable) {
  std::u16string module;
  UINT id = 0;
  try {
    if (!dialog || !dataMgr->GetResource(kOkItem, "Resource", module, id)) return;
  } catch (const std::invalid_argument&) {
    // An item without a resource can show up as false or as this exception; both leave OK
    // untouched.
    return;
  }
  if (const HWND ok = GetDlgItem(dialog, static_cast<int>(id))) EnableWindow(ok, enable ? TRUE : FALSE);
}

}  // namespace

LRESULT CDlgEnterUserDetails::OnInitDialog(CMsgInfo& message) {
  // The reset comes first because it may write any feature bound in the dialog; the identification
  // is then chosen on top of it.
  ResetUserDetailsToDefaults(m_dataMgr, m_name);
  ChooseAccountSpecify(m_dataMgr);
  return CDspDlg::OnInitDialog(message);
}

bool IsUserDetailMasked(Kppf::IDataMgr* dataMgr, const char* adminSetting, const char* userSetting) {
  std::string mode;
  if (FAILED(dataMgr->GetCurrentOption("AccountMode", mode))) return false;
  return IsCurrentOption(dataMgr, mode == "Administrator" ? adminSetting : userSetting, "True");
}

LRESULT CEditBox_JobOwnerName_Popup::InitDisplay(CMsgInfo* message) {
  MaskWhenHidden(m_dataMgr, m_window, "HideJobOwnerName_Admin", "HideJobOwnerName_User");
  return CEditBox_JobOwnerName::InitDisplay(message);
}

LRESULT CEditBox_JobOwnerName_Popup::StoreText(CMsgInfo& message) {
  // Storing first makes GetText below return the new text, not the previous one.
  const LRESULT result = CEditBox_JobOwnerName::StoreText(message);
  if (OkRuleApplies(m_dataMgr, "JobOwner", "JobOwnerName_Popup")) {
    // An unreadable "SelectAccountingID" matches neither value, so the name is required here,
    // whereas EnterUserDetailsOkState keeps the state in that case.
    const bool required = !IsCurrentOption(m_dataMgr, "SelectAccountingID", "AccountID") &&
                          !IsCurrentOption(m_dataMgr, "SelectAccountingID", "None");
    EnableOk(m_dataMgr, m_dialog, !required || !GetText().empty());
  }
  return result;
}

LRESULT CEditBox_BillingID_Popup::InitDisplay(CMsgInfo* message) {
  MaskWhenHidden(m_dataMgr, m_window, "HideJobOwnerName_Admin", "HideJobOwnerName_User");
  return CEditBox_BillingID::InitDisplay(message);
}

LRESULT CEditBox_BillingID_Popup::StoreText(CMsgInfo& message) {
  const LRESULT result = CEditBox_BillingID::StoreText(message);
  // Unlike the owner name, the billing ID is required whatever "SelectAccountingID" holds.
  if (OkRuleApplies(m_dataMgr, "BillingID", "BillingID_Popup")) EnableOk(m_dataMgr, m_dialog, !GetText().empty());
  return result;
}

LRESULT CEditBox_AccountID_Popup::InitDisplay(CMsgInfo* message) {
  MaskWhenHidden(m_dataMgr, m_window, "HideAccountID_Admin", "HideAccountID_User");
  return CEditBoxSBCS::InitDisplay(message);
}

CCstHandler_EnterUserDetailsOk::CCstHandler_EnterUserDetailsOk(Kppf::IDataMgr* dataMgr)
    : CCstHandler_Override(dataMgr->GetConstraintSide()), m_dataMgr(dataMgr) {}

int32_t CCstHandler_EnterUserDetailsOk::GetFeatureState(const std::string& feature) {
  // The rule does not look at `feature`: it applies to whichever name is asked for.
  return EnterUserDetailsOkState(m_dataMgr, CCstHandler_Override::GetFeatureState(feature));
}

// The display information was created over m_handler's raw pointer, so it is dropped here, before
// the members are destroyed.
CButton_EnterUserDetailsOk::~CButton_EnterUserDetailsOk() { SetDspInfo(nullptr); }

bool CButton_EnterUserDetailsOk::Initialize(CToolTip* toolTip) {
  // Building a second handler would free the one the existing display information was created
  // with.
  if (HasDspInfo()) return true;
  m_handler = std::make_unique<CCstHandler_EnterUserDetailsOk>(m_dataMgr);
  std::string feature;
  if (!m_dataMgr->GetFeature(GetName(), feature)) feature.clear();
  SetDspInfo(CreateDspInfo(m_dataMgr, feature, m_handler.get()));
  if (toolTip && GetWindow()) toolTip->AddWindow(GetWindow());
  if (!IsInLayout()) {
    SetState(kDspStateHidden, nullptr);
    return false;
  }
  return true;
}

}  // namespace sheetui
