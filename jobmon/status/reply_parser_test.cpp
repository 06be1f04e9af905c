#include "jobmon/status/reply_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "compat/testing/test_system.h"
#include "host/standin/device_sim.h"
#include "jobmon/monitor_state.h"
#include "jobmon/port/port_context.h"
#include "jobmon/testing/port_fixture.h"
#include "jobmon/status/job_list.h"
#include "jobmon/status/status_variables.h"

namespace jobmon {
namespace {

// A USB port whose back channel gives scripted reads: each ReadPort takes
// the next entry (bytes, or a failure with an error) and gives no bytes
// once the script is used up.
struct ScriptedRead {
  std::string bytes;
  DWORD error = 0;  // FALSE with this error and nothing written to the buffer
};

class ReplyParserTest : public ::testing::Test {
 protected:
  ReplyParserTest() {
    DllEntryPoint(nullptr, DLL_PROCESS_ATTACH, nullptr);
    sys_->clock().SetVirtual();
    ReadWindowsVersion();
    {
      GlobalLock g;
      port_ = CreatePortContext(u"USB001", u"Printer A");
    }
    port_->endpoint.kind = kKindAny | kKindUsb | kKindBidi;
    // No display value yet (a new port has a zero block).
    if (StatusVariable* row = FindVariable(*port_, "PrinterDisplay", false)) FreeVariableData(*row);
    port_->monitor.port = this;
    port_->monitor.table.pfnStartDocPort = [](HANDLE h, LPWSTR, DWORD, DWORD, LPBYTE) {
      ++Self(h)->startDocs;
      return TRUE;
    };
    port_->monitor.table.pfnEndDocPort = [](HANDLE h) {
      ++Self(h)->endDocs;
      return TRUE;
    };
    port_->monitor.table.pfnReadPort = [](HANDLE h, LPBYTE buffer, DWORD size, LPDWORD read) {
      ReplyParserTest* self = Self(h);
      ++self->readCalls;
      *read = 0;
      if (self->script.empty()) return TRUE;
      ScriptedRead next = self->script.front();
      self->script.pop_front();
      if (next.error) {
        SetLastError(next.error);
        return FALSE;
      }
      // What does not fit waits for the next read.
      const size_t n = std::min<size_t>(next.bytes.size(), size);
      if (n < next.bytes.size()) self->script.push_front({next.bytes.substr(n), 0});
      std::memcpy(buffer, next.bytes.data(), n);
      *read = static_cast<DWORD>(n);
      return TRUE;
    };
  }
  ~ReplyParserTest() override {
    GlobalLock g;
    DestroyPortContext(port_);
  }
  static ReplyParserTest* Self(HANDLE h) { return static_cast<ReplyParserTest*>(h); }

  // One call of the reader over these reads.
  void Read(std::vector<std::string> reads, bool publish = false) {
    for (auto& r : reads) script.push_back({std::move(r), 0});
    ASSERT_TRUE(ReadPjlReplies(*port_, publish));
  }

  StatusVariable* Var(const char* name) { return FindVariable(*port_, name, false); }
  std::vector<BYTE> Bytes(const char* name) {
    StatusVariable* row = Var(name);
    if (!row || !row->data) return {};
    const DWORD size = VariableDataSize(*row);
    return std::vector<BYTE>(row->data.get(), row->data.get() + size);
  }
  // The text of PrinterDisplay; "<none>" without data.
  std::u16string Display() {
    std::vector<BYTE> b = Bytes("PrinterDisplay");
    if (b.size() != 132) return u"<none>";
    DWORD tag = 0;
    std::memcpy(&tag, b.data(), 4);
    EXPECT_EQ(tag, 16u);
    std::u16string s;
    for (size_t i = 0; i < 32; ++i) {
      char16_t u = 0;
      std::memcpy(&u, b.data() + 4 + 2 * i, 2);
      if (!u) break;
      s += u;
    }
    for (size_t i = 68; i < 132; ++i) EXPECT_EQ(b[i], 0) << "padding byte " << i;
    return s;
  }
  DWORD Dword(const char* name, DWORD none = 0xDEADBEEF) {
    DWORD v = none;
    GetVariableDword(*port_, name, &v);
    return v;
  }
  PrintingJobInfoRecord JobRecord() {
    PrintingJobInfoRecord r{};
    std::vector<BYTE> b = Bytes("PrintingJobInfo2");
    EXPECT_EQ(b.size(), sizeof r);
    if (b.size() == sizeof r) std::memcpy(&r, b.data(), sizeof r);
    return r;
  }
  JobNode* AddJob(DWORD id, const char* streamJcid, const char* sentJcid = "") {
    JobNode* node = AppendJobNode(*port_, id);
    std::strncpy(node->streamJcid, streamJcid, kJcidSize - 1);
    std::strncpy(node->sentJcid, sentJcid, kJcidSize - 1);
    return node;
  }
  // Every row's data, to see what a reply changed.
  std::vector<std::vector<BYTE>> Snapshot() {
    std::vector<std::vector<BYTE>> out;
    for (const StatusVariable* row = port_->status.table->rows; row->name; ++row)
      out.push_back(row->data ? std::vector<BYTE>(row->data.get(), row->data.get() + VariableDataSize(*row))
                              : std::vector<BYTE>{});
    return out;
  }

  compat::testing::TestSystem sys_;
  PortContext* port_ = nullptr;
  std::deque<ScriptedRead> script;
  int readCalls = 0, startDocs = 0, endDocs = 0;
};

const std::string kInfoStatus = "@PJL INFO STATUS\r\nCODE=10001\r\nDISPLAY=\"READY\"\r\nONLINE=TRUE\r\n\f";
const char kJcidA[] = "03504331000012AB00C0FFEE";
const char kJcidB[] = "03504331000012AB00C0FFEF";

TEST_F(ReplyParserTest, InfoStatusSetsTheDisplayAndNothingElse) {
  const auto before = Snapshot();
  Read({kInfoStatus});
  EXPECT_EQ(Display(), u"READY");
  const auto after = Snapshot();
  size_t i = 0;
  for (const StatusVariable* row = port_->status.table->rows; row->name; ++row, ++i) {
    if (std::strcmp(row->name, "PrinterDisplay") == 0) continue;
    EXPECT_EQ(before[i], after[i]) << row->name;
  }
  // The monitor's own document was opened for the reads and closed again.
  EXPECT_EQ(startDocs, 1);
  EXPECT_EQ(endDocs, 1);
  EXPECT_FALSE(port_->state.Has(kPortDocOpen));
  EXPECT_FALSE(port_->status.replyCarry);
}

TEST_F(ReplyParserTest, AReplySplitAnywhereOverTwoCallsGivesTheSameResult) {
  const size_t afterDisplay = kInfoStatus.find("DISPLAY=") + 8;
  for (size_t at = 1; at < kInfoStatus.size(); ++at) {
    SCOPED_TRACE("split at " + std::to_string(at) + (at == afterDisplay ? " (after DISPLAY=)" : ""));
    if (StatusVariable* row = Var("PrinterDisplay")) row->data.reset();
    Read({kInfoStatus.substr(0, at)});
    // The display line is taken once its LF has arrived.
    EXPECT_EQ(Display(), at <= afterDisplay + 8 ? u"<none>" : u"READY");
    Read({kInfoStatus.substr(at)});
    EXPECT_EQ(Display(), u"READY");
    EXPECT_FALSE(port_->status.replyCarry);
    EXPECT_EQ(port_->status.parser->current, &kNoReplyCommand);
  }
}

TEST_F(ReplyParserTest, RepliesSplitOverReadsOfOneCallAndSeveralInOneRead) {
  const std::string two = kInfoStatus + "@PJL DINQUIRE LANG\r\nFRENCH\r\n\f";
  Read({two.substr(0, 5), two.substr(5, 40), two.substr(45)});
  EXPECT_EQ(Display(), u"READY");
  EXPECT_EQ(port_->status.displayLanguage, 2u);
}

TEST_F(ReplyParserTest, UnchangedUnfinishedReplyIsDroppedAtTheThirdRead) {
  const std::string cut = "@PJL USTATUS DEVICE\r\nCODE=10001\r\nDISPLAY=\"REA";
  // First call: the read with the text, then an empty read (the text once
  // more, unchanged). Its rest still completes the reply.
  Read({cut});
  Read({"DY\"\r\n\f"});
  EXPECT_EQ(Display(), u"READY");

  if (StatusVariable* row = Var("PrinterDisplay")) row->data.reset();
  Read({cut});  // reads 1 and 2
  Read({});     // read 3: the same unfinished text again: given up
  EXPECT_FALSE(port_->status.replyCarry);
  EXPECT_TRUE(port_->status.parser->skipMode);
  // What is left of that reply is skipped; the next reply is parsed.
  Read({"DY\"\r\n\f@PJL INFO STATUS\r\nDISPLAY=\"NEXT\"\r\n\f"});
  EXPECT_EQ(Display(), u"NEXT");
  EXPECT_FALSE(port_->status.parser->skipMode);
}

TEST_F(ReplyParserTest, UnknownRepliesAndLinesAreSkippedToTheirFormFeed) {
  Read({"@PJL USTATUS TIMED\r\nCODE=1\r\nDISPLAY=\"NO\"\r\n\f"
        "junk\f"
        "@PJL INFO STATUS\r\nBOGUS=1\r\nDISPLAY=\"NO\"\r\n\f"
        "@PJL INFO STATUS\r\nDISPLAY=\"YES\"\r\n\f"});
  EXPECT_EQ(Display(), u"YES");
}

TEST_F(ReplyParserTest, UnknownReplyWithoutItsFormFeedIsSkippedAcrossReads) {
  Read({"@PJL USTATUS TIMED\r\nDISPLAY=\"NO\"\r\n"});
  EXPECT_TRUE(port_->status.parser->skipMode);
  Read({"DISPLAY=\"STILL NO\"\r\n\f@PJL INFO STATUS\r\nDISPLAY=\"YES\"\r\n\f"});
  EXPECT_EQ(Display(), u"YES");
}

TEST_F(ReplyParserTest, ZeroByteEndsWhatTheReadGave) {
  std::string read = "@PJL INFO STATUS\r\nDISPLAY=\"AB";
  read += '\0';
  read += "CD\"\r\n\f";
  Read({read});
  EXPECT_EQ(Display(), u"<none>");  // the reply is cut at the zero byte
  Read({"\"\r\n\f"});
  EXPECT_EQ(Display(), u"AB");
}

TEST_F(ReplyParserTest, DisplayTextIsUtf8WithTheMarksAndBlanks) {
  struct Case {
    std::string value;
    std::u16string display;
  } cases[] = {
      {"PRINTING \xE2\x9C\x93", u"PRINTING V"},
      {"\xC3\x84rger", u"\u00C4rger"},
      // 33 characters: only 32 are kept.
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"},
      // U+E001 at unit 24 and U+E002 at unit 32: units 24 to 32 become blanks.
      {"LINE ONE        TONER  \xEE\x80\x81" "1234567\xEE\x80\x82", u"LINE ONE        TONER           "},
      // Only one of the marks: left as it is.
      {"LINE ONE        TONER  \xEE\x80\x81" "12345678", u"LINE ONE        TONER  \uE00112345678"},
      {"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Read({"@PJL USTATUS DEVICE\r\nDISPLAY=\"" + c.value + "\"\r\n\f"});
    EXPECT_EQ(Display(), c.display);
  }
  // A display line without its quote changes nothing.
  Read({"@PJL INFO STATUS\r\nDISPLAY=READY\r\n\f"});
  EXPECT_EQ(Display(), u"");
}

TEST_F(ReplyParserTest, UnchangedDisplayIsNotMarkedChanged) {
  Read({kInfoStatus});
  StatusVariable* row = Var("PrinterDisplay");
  ASSERT_NE(row, nullptr);
  row->changed = 0;
  Read({kInfoStatus});
  EXPECT_EQ(row->changed, 0u);
  Read({"@PJL INFO STATUS\r\nDISPLAY=\"BUSY\"\r\n\f"});
  EXPECT_NE(row->changed, 0u);
}

TEST_F(ReplyParserTest, DisplayLanguageAnswers) {
  struct Case {
    const char* body;
    DWORD number;
  } cases[] = {{"JAPANESE", 14}, {"ESPERANTO", 0}, {"ENGLISH", 1}, {"HUNGARIAN", 19}, {"PORTUGUESE", 11}, {"", 0}};
  port_->status.displayLanguageStatus = 1;  // the query asks
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    port_->status.displayLanguage = 77;
    Read({std::string("@PJL DINQUIRE LANG\r\n") + c.body + "\r\n\f"});
    EXPECT_EQ(port_->status.displayLanguage, c.number);
    EXPECT_EQ(Dword("DisplayLang"), c.number);
  }
  // Without a query only the port's answer is kept.
  port_->status.displayLanguageStatus = 0;
  Read({"@PJL DINQUIRE LANG\r\nFRENCH\r\n\f"});
  EXPECT_EQ(port_->status.displayLanguage, 2u);
  EXPECT_EQ(Dword("DisplayLang"), 0u);
}

TEST_F(ReplyParserTest, ServiceTagAndPageCount) {
  Read({"@PJL INFO SERVICETAG\r\nABC1234XYZ\r\n\f"});
  EXPECT_STREQ(reinterpret_cast<const char*>(port_->status.serviceTag), "ABC1234");
  EXPECT_TRUE(Bytes("ServiceTag").empty() || Bytes("ServiceTag")[0] == 0);
  port_->status.serviceTagStatus = 1;
  Read({"@PJL INFO SERVICETAG\r\nQ9\r\n\f"});
  std::vector<BYTE> tag = Bytes("ServiceTag");
  ASSERT_EQ(tag.size(), 32u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(tag.data())), "Q9");

  Read({"@PJL INFO PAGECOUNT\r\nPAGECOUNT=1234\r\n\f"});
  EXPECT_EQ(Dword("PageCount"), 1234u);
  Read({"@PJL INFO PAGECOUNT\r\n77\r\n\f"});
  EXPECT_EQ(Dword("PageCount"), 77u);
}

TEST_F(ReplyParserTest, VariablesReplySetsOnlyTheVariablesOfTheTable) {
  const auto before = Snapshot();
  Read({"@PJL INFO VARIABLES\r\nCOPIES=2 [2 RANGE]\r\n\t1\r\n\t999\r\n\f"});
  EXPECT_EQ(Snapshot(), before);

  struct Case {
    const char* line;
    const char* variable;
    DWORD value;
  } cases[] = {
      {"POWERSAVETIME=15 [3 ENUMERATED]\r\n\t15\r\n\t30\r\n\t60", "OppPowerSaveTime", 15},
      {"PAPERTYPE2=HEAVY", "OppPaperType2", 18},
      {"PAPERTYPE4=COATED2", "OppPaperType4", 17},
      {"PAPERTYPE=OHP", "OppPaperType", 2},
      {"PAPERTYPE7=CARD", "OppPaperType", 3},
      {"PAPERSORT=ON", "OppPaperSort", 1},
      {"INTRAYMTDIR=LONG", "OppIntrayMTDir", 1},
      {"OUTBIN=OUTTRAY2", "OppOuttray", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Read({std::string("@PJL INFO VARIABLES\r\nCOPIES=2\r\nPAPER FEED=AUTO\r\n") + c.line + "\r\nECONOMODE=OFF\r\n\f"});
    EXPECT_EQ(Dword(c.variable), c.value);
  }
  // A word that no row begins leaves the value alone.
  Read({"@PJL INFO VARIABLES\r\nPAPERSORT=MAYBE\r\n\f"});
  EXPECT_EQ(Dword("OppPaperSort"), 1u);
}

TEST_F(ReplyParserTest, PowerSaveTime2ExistsOnlyForItsModels) {
  Read({"@PJL INFO VARIABLES\r\nPOWERSAVETIME2=30\r\n\f"});
  EXPECT_EQ(Var("OppPowerSaveTime2"), nullptr);
  port_->device.modelMask = 1;
  Read({"@PJL INFO VARIABLES\r\nPOWERSAVETIME2=30\r\n\f"});
  EXPECT_EQ(Dword("OppPowerSaveTime2"), 30u);
  EXPECT_EQ(Dword("OppPowerSaveTime"), 0xDEADBEEFu);
}

TEST_F(ReplyParserTest, InquireTakesTheValueFromTheNextLine) {
  Read({"@PJL INQUIRE POWERSAVETIME\r\n45\r\n\f"});
  EXPECT_EQ(Dword("OppPowerSaveTime"), 45u);
  Read({"@PJL INQUIRE PAPERTYPE1\r\nCOAT", "ED2\r\n\f"});
  EXPECT_EQ(Dword("OppPaperType1"), 17u);
  Read({"@PJL INQUIRE COPIES\r\n3\r\n\f"});
  EXPECT_FALSE(port_->status.parser->inquire);
}

TEST_F(ReplyParserTest, ConfigurationReplySetsTraysAndOptions) {
  // Four default trays: 2001, then 1 to 3 of kind 3.
  struct Bin {
    WORD id, kind, paper;
    BYTE level, type;
    DWORD orientation;
  };
  static_assert(sizeof(Bin) == 12);
  struct {
    DWORD count = 4;
    Bin bins[4] = {{2001, 2001, 0xFFFF, 255, 0, 0}, {1, 3, 9, 249, 0, 0}, {2, 3, 9, 249, 0, 0}, {3, 3, 9, 249, 0, 0}};
  } bins;
  ASSERT_TRUE(SetVariableBytes(Var("PrinterBinConfig"), &bins, sizeof bins, true));

  Read({"@PJL INFO CONFIG\r\nIN TRAYS [2 ENUMERATED]\r\n\tINTRAY1\r\nINTRAY2TYPE=NORMAL\r\nINTRAY3TYPE=LARGE\r\n"
        "DUPLEX\r\nOUT TRAYS [2 ENUMERATED]\r\n\tOUTTRAY1\r\n",
        "\tOUTTRAY2\r\nMEMORY=65536\r\n\f"});
  std::vector<BYTE> opt = Bytes("PrinterOptConfig");
  const std::vector<DWORD> twoEntries = {2, 0x00010001, 0, 0x17711771, 0};
  ASSERT_EQ(opt.size(), 4u + 16u);
  std::vector<DWORD> words(5);
  std::memcpy(words.data(), opt.data(), opt.size());
  EXPECT_EQ(words, twoEntries);
  std::vector<BYTE> b = Bytes("PrinterBinConfig");
  ASSERT_EQ(b.size(), sizeof bins);
  std::memcpy(&bins, b.data(), sizeof bins);
  EXPECT_EQ(bins.bins[1].kind, 3);
  EXPECT_EQ(bins.bins[2].kind, 2);
  EXPECT_EQ(bins.bins[3].kind, 3);

  // A fresh reply removes the duplex unit until the reply names it again
  // (also when its first line comes in two reads); the second output tray
  // stays.
  Read({"@PJL INFO CON", "FIG\r\nMEMORY=65536\r\n\f"});
  opt = Bytes("PrinterOptConfig");
  ASSERT_EQ(opt.size(), 4u + 8u);
  words.assign(3, 0);
  std::memcpy(words.data(), opt.data(), opt.size());
  EXPECT_EQ(words, (std::vector<DWORD>{1, 0x17711771, 0}));
}

// --- jobs ---------------------------------------------------------------

std::string JobReply(const std::string& lines) { return "@PJL USTATUS JOB\r\n" + lines + "\f"; }

TEST_F(ReplyParserTest, JobStartByJcidThenPagesThenEnd) {
  JobNode* a = AddJob(7, kJcidA, kJcidA);
  Read({JobReply(std::string("START\r\nNAME=\"") + kJcidA + "\"\r\n")});
  PrintingJobInfoRecord r = JobRecord();
  EXPECT_EQ(r.jobId, 7u);
  EXPECT_EQ(r.pagesPrinted, 0u);
  EXPECT_EQ(Var("PrintingJobInfo2")->recordFlags, kJobInfoStarted | kJobInfoHasData);
  EXPECT_EQ(a->streamJcid[0], 0);  // reported: the job's JCID is cleared
  ASSERT_NE(port_->status.jobInfoQueue, nullptr);
  EXPECT_EQ(JobInfoQueueCount(port_->status.jobInfoQueue), 1u);
  EXPECT_FALSE(port_->status.parser->pending);

  Read({"@PJL USTATUS PAGE\r\n3\r\n\f"});
  EXPECT_EQ(JobRecord().pagesPrinted, 3u);
  Read({"@PJL USTATUS PAGE\r\n5\r\n\f"});
  EXPECT_EQ(JobRecord().pagesPrinted, 5u);

  // The end matches the trailer's JCID.
  Read({JobReply(std::string("END\r\nNAME=\"") + kJcidA + "\"\r\nPAGES=5\r\n")});
  r = JobRecord();
  EXPECT_EQ(r.jobId, 7u);
  EXPECT_EQ(r.pagesPrinted, 0u);
  EXPECT_EQ(Var("PrintingJobInfo2")->recordFlags, kJobInfoStarted | kJobInfoEnded | kJobInfoHasData);
}

TEST_F(ReplyParserTest, PagesBelowTheLastNumberStartANewCount) {
  AddJob(7, kJcidA);
  Read({JobReply(std::string("START\r\nNAME=\"") + kJcidA + "\"\r\n")});
  Read({"@PJL USTATUS PAGE\r\n4\r\n\f"});
  Read({"@PJL USTATUS PAGE\r\n1\r\n\f"});
  EXPECT_EQ(JobRecord().pagesPrinted, 5u);
  Read({"@PJL USTATUS PAGE\r\n0\r\n\f"});
  EXPECT_EQ(JobRecord().pagesPrinted, 5u);
}

TEST_F(ReplyParserTest, PagesWithoutAJobRecordChangeNothing) {
  Read({"@PJL USTATUS PAGE\r\n3\r\n\f"});
  EXPECT_TRUE(Bytes("PrintingJobInfo2").empty());
}

TEST_F(ReplyParserTest, MsJobNameGivesTheSpoolerJobId) {
  Read({JobReply("START\r\nNAME=\"MSJOB 42\"\r\n")});
  EXPECT_EQ(JobRecord().jobId, 42u);
}

TEST_F(ReplyParserTest, NamesThatMatchNoJobAreIgnored) {
  AddJob(7, "");  // a job whose stream had no JCID
  AddJob(8, kJcidA);
  struct Case {
    const char* name;
  } cases[] = {{"NAME=\"\""}, {"NAME=\"03FFFFFFFFFFFFFFFFFFFFFF\""}, {"NAME=\"MSJOB \""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Read({JobReply(std::string("START\r\n") + c.name + "\r\n")});
    EXPECT_TRUE(Bytes("PrintingJobInfo2").empty());
  }
  // An unquoted JCID from "03" on matches.
  Read({JobReply(std::string("START\r\nNAME=") + kJcidA + "\r\n")});
  EXPECT_EQ(JobRecord().jobId, 8u);
}

TEST_F(ReplyParserTest, NameThatIsNeitherQuotedNorAJcidEndsTheParse) {
  AddJob(8, kJcidA);
  Read({JobReply("START\r\nNAME=PRINTJOB\r\nDISPLAY=\"AFTER\"\r\n")});
  EXPECT_TRUE(Bytes("PrintingJobInfo2").empty());
  EXPECT_EQ(Display(), u"<none>");
  Read({kInfoStatus});
  EXPECT_EQ(Display(), u"READY");
}

TEST_F(ReplyParserTest, SecondStartWaitsInTheQueue) {
  AddJob(7, kJcidA);
  AddJob(8, kJcidB);
  Read({JobReply(std::string("START\r\nNAME=\"") + kJcidA + "\"\r\n")});
  Read({JobReply(std::string("START\r\nNAME=\"") + kJcidB + "\"\r\n")});
  EXPECT_EQ(JobRecord().jobId, 7u);  // the variable keeps the first
  ASSERT_EQ(JobInfoQueueCount(port_->status.jobInfoQueue), 2u);
  PrintingJobInfoRecord queued;
  std::memcpy(&queued, port_->status.jobInfoQueue->next->data, sizeof queued);
  EXPECT_EQ(queued.jobId, 8u);
  EXPECT_EQ(port_->status.jobInfoQueue->next->flags, kJobInfoStarted | kJobInfoHasData);

  // Starts without ends fill the queue only to its bound.
  std::string many;
  for (int i = 0; i < 100; ++i) many += JobReply("START\r\nNAME=\"MSJOB " + std::to_string(100 + i) + "\"\r\n");
  Read({many});
  EXPECT_EQ(JobInfoQueueCount(port_->status.jobInfoQueue), kMaxQueuedJobRecords);
  EXPECT_EQ(JobRecord().jobId, 7u);
}

TEST_F(ReplyParserTest, EndWithoutARecordIsNotHandedOn) {
  AddJob(7, "", kJcidA);
  Read({JobReply(std::string("END\r\nNAME=\"") + kJcidA + "\"\r\n")});
  EXPECT_TRUE(Bytes("PrintingJobInfo2").empty());
}

TEST_F(ReplyParserTest, PostScriptJobCanceledByTheHostIgnoresItsName) {
  AddJob(7, kJcidA);
  port_->job.framing.isPostScript = TRUE;
  Read({JobReply(std::string("START\r\nCANCELED\r\nNAME=\"") + kJcidA + "\"\r\n")});
  EXPECT_TRUE(Bytes("PrintingJobInfo2").empty());
  EXPECT_FALSE(port_->job.hostCanceled);
  EXPECT_STREQ(port_->jobHead->streamJcid, kJcidA);
}

TEST_F(ReplyParserTest, HostCanceledResultEndsTheJobs) {
  AddJob(7, kJcidA);
  Read({JobReply("RESULT=HOST_CANCELED\r\n")});
  EXPECT_TRUE(port_->job.ended);
  EXPECT_EQ(port_->jobHead, nullptr);
  EXPECT_EQ(Dword("PrinterQueue"), 0u);
}

TEST_F(ReplyParserTest, PendingRecordSurvivesACompleteReplyOnlyWithoutPublish) {
  AddJob(7, kJcidA);
  Read({JobReply("START\r\n")});
  EXPECT_TRUE(port_->status.parser->pending);
  Read({JobReply(std::string("NAME=\"") + kJcidA + "\"\r\n")});
  EXPECT_EQ(JobRecord().jobId, 7u);
}

// --- the read loop ------------------------------------------------------

TEST_F(ReplyParserTest, ReadLoopIsBoundedWhenTheEmptyReadNeverComes) {
  // A device that never stops talking.
  for (int i = 0; i < 1000; ++i) script.push_back({"@PJL INFO STATUS\r\nDISPLAY=\"X\"\r\n\f", 0});
  ASSERT_TRUE(ReadPjlReplies(*port_, false));
  EXPECT_EQ(readCalls, static_cast<int>(kMaxReadsPerCall));
  EXPECT_EQ(Display(), u"X");

  // A USB port whose reads keep failing with ERROR_GEN_FAILURE: an empty
  // read, after which the loop ends (the buffer of the earlier read is not
  // parsed again).
  script.clear();
  readCalls = 0;
  for (int i = 0; i < 1000; ++i) script.push_back({"", ERROR_GEN_FAILURE});
  ASSERT_TRUE(ReadPjlReplies(*port_, false));
  EXPECT_EQ(readCalls, 2);  // PortRead asks once more after no bytes
}

TEST_F(ReplyParserTest, EndlessLineIsDroppedAtItsBound) {
  std::vector<std::string> reads;
  reads.push_back("@PJL INFO STATUS\r\nDISPLAY=\"");
  for (size_t total = 0; total <= kMaxUnfinishedBytes; total += 1000) reads.push_back(std::string(1000, 'A'));
  Read(reads);
  EXPECT_FALSE(port_->status.replyCarry);
  EXPECT_TRUE(port_->status.parser->skipMode);
  Read({"AAA\"\r\n\f" + kInfoStatus});
  EXPECT_EQ(Display(), u"READY");
}

TEST_F(ReplyParserTest, NotBidirectionalPortsDoNotRead) {
  port_->endpoint.kind = kKindAny | kKindLocal;
  script.push_back({kInfoStatus, 0});
  EXPECT_TRUE(ReadPjlReplies(*port_, false));
  EXPECT_EQ(readCalls, 0);
}

TEST_F(ReplyParserTest, DocumentThatCannotBeOpenedMakesTheUsbPortSilent) {
  port_->monitor.table.pfnStartDocPort = [](HANDLE, LPWSTR, DWORD, DWORD, LPBYTE) {
    SetLastError(ERROR_NOT_READY);
    return FALSE;
  };
  port_->device.portMode = 2;
  EXPECT_FALSE(ReadPjlReplies(*port_, false));
  EXPECT_TRUE(port_->device.state.Has(kDeviceSilent));
  EXPECT_EQ(port_->device.portMode, 0u);
}

TEST_F(ReplyParserTest, OpenDocumentIsUsedAndLeftOpen) {
  port_->state.Set(kPortDocOpen);
  Read({kInfoStatus});
  EXPECT_EQ(startDocs, 0);
  EXPECT_EQ(endDocs, 0);
  EXPECT_TRUE(port_->state.Has(kPortDocOpen));
}

TEST_F(ReplyParserTest, ReadPortToBufferGrowsAndKeepsEverything) {
  std::string expected;
  for (int i = 0; i < 6; ++i) {
    std::string chunk(1000, static_cast<char>('a' + i));
    expected += chunk;
    script.push_back({chunk, 0});
  }
  HeapBuffer<BYTE> buffer;
  DWORD capacity = 0, length = 0;
  ASSERT_TRUE(ReadPortToBuffer(*port_, buffer, capacity, length));
  ASSERT_EQ(length, expected.size());
  EXPECT_EQ(capacity % kReadBufferStep, 0u);
  EXPECT_GT(capacity, length);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.get()), length), expected);
  EXPECT_EQ(buffer.get()[length], 0);

  // PortRead asks once more after a read without bytes.
  script.push_back({"", ERROR_ACCESS_DENIED});
  script.push_back({"", ERROR_ACCESS_DENIED});
  EXPECT_FALSE(ReadPortToBuffer(*port_, buffer, capacity, length));
  EXPECT_EQ(length, expected.size());
}

// --- through the port's read path, against a device on loopback ------------

class ReplyReadPathTest : public testing::PortTest {};

TEST_F(ReplyReadPathTest, DeviceRepliesInPiecesReachTheVariables) {
  kphost::DeviceSimulator device;
  std::string error;
  ASSERT_TRUE(device.Start(&error)) << error;
  ports_.AddDevicePort(u"USB001", "127.0.0.1", device.port());
  HANDLE h = Open(u"USB001");
  ASSERT_NE(h, nullptr);
  PortContext& port = Ctx(h);
  ASSERT_TRUE(port.endpoint.kind & kKindBidi);
  // Paced on the system's clock: a piece at once, then one each time the
  // test moves the clock, however slowly the machine runs.
  device.SetReplyPacing(9, std::chrono::milliseconds(5), &sys_->clock());
  device.QueueReply("@PJL INFO STATUS\r\nCODE=10001\r\nDISPLAY=\"READY \xE2\x9C\x93\"\r\nONLINE=TRUE\r\n\f"
                    "@PJL DINQUIRE LANG\r\nGERMAN\r\n\f");
  port.status.displayLanguageStatus = 1;
  ASSERT_TRUE(AcquirePortLock(port, kPortLockWaitMs));
  // Replies arrive in pieces, each call reading what came since the last,
  // in the monitor's own document held open over the calls (a document a
  // call opens itself is closed after a short quiet, and a piece that came
  // later would be dropped with it).
  ASSERT_TRUE(PortStartStatusDoc(port));
  port.state.Set(kPortDocOpen);
  for (int calls = 0; port.status.displayLanguage == 0; ++calls) {
    ASSERT_LT(calls, 500) << "the replies did not reach the variables";
    ASSERT_TRUE(ReadPjlReplies(port, false));
    sys_->clock().Advance(5);
  }
  ASSERT_TRUE(PortEndDoc(port));
  port.state.Clear(kPortDocOpen);
  // With nothing more to say, a call opens its own document and closes it.
  ASSERT_TRUE(ReadPjlReplies(port, false));
  ReleasePortLock(port);
  EXPECT_EQ(port.status.displayLanguage, 3u);
  DWORD language = 0;
  EXPECT_TRUE(GetVariableDword(port, "DisplayLang", &language));
  EXPECT_EQ(language, 3u);
  StatusVariable* row = FindVariable(port, "PrinterDisplay", false);
  ASSERT_TRUE(row && row->data);
  std::u16string text(reinterpret_cast<const char16_t*>(row->data.get() + 4), 7);
  EXPECT_EQ(text, u"READY V");
  EXPECT_FALSE(port.state.Has(kPortDocOpen));
}

}  // namespace
}  // namespace jobmon
