/*
 * Checks the writer base class that turns names and values into PJL SET lines: the line end and
 * encoding of a line, the characters dropped from a value, and the lookups of job type,
 * capabilities, options and page counts. Most tests pass a lambda to a small subclass, run it
 * through RunWithLineEnd or RunWithData and compare the resulting bytes in full. The PDL kind
 * given to the run decides the line end, while the encoding comes from a model global that is read
 * during the run. Writers hold the addresses of the fixture's model and table, so a change made
 * there shows in a writer that already exists.
 */
#include "framework/jobheader/job_attr_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "compat/testing/system.h"
#include "framework/testing/job_header_fixture.h"

namespace Kppf {
namespace {

// A writer whose Write runs what the test hands it, with access to the
// protected line operations.
class LineWriter : public CJobAttrWriter {
 public:
  using Body = std::function<void(LineWriter&, std::string&)>;
  // The body is optional because several tests only call the lookups. It receives the writer as an
  // argument, since a lambda written before the writer exists cannot capture it.
  LineWriter(CDeviceModelMgr* model, CJobInfoTable* jobInfo, Body body = {})
      : CJobAttrWriter(model, jobInfo), body_(std::move(body)) {}
  void Write(std::string& out) override {
    // Calling an empty std::function throws, so a writer without a body skips the call and its run
    // adds nothing to the output.
    if (body_) body_(*this, out);
  }
  using CJobAttrWriter::CheckText;
  using CJobAttrWriter::GetJobTypeCode;
  using CJobAttrWriter::GetOptionOrDefault;
  using CJobAttrWriter::IsCapSupported;
  using CJobAttrWriter::PageCounts;
  using CJobAttrWriter::PageCountsOrNull;
  using CJobAttrWriter::SetTextMaxLength;
  using CJobAttrWriter::TextRules;
  using CJobAttrWriter::WriteJobAttr;
  using CJobAttrWriter::WritePjlJobName;
  using CJobAttrWriter::WritePjlSet;
  using CJobAttrWriter::WritePjlSetW;
  using CJobAttrWriter::WriteShortAttr;
  using CJobAttrWriter::WriteShortAttrW;

 private:
  Body body_;
};

class JobAttrWriterTest : public testing::JobHeaderTest {
 protected:
  // Each call builds a new writer and an empty string, so the result holds the lines of this run
  // alone and no PDL kind carries over from an earlier one.
  std::string RunLines(int32_t pdlKind, LineWriter::Body body) {
    LineWriter writer(&model, &table, std::move(body));
    std::string out;
    writer.RunWithLineEnd(out, pdlKind);
    return out;
  }
};

// Before any run a writer already has a usable PDL kind and line end, but no page count record.
TEST_F(JobAttrWriterTest, ConstructionStartsAsPostScriptWithoutPageCounts) {
  LineWriter writer(&model, &table);
  EXPECT_EQ(writer.GetPdlKind(), kPdlKindPS);
  EXPECT_EQ(writer.GetLineEnd(), "\r\n");
  EXPECT_EQ(writer.PageCountsOrNull(), nullptr);
}

TEST_F(JobAttrWriterTest, LineEndFollowsThePdlKindOfTheRun) {
  // Only PostScript ends lines with CR LF. The 7 is none of the four named kinds and shows that an
  // unknown kind gets the plain LF too.
  const std::pair<int32_t, const char*> cases[] = {
      {kPdlKindPS, "\r\n"}, {kPdlKindPCL, "\n"}, {kPdlKindQWL, "\n"}, {kPdlKindTRNL, "\n"}, {7, "\n"}};
  for (const auto& [kind, end] : cases) {
    const std::string out = RunLines(kind, [](LineWriter& w, std::string& o) { w.WritePjlSet(o, "A", "1", false); });
    EXPECT_EQ(out, std::string("@PJL SET A=1") + end) << kind;
  }
  // The same writer object run again takes the new kind's line end.
  LineWriter writer(&model, &table, [](LineWriter& w, std::string& o) { w.WriteShortAttr(o, "X", "Y"); });
  // Both runs share one string: the PCL line ends in LF, and the PostScript line appended after it
  // ends in CR LF, so the line end must be set anew at the start of each run.
  std::string out;
  writer.RunWithLineEnd(out, kPdlKindPCL);
  writer.RunWithLineEnd(out, kPdlKindPS);
  EXPECT_EQ(out, "@PJL SET JOBATTR=\"@X=Y\"\n@PJL SET JOBATTR=\"@X=Y\"\r\n");
}

TEST_F(JobAttrWriterTest, LineForms) {
  struct Case {
    const char* what;
    LineWriter::Body body;
    const char* expected;
  };
  // WriteShortAttr supplies the "@" and "=" itself, whereas WriteJobAttr takes the finished text
  // with its "@". An empty value still gives a line in the other forms tried here, but an empty
  // WriteJobAttr text gives none.
  const Case cases[] = {
      {"set", [](LineWriter& w, std::string& o) { w.WritePjlSet(o, "ECONOMODE", "ON", false); },
       "@PJL SET ECONOMODE=ON\n"},
      {"set quoted", [](LineWriter& w, std::string& o) { w.WritePjlSet(o, "USERNAME", "Ann Lee", true); },
       "@PJL SET USERNAME=\"Ann Lee\"\n"},
      {"set quoted empty", [](LineWriter& w, std::string& o) { w.WritePjlSet(o, "USERNAME", "", true); },
       "@PJL SET USERNAME=\"\"\n"},
      {"set wide", [](LineWriter& w, std::string& o) { w.WritePjlSetW(o, "BOXNUMBER", u"12", false); },
       "@PJL SET BOXNUMBER=12\n"},
      {"set wide quoted", [](LineWriter& w, std::string& o) { w.WritePjlSetW(o, "USERNAME", u"Ann Lee", true); },
       "@PJL SET USERNAME=\"Ann Lee\"\n"},
      {"short attr", [](LineWriter& w, std::string& o) { w.WriteShortAttr(o, "NLPP", "4"); },
       "@PJL SET JOBATTR=\"@NLPP=4\"\n"},
      {"short attr empty value", [](LineWriter& w, std::string& o) { w.WriteShortAttr(o, "CNAM", ""); },
       "@PJL SET JOBATTR=\"@CNAM=\"\n"},
      {"short attr wide", [](LineWriter& w, std::string& o) { w.WriteShortAttrW(o, "JOAU", u"ann"); },
       "@PJL SET JOBATTR=\"@JOAU=ann\"\n"},
      {"job attr", [](LineWriter& w, std::string& o) { w.WriteJobAttr(o, "@HOST=10.0.0.1"); },
       "@PJL SET JOBATTR=\"@HOST=10.0.0.1\"\n"},
      {"job attr empty", [](LineWriter& w, std::string& o) { w.WriteJobAttr(o, ""); }, ""},
      {"job name", [](LineWriter& w, std::string& o) { w.WritePjlJobName(o, u"Report 7"); },
       "@PJL SET JOBNAME=\"Report 7\"\n"},
      {"job name empty", [](LineWriter& w, std::string& o) { w.WritePjlJobName(o, u""); },
       "@PJL SET JOBNAME=\"\"\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunLines(kPdlKindPCL, c.body), c.expected) << c.what;
  }
}

TEST_F(JobAttrWriterTest, LinesAppendAndNeverRemove) {
  // The empty attribute comes first to show that it neither adds a bare line nor disturbs what the
  // string already holds. The next line then follows "kept" directly, without a separator.
  LineWriter writer(&model, &table, [](LineWriter& w, std::string& o) {
    w.WriteJobAttr(o, "");
    w.WritePjlSet(o, "A", "1", false);
  });
  std::string out = "kept";
  writer.RunWithLineEnd(out, kPdlKindPCL);
  EXPECT_EQ(out, "kept@PJL SET A=1\n");
}

// "é" is 0xE9 in the default ANSI code page 1252 and C3 A9 in UTF-8.
TEST_F(JobAttrWriterTest, Utf8OnlyWhenTheDeviceSaysExactlyTrue) {
  // The expected ANSI bytes below hold for this code page only, so the test stops here if the
  // fixture starts with another.
  ASSERT_EQ(system->ansiCodePage(), 1252u);
  // The first three calls pass the ANSI byte E9, the last three the UTF-16 character. Both routes
  // must end in the same bytes, which means that narrow values are read as ANSI text and converted
  // again when UTF-8 is on.
  const auto lines = [](LineWriter& w, std::string& o) {
    w.WritePjlSet(o, "DN", "Caf\xE9", true);
    w.WriteShortAttr(o, "ACNA", "Caf\xE9");
    w.WriteJobAttr(o, "@X=Caf\xE9");
    w.WriteShortAttrW(o, "JOAU", u"Caf\u00E9");
    w.WritePjlJobName(o, u"Caf\u00E9");
    w.WritePjlSetW(o, "BOXNUMBER", u"Caf\u00E9", false);
  };
  const std::string ansi =
      "@PJL SET DN=\"Caf\xE9\"\n@PJL SET JOBATTR=\"@ACNA=Caf\xE9\"\n@PJL SET JOBATTR=\"@X=Caf\xE9\"\n"
      "@PJL SET JOBATTR=\"@JOAU=Caf\xE9\"\n@PJL SET JOBNAME=\"Caf\xE9\"\n@PJL SET BOXNUMBER=Caf\xE9\n";
  const std::string utf8 =
      "@PJL SET DN=\"Caf\xC3\xA9\"\n@PJL SET JOBATTR=\"@ACNA=Caf\xC3\xA9\"\n@PJL SET JOBATTR=\"@X=Caf\xC3\xA9\"\n"
      "@PJL SET JOBATTR=\"@JOAU=Caf\xC3\xA9\"\n@PJL SET JOBNAME=\"Caf\xC3\xA9\"\n@PJL SET BOXNUMBER=Caf\xC3\xA9\n";
  // Lower case, a trailing space and a missing entry all fall back to ANSI, so the capability text
  // is compared as it stands.
  const std::pair<const char*, const std::string*> cases[] = {
      {"True", &utf8}, {"true", &ansi}, {"False", &ansi}, {"True ", &ansi}, {nullptr, &ansi}};
  for (const auto& [value, expected] : cases) {
    // The model outlives the loop pass. Without the clearing, the last case would still find "True
    // " from the case before it and would not test an absent entry.
    model.globals.clear();
    if (value) model.globals["*CapSupport_UTF8:"] = value;
    EXPECT_EQ(RunLines(kPdlKindPCL, lines), *expected) << (value ? value : "(absent)");
  }
}

TEST_F(JobAttrWriterTest, CapabilityIsAskedForEveryLine) {
  // The lambda changes the model between two lines of one run. Line A keeps the byte E9 and line B
  // gets C3 A9, which would fail if the writer remembered the capability from its start or its
  // first line.
  std::string out = RunLines(kPdlKindPCL, [this](LineWriter& w, std::string& o) {
    w.WriteShortAttr(o, "A", "\xE9");
    model.globals["*CapSupport_UTF8:"] = "True";
    w.WriteShortAttr(o, "B", "\xE9");
  });
  EXPECT_EQ(out, "@PJL SET JOBATTR=\"@A=\xE9\"\n@PJL SET JOBATTR=\"@B=\xC3\xA9\"\n");
}

TEST_F(JobAttrWriterTest, WideValueWithoutUtf8UsesTheAnsiCodePage) {
  system->setAnsiCodePage(932);
  // U+3042 HIRAGANA A is 0x82 0xA0 in code page 932; U+0E01 (Thai) has no mapping.
  const std::string out = RunLines(kPdlKindPCL, [](LineWriter& w, std::string& o) {
    w.WritePjlJobName(o, u"\u3042");
    w.WriteShortAttrW(o, "JOAU", u"x\u0E01");
    // The unmapped character is replaced on its own: the result is 82 A0 followed by "?", with the
    // valid character before it intact.
    w.WritePjlSetW(o, "BOXNUMBER", u"\u3042\u0E01", false);
  });
  EXPECT_EQ(out, "@PJL SET JOBNAME=\"\x82\xA0\"\n@PJL SET JOBATTR=\"@JOAU=x?\"\n@PJL SET BOXNUMBER=\x82\xA0?\n");
}

// A document name from the printing application may carry a line break, a
// universal exit sequence and quotes; none of it may start a PJL command of
// its own.
TEST_F(JobAttrWriterTest, ValuesCannotBreakOutOfTheirLine) {
  // The wide and the narrow text have the same content, so that both kinds of write call can be
  // held to the same expected lines.
  const std::u16string name = u"Doc\r\n@PJL SET HOLD=OFF\"\x1B%-12345X\t\"";
  const std::string narrow = "Doc\r\n@PJL SET HOLD=OFF\"\x1B%-12345X\t\"";
  const std::string out = RunLines(kPdlKindPCL, [&](LineWriter& w, std::string& o) {
    w.WritePjlJobName(o, name);
    w.WriteShortAttrW(o, "DNAM", name);
    w.WriteShortAttr(o, "ACNA", narrow);
    w.WritePjlSet(o, "USERNAME", narrow, true);
    w.WritePjlSet(o, "BOXNUMBER", narrow, false);
    w.WritePjlSetW(o, "USERNAME", name, true);
    w.WritePjlSetW(o, "BOXNUMBER", name, false);
    w.WriteJobAttr(o, narrow);
  });
  // CR, LF, ESC and tab disappear everywhere. The two double quotes disappear only where the value
  // itself stands in quotes, so both BOXNUMBER lines, written unquoted, keep them. The embedded
  // "@PJL SET HOLD=OFF" stays as ordinary text in the middle of a line.
  EXPECT_EQ(out,
            "@PJL SET JOBNAME=\"Doc@PJL SET HOLD=OFF%-12345X\"\n"
            "@PJL SET JOBATTR=\"@DNAM=Doc@PJL SET HOLD=OFF%-12345X\"\n"
            "@PJL SET JOBATTR=\"@ACNA=Doc@PJL SET HOLD=OFF%-12345X\"\n"
            "@PJL SET USERNAME=\"Doc@PJL SET HOLD=OFF%-12345X\"\n"
            "@PJL SET BOXNUMBER=Doc@PJL SET HOLD=OFF\"%-12345X\"\n"
            "@PJL SET USERNAME=\"Doc@PJL SET HOLD=OFF%-12345X\"\n"
            "@PJL SET BOXNUMBER=Doc@PJL SET HOLD=OFF\"%-12345X\"\n"
            "@PJL SET JOBATTR=\"Doc@PJL SET HOLD=OFF%-12345X\"\n");
  EXPECT_EQ(out.find('\x1B'), std::string::npos);
  // Only a text that cleaning empties: still no line.
  EXPECT_EQ(RunLines(kPdlKindPCL, [](LineWriter& w, std::string& o) { w.WriteJobAttr(o, "\r\n\""); }), "");
}

TEST(CleanPjlValue, DropsControlsAndQuotesOnlyWhenQuoted) {
  // The view of 10 takes in the nine written characters and the literal's closing NUL. NUL, 01 and
  // 1F go, while everything from the space upwards stays. Bytes 80 and FF must survive as well, so
  // a comparison with 0x20 on a signed char would be wrong here.
  EXPECT_EQ(CleanPjlValue(std::string_view("a\x01\x1F\x20~\x7F\x80\xFF\"", 10), false), "a ~\x7F\x80\xFF\"");
  EXPECT_EQ(CleanPjlValue("a\"b", true), "ab");
  // The explicit length is needed because a view built from the plain literal would end at the NUL
  // and hold just "a".
  EXPECT_EQ(CleanPjlValue(std::string_view("a\0b", 3), true), "ab");
  EXPECT_EQ(CleanPjlValueW(u"\u3042\u0009\"\u0022x", true), u"\u3042x");
  EXPECT_EQ(CleanPjlValueW(u"\"\u00E9", false), u"\"\u00E9");
}

TEST_F(JobAttrWriterTest, JobTypeCodeComparesExactly) {
  // Code 0 stands both for NormalPrint and for any text without an exact match, so a caller cannot
  // tell the two apart by the code.
  const std::pair<const char*, int32_t> cases[] = {
      {"NormalPrint", 0},   {"SecurePrint", 1}, {"SamplePrint", 2},    {"DelayedPrint", 3},
      {"Fax", 4},           {"SaveToMailBox", 5}, {"Form", 6},         {"PrivateMailBox", 7},
      {"PublicMailBox", 8}, {"form", 0},        {"FAX", 0},            {"", 0},
      {"Fax ", 0},          {"Unknown", 0}};
  for (const auto& [text, code] : cases) {
    // The job type goes through the table for the writer and directly into the free function, and
    // the two must agree for each text.
    SetJobType(text);
    LineWriter writer(&model, &table);
    EXPECT_EQ(writer.GetJobTypeCode(), code) << text;
    EXPECT_EQ(JobTypeCodeFromText(text), code) << text;
  }
  // A null table is allowed and counts as a normal print job.
  LineWriter withoutTable(&model, nullptr);
  EXPECT_EQ(withoutTable.GetJobTypeCode(), 0);
}

TEST_F(JobAttrWriterTest, PdlKindFromOptionKnowsFourOptions) {
  const std::pair<const char*, int32_t> known[] = {{"PS", 0}, {"PCL", 1}, {"QWL", 2}, {"TRNL", 3}};
  for (const auto& [option, code] : known) {
    // Starting from -1 proves that success really assigns the kind, even for PS, whose code is 0.
    int32_t kind = -1;
    EXPECT_TRUE(PdlKindFromOption(option, kind)) << option;
    EXPECT_EQ(kind, code) << option;
  }
  for (const char* option : {"pcl", "PCLXL", "", "PS "}) {
    // On failure the output keeps its old value, so callers have to look at the return value
    // before they use the kind.
    int32_t kind = 42;
    EXPECT_FALSE(PdlKindFromOption(option, kind)) << option;
    EXPECT_EQ(kind, 42) << option;
  }
}

TEST_F(JobAttrWriterTest, CapSupportedReadsTheStarColonKey) {
  // Only the first entry has both the key form "*name:" and the exact value "True". The second
  // lacks the star and colon, the third has the wrong case.
  model.globals["*CapSupport_TABS:"] = "True";
  model.globals["CapSupport_JCRQ"] = "True";
  model.globals["*CapSupport_NLPP:"] = "TRUE";
  LineWriter writer(&model, &table);
  EXPECT_TRUE(writer.IsCapSupported("CapSupport_TABS"));
  EXPECT_FALSE(writer.IsCapSupported("CapSupport_JCRQ"));
  EXPECT_FALSE(writer.IsCapSupported("CapSupport_NLPP"));
  EXPECT_FALSE(writer.IsCapSupported("CapSupport_Missing"));
  LineWriter withoutModel(nullptr, nullptr);
  EXPECT_FALSE(withoutModel.IsCapSupported("CapSupport_TABS"));
}

TEST_F(JobAttrWriterTest, OptionOrDefault) {
  // Staple has a current value and defaults, Punch only a default, and Fold an empty default list.
  // The current value wins, the default comes next, and an empty list counts as no value.
  model.current["Staple"] = "Left";
  model.featureAttributes[{"Staple", "DefaultOption"}] = {"None", "Other"};
  model.featureAttributes[{"Punch", "DefaultOption"}] = {"Off"};
  model.featureAttributes[{"Fold", "DefaultOption"}] = {};
  LineWriter writer(&model, &table);
  std::string value = "stale";
  EXPECT_TRUE(writer.GetOptionOrDefault("Staple", value));
  EXPECT_EQ(value, "Left");
  EXPECT_TRUE(writer.GetOptionOrDefault("Punch", value));
  EXPECT_EQ(value, "Off");
  // Failure is not silent about the output: the "Off" left by the Punch call is replaced by an
  // empty string.
  EXPECT_FALSE(writer.GetOptionOrDefault("Fold", value));
  EXPECT_EQ(value, "");
  EXPECT_FALSE(writer.GetOptionOrDefault("Missing", value));
}

TEST_F(JobAttrWriterTest, EachWriterOwnsItsTextRules) {
  LineWriter first(&model, &table);
  LineWriter second(&model, &table);
  // The second writer exists before this change and the third is built after it. Both must still
  // report 64, so neither shared rules nor altered defaults would pass.
  ASSERT_TRUE(first.SetTextMaxLength(8, 4));
  std::string name = "abcdefgh";
  uint16_t code = 9;
  EXPECT_TRUE(first.CheckText(8, name, code));
  EXPECT_EQ(name, "abcd");
  EXPECT_EQ(second.TextRules().Find(8)->maximum, 64);
  LineWriter third(&model, &table);
  EXPECT_EQ(third.TextRules().Find(8)->maximum, 64);
  EXPECT_FALSE(first.SetTextMaxLength(5, 10));
}

TEST_F(JobAttrWriterTest, PageCountsWithoutARecordSayNothingApplies) {
  LineWriter writer(&model, &table);
  std::string out;
  // The writer has no body; the run only serves to hand over the page counts, here none.
  // PageCounts then answers with 0 and 0xFFFF instead of failing.
  writer.RunWithData(out, kPdlKindPCL, nullptr);
  EXPECT_EQ(writer.PageCountsOrNull(), nullptr);
  EXPECT_EQ(writer.PageCounts().bookletPages, 0);
  EXPECT_EQ(writer.PageCounts().side2StartPage, 0xFFFF);
  const JobPageCounts counts{12, 3};
  writer.RunWithData(out, kPdlKindPCL, &counts);
  // The same address comes back, not a copy, so the caller's record has to live as long as the
  // writer may still read it.
  EXPECT_EQ(writer.PageCountsOrNull(), &counts);
  EXPECT_EQ(writer.PageCounts().bookletPages, 12);
  EXPECT_EQ(writer.GetLineEnd(), "\n");
}

TEST_F(JobAttrWriterTest, FixtureClockGivesTheLocalTime) {
  // GetLocalTime must return the time set on the fixture rather than that of the machine.
  // SYSTEMTIME counts months from 1, so March is 3.
  SetLocalTime(2025, 3, 5, 9, 7, 3);
  SYSTEMTIME st{};
  GetLocalTime(&st);
  EXPECT_EQ(st.wYear, 2025);
  EXPECT_EQ(st.wMonth, 3);
  EXPECT_EQ(st.wDay, 5);
  EXPECT_EQ(st.wHour, 9);
  EXPECT_EQ(st.wMinute, 7);
  EXPECT_EQ(st.wSecond, 3);
}

}  // namespace
}  // namespace Kppf
