// The output start's side of a job: the folders of the form store, the
// stored-page mode and its entries, and the further RAW jobs of a job sent
// once per destination.
#include "render/job/job_output_start.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "compat/fileapi.h"
#include "compat/testing/message_box.h"
#include "render/job/stored_pages.h"
#include "render/job/work_files.h"
#include "render/pclxl/page_store.h"
#include "render/testing/pclxl_stream_fixture.h"

namespace {

using render::testing::Bytes;

class JobOutputStartTest : public render::testing::PclXlStreamTest {
 protected:
  void SetUp() override {
    PclXlStreamTest::SetUp();
    Pdev()->JobPage.jobState = render::kJobOpen | render::kJobOutputStarted;
    Pdev()->PrinterTarget = job_;
  }
  bool IsFolder(const std::u16string& path) {
    const DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
  }
};

TEST_F(JobOutputStartTest, EveryFolderOfTheTreeIsMadeFromTheRootDown) {
  EXPECT_EQ(render::CreateDirectoryTree(module_, u"C:\\a\\b\\c"), render::kDirectoryTreeMade);
  EXPECT_TRUE(IsFolder(u"C:\\a"));
  EXPECT_TRUE(IsFolder(u"C:\\a\\b"));
  EXPECT_TRUE(IsFolder(u"C:\\a\\b\\c"));
  // Ending in a separator: its last part is no folder of its own.
  EXPECT_EQ(render::CreateDirectoryTree(module_, u"C:\\x\\y\\"), render::kDirectoryTreeMade);
  EXPECT_TRUE(IsFolder(u"C:\\x\\y"));
  // The slash and U+00A5 separate as the backslash does.
  EXPECT_EQ(render::CreateDirectoryTree(module_, u"C:\\m/n\u00A5o/"), render::kDirectoryTreeMade);
  EXPECT_TRUE(IsFolder(u"C:\\m"));
  EXPECT_TRUE(IsFolder(u"C:\\m/n"));
  EXPECT_EQ(render::CreateDirectoryTree(module_, u""), render::kDirectoryTreeMade);
  EXPECT_TRUE(Boxes().empty());
}

// A folder that cannot be made shows its message once and ends the walk:
// the folders below it are not tried.
TEST_F(JobOutputStartTest, AFolderThatCannotBeMadeIsShownOnceAndStopsTheTree) {
  HANDLE file = render::OpenWorkFile(u"C:\\blocker", render::kWorkFileCreate);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  sys_->messageBoxes().QueueReply(IDOK);
  EXPECT_EQ(render::CreateDirectoryTree(module_, u"C:\\blocker\\sub\\deeper"), render::kDirectoryTreeUserConfirmed);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].type, static_cast<UINT>(MB_SETFOREGROUND | MB_ICONWARNING));
  EXPECT_FALSE(IsFolder(u"C:\\blocker\\sub\\deeper"));
}

// A UNC path: the server and the share are not made (they cannot be), the
// folders below them are.
TEST_F(JobOutputStartTest, AUncPathMakesTheFoldersBelowItsShare) {
  std::filesystem::create_directories(sys_.Host(u"\\\\srv\\share"));
  EXPECT_EQ(render::CreateDirectoryTree(module_, u"\\\\srv\\share\\dir\\sub"), render::kDirectoryTreeMade);
  EXPECT_TRUE(IsFolder(u"\\\\srv\\share\\dir"));
  EXPECT_TRUE(IsFolder(u"\\\\srv\\share\\dir\\sub"));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(render::CreateDirectoryTree(module_, u"\\\\other\\share"), render::kDirectoryTreeMade)
      << "a server and its share alone: nothing to make";
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(JobOutputStartTest, StoredPagesGoThroughTheirModesInOrder) {
  render::JobPageFlags& job = Pdev()->JobPage;
  EXPECT_EQ(render::DiscardStoredJob(Pdev()), 0) << "not stored: nothing to drop";
  EXPECT_EQ(render::BeginStoredPage(Pdev(), 0, 1, 0x06, 0, 0, 0), -1) << "no stored-page mode";
  ASSERT_EQ(render::BeginStoredJob(Pdev(), 0, 2), 0);
  EXPECT_EQ(job.outputMode, render::kOutputStoredPages);
  EXPECT_EQ(render::BeginStoredJob(Pdev(), 0, 2), -1) << "once";
  // Kind bits must be a non-empty subset of 0x3E.
  EXPECT_EQ(render::BeginStoredPage(Pdev(), 0, 1, 0x40, 0, 0, 0), -1);
  EXPECT_EQ(render::BeginStoredPage(Pdev(), 0, 1, 0, 0, 0, 0), -1);
  EXPECT_EQ(job.outputMode, render::kOutputStoredPages);
  ASSERT_EQ(render::BeginStoredPage(Pdev(), 0, 2, 0x06, 1, 3, 7), 0);
  EXPECT_EQ(job.outputMode, 0x8007u);
  EXPECT_EQ(job.colourList.on, 1);
  EXPECT_EQ(job.colourList.count, 3);
  EXPECT_EQ(job.colourList.colours[15], 0xFFFFFFu);
  EXPECT_EQ(render::DiscardStoredJob(Pdev()), -1) << "a page is still being stored";
  EXPECT_EQ(job.outputMode, 0x8007u);
  EXPECT_EQ(render::BeginStoredPage(Pdev(), 1, 2, 0x06, 0, 0, 0), -1) << "a page is pending";
  // The page's bytes go to the spool, not to the printer.
  ASSERT_EQ(render::WriteJobOutputData(Pdev(), 3, "abc"), 0);
  ASSERT_EQ(render::CommitStoredPage(Pdev(), 0), 0);
  EXPECT_EQ(job.outputMode, render::kOutputStoredPages);
  EXPECT_EQ(job.storedPageCount, 1);
  EXPECT_TRUE(Delivered().empty());
  EXPECT_EQ(render::GetTempFileSize(&Channel()->spool), 3u);
  render::StoredPageEntry entry{};
  ASSERT_EQ(render::ReadPageStoreEntry(Channel(), 0, &entry), 0);
  EXPECT_EQ(entry.pageValue, 2);
  EXPECT_EQ(entry.colourList.count, 3);
  // A count above 15 leaves the colour list and fails after the page was
  // appended.
  job.colourList.count = 9;
  EXPECT_EQ(render::BeginStoredPage(Pdev(), 1, 1, 0x02, 1, 16, 0), -1);
  EXPECT_EQ(job.outputMode, 0x8003u);
  EXPECT_EQ(job.colourList.count, 9);
  EXPECT_EQ(Channel()->mode, render::kOutputPageRecording);
  ASSERT_EQ(render::CommitStoredPage(Pdev(), 1), 0);
  EXPECT_EQ(job.storedPageCount, 2);
  // The spool file goes with the store.
  const std::u16string spool = Channel()->spool.name;
  ASSERT_FALSE(spool.empty());
  EXPECT_EQ(render::DiscardStoredJob(Pdev()), 0);
  EXPECT_EQ(job.outputMode, 0u);
  EXPECT_EQ(GetFileAttributesW(spool.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(Channel()->pageRecords.records, nullptr);
}

TEST_F(JobOutputStartTest, TheEntryKeepsThePagesLayoutHead) {
  ASSERT_EQ(render::BeginStoredJob(Pdev(), 4, 1), 0);
  ASSERT_EQ(render::BeginStoredPage(Pdev(), 4, 1, 0x02, 0, 0, 0), 0);
  render::PageLayoutState layout{};
  layout.formPaper.paperCode = 9;
  layout.formPaper.width = 2100;
  ASSERT_EQ(render::SetStoredPageHeader(Pdev(), &layout, 1, 4), 0);
  render::PageLayoutState back{};
  EXPECT_EQ(render::GetStoredPageHeader(Pdev(), &back, 4), 1);
  EXPECT_EQ(back.formPaper.paperCode, 9);
  EXPECT_EQ(back.formPaper.width, 2100);
  EXPECT_EQ(render::GetStoredPageHeader(Pdev(), &back, 3), -1) << "before the store's first page";
  ASSERT_EQ(render::CommitStoredPage(Pdev(), 4), 0);
  EXPECT_EQ(render::DiscardStoredJob(Pdev()), 0);
}

// The store starters of a physical page: which store each begins, with
// which kind, and when each refuses.
TEST_F(JobOutputStartTest, EachStoreStarterBeginsItsStoreOrRefuses) {
  render::RenderPdev* p = Pdev();
  render::JobSettings& settings = p->JobSettings;
  render::JobPageFlags& job = p->JobPage;
  settings.nupCount = 1;
  // A whole-job store: begun once, for the page sequence.
  settings.storeWholeJob = 1;
  p->PageLayout.formPaper.paperCode = 9;
  p->PageLayout.landscape = 1;
  ASSERT_EQ(render::StoreSequentialPage(p), 0);
  EXPECT_EQ(job.outputMode, 0x8007u) << "kind 0x06";
  EXPECT_EQ(Channel()->pageRecords.capacity, 80);
  render::PageLayoutState back{};
  EXPECT_EQ(render::GetStoredPageHeader(p, &back, 0), 1);
  EXPECT_EQ(back.formPaper.paperCode, 9);
  EXPECT_EQ(render::StoreAutoColorPage(p), -1) << "a page is being stored";
  ASSERT_EQ(render::CommitStoredPage(p, 0), 0);
  job.physicalPageIndex = 1;
  ASSERT_EQ(render::StoreSequentialPage(p), 0) << "the next page of the same store";
  EXPECT_EQ(job.storedFirstPage, 0);
  ASSERT_EQ(render::CommitStoredPage(p, 1), 0);
  job.physicalPageIndex = 3;
  EXPECT_EQ(render::StoreSequentialPage(p), -1) << "out of sequence";
  ASSERT_EQ(render::DiscardStoredJob(p), 0);

  // Automatic colour without a whole-job store: a store of its own per
  // page, kind 0x04.
  settings.storeWholeJob = 0;
  job.storedFirstPage = job.storedPageCount = 0;
  ASSERT_EQ(render::StoreAutoColorPage(p), 0);
  EXPECT_EQ(job.outputMode, 0x8005u);
  EXPECT_EQ(job.storedFirstPage, 3);
  EXPECT_EQ(Channel()->pageRecords.capacity, 1);
  ASSERT_EQ(render::CommitStoredPage(p, 3), 0);
  ASSERT_EQ(render::DiscardStoredJob(p), 0);

  // Posters want one page per side and no booklet; booklets need their
  // store begun and the page in sequence.
  settings.nupCount = 2;
  EXPECT_EQ(render::StorePosterPage(p), -1);
  settings.nupCount = 1;
  settings.booklet = 1;
  EXPECT_EQ(render::StorePosterPage(p), -1);
  EXPECT_EQ(render::StoreBookletPage(p), -1) << "page 3 is not the store's next page";
  EXPECT_EQ(render::StoreSequentialPage(p), -1) << "not for a booklet";
  EXPECT_EQ(job.outputMode, 0u);
  settings.booklet = 0;
  ASSERT_EQ(render::StorePosterPage(p), 0);
  EXPECT_EQ(job.outputMode, 0x8027u) << "kind 0x26";
  ASSERT_EQ(render::CommitStoredPage(p, 3), 0);
  ASSERT_EQ(render::DiscardStoredJob(p), 0);
  EXPECT_EQ(render::BeginWholeJobStore(p), -1) << "no whole-job store asked for";
}

// A job sent once per destination: each further destination is a RAW job
// of its own on the same printer, with its own bytes.
TEST_F(JobOutputStartTest, ASecondRawJobOnThePrinterGetsItsOwnBytes) {
  ASSERT_EQ(render::WriteJobOutputData(Pdev(), 5, "first"), 0);
  ASSERT_EQ(render::CloseDestinationRawJob(Pdev()), 0) << "the job's own printer: the channel is closed";
  EXPECT_EQ(Channel()->printer, nullptr);
  ASSERT_EQ(render::OpenDestinationRawJob(Pdev(), u"Destination 2"), 0);
  EXPECT_NE(Channel()->printer, job_);
  EXPECT_EQ(Channel()->mode, render::kOutputPrinter);
  ASSERT_EQ(render::WriteJobOutputData(Pdev(), 6, "second"), 0);
  ASSERT_EQ(render::CloseDestinationRawJob(Pdev()), 0);
  EXPECT_EQ(Channel()->printer, nullptr);
  EXPECT_EQ(Channel()->mode, render::kOutputClosed);
  const auto printer = sys_->spooler().FindPrinter(printerName_);
  ASSERT_TRUE(printer);
  ASSERT_EQ(printer->jobs.size(), 2u);
  EXPECT_EQ(printer->jobs[0].data, Bytes("first"));
  EXPECT_EQ(printer->jobs[1].data, Bytes("second"));
  EXPECT_EQ(printer->jobs[1].document, u"Destination 2");
  EXPECT_EQ(render::WriteJobOutputData(Pdev(), 1, "x"), -1) << "the channel is closed";
}

TEST_F(JobOutputStartTest, JobDataIsWrittenOnlyOnceTheOutputStarted) {
  Pdev()->JobPage.jobState = render::kJobOpen;
  EXPECT_EQ(render::WriteJobOutputData(Pdev(), 3, "abc"), -1);
  Pdev()->JobPage.jobState |= render::kJobOutputStarted;
  EXPECT_EQ(render::WriteJobOutputData(Pdev(), 3, "abc"), 0);
  EXPECT_EQ(Printed(), Bytes("abc"));
}

}  // namespace
