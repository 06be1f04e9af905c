// Stored jobs through the drawing hooks of the linked-in plug-in: each
// page carries a marker (a filled rectangle further right on every page),
// and the spool job the plug-in wrote is read back as the sequence of the
// pages it holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <string>
#include <vector>

#include "compat/fileapi.h"
#include "compat/winddi.h"
#include "host/pclxl_reader/pclxl_reader.h"
#include "render/entry/ddi_hooks.h"
#include "render/entry/render_pdev.h"
#include "render/job/work_files.h"
#include "render/testing/job_fixture.h"
#include "render/testing/overriding_model.h"

namespace {

using render::testing::Overrides;

class StoredJobTest : public render::testing::RenderJobTest {
 protected:
  // A page with its marker: a black rectangle whose left edge tells the page.
  BOOL MarkedPage(int page) {
    if (!render::DrvStartPage(Surface())) return FALSE;
    RECTL rect{200 + 100 * page, 200, 250 + 100 * page, 250};
    BRUSHOBJ brush{};
    brush.iSolidColor = 0;
    POINTL origin{0, 0};
    if (!render::DrvBitBlt(Surface(), nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, &brush, &origin, 0xF0F0))
      return FALSE;
    return render::DrvSendPage(Surface());
  }
  // The markers of the job's pages in order, as page numbers; -1 for a page
  // without one.
  std::vector<int> PageOrder() {
    const kphost::pclxl::Job job = Read();
    std::vector<double> lefts;
    std::vector<int> order;
    std::vector<double> seen;
    for (const auto& ops : job.Pages()) {
      double left = -1;
      for (const kphost::pclxl::Operator* op : ops)
        if (op->name == std::string("Rectangle"))
          if (const auto box = op->BoxOf("BoundingBox")) left = box->x1;
      lefts.push_back(left);
      if (left >= 0) seen.push_back(left);
    }
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    for (double left : lefts) {
      const auto at = std::find(seen.begin(), seen.end(), left);
      order.push_back(left < 0 ? -1 : static_cast<int>(at - seen.begin()));
    }
    return order;
  }
  // `folder` takes no new temporary file: the name the next one would get
  // (the clock stands still) is taken by a link to nowhere.
  void RefuseNewFiles(const std::u16string& folder) {
    const std::u16string probe = u"C:\\Probe";
    ASSERT_TRUE(CreateDirectoryW(probe.c_str(), nullptr));
    WCHAR name[MAX_PATH] = {};
    ASSERT_NE(GetTempFileNameW(probe.c_str(), render::kTempFilePrefix, 0, name), 0u);
    const std::u16string leaf = std::u16string(name).substr(probe.size() + 1);
    std::filesystem::remove_all(sys_.Host(probe));
    std::filesystem::create_symlink(sys_.Host(u"C:\\Nowhere\\x"), sys_.Host(folder + u"\\" + leaf));
  }
  void PrintPages(int pages) {
    ASSERT_TRUE(StartDoc());
    for (int page = 0; page < pages; ++page) ASSERT_TRUE(MarkedPage(page));
    ASSERT_TRUE(EndDoc());
  }
};

TEST_F(StoredJobTest, APlainJobPrintsItsPagesInOrder) {
  PrintPages(3);
  EXPECT_EQ(PageOrder(), (std::vector<int>{0, 1, 2}));
}

TEST_F(StoredJobTest, AReverseOrderJobIsStoredAndPrintedLastPageFirst) {
  Overrides()[1312] = 1;
  PrintPages(3);
  EXPECT_EQ(PageOrder(), (std::vector<int>{2, 1, 0}));
  const kphost::pclxl::Job job = Read();
  EXPECT_EQ(job.Count("EndSession"), 1u);
  EXPECT_TRUE(job.hasTrailer);
}

// Two-sided printing by hand: the job is stored, and its header, which
// tells the device the job's two passes and the page the second begins
// with (the sheets of the first, counted before anything is sent, plus
// one), is written at the end of the job, before the pages sent again:
// the fronts first (ascending from the manual feed, which turns the
// stack; descending from a tray), then the backs.
TEST_F(StoredJobTest, AManualDuplexJobWritesItsHeaderBeforeThePagesItSendsAgain) {
  const struct {
    const char* bin;
    std::vector<int> order;
  } cases[] = {{"MANUAL", {1, 3, 5, 0, 2, 4}}, {"TRAY1", {5, 3, 1, 0, 2, 4}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bin);
    pdev_ = &EnableTestPdev(DevmodeWith({{"Duplex", "VERTICAL"}, {"ManualDuplex", "TRUE"}, {"InputBin", c.bin}}));
    ASSERT_TRUE(StartDoc());
    ASSERT_TRUE(MarkedPage(0));
    EXPECT_EQ(Render()->JobSettings.manualDuplex, 1);
    EXPECT_TRUE(Bytes().empty()) << "nothing is written before the job's end";
    for (int page = 1; page < 6; ++page) ASSERT_TRUE(MarkedPage(page));
    ASSERT_TRUE(EndDoc());
    EXPECT_EQ(PageOrder(), c.order);
    const std::vector<BYTE> bytes = Bytes();
    const std::string text(bytes.begin(), bytes.end());
    const size_t stream = text.find(") HP-PCL XL");
    ASSERT_NE(stream, std::string::npos);
    EXPECT_EQ(text.find(") HP-PCL XL", stream + 1), std::string::npos) << "one stream";
    const size_t manual = text.find("ROQMANUALDUP=ON");
    const size_t side2 = text.find("ROQSIDE2START=4");
    ASSERT_NE(manual, std::string::npos);
    ASSERT_NE(side2, std::string::npos);
    EXPECT_LT(side2, stream) << "the header precedes the stream and its pages";
    EXPECT_EQ(text.find("ROQSIDE2START", side2 + 1), std::string::npos);
    EXPECT_EQ(Read().Count("EndSession"), 1u);
  }
}

// A job kept for its job data is written into a file of its own first, and
// from there printed: the spool job holds its pages.
TEST_F(StoredJobTest, AJobKeptForItsJobDataStillPrints) {
  Overrides()[1312] = 1;
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(MarkedPage(0));
  Render()->JobSettings.storeForJobData = 1;
  ASSERT_TRUE(MarkedPage(1));
  ASSERT_TRUE(EndDoc());
  EXPECT_EQ(PageOrder(), (std::vector<int>{1, 0}));
  EXPECT_EQ(Read().Count("EndSession"), 1u);
}

// Without a temporary name for the job file such a job fails: nothing of
// its pages goes out, and no other file stands in for the name.
TEST_F(StoredJobTest, AJobKeptForItsJobDataFailsWithoutATemporaryName) {
  Overrides()[1312] = 1;
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(MarkedPage(0));
  Render()->JobSettings.storeForJobData = 1;
  ASSERT_TRUE(MarkedPage(1));
  sys_->clock().SetVirtual();
  sys_->setTempPath(u"C:\\Gone\\");
  sys_->setCurrentDirectory(u"C:\\AlsoGone");
  RefuseNewFiles(sys_->windowsDirectory());
  RefuseNewFiles(sys_->systemDirectory());
  WCHAR probe[MAX_PATH] = {};
  ASSERT_EQ(render::MakeTempFileName(probe), 0) << "no folder takes a temporary file";
  EndDoc();
  const std::vector<BYTE> bytes = Bytes();
  kphost::pclxl::Job job;
  kphost::pclxl::ReadError error;
  kphost::pclxl::ReadJob(bytes, job, error);
  EXPECT_EQ(job.Count("BeginPage"), 0u);
  EXPECT_EQ(job.Count("EndSession"), 0u);
}

}  // namespace
