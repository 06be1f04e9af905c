/*
 * Drives the headless GDI through its Win32 calls and then reads the resulting pixels back as
 * PixelSurface copies from the display device. Memory contexts carry bitmaps built by Colour,
 * window contexts paint into surfaces that ComposedSurface stacks, and bitmap resources go as
 * hand-made bytes through Header, Hex and Module into LoadImageW. A bitmap can be in one context
 * at a time and cannot be deleted while selected, so the tests end by freeing contexts before
 * bitmaps. The last test covers the pixel limit in the display settings.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compat/gdi.h"
#include "compat/icon.h"
#include "compat/module.h"
#include "compat/testing/gdi.h"
#include "compat/testing/resource.h"
#include "compat/testing/ui_fixture.h"
#include "compat/window.h"
#include "compat/window_geometry.h"
#include "compat/window_state.h"

namespace {

using compat::testing::UiScriptTest;

// A COLORREF keeps red in its low byte, so RGB(255, 0, 0) is 0x0000FF; bitmap bytes run the other
// way, blue first.
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// Base of the pixel tests: the inherited system_ supplies the display device, whose pixels and
// live-object counts the tests inspect.
class GdiPixelsTest : public UiScriptTest {
 protected:
  compat::DisplayDevice& display() { return system_->display(); }

  // A 32-bit bitmap of `rows` (top first, width from the first row).
  static HBITMAP Colour(const std::vector<std::vector<COLORREF>>& rows) {
    // Needs at least one row. The rows must also be equally long, since the bytes are joined
    // without any marker between rows and a short row would shift all that follow.
    const int w = static_cast<int>(rows[0].size());
    std::vector<BYTE> bits;
    for (const auto& row : rows) {
      for (COLORREF c : row) {
        // Blue goes first, so RGB(1, 2, 3) is stored as the bytes 3, 2, 1, 0. The fourth byte
        // fills the 32-bit pixel, which also means that no row needs padding.
        bits.push_back(GetBValue(c));
        bits.push_back(GetGValue(c));
        bits.push_back(GetRValue(c));
        bits.push_back(0);
      }
    }
    return CreateBitmap(w, static_cast<int>(rows.size()), 1, 32, bits.data());
  }
};

// Device-independent bitmap payloads, written out by hand.
std::string Header(int32_t width, int32_t height, uint16_t bits, uint32_t colorsUsed) {
  std::string h;
  // Writes the value lowest byte first, whatever the host's byte order: 40 becomes 28 00 00 00.
  const auto put32 = [&h](uint32_t v) {
    for (int i = 0; i < 4; ++i) h += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put32(40);
  put32(static_cast<uint32_t>(width));
  // The cast keeps the two's complement bits, so a height of -2 is written as FE FF FF FF, the
  // mark of a top-down picture.
  put32(static_cast<uint32_t>(height));
  // The plane count, 1, as a 16-bit value. Adding single characters matters here, because a string
  // literal would end at the zero byte.
  h += '\x01';
  h += '\0';
  h += static_cast<char>(bits & 0xFF);
  h += static_cast<char>(bits >> 8);
  // Compression 0 means plain rows. The image size and the two resolutions after it also stay 0,
  // then come the colours used and the important colours, which brings the header to its 40 bytes.
  put32(0);
  put32(0);
  put32(0);
  put32(0);
  put32(colorsUsed);
  put32(0);
  return h;
}

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // The unsigned type matters: with a signed char, 0xFF would be -1 and c >> 4 would index before
  // the digits.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
    out += ' ';
  }
  return out;
}

// Each operation works bit by bit on the channels. Grey under red gives RGB(255, 0x80, 0x80) with
// SRCPAINT, which ORs the two, and RGB(0x80, 0, 0) with SRCAND. MERGEPAINT inverts the source
// first: red becomes RGB(0, 255, 255), and OR with grey makes RGB(0x80, 255, 255).
TEST_F(GdiPixelsTest, EachRasterOperationOnAFourByFourBlock) {
  // Source: columns black, white, red, magenta; destination: rows of grey,
  // blue, white, black. Expected values worked out by hand per operation.
  const COLORREF grey = RGB(0x80, 0x80, 0x80);
  const COLORREF red = RGB(255, 0, 0);
  const COLORREF blue = RGB(0, 0, 255);
  const std::vector<COLORREF> srcRow = {0, kWhite, red, kMagenta};
  const std::vector<COLORREF> dstCol = {grey, blue, kWhite, 0};
  struct Case {
    DWORD rop;
    const char* name;
    COLORREF expected[4][4];  // [row][column]
  };
  const Case cases[] = {
      {SRCCOPY, "SRCCOPY", {{0, kWhite, red, kMagenta}, {0, kWhite, red, kMagenta}, {0, kWhite, red, kMagenta}, {0, kWhite, red, kMagenta}}},
      {SRCPAINT, "SRCPAINT",
       {{grey, kWhite, RGB(255, 0x80, 0x80), RGB(255, 0x80, 255)},
        {blue, kWhite, kMagenta, kMagenta},
        {kWhite, kWhite, kWhite, kWhite},
        {0, kWhite, red, kMagenta}}},
      {SRCAND, "SRCAND",
       {{0, grey, RGB(0x80, 0, 0), RGB(0x80, 0, 0x80)},
        {0, blue, 0, blue},
        {0, kWhite, red, kMagenta},
        {0, 0, 0, 0}}},
      {NOTSRCCOPY, "NOTSRCCOPY",
       {{kWhite, 0, RGB(0, 255, 255), RGB(0, 255, 0)}, {kWhite, 0, RGB(0, 255, 255), RGB(0, 255, 0)},
        {kWhite, 0, RGB(0, 255, 255), RGB(0, 255, 0)}, {kWhite, 0, RGB(0, 255, 255), RGB(0, 255, 0)}}},
      {MERGEPAINT, "MERGEPAINT",
       {{kWhite, grey, RGB(0x80, 255, 255), RGB(0x80, 255, 0x80)},
        {kWhite, blue, RGB(0, 255, 255), RGB(0, 255, 255)},
        {kWhite, kWhite, kWhite, kWhite},
        {kWhite, 0, RGB(0, 255, 255), RGB(0, 255, 0)}}},
  };
  for (const Case& c : cases) {
    // The source varies by column and the destination by row, so one 4 x 4 copy meets all 16 pairs
    // of colours.
    std::vector<std::vector<COLORREF>> src(4, srcRow), dst;
    for (COLORREF d : dstCol) dst.push_back(std::vector<COLORREF>(4, d));
    const HBITMAP s = Colour(src), d = Colour(dst);
    const HDC sdc = CreateCompatibleDC(nullptr), ddc = CreateCompatibleDC(nullptr);
    // The previous objects are kept so that both bitmaps can be taken out of their contexts again
    // before they are deleted.
    const HGDIOBJ so = SelectObject(sdc, s), dO = SelectObject(ddc, d);
    ASSERT_TRUE(BitBlt(ddc, 0, 0, 4, 4, sdc, 0, 0, c.rop)) << c.name;
    const compat::PixelSurface out = display().BitmapPixels(d);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) EXPECT_EQ(out.at(x, y), c.expected[y][x]) << c.name << " at " << x << "," << y;
    }
    SelectObject(sdc, so);
    SelectObject(ddc, dO);
    DeleteDC(sdc);
    DeleteDC(ddc);
    EXPECT_TRUE(DeleteObject(s));
    EXPECT_TRUE(DeleteObject(d));
  }
  // Both counts back at zero show that no round of the loop left a bitmap or a context behind.
  EXPECT_EQ(display().LiveBitmaps(), 0u);
  EXPECT_EQ(display().LiveDeviceContexts(), 0u);
}

// Going to one bit, a pixel equal to the source context's background colour turns white and any
// other turns black. Going back, the destination context's two colours replace black and white.
TEST_F(GdiPixelsTest, MonoConversionByTheBackgroundColourAndBack) {
  // A magenta-keyed picture: magenta in a diagonal, other colours elsewhere,
  // one of them a near-magenta that must not count.
  const COLORREF nearly = RGB(254, 0, 255);
  const HBITMAP picture = Colour({{kMagenta, RGB(1, 2, 3), nearly}, {0, kMagenta, kWhite}, {nearly, 0, kMagenta}});
  const HDC pdc = CreateCompatibleDC(nullptr);
  SelectObject(pdc, picture);
  const HBITMAP mask = CreateBitmap(3, 3, 1, 1, nullptr);
  const HDC mdc = CreateCompatibleDC(nullptr);
  SelectObject(mdc, mask);
  // Must be set on the source context, and before the copy. RGB(254, 0, 255) differs from the key
  // by one step of red and so has to come out black.
  SetBkColor(pdc, kMagenta);
  ASSERT_TRUE(BitBlt(mdc, 0, 0, 3, 3, pdc, 0, 0, SRCCOPY));
  const compat::PixelSurface m = display().BitmapPixels(mask);
  ASSERT_TRUE(m.mono);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(m.at(x, y), x == y ? kWhite : 0u) << x << "," << y;
  }
  // Back to colour: black takes the text colour, white the background.
  const HBITMAP colour = CreateCompatibleBitmap(pdc, 3, 3);
  // The colours are set on the context that receives the copy. The mask is white at (1, 1), which
  // takes the background colour, and black at (2, 1), which takes the text colour.
  const HDC cdc = CreateCompatibleDC(nullptr);
  SelectObject(cdc, colour);
  SetTextColor(cdc, RGB(10, 20, 30));
  SetBkColor(cdc, RGB(200, 100, 50));
  ASSERT_TRUE(BitBlt(cdc, 0, 0, 3, 3, mdc, 0, 0, SRCCOPY));
  const compat::PixelSurface c = display().BitmapPixels(colour);
  EXPECT_FALSE(c.mono);
  EXPECT_EQ(c.at(1, 1), RGB(200, 100, 50));
  EXPECT_EQ(c.at(2, 1), RGB(10, 20, 30));
  // A bitmap compatible with a context that holds a one-bit bitmap is one-bit.
  const HBITMAP alsoMono = CreateCompatibleBitmap(mdc, 2, 2);
  EXPECT_TRUE(display().BitmapPixels(alsoMono).mono);
  // The bitmaps are still selected at this point. Deleting the contexts releases them, and only
  // then can DeleteObject succeed.
  DeleteDC(pdc);
  DeleteDC(mdc);
  DeleteDC(cdc);
  for (HBITMAP b : {picture, mask, colour, alsoMono}) EXPECT_TRUE(DeleteObject(b));
}

// When stretching, a target pixel takes the source pixel at its scaled offset: column 4 is 2
// pixels into the target, 2 * 2 / 4 = 1, so it shows source column 1, while column 3 gives 1 * 2 /
// 4 = 0.
TEST_F(GdiPixelsTest, StretchClipAndOverlap) {
  const HBITMAP src = Colour({{1, 2}, {3, 4}});
  const HBITMAP dst = CreateBitmap(5, 5, 1, 32, nullptr);
  const HDC sdc = CreateCompatibleDC(nullptr), ddc = CreateCompatibleDC(nullptr);
  SelectObject(sdc, src);
  SelectObject(ddc, dst);
  // 2 x 2 to 4 x 4 at (2, 2): clipped to the 3 x 3 that fit.
  ASSERT_TRUE(StretchBlt(ddc, 2, 2, 4, 4, sdc, 0, 0, 2, 2, SRCCOPY));
  // This is a snapshot, so it has to be fetched again after each later copy.
  compat::PixelSurface p = display().BitmapPixels(dst);
  const COLORREF expected[5][5] = {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 1, 1, 2}, {0, 0, 1, 1, 2}, {0, 0, 3, 3, 4}};
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(p.at(x, y), expected[y][x]) << x << "," << y;
  }
  // A copy within the same bitmap reads the source before writing: row 2
  // {0, 0, 1, 1, 2} moved right by two is {0, 0, 0, 0, 1}.
  ASSERT_TRUE(BitBlt(ddc, 2, 2, 3, 1, ddc, 0, 2, SRCCOPY));
  p = display().BitmapPixels(dst);
  // Copying in place from left to right would overwrite column 2 with 0 before it is read for
  // column 4, and the 1 expected there would be lost.
  EXPECT_EQ(p.at(3, 2), 0u);
  EXPECT_EQ(p.at(4, 2), 1u);
  // Source pixels outside the source leave the destination as it was.
  ASSERT_TRUE(BitBlt(ddc, 0, 4, 2, 1, sdc, 1, 1, SRCCOPY));
  p = display().BitmapPixels(dst);
  // Source pixel (1, 1) holds 4 and lands at (0, 4). The next one would be (2, 1), beyond the 2 x
  // 2 source, so (1, 4) keeps its earlier 0.
  EXPECT_EQ(p.at(0, 4), 4u);
  EXPECT_EQ(p.at(1, 4), 0u);
  // Refused: an unknown operation, negative sizes, a bitmap in two contexts.
  EXPECT_FALSE(BitBlt(ddc, 0, 0, 1, 1, sdc, 0, 0, 0x00F00021 /* PATCOPY */));
  EXPECT_FALSE(BitBlt(ddc, 0, 0, -1, 1, sdc, 0, 0, SRCCOPY));
  const HDC other = CreateCompatibleDC(nullptr);
  // src is still in sdc, so a second context cannot have it; the same selection makes the
  // DeleteObject below fail until sdc is gone.
  EXPECT_EQ(SelectObject(other, src), nullptr);
  EXPECT_FALSE(DeleteObject(src));  // still selected
  DeleteDC(other);
  DeleteDC(sdc);
  DeleteDC(ddc);
  EXPECT_TRUE(DeleteObject(src));
  EXPECT_TRUE(DeleteObject(dst));
}

// Parent and child each have a surface of their own, and they meet only in ComposedSurface. The
// child's origin is (10, 5), so its pixel (0, 0) shows at (10, 5) and its unpainted (6, 6) at (16,
// 11).
TEST_F(GdiPixelsTest, WindowDevicesPaintIntoTheWindowsSurface) {
  const HWND top = MakeWindow(nullptr, WS_VISIBLE, 0, RECT{0, 0, 40, 30});
  const HWND child = MakeWindow(top, WS_CHILD | WS_VISIBLE, 7, RECT{10, 5, 20, 15});
  HDC dc = GetDC(top);
  const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{0, 0, 40, 30};
  FillRect(dc, &all, red);
  ReleaseDC(top, dc);
  PAINTSTRUCT ps{};
  dc = BeginPaint(child, &ps);
  const HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  RECT part{0, 0, 5, 5};
  FillRect(dc, &part, green);
  EXPECT_EQ(GetPixel(dc, 4, 4), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 5, 5), kWhite);
  EXPECT_EQ(GetPixel(dc, 10, 0), CLR_INVALID);  // outside the 10 x 10 client area
  EndPaint(child, &ps);
  EXPECT_EQ(display().WindowSurface(child).width, 10);
  const compat::PixelSurface seen = display().ComposedSurface(top);
  ASSERT_EQ(seen.width, 40);
  EXPECT_EQ(seen.at(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(seen.at(10, 5), RGB(0, 255, 0));
  EXPECT_EQ(seen.at(16, 11), kWhite);  // the child's own unpainted pixels
  EXPECT_EQ(seen.at(25, 5), RGB(255, 0, 0));
  // A hidden child is not seen; a grown window keeps its pixels.
  ShowWindow(child, SW_HIDE);
  // The parent's fill covered its whole surface, including the part beneath the child, so red
  // appears as soon as the child is hidden.
  EXPECT_EQ(display().ComposedSurface(top).at(10, 5), RGB(255, 0, 0));
  // Growing from 40 to 50 columns keeps column 39 red, and the new column 45 starts white.
  MoveWindow(top, 0, 0, 50, 30, FALSE);
  dc = GetDC(top);
  EXPECT_EQ(GetPixel(dc, 39, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 45, 0), kWhite);
  // A bitmap goes into no window context.
  const HBITMAP b = CreateBitmap(1, 1, 1, 1, nullptr);
  EXPECT_EQ(SelectObject(dc, b), nullptr);
  // A window's context is given back with ReleaseDC; DeleteDC refuses it and leaves it alive for
  // the next line.
  EXPECT_EQ(DeleteDC(dc), FALSE);
  ReleaseDC(top, dc);
  DeleteObject(b);
  DeleteObject(red);
  DeleteObject(green);
}

// Wraps a payload in a fake resource library and loads it the way a program would, so both the
// decoder and LoadImageW's error reporting are exercised.
class BitmapResourceTest : public GdiPixelsTest {
 protected:
  // Builds a library whose one resource is bitmap 5. Each call uses the same path, and Load frees
  // the library before the next payload takes its place.
  HMODULE Module(const std::string& payloadHex) {
    std::string error;
    const std::string text = "KPRESOURCE 1\nRESOURCE BITMAP 5 HEX\n" + payloadHex + "\nEND\n";
    EXPECT_TRUE(compat::AddFakeResourceModule(system_->modules(), u"C:\\Windows\\System32\\kpbits.dll", text, error))
        << error;
    return LoadLibraryW(u"C:\\Windows\\System32\\kpbits.dll");
  }
  // The pixels LoadImageW made of the payload, or none (with the error).
  std::optional<compat::PixelSurface> Load(const std::string& payload, DWORD* error = nullptr) {
    const HMODULE m = Module(Hex(payload));
    if (!m) return std::nullopt;
    // Cleared so that the error read below comes from LoadImageW; it is read at once, before
    // FreeLibrary can change it.
    SetLastError(0);
    const HANDLE b = LoadImageW(m, MAKEINTRESOURCEW(5), IMAGE_BITMAP, 0, 0, 0);
    if (error) *error = GetLastError();
    FreeLibrary(m);
    if (!b) return std::nullopt;
    // The bitmap outlives the library it came from: the pixels are read after FreeLibrary.
    compat::PixelSurface p = display().BitmapPixels(b);
    BITMAP info{};
    EXPECT_EQ(GetObjectW(b, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, p.width);
    EXPECT_EQ(info.bmHeight, p.height);
    DeleteObject(b);
    return p;
  }
};

TEST_F(BitmapResourceTest, DecodesEachDepthBottomUpAndTopDown) {
  // Explicit lengths keep the zero bytes, at which a plain C string would end. Each is one palette
  // entry or 32-bit pixel in the order blue, green, red, unused.
  const std::string bgrRed = std::string("\x00\x00\xff\x00", 4), bgrBlue = std::string("\xff\x00\x00\x00", 4);
  struct Case {
    const char* name;
    std::string payload;
    COLORREF topLeft, topRight, bottomLeft;
  };
  // Two 24-bit pixels take 6 bytes, padded to 8. Below 8 bits the leftmost pixel sits in the high
  // bits: 0x10 at 4 bits is index 1 then 0, red then blue, and 0x40 at 1 bit is 0 then 1. A colour
  // count of 0 means the full palette, two entries at 1 bit.
  const Case cases[] = {
      // 2 x 2, rows padded to 4 bytes; bottom row first.
      {"24 bottom-up", Header(2, 2, 24, 0) + std::string("\x00\xff\x00" "\xff\x00\x00" "\x00\x00", 8) +
                           std::string("\x00\x00\xff" "\xff\xff\xff" "\x00\x00", 8),
       RGB(255, 0, 0), kWhite, RGB(0, 255, 0)},
      {"24 top-down", Header(2, -2, 24, 0) + std::string("\x00\x00\xff" "\xff\xff\xff" "\x00\x00", 8) +
                          std::string("\x00\xff\x00" "\xff\x00\x00" "\x00\x00", 8),
       RGB(255, 0, 0), kWhite, RGB(0, 255, 0)},
      {"32", Header(2, 2, 32, 0) + bgrBlue + bgrRed + bgrRed + bgrBlue, RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 0, 255)},
      // Palettes: index 1 red, index 0 blue.
      {"8 with 2 colours", Header(2, 2, 8, 2) + bgrBlue + bgrRed + std::string("\x00\x00\x00\x00" "\x01\x00\x00\x00", 8),
       RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 0, 255)},
      {"4", Header(2, 2, 4, 2) + bgrBlue + bgrRed + std::string("\x01\x00\x00\x00" "\x10\x00\x00\x00", 8), RGB(255, 0, 0),
       RGB(0, 0, 255), RGB(0, 0, 255)},
      {"1", Header(2, 2, 1, 0) + bgrBlue + bgrRed + std::string("\x80\x00\x00\x00" "\x40\x00\x00\x00", 8), RGB(0, 0, 255),
       RGB(255, 0, 0), RGB(255, 0, 0)},
  };
  for (const Case& c : cases) {
    const std::optional<compat::PixelSurface> p = Load(c.payload);
    ASSERT_TRUE(p.has_value()) << c.name;
    ASSERT_EQ(p->width, 2) << c.name;
    ASSERT_EQ(p->height, 2) << c.name;
    EXPECT_FALSE(p->mono);
    EXPECT_EQ(p->at(0, 0), c.topLeft) << c.name;
    EXPECT_EQ(p->at(1, 0), c.topRight) << c.name;
    EXPECT_EQ(p->at(0, 1), c.bottomLeft) << c.name;
  }
}

TEST_F(BitmapResourceTest, RefusesPayloadsThatClaimMoreThanTheyHold) {
  // Exactly two padded rows of a 2 x 2 picture at 24 bits, so the first case lacks 8 of its 24
  // bytes and the second lacks one.
  const std::string rows = std::string(16, '\0');
  struct Case {
    const char* name;
    std::string payload;
  };
  // An 8-bit picture with colour count 0 claims 256 entries, 1024 bytes, where 8 follow. INT32_MIN
  // has no positive counterpart in 32 bits, so it cannot simply be negated into a row count.
  const Case cases[] = {
      {"one row short", Header(2, 3, 24, 0) + rows},
      {"one byte short", Header(2, 2, 24, 0) + rows.substr(0, 15)},
      {"palette beyond the payload", Header(1, 1, 8, 0) + std::string(8, '\0')},
      {"more colours than the depth has", Header(1, 1, 1, 3) + std::string(16, '\0')},
      {"header larger than the payload", std::string("\xff\x00\x00\x00", 4) + Header(1, 1, 24, 0).substr(4) + rows},
      {"short header", Header(1, 1, 24, 0).substr(0, 39)},
      {"zero width", Header(0, 1, 24, 0) + rows},
      {"most negative height", Header(1, INT32_MIN, 24, 0) + rows},
      {"16 bits", Header(1, 1, 16, 0) + rows},
      {"huge", Header(40000, 40000, 1, 0) + rows},
  };
  for (const Case& c : cases) {
    DWORD error = 0;
    // The error check matters as well: if the library itself failed to load, Load would also
    // return nothing, but error would stay 0.
    EXPECT_FALSE(Load(c.payload, &error).has_value()) << c.name;
    EXPECT_EQ(error, ERROR_INVALID_DATA) << c.name;
  }
  // The exact size loads.
  EXPECT_TRUE(Load(Header(2, 2, 24, 0) + rows).has_value());
}

}  // namespace

namespace {

// The limit counts pixels and is inclusive: 10 x 10 = 100 is made, 10 x 11 = 110 is not, whether
// through CreateCompatibleBitmap or CreateBitmap.
TEST_F(GdiPixelsTest, ABitmapLargerThanTheDisplaysBoundIsNotMade) {
  const HDC screen = GetDC(nullptr);
  // setSettings takes the whole record, so a copy is changed and the other values go back as they
  // were.
  compat::DisplaySettings settings = system_->display().settings();
  settings.maxBitmapPixels = 100;
  system_->display().setSettings(settings);
  const HBITMAP small = CreateCompatibleBitmap(screen, 10, 10);
  SetLastError(0);
  const HBITMAP large = CreateCompatibleBitmap(screen, 10, 11);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_NE(small, nullptr);
  EXPECT_EQ(large, nullptr);
  EXPECT_EQ(CreateBitmap(11, 10, 1, 32, nullptr), nullptr);
  // Zero lifts the limit, and the size refused above is now made.
  settings.maxBitmapPixels = 0;
  system_->display().setSettings(settings);
  const HBITMAP again = CreateCompatibleBitmap(screen, 10, 11);
  EXPECT_NE(again, nullptr);
  DeleteObject(small);
  DeleteObject(again);
  ReleaseDC(nullptr, screen);
}

}  // namespace
