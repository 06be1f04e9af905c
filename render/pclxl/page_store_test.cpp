// The page store's recorder and replay: the records among a stored page's
// bytes, the walk through them, what each replay option turns them into,
// the sheet colour of one or two pages, and a walk that a damaged spool
// cannot lead out of its page.
#include "render/pclxl/page_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "render/pclxl/output_channel.h"
#include "render/testing/stored_page_fixture.h"

namespace {

using render::testing::Strings;

class PageStoreTest : public render::testing::StoredPageTest {
 protected:
  // The extent record {start, end, first record} of stored page `page`.
  std::vector<int32_t> Extent(WORD page) {
    int32_t e[3] = {};
    const render::PclXlOutputChannel* c = Channel();
    std::memcpy(e, c->pageExtents.records + (page - c->pageBase) * render::kPageExtentBytes, sizeof e);
    return {e[0], e[1], e[2]};
  }
  // Overwrites spool bytes at `offset`.
  void Patch(DWORD offset, const void* bytes, DWORD length) {
    ASSERT_EQ(render::SeekTempFile(&Channel()->spool, offset), static_cast<int>(offset));
    ASSERT_EQ(render::WriteTempFile(&Channel()->spool, bytes, length), static_cast<int>(length));
  }
  size_t CountOps(const std::string& name) { return ReadAll().Count(name); }
};

// The records of a page follow its bytes in order, each header's distance
// leads to the next, the last one's is 0 and the walk then ends at the
// page's end.
TEST_F(PageStoreTest, RecordsChainByDistanceAndTheLastEndsAtThePageEnd) {
  StorePage(0, 0x0C);  // page start and end page records
  const std::vector<int32_t> extent = Extent(0);
  ASSERT_GE(extent[2], extent[0]);
  ASSERT_EQ(render::BeginPageReplay(Channel(), 0), 0);
  render::PageRecorderState& r = Channel()->recorder;
  EXPECT_EQ(r.nextMarker, static_cast<DWORD>(extent[2]));
  r.readPosition = r.nextMarker;
  render::SpoolRecordHeader header{};
  ASSERT_EQ(render::ReadSpoolRecordHeader(Channel(), &header), 0);
  EXPECT_EQ(header.type, render::kSpoolRecordPageStart);
  EXPECT_EQ(header.length, render::kPageStartRecordBytes);
  EXPECT_GT(header.distance, 8u + header.length) << "the page's bytes lie between the two records";
  const DWORD second = r.nextMarker;
  EXPECT_EQ(second, static_cast<DWORD>(extent[2]) + header.distance);
  r.readPosition = second;
  ASSERT_EQ(render::ReadSpoolRecordHeader(Channel(), &header), 0);
  EXPECT_EQ(header.type, render::kSpoolRecordEndPage);
  EXPECT_EQ(header.distance, 0u);
  EXPECT_EQ(r.nextMarker, static_cast<DWORD>(extent[1])) << "after the last record the page's end is next";
  r.readPosition = r.nextMarker;
  EXPECT_EQ(render::ReadSpoolRecordHeader(Channel(), &header), render::kSpoolPageEnd);
  EXPECT_EQ(r.state, 0) << "idle again";
}

// A page without records comes back byte for byte, also when it is longer
// than a replay piece and than the channel's buffer.
TEST_F(PageStoreTest, APageWithoutRecordsReplaysItsBytesWhole) {
  render::RenderPdev* p = Pdev();
  ASSERT_EQ(render::BeginStoredJob(p, 0, 1), 0);
  ASSERT_EQ(render::BeginStoredPage(p, 0, 1, render::kOutputStoreKeep, 0, 0, 0), 0);
  std::vector<BYTE> bytes(5000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(i * 7 + i / 256);
  ASSERT_EQ(render::WriteStreamBytes(Channel(), static_cast<DWORD>(bytes.size()), bytes.data()), 5000);
  ASSERT_EQ(render::CommitStoredPage(p, 0), 0);
  EXPECT_EQ(Extent(0)[2], -1);
  EXPECT_TRUE(Printed().empty()) << "a stored page is not sent";
  ASSERT_EQ(render::ApplyStoredForm(p, 0, 0x1F, nullptr, render::kNoStoredPage, 0, -1), 0);
  EXPECT_EQ(Printed(), bytes);
}

// The bytes of a page without records go in pieces of 1024 read whole
// before they are written: with the spool file cut short under the page,
// every piece up to the cut is sent and the piece the cut falls into is
// not, and the replay fails.
TEST_F(PageStoreTest, APageWithoutRecordsGoesInPiecesOf1024Bytes) {
  std::vector<BYTE> bytes(5000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(i * 13 + i / 512);
  struct Case {
    uintmax_t cut;  // the spool file's length on disk
    size_t sent;
  };
  const Case cases[] = {{0, 0}, {1023, 0}, {1024, 1024}, {1025, 1024}, {2047, 1024},
                        {2048, 2048}, {4095, 3072}, {4096, 4096}, {4999, 4096}};
  for (const Case& c : cases) {
    Restart();
    render::RenderPdev* p = Pdev();
    p->JobPage.outputMode = 0;
    p->JobPage.jobState = render::kJobOpen | render::kJobOutputStarted;
    ASSERT_EQ(render::BeginStoredJob(p, 0, 1), 0);
    ASSERT_EQ(render::BeginStoredPage(p, 0, 1, render::kOutputStoreKeep, 0, 0, 0), 0);
    ASSERT_EQ(render::WriteStreamBytes(Channel(), static_cast<DWORD>(bytes.size()), bytes.data()), 5000);
    ASSERT_EQ(render::CommitStoredPage(p, 0), 0);
    ASSERT_EQ(Extent(0), (std::vector<int32_t>{0, 5000, -1})) << "the page is the whole spool";
    std::filesystem::resize_file(sys_.Host(Channel()->spool.name), c.cut);
    EXPECT_EQ(render::ApplyStoredForm(p, 0, 0x1F, nullptr, render::kNoStoredPage, 0, -1), -1) << c.cut;
    EXPECT_EQ(Printed(), std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.sent)))
        << "cut at " << c.cut;
    EXPECT_EQ(Channel()->recorder.state, 0);
    EXPECT_EQ(render::DiscardStoredJob(p), 0);
  }
}

// Which records become operators: the page start with 0x01, EndPage with
// 0x02, SetClipToPage with 0x10; without them the page's own bytes only.
TEST_F(PageStoreTest, ReplayOptionsChooseWhatTheRecordsBecome) {
  render::RenderPdev* p = Pdev();
  ASSERT_EQ(render::BeginStoredJob(p, 0, 1), 0);
  ASSERT_EQ(render::BeginStoredPage(p, 0, 1, 0x0C, 0, 0, 0), 0);
  p->JobPage.jobState |= render::kJobPhysicalPageOpen;
  const float size[2] = {0, 0};
  ASSERT_EQ(render::DownloadFormMacro(p, 1, 2, 4, size), 0);
  ASSERT_EQ(render::EmitComment(p, "page 0"), 0);
  ASSERT_EQ(render::WriteSpoolMarker(Channel(), render::kSpoolRecordClipToPage, 0, nullptr), 0);
  ASSERT_EQ(render::EmitEndPage(p), 0);
  ASSERT_EQ(render::CommitStoredPage(p, 0), 0);
  struct Case {
    DWORD options;
    size_t beginPages, endPages, clips;
  };
  const Case cases[] = {{0x01, 1, 0, 0}, {0x03, 1, 1, 0}, {0x13, 1, 1, 1}, {0x10, 0, 0, 1}, {0x00, 0, 0, 0}};
  for (const Case& c : cases) {
    Restart();
    p->JobResources.PageTransforms->output = Channel();
    // The store survives the channel's restart only in the first; store
    // again after each restart.
    p->JobPage.outputMode = 0;
    p->JobPage.jobState = render::kJobOpen | render::kJobOutputStarted;
    ASSERT_EQ(render::BeginStoredJob(p, 0, 1), 0);
    ASSERT_EQ(render::BeginStoredPage(p, 0, 1, 0x0C, 0, 0, 0), 0);
    p->JobPage.jobState |= render::kJobPhysicalPageOpen;
    ASSERT_EQ(render::DownloadFormMacro(p, 1, 2, 4, size), 0);
    ASSERT_EQ(render::EmitComment(p, "page 0"), 0);
    ASSERT_EQ(render::WriteSpoolMarker(Channel(), render::kSpoolRecordClipToPage, 0, nullptr), 0);
    ASSERT_EQ(render::EmitEndPage(p), 0);
    ASSERT_EQ(render::CommitStoredPage(p, 0), 0);
    EXPECT_EQ(render::ApplyStoredForm(p, 0, c.options, nullptr, render::kNoStoredPage, 0, -1), 0) << c.options;
    EXPECT_EQ(CountOps("BeginPage"), c.beginPages) << "options " << c.options;
    EXPECT_EQ(CountOps("EndPage"), c.endPages) << "options " << c.options;
    EXPECT_EQ(CountOps("SetClipToPage"), c.clips) << "options " << c.options;
    EXPECT_EQ(CountOps("PushGS"), CountOps("PopGS")) << "the page's own state is balanced";
    EXPECT_EQ(render::DiscardStoredJob(p), 0);
  }
}

// The sheet's colour: the forced colour gives code 3 and no KPPC tag; two
// monochrome pages a monochrome sheet, a colour page with a monochrome one
// a colour sheet; two pages' colour lists are merged and counted.
TEST_F(PageStoreTest, SheetColourOfOneOrTwoPages) {
  StorePage(0, 0x06, 1);
  StorePage(1, 0x06, 2);
  StorePage(2, 0x06, 1);
  StorePage(3, 0x06, 2, 2, {0x0000FF, 0x00FF00});
  StorePage(4, 0x06, 1, 2, {0x00FF00, 0xFF0000});
  BYTE code = 0;
  struct Case {
    WORD a, b;
    int forced;
    BYTE code;
    int32_t state;
    WORD colours;
  };
  const WORD none = render::kNoStoredPage;
  const Case cases[] = {
      {0, none, 0, 1, 1, 0},      {1, none, 0, 2, 2, 0},      {0, 2, 0, 1, 1, 0},
      {0, 1, 0, 2, 2, 0},         {1, 0, 1, 3, 2, 0},         {none, none, 1, 3, 1, 0},
      {none, none, 0, 1, 1, 0},   {3, none, 0, 2 + 16 * 2, 2, 2},
      {3, 4, 0, 2 + 16 * 3, 2, 3},  // blue, green and red: green once
      {4, 0, 0, 2 + 16 * 2, 1, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(render::ResolveSheetColour(Pdev(), c.a, c.b, c.forced, &code), 0);
    EXPECT_EQ(code, c.code) << c.a << "," << c.b;
    EXPECT_EQ(Pdev()->JobPage.pageValue, c.state) << c.a << "," << c.b;
    EXPECT_EQ(Pdev()->JobPage.sheetColourCount, c.colours) << c.a << "," << c.b;
  }
  // A forced colour writes no colour tag; a free one its page's.
  ASSERT_EQ(render::ApplyStoredForm(Pdev(), 1, 0x01, nullptr, none, 1, -1), 0);
  ASSERT_EQ(render::ApplyStoredForm(Pdev(), 1, 0x01, nullptr, none, 0, -1), 0);
  Strings tags;
  for (const auto* op : ReadAll().All("Comment")) {
    const std::string text = op->Text("CommentData").value_or("");
    if (text.rfind("KPPC", 0) == 0 || text.rfind("page", 0) == 0) tags.push_back(text);
  }
  EXPECT_EQ(tags, (Strings{"page 1", "KPPC=03", "page 1"}));
}

TEST_F(PageStoreTest, ApplyStoredFormRefusesOnePageTwiceAndAnswersZeroOutsideTheStore) {
  StorePages(2, 0x06);
  EXPECT_EQ(render::ApplyStoredForm(Pdev(), 1, 0x01, nullptr, 1, 0, -1), -1);
  EXPECT_EQ(render::ApplyStoredForm(Pdev(), 5, 0x01, nullptr, render::kNoStoredPage, 0, -1), -1) << "not stored";
  ASSERT_EQ(render::DiscardStoredJob(Pdev()), 0);
  EXPECT_EQ(render::ApplyStoredForm(Pdev(), 0, 0x01, nullptr, render::kNoStoredPage, 0, -1), 0);
  EXPECT_TRUE(Printed().empty());
  Pdev()->JobPage.jobState &= ~render::kJobOutputStarted;
  EXPECT_EQ(render::ApplyStoredForm(Pdev(), 0, 0x01, nullptr, render::kNoStoredPage, 0, -1), -1);
}

// A recorded page whose colour becomes known is sent at once with its page
// start, and the rest of it goes straight to the printer.
TEST_F(PageStoreTest, AnAutomaticColourPageIsSentWhenItsColourIsKnown) {
  render::RenderPdev* p = Pdev();
  ASSERT_EQ(render::BeginStoredJob(p, 0, 1), 0);
  ASSERT_EQ(render::BeginStoredPage(p, 0, 0, render::kOutputStorePageStart, 0, 0, 0), 0);
  p->JobPage.jobState |= render::kJobPhysicalPageOpen;
  const float size[2] = {0, 0};
  ASSERT_EQ(render::DownloadFormMacro(p, 1, 2, 4, size), 0);
  ASSERT_EQ(render::EmitComment(p, "page 0"), 0);
  EXPECT_TRUE(Printed().empty());
  p->JobPage.pageValue = 2;  // the page turned out colour
  ASSERT_EQ(render::FlushFormPage(p), 0);
  EXPECT_EQ(p->JobPage.outputMode, 0u) << "the page goes on unrecorded";
  ASSERT_EQ(render::EmitComment(p, "after"), 0);
  ASSERT_EQ(render::EmitEndPage(p), 0);
  Strings texts;
  for (const auto* op : ReadAll().All("Comment")) texts.push_back(op->Text("CommentData").value_or(""));
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(texts.front(), "KPPC=03");
  EXPECT_EQ(texts[texts.size() - 2], "page 0");
  EXPECT_EQ(texts.back(), "after");
  EXPECT_EQ(CountOps("BeginPage"), 1u);
  EXPECT_EQ(CountOps("EndPage"), 1u);
}

// A layout record is written with the replay's transform after it, only
// with option 0x08; the transform cache's valid mark is cleared while the
// page is sent and kept as it was after.
TEST_F(PageStoreTest, LayoutRecordsTakeTheReplayTransform) {
  render::RenderPdev* p = Pdev();
  ASSERT_EQ(render::BeginStoredJob(p, 0, 1), 0);
  ASSERT_EQ(render::BeginStoredPage(p, 0, 1, 0x3E, 0, 0, 0), 0);
  p->JobPage.jobState |= render::kJobPhysicalPageOpen;
  const float size[2] = {0, 0};
  ASSERT_EQ(render::DownloadFormMacro(p, 1, 2, 4, size), 0);
  const float page[6] = {2, 0, 0, 2, 10, 20};
  ASSERT_EQ(render::RecordFormPageState(p, page), 0);
  ASSERT_EQ(render::EmitComment(p, "page 0"), 0);
  ASSERT_EQ(render::EmitEndPage(p), 0);
  ASSERT_EQ(render::CommitStoredPage(p, 0), 0);
  EXPECT_EQ(CountOps("SetPageTransform"), 0u) << "recorded, not written";
  entry_.valid = 1;
  render::ReplayTransforms tile{};
  tile.count = 1;
  const float shift[6] = {1, 0, 0, 1, -100, -200};
  std::memcpy(tile.matrix[0], shift, sizeof shift);
  ASSERT_EQ(render::ApplyStoredForm(p, 0, 0x09, &tile, render::kNoStoredPage, 0, -1), 0);
  ASSERT_EQ(render::ApplyStoredForm(p, 0, 0x01, &tile, render::kNoStoredPage, 0, -1), 0);
  EXPECT_EQ(entry_.valid, 1) << "restored";
  // SetPageTransform writes the default CTM and the origin of the
  // composed transform: the record's translation moved by the tile's.
  const auto origins = ReadAll().All("SetPageOrigin");
  ASSERT_EQ(origins.size(), 1u) << "only with option 0x08";
  const auto origin = origins[0]->XyOf("PageOrigin");
  ASSERT_TRUE(origin);
  EXPECT_EQ(origin->x, -90);
  EXPECT_EQ(origin->y, -180);
  EXPECT_EQ(ReadAll().Count("SetPageDefaultCTM"), 1u);
  EXPECT_EQ(render::DiscardStoredJob(p), 0);
}

// While a page is replayed the transform in force counts for nothing: a
// layout record equal to it is written all the same (the device's page
// state is the replayed page's), and the mark is restored after.
TEST_F(PageStoreTest, TheReplayWritesALayoutEqualToTheOneInForce) {
  render::RenderPdev* p = Pdev();
  ASSERT_EQ(render::BeginStoredJob(p, 0, 1), 0);
  ASSERT_EQ(render::BeginStoredPage(p, 0, 1, 0x3E, 0, 0, 0), 0);
  p->JobPage.jobState |= render::kJobPhysicalPageOpen;
  const float size[2] = {0, 0};
  ASSERT_EQ(render::DownloadFormMacro(p, 1, 2, 4, size), 0);
  const float page[6] = {1, 0, 0, 1, 30, 40};
  ASSERT_EQ(render::RecordFormPageState(p, page), 0);
  ASSERT_EQ(render::EmitEndPage(p), 0);
  ASSERT_EQ(render::CommitStoredPage(p, 0), 0);
  std::memcpy(entry_.matrix, page, sizeof page);
  for (int32_t valid : {1, 0}) {
    entry_.valid = valid;
    ASSERT_EQ(render::ApplyStoredForm(p, 0, 0x0B, nullptr, render::kNoStoredPage, 0, -1), 0);
    EXPECT_EQ(entry_.valid, valid);
  }
  const auto origins = ReadAll().All("SetPageOrigin");
  ASSERT_EQ(origins.size(), 2u) << "written on both replays";
  for (const auto* op : origins) EXPECT_EQ(op->XyOf("PageOrigin"), (kphost::pclxl::Xy{30, 40}));
  // Outside a replay the same transform with the mark set is not written again.
  p->JobPage.jobState |= render::kJobPhysicalPageOpen;
  entry_.valid = 1;
  ASSERT_EQ(render::DiscardStoredJob(p), 0);
  ASSERT_EQ(render::RecordFormPageState(p, page), 0);
  EXPECT_EQ(ReadAll().Count("SetPageOrigin"), 2u);
}

// On a booklet side of several pages a side the replay hands three
// transforms: a layout record's flags choose one (0x100 the third, else
// 0x80 the second, else the first), and a record of flag 0x80 or 0x40 is
// moved by the creep margin (254 tenths of a millimetre: 600 dots at DDM
// 20's 600 dpi), along the upright sheet's long side (x) for 0x80, its
// short side (y) for 0x40, backwards for the second binding; not without
// a creep size or the creep margin, nor with the one transform of a tile.
TEST_F(PageStoreTest, LayoutRecordsOnABookletSideTakeTheirTransformAndTheCreep) {
  struct Record {
    DWORD flags;
    float dx, dy;
  };
  // The records' own translations tell them apart; the three transforms
  // move by 1000, 2000 and 3000 dots along x.
  const Record records[] = {{0x000, 10, 20}, {0x080, 11, 21}, {0x180, 12, 22}, {0x040, 13, 23}};
  struct Case {
    const char* what;
    int transforms;
    int32_t binding, marginOn;
    WORD margin, creep;
    std::vector<kphost::pclxl::Xy> origins;
  };
  const Case cases[] = {
      {"creep margin", 3, 1, 1, 254, 50, {{1010, 20}, {2611, 21}, {3612, 22}, {1013, 623}}},
      {"second binding", 3, 2, 1, 254, 50, {{1010, 20}, {1411, 21}, {2412, 22}, {1013, -577}}},
      {"no creep size", 3, 1, 1, 254, 0, {{1010, 20}, {2011, 21}, {3012, 22}, {1013, 23}}},
      {"creep margin off", 3, 1, 0, 254, 50, {{1010, 20}, {2011, 21}, {3012, 22}, {1013, 23}}},
      {"one transform", 1, 1, 1, 254, 50, {{1010, 20}, {1011, 21}, {1012, 22}, {1013, 23}}},
  };
  for (const Case& c : cases) {
    Restart();
    render::RenderPdev* p = Pdev();
    p->JobResources.PageTransforms->output = Channel();
    p->JobPage.outputMode = 0;
    p->JobPage.jobState = render::kJobOpen | render::kJobOutputStarted;
    render::PageLayoutState& layout = p->PageLayout;
    layout.bookletNup = 1;
    layout.bookletBinding = c.binding;
    layout.creepMarginOn = c.marginOn;
    layout.creepMargin = c.margin;
    layout.creepSize = c.creep;
    ASSERT_EQ(render::BeginStoredJob(p, 0, 1), 0);
    ASSERT_EQ(render::BeginStoredPage(p, 0, 1, 0x3E, 0, 0, 0), 0);
    p->JobPage.jobState |= render::kJobPhysicalPageOpen;
    const float size[2] = {0, 0};
    ASSERT_EQ(render::DownloadFormMacro(p, 1, 2, 4, size), 0);
    const DWORD mode = p->JobPage.outputMode;
    for (const Record& r : records) {
      p->JobPage.outputMode = mode | r.flags;
      const float placed[6] = {1, 0, 0, 1, r.dx, r.dy};
      ASSERT_EQ(render::RecordFormPageState(p, placed), 0) << c.what;
      p->JobPage.outputMode = mode;
    }
    ASSERT_EQ(render::EmitEndPage(p), 0);
    ASSERT_EQ(render::CommitStoredPage(p, 0), 0);
    render::ReplayTransforms side{};
    side.count = c.transforms;
    for (int k = 0; k < 3; ++k) {
      const float shift[6] = {1, 0, 0, 1, 1000.0f * (k + 1), 0};
      std::memcpy(side.matrix[k], shift, sizeof shift);
    }
    ASSERT_EQ(render::ApplyStoredForm(p, 0, 0x0B, &side, render::kNoStoredPage, 0, -1), 0) << c.what;
    std::vector<kphost::pclxl::Xy> origins;
    for (const auto* op : ReadAll().All("SetPageOrigin"))
      if (const auto xy = op->XyOf("PageOrigin")) origins.push_back(*xy);
    EXPECT_EQ(origins, c.origins) << c.what;
    EXPECT_EQ(render::DiscardStoredJob(p), 0);
  }
}

// A spool write that finds the disk full asks whether to try again; after
// OK the bytes not yet written follow, and the record chain holds: the
// page replays whole. Where the disk fills is moved over the end of the
// page: its bytes, its last record and the earlier one's distance.
TEST_F(PageStoreTest, ARetriedSpoolWriteKeepsTheRecordChain) {
  for (uint64_t room = 0; room < 30; ++room) {
    Restart();
    render::RenderPdev* p = Pdev();
    p->JobPage.outputMode = 0;
    p->JobPage.jobState = render::kJobOpen | render::kJobOutputStarted;
    ASSERT_EQ(render::BeginStoredJob(p, 0, 1), 0);
    ASSERT_EQ(render::BeginStoredPage(p, 0, 1, 0x0C, 0, 0, 0), 0);
    p->JobPage.jobState |= render::kJobPhysicalPageOpen;
    const float size[2] = {0, 0};
    ASSERT_EQ(render::DownloadFormMacro(p, 1, 2, 4, size), 0);
    ASSERT_EQ(render::EmitComment(p, "page 0"), 0);
    const uint64_t written = render::GetTempFileSize(&Channel()->spool);
    sys_->setFileWriteFault(compat::FileWriteFault{Channel()->spool.name, room, 1});
    sys_->messageBoxes().QueueReply(IDOK);
    ASSERT_EQ(render::EmitEndPage(p), 0) << room;
    ASSERT_EQ(render::CommitStoredPage(p, 0), 0);
    const uint64_t grown = render::GetTempFileSize(&Channel()->spool) - written;
    // The spool grew by the page's last bytes and its record; the earlier
    // record's distance (4 bytes) was written in place.
    EXPECT_EQ(Boxes().size(), room < grown + 4 ? 1u : 0u) << room << " of " << grown;
    sys_->setFileWriteFault(std::nullopt);
    sys_->messageBoxes().Clear();
    ASSERT_EQ(render::ApplyStoredForm(p, 0, 0x03, nullptr, render::kNoStoredPage, 0, -1), 0) << room;
    EXPECT_EQ(Sheets(), (Strings{"0"})) << room;
    EXPECT_EQ(render::DiscardStoredJob(p), 0);
  }
}

// A damaged spool cannot lead the walk out of its page: a distance that
// points backwards, past the page's end or to a record whose payload runs
// past it, a record of unknown type or of a wrong length end the page's
// replay with -1.
TEST_F(PageStoreTest, ADamagedRecordChainEndsThePageWithAFailure) {
  struct Case {
    const char* what;
    DWORD at;  // from the first record's header
    std::vector<BYTE> bytes;
  };
  const Case cases[] = {
      {"distance backwards", 4, {4, 0, 0, 0}},
      {"distance past the end", 4, {0xFF, 0xFF, 0xFF, 0x0F}},
      {"payload past the end", 2, {0xF0, 0xFF}},
      {"unknown type", 0, {9, 0}},
      {"page start of another length", 2, {51, 0}},
  };
  for (const Case& c : cases) {
    Restart();
    Pdev()->JobPage.outputMode = 0;
    Pdev()->JobPage.jobState = render::kJobOpen | render::kJobOutputStarted;
    StorePage(0, 0x0C);
    const std::vector<int32_t> extent = Extent(0);
    Patch(static_cast<DWORD>(extent[2]) + c.at, c.bytes.data(), static_cast<DWORD>(c.bytes.size()));
    EXPECT_EQ(render::ApplyStoredForm(Pdev(), 0, 0x1F, nullptr, render::kNoStoredPage, 0, -1), -1) << c.what;
    EXPECT_EQ(Channel()->recorder.state, 0) << c.what << ": the recorder is idle again";
    EXPECT_EQ(render::DiscardStoredJob(Pdev()), 0);
  }
}

}  // namespace
