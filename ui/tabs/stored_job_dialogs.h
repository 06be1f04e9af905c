// The dialogs that collect what the device needs to hold a stored job
// (secure print, sample print, private and public mailbox) and the edit
// boxes of their passcode and document name. The user-ID edits are in
// ui/tabs/user_id_edits.h.
//
//   CDlgSecurePrint, CDlgSamplePrint, CDlgPrivateMailbox, CDlgPublicMailbox
//       keep the user ID the dialog opened with; a dialog whose user ID
//       cannot be read is not initialised (no controls are made).
//       OK: every control must accept its entry; the secure and sample
//       print dialogs also refuse an empty user ID under "PDLKind" "QWL"
//       (message 07, the dialog stays open).
//       Cancel of the secure and sample print dialogs opened without a user
//       ID under "QWL" tells that the job type returns to normal print
//       (message 16), unless "JobType" is customised not changeable. The
//       dialog does not change "JobType": the settings backup of the command
//       that opened it does.
//   CEditBox_SecurePrintPasscode
//       cut to "*MaxLength:" bytes while typed; accepted when the text check
//       passes and, while the box is enabled, it holds at least
//       GetMinPasscodeDigits characters; refused: message 54, the previous
//       text back, the focus stays. Disabled, with its title, while the
//       user ID is empty.
//   CEditBoxMBCS_DocName
//       cut to "*MaxLength:" bytes while typed; refused texts show message
//       05 or 24 as the user ID does.
#pragma once

#include <string>

#include "ui/dialogs/dsp_dlg.h"
#include "ui/dialogs/edit_box.h"

namespace sheetui {

// The job-type dialogs' shared opening: the saved user ID.
class CDlgStoredJob : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  // "SecurePrintUserID" read into the saved user ID; unreadable: 0 and
  // nothing else. Then CDspDlg::OnInitDialog's answer.
  LRESULT OnInitDialog(CMsgInfo& message) override;
  const std::u16string& GetSavedUserId() const { return m_savedUserId; }

 private:
  std::u16string m_savedUserId;
};

class CDlgSecurePrint : public CDlgStoredJob {
 public:
  CDlgSecurePrint(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission)
      : CDlgSecurePrint(owner, dataMgr, name, permission, "SecurePrint") {}

  // CanClose refused: 0. An empty "SecurePrintUserID" under "PDLKind"
  // "QWL": message 07 for ("JobType", the dialog's job type), 0. Otherwise
  // the dialog ends with IDOK.
  LRESULT OnOK(CMsgInfo& message) override;
  // Opened without a user ID under "QWL" and "JobType" changeable: message
  // 16 (caption 4127, text 4128) listing "JobType" "NormalPrint". Then
  // NotifyLeave and the dialog ends with IDCANCEL.
  LRESULT OnCancel(CMsgInfo& message) override;

 protected:
  CDlgSecurePrint(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission,
                  const char* jobType)
      : CDlgStoredJob(owner, dataMgr, name, permission), m_jobType(jobType) {}

 private:
  const char* m_jobType;
};

class CDlgSamplePrint : public CDlgSecurePrint {
 public:
  CDlgSamplePrint(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission)
      : CDlgSecurePrint(owner, dataMgr, name, permission, "SamplePrint") {}
};

class CDlgPrivateMailbox : public CDlgStoredJob {
 public:
  using CDlgStoredJob::CDlgStoredJob;
  // CanClose refused: 0 (the dialog stays open); otherwise EndDialog(IDOK).
  LRESULT OnOK(CMsgInfo& message) override;
};

class CDlgPublicMailbox : public CDlgPrivateMailbox {
 public:
  using CDlgPrivateMailbox::CDlgPrivateMailbox;
};

class CEditBox_SecurePrintPasscode : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;
  // The window's text cut to the byte limit in the model's code page (put
  // back when cut), then CEditBox::StoreText.
  LRESULT StoreText(CMsgInfo& message) override;
  // The single-byte box's check; then, enabled, the text check again and
  // at least GetMinPasscodeDigits characters. Refused: message 54, the
  // focus and the previous text back (no second check meanwhile), false.
  // A passcode its user ID disabled (below) is accepted.
  bool Validate() override;
  // The base state; then, while the dialog's user ID is empty (its edit's
  // text, else the model's "SecurePrintUserID"), the edit and its title
  // disabled: the user ID's lock holds over a refresh.
  void UpdateState() override;
};

class CEditBoxMBCS_DocName : public CEditBoxMBCS {
 public:
  using CEditBoxMBCS::CEditBoxMBCS;
  // ShowDoubleByteTextError.
  void ShowError() override;
};

}  // namespace sheetui
