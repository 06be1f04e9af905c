// Test support for the job-attribute writers over a real device-model
// manager: each Start builds a plug-in description whose features hold the
// given settings (a feature that is not listed cannot be read), with the
// given model-level keywords, and a job-information table for the job.
//
//   Start({{"TonerSave", "Lighter"}}, {{"*CapSupport_UTF8:", "True"}});
//   SetJobType("Fax");
//   EXPECT_EQ(Run<CJobAttrWriter_ECONOMODE>(kPdlKindPCL), "");
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/jobheader/job_attr_writer.h"
#include "framework/jobheader/job_info_table.h"
#include "framework/testing/cst_fixture.h"

namespace Kppf::testing {

// A feature and its current option, or a keyword and its value.
struct JobSetting {
  std::string name;
  std::string value;
};

// Human-readable form of a set of settings, for failure messages.
inline std::string Describe(const std::vector<JobSetting>& settings) {
  std::string text;
  for (const JobSetting& s : settings) text += s.name + "=" + s.value + " ";
  return text;
}

class JobWriterModelTest : public CstModelTest {
 protected:
  void SetUp() override {
    CstModelTest::SetUp();
    table_ = std::make_unique<CJobInfoTable>();
  }
  void TearDown() override {
    table_.reset();
    CstModelTest::TearDown();
  }

  // A new model in which every feature of `features` holds its value (as
  // a free-text setting) and every keyword of `globals` is a model-level
  // keyword; a fresh job-information table of a normal print job.
  void Start(const std::vector<JobSetting>& features, const std::vector<JobSetting>& globals = {}) {
    DescriptionBuilder d;
    for (const JobSetting& g : globals) d.Global(g.name, g.value);
    for (const JobSetting& f : features) {
      DescNode& feature = d.Feature(f.name, {}, f.value);
      if (f.value.empty()) feature.With("*DefaultOption:", "");
    }
    CstModelTest::Start(d);
    if (::testing::Test::HasFatalFailure()) return;
    for (const JobSetting& f : features) {
      std::string option;
      ASSERT_EQ(manager_->GetCurrentOption(f.name, option), S_OK) << f.name;
      ASSERT_EQ(option, f.value) << f.name;
    }
    table_ = std::make_unique<CJobInfoTable>();
    table_->SetModel(manager_.get());
  }

  // Runs a fresh writer of type W as the generator would and answers what
  // it appended.
  template <class W>
  std::string Run(int32_t pdlKind, const JobPageCounts* pageCounts = nullptr) {
    W writer(manager_.get(), table_.get());
    std::string out;
    writer.RunWithData(out, pdlKind, pageCounts);
    return out;
  }

  void SetJobType(const char* type) { ASSERT_TRUE(table_->SetString(kJobInfoJobType, type)); }
  CJobInfoTable& Table() { return *table_; }

 private:
  std::unique_ptr<CJobInfoTable> table_;
};

// The PDL kinds, for tables of cases.
inline constexpr int32_t kAllPdlKinds[] = {kPdlKindPS, kPdlKindPCL, kPdlKindQWL, kPdlKindTRNL};

// The line end of a PDL kind.
inline std::string LineEnd(int32_t pdlKind) { return pdlKind == kPdlKindPS ? "\r\n" : "\n"; }

}  // namespace Kppf::testing
