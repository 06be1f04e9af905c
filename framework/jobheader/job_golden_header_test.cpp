// Whole headers and trailers of one realistic secure-print job, one per PDL
// kind, pinned byte for byte against reviewed files in testdata/golden/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compat/timeapi.h"
#include "framework/jobheader/job_header_generator.h"
#include "framework/jobheader/job_info_table.h"
#include "framework/platform/value_scrambler.h"
#include "framework/testing/cst_fixture.h"

namespace Kppf {
namespace {

std::string GoldenPath(const char* kind) {
  const char* source = std::getenv("KP_SOURCE_DIR");
  return std::string(source ? source : ".") + "/framework/jobheader/testdata/golden/header_" + kind + ".txt";
}

// Raw bytes: ESC, CR and LF stand in the file as the printer receives them.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot open " << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class GoldenHeaderTest : public testing::CstModelTest {
 protected:
  void TearDown() override {
    table_.reset();
    CstModelTest::TearDown();
  }
  void StartJob(const char* pdlKind) {
    const std::vector<std::pair<std::string, std::string>> settings = {
        {"PDLKind", pdlKind},   {"Orientation", "Portrait"}, {"Duplex", "DuplexLongEdge"},
        {"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TR"}, {"PunchHoleInMenu", "2Hole"},
        {"2Staple", "P_L_L_T"}, {"Finisher", "Internal"},  {"Copies", "3"},
        {"PJLCollate", "On"},   {"DeviceCollate", "True"},  {"OutputColor", "Gray"},
        {"AccountingSystem", "Standard"}, {"AccountIDSelection", "UserID"}};
    SetScrambleKey(kDefaultScrambleKey);
    testing::DescriptionBuilder d;
    d.Global("*CapSupport_UTF8:", "True");
    d.Global("*CapSupport_VQJ:", "True");
    for (const auto& [feature, option] : settings) d.Feature(feature, {}, option);
    // The device's length limits of the identification texts.
    testing::DescNode& limits = d.Feature("PJLInfo", {});
    for (const char* code : {"CNAM", "JOAU", "JOBNAME", "ACNA"}) limits.Child("*Option:", code).With("*MaxLength:", "32");
    Start(d);
    ASSERT_FALSE(HasFatalFailure());
    for (const auto& [feature, option] : settings) ASSERT_EQ(Current(feature.c_str()), option) << feature;
    table_ = std::make_unique<CJobInfoTable>();
    table_->SetModel(manager_.get());
    ASSERT_TRUE(table_->SetString(kJobInfoJobType, "SecurePrint"));
    ASSERT_TRUE(table_->SetString(kJobInfoUserName, "alice"));
    ASSERT_TRUE(table_->SetString(kJobInfoHostName, "pc01"));
    ASSERT_TRUE(table_->SetString(kJobInfoDocumentName, "Quarterly report"));
    ASSERT_TRUE(table_->SetString(kJobInfoSecureUserId, "alice"));
    ASSERT_TRUE(table_->SetString(kJobInfoSecurePasscode, "1234"));
    SetLocalTime(2026, 3, 9, 14, 5, 7);
  }
  std::unique_ptr<CJobInfoTable> table_;
};

// Any change of any byte of a header or trailer must fail here.
TEST_F(GoldenHeaderTest, HeaderAndTrailerMatchTheReviewedFiles) {
  const JobPageCounts counts{4, 0xFFFF};
  for (const char* kind : {"PS", "PCL", "QWL", "TRNL"}) {
    SCOPED_TRACE(kind);
    StartJob(kind);
    ASSERT_FALSE(HasFatalFailure());
    CJobHeaderGenerator generator(manager_.get(), table_.get(), &counts);
    std::string bytes;
    ASSERT_TRUE(generator.BuildHeader(bytes));
    ASSERT_TRUE(generator.BuildTrailer(bytes));
    const std::string path = GoldenPath(kind);
    // KP_WRITE_GOLDEN rewrites the files; every rewritten line needs a new review.
    if (std::getenv("KP_WRITE_GOLDEN") != nullptr) {
      std::ofstream(path, std::ios::binary) << bytes;
    }
    EXPECT_EQ(bytes, ReadBytes(path));
  }
}

}  // namespace
}  // namespace Kppf
