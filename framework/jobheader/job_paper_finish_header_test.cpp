// The paper, tray, duplex and finishing writers at their places of the
// header order, over a real device-model manager, for both sequences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/jobheader/job_duplex_finish_writers.h"
#include "framework/jobheader/job_header_generator.h"
#include "framework/jobheader/job_info_table.h"
#include "framework/testing/cst_fixture.h"
#include "framework/testing/job_writer_model_fixture.h"

namespace Kppf {
namespace {

// Checks these writers inside a complete header: StartJob selects the options they read, and
// LinesAmong keeps the lines that equal a wanted one. A wrong value therefore shows up as a
// missing line, and a writer out of its place as a changed order.
class PaperFinishHeaderTest : public testing::JobWriterModelTest {
 protected:
  // Some lines depend on more than their own option. @INPT needs pfsst_DeviceType to be Printer,
  // and PAPERDIRECTION=LEF comes from Portrait with no pfsst_FeedDirection in this list, which
  // then counts as LR.
  void StartJob(const char* pdlKind) {
    Start({{"PDLKind", pdlKind},
           {"pfsst_DeviceType", "Printer"},
           {"InputBin", "Tray2"},
           {"Separators", "Tray1"},
           {"SubstituteTray", "Printer"},
           {"SeparatorOptions", "Blank"},
           {"OHPPaperTray", "Tray3"},
           {"BypassFeedOrientation", "Portrait"},
           {"OutputOption", "FaceDown"},
           {"PaperSizeMismatch", "On"},
           {"SkipBlankPages", "On"},
           {"PaperColor", "Blue"},
           {"InterposerPaperType", "TabStock"},
           {"Duplex", "DuplexLongEdge"},
           {"Finisher", "None"},
           {"OffsetStacking", "OffsetPerPage"},
           {"PageOffset", "3"},
           {"SquareFold", "Off"},
           {"BookletTrim", "Off"},
           {"ROMVersion", "Tamsin3"},
           {"NumberInSequence", "2"},
           {"pfsst_MixSizeSettingPattern", "Second"},
           {"FitToOrientation", "Off"},
           {"EnableMixSizePrint", "False"},
           {"BindPosition", "Pattern1"}});
  }
  // The header's lines that are among `wanted`, in header order.
  std::vector<std::string> LinesAmong(const std::vector<std::string>& wanted, std::string& header) {
    CJobHeaderGenerator generator(manager_.get(), &Table(), nullptr);
    EXPECT_TRUE(generator.BuildHeader(header));
    std::vector<std::string> found;
    // If the header opens with the nine-character escape sequence, reading starts behind it.
    // Otherwise a PJL command following on the same line would carry that prefix and equal none of
    // the wanted lines.
    size_t start = header.rfind("\x1b%-12345X", 0) == 0 ? 9 : 0;
    for (size_t end; (end = header.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string line = header.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      for (const std::string& w : wanted) {
        // The whole line has to match, and each occurrence is kept, so a line written twice makes
        // the result longer than expected.
        if (line == w) found.push_back(line);
      }
    }
    return found;
  }

  // Every line these writers give for the job above, in the order of the
  // PCL XL sequence.
  const std::vector<std::string> all_ = {
      "@PJL SET DUPLEX=ON",
      "@PJL SET BINDING=LONGEDGE",
      "@PJL SET JOBATTR=\"@SPSE=AUTO\"",
      "@PJL SET JOBATTR=\"@SBKP=ON\"",
      "@PJL SET JOBATTR=\"@SPRT=INTRAY1\"",
      "@PJL SET FINISH=NONE",
      "@PJL SET JOBATTR=\"@TRMR=0\"",
      "@PJL SET JOBATTR=\"@SQFD=OFF\"",
      "@PJL SET JOBOFFSET=PAGES",
      "@PJL SET JOBATTR=\"@OCSN=3\"",
      "@PJL SET JOBATTR=\"@INPT=INTRAY2\"",
      "@PJL SET SLIPSHEET=BLANK",
      "@PJL SET SLIPSHEETFEEDER=TRAY3",
      "@PJL SET PAPERDIRECTION=LEF",
      "@PJL SET JOBATTR=\"@MDOC=2\"",
      "@PJL COMMENT QZQbegin",
      "@PJL COMMENT OID_ATT_DEFAULT_MEDIUM_COLOUR \"Blue\";",
      "@PJL COMMENT QZQend",
      "@PJL SET JOBATTR=\"@MSDA=OFF\"",
      "@PJL SET JOBATTR=\"@FACE=DOWN\"",
      "@PJL SET JOBATTR=\"@TABD=LEFT\"",
      "@PJL SET JOBATTR=\"@PSMD=ON\"",
      "@PJL ENTER LANGUAGE=PCLXL",
  };
};

TEST_F(PaperFinishHeaderTest, PclXlSequence) {
  StartJob("PCL");
  std::string header;
  // all_ is both filter and expectation, so each line has to appear once and in the listed order.
  // The header is streamed only on failure, when LinesAmong has already filled it.
  EXPECT_EQ(LinesAmong(all_, header), all_) << header;
}

TEST_F(PaperFinishHeaderTest, PostScriptSequence) {
  StartJob("PS");
  std::vector<std::string> wanted = all_;
  // The PCL lines stay in the filter, so one that turns up in the PostScript header is found and
  // breaks the comparison. Only the language line at the end is swapped.
  wanted.back() = "@PJL ENTER LANGUAGE=POSTSCRIPT";
  // Only the offset, number-in-sequence, trim, square-fold, mixed-size and
  // face writers stand in the PostScript sequence.
  const std::vector<std::string> expected = {
      "@PJL SET JOBOFFSET=PAGES",      "@PJL SET JOBATTR=\"@OCSN=3\"",  "@PJL SET JOBATTR=\"@MDOC=2\"",
      "@PJL SET JOBATTR=\"@TRMR=0\"",  "@PJL SET JOBATTR=\"@SQFD=OFF\"", "@PJL SET JOBATTR=\"@MSDA=OFF\"",
      "@PJL SET JOBATTR=\"@FACE=DOWN\"", "@PJL ENTER LANGUAGE=POSTSCRIPT",
  };
  std::string header;
  EXPECT_EQ(LinesAmong(wanted, header), expected) << header;
}

// The offset writer asks the large-stack macros of the description itself.
class LargeStackMacroTest : public testing::CstModelTest {
 protected:
  void SetUp() override {
    CstModelTest::SetUp();
    testing::DescriptionBuilder d;
    d.Feature("Finisher", {"Staple", "None"});
    d.Feature("InputBin", {"Tray1", "Bypass"});
    d.Feature("PaperType", {"Plain", "Recycled", "Label"});
    d.Feature("BypassPaperType", {"Label", "Recycled", "Plain"});
    d.Feature("OffsetStacking", {"OffsetPerJob", "None"});
    // Only plain paper from the bypass tray reaches the large stack.
    d.Macro("CM_PaperType_CanOutput_OutputMethod_LargeStack")
        .Child("*Switch:", "InputBin")
        .Child("*Case:", "LIST(Bypass)")
        .With("*Return:", "LIST(Plain)");
    // The chain above ends inside the bypass case, so the macro is looked up again to get a return
    // of its own for the other trays: Plain and Recycled.
    d.Find("*ConstraintMacro:", "CM_PaperType_CanOutput_OutputMethod_LargeStack")
        ->With("*Return:", "LIST(Plain,Recycled)");
    Start(d);
    table_.SetModel(manager_.get());
  }
  // Runs the offset writer alone for PCL, with a new writer on each call, so the result reflects
  // the options set just before it.
  std::string Offset() {
    CJobAttrWriter_JOBOFFSET writer(manager_.get(), &table_);
    std::string out;
    writer.RunWithLineEnd(out, kPdlKindPCL);
    return out;
  }
  CJobInfoTable table_;
};

TEST_F(LargeStackMacroTest, PaperTypeListedByTheDescription) {
  // Off comes with a zero @OCSN line, while on is the JOBOFFSET line alone. The comparison covers
  // the writer's full output.
  const std::string off = "@PJL SET JOBOFFSET=OFF\n@PJL SET JOBATTR=\"@OCSN=0\"\n";
  const std::string on = "@PJL SET JOBOFFSET=ON\n";
  EXPECT_EQ(Offset(), on);
  SetCurrent("PaperType", "Recycled");
  EXPECT_EQ(Offset(), on);
  SetCurrent("PaperType", "Label");
  EXPECT_EQ(Offset(), off);
  // Fed from the bypass tray: its own paper type, under the macro's bypass
  // case.
  SetCurrent("InputBin", "Bypass");
  EXPECT_EQ(Offset(), off);
  // Recycled passes from Tray1 but not from Bypass, where the case returns Plain only.
  SetCurrent("BypassPaperType", "Recycled");
  EXPECT_EQ(Offset(), off);
  // PaperType is still Label here and would give off, so this on shows that the bypass paper type
  // is the one asked about.
  SetCurrent("BypassPaperType", "Plain");
  EXPECT_EQ(Offset(), on);
  // With no finisher the lists stop mattering: even Label from the bypass tray gives on.
  SetCurrent("Finisher", "None");
  SetCurrent("BypassPaperType", "Label");
  EXPECT_EQ(Offset(), on);
}

}  // namespace
}  // namespace Kppf
