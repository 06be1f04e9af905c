// The job-time checks: the job type a job prints as, the settings each job
// type needs and the messages that refuse a job.
#include "ui/docevents/job_settings_checks.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "compat/testing/message_box.h"
#include "compat/testing/test_system.h"
#include "framework/platform/text_conv.h"
#include "ui/docevents/secret_memory.h"
#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

using Settings = std::map<std::string, std::string>;

// The rows follow the order of the decision: the enforced type, the customisation lock, then the
// storage or fax hardware each type needs. The RAM disk rows matter most, since "SaveToMailBox"
// falls back to "NormalPrint" with only a RAM disk while "SamplePrint" is kept by one.
TEST(ResolveJobTypeTest, TheJobTypeFollowsTheLocksAndTheInstalledStorage) {
  struct Case {
    const char* what;
    // A setting missing from this map is unreadable, which differs from one reading "False" even
    // where both lead to the same answer.
    Settings settings;
    // An empty initialiser means no enforced option and no lock, so the hardware settings alone
    // decide.
    JobTypeLocks locks;
    bool resolved;
    const char* jobType;
    bool fixed;
  } cases[] = {
      {"enforced by the preconfiguration, whatever the hardware",
       {{"JobType", "NormalPrint"}},
       {"SecurePrint", false},
       true,
       "SecurePrint",
       true},
      {"enforced even when JobType cannot be read", {}, {"Form", false}, true, "Form", true},
      {"locked by customisation: kept without a hard disk",
       {{"JobType", "SaveToMailBox"}},
       {std::nullopt, true},
       true,
       "SaveToMailBox",
       true},
      {"mailbox with a hard disk", {{"JobType", "SaveToMailBox"}, {"HardDisk", "True"}}, {}, true, "SaveToMailBox", false},
      {"mailbox without a hard disk", {{"JobType", "SaveToMailBox"}, {"HardDisk", "False"}}, {}, true, "NormalPrint",
       false},
      {"mailbox with only a RAM disk",
       {{"JobType", "SaveToMailBox"}, {"RamDisk", "True"}, {"CheckNotRamDiskJobType", "True"}},
       {},
       true,
       "NormalPrint",
       false},
      {"secure print without any storage",
       {{"JobType", "SecurePrint"}, {"HardDisk", "False"}, {"RamDisk", "False"}, {"CheckNotRamDiskJobType", "False"}},
       {},
       true,
       "NormalPrint",
       false},
      {"secure print kept by CheckNotRamDiskJobType",
       {{"JobType", "SecurePrint"}, {"HardDisk", "False"}, {"CheckNotRamDiskJobType", "True"}},
       {},
       true,
       "SecurePrint",
       false},
      {"sample print kept by the RAM disk", {{"JobType", "SamplePrint"}, {"RamDisk", "True"}}, {}, true, "SamplePrint",
       false},
      {"delayed print kept by the hard disk", {{"JobType", "DelayedPrint"}, {"HardDisk", "True"}}, {}, true,
       "DelayedPrint", false},
      {"private mailbox with the storage unreadable", {{"JobType", "PrivateMailBox"}}, {}, true, "NormalPrint", false},
      {"public mailbox, storage reading other than True",
       {{"JobType", "PublicMailBox"}, {"HardDisk", "true"}, {"RamDisk", "On"}},
       {},
       true,
       "NormalPrint",
       false},
      {"fax needs nothing", {{"JobType", "Fax"}}, {}, true, "Fax", false},
      {"normal print", {{"JobType", "NormalPrint"}}, {}, true, "NormalPrint", false},
      {"another type kept by the fax module", {{"JobType", "Form"}, {"FaxModule", "True"}}, {}, true, "Form", false},
      {"another type kept by the second fax kit", {{"JobType", "Form"}, {"FaxModule", "False"}, {"FaxKit2", "True"}},
       {}, true, "Form", false},
      {"another type without fax hardware", {{"JobType", "Form"}, {"HardDisk", "True"}}, {}, true, "NormalPrint",
       false},
      {"JobType unreadable", {{"HardDisk", "True"}}, {}, false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new manager for each row keeps one row's hardware from deciding the next row's type.
    testing::ScriptedDataMgr data;
    for (const auto& [feature, option] : c.settings) data.current[feature] = option;
    std::string jobType;
    // Starts as true so that a row expecting false proves the function clears the flag, even when
    // "JobType" cannot be read.
    bool fixed = true;
    EXPECT_EQ(ResolveJobType(&data, c.locks, jobType, fixed), c.resolved);
    // The type is compared only for resolved rows; after a failure the caller has no job type to
    // use.
    if (c.resolved) EXPECT_EQ(jobType, c.jobType);
    EXPECT_EQ(fixed, c.fixed);
  }
}

// Starts from a user whose popup is "On" and lets each row change one side or the account
// selections. The fax rows differ from the normal print rows: billing by "BillingID" or an
// accounting ID of "None" drops the popup for a fax, while a normal print with both of these still
// asks.
TEST(AccountPopupTest, TheUserDetailsAreAskedForWhenThePopupIsOnAndTheAccountDataIsNeeded) {
  // With no changes from a row, these two settings alone make the popup required.
  const Settings userOn = {{"AccountMode", "User"}, {"AccountPopup_User", "On"}};
  struct Case {
    const char* what;
    Settings settings;
    const char* jobType;
    bool required;
  } cases[] = {
      {"popup on", {}, "NormalPrint", true},
      {"popup off", {{"AccountPopup_User", "Off"}}, "NormalPrint", false},
      {"popup reading other than On", {{"AccountPopup_User", "on"}}, "NormalPrint", false},
      {"user and account IDs, no accounting ID",
       {{"AccountIDSelection", "UserID_AccountID"}, {"SelectAccountingID", "None"}},
       "NormalPrint",
       false},
      {"user and account IDs with an account ID",
       {{"AccountIDSelection", "UserID_AccountID"}, {"SelectAccountingID", "AccountID"}},
       "NormalPrint",
       true},
      {"no accounting ID without user and account IDs", {{"AccountIDSelection", "BillingID"}, {"SelectAccountingID", "None"}},
       "NormalPrint", true},
      {"fax billed by billing ID", {{"AccountIDSelection", "BillingID"}, {"SelectAccountingID", "AccountID"}}, "Fax",
       false},
      {"fax with an accounting ID", {{"AccountIDSelection", "UserID"}, {"SelectAccountingID", "AccountID"}}, "Fax",
       true},
      {"fax without an accounting ID", {{"AccountIDSelection", "UserID"}, {"SelectAccountingID", "None"}}, "Fax", false},
      {"fax, selections unreadable", {}, "Fax", true},
      {"administrator side off, user side on", {{"AccountMode", "Administrator"}, {"AccountPopup_Admin", "Off"}},
       "NormalPrint", false},
      {"administrator side on", {{"AccountMode", "Administrator"}, {"AccountPopup_Admin", "On"},
                                 {"AccountPopup_User", "Off"}},
       "NormalPrint", true},
      {"administrator popup unreadable", {{"AccountMode", "Administrator"}}, "NormalPrint", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScriptedDataMgr data;
    for (const auto& [feature, option] : userOn) data.current[feature] = option;
    // Applied after the common settings, so a row's value replaces the common one:
    // "AccountPopup_User" goes from "On" to "Off" in the second row.
    for (const auto& [feature, option] : c.settings) data.current[feature] = option;
    EXPECT_EQ(IsAccountPopupRequired(&data, c.jobType), c.required);
  }
  // Needs its own manager because the common settings above supply "AccountMode" to each row. The
  // popup reads "On" here, so only the missing mode can cause the refusal.
  testing::ScriptedDataMgr unreadable;
  unreadable.current = {{"AccountPopup_User", "On"}};
  EXPECT_FALSE(IsAccountPopupRequired(&unreadable, "NormalPrint")) << "the account mode cannot be read";
}

// The boxes the checks show, with their caption and text ids, from a data
// manager whose string modules hold a marker for every id.
class JobSettingsChecksTest : public ::testing::Test {
 protected:
  // Gives each listed string id a text made of the id itself, so 4152 reads "[4152]". A test can
  // then tell from a box's caption and text which message was shown, without depending on real
  // wording.
  JobSettingsChecksTest() {
    for (UINT id : {4026u, 4027u, 4032u, 4033u, 4034u, 4035u, 4036u, 4037u, 4113u, 4114u, 4119u, 4120u, 4150u, 4151u,
                    4152u, 4153u, 4154u, 4155u, 4156u, 4157u})
      data_.dllStrings[id] = u"[" + Kppf::Utf8ToWide(std::to_string(id)) + u"]";
    // Replaces the plain marker set above with one holding two insertion points, so the expected
    // box shows what the message filled in: the password's display name and the minimum digit
    // count.
    data_.dllStrings[4027] = u"[4027:%1:%2]";
    // The two sides get different names, so the box text reveals whether the _User or the _Admin
    // key was named in the message.
    data_.featureNames["BillingIDPassword_User"] = u"User billing password";
    data_.featureNames["BillingIDPassword_Admin"] = u"Admin billing password";
  }
  // Adds to the manager's settings and overwrites equal keys, but removes nothing. Tests that loop
  // over rows must reset `data_.current` first, or a setting of an earlier row stays in force.
  void Use(const Settings& settings) {
    for (const auto& [feature, option] : settings) data_.current[feature] = option;
  }
  // The shown boxes as "caption|text".
  std::vector<std::string> Boxes() {
    std::vector<std::string> boxes;
    for (const compat::MessageBoxRecord& r : sys_->messageBoxes().Shown()) {
      // Checked here so that each test comparing its boxes also confirms they belong to the window
      // given to the checks.
      EXPECT_EQ(r.owner, owner_);
      boxes.push_back(Kppf::WideToUtf8(r.caption) + "|" + Kppf::WideToUtf8(r.text));
    }
    return boxes;
  }

  // Declared before the data manager, so the test system is constructed first and destroyed last.
  compat::testing::TestSystem sys_;
  testing::ScriptedDataMgr data_;
  // A made-up handle, passed to the checks and compared with the owner recorded for each box.
  HWND owner_ = reinterpret_cast<HWND>(0x4711);
};

// Covers the mailbox, form and account popup steps. Two rows set more than one value on purpose: a
// mailbox number of "0" with an empty document name must show only the first message, and an
// administrator with the user popup "Off" must be judged by the administrator popup.
TEST_F(JobSettingsChecksTest, TheStartOfDocumentChecksRefuseMissingSettingsWithTheirMessage) {
  struct Case {
    const char* what;
    Settings settings;
    const char* jobType;
    // Matters for the form rows: an empty "FormName" refuses the job only when its type is fixed.
    bool fixed;
    int answer;
    // An empty list asserts that no message appeared, so a row answering 1 also proves the job
    // went on silently.
    std::vector<std::string> boxes;
  } cases[] = {
      {"mailbox 0", {{"MailboxNumber", "0"}}, "SaveToMailBox", false, -1, {"[4152]|[4153]"}},
      {"mailbox 0 checked before the document name",
       {{"MailboxNumber", "0"}, {"RetrieveDocType", "Manual"}, {"RetrieveDocName", ""}},
       "SaveToMailBox",
       false,
       -1,
       {"[4152]|[4153]"}},
      {"mailbox, manual document name empty",
       {{"MailboxNumber", "12"}, {"RetrieveDocType", "Manual"}, {"RetrieveDocName", ""}},
       "SaveToMailBox",
       false,
       -1,
       {"[4154]|[4155]"}},
      {"mailbox, manual document name given",
       {{"MailboxNumber", "12"}, {"RetrieveDocType", "Manual"}, {"RetrieveDocName", "minutes"}},
       "SaveToMailBox",
       false,
       1,
       {}},
      {"mailbox, document name from the application",
       {{"MailboxNumber", "12"}, {"RetrieveDocType", "Auto"}, {"RetrieveDocName", ""}},
       "SaveToMailBox",
       false,
       1,
       {}},
      {"mailbox number of another job type ignored", {{"MailboxNumber", "0"}}, "NormalPrint", false, 1, {}},
      {"fixed form without a form name", {{"FormName", ""}}, "Form", true, -1, {"[4156]|[4157]"}},
      {"form not fixed without a form name", {{"FormName", ""}}, "Form", false, 1, {}},
      {"fixed form with a form name", {{"FormName", "letterhead"}}, "Form", true, 1, {}},
      {"account popup on: no account checks",
       {{"AccountMode", "User"}, {"AccountPopup_User", "On"}, {"AccountIDSelection", "UserID"},
        {"SelectAccountingID", "UserID"}},
       "NormalPrint",
       false,
       1,
       {}},
      {"account popup unreadable: no account checks", {{"AccountMode", "User"}}, "NormalPrint", false, 1, {}},
      {"administrator side read: its popup is on",
       {{"AccountMode", "Administrator"}, {"AccountPopup_Admin", "On"}, {"AccountPopup_User", "Off"},
        {"SelectAccountingID", "UserID"}},
       "NormalPrint",
       false,
       1,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The manager and the box record belong to the fixture and live through the whole loop, so
    // both are emptied before each row.
    data_.current.clear();
    sys_->messageBoxes().Clear();
    // The answer does not depend on the button: these checks refuse with -1 whatever the user
    // presses.
    sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK});
    Use(c.settings);
    CJobSettingsChecks checks(&data_, owner_);
    EXPECT_EQ(checks.ValidateJobSettings(c.jobType, c.fixed), c.answer);
    EXPECT_EQ(Boxes(), c.boxes);
  }
}

// Exercises the account steps that run only with the popup "Off". The owner rows show which name
// is chosen and which selections excuse an empty one. The billing rows then supply a login name,
// so that the owner check passes and the password length decides.
TEST_F(JobSettingsChecksTest, WithTheAccountPopupOffTheStoredOwnerAndBillingPasswordAreChecked) {
  struct Case {
    const char* what;
    // In the "EnterName" row the empty entered name is used although a login name exists, so the
    // job is refused. With "LoginName" the same empty entry is ignored and "login" passes.
    Settings settings;
    int answer;
    // The billing box ends with the minimum that was applied. A setting of "6 digits" gives 6, so
    // the password "12345" with its 5 characters is short and the box shows 6.
    std::vector<std::string> boxes;
  } cases[] = {
      {"no login name, account ID not chosen",
       {{"SelectAccountingID", "UserID"}, {"AccountIDSelection", "UserID_AccountID"}},
       -1,
       {"[4036]|[4037]"}},
      {"no owner name entered", {{"SpecifyJobOwnerName_User", "EnterName"}, {"JobOwnerName_User", ""},
                                 {"JobOwnerName_LoginName", "login"}, {"SelectAccountingID", "UserID"}},
       -1, {"[4036]|[4037]"}},
      {"entered owner name", {{"SpecifyJobOwnerName_User", "EnterName"}, {"JobOwnerName_User", "ann"},
                              {"SelectAccountingID", "UserID"}},
       1, {}},
      {"login name used unless EnterName", {{"SpecifyJobOwnerName_User", "LoginName"}, {"JobOwnerName_User", ""},
                                            {"JobOwnerName_LoginName", "login"}, {"SelectAccountingID", "UserID"}},
       1, {}},
      {"no owner name but billing ID selection", {{"AccountIDSelection", "BillingID"}, {"SelectAccountingID", "UserID"}},
       1, {}},
      {"no owner name but account ID", {{"SelectAccountingID", "AccountID"}}, 1, {}},
      {"no owner name, no accounting ID", {{"SelectAccountingID", "None"}}, 1, {}},
      {"billing password short",
       {{"JobOwnerName_LoginName", "login"}, {"BillingID_User", "b1"}, {"BillingIDPassword_User", "123"},
        {"MinDigitPasscode", "4"}},
       -1,
       {"[4026]|[4027:User billing password:4]"}},
      {"billing password long enough",
       {{"JobOwnerName_LoginName", "login"}, {"BillingID_User", "b1"}, {"BillingIDPassword_User", "1234"},
        {"MinDigitPasscode", "4"}},
       1,
       {}},
      {"short password without a billing ID",
       {{"JobOwnerName_LoginName", "login"}, {"BillingID_User", ""}, {"BillingIDPassword_User", "1"},
        {"MinDigitPasscode", "4"}},
       1,
       {}},
      {"short password with user and account IDs",
       {{"JobOwnerName_LoginName", "login"}, {"AccountIDSelection", "UserID_AccountID"}, {"BillingID_User", "b1"},
        {"BillingIDPassword_User", "1"}, {"MinDigitPasscode", "4"}},
       1,
       {}},
      {"minimum 0 is never short",
       {{"JobOwnerName_LoginName", "login"}, {"BillingID_User", "b1"}, {"BillingIDPassword_User", ""},
        {"MinDigitPasscode", "0"}},
       1,
       {}},
      {"the minimum read from the start of its text",
       {{"JobOwnerName_LoginName", "login"}, {"BillingID_User", "b1"}, {"BillingIDPassword_User", "12345"},
        {"MinDigitPasscode", "6 digits"}},
       -1,
       {"[4026]|[4027:User billing password:6]"}},
      {"administrator keys",
       {{"AccountMode", "Administrator"}, {"AccountPopup_Admin", "Off"}, {"JobOwnerName_LoginName", "login"},
        {"BillingID_Admin", "b1"}, {"BillingIDPassword_Admin", "1"}, {"BillingIDPassword_User", "123456"},
        {"MinDigitPasscode", "2"}},
       -1,
       {"[4026]|[4027:Admin billing password:2]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Assigning the whole map drops the previous row's settings and restores an "Off" popup,
    // without which ValidateJobSettings would return 1 before the steps under test.
    data_.current = {{"AccountMode", "User"}, {"AccountPopup_User", "Off"}};
    sys_->messageBoxes().Clear();
    sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK});
    // The administrator row overrides the mode set just above. Its user password has 6 characters
    // and would pass a minimum of 2, so the refusal proves that the one-character administrator
    // password was measured.
    Use(c.settings);
    CJobSettingsChecks checks(&data_, owner_);
    EXPECT_EQ(checks.ValidateJobSettings("NormalPrint", false), c.answer);
    EXPECT_EQ(Boxes(), c.boxes);
  }
}

// Fixes the parsing rule: digits count from the first character up to the first other one. "07"
// gives 7 and "5x" gives 5, while "x5" and " 4" give 0 because nothing precedes the stop, and a
// leading space is not skipped.
TEST_F(JobSettingsChecksTest, TheMinimumDigitCountIsTheNumberAtTheStartOfItsText) {
  const std::pair<std::optional<std::string>, int> cases[] = {
      {"0", 0}, {"4", 4}, {"12", 12}, {"07", 7}, {"5x", 5}, {"x5", 0}, {"", 0}, {" 4", 0}, {std::nullopt, 0},
  };
  for (const auto& [text, number] : cases) {
    SCOPED_TRACE(text.value_or("(unreadable)"));
    data_.current.clear();
    // Leaving the key out differs from storing an empty text: the first fails the read, the second
    // is read and holds no digits. Both must give 0.
    if (text) data_.current["MinDigitPasscode"] = *text;
    EXPECT_EQ(CJobSettingsChecks(&data_, owner_).GetMinDigitPasscode(), number);
  }
}

// Walks the secure-print steps in order: user ID, then passcode, then the offer to print normally.
// An unreadable value fails without a box, whereas an empty user ID or a short passcode shows one.
TEST_F(JobSettingsChecksTest, SecurePrintNeedsAUserIdAndALongEnoughPasscode) {
  struct Case {
    const char* what;
    Settings settings;
    const char* jobType;
    bool fixed;
    // The button for the one box a row expects; rows that expect no box leave it empty.
    std::optional<int> reply;
    bool passes;
    // Only OK on the short-passcode question changes the type to "NormalPrint". Cancel, a fixed
    // type and the unreadable cases must all leave it as it was.
    const char* jobTypeAfter;
    std::vector<std::string> boxes;
  } cases[] = {
      {"complete", {{"SecurePrintUserID", "u1"}, {"SecurePrintPasscode", "1234"}, {"MinDigitPasscode", "4"}},
       "SecurePrint", false, std::nullopt, true, "SecurePrint", {}},
      {"empty user ID", {{"SecurePrintUserID", ""}, {"SecurePrintPasscode", "1234"}}, "SecurePrint", false, IDOK,
       false, "SecurePrint", {"[4150]|[4151]"}},
      {"user ID unreadable: no message", {{"SecurePrintPasscode", "1234"}}, "PrivateMailBox", false, std::nullopt,
       false, "PrivateMailBox", {}},
      {"sample print with an empty user ID", {{"SecurePrintUserID", ""}}, "SamplePrint", false, IDOK, false,
       "SamplePrint", {"[4150]|[4151]"}},
      {"sample print needs no passcode", {{"SecurePrintUserID", "u1"}, {"MinDigitPasscode", "4"}}, "SamplePrint",
       false, std::nullopt, true, "SamplePrint", {}},
      {"passcode unreadable: no message", {{"SecurePrintUserID", "u1"}, {"MinDigitPasscode", "4"}}, "PublicMailBox",
       false, std::nullopt, false, "PublicMailBox", {}},
      {"short passcode, OK prints normally",
       {{"SecurePrintUserID", "u1"}, {"SecurePrintPasscode", "12"}, {"MinDigitPasscode", "4"}}, "SecurePrint", false,
       IDOK, true, "NormalPrint", {"[4032]|[4033]"}},
      {"short passcode, Cancel fails",
       {{"SecurePrintUserID", "u1"}, {"SecurePrintPasscode", "12"}, {"MinDigitPasscode", "4"}}, "SecurePrint", false,
       IDCANCEL, false, "SecurePrint", {"[4032]|[4033]"}},
      {"short passcode of a fixed job type fails",
       {{"SecurePrintUserID", "u1"}, {"SecurePrintPasscode", "12"}, {"MinDigitPasscode", "4"}}, "SecurePrint", true,
       IDOK, false, "SecurePrint", {"[4034]|[4035]"}},
      {"minimum 0, empty passcode", {{"SecurePrintUserID", "u1"}, {"SecurePrintPasscode", ""}, {"MinDigitPasscode", "0"}},
       "SecurePrint", false, std::nullopt, true, "SecurePrint", {}},
      {"other job types are not checked", {}, "NormalPrint", false, std::nullopt, true, "NormalPrint", {}},
      {"delayed print is not checked", {{"SecurePrintUserID", ""}}, "DelayedPrint", false, std::nullopt, true,
       "DelayedPrint", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data_.current.clear();
    sys_->messageBoxes().Clear();
    // With no standing reply, only the row's own queued button can answer a box.
    sys_->messageBoxes().SetStandingReply(std::nullopt);
    if (c.reply) sys_->messageBoxes().QueueReply(*c.reply);
    Use(c.settings);
    // A fresh copy per row, because the check may rewrite the type in place.
    std::string jobType = c.jobType;
    EXPECT_EQ(CJobSettingsChecks(&data_, owner_).CheckSecurePrintData(jobType, c.fixed), c.passes);
    EXPECT_EQ(jobType, c.jobTypeAfter);
    EXPECT_EQ(Boxes(), c.boxes);
    // A reply still waiting would mean that the expected question was never asked.
    EXPECT_EQ(sys_->messageBoxes().PendingReplies(), 0u);
  }
}

// The passcode read for its length leaves the memory wiped.
std::vector<std::vector<BYTE>>* g_released = nullptr;
void NoteRelease(const BYTE* bytes, size_t size) {
  // Copies the bytes during the call, since the buffer belongs to a text that is about to be
  // cleared. With no collector set, a release is ignored.
  if (g_released) g_released->emplace_back(bytes, bytes + size);
}

// Watches the memory itself rather than the answers: the hook hands over each secret's bytes at
// its release, and the test expects them to be zero already.
TEST_F(JobSettingsChecksTest, ThePasscodesReadForTheirLengthAreWiped) {
  std::vector<std::vector<BYTE>> released;
  g_released = &released;
  // The hook is a plain function pointer and cannot capture, so the collector is reached through
  // the global set just before.
  SetSecretReleaseHookForTesting(&NoteRelease);
  // Both secrets are longer than the minimum of 4, so the two checks below finish without showing
  // a box. With no "AccountMode" set, the billing check reads the _User password.
  Use({{"SecurePrintUserID", "u1"}, {"SecurePrintPasscode", "secret1"}, {"MinDigitPasscode", "4"},
       {"BillingIDPassword_User", "bill42"}});
  std::string jobType = "SecurePrint";
  CJobSettingsChecks checks(&data_, owner_);
  EXPECT_TRUE(checks.CheckSecurePrintData(jobType, false));
  EXPECT_FALSE(checks.IsBillingPasscodeShort());
  // The hook and the global are reset before `released` goes out of scope, so a later release
  // cannot write to a dead vector.
  SetSecretReleaseHookForTesting(nullptr);
  g_released = nullptr;
  std::vector<size_t> sizes;
  for (const std::vector<BYTE>& bytes : released) {
    sizes.push_back(bytes.size());
    for (BYTE b : bytes) EXPECT_EQ(b, 0);
  }
  // Sizes are in bytes and in call order: "secret1" has 7 characters of 2 bytes, giving 14, and
  // "bill42" has 6, giving 12. The sizes also show that the whole text was covered.
  EXPECT_EQ(sizes, (std::vector<size_t>{14, 12}));
}

// Separates the user's choice from the render side's answer. After OK, an answer of 1 passes while
// 0 and -1 both fail.
TEST_F(JobSettingsChecksTest, AFormJobOnASharedPrinterIsConfirmedOrRefusedByItsPageLanguage) {
  struct Case {
    const char* what;
    std::optional<std::string> pdl;
    std::optional<int> reply;
    int announced;  // the render side's answer
    bool passes;
    // Tells refusals apart that look alike from the result: after Cancel or for "PCL" the render
    // side must not be called at all, whereas a refusal by the render side itself follows one
    // call.
    int announcements;
    std::vector<std::string> boxes;
  } cases[] = {
      {"PostScript, OK", "PS", IDOK, 1, true, 1, {"[4113]|[4114]"}},
      {"PostScript, OK, the render side refuses", "PS", IDOK, 0, false, 1, {"[4113]|[4114]"}},
      {"PostScript, OK, the escape fails", "PS", IDOK, -1, false, 1, {"[4113]|[4114]"}},
      {"PostScript, Cancel", "PS", IDCANCEL, 1, false, 0, {"[4113]|[4114]"}},
      {"PCL refused", "PCL", IDOK, 1, false, 0, {"[4119]|[4120]"}},
      {"page language unreadable", std::nullopt, std::nullopt, 1, false, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data_.current.clear();
    sys_->messageBoxes().Clear();
    sys_->messageBoxes().SetStandingReply(std::nullopt);
    // The "PCL" row also queues OK, which shows that confirming its box does not rescue the job.
    if (c.reply) sys_->messageBoxes().QueueReply(*c.reply);
    // Without an entry the page language is unreadable, and the job must fail before any box or
    // announcement.
    if (c.pdl) data_.current["PDLKind"] = *c.pdl;
    int announcements = 0;
    // Counts its calls before returning the row's answer, so a call is noticed even when the
    // answer refuses the job.
    EXPECT_EQ(CJobSettingsChecks(&data_, owner_).ConfirmSharedFormJob([&] {
      ++announcements;
      return c.announced;
    }),
              c.passes);
    EXPECT_EQ(announcements, c.announcements);
    EXPECT_EQ(Boxes(), c.boxes);
  }
}

}  // namespace
}  // namespace sheetui
