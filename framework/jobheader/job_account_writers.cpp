/*
 * Writes the PJL attributes that name the job's owner, user, computer and billing account. The
 * owner, password, billing and user writers first try a gated entry, and a released entry ends the
 * search for that line. JOAU and JOEP then branch on "CapSupport_VQJ": with it they use the
 * account record, without it the account settings. Owner names from the record and the computer
 * name also pass a length limit and text checks read from the device model, while the other values
 * skip these checks.
 */
#include "framework/jobheader/job_account_writers.h"

#include "framework/jobheader/job_account_reads.h"
#include "framework/jobheader/job_info_table.h"
#include "framework/jobheader/job_text_check.h"
#include "framework/jobheader/job_writer_reads.h"
#include "framework/platform/value_scrambler.h"

namespace Kppf {

namespace {

// Rule numbers under which a length limit is set and then checked; both calls must use the same
// one.
constexpr int16_t kComputerNameRule = 1;
constexpr int16_t kOwnerNameRule = 2;

// Buffers of the gated reads: 64-byte entries and the 260-byte user entry.
constexpr size_t kGatedShortBytes = 130;
// Both sizes are characters plus a NUL, at two bytes each: (64 + 1) * 2 = 130 and (260 + 1) * 2 =
// 522.
constexpr size_t kGatedLongBytes = 522;

constexpr int kOwnerOverride = 27;
constexpr int kOwnerPasswordOverride = 28;
constexpr int kAccountIdOverride = 29;
constexpr int kAccountPasswordOverride = 30;
constexpr int kUserOverride = 32;

// The user name entry as UTF-16: 256 bytes and the NUL.
constexpr size_t kUserNameUnits = 257;

// Serves both as the name written in place of an unusable one and as a login name to be
// recognised.
constexpr char16_t kUnknownUser[] = u"UnknownUser";

std::string EntryText(const CJobInfoTable* table, int id) { return table ? table->GetString(id) : std::string(); }

// The text starts empty and the read's outcome is not examined, so callers simply compare the
// result with the option names they know.
std::string Option(CDeviceModelMgr* model, const char* feature) {
  std::string value;
  ReadCurrentOption(model, feature, value);
  return value;
}

}  // namespace

// ---- JOAU

void CJobAttrWriter_JOAU::Write(std::string& out) {
  if (!IsAccountingEnabled()) return;
  // The override comes before the capability test, so it applies to both kinds of device.
  if (WriteOwnerOverride(out)) return;
  if (IsCapSupported("CapSupport_VQJ")) {
    WriteFromAccountRecord(out);
  } else {
    WriteFromSettings(out);
  }
}

// A released but empty text also returns true, so the settings and the record are then not
// consulted.
bool CJobAttrWriter_JOAU::WriteOwnerOverride(std::string& out) {
  std::u16string text;
  if (!ReadGatedText(JobInfo(), kOwnerOverride, kGatedShortBytes, text)) return false;
  WriteShortAttrW(out, "JOAU", text);
  return true;
}

// Any role other than "User" or "Admin" leaves the policy empty and ends in the empty value at the
// bottom.
void CJobAttrWriter_JOAU::WriteFromSettings(std::string& out) {
  const std::string mode = Option(Model(), "AccountMode");
  std::string policy;
  const char* nameFeature = nullptr;
  if (mode == "User") {
    policy = Option(Model(), "SpecifyJobOwnerName_User");
    nameFeature = "JobOwnerName_User";
  } else if (mode == "Admin") {
    policy = Option(Model(), "SpecifyJobOwnerName_Admin");
    nameFeature = "JobOwnerName_Admin";
  }
  // nameFeature cannot be null here: the policy is non-empty only in the branches that also set
  // the feature name.
  if (policy == "EnterName") {
    // The entered name is the model's text.
    std::u16string name;
    ReadCurrentOptionW(Model(), nameFeature, name);
    WriteShortAttrW(out, "JOAU", u"@" + name);
    return;
  }
  std::string value;
  if (policy == "LoginName") {
    // User and host names are ANSI entries.
    value = '@';
    // User "user1" on host "PC7" gives "@user1\PC7".
    value += EntryText(JobInfo(), kJobInfoUserName) + "\\" + EntryText(JobInfo(), kJobInfoHostName);
  }
  WriteShortAttr(out, "JOAU", value);
}

// The prompt group wins over the first group. A negative flags value, meaning the top bit is set,
// counts like kFlagEnterName. Only the login name is passed with loginName true, which changes
// what happens when a check fails.
void CJobAttrWriter_JOAU::WriteFromAccountRecord(std::string& out) {
  const JobAccountRecord record = ReadAccountRecord(JobInfo());
  if (UsesSecondAccountGroup(record)) {
    WriteCheckedOwner(out, AccountFieldText(record.promptOwnerName), false);
  } else if (record.flags < 0 || (record.flags & JobAccountRecord::kFlagEnterName) != 0) {
    WriteCheckedOwner(out, AccountFieldText(record.ownerName), false);
  } else {
    WriteCheckedOwner(out, EntryTextW(JobInfo(), kJobInfoUserName, kUserNameUnits), true);
  }
}

// An entered name that fails is replaced by "UnknownUser", while a login name that fails gets no
// line at all. Under "BillingID" a usable name of either kind is hidden behind "UnknownUser".
void CJobAttrWriter_JOAU::WriteCheckedOwner(std::string& out, std::u16string name, bool loginName) {
  uint16_t limit = 0;
  // Without a readable limit no owner line is written. The limit has to be set before CheckTextW
  // applies the rule.
  if (!ReadPjlInfoMaxLength(Model(), "JOAU", limit)) return;
  if (!SetTextMaxLength(kOwnerNameRule, limit)) return;
  const bool billing = Option(Model(), "AccountIDSelection") == "BillingID";
  uint16_t code = 0;
  const bool passed = CheckTextW(kOwnerNameRule, name, code);
  if (loginName) {
    // A login name that already reads "UnknownUser" is dropped like a failed one, even under
    // "BillingID".
    if (!passed || name == kUnknownUser) return;
    WriteShortAttrW(out, "JOAU", billing ? std::u16string(kUnknownUser) : name);
    return;
  }
  if (passed && !billing) {
    // Only entered names get this second check, against the characters the device allows for JOAU.
    const CCheckStringCode check(Model(), "PJLInfo", "JOAU");
    WriteShortAttrW(out, "JOAU", check.IsValidW(name.c_str()) ? name : std::u16string(kUnknownUser));
    return;
  }
  WriteShortAttrW(out, "JOAU", kUnknownUser);
}

// ---- JOEP / JOAP

void CJobAttrWriter_JOEP::Write(std::string& out) {
  if (!IsAccountingEnabled()) return;
  if (WritePasswordOverride(out)) return;
  if (IsCapSupported("CapSupport_VQJ")) {
    WriteFromAccountRecord(out);
  } else {
    WriteFromSettings(out);
  }
}

bool CJobAttrWriter_JOEP::WritePasswordOverride(std::string& out) {
  std::u16string text;
  if (!ReadGatedText(JobInfo(), kOwnerPasswordOverride, kGatedShortBytes, text)) return false;
  WriteShortAttrW(out, "JOEP", text);
  return true;
}

void CJobAttrWriter_JOEP::WriteFromSettings(std::string& out) {
  const std::string mode = Option(Model(), "AccountMode");
  std::string password;
  if (mode == "User") {
    password = Option(Model(), "JobOwnerNamePassword_User");
  } else if (mode == "Admin") {
    password = Option(Model(), "JobOwnerNamePassword_Admin");
  }
  if (password.empty()) return;
  // A password the scrambler cannot encode is not sent rather than sent
  // as an empty value the device would take for "no password".
  const std::string scrambled = EncodeSecureValue(password);
  if (scrambled.empty()) return;
  // The capability changes only the attribute name; the scrambled value is the same under both.
  WriteShortAttr(out, IsCapSupported("CapSupport_ENCRIPTPIN") ? "JOEP" : "JOAP", scrambled);
}

void CJobAttrWriter_JOEP::WriteFromAccountRecord(std::string& out) {
  const JobAccountRecord record = ReadAccountRecord(JobInfo());
  if (Option(Model(), "AccountIDSelection") == "BillingID") {
    WriteShortAttrW(out, "JOEP", u"");
    return;
  }
  // The group carries the plain mark along with the password, so a prompt-typed password is
  // scrambled here and one already scrambled is sent as it is.
  const JobAccountGroup group = AccountGroupInForce(record);
  WriteShortAttrW(out, "JOEP", ScrambledPassword(group, group.ownerPassword));
}

// ---- ACID / ACEP

void CJobAttrWriter_ACID::Write(std::string& out) {
  if (!IsAccountingEnabled() || !IsCapSupported("CapSupport_VQJ") || !IsBillingAccountSelected()) return;
  const int32_t jobType = GetJobTypeCode();
  if (jobType == kJobTypeFax || jobType == kJobTypeForm) return;
  if (!IsCapSupported("CapSupport_VQJ_CHARGE")) return;
  const JobAccountGroup group = AccountGroupInForce(ReadAccountRecord(JobInfo()));
  // The two overrides are independent: with entry 29 released and entry 30 not, ACID comes from
  // the entry and ACEP from the record.
  if (!WriteAccountIdOverride(out) && !group.billingId.empty()) WriteShortAttrW(out, "ACID", group.billingId);
  // The condition tests the billing ID, not the password, so an account without a password still
  // passes an empty ACEP value on.
  if (!WriteAccountPasswordOverride(out) && !group.billingId.empty())
    WriteShortAttrW(out, "ACEP", ScrambledPassword(group, group.billingPassword));
}

bool CJobAttrWriter_ACID::WriteAccountIdOverride(std::string& out) {
  std::u16string text;
  if (!ReadGatedText(JobInfo(), kAccountIdOverride, kGatedShortBytes, text)) return false;
  WriteShortAttrW(out, "ACID", text);
  return true;
}

bool CJobAttrWriter_ACID::WriteAccountPasswordOverride(std::string& out) {
  std::u16string text;
  if (!ReadGatedText(JobInfo(), kAccountPasswordOverride, kGatedShortBytes, text)) return false;
  WriteShortAttrW(out, "ACEP", text);
  return true;
}

// ---- LUNA

void CJobAttrWriter_LUNA::Write(std::string& out) {
  // Unlike the owner, the login user does not depend on accounting being enabled. The form test
  // comes first, so not even the override writes a line for such jobs.
  if (GetJobTypeCode() == kJobTypeForm) return;
  if (WriteUserOverride(out)) return;
  const std::string user = EntryText(JobInfo(), kJobInfoUserName);
  // A missing user name writes nothing, whereas one made only of blanks is sent as "UnknownUser".
  if (user.empty()) return;
  WriteShortAttr(out, "LUNA", IsBlankText(user, 0) ? "UnknownUser" : user);
}

bool CJobAttrWriter_LUNA::WriteUserOverride(std::string& out) {
  std::u16string text;
  if (!ReadGatedText(JobInfo(), kUserOverride, kGatedLongBytes, text)) return false;
  WriteShortAttrW(out, "LUNA", text);
  return true;
}

// ---- CNAM

void CJobAttrWriter_CNAM::Write(std::string& out) {
  // No readable limit means no line. With a limit, a host name that fails either the length rule
  // or the character check is replaced by "UnknownHost", so the line is still written.
  uint16_t limit = 0;
  if (!ReadPjlInfoMaxLength(Model(), "CNAM", limit)) return;
  if (!SetTextMaxLength(kComputerNameRule, limit)) return;
  std::string host = EntryText(JobInfo(), kJobInfoHostName);
  uint16_t code = 0;
  if (!CheckText(kComputerNameRule, host, code)) {
    WriteShortAttr(out, "CNAM", "UnknownHost");
    return;
  }
  // Runs only on a name that passed the rule above, and takes its allowed characters from the
  // "CNAM" option of "PJLInfo".
  const CCheckStringCode check(Model(), "PJLInfo", "CNAM");
  WriteShortAttr(out, "CNAM", check.IsValidA(host.c_str()) ? host : std::string("UnknownHost"));
}

}  // namespace Kppf
