// Logical and physical pages through the drawing hooks of the linked-in
// plug-in on the sample printer (N-up sides, two-sided sheets, paper
// changes between pages, new sections, the page tags), read back with the
// test-side PCL XL reader; and the paper blocks and paper records of the
// sample's device data.
#include "render/job/page_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "render/entry/device_data_reader.h"
#include "render/entry/device_data_records.h"
#include "render/entry/paper_selection.h"
#include "render/entry/render_pdev.h"
#include "render/job/job_controller.h"
#include "render/job/job_info_comment.h"
#include "render/job/job_settings.h"
#include "render/pclxl/page_start.h"
#include "render/testing/job_fixture.h"

namespace {

namespace pclxl = kphost::pclxl;
using render::testing::Overrides;

class PageControlTest : public render::testing::RenderJobTest {
 protected:
  // `pages` pages drawn, each its own logical page.
  void Pages(int pages) {
    for (int i = 0; i < pages; ++i) ASSERT_TRUE(Page(true)) << "page " << i + 1;
  }
  // The lines of the job-information comment, without their prefix.
  static std::vector<std::string> InfoLines(const pclxl::Job& job) {
    static const std::string kPrefix = "@PJL COMMENT KPJOBINFO ";
    std::vector<std::string> lines;
    for (std::string line : job.trailerLines) {
      if (line.rfind("\x1b%-12345X", 0) == 0) line.erase(0, 9);
      if (line.rfind(kPrefix, 0) == 0) lines.push_back(line.substr(kPrefix.size()));
    }
    return lines;
  }
  static size_t Count(const std::vector<std::string>& texts, const std::string& text) {
    return static_cast<size_t>(std::count(texts.begin(), texts.end(), text));
  }
  static size_t CountStarting(const std::vector<std::string>& texts, const std::string& start) {
    return static_cast<size_t>(
        std::count_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(start, 0) == 0; }));
  }
};

TEST_F(PageControlTest, FourPagesASideLeaveTheSecondSideHalfFilled) {
  pdev_ = &EnableTestPdev(DevmodeWith({{"PagesPerSheet", "FOUR_UP"}}));
  ASSERT_TRUE(StartDoc());
  Pages(6);
  ASSERT_TRUE(EndDoc());
  const render::JobPageFlags& counted = Render()->JobPage;
  EXPECT_EQ(counted.logicalPageCount, 6);
  EXPECT_EQ(counted.physicalPageIndex, 2);

  const pclxl::Job job = Read();
  EXPECT_EQ(job.Count("BeginPage"), 2u);
  EXPECT_EQ(job.Count("EndPage"), 2u);
  const std::vector<std::string> comments = Comments(job);
  EXPECT_EQ(CountEnding(comments, "EndJob with left Nup\""), 1u);
  EXPECT_EQ(CountEnding(comments, "StartPage\""), 6u);
  EXPECT_EQ(CountEnding(comments, "EndPage of Logical\""), 6u);
  EXPECT_EQ(CountEnding(comments, "EndPage of Physical\""), 2u);
  EXPECT_EQ(Count(comments, "KPSR=00"), 6u) << "every logical page routes its sheet";
  EXPECT_EQ(Count(comments, "KPPC=01"), 2u) << "every physical page says its colour";
  // The half-filled side ends before the stream does.
  const size_t left = std::find_if(comments.begin(), comments.end(),
                                   [](const std::string& c) { return c.find("EndJob with left Nup") != c.npos; }) -
                      comments.begin();
  const size_t end = std::find_if(comments.begin(), comments.end(),
                                  [](const std::string& c) { return c.find("]EndJob\"") != c.npos; }) -
                     comments.begin();
  EXPECT_LT(left, end);

  const std::vector<std::string> info = InfoLines(job);
  EXPECT_EQ(Count(info, "NUP=4"), 1u);
  EXPECT_EQ(Count(info, "PHYSICALPAGES=2"), 1u);
  EXPECT_EQ(Count(info, "LOGICALPAGES=6"), 1u);
  EXPECT_EQ(Count(info, "ESTIMATEDSHEETS=2"), 1u);
  EXPECT_EQ(CountStarting(info, "PAGEINFO="), 2u);
}

// The settings are derived when the document starts and again at its first
// page, after the application's overrides: a change in between counts.
TEST_F(PageControlTest, TheFirstPageDerivesTheSettingsAgain) {
  Overrides()[295] = 1;
  ASSERT_TRUE(StartDoc());
  EXPECT_EQ(Render()->JobSettings.nupCount, 1);
  Overrides()[295] = 2;
  EXPECT_EQ(Render()->JobState.AppEscape.overridesApplied, 0);
  Pages(3);
  EXPECT_EQ(Render()->JobSettings.nupCount, 2);
  EXPECT_EQ(Render()->PageLayout.nupCount, 2);
  EXPECT_EQ(Render()->PageLayout.nupLandscape, 1) << "two portrait pages on a turned sheet";
  EXPECT_EQ(Render()->JobState.AppEscape.overridesApplied, 1);
  ASSERT_TRUE(EndDoc());
  EXPECT_EQ(Render()->JobState.AppEscape.overridesApplied, 0) << "cleared with the job";
  EXPECT_EQ(Read().Count("BeginPage"), 2u);
  // A value outside its list refuses the document.
  Overrides()[295] = 3;
  EXPECT_FALSE(StartDoc());
  EndDoc();
}

// A two-sided job whose paper changes starts a new sheet: the back of a
// sheet whose front is printed is skipped, and printed blank only where
// the sheet must not carry the next page's front.
TEST_F(PageControlTest, APaperChangeOnATwoSidedJobSkipsTheEmptyBack) {
  struct Case {
    const char* what;
    int changeBefore;  // the page whose paper differs (0: none)
    void (*set)(render::JobSettings&);
    size_t beginPages;
    size_t skipped;
  } cases[] = {
      {"no change", 0, [](render::JobSettings&) {}, 3, 0},
      {"the second page, the back of sheet 1 left empty", 2, [](render::JobSettings&) {}, 3, 1},
      {"the third page, sheet 1 full", 3, [](render::JobSettings&) {}, 3, 0},
      {"reverse order prints the empty back", 2, [](render::JobSettings& s) { s.reverseOrder = 1; }, 4, 1},
      {"manual duplex prints the empty back", 2, [](render::JobSettings& s) { s.manualDuplex = 1; }, 4, 1},
  };
  Overrides()[13] = render::kTrayAutoSelect;  // the paper follows the page
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pdev_ = &EnableTestPdev(DevmodeWith({{"Duplex", "VERTICAL"}}));
    ASSERT_TRUE(StartDoc());
    for (int page = 1; page <= 3; ++page) {
      if (page == c.changeBefore)
        ASSERT_TRUE(ResetTo(DevmodeWith({{"Duplex", "VERTICAL"}, {"PaperSize", "A3"}})));
      if (page == 2) c.set(Render()->JobSettings);
      ASSERT_TRUE(Page(true));
    }
    EXPECT_EQ(Render()->JobSettings.duplexMode, 2);
    ASSERT_TRUE(EndDoc());
    const pclxl::Job job = Read();
    EXPECT_EQ(job.Count("BeginPage"), c.beginPages);
    const std::vector<std::string> comments = Comments(job);
    EXPECT_EQ(CountEnding(comments, "skip backface of duplex\""), c.skipped);
    const std::vector<std::string> info = InfoLines(job);
    EXPECT_EQ(Count(info, "PHYSICALPAGES=3"), 1u) << "a blank back is no page of the document";
    EXPECT_EQ(CountStarting(info, "PAGEINFO="), c.beginPages);
    const auto empty = std::count_if(info.begin(), info.end(),
                                     [](const std::string& l) { return l.find(":MODE[EMPTY]:") != std::string::npos; });
    EXPECT_EQ(static_cast<size_t>(empty), c.beginPages - 3) << "a blank back is listed as an empty page";
    EXPECT_EQ(Count(info, "DUPLEXTYPE=DUPLEX"), 1u);
    if (c.changeBefore != 0) {
      EXPECT_EQ(CountStarting(info, "PAGEINFO=SIZE[297.0X420.0]:MODE[MONOCHROME]"), size_t(4 - c.changeBefore));
      EXPECT_EQ(CountStarting(info, "PAGEINFO=SIZE[210.0X297.0]:MODE[MONOCHROME]"), size_t(c.changeBefore - 1));
      EXPECT_EQ(Count(info, "ESTIMATEDSHEETS=2"), 1u);
    }
  }
}

// At the job's end the back of a half-printed sheet is printed blank only
// where the driver repeats the job per copy.
TEST_F(PageControlTest, TheLastSheetsBackIsPrintedForTheDriversCopies) {
  for (const int32_t driverCollate : {0, 1}) {
    pdev_ = &EnableTestPdev(DevmodeWith({{"Duplex", "VERTICAL"}}));
    ASSERT_TRUE(StartDoc());
    Pages(2);
    ASSERT_TRUE(render::DrvStartPage(Surface()));
    ASSERT_TRUE(Draw());
    Render()->JobSettings.driverCollate = driverCollate;
    ASSERT_TRUE(render::DrvSendPage(Surface()));
    ASSERT_TRUE(EndDoc());
    const pclxl::Job job = Read();
    EXPECT_EQ(job.Count("BeginPage"), driverCollate ? 4u : 3u) << driverCollate;
    EXPECT_EQ(CountEnding(Comments(job), "skip backface of duplex\""), driverCollate ? 1u : 0u);
  }
}

// A page that the UI plug-in inserts takes no N-up slot and is not counted.
TEST_F(PageControlTest, AnInsertedPageTakesNoSlot) {
  pdev_ = &EnableTestPdev(DevmodeWith({{"PagesPerSheet", "TWO_UP"}}));
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(Page(true));
  Render()->JobPage.insertedPage = 1;
  ASSERT_TRUE(Page(true));
  Render()->JobPage.insertedPage = 0;
  EXPECT_EQ(Render()->JobPage.slotIndex, 1) << "the second application page goes into the second slot";
  ASSERT_TRUE(Page(true));
  EXPECT_EQ(Render()->JobPage.slotIndex, 0);
  EXPECT_EQ(Render()->JobPage.logicalPageCount, 2);
  ASSERT_TRUE(EndDoc());
  const pclxl::Job job = Read();
  EXPECT_EQ(job.Count("BeginPage"), 1u);
  EXPECT_EQ(CountEnding(Comments(job), "StartPage\""), 3u);
}

// A plain page (escape 0x5040) ends the open N-up side and is laid out
// one to a sheet as it is; its page end gives the job's layout back.
TEST_F(PageControlTest, APlainPageEndsTheOpenSideAndKeepsTheLayout) {
  pdev_ = &EnableTestPdev(DevmodeWith({{"PagesPerSheet", "TWO_UP"}, {"Orientation", "LANDSCAPE_CC90"}}));
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(Page(true));
  render::RenderPdev* p = Render();
  ASSERT_NE(p->JobPage.jobState & render::kJobPhysicalPageOpen, 0u) << "one slot of the side is left";
  p->JobPage.layoutSaveMode = 1;
  ASSERT_TRUE(render::DrvStartPage(Surface()));
  ASSERT_TRUE(Draw());
  EXPECT_EQ(p->SavedPageLayout.nupCount, 2);
  EXPECT_EQ(p->SavedPageLayout.landscape, 1);
  EXPECT_EQ(p->PageLayout.nupCount, 1);
  EXPECT_EQ(p->PageLayout.nupColumns, 1);
  EXPECT_EQ(p->PageLayout.landscape, 0);
  EXPECT_EQ(p->PageLayout.duplexBinding, 0);
  EXPECT_EQ(p->JobSettings.storeWholeJob, 0);
  ASSERT_TRUE(render::DrvSendPage(Surface()));
  EXPECT_EQ(p->PageLayout.nupCount, 2) << "the page end gives the layout back";
  EXPECT_EQ(p->PageLayout.landscape, 1);
  EXPECT_EQ(p->JobPage.logicalPageCount, 1) << "a plain page is not counted";
  p->JobPage.layoutSaveMode = 0;
  ASSERT_TRUE(EndDoc());
  const pclxl::Job job = Read();
  EXPECT_EQ(CountEnding(Comments(job), "EndJob with left Nup\""), 2u) << "the plain page's start and the job's end";
  EXPECT_EQ(job.Count("BeginPage"), 2u);
}

TEST_F(PageControlTest, TheSheetRoutingTagOfEveryLogicalPage) {
  struct Case {
    int32_t bit0, bit2;
    const char* tag;
  } cases[] = {{0, 0, "KPSR=00"}, {1, 0, "KPSR=01"}, {0, 1, "KPSR=04"}, {1, 1, "KPSR=05"}, {-1, 1, nullptr},
               {1, -1, nullptr}};
  for (const Case& c : cases) {
    Overrides()[1293] = c.bit0;
    Overrides()[1294] = c.bit2;
    ASSERT_TRUE(StartDoc());
    Pages(2);
    ASSERT_TRUE(EndDoc());
    const std::vector<std::string> comments = Comments(Read());
    EXPECT_EQ(CountStarting(comments, "KPSR="), c.tag ? 2u : 0u) << c.bit0 << ", " << c.bit2;
    if (c.tag) {
      EXPECT_EQ(Count(comments, c.tag), 2u);
    }
  }
}

// The page start's colour code: the job's colour mode, else the page's
// colour state (0 and 1 monochrome, 2 colour); a state of 3 fails it.
TEST_F(PageControlTest, APageValueOf3FailsThePageStart) {
  ASSERT_TRUE(StartDoc());
  Pages(1);
  render::RenderPdev* p = Render();
  p->JobSettings.colorMode = 0;
  for (const int32_t value : {0, 1, 2, 3}) {
    p->JobPage.pageValue = value;
    p->JobPage.pageColourChosen = 0;
    EXPECT_EQ(render::BeginDevicePage(p), value == 3 ? -1 : 0) << value;
    EXPECT_EQ(p->JobPage.pageColourChosen, value == 3 ? 0u : 2u) << value;
  }
  p->JobSettings.colorMode = 2;
  p->JobPage.pageValue = 3;
  EXPECT_EQ(render::BeginDevicePage(p), 0) << "a job of one colour mode does not ask the page";
  p->JobSettings.colorMode = 1;
  EndDoc();
}

TEST_F(PageControlTest, CountersStopAt0xFFFFButThePageNumberDoesNot) {
  ASSERT_TRUE(StartDoc());
  Pages(1);
  render::JobPageFlags& job = Render()->JobPage;
  job.logicalPageCount = 0xFFFF;
  job.physicalPageIndex = 0xFFFF;
  const WORD number = job.pageNumber;
  Pages(2);
  EXPECT_EQ(job.logicalPageCount, 0xFFFF);
  EXPECT_EQ(job.logicalCountValid, 0u);
  EXPECT_EQ(job.physicalPageIndex, 0xFFFF);
  EXPECT_EQ(job.pageNumber, number + 2);
  ASSERT_TRUE(EndDoc());
  const std::vector<std::string> info = InfoLines(Read());
  EXPECT_EQ(CountStarting(info, "LOGICALPAGES="), 0u) << "a count that stopped is not written";
  EXPECT_EQ(Count(info, "PHYSICALPAGES=3"), 1u);
}

// New sections: "KPSN=00" where the device takes it.
class NewSectionCommandTest : public PageControlTest {
 protected:
  NewSectionCommandTest() { install_.extraDescription = "*CapSupport_PCL_NEWSECTION_COMMAND: True\n"; }
};

// A blank cover sheet starts the job and a new section follows it: the
// device's new-section tag, else a blank back of the cover where the
// sheet is two-sided.
TEST_F(PageControlTest, ANewSectionWithoutTheDevicesTagIsABlankBackOnlyWhenTwoSided) {
  Overrides()[332] = 2;
  Overrides()[333] = 2;
  for (const bool twoSided : {false, true}) {
    pdev_ = &EnableTestPdev(twoSided ? DevmodeWith({{"Duplex", "VERTICAL"}}) : DefaultDevmode());
    ASSERT_TRUE(StartDoc());
    Pages(1);
    ASSERT_TRUE(EndDoc());
    const pclxl::Job job = Read();
    EXPECT_EQ(Count(Comments(job), "KPSN=00"), 0u);
    EXPECT_EQ(job.Count("BeginPage"), twoSided ? 3u : 2u) << "cover, blank back, page";
  }
}

TEST_F(NewSectionCommandTest, ANewSectionIsTheDevicesTag) {
  Overrides()[332] = 2;
  Overrides()[333] = 2;
  pdev_ = &EnableTestPdev(DevmodeWith({{"Duplex", "VERTICAL"}}));
  ASSERT_TRUE(StartDoc());
  EXPECT_EQ(Render()->JobSettings.pclNewSectionCommand, 1);
  Pages(1);
  ASSERT_TRUE(EndDoc());
  const pclxl::Job job = Read();
  const std::vector<std::string> comments = Comments(job);
  EXPECT_EQ(Count(comments, "KPSN=00"), 1u);
  EXPECT_EQ(job.Count("BeginPage"), 2u) << "the cover and the page";
  // The tag comes after the cover sheet and before the page.
  size_t section = 0;
  for (size_t i = 0; i < job.operators.size(); ++i)
    if (std::string_view(job.operators[i].name) == "Comment" && job.operators[i].Text("CommentData") == "KPSN=00")
      section = i;
  EXPECT_GT(section, job.IndexOf("EndPage"));
  EXPECT_LT(section, job.IndexOf("BeginPage", job.IndexOf("EndPage")));
}

// The paper-size values of the page start on the sample's paper records.
TEST_F(PageControlTest, PaperSizeValuesOfFixedSizesAndSizeRanges) {
  ASSERT_TRUE(StartDoc());
  render::RenderPdev* p = Render();
  struct Case {
    WORD record;  // 0: none
    int16_t width, height;
    int code;
    int16_t sentWidth, sentHeight;
  } cases[] = {
      {9, 2100, 2970, 2, 0, 0},           {8, 2970, 4200, 5, 0, 0},
      {1, 2159, 2794, 0, 0, 0},           {262, 2100, 2970, 2, 0, 0},
      {262, 2970, 2100, 0x51, 2970, 2100}, {262, 1000, 1500, 0x51, 1000, 1500},
      {0, 2100, 2970, 0x51, 2100, 2970},
  };
  for (const Case& c : cases) {
    render::DeviceDataPaperRecord* record = nullptr;
    if (c.record) {
      ASSERT_EQ(render::FindPaperRecordById(p->DddFile, p->CddFile, c.record, &record), 0);
    }
    render::PaperLayout paper{};
    paper.width = c.width;
    paper.height = c.height;
    int code = -1;
    int16_t w = -1, h = -1;
    ASSERT_EQ(render::GetPaperSizeValues(&paper, record, &code, &w, &h), 0);
    EXPECT_EQ(code, c.code) << c.record << ": " << c.width << " x " << c.height;
    EXPECT_EQ(w, c.sentWidth);
    EXPECT_EQ(h, c.sentHeight);
    // A size range takes only the custom-size code.
    if (record && record->id == 262) {
      record->s = 2;
      EXPECT_EQ(render::GetPaperSizeValues(&paper, record, &code, &w, &h), -1);
    }
    render::FreeDeviceDataRecord(&record, -1);
  }
  EXPECT_EQ(render::GetPaperSizeValues(nullptr, nullptr, nullptr, nullptr, nullptr), -1);
  ASSERT_TRUE(EndDoc());
}

TEST_F(PageControlTest, PaperRecordsByCode) {
  render::RenderPdev* p = Render();
  render::DeviceDataPaperRecord* record = nullptr;
  ASSERT_EQ(render::FindPaperRecordById(p->DddFile, p->CddFile, 262, &record), 0);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->code, 0xFF) << "the custom-size marker";
  EXPECT_EQ(record->r, 2);
  EXPECT_EQ(record->s, 0x51);
  render::FreeDeviceDataRecord(&record, -1);
  EXPECT_EQ(render::FindPaperRecordById(p->DddFile, p->CddFile, 77, &record), render::kDeviceDataNotFound);
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(render::FindPaperRecordById(nullptr, p->CddFile, 9, &record), render::kDeviceDataBadData);
  EXPECT_EQ(render::FindDefaultPaperRecord(p, p->DddFile, p->CddFile, &record), render::kDeviceDataBadData)
      << "the sample names no default paper";
}

class DefaultPaperTest : public PageControlTest {
 protected:
  DefaultPaperTest() { install_.extraDescription = "*RMDefaultPaperSize: 8\n"; }
};

TEST_F(DefaultPaperTest, TheModelsDefaultPaperRecord) {
  render::RenderPdev* p = Render();
  render::DeviceDataPaperRecord* record = nullptr;
  ASSERT_EQ(render::FindDefaultPaperRecord(p, p->DddFile, p->CddFile, &record), 0);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->id, 8);
  EXPECT_EQ(std::u16string(record->name.text), u"A3");
  render::FreeDeviceDataRecord(&record, -1);
}

// The logical paper of the PDEV: the PDEV's own margins replace the
// computed ones unless they leave nothing printable; the custom-size paper
// is marked.
TEST_F(PageControlTest, TheLogicalPaperAndThePdevsMargins) {
  ASSERT_TRUE(StartDoc());
  Pages(1);
  render::RenderPdev* p = Render();
  render::PaperLayout paper{};
  int32_t landscape = -1;
  DWORD custom = 9;
  ASSERT_EQ(render::ReadFormPaper(p, &paper, &landscape, &custom), 0);
  EXPECT_EQ(paper.paperCode, 9);
  EXPECT_EQ(paper.width, 2100);
  EXPECT_EQ(paper.height, 2970);
  EXPECT_EQ(landscape, 0);
  EXPECT_EQ(custom, 0u);
  EXPECT_EQ(paper.fitsDevice, 1);
  EXPECT_EQ(paper.marginLeft, 42);
  EXPECT_EQ(paper.marginLeft + paper.printableWidth + paper.marginRight, paper.width);

  struct Case {
    int16_t left, right, top, bottom;
    bool taken;
  } cases[] = {{100, 200, 50, 60, true}, {1000, 1100, 50, 60, false}, {10, 10, 1500, 1470, false},
               {0, 0, 0, 0, true}};
  p->JobSettings.ddm387On = 1;
  for (const Case& c : cases) {
    p->JobControl.PrintMargins = render::PrintMarginRecord{9, 9, c.left, c.right, c.top, c.bottom};
    ASSERT_EQ(render::ReadFormPaper(p, &paper, &landscape, &custom), 0);
    EXPECT_EQ(paper.marginLeft, c.taken ? c.left : 42) << c.left << "+" << c.right << ", " << c.top << "+" << c.bottom;
    EXPECT_EQ(paper.marginBottom, c.taken ? c.bottom : 2970 - 42 - paper.printableHeight);
  }
  // Only the PDEV's margins of a paper (a record id) count.
  p->JobControl.PrintMargins = render::PrintMarginRecord{0, 0, 100, 200, 50, 60};
  ASSERT_EQ(render::ReadFormPaper(p, &paper, &landscape, &custom), 0);
  EXPECT_EQ(paper.marginLeft, 42);

  // Edge to edge: the whole paper is printable.
  p->JobSettings.ddm387On = 0;
  p->JobSettings.ddm383On = 1;
  ASSERT_EQ(render::ReadFormPaper(p, &paper, &landscape, &custom), 0);
  EXPECT_EQ(paper.printableWidth, 2100);
  EXPECT_EQ(paper.offsetX, 0);
  EXPECT_EQ(paper.marginRight, 0);
  p->JobSettings.ddm383On = 0;
  ASSERT_TRUE(EndDoc());
}

TEST_F(PageControlTest, TheMediaPaperFitsTheDeviceByItsSizeClass) {
  render::RenderPdev* p = Render();
  render::PaperLayout paper{};
  ASSERT_EQ(render::ReadMediaPaper(p, &paper), 0);
  EXPECT_EQ(paper.paperCode, 9) << "the media paper follows the document's";
  EXPECT_EQ(paper.fitsDevice, 1);
  render::DeviceDataPaperRecord* record = p->MediaPaper.paperRecord;
  ASSERT_NE(record, nullptr);
  const BYTE kept = record->r;
  // The record's size range is A4 alone, which the paper is.
  struct Case {
    BYTE sizeClass;
    int32_t fits;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}};
  for (const Case& c : cases) {
    record->r = c.sizeClass;
    paper.fitsDevice = 9;
    ASSERT_EQ(render::ReadMediaPaper(p, &paper), 0);
    EXPECT_EQ(paper.fitsDevice, c.fits) << int{c.sizeClass};
  }
  record->r = kept;
  EXPECT_EQ(paper.marginLeft, paper.marginRight);
  EXPECT_EQ(paper.marginTop, paper.marginBottom);
}

}  // namespace
