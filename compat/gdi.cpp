/*
 * Carries the GDI calls for device contexts, fonts, brushes, pens, bitmaps and text measuring on a
 * simulated display. A handle names a GdiObject held by the DisplayDevice of the current System;
 * the colour and mode setters take a copy of the context, change it and put it back. Text is
 * measured from computed metrics: FontMetrics gives a fixed cell, LayOut counts characters per
 * line, and DrawTextW multiplies the two. Fills and drawn text are recorded on the display, and
 * several calls are passed to RecordPrinterDcCall as well.
 */
#include "compat/gdi.h"
#include "compat/brush.h"

#include <cstdint>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compat/codepage.h"
#include "compat/gdi_path.h"
#include "compat/gdi_pixels.h"
#include "compat/testing/gdi.h"
#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "compat/window.h"

namespace {

using compat::DisplayDevice;
using compat::DisplaySettings;
using compat::ContextOf;
using compat::GdiObject;
using compat::RectFill;

DisplayDevice& Display() { return compat::System::Current().display(); }

// The logical font of a stock font, which follows the display's
// resolution.
LOGFONTW StockFont(const DisplaySettings& display, const char16_t* face) {
  LOGFONTW font{};
  // Scaled from 12 pixels at 96 dpi: 144 dpi gives -18. The minus sign marks a character height,
  // which MetricsOf turns into a cell of 24.
  font.lfHeight = -MulDiv(12, display.dpiY, 96);
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  // The struct starts zeroed and the copy stops one short of the field, so the name ends in a NUL
  // even when it is cut.
  for (size_t i = 0; face[i] && i + 1 < LF_FACESIZE; ++i) font.lfFaceName[i] = face[i];
  return font;
}

GdiObject MakeStock(int index, const DisplaySettings& display) {
  GdiObject o;
  switch (index) {
    case WHITE_BRUSH: o.kind = GdiObject::Kind::Brush; o.color = RGB(255, 255, 255); break;
    case LTGRAY_BRUSH: o.kind = GdiObject::Kind::Brush; o.color = RGB(192, 192, 192); break;
    case GRAY_BRUSH: o.kind = GdiObject::Kind::Brush; o.color = RGB(128, 128, 128); break;
    case DKGRAY_BRUSH: o.kind = GdiObject::Kind::Brush; o.color = RGB(64, 64, 64); break;
    case BLACK_BRUSH: o.kind = GdiObject::Kind::Brush; o.color = RGB(0, 0, 0); break;
    case NULL_BRUSH: o.kind = GdiObject::Kind::Brush; o.hollow = true; break;
    case DC_BRUSH: o.kind = GdiObject::Kind::Brush; o.color = RGB(255, 255, 255); break;
    case WHITE_PEN: o.kind = GdiObject::Kind::Pen; o.color = RGB(255, 255, 255); break;
    case BLACK_PEN: o.kind = GdiObject::Kind::Pen; o.color = RGB(0, 0, 0); break;
    case NULL_PEN: o.kind = GdiObject::Kind::Pen; o.penStyle = PS_NULL; break;
    case DC_PEN: o.kind = GdiObject::Kind::Pen; o.color = RGB(0, 0, 0); break;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT: o.font = StockFont(display, u"Courier New"); break;
    case ANSI_VAR_FONT: o.font = StockFont(display, u"MS Sans Serif"); break;
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT: o.font = StockFont(display, u"System"); break;
    case DEFAULT_GUI_FONT: o.font = StockFont(display, u"MS Shell Dlg"); break;
    case DEFAULT_PALETTE: o.kind = GdiObject::Kind::Palette; o.paletteEntries = 20; break;
    default: break;
  }
  return o;
}

// Guards GetStockObject against numbers that name no stock object, such as 9, which lies in the
// gap between NULL_PEN and OEM_FIXED_FONT. An index added to MakeStock must be let through here
// too, or GetStockObject answers null for it.
bool IsStockIndex(int index) {
  return (index >= WHITE_BRUSH && index <= NULL_PEN) || index == DC_BRUSH || index == DC_PEN ||
         (index >= OEM_FIXED_FONT && index <= DEVICE_DEFAULT_FONT) || index == SYSTEM_FIXED_FONT ||
         index == DEFAULT_GUI_FONT || index == DEFAULT_PALETTE;
}

// A font's logical font as it stands now: a stock font's height follows
// the display.
LOGFONTW LogicalFont(const GdiObject& font, const DisplaySettings& display) {
  LOGFONTW out = font.font;
  if (font.stock) out.lfHeight = -MulDiv(12, display.dpiY, 96);
  return out;
}

// The fixed metrics of compat/gdi.h.
TEXTMETRICW MetricsOf(const LOGFONTW& font, const DisplaySettings& display) {
  // Heights from a record may be anything: the cell stays within 1 .. 2^30.
  int64_t cell = 0;
  if (font.lfHeight > 0) {
    cell = font.lfHeight;
  } else if (font.lfHeight < 0) {
    // A character height of 12 gives (48 + 1) / 3 = 16. Widening first keeps the negation of the
    // lowest LONG from overflowing.
    cell = (-static_cast<int64_t>(font.lfHeight) * 4 + 1) / 3;  // MulDiv(-h, 4, 3)
  } else {
    cell = MulDiv(16, display.dpiY, 96);
  }
  cell = std::clamp<int64_t>(cell, 1, 0x40000000);
  // MulDiv(cell, 7, 16), in pixels of the x axis: cell * 7 * dpiX / (16 * dpiY).
  const int64_t dpiX = std::max(display.dpiX, 1), dpiY = std::max(display.dpiY, 1);
  // Half the divisor is added so that the division rounds to nearest: a cell of 16 at 96 by 96 dpi
  // gives (21504 + 1536) / 3072 = 7. A negative lfWidth is treated like 0 and computed too.
  int64_t width = font.lfWidth > 0 ? font.lfWidth : (2 * cell * 7 * dpiX + 16 * dpiY) / (32 * dpiY);
  width = std::clamp<int64_t>(width, 1, 0x40000000);
  if (font.lfWeight >= FW_SEMIBOLD) ++width;
  TEXTMETRICW m{};
  m.tmHeight = static_cast<LONG>(cell);
  // Descent and ascent add up to the height, as the ascent is the rest: a cell of 16 has 4 and 12.
  // The internal leading is likewise the rest after three quarters, 16 - 12 = 4.
  m.tmDescent = static_cast<LONG>((cell + 2) / 4);
  m.tmAscent = m.tmHeight - m.tmDescent;
  m.tmInternalLeading = m.tmHeight - static_cast<LONG>((cell * 3 + 2) / 4);
  m.tmExternalLeading = 0;
  m.tmAveCharWidth = static_cast<LONG>(width);
  m.tmMaxCharWidth = static_cast<LONG>(width);
  m.tmWeight = font.lfWeight ? font.lfWeight : FW_NORMAL;
  m.tmDigitizedAspectX = display.dpiX;
  m.tmDigitizedAspectY = display.dpiY;
  m.tmFirstChar = 0x20;
  m.tmLastChar = 0xFFFC;
  m.tmDefaultChar = u'?';
  m.tmBreakChar = u' ';
  m.tmItalic = font.lfItalic;
  m.tmUnderlined = font.lfUnderline;
  m.tmStruckOut = font.lfStrikeOut;
  m.tmPitchAndFamily = static_cast<BYTE>((font.lfPitchAndFamily & 0xF0) | 0x06);  // vector, TrueType
  m.tmCharSet = font.lfCharSet;
  return m;
}

// What DrawTextW and the text metrics read of a device context.
struct ContextState {
  HWND window = nullptr;
  bool memory = false;
  HGDIOBJ selectedFont = nullptr;
  COLORREF textColor = 0;
  int backMode = OPAQUE;
  bool informationContext = false;  // a printer's (CreateDCW, CreateICW)
};

// The state of the device context `dc`: false, with ERROR_INVALID_HANDLE
// as ContextOf, when it is none.
bool ContextStateOf(HDC dc, ContextState& out) {
  // Copies what the callers need while the display hands out the object, so that no reference to
  // it is used afterwards; out stays as it was when the handle is no context.
  bool isContext = false;
  Display().With(dc, [&](const GdiObject& o) {
    if (o.kind != GdiObject::Kind::DeviceContext) return;
    isContext = true;
    // Filled by position, so the order must match the members of ContextState.
    out = ContextState{o.window, o.memory, o.selectedFont, o.textColor, o.backMode, o.printer};
  });
  if (!isContext) SetLastError(ERROR_INVALID_HANDLE);
  return isContext;
}

}  // namespace

// The metrics of `font` (the system font when it is no font).
TEXTMETRICW compat::FontMetrics(HGDIOBJ font) {
  const DisplaySettings display = Display().settings();
  LOGFONTW logical{};
  bool isFont = false;
  const auto read = [&](const GdiObject& o) {
    if (o.kind != GdiObject::Kind::Font) return;
    logical = LogicalFont(o, display);
    isFont = true;
  };
  Display().With(font, read);
  if (!isFont) Display().With(GetStockObject(SYSTEM_FONT), read);
  return MetricsOf(logical, display);
}

namespace {

// The metrics of the font selected into a device context.
bool SelectedMetrics(HDC dc, TEXTMETRICW& out) {
  ContextState context;
  if (!ContextStateOf(dc, context)) return false;
  out = compat::FontMetrics(context.selectedFont);
  return true;
}

// A text's lines as DrawTextW lays them out, each as its count of
// character widths; `shownLines`, when given, receives each line's
// characters as they are shown (prefix marks gone, the blanks at a break
// dropped).
std::vector<int64_t> LayOut(std::u16string_view text, UINT format, LONG charWidth, LONG rectWidth,
                            std::vector<std::u16string>* shownLines = nullptr) {
  // Must outlive the line views below, which point into it once text has been set to it.
  std::u16string kept;  // the text without its prefix marks, when it has any
  // A single & is dropped and a double one leaves one: "&Save && exit" becomes "Save & exit".
  if (!(format & DT_NOPREFIX) && text.find(u'&') != std::u16string_view::npos) {
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == u'&') {
        if (i + 1 < text.size() && text[i + 1] == u'&') {
          kept += u'&';
          ++i;
        }
        continue;
      }
      kept += text[i];
    }
    text = kept;
  }
  const std::u16string_view shown = text;
  // Width is counted in characters, not pixels; an expanded tab is a flat 8 wherever it stands,
  // with no tab stops.
  const auto widthOf = [&](char16_t c) -> int64_t { return c == u'\t' && (format & DT_EXPANDTABS) ? 8 : 1; };
  std::vector<std::u16string_view> lines;
  if (format & DT_SINGLELINE) {
    lines.push_back(shown);
  } else {
    size_t start = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
      if (shown[i] == u'\r' || shown[i] == u'\n') {
        lines.push_back(shown.substr(start, i - start));
        if (shown[i] == u'\r' && i + 1 < shown.size() && shown[i + 1] == u'\n') ++i;
        start = i + 1;
      }
    }
    // Runs even when nothing is left, so an empty text has one line and "a\n" has two.
    lines.push_back(shown.substr(start));
  }
  std::vector<int64_t> out;
  // How many whole characters fit: 100 pixels at 7 each give 14. A rectangle turned inside out
  // gives 0, which makes word wrap put each word on a line of its own.
  const int64_t limit = charWidth > 0 ? std::max<int64_t>(rectWidth, 0) / charWidth : 0;
  for (const std::u16string_view line : lines) {
    if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
      int64_t n = 0;
      for (char16_t c : line) n += widthOf(c);
      out.push_back(n);
      if (shownLines) shownLines->emplace_back(line);
      continue;
    }
    // Greedy word wrap: a word goes on when the line with it still fits.
    int64_t current = 0;
    std::u16string currentText;
    // Set once the line's first word is in. A word is not broken, so a first word longer than the
    // limit still goes on the line instead of leaving an empty one before it.
    bool any = false;
    size_t i = 0;
    while (i < line.size()) {
      size_t j = i;
      int64_t blanks = 0;
      while (j < line.size() && line[j] == u' ') blanks += widthOf(line[j++]);
      size_t k = j;
      int64_t word = 0;
      while (k < line.size() && line[k] != u' ') word += widthOf(line[k++]);
      // Blanks with no word after them are kept and counted, so "ab " is 3 wide even when the
      // limit is 2.
      if (k == j) {  // blanks at the end of the line
        current += blanks;
        currentText += line.substr(i, j - i);
        break;
      }
      // With a limit of 5, "ab cd ef" first grows to 2 + 1 + 2 = 5 and stays; adding "ef" would
      // make 8, so 5 is pushed and the next line starts at 2.
      if (any && current + blanks + word > limit) {
        out.push_back(current);  // the blanks at the break are dropped
        if (shownLines) shownLines->push_back(std::move(currentText));
        current = word;
        currentText = std::u16string(line.substr(j, k - j));
      } else {
        current += blanks + word;
        currentText += line.substr(i, k - i);
      }
      any = true;
      i = k;
    }
    out.push_back(current);
    if (shownLines) shownLines->push_back(std::move(currentText));
  }
  return out;
}

}  // namespace

extern "C" {

HDC GetDC(HWND window) {
  if (window && !IsWindow(window)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  GdiObject dc;
  dc.kind = GdiObject::Kind::DeviceContext;
  dc.window = window == GetDesktopWindow() ? nullptr : window;
  dc.selectedFont = GetStockObject(SYSTEM_FONT);
  dc.selectedBrush = GetStockObject(WHITE_BRUSH);
  return static_cast<HDC>(Display().Add(dc));
}

HDC GetWindowDC(HWND window) { return GetDC(window); }

// Ends contexts made by GetDC and GetWindowDC. Memory and printer contexts are refused with 0, and
// the window passed is not compared with the one stored.
int ReleaseDC(HWND, HDC dc) {
  ContextState context;
  if (!ContextStateOf(dc, context) || context.memory || context.informationContext) return 0;
  return Display().Remove(dc) ? 1 : 0;
}

int GetDeviceCaps(HDC dc, int index) {
  const std::optional<GdiObject> context = ContextOf(dc);
  if (!context) return 0;
  if (context->printer) return compat::PrinterDcDeviceCaps(dc, index);
  const DisplaySettings display = Display().settings();
  switch (index) {
    case LOGPIXELSX: return display.dpiX;
    case LOGPIXELSY: return display.dpiY;
    case HORZRES: return display.screenWidth;
    case VERTRES: return display.screenHeight;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    default: return 0;
  }
}

// ContextOf yields a copy, so the new colour counts only after Put. The call is noted with its
// answer after the change, and a bad handle leaves no note.
COLORREF SetTextColor(HDC dc, COLORREF color) {
  std::optional<GdiObject> context = ContextOf(dc);
  if (!context) return CLR_INVALID;
  const COLORREF old = context->textColor;
  context->textColor = color;
  Display().Put(dc, *context);
  compat::PrinterDcCall call;
  call.name = "SetTextColor";
  call.values = {color};
  call.answer = old;
  compat::RecordPrinterDcCall(dc, std::move(call));
  return old;
}

COLORREF GetTextColor(HDC dc) {
  const std::optional<GdiObject> context = ContextOf(dc);
  return context ? context->textColor : CLR_INVALID;
}

// Stored for FillRect, which passes it on with the text colour when it tiles a pattern brush.
// Unlike SetTextColor and SetBkMode this adds no printer call record.
COLORREF SetBkColor(HDC dc, COLORREF color) {
  std::optional<GdiObject> context = ContextOf(dc);
  if (!context) return CLR_INVALID;
  const COLORREF old = context->backColor;
  context->backColor = color;
  Display().Put(dc, *context);
  return old;
}

COLORREF GetBkColor(HDC dc) {
  const std::optional<GdiObject> context = ContextOf(dc);
  return context ? context->backColor : CLR_INVALID;
}

int SetBkMode(HDC dc, int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  std::optional<GdiObject> context = ContextOf(dc);
  if (!context) return 0;
  const int old = context->backMode;
  context->backMode = mode;
  Display().Put(dc, *context);
  compat::PrinterDcCall call;
  call.name = "SetBkMode";
  call.values = {mode};
  call.answer = old;
  compat::RecordPrinterDcCall(dc, std::move(call));
  return old;
}

int GetBkMode(HDC dc) {
  const std::optional<GdiObject> context = ContextOf(dc);
  return context ? context->backMode : 0;
}

// A fill that paints is first recorded and then put into pixels if the context has a surface;
// without one the record is all there is. A hollow brush does neither, yet the call succeeds with
// 1.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (!rect) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  const std::optional<GdiObject> context = ContextOf(dc);
  if (!context) return 0;
  const std::optional<GdiObject> fill = Display().Get(brush);
  if (!fill || fill->kind != GdiObject::Kind::Brush) return SetLastError(ERROR_INVALID_HANDLE), 0;
  if (fill->bitmap) {
    Display().RecordFill(RectFill{context->window, dc, *rect, fill->color});
    if (const std::shared_ptr<compat::PixelSurface> pixels = compat::PixelsOf(*context)) {
      compat::TilePixels(*pixels, *rect, *fill->bitmap, context->brushOrigin, context->textColor, context->backColor);
    }
  } else if (!fill->hollow) {
    // DC_BRUSH takes its colour from the context, so one stock handle can paint differently in two
    // contexts.
    const COLORREF color = brush == GetStockObject(DC_BRUSH) ? context->dcBrushColor : fill->color;
    Display().RecordFill(RectFill{context->window, dc, *rect, color});
    if (const std::shared_ptr<compat::PixelSurface> pixels = compat::PixelsOf(*context)) {
      compat::FillPixels(*pixels, *rect, color);
    }
  }
  return 1;
}

HGDIOBJ GetStockObject(int index) {
  if (!IsStockIndex(index)) return nullptr;
  return Display().Stock(index, &MakeStock);
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
  if (!font) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  GdiObject o;
  o.kind = GdiObject::Kind::Font;
  o.font = *font;
  return static_cast<HFONT>(Display().Add(o));
}

// The brush gets its own copy of the pixel surface, not a share in the bitmap's, so it does not
// depend on the bitmap's handle staying alive.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  const std::optional<GdiObject> source = Display().Get(bitmap);
  if (!source || source->kind != GdiObject::Kind::Bitmap || !source->bitmap) {
    return SetLastError(ERROR_INVALID_HANDLE), nullptr;
  }
  GdiObject o;
  o.kind = GdiObject::Kind::Brush;
  // A brush's bitmap is its pattern.
  o.bitmap = std::make_shared<compat::PixelSurface>(*source->bitmap);
  return static_cast<HBRUSH>(Display().Add(o));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  GdiObject o;
  o.kind = GdiObject::Kind::Brush;
  o.color = color & 0x00FFFFFF;
  return static_cast<HBRUSH>(Display().Add(o));
}

// The kinds follow one pattern: a null out answers the full size; otherwise at most size bytes are
// copied and their number is returned, with a negative size taken as 0. A size of 4 for a font
// copies just lfHeight and answers 4.
int GetObjectW(HGDIOBJ object, int size, LPVOID out) {
  const std::optional<GdiObject> o = Display().Get(object);
  if (!o) return SetLastError(ERROR_INVALID_HANDLE), 0;
  if (o->kind == GdiObject::Kind::Font) {
    if (!out) return static_cast<int>(sizeof(LOGFONTW));
    const LOGFONTW font = LogicalFont(*o, Display().settings());
    const size_t n = std::min(static_cast<size_t>(std::max(size, 0)), sizeof font);
    std::memcpy(out, &font, n);
    return static_cast<int>(n);
  }
  if (o->kind == GdiObject::Kind::Brush) {
    // Has the layout of LOGBRUSH. The pattern test comes before the hollow one, so style is 3 with
    // a bitmap, 1 when hollow and 0 for a plain colour.
    struct {
      UINT style;
      COLORREF color;
      ULONG_PTR hatch;
    } brush{o->bitmap ? 3u : o->hollow ? 1u : 0u, o->color, 0};
    if (!out) return static_cast<int>(sizeof brush);
    const size_t n = std::min(static_cast<size_t>(std::max(size, 0)), sizeof brush);
    std::memcpy(out, &brush, n);
    return static_cast<int>(n);
  }
  if (o->kind == GdiObject::Kind::Pen) {
    LOGPEN pen{static_cast<UINT>(o->penStyle), POINT{o->penWidth, 0}, o->color};
    if (!out) return static_cast<int>(sizeof pen);
    const size_t n = std::min(static_cast<size_t>(std::max(size, 0)), sizeof pen);
    std::memcpy(out, &pen, n);
    return static_cast<int>(n);
  }
  if (o->kind == GdiObject::Kind::Bitmap && o->bitmap) {
    BITMAP bitmap{};
    bitmap.bmWidth = o->bitmap->width;
    bitmap.bmHeight = o->bitmap->height;
    bitmap.bmPlanes = 1;
    bitmap.bmBitsPixel = o->bitmap->mono ? 1 : 32;
    // Rows are rounded up to whole 16-bit words: 17 mono pixels give (17 + 15) / 16 * 2 = 4 bytes,
    // 10 pixels of 32 bits give 40. The product is taken in 64 bits since a wide bitmap could
    // overflow 32.
    bitmap.bmWidthBytes = static_cast<LONG>(((static_cast<int64_t>(bitmap.bmWidth) * bitmap.bmBitsPixel + 15) / 16) * 2);
    if (!out) return static_cast<int>(sizeof bitmap);
    const size_t n = std::min(static_cast<size_t>(std::max(size, 0)), sizeof bitmap);
    std::memcpy(out, &bitmap, n);
    return static_cast<int>(n);
  }
  if (o->kind == GdiObject::Kind::Palette) {  // the count of entries
    const WORD entries = static_cast<WORD>(o->paletteEntries);
    if (!out) return static_cast<int>(sizeof entries);
    const size_t n = std::min(static_cast<size_t>(std::max(size, 0)), sizeof entries);
    std::memcpy(out, &entries, n);
    return static_cast<int>(n);
  }
  return SetLastError(ERROR_INVALID_HANDLE), 0;
}

// type stays 0 for a kind without a case, and then no error is set here; a handle that is not
// found sets ERROR_INVALID_HANDLE.
DWORD GetObjectType(HGDIOBJ object) {
  DWORD type = 0;
  const bool found = Display().With(object, [&](const GdiObject& o) {
    switch (o.kind) {
      case GdiObject::Kind::DeviceContext: type = o.memory ? OBJ_MEMDC : OBJ_DC; break;
      case GdiObject::Kind::Bitmap: type = OBJ_BITMAP; break;
      case GdiObject::Kind::Font: type = OBJ_FONT; break;
      case GdiObject::Kind::Brush: type = OBJ_BRUSH; break;
      case GdiObject::Kind::Palette: type = OBJ_PAL; break;
      case GdiObject::Kind::Pen: type = OBJ_PEN; break;
      default: break;
    }
  });
  if (!found) return SetLastError(ERROR_INVALID_HANDLE), 0;
  return type;
}

// Puts an object into the slot of its kind and answers the one it replaces. The kind is read in a
// first step, since it decides the slot; bitmaps take their own path because they have extra
// conditions.
static HGDIOBJ SelectObjectOf(HDC dc, HGDIOBJ object) {
  ContextState context;
  if (!ContextStateOf(dc, context)) return nullptr;
  GdiObject::Kind kind{};
  bool stock = false;
  const auto readKind = [&](const GdiObject& o) {
    kind = o.kind;
    stock = o.stock;
  };
  if (!Display().With(object, readKind)) return SetLastError(ERROR_INVALID_HANDLE), nullptr;
  HGDIOBJ old = nullptr;
  HGDIOBJ GdiObject::*slot = nullptr;
  switch (kind) {
    case GdiObject::Kind::Font: slot = &GdiObject::selectedFont; break;
    case GdiObject::Kind::Brush: slot = &GdiObject::selectedBrush; break;
    case GdiObject::Kind::Pen: slot = &GdiObject::selectedPen; break;
    case GdiObject::Kind::Bitmap: {
      // Only into a memory context, and into one at a time.
      if (!context.memory) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
      std::optional<GdiObject> memory = ContextOf(dc);
      if (!memory) return nullptr;
      // Must come before the busy test, which would find the bitmap selected in this very context.
      if (memory->selectedBitmap == object) return object;
      if (!stock && Display().IsSelected(object)) return SetLastError(ERROR_BUSY), nullptr;
      old = std::exchange(memory->selectedBitmap, object);
      Display().Put(dc, *memory);
      return old;
    }
    default: return SetLastError(ERROR_INVALID_HANDLE), nullptr;
  }
  if (!Display().Changing(dc, [&](GdiObject& c) { old = std::exchange(c.*slot, object); }))
    return SetLastError(ERROR_INVALID_HANDLE), nullptr;
  // An empty pen slot stands for BLACK_PEN, as GetDC selects no pen; GetCurrentObject reads it the
  // same way.
  if (kind == GdiObject::Kind::Pen && !old) old = GetStockObject(BLACK_PEN);
  return old;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  const HGDIOBJ old = SelectObjectOf(dc, object);
  compat::PrinterDcCall call;
  call.name = "SelectObject";
  call.values = {static_cast<int64_t>(reinterpret_cast<uintptr_t>(object))};
  call.answer = static_cast<int64_t>(reinterpret_cast<uintptr_t>(old));
  compat::RecordPrinterDcCall(dc, std::move(call));
  return old;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT kind) {
  const std::optional<GdiObject> context = ContextOf(dc);
  if (!context) return nullptr;
  if (kind == OBJ_FONT) return context->selectedFont;
  if (kind == OBJ_BRUSH) return context->selectedBrush;
  if (kind == OBJ_BITMAP) return context->selectedBitmap;
  if (kind == OBJ_PEN) return context->selectedPen ? context->selectedPen : GetStockObject(BLACK_PEN);
  return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
}

// Device contexts are refused here. A stock object answers TRUE and stays, and that test must
// precede the busy one: GetDC selects the system font into its contexts, so deleting that font
// could otherwise report ERROR_BUSY.
BOOL DeleteObject(HGDIOBJ object) {
  const std::optional<GdiObject> o = Display().Get(object);
  if (!o || (o->kind != GdiObject::Kind::Font && o->kind != GdiObject::Kind::Brush &&
             o->kind != GdiObject::Kind::Bitmap && o->kind != GdiObject::Kind::Palette &&
             o->kind != GdiObject::Kind::Pen))
    return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  if (o->stock) return TRUE;
  if (Display().IsSelected(object)) return SetLastError(ERROR_BUSY), FALSE;
  return Display().Remove(object) ? TRUE : FALSE;
}

BOOL GetTextMetricsW(HDC dc, LPTEXTMETRICW metrics) {
  if (!metrics) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  return SelectedMetrics(dc, *metrics) ? TRUE : FALSE;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size) {
  if (!size || count < 0 || (count > 0 && !text)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  TEXTMETRICW m;
  if (!SelectedMetrics(dc, m)) return FALSE;
  // Each unit counts as one average width, whatever the character, so 10 units at 7 pixels are 70;
  // prefix marks and line breaks are not looked at.
  const int64_t width = static_cast<int64_t>(count) * m.tmAveCharWidth;
  size->cx = static_cast<LONG>(std::min<int64_t>(width, 0x7FFFFFFF));
  size->cy = m.tmHeight;
  return TRUE;
}

static int DrawTextOf(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format) {
  if (!text || !rect || count < -1) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  ContextState context;
  if (!ContextStateOf(dc, context)) return 0;
  const TEXTMETRICW m = compat::FontMetrics(context.selectedFont);
  const std::u16string_view view =
      count == -1 ? std::u16string_view(text) : std::u16string_view(text, static_cast<size_t>(count));
  std::vector<std::u16string> shown;
  const std::vector<int64_t> lines = LayOut(view, format, m.tmAveCharWidth, rect->right - rect->left, &shown);
  int64_t widest = 0;
  for (int64_t n : lines) widest = std::max(widest, n);
  const auto clamp = [](int64_t v) { return static_cast<LONG>(std::min<int64_t>(v, 0x3FFFFFFF)); };
  const LONG width = clamp(widest * m.tmAveCharWidth);
  const LONG height = clamp(static_cast<int64_t>(lines.size()) * m.tmHeight);
  // Measuring only: the right and bottom edges are set from the left and top ones, and the
  // function leaves before any path or drawing record.
  if (format & DT_CALCRECT) {
    rect->right = clamp(static_cast<int64_t>(rect->left) + width);
    rect->bottom = clamp(static_cast<int64_t>(rect->top) + height);
    return height;
  }
  // Inside a path bracket the lines become glyph outlines and nothing is
  // drawn.
  if (compat::AddTextLinesToPath(dc, *rect, shown, (format & DT_NOCLIP) == 0)) return height;
  compat::TextDrawing drawing;
  drawing.window = context.window;
  drawing.dc = dc;
  drawing.text = std::u16string(view);
  drawing.rect = *rect;
  drawing.format = format;
  drawing.font = context.selectedFont;
  drawing.textColor = context.textColor;
  drawing.backMode = context.backMode;
  Display().RecordText(std::move(drawing));
  // For one line the answer is the distance from the top of the rectangle to the bottom of the
  // text: a line of 16 in a box of 40 gives 40 with DT_BOTTOM and 12 + 16 = 28 with DT_VCENTER.
  if (format & DT_SINGLELINE) {
    const LONG box = rect->bottom - rect->top;
    if (format & DT_BOTTOM) return std::max(box, height);
    if (format & DT_VCENTER) return (box - height) / 2 + height;
  }
  return height;
}

int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format) {
  const int answer = DrawTextOf(dc, text, count, rect, format);
  // Repeats the argument check of DrawTextOf, because the record reads text and rect. It is made
  // after the call, so with DT_CALCRECT it holds the adjusted rectangle.
  if (text && rect && count >= -1) {
    compat::PrinterDcCall call;
    call.name = "DrawTextW";
    call.values = {count, rect->left, rect->top, rect->right, rect->bottom, format};
    call.text = count == -1 ? std::u16string(text) : std::u16string(text, static_cast<size_t>(count));
    call.answer = answer;
    compat::RecordPrinterDcCall(dc, std::move(call));
  }
  return answer;
}

int EnumFontFamiliesW(HDC dc, LPCWSTR family, FONTENUMPROCW proc, LPARAM lParam) {
  const std::optional<GdiObject> context = ContextOf(dc);
  if (!context || !proc || Display().fontEnumerationFails()) return 0;
  std::vector<compat::InstalledFontFamily> families = Display().fontFamilies();
  if (context->printer) {
    // A printer that is gone since has no fonts of its own any more.
    if (const auto printer = compat::System::Current().spooler().FindPrinter(context->printerName)) {
      families.insert(families.end(), printer->deviceFonts.begin(), printer->deviceFonts.end());
    }
  }
  // Cuts a long name to capacity - 1 units and ends it with a NUL: 31 units fit a field of 32.
  const auto copy = [](const std::u16string& text, WCHAR* field, size_t capacity) {
    const size_t n = std::min(text.size(), capacity - 1);
    std::copy_n(text.data(), n, field);
    field[n] = u'\0';
  };
  int last = 1;
  for (const compat::InstalledFontFamily& f : families) {
    // With a name the comparison ignores case, and the faces of each match are all listed; without
    // one, each family gives one face.
    if (family &&
        CompareStringOrdinal(family, -1, f.name.c_str(), static_cast<int>(f.name.size()), TRUE) != CSTR_EQUAL) {
      continue;
    }
    std::vector<compat::InstalledFontFace> faces = f.faces;
    // Gives a family without faces one upright face, so the resize below has something to keep.
    if (faces.empty()) faces.push_back({f.name, u"Regular", f.weight, false});
    // A family by itself shows its first face.
    if (!family) faces.resize(1);
    for (const compat::InstalledFontFace& face : faces) {
      ENUMLOGFONTW font{};
      font.elfLogFont.lfWeight = face.weight;
      font.elfLogFont.lfItalic = face.italic ? 1 : 0;
      font.elfLogFont.lfCharSet = f.charSet;
      font.elfLogFont.lfPitchAndFamily = f.pitchAndFamily;
      copy(f.name, font.elfLogFont.lfFaceName, LF_FACESIZE);
      copy(face.fullName, font.elfFullName, LF_FULLFACESIZE);
      copy(face.style, font.elfStyle, LF_FACESIZE);
      NEWTEXTMETRICW metrics{};
      metrics.tmWeight = face.weight;
      metrics.tmItalic = face.italic ? 1 : 0;
      metrics.tmCharSet = f.charSet;
      metrics.tmPitchAndFamily = f.pitchAndFamily;
      metrics.ntmFlags = f.ntmFlags;
      // A 0 from the callback ends the listing at once and becomes the answer; else the last
      // answer is returned.
      last = proc(&font.elfLogFont, &metrics, f.fontType, lParam);
      if (last == 0) return last;
    }
  }
  return last;
}

// Finds one row by character set, code page or signature bit and fills all three forms from it.
// Nothing is written to lpCs unless a row was found.
BOOL TranslateCharsetInfo(DWORD* lpSrc, LPCHARSETINFO lpCs, DWORD dwFlags) {
  struct Entry {
    UINT charSet;
    UINT codePage;
    int bit;  // of fsCsb[0]
  };
  static constexpr Entry kEntries[] = {
      {0, 1252, 0},    {238, 1250, 1},  {204, 1251, 2},  {161, 1253, 3},  {162, 1254, 4},
      {177, 1255, 5},  {178, 1256, 6},  {186, 1257, 7},  {163, 1258, 8},  {222, 874, 16},
      {128, 932, 17},  {134, 936, 18},  {129, 949, 19},  {136, 950, 20},  {130, 1361, 21},
  };
  if (!lpCs) return FALSE;
  const Entry* found = nullptr;
  if (dwFlags == TCI_SRCCHARSET || dwFlags == TCI_SRCCODEPAGE) {
    // Here the pointer itself carries the number and must not be dereferenced; with TCI_SRCFONTSIG
    // it points to a DWORD of bits.
    const uintptr_t value = reinterpret_cast<uintptr_t>(lpSrc);
    for (const Entry& e : kEntries) {
      if ((dwFlags == TCI_SRCCHARSET ? e.charSet : e.codePage) == value) found = &e;
    }
  } else if (dwFlags == TCI_SRCFONTSIG && lpSrc) {
    for (const Entry& e : kEntries) {
      if ((*lpSrc >> e.bit) & 1) {
        // The lowest set bit wins: 0x6 has bits 1 and 2, so the row of code page 1250 is taken.
        if (!found || e.bit < found->bit) found = &e;
      }
    }
  }
  if (!found) return FALSE;
  *lpCs = CHARSETINFO{};
  lpCs->ciCharset = found->charSet;
  lpCs->ciACP = found->codePage;
  lpCs->fs.fsCsb[0] = 1u << found->bit;
  return TRUE;
}

}  // extern "C"
