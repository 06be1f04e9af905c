/*
 * Checks the job record from the library's side: the tests fill a job-information table and a
 * scripted model, run Open and Execute against a fake monitor library, and look at the bytes that
 * arrived there. Decoding uses literal offsets instead of the implementation's constants, so a
 * shifted field shows up as a failure. Most cases go through Run and then Decode; those about
 * failures, sessions and the stored id drive the job object directly. The table and model belong
 * to the fixture, so a test with several rounds has to clear what an earlier round left behind.
 */
#include "ui/paper/doc_monitor_job.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/jobheader/job_info_table.h"
#include "framework/testing/fake_model_mgr.h"
#include "ui/testing/doc_monitor_fixture.h"

namespace {

using Kppf::CJobInfoTable;
using sheetui::CDocumentMonitorJob;

// The record read back by its published layout.
struct DecodedRecord {
  uint32_t headerSize, count, fixed1, fixed2;
  std::string headerPort, printer, user;
  // The four bytes at 596, between the user name and the address; nothing should write them.
  uint32_t headerZero;
  uint64_t destinationAddress;
  uint32_t entrySize, kind, timeStamp;
  std::string port, jobId, document, fax1, fax2;
  uint32_t staple;
  int32_t delay;
  // Covers the 64 bytes between the delay and the form name, 668 to 731 within the destination.
  bool zeroAt668;
  std::string form;
};

uint32_t U32(const std::vector<BYTE>& r, size_t at) {
  uint32_t v;
  // memcpy reads the number without asking for alignment of the vector's bytes.
  std::memcpy(&v, r.data() + at, 4);
  return v;
}
// A field's text up to its first NUL, or all of it.
std::string Text(const std::vector<BYTE>& r, size_t at, size_t width) {
  size_t n = 0;
  while (n < width && r[at + n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(r.data() + at), n);
}
// True when every byte after the text up to the field's end is zero.
bool PaddedWithZeros(const std::vector<BYTE>& r, size_t at, size_t width) {
  // Skips the text first; a text that fills the field leaves nothing to check and passes.
  size_t n = 0;
  while (n < width && r[at + n] != 0) ++n;
  for (; n < width; ++n) {
    if (r[at + n] != 0) return false;
  }
  return true;
}

// Expects a vector of the full record size, because the offsets are used without bounds checks. It
// also checks the padding of the text fields, so each test that decodes a record covers that as
// well.
DecodedRecord Decode(const std::vector<BYTE>& r) {
  DecodedRecord d{};
  d.headerSize = U32(r, 0);
  d.count = U32(r, 4);
  d.fixed1 = U32(r, 8);
  d.fixed2 = U32(r, 12);
  d.headerPort = Text(r, 16, 260);
  d.printer = Text(r, 276, 256);
  d.user = Text(r, 532, 64);
  d.headerZero = U32(r, 596);
  std::memcpy(&d.destinationAddress, r.data() + 600, 8);
  // The destination starts right after the 608-byte header; offsets added to it are relative to
  // the destination.
  const size_t e = 608;
  d.entrySize = U32(r, e + 0);
  d.kind = U32(r, e + 4);
  d.timeStamp = U32(r, e + 8);
  d.port = Text(r, e + 12, 260);
  d.jobId = Text(r, e + 272, 64);
  d.document = Text(r, e + 336, 260);
  d.fax1 = Text(r, e + 596, 32);
  d.fax2 = Text(r, e + 628, 32);
  d.staple = U32(r, e + 660);
  std::memcpy(&d.delay, r.data() + e + 664, 4);
  d.zeroAt668 = true;
  for (size_t i = 0; i < 64; ++i) d.zeroAt668 = d.zeroAt668 && r[e + 668 + i] == 0;
  d.form = Text(r, e + 732, 80);
  for (auto [at, width] : std::initializer_list<std::pair<size_t, size_t>>{
           {16, 260}, {276, 256}, {532, 64}, {e + 12, 260}, {e + 272, 64}, {e + 336, 260}, {e + 596, 32},
           {e + 628, 32}, {e + 732, 80}}) {
    // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
    // function that returns one.
    EXPECT_TRUE(PaddedWithZeros(r, at, width)) << "field at " << at;
  }
  return d;
}

class DocumentMonitorJobTest : public sheetui::testing::DocMonitorTest {
 protected:
  void SetUp() override {
    sheetui::testing::DocMonitorTest::SetUp();
    // The index is built before the entries are set: a later BuildIndex drops them, as the
    // missing-entries test relies on. No job type is set here, so the kind is 0 unless a test sets
    // one.
    table_.BuildIndex();
    table_.SetString(Kppf::kJobInfoDocumentName, "Invoice");
    table_.SetString(Kppf::kJobInfoPrinterName, "Office Printer");
    table_.SetString(Kppf::kJobInfoUserName, "alice");
    table_.SetString(Kppf::kJobInfoPortName, "IP_127.0.0.1");
    table_.SetString(Kppf::kJobInfoStorageTarget, "Invoice");
    SetLocalTime(2026, 3, 4, 20, 0, 0);
  }
  // Opens and executes a record for the table and model; the record the
  // library got.
  std::vector<BYTE> Run() {
    // The job ends with this function, so its record is returned as a copy. The address inside
    // that copy can be compared afterwards but no longer followed.
    CDocumentMonitorJob job;
    EXPECT_TRUE(job.Open(table_, model_));
    EXPECT_TRUE(job.HasSession());
    job.Execute();
    EXPECT_TRUE(job.Accepted());
    std::vector<BYTE> record;
    const void* pointer = nullptr;
    EXPECT_EQ(LastRecord(record, pointer), 2u);
    EXPECT_EQ(record.size(), CDocumentMonitorJob::kRecordSize);
    // A zeroed record of the full size keeps Decode within bounds after the size check above has
    // failed.
    if (record.size() != CDocumentMonitorJob::kRecordSize) return std::vector<BYTE>(CDocumentMonitorJob::kRecordSize);
    // The header's address field points at the destination right after it.
    uint64_t address = 0;
    std::memcpy(&address, record.data() + 600, 8);
    // The expected value comes from the pointer the library was given, not from the copy, whose
    // bytes lie elsewhere.
    EXPECT_EQ(address, reinterpret_cast<uintptr_t>(pointer) + 608);
    return record;
  }

  CJobInfoTable table_;
  Kppf::testing::ScriptedModelMgr model_;
};

TEST_F(DocumentMonitorJobTest, EveryFieldLandsAtItsOffset) {
  table_.SetString(Kppf::kJobInfoJobType, "SecurePrint");
  // "Off" is the one value that clears the staple flag, so the 0 expected below shows that the
  // option was read.
  model_.current["StapleInMenu"] = "Off";
  const DecodedRecord d = Decode(Run());
  EXPECT_EQ(d.headerSize, 608u);
  EXPECT_EQ(d.count, 1u);
  EXPECT_EQ(d.fixed1, 3u);
  EXPECT_EQ(d.fixed2, 11u);
  EXPECT_EQ(d.headerPort, "IP_127.0.0.1");
  EXPECT_EQ(d.printer, "Office Printer");
  EXPECT_EQ(d.user, "alice");
  EXPECT_EQ(d.headerZero, 0u);
  EXPECT_EQ(d.entrySize, 812u);
  EXPECT_EQ(d.kind, 3u);
  // 2026-03-04 20:00:00 UTC.
  EXPECT_EQ(d.timeStamp, 1772654400u);
  EXPECT_EQ(d.port, "IP_127.0.0.1");
  EXPECT_EQ(d.jobId, "JOB-1");
  EXPECT_EQ(d.document, "Invoice");
  EXPECT_EQ(d.fax1, "");
  EXPECT_EQ(d.fax2, "");
  EXPECT_EQ(d.staple, 0u);
  // The delay stays 0 because the job kind is not the delayed one.
  EXPECT_EQ(d.delay, 0);
  EXPECT_TRUE(d.zeroAt668);
  EXPECT_EQ(d.form, "Invoice");
  EXPECT_EQ(table_.GetString(Kppf::kJobInfoDocMonitorJobId), "CLIENT-1.JOB-1");
}

// Runs the whole path for each pair of job type and fax data. The fax cases show that the prefix
// must stand at the very start of a line, that a later line counts too, and that a last line needs
// no LF.
TEST_F(DocumentMonitorJobTest, JobKindFollowsTheJobTypeAndTheFaxData) {
  const std::string line = "@PJL SET JOBATTR=\"@DESE";
  struct {
    const char* jobType;  // null: entry 17 absent
    const char* faxData;  // null: entry 22 absent
    uint32_t kind;
  } const cases[] = {
      {"SecurePrint", nullptr, 3},
      {"SamplePrint", nullptr, 4},
      {"DelayedPrint", nullptr, 5},
      {"Form", nullptr, 8},
      {"SaveToMailBox", nullptr, 9},
      {"Normal", nullptr, 0},
      {nullptr, nullptr, 0},
      {"Fax", nullptr, 1},
      {"Fax", "", 1},
      {"Fax", "@PJL SET JOBATTR=\"@DESE=12345\"\n", 6},
      {"Fax", "@PJL SET JOBATTR=\"@FROM=x\"\n@PJL SET JOBATTR=\"@DESE=1\"\n", 6},
      {"Fax", "@PJL SET JOBATTR=\"@FROM=x\"\n@PJL SET JOBATTR=\"@DESE", 6},
      {"Fax", "@PJL SET JOBATTR=\"@FROM=x\"\n@PJL SET JOBATTR=\"@DES", 1},  // the last line, cut short
      {"Fax", " @PJL SET JOBATTR=\"@DESE=1\"\n", 1},
      {"Fax", "@PJL SET JOBATTR=@DESE=1\n", 1},
      {"Fax", "@PJL SET JOBATTR=\"@FROM=x\"\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.jobType ? c.jobType : "(none)") + " / " + (c.faxData ? c.faxData : "(none)"));
    // Clears the entries of the round before, so that a null in the case really means an absent
    // entry.
    table_.BuildIndex();
    if (c.jobType) table_.SetString(Kppf::kJobInfoJobType, c.jobType);
    if (c.faxData) table_.SetString(Kppf::kJobInfoFaxData, c.faxData);
    EXPECT_EQ(Decode(Run()).kind, c.kind);
  }
}

// Both runs use the same table with entries 23 and 24 set; only the job type changes between them,
// so the copying depends on the type and not on the entries being present.
TEST_F(DocumentMonitorJobTest, FaxLinesAreCopiedOnlyForAFaxJob) {
  table_.SetString(23, "0123456789");
  // 31 characters leave exactly one NUL in the 32-byte field.
  table_.SetString(24, std::string(31, 'b').c_str());
  table_.SetString(Kppf::kJobInfoJobType, "Form");
  DecodedRecord d = Decode(Run());
  EXPECT_EQ(d.fax1, "");
  EXPECT_EQ(d.fax2, "");
  table_.SetString(Kppf::kJobInfoJobType, "Fax");
  d = Decode(Run());
  EXPECT_EQ(d.fax1, "0123456789");
  EXPECT_EQ(d.fax2, std::string(31, 'b'));
}

// Most texts here are exactly as long as their fields, the edge where the padding shrinks to
// nothing. The user name is longer, 200 characters for 64 bytes, and is cut.
TEST_F(DocumentMonitorJobTest, LongTextsFillTheirFieldsWithoutNul) {
  table_.SetString(Kppf::kJobInfoPortName, std::string(260, 'p').c_str());
  table_.SetString(Kppf::kJobInfoPrinterName, std::string(256, 'n').c_str());
  table_.SetString(Kppf::kJobInfoUserName, std::string(200, 'u').c_str());
  table_.SetString(Kppf::kJobInfoDocumentName, std::string(260, 'd').c_str());
  table_.SetString(Kppf::kJobInfoStorageTarget, std::string(80, 'f').c_str());
  const std::vector<BYTE> r = Run();
  const DecodedRecord d = Decode(r);
  EXPECT_EQ(d.headerPort, std::string(260, 'p'));
  EXPECT_EQ(d.printer, std::string(256, 'n'));
  EXPECT_EQ(d.user, std::string(64, 'u'));
  EXPECT_EQ(d.port, std::string(260, 'p'));
  EXPECT_EQ(d.document, std::string(260, 'd'));
  EXPECT_EQ(d.form, std::string(80, 'f'));
  // The field after each full one is untouched by it.
  EXPECT_EQ(d.headerZero, 0u);
  // The job id begins at 272, right where the port field ends (12 + 260), and the first fax line
  // at 596, right after the document name (336 + 260). An overrun would show in these values.
  EXPECT_EQ(d.jobId, "JOB-1");
  EXPECT_EQ(d.fax1, "");
}

TEST_F(DocumentMonitorJobTest, MissingEntriesLeaveTheirFieldsZero) {
  table_.BuildIndex();
  // BuildIndex sets the user name; drop what else could be there.
  const DecodedRecord d = Decode(Run());
  EXPECT_EQ(d.headerPort, "");
  EXPECT_EQ(d.printer, "");
  EXPECT_EQ(d.port, "");
  EXPECT_EQ(d.document, "");
  EXPECT_EQ(d.form, "");
  EXPECT_EQ(d.kind, 0u);
}

// The limit counts the dot: 63 + 1 + 63 = 127 is stored, 63 + 1 + 64 = 128 is not. One empty id
// still gives a stored text, two empty ids do not.
TEST_F(DocumentMonitorJobTest, DocumentMonitorIdIsStoredOnlyWhenItFits127Characters) {
  struct {
    std::string client, job;
    bool stored;
  } const cases[] = {
      {std::string(63, 'c'), std::string(63, 'j'), true},   // 127
      {std::string(63, 'c'), std::string(62, 'j'), true},
      {std::string(63, 'c'), "", true},
      {"", "J", true},
      {std::string(63, 'c'), std::string(64, 'j'), false},  // 128: a job id that fills its field
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.client.size() + c.job.size());
    // The marker tells an entry left alone from one that was overwritten, even with an empty text.
    table_.SetString(Kppf::kJobInfoDocMonitorJobId, "before");
    Ids(c.job, 1, c.client, 1);
    CDocumentMonitorJob job;
    ASSERT_TRUE(job.Open(table_, model_));
    EXPECT_EQ(table_.GetString(Kppf::kJobInfoDocMonitorJobId), c.stored ? c.client + "." + c.job : "before");
  }
  // Both empty: left as it was.
  table_.SetString(Kppf::kJobInfoDocMonitorJobId, "before");
  Ids("", 1, "", 1);
  CDocumentMonitorJob job;
  ASSERT_TRUE(job.Open(table_, model_));
  EXPECT_EQ(table_.GetString(Kppf::kJobInfoDocMonitorJobId), "before");
}

// Covers the three ways Open can fail. After each one the table must be unchanged, the record
// empty, and a session that did start must have been ended.
TEST_F(DocumentMonitorJobTest, AFailedStartOrIdRequestLeavesNoSession) {
  struct {
    const char* what;
    LONG jobResult, clientResult;
    bool refuseStart;
  } const cases[] = {
      {"the session does not start", 1, 1, true},
      {"no job id", 0, 1, false},
      {"no client id", 1, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The fake's counters start from zero in each round, so the counts below belong to one Open.
    compat::ProcAs<void()>(GetProcAddress(monitor_, "QvdFakeReset"))();
    // Open starts its session with the flag 0, so refusing 0 makes the start fail, while
    // 0xFFFFFFFF is a flag Open does not pass.
    compat::ProcAs<void(DWORD)>(GetProcAddress(monitor_, "QvdFakeRefuseFlag"))(c.refuseStart ? 0 : 0xFFFFFFFF);
    Ids("J", c.jobResult, "C", c.clientResult);
    table_.SetString(Kppf::kJobInfoDocMonitorJobId, "before");
    CDocumentMonitorJob job;
    EXPECT_FALSE(job.Open(table_, model_));
    EXPECT_FALSE(job.HasSession());
    EXPECT_EQ(table_.GetString(Kppf::kJobInfoDocMonitorJobId), "before");
    // The record is empty again.
    const BYTE* r = job.Record();
    EXPECT_EQ(r[608 + 272], 0);  // job id
    int inits = 0, uninits = 0, execs = 0;
    Counts(inits, uninits, execs);
    EXPECT_EQ(inits, 1);
    // A refused start still counts as one attempt but leaves no session to end. When an id request
    // fails, the Reset inside Open ends the session.
    EXPECT_EQ(uninits, c.refuseStart ? 0 : 1);
  }
}

// The session is open and the record complete here; the refusal comes from the library's answer to
// the data, which Execute turns into the flag.
TEST_F(DocumentMonitorJobTest, ARefusedRecordLeavesTheResultFlagClear) {
  RefuseData();
  CDocumentMonitorJob job;
  ASSERT_TRUE(job.Open(table_, model_));
  job.Execute();
  EXPECT_FALSE(job.Accepted());
}

TEST_F(DocumentMonitorJobTest, ResetEndsTheSessionAndOpenResetsFirst) {
  CDocumentMonitorJob job;
  ASSERT_TRUE(job.Open(table_, model_));
  ASSERT_TRUE(job.Open(table_, model_));
  int inits = 0, uninits = 0, execs = 0;
  Counts(inits, uninits, execs);
  EXPECT_EQ(inits, 2);
  // The second Open ended the first session before starting its own: two starts, one end so far.
  EXPECT_EQ(uninits, 1);
  job.Reset();
  Counts(inits, uninits, execs);
  EXPECT_EQ(uninits, 2);
  EXPECT_FALSE(job.HasSession());
  EXPECT_EQ(job.TimeWord(), 0);
  job.Reset();  // nothing more to end
  Counts(inits, uninits, execs);
  EXPECT_EQ(uninits, 2);
}

// The flag is a test against "Off" alone, so an unknown value and an unreadable option both give
// 1.
TEST_F(DocumentMonitorJobTest, StapleFlagIsClearOnlyForOff) {
  struct {
    const char* staple;  // null: cannot be read
    uint32_t flag;
  } const cases[] = {{"Off", 0}, {"Staple1", 1}, {"On", 1}, {nullptr, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.staple ? c.staple : "(unreadable)");
    // Removes the value of the round before; otherwise the null case would still read it.
    model_.current.erase("StapleInMenu");
    if (c.staple) model_.current["StapleInMenu"] = c.staple;
    EXPECT_EQ(Decode(Run()).staple, c.flag);
  }
}

// The word 5386 is 21 * 256 + 10, that is 21:10. The cases lie on both sides of that minute:
// 20:59:59 gives 601 seconds, and 21:11:00 gives 86400 - 60 = 86340.
TEST_F(DocumentMonitorJobTest, DelayedPrintWaitsForTheNextTimeOfTheWord) {
  struct {
    WORD hour, minute, second;
    const char* word;  // DelayedPrintTime; null: unreadable (midnight)
    int32_t delay;
  } const cases[] = {
      {20, 0, 0, "5386", 4200},   // 21:10 at 20:00: 70 minutes
      {22, 0, 0, "5386", 83400},  // 21:10 at 22:00: the next day
      {21, 10, 0, "5386", 0},     // the same minute
      {21, 10, 30, "5386", 0},    // the same minute, seconds gone: not below 0
      {21, 11, 0, "5386", 86340},
      {20, 59, 59, "5386", 601},
      {23, 30, 0, nullptr, 1800},  // midnight
      {0, 0, 0, "0", 0},
  };
  table_.SetString(Kppf::kJobInfoJobType, "DelayedPrint");
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute << ":" << c.second);
    // With the option erased the read fails and the word falls back to 0, which is midnight: from
    // 23:30 that is 1800 seconds.
    model_.current.erase("DelayedPrintTime");
    if (c.word) model_.current["DelayedPrintTime"] = c.word;
    SetLocalTime(2026, 3, 4, c.hour, c.minute, c.second);
    EXPECT_EQ(Decode(Run()).delay, c.delay);
  }
}

TEST_F(DocumentMonitorJobTest, DelayFollowsLocalTimeNotUtc) {
  table_.SetString(Kppf::kJobInfoJobType, "DelayedPrint");
  model_.current["DelayedPrintTime"] = "5386";
  SetLocalTime(2026, 3, 4, 19, 0, 0);    // 19:00 UTC
  // Moves local time on by an hour. From 20:00 to 21:10 is 4200 seconds; counting from 19:00 UTC
  // would give 7800.
  sys_->clock().SetLocalOffsetMinutes(60);  // 20:00 local
  EXPECT_EQ(Decode(Run()).delay, 4200);
}

// The time word is read for any job, but Execute writes a delay only for the delayed kind, so a
// readable 21:10 must not reach this record.
TEST_F(DocumentMonitorJobTest, OnlyADelayedPrintGetsADelay) {
  table_.SetString(Kppf::kJobInfoJobType, "SamplePrint");
  model_.current["DelayedPrintTime"] = "5386";
  EXPECT_EQ(Decode(Run()).delay, 0);
}

// Calls the function directly, with no library or clock. At 21:10:59 the raw difference is -59 and
// is held at 0; at 23:59:59 with the target midnight it is -86399 + 86400 = 1.
TEST(DelayedPrintSecondsTest, WrapsToTheNextDayOnlyWhenTheMinuteHasPassed) {
  EXPECT_EQ(sheetui::DelayedPrintSeconds(20, 0, 0, 21, 10), 4200);
  EXPECT_EQ(sheetui::DelayedPrintSeconds(21, 10, 59, 21, 10), 0);
  EXPECT_EQ(sheetui::DelayedPrintSeconds(21, 11, 0, 21, 10), 86340);
  EXPECT_EQ(sheetui::DelayedPrintSeconds(23, 59, 59, 0, 0), 1);
}

}  // namespace
