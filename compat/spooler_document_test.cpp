// RAW documents of the stand-in spooler: StartDocPrinterW ... EndDocPrinter,
// the bytes and write sizes kept per job, and the faults a test can make.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"

namespace {

using compat::SpoolerDocumentFaults;
using compat::SpoolerJob;

// Drives the spooler's print calls as a client would, then reads the queued job back through the
// spooler object to check what was kept. Each test opens handles on one registered printer, starts
// a document on a handle to get a job id, sends pages and writes through that handle, and ends,
// aborts or drops the document. The open document belongs to the handle while the bytes, write
// sizes and status belong to the job, so the tests check both sides. Refusals are checked as a
// failed return plus the last error, which has to be read before another call can change it.
constexpr char16_t kPrinter[] = u"Doc Printer";

// Supplies one driver and one printer per test, and closes at teardown the handles that its open
// helpers recorded. A test that closes a handle itself must also take it out of `handles_`, or
// teardown closes it a second time.
class SpoolerDocumentTest : public ::testing::Test {
 protected:
  // The driver goes in before the printer that names it. A failed ASSERT here makes gtest skip the
  // test body, so no test runs without its printer.
  void SetUp() override {
    compat::SpoolerDriver d;
    d.name = u"Doc Driver";
    d.driverPath = u"render.dll";
    ASSERT_TRUE(spooler().AddDriver(d));
    compat::SpoolerPrinter p;
    p.name = kPrinter;
    p.driverName = u"Doc Driver";
    ASSERT_TRUE(spooler().AddPrinter(p));
  }
  void TearDown() override {
    for (HANDLE h : handles_) ClosePrinter(h);
  }

  compat::Spooler& spooler() { return sys_->spooler(); }

  // A handle opened as the render side opens one: no defaults.
  HANDLE Open() {
    std::u16string name = kPrinter;
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.data(), &h, nullptr)) << GetLastError();
    handles_.push_back(h);
    return h;
  }
  HANDLE OpenServer() {
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(nullptr, &h, nullptr));
    handles_.push_back(h);
    return h;
  }

  // Returns the job id, or 0 on refusal. The record takes non-const string pointers, so `name` is
  // taken by value and `type` is copied into `t`; both live until the call returns. A null `type`
  // is passed on as a null pDatatype, not as an empty string.
  DWORD StartRaw(HANDLE h, std::u16string name, const char16_t* type = u"RAW") {
    std::u16string t = type ? type : u"";
    DOC_INFO_1W info{name.data(), nullptr, type ? t.data() : nullptr};
    return StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&info));
  }

  static std::vector<BYTE> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

  // Writes `s`; the count WritePrinter reports, or -1 when it failed.
  static long long Write(HANDLE h, const std::string& s) {
    // The odd start value shows that a failing WritePrinter really stored 0; had it left the count
    // alone, the check below would see 0xDEAD.
    DWORD written = 0xDEAD;
    std::string copy = s;
    if (!WritePrinter(h, copy.data(), static_cast<DWORD>(copy.size()), &written)) {
      EXPECT_EQ(written, 0u) << "a failed write reports bytes";
      return -1;
    }
    return written;
  }

  // Gives a snapshot, so a test must call it again after further writes to see their effect. For
  // an unknown id it records a failure and returns an empty job, which lets the test run on
  // without dereferencing nothing.
  SpoolerJob Job(DWORD id) {
    auto job = spooler().FindJob(kPrinter, id);
    EXPECT_TRUE(job.has_value()) << "no job " << id;
    return job.value_or(SpoolerJob{});
  }

  // Dereferences the lookup directly, so it may only be called while the printer is still
  // registered.
  size_t JobCount() { return spooler().FindPrinter(kPrinter)->jobs.size(); }

  compat::testing::TestSystem sys_;
  std::vector<HANDLE> handles_;
};

TEST_F(SpoolerDocumentTest, ADocumentKeepsItsBytesPagesAndEachWriteSize) {
  // Set before the document starts, because the job's submission time is checked against this
  // clock. The value counts 100 ns ticks from 1601: about 13.2 billion seconds, or some 418 years,
  // which lands in 2019.
  sys_->clock().SetVirtual(132000000000000000ull);
  HANDLE h = Open();
  const DWORD id = StartRaw(h, u"Quarterly report");
  ASSERT_NE(id, 0u) << GetLastError();

  SpoolerJob job = Job(id);
  EXPECT_EQ(job.document, u"Quarterly report");
  EXPECT_EQ(job.dataType, u"RAW");
  EXPECT_EQ(job.userName, u"user");
  EXPECT_EQ(job.status & JOB_STATUS_SPOOLING, JOB_STATUS_SPOOLING);
  EXPECT_FALSE(job.documentEnded);
  EXPECT_EQ(job.submitted.wYear, 2019);

  ASSERT_TRUE(StartPagePrinter(h));
  // Nine bytes: the escape byte plus the eight characters after it. The `%` is no hex digit, so it
  // ends the `\x1b` escape.
  EXPECT_EQ(Write(h, "\x1b%-12345X"), 9);
  EXPECT_EQ(Write(h, ""), 0);
  EXPECT_EQ(Write(h, "page one"), 8);
  ASSERT_TRUE(EndPagePrinter(h));
  ASSERT_TRUE(StartPagePrinter(h));
  EXPECT_EQ(Write(h, "two"), 3);
  ASSERT_TRUE(EndPagePrinter(h));

  job = Job(id);
  EXPECT_EQ(job.data, Bytes(std::string("\x1b%-12345X") + "page one" + "two"));
  // The empty write keeps its own entry, so the list records calls and not just bytes. The sizes
  // add up to 9 + 0 + 8 + 3 = 20, the Size that GetJobW reports further down.
  EXPECT_EQ(job.writeSizes, (std::vector<DWORD>{9, 0, 8, 3}));
  EXPECT_EQ(job.totalPages, 2u);
  EXPECT_EQ(job.pagesEnded, 2u);
  EXPECT_FALSE(job.documentEnded);

  ASSERT_TRUE(EndDocPrinter(h));
  job = Job(id);
  EXPECT_TRUE(job.documentEnded);
  EXPECT_EQ(job.status & JOB_STATUS_SPOOLING, 0u);

  // The spooler's own view of the job agrees.
  DWORD needed = 0;
  // Called with no buffer just to learn the size; its failure is expected and only `needed`
  // matters. The strings that `info` points to lie in `buf` as well, so `buf` must outlive it.
  GetJobW(h, id, 2, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetJobW(h, id, 2, buf.data(), needed, &needed));
  const auto* info = reinterpret_cast<const JOB_INFO_2W*>(buf.data());
  EXPECT_EQ(std::u16string(info->pDocument), u"Quarterly report");
  EXPECT_EQ(std::u16string(info->pDatatype), u"RAW");
  EXPECT_EQ(info->Size, 20u);
  EXPECT_EQ(info->TotalPages, 2u);

  // The handle takes a new document after the end; it is a new job.
  const DWORD next = StartRaw(h, u"again");
  EXPECT_NE(next, 0u);
  EXPECT_NE(next, id);
}

// Interleaves writes as a, b, a to show that bytes follow the handle and not the order of calls:
// the first job gets "A1A2" and the second "B1". Ending b's document must leave a's open.
TEST_F(SpoolerDocumentTest, TwoHandlesSpoolIntoTheirOwnJobs) {
  HANDLE a = Open();
  HANDLE b = Open();
  const DWORD ja = StartRaw(a, u"first");
  const DWORD jb = StartRaw(b, u"second", nullptr);  // null: the printer's data type
  ASSERT_NE(ja, 0u);
  ASSERT_NE(jb, 0u);
  ASSERT_NE(ja, jb);
  EXPECT_EQ(Write(a, "A1"), 2);
  EXPECT_EQ(Write(b, "B1"), 2);
  EXPECT_EQ(Write(a, "A2"), 2);
  EXPECT_TRUE(EndDocPrinter(b));
  EXPECT_EQ(Job(ja).data, Bytes("A1A2"));
  EXPECT_EQ(Job(jb).data, Bytes("B1"));
  EXPECT_FALSE(Job(ja).documentEnded);
  EXPECT_TRUE(Job(jb).documentEnded);
  EXPECT_EQ(Job(jb).dataType, u"RAW");
}

TEST_F(SpoolerDocumentTest, StartDocumentRefusals) {
  // The limit is inclusive: a name of exactly kMaxDocumentName characters is accepted, and one
  // character more is refused.
  const std::u16string longest(kMaxDocumentName, u'd');
  // These strings must stay alive and unchanged through the loop, since the cases hold raw
  // pointers into them. The lower-case "raw" goes with an accepted case, so the data type is
  // matched without regard to case.
  std::u16string name = u"doc", emf = u"NT EMF 1.008", raw = u"raw", file = u"C:\\out.prn";
  struct Case {
    const char* what;
    DWORD level;
    DOC_INFO_1W info;
    bool nullRecord;
    DWORD error;  // 0: the call works
  };
  std::u16string tooLong = longest + u"x";
  std::u16string fits = longest;
  const Case cases[] = {
      {"level 2", 2, {name.data(), nullptr, nullptr}, false, ERROR_INVALID_LEVEL},
      {"no record", 1, {}, true, ERROR_INVALID_PARAMETER},
      {"EMF data", 1, {name.data(), nullptr, emf.data()}, false, ERROR_INVALID_DATATYPE},
      {"output file", 1, {name.data(), file.data(), nullptr}, false, ERROR_NOT_SUPPORTED},
      {"name one too long", 1, {tooLong.data(), nullptr, nullptr}, false, ERROR_INVALID_PARAMETER},
      {"longest name", 1, {fits.data(), nullptr, raw.data()}, false, 0},
      {"null name", 1, {nullptr, nullptr, nullptr}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh handle per case, since an accepted document stays open on its handle and would make
    // the next start fail for that reason instead. Accepted jobs also stay queued, so the count is
    // taken anew each time.
    HANDLE h = Open();
    const size_t before = JobCount();
    DOC_INFO_1W info = c.info;
    SetLastError(0);
    const DWORD id = StartDocPrinterW(h, c.level, c.nullRecord ? nullptr : reinterpret_cast<LPBYTE>(&info));
    if (c.error) {
      EXPECT_EQ(id, 0u);
      EXPECT_EQ(GetLastError(), c.error);
      EXPECT_EQ(JobCount(), before) << "a refused document was queued";
      // A refused start must not leave the handle half open: a page call still reports that no
      // document was started.
      EXPECT_FALSE(StartPagePrinter(h));
      EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);
    } else {
      ASSERT_NE(id, 0u) << GetLastError();
      // A null name is accepted and stored as an empty one.
      EXPECT_EQ(Job(id).document, c.info.pDocName ? std::u16string(c.info.pDocName) : u"");
      EXPECT_EQ(JobCount(), before + 1);
    }
  }

  // One document per handle at a time; the server takes none.
  HANDLE h = Open();
  ASSERT_NE(StartRaw(h, u"one"), 0u);
  const size_t before = JobCount();
  EXPECT_EQ(StartRaw(h, u"two"), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_STATE);
  EXPECT_EQ(StartRaw(OpenServer(), u"server"), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(JobCount(), before);
}

// Checks the calls first without a document and then with bad arguments inside one, where the
// error changes from ERROR_SPL_NO_STARTDOC to ERROR_INVALID_PARAMETER. `written` starts at 7 so
// that the zero stored by the refused write can be seen.
TEST_F(SpoolerDocumentTest, PageAndWriteCallsNeedAnOpenDocument) {
  HANDLE h = Open();
  DWORD written = 7;
  char byte = 'x';
  EXPECT_FALSE(StartPagePrinter(h));
  EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);
  EXPECT_FALSE(WritePrinter(h, &byte, 1, &written));
  EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);
  EXPECT_EQ(written, 0u);
  EXPECT_FALSE(EndPagePrinter(h));
  EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);
  EXPECT_FALSE(EndDocPrinter(h));
  EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);

  const DWORD id = StartRaw(h, u"doc");
  ASSERT_NE(id, 0u);
  EXPECT_FALSE(EndPagePrinter(h)) << "no page is open";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(WritePrinter(h, &byte, 1, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(WritePrinter(h, nullptr, 1, &written));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A null buffer is fine when the length is 0. This is the only write that gets recorded; the two
  // refused ones before it leave no entry in `writeSizes`.
  EXPECT_TRUE(WritePrinter(h, nullptr, 0, &written));
  EXPECT_EQ(Job(id).writeSizes, std::vector<DWORD>{0});
  EXPECT_EQ(Job(id).pagesEnded, 0u);

  // A closed handle leaves its document unended, for a test to see.
  ASSERT_TRUE(StartPagePrinter(h));
  ASSERT_TRUE(ClosePrinter(h));
  // The handle is already closed, so it is dropped here to keep TearDown from closing it again.
  handles_.clear();
  EXPECT_FALSE(Job(id).documentEnded);
  EXPECT_EQ(Job(id).pagesEnded, 0u);
  EXPECT_EQ(Job(id).status & JOB_STATUS_SPOOLING, JOB_STATUS_SPOOLING);
}

// Runs the same start, page and three writes under each fault setting. A failing start page does
// not stop the writes that follow, while a failing start document makes them all fail for want of
// a document.
TEST_F(SpoolerDocumentTest, FaultsOfStartAndWrite) {
  struct Case {
    const char* what;
    SpoolerDocumentFaults faults;
    bool startDocWorks;
    bool startPageWorks;
    // Results of three writes of "abcd" (-1: failed), and the bytes kept.
    long long writes[3];
    std::string kept;
  };
  SpoolerDocumentFaults startDoc;
  startDoc.startDocError = ERROR_DISK_FULL;
  SpoolerDocumentFaults startPage;
  startPage.startPageError = ERROR_NOT_ENOUGH_MEMORY;
  SpoolerDocumentFaults failAll;
  failAll.writeError = ERROR_DISK_FULL;
  SpoolerDocumentFaults failThird;
  failThird.writeError = ERROR_WRITE_FAULT;
  failThird.writesBeforeFault = 2;
  // Lets one write through whole, then takes at most 3 bytes of each: "abcd", "abc", "abc", so 4 +
  // 3 + 3 = 10 bytes are kept. Short writes still succeed; only the reported count shows the loss.
  SpoolerDocumentFaults shortAfterOne;
  shortAfterOne.writesBeforeFault = 1;
  shortAfterOne.shortWrite = 3;
  SpoolerDocumentFaults takeNone;
  // Zero is a real setting here, unlike the default: the writes succeed but report and keep 0
  // bytes.
  takeNone.shortWrite = 0;
  const Case cases[] = {
      {"no faults", {}, true, true, {4, 4, 4}, "abcdabcdabcd"},
      {"start document fails", startDoc, false, false, {-1, -1, -1}, ""},
      {"start page fails", startPage, true, false, {4, 4, 4}, "abcdabcdabcd"},
      {"every write fails", failAll, true, true, {-1, -1, -1}, ""},
      {"third write fails", failThird, true, true, {4, 4, -1}, "abcdabcd"},
      {"writes after the first are short", shortAfterOne, true, true, {4, 3, 3}, "abcdabcabc"},
      {"writes take nothing", takeNone, true, true, {0, 0, 0}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(spooler().SetDocumentFaults(kPrinter, c.faults));
    HANDLE h = Open();
    const size_t before = JobCount();
    const DWORD id = StartRaw(h, u"faulty");
    if (!c.startDocWorks) {
      EXPECT_EQ(id, 0u);
      EXPECT_EQ(GetLastError(), c.faults.startDocError);
      EXPECT_EQ(JobCount(), before);
    } else {
      ASSERT_NE(id, 0u);
    }
    EXPECT_EQ(StartPagePrinter(h) != FALSE, c.startPageWorks);
    if (c.startDocWorks && !c.startPageWorks) {
      EXPECT_EQ(GetLastError(), c.faults.startPageError);
    }
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(Write(h, "abcd"), c.writes[i]) << "write " << i;
      // When the start failed, the writes fail for lack of a document and not through
      // `writeError`, so the error is compared only if a document is open.
      if (c.writes[i] < 0 && c.startDocWorks) {
        EXPECT_EQ(GetLastError(), c.faults.writeError);
      }
    }
    if (c.startDocWorks) {
      const SpoolerJob job = Job(id);
      EXPECT_EQ(job.data, Bytes(c.kept));
      EXPECT_EQ(job.size, c.kept.size());
    }
  }

  // Cleared faults let everything through again.
  ASSERT_TRUE(spooler().SetDocumentFaults(kPrinter, {}));
  HANDLE h = Open();
  const DWORD id = StartRaw(h, u"clean");
  ASSERT_NE(id, 0u);
  EXPECT_EQ(Write(h, "abcd"), 4);
  EXPECT_FALSE(spooler().SetDocumentFaults(u"No Such Printer", {}));
}

// The count belongs to the printer's faults, not to a document or handle, so ending one document
// and starting another does not reset it. With two writes allowed, one is used in each document
// and the next fails. The failed write is counted too, which makes `writesSeen` 3.
TEST_F(SpoolerDocumentTest, WriteFaultCountRunsAcrossDocumentsFromWhenItWasSet) {
  SpoolerDocumentFaults f;
  f.writesBeforeFault = 2;
  f.writeError = ERROR_DISK_FULL;
  HANDLE h = Open();
  ASSERT_NE(StartRaw(h, u"before"), 0u);
  EXPECT_EQ(Write(h, "x"), 1);  // before the faults: not counted
  ASSERT_TRUE(spooler().SetDocumentFaults(kPrinter, f));
  EXPECT_EQ(Write(h, "x"), 1);
  ASSERT_TRUE(EndDocPrinter(h));
  ASSERT_NE(StartRaw(h, u"after"), 0u);
  EXPECT_EQ(Write(h, "x"), 1);
  EXPECT_EQ(Write(h, "x"), -1);
  EXPECT_EQ(spooler().FindPrinter(kPrinter)->documentFaults.writesSeen, 3u);
}

// Separates two ways of losing the target. A deleted job gives ERROR_PRINT_CANCELLED, and
// EndDocPrinter reports failure yet still releases the handle, so its return value alone does not
// tell whether a new document can start. A removed printer makes the handle itself invalid.
TEST_F(SpoolerDocumentTest, DeletedJobCancelsItsDocumentAndRemovedPrinterRefusesTheHandle) {
  HANDLE h = Open();
  const DWORD id = StartRaw(h, u"doomed");
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(SetJobW(h, id, 0, nullptr, JOB_CONTROL_DELETE));
  EXPECT_EQ(Write(h, "lost"), -1);
  EXPECT_EQ(GetLastError(), ERROR_PRINT_CANCELLED);
  EXPECT_FALSE(StartPagePrinter(h));
  EXPECT_EQ(GetLastError(), ERROR_PRINT_CANCELLED);
  EXPECT_FALSE(EndDocPrinter(h));
  EXPECT_EQ(GetLastError(), ERROR_PRINT_CANCELLED);
  // The end still frees the handle for a new document.
  const DWORD next = StartRaw(h, u"next");
  ASSERT_NE(next, 0u);
  EXPECT_EQ(Write(h, "kept"), 4);
  EXPECT_EQ(Job(next).data, Bytes("kept"));

  ASSERT_TRUE(spooler().RemovePrinter(kPrinter));
  EXPECT_EQ(Write(h, "gone"), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(EndDocPrinter(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(SpoolerDocumentTest, AbortDeletesTheJobAndFreesTheHandle) {
  HANDLE h = Open();
  const size_t before = JobCount();
  EXPECT_FALSE(AbortPrinter(h));
  EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);

  const DWORD id = StartRaw(h, u"aborted");
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(StartPagePrinter(h));
  EXPECT_EQ(Write(h, "partial"), 7);
  ASSERT_TRUE(AbortPrinter(h));
  EXPECT_FALSE(spooler().FindJob(kPrinter, id).has_value());
  EXPECT_EQ(JobCount(), before);
  EXPECT_EQ(Write(h, "late"), -1);
  EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);

  // A job deleted meanwhile still lets the abort end the document.
  const DWORD second = StartRaw(h, u"deleted first");
  ASSERT_NE(second, 0u);
  ASSERT_TRUE(SetJobW(h, second, 0, nullptr, JOB_CONTROL_DELETE));
  // Unlike EndDocPrinter, which fails on a deleted job, the abort succeeds.
  EXPECT_TRUE(AbortPrinter(h));
  EXPECT_NE(StartRaw(h, u"next"), 0u);
}

// A failed end call must change nothing: the page stays uncounted or the document unended, and the
// job stays queued. The abort works with the fault still set, so it is the way out for a caller
// whose end call fails.
TEST_F(SpoolerDocumentTest, EndFaultsLeaveTheDocumentOpenUntilAborted) {
  struct Case {
    const char* name;
    DWORD endPageError;
    DWORD endDocError;
  };
  for (const Case& c : {Case{"page", ERROR_DISK_FULL, 0}, Case{"document", 0, ERROR_DISK_FULL}}) {
    SCOPED_TRACE(c.name);
    // Built anew in each round, so the page fault of the first case does not carry over and stop
    // the second before it reaches EndDocPrinter.
    SpoolerDocumentFaults f;
    f.endPageError = c.endPageError;
    f.endDocError = c.endDocError;
    ASSERT_TRUE(spooler().SetDocumentFaults(kPrinter, f));
    HANDLE h = Open();
    const DWORD id = StartRaw(h, u"unended");
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(StartPagePrinter(h));
    if (c.endPageError) {
      EXPECT_FALSE(EndPagePrinter(h));
    } else {
      EXPECT_TRUE(EndPagePrinter(h));
      EXPECT_FALSE(EndDocPrinter(h));
    }
    // Checks the last call of either branch: EndPagePrinter in the page case, EndDocPrinter in the
    // document case.
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_FALSE(Job(id).documentEnded);
    EXPECT_EQ(Job(id).pagesEnded, c.endPageError ? 0u : 1u);
    ASSERT_TRUE(AbortPrinter(h));
    EXPECT_FALSE(spooler().FindJob(kPrinter, id).has_value());
  }
}

}  // namespace
