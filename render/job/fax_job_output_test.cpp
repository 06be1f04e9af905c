// Fax jobs of the sample printer's fax variant printed through the drawing
// hooks: the send list handed over by escape 0x5024 after the document
// starts, the destination page right after the job's header, and a job of
// its own for every destination (the job's own spool job and one RAW job
// per further destination on the same printer), each read back whole;
// RAW jobs that fail are still ended and closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compat/handle_table.h"
#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "host/pclxl_reader/pclxl_reader.h"
#include "render/entry/ddi_hooks.h"
#include "render/entry/render_pdev.h"
#include "render/job/fax_job.h"
#include "render/testing/job_fixture.h"
#include "render/testing/overriding_model.h"

namespace render {
namespace {

using Buffer = std::vector<BYTE>;
using testing::Overrides;
using testing::TextOverrides;

void PutText(Buffer& bytes, size_t at, const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    bytes.at(at + 2 * i) = static_cast<BYTE>(text[i]);
    bytes.at(at + 2 * i + 1) = static_cast<BYTE>(text[i] >> 8);
  }
}

// The destination of send-list entry i is called "Dest <i + 1>", its
// number "0123-<i + 1>".
std::string DestinationName(size_t i) { return "Dest " + std::to_string(i + 1); }
Buffer SendList(size_t destinations) {
  Buffer list(kFaxSendListHeaderBytes + destinations * kFaxDestinationEntryBytes, 0);
  PutText(list, 0, u"QFAX001");
  list[kFaxSendListCountOffset] = static_cast<BYTE>(destinations);
  PutText(list, kFaxSendListSenderOffset, u"Quarterly figures");
  PutText(list, kFaxSendListNoteOffset, u"Please see the pages that follow.");
  for (size_t i = 0; i < destinations; ++i) {
    const size_t entry = kFaxSendListHeaderBytes + i * kFaxDestinationEntryBytes;
    const std::string name = DestinationName(i);
    const std::string number = "0123-" + std::to_string(i + 1);
    PutText(list, entry + 262, std::u16string(name.begin(), name.end()));
    PutText(list, entry + 2, std::u16string(number.begin(), number.end()));
  }
  return list;
}

class FaxJobOutputTest : public testing::RenderJobTest {
 protected:
  FaxJobOutputTest() { install_.extraDescription = "*RMDeviceMode: DIRECTFAX\n"; }
  void SetUp() override {
    RenderJobTest::SetUp();
    Overrides()[376] = 1;  // a destination page
    Overrides()[377] = 1;  // with the document's name
    Overrides()[379] = 0;  // one job per destination
    Overrides()[381] = 0;
    Overrides()[1800] = 0;
    TextOverrides()[1830] = u"C:\\Documents\\report.txt";
  }

  LONG SendListEscape(const Buffer& list) {
    return static_cast<LONG>(DrvEscape(Surface(), 0x5024, static_cast<ULONG>(list.size()),
                                       const_cast<BYTE*>(list.data()), 0, nullptr));
  }
  // A page with a black rectangle whose left edge tells the page.
  BOOL MarkedPage(int page) {
    if (!DrvStartPage(Surface())) return FALSE;
    RECTL rect{200 + 100 * page, 200, 250 + 100 * page, 250};
    BRUSHOBJ brush{};
    POINTL origin{0, 0};
    if (!DrvBitBlt(Surface(), nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, &brush, &origin, 0xF0F0))
      return FALSE;
    return DrvSendPage(Surface());
  }
  // A fax to `destinations` destinations of `pages` pages.
  void PrintFax(size_t destinations, int pages) {
    Overrides()[380] = static_cast<int32_t>(destinations);
    ASSERT_TRUE(StartDoc());
    ASSERT_EQ(Render()->JobControl.DirectFax, 1);
    ASSERT_EQ(SendListEscape(SendList(destinations)), 1);
    for (int page = 0; page < pages; ++page) ASSERT_TRUE(MarkedPage(page));
    EXPECT_TRUE(EndDoc());
  }
  std::vector<compat::SpoolerJob> Jobs() {
    const auto printer = sys_->spooler().FindPrinter(testing::kSamplePrinterName);
    return printer ? printer->jobs : std::vector<compat::SpoolerJob>();
  }
  static kphost::pclxl::Job ReadSpoolJob(const compat::SpoolerJob& spooled) {
    kphost::pclxl::Job job;
    kphost::pclxl::ReadError error;
    EXPECT_TRUE(kphost::pclxl::ReadJob(spooled.data, job, error)) << error.Text();
    return job;
  }
  // The texts of a text record's text elements.
  static std::vector<std::string> Texts(const kphost::pclxl::FaxRecord& record) {
    std::vector<std::string> texts;
    for (const auto& e : record.elements)
      if (e.kind == 'd') texts.push_back(e.text);
    return texts;
  }
  static bool Has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  // The left edges of the marker rectangles of a page; -1 for none.
  static double MarkerOf(const std::vector<const kphost::pclxl::Operator*>& page) {
    for (const kphost::pclxl::Operator* op : page)
      if (op->name == std::string("Rectangle"))
        if (const auto box = op->BoxOf("BoundingBox")) return box->x1;
    return -1;
  }

  // Checks one destination's job: the PJL header, then the destination
  // page of destination `index` with its two records and the sheet routing
  // tag, then the document's `pages` pages in order.
  void ExpectDestinationJob(const compat::SpoolerJob& spooled, size_t index, int pages) {
    SCOPED_TRACE("destination " + std::to_string(index + 1));
    EXPECT_TRUE(spooled.documentEnded);
    const kphost::pclxl::Job job = ReadSpoolJob(spooled);
    bool named = false, entered = false;
    for (const std::string& line : job.pjlLines) {
      named |= line == "@PJL COMMENT DNAME=Report";
      entered |= line == "@PJL ENTER LANGUAGE=PCLXL";
    }
    EXPECT_TRUE(named && entered) << "the job's own PJL header";

    const auto pageOps = job.Pages();
    const auto pageRecords = job.PageFaxRecords();
    ASSERT_EQ(pageOps.size(), static_cast<size_t>(pages) + 1);
    // The destination page: first, without a marker, with both records.
    EXPECT_EQ(MarkerOf(pageOps[0]), -1);
    ASSERT_EQ(pageRecords[0].size(), 2u);
    EXPECT_EQ(pageRecords[0][0]->kind, kphost::pclxl::FaxRecord::Kind::DocumentName);
    EXPECT_EQ(pageRecords[0][0]->name, "report");
    ASSERT_EQ(pageRecords[0][1]->kind, kphost::pclxl::FaxRecord::Kind::Text);
    const std::vector<std::string> texts = Texts(*pageRecords[0][1]);
    EXPECT_TRUE(Has(texts, DestinationName(index)));
    EXPECT_TRUE(Has(texts, "0123-" + std::to_string(index + 1)));
    EXPECT_TRUE(Has(texts, "Quarterly figures"));
    for (size_t other = 0; other < 5; ++other)
      if (other != index) EXPECT_FALSE(Has(texts, DestinationName(other)));
    bool routing = false;
    for (const kphost::pclxl::Operator* op : pageOps[0])
      if (op->name == std::string("Comment"))
        routing |= op->Text("CommentData").value_or("").rfind("KPSR=", 0) == 0;
    EXPECT_TRUE(routing) << "the destination page's sheet routing";
    // Then every page of the document, in order, without records.
    double previous = -1;
    for (size_t p = 1; p < pageOps.size(); ++p) {
      EXPECT_TRUE(pageRecords[p].empty());
      const double marker = MarkerOf(pageOps[p]);
      EXPECT_GT(marker, previous) << "page " << p;
      previous = marker;
    }
    EXPECT_EQ(job.faxRecords.size(), 2u);
  }
};

TEST_F(FaxJobOutputTest, EachDestinationGetsAJobOfItsOwn) {
  PrintFax(3, 2);
  const std::vector<compat::SpoolerJob> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[0].id, jobId_) << "the first destination is the job's own";
  for (size_t i = 0; i < jobs.size(); ++i) {
    EXPECT_EQ(jobs[i].document, u"Report");
    EXPECT_EQ(jobs[i].dataType, u"RAW");
    ExpectDestinationJob(jobs[i], i, 2);
  }
  // The three jobs are the same but for their destination page.
  const auto first = ReadSpoolJob(jobs[0]);
  const auto third = ReadSpoolJob(jobs[2]);
  EXPECT_EQ(first.Pages().size(), third.Pages().size());
  EXPECT_EQ(first.trailerLines, third.trailerLines) << "each job counts its own pages";
}

TEST_F(FaxJobOutputTest, OneDestinationIsWrittenOnceWithItsPageAfterTheHeader) {
  PrintFax(1, 2);
  const std::vector<compat::SpoolerJob> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  ExpectDestinationJob(jobs[0], 0, 2);
  // Nothing is drawn before the destination page.
  const auto job = ReadSpoolJob(jobs[0]);
  ASSERT_FALSE(job.faxRecords.empty());
  EXPECT_LT(job.IndexOf("BeginPage"), job.faxRecords[0].beforeOperator);
  EXPECT_LT(job.faxRecords.back().beforeOperator, job.IndexOf("EndPage"));
}

TEST_F(FaxJobOutputTest, OneJobForAllDestinationsWritesTheFirstPageOnly) {
  Overrides()[379] = 1;
  PrintFax(3, 1);
  const std::vector<compat::SpoolerJob> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  const auto job = ReadSpoolJob(jobs[0]);
  ASSERT_EQ(job.Pages().size(), 2u);
  ASSERT_EQ(job.faxRecords.size(), 2u);
  // The page stands for every destination: it names none of them.
  const std::vector<std::string> texts = Texts(job.faxRecords[1]);
  EXPECT_TRUE(Has(texts, "Quarterly figures"));
  for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(Has(texts, DestinationName(i)));
}

TEST_F(FaxJobOutputTest, ACoverOnlyFaxIsTheDestinationPageAlone) {
  Overrides()[381] = 1;
  Overrides()[380] = 3;
  ASSERT_TRUE(StartDoc());
  ASSERT_EQ(SendListEscape(SendList(3)), 1);
  // The document's pages open no page: what they draw goes nowhere.
  for (int page = 0; page < 2; ++page) {
    ASSERT_TRUE(DrvStartPage(Surface()));
    Draw();
    ASSERT_TRUE(DrvSendPage(Surface()));
  }
  EXPECT_TRUE(EndDoc());
  const std::vector<compat::SpoolerJob> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u) << "the cover page alone goes in one job";
  const auto job = ReadSpoolJob(jobs[0]);
  const auto pages = job.Pages();
  ASSERT_EQ(pages.size(), 1u) << "the document's pages are not sent";
  EXPECT_EQ(MarkerOf(pages[0]), -1);
  ASSERT_EQ(job.faxRecords.size(), 2u);
  EXPECT_TRUE(Has(Texts(job.faxRecords[1]), DestinationName(0)));
  const kphost::pclxl::Operator* begin = job.First("BeginPage");
  ASSERT_NE(begin, nullptr);
  EXPECT_EQ(begin->Int("MediaSize").value_or(-1), 2) << "on the device's A4 paper";
}

TEST_F(FaxJobOutputTest, AFaxWithoutItsListIsNotSent) {
  Overrides()[380] = 3;
  ASSERT_TRUE(StartDoc());
  Buffer list = SendList(3);
  PutText(list, 0, u"qfax001");
  EXPECT_EQ(SendListEscape(list), -1);
  ASSERT_TRUE(MarkedPage(0));
  EndDoc();
  // No destination has a record: no job carries the document anywhere.
  const std::vector<compat::SpoolerJob> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  kphost::pclxl::Job job;
  kphost::pclxl::ReadError error;
  kphost::pclxl::ReadJob(jobs[0].data, job, error);
  EXPECT_EQ(job.Pages().size(), 0u);
}

// The handles of the stand-in's table are numbered in order, a fixed step
// apart: those opened while `call` ran that are still open.
template <class Call>
std::vector<uintptr_t> HandlesLeftOpen(Call call) {
  std::u16string name = testing::kSamplePrinterName;
  HANDLE first = nullptr, before = nullptr, after = nullptr;
  EXPECT_TRUE(OpenPrinterW(name.data(), &first, nullptr));
  EXPECT_TRUE(OpenPrinterW(name.data(), &before, nullptr));
  call();
  EXPECT_TRUE(OpenPrinterW(name.data(), &after, nullptr));
  const uintptr_t step = reinterpret_cast<uintptr_t>(before) - reinterpret_cast<uintptr_t>(first);
  std::vector<uintptr_t> open;
  for (uintptr_t h = reinterpret_cast<uintptr_t>(before) + step; h < reinterpret_cast<uintptr_t>(after); h += step)
    if (compat::LookupHandle(reinterpret_cast<HANDLE>(h))) open.push_back(h);
  for (HANDLE h : {first, before, after}) ClosePrinter(h);
  return open;
}

TEST_F(FaxJobOutputTest, RawJobsThatFailAreEndedAndClosed) {
  // A fax to three destinations of one page, ended while `faults` hold.
  auto fax = [&](const compat::SpoolerDocumentFaults& faults) {
    for (const compat::SpoolerJob& job : Jobs()) sys_->spooler().RemoveJob(testing::kSamplePrinterName, job.id);
    Overrides()[380] = 3;
    EXPECT_TRUE(StartDoc());
    EXPECT_EQ(SendListEscape(SendList(3)), 1);
    EXPECT_TRUE(MarkedPage(0));
    // Nothing is written before the end: the faults meet the job's output.
    sys_->spooler().SetDocumentFaults(testing::kSamplePrinterName, faults);
    const std::vector<uintptr_t> open = HandlesLeftOpen([&] { DrvEndDoc(Surface(), 0); });
    EXPECT_TRUE(open.empty()) << open.size() << " handles left open";
    EndDocPrinter(printer_);
    sys_->spooler().SetDocumentFaults(testing::kSamplePrinterName, {});
    return Jobs();
  };
  std::vector<compat::SpoolerJob> jobs = fax({});
  ASSERT_EQ(jobs.size(), 3u);
  const DWORD ownWrites = static_cast<DWORD>(jobs[0].writeSizes.size());
  ASSERT_GT(ownWrites, 0u);

  jobs = fax({.startDocError = ERROR_NOT_ENOUGH_MEMORY});
  ASSERT_EQ(jobs.size(), 1u) << "no further document started";
  EXPECT_TRUE(jobs[0].documentEnded);
  ExpectDestinationJob(jobs[0], 0, 1);

  // Every write after the first job's fails: the further jobs are ended
  // and closed without their bytes, the first stays whole. Where the first
  // failing write falls depends on how full the output buffer is: inside a
  // destination page it gives up the fax, so the last destination may not
  // start at all.
  jobs = fax({.writesBeforeFault = ownWrites, .writeError = ERROR_DISK_FULL});
  ASSERT_GE(jobs.size(), 2u);
  ASSERT_LE(jobs.size(), 3u);
  ExpectDestinationJob(jobs[0], 0, 1);
  for (size_t i = 1; i < jobs.size(); ++i) {
    EXPECT_TRUE(jobs[i].documentEnded) << i;
    EXPECT_TRUE(jobs[i].data.empty()) << i;
  }
}

}  // namespace
}  // namespace render
