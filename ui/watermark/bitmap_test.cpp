// Bitmaps: .bmp files read and checked, converted to 24-bit rows, and
// lightened, greyed and reduced.
#include "ui/watermark/bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compat/testing/test_system.h"
#include "ui/testing/bmp_file_helpers.h"
#include "ui/testing/mini_gdi_fixture.h"

namespace sheetui::testing {
namespace {

using Kppf::CBitmap;
using Kppf::CGraphics;
using Kppf::CPaintDC;

// A COLORREF keeps red in its lowest byte, while the colour tables below are written as 0xRRGGBB
// with blue lowest: red is 0x0000FF here and 0xFF0000 there.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Load converts on the device context of the thread's CGraphics, so the fixture keeps one alive
// around the test body. Tests write a file with Put, load it and compare its rows through
// Pixels24.
class BitmapTest : public MiniGdiTest {
 protected:
  void SetUp() override {
    MakeCanvas();
    paint_ = std::make_unique<CPaintDC>(dc_, &model_);
    graphics_ = std::make_unique<CGraphics>(*paint_);
  }
  void TearDown() override {
    // The graphics object was built on *paint_, so it goes first; the other order would leave it
    // with a destroyed context.
    graphics_.reset();
    paint_.reset();
  }

  // `bytes` as the file C:\pictures\<name>; its Windows path.
  std::u16string Put(const std::string& bytes, const std::u16string& name = u"picture.bmp") {
    // With the default name a later Put replaces the earlier file. A CBitmap holds only the path
    // until it is read, so load one before putting the next.
    const std::u16string path = u"C:\\pictures\\" + name;
    compat::testing::WriteHostFile(sys_.Host(path), bytes);
    return path;
  }

  // The 24-bit rows of a loaded bitmap, pixel by pixel, the top row first.
  static std::vector<COLORREF> Pixels24(const CBitmap& bitmap) {
    const Kppf::XDriverImage image = bitmap.GetImage();
    std::vector<COLORREF> out;
    // A bitmap without rows gives an empty list, so a comparison fails instead of reading through
    // null.
    if (image.header == nullptr) return out;
    const int w = image.header->biWidth, h = image.header->biHeight;
    // Rounds the row up to 4 bytes: 3 pixels take 9 bytes and give 12, 1 pixel takes 3 and gives
    // 4.
    const size_t stride = (3 * static_cast<size_t>(w) + 3) / 4 * 4;
    // The last stored row is the top of the picture, so counting down gives the order in which the
    // tests list their colours.
    for (int y = h - 1; y >= 0; --y)
      for (int x = 0; x < w; ++x) {
        const BYTE* p = image.bits + y * stride + 3 * x;
        out.push_back(RGB(p[2], p[1], p[0]));
      }
    return out;
  }

  std::unique_ptr<CPaintDC> paint_;
  std::unique_ptr<CGraphics> graphics_;
};

TEST_F(BitmapTest, A24BitFileLoadsAsBottomUpRows) {
  CBitmap bitmap(Put(Bmp24(3, 2, {kRed, kGreen, kBlue, kBlack, kRed, kGreen})));
  ASSERT_TRUE(bitmap.Load());
  ASSERT_TRUE(bitmap.IsLoaded());
  EXPECT_EQ(bitmap.GetWidth(), 3);
  EXPECT_EQ(bitmap.GetHeight(), 2);
  const Kppf::XDriverImage image = bitmap.GetImage();
  ASSERT_NE(image.header, nullptr);
  EXPECT_EQ(image.header->biSize, 40u);
  EXPECT_EQ(image.header->biBitCount, 24);
  EXPECT_EQ(image.header->biHeight, 2);
  EXPECT_EQ(image.header->biSizeImage, 24u);
  // 44 is the 40-byte header plus the one colour slot: header and rows must lie in one block, with
  // no gap between them.
  EXPECT_EQ(image.bits, reinterpret_cast<const BYTE*>(image.header) + 44);
  // The bottom row first, blue-green-red, padded to 12 bytes.
  const BYTE bottom[12] = {0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(image.bits, bottom, 12), 0);
  EXPECT_EQ(Pixels24(bitmap), (std::vector<COLORREF>{kRed, kGreen, kBlue, kBlack, kRed, kGreen}));
}

// The stored height must come out positive and the pixels in the order given. Rows taken as
// bottom-up would put kBlue and kBlack on top.
TEST_F(BitmapTest, ATopDownFileIsReadAsSuch) {
  CBitmap bitmap(Put(Bmp24(2, 2, {kRed, kGreen, kBlue, kBlack}, true)));
  ASSERT_TRUE(bitmap.Load());
  EXPECT_EQ(bitmap.GetHeight(), 2);
  EXPECT_EQ(bitmap.GetImage().header->biHeight, 2);
  EXPECT_EQ(Pixels24(bitmap), (std::vector<COLORREF>{kRed, kGreen, kBlue, kBlack}));
}

TEST_F(BitmapTest, HeadersGiveTheColourTableAndTheResolution) {
  struct Case {
    const char* what;
    BmpFields fields;
    uint16_t colors;
    int32_t ppmX, ppmY;
  };
  BmpFields onebit;
  onebit.bitCount = 1;
  onebit.width = 8;
  onebit.table = {0x000000, 0xFFFFFF};
  // Eight pixels of 1 bit fill one byte, and padding makes the row 4 bytes.
  onebit.rows = std::string(4, '\x55');
  BmpFields v5 = onebit;
  v5.headerSize = 124;
  v5.bitCount = 8;
  v5.colorsUsed = 3;
  v5.table = {0xFF0000, 0x00FF00, 0x0000FF};  // red, green, blue
  v5.width = 4;
  // The length is passed because the first index is 0: without it the string would end there and
  // be empty.
  v5.rows = std::string("\x00\x01\x02\x01", 4);
  BmpFields zeroPpm;
  zeroPpm.ppmX = 0;
  zeroPpm.ppmY = 0;
  zeroPpm.rows = std::string(4, '\0');
  // Copied only after v5 has its table and rows, so the two cases differ in header size alone.
  BmpFields v4 = v5;
  v4.headerSize = 108;
  const Case cases[] = {
      {"1 bit, colours used 0", onebit, 2, 2835, 2835},
      {"V5 header, 3 colours", v5, 3, 2835, 2835},
      {"V4 header, 3 colours", v4, 3, 2835, 2835},
      {"0 pixels per metre", zeroPpm, 0, 3780, 3780},
  };
  for (const Case& c : cases) {
    CBitmap bitmap(Put(BmpBytes(c.fields)));
    ASSERT_TRUE(bitmap.ReadHeaders()) << c.what;
    EXPECT_EQ(bitmap.GetColorCount(), c.colors) << c.what;
    EXPECT_EQ(bitmap.GetResolutionX(), c.ppmX) << c.what;
    EXPECT_EQ(bitmap.GetResolutionY(), c.ppmY) << c.what;
    // Must stop the test on a mismatch, since the loop below indexes the bitmap's table by the
    // expected size.
    ASSERT_EQ(bitmap.GetColors().size(), c.fields.table.size()) << c.what;
    for (size_t i = 0; i < c.fields.table.size(); ++i) {
      uint32_t entry;
      // An RGBQUAD lies in memory as blue, green, red, reserved, so read as a little-endian number
      // it is 0x00RRGGBB, the form of the expected table.
      std::memcpy(&entry, &bitmap.GetColors()[i], 4);
      EXPECT_EQ(entry, c.fields.table[i]) << c.what;
    }
    // Load reads the headers again on the same object, so a second ReadHeaders over filled fields
    // must work too.
    EXPECT_TRUE(bitmap.Load()) << c.what;
    EXPECT_TRUE(bitmap.IsLoaded()) << c.what;
  }
  // The V5 file's pixels come through its table, read after the whole
  // 124-byte header.
  CBitmap bitmap(Put(BmpBytes(v5)));
  ASSERT_TRUE(bitmap.Load());
  // The indices 0, 1, 2, 1 select red, green, blue, green. A table read from just after the first
  // 40 header bytes would give other colours.
  EXPECT_EQ(Pixels24(bitmap), (std::vector<COLORREF>{kRed, kGreen, kBlue, kGreen}));
}

// Files the reader refuses before anything is made of them, among them
// files whose sizes overflow 32-bit arithmetic.
TEST_F(BitmapTest, CraftedFilesAreRefused) {
  // At 24 bits a row of 2 pixels is 6 bytes padded to 8, so two rows need exactly the 16 bytes
  // given.
  auto base = [] {
    BmpFields f;
    f.width = 2;
    f.height = 2;
    f.rows = std::string(16, '\0');
    return f;
  };
  struct Case {
    const char* what;
    BmpFields fields;
  };
  std::vector<Case> cases;
  // Changes one fresh copy of the base, so a refusal comes from that change alone; the unchanged
  // base is loaded at the end as the counterpart.
  auto add = [&](const char* what, auto change) {
    BmpFields f = base();
    change(f);
    cases.push_back({what, f});
  };
  // Stored low byte first this reads "BA", so only the second letter is wrong.
  add("not BM", [](BmpFields& f) { f.magic = 0x4142; });
  add("bit count 0", [](BmpFields& f) { f.bitCount = 0; });
  add("width 0", [](BmpFields& f) { f.width = 0; });
  add("negative width", [](BmpFields& f) { f.width = -2; });
  add("height 0", [](BmpFields& f) { f.height = 0; });
  // The one negative height whose size does not fit in 32 bits: negating it as an int32_t
  // overflows.
  add("height -2^31", [](BmpFields& f) { f.height = INT32_MIN; });
  // 65536 x 65536 pixels is 0 in 32 bits.
  add("2^32 pixels", [](BmpFields& f) { f.width = 65536; f.height = 65536; });
  // One pixel past the limit, in a single row.
  add("2^26 + 1 pixels", [](BmpFields& f) { f.width = (1 << 26) + 1; f.height = 1; });
  // A stride of 2^31 bytes times 2 rows wraps to 0 in 32 bits.
  add("rows past the file (32-bit wrap)", [](BmpFields& f) { f.bitCount = 1024; f.width = 1 << 24; f.height = -2; });
  // One byte short of the 16 needed.
  add("rows past the file", [](BmpFields& f) { f.rows.resize(15); });
  // In 32 bits 0xFFFFFFF0 + 16 wraps to 0, which would look like rows that end inside the file.
  add("rows after an offset past the file", [](BmpFields& f) { f.offBits = 0xFFFFFFF0; });
  // The 8 bytes are enough for two 4-byte rows, so it is the table, 200 * 4 = 800 bytes, that does
  // not fit.
  add("table past the file", [](BmpFields& f) { f.bitCount = 8; f.colorsUsed = 200; f.rows = std::string(8, '\0'); });
  // Times 4 bytes this is 2^34 - 4, which 32-bit arithmetic would cut to 2^32 - 4.
  add("colours used 2^32 - 1", [](BmpFields& f) { f.bitCount = 8; f.colorsUsed = 0xFFFFFFFF; });
  // The full table of 256 entries is present, which leaves the claimed image size as the reason to
  // refuse.
  add("compressed image past the file", [](BmpFields& f) { f.bitCount = 8; f.compression = 1; f.sizeImage = 0x7FFFFFFF; f.table.assign(256, 0); });
  add("file header only", [](BmpFields& f) { f.headerSize = 40; f.rows.clear(); });
  for (Case& c : cases) {
    std::string bytes = BmpBytes(c.fields);
    // Cuts the file one byte before the end of the 40-byte header. The case is found by its text,
    // so the two strings must stay equal.
    if (std::string(c.what) == "file header only") bytes.resize(14 + 39);
    CBitmap bitmap(Put(bytes));
    EXPECT_FALSE(bitmap.ReadHeaders()) << c.what;
    EXPECT_FALSE(bitmap.Load()) << c.what;
    EXPECT_FALSE(bitmap.IsLoaded()) << c.what;
    EXPECT_EQ(bitmap.GetImage().bits, nullptr) << c.what;
  }
  CBitmap missing(u"C:\\pictures\\none.bmp");
  EXPECT_FALSE(missing.Load());
  // The sound file of the same shape loads.
  CBitmap sound(Put(BmpBytes(base())));
  EXPECT_TRUE(sound.Load());
  EXPECT_TRUE(sound.IsLoaded());
}

TEST_F(BitmapTest, ScaleReducesByNearestNeighbour) {
  struct Case {
    double factor;
    int width, height;
  };
  // By 0.5, int(1.5 + 0.5) is 2; by 0.01, int(0.03 + 0.5) is 0 and the minimum of 1 applies. The
  // factors 1.5, 0 and -1 count as 1.
  const Case cases[] = {{0.5, 2, 2}, {1.5, 3, 3}, {0, 3, 3}, {-1, 3, 3}, {1, 3, 3}, {0.01, 1, 1}};
  std::vector<COLORREF> nine;
  // Nine different colours, so a pixel taken from the wrong place shows.
  for (int i = 0; i < 9; ++i) nine.push_back(RGB(i * 20, 255 - i * 20, i));
  for (const Case& c : cases) {
    CBitmap bitmap(Put(Bmp24(3, 3, nine)));
    ASSERT_TRUE(bitmap.Load());
    ASSERT_TRUE(bitmap.Scale(c.factor));
    EXPECT_EQ(bitmap.GetWidth(), c.width) << c.factor;
    EXPECT_EQ(bitmap.GetHeight(), c.height) << c.factor;
    const Kppf::XDriverImage image = bitmap.GetImage();
    ASSERT_NE(image.header, nullptr);
    EXPECT_EQ(image.header->biWidth, c.width);
    EXPECT_EQ(image.header->biHeight, c.height);
    EXPECT_EQ(image.header->biSizeImage, static_cast<DWORD>((3 * c.width + 3) / 4 * 4 * c.height));
    if (c.width == 3) {
      EXPECT_EQ(Pixels24(bitmap), nine) << c.factor;
    }
  }
  // By 0.5, output pixel (j, i) is source pixel (int(2j + 0.5), int(2i +
  // 0.5)) counted in the rows' order, the bottom row first: (0, 0), (2, 0),
  // (0, 2), (2, 2) of the stored rows.
  CBitmap bitmap(Put(Bmp24(3, 3, nine)));
  ASSERT_TRUE(bitmap.Load());
  ASSERT_TRUE(bitmap.Scale(0.5));
  // Stored row 0 is nine[6] to nine[8] and stored row 2 is nine[0] to nine[2], so read from the
  // top the result is 0, 2, 6, 8.
  EXPECT_EQ(Pixels24(bitmap), (std::vector<COLORREF>{nine[0], nine[2], nine[6], nine[8]}));
}

TEST_F(BitmapTest, DensityLightensTowardsWhite) {
  struct Case {
    uint16_t density;
    BYTE from, to;
  };
  // At 50, 0 becomes 255 * 50 / 100 = 127 and 100 becomes 100 + 155 * 50 / 100 = 177, both
  // truncated. At 250, 0 would become -382 and is kept at 0.
  const Case cases[] = {{100, 0, 0}, {100, 77, 77}, {0, 0, 255}, {0, 77, 255}, {50, 0, 127}, {50, 100, 177}, {250, 0, 0}};
  for (const Case& c : cases) {
    CBitmap bitmap(Put(Bmp24(1, 1, {RGB(c.from, c.from, c.from)})));
    ASSERT_TRUE(bitmap.Load());
    ASSERT_TRUE(bitmap.ApplyDensity(c.density));
    EXPECT_EQ(Pixels24(bitmap), std::vector<COLORREF>{RGB(c.to, c.to, c.to)}) << c.density << " " << int(c.from);
  }
}

TEST_F(BitmapTest, GreyWeightsTheFirstByteOfEachPixel) {
  // Memory order blue, green, red: blue 0.3, green 0.6, red 0.1.
  CBitmap bitmap(Put(Bmp24(4, 1, {RGB(0, 0, 100), RGB(0, 100, 0), RGB(100, 0, 0), RGB(255, 255, 255)})));
  ASSERT_TRUE(bitmap.Load());
  ASSERT_TRUE(bitmap.ToGrey());
  // With the weights of blue and red exchanged, the first and third pixels would swap 30 and 10.
  // White stays 255 because the weights add up to 1.
  EXPECT_EQ(Pixels24(bitmap), (std::vector<COLORREF>{RGB(30, 30, 30), RGB(60, 60, 60), RGB(10, 10, 10),
                                                     RGB(255, 255, 255)}));
}

TEST_F(BitmapTest, ABitmapWithoutRowsIsLeftAlone) {
  // Load is not called, so there is no block to work on and the three operations must report
  // false.
  CBitmap bitmap(u"C:\\pictures\\none.bmp");
  EXPECT_FALSE(bitmap.ApplyDensity(50));
  EXPECT_FALSE(bitmap.ToGrey());
  EXPECT_FALSE(bitmap.Scale(0.5));
}

}  // namespace
}  // namespace sheetui::testing
