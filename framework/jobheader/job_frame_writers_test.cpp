/*
 * Checks the exact bytes that each framing writer appends for a given PDL kind. The fixture
 * supplies a model with settable options and a job table, and each case sets what its writer looks
 * at before running it. The expected strings include the line end, CR LF for PostScript and LF
 * otherwise, so a wrong line end fails as well.
 */
#include "framework/jobheader/job_frame_writers.h"

#include <gtest/gtest.h>

#include "framework/testing/job_header_fixture.h"

namespace Kppf {
namespace {

using FrameWritersTest = testing::JobHeaderTest;

TEST_F(FrameWritersTest, UniversalExitHasNoLineEnd) {
  for (int32_t kind : {kPdlKindPS, kPdlKindPCL, kPdlKindQWL, kPdlKindTRNL}) {
    // The length 9 is ESC plus the eight characters of "%-12345X".
    EXPECT_EQ(Run<CJobAttrWriter_UEL>(kind), std::string("\x1B%-12345X", 9)) << kind;
  }
}

TEST_F(FrameWritersTest, JobModeByJobTypePdlKindAndPlatform) {
  struct Case {
    int32_t kind;
    const char* platform;  // null: pfsst_DevicePF cannot be read
    const char* jobType;
    const char* expected;
  };
  const Case cases[] = {
      {kPdlKindPCL, nullptr, "NormalPrint", "@PJL JOB MODE=PRINTER\n"},
      {kPdlKindPCL, nullptr, "Fax", "@PJL JOB MODE=DIRECTFAX\n"},
      {kPdlKindPCL, nullptr, "", "@PJL JOB MODE=PRINTER\n"},
      {kPdlKindPCL, nullptr, "fax", "@PJL JOB MODE=PRINTER\n"},
      {kPdlKindPCL, "Selvane", "NormalPrint", "@PJL JOB MODE=PRINTER\n"},
      {kPdlKindQWL, "Selvane", "Fax", "@PJL JOB MODE=DIRECTFAX\n"},
      {kPdlKindTRNL, "Selvane", "Form", "@PJL JOB MODE=PRINTER\n"},
      {kPdlKindPS, nullptr, "Fax", "@PJL JOB MODE=DIRECTFAX\r\n"},
      {kPdlKindPS, "Other", "SecurePrint", "@PJL JOB MODE=PRINTER\r\n"},
      {kPdlKindPS, "selvane", "NormalPrint", "@PJL JOB MODE=PRINTER\r\n"},
      {kPdlKindPS, "Selvane", "NormalPrint", ""},
      {kPdlKindPS, "Selvane", "Fax", ""},
  };
  for (const Case& c : cases) {
    // The model is shared by all rows, so the previous row's platform has to go first; otherwise a
    // row with a null platform would still read it.
    model.current.erase("pfsst_DevicePF");
    if (c.platform) model.current["pfsst_DevicePF"] = c.platform;
    SetJobType(c.jobType);
    EXPECT_EQ(Run<CJobAttrWriter_JOMO>(c.kind), c.expected)
        << c.kind << " " << (c.platform ? c.platform : "-") << " " << c.jobType;
  }
}

TEST_F(FrameWritersTest, JobModeWithoutJobTableIsPrinter) {
  // Without a job table the job type cannot be fax, so the writer takes its other branch.
  CJobAttrWriter_JOMO writer(&model, nullptr);
  std::string out;
  writer.RunWithLineEnd(out, kPdlKindPCL);
  EXPECT_EQ(out, "@PJL JOB MODE=PRINTER\n");
}

TEST_F(FrameWritersTest, LanguageByPdlKind) {
  // 4 and -1 are no known PDL kinds: the switch adds no text, and the line end alone remains.
  const std::pair<int32_t, const char*> cases[] = {
      {kPdlKindPS, "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n"},
      {kPdlKindPCL, "@PJL ENTER LANGUAGE=PCLXL\n"},
      {kPdlKindQWL, "@PJL ENTER LANGUAGE=QWL\n"},
      {kPdlKindTRNL, "@PJL ENTER LANGUAGE=TRNL\n"},
      {4, "\n"},
      {-1, "\n"},
  };
  for (const auto& [kind, expected] : cases) {
    EXPECT_EQ(Run<CJobAttrWriter_LANGUAGE>(kind), expected) << kind;
  }
}

TEST_F(FrameWritersTest, EndOfJobCarriesNoParameter) {
  // A fax type and a job name are set to show that neither changes the line.
  SetJobType("Fax");
  model.current["JobName"] = "x";
  EXPECT_EQ(Run<CJobAttrWriter_EOJ>(kPdlKindPCL), "@PJL EOJ\n");
  EXPECT_EQ(Run<CJobAttrWriter_EOJ>(kPdlKindPS), "@PJL EOJ\r\n");
}

}  // namespace
}  // namespace Kppf
