#include "framework/jobheader/job_fax_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/testing/test_system.h"
#include "framework/jobheader/job_info_table.h"
#include "framework/testing/job_writer_model_fixture.h"

namespace Kppf {
namespace {

using testing::Describe;
using testing::JobSetting;
using testing::JobWriterModelTest;
using testing::LineEnd;

std::string Attr(const std::string& code, const std::string& value) {
  return "@PJL SET JOBATTR=\"@" + code + "=" + value + "\"\n";
}

class FaxWriterTest : public JobWriterModelTest {
 protected:
  // A fax job over `settings`, written for a PCL job.
  std::string Fax(const std::vector<JobSetting>& settings, const std::vector<JobSetting>& globals = {}) {
    Start(settings, globals);
    SetJobType("Fax");
    return Run<CJobAttrWriter_FARE>(kPdlKindPCL);
  }
};

TEST_F(FaxWriterTest, ResolutionSetLineThenQualityAttribute) {
  struct Case {
    const char* option;
    const char* expected;
  } cases[] = {
      {"Standard", "@PJL SET RESOLUTION=200\n@PJL SET JOBATTR=\"@FARE=NORMAL\"\n"},
      {"Fine", "@PJL SET RESOLUTION=200\n@PJL SET JOBATTR=\"@FARE=FINE\"\n"},
      {"Superfine400dpi", "@PJL SET RESOLUTION=400\n@PJL SET JOBATTR=\"@FARE=SUPERFINE\"\n"},
      {"Superfine600dpi", "@PJL SET RESOLUTION=600\n@PJL SET JOBATTR=\"@FARE=ULTRAFINE\"\n"},
      {"fine", ""},
      {"Superfine", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Fax({{"FaxResolution", c.option}}), c.expected) << c.option;
}

TEST_F(FaxWriterTest, ReportMarkerAndCoverSheet) {
  struct Case {
    const char* feature;
    const char* option;
    const char* expected;
  } cases[] = {
      {"FaxPrintReport", "Always", "@PJL SET JOBATTR=\"@TRRE=ON\"\n"},
      {"FaxPrintReport", "OnError", "@PJL SET JOBATTR=\"@TRRE=ONERROR\"\n"},
      {"FaxPrintReport", "NoReport", "@PJL SET JOBATTR=\"@TRRE=OFF\"\n"},
      {"FaxPrintReport", "Never", ""},
      {"FaxSendMarker", "On", "@PJL SET JOBATTR=\"@TXHE=ON\"\n"},
      {"FaxSendMarker", "Off", "@PJL SET JOBATTR=\"@TXHE=OFF\"\n"},
      {"FaxSendMarker", "ON", ""},
      {"FaxCoverPage", "None", "@PJL SET JOBATTR=\"@FCSS=OFF\"\n"},
      {"FaxCoverPage", "Attach", "@PJL SET JOBATTR=\"@FCSS=ON\"\n"},
      {"FaxCoverPage", "UsePrinterSettings", "@PJL SET JOBATTR=\"@FCSS=DEVICE\"\n"},
      {"FaxCoverPage", "Always", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Fax({{c.feature, c.option}}), c.expected) << c.feature << "=" << c.option;
}

TEST_F(FaxWriterTest, AllLinesInOrder) {
  EXPECT_EQ(Fax({{"SenderName", "Ann Lee"},
                 {"Sender", "EnterSenderName"},
                 {"FaxCoverPage", "Attach"},
                 {"FaxSendMarker", "Off"},
                 {"FaxPrintReport", "OnError"},
                 {"FaxResolution", "Superfine400dpi"}}),
            "@PJL SET RESOLUTION=400\n" + Attr("FARE", "SUPERFINE") + Attr("TRRE", "ONERROR") + Attr("TXHE", "OFF") +
                Attr("FCSS", "ON") + Attr("FCSH", "DRIVER") + Attr("FCHN", "Ann Lee"));
  // An unreadable feature leaves out its own lines only.
  EXPECT_EQ(Fax({{"FaxResolution", "Fine"}, {"FaxSendMarker", "On"}, {"Sender", "UsePrinterSettings"}}),
            "@PJL SET RESOLUTION=200\n" + Attr("FARE", "FINE") + Attr("TXHE", "ON") + Attr("FCSH", "DEVICE"));
}

TEST_F(FaxWriterTest, SenderLines) {
  struct Case {
    std::vector<JobSetting> settings;
    std::string expected;
  } cases[] = {
      // No cover sheet: no sender either.
      {{{"FaxCoverPage", "None"}, {"Sender", "EnterSenderName"}, {"SenderName", "Ann"}}, Attr("FCSS", "OFF")},
      {{{"FaxCoverPage", "None"}, {"Sender", "UsePrinterSettings"}}, Attr("FCSS", "OFF")},
      // An unreadable cover page does not stop the sender.
      {{{"Sender", "EnterSenderName"}, {"SenderName", "Ann"}}, Attr("FCSH", "DRIVER") + Attr("FCHN", "Ann")},
      // A cover page value without a line still lets the sender through.
      {{{"FaxCoverPage", "none"}, {"Sender", "UsePrinterSettings"}}, Attr("FCSH", "DEVICE")},
      // No sender name feature: the source line only.
      {{{"FaxCoverPage", "Attach"}, {"Sender", "EnterSenderName"}}, Attr("FCSS", "ON") + Attr("FCSH", "DRIVER")},
      // An empty name is written.
      {{{"FaxCoverPage", "UsePrinterSettings"}, {"Sender", "EnterSenderName"}, {"SenderName", ""}},
       Attr("FCSS", "DEVICE") + Attr("FCSH", "DRIVER") + Attr("FCHN", "")},
      {{{"FaxCoverPage", "Attach"}, {"Sender", "UsePrinterSettings"}, {"SenderName", "Ann"}},
       Attr("FCSS", "ON") + Attr("FCSH", "DEVICE")},
      {{{"FaxCoverPage", "Attach"}, {"Sender", "Nobody"}, {"SenderName", "Ann"}}, Attr("FCSS", "ON")},
      {{{"FaxCoverPage", "Attach"}, {"SenderName", "Ann"}}, Attr("FCSS", "ON")},
      // The name is a header value like any other: quotes and control characters go.
      {{{"Sender", "EnterSenderName"}, {"SenderName", "A \"B\"\tC"}}, Attr("FCSH", "DRIVER") + Attr("FCHN", "A BC")},
  };
  for (const Case& c : cases) EXPECT_EQ(Fax(c.settings), c.expected) << Describe(c.settings);
}

TEST_F(FaxWriterTest, SenderNameReachesTheDeviceInTheLineEncoding) {
  const std::vector<JobSetting> settings = {{"Sender", "EnterSenderName"}, {"SenderName", "M\xC3\xBCller"}};
  // ANSI (code page 1252 of the stand-in system) and UTF-8 devices.
  EXPECT_EQ(Fax(settings), Attr("FCSH", "DRIVER") + Attr("FCHN", "M\xFCller"));
  EXPECT_EQ(Fax(settings, {{"*CapSupport_UTF8:", "True"}}),
            Attr("FCSH", "DRIVER") + Attr("FCHN", "M\xC3\xBCller"));
}

TEST_F(FaxWriterTest, OnlyFaxJobsGetLines) {
  const std::vector<JobSetting> settings = {{"FaxResolution", "Fine"}, {"FaxCoverPage", "Attach"},
                                            {"Sender", "UsePrinterSettings"}};
  for (const char* type : {"NormalPrint", "SecurePrint", "Form", "SaveToMailBox", "fax", ""}) {
    Start(settings);
    SetJobType(type);
    ASSERT_TRUE(Table().SetString(kJobInfoFaxData, "@PJL SET FAXNUMBER=\"1\"\n"));
    for (int32_t pdl : testing::kAllPdlKinds) EXPECT_EQ(Run<CJobAttrWriter_FARE>(pdl), "") << type << " " << pdl;
  }
  // The writer does not look at the PDL kind.
  Start(settings);
  SetJobType("Fax");
  for (int32_t pdl : testing::kAllPdlKinds) {
    const std::string end = LineEnd(pdl);
    EXPECT_EQ(Run<CJobAttrWriter_FARE>(pdl), "@PJL SET RESOLUTION=200" + end + "@PJL SET JOBATTR=\"@FARE=FINE\"" + end +
                                                 "@PJL SET JOBATTR=\"@FCSS=ON\"" + end +
                                                 "@PJL SET JOBATTR=\"@FCSH=DEVICE\"" + end)
        << pdl;
  }
}

TEST_F(FaxWriterTest, FaxTextLinesTakeTheHeaderLineEnd) {
  struct Case {
    const char* text;
    const char* lines;  // with '|' for the line end
  } cases[] = {
      {"@PJL SET FAXNUMBER=\"0123\"\n@PJL SET FAXNAME=\"Q3 report\"\n",
       "@PJL SET FAXNUMBER=\"0123\"|@PJL SET FAXNAME=\"Q3 report\"|"},
      // The tail after the last LF is dropped; a text without LF adds nothing.
      {"A=1\nB=2\nC=3", "A=1|B=2|"},
      {"no line end at all", ""},
      {"", ""},
      // Empty lines stay lines.
      {"\n\nA\n", "||A|"},
      // A CR before the LF (or anywhere) is not carried into the header.
      {"A=1\r\nB=2\r\n", "A=1|B=2|"},
  };
  for (const Case& c : cases) {
    for (int32_t pdl : testing::kAllPdlKinds) {
      Start({});
      SetJobType("Fax");
      if (*c.text) {
        ASSERT_TRUE(Table().SetString(kJobInfoFaxData, c.text));
      }
      std::string expected;
      for (const char* p = c.lines; *p; ++p) expected += *p == '|' ? LineEnd(pdl) : std::string(1, *p);
      EXPECT_EQ(Run<CJobAttrWriter_FARE>(pdl), expected) << c.text << " " << pdl;
    }
  }
}

TEST_F(FaxWriterTest, FaxTextIsNotConvertedButCannotStartCommands) {
  // Bytes of the ANSI code page stay as they are, even on a UTF-8 device.
  Start({}, {{"*CapSupport_UTF8:", "True"}});
  SetJobType("Fax");
  ASSERT_TRUE(Table().SetString(kJobInfoFaxData, "@PJL SET FAXNAME=\"M\xFCller\"\n"));
  EXPECT_EQ(Run<CJobAttrWriter_FARE>(kPdlKindPS), "@PJL SET FAXNAME=\"M\xFCller\"\r\n");

  // A universal exit sequence or a lone CR cannot break out of a line.
  Start({});
  SetJobType("Fax");
  ASSERT_TRUE(Table().SetString(kJobInfoFaxData, "A=1\r@PJL SET HOLD=OFF\n\x1B%-12345X@PJL ENTER LANGUAGE=PCLXL\n"));
  const std::string out = Run<CJobAttrWriter_FARE>(kPdlKindPS);
  EXPECT_EQ(out, "A=1@PJL SET HOLD=OFF\r\n%-12345X@PJL ENTER LANGUAGE=PCLXL\r\n");
  EXPECT_EQ(out.find('\x1B'), std::string::npos);
}

TEST_F(FaxWriterTest, LargestFaxText) {
  // The entry's limit of empty lines: under CR LF the output is twice the text.
  const std::string text(25711, '\n');
  Start({});
  SetJobType("Fax");
  ASSERT_TRUE(Table().SetString(kJobInfoFaxData, text.c_str()));
  const std::string out = Run<CJobAttrWriter_FARE>(kPdlKindPS);
  EXPECT_EQ(out.size(), 2 * text.size());
  EXPECT_EQ(out.find_first_not_of("\r\n"), std::string::npos);
  EXPECT_EQ(Run<CJobAttrWriter_FARE>(kPdlKindPCL), text);
  // One byte more does not fit the entry.
  EXPECT_FALSE(Table().SetString(kJobInfoFaxData, (text + "\n").c_str()));
}

}  // namespace
}  // namespace Kppf
