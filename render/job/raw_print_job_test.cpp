/*
 * Checks the RAW job helpers against a simulated spooler that keeps each job's bytes, write sizes
 * and commands and can be told to fail. The tests start jobs through the fixture's printer handle,
 * let the spooler refuse a step, and then read the recorded jobs back. Handle leaks are found by
 * counting the handle numbers given out around a call. Tests that loop over cases remove the
 * finished job before the next case, since they expect to find a single job.
 */
#include "render/job/raw_print_job.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compat/handle_table.h"
#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"

namespace {

using compat::SpoolerDocumentFaults;
using compat::SpoolerJob;

constexpr char16_t kPrinter[] = u"Office Printer";

// Owns one printer and a handle to it, which plays the handle of the job that wants a second one.
class RawPrintJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    printer_ = sys_.OpenNewLocalPrinter(kPrinter, u"KP Render Driver");
    ASSERT_NE(printer_, nullptr);
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
  }

  // Gives a copy of the queue as it is now, so a test must ask again after it has changed
  // something; an unknown printer gives an empty list.
  std::vector<SpoolerJob> Jobs(std::u16string_view printer = kPrinter) {
    const auto p = sys_->spooler().FindPrinter(printer);
    return p ? p->jobs : std::vector<SpoolerJob>{};
  }
  // A job started on a second handle of the printer, as the job's own
  // output would start one.
  HANDLE StartJob() {
    HANDLE job = render::OpenRawPrinterJob(printer_, u"Fax to 127.0.0.1");
    EXPECT_NE(job, nullptr);
    return job;
  }
  // Replaces the faults in force. They stay until the next call, so a loop that goes on to start
  // jobs clears them with an empty set.
  void Fail(const SpoolerDocumentFaults& faults) {
    ASSERT_TRUE(sys_->spooler().SetDocumentFaults(kPrinter, faults));
  }

  compat::testing::TestSystem sys_;
  HANDLE printer_ = nullptr;
};

// The spooler's faults of one kind.
SpoolerDocumentFaults StartDocFails(DWORD error) {
  SpoolerDocumentFaults f;
  f.startDocError = error;
  return f;
}
SpoolerDocumentFaults StartPageFails(DWORD error) {
  SpoolerDocumentFaults f;
  f.startPageError = error;
  return f;
}
// The first `good` writes work, later ones fail with `error`.
SpoolerDocumentFaults WritesFailAfter(DWORD good, DWORD error) {
  SpoolerDocumentFaults f;
  f.writesBeforeFault = good;
  f.writeError = error;
  return f;
}
// The first `good` writes work, later ones take at most `take` bytes.
SpoolerDocumentFaults WritesShortAfter(DWORD good, DWORD take) {
  SpoolerDocumentFaults f;
  f.writesBeforeFault = good;
  f.shortWrite = take;
  return f;
}

// Bytes that differ from piece to piece, so a piece written twice or
// skipped shows.
std::vector<BYTE> Pattern(size_t n) {
  std::vector<BYTE> bytes(n);
  // The i / 1000 term shifts the pattern along: byte 0 is 0, while byte 1,000,000, the first of
  // the second piece, is (7,000,000 + 1000) & 0xFF = 168.
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<BYTE>((i * 7 + i / 1000) & 0xFF);
  return bytes;
}

// The handles the process made while `call` ran that are still open, and in
// `made` how many it made: the stand-in's handle table hands out numbers in
// increasing order, a fixed step apart, and a closed one names nothing.
template <class Call>
std::vector<uintptr_t> HandlesLeftOpen(Call call, size_t& made) {
  std::u16string name = kPrinter;
  HANDLE first = nullptr;
  HANDLE before = nullptr;
  HANDLE after = nullptr;
  // Two handles opened in a row give the step between numbers, and the second also marks where the
  // call's own handles begin.
  EXPECT_TRUE(OpenPrinterW(name.data(), &first, nullptr));
  EXPECT_TRUE(OpenPrinterW(name.data(), &before, nullptr));
  call();
  EXPECT_TRUE(OpenPrinterW(name.data(), &after, nullptr));
  const uintptr_t step = reinterpret_cast<uintptr_t>(before) - reinterpret_cast<uintptr_t>(first);
  // With a step of 4, before at 8 and after at 20, (20 - 8) / 4 - 1 = 2 handles were made in
  // between, at 12 and 16.
  made = (reinterpret_cast<uintptr_t>(after) - reinterpret_cast<uintptr_t>(before)) / step - 1;
  std::vector<uintptr_t> open;
  // Leaves out both markers, which are still open here and would be counted as leaks.
  for (uintptr_t h = reinterpret_cast<uintptr_t>(before) + step; h < reinterpret_cast<uintptr_t>(after); h += step)
    if (compat::LookupHandle(reinterpret_cast<HANDLE>(h))) open.push_back(h);
  for (HANDLE h : {first, before, after}) ClosePrinter(h);
  return open;
}

// Plays the whole life of such a job from the caller's side, as OpenRawPrinterJob hands over the
// duty to end the page and document and to close the handle.
TEST_F(RawPrintJobTest, OpensARawDocumentWithItsPageOnASecondHandle) {
  HANDLE job = render::OpenRawPrinterJob(printer_, u"Fax to 127.0.0.1");
  ASSERT_NE(job, nullptr);
  EXPECT_NE(job, printer_);
  auto jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].document, u"Fax to 127.0.0.1");
  EXPECT_EQ(jobs[0].dataType, u"RAW");
  EXPECT_EQ(jobs[0].totalPages, 1u);  // its page is open
  EXPECT_FALSE(jobs[0].documentEnded);

  // The caller writes, ends the page and the document, and closes.
  DWORD written = 0;
  // The text is 9 bytes, the escape character included; its NUL is not sent.
  ASSERT_TRUE(render::WriteRawPrinterJob(job, "\x1B%-12345X", 9, &written));
  EXPECT_EQ(written, 9u);
  EXPECT_TRUE(EndPagePrinter(job));
  EXPECT_TRUE(EndDocPrinter(job));
  EXPECT_TRUE(ClosePrinter(job));
  // Fetched again, because the earlier list is a copy from before the write.
  jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(std::string(jobs[0].data.begin(), jobs[0].data.end()), "\x1B%-12345X");
  EXPECT_EQ(jobs[0].pagesEnded, 1u);
  EXPECT_TRUE(jobs[0].documentEnded);
  // The caller's own handle is untouched: it still starts its own document.
  WCHAR raw[] = u"RAW";
  WCHAR doc[] = u"own";
  DOC_INFO_1W info{doc, nullptr, raw};
  const DWORD own = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
  EXPECT_NE(own, 0u);
  EndDocPrinter(printer_);
}

// Two limits meet here: the fixed rooms of OpenRawPrinterJob, which fail before a second handle is
// opened, and the spooler's own limit on document names, which fails after it. Both must leave
// neither a job nor a handle behind.
TEST_F(RawPrintJobTest, NamesUpToTheirRoomAreUsedLongerOnesFailTheCall) {
  // 255 units and the NUL fill the room of 256 exactly; the next name is one unit longer and has
  // no place for its NUL.
  const std::u16string longPrinter(render::kRawJobPrinterNameUnits - 1, u'P');
  const std::u16string tooLongPrinter(render::kRawJobPrinterNameUnits, u'Q');
  ASSERT_TRUE(sys_.AddPrinter(longPrinter, u"KP Render Driver"));
  ASSERT_TRUE(sys_.AddPrinter(tooLongPrinter, u"KP Render Driver"));
  const std::u16string longestKept(kMaxDocumentName, u'd');
  const std::u16string tooLongDocument(render::kRawJobDocumentNameUnits, u'e');
  const struct {
    const char* what;
    std::u16string printer;
    // Without a value the call gets a null pointer, which must act like the empty name.
    std::optional<std::u16string> document;
    bool opens;
  } kCases[] = {
      {"a printer name of 255 units", longPrinter, u"doc", true},
      {"a printer name of 256 units", tooLongPrinter, u"doc", false},
      {"the longest document name the spooler keeps", kPrinter, longestKept, true},
      {"a document name the spooler refuses", kPrinter, longestKept + u"+", false},
      {"a document name of 264 units", kPrinter, tooLongDocument, false},
      {"an empty document name", kPrinter, u"", true},
      {"no document name", kPrinter, std::nullopt, true},
  };
  for (const auto& c : kCases) {
    HANDLE own = nullptr;
    std::u16string name = c.printer;
    ASSERT_TRUE(OpenPrinterW(name.data(), &own, nullptr)) << c.what;
    size_t made = 0;
    HANDLE job = nullptr;
    const auto open = HandlesLeftOpen(
        [&] { job = render::OpenRawPrinterJob(own, c.document ? c.document->c_str() : nullptr); }, made);
    const auto jobs = Jobs(c.printer);
    if (c.opens) {
      ASSERT_NE(job, nullptr) << c.what;
      ASSERT_EQ(jobs.size(), 1u) << c.what;
      EXPECT_EQ(jobs[0].document, c.document.value_or(u"")) << c.what;
      // The job's handle is the one handle left, so nothing else opened on the way stays open.
      EXPECT_EQ(open, std::vector<uintptr_t>{reinterpret_cast<uintptr_t>(job)}) << c.what;
      EndDocPrinter(job);
      ClosePrinter(job);
      // Several cases share a printer, and each expects its own job to be the first and only one
      // in the queue.
      ASSERT_TRUE(sys_->spooler().RemoveJob(c.printer, jobs[0].id));
    } else {
      EXPECT_EQ(job, nullptr) << c.what;
      EXPECT_TRUE(jobs.empty()) << c.what;
      EXPECT_TRUE(open.empty()) << c.what;
    }
    ClosePrinter(own);
  }
}

// A start that fails gives null, closes the second handle and leaves no job.
TEST_F(RawPrintJobTest, FailedStartsCloseTheSecondHandle) {
  // The commands tell the two failures apart: a document that did not start has no job to delete,
  // whereas a page that did not start leaves one that must be taken away.
  const struct {
    const char* what;
    SpoolerDocumentFaults faults;
    std::vector<DWORD> commands;  // what the queue saw of a job
  } kCases[] = {
      {"the document does not start", StartDocFails(ERROR_NOT_ENOUGH_MEMORY), {}},
      {"the page does not start", StartPageFails(ERROR_DISK_FULL), {JOB_CONTROL_DELETE}},
  };
  for (const auto& c : kCases) {
    Fail(c.faults);
    size_t made = 0;
    // Any non-null value, so that the null checked below must come from the call.
    HANDLE job = reinterpret_cast<HANDLE>(&made);
    const auto open = HandlesLeftOpen([&] { job = render::OpenRawPrinterJob(printer_, u"Fax"); }, made);
    EXPECT_EQ(job, nullptr) << c.what;
    // Without this the leak check would also pass if the call gave up before opening anything.
    EXPECT_GE(made, 1u) << c.what << ": the second handle was opened";
    EXPECT_TRUE(open.empty()) << c.what << ": and closed again";
    EXPECT_TRUE(Jobs().empty()) << c.what;
    const auto printer = sys_->spooler().FindPrinter(kPrinter);
    ASSERT_TRUE(printer);
    std::vector<DWORD> commands;
    for (const auto& command : printer->jobCommands) commands.push_back(command.command);
    EXPECT_EQ(commands, c.commands) << c.what;
  }
}

// Three handles fail at the first step: null, one that is closed already, and one to the print
// server, which is what OpenPrinterW gives for a null name and which stands for no printer.
TEST_F(RawPrintJobTest, PrintersWhoseNameCannotBeReadGiveNull) {
  HANDLE closed = nullptr;
  std::u16string name = kPrinter;
  ASSERT_TRUE(OpenPrinterW(name.data(), &closed, nullptr));
  ASSERT_TRUE(ClosePrinter(closed));
  HANDLE server = nullptr;
  ASSERT_TRUE(OpenPrinterW(nullptr, &server, nullptr));
  for (HANDLE h : {HANDLE{nullptr}, closed, server}) {
    size_t made = 0;
    HANDLE job = reinterpret_cast<HANDLE>(&made);
    const auto open = HandlesLeftOpen([&] { job = render::OpenRawPrinterJob(h, u"Fax"); }, made);
    EXPECT_EQ(job, nullptr);
    EXPECT_TRUE(open.empty());
  }
  ClosePrinter(server);
  EXPECT_TRUE(Jobs().empty());
}

// Each write of the spooler takes at most 1,000,000 bytes; every byte
// arrives once, in order.
TEST_F(RawPrintJobTest, LargeWritesGoInPiecesOfAMillionBytes) {
  // The lengths sit around the piece size. At exactly 1,000,000 and 2,000,000 there must be no
  // empty write at the end; one byte more must give a write of 1.
  const struct {
    DWORD length;
    std::vector<DWORD> pieces;
  } kCases[] = {
      {1, {1}},
      {999'999, {999'999}},
      {1'000'000, {1'000'000}},
      {1'000'001, {1'000'000, 1}},
      {2'000'000, {1'000'000, 1'000'000}},
      {2'500'000, {1'000'000, 1'000'000, 500'000}},
  };
  for (const auto& c : kCases) {
    HANDLE job = StartJob();
    const std::vector<BYTE> data = Pattern(c.length);
    DWORD written = 0;
    EXPECT_TRUE(render::WriteRawPrinterJob(job, data.data(), c.length, &written)) << c.length;
    EXPECT_EQ(written, c.length) << c.length;
    EndDocPrinter(job);
    ClosePrinter(job);
    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].writeSizes, c.pieces) << c.length;
    // A plain comparison, so that a failure does not print up to 2,500,000 bytes.
    EXPECT_TRUE(jobs[0].data == data) << c.length;
    ASSERT_TRUE(sys_->spooler().RemoveJob(kPrinter, jobs[0].id));
  }
}

// A short piece and a short last call are treated differently. A piece taken in part fails the
// whole write, since going on would leave a gap; the last call's answer is passed on with what it
// took.
TEST_F(RawPrintJobTest, FailedOrShortWrites) {
  constexpr DWORD kTwoAndAHalf = 2'500'000;
  const struct {
    const char* what;
    SpoolerDocumentFaults faults;
    DWORD length;
    BOOL result;
    DWORD written;
    std::vector<DWORD> taken;  // what each successful call took
  } kCases[] = {
      {"the first piece fails", WritesFailAfter(0, ERROR_DISK_FULL), kTwoAndAHalf, FALSE, 0, {}},
      {"the second piece fails", WritesFailAfter(1, ERROR_DISK_FULL), kTwoAndAHalf, FALSE, 0,
       {1'000'000}},
      {"the first piece is taken in part", WritesShortAfter(0, 999'999), kTwoAndAHalf, FALSE, 0, {999'999}},
      {"the last call fails", WritesFailAfter(2, ERROR_PRINT_CANCELLED), kTwoAndAHalf, FALSE, 0,
       {1'000'000, 1'000'000}},
      {"the last call is taken in part: its answer, and the total", WritesShortAfter(2, 100),
       kTwoAndAHalf, TRUE, 2'000'100, {1'000'000, 1'000'000, 100}},
      {"a single call fails", WritesFailAfter(0, ERROR_DISK_FULL), 10, FALSE, 0, {}},
  };
  for (const auto& c : kCases) {
    HANDLE job = StartJob();
    Fail(c.faults);
    const std::vector<BYTE> data = Pattern(c.length);
    // A value that no case expects, so a count of 0 must have been written by the call.
    DWORD written = 12345;
    EXPECT_EQ(render::WriteRawPrinterJob(job, data.data(), c.length, &written), c.result) << c.what;
    EXPECT_EQ(written, c.written) << c.what;
    EndDocPrinter(job);
    ClosePrinter(job);
    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].writeSizes, c.taken) << c.what;
    ASSERT_TRUE(sys_->spooler().RemoveJob(kPrinter, jobs[0].id));
    // Clears the faults before the next case starts its job.
    Fail({});
  }
}

TEST_F(RawPrintJobTest, EmptyAndMissingData) {
  HANDLE job = StartJob();
  // Non-zero, to show that the count is reset even when no spooler call is made.
  DWORD written = 7;
  // Nothing to write: done, without a call.
  EXPECT_TRUE(render::WriteRawPrinterJob(job, nullptr, 0, &written));
  EXPECT_EQ(written, 0u);
  written = 7;
  EXPECT_FALSE(render::WriteRawPrinterJob(job, nullptr, 5, &written));
  EXPECT_EQ(written, 0u);
  // The count may be left out.
  EXPECT_TRUE(render::WriteRawPrinterJob(job, "abc", 3, nullptr));
  // No document on the handle.
  EXPECT_FALSE(render::WriteRawPrinterJob(printer_, "abc", 3, &written));
  // The handle is valid but has no document, so the spooler refuses the write and the count falls
  // back to 0.
  EXPECT_EQ(written, 0u);
  EndDocPrinter(job);
  ClosePrinter(job);
  const auto jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  // Of the calls above only the one of 3 bytes reached this job; the empty one made no write of
  // size 0.
  EXPECT_EQ(jobs[0].writeSizes, std::vector<DWORD>{3});
}

}  // namespace
