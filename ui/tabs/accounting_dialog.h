// The accounting dialog (DLG_D001_Accounting): the accounting system, the
// job owner name with its password, the account ID and the billing ID with
// its password. Two account modes keep separate sets of these variables
// ("_Admin" and "_User"). The job-time prompt for the same values
// (ui/paper/enter_user_details.h) reuses the edits' checks.
//
//   CDlgAccounting            OK refuses an empty job owner name while its
//                             field is enabled (message 75)
//   CComboBox_AccountingSystem  offers "UseTool" only with the "KP" feature
//                             set and the accounting tool installed (asked
//                             once, at its initialisation); without it a
//                             current "UseTool" becomes "None"
//   CComboBox_SpecifyJobOwnerName  a change never asks the user and empties
//                             the owner-name password of the current mode
//   CEditBox_JobOwnerName     not only white space; bound to
//   CEditBox_JobOwnerName_Init  "JobOwnerName_LoginName" the _Init box shows
//                             the logged-on user's name (cut to the byte
//                             limit in the ANSI code page; string 13076 when
//                             there is none or it is empty), read-only and always accepted
//   CEditBox_JobOwnerNamePassword  single-byte characters, at most
//                             "*MaxLength:", at least "*MinLength:" unless
//                             empty
//   CEditBox_BillingID        cut to the byte limit while typed; enables the
//                             billing-ID password while it holds text
//   CEditBox_BillingIDPassword  the typed value has at least
//                             GetMinPasscodeDigits characters (message 55)
//   CButton_DefaultAccounting in user mode on a page without the property
//                             kind, Defaults resets only the user's
//                             accounting variables
#pragma once

#include <memory>
#include <string>

#include "framework/constraints/cst_handler_override.h"
#include "ui/dialogs/button.h"
#include "ui/dialogs/combo_box.h"
#include "ui/dialogs/dsp_dlg.h"
#include "ui/dialogs/edit_box.h"
#include "ui/tabs/user_id_edits.h"

namespace sheetui {

// The string shown as the login name when the user's name is unknown.
inline constexpr UINT kUnknownLoginNameString = 13076;

// The longest beginning of `name` whose encoding in `codePage` takes at most
// `maxBytes` bytes, a double-byte character (lead byte and trail byte)
// never split; `name` itself when it cannot be encoded.
std::u16string CutLoginName(const std::u16string& name, UINT codePage, uint32_t maxBytes);

// "DefaultOption" of `feature` set when it exists and differs from the
// current option.
void ResetToDefaultOption(Kppf::IDataMgr* dataMgr, const std::string& feature);
// `feature` set to the empty wide text.
void ClearToEmptyText(Kppf::IDataMgr* dataMgr, const std::string& feature);

class CDlgAccounting : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  // The enabled job-owner-name field empty: message 75 (caption 4036, text
  // 4037), the focus to it, 0. Otherwise CDspDlg::OnOK.
  LRESULT OnOK(CMsgInfo& message) override;
};

class CCstHandler_AccountingSystem : public Kppf::CCstHandler_Override {
 public:
  CCstHandler_AccountingSystem(Kppf::ICstHandler* main, bool toolAvailable)
      : CCstHandler_Override(main), m_toolAvailable(toolAvailable) {}
  // The main handler's answer (false: false); without the tool "UseTool"
  // gets state 9 (hidden). True.
  bool GetConstrainedOptions(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                             Kppf::CCstOptionsInfo& info) override;
  bool IsToolAvailable() const { return m_toolAvailable; }

 private:
  bool m_toolAvailable;
};

class CComboBox_AccountingSystem : public CComboBox {
 public:
  using CComboBox::CComboBox;
  ~CComboBox_AccountingSystem() override;
  // Once: the tool's availability, "UseTool" to "None" without it, the
  // display information over the handler, the tooltip; hidden (false) when
  // not in the layout.
  bool Initialize(CToolTip* toolTip) override;
  CCstHandler_AccountingSystem* GetCstHandler() const { return m_handler.get(); }

 private:
  std::unique_ptr<CCstHandler_AccountingSystem> m_handler;
};

class CCstHandler_SpecifyJobOwnerName_ComboBox : public Kppf::CCstHandler_Override {
 public:
  explicit CCstHandler_SpecifyJobOwnerName_ComboBox(Kppf::IDataMgr* dataMgr);
  // The main evaluation; then the change is silent (kind 1).
  bool ApplyRulesAndClear(const DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                          Kppf::CWhyCstInfo& why) override;
  // The main solving; then the owner-name password of the current
  // "AccountMode" ("Administrator": "_Admin", else "_User") becomes "".
  bool Solve(const DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
             Kppf::CFinalSolutionsInfo& solutions) override;

 private:
  Kppf::IDataMgr* m_dataMgr;
};

class CComboBox_SpecifyJobOwnerName : public CComboBox {
 public:
  using CComboBox::CComboBox;
  ~CComboBox_SpecifyJobOwnerName() override;
  bool Initialize(CToolTip* toolTip) override;
  CCstHandler_SpecifyJobOwnerName_ComboBox* GetCstHandler() const { return m_handler.get(); }

 private:
  std::unique_ptr<CCstHandler_SpecifyJobOwnerName_ComboBox> m_handler;
};

// The owner-name text rule: the character check, and a text that is not
// only white space (the empty text passes).
bool IsValidOwnerNameText(const std::u16string& text, bool charactersAccepted);

class CEditBox_JobOwnerName : public CEditBoxMBCS {
 public:
  using CEditBoxMBCS::CEditBoxMBCS;
  // IsValidOwnerNameText; lengths are kept by the text limit and the cut.
  bool IsTextValid(const std::u16string& text) override;
};

class CEditBox_JobOwnerName_Init : public CEditBox_JobOwnerName {
 public:
  using CEditBox_JobOwnerName::CEditBox_JobOwnerName;
  // The base content, then the login name (see the file note) and the
  // feature's value as the previous text.
  void UpdateContent(uint32_t flags, bool synced) override;
  // The base refresh; bound to "JobOwnerName_LoginName": the login name in
  // the display information and the field, read-only; else writable.
  LRESULT Refresh(CMsgInfo* message) override;
  // Always true bound to "JobOwnerName_LoginName"; else the base check.
  bool Validate() override;
  const std::u16string& GetLoginName() const { return m_loginName; }

 private:
  bool IsLoginNameBound();
  std::u16string m_loginName;
};

class CEditBox_JobOwnerNamePassword : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;
  bool IsTextValid(const std::u16string& text) override;
};

class CEditBox_BillingID : public CEditBoxMBCS_UserID {
 public:
  using CEditBoxMBCS_UserID::CEditBoxMBCS_UserID;
  // A text: into the display information, cut to the byte limit, the
  // password enabled; empty: the password disabled. A display information
  // that differs from the (cut) text takes it, and the field shows it. 1.
  LRESULT StoreText(CMsgInfo& message) override;
  // The owner-name rule.
  bool IsTextValid(const std::u16string& text) override;

 protected:
  // The layout item of the billing-ID password this box switches.
  virtual const char* PasswordItem() { return "EDT_D001_BillingIDPassword"; }
};

class CEditBox_BillingIDPassword : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;
  // Disabled or hidden (its window disabled too): true. The typed value
  // (the display information's, which is the model's until the user edits)
  // at least GetMinPasscodeDigits characters: true. Otherwise message 55,
  // the focus, the previous text back, false.
  bool Validate() override;
};

class CButton_DefaultAccounting : public CButton {
 public:
  using CButton::CButton;
  // Under the user rule the state stays as computed; else the base.
  int32_t AdjustStateForDataType(int32_t state) override;
  // Under the user rule: the five "_User" options to their defaults and the
  // five "_User" texts emptied; else the page's defaults.
  void OnDefault() override;
  // The page (the dialog's window object) has the property kind false and
  // "AccountMode" is "User".
  virtual bool IsUserRule();
};

}  // namespace sheetui
