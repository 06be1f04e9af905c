// Text of the device model in the lines of the writers that carry it. The
// model holds UTF-8; a line carries the text once, in the line's encoding:
// UTF-8 when the device says "*CapSupport_UTF8:" "True", else the process's
// ANSI code page with "?" for what that page cannot carry. Text of the
// job-information table is ANSI and stays so.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/jobheader/job_account_writers.h"
#include "framework/jobheader/job_client_id_writer.h"
#include "framework/jobheader/job_fax_writer.h"
#include "framework/jobheader/job_hold_writers.h"
#include "framework/jobheader/job_info_table.h"
#include "framework/jobheader/job_name_writers.h"
#include "framework/testing/cst_fixture.h"

namespace Kppf {
namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

// One text and the bytes that carry it.
struct Text {
  const char* what;
  const char* utf8;    // as the model holds it, and as a UTF-8 line carries it
  const char* cp1252;  // as a line in code page 1252 carries it
  const char* cp932;   // as a line in code page 932 carries it
};

const Text kTexts[] = {
    {"Café", "Caf\xC3\xA9", "Caf\xE9", "Caf?"},
    {"Jörg", "J\xC3\xB6rg", "J\xF6rg", "J?rg"},
    {"印刷", "\xE5\x8D\xB0\xE5\x88\xB7", "??", "\x88\xF3\x8D\xFC"},
    {"ASCII", "Plain", "Plain", "Plain"},
};

const char* AnsiForm(const Text& text, UINT codePage) { return codePage == 932 ? text.cp932 : text.cp1252; }

template <class W>
std::string RunWriter(CDeviceModelMgr* model, CJobInfoTable* table) {
  W writer(model, table);
  std::string out;
  writer.RunWithLineEnd(out, kPdlKindPCL);
  return out;
}

// A writer that puts the text of one feature into its lines.
struct TextWriter {
  const char* what;
  const char* jobType;
  const char* textFeature;  // holds the text
  Settings features;        // the other settings the writer needs
  Settings globals;
  const char* maxLengthItem;  // "PJLInfo" option with a "*MaxLength:" of 32, or null
  bool fillTable;             // the job-information table is filled from the model first
  std::string (*run)(CDeviceModelMgr*, CJobInfoTable*);
  const char* before;  // the bytes of the lines around the text
  const char* after;
  // The name must also pass the owner-name rule, which measures it in the
  // ANSI code page: a name that page cannot carry becomes "UnknownUser".
  bool ansiRule;
};

const Settings kEnteredOwner = {{"AccountingSystem", "Standard"},
                                {"AccountMode", "User"},
                                {"SpecifyJobOwnerName_User", "EnterName"},
                                {"AccountIDSelection", "UserID"}};

const TextWriter kWriters[] = {
    {"JCID from JobID", "NormalPrint", "JobID", {}, {}, nullptr, false, &RunWriter<CJobAttrWriter_JCID>,
     "@PJL SET JOBATTR=\"@JCID=", "\"\n", false},
    {"JOAU entered name", "NormalPrint", "JobOwnerName_User", kEnteredOwner, {}, nullptr, false,
     &RunWriter<CJobAttrWriter_JOAU>, "@PJL SET JOBATTR=\"@JOAU=@", "\"\n", false},
    {"JOAU entered name through the account record", "NormalPrint", "JobOwnerName_User", kEnteredOwner,
     {{"*CapSupport_VQJ:", "True"}}, "JOAU", true, &RunWriter<CJobAttrWriter_JOAU>, "@PJL SET JOBATTR=\"@JOAU=",
     "\"\n", true},
    {"BOXNUMBER", "SaveToMailBox", "MailboxNumber", {}, {}, nullptr, false, &RunWriter<CJobAttrWriter_HOLD>,
     "@PJL SET HOLD=BOXSTORE\n@PJL SET BOXNUMBER=", "\n", false},
    {"FCHN", "Fax", "SenderName", {{"Sender", "EnterSenderName"}}, {}, nullptr, false,
     &RunWriter<CJobAttrWriter_FARE>, "@PJL SET JOBATTR=\"@FCSH=DRIVER\"\n@PJL SET JOBATTR=\"@FCHN=", "\"\n",
     false},
    {"JOBNAME typed", "SecurePrint", "RetrieveDocName", {{"RetrieveDocType", "Manual"}}, {}, "JOBNAME", false,
     &RunWriter<CJobAttrWriter_JOBNAME>, "@PJL SET JOBNAME=\"", "\"\n", false},
};

class ModelTextTest : public testing::CstModelTest {
 protected:
  void TearDown() override {
    table_.reset();
    CstModelTest::TearDown();
  }

  // A model with the writer's settings and, when `utf8`, the UTF-8
  // capability. (Each start makes a printer of its own, and the fixture
  // names only a few dozen: the texts and code pages change over one model.)
  void StartModel(const TextWriter& writer, bool utf8) {
    table_.reset();
    testing::DescriptionBuilder d;
    if (utf8) d.Global("*CapSupport_UTF8:", "True");
    for (const auto& [key, value] : writer.globals) d.Global(key, value);
    for (const auto& [feature, option] : writer.features) d.Feature(feature, {}, option);
    d.Feature(writer.textFeature, {}, "-");
    if (writer.maxLengthItem) {
      d.Feature("PJLInfo", {}).Child("*Option:", writer.maxLengthItem).With("*MaxLength:", "32");
    }
    Start(d);
  }

  // `text` in the writer's text feature, and a fresh job-information table
  // of the writer's job type over the model.
  void PutText(const TextWriter& writer, const Text& text) {
    SetCurrent(writer.textFeature, text.utf8);
    // The model holds the text as UTF-8.
    ASSERT_EQ(Current(writer.textFeature), text.utf8);
    NewTable(writer);
  }

  void NewTable(const TextWriter& writer) {
    table_ = std::make_unique<CJobInfoTable>();
    table_->SetModel(manager_.get());
    ASSERT_TRUE(table_->SetString(kJobInfoJobType, writer.jobType));
    if (writer.fillTable) {
      ASSERT_TRUE(table_->Fill(nullptr));
    }
  }

  std::string Run(const TextWriter& writer) { return writer.run(manager_.get(), table_.get()); }

  std::unique_ptr<CJobInfoTable> table_;
};

TEST_F(ModelTextTest, ModelTextReachesTheLineOnceInItsEncoding) {
  for (const TextWriter& writer : kWriters) {
    for (const bool utf8 : {false, true}) {
      StartModel(writer, utf8);
      ASSERT_FALSE(HasFatalFailure());
      for (const UINT codePage : {1252u, 932u}) {
        sys_->setAnsiCodePage(codePage);
        for (const Text& text : kTexts) {
          SCOPED_TRACE(std::string(writer.what) + ", " + text.what + ", code page " + std::to_string(codePage) +
                       (utf8 ? ", UTF-8" : ", no UTF-8"));
          PutText(writer, text);
          ASSERT_FALSE(HasFatalFailure());
          const std::string ansi = AnsiForm(text, codePage);
          std::string carried = utf8 ? text.utf8 : ansi;
          if (writer.ansiRule && ansi.find('?') != std::string::npos) carried = "UnknownUser";
          EXPECT_EQ(Run(writer), writer.before + carried + writer.after);
        }
      }
    }
  }
}

// The lines named by the fault: the identifier "Café" and the entered owner
// "Jörg" in code page 1252, written once.
TEST_F(ModelTextTest, IdentifierAndEnteredOwnerAreNotConvertedTwice) {
  sys_->setAnsiCodePage(1252);
  struct Case {
    const TextWriter& writer;
    const Text& text;
    bool utf8;
    const char* expected;
  } cases[] = {
      {kWriters[0], kTexts[0], true, "@PJL SET JOBATTR=\"@JCID=Caf\xC3\xA9\"\n"},
      {kWriters[0], kTexts[0], false, "@PJL SET JOBATTR=\"@JCID=Caf\xE9\"\n"},
      {kWriters[1], kTexts[1], true, "@PJL SET JOBATTR=\"@JOAU=@J\xC3\xB6rg\"\n"},
      {kWriters[1], kTexts[1], false, "@PJL SET JOBATTR=\"@JOAU=@J\xF6rg\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.writer.what) + (c.utf8 ? ", UTF-8" : ", no UTF-8"));
    StartModel(c.writer, c.utf8);
    ASSERT_FALSE(HasFatalFailure());
    PutText(c.writer, c.text);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Run(c.writer), c.expected);
  }
}

// Job-information entries hold ANSI text: the document monitor's job id and
// the login user and host keep their bytes without the UTF-8 capability and
// are converted from the ANSI page with it.
TEST_F(ModelTextTest, AnsiEntriesStayAnsi) {
  struct Case {
    UINT codePage;
    const char* ansi;  // the entry's bytes in that page
    const char* utf8;
  } cases[] = {
      {1252, "J\xF6rg", "J\xC3\xB6rg"},
      {932, "\x88\xF3\x8D\xFC", "\xE5\x8D\xB0\xE5\x88\xB7"},
      {1252, "pc-7", "pc-7"},
  };
  const TextWriter monitor = {"JCID from the document monitor",
                              "NormalPrint",
                              "JobID",
                              {{"UseDocumentMonitor", "On"}},
                              {{"*CapSupport_JOBLENS:", "True"}},
                              nullptr,
                              false,
                              &RunWriter<CJobAttrWriter_JCID>,
                              "@PJL SET JOBATTR=\"@JCID=",
                              "\"\n",
                              false};
  TextWriter login = kWriters[1];
  login.what = "JOAU login name";
  login.features = {
      {"AccountingSystem", "Standard"}, {"AccountMode", "User"}, {"SpecifyJobOwnerName_User", "LoginName"}};
  login.before = "@PJL SET JOBATTR=\"@JOAU=@";
  for (const TextWriter* writer : {&monitor, static_cast<const TextWriter*>(&login)}) {
    for (const bool utf8 : {false, true}) {
      StartModel(*writer, utf8);
      ASSERT_FALSE(HasFatalFailure());
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(writer->what) + ", " + c.utf8 + ", code page " + std::to_string(c.codePage) +
                     (utf8 ? ", UTF-8" : ", no UTF-8"));
        sys_->setAnsiCodePage(c.codePage);
        PutText(*writer, kTexts[3]);
        ASSERT_FALSE(HasFatalFailure());
        const std::string carried = utf8 ? c.utf8 : c.ansi;
        std::string expected = writer->before + carried;
        if (writer == &monitor) {
          ASSERT_TRUE(table_->SetString(kJobInfoDocMonitorJobId, c.ansi));
        } else {
          ASSERT_TRUE(table_->SetString(kJobInfoUserName, c.ansi));
          ASSERT_TRUE(table_->SetString(kJobInfoHostName, c.ansi));
          expected += "\\" + carried;
        }
        EXPECT_EQ(Run(*writer), expected + writer->after);
      }
    }
  }
}

}  // namespace
}  // namespace Kppf
