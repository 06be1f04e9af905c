// The job-time prompt for the user details (DLG_D030_EnterUserDetails): the
// job owner name, account ID, billing ID and their passwords for one job,
// in the popup variables. Its rules over the model are in
// ui/paper/enter_user_details_rules.h; the checks of its fields are the
// accounting dialog's (ui/tabs/accounting_dialog.h).
//
//   CDlgEnterUserDetails        at its opening the previous entries go back
//                               to their defaults when they are not to be
//                               shown, and "AccountSpecify" follows
//                               "AccountIDSelection"
//   CEditBox_JobOwnerName_Popup, CEditBox_BillingID_Popup,
//   CEditBox_AccountID_Popup    shown as "*" when the mode's
//                               "HideJobOwnerName_…" ("HideAccountID_…" for
//                               the account ID; the billing ID follows the
//                               owner name's) is "True"; the owner name and
//                               the billing ID enable OK as they are typed
//   CButton_EnterUserDetailsOk  OK, dimmed while the identification the job
//                               uses is required and empty
#pragma once

#include <memory>
#include <string>

#include "framework/constraints/cst_handler_override.h"
#include "ui/dialogs/button.h"
#include "ui/dialogs/dsp_dlg.h"
#include "ui/tabs/accounting_dialog.h"

namespace sheetui {

class CDlgEnterUserDetails : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  // ResetUserDetailsToDefaults for the dialog, ChooseAccountSpecify, then
  // CDspDlg::OnInitDialog.
  LRESULT OnInitDialog(CMsgInfo& message) override;
};

// Whether the box bound through `adminSetting` / `userSetting` is masked:
// "AccountMode" readable, and the setting of its mode ("Administrator":
// the admin one) "True".
bool IsUserDetailMasked(Kppf::IDataMgr* dataMgr, const char* adminSetting, const char* userSetting);

class CEditBox_JobOwnerName_Popup : public CEditBox_JobOwnerName {
 public:
  using CEditBox_JobOwnerName::CEditBox_JobOwnerName;
  // "*" as the password character when masked, then the base display.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // The base store (cut and kept in the display information), then OK:
  // when "AccountSpecify" is "JobOwner" (or unreadable while
  // "JobOwnerName_Popup" reads), enabled unless the name is required
  // ("SelectAccountingID" neither "AccountID" nor "None") and empty.
  LRESULT StoreText(CMsgInfo& message) override;
};

class CEditBox_BillingID_Popup : public CEditBox_BillingID {
 public:
  using CEditBox_BillingID::CEditBox_BillingID;
  // Masked by the owner name's setting.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // The billing-ID store (the popup's password switched with it), then OK:
  // when "AccountSpecify" is "BillingID" (or unreadable while
  // "BillingID_Popup" reads), enabled exactly while the text is not empty.
  LRESULT StoreText(CMsgInfo& message) override;

 protected:
  const char* PasswordItem() override { return "EDT_D030_BillingIDPassword_Popup"; }
};

class CEditBox_AccountID_Popup : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;
  // Masked by "HideAccountID_…".
  LRESULT InitDisplay(CMsgInfo* message) override;
};

class CCstHandler_EnterUserDetailsOk : public Kppf::CCstHandler_Override {
 public:
  explicit CCstHandler_EnterUserDetailsOk(Kppf::IDataMgr* dataMgr);
  // EnterUserDetailsOkState over the main handler's state.
  int32_t GetFeatureState(const std::string& feature) override;

 private:
  Kppf::IDataMgr* m_dataMgr;
};

class CButton_EnterUserDetailsOk : public CButton {
 public:
  using CButton::CButton;
  ~CButton_EnterUserDetailsOk() override;
  // Once: the handler, the display information of the button's feature
  // over it, the tooltip; hidden (false) when not in the layout. The base
  // initialisation is not run.
  bool Initialize(CToolTip* toolTip) override;
  CCstHandler_EnterUserDetailsOk* GetCstHandler() const { return m_handler.get(); }

 private:
  std::unique_ptr<CCstHandler_EnterUserDetailsOk> m_handler;
};

}  // namespace sheetui
