// The owner, hold and name writers at their places of the header order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/jobheader/job_account_writers.h"
#include "framework/jobheader/job_header_generator.h"
#include "framework/jobheader/job_header_order.h"
#include "framework/jobheader/job_hold_writers.h"
#include "framework/jobheader/job_name_writers.h"
#include "framework/platform/value_scrambler.h"
#include "framework/testing/job_header_fixture.h"

namespace Kppf {
namespace {

// Builds a whole header for one fixed secure job and checks the order in which the owner, hold and
// name lines come out, once per PDL kind. StartJob has to run first, because LinesWith builds the
// header from the model and table it fills.
class OwnerPlacesTest : public testing::JobHeaderTest {
 protected:
  // The owner is bob and the user is alice, so an expected line shows which of the two it took:
  // @JOAU has bob, USERNAME and @LUNA have alice. A failed ASSERT_TRUE leaves this helper only;
  // the test body still runs on.
  void StartJob(const char* pdlKind) {
    SetScrambleKey(kDefaultScrambleKey);
    model.current = {{"PDLKind", pdlKind},
                     {"AccountingSystem", "Standard"},
                     {"AccountIDSelection", "UseAll"},
                     {"AccountMode", "User"},
                     {"SpecifyJobOwnerName_User", "EnterName"},
                     {"JobOwnerName_User", "bob"},
                     {"JobOwnerNamePassword_User", "pw"}};
    model.globals = {{"*CapSupport_VQJ:", "True"}};
    for (const char* option : {"CNAM", "JOAU", "JOBNAME", "ACNA"})
      model.optionAttributes[{"PJLInfo", option, "*MaxLength:"}] = {"32"};
    JobAccountRecord record;
    record.flags = JobAccountRecord::kFlagEnterName;
    const std::u16string owner = u"bob", account = u"A1";
    std::copy(owner.begin(), owner.end(), record.ownerName.begin());
    std::copy(account.begin(), account.end(), record.accountId.begin());
    ASSERT_TRUE(table.SetAccountRecord(record));
    SetJobType("SecurePrint");
    ASSERT_TRUE(table.SetString(kJobInfoUserName, "alice"));
    ASSERT_TRUE(table.SetString(kJobInfoHostName, "pc01"));
    ASSERT_TRUE(table.SetString(kJobInfoDocumentName, "Doc"));
    ASSERT_TRUE(table.SetString(kJobInfoSecureUserId, "alice"));
    ASSERT_TRUE(table.SetString(kJobInfoSecurePasscode, "1234"));
  }
  // The header's lines that hold one of `keys`, in header order.
  std::vector<std::string> LinesWith(const std::vector<std::string>& keys) {
    std::string header;
    CJobHeaderGenerator generator(&model, &table, nullptr);
    EXPECT_TRUE(generator.BuildHeader(header));
    std::vector<std::string> found;
    size_t start = 0;
    // Only text closed by a newline counts as a line; a tail after the last newline is not looked
    // at.
    for (size_t end; (end = header.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string line = header.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      for (const std::string& key : keys) {
        if (line.find(key) != std::string::npos) {
          found.push_back(line);
          // One matching key is enough; going on would list a line twice if it held two of the
          // keys.
          break;
        }
      }
    }
    return found;
  }
  // Keys match anywhere in a line. HOLD has no equals sign, so it picks up HOLD=, HOLDTYPE= and
  // HOLDKEY= alike. @ACID= is in neither expected list, so a header with such a line fails both
  // tests.
  const std::vector<std::string> keys_ = {"@CNAM=", "@JOAU=", "@JOEP=", "@DAID=", "@ACID=",   "@ACNA=",
                                          "HOLD",   "USERNAME=", "JOBNAME=", "@LUNA="};
};

TEST_F(OwnerPlacesTest, PclXlSequence) {
  StartJob("PCL");
  // The passcode is the one StartJob stored, encoded after StartJob has set the scramble key.
  const std::string key = EncodeSecureValue("1234");
  const std::vector<std::string> expected = {
      "@PJL SET JOBATTR=\"@LUNA=alice\"",   "@PJL SET HOLD=STORE",
      "@PJL SET HOLDTYPE=PRIVATE",          "@PJL SET HOLDKEY=\"" + key + "\"",
      "@PJL SET USERNAME=\"alice\"",        "@PJL SET JOBNAME=\"Doc\"",
      "@PJL SET JOBATTR=\"@JOEP=\"",        "@PJL SET JOBATTR=\"@DAID=A1\"",
      "@PJL SET JOBATTR=\"@ACNA=Doc\"",     "@PJL SET JOBATTR=\"@JOAU=bob\"",
      "@PJL SET JOBATTR=\"@CNAM=pc01\"",
  };
  EXPECT_EQ(LinesWith(keys_), expected);
}

// The same eleven lines as for PCL in another order: @CNAM moves from last to first and @LUNA from
// first to last, while the hold, user and job name lines keep their order among themselves.
TEST_F(OwnerPlacesTest, PostScriptSequence) {
  StartJob("PS");
  const std::string key = EncodeSecureValue("1234");
  const std::vector<std::string> expected = {
      "@PJL SET JOBATTR=\"@CNAM=pc01\"", "@PJL SET JOBATTR=\"@JOAU=bob\"",
      "@PJL SET JOBATTR=\"@JOEP=\"",     "@PJL SET JOBATTR=\"@DAID=A1\"",
      "@PJL SET JOBATTR=\"@ACNA=Doc\"",  "@PJL SET HOLD=STORE",
      "@PJL SET HOLDTYPE=PRIVATE",       "@PJL SET HOLDKEY=\"" + key + "\"",
      "@PJL SET USERNAME=\"alice\"",     "@PJL SET JOBNAME=\"Doc\"",
      "@PJL SET JOBATTR=\"@LUNA=alice\"",
  };
  EXPECT_EQ(LinesWith(keys_), expected);
}

}  // namespace
}  // namespace Kppf
