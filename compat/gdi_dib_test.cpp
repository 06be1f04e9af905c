/*
 * Checks the DIB calls from the outside: bytes of a .bmp, from a fixture or assembled field by
 * field, are written under the emulated C: drive, loaded with LoadImageW, and compared through
 * GetDIBits or the display's own pixel surface. A second fixture adds an 8 x 4 white bitmap
 * selected into a memory context, where the drawing calls put their pixels and a row is read back
 * as a string of colour letters. The tests share the display's count of live bitmaps, so a test
 * that compares it must delete the handles it made first. Refusals are tested next to the accepted
 * calls, mostly by changing one field of a header that has just worked.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compat/gdi.h"
#include "compat/gdi_dib.h"
#include "compat/icon.h"
#include "compat/testing/gdi.h"
#include "compat/testing/source_tree.h"
#include "compat/testing/ui_fixture.h"

namespace {

using compat::testing::UiScriptTest;

class GdiDibTest : public UiScriptTest {
 protected:
  compat::DisplayDevice& display() { return system_->display(); }

  // Writes `bytes` as C:\pictures\<name> and loads it.
  HBITMAP LoadBytes(const std::string& bytes, const std::string& name = "p.bmp", UINT flags = LR_LOADFROMFILE | LR_CREATEDIBSECTION) {
    // The file is written through its host path but loaded by its C: path below, so both must name
    // the same place; MapPath gives the host side.
    const std::filesystem::path host = system_->MapPath(u"C:\\pictures\\") / name;
    std::filesystem::create_directories(host.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // LoadImageW opens the file. Binary mode keeps bytes such as 0x0A unchanged.
    std::ofstream(host, std::ios::binary) << bytes;
    // Each char is widened by itself, which is right for ASCII names only.
    const std::u16string path = u"C:\\pictures\\" + std::u16string(name.begin(), name.end());
    // Cleared so that an error code a test reads afterwards comes from this load and not from an
    // earlier call.
    SetLastError(0);
    return static_cast<HBITMAP>(LoadImageW(nullptr, reinterpret_cast<LPCWSTR>(path.c_str()), IMAGE_BITMAP, 0, 0, flags));
  }

  // GetDIBits of the whole bitmap as 24-bit bottom-up rows.
  std::vector<BYTE> Rows24(HBITMAP b, int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    const HDC dc = GetDC(nullptr);
    // Asked first without a buffer: the call fills biSizeImage, which sizes the vector for the
    // second call with the same header.
    EXPECT_EQ(GetDIBits(dc, b, 0, static_cast<UINT>(height), nullptr, &info, DIB_RGB_COLORS), height);
    // Filled with a non-zero byte so that padding GetDIBits fails to write shows up when a caller
    // checks it for zero.
    std::vector<BYTE> rows(info.bmiHeader.biSizeImage, 0xEE);
    EXPECT_EQ(GetDIBits(dc, b, 0, static_cast<UINT>(height), rows.data(), &info, DIB_RGB_COLORS), height);
    ReleaseDC(nullptr, dc);
    return rows;
  }
};

struct Ppm {
  int width = 0;
  int height = 0;
  std::string rgb;  // top row first
};

// Reads a binary PPM; text that does not start with the P6 header gives a width of 0, which the
// caller asserts against.
Ppm ReadPpm(const std::filesystem::path& path) {
  const std::string bytes = compat::testing::ReadFileBytes(path);
  Ppm p;
  int max = 0;
  int used = 0;
  // %n stores the characters used so far and is not counted in the result, hence 3. It follows the
  // last number directly, so pixel bytes that look like white space are not swallowed.
  if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &p.width, &p.height, &max, &used) != 3) return {};
  // One separator byte stands between the header and the pixels: "P6 3 2 255" uses 10 characters,
  // so the pixels start at byte 11.
  p.rgb = bytes.substr(static_cast<size_t>(used) + 1);
  return p;
}

std::filesystem::path Fixtures() { return compat::testing::SourceDir() / "compat" / "testdata" / "bmp"; }

// Every fixture file decodes to Pillow's pixels, read back as 24-bit
// bottom-up rows padded to 4 bytes; the padding is zero.
TEST_F(GdiDibTest, FixtureFilesDecodeToTheReferencePixels) {
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Fixtures())) {
    if (entry.path().extension() != ".bmp") continue;
    const std::string name = entry.path().filename().string();
    const std::string bytes = compat::testing::ReadFileBytes(entry.path());
    const HBITMAP b = LoadBytes(bytes, name);
    // With position 0, rfind can match only at the start of the name, so this is a prefix test.
    if (name.rfind("bad_", 0) == 0) {  // refused by the reference decoder too
      EXPECT_EQ(b, nullptr) << name;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << name;
      continue;
    }
    ASSERT_NE(b, nullptr) << name;
    std::filesystem::path ref = entry.path();
    // The expected pixels lie beside the .bmp under the same stem: a.bmp is compared with a.ppm.
    ref.replace_extension(".ppm");
    const Ppm want = ReadPpm(ref);
    ASSERT_GT(want.width, 0) << name;
    BITMAP bm{};
    ASSERT_EQ(GetObjectW(b, sizeof bm, &bm), static_cast<int>(sizeof bm));
    ASSERT_EQ(bm.bmWidth, want.width) << name;
    ASSERT_EQ(bm.bmHeight, want.height) << name;
    const std::vector<BYTE> rows = Rows24(b, want.width, want.height);
    // Rows are rounded up to 4 bytes: a width of 3 gives 9 bytes and a stride of 12, a width of 4
    // gives 12 and stays 12.
    const size_t stride = (static_cast<size_t>(want.width) * 3 + 3) / 4 * 4;
    ASSERT_EQ(rows.size(), stride * static_cast<size_t>(want.height)) << name;
    int wrong = 0;
    for (int y = 0; y < want.height; ++y) {
      // The PPM has its top row first and the DIB its bottom row, so with a height of 3 the
      // picture's row 0 is the buffer's row 2.
      const BYTE* row = rows.data() + static_cast<size_t>(want.height - 1 - y) * stride;  // bottom-up
      for (int x = 0; x < want.width; ++x) {
        const auto* rgb = reinterpret_cast<const BYTE*>(want.rgb.data()) + (static_cast<size_t>(y) * want.width + x) * 3;
        // The DIB stores blue, green, red and the PPM red, green, blue, so the outer two bytes are
        // compared crosswise.
        if (row[3 * x] != rgb[2] || row[3 * x + 1] != rgb[1] || row[3 * x + 2] != rgb[0]) {
          // Only the first three wrong pixels of a file are printed, but the count goes on for the
          // check after the loops.
          if (++wrong <= 3) {
            ADD_FAILURE() << name << " pixel " << x << "," << y << ": got " << int(row[3 * x + 2]) << " "
                          << int(row[3 * x + 1]) << " " << int(row[3 * x]) << " want " << int(rgb[0]) << " "
                          << int(rgb[1]) << " " << int(rgb[2]);
          }
        }
      }
      for (size_t k = static_cast<size_t>(want.width) * 3; k < stride; ++k) EXPECT_EQ(row[k], 0) << name;
    }
    EXPECT_EQ(wrong, 0) << name;
    EXPECT_TRUE(DeleteObject(b));
    ++checked;
  }
  // Without a lower bound an empty directory would pass. Refused files leave the loop early and do
  // not count towards the 18.
  EXPECT_GE(checked, 18);  // the fixtures were found
  // Each loaded bitmap was deleted in its turn, so a remainder here means that a load, accepted or
  // refused, kept a bitmap alive.
  EXPECT_EQ(display().LiveBitmaps(), 0u);
}

// Little-endian pieces of a crafted file.
std::string U32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}
std::string U16(uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// A .bmp with a 40-byte header, put together from fields that a test may set to contradict each
// other. The defaults describe 2 x 2 pixels of 24 bits, whose rows of 6 bytes are padded to 8, so
// the matching data is 16 bytes.
struct Crafted {
  int32_t width = 2;
  int32_t height = 2;
  uint16_t bits = 24;
  uint32_t compression = BI_RGB;
  uint32_t colorsUsed = 0;
  // Wider than the field in the file, so that an offset of 0xFFFFFFFF can be told from the -1 that
  // asks for the computed one.
  int64_t offBits = -1;  // -1: right after the table
  std::string table;
  std::string data;
  std::string File() const {
    // Negative sizes are written as their two's complement bits. The image size comes from the
    // data present, so it agrees with the file even where the dimensions claim more.
    std::string info = U32(40) + U32(static_cast<uint32_t>(width)) + U32(static_cast<uint32_t>(height)) + U16(1) +
                       U16(bits) + U32(compression) + U32(static_cast<uint32_t>(data.size())) + U32(0) + U32(0) +
                       U32(colorsUsed) + U32(0);
    const uint32_t off = offBits >= 0 ? static_cast<uint32_t>(offBits) : static_cast<uint32_t>(14 + 40 + table.size());
    // The single zero DWORD covers both reserved words. The file size is likewise the true length,
    // 70 bytes for the defaults with 16 bytes of data.
    return "BM" + U32(static_cast<uint32_t>(14 + info.size() + table.size() + data.size())) + U32(0) + U32(off) + info +
           table + data;
  }
};

// Colour-table entries as the file stores them: blue, green, red and a zero, the reverse of the
// order in a COLORREF. The braces build the string from single characters, so zero bytes are kept.
std::string Quads(std::initializer_list<COLORREF> colours) {
  std::string s;
  for (COLORREF c : colours) s += std::string{char(GetBValue(c)), char(GetGValue(c)), char(GetRValue(c)), 0};
  return s;
}

TEST_F(GdiDibTest, CraftedHeadersThatClaimMoreThanTheFileAreRefused) {
  const std::string rows24(16, '\0');
  const std::string table2 = Quads({RGB(0, 0, 255), RGB(255, 0, 0)});
  struct Case {
    const char* name;
    Crafted file;
  };
  std::vector<Case> cases;
  // Each case starts from the 2 x 2 file that loads and applies one change to it, with the fields
  // that change needs, so the refusal can be traced to the named fault.
  const auto add = [&cases](const char* name, auto change) {
    Crafted c;
    c.data = std::string(16, '\0');
    change(c);
    cases.push_back({name, c});
  };
  add("width 0x7FFFFFFF", [](Crafted& c) { c.width = 0x7FFFFFFF; });
  // The positive counterpart of this height does not fit in 32 bits, so it cannot simply be
  // negated as other top-down heights can.
  add("height -2^31", [](Crafted& c) { c.height = INT32_MIN; });
  add("negative width", [](Crafted& c) { c.width = -2; });
  add("width 0", [](Crafted& c) { c.width = 0; });
  add("height 0", [](Crafted& c) { c.height = 0; });
  // Three rows of 8 bytes need 24, and the data holds 16.
  add("one row more than the data", [](Crafted& c) { c.height = 3; });
  add("one byte short", [](Crafted& c) { c.data.pop_back(); });
  // The file is 14 + 40 + 16 = 70 bytes long, so offset 71 lies one past its end.
  add("bfOffBits past the end", [](Crafted& c) { c.offBits = 14 + 40 + 17; });
  // In 32-bit arithmetic this offset plus the 16 bytes of rows wraps to 15 and would look as if it
  // lay inside the file.
  add("bfOffBits at 2^32 - 1", [](Crafted& c) { c.offBits = 0xFFFFFFFF; });
  // The two headers take 54 bytes, so rows at 20 would overlap the information header.
  add("bfOffBits inside the header", [](Crafted& c) { c.offBits = 20; });
  // 2^30 entries of 4 bytes are 2^32 bytes, which is 0 in 32 bits; a size check must not wrap
  // there.
  add("colours used 2^30", [&](Crafted& c) {
    c.bits = 8;
    c.colorsUsed = 1u << 30;
    c.table = table2;
  });
  add("colours used 2^32 - 1", [&](Crafted& c) {
    c.bits = 8;
    c.colorsUsed = 0xFFFFFFFF;
    c.table = table2;
  });
  // The 256 entries would take 1024 bytes, while only 8 bytes of table and 16 of data follow the
  // headers.
  add("full table missing", [&](Crafted& c) {
    c.bits = 8;
    c.table = table2;  // 256 entries claimed by colours-used 0
  });
  // Rows of 2 pixels are 4 bytes: runs may fill the padding, no more.
  add("RLE8 run past the row", [&](Crafted& c) {
    c.bits = 8;
    c.compression = BI_RLE8;
    c.colorsUsed = 2;
    c.table = table2;
    // The length is given because the data contains zero bytes, at which a plain literal would
    // end. The run of 5 pixels is one more than the padded row holds.
    c.data = std::string("\x05\x01\x00\x01", 4);
  });
  add("RLE8 literal past the row", [&](Crafted& c) {
    c.bits = 8;
    c.compression = BI_RLE8;
    c.colorsUsed = 2;
    c.table = table2;
    // A run of 2 and then a literal of 3, with its filler byte, make 5 pixels in a row that holds
    // 4 with its padding.
    c.data = std::string("\x02\x01\x00\x03\x01\x01\x01\x00\x00\x01", 10);
  });
  add("RLE8 literal past the data", [&](Crafted& c) {
    c.bits = 8;
    c.compression = BI_RLE8;
    c.colorsUsed = 2;
    c.table = table2;
    // The literal announces 3 indices, and the file ends after the first.
    c.data = std::string("\x00\x03\x01", 3);
  });
  add("RLE4 run past the row", [&](Crafted& c) {
    c.bits = 4;
    c.compression = BI_RLE4;
    c.colorsUsed = 2;
    c.table = table2;
    // At 4 bits a padded row of 4 bytes has room for 8 pixels, so the run of 9 goes one too far.
    c.data = std::string("\x09\x11\x00\x01", 4);
  });
  add("RLE delta past the picture", [&](Crafted& c) {
    c.bits = 8;
    c.compression = BI_RLE8;
    c.colorsUsed = 2;
    c.table = table2;
    // The delta moves 0 columns and 5 rows in a picture of 2 rows.
    c.data = std::string("\x00\x02\x00\x05\x00\x01", 6);
  });
  add("RLE top-down", [&](Crafted& c) {
    c.bits = 8;
    c.height = -2;
    c.compression = BI_RLE8;
    c.colorsUsed = 2;
    c.table = table2;
    c.data = std::string("\x00\x01", 2);
  });
  add("RLE8 on 4 bits", [&](Crafted& c) {
    c.bits = 4;
    c.compression = BI_RLE8;
    c.colorsUsed = 2;
    c.table = table2;
    c.data = std::string("\x00\x01", 2);
  });
  add("bit fields without masks", [](Crafted& c) {
    c.bits = 16;
    c.compression = BI_BITFIELDS;
    // These 8 bytes are just the two rows of two 16-bit pixels and start right after the header,
    // so there is no room for three masks of 4 bytes.
    c.data = std::string(8, '\0');
  });
  add("12 bits per pixel", [](Crafted& c) { c.bits = 12; });
  add("JPEG compression", [](Crafted& c) { c.compression = 4; });
  // 2^14 x 2^13 is 2^27 pixels, twice the limit. Run-length data lets so small a file claim them,
  // since skipped pixels need no bytes; uncompressed rows would already be refused for missing
  // data.
  add("more pixels than a bitmap may have", [](Crafted& c) {
    c.width = 1 << 14;
    c.height = 1 << 13;
    c.bits = 8;
    c.compression = BI_RLE8;
    c.colorsUsed = 1;
    c.table = Quads({0});
    c.data = std::string("\x00\x01", 2);
  });
  for (const Case& c : cases) {
    EXPECT_EQ(LoadBytes(c.file.File()), nullptr) << c.name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << c.name;
    // The decoder is also called directly, so its own refusal is seen and not only that of
    // LoadImageW. The temporary strings live until the call has returned, which keeps the pointer
    // valid.
    EXPECT_FALSE(compat::DecodeBmpFile(reinterpret_cast<const BYTE*>(c.file.File().data()), c.file.File().size()))
        << c.name;
  }
  // Each crafted file but for its fault loads: the table tests the faults.
  Crafted good;
  good.data = rows24;
  const HBITMAP b = LoadBytes(good.File());
  EXPECT_NE(b, nullptr);
  DeleteObject(b);
  Crafted rle;
  rle.bits = 8;
  rle.compression = BI_RLE8;
  rle.colorsUsed = 2;
  rle.table = table2;
  rle.data = std::string("\x02\x01\x00\x00\x00\x02\x01\x00\x01\x01\x00\x01", 12);  // run, eol, delta (1,0), run
  const HBITMAP r = LoadBytes(rle.File());
  ASSERT_NE(r, nullptr);
  // The surface has its top row at y 0, so the first row of the run-length data is found at y 1.
  const compat::PixelSurface p = display().BitmapPixels(r);
  ASSERT_EQ(p.width, 2);
  EXPECT_EQ(p.at(0, 1), RGB(255, 0, 0));  // bottom row: the run
  EXPECT_EQ(p.at(1, 1), RGB(255, 0, 0));
  EXPECT_EQ(p.at(0, 0), RGB(0, 0, 255));  // skipped by the delta: entry 0
  EXPECT_EQ(p.at(1, 0), RGB(255, 0, 0));
  DeleteObject(r);
  // An odd RLE4 literal keeps its last nibble; a run into the padding of
  // the row (3 pixels, 4 bytes) is dropped there.
  Crafted odd;
  odd.width = 3;
  odd.height = 2;
  odd.bits = 4;
  odd.compression = BI_RLE4;
  odd.colorsUsed = 2;
  odd.table = table2;
  // The literal of 3 takes the nibbles 1, 0, 1 and ignores the fourth, giving red, blue, red.
  // After the end of the line comes a run of 4 of entry 0: three pixels fill the row and the last
  // falls into the padding.
  odd.data = std::string("\x00\x03\x10\x10\x00\x00\x04\x00\x00\x01", 10);
  const HBITMAP o = LoadBytes(odd.File());
  ASSERT_NE(o, nullptr);
  const compat::PixelSurface q = display().BitmapPixels(o);
  EXPECT_EQ(q.at(0, 1), RGB(255, 0, 0));
  EXPECT_EQ(q.at(1, 1), RGB(0, 0, 255));
  EXPECT_EQ(q.at(2, 1), RGB(255, 0, 0));
  EXPECT_EQ(q.at(2, 0), RGB(0, 0, 255));
  DeleteObject(o);
  // A file that is missing, and bytes that are no bitmap.
  EXPECT_EQ(LoadImageW(nullptr, reinterpret_cast<LPCWSTR>(u"C:\\pictures\\none.bmp"), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(LoadBytes("BM"), nullptr);
  // Long enough for both headers, unlike the two bytes before, but without the "BM" signature.
  EXPECT_EQ(LoadBytes(std::string(80, 'x')), nullptr);
  // Icons still do not load from files.
  EXPECT_EQ(LoadImageW(nullptr, reinterpret_cast<LPCWSTR>(u"C:\\pictures\\p.bmp"), IMAGE_ICON, 0, 0, LR_LOADFROMFILE),
            nullptr);
  // The earlier loads left p.bmp in place, so this error is about the image type and not about a
  // missing file.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST_F(GdiDibTest, GetDIBitsRowsStartLinesAndLayouts) {
  // 3 x 3, top row red, middle green, bottom blue.
  Crafted f;
  f.width = 3;
  f.height = 3;
  const std::string blue = std::string("\xff\x00\x00", 3), green = std::string("\x00\xff\x00", 3), red = std::string("\x00\x00\xff", 3);
  const std::string pad(3, '\0');
  // In file order the bottom row comes first. Each row is 9 bytes of colour and 3 of padding, 12
  // in all.
  f.data = blue + blue + blue + pad + green + green + green + pad + red + red + red + pad;
  const HBITMAP b = LoadBytes(f.File());
  ASSERT_NE(b, nullptr);
  const HDC dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, b);  // selected bitmaps can be read too
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  // With no bits and no depth: the bitmap's own layout.
  EXPECT_EQ(GetDIBits(dc, b, 0, 3, nullptr, &info, DIB_RGB_COLORS), 3);
  EXPECT_EQ(info.bmiHeader.biWidth, 3);
  EXPECT_EQ(info.bmiHeader.biHeight, 3);
  EXPECT_EQ(info.bmiHeader.biBitCount, 32);
  EXPECT_EQ(info.bmiHeader.biSizeImage, 36u);
  // 24 bits: only the size.
  info.bmiHeader.biBitCount = 24;
  // Reset because the 32-bit answer was 36 too: without this the next check would pass on the old
  // value.
  info.bmiHeader.biSizeImage = 0;
  EXPECT_EQ(GetDIBits(dc, b, 0, 3, nullptr, &info, DIB_RGB_COLORS), 3);
  EXPECT_EQ(info.bmiHeader.biSizeImage, 36u);  // 3 rows of 9 bytes padded to 12
  std::vector<BYTE> rows(36, 0xAA);
  // Rows 1 .. 2 counted from the bottom: green, then red; 5 asked, 2 there.
  EXPECT_EQ(GetDIBits(dc, b, 1, 5, rows.data(), &info, DIB_RGB_COLORS), 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rows.data()), 12), green + green + green + pad);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rows.data()) + 12, 12), red + red + red + pad);
  // Two rows of 12 bytes were written, so byte 24 is the first that must still hold the fill
  // value.
  EXPECT_EQ(rows[24], 0xAA);  // nothing past the rows copied
  // Top-down when the height is negative.
  info.bmiHeader.biHeight = -3;
  EXPECT_EQ(GetDIBits(dc, b, 0, 1, rows.data(), &info, DIB_RGB_COLORS), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rows.data()), 12), red + red + red + pad);
  // 32 bits.
  info.bmiHeader.biHeight = 3;
  info.bmiHeader.biBitCount = 32;
  EXPECT_EQ(GetDIBits(dc, b, 0, 1, rows.data(), &info, DIB_RGB_COLORS), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rows.data()), 12), blue + '\0' + blue + '\0' + blue + '\0');
  // Refused: another usage, another size, a start past the rows, no dc.
  info.bmiHeader.biBitCount = 24;
  EXPECT_EQ(GetDIBits(dc, b, 0, 3, rows.data(), &info, DIB_PAL_COLORS), 0);
  info.bmiHeader.biWidth = 4;
  EXPECT_EQ(GetDIBits(dc, b, 0, 3, rows.data(), &info, DIB_RGB_COLORS), 0);
  info.bmiHeader.biWidth = 3;
  // The three rows are numbered 0 to 2, so a start of 3 leaves none to copy.
  EXPECT_EQ(GetDIBits(dc, b, 3, 1, rows.data(), &info, DIB_RGB_COLORS), 0);
  info.bmiHeader.biBitCount = 8;
  EXPECT_EQ(GetDIBits(dc, b, 0, 3, rows.data(), &info, DIB_RGB_COLORS), 0);
  EXPECT_EQ(GetDIBits(nullptr, b, 0, 3, rows.data(), &info, DIB_RGB_COLORS), 0);
  EXPECT_EQ(GetDIBits(dc, reinterpret_cast<HBITMAP>(dc), 0, 3, rows.data(), &info, DIB_RGB_COLORS), 0);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(b);
}

TEST_F(GdiDibTest, PalettesAreAcceptedAndChangeNothing) {
  // LOGPALETTE declares room for one entry only; the array behind it supplies the memory of the
  // second, so that the two entries lie in a row as CreatePalette reads them.
  struct {
    LOGPALETTE head;
    PALETTEENTRY more[1];
  } pal{};
  pal.head.palVersion = 0x300;
  pal.head.palNumEntries = 2;
  pal.head.palPalEntry[0] = {255, 0, 0, 0};
  pal.more[0] = {0, 255, 0, 0};
  const HPALETTE p = CreatePalette(&pal.head);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(GetObjectType(p), OBJ_PAL);
  WORD entries = 0;
  // The two values of 2 differ in meaning: the call answers the bytes it stored, the size of a
  // WORD, and the WORD itself holds the number of entries.
  EXPECT_EQ(GetObjectW(p, sizeof entries, &entries), 2);
  EXPECT_EQ(entries, 2);
  LOGPALETTE wrong = pal.head;
  wrong.palVersion = 0x200;
  EXPECT_EQ(CreatePalette(&wrong), nullptr);
  EXPECT_EQ(CreatePalette(nullptr), nullptr);

  const HDC dc = CreateCompatibleDC(nullptr);
  const HDC screen = GetDC(nullptr);
  const HBITMAP b = CreateCompatibleBitmap(screen, 2, 1);
  ReleaseDC(nullptr, screen);
  SelectObject(dc, b);
  RECT r{0, 0, 2, 1};
  const HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
  FillRect(dc, &r, brush);
  const HPALETTE first = SelectPalette(dc, p, FALSE);
  EXPECT_EQ(first, GetStockObject(DEFAULT_PALETTE));
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(RealizePalette(dc), 0u);
  EXPECT_FALSE(DeleteObject(p));  // selected
  // Putting the first palette back answers the one it replaces and releases it, which is what lets
  // the DeleteObject further down succeed.
  EXPECT_EQ(SelectPalette(dc, first, FALSE), p);
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(10, 20, 30));
  EXPECT_EQ(RealizePalette(nullptr), GDI_ERROR);
  // A brush is a live GDI object, so this tests the kind of the handle and not merely whether it
  // exists.
  EXPECT_EQ(SelectPalette(dc, reinterpret_cast<HPALETTE>(brush), FALSE), nullptr);
  EXPECT_TRUE(DeleteObject(p));
  EXPECT_TRUE(DeleteObject(GetStockObject(DEFAULT_PALETTE)));  // stock: stays
  DeleteObject(brush);
  // The context goes first because the bitmap is still selected into it.
  DeleteDC(dc);
  DeleteObject(b);
}

// Adds a canvas of 8 x 4 colour pixels, white at the start of each test, and the means to read its
// rows as text.
class DibDrawTest : public GdiDibTest {
 protected:
  void SetUp() override {
    GdiDibTest::SetUp();
    dc_ = CreateCompatibleDC(nullptr);
    const HDC screen = GetDC(nullptr);
    // Made compatible with the screen and not with the new memory context, whose initial bitmap is
    // monochrome and would give a monochrome canvas.
    bitmap_ = CreateCompatibleBitmap(screen, 8, 4);
    ReleaseDC(nullptr, screen);
    SelectObject(dc_, bitmap_);
    RECT all{0, 0, 8, 4};
    const HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    FillRect(dc_, &all, white);
  }
  void TearDown() override {
    DeleteDC(dc_);
    DeleteObject(bitmap_);
    GdiDibTest::TearDown();
  }
  // One letter for each pixel of a row: R, G, B for the pure colours and a dot for white.
  // Everything else, black included, is a question mark, so tests that expect black read the pixel
  // as well.
  std::string Row(int y) {
    std::string s;
    for (int x = 0; x < 8; ++x) {
      const COLORREF c = GetPixel(dc_, x, y);
      s += c == RGB(255, 0, 0) ? 'R' : c == RGB(0, 0, 255) ? 'B' : c == RGB(0, 255, 0) ? 'G' : c == 0xFFFFFF ? '.' : '?';
    }
    return s;
  }
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
};

TEST_F(DibDrawTest, StretchDIBitsScalesMirrorsAndCountsFromTheBottom) {
  // A 2 x 2 24-bit DIB, bottom-up: bottom row blue, green; top row red, red.
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 16, 0, 0, 0, 0};
  // Each row is two pixels and 2 bytes of padding. The first 8 bytes are the bottom row, blue and
  // green; the next 8 are the top row, red twice.
  const BYTE bits[16] = {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0};
  struct Case {
    const char* name;
    int x, y, w, h, xs, ys, ws, hs;
    const char* rows[2];
  };
  // The strings are the canvas rows 0 and 1 after the call. In the mirrored case x 4 with width -4
  // covers columns 0 to 3 with the left source column at 3, so the doubled bottom row BBGG reads
  // GGBB. Flipped, y 2 with height -2 covers rows 0 and 1 with the top source row at 1.
  const Case cases[] = {
      {"copy", 0, 0, 2, 2, 0, 0, 2, 2, {"RR......", "BG......"}},
      {"twice as wide", 1, 0, 4, 2, 0, 0, 2, 2, {".RRRR...", ".BBGG..."}},
      {"mirrored", 4, 0, -4, 2, 0, 0, 2, 2, {"RRRR....", "GGBB...."}},
      {"flipped", 0, 2, 2, -2, 0, 0, 2, 2, {"BG......", "RR......"}},
      // Source rows counted from the bottom: ySrc 1 is the top row.
      {"top row only", 0, 0, 2, 1, 0, 1, 2, 1, {"RR......", "........"}},
      {"bottom-right pixel", 6, 1, 1, 1, 1, 0, 1, 1, {"........", "......G."}},
      {"clipped", 7, 0, 2, 2, 0, 0, 2, 2, {".......R", ".......B"}},
  };
  const HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  for (const Case& c : cases) {
    RECT all{0, 0, 8, 4};
    // Cleared for each case, so that pixels of the case before cannot satisfy or spoil the
    // comparison.
    FillRect(dc_, &all, white);
    // The answer is the source height asked for, not the rows or pixels that reached the canvas:
    // the clipped case still gives 2.
    EXPECT_EQ(StretchDIBits(dc_, c.x, c.y, c.w, c.h, c.xs, c.ys, c.ws, c.hs, bits, &info, DIB_RGB_COLORS, SRCCOPY),
              c.hs)
        << c.name;
    EXPECT_EQ(Row(0), c.rows[0]) << c.name;
    EXPECT_EQ(Row(1), c.rows[1]) << c.name;
    EXPECT_EQ(Row(2), "........") << c.name;
  }
  // A top-down DIB counts from its top row.
  info.bmiHeader.biHeight = -2;
  RECT all{0, 0, 8, 4};
  FillRect(dc_, &all, white);
  EXPECT_EQ(StretchDIBits(dc_, 0, 0, 2, 1, 0, 0, 2, 1, bits, &info, DIB_RGB_COLORS, SRCCOPY), 1);
  // The same bytes now begin with the top row, so blue and green land there.
  EXPECT_EQ(Row(0), "BG......");
  // SRCAND keeps the darker parts.
  info.bmiHeader.biHeight = 2;
  // This relies on the blue and green left in row 0 by the draw before, so the canvas must not be
  // cleared in between. Red shares no bits with either, and both pixels become black.
  EXPECT_EQ(StretchDIBits(dc_, 0, 0, 2, 2, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCAND), 2);
  EXPECT_EQ(Row(0), "??......");  // red AND blue is black
  EXPECT_EQ(GetPixel(dc_, 0, 0), 0u);
  // Refused.
  EXPECT_EQ(StretchDIBits(dc_, 0, 0, 2, 2, 0, 0, 2, 2, nullptr, &info, DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(StretchDIBits(dc_, 0, 0, 2, 2, 0, 0, 2, 2, bits, &info, DIB_PAL_COLORS, SRCCOPY), 0);
  EXPECT_EQ(StretchDIBits(dc_, 0, 0, 2, 2, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, 0x00AA0029), 0);
  EXPECT_EQ(StretchDIBits(nullptr, 0, 0, 2, 2, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY), 0);
  info.bmiHeader.biBitCount = 16;
  EXPECT_EQ(StretchDIBits(dc_, 0, 0, 2, 2, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY), 0);
}

TEST_F(DibDrawTest, HalftoneStretchAveragesWhatItShrinks) {
  // A 2 x 2 checker of black and white.
  const HDC src = CreateCompatibleDC(nullptr);
  // Four bytes a pixel, top row first: black and white, then white and black.
  const BYTE checker[16] = {0, 0, 0, 0, 255, 255, 255, 0, 255, 255, 255, 0, 0, 0, 0, 0};
  const HBITMAP b = CreateBitmap(2, 2, 1, 32, checker);
  SelectObject(src, b);
  EXPECT_EQ(GetStretchBltMode(dc_), BLACKONWHITE);
  // Without HALFTONE one source pixel is taken.
  EXPECT_TRUE(StretchBlt(dc_, 0, 0, 1, 1, src, 0, 0, 2, 2, SRCCOPY));
  const COLORREF nearest = GetPixel(dc_, 0, 0);
  // Either colour is accepted, since the shrunk pixel's centre falls on the border between source
  // pixels.
  EXPECT_TRUE(nearest == 0 || nearest == 0xFFFFFF);
  EXPECT_EQ(SetStretchBltMode(dc_, HALFTONE), BLACKONWHITE);
  EXPECT_EQ(GetStretchBltMode(dc_), HALFTONE);
  EXPECT_TRUE(StretchBlt(dc_, 0, 0, 1, 1, src, 0, 0, 2, 2, SRCCOPY));
  // Two pixels of 0 and two of 255 average 127.5 in each channel, which is rounded up to 128.
  EXPECT_EQ(GetPixel(dc_, 0, 0), RGB(128, 128, 128));
  // Enlarging takes whole source pixels, as without HALFTONE.
  EXPECT_TRUE(StretchBlt(dc_, 2, 0, 4, 4, src, 0, 0, 2, 2, SRCCOPY));
  // Each source pixel covers 2 x 2 destination pixels, so columns 2 and 3 take the black one and
  // columns 4 and 5 the white one, with no mixed colour between them.
  EXPECT_EQ(GetPixel(dc_, 2, 0), 0u);
  EXPECT_EQ(GetPixel(dc_, 4, 0), 0xFFFFFFu);
  EXPECT_EQ(SetStretchBltMode(dc_, 0), 0);
  EXPECT_EQ(SetStretchBltMode(dc_, 5), 0);
  EXPECT_EQ(SetStretchBltMode(nullptr, HALFTONE), 0);
  POINT old{7, 7};
  EXPECT_TRUE(SetBrushOrgEx(dc_, 3, 4, &old));
  EXPECT_EQ(old.x, 0);
  EXPECT_EQ(old.y, 0);
  EXPECT_TRUE(SetBrushOrgEx(dc_, 0, 0, &old));
  // The second call hands back the origin that the first one set, which shows that it was stored.
  EXPECT_EQ(old.x, 3);
  EXPECT_EQ(old.y, 4);
  EXPECT_TRUE(SetBrushOrgEx(dc_, 1, 1, nullptr));
  EXPECT_FALSE(SetBrushOrgEx(nullptr, 1, 1, nullptr));
  DeleteDC(src);
  DeleteObject(b);
}

}  // namespace

// An 8-bit DIB of 3 x 2 with a colour table of 256 entries: bottom row
// indices 1, 2, 3; top row 3, 255, 0 (entry 0 blue, 1 red, 2 green, 3
// white, 255 black).
struct PaletteDib {
  // Three indices padded to 4 bytes make 8 bytes for the two rows. The zero in biClrUsed claims
  // the full table of 256 entries.
  BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), 3, 2, 1, 8, BI_RGB, 8, 0, 0, 0, 0};
  // Must stay directly behind the header: info() views the two members as one BITMAPINFO, whose
  // table begins where the header ends. Entries not set by the constructor are zero, which makes
  // 255 black.
  RGBQUAD colors[256]{};
  // The last byte of each group of four is padding and not a pixel.
  BYTE bits[8] = {1, 2, 3, 0, 3, 255, 0, 0};
  PaletteDib() {
    colors[0] = {255, 0, 0, 0};
    colors[1] = {0, 0, 255, 0};
    colors[2] = {0, 255, 0, 0};
    colors[3] = {255, 255, 255, 0};
  }
  const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(&header); }
};

TEST_F(DibDrawTest, SetDIBitsWritesTheRowsOfAPaletteDib) {
  PaletteDib dib;
  EXPECT_EQ(SetDIBits(dc_, bitmap_, 0, 2, dib.bits, dib.info(), DIB_RGB_COLORS), 2);
  EXPECT_EQ(Row(0), ".?B.....");
  EXPECT_EQ(GetPixel(dc_, 1, 0), RGB(0, 0, 0));
  EXPECT_EQ(Row(1), "RG......");

  // Only the top row (scan line 1 of the bottom-up layout) given: the
  // bottom row stays.
  const HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  RECT all{0, 0, 8, 4};
  FillRect(dc_, &all, white);
  const BYTE top[4] = {2, 2, 1, 0};
  EXPECT_EQ(SetDIBits(dc_, bitmap_, 1, 5, top, dib.info(), DIB_RGB_COLORS), 1);
  EXPECT_EQ(Row(0), "GGR.....");
  EXPECT_EQ(Row(1), "........");

  // A top-down DIB's first row is its top one.
  dib.header.biHeight = -2;
  FillRect(dc_, &all, white);
  EXPECT_EQ(SetDIBits(dc_, bitmap_, 0, 2, dib.bits, dib.info(), DIB_RGB_COLORS), 2);
  EXPECT_EQ(Row(0), "RG......");

  // A smaller colour table: indices past it are black.
  dib.header.biHeight = 2;
  // Entries 2 and 3 are still in memory with their colours, so black pixels for those indices
  // prove that the claimed count is obeyed.
  dib.header.biClrUsed = 2;
  FillRect(dc_, &all, white);
  EXPECT_EQ(SetDIBits(dc_, bitmap_, 0, 2, dib.bits, dib.info(), DIB_RGB_COLORS), 2);
  EXPECT_EQ(Row(1), "R??.....");
  EXPECT_EQ(GetPixel(dc_, 1, 1), 0u);
  // Restored so that the refusals below are not mixed up with a shortened table.
  dib.header.biClrUsed = 0;

  // Refused.
  EXPECT_EQ(SetDIBits(dc_, bitmap_, 2, 1, dib.bits, dib.info(), DIB_RGB_COLORS), 0);  // past the DIB
  EXPECT_EQ(SetDIBits(dc_, bitmap_, 0, 2, nullptr, dib.info(), DIB_RGB_COLORS), 0);
  EXPECT_EQ(SetDIBits(dc_, bitmap_, 0, 2, dib.bits, dib.info(), DIB_PAL_COLORS), 0);
  EXPECT_EQ(SetDIBits(nullptr, bitmap_, 0, 2, dib.bits, dib.info(), DIB_RGB_COLORS), 0);
  EXPECT_EQ(SetDIBits(dc_, reinterpret_cast<HBITMAP>(dc_), 0, 2, dib.bits, dib.info(), DIB_RGB_COLORS), 0);
  dib.header.biCompression = BI_RLE8;
  EXPECT_EQ(SetDIBits(dc_, bitmap_, 0, 2, dib.bits, dib.info(), DIB_RGB_COLORS), 0);
}

TEST_F(DibDrawTest, CreateDIBitmapMakesACompatibleBitmapOfTheRows) {
  PaletteDib dib;
  // Taken before the first bitmap is made; the test ends by comparing with it.
  const size_t bitmaps = display().LiveBitmaps();
  const HDC screen = GetDC(nullptr);
  const HBITMAP made = CreateDIBitmap(screen, &dib.header, CBM_INIT, dib.bits, dib.info(), DIB_RGB_COLORS);
  ASSERT_NE(made, nullptr);
  BITMAP info{};
  ASSERT_EQ(GetObjectW(made, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 3);
  EXPECT_EQ(info.bmHeight, 2);
  const compat::PixelSurface pixels = display().BitmapPixels(made);
  EXPECT_FALSE(pixels.mono);
  // The top row starts with index 3, white, and the bottom row with indices 1 and 2, red and
  // green.
  EXPECT_EQ(pixels.at(0, 0), RGB(255, 255, 255));
  EXPECT_EQ(pixels.at(0, 1), RGB(255, 0, 0));
  EXPECT_EQ(pixels.at(1, 1), RGB(0, 255, 0));
  EXPECT_TRUE(DeleteObject(made));

  // Without CBM_INIT the rows are not read.
  const HBITMAP blank = CreateDIBitmap(screen, &dib.header, 0, nullptr, nullptr, DIB_RGB_COLORS);
  ASSERT_NE(blank, nullptr);
  // A bitmap made without rows starts out black, also in its last pixel.
  EXPECT_EQ(display().BitmapPixels(blank).at(2, 1), 0u);
  EXPECT_TRUE(DeleteObject(blank));

  // Rows that cannot be set leave nothing behind.
  EXPECT_EQ(CreateDIBitmap(screen, &dib.header, CBM_INIT, nullptr, dib.info(), DIB_RGB_COLORS), nullptr);
  BITMAPINFOHEADER empty = dib.header;
  empty.biWidth = 0;
  EXPECT_EQ(CreateDIBitmap(screen, &empty, CBM_INIT, dib.bits, dib.info(), DIB_RGB_COLORS), nullptr);
  EXPECT_EQ(CreateDIBitmap(nullptr, &dib.header, CBM_INIT, dib.bits, dib.info(), DIB_RGB_COLORS), nullptr);
  ReleaseDC(nullptr, screen);
  // Both bitmaps that were made are deleted by now, so an equal count shows that the three refused
  // calls left no bitmap behind.
  EXPECT_EQ(display().LiveBitmaps(), bitmaps);
}
