/*
 * Checks the exact PJL text of the three manual-duplex writers for given device settings, page
 * counts, PDL kinds and job types. Tests first replace the settings of the fixture's model through
 * Set, then run one writer or, through RunAll, all three joined. The tables pair each input with
 * its expected lines, where an empty string means that every writer stayed silent. Settings and
 * job type live in the fixture between runs, so a row has to set what it depends on.
 */
#include "framework/jobheader/job_manual_duplex_writers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "framework/testing/job_header_fixture.h"

namespace Kppf {
namespace {

// Lists the settings in key order for a failure message, for example "Duplex=None
// ManualDuplex=True ".
std::string Text(const std::map<std::string, std::string>& settings) {
  std::string text;
  for (const auto& [name, value] : settings) text += name + "=" + value + " ";
  return text;
}

class ManualDuplexWriterTest : public testing::JobHeaderTest {
 protected:
  // The three writers' lines as the header order runs them.
  std::string RunAll(int32_t pdl, const JobPageCounts* counts) {
    // C++ leaves open which Run is evaluated first, but the joined text keeps this order. That is
    // enough because each call yields its own string and the writers share no state. The first
    // call takes no page counts, since ROQMANUALDUP reads settings only.
    return Run<CJobAttrWriter_ROQMANUALDUP>(pdl) + Run<CJobAttrWriter_ROQSIDE2START>(pdl, counts) +
           Run<CJobAttrWriter_ROQJAMRECOVERY>(pdl, counts);
  }
  // Replaces the whole map instead of merging, so an option missing from a row counts as
  // unreadable and is not left over from the row before.
  void Set(const std::map<std::string, std::string>& settings) { model.current = settings; }
};

TEST_F(ManualDuplexWriterTest, SettingsDecideTheLines) {
  // Only the second number, 7, shows up in the expected lines, as the side-2 start page.
  const JobPageCounts counts{0, 7};
  struct Case {
    std::map<std::string, std::string> settings;
    const char* lines;
  } cases[] = {
      // The device gate.
      {{{"ManualDuplex", "True"}, {"JamRecovery", "True"}}, ""},
      {{{"pfsst_ManualDuplex", "False"}, {"ManualDuplex", "True"}, {"JamRecovery", "True"}}, ""},
      {{{"pfsst_ManualDuplex", "True"}, {"ManualDuplex", "True"}, {"JamRecovery", "True"}},
       "@PJL SET BINDING=LONGEDGE\n@PJL SET ROQMANUALDUP=ON\n@PJL SET ROQSIDE2START=7\n@PJL SET ROQJAMRECOVERY=ON\n"},
      {{{"pfsst_ManualDuplex", "Supported"}, {"ManualDuplex", "True"}},
       "@PJL SET BINDING=LONGEDGE\n@PJL SET ROQMANUALDUP=ON\n@PJL SET ROQSIDE2START=7\n"},
      {{{"pfsst_ManualDuplex", "false"}, {"ManualDuplex", "True"}},  // only "False" closes the gate
       "@PJL SET BINDING=LONGEDGE\n@PJL SET ROQMANUALDUP=ON\n@PJL SET ROQSIDE2START=7\n"},
      // ManualDuplex.
      {{{"pfsst_ManualDuplex", "True"}, {"JamRecovery", "True"}, {"Duplex", "DuplexLongEdge"}}, ""},
      {{{"pfsst_ManualDuplex", "True"}, {"ManualDuplex", "False"}, {"JamRecovery", "True"}},
       "@PJL SET ROQMANUALDUP=OFF\n"},
      // Neither True nor False: OFF, yet a side-2 start page and no jam recovery.
      {{{"pfsst_ManualDuplex", "True"}, {"ManualDuplex", "Auto"}, {"JamRecovery", "True"}},
       "@PJL SET ROQMANUALDUP=OFF\n@PJL SET ROQSIDE2START=7\n"},
      {{{"pfsst_ManualDuplex", "True"}, {"ManualDuplex", "true"}},
       "@PJL SET ROQMANUALDUP=OFF\n@PJL SET ROQSIDE2START=7\n"},
      // Duplex gives the binding; any other duplex setting drops both lines.
      {{{"pfsst_ManualDuplex", "True"}, {"ManualDuplex", "True"}, {"Duplex", "DuplexLongEdge"}},
       "@PJL SET BINDING=LONGEDGE\n@PJL SET ROQMANUALDUP=ON\n@PJL SET ROQSIDE2START=7\n"},
      {{{"pfsst_ManualDuplex", "True"}, {"ManualDuplex", "True"}, {"Duplex", "DuplexShortEdge"}},
       "@PJL SET BINDING=SHORTEDGE\n@PJL SET ROQMANUALDUP=ON\n@PJL SET ROQSIDE2START=7\n"},
      {{{"pfsst_ManualDuplex", "True"}, {"ManualDuplex", "True"}, {"Duplex", "None"}, {"JamRecovery", "False"}},
       "@PJL SET ROQSIDE2START=7\n@PJL SET ROQJAMRECOVERY=AUTO\n"},
      {{{"pfsst_ManualDuplex", "True"}, {"ManualDuplex", "True"}, {"Duplex", "None"}},
       "@PJL SET ROQSIDE2START=7\n"},
      // Jam recovery: AUTO for False only.
      {{{"pfsst_ManualDuplex", "True"}, {"ManualDuplex", "True"}, {"Duplex", "DuplexShortEdge"},
        {"JamRecovery", "False"}},
       "@PJL SET BINDING=SHORTEDGE\n@PJL SET ROQMANUALDUP=ON\n@PJL SET ROQSIDE2START=7\n"
       "@PJL SET ROQJAMRECOVERY=AUTO\n"},
      {{{"pfsst_ManualDuplex", "True"}, {"ManualDuplex", "True"}, {"Duplex", "DuplexShortEdge"}, {"JamRecovery", "Off"}},
       "@PJL SET BINDING=SHORTEDGE\n@PJL SET ROQMANUALDUP=ON\n@PJL SET ROQSIDE2START=7\n"
       "@PJL SET ROQJAMRECOVERY=ON\n"},
  };
  for (const Case& c : cases) {
    Set(c.settings);
    // The settings are added to the message only when the comparison fails, which tells the rows
    // of the table apart.
    EXPECT_EQ(RunAll(kPdlKindPCL, &counts), c.lines) << Text(c.settings);
  }
}

TEST_F(ManualDuplexWriterTest, Side2StartPageIsTheUnsignedPageNumber) {
  Set({{"pfsst_ManualDuplex", "True"}, {"ManualDuplex", "True"}});
  struct Case {
    uint16_t page;
    // 0xFFFF and 0x8000 would print as -1 and -32768 if the page passed through a signed 16-bit
    // type. Page 0 is written like any other number and does not suppress the line.
    const char* value;
  } cases[] = {{0xFFFF, "65535"}, {0, "0"}, {1, "1"}, {0x8000, "32768"}, {65534, "65534"}};
  for (const Case& c : cases) {
    // The first count is -5, a value no row expects, so a writer that took the wrong count would
    // fail here.
    const JobPageCounts counts{-5, c.page};
    EXPECT_EQ(Run<CJobAttrWriter_ROQSIDE2START>(kPdlKindTRNL, &counts),
              std::string("@PJL SET ROQSIDE2START=") + c.value + "\n")
        << c.page;
  }
}

TEST_F(ManualDuplexWriterTest, WithoutPageCountsNoSide2StartPageIsKnown) {
  Set({{"pfsst_ManualDuplex", "True"}, {"ManualDuplex", "True"}, {"JamRecovery", "False"}});
  // A null pointer stands for a job without page counts; the line is still written, with 65535 in
  // place of a page.
  EXPECT_EQ(Run<CJobAttrWriter_ROQSIDE2START>(kPdlKindPCL, nullptr), "@PJL SET ROQSIDE2START=65535\n");
  // Jam recovery depends on settings alone, so missing page counts do not change its line.
  EXPECT_EQ(Run<CJobAttrWriter_ROQJAMRECOVERY>(kPdlKindPCL, nullptr), "@PJL SET ROQJAMRECOVERY=AUTO\n");
}

TEST_F(ManualDuplexWriterTest, PclAndTrnlJobsOnlyAndNeitherFaxNorForm) {
  Set({{"pfsst_ManualDuplex", "True"}, {"ManualDuplex", "True"}, {"JamRecovery", "True"}});
  const JobPageCounts counts{0, 3};
  // "Duplex" is not among the settings, hence the LONGEDGE binding in the expected text.
  const std::string all =
      "@PJL SET BINDING=LONGEDGE\n@PJL SET ROQMANUALDUP=ON\n@PJL SET ROQSIDE2START=3\n@PJL SET ROQJAMRECOVERY=ON\n";
  // The PS and QWL rows stop at the PDL test, the "Fax" and "Form" rows at the job type test,
  // although their PDL kind is accepted. "FAX" in capitals is expected to print all lines, so it
  // must not be taken for the fax type.
  struct Case {
    int32_t pdl;
    const char* jobType;
    bool written;
  } cases[] = {
      {kPdlKindPCL, "NormalPrint", true},  {kPdlKindTRNL, "NormalPrint", true}, {kPdlKindPS, "NormalPrint", false},
      {kPdlKindQWL, "NormalPrint", false}, {kPdlKindPCL, "Fax", false},         {kPdlKindTRNL, "Form", false},
      {kPdlKindPCL, "SaveToMailBox", true}, {kPdlKindPCL, "SecurePrint", true}, {kPdlKindPCL, "FAX", true},
  };
  for (const Case& c : cases) {
    // The job type stays in the fixture, so it is set for each row before the writers run.
    SetJobType(c.jobType);
    EXPECT_EQ(RunAll(c.pdl, &counts), c.written ? all : "") << c.pdl << " " << c.jobType;
  }
}

}  // namespace
}  // namespace Kppf
