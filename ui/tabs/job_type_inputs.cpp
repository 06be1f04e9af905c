/*
 * Checks that the inputs the current job type needs are filled in, and answers a few smaller
 * questions about the settings. CheckJobTypeInputs reads "JobType", goes to that type's branch and
 * stops at the first missing input: the message first, then the dialog through the opener, then
 * false. With the default opener, control passes to OpenJobTypeDialog, which builds the dialog by
 * name and lets UsesJobTypeCommand choose the command that runs it. No setting is kept between
 * calls, so a change made in a dialog shows at the next check.
 */
#include "ui/tabs/job_type_inputs.h"

#include <memory>

#include "framework/constraints/cst_messages.h"
#include "framework/constraints/settings_predicates.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/preconfig_info.h"
#include "framework/platform/system_ui_info.h"
#include "framework/settings/customize_info.h"
#include "ui/dialogs/ctrl_base.h"
#include "ui/dialogs/dsp_dlg.h"
#include "ui/dialogs/ui_command.h"
#include "ui/entry/dsp_creator.h"

namespace sheetui {

namespace {

// The feature's current option; empty when it cannot be read.
std::string ReadOption(Kppf::IDataMgr* dataMgr, const std::string& feature) {
  std::string option;
  // A failed read and an empty value look alike to the callers, so an unreadable user ID or form
  // name counts as not entered.
  if (FAILED(dataMgr->GetCurrentOption(feature, option))) option.clear();
  return option;
}

// An optional sign and the leading decimal digits of `text`; 0 without any.
int32_t LeadingDecimal(const std::u16string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  int64_t value = 0;
  // The 64-bit value leaves room for one more digit before the clamp: "-12ab" gives -12, and
  // "99999999999" stops at 2147483647.
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    if (value > INT32_MAX) {
      value = INT32_MAX;
      break;
    }
  }
  return static_cast<int32_t>(negative ? -value : value);
}

}  // namespace

bool IsCurrentOption(Kppf::IDataMgr* dataMgr, const std::string& feature, const std::string& option) {
  std::string current;
  // Tests for S_OK itself, so another success code counts as no match too.
  return dataMgr && dataMgr->GetCurrentOption(feature, current) == S_OK && current == option;
}

bool IsCtrlCurrentOption(CCtrlBase* control, const std::string& feature, const std::string& option) {
  return control && IsCurrentOption(control->GetDataMgr(), feature, option);
}

bool GetCoilPunchControlOffset(Kppf::IDataMgr* dataMgr, CoilPunchOffset& offset) {
  // Cleared before the first return, so a false answer leaves no old offset behind.
  offset = CoilPunchOffset{};
  if (!dataMgr || ReadOption(dataMgr, "PDLKind") == "QWL") return false;
  const std::string finisher = ReadOption(dataMgr, "Finisher");
  const std::string coilPunch = ReadOption(dataMgr, "CoilPunch");
  const std::string featureSet = ReadOption(dataMgr, "pfsst_FeatureSet");
  // An unreadable finisher or feature set reads as "" and refuses the move, while an unreadable
  // coil punch counts as off.
  if (finisher != "None" || featureSet != "VZ" || coilPunch == "True") return false;
  std::u16string text;
  // Without the string the answer is still true, with a move of 0.
  if (!dataMgr->LoadString(kCoilPunchOffsetString, text)) text.clear();
  offset.dy = LeadingDecimal(text);
  return true;
}

bool IsBidiCommunicationOn(Kppf::IDataMgr* dataMgr) {
  if (!dataMgr) return false;
  std::string feature;
  if (FAILED(Kppf::GetBidiFeatureName(*dataMgr, feature))) return false;
  return IsCurrentOption(dataMgr, feature, "On");
}

uint32_t GetMinPasscodeDigits(Kppf::IDataMgr* dataMgr) {
  static const char* const kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
  std::string text;
  if (!dataMgr || FAILED(dataMgr->GetCurrentOption("MinDigitPasscode", text))) return 0;
  // The index is the answer: "10" matches entry 10. Whole texts are compared, so no parsing or
  // range check is needed.
  for (uint32_t n = 0; n < std::size(kDigits); ++n)
    if (text == kDigits[n]) return n;
  return 0;
}

bool CheckJobTypeInputs(Kppf::IDataMgr* dataMgr, Kppf::CSystemUIInfo* owner, HWND* ownerWindow) {
  return CheckJobTypeInputs(dataMgr, owner, ownerWindow, &OpenJobTypeDialog);
}

bool CheckJobTypeInputs(Kppf::IDataMgr* dataMgr, Kppf::CSystemUIInfo* owner, HWND* ownerWindow,
                        const JobTypeDialogOpener& open) {
  if (!dataMgr) return true;
  std::u16string strings;
  if (!dataMgr->GetResourceDllName("String", strings)) strings.clear();
  HWND window = ownerWindow ? *ownerWindow : nullptr;
  const std::string jobType = ReadOption(dataMgr, "JobType");

  // Opens the row's dialog after its message was shown: the check fails.
  auto refuse = [&](const char* dialog, const char* focus) {
    // Calling an empty std::function would throw, so without an opener the message alone is shown.
    if (open) open(dataMgr, owner, ownerWindow, dialog, focus);
    // The inputs are not read again after the dialog; the caller has to run the check anew to see
    // what was entered.
    return false;
  };
  auto hasUserId = [&] { return !ReadOption(dataMgr, "SecurePrintUserID").empty(); };
  auto userIdMissing = [&](const char* dialog, const char* focus) {
    Kppf::CCstMessage_07_forNullUserID(dataMgr, strings, window).ShowWith("JobType", jobType);
    return refuse(dialog, focus);
  };
  // The passcode's byte count against the minimum, both unsigned.
  auto passcodeLongEnough = [&] {
    // An unreadable passcode counts as 0 bytes, which passes when the minimum is 0; "123" against
    // a minimum of 4 fails.
    return ReadOption(dataMgr, "SecurePrintPasscode").size() >= GetMinPasscodeDigits(dataMgr);
  };
  auto passcodeTooShort = [&](const char* dialog, const char* focus) {
    Kppf::CCstMessage_55(dataMgr, strings, window)
        .ShowWith("SecurePrintPasscode", static_cast<int32_t>(GetMinPasscodeDigits(dataMgr)));
    return refuse(dialog, focus);
  };

  if (jobType == "SaveToMailBox") {
    int32_t mailbox = 0;
    if (FAILED(dataMgr->GetCurrentOptionInt("MailboxNumber", mailbox))) return false;
    if (mailbox == 0) {
      Kppf::CCstMessage_42_forNullMailboxNumber(dataMgr, strings, window).ShowWith("JobType", jobType);
      return refuse("DLG_D005_SaveToMailbox", "EDT_D005_MailboxNumber");
    }
    // Reached with a nonzero number, so one call reports the number or the name, not both.
    if (ReadOption(dataMgr, "RetrieveDocType") == "Manual" && ReadOption(dataMgr, "RetrieveDocName").empty()) {
      Kppf::CCstMessage_42_forNullDocName(dataMgr, strings, window).ShowWith(12300, "RetrieveDocType");
      return refuse("DLG_D005_SaveToMailbox", "EDT_D005_RetrieveDocName");
    }
    return true;
  }
  if (jobType == "SamplePrint") {
    // userIdMissing always answers false, so the right side of || both reports the gap and gives
    // the result.
    return hasUserId() || userIdMissing("DLG_D003_SamplePrint", "EDT_D003_SecurePrintUserID");
  }
  if (jobType == "PrivateMailBox") {
    // The user ID comes before the passcode: with both missing, the message and the focus are
    // about the user ID.
    if (!hasUserId()) return userIdMissing("DLG_D092_PrivateMailBox", "EDT_D092_SecurePrintUserID");
    return passcodeLongEnough() || passcodeTooShort("DLG_D092_PrivateMailBox", "EDT_D092_SecurePrintPasscode");
  }
  if (jobType == "PublicMailBox") {
    return hasUserId() || userIdMissing("DLG_D093_PublicMailBox", "EDT_D093_SecurePrintUserID");
  }
  if (jobType == "SecurePrint") {
    if (!hasUserId()) return userIdMissing("DLG_D002_SecurePrint", "EDT_D002_SecurePrintUserID");
    return passcodeLongEnough() || passcodeTooShort("DLG_D002_SecurePrint", "EDT_D002_SecurePrintPasscode");
  }
  if (jobType == "Form") {
    if (!ReadOption(dataMgr, "FormName").empty()) return true;
    Kppf::CCstMessage_41(dataMgr, strings, window, "FormName").Show();
    return refuse("DLG_D047_CreateBackgroundForm", "EDT_D047_FormName");
  }
  return true;
}

bool UsesJobTypeCommand(Kppf::IDataMgr* dataMgr, const std::string& dialogName) {
  if (!dataMgr || (dialogName != "DLG_D002_SecurePrint" && dialogName != "DLG_D003_SamplePrint")) return false;
  if (ReadOption(dataMgr, "PDLKind") != "QWL") return false;
  return IsProtectedJobTypeDefault(dataMgr);
}

bool IsProtectedJobTypeDefault(Kppf::IDataMgr* dataMgr) {
  if (!dataMgr) return false;
  Kppf::CPreConfigInfo preConfig(dataMgr->GetPrinter());
  Kppf::CCustomizeInfo customize(dataMgr->GetDeviceModelMgr(), nullptr);
  // The default and the current option must be the same job type: a default secure print with a
  // current sample print does not count.
  return customize.IsDefaultAndCurrentOption("JobType", "SamplePrint") ||
         customize.IsDefaultAndCurrentOption("JobType", "SecurePrint") ||
         Kppf::IsPreConfigDefaultCurrent(preConfig, "JobType", "SamplePrint", *dataMgr) ||
         Kppf::IsPreConfigDefaultCurrent(preConfig, "JobType", "SecurePrint", *dataMgr);
}

void OpenJobTypeDialog(Kppf::IDataMgr* dataMgr, Kppf::CSystemUIInfo* owner, HWND* ownerWindow,
                       const std::string& dialogName, const std::string& focusControl) {
  if (!dataMgr) return;
  const bool permission = owner && owner->HasPermission();
  std::unique_ptr<CDspBase> made = CreateDialogByName(owner, dataMgr, permission, dialogName);
  // The cast also yields null when no dialog was made. `made` keeps the ownership, so `dialog` is
  // valid only until this function returns.
  auto* dialog = dynamic_cast<CDspDlg*>(made.get());
  if (!dialog) return;
  dialog->SetParentInfo(ownerWindow ? *ownerWindow : nullptr);
  dialog->SetFocusControl(focusControl);
  if (UsesJobTypeCommand(dataMgr, dialogName)) {
    CUICmd_OpenDlg_JobType(dialog, dataMgr, dialogName).Execute();
  } else {
    CUICmd_OpenDlg(dialog, dataMgr).Execute();
  }
}

}  // namespace sheetui
