/*
 * Checks the ECONOMODE writer by setting options and the job type on a fixture's model and
 * comparing the whole returned text, so an extra line fails as well as a missing one.
 */
#include "framework/jobheader/job_toner_save_writer.h"

#include <gtest/gtest.h>

#include "framework/testing/job_writer_model_fixture.h"

namespace Kppf {
namespace {

using testing::JobWriterModelTest;
using testing::LineEnd;

class EconomodeTest : public JobWriterModelTest {};

TEST_F(EconomodeTest, MapsEveryTonerSaveOptionExactly) {
  struct Case {
    const char* option;
    const char* line;  // without the line end; "" for no line
  } cases[] = {
      {"On", "@PJL SET ECONOMODE=ON"},       {"Off", "@PJL SET ECONOMODE=OFF"},
      {"Light", "@PJL SET ECONOMODE=MODE1"}, {"Lighter", "@PJL SET ECONOMODE=MODE2"},
      {"Lightest", "@PJL SET ECONOMODE=MODE3"},
      {"on", ""},  // comparisons are case-sensitive
      {"Medium", ""},
      {"Lighter ", ""},
  };
  for (const Case& c : cases) {
    Start({{"TonerSave", c.option}});
    // The line end is added only to a non-empty text, because a case without a line expects no
    // output at all. "Lighter " with its trailing blank is such a case, as MapJobOption compares
    // whole strings.
    const std::string expected = *c.line ? std::string(c.line) + "\n" : "";
    EXPECT_EQ(Run<CJobAttrWriter_ECONOMODE>(kPdlKindPCL), expected) << c.option;
  }
}

TEST_F(EconomodeTest, LeftOutForPostScriptFaxAndFormJobs) {
  Start({{"TonerSave", "Lightest"}});
  EXPECT_EQ(Run<CJobAttrWriter_ECONOMODE>(kPdlKindPS), "");
  for (int32_t pdl : {kPdlKindPCL, kPdlKindQWL, kPdlKindTRNL}) {
    EXPECT_EQ(Run<CJobAttrWriter_ECONOMODE>(pdl), "@PJL SET ECONOMODE=MODE3" + LineEnd(pdl)) << pdl;
  }
  struct Case {
    const char* jobType;
    bool written;
  } cases[] = {
      {"SecurePrint", true}, {"SamplePrint", true}, {"PublicMailBox", true},
      {"Fax", false},        {"Form", false},       {"form", true},  // not the form job type
  };
  for (const Case& c : cases) {
    Start({{"TonerSave", "Lightest"}});
    SetJobType(c.jobType);
    EXPECT_EQ(Run<CJobAttrWriter_ECONOMODE>(kPdlKindPCL), c.written ? "@PJL SET ECONOMODE=MODE3\n" : "")
        << c.jobType;
  }
}

TEST_F(EconomodeTest, NoLineWithoutTonerSaveFeature) {
  // The option On has a row in the writer's table, but it belongs to another feature: the read of
  // TonerSave fails and Write returns before the lookup.
  Start({{"Toner", "On"}});
  EXPECT_EQ(Run<CJobAttrWriter_ECONOMODE>(kPdlKindPCL), "");
}

}  // namespace
}  // namespace Kppf
