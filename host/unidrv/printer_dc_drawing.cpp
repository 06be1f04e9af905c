/*
 * Replays recorded GDI calls on a printer DC as drawing calls on the core driver. The call's name
 * picks a handler, which turns the recorded logical coordinates into device pixels and builds the
 * font, path, brush or bitmap that the driver call takes. Font, colours, pen, brush, alignment and
 * mapping are not in the record but are read from the DC, so a call must be replayed while the DC
 * is still set up as it was for that call. A call that has nothing to draw counts as success.
 */
#include "host/unidrv/printer_dc_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "compat/engine_fonts.h"
#include "compat/engine_objects.h"
#include "compat/gdi.h"
#include "compat/gdi_dib.h"
#include "host/unidrv/core_driver.h"
#include "host/unidrv/sample_page.h"

namespace kphost {
namespace {

constexpr MIX kCopyPen = 0x0D0D;  // R2_COPYPEN for both the fore- and background
// The text scale is pixels per font unit, so this must agree with the em square of the font in
// kSamplePageTrueTypeFont. A font of 1000 units per em would come out at about half its size.
constexpr LONG kTrueTypeUnitsPerEm = 2048;

// The device's palette has red in the third byte (PAL_BGR): 0x00RRGGBB.
ULONG DeviceColour(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

void Name(std::string* drawn, const char* name) {
  if (drawn) *drawn = name;
}

// A logical point of the DC in device pixels.
POINT ToDevice(HDC dc, LONG x, LONG y) {
  POINT p{x, y};
  // LPtoDP applies the DC's mapping mode, origins and world transform, so the caller need not know
  // which are set.
  LPtoDP(dc, &p, 1);
  return p;
}

// The text `text` with its top-left corner at the logical point (x, y), in
// the DC's font and text colour.
bool DrawText(UnidrvCoreDriver& driver, HDC dc, LONG x, LONG y, const std::u16string& text, std::string* drawn) {
  // Blank lines from DrawTextInRect end here; they take up height on the page but need no driver
  // call.
  if (text.empty()) return true;
  LOGFONTW logical{};
  const HGDIOBJ selected = GetCurrentObject(dc, OBJ_FONT);
  if (!selected || GetObjectW(selected, sizeof logical, &logical) == 0) return true;
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const LONG dpi = driver.gdiInfo().ulLogPixelsY ? static_cast<LONG>(driver.gdiInfo().ulLogPixelsY) : 600;
  // lfHeight is negative when it gives the character height, so its magnitude is used; 0 asks for
  // a default size, and the metrics supply it. A height of -100 gives a scale of 100 / 2048, about
  // 0.049 pixels per unit.
  const double pixels = logical.lfHeight ? std::abs(logical.lfHeight) : metrics.tmHeight;
  const double s = pixels / kTrueTypeUnitsPerEm;
  // The escapement turns the baseline counter-clockwise on the page (y down).
  const double angle = logical.lfEscapement / 10.0 * std::numbers::pi / 180.0;
  // lfEscapement counts tenths of a degree: 900 gives an angle of pi / 2, so `c` is 0 and `n` is
  // 1.
  const double c = std::cos(angle), n = std::sin(angle);
  compat::FontRealization how;
  how.dpiX = how.dpiY = dpi;
  // At 90 degrees the matrix is {0, -s, s, 0}: a step along the text goes up the page, since y
  // grows downwards.
  how.xform = XFORML{static_cast<FLOATL>(s * c), static_cast<FLOATL>(-s * n), static_cast<FLOATL>(s * n),
                     static_cast<FLOATL>(s * c), 0, 0};
  // One font file serves all text, so bold and italic are simulated rather than taken from a face
  // of their own.
  if (logical.lfWeight >= FW_SEMIBOLD) how.simulations |= FO_SIM_BOLD;
  if (logical.lfItalic) how.simulations |= FO_SIM_ITALIC;
  auto font = compat::EngineFont::TrueType(kSamplePageTrueTypeFont, how);
  // Set before the font is checked, so that a failure still tells the caller which function was
  // meant.
  Name(drawn, "DrvTextOut");
  if (!font) return false;
  // GDI places the text's top; the engine its baseline, an ascent further
  // down the turned text.
  const POINT top = ToDevice(dc, x, y);
  const double ascent = metrics.tmAscent ? metrics.tmAscent : pixels * 0.8;
  // With an ascent of 80, upright text moves 80 pixels down; at 90 degrees the same ascent moves
  // it 80 pixels to the right.
  const POINTL at{top.x + static_cast<LONG>(std::lround(ascent * n)), top.y + static_cast<LONG>(std::lround(ascent * c))};
  compat::StringLayout layout = compat::LayOutString(*font, text, at);
  auto string = compat::EngineString::Make(layout, font.get());
  if (!string) return false;
  const SIZEL size = driver.surface()->sizlBitmap;
  auto clip = compat::Clip::Trivial(RECTL{0, 0, size.cx, size.cy});
  // A COLORREF keeps red in the low byte: pure red, 0x000000FF, becomes 0x00FF0000 for the device.
  auto colour = compat::Brush::Solid(DeviceColour(GetTextColor(dc)));
  POINTL origin{0, 0};
  return driver.TextOut(string->so(), font->fo(), clip->get(), nullptr, nullptr, colour->get(), nullptr, &origin,
                        kCopyPen);
}

// The width is in logical units, like the coordinates it is subtracted from. If the measurement
// fails it stays 0 and the text starts at its anchor.
LONG TextWidth(HDC dc, const std::u16string& text) {
  SIZE extent{0, 0};
  GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), &extent);
  return extent.cx;
}

// The first two values are the reference point. The DC's text alignment says which part of the
// text lies there, and the point is moved to the top-left corner that DrawText expects.
bool DrawTextOut(UnidrvCoreDriver& driver, const compat::PrinterDcCall& call, std::string* drawn) {
  if (call.values.size() < 2 || !call.answer) return true;
  LONG x = static_cast<LONG>(call.values[0]), y = static_cast<LONG>(call.values[1]);
  const UINT align = GetTextAlign(call.dc);
  // TA_CENTER contains the bit of TA_RIGHT, so it is compared whole and tested first; otherwise
  // centred text would be set as right-aligned. With x 500 and width 120, centring gives 440 and
  // right alignment 380.
  if ((align & TA_CENTER) == TA_CENTER) {
    x -= TextWidth(call.dc, call.text) / 2;
  } else if (align & TA_RIGHT) {
    x -= TextWidth(call.dc, call.text);
  }
  TEXTMETRICW metrics{};
  GetTextMetricsW(call.dc, &metrics);
  // TA_BASELINE contains the bit of TA_BOTTOM in the same way, so the order matters here too.
  if ((align & TA_BASELINE) == TA_BASELINE) {
    y -= metrics.tmAscent;
  } else if (align & TA_BOTTOM) {
    y -= metrics.tmHeight;
  }
  return DrawText(driver, call.dc, x, y, call.text, drawn);
}

// Values 1 to 4 are the rectangle and value 5 is the format.
bool DrawTextInRect(UnidrvCoreDriver& driver, const compat::PrinterDcCall& call, std::string* drawn) {
  if (call.values.size() < 6 || call.answer == 0) return true;
  const auto format = static_cast<UINT>(call.values[5]);
  // With DT_CALCRECT the call only measures, so nothing was put on the page.
  if (format & DT_CALCRECT) return true;
  const RECT rect{static_cast<LONG>(call.values[1]), static_cast<LONG>(call.values[2]),
                  static_cast<LONG>(call.values[3]), static_cast<LONG>(call.values[4])};
  // One line per CR, LF or CR LF unless DT_SINGLELINE.
  std::vector<std::u16string> lines;
  if (format & DT_SINGLELINE) {
    lines.push_back(call.text);
  } else {
    std::u16string line;
    for (size_t i = 0; i < call.text.size(); ++i) {
      const char16_t ch = call.text[i];
      if (ch == u'\r' || ch == u'\n') {
        lines.push_back(line);
        line.clear();
        // Skips the LF of a CR LF pair so that it makes one break: "a\r\n\r\nb" gives "a", an
        // empty line and "b".
        if (ch == u'\r' && i + 1 < call.text.size() && call.text[i + 1] == u'\n') ++i;
      } else {
        line += ch;
      }
    }
    lines.push_back(line);
  }
  TEXTMETRICW metrics{};
  GetTextMetricsW(call.dc, &metrics);
  const LONG lineHeight = metrics.tmHeight;
  LONG y = rect.top;
  // Vertical placement holds for single-line text only. In a rectangle from 100 to 200 with a line
  // height of 20, DT_BOTTOM starts at 180 and DT_VCENTER at 140.
  if (format & DT_SINGLELINE) {
    if (format & DT_BOTTOM) {
      y = rect.bottom - lineHeight;
    } else if (format & DT_VCENTER) {
      y = rect.top + (rect.bottom - rect.top - lineHeight) / 2;
    }
  }
  bool ok = true;
  for (const std::u16string& line : lines) {
    const LONG width = TextWidth(call.dc, line);
    LONG x = rect.left;
    if (format & DT_CENTER) {
      x = rect.left + (rect.right - rect.left - width) / 2;
    } else if (format & DT_RIGHT) {
      x = rect.right - width;
    }
    // DrawText stands before `ok` so that the lines after a failed one are still drawn.
    ok = DrawText(driver, call.dc, x, y, line, drawn) && ok;
    y += lineHeight;
  }
  return ok;
}

// The DC's pen and brush on `path`: filled unless the brush is hollow,
// edged unless the pen is PS_NULL.
bool DrawShape(UnidrvCoreDriver& driver, HDC dc, compat::Path& path, std::string* drawn) {
  // Starts as PS_NULL, and the brush below as hollow, so a pen or brush that cannot be read draws
  // nothing.
  LOGPEN pen{PS_NULL, {0, 0}, 0};
  if (const HGDIOBJ selected = GetCurrentObject(dc, OBJ_PEN)) GetObjectW(selected, sizeof pen, &pen);
  // A brush's record: its style (0 solid, 1 hollow) and colour.
  struct {
    // The fields must keep the order and sizes of LOGBRUSH, because GetObjectW writes the record
    // straight into them.
    UINT style;
    COLORREF colour;
    ULONG_PTR hatch;
  } brush{1, 0, 0};
  if (const HGDIOBJ selected = GetCurrentObject(dc, OBJ_BRUSH)) GetObjectW(selected, sizeof brush, &brush);
  const bool stroke = pen.lopnStyle != PS_NULL;
  const bool fill = brush.style == 0;
  if (!stroke && !fill) return true;
  const SIZEL size = driver.surface()->sizlBitmap;
  auto clip = compat::Clip::Trivial(RECTL{0, 0, size.cx, size.cy});
  auto edge = compat::Brush::Solid(DeviceColour(pen.lopnColor));
  auto inside = compat::Brush::Solid(DeviceColour(brush.colour));
  // A pen width of 0 means the thinnest line in GDI, so it is raised to 1 and drawn as a cosmetic
  // line; wider pens become geometric lines with joins and caps.
  const LONG width = std::max<LONG>(pen.lopnWidth.x, 1);
  auto line = width > 1 ? compat::LineAttributes::Geometric(static_cast<FLOATL>(width), JOIN_MITER, ENDCAP_SQUARE, 10)
                        : compat::LineAttributes::Cosmetic(1);
  auto xform = compat::Transform::Identity();
  POINTL origin{0, 0};
  if (stroke && fill) {
    Name(drawn, "DrvStrokeAndFillPath");
    // The alternate mode fills by the even-odd rule: a five-pointed star drawn in one stroke keeps
    // an empty centre.
    return driver.StrokeAndFillPath(path.get(), clip->get(), xform->get(), edge->get(), line->get(), inside->get(),
                                    &origin, kCopyPen, FP_ALTERNATEMODE);
  }
  if (fill) {
    Name(drawn, "DrvFillPath");
    return driver.FillPath(path.get(), clip->get(), inside->get(), &origin, kCopyPen, FP_ALTERNATEMODE);
  }
  Name(drawn, "DrvStrokePath");
  return driver.StrokePath(path.get(), clip->get(), xform->get(), edge->get(), &origin, line->get(), kCopyPen);
}

bool DrawPolygon(UnidrvCoreDriver& driver, const compat::PrinterDcCall& call, std::string* drawn) {
  if (!call.answer || call.values.size() < 4) return true;
  auto path = compat::Path::Make();
  // The values are x, y pairs; a last value without a partner is ignored, so seven values give
  // three points.
  for (size_t i = 0; i + 1 < call.values.size(); i += 2) {
    const POINT p = ToDevice(call.dc, static_cast<LONG>(call.values[i]), static_cast<LONG>(call.values[i + 1]));
    const POINTFIX f = compat::FixPoint(p.x, p.y);
    if (i == 0) {
      path->MoveTo(f);
    } else {
      path->LineTo(f);
    }
  }
  // Joins the last point to the first, so the pen draws the closing side as well.
  path->CloseFigure();
  return DrawShape(driver, call.dc, *path, drawn);
}

bool DrawEllipse(UnidrvCoreDriver& driver, const compat::PrinterDcCall& call, std::string* drawn) {
  if (!call.answer || call.values.size() < 4) return true;
  const POINT a = ToDevice(call.dc, static_cast<LONG>(call.values[0]), static_cast<LONG>(call.values[1]));
  const POINT b = ToDevice(call.dc, static_cast<LONG>(call.values[2]), static_cast<LONG>(call.values[3]));
  auto path = compat::Path::Make();
  // The corners are sorted after the mapping, because a mapping with y upwards or corners given in
  // reverse would turn the rectangle inside out. (300, 50) and (100, 250) become (100, 50) to
  // (300, 250).
  const POINTFIX topLeft = compat::FixPoint(std::min(a.x, b.x), std::min(a.y, b.y));
  const POINTFIX bottomRight = compat::FixPoint(std::max(a.x, b.x), std::max(a.y, b.y));
  path->AddEllipse(RECTFX{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y});
  return DrawShape(driver, call.dc, *path, drawn);
}

// Values 0 to 3 are the target's x, y, width and height, 4 to 7 the same for the source, and 9 is
// the raster operation. The data holds the header and colour table, infoSize bytes in all,
// followed by the rows.
bool DrawDib(UnidrvCoreDriver& driver, const compat::PrinterDcCall& call, std::string* drawn) {
  // The record holds the DIB only when the call drew and its rows were
  // small enough to keep.
  if (call.answer <= 0 || call.values.size() < 10 || call.infoSize < sizeof(BITMAPINFOHEADER)) return true;
  BITMAPINFOHEADER header{};
  std::memcpy(&header, call.data.data(), sizeof header);
  ULONG format = 0;
  switch (header.biBitCount) {
    case 1: format = BMF_1BPP; break;
    case 4: format = BMF_4BPP; break;
    case 8: format = BMF_8BPP; break;
    case 24: format = BMF_24BPP; break;
    default: return true;
  }
  const LONG width = header.biWidth;
  const LONG height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  if (width <= 0 || height <= 0) return true;
  // DIB rows are padded to four bytes: 5 pixels at 24 bits are 120 bits, which take 16 bytes
  // instead of 15.
  const size_t stride = ((static_cast<size_t>(width) * header.biBitCount + 31) / 32) * 4;
  // Every row must be present before the copy below, which reads height * stride bytes after the
  // colour table.
  if (call.data.size() < call.infoSize + stride * static_cast<size_t>(height)) return true;
  auto image = compat::Surface::Bitmap(format, width, height, true);
  if (!image) return true;
  const size_t rowBytes = std::min<size_t>(stride, static_cast<size_t>(compat::ScanLineBytes(format, width)));
  // A bottom-up DIB keeps the page's lowest row first.
  for (LONG i = 0; i < height; ++i) {
    // In a bottom-up DIB 100 rows high, the first stored row goes to row 99.
    const LONG row = header.biHeight < 0 ? i : height - 1 - i;
    std::memcpy(image->ScanLine(row), call.data.data() + call.infoSize + stride * static_cast<size_t>(i), rowBytes);
  }
  std::unique_ptr<compat::Translation> colours;
  if (header.biBitCount <= 8) {
    std::vector<ULONG> entries;
    // The colour table starts after the header and stores blue, green, red and a spare byte: 10 20
    // 30 00 in hex becomes 0x302010, the same layout as DeviceColour gives.
    for (size_t at = header.biSize; at + 4 <= call.infoSize; at += 4)
      entries.push_back((ULONG{call.data[at + 2]} << 16) | (ULONG{call.data[at + 1]} << 8) | call.data[at]);
    colours = compat::Translation::Table(std::move(entries));
  } else {
    colours = compat::Translation::Identity();
  }
  const auto value = [&](size_t i) { return static_cast<LONG>(call.values[i]); };
  const POINT a = ToDevice(call.dc, value(0), value(1));
  const POINT b = ToDevice(call.dc, value(0) + value(2), value(1) + value(3));
  // The corners are not sorted as in DrawEllipse: a negative width or height leaves them reversed,
  // which asks DrvStretchBlt for a mirrored image.
  RECTL target{a.x, a.y, b.x, b.y};
  RECTL source{value(4), value(5), value(4) + value(6), value(5) + value(7)};
  const SIZEL size = driver.surface()->sizlBitmap;
  auto clip = compat::Clip::Trivial(RECTL{0, 0, size.cx, size.cy});
  const auto rop = static_cast<DWORD>(call.values[9]);
  if (rop == SRCCOPY) {
    Name(drawn, "DrvStretchBlt");
    return driver.StretchBlt(image->get(), nullptr, clip->get(), colours->get(), nullptr, nullptr, &target, &source,
                             nullptr, COLORONCOLOR);
  }
  // The raster operation's code in both bytes of a ROP4.
  const DWORD rop3 = (rop >> 16) & 0xFF;
  Name(drawn, "DrvStretchBltROP");
  // SRCAND is 0x008800C6, so its code is 0x88 and the ROP4 is 0x8888; equal bytes make the mask
  // irrelevant, and none is passed.
  return driver.StretchBltROP(image->get(), nullptr, clip->get(), colours->get(), nullptr, nullptr, &target, &source,
                              nullptr, COLORONCOLOR, nullptr, (rop3 << 8) | rop3);
}

}  // namespace

// `drawn` may be null. It is cleared first, so an empty string beside true means that no driver
// function was called for, while false comes with the name of the function that was being
// attempted.
bool DrawPrinterDcCall(UnidrvCoreDriver& driver, const compat::PrinterDcCall& call, std::string* drawn) {
  if (drawn) drawn->clear();
  if (call.name == "TextOutW") return DrawTextOut(driver, call, drawn);
  if (call.name == "DrawTextW") return DrawTextInRect(driver, call, drawn);
  if (call.name == "Polygon") return DrawPolygon(driver, call, drawn);
  if (call.name == "Ellipse") return DrawEllipse(driver, call, drawn);
  if (call.name == "StretchDIBits") return DrawDib(driver, call, drawn);
  return true;
}

}  // namespace kphost
