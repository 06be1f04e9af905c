// The bitmap file of a bitmap watermark: the layouts the loader takes
// (checked against ImageMagick's reading of the same fixtures), the density
// and grey it applies, and the files it refuses.
#include "ui/docevents/watermark_bitmap_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "compat/testing/source_tree.h"
#include "ui/testing/bmp_file_helpers.h"
#include "ui/testing/job_time_drawing_fixture.h"

namespace {

using sheetui::LoadBmpFile;
using sheetui::testing::BmpBytes;
using sheetui::testing::BmpFields;
using sheetui::testing::JobTimeDrawingTest;

// Supplies the steps the tests share: Load calls the loader with a UTF-16 path, and Drawn turns
// the packed block it returns into plain RGB bytes that can be compared with a fixture or a
// literal. Drawn leaves the block allocated, so the test that loaded it still has to free it.
class WatermarkBitmapFileTest : public JobTimeDrawingTest {
 protected:
  // The loaded bitmap drawn 1:1 into a colour bitmap, as RGB bytes, the top
  // row first; empty when nothing was loaded.
  std::string Drawn(HGLOBAL block, BITMAPINFOHEADER* header = nullptr) {
    if (!block) return {};
    // The block is moveable, so its address holds only while it is locked; `info` and `bits` must
    // not be used after the GlobalUnlock below.
    const auto* memory = static_cast<const BYTE*>(GlobalLock(block));
    const auto* info = reinterpret_cast<const BITMAPINFO*>(memory);
    if (header) *header = info->bmiHeader;
    const int w = info->bmiHeader.biWidth;
    // A negative height only marks rows stored top first; the drawing size needs its magnitude, so
    // -2 gives 2 rows.
    const int h = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
    HDC screen = GetDC(nullptr);
    HDC memoryDc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(memoryDc, bitmap);
    // The rows follow the header and a table of 4-byte entries. This relies on biClrUsed holding
    // the real entry count, not 0 for "the maximum": with 2 colours the rows start at 40 + 8 = 48.
    const BYTE* bits = memory + info->bmiHeader.biSize + 4 * info->bmiHeader.biClrUsed;
    EXPECT_EQ(StretchDIBits(memoryDc, 0, 0, w, h, 0, 0, w, h, bits, info, DIB_RGB_COLORS, SRCCOPY), h);
    const compat::PixelSurface pixels = sys_->display().BitmapPixels(bitmap);
    // The bitmap is taken out of the DC before either is deleted, since GDI does not delete a
    // bitmap that is still selected.
    SelectObject(memoryDc, old);
    DeleteDC(memoryDc);
    DeleteObject(bitmap);
    GlobalUnlock(block);
    std::string rgb;
    for (COLORREF c : pixels.pixels) {
      // Red goes first to match the byte order of the .rgb fixtures; the rows of a bitmap file
      // itself store blue first.
      rgb += static_cast<char>(GetRValue(c));
      rgb += static_cast<char>(GetGValue(c));
      rgb += static_cast<char>(GetBValue(c));
    }
    return rgb;
  }

  std::string Fixture(const std::string& name) {
    return compat::testing::ReadFileBytes(compat::testing::SourceDir() / "ui/docevents/testdata/watermark_bmp" / name);
  }

  HGLOBAL Load(const std::u16string& path, bool mono, int density) {
    return LoadBmpFile(reinterpret_cast<LPCWSTR>(path.c_str()), mono, density);
  }
};

// What the loader makes of ImageMagick's pixels: density first, then grey
// for the 24-bit files; grey, then density for the colour tables. Both
// orders give the same for the pictures' colours only where the density
// keeps greys grey, which it does.
std::string Expected(const std::string& rgb, bool mono, int density, bool table) {
  // `table` picks the order because integer division makes the two differ. Red (255, 0, 0) at
  // density 35 as a table colour turns grey 84, then 84 + 171 x 65 / 100 = 195. As a 24-bit pixel
  // it first becomes (255, 165, 165), whose grey is 49890 / 256 = 194.
  std::string out = rgb;
  const auto dense = [density](unsigned char c) {
    return static_cast<char>(c + (255 - c) * (100 - density) / 100);
  };
  // Steps over whole pixels of three bytes; the bound keeps an incomplete pixel at the end from
  // being read.
  for (size_t i = 0; i + 2 < out.size(); i += 3) {
    unsigned char r = static_cast<unsigned char>(out[i]), g = static_cast<unsigned char>(out[i + 1]),
                  b = static_cast<unsigned char>(out[i + 2]);
    if (!table) {
      r = static_cast<unsigned char>(dense(r));
      g = static_cast<unsigned char>(dense(g));
      b = static_cast<unsigned char>(dense(b));
    }
    // The weights 85 + 85 + 86 add up to 256, so a colour that is already grey would come out
    // unchanged; skipping it alters no result.
    if (mono && !(r == g && g == b)) r = g = b = static_cast<unsigned char>(((b + r) * 85 + g * 86) / 256);
    if (table) {
      r = static_cast<unsigned char>(dense(r));
      g = static_cast<unsigned char>(dense(g));
      b = static_cast<unsigned char>(dense(b));
    }
    out[i] = static_cast<char>(r);
    out[i + 1] = static_cast<char>(g);
    out[i + 2] = static_cast<char>(b);
  }
  return out;
}

// Each fixture is a pair: a .bmp for the loader and an .rgb with the pixels expected from it.
// Every pair is loaded with four settings, among them density 100 without mono, which must give
// the reference pixels unaltered.
TEST_F(WatermarkBitmapFileTest, EveryLayoutGivesImageMagicksPixelsWithDensityAndGrey) {
  struct Case {
    const char* name;
    bool table;
    WORD bits;
  } cases[] = {{"mono1", true, 1},      {"palette4", true, 4},  {"palette8", true, 8},  {"core8", true, 8},
               {"rgb24_w1", false, 24}, {"rgb24_w2", false, 24}, {"rgb24_w3", false, 24}, {"rgb24_w4", false, 24}};
  for (const Case& c : cases) {
    const std::string file = Fixture(std::string(c.name) + ".bmp");
    const std::string rgb = Fixture(std::string(c.name) + ".rgb");
    // An empty fixture ends the test here, so a later mismatch concerns the loader and not the
    // test data.
    ASSERT_FALSE(file.empty() || rgb.empty()) << c.name;
    const std::u16string path = PutFile(file);
    for (const auto& [mono, density] : std::vector<std::pair<bool, int>>{{false, 100}, {false, 60}, {true, 100}, {true, 35}}) {
      HGLOBAL block = Load(path, mono, density);
      ASSERT_NE(block, nullptr) << c.name;
      BITMAPINFOHEADER header{};
      EXPECT_EQ(Drawn(block, &header), Expected(rgb, mono, density, c.table))
          << c.name << " mono " << mono << " density " << density;
      // Holds for every layout, including a file whose own header is the 12-byte one, because the
      // loader widens it.
      EXPECT_EQ(header.biSize, 40u) << c.name;
      EXPECT_EQ(header.biBitCount, c.bits) << c.name;
      EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB)) << c.name;
      // A colour table must be counted in the header even when the file left the field at 0;
      // 24-bit files must report none, or Drawn would look for the rows too far on.
      EXPECT_EQ(header.biClrUsed != 0, c.table) << c.name;
      // Rows are padded to whole 4-byte units. At 24 bits, 1 pixel takes (24 + 31) / 32 x 4 = 4
      // bytes, 2 take 8, and 3 and 4 both take 12, so these widths cover 1, 2, 3 and 0 bytes of
      // padding.
      const DWORD rowBytes = ((c.bits * static_cast<DWORD>(header.biWidth) + 31) / 32) * 4;
      EXPECT_GE(header.biSizeImage, rowBytes * 4u) << c.name;
      EXPECT_EQ(GlobalFree(block), nullptr);
    }
  }
}

TEST_F(WatermarkBitmapFileTest, TwentyFourBitRowsKeepTheirPaddingAndTopDownFilesStayTopDown) {
  // 3 pixels of 3 bytes: 3 bytes of padding, which the density leaves.
  BmpFields fields;
  fields.width = 3;
  fields.height = -2;  // the top row first
  // The explicit length 12 is needed because the data holds zero bytes, at which a plain literal
  // would end. Each row is three blue-green-red pixels followed by its three padding bytes.
  fields.rows = std::string("\x00\x00\xFF\x00\xFF\x00\xFF\x00\x00\x11\x22\x33", 12) +
                std::string("\x10\x20\x30\x40\x50\x60\x70\x80\x90\x44\x55\x66", 12);
  HGLOBAL block = Load(PutFile(BmpBytes(fields)), false, 50);
  ASSERT_NE(block, nullptr);
  const auto* memory = static_cast<const BYTE*>(GlobalLock(block));
  const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(memory);
  EXPECT_EQ(header->biHeight, -2);
  // Two rows of 9 pixel bytes and 3 padding bytes: 2 x 12 = 24.
  EXPECT_EQ(header->biSizeImage, 24u);
  // A 24-bit bitmap has no colour table, so its rows start right behind the 40-byte header.
  const BYTE* bits = memory + 40;
  // Pure red (blue 0, green 0, red 255) at 50: (127, 127, 255).
  EXPECT_EQ(bits[0], 127);
  EXPECT_EQ(bits[1], 127);
  EXPECT_EQ(bits[2], 255);
  EXPECT_EQ(bits[9], 0x11);  // padding untouched
  EXPECT_EQ(bits[11], 0x33);
  // The second row starts at byte 12, after the padding: 16 + 239 x 50 / 100 = 135. A reader that
  // ignored the padding would be out of step here.
  EXPECT_EQ(bits[12], 0x10 + (255 - 0x10) * 50 / 100);
  GlobalUnlock(block);
  // Drawn, the first row of the file is the top one.
  const std::string rgb = Drawn(block);
  // 3 x 2 pixels of 3 bytes each.
  ASSERT_EQ(rgb.size(), 18u);
  EXPECT_EQ(static_cast<unsigned char>(rgb[0]), 255);  // red, lightened
  EXPECT_EQ(static_cast<unsigned char>(rgb[1]), 127);
  GlobalFree(block);
}

TEST_F(WatermarkBitmapFileTest, TheColourCountIsTheBitCountsUnlessTheHeaderUsesFewer) {
  // 1 bit without a colour-used field: two entries, black and white here.
  BmpFields one;
  one.width = 2;
  one.height = 1;
  one.bitCount = 1;
  one.table = {0x000000, 0xFFFFFF};
  // The leftmost pixel is the highest bit: 0x40 is 01000000, so pixel 0 takes entry 0 and pixel 1
  // takes entry 1. Three zero bytes fill the row up to 4.
  one.rows = std::string("\x40\0\0\0", 4);  // black, then white: bits 0 and 1
  BITMAPINFOHEADER header{};
  HGLOBAL block = Load(PutFile(BmpBytes(one)), false, 100);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(Drawn(block, &header), std::string("\0\0\0\xFF\xFF\xFF", 6));
  EXPECT_EQ(header.biClrUsed, 2u);
  GlobalFree(block);
  // 8 bits using 2 colours: only 2 entries are read, and the rows follow.
  BmpFields eight;
  eight.width = 2;
  eight.height = 1;
  eight.bitCount = 8;
  eight.colorsUsed = 2;
  eight.table = {0x102030, 0xFF0000};
  eight.rows = std::string("\x01\x00\0\0", 4);
  block = Load(PutFile(BmpBytes(eight)), false, 100);
  ASSERT_NE(block, nullptr);
  // The indices 1, 0 pick the second entry and then the first. Reading 256 entries instead of 2
  // would put the start of the rows 1016 bytes too far on.
  EXPECT_EQ(Drawn(block, &header), std::string("\xFF\0\0\x10\x20\x30", 6));
  EXPECT_EQ(header.biClrUsed, 2u);
  GlobalFree(block);
}

// Starts from a file the loader accepts and changes one property at a time, so a refusal can be
// traced to that property.
TEST_F(WatermarkBitmapFileTest, MalformedFilesGiveNoBitmap) {
  const auto good = [] {
    BmpFields f;
    f.width = 2;
    f.height = 2;
    f.bitCount = 8;
    f.table = {0xFF0000, 0x00FF00};
    // Two pixels of 8 bits pad to 4 bytes, so two rows take the 8 bytes given below; the image
    // size of 7 among the cases is one byte too few.
    f.colorsUsed = 2;
    f.rows = std::string(8, '\x01');
    return f;
  };
  // The control: without it, a mistake in the base file would make every refusal below pass for
  // the wrong reason.
  HGLOBAL accepted = Load(PutFile(BmpBytes(good()), u"good.bmp"), false, 100);
  ASSERT_NE(accepted, nullptr);
  GlobalFree(accepted);
  // Several values sit where 32-bit arithmetic breaks down: 2^30 colours x 4 bytes wraps to 0, the
  // lowest height has no positive counterpart, and the huge width times 8 bits overflows. 257
  // colours is one more than 8 bits can index. The 16 and 32 bit cases drop the colour table, so
  // that it is not what gets them refused.
  struct Case {
    const char* what;
    std::function<void(BmpFields&)> change;
    size_t cut = 0;  // bytes cut from the end
  } cases[] = {
      {"16 bits per pixel", [](BmpFields& f) { f.bitCount = 16; f.table.clear(); f.colorsUsed = 0; }},
      {"32 bits per pixel", [](BmpFields& f) { f.bitCount = 32; f.table.clear(); f.colorsUsed = 0; }},
      {"colours used 2^30", [](BmpFields& f) { f.colorsUsed = 1u << 30; }},
      {"more colours than 8 bits have", [](BmpFields& f) { f.colorsUsed = 257; }},
      {"bits offset past the end", [](BmpFields& f) { f.offBits = 4000; }},
      {"image size below the rows", [](BmpFields& f) { f.sizeImage = 7; }},
      {"image size past the end", [](BmpFields& f) { f.sizeImage = 4096; }},
      {"a header of 20 bytes", [](BmpFields& f) { f.headerSize = 20; }},
      {"a header of 108 bytes", [](BmpFields& f) { f.headerSize = 108; }},
      {"not BM", [](BmpFields& f) { f.magic = 0x4142; }},
      {"width 0", [](BmpFields& f) { f.width = 0; }},
      {"height 0", [](BmpFields& f) { f.height = 0; }},
      {"lowest height", [](BmpFields& f) { f.height = INT32_MIN; }},
      {"rows cut short", [](BmpFields&) {}, 3},
      {"huge width", [](BmpFields& f) { f.width = 0x7FFFFFFF; }},
  };
  for (const Case& c : cases) {
    // A new copy for each case, so that no change carries over into the next.
    BmpFields f = good();
    c.change(f);
    std::string bytes = BmpBytes(f);
    bytes.resize(bytes.size() - c.cut);
    HGLOBAL block = Load(PutFile(bytes, u"bad.bmp"), true, 50);
    EXPECT_EQ(block, nullptr) << c.what;
    if (block) GlobalFree(block);
  }
  // Headers cut short.
  EXPECT_EQ(Load(PutFile(BmpBytes(good()).substr(0, 40), u"short.bmp"), false, 100), nullptr);
  EXPECT_EQ(Load(u"C:\\pictures\\missing.bmp", false, 100), nullptr);
}

// LoadBmpFile also returns null for a file that does not exist, so IsLocalBitmapPath is checked on
// its own to show that the path itself is refused. The list mixes both kinds of separator, lower
// case, and device names with and without a folder or extension.
TEST_F(WatermarkBitmapFileTest, PathsToOtherMachinesAndDevicesAreNotOpened) {
  for (const char16_t* path : {u"\\\\srv\\share\\a.bmp", u"//srv/share/a.bmp", u"\\\\.\\COM1", u"\\\\?\\C:\\a.bmp",
                               u"C:\\pictures\\CON", u"C:\\pictures\\nul.bmp", u"lpt1", u"C:\\x\\COM9.bmp", u""}) {
    EXPECT_FALSE(sheetui::IsLocalBitmapPath(path)) << compat::Utf16ToUtf8(path);
    EXPECT_EQ(LoadBmpFile(reinterpret_cast<LPCWSTR>(path), false, 100), nullptr);
  }
  // Near misses that must stay allowed: COM10 lies outside COM1 to COM9, and "console" merely
  // begins with CON.
  for (const char16_t* path : {u"C:\\pictures\\mark.bmp", u"mark.bmp", u"C:\\COM10.bmp", u"C:\\console.bmp"})
    EXPECT_TRUE(sheetui::IsLocalBitmapPath(path)) << compat::Utf16ToUtf8(path);
}

}  // namespace
