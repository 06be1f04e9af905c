// What the stand-in core driver hands the render plug-in for each drawing
// taken on a printer DC: the calls are made on a printer DC of the stand-in
// GDI, which records them, and each record goes through DrawPrinterDcCall to
// the recording plug-in (host/unidrv/testing/recording_plugin.cpp), whose
// log tells the positions, colours, fonts, paths and bitmaps it was given.
#include "host/unidrv/printer_dc_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compat/gdi_dib.h"
#include "compat/testing/gdi.h"
#include "compat/windows.h"
#include "host/unidrv/testing/recording_plugin_fixture.h"

namespace {

using kphost::DrawPrinterDcCall;
using kphost::UnidrvCoreDriver;

constexpr FLONG kDrawingHooks = HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH | HOOK_STROKEANDFILLPATH |
                                HOOK_STRETCHBLT | HOOK_STRETCHBLTROP;

// What one recorded call became.
struct Handed {
  // Starts as false so that a call the DC never recorded, for which Hand returns early, also fails
  // a test's check of ok.
  bool ok = false;
  std::string drawn;               // DrawPrinterDcCall's name of the drawing call
  std::vector<std::string> lines;  // the plug-in's log lines of drawing calls
};

// The value of `key` in a log line ("key=value", up to the next blank).
std::string Field(const std::string& line, const std::string& key) {
  // The blank in front keeps a short key from matching the end of a longer one: "at" must not be
  // found inside "format=". The value starts past the blank, the key and the equals sign, hence
  // the + 2 below.
  const size_t at = line.find(" " + key + "=");
  // An absent key gives a text of its own, which the tables below use as an expected value, such
  // as "(no rop4)" for a plain copy. A key with nothing after the equals sign gives an empty
  // string instead.
  if (at == std::string::npos) return "(no " + key + ")";
  const size_t start = at + key.size() + 2;
  const size_t end = line.find(' ', start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}
std::string Name(const std::string& line) { return line.substr(0, line.find(' ')); }
std::string Point(LONG x, LONG y) { return std::to_string(x) + "," + std::to_string(y); }
// Numbers are compared as text, so this has to match the log's four decimals: 100.0 / 2048 becomes
// "0.0488".
std::string Fixed(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  return buf;
}

class PrinterDcDrawingTest : public kphost::testing::RecordingPluginTest {
 protected:
  // The hooks are set before the driver is enabled, and the document and page are opened before
  // any test body runs, because DrawPrinterDcCall draws on an open page. The DC is separate from
  // the driver: it only records calls, and Hand carries them across.
  void SetUp() override {
    RecordingPluginTest::SetUp();
    SetHooks(kDrawingHooks);
    driver_ = std::make_unique<UnidrvCoreDriver>(kphost::testing::kRecordingPrinter, helper_);
    EnableUpToPdev(*driver_);
    ASSERT_TRUE(driver_->StartDoc(u"Drawing"));
    ASSERT_TRUE(driver_->StartPage());
    dc_ = CreateDCW(reinterpret_cast<LPCWSTR>(u"WINSPOOL"),
                    reinterpret_cast<LPCWSTR>(kphost::testing::kRecordingPrinter), nullptr, nullptr);
    ASSERT_NE(dc_, nullptr);
  }
  // Runs even when an assertion in SetUp failed, so the DC and the driver may still be null here.
  // The page is sent before the document ends, and the driver is destroyed last.
  void TearDown() override {
    for (HGDIOBJ o : made_) {
      SelectObject(dc_, GetStockObject(SYSTEM_FONT));
      DeleteObject(o);
    }
    if (dc_) DeleteDC(dc_);
    if (driver_) {
      driver_->SendPage();
      driver_->EndDoc();
    }
    driver_.reset();
  }

  // Selects `object` into the DC, deleted at the end.
  void Select(HGDIOBJ object) {
    ASSERT_NE(object, nullptr);
    SelectObject(dc_, object);
    // The object has to outlive this helper because the DC goes on drawing with it, so it is
    // deleted in TearDown and not here.
    made_.push_back(object);
  }
  // A negative height asks for the em height in pixels, where a positive one would mean the whole
  // cell. The escapement is in tenths of a degree, so 900 is a quarter turn anticlockwise.
  void SelectFont(LONG height, LONG escapement = 0, LONG weight = FW_NORMAL, BYTE italic = 0) {
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfEscapement = font.lfOrientation = escapement;
    font.lfWeight = weight;
    font.lfItalic = italic;
    std::memcpy(font.lfFaceName, u"Arial", sizeof u"Arial");
    Select(CreateFontIndirectW(&font));
  }

  // The latest call named `name` the DC recorded, handed to the core
  // driver.
  Handed Hand(const std::string& name) {
    // A DC keeps recording for the whole test, so the search runs through the full list and keeps
    // the last match. The log is cleared just before the drawing, which leaves only this drawing's
    // lines in the result. The pointer refers into the local vector and is not used after it.
    Handed out;
    const std::vector<compat::PrinterDcCall> calls = sys_->display().PrinterDcCalls();
    const compat::PrinterDcCall* last = nullptr;
    for (const compat::PrinterDcCall& c : calls)
      if (c.name == name) last = &c;
    EXPECT_NE(last, nullptr) << name << " was not recorded";
    if (!last) return out;
    ClearLog();
    out.ok = DrawPrinterDcCall(*driver_, *last, &out.drawn);
    // The plug-in may log other things too; rfind from position 0 tests for the prefix alone, so
    // only lines that begin with Drv count as drawings.
    for (const std::string& line : Log())
      if (line.rfind("Drv", 0) == 0) out.lines.push_back(line);
    return out;
  }

  // Measures the font selected at this moment, so a test has to call it again after each
  // SelectFont. Width depends on the selected font in the same way.
  TEXTMETRICW Metrics() {
    TEXTMETRICW m{};
    EXPECT_TRUE(GetTextMetricsW(dc_, &m));
    return m;
  }
  LONG Width(const std::u16string& text) {
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32W(dc_, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()),
                                      &size));
    return size.cx;
  }
  // The DC's logical coordinates moved by (dx, dy) device pixels.
  void Move(float dx, float dy) {
    // GDI accepts a world transform only in the advanced graphics mode, so the mode has to be
    // switched first. The transform replaces the one before it and stays for the rest of the test.
    ASSERT_NE(SetGraphicsMode(dc_, GM_ADVANCED), 0);
    const XFORM shift{1, 0, 0, 1, dx, dy};
    ASSERT_TRUE(SetWorldTransform(dc_, &shift));
  }
  void Text(int x, int y, const std::u16string& text) {
    TextOutW(dc_, x, y, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()));
  }

  std::unique_ptr<UnidrvCoreDriver> driver_;
  HDC dc_ = nullptr;
  std::vector<HGDIOBJ> made_;
};

// TextOutW is given a reference point, while the plug-in gets the start of the baseline. Each case
// therefore lists the top-left corner that the alignment implies, and the check adds the ascent.
// For the baseline case the two cancel out: 200 - ascent + ascent leaves the text at y = 200.
TEST_F(PrinterDcDrawingTest, TextStartsOneAscentBelowWhereTheTextAlignmentPutsItsTop) {
  SelectFont(-60);
  // Three different bytes make a swapped red and blue visible: the COLORREF is 0x563412, and the
  // plug-in has to see 0x123456.
  SetTextColor(dc_, RGB(0x12, 0x34, 0x56));
  const TEXTMETRICW m = Metrics();
  ASSERT_GT(m.tmAscent, 0);
  const LONG w = Width(u"Hello");
  // With a width of zero the left, centre and right cases would all expect the same point and
  // prove nothing; the check of the ascent above does the same for top and baseline.
  ASSERT_GT(w, 0);
  struct Case {
    const char* what;
    UINT align;
    LONG x;  // the top-left corner the alignment gives for (100, 200)
    LONG y;
  } cases[] = {
      {"left top", TA_LEFT | TA_TOP, 100, 200},
      {"centre", TA_CENTER | TA_TOP, 100 - w / 2, 200},
      {"right", TA_RIGHT | TA_TOP, 100 - w, 200},
      {"baseline", TA_LEFT | TA_BASELINE, 100, 200 - m.tmAscent},
      {"bottom", TA_LEFT | TA_BOTTOM, 100, 200 - m.tmHeight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetTextAlign(dc_, c.align);
    Text(100, 200, u"Hello");
    const Handed h = Hand("TextOutW");
    EXPECT_TRUE(h.ok);
    EXPECT_EQ(h.drawn, "DrvTextOut");
    ASSERT_EQ(h.lines.size(), 1u);
    EXPECT_EQ(Name(h.lines[0]), "DrvTextOut");
    EXPECT_EQ(Field(h.lines[0], "text"), "Hello");
    EXPECT_EQ(Field(h.lines[0], "at"), Point(c.x, c.y + m.tmAscent));
    // The device's colours have red in the third byte.
    EXPECT_EQ(Field(h.lines[0], "colour"), "0x123456");
    EXPECT_EQ(Field(h.lines[0], "mix"), "0xD0D");
  }
  // The DC's mapping moves it to device pixels.
  SetTextAlign(dc_, TA_LEFT | TA_TOP);
  // The shift is added to the logical point: 100 + 40 = 140 and 200 - 30 = 170, and the ascent
  // then goes on top in device pixels.
  Move(40, -30);
  Text(100, 200, u"Hello");
  const Handed moved = Hand("TextOutW");
  ASSERT_EQ(moved.lines.size(), 1u);
  EXPECT_EQ(Field(moved.lines[0], "at"), Point(140, 170 + m.tmAscent));
}

TEST_F(PrinterDcDrawingTest, TheFontsHeightAngleWeightAndSlantGoWithTheText) {
  // The glyphs' scale: the font's height in pixels over 2048 units per em.
  const double s = 100.0 / 2048;
  struct Case {
    const char* what;
    LONG escapement;
    // Normal weight is 400, semibold 600 and bold 700. The semibold case pins down that the
    // engine's emboldening already applies below full bold.
    LONG weight;
    BYTE italic;
    std::string xform;
    // An empty string expects the key to be present without a value; a log line that lacked the
    // key would give "(no sim)" and fail.
    std::string sim;
    bool turned;  // a quarter turn: the baseline an ascent to the right of the top
  } cases[] = {
      {"upright", 0, FW_NORMAL, 0, Fixed(s) + "," + Fixed(0) + "," + Fixed(0) + "," + Fixed(s), "", false},
      {"turned, bold", 900, FW_BOLD, 0, Fixed(0) + "," + Fixed(-s) + "," + Fixed(s) + "," + Fixed(0), "bold", true},
      {"semibold counts as bold", 0, FW_SEMIBOLD, 0, Fixed(s) + "," + Fixed(0) + "," + Fixed(0) + "," + Fixed(s),
       "bold", false},
      {"italic", 0, FW_NORMAL, 1, Fixed(s) + "," + Fixed(0) + "," + Fixed(0) + "," + Fixed(s), "italic", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SelectFont(-100, c.escapement, c.weight, c.italic);
    const TEXTMETRICW m = Metrics();
    Text(300, 400, u"Mark");
    const Handed h = Hand("TextOutW");
    ASSERT_EQ(h.lines.size(), 1u);
    EXPECT_EQ(Field(h.lines[0], "xform"), c.xform);
    EXPECT_EQ(Field(h.lines[0], "sim"), c.sim);
    // After a quarter turn anticlockwise the text runs up the page and its top faces left. The
    // step from the top to the baseline, which goes down for upright text, then goes right, so the
    // ascent moves from y to x.
    EXPECT_EQ(Field(h.lines[0], "at"), c.turned ? Point(300 + m.tmAscent, 400) : Point(300, 400 + m.tmAscent));
  }
}

TEST_F(PrinterDcDrawingTest, DrawTextPlacesEachLineInItsRectangleAndOnlyMeasuresWithCalcRect) {
  SelectFont(-40);
  const TEXTMETRICW m = Metrics();
  // The rectangle is taken by value because DrawTextW writes the measured size back into it under
  // DT_CALCRECT.
  const auto draw = [&](const std::u16string& text, RECT rect, UINT format) {
    DrawTextW(dc_, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), &rect, format);
    return Hand("DrawTextW");
  };
  // Measuring draws nothing.
  const Handed measured = draw(u"ab", RECT{50, 60, 50, 60}, DT_CALCRECT | DT_NOPREFIX);
  EXPECT_TRUE(measured.ok);
  EXPECT_EQ(measured.drawn, "");
  EXPECT_TRUE(measured.lines.empty());

  // One drawing per line, each a line height below the last.
  const Handed lines = draw(u"ab\r\ncd\nef", RECT{50, 60, 1000, 1000}, DT_LEFT | DT_NOPREFIX);
  EXPECT_TRUE(lines.ok);
  ASSERT_EQ(lines.lines.size(), 3u);
  const char* texts[] = {"ab", "cd", "ef"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Field(lines.lines[i], "text"), texts[i]);
    EXPECT_EQ(Field(lines.lines[i], "at"), Point(50, 60 + static_cast<LONG>(i) * m.tmHeight + m.tmAscent));
  }

  // Vertical centring and bottom alignment take effect only together with DT_SINGLELINE. The
  // rectangle is 950 wide and 840 high, so a text 40 pixels wide would be centred at 50 + 910 / 2
  // = 505.
  struct Case {
    const char* what;
    UINT format;
    LONG x;
    LONG y;  // the line's top
  } cases[] = {
      {"right, bottom", DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, 1000 - Width(u"ab"), 900 - m.tmHeight},
      {"centred both ways", DT_SINGLELINE | DT_CENTER | DT_VCENTER, 50 + (950 - Width(u"ab")) / 2,
       60 + (840 - m.tmHeight) / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Handed h = draw(u"ab", RECT{50, 60, 1000, 900}, c.format);
    ASSERT_EQ(h.lines.size(), 1u);
    EXPECT_EQ(Field(h.lines[0], "at"), Point(c.x, c.y + m.tmAscent));
  }
}

TEST_F(PrinterDcDrawingTest, APolygonIsEdgedWithThePenAndFilledWithTheBrush) {
  const POINT corners[4] = {{10, 20}, {110, 20}, {110, 70}, {10, 70}};
  // The list of points contains blanks, where Field would cut it off, so it is searched for in the
  // whole line further down.
  const std::string path = "10,20 110,20 110,70 10,70 close";
  // Each pairing of pen and brush selects a different drawing call. A pen of width 1 becomes a
  // cosmetic line and one of width 7 a geometric line. Colours are logged without leading zeros,
  // so RGB(1, 2, 3) reads 0x10203.
  struct Case {
    const char* what;
    HGDIOBJ pen;
    HGDIOBJ brush;
    std::string drawn;  // empty: nothing drawn
    std::string edge;
    std::string fill;
    std::string line;
  } cases[] = {
      {"pen only", CreatePen(PS_SOLID, 1, RGB(1, 2, 3)), GetStockObject(HOLLOW_BRUSH), "DrvStrokePath", "0x10203",
       "(no fill)", "cosmetic:1"},
      {"brush only", GetStockObject(NULL_PEN), CreateSolidBrush(RGB(0x40, 0x50, 0x60)), "DrvFillPath", "(no edge)",
       "0x405060", "(no line)"},
      {"wide pen and brush", CreatePen(PS_SOLID, 7, RGB(0xA0, 0, 0)), CreateSolidBrush(RGB(0, 0, 0xB0)),
       "DrvStrokeAndFillPath", "0xA00000", "0xB0", "geometric:" + Fixed(7)},
      {"neither", GetStockObject(NULL_PEN), GetStockObject(HOLLOW_BRUSH), "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SelectObject(dc_, c.pen);
    SelectObject(dc_, c.brush);
    ASSERT_TRUE(Polygon(dc_, corners, 4));
    const Handed h = Hand("Polygon");
    // A pen or brush must not be deleted while it is selected, so stock objects take their places
    // first. Some cases hold stock objects themselves, for which DeleteObject does no harm.
    SelectObject(dc_, GetStockObject(BLACK_PEN));
    SelectObject(dc_, GetStockObject(WHITE_BRUSH));
    DeleteObject(c.pen);
    DeleteObject(c.brush);
    EXPECT_TRUE(h.ok);
    EXPECT_EQ(h.drawn, c.drawn);
    // With neither edge nor fill the call still counts as a success, but has no name and no log
    // line, so the field checks below would have nothing to read.
    if (c.drawn.empty()) {
      EXPECT_TRUE(h.lines.empty());
      continue;
    }
    ASSERT_EQ(h.lines.size(), 1u);
    EXPECT_EQ(Name(h.lines[0]), c.drawn);
    EXPECT_EQ(Field(h.lines[0], "edge"), c.edge);
    EXPECT_EQ(Field(h.lines[0], "fill"), c.fill);
    EXPECT_EQ(Field(h.lines[0], "line"), c.line);
    EXPECT_NE(h.lines[0].find(" points=" + path), std::string::npos) << h.lines[0];
    // Alternate is the polygon fill mode a new DC starts with. A path that is only stroked has no
    // fill mode to check.
    if (c.fill != "(no fill)") EXPECT_EQ(Field(h.lines[0], "mode"), "0x1");  // alternate
  }
}

TEST_F(PrinterDcDrawingTest, AnEllipseIsACurvedPathWithinItsBoxInDevicePixels) {
  Select(CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
  SelectObject(dc_, GetStockObject(HOLLOW_BRUSH));
  Move(5, 7);
  // The corners in either order.
  ASSERT_TRUE(Ellipse(dc_, 300, 400, 100, 200));
  const Handed h = Hand("Ellipse");
  EXPECT_TRUE(h.ok);
  EXPECT_EQ(h.drawn, "DrvStrokePath");
  ASSERT_EQ(h.lines.size(), 1u);
  // The corners are put in order and then shifted by (5, 7): x runs from 100 + 5 to 300 + 5, and y
  // from 200 + 7 to 400 + 7.
  EXPECT_EQ(Field(h.lines[0], "bounds"), "105,207-305,407");
  // Four quarter curves: a start and three points each, closed.
  const std::string points = h.lines[0].substr(h.lines[0].find(" points=") + 8);
  // One start and four times three curve points make 13 points; with the word "close" that is 14
  // items, parted by 13 blanks. The count holds only while the points are the last field of the
  // line.
  EXPECT_EQ(std::count(points.begin(), points.end(), ' '), 13) << points;
  EXPECT_NE(points.find("close"), std::string::npos);
}

// A DIB of `bits` per pixel, 2 x 2, with `rows` (the stored order) and
// `table` (RGBQUADs).
struct Dib {
  std::vector<BYTE> info;
  std::vector<BYTE> bits;
  // Lays the header and the colour table out back to back, as a BITMAPINFO has them. A negative
  // height marks the rows as stored top first. The Dib owns both buffers, so it has to live until
  // StretchDIBits returns.
  Dib(WORD bitCount, LONG height, std::vector<BYTE> rows, std::vector<RGBQUAD> table = {}) : bits(std::move(rows)) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = 2;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bitCount;
    h.biCompression = BI_RGB;
    // Zero would mean a full table of 256 entries for an 8-bit DIB, and a reader would run past
    // the two that are stored. The 24-bit DIBs have no table, and zero is right for them.
    h.biClrUsed = static_cast<DWORD>(table.size());
    info.resize(sizeof h + 4 * table.size());
    std::memcpy(info.data(), &h, sizeof h);
    if (!table.empty()) std::memcpy(info.data() + sizeof h, table.data(), 4 * table.size());
  }
  const BITMAPINFO* get() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

TEST_F(PrinterDcDrawingTest, ADibIsStretchedTopRowFirstWithItsColoursAndRasterOperation) {
  // Rows of 6 bytes padded to 8: the lower row is stored first bottom-up.
  const std::vector<BYTE> rows = {1, 2, 3, 4, 5, 6, 0, 0, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0, 0};
  // The same bytes serve both DIBs and only the sign of the height differs, so the top row is the
  // second stored row in one and the first in the other.
  const Dib bottomUp(24, 2, rows), topDown(24, -2, rows);
  struct Case {
    const char* what;
    const Dib* dib;
    DWORD rop;
    std::string drawn;
    std::string top;
    std::string rop4;
  } cases[] = {
      {"bottom-up, copied", &bottomUp, SRCCOPY, "DrvStretchBlt", "111213141516", "(no rop4)"},
      {"top-down, copied", &topDown, SRCCOPY, "DrvStretchBlt", "010203040506", "(no rop4)"},
      {"and-ed", &bottomUp, SRCAND, "DrvStretchBltROP", "111213141516", "0x8888"},
  };
  Move(10, 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // StretchDIBits returns the number of scan lines it took, which is 2 for these DIBs and not
    // the target's height of 40.
    ASSERT_EQ(StretchDIBits(dc_, 100, 200, 50, 40, 0, 0, 2, 2, c.dib->bits.data(), c.dib->get(), DIB_RGB_COLORS,
                            c.rop),
              2);
    const Handed h = Hand("StretchDIBits");
    EXPECT_TRUE(h.ok);
    EXPECT_EQ(h.drawn, c.drawn);
    ASSERT_EQ(h.lines.size(), 1u);
    EXPECT_EQ(Name(h.lines[0]), c.drawn);
    EXPECT_EQ(Field(h.lines[0], "target"), "110,220-160,260");
    EXPECT_EQ(Field(h.lines[0], "source"), "0,0-2,2");
    EXPECT_EQ(Field(h.lines[0], "size"), "2x2");
    EXPECT_EQ(Field(h.lines[0], "format"), std::to_string(BMF_24BPP));
    EXPECT_EQ(Field(h.lines[0], "top"), c.top);
    // A ternary raster operation becomes a quaternary one by using its code for foreground and
    // background alike: SRCAND has the code 0x88, which gives 0x8888.
    EXPECT_EQ(Field(h.lines[0], "rop4"), c.rop4);
    EXPECT_EQ(Field(h.lines[0], "xlate"), "none");
  }

  // An 8-bit DIB brings its colour table, red in the third byte.
  const Dib indexed(8, 2, {1, 0, 0, 0, 0, 1, 0, 0}, {RGBQUAD{0x30, 0x20, 0x10, 0}, RGBQUAD{0x03, 0x02, 0x01, 0}});
  ASSERT_EQ(StretchDIBits(dc_, 0, 0, 2, 2, 0, 0, 2, 2, indexed.bits.data(), indexed.get(), DIB_RGB_COLORS, SRCCOPY),
            2);
  const Handed h = Hand("StretchDIBits");
  ASSERT_EQ(h.lines.size(), 1u);
  EXPECT_EQ(Field(h.lines[0], "format"), std::to_string(BMF_8BPP));
  EXPECT_EQ(Field(h.lines[0], "xlate"), "0x102030,0x10203");
  // Only the two pixels are compared, as four hex digits; what follows them would be padding.
  EXPECT_EQ(Field(h.lines[0], "top").substr(0, 4), "0001");
}

TEST_F(PrinterDcDrawingTest, DrawingsAfterRestoreDcTakeTheSavedStateAgain) {
  const POINT corners[3] = {{0, 0}, {40, 0}, {40, 30}};
  Select(CreatePen(PS_SOLID, 1, RGB(1, 1, 1)));
  SelectObject(dc_, GetStockObject(HOLLOW_BRUSH));
  SelectFont(-30);
  SetTextColor(dc_, RGB(0, 0, 0x77));
  const auto edge = [&] {
    Polygon(dc_, corners, 3);
    const Handed h = Hand("Polygon");
    // An ASSERT cannot be used in a lambda that returns a value, so a wrong number of lines gives
    // a text that no check expects, and lines[0] is not touched.
    return h.lines.size() == 1 ? Field(h.lines[0], "edge") + " " + Field(h.lines[0], "bounds") : "(no drawing)";
  };
  const auto text = [&] {
    Text(0, 0, u"x");
    const Handed h = Hand("TextOutW");
    return h.lines.size() == 1 ? Field(h.lines[0], "colour") + " " + Field(h.lines[0], "at") : "(no drawing)";
  };
  const LONG ascent = Metrics().tmAscent;
  EXPECT_EQ(edge(), "0x10101 0,0-40,30");
  EXPECT_EQ(text(), "0x77 " + Point(0, ascent));

  const int level = SaveDC(dc_);
  ASSERT_GT(level, 0);
  HPEN red = CreatePen(PS_SOLID, 1, RGB(0xAA, 0, 0));
  SelectObject(dc_, red);
  SetTextColor(dc_, RGB(0x55, 0, 0));
  SelectFont(-90);
  const LONG larger = Metrics().tmAscent;
  // If both fonts had the same ascent, the position after RestoreDC could not tell whether the old
  // font had come back.
  ASSERT_GT(larger, ascent);
  EXPECT_EQ(edge(), "0xAA0000 0,0-40,30");
  EXPECT_EQ(text(), "0x550000 " + Point(0, larger));

  // Restoring also puts the saved pen back into the DC, which frees the red one to be deleted on
  // the next line.
  ASSERT_TRUE(RestoreDC(dc_, level));
  DeleteObject(red);
  EXPECT_EQ(edge(), "0x10101 0,0-40,30");
  EXPECT_EQ(text(), "0x77 " + Point(0, ascent));
}

TEST_F(PrinterDcDrawingTest, CallsThatDrewNothingOrDrawNothingAreNotHandedOn) {
  SelectFont(-30);
  // An empty text, and calls that only change the DC's state.
  TextOutW(dc_, 10, 10, reinterpret_cast<LPCWSTR>(u""), 0);
  const Handed empty = Hand("TextOutW");
  EXPECT_TRUE(empty.ok);
  EXPECT_EQ(empty.drawn, "");
  EXPECT_TRUE(empty.lines.empty());
  SetTextColor(dc_, RGB(1, 2, 3));
  // Hand fails the test when a name was not recorded, so this also shows that state calls are in
  // the recording and that DrawPrinterDcCall accepts them without drawing.
  const Handed state = Hand("SetTextColor");
  EXPECT_TRUE(state.ok);
  EXPECT_EQ(state.drawn, "");
  EXPECT_TRUE(state.lines.empty());
  // A polygon of one point is no shape.
  const POINT one = {5, 5};
  Polygon(dc_, &one, 1);
  const Handed point = Hand("Polygon");
  EXPECT_TRUE(point.ok);
  EXPECT_TRUE(point.lines.empty());
}

}  // namespace
