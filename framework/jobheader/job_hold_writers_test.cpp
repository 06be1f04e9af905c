/*
 * Checks the exact header text of the hold and user name writers for each job type, against a fake
 * model and job info table. The fixture supplies both, each test fills in options and entries, and
 * Run returns what the writer produced for a PDL kind. Expected keys come mostly from a separate
 * python3 scrambler, so the encoding is not just compared with itself. The last test runs both
 * writers with no model and no table.
 */
#include "framework/jobheader/job_hold_writers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/testing/peers.h"
#include "framework/jobheader/job_info_table.h"
#include "framework/platform/value_scrambler.h"
#include "framework/testing/job_header_fixture.h"
#include "framework/testing/scramble_oracle.h"

namespace Kppf {
namespace {

// Ends in a bare LF, as the PCL cases expect; the PostScript test spells out its CR LF lines
// itself.
std::string Set(const std::string& name, const std::string& value) { return "@PJL SET " + name + "=" + value + "\n"; }
std::string SetQuoted(const std::string& name, const std::string& value) {
  return "@PJL SET " + name + "=\"" + value + "\"\n";
}

class HoldWritersTest : public testing::JobHeaderTest {
 protected:
  // The writer's encoder and the python3 scrambler must use the same key, or no expected key line
  // could match.
  HoldWritersTest() { SetScrambleKey(kDefaultScrambleKey); }
  // The fake model's globals are keyed with a leading asterisk and a trailing colon around the
  // name the writer asks for.
  void EncryptPin() { model.globals["*CapSupport_ENCRYPTPIN:"] = "True"; }
  // A failed ASSERT returns from this helper only, not from the test that called it.
  void Passcode(const char* text) { ASSERT_TRUE(table.SetString(kJobInfoSecurePasscode, text)); }
};

TEST_F(HoldWritersTest, RetentionLinesPerJobType) {
  const std::string key = testing::PythonScramble("0815", kDefaultScrambleKey);
  // An empty key would make the expected lines meaningless, so it is reported as a missing
  // python3.
  if (key.empty()) KP_MISSING_PEER() << "python3 cannot be run";
  struct Case {
    const char* jobType;
    const char* passcode;
    bool encryptPin;
    std::string expected;
  } cases[] = {
      {"NormalPrint", "0815", true, ""},
      {"Fax", "0815", true, ""},
      {"Form", "0815", true, ""},
      {"Unknown", "0815", true, ""},
      {"SecurePrint", "0815", false,
       Set("HOLD", "STORE") + Set("HOLDTYPE", "PRIVATE") + SetQuoted("HOLDKEY", key)},
      {"SecurePrint", "0815", true,
       Set("HOLD", "STORE") + Set("HOLDTYPE", "PRIVATE") + SetQuoted("HOLDENCRYPTKEY", key)},
      {"SecurePrint", "", true, Set("HOLD", "STORE")},
      {"SamplePrint", "0815", true, Set("HOLD", "PROOF")},
      {"PrivateMailBox", "", false, Set("HOLD", "STORE") + Set("HOLDTYPE", "PRIVATE")},
      {"PrivateMailBox", "0815", false,
       Set("HOLD", "STORE") + Set("HOLDTYPE", "PRIVATE") + SetQuoted("HOLDKEY", key)},
      {"PrivateMailBox", "0815", true,
       Set("HOLD", "STORE") + Set("HOLDTYPE", "PRIVATE") + SetQuoted("HOLDENCRYPTKEY", key)},
      {"PublicMailBox", "0815", true, Set("HOLD", "STORE") + Set("HOLDTYPE", "PUBLIC")},
  };
  for (const Case& c : cases) {
    // Drops the capability set by an earlier row; otherwise rows with encryptPin false would see
    // it.
    model.globals.clear();
    if (c.encryptPin) EncryptPin();
    SetJobType(c.jobType);
    Passcode(c.passcode);
    const std::string header = Run<CJobAttrWriter_HOLD>(kPdlKindPCL);
    EXPECT_EQ(header, c.expected) << c.jobType << " " << c.passcode << c.encryptPin;
    // The plain passcode must not show up in any form, also for job types that write no key.
    EXPECT_EQ(header.find("0815"), std::string::npos) << c.jobType;
  }
}

// The capability set here is spelled with an I, ENCRIPTPIN, and must not switch the line from
// HOLDKEY to HOLDENCRYPTKEY.
TEST_F(HoldWritersTest, OwnerPasswordKeyDoesNotSelectTheHoldKey) {
  model.globals["*CapSupport_ENCRIPTPIN:"] = "True";
  SetJobType("SecurePrint");
  Passcode("77");
  EXPECT_EQ(Run<CJobAttrWriter_HOLD>(kPdlKindPS),
            "@PJL SET HOLD=STORE\r\n@PJL SET HOLDTYPE=PRIVATE\r\n@PJL SET HOLDKEY=\"" + EncodeSecureValue("77") +
                "\"\r\n");
}

TEST_F(HoldWritersTest, MailboxStore) {
  const std::string key = testing::PythonScramble("box!", kDefaultScrambleKey);
  if (key.empty()) KP_MISSING_PEER() << "python3 cannot be run";
  struct Case {
    const char* password;  // null: unreadable
    const char* number;    // null: unreadable
    bool encryptPin;
    std::string expected;
  } cases[] = {
      {"box!", "12", true,
       Set("HOLD", "BOXSTORE") + Set("HOLDTYPE", "PRIVATE") + SetQuoted("BOXENCRYPTKEY", key) + Set("BOXNUMBER", "12")},
      // Without the capability the password is not sent at all.
      {"box!", "12", false, Set("HOLD", "BOXSTORE") + Set("BOXNUMBER", "12")},
      {"", "12", true, Set("HOLD", "BOXSTORE") + Set("BOXNUMBER", "12")},
      {"box!", "", true, Set("HOLD", "BOXSTORE") + Set("HOLDTYPE", "PRIVATE") + SetQuoted("BOXENCRYPTKEY", key)},
      {nullptr, nullptr, true, Set("HOLD", "BOXSTORE")},
  };
  for (const Case& c : cases) {
    // Options are cleared each round so that a null password or number really is absent from the
    // model, not left from the row before.
    model.current.clear();
    model.globals.clear();
    if (c.encryptPin) EncryptPin();
    if (c.password) model.current["MailboxPassword"] = c.password;
    if (c.number) model.current["MailboxNumber"] = c.number;
    SetJobType("SaveToMailBox");
    const std::string header = Run<CJobAttrWriter_HOLD>(kPdlKindPCL);
    EXPECT_EQ(header, c.expected) << (c.password ? c.password : "-") << (c.number ? c.number : "-") << c.encryptPin;
    EXPECT_EQ(header.find("box!"), std::string::npos);
  }
}

// The rows cover the same minute, one minute either side, and month, year and leap day ends.
// Minute 70 counts in full: 0x0946 is 9 * 60 + 70 = 610, still ahead at 10:05 (605) but past at
// 10:15 (615).
TEST_F(HoldWritersTest, DelayedPrintDate) {
  struct Case {
    WORD year, month, day, hour, minute;  // now
    int32_t requested;
    const char* expected;
  } cases[] = {
      {2024, 12, 31, 10, 0, 0x0917, "2025:01:01:09:23"},
      {2024, 12, 31, 10, 0, 0x0A00, "2024:12:31:10:00"},
      {2024, 12, 31, 10, 0, 0x0A01, "2024:12:31:10:01"},
      {2024, 12, 31, 10, 1, 0x0A00, "2025:01:01:10:00"},
      {2025, 1, 31, 23, 59, 0x173A, "2025:02:01:23:58"},
      {2024, 2, 28, 12, 0, 0x0000, "2024:02:29:00:00"},
      {2025, 2, 28, 12, 0, 0x0000, "2025:03:01:00:00"},
      {2025, 6, 15, 0, 0, 0x0000, "2025:06:15:00:00"},
      // Bits above 15 do not count.
      {2024, 12, 31, 10, 0, 0x7FFF0917, "2025:01:01:09:23"},
      // Not normalised: hour 25 and minute 70 go out as they are.
      {2025, 6, 15, 10, 0, 0x1946, "2025:06:15:25:70"},
      {2025, 6, 15, 10, 5, 0x0946, "2025:06:15:09:70"},
      {2025, 6, 15, 10, 15, 0x0946, "2025:06:16:09:70"},
  };
  for (const Case& c : cases) {
    // The clock stands 30 seconds into the minute, which shows that seconds are ignored: 10:00
    // asked for at 10:00:30 still means today.
    SetLocalTime(c.year, c.month, c.day, c.hour, c.minute, 30);
    // The model holds the option as decimal text, so 0x0917 is stored as 2327.
    model.current["DelayedPrintTime"] = std::to_string(c.requested);
    SetJobType("DelayedPrint");
    EXPECT_EQ(Run<CJobAttrWriter_HOLD>(kPdlKindPCL), "@PJL SET JOBATTR=\"@PRTM=" + std::string(c.expected) + "\"\n")
        << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute << " " << c.requested;
  }
  // The job type is still DelayedPrint here; with the option gone, no line may appear at all.
  model.current.erase("DelayedPrintTime");
  EXPECT_EQ(Run<CJobAttrWriter_HOLD>(kPdlKindPCL), "");
}

TEST_F(HoldWritersTest, UserNameOnlyForHeldJobsFiledByUser) {
  struct Case {
    const char* jobType;
    bool written;
  } cases[] = {
      {"NormalPrint", false},  {"SecurePrint", true},  {"SamplePrint", true},   {"DelayedPrint", false},
      {"Fax", false},          {"SaveToMailBox", false}, {"Form", false},     {"PrivateMailBox", true},
      {"PublicMailBox", true},
  };
  // The quote and the line break must be dropped, giving user7, since either would break up the
  // quoted PJL value.
  ASSERT_TRUE(table.SetString(kJobInfoSecureUserId, "u\"ser\r\n7"));
  for (const Case& c : cases) {
    SetJobType(c.jobType);
    EXPECT_EQ(Run<CJobAttrWriter_USERNAME>(kPdlKindPCL), c.written ? SetQuoted("USERNAME", "user7") : "")
        << c.jobType;
  }
  // An empty id must leave out the whole line, even for a job type that normally has one.
  ASSERT_TRUE(table.SetString(kJobInfoSecureUserId, ""));
  SetJobType("SecurePrint");
  EXPECT_EQ(Run<CJobAttrWriter_USERNAME>(kPdlKindPCL), "");
}

// Both writers append to the same string, so one stray line from either fails the test.
TEST(HoldWritersWithoutModel, WriteNothing) {
  compat::testing::TestSystem sys;
  std::string out;
  CJobAttrWriter_HOLD(nullptr, nullptr).RunWithLineEnd(out, kPdlKindPCL);
  CJobAttrWriter_USERNAME(nullptr, nullptr).RunWithLineEnd(out, kPdlKindPCL);
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace Kppf
