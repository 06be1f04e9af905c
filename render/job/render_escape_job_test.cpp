// The render escapes in printed jobs of the sample printer: pass-through
// data on the page, the application's JPEG bitmap in chunks, the colour
// escape once the document started, and the escape lock of a document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "render/entry/ddi_hooks.h"
#include "render/entry/render_pdev.h"
#include "render/job/job_controller.h"
#include "render/job/render_escape.h"
#include "render/testing/job_fixture.h"

namespace render {
namespace {

using Buffer = std::vector<BYTE>;
using render::testing::Overrides;

// Writes the low n bytes of v, lowest first: Put(b, 0, 8, 4) gives 08 00 00 00. The buffer must
// already be long enough.
void Put(Buffer& b, size_t at, DWORD v, int n) {
  for (int i = 0; i < n; ++i) b[at + i] = static_cast<BYTE>(v >> (8 * i));
}

// A colour JPEG of 16 x 8 pixels: a start, a frame header with three
// components, a table and the end.
const Buffer kJpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x08, 0x00, 0x10, 0x03, 1, 0x11, 0, 2, 0x11,
                     0,    3,    0x11, 0,    0xFF, 0xFE, 0x00, 0x06, 'n',  'o',  't',  'e',  0xFF, 0xD9};

// Sends each escape through the driver's DrvEscape hook, as a printing application would, so the
// tests cover the routing and the permission checks as well as the handlers. The helpers build the
// binary input records.
class RenderEscapeJobTest : public render::testing::RenderJobTest {
 protected:
  void SetUp() override {
    RenderJobTest::SetUp();
    // A value other than 0 in setting 1333 withdraws the image escape, and the chunk tests would
    // then get 0.
    Overrides()[1333] = 0;
  }
  LONG Esc(ULONG code, const Buffer& in, Buffer* out = nullptr) {
    // The hook returns its result unsigned, and the cast back to LONG makes errors such as -4
    // readable. An empty input is passed as a null pointer.
    return static_cast<LONG>(DrvEscape(Surface(), code, static_cast<ULONG>(in.size()),
                                       in.empty() ? nullptr : const_cast<BYTE*>(in.data()),
                                       out ? static_cast<ULONG>(out->size()) : 0, out ? out->data() : nullptr));
  }
  // The record's size is 8 and its command 1, which switches the interface on. The image and
  // colour escapes are answered with 0 until this has been sent.
  LONG InterfaceOn() {
    Buffer in(8, 0);
    Put(in, 0, 8, 4);
    Put(in, 4, 1, 2);
    return Esc(0x1071, in);
  }
  // One chunk of the image: `length` JPEG bytes from `offset`, the fields,
  // the image header at 40, the bitmap information at 72, the bytes at 112.
  static Buffer Chunk(DWORD offset, DWORD length, DWORD id, DWORD total = static_cast<DWORD>(kJpeg.size()),
                     DWORD rop = 0xCC0020) {
    // 40 bytes of fields, 32 of image header and 40 of bitmap information make 112. The block size
    // at 0 stays 0, so the real input size is the limit.
    Buffer b(112, 0);
    Put(b, 8, 40, 4);
    Put(b, 12, total, 4);
    Put(b, 16, offset, 4);
    Put(b, 20, length, 4);
    Put(b, 24, id, 4);
    Put(b, 40 + 0, 100, 2);
    Put(b, 40 + 2, 200, 2);
    Put(b, 40 + 4, 32, 2);
    Put(b, 40 + 6, 16, 2);
    // The width of 16 and height of 8 must agree with the bitmap information at 76 and 80, and
    // with the JPEG itself.
    Put(b, 40 + 12, 16, 2);
    Put(b, 40 + 14, 8, 2);
    Put(b, 40 + 16, 112, 4);
    Put(b, 40 + 20, 72, 4);
    Put(b, 40 + 28, rop, 4);
    Put(b, 72, 40, 4);
    Put(b, 76, 16, 4);
    Put(b, 80, 8, 4);
    // The compression field of the bitmap information; 4 is BI_JPEG.
    Put(b, 88, 4, 4);
    // The buffer ends up with exactly length data bytes, and those past the end of the sample JPEG
    // are zeros.
    for (DWORD i = 0; i < length && offset + i < kJpeg.size(); ++i) b.push_back(kJpeg[offset + i]);
    b.resize(112 + length, 0);
    return b;
  }
  // A reference to the live state, so a test can change it as well as read it.
  AppEscapeState& App() { return Render()->JobState.AppEscape; }
};

TEST_F(RenderEscapeJobTest, PassThroughOpensThePageAndWritesItsBytes) {
  Overrides()[1358] = 1;
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(DrvStartPage(Surface()));
  // The input begins with a two-byte count, here 3, followed by that many bytes.
  EXPECT_EQ(Esc(19, {3, 0, 'A', 'B', 'C'}), 1);
  // A single byte cannot hold the count, so the call fails and adds nothing to the page.
  EXPECT_EQ(Esc(19, {9}), -1);
  ASSERT_TRUE(DrvSendPage(Surface()));
  ASSERT_TRUE(EndDoc());
  const Buffer bytes = Bytes();
  // The data is preceded by its length as a four-byte little-endian number. The raw bytes are
  // compared here because the parsed job further down no longer shows the encoding.
  const Buffer expected = {0xBF, 0xFA, 3, 0, 0, 0, 'A', 'B', 'C'};
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), expected.begin(), expected.end()), bytes.end());
  const kphost::pclxl::Job job = Read();
  const std::vector<std::string> names = Names(job);
  const auto begin = std::find(names.begin(), names.end(), "BeginPage");
  const auto pass = std::find(names.begin(), names.end(), "PassThrough");
  ASSERT_NE(pass, names.end());
  // Fails too if BeginPage is missing, since begin would then be the end of the list.
  EXPECT_LT(begin, pass) << "the page is open before the data";
  EXPECT_EQ(job.Count("PassThrough"), 1u);
  EXPECT_EQ(job.First("PassThrough")->data, (std::vector<uint8_t>{'A', 'B', 'C'}));
}

TEST_F(RenderEscapeJobTest, PassThroughIsRefusedWithoutItsSetting) {
  Overrides()[1358] = 0;
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(DrvStartPage(Surface()));
  // Without the setting the answer is 0, not an error, and the rest of the job prints as usual.
  EXPECT_EQ(Esc(19, {3, 0, 'A', 'B', 'C'}), 0);
  ASSERT_TRUE(Page(true));
  ASSERT_TRUE(EndDoc());
  EXPECT_EQ(Read().Count("PassThrough"), 0u);
}

TEST_F(RenderEscapeJobTest, ImageInTwoChunksIsOneImage) {
  ASSERT_EQ(InterfaceOn(), 1);
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(DrvStartPage(Surface()));
  // Drawing first opens the physical page, which is one of the conditions for the image to set
  // pageValue.
  ASSERT_TRUE(Draw());
  Render()->JobPage.pageValue = 0;  // the page's colour not known yet
  // The first 21 bytes end right after the frame header: 2 for the start marker, 2 for the frame
  // marker and 17 for its segment. A shorter first part would leave the component count out of
  // reach of the check.
  const LONG id = Esc(0x1072, Chunk(0, 21, 0));
  ASSERT_GT(id, 0);
  // The remaining 10 bytes must carry the id from the first answer, and they are answered with the
  // same id although the image is then complete.
  EXPECT_EQ(Esc(0x1072, Chunk(21, static_cast<DWORD>(kJpeg.size()) - 21, static_cast<DWORD>(id))), id);
  EXPECT_EQ(App().imageId, 0) << "the image is complete";
  EXPECT_EQ(Render()->JobPage.pageValue, 2);
  ASSERT_TRUE(DrvSendPage(Surface()));
  ASSERT_TRUE(EndDoc());
  const kphost::pclxl::Job job = Read();
  EXPECT_EQ(job.Count("BeginImage"), 1u);
  EXPECT_EQ(job.Count("EndImage"), 1u);
  const auto* read = job.First("ReadImage");
  ASSERT_NE(read, nullptr);
  // Both parts arrive as one run of data, with nothing between them.
  EXPECT_EQ(read->data, std::vector<uint8_t>(kJpeg.begin(), kJpeg.end()));
}

TEST_F(RenderEscapeJobTest, ChunkAtAWrongOffsetDropsTheImage) {
  ASSERT_EQ(InterfaceOn(), 1);
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(DrvStartPage(Surface()));
  const LONG first = Esc(0x1072, Chunk(0, 21, 0));
  ASSERT_GT(first, 0);
  // Offset 20 with 11 bytes would end exactly at the total of 31, so the refusal comes from the
  // offset alone: 21 bytes were already received.
  EXPECT_EQ(Esc(0x1072, Chunk(20, 11, static_cast<DWORD>(first))), -4);
  EXPECT_EQ(App().imageId, 0);
  // The next chunk that starts an image starts a new one.
  const LONG second = Esc(0x1072, Chunk(0, static_cast<DWORD>(kJpeg.size()), 0));
  // The dropped image has used up its id, so the count goes on from there.
  EXPECT_EQ(second, first + 1);
  // A chunk that belongs to no image is refused.
  EXPECT_EQ(Esc(0x1072, Chunk(5, 3, 0)), -4);
  ASSERT_TRUE(DrvSendPage(Surface()));
  ASSERT_TRUE(EndDoc());
  // The image given up is closed: the stream reads back whole.
  const kphost::pclxl::Job job = Read();
  EXPECT_EQ(job.Count("BeginImage"), 2u);
  EXPECT_EQ(job.Count("EndImage"), 2u);
  const auto reads = job.All("ReadImage");
  ASSERT_EQ(reads.size(), 2u);
  // The first image has its 21 real bytes and 10 zeros. Only the size is compared, as its content
  // is incomplete.
  EXPECT_EQ(reads[0]->data.size(), kJpeg.size());
  EXPECT_EQ(reads[1]->data, std::vector<uint8_t>(kJpeg.begin(), kJpeg.end()));
}

TEST_F(RenderEscapeJobTest, AnImageLeftOpenIsClosedWhenItsPageOrJobEnds) {
  // The application's last part never comes: the page ends, or the
  // document ends with the page still open.
  for (const bool pageEnded : {true, false}) {
    SCOPED_TRACE(pageEnded ? "the page ends" : "the document ends on the open page");
    // Switched on again in each round, so neither round depends on what the previous document left
    // behind.
    ASSERT_EQ(InterfaceOn(), 1);
    ASSERT_TRUE(StartDoc());
    ASSERT_TRUE(DrvStartPage(Surface()));
    const LONG id = Esc(0x1072, Chunk(0, 21, 0));
    ASSERT_GT(id, 0);
    if (pageEnded) {
      ASSERT_TRUE(DrvSendPage(Surface()));
    }
    ASSERT_TRUE(EndDoc());
    // Whichever way the page ended, the state no longer holds the image.
    EXPECT_EQ(App().imageId, 0);
    // The stream reads back whole: the image's data runs to its size, the
    // part received and zeros, and its end comes before the page's.
    const kphost::pclxl::Job job = Read();
    EXPECT_EQ(job.Count("BeginImage"), 1u);
    EXPECT_EQ(job.Count("EndImage"), 1u);
    EXPECT_EQ(job.Count("EndPage"), 1u);
    const auto* read = job.First("ReadImage");
    ASSERT_NE(read, nullptr);
    // 21 received bytes followed by 10 zeros, which makes the declared 31.
    Buffer expected(kJpeg.begin(), kJpeg.begin() + 21);
    expected.resize(kJpeg.size(), 0);
    EXPECT_EQ(read->data, std::vector<uint8_t>(expected.begin(), expected.end()));
    const std::vector<std::string> names = Names(job);
    const auto image = std::find(names.begin(), names.end(), "ReadImage");
    const auto end = std::find(names.begin(), names.end(), "EndImage");
    const auto page = std::find(names.begin(), names.end(), "EndPage");
    // The end operator directly follows the data, so nothing else is written into the unfinished
    // image.
    EXPECT_EQ(end, image + 1);
    EXPECT_LT(end, page);
    // The next part of that image belongs to no image.
    ASSERT_TRUE(StartDoc());
    ASSERT_TRUE(DrvStartPage(Surface()));
    // The id and offset would have been right in the previous document. Here no image is in
    // progress, and a part that does not start at 0 cannot begin one.
    EXPECT_EQ(Esc(0x1072, Chunk(21, static_cast<DWORD>(kJpeg.size()) - 21, static_cast<DWORD>(id))), -4);
    ASSERT_TRUE(DrvSendPage(Surface()));
    ASSERT_TRUE(EndDoc());
    // The refused part leaves nothing in the second document's stream.
    EXPECT_EQ(Read().Count("BeginImage"), 0u);
  }
}

TEST_F(RenderEscapeJobTest, ImageIdsStartAgainAfterTheLast) {
  ASSERT_EQ(InterfaceOn(), 1);
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(DrvStartPage(Surface()));
  const Buffer whole = Chunk(0, static_cast<DWORD>(kJpeg.size()), 0);
  // One chunk holds the complete image, so each call begins and ends an image and takes the next
  // id.
  EXPECT_EQ(Esc(0x1072, whole), 1);
  // Set by hand to reach the wrap without sending thousands of images. The next id is 0x4000, the
  // highest one.
  App().imageSequence = 0x3FFF;  // 16,383 images sent
  EXPECT_EQ(Esc(0x1072, whole), 0x4000);
  EXPECT_EQ(Esc(0x1072, whole), 1) << "the 16,385th image";
  EXPECT_EQ(Esc(0x1072, whole), 2);
  ASSERT_TRUE(DrvSendPage(Surface()));
  ASSERT_TRUE(EndDoc());
  EXPECT_EQ(Read().Count("EndImage"), 4u);
}

TEST_F(RenderEscapeJobTest, ImageBlocksAreCheckedBeforeAnythingIsWritten) {
  ASSERT_EQ(InterfaceOn(), 1);
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(DrvStartPage(Surface()));
  const DWORD n = static_cast<DWORD>(kJpeg.size());
  // Each case spoils one thing in an otherwise good block. The result shows which check caught it:
  // 0 for a raster operation that is not handled, -1 for the size and offset checks, and -5 from
  // the writing step, which finds the data one byte short.
  struct Case {
    const char* what;
    Buffer block;
    LONG result;
  } cases[] = {
      {"another ROP", Chunk(0, n, 0, n, 0x8800C6), 0},
      {"a block size of 2", [&] { Buffer b = Chunk(0, n, 0); Put(b, 0, 2, 4); return b; }(), -1},
      {"a header past the block size", [&] { Buffer b = Chunk(0, n, 0); Put(b, 0, 39, 4); return b; }(), -1},
      {"a header past the input, no block size",
       [&] { Buffer b = Chunk(0, n, 0); Put(b, 8, static_cast<DWORD>(b.size()) - 8, 4); return b; }(), -1},
      {"a header offset of 4 GB", [&] { Buffer b = Chunk(0, n, 0); Put(b, 8, 0xFFFFFFF0, 4); return b; }(), -1},
      {"fields cut short", Buffer(35, 0), -1},
      {"bytes past the input", [&] { Buffer b = Chunk(0, n, 0); b.resize(b.size() - 1); return b; }(), -5},
  };
  // The cases share one page, so a case that left an image in progress would disturb those after
  // it.
  for (const Case& c : cases) EXPECT_EQ(Esc(0x1072, c.block), c.result) << c.what;
  EXPECT_EQ(App().imageId, 0);
  ASSERT_TRUE(DrvSendPage(Surface()));
  ASSERT_TRUE(EndDoc());
  // The last case passes the chunk bookkeeping and fails while being written, and even then no
  // image is begun in the stream.
  EXPECT_EQ(Read().Count("BeginImage"), 0u);
}

TEST_F(RenderEscapeJobTest, ImageNeedsTheInterface) {
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(DrvStartPage(Surface()));
  // The chunk itself is good, so the 0 comes from the interface being off.
  EXPECT_EQ(Esc(0x1072, Chunk(0, static_cast<DWORD>(kJpeg.size()), 0)), 0);
  ASSERT_TRUE(DrvSendPage(Surface()));
  ASSERT_TRUE(EndDoc());
}

class ColourDeviceEscapeTest : public RenderEscapeJobTest {
 protected:
  // Set in the constructor because the test framework runs it before SetUp, where the fixture
  // prepares the printer.
  ColourDeviceEscapeTest() { install_.extraDescription = "*RMColorDevice: COLOR\n"; }
};

TEST_F(ColourDeviceEscapeTest, ColourModeIsRefusedOnceTheDocumentStarted) {
  // The colour escape needs all three values: 5202 must not be 1, 1332 must not be 0, and the
  // protocol in 8205 must be 2.1, since the escape has no 2.0 row.
  Overrides()[5202] = 0;
  Overrides()[1332] = 1;
  Overrides()[8205] = 0x02010000;
  ASSERT_EQ(InterfaceOn(), 1);
  // 0x1201 in little-endian order, which switches the colour override on.
  Buffer on = {0x01, 0x12};
  ASSERT_EQ(HandleDdmEscape(Render(), 0x1103, nullptr), 0) << "a colour device offers the colour escape";
  EXPECT_EQ(Esc(0x1073, on), 1);
  ASSERT_TRUE(StartDoc());
  // The same request that succeeded before the start is now refused as too late.
  EXPECT_EQ(Esc(0x1073, on), -6);
  // 0x1204 selects mode 2. It is accepted because the override was switched on before the document
  // started.
  EXPECT_EQ(Esc(0x1073, {0x04, 0x12}), 1);  // the mode itself may change
  ASSERT_TRUE(Page(true));
  ASSERT_TRUE(EndDoc());
}

TEST_F(RenderEscapeJobTest, LockFollowsTheDocument) {
  Buffer devmode(kDevmodeBlockSize, 0x11);
  // Before the document the blocks can be locked; its start unlocks them.
  ASSERT_EQ(Esc(0x5021, {0, 0}), 1);
  // A locked block is not reported as an error: the call answers 1, and only the unchanged bytes
  // show that nothing was copied.
  EXPECT_EQ(Esc(0x5005, devmode), 1);
  EXPECT_NE(Render()->Devmode.bytes[0], 0x11);
  ASSERT_TRUE(StartDoc());
  EXPECT_EQ(Render()->JobSettings.escapeLock, 0);
  // Open and nothing written: the lock is not taken.
  ASSERT_EQ(Esc(0x5021, {0, 0}), 1);
  EXPECT_EQ(Esc(0x5005, devmode), 1);
  // The lock request was answered with 1 but had no effect, so the block was copied this time.
  EXPECT_EQ(Render()->Devmode.bytes[0], 0x11);
  // Once the output began it is.
  ASSERT_TRUE(Page(true));
  ASSERT_EQ(Esc(0x5021, {0, 0}), 1);
  // Unlike 0x5005 above, this escape reports the lock with -1, and its blob stays unallocated.
  EXPECT_EQ(Esc(0x502D, {1, 2}), -1);
  EXPECT_EQ(Render()->JobResources.EscapeBlobs.jobData8197.data, nullptr);
  ASSERT_TRUE(EndDoc());
}

TEST_F(RenderEscapeJobTest, SupportQuestionThroughTheHook) {
  Buffer in = {17, 0};
  // Escape 8 asks whether another escape is supported. The answer need not be 1: each code can
  // have a value of its own, here 999 for 17 and 0x1071 for 20.
  EXPECT_EQ(Esc(8, in), 999);
  in = {20, 0};
  EXPECT_EQ(Esc(8, in), 0x1071);
  // Just large enough for the four letters and the terminating zero.
  Buffer out(5);
  EXPECT_EQ(Esc(20, {}, &out), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data())), "PCL6");
}

TEST_F(RenderEscapeJobTest, OverlaysAreSwitchedOnTheOpenPage) {
  auto word = [](DWORD v) { return Buffer{BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}; };
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(DrvStartPage(Surface()));
  // Filled with 0xAA so that a value written by the escape can be told from an untouched buffer.
  Buffer out(4, 0xAA);
  // No page yet: the overlay cannot be switched on.
  EXPECT_EQ(Esc(0x5003, word(1), &out), -1);
  // Drawing starts the page; the same request succeeds afterwards.
  ASSERT_TRUE(Draw());
  Render()->JobSettings.ddm1288On = 1;  // a watermark on every page
  const JobPageFlags& job = Render()->JobPage;
  ASSERT_EQ(Esc(0x5003, word(1), &out), 1);
  EXPECT_EQ(job.watermarkOverlay, 1u);
  EXPECT_EQ(out, word(1)) << "the overlay is drawn";
  // The position is two DWORDs, 600 and 0, so the right input size is 8 bytes.
  Buffer move = word(600);
  const Buffer zero = word(0);
  move.insert(move.end(), zero.begin(), zero.end());
  EXPECT_EQ(Esc(0x5004, move), 1);
  EXPECT_EQ(Esc(0x5004, word(600)), 1) << "a wrong size changes nothing";
  Buffer info(44);
  EXPECT_EQ(Esc(0x5001, word(1), &info), 1);
  // Switching off clears the flag and answers 0 in the output, the reverse of the call above.
  ASSERT_EQ(Esc(0x5003, word(0), &out), 1);
  EXPECT_EQ(job.watermarkOverlay, 0u);
  EXPECT_EQ(out, word(0));
  // The second overlay has its own flag and follows the same on and off pattern.
  ASSERT_EQ(Esc(0x5008, word(1), &out), 1);
  EXPECT_EQ(job.headerFooterOverlay, 1u);
  EXPECT_EQ(out, word(1));
  ASSERT_EQ(Esc(0x5008, word(0), &out), 1);
  EXPECT_EQ(job.headerFooterOverlay, 0u);
  ASSERT_TRUE(DrvSendPage(Surface()));
  ASSERT_TRUE(EndDoc());
  const kphost::pclxl::Job read = Read();
  // Switching the overlays on and off must not start another page.
  EXPECT_EQ(read.Count("BeginPage"), 1u);
  EXPECT_GE(read.Count("SetPageOrigin"), 1u) << "the overlay's layout is written";
}

TEST_F(RenderEscapeJobTest, AttributeTextsReachTheHeaderCleaned) {
  ASSERT_TRUE(StartDoc());
  Buffer record(850, 0);
  record[0] = 0x7F;  // every text present
  // Holds what could break out of a quoted PJL value: a line break, a complete command and a
  // closing quote.
  const std::string text = "eve\r\n@PJL SET HOLD=OFF\"x";
  // The text is 24 bytes long and the closest fields lie 65 bytes apart, so each copy is followed
  // by zeros that end it.
  for (size_t at : {2, 67, 132, 197, 262, 327, 588}) std::memcpy(record.data() + at, text.data(), text.size());
  ASSERT_EQ(Esc(0x5033, record), 1);
  ASSERT_TRUE(Page(true));
  ASSERT_TRUE(EndDoc());
  const kphost::pclxl::Job job = Read();
  // The texts stay inside their quoted values: no line of their own, no
  // quote or line break of theirs.
  size_t withText = 0;
  for (const std::string& line : job.pjlLines) {
    EXPECT_NE(line.find("@PJL"), std::string::npos) << line;
    EXPECT_NE(line, "@PJL SET HOLD=OFF");
    EXPECT_EQ(line.find('\r'), std::string::npos) << line;
    if (line.find("eve") != std::string::npos) {
      ++withText;
      // The cleaned text with its closing quote is 22 characters long and must be the end of the
      // line. The command is still there, but only as part of the value.
      EXPECT_EQ(line.find("eve@PJL SET HOLD=OFFx\""), line.size() - 22) << line;
      // Exactly the opening and the closing quote remain, so the quote inside the text was
      // removed.
      EXPECT_EQ(std::count(line.begin(), line.end(), '"'), 2) << line;
    }
  }
  // Without this the loop would pass even if no attribute had been written.
  EXPECT_GE(withText, 1u) << "an attribute of the record reaches the header";
  EXPECT_NE(std::find(job.pjlLines.begin(), job.pjlLines.end(), "@PJL SET JOBATTR=\"@LUNA=eve@PJL SET HOLD=OFFx\""),
            job.pjlLines.end());
}

}  // namespace
}  // namespace render
