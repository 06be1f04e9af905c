/*
 * Checks the text each output writer adds to the job header, first writer by writer and then
 * through the header generator. A test calls Start with printer settings and global capabilities,
 * fills table entries where the writer needs them, runs the writer for one or more PDL kinds and
 * compares the whole output. ApplicabilityTest covers the kinds and job types, so the other tests
 * can keep to the values. The header tests at the end check the order of the lines for PCL and
 * PostScript and that a document name cannot add lines of its own. One last test runs the writers
 * with neither model nor table.
 */
#include "framework/jobheader/job_output_writers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "compat/timeapi.h"
#include "framework/jobheader/job_client_id_writer.h"
#include "framework/jobheader/job_header_generator.h"
#include "framework/jobheader/job_punch_writers.h"
#include "framework/jobheader/job_toner_save_writer.h"
#include "framework/testing/job_writer_model_fixture.h"

namespace Kppf {
namespace {

using testing::Describe;
using testing::JobSetting;
using testing::JobWriterModelTest;
using testing::kAllPdlKinds;
using testing::LineEnd;

// The line end depends on the PDL kind, so the kind passed here must be the one the writer runs
// with.
std::string Attr(const std::string& code, const std::string& value, int32_t pdl = kPdlKindPCL) {
  return "@PJL SET JOBATTR=\"@" + code + "=" + value + "\"" + LineEnd(pdl);
}
std::string Set(const std::string& name, const std::string& value, int32_t pdl = kPdlKindPCL) {
  return "@PJL SET " + name + "=" + value + LineEnd(pdl);
}

class OutputWritersTest : public JobWriterModelTest {};

// ------------------------------------------------------------------ OUTBIN

TEST_F(OutputWritersTest, OutbinWritesListedBinsWithPageOrder) {
  // BackToFront stays set while the 17 bins other than SIDETRAY are tried, so each pass also shows
  // that the page order does not turn PODR to INVERSE for them.
  Start({{"PJLOutputBin", "MAINTRAY"}, {"PageOrder", "BackToFront"}});
  for (const char* bin : {"MAINTRAY", "MAINTRAY2", "MAINTRAY3", "FOLDERTRAY", "BOOKLETTRAY", "OUTBIN1", "OUTBIN2",
                          "OUTBIN3", "OUTBIN4", "OUTBIN5", "OUTBIN6", "OUTBIN7", "OUTBIN8", "OUTBIN9", "OUTBIN10",
                          "OUTBIN101", "OUTBIN104"}) {
    SetCurrent("PJLOutputBin", bin);
    EXPECT_EQ(Run<CJobAttrWriter_OUTBIN>(kPdlKindPCL), Set("OUTBIN", bin) + Attr("PODR", "NORMAL")) << bin;
  }
  struct Case {
    std::vector<JobSetting> settings;
    std::string expected;
  } cases[] = {
      {{{"PJLOutputBin", "SIDETRAY"}, {"PageOrder", "BackToFront"}}, Set("OUTBIN", "SIDETRAY") + Attr("PODR", "INVERSE")},
      {{{"PJLOutputBin", "SIDETRAY"}, {"PageOrder", "FrontToBack"}}, Set("OUTBIN", "SIDETRAY") + Attr("PODR", "NORMAL")},
      {{{"PJLOutputBin", "SIDETRAY"}}, Set("OUTBIN", "SIDETRAY") + Attr("PODR", "NORMAL")},
      {{{"PJLOutputBin", "MAINTRAY"}, {"PageOrder", "BackToFront"}}, Set("OUTBIN", "MAINTRAY") + Attr("PODR", "NORMAL")},
      {{{"PJLOutputBin", "OUTBIN11"}, {"PageOrder", "BackToFront"}}, ""},
      {{{"PJLOutputBin", "OUTBIN102"}}, ""},
      {{{"PJLOutputBin", "sidetray"}}, ""},
      {{{"PageOrder", "BackToFront"}}, ""},
  };
  for (const Case& c : cases) {
    // Each case starts afresh, so a page order from one case cannot serve a later case that leaves
    // it out.
    Start(c.settings);
    EXPECT_EQ(Run<CJobAttrWriter_OUTBIN>(kPdlKindPCL), c.expected) << Describe(c.settings);
  }
}

// Each writer runs for its PDL kinds and job types only: every other
// combination writes nothing, every listed one writes its line.
class ApplicabilityTest : public JobWriterModelTest {
 protected:
  // Runs one writer over six job types and the PDL kinds and tests only whether it writes
  // something. The settings passed in must be enough for a line to appear; otherwise the
  // combinations that apply would fail.
  template <class W>
  void Check(const std::vector<JobSetting>& settings, const std::vector<JobSetting>& globals,
             const std::vector<int32_t>& pdlKinds, const std::vector<const char*>& leftOut) {
    Start(settings, globals);
    for (const char* type : {"NormalPrint", "SecurePrint", "SamplePrint", "Fax", "Form", "PublicMailBox"}) {
      SetJobType(type);
      for (int32_t pdl : kAllPdlKinds) {
        bool applies = false;
        // The kind has to be in the list for the case to apply at all; the next loop then takes it
        // back for a job type that is left out.
        for (int32_t k : pdlKinds) applies = applies || k == pdl;
        // The std::string makes this a comparison of text; two char pointers would be compared by
        // address.
        for (const char* t : leftOut) applies = applies && std::string(t) != type;
        EXPECT_EQ(!Run<W>(pdl).empty(), applies) << Describe(settings) << type << " pdl " << pdl;
      }
    }
  }
};

// Each call gives the smallest setting that produces a line. DATE needs none because it reads only
// the clock, and NLPP none because it falls back to "1". JCRQ, DNAME and HostAddress depend on
// table entries and are run over the PDL kinds in their own tests.
TEST_F(ApplicabilityTest, PdlKindsAndJobTypesOfEachWriter) {
  const std::vector<int32_t> pclXl = {kPdlKindPCL, kPdlKindQWL, kPdlKindTRNL};
  const std::vector<int32_t> all = {kPdlKindPS, kPdlKindPCL, kPdlKindQWL, kPdlKindTRNL};
  const std::vector<int32_t> pclTrnl = {kPdlKindPCL, kPdlKindTRNL};
  Check<CJobAttrWriter_OUTBIN>({{"PJLOutputBin", "MAINTRAY"}}, {}, pclXl, {"Fax", "Form"});
  // Only Form is left out here: a fax job still gets its copies.
  Check<CJobAttrWriter_COPIES>({{"Copies", "2"}, {"PJLCollate", "Off"}}, {}, pclXl, {"Form"});
  Check<CJobAttrWriter_BANR>({{"BannerSheet", "Printer"}}, {{"*CapSupport_BANNERPRINT:", "True"}}, all,
                             {"Fax", "Form"});
  Check<CJobAttrWriter_TABS>({{"TabMarginShift", "NoShift"}}, {}, all, {"Fax", "Form"});
  Check<CJobAttrWriter_IEXT>({{"Margins", "Standard"}}, {}, pclXl, {"Form"});
  Check<CJobAttrWriter_TRCH>({{"InputBin", "Tray1"}}, {}, pclXl, {"Fax", "Form"});
  Check<CJobAttrWriter_DATE>({}, {}, pclTrnl, {});
  Check<CJobAttrWriter_STRINGCODESET>({}, {{"*CapSupport_UTF8:", "True"}}, all, {});
  Check<CJobAttrWriter_NLPP>({}, {}, all, {});
}

// ------------------------------------------------------------------ COPIES

TEST_F(OutputWritersTest, CopiesAndCollation) {
  struct Case {
    std::vector<JobSetting> settings;
    std::string expected;
  } cases[] = {
      {{{"Copies", "5"}, {"PJLCollate", "Off"}, {"DeviceCollate", "True"}}, Set("COPIES", "5") + Set("QTY", "1")},
      // PJLCollate Off needs no DeviceCollate.
      {{{"Copies", "5"}, {"PJLCollate", "Off"}}, Set("COPIES", "5") + Set("QTY", "1")},
      {{{"Copies", "5"}, {"PJLCollate", "On"}, {"DeviceCollate", "True"}}, Set("COPIES", "1") + Set("QTY", "5")},
      {{{"Copies", "5"}, {"PJLCollate", "On"}, {"ElectronicSort", "On"}, {"DeviceCollate", "True"}},
       Set("COPIES", "1") + Set("QTY", "5")},
      {{{"Copies", "5"}, {"PJLCollate", "On"}, {"ElectronicSort", "Off"}, {"DeviceCollate", "True"}},
       Set("COPIES", "1") + Set("QTY", "1")},
      {{{"Copies", "5"}, {"PJLCollate", "On"}, {"DeviceCollate", "False"}}, Set("COPIES", "1") + Set("QTY", "1")},
      // Any collate value other than Off takes the device-collation branch.
      {{{"Copies", "5"}, {"PJLCollate", "off"}, {"DeviceCollate", "True"}}, Set("COPIES", "1") + Set("QTY", "5")},
      {{{"Copies", "5"}, {"PJLCollate", "On"}}, ""},
      {{{"Copies", "5"}, {"PJLCollate", "On"}, {"ElectronicSort", "On"}}, ""},
      {{{"Copies", "5"}, {"DeviceCollate", "True"}}, ""},
      {{{"PJLCollate", "Off"}, {"DeviceCollate", "True"}}, ""},
  };
  for (const Case& c : cases) {
    Start(c.settings);
    EXPECT_EQ(Run<CJobAttrWriter_COPIES>(kPdlKindPCL), c.expected) << Describe(c.settings);
  }
}

// -------------------------------------------------------------------- BANR

TEST_F(OutputWritersTest, BannerSheetByJobType) {
  const JobSetting banner = {"*CapSupport_BANNERPRINT:", "True"};
  struct Case {
    std::vector<JobSetting> globals;
    const char* jobType;
    const char* sheet;  // null: no BannerSheet feature
    const char* value;  // null: no line
  } cases[] = {
      // Held and stored jobs never get a banner, whatever the setting.
      {{banner}, "SecurePrint", "Printer", "OFF"},
      {{banner}, "DelayedPrint", "StartPage", "OFF"},
      {{banner}, "SaveToMailBox", nullptr, "OFF"},
      {{banner}, "PrivateMailBox", "Printer", "OFF"},
      {{banner}, "PublicMailBox", "Printer", "OFF"},
      {{banner}, "SamplePrint", "Printer", "DEVICE"},
      {{banner}, "NormalPrint", "StartPage", "START"},
      {{banner}, "NormalPrint", "None", "OFF"},
      {{banner}, "NormalPrint", "Always", nullptr},
      {{banner}, "NormalPrint", nullptr, nullptr},
      {{banner}, "Fax", "Printer", nullptr},
      {{banner}, "Form", "Printer", nullptr},
      {{}, "SecurePrint", "Printer", nullptr},
      {{{"*CapSupport_BANNERPRINT:", "False"}}, "NormalPrint", "Printer", nullptr},
  };
  for (const Case& c : cases) {
    std::vector<JobSetting> features;
    // A null sheet leaves the feature out altogether, so it is unreadable and not merely empty.
    if (c.sheet) features.push_back({"BannerSheet", c.sheet});
    Start(features, c.globals);
    SetJobType(c.jobType);
    // The banner line does not depend on the PDL kind; only its line end may differ.
    for (int32_t pdl : kAllPdlKinds) {
      EXPECT_EQ(Run<CJobAttrWriter_BANR>(pdl), c.value ? Attr("BANR", c.value, pdl) : "")
          << Describe(c.globals) << c.jobType << " " << (c.sheet ? c.sheet : "<none>") << " pdl " << pdl;
    }
  }
}

// -------------------------------------------------------------------- JCRQ

TEST_F(OutputWritersTest, NotificationAddressFromEntry21) {
  Start({});
  EXPECT_EQ(Run<CJobAttrWriter_JCRQ>(kPdlKindPCL), "");
  // An entry set to empty text has to behave like one that was never set.
  ASSERT_TRUE(Table().SetString(kJobInfoMailAddress, ""));
  EXPECT_EQ(Run<CJobAttrWriter_JCRQ>(kPdlKindPCL), "");
  ASSERT_TRUE(Table().SetString(kJobInfoMailAddress, "ops@example.com"));
  // Fax is left out by several other writers; here it must make no difference, and neither must
  // the PDL kind.
  SetJobType("Fax");
  for (int32_t pdl : kAllPdlKinds) {
    EXPECT_EQ(Run<CJobAttrWriter_JCRQ>(pdl), Attr("JCRQ", "ops@example.com", pdl)) << pdl;
  }
}

// -------------------------------------------------------------- DATE, TIME

TEST_F(OutputWritersTest, DateAndTimeCommentsOfTheLocalClock) {
  struct Case {
    SYSTEMTIME utc;
    int32_t offsetMinutes;
    const char* date;
    const char* time;
  } cases[] = {
      {{2025, 3, 0, 5, 8, 7, 3, 0}, 60, "03/05/2025", "09:07:03"},
      {{2025, 12, 0, 31, 23, 59, 59, 999}, 0, "12/31/2025", "23:59:59"},
      // Local time, not UTC: the zone moves the date back a day.
      {{2026, 1, 0, 1, 2, 0, 0, 0}, -300, "12/31/2025", "21:00:00"},
      {{2024, 2, 0, 29, 0, 0, 0, 0}, 0, "02/29/2024", "00:00:00"},
  };
  for (const Case& c : cases) {
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&c.utc, &ft));
    // The two 32-bit halves of the FILETIME are joined into one 64-bit tick count for the virtual
    // clock, which makes the expected text fixed.
    sys_->clock().SetVirtual((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    sys_->clock().SetLocalOffsetMinutes(c.offsetMinutes);
    Start({});
    for (int32_t pdl : {kPdlKindPCL, kPdlKindTRNL}) {
      EXPECT_EQ(Run<CJobAttrWriter_DATE>(pdl), std::string("@PJL COMMENT DATE=") + c.date + LineEnd(pdl) +
                                                   "@PJL COMMENT TIME=" + c.time + LineEnd(pdl))
          << c.date;
    }
  }
}

// -------------------------------------------------------------------- TABS

TEST_F(OutputWritersTest, TabMarginShift) {
  struct Case {
    std::vector<JobSetting> settings;
    const char* value;  // null: no line
  } cases[] = {
      {{{"TabMarginShift", "NoShift"}, {"TabMarginShiftValue", "12mm"}}, "OFF"},
      {{{"TabMarginShift", "NoShift"}}, "OFF"},
      {{{"TabMarginShift", "Shift"}, {"TabMarginShiftValue", "12mm"}}, "12"},
      {{{"TabMarginShift", "Shift"}, {"TabMarginShiftValue", "abc"}}, "0"},
      {{{"TabMarginShift", "Shift"}, {"TabMarginShiftValue", ""}}, "0"},
      {{{"TabMarginShift", "Shift"}, {"TabMarginShiftValue", "  -3.5"}}, "-3"},
      {{{"TabMarginShift", "Shift"}, {"TabMarginShiftValue", "+7"}}, "7"},
      {{{"TabMarginShift", "Shift"}, {"TabMarginShiftValue", "0x10"}}, "0"},
      {{{"TabMarginShift", "Shift"}, {"TabMarginShiftValue", "- 4"}}, "0"},
      {{{"TabMarginShift", "Shift"}, {"TabMarginShiftValue", "99999999999"}}, "2147483647"},
      {{{"TabMarginShift", "Shift"}, {"TabMarginShiftValue", "-99999999999"}}, "-2147483648"},
      {{{"TabMarginShift", "Shift"}}, nullptr},
      {{{"TabMarginShift", "noshift"}}, nullptr},  // not NoShift, and no value to shift by
      {{{"TabMarginShiftValue", "12"}}, nullptr},
  };
  for (const Case& c : cases) {
    Start(c.settings);
    // PostScript is used because TABS is among the lines that kind gets too.
    EXPECT_EQ(Run<CJobAttrWriter_TABS>(kPdlKindPS), c.value ? Attr("TABS", c.value, kPdlKindPS) : "")
        << Describe(c.settings);
  }
}

// ------------------------------------------------------------------- DNAME

TEST_F(OutputWritersTest, DocumentNameComment) {
  const std::string full(260, 'd');
  struct Case {
    const char* what;
    std::string name;  // entry 2
    bool utf8;
    std::string written;  // the text after DNAME=; "-" for no line
  } cases[] = {
      {"plain", "Quarterly report.docx", false, "Quarterly report.docx"},
      {"ansi bytes kept", "Caf\xE9", false, "Caf\xE9"},
      {"utf-8 device", "Caf\xE9", true, "Caf\xC3\xA9"},
      {"quotes stay (not a quoted value)", "say \"hi\"", false, "say \"hi\""},
      {"260 bytes whole", full, false, full},
      {"blanks only", "    ", false, "-"},
      {"empty", "", false, "-"},
      {"control characters only", "\r\n", false, "-"},
      {"blanks and a line break", "  \r\n ", false, "-"},
      {"line break dropped", "a\r\n@PJL SET HOLD=ON", false, "a@PJL SET HOLD=ON"},
  };
  for (const Case& c : cases) {
    Start({}, c.utf8 ? std::vector<JobSetting>{{"*CapSupport_UTF8:", "True"}} : std::vector<JobSetting>{});
    ASSERT_TRUE(Table().SetString(kJobInfoDocumentName, c.name.c_str())) << c.what;
    for (int32_t pdl : {kPdlKindPCL, kPdlKindTRNL}) {
      EXPECT_EQ(Run<CJobAttrWriter_DNAME>(pdl), c.written == "-" ? "" : "@PJL COMMENT DNAME=" + c.written + LineEnd(pdl))
          << c.what;
    }
    // These two kinds get no comment even for the names that are written above.
    EXPECT_EQ(Run<CJobAttrWriter_DNAME>(kPdlKindPS), "") << c.what;
    EXPECT_EQ(Run<CJobAttrWriter_DNAME>(kPdlKindQWL), "") << c.what;
  }
  Start({});
  EXPECT_EQ(Run<CJobAttrWriter_DNAME>(kPdlKindPCL), "");  // entry never set
}

TEST_F(OutputWritersTest, DocumentNameCutStaysInTheEntry) {
  // 260 bytes whose last one the text rule takes for the first byte of a
  // two-byte character: the cut drops it, in the line and in the entry.
  const std::string name = std::string(259, 'a') + "\xE9";
  Start({});
  ASSERT_TRUE(Table().SetString(kJobInfoDocumentName, name.c_str()));
  EXPECT_EQ(Run<CJobAttrWriter_DNAME>(kPdlKindPCL), "@PJL COMMENT DNAME=" + std::string(259, 'a') + "\n");
  // The entry is read after the run, because the writer itself stores the shortened name.
  EXPECT_EQ(Table().GetString(kJobInfoDocumentName), std::string(259, 'a'));
  // A name the check leaves whole is left as it was, control characters too.
  ASSERT_TRUE(Table().SetString(kJobInfoDocumentName, "x\ty"));
  EXPECT_EQ(Run<CJobAttrWriter_DNAME>(kPdlKindPCL), "@PJL COMMENT DNAME=xy\n");
  EXPECT_EQ(Table().GetString(kJobInfoDocumentName), "x\ty");
}

// The failure is checked at two levels: the writer throws, and the generator turns this into a
// false result without touching the caller's string.
TEST_F(OutputWritersTest, DocumentNameThatCannotBeConvertedFailsTheHeader) {
  // The generator needs the PDL kind from the model to reach the PCL sequence, in which DNAME has
  // its place; the direct run gets the kind as an argument.
  Start({{"PDLKind", "PCL"}}, {{"*CapSupport_UTF8:", "True"}});
  ASSERT_TRUE(Table().SetString(kJobInfoDocumentName, "Doc"));
  sys_->setAnsiCodePage(47);  // no such code page: nothing converts
  std::string out = "before";
  EXPECT_THROW(Run<CJobAttrWriter_DNAME>(kPdlKindPCL), JobHeaderLineError);
  CJobHeaderGenerator generator(manager_.get(), &Table(), nullptr);
  EXPECT_FALSE(generator.BuildHeader(out));
  EXPECT_EQ(out, "before");
  // Restores a usable code page, so that nothing later on this test system converts with 47.
  sys_->setAnsiCodePage(1252);
}

// -------------------------------------------------------------------- IEXT

TEST_F(OutputWritersTest, ImageExtension) {
  struct Case {
    std::vector<JobSetting> settings;
    const char* value;
  } cases[] = {
      {{{"Margins", "Standard"}, {"TabMarginShift", "Shift"}}, "STANDARD"},
      {{{"Margins", "None"}, {"TabMarginShift", "NoShift"}}, "EXTEND"},
      // Margins decide when they can be read, also with no line.
      {{{"Margins", "Narrow"}, {"TabMarginShift", "NoShift"}}, nullptr},
      {{{"TabMarginShift", "NoShift"}}, "STANDARD"},
      {{{"TabMarginShift", "Shift"}}, "EXTEND"},
      {{{"TabMarginShift", "anything"}}, "EXTEND"},
      {{}, nullptr},
  };
  for (const Case& c : cases) {
    Start(c.settings);
    EXPECT_EQ(Run<CJobAttrWriter_IEXT>(kPdlKindQWL), c.value ? Attr("IEXT", c.value, kPdlKindQWL) : "")
        << Describe(c.settings);
  }
}

// ----------------------------------------------------------- STRINGCODESET

TEST_F(OutputWritersTest, StringCodeSetForUtf8Devices) {
  struct Case {
    std::vector<JobSetting> globals;
    bool written;
  } cases[] = {
      {{{"*CapSupport_UTF8:", "True"}}, true},
      {{{"*CapSupport_UTF8:", "true"}}, false},
      {{{"*CapSupport_UTF8:", "False"}}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    Start({}, c.globals);
    for (int32_t pdl : kAllPdlKinds) {
      EXPECT_EQ(Run<CJobAttrWriter_STRINGCODESET>(pdl), c.written ? Set("STRINGCODESET", "UTF8", pdl) : "")
          << Describe(c.globals) << pdl;
    }
  }
}

// ------------------------------------------------------------- HostAddress

TEST_F(OutputWritersTest, HostAddressTextAsItStands) {
  Start({});
  EXPECT_EQ(Run<CJobAttrWriter_HostAddress>(kPdlKindPS), "");
  ASSERT_TRUE(Table().SetString(kJobInfoOwnerHostAddress, "@HOAD=192.0.2.7"));
  SetJobType("Form");
  for (int32_t pdl : kAllPdlKinds) {
    EXPECT_EQ(Run<CJobAttrWriter_HostAddress>(pdl), "@PJL SET JOBATTR=\"@HOAD=192.0.2.7\"" + LineEnd(pdl)) << pdl;
  }
}

// -------------------------------------------------------------------- NLPP

TEST_F(OutputWritersTest, PageLayoutCode) {
  struct Case {
    std::vector<JobSetting> settings;
    int pagesPerSheet;  // entry 8; -1: never set
    const char* pcl;    // value for PCL XL, null: no line
    const char* ps;     // value for PostScript
  } cases[] = {
      {{{"PageLayout", "Booklet"}}, 4, "N2", "N4"},
      {{{"PageLayout", "Poster"}, {"PosterMode", "1x2"}}, 1, "P2", "1"},
      {{{"PageLayout", "Poster"}, {"PosterMode", "1x3"}}, 1, "P3", "1"},
      {{{"PageLayout", "Poster"}, {"PosterMode", "1x4"}}, 1, "P4", "1"},
      {{{"PageLayout", "Poster"}, {"PosterMode", "2x2"}}, 1, "P4", "1"},
      {{{"PageLayout", "Poster"}, {"PosterMode", "3x3"}}, 1, "P9", "1"},
      {{{"PageLayout", "Poster"}, {"PosterMode", "4x4"}}, 6, "P16", "N6"},
      // A poster mode outside the list, or none, gives no line at all.
      {{{"PageLayout", "Poster"}, {"PosterMode", "2x3"}}, 4, nullptr, "N4"},
      {{{"PageLayout", "Poster"}}, 4, nullptr, "N4"},
      {{{"PageLayout", "Standard"}, {"PosterMode", "2x2"}}, 4, "N4", "N4"},
      {{{"PageLayout", "booklet"}}, 2, "N2", "N2"},
      {{}, -1, "1", "1"},
      {{}, 0, "1", "1"},
      {{}, 1, "1", "1"},
      {{}, 16, "N16", "N16"},
      {{}, -2, "N65534", "N65534"},  // read as unsigned
  };
  for (const Case& c : cases) {
    Start(c.settings);
    // Here -1 stands for leaving the entry unset, so it cannot serve as a stored value; the
    // unsigned reading is tested with -2, which is 65536 - 2 = 65534.
    if (c.pagesPerSheet != -1) {
      ASSERT_TRUE(Table().SetInt16(kJobInfoPagesPerSheet, static_cast<int16_t>(c.pagesPerSheet)));
    }
    const std::string what = Describe(c.settings) + std::to_string(c.pagesPerSheet);
    for (int32_t pdl : {kPdlKindPCL, kPdlKindQWL, kPdlKindTRNL}) {
      EXPECT_EQ(Run<CJobAttrWriter_NLPP>(pdl), c.pcl ? Attr("NLPP", c.pcl, pdl) : "") << what << " pdl " << pdl;
    }
    EXPECT_EQ(Run<CJobAttrWriter_NLPP>(kPdlKindPS), Attr("NLPP", c.ps, kPdlKindPS)) << what;
  }
}

// -------------------------------------------------------------------- TRCH

TEST_F(OutputWritersTest, TrayChange) {
  struct Case {
    std::vector<JobSetting> settings;
    const char* value;
  } cases[] = {
      {{{"InputBin", "Auto"}}, "ON"},
      {{{"InputBin", "Tray1"}}, "OFF"},
      {{{"InputBin", "auto"}}, "OFF"},
      {{}, nullptr},
  };
  for (const Case& c : cases) {
    Start(c.settings);
    EXPECT_EQ(Run<CJobAttrWriter_TRCH>(kPdlKindTRNL), c.value ? Attr("TRCH", c.value, kPdlKindTRNL) : "")
        << Describe(c.settings);
  }
}

// ------------------------------------------------------ through the header

TEST_F(OutputWritersTest, HostileDocumentNameFromTheSpoolerStaysOnItsCommentLine) {
  Start({{"PDLKind", "PCL"}, {"Copies", "2"}, {"PJLCollate", "Off"}});
  compat::SpoolerJob job;
  job.document = u"Report\r\n@PJL SET HOLD=ON\r\n\x1b%-12345X@PJL ENTER LANGUAGE=POSTSCRIPT\n\"end";
  job.userName = u"mallory";
  job.machineName = u"\\\\EVIL";
  // The printer name ends in a letter that follows the number of starts, A for the first, so the
  // job is added to the printer of the current start.
  const std::u16string printerName = std::u16string(u"Feature Printer ") + static_cast<char16_t>(u'A' + starts_ - 1);
  const DWORD id = sys_->spooler().AddJob(printerName, job);
  // Takes the document name from the spooler job just added, in place of the SetString call the
  // other tests use.
  ASSERT_TRUE(Table().FillFromSpooler(printer_, id));

  CJobHeaderGenerator generator(manager_.get(), &Table(), nullptr);
  std::string header;
  ASSERT_TRUE(generator.BuildHeader(header));

  // One universal exit, at the start; every line is one PJL line of its own.
  ASSERT_EQ(header.rfind("\x1b%-12345X", 0), 0u) << header;
  EXPECT_EQ(header.find('\x1b', 1), std::string::npos) << header;
  std::vector<std::string> lines;
  // The exit sequence at the start is nine bytes long, the escape character and eight more, and
  // the first PJL line follows it directly.
  size_t start = 9;
  for (size_t end; (end = header.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(header.substr(start, end - start));
  }
  // After the loop start stands behind the last line feed. It equals the size only if the header
  // ends with one, so no unfinished line is left unchecked.
  EXPECT_EQ(start, header.size());
  // Only the carriage returns, line feeds and the escape character are gone from the name. The
  // former commands and the quote remain as plain text on the one line.
  const std::string dname = "@PJL COMMENT DNAME=Report@PJL SET HOLD=ON%-12345X@PJL ENTER LANGUAGE=POSTSCRIPT\"end";
  int dnameLines = 0;
  for (const std::string& line : lines) {
    EXPECT_EQ(line.rfind("@PJL ", 0), 0u) << line;
    EXPECT_EQ(line.find('\r'), std::string::npos) << line;
    // This compares the whole line. The same words within the DNAME comment are expected and do
    // not count.
    EXPECT_NE(line, "@PJL SET HOLD=ON");
    if (line.rfind("@PJL COMMENT DNAME=", 0) == 0) {
      ++dnameLines;
      EXPECT_EQ(line, dname);
    }
  }
  // Counting keeps the check above from passing merely because the line was absent, and would also
  // catch a second one.
  EXPECT_EQ(dnameLines, 1);
  EXPECT_EQ(lines.back(), "@PJL ENTER LANGUAGE=PCLXL");
  // The line feeds around and between the two lines show that they are complete and adjacent, so
  // the job's real settings still come out beside the cleaned name.
  EXPECT_NE(header.find("\n@PJL SET COPIES=2\n@PJL SET QTY=1\n"), std::string::npos) << header;
}

}  // namespace
}  // namespace Kppf

namespace Kppf {
namespace {

// The writers of this file, the toner-save, punch and client-id writers at
// their places of the header order, for both sequences.
class HeaderPlacesTest : public testing::JobWriterModelTest {
 protected:
  // Sets up the same job for both sequences, so that only the PDL kind can make their headers
  // differ. The clock is fixed at 09:07:03 on March 5, 2025 with no zone offset, which makes the
  // DATE and TIME lines predictable. The three table entries come after Start, since they belong
  // to the table of the job just started.
  void StartJob(const char* pdlKind) {
    SYSTEMTIME utc{2025, 3, 0, 5, 9, 7, 3, 0};
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &ft));
    sys_->clock().SetVirtual((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    sys_->clock().SetLocalOffsetMinutes(0);
    Start({{"PDLKind", pdlKind},        {"TonerSave", "Light"},     {"InputBin", "Auto"},
           {"Margins", "Standard"},     {"JobID", "12"},            {"BannerSheet", "Printer"},
           {"PageLayout", "Booklet"},   {"PJLOutputBin", "MAINTRAY"}, {"PunchHoleInMenu", "2Hole"},
           {"2Staple", "P_L_L_T"},      {"Copies", "3"},            {"PJLCollate", "Off"},
           {"TabMarginShift", "NoShift"}},
          {{"*CapSupport_UTF8:", "True"}, {"*CapSupport_BANNERPRINT:", "True"}});
    ASSERT_TRUE(Table().SetString(kJobInfoDocumentName, "Doc"));
    ASSERT_TRUE(Table().SetString(kJobInfoMailAddress, "a@example.com"));
    ASSERT_TRUE(Table().SetString(kJobInfoOwnerHostAddress, "@HOAD=192.0.2.1"));
  }
  // The header's lines that are among `wanted`, in header order.
  std::vector<std::string> LinesAmong(const std::vector<std::string>& wanted, std::string& header) {
    CJobHeaderGenerator generator(manager_.get(), &Table(), nullptr);
    // EXPECT and not ASSERT, because ASSERT can be used only in functions returning void. If the
    // build fails, the test is marked failed and the comparison goes on.
    EXPECT_TRUE(generator.BuildHeader(header));
    std::vector<std::string> found;
    // Skips the nine bytes of the exit sequence when the header starts with it; otherwise the
    // first line would carry them and match nothing.
    size_t start = header.rfind("\x1b%-12345X", 0) == 0 ? 9 : 0;
    for (size_t end; (end = header.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string line = header.substr(start, end - start);
      // Line ends may be CR LF for some kinds. Dropping the CR lets one list of expected lines
      // serve both.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      for (const std::string& w : wanted) {
        // A line is added once for each equal entry in wanted, so the expected list must not
        // repeat a line. A line that stands twice in the header is added twice and makes the
        // comparison fail.
        if (line == w) found.push_back(line);
      }
    }
    return found;
  }
};

// Equality of the two lists catches a missing line, a doubled one and a wrong order at once.
// Header lines that are not listed are ignored, so other writers may add theirs in between. Copies
// 3 with collation Off shows up as COPIES=3 and QTY=1.
TEST_F(HeaderPlacesTest, PclXlSequence) {
  StartJob("PCL");
  const std::vector<std::string> expected = {
      "@PJL SET STRINGCODESET=UTF8",         "@PJL COMMENT DATE=03/05/2025",
      "@PJL COMMENT TIME=09:07:03",          "@PJL COMMENT DNAME=Doc",
      "@PJL JOB MODE=PRINTER",               "@PJL SET JOBATTR=\"@TRCH=ON\"",
      "@PJL SET ECONOMODE=MODE1",            "@PJL SET JOBATTR=\"@IEXT=STANDARD\"",
      "@PJL SET JOBATTR=\"@JCID=12\"",       "@PJL SET JOBATTR=\"@BANR=DEVICE\"",
      "@PJL SET JOBATTR=\"@JCRQ=a@example.com\"", "@PJL SET JOBATTR=\"@NLPP=N2\"",
      "@PJL SET JOBATTR=\"@HOAD=192.0.2.1\"", "@PJL SET OUTBIN=MAINTRAY",
      "@PJL SET JOBATTR=\"@PODR=NORMAL\"",    "@PJL SET PUNCH=LEFT",
      "@PJL SET JOBATTR=\"@PNHN=TWO\"",       "@PJL SET COPIES=3",
      "@PJL SET QTY=1",                      "@PJL SET JOBATTR=\"@TABS=OFF\"",
      "@PJL ENTER LANGUAGE=PCLXL",
  };
  std::string header;
  EXPECT_EQ(LinesAmong(expected, header), expected) << header;
}

// The order differs from the PCL one: the host address comes before NLPP, and BANR follows both.
// NLPP is 1 although the layout is Booklet, since PostScript goes by the pages-per-sheet entry,
// which is not set here.
TEST_F(HeaderPlacesTest, PostScriptSequence) {
  StartJob("PS");
  const std::vector<std::string> expected = {
      "@PJL SET STRINGCODESET=UTF8",      "@PJL JOB MODE=PRINTER",
      "@PJL SET JOBATTR=\"@JCID=12\"",    "@PJL SET JOBATTR=\"@HOAD=192.0.2.1\"",
      "@PJL SET JOBATTR=\"@NLPP=1\"",     "@PJL SET JOBATTR=\"@BANR=DEVICE\"",
      "@PJL SET JOBATTR=\"@JCRQ=a@example.com\"", "@PJL SET JOBATTR=\"@TABS=OFF\"",
      "@PJL ENTER LANGUAGE=POSTSCRIPT",
  };
  std::string header;
  EXPECT_EQ(LinesAmong(expected, header), expected) << header;
  // Lines outside the expected list are skipped by LinesAmong, so an unwanted PCL line would go
  // unnoticed. Searching the whole header for these fragments closes that gap.
  for (const char* absent : {"DATE=", "TIME=", "DNAME=", "ECONOMODE", "TRCH", "IEXT", "OUTBIN", "PODR", "PUNCH",
                             "PNHN", "COPIES", "QTY"}) {
    EXPECT_EQ(header.find(absent), std::string::npos) << absent;
  }
}

}  // namespace
}  // namespace Kppf

namespace Kppf {
namespace {

// Without a model or a job-information table nothing can be read: only the
// writers with a default write, and nothing dereferences the missing parts.
TEST(JobWritersWithoutModel, OnlyDefaultsAreWritten) {
  compat::testing::TestSystem sys;
  SYSTEMTIME utc{2025, 3, 0, 5, 9, 7, 3, 0};
  FILETIME ft{};
  ASSERT_TRUE(SystemTimeToFileTime(&utc, &ft));
  // The clock is fixed so that the expected DATE and TIME lines hold whenever the test runs.
  sys->clock().SetVirtual((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
  sys->clock().SetLocalOffsetMinutes(0);
  struct Case {
    const char* writer;
    // Held through the base class, so that one loop can run writers of different types, each with
    // its own Write.
    std::unique_ptr<CJobAttrWriter> object;
    std::string expected;
  };
  Case cases[] = {
      {"ECONOMODE", std::make_unique<CJobAttrWriter_ECONOMODE>(nullptr, nullptr), ""},
      {"PUNCH", std::make_unique<CJobAttrWriter_PUNCH>(nullptr, nullptr), ""},
      {"PNHN", std::make_unique<CJobAttrWriter_PNHN>(nullptr, nullptr), ""},
      {"JCID", std::make_unique<CJobAttrWriter_JCID>(nullptr, nullptr), ""},
      {"OUTBIN", std::make_unique<CJobAttrWriter_OUTBIN>(nullptr, nullptr), ""},
      {"COPIES", std::make_unique<CJobAttrWriter_COPIES>(nullptr, nullptr), ""},
      {"BANR", std::make_unique<CJobAttrWriter_BANR>(nullptr, nullptr), ""},
      {"JCRQ", std::make_unique<CJobAttrWriter_JCRQ>(nullptr, nullptr), ""},
      {"DATE", std::make_unique<CJobAttrWriter_DATE>(nullptr, nullptr),
       "@PJL COMMENT DATE=03/05/2025\n@PJL COMMENT TIME=09:07:03\n"},
      {"TABS", std::make_unique<CJobAttrWriter_TABS>(nullptr, nullptr), ""},
      {"DNAME", std::make_unique<CJobAttrWriter_DNAME>(nullptr, nullptr), ""},
      {"IEXT", std::make_unique<CJobAttrWriter_IEXT>(nullptr, nullptr), ""},
      {"STRINGCODESET", std::make_unique<CJobAttrWriter_STRINGCODESET>(nullptr, nullptr), ""},
      {"HostAddress", std::make_unique<CJobAttrWriter_HostAddress>(nullptr, nullptr), ""},
      {"NLPP", std::make_unique<CJobAttrWriter_NLPP>(nullptr, nullptr), "@PJL SET JOBATTR=\"@NLPP=1\"\n"},
      {"TRCH", std::make_unique<CJobAttrWriter_TRCH>(nullptr, nullptr), ""},
  };
  for (Case& c : cases) {
    std::string out;
    // PCL is the kind chosen because the PDL tests of the writers let it through; an empty result
    // then comes from the missing model or table and not from the kind.
    c.object->RunWithLineEnd(out, kPdlKindPCL);
    EXPECT_EQ(out, c.expected) << c.writer;
  }
}

}  // namespace
}  // namespace Kppf
