// Where the staple, fold, booklet and fax lines stand in whole headers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/jobheader/job_header_generator.h"
#include "framework/jobheader/job_info_table.h"
#include "framework/testing/job_header_fixture.h"

namespace Kppf {
namespace {

class FinishingHeaderTest : public testing::JobHeaderTest {
 protected:
  // The PDL kind has to be in the model before the generator is made, because the constructor
  // reads "PDLKind" once and BuildHeader does not read it again.
  std::string Header(const char* pdlKind, const JobPageCounts* counts) {
    model.current["PDLKind"] = pdlKind;
    CJobHeaderGenerator generator(&model, &table, counts);
    std::string header;
    EXPECT_TRUE(generator.BuildHeader(header)) << pdlKind;
    return header;
  }
};

TEST_F(FinishingHeaderTest, BookletFoldAndStapleLinesInHeaderOrder) {
  model.current = {{"StapleInMenu", "Staple2"}, {"2Staple", "P_T_L_R"},    {"FoldingType", "BiFoldMutiple"},
                   {"PageLayout", "Booklet"},   {"Divide", "AutoSubsets"}, {"MaxBookletNumber", "Max_3"},
                   {"BindEdge", "LeftTop"}};
  const JobPageCounts counts{6, 0xFFFF};
  const std::vector<std::string> lines = {
      "@PJL SET JOBATTR=\"@BKTP=6\"\n",         "@PJL SET STAPLE=TOPDUAL\n",
      "@PJL SET JOBATTR=\"@FOLD=BIFOLDMULTIOUTSIDE\"\n", "@PJL SET JOBATTR=\"@BKSG=LEFT\"\n",
      "@PJL SET JOBATTR=\"@BKLT=AUTODIVIDE\"\n", "@PJL SET JOBATTR=\"@BKDN=3\"\n",
  };
  for (const char* kind : {"PCL", "QWL", "TRNL"}) {
    const std::string header = Header(kind, &counts);
    size_t last = 0;
    for (const std::string& line : lines) {
      // The leading LF ties the match to the start of a line. `at` is the place of that LF, so the
      // search from at + 1 further down can only find a second copy.
      const size_t at = header.find("\n" + line);
      ASSERT_NE(at, std::string::npos) << kind << " " << line << header;
      EXPECT_GT(at, last) << kind << " " << line;
      EXPECT_EQ(header.find("\n" + line, at + 1), std::string::npos) << kind << " " << line;
      last = at;
    }
    // `last` now stands at the BKDN line, the final one of the list, so this puts all six before
    // the language switch.
    EXPECT_LT(last, header.find("@PJL ENTER LANGUAGE=")) << kind;
  }
  // Only the bare codes are searched here, so even a differently formatted line would be noticed.
  const std::string ps = Header("PS", &counts);
  for (const char* code : {"BKTP", "STAPLE", "FOLD", "BKSG", "BKLT", "BKDN"}) {
    EXPECT_EQ(ps.find(code), std::string::npos) << code;
  }
}

TEST_F(FinishingHeaderTest, FaxLinesAndTextInBothSequences) {
  model.current = {{"FaxResolution", "Standard"}, {"FaxCoverPage", "None"}};
  SetJobType("Fax");
  // "tail" has no LF after it, so it must not reach the header, while the two lines before it
  // must.
  ASSERT_TRUE(table.SetString(kJobInfoFaxData, "@PJL SET FAXNUMBER=\"0123\"\n@PJL SET FAXPAGES=1\ntail"));
  struct Case {
    const char* kind;
    const char* end;
  } cases[] = {{"PS", "\r\n"}, {"PCL", "\n"}};
  for (const Case& c : cases) {
    const std::string e = c.end;
    const std::string header = Header(c.kind, nullptr);
    // Settings lines and fax text are joined into one string, so the match also proves that
    // nothing stands between them.
    const std::string fax = "@PJL SET RESOLUTION=200" + e + "@PJL SET JOBATTR=\"@FARE=NORMAL\"" + e +
                            "@PJL SET JOBATTR=\"@FCSS=OFF\"" + e + "@PJL SET FAXNUMBER=\"0123\"" + e +
                            "@PJL SET FAXPAGES=1" + e;
    const size_t at = header.find(e + fax);
    ASSERT_NE(at, std::string::npos) << c.kind << "\n" << header;
    EXPECT_LT(at, header.find("@PJL ENTER LANGUAGE=")) << c.kind;
    EXPECT_EQ(header.find("tail"), std::string::npos) << c.kind;
    // The search starts behind the block's own FARE line; another hit would mean that the fax
    // lines were written twice.
    EXPECT_EQ(header.find("FARE", at + fax.size()), std::string::npos) << c.kind;
  }
}

}  // namespace
}  // namespace Kppf
