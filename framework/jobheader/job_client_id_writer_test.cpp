/*
 * Checks which source the JCID writer takes its text from, and that PDL kind and job type do not
 * change the choice. The fixture's Start sets up a scripted model, the table holds entry 10, and
 * Run gives back what the writer produced. A recording subclass then shows the order of the
 * virtual steps, which the output alone cannot tell.
 */
#include "framework/jobheader/job_client_id_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/platform/text_conv.h"
#include "framework/testing/job_writer_model_fixture.h"

namespace Kppf {
namespace {

using testing::Describe;
using testing::JobSetting;
using testing::JobWriterModelTest;
using testing::kAllPdlKinds;
using testing::LineEnd;

class JcidTest : public JobWriterModelTest {};

const JobSetting kJobLens = {"*CapSupport_JOBLENS:", "True"};

TEST_F(JcidTest, DocumentMonitorIdOrJobIdSetting) {
  struct Case {
    std::vector<JobSetting> globals;
    std::vector<JobSetting> features;
    const char* entry10;  // null: never set
    const char* jcid;     // null: no line
  } cases[] = {
      // Monitor in use: entry 10, whatever JobID says.
      {{kJobLens}, {{"UseDocumentMonitor", "On"}, {"JobID", "4711"}}, "DM-0042", "DM-0042"},
      {{kJobLens}, {{"UseDocumentMonitor", "Auto"}, {"JobID", "4711"}}, "DM-0042", "DM-0042"},
      // Monitor in use but no id from it: the setting.
      {{kJobLens}, {{"UseDocumentMonitor", "On"}, {"JobID", "4711"}}, "", "4711"},
      {{kJobLens}, {{"UseDocumentMonitor", "On"}, {"JobID", "4711"}}, nullptr, "4711"},
      // Monitor off, unreadable, or the capability missing or not exactly True.
      {{kJobLens}, {{"UseDocumentMonitor", "Off"}, {"JobID", "4711"}}, "DM-0042", "4711"},
      {{kJobLens}, {{"JobID", "4711"}}, "DM-0042", "4711"},
      {{}, {{"UseDocumentMonitor", "On"}, {"JobID", "4711"}}, "DM-0042", "4711"},
      {{{"*CapSupport_JOBLENS:", "true"}}, {{"UseDocumentMonitor", "On"}, {"JobID", "4711"}}, "DM-0042", "4711"},
      // No id anywhere: no line at all.
      {{kJobLens}, {{"UseDocumentMonitor", "Off"}, {"JobID", ""}}, "DM-0042", nullptr},
      {{}, {{"UseDocumentMonitor", "On"}}, "DM-0042", nullptr},
      {{kJobLens}, {{"UseDocumentMonitor", "On"}}, "", nullptr},
  };
  for (const Case& c : cases) {
    // Start takes the features first and the globals second, the reverse of the order in Case.
    Start(c.features, c.globals);
    if (c.entry10) {
      // An empty entry is still set, so "" and null test two different states that both lead to
      // the setting.
      ASSERT_TRUE(Table().SetString(kJobInfoDocMonitorJobId, c.entry10));
    }
    EXPECT_EQ(Run<CJobAttrWriter_JCID>(kPdlKindPCL),
              c.jcid ? "@PJL SET JOBATTR=\"@JCID=" + std::string(c.jcid) + "\"\n" : "")
        << Describe(c.globals) << Describe(c.features) << (c.entry10 ? c.entry10 : "<unset>");
  }
}

TEST_F(JcidTest, WrittenForEveryPdlKindAndJobType) {
  for (const char* type : {"NormalPrint", "Fax", "Form", "SecurePrint"}) {
    Start({{"JobID", "77"}});
    SetJobType(type);
    for (int32_t pdl : kAllPdlKinds) {
      // The text is the same for each kind; only the line end comes from the kind.
      EXPECT_EQ(Run<CJobAttrWriter_JCID>(pdl), "@PJL SET JOBATTR=\"@JCID=77\"" + LineEnd(pdl)) << type << pdl;
    }
  }
}

// A derived writer sees the steps through the added operations.
class RecordingJcid : public CJobAttrWriter_JCID {
 public:
  using CJobAttrWriter_JCID::CJobAttrWriter_JCID;
  bool WriteFromDocumentMonitor(std::string& out) override {
    steps += "monitor ";
    // The qualified call runs the base step without dispatching back here. Inside it WriteJcid is
    // still a virtual call, so the override below logs it too.
    return CJobAttrWriter_JCID::WriteFromDocumentMonitor(out);
  }
  bool WriteFromJobIdSetting(std::string& out) override {
    steps += "setting ";
    return CJobAttrWriter_JCID::WriteFromJobIdSetting(out);
  }
  void WriteJcid(std::string& out, std::u16string_view text) override {
    // Logged as UTF-8 so that the steps can be compared with plain literals.
    steps += "jcid(" + WideToUtf8(std::u16string(text)) + ") ";
    CJobAttrWriter_JCID::WriteJcid(out, text);
  }
  std::string steps;
};

TEST_F(JcidTest, SettingAskedOnlyWhenMonitorDidNotWrite) {
  Start({{"UseDocumentMonitor", "On"}, {"JobID", "9"}}, {kJobLens});
  ASSERT_TRUE(Table().SetString(kJobInfoDocMonitorJobId, "M1"));
  {
    RecordingJcid writer(manager_.get(), &Table());
    std::string out;
    writer.RunWithLineEnd(out, kPdlKindPCL);
    // No "setting " step, although "JobID" holds 9: the true from the monitor step ends Write.
    EXPECT_EQ(writer.steps, "monitor jcid(M1) ");
  }
  Start({{"UseDocumentMonitor", "Off"}, {"JobID", "9"}}, {kJobLens});
  RecordingJcid writer(manager_.get(), &Table());
  std::string out;
  writer.RunWithLineEnd(out, kPdlKindPCL);
  // The monitor step is logged before it looks at "Off", so it appears here though it writes
  // nothing.
  EXPECT_EQ(writer.steps, "monitor setting jcid(9) ");
  EXPECT_EQ(out, "@PJL SET JOBATTR=\"@JCID=9\"\n");
}

}  // namespace
}  // namespace Kppf
