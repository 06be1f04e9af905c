/*
 * Runs the switch writers against a scripted model in which an option absent from the map cannot
 * be read. The first tests go through the values and conditions of one writer at a time. Then a
 * table of writers, including those for paper type and manual duplex, is run over kinds and job
 * types with a model that logs its reads, to show that a writer that does not apply asks the model
 * nothing. The last test builds whole headers and checks where these lines stand among each other.
 */
#include "framework/jobheader/job_device_switch_writers.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/jobheader/job_header_generator.h"
#include "framework/jobheader/job_manual_duplex_writers.h"
#include "framework/jobheader/job_paper_type_writers.h"
#include "framework/testing/job_header_fixture.h"

namespace Kppf {
namespace {

// PostScript lines end in CR LF, the other kinds' in LF, so the expected line depends on the kind.
std::string Attr(const std::string& code, const std::string& value, int32_t pdl = kPdlKindPCL) {
  return "@PJL SET JOBATTR=\"@" + code + "=" + value + "\"" + (pdl == kPdlKindPS ? "\r\n" : "\n");
}

std::string Text(const std::map<std::string, std::string>& settings) {
  std::string text;
  for (const auto& [name, value] : settings) text += name + "=" + value + " ";
  return text;
}

class DeviceSwitchWriterTest : public testing::JobHeaderTest {
 protected:
  // Replaces the whole map, so no option of an earlier case stays behind.
  void Set(const std::map<std::string, std::string>& settings) { model.current = settings; }
};

TEST_F(DeviceSwitchWriterTest, LetterheadDuplexOnSelvaneDevices) {
  struct Case {
    std::map<std::string, std::string> settings;
    const char* value;  // "" for no line
  } cases[] = {
      {{{"LetterheadDuplex", "Auto"}}, "AUTO"},
      {{{"LetterheadDuplex", "Enable"}, {"pfsst_DevicePF", "Selvane"}}, "ON"},
      {{{"LetterheadDuplex", "Disable"}}, "OFF"},
      {{{"LetterheadDuplex", "On"}}, ""},
      {{{"LetterheadDuplex", "auto"}}, ""},
      {{}, ""},
      {{{"LetterheadDuplex", "Auto"}, {"pfsst_DevicePF", "Tamsin"}}, ""},
      {{{"LetterheadDuplex", "Auto"}, {"pfsst_DevicePF", "selvane"}}, ""},
      {{{"LetterheadDuplex", "Auto"}, {"pfsst_DevicePF", ""}}, ""},
  };
  for (const Case& c : cases) {
    Set(c.settings);
    for (int32_t pdl : {kPdlKindPS, kPdlKindPCL, kPdlKindTRNL}) {
      // An empty expected value means no output at all, not an attribute with an empty value.
      EXPECT_EQ(Run<CJobAttrWriter_DDPM>(pdl), *c.value ? Attr("DDPM", c.value, pdl) : "") << Text(c.settings);
    }
  }
}

TEST_F(DeviceSwitchWriterTest, EcoModeForQwlJobsOfEveryType) {
  const std::pair<const char*, const char*> cases[] = {{"On", "ON"}, {"Off", "OFF"}, {"Auto", ""}, {"on", ""}};
  for (const auto& [option, value] : cases) {
    // The platform "Tamsin" would silence DDPM or BSPM; EMOD does not look at it.
    Set({{"LeafwisePrint", option}, {"pfsst_DevicePF", "Tamsin"}});
    EXPECT_EQ(Run<CJobAttrWriter_EMOD>(kPdlKindQWL), *value ? Attr("EMOD", value) : "") << option;
  }
  Set({{"LeafwisePrint", "On"}});
  // Form jobs, which the other switches leave out, and fax jobs, which some of them leave out,
  // still get the line.
  for (const char* jobType : {"Fax", "Form", "SaveToMailBox"}) {
    SetJobType(jobType);
    EXPECT_EQ(Run<CJobAttrWriter_EMOD>(kPdlKindQWL), Attr("EMOD", "ON")) << jobType;
  }
  Set({});
  EXPECT_EQ(Run<CJobAttrWriter_EMOD>(kPdlKindQWL), "");
}

// "MonochromeDocumentFaster" is compared exactly, so "false" gives ON. "Mono" and "Gray" silence
// the line only in that spelling, so "mono" with "gray" still gives OFF for "False".
TEST_F(DeviceSwitchWriterTest, FasterMonochromeDocuments) {
  struct Case {
    std::map<std::string, std::string> settings;
    const char* value;
  } cases[] = {
      {{{"MonochromeDocumentFaster", "True"}}, "ON"},
      {{{"MonochromeDocumentFaster", "False"}}, "OFF"},
      {{{"MonochromeDocumentFaster", "Auto"}}, "ON"},
      {{{"MonochromeDocumentFaster", "false"}}, "ON"},
      {{}, ""},
      {{{"MonochromeDocumentFaster", "True"}, {"pfsst_DevicePF", "Selvane"}, {"pfsst_ImagerType", "Perrin"},
        {"OutputColor", "Color"}},
       "ON"},
      {{{"MonochromeDocumentFaster", "False"}, {"pfsst_ImagerType", "mono"}, {"OutputColor", "gray"}}, "OFF"},
      {{{"MonochromeDocumentFaster", "True"}, {"pfsst_DevicePF", "Tamsin"}}, ""},
      {{{"MonochromeDocumentFaster", "True"}, {"pfsst_ImagerType", "Mono"}}, ""},
      {{{"MonochromeDocumentFaster", "False"}, {"OutputColor", "Gray"}}, ""},
  };
  for (const Case& c : cases) {
    Set(c.settings);
    EXPECT_EQ(Run<CJobAttrWriter_BSPM>(kPdlKindPCL), *c.value ? Attr("BSPM", c.value) : "") << Text(c.settings);
  }
}

TEST_F(DeviceSwitchWriterTest, ComplementaryColourConversionHasNoOffLine) {
  struct Case {
    std::map<std::string, std::string> settings;
    bool written;
  } cases[] = {
      {{{"ImageAdjustmentMode", "ComplementaryColorConversion"}}, true},
      {{{"ImageAdjustmentMode", "ComplementaryColorConversion"}, {"pfsst_DevicePF", "Selvane"}}, true},
      {{{"ImageAdjustmentMode", "ComplementaryColorConversion"}, {"pfsst_DevicePF", "Tamsin"}}, false},
      {{{"ImageAdjustmentMode", "Recommended"}}, false},
      {{{"ImageAdjustmentMode", "complementaryColorConversion"}}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    Set(c.settings);
    for (int32_t pdl : {kPdlKindPCL, kPdlKindQWL, kPdlKindTRNL}) {
      EXPECT_EQ(Run<CJobAttrWriter_FCMS>(pdl), c.written ? Attr("FCMS", "ON") : "") << Text(c.settings) << pdl;
    }
  }
}

TEST_F(DeviceSwitchWriterTest, SharpnessGivesThreeLinesInOrder) {
  const std::pair<const char*, const char*> cases[] = {
      {"Off", "0"}, {"Low", "1"}, {"Mid", "2"}, {"High", "3"}, {"Highest", ""}, {"mid", ""}, {"", ""}};
  for (const auto& [option, value] : cases) {
    Set({{"SharpnessAdjustment", option}});
    // One string for the three lines, so a wrong order fails as well as a wrong value.
    const std::string expected = *value ? Attr("TDFT", value) + Attr("GDFT", value) + Attr("IDFT", value) : "";
    EXPECT_EQ(Run<CJobAttrWriter_TDFT>(kPdlKindTRNL), expected) << option;
  }
  Set({{"SharpnessAdjustment", "Mid"}, {"pfsst_DevicePF", "Tamsin"}});
  EXPECT_EQ(Run<CJobAttrWriter_TDFT>(kPdlKindPCL), "");
  Set({});
  EXPECT_EQ(Run<CJobAttrWriter_TDFT>(kPdlKindPCL), "");
}

// The expected values come from three tests in turn. A named imager other than the two Perrin ones
// gives no line, even with "GuaranteePrint" On; then guaranteed or high-resolution printing gives
// OFF; only then does "GradationCorrection" decide. "Partly" and "HighQuality" match neither OFF
// condition, so On gives ON.
TEST_F(DeviceSwitchWriterTest, GradationCorrection) {
  struct Case {
    std::map<std::string, std::string> settings;
    const char* value;
  } cases[] = {
      {{{"GradationCorrection", "On"}}, "ON"},
      {{{"GradationCorrection", "Off"}}, "OFF"},
      {{{"GradationCorrection", "Auto"}}, "OFF"},
      {{}, ""},
      {{{"GradationCorrection", "On"}, {"pfsst_ImagerType", "Perrin"}}, "ON"},
      {{{"GradationCorrection", "On"}, {"pfsst_ImagerType", "PerrinV2"}, {"pfsst_DevicePF", "Tamsin"}}, "ON"},
      {{{"GradationCorrection", "On"}, {"pfsst_ImagerType", "DVHLED"}}, ""},
      {{{"GradationCorrection", "On"}, {"pfsst_ImagerType", "perrin"}}, ""},
      {{{"GuaranteePrint", "On"}, {"pfsst_ImagerType", "SelvaneTRC"}}, ""},
      // Guaranteed and high-resolution printing turn it off, also without a setting.
      {{{"GradationCorrection", "On"}, {"GuaranteePrint", "On"}}, "OFF"},
      {{{"GuaranteePrint", "On"}}, "OFF"},
      {{{"GradationCorrection", "On"}, {"ImageQuality", "HighResolution"}}, "OFF"},
      {{{"ImageQuality", "HighResolution"}, {"GuaranteePrint", "Off"}}, "OFF"},
      {{{"GradationCorrection", "On"}, {"GuaranteePrint", "Partly"}, {"ImageQuality", "HighQuality"}}, "ON"},
  };
  for (const Case& c : cases) {
    Set(c.settings);
    EXPECT_EQ(Run<CJobAttrWriter_GREN>(kPdlKindQWL), *c.value ? Attr("GREN", c.value) : "") << Text(c.settings);
  }
}

// A scripted model that records every option read.
class ReadRecordingModel : public testing::JobHeaderModel {
 public:
  std::vector<std::string> reads;
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    // Logged before the lookup, so an attempt to read a missing option counts too.
    reads.push_back(feature);
    return JobHeaderModel::GetCurrentOption(feature, option);
  }
};

// Gives each writer class the same plain function signature, WriterRun, so that different classes
// can stand in one table. The writer lives for one call, and `counts` is null where a test needs
// no page counts.
template <class W>
std::string RunWriter(CDeviceModelMgr* model, CJobInfoTable* table, int32_t pdl, const JobPageCounts* counts) {
  W writer(model, table);
  std::string out;
  writer.RunWithData(out, pdl, counts);
  return out;
}
using WriterRun = std::string (*)(CDeviceModelMgr*, CJobInfoTable*, int32_t, const JobPageCounts*);

// Settings under which every writer of these files writes.
const std::map<std::string, std::string> kEveryLine = {
    {"BypassPaperType", "Plain"},    {"PaperType", "Recycled"},
    {"pfsst_ManualDuplex", "True"},  {"ManualDuplex", "True"},
    {"Duplex", "DuplexShortEdge"},   {"JamRecovery", "True"},
    {"LetterheadDuplex", "Enable"},  {"LeafwisePrint", "Off"},
    {"MonochromeDocumentFaster", "True"}, {"ImageAdjustmentMode", "ComplementaryColorConversion"},
    {"SharpnessAdjustment", "High"}, {"GradationCorrection", "On"},
};

// With kEveryLine the options allow each writer a line, so silence can only come from the kind or
// the job type. That makes an empty output prove the condition, and the empty read log prove that
// it is tested first.
TEST_F(DeviceSwitchWriterTest, EachWriterRunsForItsPdlKindsAndJobTypesAndOtherwiseReadsNothing) {
  struct Writer {
    const char* name;
    WriterRun run;
    // Numeric kinds on which the writer runs: DDPM has 0 for PostScript, EMOD only 2 for QWL.
    std::set<int32_t> kinds;
    std::set<std::string> jobTypesLeftOut;
  } writers[] = {
      {"MSIP", &RunWriter<CJobAttrWriter_MSIP>, {1, 2, 3}, {"Fax", "Form"}},
      {"APSP", &RunWriter<CJobAttrWriter_APSP>, {1, 2, 3}, {"Fax", "Form"}},
      {"ROQMANUALDUP", &RunWriter<CJobAttrWriter_ROQMANUALDUP>, {1, 3}, {"Fax", "Form"}},
      {"ROQSIDE2START", &RunWriter<CJobAttrWriter_ROQSIDE2START>, {1, 3}, {"Fax", "Form"}},
      {"ROQJAMRECOVERY", &RunWriter<CJobAttrWriter_ROQJAMRECOVERY>, {1, 3}, {"Fax", "Form"}},
      {"DDPM", &RunWriter<CJobAttrWriter_DDPM>, {0, 1, 3}, {"Fax", "Form"}},
      {"EMOD", &RunWriter<CJobAttrWriter_EMOD>, {2}, {}},
      {"BSPM", &RunWriter<CJobAttrWriter_BSPM>, {1, 3}, {"Fax", "Form"}},
      {"FCMS", &RunWriter<CJobAttrWriter_FCMS>, {1, 2, 3}, {"Form"}},
      {"TDFT", &RunWriter<CJobAttrWriter_TDFT>, {1, 3}, {"Fax", "Form"}},
      {"GREN", &RunWriter<CJobAttrWriter_GREN>, {1, 2, 3}, {"Form"}},
  };
  const JobPageCounts counts{0, 9};
  for (const Writer& w : writers) {
    for (const char* jobType : {"NormalPrint", "Fax", "Form", "SecurePrint"}) {
      // 7 is in none of the sets, so it shows that an unlisted kind gets no line.
      for (int32_t pdl : {0, 1, 2, 3, 7}) {
        SCOPED_TRACE(std::string(w.name) + " " + jobType + " " + std::to_string(pdl));
        // A new model and table each round keep the read log and the job type from carrying over.
        ReadRecordingModel recording;
        recording.current = kEveryLine;
        CJobInfoTable jobInfo;
        ASSERT_TRUE(jobInfo.SetString(kJobInfoJobType, jobType));
        const std::string out = w.run(&recording, &jobInfo, pdl, &counts);
        // Both must hold: GREN with kind 1 runs for "Fax" but not for "Form".
        const bool runs = w.kinds.count(pdl) == 1 && w.jobTypesLeftOut.count(jobType) == 0;
        if (runs) {
          EXPECT_NE(out.find(w.name), std::string::npos) << out;
          // Shows that the log does fill, without which the empty log in the other branch would
          // prove little.
          EXPECT_FALSE(recording.reads.empty());
        } else {
          EXPECT_EQ(out, "");
          // front() is evaluated only when the check has failed, and then there is an entry to
          // show.
          EXPECT_TRUE(recording.reads.empty()) << recording.reads.front();
        }
      }
    }
  }
}

TEST_F(DeviceSwitchWriterTest, MailboxApspReadsNothing) {
  ReadRecordingModel recording;
  recording.current = kEveryLine;
  CJobInfoTable jobInfo;
  ASSERT_TRUE(jobInfo.SetString(kJobInfoJobType, "SaveToMailBox"));
  EXPECT_EQ(RunWriter<CJobAttrWriter_APSP>(&recording, &jobInfo, kPdlKindPCL, nullptr), Attr("APSP", "OFF"));
  EXPECT_TRUE(recording.reads.empty());
}

// The lines of these writers in a whole header, in header order.
std::vector<std::string> OwnLines(const std::string& header) {
  // The ROQ names have no "@": they are set as PJL variables of their own and not inside JOBATTR.
  static const char* const kCodes[] = {"@MSIP=", "@APSP=", "ROQMANUALDUP=", "ROQSIDE2START=", "ROQJAMRECOVERY=",
                                       "@DDPM=", "@EMOD=", "@BSPM=", "@FCMS=", "@TDFT=", "@GDFT=", "@IDFT=",
                                       "@GREN="};
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < header.size()) {
    size_t end = header.find('\n', start);
    if (end == std::string::npos) end = header.size();
    std::string line = header.substr(start, end - start);
    // Drops the CR of the PostScript line ends, so that the expected lines need no line end for
    // any kind.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (const char* code : kCodes) {
      if (line.find(code) != std::string::npos) {
        lines.push_back(line);
        break;
      }
    }
    start = end + 1;
  }
  return lines;
}

TEST_F(DeviceSwitchWriterTest, PlacesInTheHeaderOrder) {
  // The second count comes back as ROQSIDE2START: 0xFFFF is written as 65535. The values of the
  // switches follow from kEveryLine, such as DDPM ON from "Enable" and 3 from "High".
  const JobPageCounts counts{0, 0xFFFF};
  const std::string msip = "@PJL SET JOBATTR=\"@MSIP=NORMAL\"", apsp = "@PJL SET JOBATTR=\"@APSP=RECYCLE\"",
                    manual = "@PJL SET ROQMANUALDUP=ON", side2 = "@PJL SET ROQSIDE2START=65535",
                    jam = "@PJL SET ROQJAMRECOVERY=ON", ddpm = "@PJL SET JOBATTR=\"@DDPM=ON\"",
                    emod = "@PJL SET JOBATTR=\"@EMOD=OFF\"", bspm = "@PJL SET JOBATTR=\"@BSPM=ON\"",
                    fcms = "@PJL SET JOBATTR=\"@FCMS=ON\"", tdft = "@PJL SET JOBATTR=\"@TDFT=3\"",
                    gdft = "@PJL SET JOBATTR=\"@GDFT=3\"", idft = "@PJL SET JOBATTR=\"@IDFT=3\"",
                    gren = "@PJL SET JOBATTR=\"@GREN=ON\"";
  // PCL and TRNL share one list, which has no EMOD because that line is for QWL only.
  // ROQJAMRECOVERY comes last, apart from the two other ROQ lines.
  const std::vector<std::string> pclLines = {manual, side2, msip, apsp, fcms, gren, bspm, ddpm, tdft, gdft, idft, jam};
  struct Case {
    const char* option;
    std::vector<std::string> lines;
  } cases[] = {
      {"PCL", pclLines},
      {"TRNL", pclLines},
      {"QWL", {msip, apsp, fcms, emod, gren}},
      {"PS", {ddpm}},
  };
  for (const Case& c : cases) {
    model.current = kEveryLine;
    // The generator gets no kind as an argument; here it comes from this option.
    model.current["PDLKind"] = c.option;
    CJobHeaderGenerator generator(&model, &table, &counts);
    std::string out;
    ASSERT_TRUE(generator.BuildHeader(out)) << c.option;
    // Compares whole lists: a missing, extra, doubled or misplaced line fails.
    EXPECT_EQ(OwnLines(out), c.lines) << c.option;
  }
}

}  // namespace
}  // namespace Kppf
