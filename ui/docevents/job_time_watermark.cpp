/*
 * Turns a job's watermark settings into GDI calls on the printer DC. RunJobTimeWatermark reads the
 * record, settles between tiling and a single position, and hands over to the text or the bitmap
 * path. Each path reads its remaining options and ends in a function that draws between SaveDC and
 * RestoreDC, measuring the page with GetOutputArea. When copies are tiled, an escape carrying a
 * pixel offset goes to the driver ahead of each copy, so the order of escape and drawing call
 * matters.
 */
#include "ui/docevents/job_time_watermark.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <vector>

#include "framework/model/device_model_mgr.h"
#include "ui/docevents/job_setting_reads.h"
#include "ui/docevents/watermark_bitmap_file.h"

namespace sheetui {
namespace {

// Accepts a whole decimal number only: "+12" gives 12, while "", "+", "12pt" and values beyond 32
// bits fail. The plus sign is skipped by hand because from_chars rejects it. The value may already
// be overwritten when this returns false.
bool ParseNumber(const std::string& text, int32_t& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last && first != last;
}

void SendDrawOffset(HDC dc, int32_t x, int32_t y) {
  const int32_t offset[2] = {x, y};
  ExtEscape(dc, static_cast<int>(kEscDrawOffset), sizeof offset, reinterpret_cast<LPCSTR>(offset), 0, nullptr);
}

// ceil(area / step) in whole tiles; 0 for an empty step.
int64_t Tiles(float area, int32_t step) {
  // The negated comparison also sends a NaN area to 0.
  if (step < 1 || !(area > 0.0f)) return 0;
  // An area of 1000 with a step of 300 gives 4, the last tile running past the edge. The limit is
  // applied while the count is still a double, so the cast cannot overflow.
  const double count = std::ceil(static_cast<double>(area) / step);
  return count > kMaxPlacementCount ? kMaxPlacementCount : static_cast<int64_t>(count);
}

}  // namespace

// Width and height come from the edge differences, taken in 64 bits so that extreme edges cannot
// overflow, and made positive so that swapped edges work. Edges {100, 50, 4900, 6950} give 4800 by
// 6900.
PointF GetOutputArea(const PageOutputState& state, bool single) {
  const int32_t* r = single ? state.areaA : state.areaB;
  const int64_t w = static_cast<int64_t>(r[2]) - r[0];
  const int64_t h = static_cast<int64_t>(r[3]) - r[1];
  return {static_cast<float>(w < 0 ? -w : w), static_cast<float>(h < 0 ? -h : h)};
}

// Gives a zero offset when a needed setting is missing or malformed, so the watermark is still
// drawn, just without the user's shift. An unreadable orientation counts as portrait instead.
PointF ComputeWatermarkOffset(const WatermarkDrawContext& context, PointF area) {
  std::string paper;
  if (!ReadJobOption(context.settings, "PaperSize", paper) || paper.empty()) return {};
  std::vector<std::string> values;
  try {
    if (context.settings->GetOptionAttribute("PaperSize", paper, "ImageableArea", values) != S_OK) return {};
  } catch (const std::exception&) {
    return {};
  }
  if (values.size() < 4) return {};
  int32_t imageable[4] = {};
  for (size_t i = 0; i < 4; ++i)
    if (!ParseNumber(values[i], imageable[i])) return {};
  std::string orientation;
  const bool landscape = ReadJobOption(context.settings, "Orientation", orientation) && orientation == "Landscape";
  int32_t horizontal = 0, vertical = 0;
  if (!ReadJobNumber(context.settings, "wmHorizontal", horizontal) || !ReadJobNumber(context.settings, "wmVertical", vertical))
    return {};
  return WatermarkUserOffset(imageable, landscape, horizontal, vertical, area);
}

LOGFONTW BuildWatermarkFont(const WatermarkDrawContext& context, const LOGFONTW& record, int32_t resolution) {
  LOGFONTW font = record;
  // Converts points to device pixels; the minus sign asks GDI for character height rather than
  // cell height. A record height of 36 at 600 dpi gives -300.
  font.lfHeight = -MulDiv(record.lfHeight, resolution, 72);
  font.lfWidth = -MulDiv(record.lfWidth, resolution, 72);
  int32_t angle = 0;
  if (ReadJobNumber(context.settings, "wmAngle", angle)) {
    // GDI wants tenths of a degree, so 45 becomes 450. The product is formed in 64 bits and
    // clamped to fit LONG. If the angle cannot be read, the record's own values stay.
    const int64_t tenths = static_cast<int64_t>(angle) * 10;
    const LONG escapement = static_cast<LONG>(tenths > INT32_MAX ? INT32_MAX : tenths < INT32_MIN ? INT32_MIN : tenths);
    font.lfEscapement = escapement;
    font.lfOrientation = escapement;
  }
  return font;
}

// Expects a font already scaled to device pixels. Measures the text, widens it to a border box if
// needed, lets ComputePlacement lay out the copies, then draws them one by one. Returns false only
// when there is no DC or its state cannot be saved.
bool DrawPlacedText(const WatermarkDrawContext& context, HDC dc, const PageOutputState& state, int32_t,
                    int16_t alignment, const LOGFONTW& logical, const std::u16string& text, COLORREF colour,
                    int16_t border, bool single) {
  if (!dc || SaveDC(dc) == 0) return false;
  // One logical unit must equal one device pixel, because all sizes and positions below are in
  // pixels.
  SetMapMode(dc, MM_TEXT);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SetBkMode(dc, TRANSPARENT);
  SelectClipRgn(dc, nullptr);
  const HFONT font = CreateFontIndirectW(&logical);
  const HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  const auto* wide = reinterpret_cast<LPCWSTR>(text.c_str());

  RECT measured{0, 0, 0, 0};
  // Measures without drawing. DT_NOPREFIX keeps an ampersand as a plain character, matching what
  // TextOutW later prints.
  DrawTextW(dc, wide, -1, &measured, DT_CALCRECT | DT_NOPREFIX);
  PointF extent{static_cast<float>(measured.right - measured.left), static_cast<float>(measured.bottom - measured.top)};
  if (logical.lfItalic) extent.x = ItalicTextWidth(extent.x, extent.y);

  const PointF area = GetOutputArea(state, single);
  POINT window{0, 0};
  // GDI subtracts the window origin when mapping to the device, so it is added to the grid below
  // to cancel it: with an origin of 100, logical 100 lands on device 0.
  GetWindowOrgEx(dc, &window);

  int32_t pen = 0;
  HPEN borderPen = nullptr;
  HGDIOBJ oldPen = nullptr, oldBrush = nullptr;
  PointF box = extent;
  PointF start{0, 0};
  if (border != kBorderNone) {
    pen = BorderPenWidth(logical.lfHeight, logical.lfWeight);
    borderPen = CreatePen(PS_SOLID, pen, colour);
    if (borderPen) oldPen = SelectObject(dc, borderPen);
    // The border is drawn after the text, so it must not be filled or it would cover the text.
    oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    box = BorderBoxExtent(border, extent, pen);
    // Centres the text in its box: a box 400 wide around text 300 wide starts the text at 50.
    start = {(box.x - extent.x) / 2, (box.y - extent.y) / 2};
  }

  const int32_t angle = TextAngleDegrees(logical.lfEscapement);
  const PointF offset = context.noOffset ? PointF{} : ComputeWatermarkOffset(context, area);
  PlacementGrid grid;
  const int32_t count = ComputePlacement(angle, area, box, alignment, border, offset, grid);
  grid.tx += static_cast<float>(window.x);
  grid.ty += static_cast<float>(window.y);

  SetROP2(dc, R2_COPYPEN);
  SetTextColor(dc, colour);
  PointF first{};
  PlacementPoint(grid, start, 0, first);
  for (int32_t i = 0; i < count; ++i) {
    int32_t dx = 0, dy = 0;
    PointF p{};
    if (!PlacementPoint(grid, start, i, p)) break;
    if (alignment == kAlignTiled) {
      // The offset is the distance from the first copy. With the first at 120 and this one at 620,
      // dx is 500, and when not single the text is drawn at 120 again.
      dx = TruncateToPixel(p.x - first.x);
      dy = TruncateToPixel(p.y - first.y);
      SendDrawOffset(dc, dx, dy);
    } else if (!single) {
      dx = TruncateToPixel(first.x);
      dy = TruncateToPixel(first.y);
      SendDrawOffset(dc, dx, dy);
    }
    if (!single) {
      p.x -= static_cast<float>(dx);
      p.y -= static_cast<float>(dy);
    }
    TextOutW(dc, TruncateToPixel(p.x), TruncateToPixel(p.y), wide, static_cast<int>(text.size()));
    if (border != kBorderNone) {
      // Corners come in the same page coordinates as the text, so they need the same dx and dy
      // taken off.
      const BorderCorners corners = ComputeBorderCorners(grid, border, box, pen, i);
      if (border == kBorderSquare) {
        POINT points[4];
        for (int k = 0; k < 4; ++k) points[k] = POINT{corners.points[k][0] - dx, corners.points[k][1] - dy};
        Polygon(dc, points, 4);
      } else {
        Ellipse(dc, corners.ellipse[0] - dx, corners.ellipse[1] - dy, corners.ellipse[2] - dx,
                corners.ellipse[3] - dy);
      }
    }
  }

  // The old objects go back first, since GDI objects must not be deleted while selected into a DC.
  // The stock brush is not deleted.
  if (oldFont) SelectObject(dc, oldFont);
  if (oldBrush) SelectObject(dc, oldBrush);
  if (oldPen) SelectObject(dc, oldPen);
  if (font) DeleteObject(font);
  if (borderPen) DeleteObject(borderPen);
  RestoreDC(dc, -1);
  return true;
}

// An unreadable WatermarkOptions setting makes this fail, while an unreadable border setting just
// means no border.
bool DrawTextWatermark(const WatermarkDrawContext& context, HDC dc, const PageOutputState& state,
                       int32_t resolution, const Kppf::WatermarkRecord& record, int16_t alignment, bool single) {
  const COLORREF colour = ApplyDensityToColor(record.color, record.density);
  std::string option;
  if (!ReadJobOption(context.settings, "WatermarkOptions", option)) return false;
  const LOGFONTW font = BuildWatermarkFont(context, record.font, resolution);
  std::string borderOption;
  const int16_t border =
      ReadJobOption(context.settings, "wmBorder", borderOption) ? WatermarkBorderKind(borderOption) : kBorderNone;
  // The record's text may fill its array without a terminator, so the scan is bounded; the string
  // copy supplies the terminator DrawTextW relies on.
  size_t length = 0;
  while (length < Kppf::kWatermarkTextUnits && record.text[length]) ++length;
  const std::u16string text(reinterpret_cast<const char16_t*>(record.text), length);
  return DrawPlacedText(context, dc, state, resolution, alignment, font, text, colour, border, single);
}

bool DrawBitmapWatermark(const WatermarkDrawContext& context, HDC dc, const PageOutputState& state,
                         int32_t resolution, const Kppf::WatermarkRecord& record, int16_t alignment, bool single) {
  std::u16string path;
  if (!ReadJobText(context.settings, "wmBitmap", path)) return false;
  // No bitmap chosen counts as success with nothing drawn.
  if (path.empty()) return true;
  int32_t scale = 0;
  std::string option;
  if (!ReadJobNumber(context.settings, "wmScale", scale) || !ReadJobOption(context.settings, "WatermarkOptions", option))
    return false;
  const bool transparent = option == "Transparency";
  std::string colour;
  if (!ReadJobOption(context.settings, "ColorMode", colour) || colour.empty()) return false;
  return DrawPlacedBitmap(context, dc, state, resolution, alignment, path, transparent, scale, single,
                          colour == "Mono", record.density);
}

bool DrawPlacedBitmap(const WatermarkDrawContext& context, HDC dc, const PageOutputState& state,
                      int32_t resolution, int16_t alignment, const std::u16string& path, bool transparent,
                      int32_t scale, bool single, bool mono, int32_t density) {
  if (!dc || SaveDC(dc) == 0) return false;
  SetMapMode(dc, MM_TEXT);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SelectClipRgn(dc, nullptr);
  const PointF area = GetOutputArea(state, single);
  const HGLOBAL bitmap = LoadBmpFile(reinterpret_cast<LPCWSTR>(path.c_str()), mono, density);
  // A file that cannot be loaded also counts as success; only the DC state has to be put back.
  if (!bitmap) {
    RestoreDC(dc, -1);
    return true;
  }
  bool ok = true;
  const auto* memory = static_cast<const BYTE*>(GlobalLock(bitmap));
  if (memory) {
    const auto* info = reinterpret_cast<const BITMAPINFO*>(memory);
    const BITMAPINFOHEADER& header = info->bmiHeader;
    // The pixels follow the header and a colour table of 4 bytes per entry: a 40-byte header with
    // 256 entries puts them at byte 1064. biClrUsed must therefore state the real table size.
    const void* bits = memory + header.biSize + 4 * static_cast<size_t>(header.biClrUsed);
    const int32_t width = header.biWidth;
    // A negative height marks a top-down bitmap; scaling needs the plain size.
    const int32_t height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    const int32_t dw = BitmapDevicePixels(width, header.biXPelsPerMeter, scale, resolution);
    const int32_t dh = BitmapDevicePixels(height, header.biYPelsPerMeter, scale, resolution);
    // ANDing leaves the page unchanged under white bitmap pixels; copying overwrites it.
    const DWORD rop = transparent ? SRCAND : SRCCOPY;
    if (dw > 0 && dh > 0) {
      if (alignment != kAlignTiled) {
        const PointF offset = context.noOffset ? PointF{} : ComputeWatermarkOffset(context, area);
        // The second byte holds the horizontal choice and the low four bits the vertical one: 2
        // centres, 3 goes to the far edge, others to the near edge. With 0x0203, an area 4800 wide
        // and a bitmap 1200 wide, x is 1800 before the offset.
        const int horizontal = (alignment >> 8) & 0xFF;
        const int vertical = alignment & 0x0F;
        const int32_t x = (horizontal == 2   ? TruncateToPixel((area.x - static_cast<float>(dw)) / 2)
                           : horizontal == 3 ? TruncateToPixel(area.x - static_cast<float>(dw))
                                             : 0) +
                          TruncateToPixel(offset.x + 0.5f);
        // The offset is subtracted because y grows downwards here, so a positive vertical offset
        // moves the bitmap up.
        const int32_t y = (vertical == 2   ? TruncateToPixel((area.y - static_cast<float>(dh)) / 2)
                           : vertical == 3 ? TruncateToPixel(area.y - static_cast<float>(dh))
                                           : 0) -
                          TruncateToPixel(offset.y + 0.5f);
        StretchDIBits(dc, x, y, dw, dh, 0, 0, width, height, bits, info, DIB_RGB_COLORS, rop);
      } else {
        const int64_t columns = Tiles(area.x, dw);
        const int64_t rows = Tiles(area.y, dh);
        int64_t drawn = 0;
        for (int64_t c = 0; ok && c < columns; ++c) {
          // Each count is capped on its own, but their product could still be huge, so drawn
          // limits the total.
          for (int64_t r = 0; ok && r < rows && drawn < kMaxPlacementCount; ++r, ++drawn) {
            const int32_t offset[2] = {static_cast<int32_t>(dw * c), static_cast<int32_t>(dh * r)};
            // The escape alone carries the tile's place: for 1200 by 800 tiles, column 2, row 1
            // sends (2400, 800) and the bitmap is drawn at 0,0. Without it the tiles would pile up
            // in one spot, so a failed escape ends the drawing with false.
            if (ExtEscape(dc, static_cast<int>(kEscDrawOffset), sizeof offset, reinterpret_cast<LPCSTR>(offset), 0,
                          nullptr) < 1) {
              ok = false;
              break;
            }
            StretchDIBits(dc, 0, 0, dw, dh, 0, 0, width, height, bits, info, DIB_RGB_COLORS, rop);
          }
        }
      }
    }
    GlobalUnlock(bitmap);
  }
  GlobalFree(bitmap);
  RestoreDC(dc, -1);
  return ok;
}

// The call is recorded before any check, so it shows up even when nothing is drawn. True also
// covers an empty bitmap path and a file that would not load.
bool RunJobTimeWatermark(const WatermarkDrawContext& context, HDC dc, const PageOutputState& state) {
  RecordJobTimeDrawing("RunJobTimeWatermark");
  if (!context.settings || !context.devmode) return false;
  Kppf::WatermarkRecord record{};
  Kppf::CWatermarkInfo info(context.settings);
  try {
    if (!info.GetInfo(&record)) return false;
  } catch (const std::exception&) {
    return false;
  }
  int16_t alignment = kAlignTiled;
  bool single = false;
  if (!record.repeatOnWholePage) {
    std::string position;
    // An unreadable position falls back to the tiled code, yet single is still set, so the areaA
    // rectangle is used.
    alignment = ReadJobOption(context.settings, "wmPosition", position) ? WatermarkAlignmentCode(position) : kAlignTiled;
    single = true;
  }
  // Used as dots per inch in the scaling, so the DEVMODE must hold a positive resolution here, not
  // a negative DMRES quality code.
  const int32_t resolution = context.devmode->dmPrintQuality;
  if (record.type == Kppf::kWatermarkBitmap)
    return DrawBitmapWatermark(context, dc, state, resolution, record, alignment, single);
  return DrawTextWatermark(context, dc, state, resolution, record, alignment, single);
}

}  // namespace sheetui
