// The stand-in PostScript core: the watermark blocks it takes, the job it
// writes with the pieces at their points, and the reader of such jobs.
#include "host/pscript/ps_core_driver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compat/testing/source_tree.h"
#include "host/pscript/ps_device.h"
#include "host/pscript/ps_injection.h"
#include "host/standin/core_helper.h"
#include "host/pscript/ps_job_reader.h"

namespace kphost {
namespace {

// A block as the plug-in sends it.
std::vector<BYTE> Block(uint32_t continuation, uint16_t point, uint16_t page, const std::string& text,
                        uint32_t data = 0x10000) {
  // The zero fill supplies both the text's end and the zero bytes required after it. The layout is
  // the continuation at 0, the data byte count at 4, the point at 8, the page at 10 and the text
  // from 12.
  std::vector<BYTE> block(kWatermarkBlockSize, 0);
  std::memcpy(block.data(), &continuation, 4);
  std::memcpy(block.data() + 4, &data, 4);
  std::memcpy(block.data() + 8, &point, 2);
  std::memcpy(block.data() + 10, &page, 2);
  // The clamp keeps a long text inside the block. A text of exactly kWatermarkBlockData bytes
  // fills it and leaves no terminating zero, which the "no end" case relies on.
  std::memcpy(block.data() + 12, text.data(), std::min<size_t>(text.size(), kWatermarkBlockData));
  return block;
}

// A piece in as many blocks as its length needs (65,535 bytes of text
// each), as the plug-in splits it.
void SendPiece(PostScriptCoreDriver& driver, uint16_t point, uint16_t page, const std::string& text) {
  size_t at = 0;
  uint32_t continuation = 0;
  // The body runs at least once, so an empty piece still sends one block.
  do {
    const std::string part = text.substr(at, kWatermarkBlockText);
    std::vector<BYTE> block = Block(continuation, point, page, part);
    // A failed ASSERT leaves this helper but not the test that called it, which runs on with the
    // failure recorded.
    ASSERT_EQ(driver.Escape(kEscPostScriptWatermark, static_cast<ULONG>(block.size()), block.data()), 1u);
    at += part.size();
    // Every block after the first is marked as a continuation, so the driver joins it to the piece
    // before.
    continuation = 1;
  } while (at < text.size());
}

// Turns the reader's result into one string to compare: empty when the job reads, the error
// otherwise.
std::string Read(const std::string& job, ReadPostScriptJob& read) {
  std::string error;
  return ReadPostScriptJobText(job, read, error) ? std::string() : error;
}

// Starts from a block that reads, then varies one property at a time so that each refusal can be
// tied to its own message.
TEST(WatermarkBlockTest, TakesTheTextOfAWellFormedBlockAndRefusesOthers) {
  WatermarkBlock block;
  std::string error;
  const std::vector<BYTE> good = Block(1, 105, 3, "0 0 moveto");
  ASSERT_TRUE(ReadWatermarkBlock(good.data(), good.size(), block, error)) << error;
  EXPECT_TRUE(block.continued);
  EXPECT_EQ(block.point, 105);
  EXPECT_EQ(block.page, 3);
  EXPECT_EQ(block.text, "0 0 moveto");
  // The text takes up the whole data area, so no zero byte ends it.
  std::vector<BYTE> full = Block(0, 17, 0, std::string(kWatermarkBlockData, 'x'));
  std::vector<BYTE> tail = Block(0, 17, 0, "abc");
  // The text "abc" ends at offset 15. The stray byte lies at 12 + 10, and the message counts from
  // the block's start, hence "non-zero byte at 22".
  tail[12 + 10] = 'y';
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
    const char* error;
  } cases[] = {
      {"short", std::vector<BYTE>(good.begin(), good.end() - 1), "a watermark block of 65547 bytes"},
      {"continuation 2", Block(2, 17, 0, ""), "continuation 2"},
      {"data bytes", Block(0, 17, 0, "", 65535), "65535 data bytes"},
      {"point", Block(0, 100, 0, ""), "injection point 100"},
      {"no end", full, "no zero byte"},
      {"bytes after the end", tail, "non-zero byte at 22"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case so that a message left from the case before cannot satisfy the check.
    error.clear();
    EXPECT_FALSE(ReadWatermarkBlock(c.bytes.data(), c.bytes.size(), block, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  // A null pointer is refused even when the size given is right.
  EXPECT_FALSE(ReadWatermarkBlock(nullptr, kWatermarkBlockSize, block, error));
}

TEST(InjectionCollectorTest, JoinsContinuedBlocksAndRefusesAContinuationWithoutItsPiece) {
  InjectionCollector collector;
  std::string error;
  // The collector is still empty, so there is no piece to continue.
  EXPECT_FALSE(collector.Take({true, 102, 0, "x"}, error));
  EXPECT_NE(error.find("without its piece's first block"), std::string::npos);
  ASSERT_TRUE(collector.Take({false, 102, 0, "ab"}, error));
  ASSERT_TRUE(collector.Take({true, 102, 0, "cd"}, error));
  // Both refused blocks must leave the open piece as it was; the checks below still find "abcd"
  // and 4 bytes.
  EXPECT_FALSE(collector.Take({true, 105, 0, "x"}, error));  // another point
  EXPECT_FALSE(collector.Take({true, 102, 1, "x"}, error));  // another page
  // An empty text still makes a piece of its own, which adds nothing to the byte count.
  ASSERT_TRUE(collector.Take({false, 105, 0, ""}, error));
  ASSERT_EQ(collector.pieces().size(), 2u);
  EXPECT_EQ(collector.pieces()[0].text, "abcd");
  EXPECT_EQ(collector.pieces()[0].blocks, 2u);
  EXPECT_EQ(collector.bytes(), 4u);
  // TakePoint removes what it returns, leaving one piece. The one removed was empty, so the count
  // stays at 4.
  const std::vector<Injection> shown = collector.TakePoint(105);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(collector.pieces().size(), 1u);
  EXPECT_EQ(collector.bytes(), 4u);
}

// The limit counts the text of joined blocks together, so splitting a piece does not get round it.
TEST(InjectionCollectorTest, RefusesMoreTextThanAPageMayCarry) {
  InjectionCollector collector;
  std::string error;
  const std::string block(kWatermarkBlockText, 'x');
  size_t taken = 0;
  ASSERT_TRUE(collector.Take({false, 102, 0, block}, error));
  taken += block.size();
  // Fills the collector with whole blocks until one more would pass the limit, so the next Take
  // must be the first refused.
  while (taken + block.size() <= kMostInjectedText) {
    ASSERT_TRUE(collector.Take({true, 102, 0, block}, error));
    taken += block.size();
  }
  EXPECT_FALSE(collector.Take({true, 102, 0, block}, error));
  EXPECT_NE(error.find("bytes of watermark code for one page"), std::string::npos);
  // A refused block adds nothing to the count.
  EXPECT_EQ(collector.bytes(), taken);
}

// Three pages as the document events hand the pieces over: each page's
// before the core starts it, the set-up's with the first; a piece of the
// second page in two blocks. Read back, each piece stands at its point on
// its page, in the order of the pages.
TEST(PostScriptCoreDriverTest, EachPieceStandsAtItsPointOnItsPage) {
  PostScriptCoreDriver driver{PostScriptPaper{}};
  ASSERT_TRUE(driver.StartDoc(u"report"));
  // Ten bytes more than one block holds, so SendPiece splits it into blocks of 65535 and 10 bytes.
  const std::string big(kWatermarkBlockText + 10, 'q');
  for (uint16_t page = 0; page < 3; ++page) {
    // The pieces go in before StartPage, so this also checks that StartPage keeps those already
    // waiting.
    SendPiece(driver, 102, page, "% back " + std::to_string(page));
    // Sent between the two page pieces to show that the set-up piece goes to its own collector and
    // does not disturb their order.
    if (page == 0) SendPiece(driver, 17, 0, "/DrawWatermark {} def");
    SendPiece(driver, 105, page, page == 1 ? big : "% front " + std::to_string(page));
    ASSERT_TRUE(driver.StartPage());
    ASSERT_TRUE(driver.AddMarks("0 0 10 10 0.5 KPRect"));
    ASSERT_TRUE(driver.EndPage());
  }
  ASSERT_TRUE(driver.EndDoc(false));
  EXPECT_TRUE(driver.refusals().empty());

  ReadPostScriptJob read;
  ASSERT_EQ(Read(driver.job(), read), "");
  EXPECT_EQ(read.title, "report");
  EXPECT_EQ(read.boundingBox[2], 596);  // A4: 595.3 x 841.9 points
  EXPECT_EQ(read.boundingBox[3], 842);
  ASSERT_EQ(read.setUp.size(), 1u);
  EXPECT_EQ(read.setUp[0].foundAt, 17);
  EXPECT_EQ(read.setUp[0].text, "/DrawWatermark {} def");
  ASSERT_EQ(read.pages.size(), 3u);
  for (int page = 0; page < 3; ++page) {
    SCOPED_TRACE(page);
    const ReadPage& p = read.pages[static_cast<size_t>(page)];
    // Pages in the job count from 1, while the page number carried by the blocks here counts from
    // 0.
    EXPECT_EQ(p.ordinal, page + 1);
    ASSERT_EQ(p.pieces.size(), 2u);
    EXPECT_EQ(p.pieces[0].point, 102);
    // The point is what the frame states; foundAt is where the reader met the piece. Both must
    // agree for a piece that was placed correctly.
    EXPECT_EQ(p.pieces[0].foundAt, 102);
    EXPECT_EQ(p.pieces[0].page, page);
    EXPECT_EQ(p.pieces[0].text, "% back " + std::to_string(page));
    EXPECT_EQ(p.pieces[1].point, 105);
    EXPECT_EQ(p.pieces[1].foundAt, 105);
    // The long piece must come back whole, with its two blocks joined in one frame.
    EXPECT_EQ(p.pieces[1].text, page == 1 ? big : "% front " + std::to_string(page));
    EXPECT_NE(p.marks.find("KPRect"), std::string::npos);
  }
}

// A set-up piece after the set-up went out has no place; a block that does
// not read is refused and the job goes on.
TEST(PostScriptCoreDriverTest, ALateSetUpPieceAndABadBlockAreNotPlaced) {
  PostScriptCoreDriver driver{PostScriptPaper{}};
  ASSERT_TRUE(driver.StartDoc(u"late"));
  ASSERT_TRUE(driver.StartPage());
  // Ending the first page writes the set-up, so from here on a piece for point 17 is late.
  ASSERT_TRUE(driver.EndPage());
  // SendPiece expects the answer 1: a late piece counts as taken and is kept in late(), not in
  // refusals().
  SendPiece(driver, 17, 1, "% too late");
  // The data count of 5 is what makes this block unreadable; its point and page are the same as
  // the late piece's.
  std::vector<BYTE> bad = Block(0, 17, 1, "", 5);
  EXPECT_EQ(driver.Escape(kEscPostScriptWatermark, static_cast<ULONG>(bad.size()), bad.data()), 0u);
  EXPECT_EQ(driver.Escape(0x5001, 0, nullptr), 0u);  // not the PostScript core's escape
  ASSERT_TRUE(driver.StartPage());
  ASSERT_TRUE(driver.EndPage());
  ASSERT_TRUE(driver.EndDoc(false));
  ASSERT_EQ(driver.late().size(), 1u);
  EXPECT_EQ(driver.late()[0].text, "% too late");
  // Just the bad block is listed. The unknown escape is answered 0 without an entry.
  ASSERT_EQ(driver.refusals().size(), 1u);
  ReadPostScriptJob read;
  ASSERT_EQ(Read(driver.job(), read), "");
  EXPECT_TRUE(read.setUp.empty());
  EXPECT_EQ(read.pages.size(), 2u);
  // Searches the raw job as well, so the late text cannot have slipped in at a place the reader
  // does not report.
  EXPECT_EQ(driver.job().find("too late"), std::string::npos);
}

// The page set-up maps device dots (y down) onto the imageable area's top
// left corner, turned in landscape; the page's extent follows.
TEST(PostScriptCoreDriverTest, ThePageSetUpStartsAtTheImageableAreasTopLeft) {
  // The default A4 area at 300 dots per inch: 203650 - 6350 = 197300 micrometres give 2330 dots,
  // and 290650 - 6350 = 284300 give 3357, both cut down. Landscape swaps the two and starts from
  // the lower edge, 6350 micrometres or 18 points.
  struct Case {
    bool landscape;
    const char* setUp;
    int32_t width, height;
  } cases[] = {
      {false, "18.0000 823.8898 translate 72 300 div dup neg scale", 2330, 3357},
      {true, "18.0000 18.0000 translate 90 rotate 72 300 div dup neg scale", 3357, 2330},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.landscape);
    PostScriptPaper paper;
    paper.resolution = 300;
    paper.landscape = c.landscape;
    PostScriptCoreDriver driver(paper);
    EXPECT_EQ(driver.PageWidthDots(), c.width);
    EXPECT_EQ(driver.PageHeightDots(), c.height);
    ASSERT_TRUE(driver.StartDoc(u"x"));
    ASSERT_TRUE(driver.StartPage());
    ASSERT_TRUE(driver.EndPage());
    ASSERT_TRUE(driver.EndDoc(false));
    // No pieces were sent, so the set-up line must stand directly between the save and
    // %%EndPageSetup.
    EXPECT_NE(driver.job().find(std::string("/KPPageSave save def\r\n") + c.setUp + "\r\n%%EndPageSetup"),
              std::string::npos)
        << driver.job();
  }
}

// Walks through the states in order: no document, a document without a page, then an open page.
TEST(PostScriptCoreDriverTest, CallsOutOfOrderAreRefused) {
  PostScriptCoreDriver driver{PostScriptPaper{}};
  EXPECT_FALSE(driver.StartPage());
  EXPECT_FALSE(driver.EndDoc(false));
  ASSERT_TRUE(driver.StartDoc(u"x"));
  // The refused second StartDoc must leave the first document open, as the StartPage below depends
  // on it.
  EXPECT_FALSE(driver.StartDoc(u"x"));
  EXPECT_FALSE(driver.EndPage());
  EXPECT_FALSE(driver.AddMarks("x"));
  ASSERT_TRUE(driver.StartPage());
  EXPECT_FALSE(driver.StartPage());
  // An aborted document gets no trailer.
  ASSERT_TRUE(driver.EndDoc(true));
  EXPECT_EQ(driver.job().find("%%Trailer"), std::string::npos);
  ReadPostScriptJob read;
  // What is left is the header and the prolog alone, which does not read as a job.
  EXPECT_NE(Read(driver.job(), read), "");
}

TEST(PostScriptStringTest, EscapesWhatAStringLiteralCannotHold) {
  EXPECT_EQ(PostScriptString("a(b)c\\d"), "(a\\(b\\)c\\\\d)");
  // The explicit length makes the string exactly three bytes. 0xE9 is 351 in octal.
  EXPECT_EQ(PostScriptString(std::string("\n\x01\xE9", 3)), "(\\012\\001\\351)");
}

// The reader refuses a job without the structure, saying where.
TEST(PostScriptJobReaderTest, RefusesAJobWithoutTheStructure) {
  PostScriptCoreDriver driver{PostScriptPaper{}};
  ASSERT_TRUE(driver.StartDoc(u"x"));
  // Gives the job one framed piece of 6 bytes, which the frame cases below alter.
  SendPiece(driver, 102, 0, "% back");
  ASSERT_TRUE(driver.StartPage());
  ASSERT_TRUE(driver.EndPage());
  ASSERT_TRUE(driver.EndDoc(false));
  const std::string good = driver.job();
  ReadPostScriptJob read;
  ASSERT_EQ(Read(good, read), "");
  // Changes the first match in a copy of the good job. If the text is not found, the test fails
  // and the copy comes back unchanged, so a case cannot pass unnoticed after the driver's wording
  // changes.
  const auto replaced = [&good](const std::string& from, const std::string& to) {
    std::string job = good;
    const size_t at = job.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) job.replace(at, from.size(), to);
    return job;
  };
  // "%%Pages: 1" first matches in the trailer, as the header says (atend). The "no end" case cuts
  // 7 bytes, which is "%%EOF" with its CR LF.
  struct Case {
    const char* name;
    std::string job;
    const char* error;
  } cases[] = {
      {"empty", "", "no %!PS-Adobe-3.0 line first"},
      {"no comments' end", "%!PS-Adobe-3.0\r\n%%Title: x\r\n", "the job ends before %%EndComments"},
      {"no set-up", replaced("%%BeginSetup", "%%BeginStuff"), "no %%BeginSetup here"},
      {"piece too long", replaced("%KPInject: 102 0 6", "%KPInject: 102 0 6000"), "runs past the job"},
      {"piece without its end", replaced("%KPInjectEnd", "%KPEnd"), "without its %KPInjectEnd line"},
      {"bad frame", replaced("%KPInject: 102 0 6", "%KPInject: 102 x 6"), "without its point, page and byte count"},
      {"page out of order", replaced("%%Page: 1 1", "%%Page: 2 2"), "page 1 is not the next %%Page:"},
      {"no showpage", replaced("showpage", "shopage"), "%%PageTrailer before showpage"},
      {"pages miscounted", replaced("%%Pages: 1", "%%Pages: 2"), "is not the 1 pages"},
      {"after the end", good + "x", "more after %%EOF"},
      {"no end", good.substr(0, good.size() - 7), "the job ends before %%EOF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(Read(c.job, read).find(c.error), std::string::npos) << Read(c.job, read);
  }
  // A piece amid the page's marks is read, found at no point.
  ASSERT_EQ(Read(replaced("%%EndPageSetup\r\n", "%%EndPageSetup\r\n%KPInject: 105 0 1\r\nx\r\n%KPInjectEnd\r\nmark\r\n"),
                 read),
            "");
  ASSERT_EQ(read.pages.size(), 1u);
  // The first piece is the one sent for point 102; the second is the one inserted after the page
  // set-up.
  ASSERT_EQ(read.pages[0].pieces.size(), 2u);
  // The "mark" line separates the inserted piece from showpage, so it is not found at 105 although
  // its frame says so.
  EXPECT_EQ(read.pages[0].pieces[1].foundAt, 0);
}

}  // namespace
}  // namespace kphost

namespace kphost {
namespace {

CoreTables SampleTables() {
  CoreTables tables;
  std::string error;
  // An EXPECT, because an ASSERT cannot be used in a function that returns a value. If loading
  // fails, the test goes on with whatever the tables hold.
  EXPECT_TRUE(LoadCoreTables(compat::testing::SourceDir() / "data/sample/KPSAMPLE_PSCRIPT.features", tables, error))
      << error;
  return tables;
}

// The sheet of a DEVMODE of the sample's PostScript core: its paper's size
// and imageable area, its resolution and orientation; a DEVMODE of another
// core is refused.
TEST(PostScriptDeviceTest, TheSheetIsTheDevmodesPaper) {
  const CoreTables tables = SampleTables();
  StandInCoreHelperPS helper(tables);
  std::vector<BYTE> devmode = helper.MakeDevmode();
  PostScriptPaper paper;
  std::string error;
  ASSERT_TRUE(PostScriptPaperOf(devmode, tables, paper, error)) << error;
  EXPECT_EQ(paper.name, "A4");
  // The order is width, height, then left, top, right, bottom; the top is larger than the bottom
  // because y is measured from the lower edge.
  EXPECT_EQ(std::vector<int32_t>({paper.width, paper.height, paper.left, paper.top, paper.right, paper.bottom}),
            std::vector<int32_t>({210000, 297000, 6350, 290650, 203650, 6350}));
  EXPECT_EQ(paper.resolution, 600);
  EXPECT_FALSE(paper.landscape);
  // Changes paper, orientation and resolution in one call, so that each value read back below
  // differs from the first reading.
  PRINT_FEATURE_OPTION pairs[] = {{"PageSize", "Letter"}, {"%Orientation", "Landscape"}, {"Resolution", "300dpi"}};
  DWORD written = 0;
  ASSERT_EQ(helper.SetOptions(reinterpret_cast<DEVMODEW*>(devmode.data()), static_cast<DWORD>(devmode.size()), FALSE,
                              pairs, 3, &written, nullptr),
            S_OK);
  ASSERT_TRUE(PostScriptPaperOf(devmode, tables, paper, error)) << error;
  EXPECT_EQ(paper.name, "Letter");
  EXPECT_EQ(paper.height, 279400);
  EXPECT_EQ(paper.resolution, 300);
  EXPECT_TRUE(paper.landscape);
  StandInCoreHelperUni other(tables);
  EXPECT_FALSE(PostScriptPaperOf(other.MakeDevmode(), tables, paper, error));
  // An empty DEVMODE is turned away by its size, before anything is read from it.
  EXPECT_FALSE(PostScriptPaperOf({}, tables, paper, error));
}

// Under the core the DC's DEVMODE answers the plug-in's query for it, in
// two steps (its size, then the image); other selectors are not answered.
TEST(PostScriptDeviceTest, AnswersTheQueryForTheDcsDevmode) {
  // The device hands the bytes back without interpreting them, so any recognisable fill will do.
  const std::vector<BYTE> devmode(300, 7);
  // The printer handle can be null because the test never ends a document, which is where the
  // device writes to it.
  PostScriptDevice device(nullptr, PostScriptPaper{}, devmode);
  int32_t query[2] = {4, 0};
  // Without an output buffer the answer is the size to allocate.
  EXPECT_EQ(device.Escape(0x4B51446D, sizeof query, query, 0, nullptr), 300u);
  std::vector<BYTE> image(300, 0);
  EXPECT_EQ(device.Escape(0x4B51446D, sizeof query, query, static_cast<ULONG>(image.size()), image.data()), 300u);
  EXPECT_EQ(image, devmode);
  // The buffer is large enough, so the selector alone causes the 0.
  query[0] = 3;
  EXPECT_EQ(device.Escape(0x4B51446D, sizeof query, query, static_cast<ULONG>(image.size()), image.data()), 0u);
  // The query must be exactly 8 bytes, although its first 4 hold the selector.
  EXPECT_EQ(device.Escape(0x4B51446D, 4, query, 0, nullptr), 0u);
  // Built without a DEVMODE, the device has nothing to answer even for the right selector.
  PostScriptDevice none(nullptr, PostScriptPaper{});
  query[0] = 4;
  EXPECT_EQ(none.Escape(0x4B51446D, sizeof query, query, 0, nullptr), 0u);
}

}  // namespace
}  // namespace kphost
