// kphost print under the Unidrv core with a watermark and header/footer
// items set: the user-interface plug-in draws them on the printer DC at the
// end of each page, and kphost show finds them in the PCL XL job after the
// page's own drawing, as the render plug-in wrote them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "compat/testing/source_tree.h"
#include "host/print.h"
#include "host/show.h"

namespace kphost {
namespace {

class JobTimeDrawingTest : public ::testing::Test {
 protected:
  JobTimeDrawingTest() {
    static int serial = 0;
    folder_ = std::filesystem::temp_directory_path() /
              ("kp-jobtime-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  ~JobTimeDrawingTest() override { std::filesystem::remove_all(folder_); }

  // Prints `pages` pages with `settings` and answers what kphost show lists
  // of the job, one entry per page (from its BeginPage to its EndPage).
  // `user` gets the job's user as --show lists the job information.
  std::vector<std::vector<std::string>> PrintAndShow(const std::vector<std::string>& settings, const std::string& run,
                                                     int pages, std::string* user = nullptr) {
    PrintOptions options;
    options.root = folder_ / ("root-" + run);
    options.data = compat::testing::SourceDir() / "data";
    options.plugin = KP_RENDERHOOK_PATH;
    options.uiPlugin = KP_SHEETUI_PATH;
    options.settings = settings;
    options.pages = pages;
    options.out = folder_ / (run + ".pxl");
    options.show = true;
    std::ostringstream out, err;
    EXPECT_EQ(RunPrint(options, out, err), 0) << out.str() << err.str();
    EXPECT_EQ(err.str(), "");
    if (user) {
      const std::string printed = out.str(), key = "      user: \"";
      const size_t at = printed.find(key);
      if (at != std::string::npos) *user = printed.substr(at + key.size(), printed.find('"', at + key.size()) - at - key.size());
    }
    std::ostringstream shown, showErr;
    EXPECT_EQ(RunShow(options.out, shown, showErr), 0) << showErr.str();
    std::vector<std::vector<std::string>> result;
    std::istringstream lines(shown.str());
    std::string line;
    bool inPage = false;
    while (std::getline(lines, line)) {
      if (line.find(" BeginPage ") != std::string::npos) {
        result.emplace_back();
        inPage = true;
      } else if (line.size() > 9 && line.compare(9, 7, "EndPage") == 0) {
        inPage = false;
      } else if (inPage) {
        // Without the offset, so that lines compare by what they say.
        result.back().push_back(line.size() > 9 ? line.substr(9) : line);
      }
    }
    return result;
  }

  std::filesystem::path folder_;
};

// The index of the first line at or after `from` that starts with `start`,
// or lines.size().
size_t Find(const std::vector<std::string>& lines, const std::string& start, size_t from = 0) {
  for (size_t i = from; i < lines.size(); ++i)
    if (lines[i].rfind(start, 0) == 0) return i;
  return lines.size();
}

// The lines at or after `from` that start with `start`.
size_t Count(const std::vector<std::string>& lines, const std::string& start, size_t from = 0) {
  size_t n = 0;
  for (size_t i = from; i < lines.size(); ++i) n += lines[i].rfind(start, 0) == 0;
  return n;
}

std::string TextLine(const std::string& text) { return "Text TextData=uint16_array:\"" + text + "\""; }

// The page's own drawing ends with its logo, the second image.
size_t EndOfSamplePage(const std::vector<std::string>& page) {
  const size_t logo = Find(page, "BeginImage ColorMapping=ubyte:1(eIndexedPixel) ColorDepth=ubyte:0(e1Bit)");
  return Find(page, "EndImage", logo);
}

// A text watermark and two header/footer items on each page, after the
// page's own drawing: the watermark's text in its colour lightened by its
// density, then the user's name and the page's number in black.
TEST_F(JobTimeDrawingTest, TheWatermarkAndHeaderFooterFollowEachPage) {
  std::string user;
  const auto pages = PrintAndShow({"wmName=Draft", "HFUserNameToPrint=On", "HFPageNumberToPrint=On"}, "draft", 2,
                                  &user);
  ASSERT_FALSE(user.empty());
  ASSERT_EQ(pages.size(), 2u);
  for (size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const std::vector<std::string>& page = pages[p];
    const size_t own = EndOfSamplePage(page);
    ASSERT_LT(own, page.size());
    const size_t mark = Find(page, TextLine("DRAFT"), own);
    ASSERT_LT(mark, page.size());
    // Grey 128 at density 50, turned by the watermark's 45 degrees.
    const size_t grey = Find(page, "SetBrushSource RGBColor=ubyte_array:[191 191 191]", own);
    EXPECT_LT(grey, mark);
    EXPECT_LT(Find(page, "SetCharAngle CharAngle=uint16:45", own), mark);
    const size_t name = Find(page, TextLine(user), mark);
    EXPECT_LT(name, page.size());
    EXPECT_LT(Find(page, "SetBrushSource RGBColor=ubyte_array:[0 0 0]", mark), name);
    EXPECT_LT(Find(page, TextLine("Page " + std::to_string(p + 1)), mark), page.size());
    EXPECT_EQ(Count(page, TextLine("DRAFT")), 1u);
  }

  // Without them the page carries its own drawing only.
  const auto plain = PrintAndShow({}, "plain", 1);
  ASSERT_EQ(plain.size(), 1u);
  const size_t own = EndOfSamplePage(plain[0]);
  ASSERT_LT(own, plain[0].size());
  EXPECT_EQ(own + 1, Find(plain[0], "Comment", own));
  EXPECT_EQ(Find(plain[0], TextLine("Page 1")), plain[0].size());
}

// A tiled watermark with a circle: one text and one ellipse per tile, each
// tile after the page origin the render plug-in moved by the tile's offset,
// every tile drawn at the first one's place.
TEST_F(JobTimeDrawingTest, ATiledWatermarkIsOneDrawingPerTile) {
  const auto pages = PrintAndShow({"wmName=Confidential"}, "tiled", 1);
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<std::string>& page = pages[0];
  const size_t own = EndOfSamplePage(page);
  const std::string text = TextLine("CONFIDENTIAL");
  ASSERT_LT(own, page.size());
  const size_t tiles = Count(page, text, own);
  EXPECT_GE(tiles, 4u);
  EXPECT_EQ(Count(page, "Ellipse BoundingBox=", own), tiles) << "the page's own ellipse comes before";
  std::set<std::string> origins;
  long firstX = -1, firstY = -1;
  for (size_t at = Find(page, text, own), tile = 0; at < page.size(); at = Find(page, text, at + 1), ++tile) {
    SCOPED_TRACE("tile " + std::to_string(tile));
    const size_t ellipse = Find(page, "Ellipse BoundingBox=", at);
    EXPECT_LT(ellipse, Find(page, text, at + 1));
    size_t cursor = at;
    while (cursor > own && page[cursor].rfind("SetCursor Point=sint16_xy:", 0) != 0) --cursor;
    ASSERT_GT(cursor, own);
    long x = -1, y = -1;
    ASSERT_EQ(std::sscanf(page[cursor].c_str(), "SetCursor Point=sint16_xy:%ld,%ld", &x, &y), 2) << page[cursor];
    if (tile == 0) {
      firstX = x, firstY = y;
      continue;
    }
    // Each tile at the first one's place (its offset cut to whole pixels).
    EXPECT_LE(std::labs(x - firstX), 1) << page[cursor];
    EXPECT_LE(std::labs(y - firstY), 1) << page[cursor];
    // The tile's offset comes before its drawing.
    size_t origin = at;
    while (origin > own && page[origin].rfind("SetPageOrigin ", 0) != 0) --origin;
    ASSERT_GT(origin, own);
    EXPECT_TRUE(origins.insert(page[origin]).second) << page[origin];
  }
  EXPECT_EQ(origins.size(), tiles - 1);
}

// A bitmap watermark: its file's pixels as an image after the page's own.
TEST_F(JobTimeDrawingTest, ABitmapWatermarkIsAnImage) {
  // An 8 x 4 24-bit bitmap at 96 dots per inch (3780 per metre), red.
  std::string bmp = "BM";
  const auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  const auto u16 = [&](uint16_t v) {
    bmp += static_cast<char>(v & 0xFF);
    bmp += static_cast<char>(v >> 8);
  };
  const uint32_t rows = 4 * 24;  // 8 pixels of 3 bytes: no padding
  u32(54 + rows), u32(0), u32(54), u32(40), u32(8), u32(4), u16(1), u16(24), u32(0), u32(rows), u32(3780), u32(3780),
      u32(0), u32(0);
  for (int i = 0; i < 32; ++i) bmp += std::string("\0\0\xFF", 3);
  const std::filesystem::path root = folder_ / "root-bitmap";
  std::filesystem::create_directories(root / "C" / "pictures");
  std::ofstream(root / "C" / "pictures" / "mark.bmp", std::ios::binary) << bmp;

  const auto pages = PrintAndShow({"wmName=Draft", "wmType=Bitmap", "wmBitmap=C:\\pictures\\mark.bmp"}, "bitmap", 1);
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<std::string>& page = pages[0];
  const size_t own = EndOfSamplePage(page);
  const size_t image = Find(page, "BeginImage ", own + 1);
  ASSERT_LT(image, page.size());
  EXPECT_NE(page[image].find("SourceWidth=uint16:8 SourceHeight=uint16:4"), std::string::npos) << page[image];
  EXPECT_EQ(Find(page, TextLine("DRAFT")), page.size()) << "the bitmap takes the text's place";
}

}  // namespace
}  // namespace kphost
