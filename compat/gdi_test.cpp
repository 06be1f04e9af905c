/*
 * Checks the object and text side of the headless GDI: fonts, brushes and contexts are created,
 * selected, counted and freed, and text is measured with fixed character widths. What a context
 * draws is read back from the display's records of texts and fills, or from the pixels of a memory
 * context for pattern brushes. Font enumeration passes its results through callbacks that collect
 * into a vector handed over as an LPARAM. Many expected values depend on the display's dpi, which
 * some tests change while contexts are open.
 */
#include "compat/gdi.h"
#include "compat/brush.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compat/codepage.h"
#include "compat/testing/gdi.h"
#include "compat/testing/spooler.h"
#include "compat/testing/ui_fixture.h"
#include "compat/window.h"
#include "compat/window_state.h"

namespace {

using compat::testing::UiScriptTest;

// Gives the tests the display device, where they change dpi and font families and read the counts
// of live objects.
class GdiTest : public UiScriptTest {
 protected:
  compat::DisplayDevice& display() { return system_->display(); }

  // Fields not set here stay zero. A negative height asks for a character height and a positive
  // one for a cell height, which is why -12 and 20 are measured differently below.
  LOGFONTW Font(LONG height, LONG weight = FW_NORMAL, LONG width = 0) {
    LOGFONTW f{};
    f.lfHeight = height;
    f.lfWidth = width;
    f.lfWeight = weight;
    const char16_t face[] = u"Arial";
    // sizeof counts the terminating zero too, so the face name is complete in the structure.
    std::memcpy(f.lfFaceName, face, sizeof face);
    return f;
  }
};

// A font lives until DeleteObject succeeds, and that needs it to be out of each context first.
// Stock objects are outside this count.
TEST_F(GdiTest, EveryFontMadeIsCountedUntilDeleted) {
  HWND w = MakeWindow(nullptr, WS_POPUP);
  ASSERT_EQ(display().LiveFonts(), 0u);
  const LOGFONTW logical = Font(-12, FW_BOLD);
  HFONT a = CreateFontIndirectW(&logical);
  // The same description twice must give two separate handles, each to be deleted by itself.
  HFONT b = CreateFontIndirectW(&logical);
  ASSERT_TRUE(a && b && a != b);
  EXPECT_EQ(display().LiveFonts(), 2u);
  HDC dc = GetDC(w);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(display().LiveDeviceContexts(), 1u);
  // SelectObject returns the font it replaces. The caller has to keep it, as putting it back is
  // what lets a be deleted.
  HGDIOBJ original = SelectObject(dc, a);
  EXPECT_EQ(original, GetStockObject(SYSTEM_FONT));  // a new context's font
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), a);
  EXPECT_FALSE(DeleteObject(a));  // still selected: kept
  EXPECT_EQ(display().LiveFonts(), 2u);
  EXPECT_EQ(SelectObject(dc, original), a);
  EXPECT_TRUE(DeleteObject(a));
  EXPECT_FALSE(DeleteObject(a));  // gone
  EXPECT_TRUE(DeleteObject(b));
  EXPECT_EQ(display().LiveFonts(), 0u);
  // Deleting a stock object reports success but changes nothing, as the type query on the next
  // line shows.
  EXPECT_TRUE(DeleteObject(GetStockObject(DEFAULT_GUI_FONT)));  // stock objects stay
  EXPECT_EQ(GetObjectType(GetStockObject(DEFAULT_GUI_FONT)), OBJ_FONT);
  EXPECT_EQ(display().LiveFonts(), 0u);
  EXPECT_EQ(ReleaseDC(w, dc), 1);
  // The handle is already gone, so a second release gives 0 and the count does not drop twice.
  EXPECT_EQ(ReleaseDC(w, dc), 0);
  EXPECT_EQ(display().LiveDeviceContexts(), 0u);
}

// The expected widths fit seven sixteenths of the height, rounded: 16 gives 7, 20 gives 8.75 and
// so 9, 24 gives 10.5 and so 11. Bold and semibold add one pixel, also to a width given explicitly
// (5 becomes 6). A height of 0 means the default, which does follow the dpi.
TEST_F(GdiTest, FixedTextMetricsFollowTheFontAndTheDisplay) {
  struct Case {
    int dpi;
    bool stock;  // the context's default font, else a font of:
    LONG height, weight, width;
    LONG tmHeight, tmAveCharWidth;
  };
  // The last case uses the most negative height, whose sign cannot be flipped in 32 bits. The
  // result has to be a large positive height, 0x40000000, with 7/16 of it, 0x1C000000, as the
  // width.
  const Case cases[] = {
      {96, true, 0, 0, 0, 16, 7},         {144, true, 0, 0, 0, 24, 11},
      {120, true, 0, 0, 0, 20, 9},        {96, false, -12, FW_NORMAL, 0, 16, 7},
      {144, false, -12, FW_NORMAL, 0, 16, 7},  // a font's height is in pixels: the display does not change it
      {96, false, 20, FW_NORMAL, 0, 20, 9},    {96, false, -12, FW_BOLD, 0, 16, 8},
      {96, false, -12, FW_SEMIBOLD, 5, 16, 6}, {96, false, 0, FW_NORMAL, 0, 16, 7},
      {144, false, 0, FW_NORMAL, 0, 24, 11},   {96, false, -2147483647 - 1, 0, 0, 0x40000000, 0x1C000000},
  };
  HWND w = MakeWindow(nullptr, WS_POPUP);
  for (const Case& c : cases) {
    display().setDpi(c.dpi, c.dpi);
    HDC dc = GetDC(w);
    HFONT font = nullptr;
    if (!c.stock) {
      const LOGFONTW logical = Font(c.height, c.weight, c.width);
      font = CreateFontIndirectW(&logical);
      SelectObject(dc, font);
    }
    TEXTMETRICW m{};
    ASSERT_TRUE(GetTextMetricsW(dc, &m));
    EXPECT_EQ(m.tmHeight, c.tmHeight) << c.dpi << " " << c.height;
    EXPECT_EQ(m.tmAveCharWidth, c.tmAveCharWidth) << c.dpi << " " << c.height;
    EXPECT_EQ(m.tmMaxCharWidth, m.tmAveCharWidth);
    EXPECT_EQ(m.tmAscent + m.tmDescent, m.tmHeight);
    SIZE extent{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, u"abcd", 4, &extent));
    // With one width for all characters, the extent is just the count times the average width.
    EXPECT_EQ(extent.cx, 4 * c.tmAveCharWidth);
    EXPECT_EQ(extent.cy, c.tmHeight);
    // The font is still selected here. Releasing the context first frees it, so that DeleteObject
    // works and the final count can reach zero.
    ReleaseDC(w, dc);
    if (font) DeleteObject(font);
  }
  EXPECT_EQ(display().LiveFonts(), 0u);
}

// Reading an object back follows the size protocol: a null buffer asks for the size needed, a
// short one is filled as far as it goes, and a deleted handle gives 0.
TEST_F(GdiTest, GetObjectGivesTheLogicalFontBack) {
  LOGFONTW logical = Font(-17, FW_BOLD);
  logical.lfItalic = 1;
  HFONT font = CreateFontIndirectW(&logical);
  EXPECT_EQ(GetObjectW(font, 0, nullptr), static_cast<int>(sizeof(LOGFONTW)));
  LOGFONTW back{};
  ASSERT_EQ(GetObjectW(font, sizeof back, &back), static_cast<int>(sizeof(LOGFONTW)));
  EXPECT_EQ(back.lfHeight, -17);
  EXPECT_EQ(back.lfWeight, FW_BOLD);
  EXPECT_EQ(back.lfItalic, 1);
  EXPECT_EQ(std::u16string(back.lfFaceName), u"Arial");
  // A short buffer gets what fits, nothing beyond.
  BYTE part[8];
  // The filler shows whether the call writes past its 4 bytes: part[4] must still be 0xAB.
  std::memset(part, 0xAB, sizeof part);
  EXPECT_EQ(GetObjectW(font, 4, part), 4);
  EXPECT_EQ(part[4], 0xAB);
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_EQ(GetObjectW(font, sizeof back, &back), 0);
  // The stock fonts follow the display.
  display().setDpi(144, 144);
  ASSERT_EQ(GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof back, &back), static_cast<int>(sizeof(LOGFONTW)));
  // -18 at 144 dpi is a 9 point font: 9 * 144 / 72 = 18.
  EXPECT_EQ(back.lfHeight, -18);
  EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
}

TEST_F(GdiTest, DrawTextMeasuresWithFixedWidths) {
  HWND w = MakeWindow(nullptr, WS_POPUP);
  HDC dc = GetDC(w);
  // right and bottom are distances from the rectangle's corner, and result is the height DrawTextW
  // returns.
  struct Case {
    const char16_t* text;
    int count;
    UINT format;
    LONG width;  // of the rectangle given
    LONG right, bottom, result;
  };
  const UINT calc = DT_CALCRECT | DT_SINGLELINE;
  // Breaking at words, "aaa bbb" needs 7 * 7 = 49: it fits in 50 but not in 48, which then takes
  // three lines. An expanded tab counts as 8 characters, so "a\tb" is 10 * 7 = 70. A trailing
  // carriage return opens one more empty line, hence 48 for three lines.
  const Case cases[] = {
      {u"Paper", -1, calc, 0, 35, 16, 16},
      {u"Paper Size", 5, calc, 0, 35, 16, 16},  // a count of characters
      {u"&Paper", -1, calc, 0, 35, 16, 16},      // an access key is not shown
      {u"&&A", -1, calc, 0, 14, 16, 16},
      {u"&Paper", -1, calc | DT_NOPREFIX, 0, 42, 16, 16},
      {u"", -1, calc, 0, 0, 16, 16},
      {u"ab\ncde", -1, DT_CALCRECT, 0, 21, 32, 32},
      {u"ab\r\ncde\r", -1, DT_CALCRECT, 0, 21, 48, 48},
      {u"ab\ncde", -1, calc, 0, 42, 16, 16},  // one line: the line feed is a character
      {u"aaa bbb ccc", -1, DT_CALCRECT | DT_WORDBREAK, 50, 49, 32, 32},
      {u"aaa bbb ccc", -1, DT_CALCRECT | DT_WORDBREAK, 48, 21, 48, 48},
      {u"aaaaaaaaa b", -1, DT_CALCRECT | DT_WORDBREAK, 30, 63, 32, 32},  // a long word keeps its own line
      {u"a\tb", -1, calc | DT_EXPANDTABS, 0, 70, 16, 16},
      {u"a\tb", -1, calc, 0, 21, 16, 16},
  };
  for (const Case& c : cases) {
    // The corner lies away from zero so that a result given as an absolute position, or a moved
    // left edge, would be noticed.
    RECT r{10, 20, 10 + c.width, 20};
    EXPECT_EQ(DrawTextW(dc, c.text, c.count, &r, c.format), c.result) << compat::Utf16ToUtf8(c.text);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 10 + c.right) << compat::Utf16ToUtf8(c.text);
    EXPECT_EQ(r.bottom, 20 + c.bottom) << compat::Utf16ToUtf8(c.text);
  }
  EXPECT_TRUE(system_->display().TextsDrawn().empty());  // measuring draws nothing
  // At 144 dpi the context's font is larger.
  display().setDpi(144, 144);
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, u"Paper", -1, &r, calc);
  // The open context picks up the new dpi without being fetched again: five characters of 11 make
  // 55.
  EXPECT_EQ(r.right, 55);
  EXPECT_EQ(r.bottom, 24);
  ReleaseDC(w, dc);
}

// The return value is the distance from the top of the rectangle to the bottom of the text, so it
// includes the offset from centring or bottom alignment: 40 for text at the bottom of a 40 high
// rectangle, 32 for two lines from the top.
TEST_F(GdiTest, DrawTextRecordsWhatItDraws) {
  HWND w = MakeWindow(nullptr, WS_POPUP);
  HDC dc = GetDC(w);
  RECT r{0, 0, 100, 40};
  EXPECT_EQ(DrawTextW(dc, u"&Copies", -1, &r, DT_SINGLELINE | DT_VCENTER), 28);  // (40 - 16) / 2 + 16
  EXPECT_EQ(DrawTextW(dc, u"x", 1, &r, DT_SINGLELINE | DT_BOTTOM), 40);
  EXPECT_EQ(DrawTextW(dc, u"two\nlines", -1, &r, DT_LEFT), 32);
  const auto drawn = system_->display().TextsDrawn();
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].window, w);
  EXPECT_EQ(drawn[0].dc, dc);
  // The record keeps the text as it was passed, with the access key mark that is not shown on
  // screen.
  EXPECT_EQ(drawn[0].text, u"&Copies");
  EXPECT_EQ(drawn[0].format, DT_SINGLELINE | DT_VCENTER);
  EXPECT_EQ(drawn[0].rect.right, 100);
  EXPECT_EQ(drawn[0].font, GetStockObject(SYSTEM_FONT));
  ReleaseDC(w, dc);
  EXPECT_EQ(DrawTextW(dc, u"x", 1, &r, 0), 0);  // released
  EXPECT_EQ(DrawTextW(nullptr, u"x", 1, &r, 0), 0);
}

TEST_F(GdiTest, DeviceCapsFollowTheDisplaySettings) {
  HWND w = MakeWindow(nullptr, WS_POPUP);
  HDC dc = GetDC(w);
  HDC screen = GetDC(nullptr);
  ASSERT_TRUE(dc && screen);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  // The values are horizontal dpi, vertical dpi, width and height. They differ from one another,
  // so an answer taken from the wrong field would show, and both contexts opened earlier must
  // report the new ones.
  display().setSettings(compat::DisplaySettings{144, 120, 2560, 1440});
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 144);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 120);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 2560);
  EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 1440);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(screen, 9999), 0);
  ReleaseDC(nullptr, screen);
  ReleaseDC(w, dc);
  // A released context answers 0, the same as an unknown index does above.
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 0);
  HWND gone = MakeWindow(nullptr, WS_POPUP);
  DestroyWindow(gone);
  EXPECT_EQ(GetDC(gone), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// Solid brushes are counted like fonts, while stock brushes and pens keep one handle and survive
// DeleteObject.
TEST_F(GdiTest, BrushesAreCountedAndStockOnesStay) {
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  EXPECT_EQ(display().LiveBrushes(), 1u);
  // Laid out like a LOGBRUSH, so that GetObjectW can fill it and its size can be compared with the
  // returned byte count.
  struct {
    UINT style;
    COLORREF color;
    ULONG_PTR hatch;
  } record{};
  ASSERT_EQ(GetObjectW(brush, sizeof record, &record), static_cast<int>(sizeof record));
  EXPECT_EQ(record.color, RGB(1, 2, 3));
  EXPECT_EQ(GetObjectType(brush), OBJ_BRUSH);
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_EQ(display().LiveBrushes(), 0u);
  EXPECT_EQ(GetStockObject(WHITE_BRUSH), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), OBJ_PEN);
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));  // stock: stays
  EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), OBJ_PEN);
  EXPECT_EQ(GetStockObject(-1), nullptr);
  ASSERT_EQ(GetObjectW(GetStockObject(NULL_BRUSH), sizeof record, &record), static_cast<int>(sizeof record));
  EXPECT_EQ(record.style, 1u);  // hollow
  EXPECT_EQ(display().LiveBrushes(), 0u);
}

TEST(MulDivTest, RoundsHalvesAwayFromZero) {
  struct Case {
    int n, num, den, expected;
  };
  const Case cases[] = {{13, 144, 96, 20}, {6, 120, 96, 8}, {-3, 13, 8, -5}, {1, 1, 0, -1}, {0x7FFFFFFF, 2, 1, -1}};
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.n, c.num, c.den), c.expected);
}

// The families the enumeration saw, with the type of each.
struct SeenFamily {
  std::u16string face;
  DWORD type;
  BYTE charSet;
};
int CollectFamily(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM seen) {
  // The LPARAM is the address of the caller's vector, which must outlive the enumeration call.
  auto* list = reinterpret_cast<std::vector<SeenFamily>*>(seen);
  EXPECT_EQ(metrics->tmCharSet, font->lfCharSet);
  list->push_back({font->lfFaceName, type, font->lfCharSet});
  // Zero ends the enumeration. The test counts on the vector being empty at the start, since its
  // size decides when to stop.
  return list->size() < 2 ? 1 : 0;  // stops after the second
}

// The result of EnumFontFamiliesW is the callback's last answer. Here the second family returns 0,
// so the third is not reached and the call gives 0; with no match the callback does not run and
// the result is 1.
TEST_F(GdiTest, FontFamiliesAreEnumeratedUntilTheCallbackStops) {
  display().setFontFamilies({{u"Arial"}, {u"Modern", RASTER_FONTTYPE, 255}, {u"Times New Roman"}});
  HDC dc = GetDC(GetDesktopWindow());
  ASSERT_NE(dc, nullptr);
  std::vector<SeenFamily> seen;
  EXPECT_EQ(EnumFontFamiliesW(dc, nullptr, CollectFamily, reinterpret_cast<LPARAM>(&seen)), 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].face, u"Arial");
  EXPECT_EQ(seen[0].type, TRUETYPE_FONTTYPE);
  EXPECT_EQ(seen[1].face, u"Modern");
  EXPECT_EQ(seen[1].type, RASTER_FONTTYPE);
  EXPECT_EQ(seen[1].charSet, 255);
  // One family by name, without case.
  seen.clear();
  EXPECT_EQ(EnumFontFamiliesW(dc, u"times new roman", CollectFamily, reinterpret_cast<LPARAM>(&seen)), 1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].face, u"Times New Roman");
  seen.clear();
  EXPECT_EQ(EnumFontFamiliesW(dc, u"Courier", CollectFamily, reinterpret_cast<LPARAM>(&seen)), 1)
      << "nothing to call back: 1";
  EXPECT_TRUE(seen.empty());
  // Failures never call back.
  EXPECT_EQ(EnumFontFamiliesW(nullptr, nullptr, CollectFamily, reinterpret_cast<LPARAM>(&seen)), 0);
  EXPECT_EQ(EnumFontFamiliesW(dc, nullptr, nullptr, 0), 0);
  // Makes a call with valid arguments fail, so that a caller's handling of a failed enumeration
  // can be tried. seen is still empty from before and must stay so.
  display().setFontEnumerationFails(true);
  EXPECT_EQ(EnumFontFamiliesW(dc, nullptr, CollectFamily, reinterpret_cast<LPARAM>(&seen)), 0);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(ReleaseDC(GetDesktopWindow(), dc), 1);
  EXPECT_EQ(display().LiveDeviceContexts(), 0u);
}

// What a callback sees of one font, read as the full records.
struct SeenFace {
  std::u16string face;
  std::u16string fullName;
  std::u16string style;
  DWORD type;
  LONG weight;
  BYTE italic;
  DWORD ntmFlags;
};
int CollectFace(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM seen) {
  // The LOGFONTW is the first member of a larger record, which makes this cast usable. It holds
  // only because the enumeration passes the complete ENUMLOGFONTW and NEWTEXTMETRICW; a bare
  // LOGFONTW would be read past its end.
  const auto* full = reinterpret_cast<const ENUMLOGFONTW*>(font);
  const auto* ntm = static_cast<const NEWTEXTMETRICW*>(metrics);
  EXPECT_EQ(ntm->tmItalic, font->lfItalic);
  reinterpret_cast<std::vector<SeenFace>*>(seen)->push_back({font->lfFaceName, full->elfFullName, full->elfStyle,
                                                              type, font->lfWeight, font->lfItalic, ntm->ntmFlags});
  return 1;
}

// A null family lists one face per family, a name lists all faces of that family. CollectFace does
// not stop early, so the result must be 1.
std::vector<SeenFace> Faces(HDC dc, const char16_t* family) {
  std::vector<SeenFace> seen;
  EXPECT_EQ(EnumFontFamiliesW(dc, family, CollectFace, reinterpret_cast<LPARAM>(&seen)), 1);
  return seen;
}

// With a name, a family gives one callback per face. The face name stays that of the family, and
// the full name and style tell the faces apart.
TEST_F(GdiTest, AFamilyByNameListsItsFacesWithTheirFullNames) {
  compat::InstalledFontFamily arial{u"Arial"};
  arial.faces = {{u"Arial", u"Regular", FW_NORMAL, false}, {u"Arial Bold Italic", u"Bold Italic", FW_BOLD, true}};
  compat::InstalledFontFamily open{u"Open Outline", TRUETYPE_FONTTYPE};
  // The second family gets flags but no faces, which covers both the made-up "Regular" face and
  // the passing on of the flags.
  open.ntmFlags = NTM_PS_OPENTYPE;
  display().setFontFamilies({arial, open});
  HDC dc = GetDC(nullptr);
  ASSERT_NE(dc, nullptr);

  // Every family once, with its first face.
  std::vector<SeenFace> seen = Faces(dc, nullptr);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].face, u"Arial");
  EXPECT_EQ(seen[0].fullName, u"Arial");
  EXPECT_EQ(seen[0].style, u"Regular");
  EXPECT_EQ(seen[0].ntmFlags, 0u);
  EXPECT_EQ(seen[1].fullName, u"Open Outline") << "a family without faces is its own face";
  EXPECT_EQ(seen[1].style, u"Regular");
  EXPECT_EQ(seen[1].ntmFlags, NTM_PS_OPENTYPE);

  // One family: each of its faces, under the family's face name.
  seen = Faces(dc, u"ARIAL");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].face, u"Arial");
  EXPECT_EQ(seen[1].fullName, u"Arial Bold Italic");
  EXPECT_EQ(seen[1].style, u"Bold Italic");
  EXPECT_EQ(seen[1].weight, FW_BOLD);
  EXPECT_EQ(seen[1].italic, 1);
  EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
}

// Comparing whole vectors fixes the order as well as the names, so a change to the default
// families or their faces shows up here.
TEST_F(GdiTest, ANewScreenHasAFewTrueTypeFamilies) {
  HDC dc = GetDC(nullptr);
  std::vector<std::u16string> families;
  for (const SeenFace& f : Faces(dc, nullptr)) {
    EXPECT_EQ(f.type, TRUETYPE_FONTTYPE) << compat::Utf16ToUtf8(f.face);
    families.push_back(f.face);
  }
  EXPECT_EQ(families, (std::vector<std::u16string>{u"Arial", u"Courier New", u"Segoe UI", u"Times New Roman"}));
  std::vector<std::u16string> arial;
  for (const SeenFace& f : Faces(dc, u"Arial")) arial.push_back(f.fullName);
  EXPECT_EQ(arial, (std::vector<std::u16string>{u"Arial", u"Arial Bold", u"Arial Bold Italic", u"Arial Italic"}));
  ReleaseDC(nullptr, dc);
}

// Device fonts belong to a printer, not to its driver: both printers share "Office Driver", yet
// only the first one lists Helvetica and Courier. They come after the installed families.
TEST_F(GdiTest, APrintersInformationContextListsItsDeviceFontsAfterTheInstalledOnes) {
  display().setFontFamilies({{u"Arial"}});
  ASSERT_TRUE(system_.AddPrinter(u"Office", u"Office Driver"));
  ASSERT_TRUE(system_->spooler().EditPrinter(u"Office", [](compat::SpoolerPrinter& p) {
    p.deviceFonts = {{u"Helvetica", DEVICE_FONTTYPE}, {u"Courier", DEVICE_FONTTYPE}};
  }));
  ASSERT_TRUE(system_.AddPrinter(u"Plain", u"Office Driver"));

  // The name is given in lower case on purpose; the printer was added as "Office".
  HDC ic = CreateICW(nullptr, u"office", nullptr, nullptr);
  ASSERT_NE(ic, nullptr) << "printer names are compared without case";
  EXPECT_EQ(GetObjectType(ic), OBJ_DC);
  // No core driver is registered for the printer's driver, so no device
  // answers its questions.
  EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSY), 0);
  // SetGraphicsMode returns the mode that was in force before, so a new context reports
  // GM_COMPATIBLE.
  EXPECT_EQ(SetGraphicsMode(ic, GM_ADVANCED), GM_COMPATIBLE);
  std::vector<std::u16string> names;
  std::vector<DWORD> types;
  for (const SeenFace& f : Faces(ic, nullptr)) {
    names.push_back(f.fullName);
    types.push_back(f.type);
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Arial", u"Helvetica", u"Courier"}));
  EXPECT_EQ(types, (std::vector<DWORD>{TRUETYPE_FONTTYPE, DEVICE_FONTTYPE, DEVICE_FONTTYPE}));
  ASSERT_EQ(Faces(ic, u"Courier").size(), 1u);
  // The screen and another printer do not have them.
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(Faces(screen, nullptr).size(), 1u);
  HDC plain = CreateICW(nullptr, u"Plain", nullptr, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(Faces(plain, nullptr).size(), 1u);

  // An information context is deleted, not released.
  EXPECT_EQ(ReleaseDC(nullptr, ic), 0);
  EXPECT_TRUE(DeleteDC(ic));
  EXPECT_TRUE(DeleteDC(plain));
  EXPECT_FALSE(DeleteDC(screen)) << "a window's context is released, not deleted";
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  EXPECT_EQ(display().LiveDeviceContexts(), 0u);

  // The cast gives both elements the same type; a bare nullptr next to a string would keep the
  // list's type from being deduced.
  for (const char16_t* name : {static_cast<const char16_t*>(nullptr), u"No Such Printer"}) {
    SetLastError(0);
    EXPECT_EQ(CreateICW(nullptr, name, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  }
}

// Character sets, code pages and signature bits are three views of one table: 204, 1251 and bit 2
// belong together. Sets without a fixed code page here, such as 1, 2 and 255, are refused, and so
// is an unknown flag such as 7.
TEST(TranslateCharsetInfoTest, CharacterSetsCodePagesAndSignatures) {
  struct Case {
    DWORD source;
    DWORD flags;
    BOOL ok;
    UINT charSet, codePage;
    DWORD bits;
  };
  const Case cases[] = {
      {0, TCI_SRCCHARSET, TRUE, 0, 1252, 1u << 0},
      {128, TCI_SRCCHARSET, TRUE, 128, 932, 1u << 17},
      {204, TCI_SRCCHARSET, TRUE, 204, 1251, 1u << 2},
      {136, TCI_SRCCHARSET, TRUE, 136, 950, 1u << 20},
      {1, TCI_SRCCHARSET, FALSE, 0, 0, 0},    // DEFAULT_CHARSET
      {2, TCI_SRCCHARSET, FALSE, 0, 0, 0},    // SYMBOL_CHARSET
      {255, TCI_SRCCHARSET, FALSE, 0, 0, 0},  // OEM_CHARSET
      {949, TCI_SRCCODEPAGE, TRUE, 129, 949, 1u << 19},
      {437, TCI_SRCCODEPAGE, FALSE, 0, 0, 0},
      {0, 7, FALSE, 0, 0, 0},
  };
  for (const Case& c : cases) {
    CHARSETINFO info{};
    // For a character set or code page the number itself travels in the pointer argument and is
    // not an address. Only TCI_SRCFONTSIG passes a real pointer.
    const BOOL ok = TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<uintptr_t>(c.source)), &info, c.flags);
    EXPECT_EQ(ok, c.ok) << c.source << " flags " << c.flags;
    // After a refusal there is no result in info to compare.
    if (!ok) continue;
    EXPECT_EQ(info.ciCharset, c.charSet) << c.source;
    EXPECT_EQ(info.ciACP, c.codePage) << c.source;
    EXPECT_EQ(info.fs.fsCsb[0], c.bits) << c.source;
  }
  // A signature: its lowest code-page bit.
  DWORD bits[2] = {(1u << 17) | (1u << 2), 0};
  CHARSETINFO info{};
  ASSERT_TRUE(TranslateCharsetInfo(bits, &info, TCI_SRCFONTSIG));
  EXPECT_EQ(info.ciACP, 1251u);
  // Bit 30 stands for none of the code pages known here, so the lookup has to fail.
  DWORD none = 1u << 30;
  EXPECT_FALSE(TranslateCharsetInfo(&none, &info, TCI_SRCFONTSIG));
  EXPECT_FALSE(TranslateCharsetInfo(nullptr, nullptr, TCI_SRCCHARSET));
}

}  // namespace

// Text colours and the background mode belong to each device context and
// go into the record of what it draws; FillRect records the brush's colour.
TEST_F(GdiTest, ColoursAndFillsAreTheContextsOwn) {
  HWND w = MakeWindow(nullptr, WS_POPUP);
  HDC dc = GetDC(w);
  // A second context on the same window, to show that the settings belong to the context: what is
  // set on dc must not appear in other.
  HDC other = GetDC(w);
  EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
  EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_EQ(SetTextColor(dc, RGB(9, 8, 7)), RGB(0, 0, 0));
  EXPECT_EQ(SetBkColor(dc, RGB(1, 2, 3)), RGB(255, 255, 255));
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  // Zero signals the refusal, and the mode set before remains, as the next line checks.
  EXPECT_EQ(SetBkMode(dc, 7), 0);  // no such mode: kept
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  EXPECT_EQ(GetTextColor(other), RGB(0, 0, 0));
  RECT r{0, 0, 50, 10};
  DrawTextW(dc, u"x", 1, &r, DT_SINGLELINE);
  DrawTextW(other, u"y", 1, &r, DT_SINGLELINE);
  const auto texts = display().TextsDrawn();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].textColor, RGB(9, 8, 7));
  EXPECT_EQ(texts[0].backMode, TRANSPARENT);
  EXPECT_EQ(texts[1].textColor, RGB(0, 0, 0));
  EXPECT_EQ(texts[1].backMode, OPAQUE);

  HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
  EXPECT_EQ(FillRect(dc, &r, brush), 1);
  // Filling with a hollow brush succeeds but leaves no record, so only one fill is expected below
  // although two calls returned 1.
  EXPECT_EQ(FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 1);  // hollow: nothing
  EXPECT_EQ(FillRect(dc, nullptr, brush), 0);
  EXPECT_EQ(FillRect(dc, &r, nullptr), 0);
  const auto fills = display().FillsDrawn();
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].window, w);
  EXPECT_EQ(fills[0].color, RGB(4, 5, 6));
  EXPECT_EQ(fills[0].rect.right, 50);
  DeleteObject(brush);
  ReleaseDC(w, other);
  ReleaseDC(w, dc);
  // By now dc is released. The calls report this in their own ways: CLR_INVALID for a colour, 0
  // for the mode and for the fill.
  EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);
  EXPECT_EQ(GetBkMode(dc), 0);
  EXPECT_EQ(FillRect(dc, &r, brush), 0);
}

namespace {

// A separate fixture for pattern brushes, which are judged by the pixels they leave in a memory
// context and not by the display's records.
class PatternBrushTest : public UiScriptTest {};

// The colour of a memory context's bitmap at (x, y).
COLORREF At(HDC dc, int x, int y) { return GetPixel(dc, x, y); }

}  // namespace

TEST_F(PatternBrushTest, AColourPatternIsTiledFromTheBrushOrigin) {
  // A 2 x 1 pattern: red, then blue.
  const DWORD bits[] = {0x00FF0000, 0x000000FF};
  const HBITMAP tile = CreateBitmap(2, 1, 1, 32, bits);
  ASSERT_NE(tile, nullptr);
  const HBRUSH brush = CreatePatternBrush(tile);
  ASSERT_NE(brush, nullptr);
  DeleteObject(tile);  // the brush keeps its own copy
  struct {
    UINT style;
    COLORREF color;
    ULONG_PTR hatch;
  } record{};
  EXPECT_EQ(GetObjectW(brush, sizeof record, &record), static_cast<int>(sizeof record));
  // Style 3 is a pattern brush. It can still be read after the bitmap was deleted.
  EXPECT_EQ(record.style, 3u);

  const HDC dc = CreateCompatibleDC(nullptr);
  // Five columns are not a multiple of the tile's two, so the last tile is cut off halfway.
  const HBITMAP image = CreateBitmap(5, 2, 1, 32, nullptr);
  const HGDIOBJ old = SelectObject(dc, image);
  const RECT all{0, 0, 5, 2};
  ASSERT_EQ(FillRect(dc, &all, brush), 1);
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(At(dc, x, 0), x % 2 ? RGB(0, 0, 255) : RGB(255, 0, 0)) << x;
    EXPECT_EQ(At(dc, x, 1), At(dc, x, 0)) << x;
  }
  // Moved by one pixel, the tiles swap.
  SetBrushOrgEx(dc, 1, 0, nullptr);
  const RECT part{1, 0, 3, 1};
  FillRect(dc, &part, brush);
  EXPECT_EQ(At(dc, 1, 0), RGB(255, 0, 0));
  EXPECT_EQ(At(dc, 2, 0), RGB(0, 0, 255));
  EXPECT_EQ(At(dc, 0, 0), RGB(255, 0, 0)) << "outside the rectangle";
  SelectObject(dc, old);
  DeleteObject(image);
  DeleteDC(dc);
  DeleteObject(brush);
}

TEST_F(PatternBrushTest, AOneBitPatternTakesTheTextAndBackgroundColours) {
  // Row of 2 pixels, leftmost in the high bit: black, white.
  const BYTE bits[] = {0x40, 0x00};
  const HBITMAP tile = CreateBitmap(2, 1, 1, 1, bits);
  const HBRUSH brush = CreatePatternBrush(tile);
  ASSERT_NE(brush, nullptr);
  const HDC dc = CreateCompatibleDC(nullptr);
  const HBITMAP image = CreateBitmap(2, 1, 1, 32, nullptr);
  const HGDIOBJ old = SelectObject(dc, image);
  // Set before the fill, since the colours are taken from the context at that time: the pattern's
  // black becomes the text colour and its white the background colour.
  SetTextColor(dc, RGB(0, 128, 0));
  SetBkColor(dc, RGB(200, 0, 0));
  const RECT all{0, 0, 2, 1};
  FillRect(dc, &all, brush);
  EXPECT_EQ(At(dc, 0, 0), RGB(0, 128, 0));
  EXPECT_EQ(At(dc, 1, 0), RGB(200, 0, 0));
  SelectObject(dc, old);
  DeleteObject(image);
  DeleteDC(dc);
  DeleteObject(brush);
  DeleteObject(tile);
}

TEST_F(PatternBrushTest, OnlyABitmapMakesAPattern) {
  const HBRUSH solid = CreateSolidBrush(RGB(1, 2, 3));
  // A live handle of the wrong kind must be refused with ERROR_INVALID_HANDLE, so the check has to
  // look at the object's type and not only at whether the handle exists.
  EXPECT_EQ(CreatePatternBrush(reinterpret_cast<HBITMAP>(solid)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(CreatePatternBrush(nullptr), nullptr);
  DeleteObject(solid);
}
