/*
 * Checks the MSIP and APSP writers against a list of option and code pairs kept in a text file,
 * and against literal cases for job languages, job types and unknown options. Each test puts
 * options into the fixture's model, runs a writer for one job language and compares the complete
 * output text. An empty string stands for a job that gets no line.
 */
#include "framework/jobheader/job_paper_type_writers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "framework/testing/job_header_fixture.h"

namespace Kppf {
namespace {

// testdata/paper_type_codes.txt: the option and code pairs, transcribed apart
// from the writers' table.
std::vector<std::pair<std::string, std::string>> ReadPaperTypeCodes() {
  // Without KP_SOURCE_DIR the path starts at the working directory, so the test must then run from
  // the source root.
  const char* source = std::getenv("KP_SOURCE_DIR");
  const std::string path = std::string(source ? source : ".") + "/framework/jobheader/testdata/paper_type_codes.txt";
  std::ifstream in(path);
  // The ASSERT macros return without a value and don't compile in a function that returns one. A
  // file that fails to open therefore gives an empty list, which the size check in the calling
  // test stops.
  EXPECT_TRUE(in) << "cannot open " << path;
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string option, code, extra;
    words >> option >> code;
    // A line must hold exactly two words. The third read is tried only once a code was found, and
    // it succeeds only if more text follows: "Plain NORMAL" passes, while "Plain" and "Plain
    // NORMAL x" are reported.
    EXPECT_FALSE(code.empty() || (words >> extra)) << "bad line: " << line;
    pairs.emplace_back(option, code);
  }
  return pairs;
}

std::string Attr(const std::string& code, const std::string& value) {
  return "@PJL SET JOBATTR=\"@" + code + "=" + value + "\"\n";
}

class PaperTypeCodeWriterTest : public testing::JobHeaderTest {};

// Proves that the file and the table agree both ways. The file's options are distinct and each
// gives its code through MSIP; as the table has just as many rows, no room is left for an unlisted
// one.
TEST_F(PaperTypeCodeWriterTest, EveryOptionGivesItsCodeAndApspLacksEnvelopeBackside) {
  const auto pairs = ReadPaperTypeCodes();
  // Fatal, because with an empty list the loop below would not run at all and so would check
  // nothing.
  ASSERT_EQ(pairs.size(), 94u);
  std::set<std::string> options;
  for (const auto& [option, code] : pairs) {
    EXPECT_TRUE(options.insert(option).second) << "listed twice: " << option;
    model.current["BypassPaperType"] = option;
    model.current["PaperType"] = option;
    EXPECT_EQ(Run<CJobAttrWriter_MSIP>(kPdlKindPCL), Attr("MSIP", code)) << option;
    // The one option where the writers part: MSIP gives ENVELOPEREV, APSP gives no line.
    EXPECT_EQ(Run<CJobAttrWriter_APSP>(kPdlKindPCL), option == "EnvelopeBackside" ? "" : Attr("APSP", code))
        << option;
  }
  // Makes sure the exception in the loop was really reached, as it depends on the file listing
  // this option.
  EXPECT_EQ(options.count("EnvelopeBackside"), 1u);
  // The table holds nothing beyond the listed pairs.
  ASSERT_EQ(PaperTypeCodeTable().size(), pairs.size());
  for (const JobOptionValue& row : PaperTypeCodeTable()) EXPECT_EQ(options.count(row.option), 1u) << row.option;
}

// Spells out pairs whose code can't be worked out from the option name, such as PlainBackside with
// USED, and runs them as a QWL job, where the test above uses PCL.
TEST_F(PaperTypeCodeWriterTest, SharedAndDistinctCodes) {
  const std::pair<const char*, const char*> cases[] = {
      {"Thick1", "THICK"},         {"Thick1Backside", "THICKSIDE2"}, {"Coated", "COATEDPAPER"},
      {"Coated1", "COATEDPAPER"},  {"None", "OFF"},                   {"EnvelopeBackside", "ENVELOPEREV"},
      {"Glossy", "EXLUSTERPAPER"}, {"PlainBackside", "USED"},
  };
  for (const auto& [option, code] : cases) {
    model.current["BypassPaperType"] = option;
    EXPECT_EQ(Run<CJobAttrWriter_MSIP>(kPdlKindQWL), Attr("MSIP", code)) << option;
  }
}

TEST_F(PaperTypeCodeWriterTest, OptionsOutsideTheTableGiveNoLine) {
  // The lookup is exact: a change of case, a trailing blank or a code given as the option
  // ("THICK") misses, and so does a number past the last row, such as Custom_PaperType06.
  for (const char* option : {"plain", "Plain ", "", "THICK", "Thick5", "Custom_PaperType06", "envelopeBackside"}) {
    model.current["BypassPaperType"] = option;
    model.current["PaperType"] = option;
    EXPECT_EQ(Run<CJobAttrWriter_MSIP>(kPdlKindPCL), "") << option;
    EXPECT_EQ(Run<CJobAttrWriter_APSP>(kPdlKindPCL), "") << option;
  }
  // With both features gone the writers stop at the read; in the loop above they stopped at the
  // lookup.
  model.current.clear();
  EXPECT_EQ(Run<CJobAttrWriter_MSIP>(kPdlKindPCL), "");
  EXPECT_EQ(Run<CJobAttrWriter_APSP>(kPdlKindPCL), "");
}

// The two options name different papers, so a writer that read the other one's option would give
// the wrong code and fail.
TEST_F(PaperTypeCodeWriterTest, JobKindsAndTypes) {
  model.current["BypassPaperType"] = "Thin";
  model.current["PaperType"] = "Label2";
  struct Case {
    int32_t pdl;
    const char* jobType;
    const char* msip;  // "" for no line
    const char* apsp;
  } cases[] = {
      {kPdlKindPCL, "NormalPrint", "THIN", "LABELPAPER2"},
      {kPdlKindQWL, "SecurePrint", "THIN", "LABELPAPER2"},
      {kPdlKindTRNL, "PublicMailBox", "THIN", "LABELPAPER2"},
      {kPdlKindPCL, "SaveToMailBox", "THIN", "OFF"},
      {kPdlKindTRNL, "SaveToMailBox", "THIN", "OFF"},
      {kPdlKindPCL, "saveToMailBox", "THIN", "LABELPAPER2"},  // not the mailbox job type
      {kPdlKindPCL, "Fax", "", ""},
      {kPdlKindQWL, "Form", "", ""},
      {kPdlKindPS, "NormalPrint", "", ""},
      {kPdlKindPS, "SaveToMailBox", "", ""},
  };
  for (const Case& c : cases) {
    SetJobType(c.jobType);
    const std::string msip = *c.msip ? Attr("MSIP", c.msip) : "";
    const std::string apsp = *c.apsp ? Attr("APSP", c.apsp) : "";
    EXPECT_EQ(Run<CJobAttrWriter_MSIP>(c.pdl), msip) << c.pdl << " " << c.jobType;
    EXPECT_EQ(Run<CJobAttrWriter_APSP>(c.pdl), apsp) << c.pdl << " " << c.jobType;
  }
}

TEST_F(PaperTypeCodeWriterTest, MailboxJobGetsApspOffWhateverThePaperType) {
  SetJobType("SaveToMailBox");
  // One option with a code, the one held back from APSP and one without a row: none of them
  // changes the OFF line.
  for (const char* option : {"Plain", "EnvelopeBackside", "Unknown"}) {
    model.current["PaperType"] = option;
    EXPECT_EQ(Run<CJobAttrWriter_APSP>(kPdlKindQWL), Attr("APSP", "OFF")) << option;
  }
  // With nothing to read, the line can come only if the job type is checked before the option.
  model.current.erase("PaperType");
  EXPECT_EQ(Run<CJobAttrWriter_APSP>(kPdlKindQWL), Attr("APSP", "OFF"));
}

}  // namespace
}  // namespace Kppf
