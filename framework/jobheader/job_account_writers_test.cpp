/*
 * Checks the exact header text that the writers for job owner, owner password, billing account,
 * login user and computer name produce. Input comes from three places shared with the writer under
 * test: model options and attributes, the job information table, and the account record stored in
 * that table. Run gives the text for one writer and PDL kind, and a test compares it whole, so an
 * extra or missing line fails just as a wrong value does. State lasts across the runs inside one
 * test, so loops over cases clear or overwrite what the previous case left.
 */
#include "framework/jobheader/job_account_writers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/testing/peers.h"
#include "framework/jobheader/job_info_table.h"
#include "framework/platform/text_conv.h"
#include "framework/platform/value_scrambler.h"
#include "framework/testing/job_header_fixture.h"
#include "framework/testing/scramble_oracle.h"

namespace Kppf {
namespace {

using testing::PythonScramble;

// Builds the line expected for PCL, with a plain "\n" at the end. The value is neither cleaned nor
// converted here, so a test passes the bytes it expects after both steps.
std::string Attr(const std::string& code, const std::string& value) {
  return "@PJL SET JOBATTR=\"@" + code + "=" + value + "\"\n";
}

// Zeroes the whole field before copying, so a short text leaves no tail of a longer one from an
// earlier fill. A text of N or more units is cut at N and then has no terminating zero.
template <size_t N>
void Fill(std::array<char16_t, N>& field, const std::u16string& text) {
  field.fill(0);
  for (size_t i = 0; i < text.size() && i < N; ++i) field[i] = text[i];
}

class AccountWritersTest : public testing::JobHeaderTest {
 protected:
  // Gives every test a login user and a host, so a login-name owner from the settings reads
  // "@alice\pc01" unless the test changes these entries.
  AccountWritersTest() {
    table.SetString(kJobInfoUserName, "alice");
    table.SetString(kJobInfoHostName, "pc01");
  }
  // Adds or overwrites the named settings and keeps the others, which is why loops clear
  // model.current before calling it.
  void Set(const std::vector<std::pair<std::string, std::string>>& settings) {
    for (const auto& [feature, value] : settings) model.current[feature] = value;
  }
  // Builds the key in the form IsCapSupported asks for, "*<name>:", with the exact text "True". It
  // can only switch a capability on; switching it off takes an erase or a clear of model.globals.
  void Cap(const char* name) { model.globals[std::string("*") + name + ":"] = "True"; }
  // The limit is passed as text because the writer has to parse it, which lets a test hand in odd
  // spellings such as "  +5x".
  void MaxLength(const char* option, const char* value) {
    model.optionAttributes[{"PJLInfo", option, "*MaxLength:"}] = {value};
  }
  // Replaces the whole flag word, so Gate(0x8) after Gate(0x4) also closes the earlier gate. In
  // these tests bit 0 releases entry 27, bit 1 entry 28, bit 2 entry 29, bit 3 entry 30 and bit 5
  // entry 32. A failed ASSERT leaves only this helper, not the calling test.
  void Gate(uint16_t bits) { ASSERT_TRUE(table.SetInt16(kJobInfoGateFlags, static_cast<int16_t>(bits))); }
  void SetRecord(const JobAccountRecord& record) { ASSERT_TRUE(table.SetAccountRecord(record)); }
};

// ---- JOAU

TEST_F(AccountWritersTest, OwnerFromSettingsFollowsTheRolesPolicy) {
  // CapSupport_VQJ is not set here, so the owner comes from the settings and not from the record.
  // AccountMode picks the role whose policy counts, and the User and Admin rows give the two roles
  // different policies, so reading the wrong one shows. Policy "None" and the unknown mode "Other"
  // still give a line, with an empty value.
  struct Case {
    const char* mode;
    const char* userPolicy;
    const char* adminPolicy;
    std::string expected;
  } cases[] = {
      {"User", "LoginName", "EnterName", Attr("JOAU", "@alice\\pc01")},
      {"User", "EnterName", "LoginName", Attr("JOAU", "@bob")},
      {"User", "None", "EnterName", Attr("JOAU", "")},
      {"Admin", "LoginName", "EnterName", Attr("JOAU", "@root")},
      {"Admin", "EnterName", "LoginName", Attr("JOAU", "@alice\\pc01")},
      {"Other", "LoginName", "LoginName", Attr("JOAU", "")},
  };
  for (const Case& c : cases) {
    model.current.clear();
    Set({{"AccountingSystem", "Standard"},
         {"AccountMode", c.mode},
         {"SpecifyJobOwnerName_User", c.userPolicy},
         {"JobOwnerName_User", "bob"},
         {"SpecifyJobOwnerName_Admin", c.adminPolicy},
         {"JobOwnerName_Admin", "root"}});
    EXPECT_EQ(Run<CJobAttrWriter_JOAU>(kPdlKindPCL), c.expected) << c.mode << " " << c.userPolicy;
  }
}

// Everything else the owner, password and billing writers need is in place, so an empty result can
// only come from the accounting setting.
TEST_F(AccountWritersTest, AccountingOffWritesNoAccountLines) {
  // The casts give both elements the type const char*. Without them the list would mix const char*
  // and nullptr_t, and its type could not be deduced.
  for (const char* system : {static_cast<const char*>("None"), static_cast<const char*>(nullptr)}) {
    model.current.clear();
    Set({{"AccountMode", "User"}, {"SpecifyJobOwnerName_User", "LoginName"},
         {"JobOwnerNamePassword_User", "1234"}, {"AccountIDSelection", "BillingID"}});
    // Null leaves the setting out altogether, which must act like "None".
    if (system) model.current["AccountingSystem"] = system;
    Cap("CapSupport_VQJ");
    Cap("CapSupport_VQJ_CHARGE");
    MaxLength("CNAM", "15");
    MaxLength("JOAU", "32");
    JobAccountRecord record;
    Fill(record.billingId, u"B1");
    SetRecord(record);
    EXPECT_EQ(Run<CJobAttrWriter_JOAU>(kPdlKindPCL), "");
    EXPECT_EQ(Run<CJobAttrWriter_JOEP>(kPdlKindPCL), "");
    EXPECT_EQ(Run<CJobAttrWriter_ACID>(kPdlKindPCL), "");
    // Without this capability the owner and password writers turn from the record to the settings,
    // so both sources are tried with accounting off. The next pass of the loop sets it again.
    model.globals.erase("*CapSupport_VQJ:");
    EXPECT_EQ(Run<CJobAttrWriter_JOAU>(kPdlKindPCL), "");
    EXPECT_EQ(Run<CJobAttrWriter_JOEP>(kPdlKindPCL), "");
    // The user and computer lines do not depend on accounting.
    EXPECT_EQ(Run<CJobAttrWriter_LUNA>(kPdlKindPCL), Attr("LUNA", "alice"));
    EXPECT_EQ(Run<CJobAttrWriter_CNAM>(kPdlKindPCL), Attr("CNAM", "pc01"));
  }
}

// With CapSupport_VQJ the owner comes from the account record or, without flags, from the login
// user. The limit is inclusive: "alice" and "carol" have five characters and pass a limit of 5,
// while "alexandra" with nine and "caroline" with eight do not.
TEST_F(AccountWritersTest, OwnerFromRecordIsCheckedAgainstTheDevice) {
  struct Case {
    int32_t flags;
    const char* owner;          // first group
    const char* promptOwner;    // second group
    const char* user;           // entry 3
    const char* selection;
    const char* limit;
    const char* expected;  // null: no line
  } cases[] = {
      // Login name: refused by the limit gives no line at all.
      {0, "carol", "dave", "alice", "UseAll", "5", "alice"},
      {0, "carol", "dave", "alexandra", "UseAll", "5", nullptr},
      {0, "carol", "dave", "UnknownUser", "UseAll", "32", nullptr},
      {0, "carol", "dave", "", "UseAll", "32", nullptr},
      {0, "carol", "dave", "alice", "BillingID", "32", "UnknownUser"},
      // Entered name (bit 0, or filled from the prompt): refused gives UnknownUser.
      {JobAccountRecord::kFlagEnterName, "carol", "dave", "alice", "UseAll", "5", "carol"},
      {JobAccountRecord::kFlagEnterName, "caroline", "dave", "alice", "UseAll", "5", "UnknownUser"},
      {JobAccountRecord::kFlagEnterName, "", "dave", "alice", "UseAll", "5", "UnknownUser"},
      {JobAccountRecord::kFlagEnterName, "carol", "dave", "alice", "BillingID", "32", "UnknownUser"},
      {JobAccountRecord::kFlagFromPrompt, "carol", "dave", "alice", "", "32", "carol"},
      // The prompt group wins over both.
      {JobAccountRecord::kFlagPrompt | JobAccountRecord::kFlagEnterName, "carol", "dave", "alice", "UseAll", "32",
       "dave"},
      {JobAccountRecord::kFlagPrompt, "carol", "dave", "alice", "UseAll", "32", "dave"},
  };
  for (const Case& c : cases) {
    model.current.clear();
    Set({{"AccountingSystem", "Standard"}, {"AccountIDSelection", c.selection}});
    Cap("CapSupport_VQJ");
    MaxLength("JOAU", c.limit);
    JobAccountRecord record;
    record.flags = c.flags;
    Fill(record.ownerName, AnsiToWide(c.owner));
    Fill(record.promptOwnerName, AnsiToWide(c.promptOwner));
    SetRecord(record);
    ASSERT_TRUE(table.SetString(kJobInfoUserName, c.user));
    // Null expects no output at all, which differs from Attr with an empty value, a complete line
    // with nothing after the equals sign.
    EXPECT_EQ(Run<CJobAttrWriter_JOAU>(kPdlKindPCL), c.expected ? Attr("JOAU", c.expected) : "")
        << c.flags << " " << c.owner << " " << c.user << " " << c.selection << " " << c.limit;
  }
}

// The range attribute holds low and high bounds in pairs. Each letter of "carol" lies within 0x61
// to 0x7A, but the "C" of "Carol" is 0x43, and one character outside refuses the whole name
// instead of being dropped from it.
TEST_F(AccountWritersTest, EnteredOwnerOutsideTheDevicesCharactersIsUnknownUser) {
  Set({{"AccountingSystem", "Standard"}, {"AccountIDSelection", "UseAll"}});
  Cap("CapSupport_VQJ");
  MaxLength("JOAU", "32");
  model.optionAttributes[{"PJLInfo", "JOAU", "*MinMaxSb:"}] = {"0x61,0x7A"};  // a-z only
  JobAccountRecord record;
  record.flags = JobAccountRecord::kFlagEnterName;
  Fill(record.ownerName, u"carol");
  SetRecord(record);
  EXPECT_EQ(Run<CJobAttrWriter_JOAU>(kPdlKindPCL), Attr("JOAU", "carol"));
  Fill(record.ownerName, u"Carol");
  SetRecord(record);
  EXPECT_EQ(Run<CJobAttrWriter_JOAU>(kPdlKindPCL), Attr("JOAU", "UnknownUser"));
}

TEST_F(AccountWritersTest, CheckedOwnerNeedsTheDevicesLimit) {
  Set({{"AccountingSystem", "Standard"}, {"AccountIDSelection", "UseAll"}});
  Cap("CapSupport_VQJ");
  JobAccountRecord record;
  record.flags = JobAccountRecord::kFlagEnterName;
  Fill(record.ownerName, u"carol");
  SetRecord(record);
  EXPECT_EQ(Run<CJobAttrWriter_JOAU>(kPdlKindPCL), "");
  // An attribute that is present but has no values must act like a missing one: the name cannot be
  // checked, so no line is written, not even UnknownUser.
  model.optionAttributes[{"PJLInfo", "JOAU", "*MaxLength:"}] = {};
  EXPECT_EQ(Run<CJobAttrWriter_JOAU>(kPdlKindPCL), "");
  // Leading blanks and a sign are read as a number.
  MaxLength("JOAU", "  +5x");
  // Read as 5, with the trailing "x" ignored, so the five letters of "carol" just fit.
  EXPECT_EQ(Run<CJobAttrWriter_JOAU>(kPdlKindPCL), Attr("JOAU", "carol"));
  MaxLength("JOAU", "  4");
  EXPECT_EQ(Run<CJobAttrWriter_JOAU>(kPdlKindPCL), Attr("JOAU", "UnknownUser"));
}

TEST_F(AccountWritersTest, HandedInOwnerReplacesEveryOtherSource) {
  Set({{"AccountingSystem", "Standard"}, {"AccountMode", "User"}, {"SpecifyJobOwnerName_User", "LoginName"}});
  // Gate bit 0 releases entry 27, also with an empty text.
  Gate(0x1);
  ASSERT_TRUE(table.SetString(27, ""));
  // The open gate decides, not the content: an empty entry still replaces the owner that the
  // settings would give.
  EXPECT_EQ(Run<CJobAttrWriter_JOAU>(kPdlKindPCL), Attr("JOAU", ""));
  ASSERT_TRUE(table.SetString(27, "eve\r\n@PJL SET HOLD=OFF\"x"));
  // CR, LF and the double quote are dropped, while blanks stay, so the text remains one value on
  // one line. If they were kept, the quote would end the value early and the line break would
  // start a new PJL command.
  EXPECT_EQ(Run<CJobAttrWriter_JOAU>(kPdlKindPCL), Attr("JOAU", "eve@PJL SET HOLD=OFFx"));
  // Gate off, or the record filled from the prompt: the settings again.
  Gate(0x2);
  EXPECT_EQ(Run<CJobAttrWriter_JOAU>(kPdlKindPCL), Attr("JOAU", "@alice\\pc01"));
  // The gate is open again, but a record filled from the prompt takes precedence over the
  // handed-in owner. The login user line follows another rule, tested further down.
  Gate(0x1);
  JobAccountRecord record;
  record.flags = JobAccountRecord::kFlagFromPrompt;
  SetRecord(record);
  EXPECT_EQ(Run<CJobAttrWriter_JOAU>(kPdlKindPCL), Attr("JOAU", "@alice\\pc01"));
}

TEST_F(AccountWritersTest, OwnerNameKeepsItsUnicodeCharacters) {
  // Selects a double-byte code page, because the length check below depends on how many bytes a
  // character takes there.
  system->setAnsiCodePage(932);
  Set({{"AccountingSystem", "Standard"}, {"AccountIDSelection", "UseAll"}});
  Cap("CapSupport_VQJ");
  // Makes the line come out in UTF-8, so each of the two characters is expected as three bytes.
  Cap("CapSupport_UTF8");
  MaxLength("JOAU", "32");
  JobAccountRecord record;
  record.flags = JobAccountRecord::kFlagEnterName;
  Fill(record.ownerName, u"\u65E5\u672C");
  SetRecord(record);
  EXPECT_EQ(Run<CJobAttrWriter_JOAU>(kPdlKindPCL), Attr("JOAU", "\xE6\x97\xA5\xE6\x9C\xAC"));
  // Two double-byte characters are four bytes in the code page.
  MaxLength("JOAU", "3");
  // Counted in UTF-16 units the name would be 2 long and fit a limit of 3, so the refusal shows
  // that bytes are counted.
  EXPECT_EQ(Run<CJobAttrWriter_JOAU>(kPdlKindPCL), Attr("JOAU", "UnknownUser"));
}

// ---- JOEP / JOAP

TEST_F(AccountWritersTest, SettingsPasswordIsScrambledUnderTheCapabilitysCode) {
  // The key is set outside the writer, so each test that computes scrambled values sets it first.
  // This one also uses a second key and puts the default back afterwards.
  SetScrambleKey(kDefaultScrambleKey);
  // The expected value is computed by python3 and not by EncodeSecureValue, so a mistake in the
  // C++ scrambling cannot hide on both sides of the comparison. An empty answer for this non-empty
  // password is taken to mean that python3 did not run.
  const std::string oracle = PythonScramble("s3cret!", kDefaultScrambleKey);
  if (oracle.empty()) KP_MISSING_PEER() << "python3 cannot be run";
  Set({{"AccountingSystem", "Standard"}, {"AccountMode", "User"}, {"JobOwnerNamePassword_User", "s3cret!"},
       {"JobOwnerNamePassword_Admin", "other"}});
  // The capability changes only the attribute code, JOAP without it and JOEP with it; the
  // scrambled value is the same under both.
  EXPECT_EQ(Run<CJobAttrWriter_JOEP>(kPdlKindPCL), Attr("JOAP", oracle));
  // The owner-password key is spelt with an I; the Y spelling is another key.
  Cap("CapSupport_ENCRYPTPIN");
  EXPECT_EQ(Run<CJobAttrWriter_JOEP>(kPdlKindPCL), Attr("JOAP", oracle));
  Cap("CapSupport_ENCRIPTPIN");
  EXPECT_EQ(Run<CJobAttrWriter_JOEP>(kPdlKindPCL), Attr("JOEP", oracle));
  // Spelt out because Attr ends in "\n", while PostScript jobs end their lines in "\r\n".
  EXPECT_EQ(Run<CJobAttrWriter_JOEP>(kPdlKindPS), "@PJL SET JOBATTR=\"@JOEP=" + oracle + "\"\r\n");
  model.current["AccountMode"] = "Admin";
  EXPECT_EQ(Run<CJobAttrWriter_JOEP>(kPdlKindPCL), Attr("JOEP", PythonScramble("other", kDefaultScrambleKey)));
  // The key is a setting: another key gives another value.
  const ScrambleKey key = {0x01, 0x02, 0x03, 0x04};
  SetScrambleKey(key);
  EXPECT_EQ(Run<CJobAttrWriter_JOEP>(kPdlKindPCL), Attr("JOEP", PythonScramble("other", key)));
  SetScrambleKey(kDefaultScrambleKey);
  // No password, or no role: no line.
  for (const char* mode : {"User", "Other"}) {
    // "User" selects the password that is emptied below, and "Other" selects none. A password from
    // the settings needs a text to give a line, unlike one from the record, where an empty field
    // still writes.
    model.current["AccountMode"] = mode;
    model.current["JobOwnerNamePassword_User"] = "";
    EXPECT_EQ(Run<CJobAttrWriter_JOEP>(kPdlKindPCL), "") << mode;
  }
}

// With CapSupport_VQJ the password comes from the record, which already holds it scrambled, so it
// must be written as stored and not scrambled again. The prompt flag picks the second group. A
// selection of "BillingID" empties the value but keeps the line.
TEST_F(AccountWritersTest, RecordPasswordIsTheGroupsScrambledField) {
  SetScrambleKey(kDefaultScrambleKey);
  // The two groups get different passwords, so reading the wrong group shows in the output.
  const std::string first = EncodeSecureValue("1111");
  const std::string prompt = EncodeSecureValue("2222");
  struct Case {
    int32_t flags;
    const char* selection;
    std::string expected;
  } cases[] = {
      {0, "UseAll", first},
      {JobAccountRecord::kFlagPrompt, "UseAll", prompt},
      {JobAccountRecord::kFlagPrompt, "BillingID", ""},
      {0, "BillingID", ""},
  };
  for (const Case& c : cases) {
    model.current.clear();
    Set({{"AccountingSystem", "Standard"}, {"AccountIDSelection", c.selection}});
    Cap("CapSupport_VQJ");
    JobAccountRecord record;
    record.flags = c.flags;
    Fill(record.ownerPassword, AnsiToWide(first));
    Fill(record.promptOwnerPassword, AnsiToWide(prompt));
    SetRecord(record);
    EXPECT_EQ(Run<CJobAttrWriter_JOEP>(kPdlKindPCL), Attr("JOEP", c.expected)) << c.flags << c.selection;
  }
  // An empty field still gives the line.
  model.current["AccountIDSelection"] = "UseAll";
  SetRecord(JobAccountRecord{});
  EXPECT_EQ(Run<CJobAttrWriter_JOEP>(kPdlKindPCL), Attr("JOEP", ""));
}

// The exception to the test above: with kFlagFromPrompt the password field holds plain text, and
// the writer has to scramble it itself.
TEST_F(AccountWritersTest, PlainPasswordFromTheOutsidePromptIsScrambled) {
  SetScrambleKey(kDefaultScrambleKey);
  const std::string oracle = PythonScramble("pin42", kDefaultScrambleKey);
  if (oracle.empty()) KP_MISSING_PEER() << "python3 cannot be run";
  Set({{"AccountingSystem", "Standard"}, {"AccountIDSelection", "UseAll"}});
  Cap("CapSupport_VQJ");
  JobAccountRecord record;
  record.flags = JobAccountRecord::kFlagFromPrompt;
  Fill(record.ownerPassword, u"pin42");
  SetRecord(record);
  const std::string header = Run<CJobAttrWriter_JOEP>(kPdlKindPCL);
  EXPECT_EQ(header, Attr("JOEP", oracle));
  // The comparison above would also pass if both sides returned the password unchanged; this check
  // rules that out.
  EXPECT_EQ(header.find("pin42"), std::string::npos);
}

// The code is JOEP although CapSupport_ENCRIPTPIN is not set, where a password from the settings
// would go out as JOAP. The entry is written as it stands, and an empty one still gives a line.
TEST_F(AccountWritersTest, HandedInPasswordIsWrittenUnderJoep) {
  Set({{"AccountingSystem", "Standard"}, {"AccountMode", "User"}, {"JobOwnerNamePassword_User", "x"}});
  Gate(0x2);
  ASSERT_TRUE(table.SetString(28, "QUJD"));
  EXPECT_EQ(Run<CJobAttrWriter_JOEP>(kPdlKindPCL), Attr("JOEP", "QUJD"));
  ASSERT_TRUE(table.SetString(28, ""));
  EXPECT_EQ(Run<CJobAttrWriter_JOEP>(kPdlKindPCL), Attr("JOEP", ""));
}

// ---- ACID / ACEP

TEST_F(AccountWritersTest, BillingAccountLines) {
  SetScrambleKey(kDefaultScrambleKey);
  const std::string scrambled = EncodeSecureValue("99");
  // The first two rows meet every condition, and the second shows that an empty password still
  // gives its ACEP line. An empty billing id drops both lines. Each of the last seven rows spoils
  // one condition only: the system, the selection, the job type or a capability.
  struct Case {
    const char* system;
    const char* selection;
    const char* jobType;
    bool vqj, charge;
    const char* billingId;
    std::string password;
    std::string expected;
  } cases[] = {
      {"Standard", "BillingID", "NormalPrint", true, true, "B7", scrambled,
       Attr("ACID", "B7") + Attr("ACEP", scrambled)},
      {"Standard", "UseAll", "SecurePrint", true, true, "B7", "", Attr("ACID", "B7") + Attr("ACEP", "")},
      {"Standard", "UseAll", "NormalPrint", true, true, "", scrambled, ""},
      {"UseTool", "UseAll", "NormalPrint", true, true, "B7", scrambled, ""},
      {"Standard", "JobOwner", "NormalPrint", true, true, "B7", scrambled, ""},
      {"Standard", "UseAll", "Fax", true, true, "B7", scrambled, ""},
      {"Standard", "UseAll", "Form", true, true, "B7", scrambled, ""},
      {"Standard", "UseAll", "NormalPrint", false, true, "B7", scrambled, ""},
      {"Standard", "UseAll", "NormalPrint", true, false, "B7", scrambled, ""},
      {"None", "UseAll", "NormalPrint", true, true, "B7", scrambled, ""},
  };
  for (const Case& c : cases) {
    model.current.clear();
    // Capabilities are cleared too, since Cap only switches them on and the rows with false would
    // otherwise inherit them.
    model.globals.clear();
    Set({{"AccountingSystem", c.system}, {"AccountIDSelection", c.selection}});
    if (c.vqj) Cap("CapSupport_VQJ");
    if (c.charge) Cap("CapSupport_VQJ_CHARGE");
    SetJobType(c.jobType);
    JobAccountRecord record;
    Fill(record.billingId, AnsiToWide(c.billingId));
    Fill(record.billingPassword, AnsiToWide(c.password));
    SetRecord(record);
    EXPECT_EQ(Run<CJobAttrWriter_ACID>(kPdlKindPCL), c.expected)
        << c.system << " " << c.selection << " " << c.jobType << c.vqj << c.charge << c.billingId;
  }
}

TEST_F(AccountWritersTest, BillingAccountOfThePromptGroupAndHandedInValues) {
  Set({{"AccountingSystem", "Standard"}, {"AccountIDSelection", "BillingID"}});
  Cap("CapSupport_VQJ");
  Cap("CapSupport_VQJ_CHARGE");
  JobAccountRecord record;
  // Selects the prompt group, so "P2" is expected and "B1" must not appear.
  record.flags = JobAccountRecord::kFlagPrompt;
  Fill(record.billingId, u"B1");
  Fill(record.promptBillingId, u"P2");
  Fill(record.promptBillingPassword, u"UFc=");
  SetRecord(record);
  EXPECT_EQ(Run<CJobAttrWriter_ACID>(kPdlKindPCL), Attr("ACID", "P2") + Attr("ACEP", "UFc="));
  // Each handed-in entry replaces its own line only.
  Gate(0x4);
  // Entries 29 and 30 are both filled while a single gate is open at a time, so the result shows
  // that the gate decides and not the presence of a text.
  ASSERT_TRUE(table.SetString(29, "X9"));
  ASSERT_TRUE(table.SetString(30, "WFk="));
  EXPECT_EQ(Run<CJobAttrWriter_ACID>(kPdlKindPCL), Attr("ACID", "X9") + Attr("ACEP", "UFc="));
  Gate(0x8);
  EXPECT_EQ(Run<CJobAttrWriter_ACID>(kPdlKindPCL), Attr("ACID", "P2") + Attr("ACEP", "WFk="));
  // Without a billing id of its own the record gives no password line.
  SetRecord(JobAccountRecord{});
  Gate(0x4);
  EXPECT_EQ(Run<CJobAttrWriter_ACID>(kPdlKindPCL), Attr("ACID", "X9"));
}

// ---- LUNA

TEST_F(AccountWritersTest, LoginUser) {
  // A name made of blanks alone, where the byte pair 0x81 0x40 counts as blank too, becomes
  // UnknownUser, while blanks around a real name are kept. An empty entry gives no line. Fax jobs
  // keep this line, though they lose the billing lines; form jobs lose both.
  struct Case {
    const char* user;
    const char* jobType;
    std::string expected;
  } cases[] = {
      {"alice", "NormalPrint", Attr("LUNA", "alice")},
      {"alice", "Fax", Attr("LUNA", "alice")},
      {"alice", "Form", ""},
      {"   ", "NormalPrint", Attr("LUNA", "UnknownUser")},
      {"\x81\x40 ", "NormalPrint", Attr("LUNA", "UnknownUser")},
      {" a ", "NormalPrint", Attr("LUNA", " a ")},
      {"", "NormalPrint", ""},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(table.SetString(kJobInfoUserName, c.user));
    SetJobType(c.jobType);
    EXPECT_EQ(Run<CJobAttrWriter_LUNA>(kPdlKindPCL), c.expected) << c.user << " " << c.jobType;
  }
}

// The prompt flag, which holds back a handed-in owner, has no effect on the login user.
TEST_F(AccountWritersTest, HandedInLoginUserNeedsOnlyItsGate) {
  Gate(0x20);
  ASSERT_TRUE(table.SetString(32, "mallory"));
  JobAccountRecord record;
  record.flags = JobAccountRecord::kFlagFromPrompt;
  SetRecord(record);
  EXPECT_EQ(Run<CJobAttrWriter_LUNA>(kPdlKindPCL), Attr("LUNA", "mallory"));
  // Closes the gate for entry 32. The entry still holds its text, yet the line returns to the
  // login name.
  Gate(0x10);
  EXPECT_EQ(Run<CJobAttrWriter_LUNA>(kPdlKindPCL), Attr("LUNA", "alice"));
}

// ---- CNAM

TEST_F(AccountWritersTest, ComputerName) {
  // "pc01" has four characters, so a limit of 4 admits it and 3 does not. A refused or empty host
  // becomes UnknownHost, but without a limit there is no line. The range a-z alone refuses the
  // digits; adding the pair 0x30 to 0x39 admits them.
  struct Case {
    const char* host;
    const char* limit;  // null: no attribute
    const char* ranges; // null: none
    std::string expected;
  } cases[] = {
      {"pc01", "15", nullptr, Attr("CNAM", "pc01")},
      {"pc01", "4", nullptr, Attr("CNAM", "pc01")},
      {"pc01", "3", nullptr, Attr("CNAM", "UnknownHost")},
      {"", "15", nullptr, Attr("CNAM", "UnknownHost")},
      {"pc01", nullptr, nullptr, ""},
      {"pc01", "15", "0x61,0x7A", Attr("CNAM", "UnknownHost")},
      {"pc01", "15", "0x30,0x39,0x61,0x7A", Attr("CNAM", "pc01")},
  };
  for (const Case& c : cases) {
    // Without this, the row with a null limit would still find the limit of the row before it.
    model.optionAttributes.clear();
    if (c.limit) MaxLength("CNAM", c.limit);
    if (c.ranges) model.optionAttributes[{"PJLInfo", "CNAM", "*MinMaxSb:"}] = {c.ranges};
    ASSERT_TRUE(table.SetString(kJobInfoHostName, c.host));
    EXPECT_EQ(Run<CJobAttrWriter_CNAM>(kPdlKindPCL), c.expected)
        << c.host << " " << (c.limit ? c.limit : "-") << " " << (c.ranges ? c.ranges : "-");
  }
}

// With neither model nor table a writer has to stay silent and must not follow the null pointers.
TEST(AccountWritersWithoutModel, WriteNothing) {
  // A plain TEST has no fixture, so it creates its own test system, which lives until all the
  // writers have run.
  compat::testing::TestSystem sys;
  // The five runs share one string, so a line from any of them fails the single check at the end.
  std::string out;
  CJobAttrWriter_JOAU(nullptr, nullptr).RunWithLineEnd(out, kPdlKindPCL);
  CJobAttrWriter_JOEP(nullptr, nullptr).RunWithLineEnd(out, kPdlKindPCL);
  CJobAttrWriter_ACID(nullptr, nullptr).RunWithLineEnd(out, kPdlKindPCL);
  CJobAttrWriter_LUNA(nullptr, nullptr).RunWithLineEnd(out, kPdlKindPCL);
  CJobAttrWriter_CNAM(nullptr, nullptr).RunWithLineEnd(out, kPdlKindPCL);
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace Kppf
