// The replay of a stored job: copies collated by the driver, covers and
// reverse order, the two passes of manual two-sided printing, poster
// tiles and booklet sides, told apart by the marker each stored page
// carries.
#include "render/job/page_replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "render/job/render_escape.h"
#include "render/job/work_files.h"
#include "render/pclxl/booklet_imposition.h"
#include "render/pclxl/poster_tiles.h"
#include "render/testing/fake_form_folder_model.h"
#include "render/testing/stored_page_fixture.h"

namespace {

using render::testing::Strings;

class PageReplayTest : public render::testing::StoredPageTest {
 protected:
  render::JobSettings& Settings() { return Pdev()->JobSettings; }
  void StoreWholeJob(int pages) {
    Settings().storeWholeJob = 1;
    StorePages(pages, 0x06);
  }
  // The comments in order that are not page markers.
  Strings Tags() {
    Strings texts;
    for (const auto* op : ReadAll().All("Comment")) {
      const std::string text = op->Text("CommentData").value_or("");
      if (text.rfind("page ", 0) != 0) texts.push_back(text);
    }
    return texts;
  }
};

TEST_F(PageReplayTest, CollatedCopiesRepeatTheJobWithANewSectionBetween) {
  StoreWholeJob(2);
  Settings().copies = 4;
  Settings().driverCollate = 1;
  Settings().pclNewSectionCommand = 1;
  entry_.valid = 1;
  ASSERT_EQ(render::ReplayStoredJob(Pdev()), 0);
  EXPECT_EQ(Sheets(), (Strings{"0", "1", "|", "0", "1", "|", "0", "1", "|", "0", "1"}));
  EXPECT_EQ(entry_.valid, 1) << "the transform cache's mark is restored";
  EXPECT_EQ(Pdev()->JobPage.passFlags, 0);
}

TEST_F(PageReplayTest, WithoutTheDriverCollatingTheJobGoesOnce) {
  StoreWholeJob(3);
  Settings().copies = 4;
  ASSERT_EQ(render::ReplayStoredJob(Pdev()), 0);
  EXPECT_EQ(Sheets(), (Strings{"0", "1", "2"}));
}

TEST_F(PageReplayTest, OutsideTheStoredPageModeNothingIsSent) {
  EXPECT_EQ(render::ReplayStoredJob(Pdev()), -1);
  EXPECT_TRUE(Printed().empty());
}

// A blank cover sheet comes before the pages, or after them when they go
// last to first; an interposer sheet after each copy, or before it.
TEST_F(PageReplayTest, CoverAndInterposerSheetsAroundTheOrderOfThePages) {
  struct Case {
    int reverse, coverMode, interposer;
    Strings sheets;
  };
  const Case cases[] = {
      {0, 2, 0, {"blank", "0", "1", "2"}},
      {1, 2, 0, {"2", "1", "0", "blank"}},
      {1, 0, 0, {"2", "1", "0"}},
      {0, 0, 1, {"0", "1", "2", "blank"}},
      {1, 0, 1, {"blank", "2", "1", "0"}},
  };
  for (const Case& c : cases) {
    Restart();
    Pdev()->JobPage.outputMode = 0;
    Pdev()->JobPage.jobState = render::kJobOpen | render::kJobOutputStarted;
    StoreWholeJob(3);
    Settings().reverseOrder = c.reverse;
    Settings().coverMode = c.coverMode;
    Settings().interposerFront = c.interposer;
    EXPECT_EQ(render::ReplayStoredJob(Pdev()), 0);
    EXPECT_EQ(Sheets(), c.sheets) << c.reverse << " " << c.coverMode << " " << c.interposer;
    ASSERT_EQ(render::DiscardStoredJob(Pdev()), 0);
  }
}

// Manual two-sided printing: the fronts first (ascending from the manual
// feed, which turns the stack; descending from a tray), then the backs.
TEST_F(PageReplayTest, ManualDuplexSendsTheFrontsThenTheBacks) {
  struct Case {
    int pages;
    WORD tray;
    Strings sheets;
  };
  const Case cases[] = {
      {6, 4, {"1", "3", "5", "0", "2", "4"}},
      {6, 1, {"5", "3", "1", "0", "2", "4"}},
      // An odd count: the last sheet has no back; every page goes once.
      {5, 4, {"1", "3", "0", "2", "4"}},
      {5, 1, {"3", "1", "0", "2", "4"}},
  };
  for (const Case& c : cases) {
    Restart();
    Pdev()->JobPage.outputMode = 0;
    Pdev()->JobPage.jobState = render::kJobOpen | render::kJobOutputStarted;
    StoreWholeJob(c.pages);
    Settings().manualDuplex = 1;
    Pdev()->PageLayout.paperSource = c.tray;
    EXPECT_EQ(render::ReplayStoredJob(Pdev()), 0);
    EXPECT_EQ(Sheets(), c.sheets) << c.pages << " pages from tray " << c.tray;
    ASSERT_EQ(render::DiscardStoredJob(Pdev()), 0);
  }
}

// The counting pass of the job header only counts: nothing is written,
// whatever the order of the pages.
TEST_F(PageReplayTest, TheCountingPassWritesNothing) {
  StoreWholeJob(6);
  Settings().manualDuplex = 1;
  Settings().reverseOrder = 1;
  Pdev()->JobPage.passFlags = render::kPassCounting;
  Pdev()->JobPage.replayCount = 0;
  EXPECT_EQ(render::ReplayStoredPages(Pdev()), 0);
  EXPECT_EQ(Pdev()->JobPage.replayCount, 6);
  EXPECT_TRUE(Printed().empty());
}

// A poster page of 2 x 2 tiles is sent four times, each with the page start
// and the tile's own page origin; reversed, the tiles go last to first.
TEST_F(PageReplayTest, APosterPageGoesOncePerTile) {
  std::vector<std::vector<std::pair<double, double>>> orders;
  for (int reverse = 0; reverse < 2; ++reverse) {
    Restart();
    Pdev()->JobPage.outputMode = 0;
    Pdev()->JobPage.jobState = render::kJobOpen | render::kJobOutputStarted;
    Settings().poster = 1;
    Settings().reverseOrder = reverse;
    Pdev()->PageLayout.posterColumns = Pdev()->PageLayout.posterRows = 2;
    StorePage(0, 0x26);
    EXPECT_EQ(render::ReplayPosterPage(Pdev(), 0), 0);
    EXPECT_EQ(Sheets(), (Strings{"0", "0", "0", "0"}));
    std::vector<std::pair<double, double>> origins;
    for (const auto* op : ReadAll().All("SetPageOrigin")) {
      const auto xy = op->XyOf("PageOrigin");
      if (xy) origins.emplace_back(xy->x, xy->y);
    }
    orders.push_back(origins);
    ASSERT_EQ(render::DiscardStoredJob(Pdev()), 0);
  }
  ASSERT_EQ(orders[0].size(), 4u);
  for (size_t i = 0; i < 4; ++i)
    for (size_t k = i + 1; k < 4; ++k) EXPECT_NE(orders[0][i], orders[0][k]) << "every tile its own place";
  EXPECT_EQ(orders[1], (std::vector<std::pair<double, double>>(orders[0].rbegin(), orders[0].rend())));
}

// A poster tile is sent with slot code 9: of a page that records every
// kind of mark, a tile takes the page start (0x01) and the layout (0x08)
// but neither the recorded EndPage (0x02) nor the clip reset (0x10), which
// the whole page sent with every option has.
TEST_F(PageReplayTest, APosterTileTakesThePageStartAndTheLayoutOnly) {
  Settings().poster = 1;
  Pdev()->PageLayout.posterColumns = Pdev()->PageLayout.posterRows = 2;
  render::RenderPdev* p = Pdev();
  ASSERT_EQ(render::BeginStoredJob(p, 0, 1), 0);
  ASSERT_EQ(render::BeginStoredPage(p, 0, 1, 0x3E, 0, 0, 0), 0);
  p->JobPage.jobState |= render::kJobPhysicalPageOpen;
  const float size[2] = {0, 0};
  ASSERT_EQ(render::DownloadFormMacro(p, 1, 2, 4, size), 0);
  const float placed[6] = {1, 0, 0, 1, 0, 0};
  ASSERT_EQ(render::RecordFormPageState(p, placed), 0);
  ASSERT_EQ(render::EmitComment(p, "page 0"), 0);
  ASSERT_EQ(render::WriteSpoolMarker(Channel(), render::kSpoolRecordClipToPage, 0, nullptr), 0);
  ASSERT_EQ(render::EmitEndPage(p), 0);
  ASSERT_EQ(render::EndFormStreamPage(p), 0);
  ASSERT_EQ(render::SetStoredPageHeader(p, &p->PageLayout, p->PageLayout.landscape, 0), 0);
  ASSERT_EQ(render::CommitStoredPage(p, 0), 0);
  p->JobPage.jobState &= ~render::kJobPhysicalPageOpen;

  ASSERT_EQ(render::ReplayPosterPage(p, 0), 0);
  const kphost::pclxl::Job& tiles = ReadAll();
  EXPECT_EQ(tiles.Count("BeginPage"), 4u);
  EXPECT_EQ(tiles.Count("SetPageOrigin"), 4u);
  EXPECT_EQ(tiles.Count("EndPage"), 0u);
  EXPECT_EQ(tiles.Count("SetClipToPage"), 0u);

  // The page sent once more with every option, after the tiles.
  ASSERT_EQ(render::ApplyStoredForm(p, 0, render::kSlotWholeSide, nullptr, render::kNoStoredPage, 0, -1), 0);
  const kphost::pclxl::Job& whole = ReadAll();
  EXPECT_EQ(whole.Count("BeginPage"), 5u);
  EXPECT_EQ(whole.Count("EndPage"), 1u) << "the page records its EndPage";
  EXPECT_EQ(whole.Count("SetClipToPage"), 1u) << "the page records a clip reset";
  ASSERT_EQ(render::DiscardStoredJob(p), 0);
}

TEST_F(PageReplayTest, ATileOutsideTheGridPlacesNothing) {
  Settings().poster = 1;
  Pdev()->PageLayout.posterColumns = Pdev()->PageLayout.posterRows = 2;
  StorePage(0, 0x26);
  render::PosterTileLayout tiles{};
  tiles.columns = tiles.rows = 2;
  tiles.rowMajor = 1;
  tiles.columnStep = tiles.rowStep = 1;
  tiles.lastColumn = tiles.lastRow = 1;
  EXPECT_EQ(render::ReplayPosterTile(Pdev(), &tiles, 0, 4), -1);
  EXPECT_EQ(render::ReplayPosterTile(Pdev(), &tiles, 0, -1), -1);
  tiles.firstColumn = -1;
  EXPECT_EQ(render::ReplayPosterTile(Pdev(), &tiles, 0, 0), -1) << "a negative origin";
  EXPECT_TRUE(Printed().empty());
}

// A booklet set of 3 sheets: 12 pages on 6 sides, two a side (the larger
// page first, with the page start; the second ends the side), every page
// once; with a fed cover the first set holds 10.
TEST_F(PageReplayTest, ABookletSetOfThreeSheetsHoldsTwelvePages) {
  Settings().booklet = 1;
  Pdev()->PageLayout.bookletBinding = 1;
  StorePages(12, 0x3E);
  ASSERT_EQ(render::EmitBookletSheets(Pdev(), 0, 11, 0), 0);
  const Strings sheets = Sheets();
  ASSERT_EQ(sheets.size(), 6u);
  std::vector<int> seen(12, 0);
  for (const std::string& side : sheets) {
    const size_t plus = side.find('+');
    ASSERT_NE(plus, std::string::npos) << side;
    const int first = std::stoi(side.substr(0, plus)), second = std::stoi(side.substr(plus + 1));
    EXPECT_GT(first, second) << "the larger page first: " << side;
    EXPECT_EQ(first + second, 11) << "a booklet side holds pages that fold together: " << side;
    ++seen[first];
    ++seen[second];
  }
  EXPECT_EQ(seen, std::vector<int>(12, 1));
  EXPECT_EQ(render::BookletSheetCount(0, 9, 1), 5) << "a fed cover: 10 pages, 5 sides";
}

// A booklet cut into sets of 3 sheets: each set of 12 pages is folded on
// its own (the pages of a side fold together within their set); with a
// fed cover the first set holds 10.
TEST_F(PageReplayTest, BookletSetsOfThreeSheets) {
  struct Case {
    int cover, pages;
    std::vector<std::pair<int, int>> sets;  // first and last page of each
  };
  const Case cases[] = {
      {0, 24, {{0, 11}, {12, 23}}},
      {1, 22, {{0, 9}, {10, 21}}},
      {0, 14, {{0, 11}, {12, 13}}},
  };
  for (const Case& c : cases) {
    Restart();
    Pdev()->JobPage.outputMode = 0;
    Pdev()->JobPage.jobState = render::kJobOpen | render::kJobOutputStarted;
    Settings().booklet = 1;
    Settings().storeWholeJob = 1;
    Settings().bookletType = 2;
    Settings().bookletSheetsPerSet = 3;
    Settings().firstSheetIsCover = c.cover;
    Pdev()->PageLayout.bookletBinding = 1;
    StorePages(c.pages, 0x3E);
    ASSERT_EQ(render::ReplayBookletIfStored(Pdev()), 0) << c.pages;
    std::vector<int> seen(c.pages, 0);
    size_t set = 0;
    for (const std::string& side : Sheets()) {
      if (side == "blank") continue;
      std::vector<int> numbers;
      for (size_t at = 0; at <= side.size();) {
        const size_t plus = std::min(side.find('+', at), side.size());
        numbers.push_back(std::stoi(side.substr(at, plus - at)));
        at = plus + 1;
      }
      while (set < c.sets.size() && numbers[0] > c.sets[set].second) ++set;
      ASSERT_LT(set, c.sets.size()) << side;
      for (int n : numbers) {
        EXPECT_GE(n, c.sets[set].first) << side << ": a side within one set";
        EXPECT_LE(n, c.sets[set].second) << side << ": a side within one set";
        ++seen[n];
      }
      if (numbers.size() == 2) {
        EXPECT_EQ(numbers[0] + numbers[1], c.sets[set].first + c.sets[set].second)
            << side << ": the pages fold together";
      }
    }
    EXPECT_EQ(seen, std::vector<int>(c.pages, 1)) << c.pages << " pages, cover " << c.cover;
    ASSERT_EQ(render::DiscardStoredJob(Pdev()), 0);
  }
}

// A side with no page at all is a blank sheet, unless the pages are
// bound on the other side.
TEST_F(PageReplayTest, AnEmptyBookletSideIsABlankSheet) {
  for (int bindingSide = 0; bindingSide < 2; ++bindingSide) {
    Restart();
    Pdev()->JobPage.outputMode = 0;
    Pdev()->JobPage.jobState = render::kJobOpen | render::kJobOutputStarted;
    Settings().booklet = 1;
    Settings().bookletBindingSide = bindingSide;
    Pdev()->PageLayout.bookletBinding = 1;
    StorePages(1, 0x3E);
    ASSERT_EQ(render::EmitBookletSheets(Pdev(), 0, 0, 0), 0);
    size_t blanks = 0, pages = 0;
    for (const std::string& s : Sheets()) {
      if (s == "blank")
        ++blanks;
      else
        ++pages;
    }
    EXPECT_GE(pages, 1u);
    if (bindingSide) {
      EXPECT_EQ(blanks, 0u);
    } else {
      EXPECT_EQ(blanks, 1u) << "one page on a sheet of two sides: the other side is empty";
    }
    ASSERT_EQ(render::DiscardStoredJob(Pdev()), 0);
  }
}

// Pages 7 and 0 on one side: 7 with the page start, 0 with the side's
// end, on one sheet.
TEST_F(PageReplayTest, TheLargerPageOfASideGoesFirst) {
  Settings().booklet = 1;
  Pdev()->PageLayout.bookletBinding = 1;
  StorePages(8, 0x3E);
  ASSERT_EQ(render::EmitBookletSide(Pdev(), 0, 0, 7, render::kSlotFirstOfSide, 0, 0, -1, 0, 0), 0);
  ASSERT_EQ(render::EmitBookletSide(Pdev(), 1, 0, 0, render::kSlotSecondOfSide, 7, 0, -1, 0, 0), 0);
  EXPECT_EQ(Sheets(), (Strings{"7+0"}));
  EXPECT_EQ(ReadAll().Count("BeginPage"), 1u);
}

// The overlay layout (escape 0x5004) of a watermark over a booklet of
// several pages a side clips the page to the booklet half and then resets
// the clip to the page. On a stored page the reset is a clip record: the
// replay writes SetClipToPage after the half's clip rectangle only with
// option 0x10. A page that is not stored gets the operator at once.
TEST_F(PageReplayTest, TheOverlayLayoutRecordsItsClipResetOnAStoredPage) {
  // The operators that set and reset the clip, in order.
  const auto clips = [&]() {
    Strings names;
    for (const kphost::pclxl::Operator& op : ReadAll().operators)
      if (op.name == std::string("SetClipRectangle") || op.name == std::string("SetClipToPage")) names.push_back(op.name);
    return names;
  };
  const auto overlayLayout = [&]() {
    render::RenderPdev* p = Pdev();
    p->JobPage.jobState |= render::kJobPhysicalPageOpen | render::kJobLogicalPageOpen;
    Settings().ddm1288On = 1;
    p->PageLayout.bookletNup = 1;
    p->JobPage.watermarkOverlay = 1;
    const BYTE move[8] = {};
    EXPECT_EQ(render::PlaceOverlayLayout(p, sizeof move, move), 1);
    p->JobPage.watermarkOverlay = 0;
  };
  for (int stored = 0; stored < 2; ++stored) {
    SCOPED_TRACE(stored ? "stored" : "not stored");
    Restart();
    render::RenderPdev* p = Pdev();
    p->JobResources.PageTransforms->output = Channel();
    p->JobPage.outputMode = 0;
    p->JobPage.jobState = render::kJobOpen | render::kJobOutputStarted;
    if (stored) {
      ASSERT_EQ(render::BeginStoredJob(p, 0, 1), 0);
      ASSERT_EQ(render::BeginStoredPage(p, 0, 1, 0x3E, 0, 0, 0), 0);
    }
    p->JobPage.jobState |= render::kJobPhysicalPageOpen;
    const float size[2] = {0, 0};
    ASSERT_EQ(render::DownloadFormMacro(p, 1, 2, 4, size), 0);
    overlayLayout();
    ASSERT_EQ(render::EmitEndPage(p), 0);
    ASSERT_EQ(render::EndFormStreamPage(p), 0);
    if (!stored) {
      const Strings direct = clips();
      ASSERT_FALSE(direct.empty());
      EXPECT_EQ(direct.back(), "SetClipToPage");
      EXPECT_NE(std::find(direct.begin(), direct.end(), "SetClipRectangle"), direct.end());
      continue;
    }
    ASSERT_EQ(render::CommitStoredPage(p, 0), 0);
    EXPECT_TRUE(Printed().empty());
    // The records of the page in order: its start, the half's layout, the
    // clip reset, its end and the form stream's end.
    ASSERT_EQ(render::BeginPageReplay(Channel(), 0), 0);
    std::vector<WORD> types;
    render::SpoolRecordHeader header{};
    for (;;) {
      Channel()->recorder.readPosition = Channel()->recorder.nextMarker;
      if (render::ReadSpoolRecordHeader(Channel(), &header) != 0) break;
      types.push_back(header.type);
    }
    EXPECT_EQ(types, (std::vector<WORD>{0, 3, 4, 1, 2}));
    EXPECT_EQ(Channel()->recorder.state, 0);

    ASSERT_EQ(render::ApplyStoredForm(p, 0, 0x0F, nullptr, render::kNoStoredPage, 0, -1), 0);
    const Strings without = clips();
    ASSERT_FALSE(without.empty());
    EXPECT_EQ(without.back(), "SetClipRectangle") << "the half stays the clip";
    ASSERT_EQ(render::ApplyStoredForm(p, 0, 0x1F, nullptr, render::kNoStoredPage, 0, -1), 0);
    const Strings all = clips();
    ASSERT_EQ(all.size(), 2 * without.size() + 1);
    EXPECT_EQ(all.back(), "SetClipToPage");
    ASSERT_EQ(render::DiscardStoredJob(p), 0);
  }
}

TEST_F(PageReplayTest, ASeparatorSheetIsABlankPageWithItsCommand) {
  ASSERT_EQ(render::EmitSeparatorSheet(Pdev(), 1), 0);
  EXPECT_EQ(Sheets(), (Strings{"blank"}));
  EXPECT_EQ(Pdev()->JobPage.jobState & render::kJobPhysicalPageOpen, 0u);
}

// A form registration job: the stored page goes into the form file and
// nothing to the printer; a job that asked to keep the form file closed
// (escape 0x502B) writes the page where its output already goes.
TEST_F(PageReplayTest, AFormJobWritesItsPageIntoTheFormFileUnlessAskedNotTo) {
  std::u16string formFile;
  const auto fileText = [&]() -> std::string {
    if (GetFileAttributesW(formFile.c_str()) == INVALID_FILE_ATTRIBUTES) return "<none>";
    HANDLE file = render::OpenWorkFile(formFile.c_str(), render::kWorkFileReadOnly);
    if (file == INVALID_HANDLE_VALUE) return "<none>";
    std::string out(1 << 16, '\0');
    DWORD read = 0;
    render::ReadWorkFile(file, reinterpret_cast<BYTE*>(out.data()), static_cast<DWORD>(out.size()), &read);
    CloseHandle(file);
    out.resize(read);
    return out;
  };
  const auto printedText = [&]() {
    const std::vector<BYTE> bytes = Printed();
    return std::string(bytes.begin(), bytes.end());
  };
  for (int skip = 0; skip < 2; ++skip) {
    SCOPED_TRACE(skip ? "kept off the form file" : "into the form file");
    auto model = std::make_unique<render::testing::FakeFormFolderModel>();
    const std::u16string name = skip ? u"kept" : u"letterhead";
    formFile = u"C:\\Forms\\" + name + u".frm";
    model->texts[render::kDdmStoredFormName] = name;
    UseModel(std::move(model));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Forms", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    Restart();
    Pdev()->JobPage.outputMode = 0;
    Pdev()->JobPage.jobState = render::kJobOpen | render::kJobOutputStarted;
    Settings().noJobFraming = 1;
    Pdev()->JobResources.EscapeBlobs.formStoreMode = skip;
    StorePage(0, 0x06);
    ASSERT_EQ(render::FinishFormStoreJob(Pdev()), 0);
    EXPECT_EQ(Channel()->mode, render::kOutputPrinter);
    EXPECT_EQ(Channel()->file, INVALID_HANDLE_VALUE);
    if (!skip) {
      EXPECT_NE(fileText().find("page 0"), std::string::npos);
      EXPECT_EQ(printedText().find("page 0"), std::string::npos);
    } else {
      EXPECT_EQ(fileText(), "<none>");
      EXPECT_NE(printedText().find("page 0"), std::string::npos);
    }
    ASSERT_EQ(render::DiscardStoredJob(Pdev()), 0);
  }
}

// The tile marks of a poster sheet are drawn after the tile's placement is
// in force, whatever placement the page left; without the page's transform
// cache nothing is drawn.
TEST_F(PageReplayTest, PosterMarksFollowTheTilePlacement) {
  Settings().poster = Settings().posterMarks = 1;
  Pdev()->PageLayout.posterColumns = Pdev()->PageLayout.posterRows = 2;
  const float elsewhere[6] = {2, 0, 0, 2, 500, 500};
  std::memcpy(entry_.matrix, elsewhere, sizeof elsewhere);
  entry_.valid = 1;
  ASSERT_EQ(render::DrawPosterMarks(Pdev()), 0);
  std::vector<std::string> names;
  for (const kphost::pclxl::Operator& op : ReadAll().operators) names.push_back(op.name);
  const auto firstPath = std::find(names.begin(), names.end(), "NewPath");
  ASSERT_NE(firstPath, names.end());
  EXPECT_NE(std::find(names.begin(), firstPath, "SetPageScale"), firstPath) << "the placement comes first";
  EXPECT_EQ(std::count(names.begin(), names.end(), "LinePath"), 12);
  EXPECT_NE(std::memcmp(entry_.matrix, elsewhere, sizeof elsewhere), 0);

  Restart();
  Pdev()->JobResources.PageTransforms = nullptr;
  EXPECT_EQ(render::DrawPosterMarks(Pdev()), -1);
  EXPECT_TRUE(Printed().empty());
}

}  // namespace
