/*
 * Checks which lines the JOBNAME, ACNA and DAID writers produce for a job, and when they write
 * nothing. Each fixture test puts settings into the model and entries into the job-information
 * table, runs a writer for PCL and compares the returned text byte for byte. Limits, Document and
 * Gate set the shared state: the length limits, the document name and the flag bits that release
 * values handed in from outside. Model and table live on within a test, so a loop has to clear or
 * overwrite what the case before it set. The last test runs the writers with neither model nor
 * table.
 */
#include "framework/jobheader/job_name_writers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/jobheader/job_info_table.h"
#include "framework/platform/text_conv.h"
#include "framework/testing/job_header_fixture.h"

namespace Kppf {
namespace {

// The expected line ends in a bare line feed, which fits because the tests here run the writers
// for PCL only.
std::string Attr(const std::string& code, const std::string& value) {
  return "@PJL SET JOBATTR=\"@" + code + "=" + value + "\"\n";
}
std::string JobName(const std::string& name) { return "@PJL SET JOBNAME=\"" + name + "\"\n"; }

template <size_t N>
void Fill(std::array<char16_t, N>& field, const std::u16string& text) {
  // Zeroing first removes the tail of a longer earlier text. A text of N or more characters fills
  // the whole field and leaves no terminating zero.
  field.fill(0);
  for (size_t i = 0; i < text.size() && i < N; ++i) field[i] = text[i];
}

class NameWritersTest : public testing::JobHeaderTest {
 protected:
  void Limits(const char* value) {
    // Both writers look up their own limit under PJLInfo, so a test that wants both lines has to
    // set both options.
    for (const char* option : {"JOBNAME", "ACNA"}) model.optionAttributes[{"PJLInfo", option, "*MaxLength:"}] = {value};
  }
  void Document(const std::string& name) { ASSERT_TRUE(table.SetString(kJobInfoDocumentName, name.c_str())); }
  // The table entry is a signed 16-bit value; the cast keeps the bit pattern.
  void Gate(uint16_t bits) { ASSERT_TRUE(table.SetInt16(kJobInfoGateFlags, static_cast<int16_t>(bits))); }
  // Both lines of the document name for a held job, then for any job.
  std::string Both() {
    // SecurePrint is a job type that gets both lines. With NormalPrint the JOBNAME half would be
    // empty and a test of Both would compare only ACNA.
    SetJobType("SecurePrint");
    return Run<CJobAttrWriter_JOBNAME>(kPdlKindPCL) + Run<CJobAttrWriter_ACNA>(kPdlKindPCL);
  }
};

// A name over the limit is handled in two ways. For device type Printer the 70-byte name gives no
// line at all; for MFP, or a type that cannot be read, it is cut to the first 64 bytes. With a
// limit of 70 the name just fits and the Printer device gets it whole.
TEST_F(NameWritersTest, LongNameIsDroppedOnPrinterDevicesAndCutElsewhere) {
  const std::string name(70, 'n');
  const std::string cut(64, 'n');
  struct Case {
    const char* deviceType;  // null: unreadable
    const char* limit;
    std::string expected;
  } cases[] = {
      {"Printer", "64", ""},
      {"MFP", "64", JobName(cut) + Attr("ACNA", cut)},
      {nullptr, "64", JobName(cut) + Attr("ACNA", cut)},
      {"Printer", "70", JobName(name) + Attr("ACNA", name)},
      // The limit is taken as 16 bits: 65600 is 64.
      {"Printer", "65600", ""},
      {"MFP", "65600", JobName(cut) + Attr("ACNA", cut)},
  };
  for (const Case& c : cases) {
    // Clearing removes the device type of the case before, so the null case really has none to
    // read.
    model.current.clear();
    if (c.deviceType) model.current["pfsst_DeviceType"] = c.deviceType;
    Limits(c.limit);
    // The name is set again for each case, so a case does not depend on what an earlier run left
    // in the entry.
    Document(name);
    EXPECT_EQ(Both(), c.expected) << (c.deviceType ? c.deviceType : "-") << " " << c.limit;
  }
}

TEST_F(NameWritersTest, CutNeverSplitsADoubleByteCharacter) {
  system->setAnsiCodePage(932);
  model.current["pfsst_DeviceType"] = "MFP";
  Limits("64");
  // 63 single bytes, then a two-byte character across the limit.
  const std::string name = std::string(63, 'a') + "\x93\xfa" + "bbbb";
  Document(name);
  const std::string cut(63, 'a');
  EXPECT_EQ(Both(), JobName(cut) + Attr("ACNA", cut));
  // On a Printer device it is too long in the model's code page.
  model.current["pfsst_DeviceType"] = "Printer";
  // The name is not set again before this run. An empty result therefore also shows that the entry
  // still holds the full name: a stored cut of 63 bytes would fit the limit and be written.
  EXPECT_EQ(Both(), "");
}

TEST_F(NameWritersTest, PrinterLengthIsCountedInTheModelsCodePage) {
  model.current["pfsst_DeviceType"] = "Printer";
  Limits("40");
  // Thirty characters that take one byte each in a single-byte code page and two in UTF-8, so a
  // limit of 40 lies between the two lengths, 30 and 60.
  std::u16string wide(30, u'\u00E9');
  Document(WideToAnsi(wide));
  const std::string utf8 = WideToUtf8(wide);
  // The capability changes only how the text is written. The line carries 60 bytes although the
  // limit is 40, because the length is judged in the model's code page and not in the output
  // encoding.
  model.globals["*CapSupport_UTF8:"] = "True";
  EXPECT_EQ(Both(), JobName(utf8) + Attr("ACNA", utf8));
  // In UTF-8 the name is 60 bytes.
  model.current["pfsst_FeatureSet"] = "Set1";
  // The selected feature set now names code page 65001, so the same name counts as 60 bytes and is
  // dropped.
  model.optionAttributes[{"pfsst_FeatureSet", "Set1", "*CodePage:"}] = {"65001"};
  EXPECT_EQ(Both(), "");
}

TEST_F(NameWritersTest, WhichJobsGetWhichLine) {
  // DAID needs accounting switched on and the VQJ capability. Without these two settings its
  // column would be empty for every job type and show nothing about the types.
  model.current = {{"AccountingSystem", "Standard"}, {"AccountIDSelection", "UseAll"}};
  model.globals["*CapSupport_VQJ:"] = "True";
  Limits("64");
  Document("Report");
  JobAccountRecord record;
  Fill(record.accountId, u"A1");
  ASSERT_TRUE(table.SetAccountRecord(record));
  struct Case {
    const char* jobType;
    bool jobName;
    bool acna;
    bool daid;
  } cases[] = {
      {"NormalPrint", false, true, true},   {"SecurePrint", true, true, true},   {"SamplePrint", true, true, true},
      {"DelayedPrint", true, true, true},   {"Fax", false, true, true},          {"SaveToMailBox", true, true, true},
      {"Form", false, false, false},        {"PrivateMailBox", true, true, true}, {"PublicMailBox", true, true, true},
  };
  for (const Case& c : cases) {
    SetJobType(c.jobType);
    EXPECT_EQ(Run<CJobAttrWriter_JOBNAME>(kPdlKindPCL), c.jobName ? JobName("Report") : "") << c.jobType;
    EXPECT_EQ(Run<CJobAttrWriter_ACNA>(kPdlKindPCL), c.acna ? Attr("ACNA", "Report") : "") << c.jobType;
    EXPECT_EQ(Run<CJobAttrWriter_DAID>(kPdlKindPCL), c.daid ? Attr("DAID", "A1") : "") << c.jobType;
  }
}

// A missing limit means no line, not an unlimited name. The same holds for a name that is empty or
// only blanks.
TEST_F(NameWritersTest, NothingWithoutANameOrALimit) {
  model.current["pfsst_DeviceType"] = "MFP";
  Limits("64");
  for (const char* name : {"", "   "}) {
    Document(name);
    EXPECT_EQ(Both(), "") << '"' << name << '"';
  }
  Document("Report");
  model.optionAttributes.clear();
  EXPECT_EQ(Both(), "");
  // The option exists here but its value list is empty, which has to count as no limit just like a
  // missing option.
  model.optionAttributes[{"PJLInfo", "ACNA", "*MaxLength:"}] = {};
  EXPECT_EQ(Run<CJobAttrWriter_ACNA>(kPdlKindPCL), "");
}

TEST_F(NameWritersTest, DocumentNameIsCleanedOfLineBreaksAndQuotes) {
  Limits("64");
  // With the line break left in, the rest of the name would stand on a line of its own and read as
  // a PJL command; a quote left in would end the quoted value early.
  Document("Q3\r\n@PJL SET HOLD=OFF\"x");
  EXPECT_EQ(Both(), JobName("Q3@PJL SET HOLD=OFFx") + Attr("ACNA", "Q3@PJL SET HOLD=OFFx"));
}

// With RetrieveDocType Manual the job name comes from RetrieveDocName and not from the document
// entry, which is filled here only to show that it is not used. The length limit of 8 does not
// touch the 16 characters of the first case; a character outside the allowed range drops the whole
// line.
TEST_F(NameWritersTest, TypedJobNameIsCheckedByCharacterOnly) {
  model.current["RetrieveDocType"] = "Manual";
  // The range runs from 0x20 to 0x7E, so the tab (0x09) of the second case lies outside it.
  model.optionAttributes[{"PJLInfo", "JOBNAME", "*MinMaxSb:"}] = {"0x20,0x7E"};
  Limits("8");
  Document("FromDocument");
  SetJobType("SecurePrint");
  struct Case {
    const char* typed;  // null: unreadable
    std::string expected;
  } cases[] = {
      {"Quarterly report", JobName("Quarterly report")},  // longer than the limit: kept whole
      {"Tab\there", ""},
      {"", ""},
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    if (c.typed) {
      model.current["RetrieveDocName"] = c.typed;
    } else {
      // Erasing makes the setting unreadable; otherwise the typed name of the case before would
      // still be there.
      model.current.erase("RetrieveDocName");
    }
    EXPECT_EQ(Run<CJobAttrWriter_JOBNAME>(kPdlKindPCL), c.expected) << (c.typed ? c.typed : "-");
  }
  // A typed double-byte character needs an allowed double-byte range.
  system->setAnsiCodePage(932);
  model.current["RetrieveDocName"] = "\xE6\x97\xA5";  // the fixture model gives UTF-8 options
  EXPECT_EQ(Run<CJobAttrWriter_JOBNAME>(kPdlKindPCL), "");
  // In code page 932 the typed character is 0x93FA. That lies between 0x889F and 0x9872, the
  // bounds these four bytes give when taken in pairs.
  model.optionAttributes[{"PJLInfo", "JOBNAME", "*MinMaxDb:"}] = {"0x88,0x9F,0x98,0x72"};
  model.globals["*CapSupport_UTF8:"] = "True";
  EXPECT_EQ(Run<CJobAttrWriter_JOBNAME>(kPdlKindPCL), JobName("\xE6\x97\xA5"));
}

// Entry 33 replaces the document name when gate bit 0x40 is set. The 100 bytes pass whole although
// the limit is 8 and the device is a Printer, where the job's own name would be dropped.
TEST_F(NameWritersTest, HandedInDocumentNameIsTakenUnchecked) {
  model.current["pfsst_DeviceType"] = "Printer";
  Limits("8");
  Document("Report");
  const std::string supplied(100, 's');
  ASSERT_TRUE(table.SetString(33, supplied.c_str()));
  Gate(0x40);
  EXPECT_EQ(Run<CJobAttrWriter_ACNA>(kPdlKindPCL), Attr("ACNA", supplied));
  // Released also when the account record came from the outside prompt.
  JobAccountRecord record;
  record.flags = JobAccountRecord::kFlagFromPrompt;
  ASSERT_TRUE(table.SetAccountRecord(record));
  EXPECT_EQ(Run<CJobAttrWriter_ACNA>(kPdlKindPCL), Attr("ACNA", supplied));
  // A released empty text still gives the line, with an empty value. This differs from the job's
  // own name, where empty means no line.
  ASSERT_TRUE(table.SetString(33, ""));
  EXPECT_EQ(Run<CJobAttrWriter_ACNA>(kPdlKindPCL), Attr("ACNA", ""));
  // Not released: the job's own name, checked.
  Gate(0x20);
  EXPECT_EQ(Run<CJobAttrWriter_ACNA>(kPdlKindPCL), Attr("ACNA", "Report"));
}

// The line depends on accounting being readable and not None, and on the VQJ capability. The value
// is the prompted id when kFlagPrompt is set, else the plain one, and empty for BillingID with
// either flag state.
TEST_F(NameWritersTest, AccountId) {
  struct Case {
    const char* system;  // null: unreadable
    const char* selection;
    bool vqj;
    int32_t flags;
    std::string expected;
  } cases[] = {
      {"Standard", "UseAll", true, 0, Attr("DAID", "A1")},
      {"Standard", "JobOwner", true, JobAccountRecord::kFlagPrompt, Attr("DAID", "P2")},
      {"Standard", "BillingID", true, 0, Attr("DAID", "")},
      {"Standard", "BillingID", true, JobAccountRecord::kFlagPrompt, Attr("DAID", "")},
      {"UseTool", "UseAll", true, 0, Attr("DAID", "A1")},
      {"Standard", "UseAll", false, 0, ""},
      {"None", "UseAll", true, 0, ""},
      {nullptr, "UseAll", true, 0, ""},
  };
  for (const Case& c : cases) {
    model.current.clear();
    model.globals.clear();
    if (c.system) model.current["AccountingSystem"] = c.system;
    model.current["AccountIDSelection"] = c.selection;
    if (c.vqj) model.globals["*CapSupport_VQJ:"] = "True";
    JobAccountRecord record;
    record.flags = c.flags;
    // Both ids are filled with different texts, so the expected value tells which field the writer
    // took.
    Fill(record.accountId, u"A1");
    Fill(record.promptAccountId, u"P2");
    ASSERT_TRUE(table.SetAccountRecord(record));
    EXPECT_EQ(Run<CJobAttrWriter_DAID>(kPdlKindPCL), c.expected)
        << (c.system ? c.system : "-") << " " << c.selection << c.vqj << c.flags;
  }
  // An empty account id still gives the line.
  ASSERT_TRUE(table.SetAccountRecord(JobAccountRecord{}));
  EXPECT_EQ(Run<CJobAttrWriter_DAID>(kPdlKindPCL), "");  // accounting is still unreadable
  // The last case left the selection at UseAll and the capability at True, so the accounting
  // system is what turns the missing line into one with an empty value.
  model.globals["*CapSupport_VQJ:"] = "True";
  model.current["AccountingSystem"] = "Standard";
  EXPECT_EQ(Run<CJobAttrWriter_DAID>(kPdlKindPCL), Attr("DAID", ""));
}

// Gate bit 0x10 releases entry 31 as the account id. A record with kFlagFromPrompt blocks it, and
// the writer falls back to its own value, which is empty for BillingID. The handed-in document
// name has no such block.
TEST_F(NameWritersTest, HandedInAccountIdIsBlockedForPromptRecords) {
  model.current = {{"AccountingSystem", "Standard"}, {"AccountIDSelection", "BillingID"}};
  model.globals["*CapSupport_VQJ:"] = "True";
  ASSERT_TRUE(table.SetString(31, "EXT-7"));
  Gate(0x10);
  EXPECT_EQ(Run<CJobAttrWriter_DAID>(kPdlKindPCL), Attr("DAID", "EXT-7"));
  JobAccountRecord record;
  record.flags = JobAccountRecord::kFlagFromPrompt;
  ASSERT_TRUE(table.SetAccountRecord(record));
  EXPECT_EQ(Run<CJobAttrWriter_DAID>(kPdlKindPCL), Attr("DAID", ""));
}

// The accounting predicates of the writer base.
class PredicateProbe : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  using CJobAttrWriter::IsAccountingEnabled;
  using CJobAttrWriter::IsBillingAccountSelected;
};

// Accounting counts as enabled for any readable system but None, even an empty one. The billing
// account counts as selected for BillingID and UseAll unless the system is UseTool, and does not
// depend on accounting being enabled: None with BillingID gives false and true.
TEST_F(NameWritersTest, AccountingPredicates) {
  struct Case {
    const char* system;     // null: unreadable
    const char* selection;  // null: unreadable
    bool enabled;
    bool billing;
  } cases[] = {
      {"Standard", "BillingID", true, true}, {"Standard", "UseAll", true, true},
      {"Standard", "JobOwner", true, false}, {"Standard", nullptr, true, false},
      {"UseTool", "BillingID", true, false}, {"None", "BillingID", false, true},
      {nullptr, "UseAll", false, true},      {"", "UseAll", true, true},
  };
  for (const Case& c : cases) {
    model.current.clear();
    if (c.system) model.current["AccountingSystem"] = c.system;
    if (c.selection) model.current["AccountIDSelection"] = c.selection;
    PredicateProbe probe(&model, &table);
    EXPECT_EQ(probe.IsAccountingEnabled(), c.enabled) << (c.system ? c.system : "-");
    EXPECT_EQ(probe.IsBillingAccountSelected(), c.billing) << (c.system ? c.system : "-") << " "
                                                            << (c.selection ? c.selection : "-");
  }
  JobAccountRecord record;
  // Two other flags are set first, to show that they do not select the second group; adding
  // kFlagPrompt does.
  record.flags = JobAccountRecord::kFlagEnterName | JobAccountRecord::kFlagFromPrompt;
  EXPECT_FALSE(CJobAttrWriter::UsesSecondAccountGroup(record));
  record.flags |= JobAccountRecord::kFlagPrompt;
  EXPECT_TRUE(CJobAttrWriter::UsesSecondAccountGroup(record));
}

TEST(NameWritersWithoutModel, WriteNothing) {
  compat::testing::TestSystem sys;
  std::string out;
  // A null model and a null table must be accepted and must leave the output untouched.
  CJobAttrWriter_JOBNAME(nullptr, nullptr).RunWithLineEnd(out, kPdlKindPCL);
  CJobAttrWriter_ACNA(nullptr, nullptr).RunWithLineEnd(out, kPdlKindPCL);
  CJobAttrWriter_DAID(nullptr, nullptr).RunWithLineEnd(out, kPdlKindPCL);
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace Kppf
