/*
 * Decides at job time what type a job prints as and whether its settings let it go on. Free
 * functions settle the job type and the need for an account popup; the class runs the checks that
 * can show a message and refuse. Both read settings through small helpers that turn a missing
 * manager or a standard exception into a failed read. The type a job ends up with goes back
 * through the caller's `jobType`, not into the settings.
 */
#include "ui/docevents/job_settings_checks.h"

#include <exception>

#include "framework/constraints/cst_messages.h"
#include "ui/docevents/secret_memory.h"
#include "ui/tabs/job_type_inputs.h"

namespace sheetui {
namespace {

bool ReadOption(Kppf::IDataMgr* settings, const char* feature, std::string& value) {
  value.clear();
  if (!settings) return false;
  try {
    return settings->GetCurrentOption(feature, value) == S_OK;
  } catch (const std::exception&) {
    value.clear();
    return false;
  }
}

// The match is exact: "true", "On" and an unreadable setting all count as not installed.
bool ReadsTrue(Kppf::IDataMgr* settings, const char* feature) {
  std::string value;
  return ReadOption(settings, feature, value) && value == "True";
}

// The length of a secret text, the text wiped once measured.
size_t SecretLength(std::u16string& text) {
  // The size is taken before clear() resets it, and the wipe counts bytes, so 7 characters of
  // char16_t clear 14.
  const size_t length = text.size();
  WipeForRelease(text.data(), text.size() * sizeof(char16_t));
  text.clear();
  return length;
}

}  // namespace

bool ResolveJobType(Kppf::IDataMgr* settings, const JobTypeLocks& locks, std::string& jobType, bool& fixed) {
  fixed = false;
  // Tested before "JobType" is read, so an enforced type holds even when the setting is
  // unreadable.
  if (locks.enforced) {
    jobType = *locks.enforced;
    fixed = true;
    return true;
  }
  std::string value;
  if (!ReadOption(settings, "JobType", value)) return false;
  jobType = value;
  // Returning here skips the storage and fax tests below, so a locked type stays even without its
  // hardware.
  if (locks.customizationLocked) {
    fixed = true;
    return true;
  }
  if (value == kJobTypeNormalPrint || value == kJobTypeFax) return true;
  if (value == kJobTypeSaveToMailBox) {
    // Only the hard disk counts for this type; a RAM disk does not keep it.
    if (!ReadsTrue(settings, "HardDisk")) jobType = kJobTypeNormalPrint;
    return true;
  }
  if (value == kJobTypePrivateMailBox || value == kJobTypePublicMailBox || value == kJobTypeDelayedPrint ||
      value == kJobTypeSamplePrint || value == kJobTypeSecurePrint) {
    if (!ReadsTrue(settings, "HardDisk") && !ReadsTrue(settings, "CheckNotRamDiskJobType") &&
        !ReadsTrue(settings, "RamDisk"))
      jobType = kJobTypeNormalPrint;
    return true;
  }
  // Types named in none of the branches above land here, "Form" among them, so a form job that is
  // not fixed needs fax hardware to keep its type.
  if (!ReadsTrue(settings, "FaxModule") && !ReadsTrue(settings, "FaxKit2")) jobType = kJobTypeNormalPrint;
  return true;
}

bool IsAccountPopupRequired(Kppf::IDataMgr* settings, const std::string& jobType) {
  std::string mode, popup;
  if (!ReadOption(settings, "AccountMode", mode)) return false;
  if (!ReadOption(settings, mode == "Administrator" ? "AccountPopup_Admin" : "AccountPopup_User", popup)) return false;
  if (popup != "On") return false;
  std::string selection, accounting;
  // An unreadable selection is no refusal here: a fax job with the popup "On" and both selections
  // unreadable still answers true.
  ReadOption(settings, "AccountIDSelection", selection);
  ReadOption(settings, "SelectAccountingID", accounting);
  if (selection == "UserID_AccountID" && accounting == "None") return false;
  if (jobType == kJobTypeFax) return selection != "BillingID" && accounting != "None";
  return true;
}

CJobSettingsChecks::CJobSettingsChecks(Kppf::IDataMgr* dataMgr, HWND owner) : dataMgr_(dataMgr), owner_(owner) {
  try {
    if (!dataMgr_ || !dataMgr_->GetResourceDllName("String", dlls_)) dlls_.clear();
  } catch (const std::exception&) {
    dlls_.clear();
  }
}

bool CJobSettingsChecks::Read(const char* feature, std::string& value) { return ReadOption(dataMgr_, feature, value); }

bool CJobSettingsChecks::ReadText(const std::string& feature, std::u16string& value) {
  value.clear();
  if (!dataMgr_) return false;
  try {
    return dataMgr_->GetCurrentOptionW(feature, value) == S_OK;
  } catch (const std::exception&) {
    value.clear();
    return false;
  }
}

template <typename Message>
int CJobSettingsChecks::Show() {
  return Message(dataMgr_, dlls_, owner_).Show();
}

bool CJobSettingsChecks::IsAdministratorMode() {
  std::string mode;
  return Read("AccountMode", mode) && mode == "Administrator";
}

int CJobSettingsChecks::ValidateJobSettings(const std::string& jobType, bool jobTypeFixed) {
  std::u16string text;
  std::string value;
  if (jobType == kJobTypeSaveToMailBox) {
    // Each `&&` chain needs a successful read first, so an unreadable value passes and only a
    // readable "0" or empty text refuses.
    if (ReadText("MailboxNumber", text) && text == u"0") {
      Show<Kppf::CCstMessage_108>();
      return -1;
    }
    if (Read("RetrieveDocType", value) && value == "Manual" && ReadText("RetrieveDocName", text) && text.empty()) {
      Show<Kppf::CCstMessage_109>();
      return -1;
    }
  }
  if (jobType == kJobTypeForm && jobTypeFixed && ReadText("FormName", text) && text.empty()) {
    Show<Kppf::CCstMessage_110>();
    return -1;
  }
  const bool admin = IsAdministratorMode();
  const std::string side = admin ? "_Admin" : "_User";
  // The account checks run only for an exact "Off"; "On" or an unreadable popup lets the job go on
  // at once.
  if (!Read(("AccountPopup" + side).c_str(), value) || value != "Off") return 1;

  std::string specify;
  const bool entered = Read(("SpecifyJobOwnerName" + side).c_str(), specify) && specify == "EnterName";
  std::u16string owner;
  // The login-name key has no side suffix, so both sides share it; only the entered name is kept
  // per side.
  ReadText(entered ? "JobOwnerName" + side : std::string("JobOwnerName_LoginName"), owner);
  std::string selection, accounting;
  Read("AccountIDSelection", selection);
  Read("SelectAccountingID", accounting);
  if (owner.empty() && selection != "BillingID" && accounting != "AccountID" && accounting != "None") {
    Show<Kppf::CCstMessage_75>();
    return -1;
  }
  std::u16string billingId;
  // The password is read last, once the selection and a non-empty billing ID show that it matters.
  if (selection != "UserID_AccountID" && ReadText("BillingID" + side, billingId) && !billingId.empty() &&
      IsBillingPasscodeShort()) {
    Kppf::CCstMessage_55(dataMgr_, dlls_, owner_).ShowWith("BillingIDPassword" + side, GetMinDigitPasscode());
    return -1;
  }
  return 1;
}

bool CJobSettingsChecks::IsBillingPasscodeShort() {
  const std::string key = std::string("BillingIDPassword") + (IsAdministratorMode() ? "_Admin" : "_User");
  std::u16string password;
  ReadText(key, password);
  const size_t length = SecretLength(password);
  return length < static_cast<size_t>(GetMinDigitPasscode());
}

int CJobSettingsChecks::GetMinDigitPasscode() {
  std::string text;
  if (!Read("MinDigitPasscode", text)) return 0;
  int number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // Stopping above 100000 keeps the next step within int: "1234567" stops at 123456, and no
    // result exceeds 1000009.
    if (number > 100000) break;  // no passcode is that long
    number = number * 10 + (c - '0');
  }
  return number;
}

bool CJobSettingsChecks::CheckSecurePrintData(std::string& jobType, bool jobTypeFixed) {
  const bool needsUser = jobType == kJobTypeSecurePrint || jobType == kJobTypeSamplePrint ||
                         jobType == kJobTypePrivateMailBox || jobType == kJobTypePublicMailBox;
  if (!needsUser) return true;
  std::u16string text;
  if (!ReadText("SecurePrintUserID", text)) return false;
  if (text.empty()) {
    Show<Kppf::CCstMessage_107>();
    return false;
  }
  if (jobType == kJobTypeSamplePrint) return true;
  if (!ReadText("SecurePrintPasscode", text)) {
    SecretLength(text);
    return false;
  }
  if (SecretLength(text) >= GetMinPasscodeDigits(dataMgr_)) return true;
  if (jobTypeFixed) {
    Show<Kppf::CCstMessage_79>();
    return false;
  }
  if (!Kppf::IsCstConfirmButton(Show<Kppf::CCstMessage_78>())) return false;
  // Reached only after the user confirms, so a cancelled job keeps its type.
  jobType = kJobTypeNormalPrint;
  return true;
}

bool CJobSettingsChecks::ConfirmSharedFormJob(const std::function<int()>& announce) {
  std::string pdl;
  if (!Read("PDLKind", pdl)) return false;
  if (pdl == "PCL") {
    Show<Kppf::CCstMessage_104>();
    return false;
  }
  if (Show<Kppf::CCstMessage_44>() == IDCANCEL) return false;
  // An empty `announce` fails the job, as do answers of 0 and below.
  return announce && announce() > 0;
}

}  // namespace sheetui
