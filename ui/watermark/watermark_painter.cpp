/*
 * Paints a watermark record as text, with or without a square or round border, or as a picture,
 * once or tiled over the surface. Text is measured with GDI, grown to a box and filled as paths; a
 * picture is loaded, toned and sized from its own resolution. Both then get a centre relative to
 * the page's centre, with y pointing up, and SetPlacement turns that into the transform under
 * which the item is drawn. Sizes are in screen units until that transform's last step scales them
 * to the device. The steps share m_record, m_scale and m_fontScale, which must be set before
 * anything is measured.
 */
#include "ui/watermark/watermark_painter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "compat/gdi.h"

namespace Kppf {

namespace {

// The program's float value of pi.
constexpr float kPi = 3.1415925f;
// Millimetres to inches.
constexpr double kInchesPerMillimetre = 0.03937008;
// GetBitmapSize uses this finer value and ComputeOrigin the shorter one; exchanging them can shift
// a truncated result by one unit.
constexpr double kInchesPerMillimetreExact = 0.03937007859349251;
// The tangent of 15 degrees: how much wider an italic text is than high.
constexpr double kItalicSlant = 0.2679492;
// The square border's space around the text, per side, of the text's size.
constexpr double kSquareMargin = 0.20000005;
constexpr COLORREF kHighlightShadow = 0xC8C8C8;
// A COLORREF is laid out as 0x00BBGGRR, so this is pure blue.
constexpr COLORREF kHighlightColor = 0xFF0000;

// Truncated towards zero, held within the int32 range (0 for no number).
int32_t ToInt(double v) {
  // Converting NaN or an out-of-range double to an integer is undefined in C++, so these cases are
  // settled before the cast. Callers add 0.5 first where they want rounding.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// The smallest int32 has no positive counterpart, so it becomes the largest value instead of
// overflowing.
int32_t Negate(int32_t v) { return v == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : -v; }

// -(v / 2) of an integer size, as the offset of an item's top left from its
// centre.
float NegativeHalf(int32_t v) { return -static_cast<float>(v / 2); }

template <size_t N>
std::u16string Field(const WCHAR (&field)[N]) {
  // The bound comes first, so a field filled to its last character without a terminator is not
  // read past its end.
  size_t n = 0;
  while (n < N && field[n] != 0) ++n;
  return std::u16string(field, n);
}

}  // namespace

// The record starts zeroed, so its text and bitmap path are empty, and drawing before it is filled
// in succeeds without painting.
CWatermarkPainter::CWatermarkPainter(CGraphics* graphics, HDC dc, SIZE surface, const RECT& page, const RECT& margins)
    : m_graphics(graphics),
      m_record{},
      m_dc(dc),
      m_surface(surface),
      m_page(page),
      m_margins(margins),
      m_screen(std::make_unique<GDIInfo>()) {}

CWatermarkPainter::~CWatermarkPainter() = default;

std::u16string CWatermarkPainter::Text() const { return Field(m_record.text); }

// A record that is neither kind is handled as a picture by GetExtent and DrawHighlight and gets no
// border width.
bool CWatermarkPainter::IsText() const {
  return m_record.type == kWatermarkText || m_record.type == kWatermarkTimeStamp;
}

// Widened before subtracting, so that extreme page coordinates cannot overflow.
int64_t CWatermarkPainter::PageWidth() const { return int64_t{m_page.right} - m_page.left; }
int64_t CWatermarkPainter::PageHeight() const { return int64_t{m_page.bottom} - m_page.top; }

// The record's font sizes are in points. At 96 dots per inch and a font scale of 1, a height of 12
// becomes MulDiv(12, 96, 72) = 16, then -16, as GDI reads a negative height as the character
// height without internal leading. A width of 0 stays 0, which leaves the choice to GDI.
LOGFONTW CWatermarkPainter::GetScaledFont() const {
  LOGFONTW font = m_record.font;
  font.lfHeight = Negate(MulDiv(ToInt(m_record.font.lfHeight * m_fontScale + 0.5), m_screen->m_resolutionY, 72));
  font.lfWidth = Negate(MulDiv(ToInt(m_record.font.lfWidth * m_fontScale + 0.5), m_screen->m_resolutionX, 72));
  return font;
}

float CWatermarkPainter::GetBorderWidth() const {
  if (!IsText()) return 0;
  // The scaled height is negative, so these negative factors yield a positive width: -16 gives
  // 0.96, or 1.12 in bold, before m_scale.
  const double factor = m_record.font.lfWeight == FW_BOLD ? -0.07 : -0.06;
  return static_cast<float>(GetScaledFont().lfHeight * factor * m_scale);
}

SIZE CWatermarkPainter::MeasureText() const {
  LOGFONTW scaled = GetScaledFont();
  // CreateFontIndirectW reads the face name as a string, so a full field needs this terminator.
  scaled.lfFaceName[LF_FACESIZE - 1] = 0;
  const HFONT font = CreateFontIndirectW(&scaled);
  const HGDIOBJ old = font != nullptr ? SelectObject(m_dc, font) : nullptr;
  const std::u16string text = Text();
  RECT rect{0, 0, 0, 0};
  // DT_CALCRECT measures without drawing, and DT_NOPREFIX counts an ampersand as a character
  // instead of an underline mark.
  DrawTextW(m_dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
  // The font has to leave the device context before DeleteObject, which does not delete a selected
  // one.
  if (old != nullptr) SelectObject(m_dc, old);
  if (font != nullptr) DeleteObject(font);
  const int64_t w = int64_t{rect.right} - rect.left, h = int64_t{rect.bottom} - rect.top;
  int64_t width = w;
  // Room for the slant of the letters: a height of 100 adds 26 to the width (26.79 truncated).
  if (scaled.lfItalic == 1) width += ToInt(static_cast<double>(h) * kItalicSlant);
  return {ToInt(static_cast<double>(width)), ToInt(static_cast<double>(h))};
}

// The box around unturned text. With a border width of 2, a text of 100 by 20 gets a square
// border's box of 122 by 26. For a circle the side is the text's diagonal plus the border, so 30
// by 40 gives 52 by 52.
SIZE CWatermarkPainter::GetTextBox(SIZE text, float border) const {
  const double w = text.cx, h = text.cy;
  switch (m_record.border) {
    case kBorderOff: return text;
    case kBorderSquare: return {ToInt(1.2 * w + border), ToInt(1.2 * h + border)};
    default: {
      const int32_t side = ToInt(std::sqrt(w * w + h * h) + border);
      return {side, side};
    }
  }
}

SIZE CWatermarkPainter::GetRotatedExtent(SIZE box) const {
  // The angle taken round to 0 .. 359 first, so that a box turned the other
  // way (a negative angle) measures as the same box turned this way.
  int32_t a = m_record.angle % 360;
  if (a < 0) a += 360;
  // Folded into 0 to 90, sine and cosine are not negative and the two terms below add up: 120
  // becomes 60, 200 becomes 20 and 300 becomes 60. A box of 100 by 20 at 90 degrees then measures
  // 20 by 100.
  const int32_t folded = a <= 90 ? a : a <= 180 ? 180 - a : a <= 270 ? a - 180 : 360 - a;
  const float theta = static_cast<float>(folded) / 180.0f * kPi;
  const float c = std::cos(theta), s = std::sin(theta);
  const float w = static_cast<float>(box.cx), h = static_cast<float>(box.cy);
  return {ToInt(w * c + h * s), ToInt(w * s + h * c)};
}

// Density is a percentage: 100 keeps the colour and 0 gives white. Black at 30 becomes 178 in each
// channel (255 * 70 / 100). The clamp holds densities outside 0 to 100 within a byte. Grey is
// taken after the lightening, and as its weights add up to 10, white stays 255.
COLORREF CWatermarkPainter::GetPaintColor() const {
  const int lighten = 100 - m_record.density;
  const auto channel = [lighten](int c) { return std::clamp(c + (255 - c) * lighten / 100, 0, 255); };
  int r = channel(GetRValue(m_record.color)), g = channel(GetGValue(m_record.color)),
      b = channel(GetBValue(m_record.color));
  if (!m_color) r = g = b = (3 * r + 6 * g + b) / 10;  // 0.3 r + 0.6 g + 0.1 b, truncated exactly
  return RGB(r, g, b);
}

// Converts pixels through the picture's own pixels per metre to inches and then to screen units. A
// side of 1000 pixels at 5000 per metre is 200 mm; on a 96 dpi screen at scale 50 it becomes
// 377.95, rounded to 378.
SIZE CWatermarkPainter::GetBitmapSize(const CBitmap& bitmap, int32_t scale) const {
  const auto side = [scale](int32_t pixels, int32_t perMetre, int32_t resolution) {
    if (perMetre == 0) return 0;  // no picture read
    return ToInt(static_cast<double>(pixels) / perMetre * 1000 * kInchesPerMillimetreExact * resolution * scale / 100 +
                 0.5);
  };
  return {side(bitmap.GetWidth(), bitmap.GetResolutionX(), m_screen->m_resolutionX),
          side(bitmap.GetHeight(), bitmap.GetResolutionY(), m_screen->m_resolutionY)};
}

// Gives the item's centre relative to the page's centre, x to the right and y up. The column is
// position % 3 (left, middle, right) and the row position / 3 (top, middle, bottom). On a page 800
// wide with a left margin of 40, an item 100 wide without border or offset gets x = 50 - 400 + 40
// = -310, which puts its left edge 40 from the page's edge.
WatermarkPoint CWatermarkPainter::ComputeOrigin(SIZE item, float border) const {
  // The record's offsets are tenths of a millimetre: 254 is one inch, or 96 units on a 96 dpi
  // screen.
  const double dx = m_record.horizontal * kInchesPerMillimetre * m_screen->m_resolutionX / 10;
  const double dy = m_record.vertical * kInchesPerMillimetre * m_screen->m_resolutionY / 10;
  const double a = border / 2.0f;
  const double halfW = item.cx / 2, halfH = item.cy / 2;
  const double halfPW = static_cast<double>(PageWidth() / 2), halfPH = static_cast<double>(PageHeight() / 2);
  const double L = m_margins.left, T = m_margins.top, R = m_margins.right, B = m_margins.bottom;
  const int32_t position = m_record.position;
  // Outside the nine places the offsets alone count, measured from the page's centre.
  if (position < kPositionLeftTop || position > kPositionRightBottom)
    return {static_cast<float>(dx), static_cast<float>(dy)};
  double x = 0, y = 0;
  switch (position % 3) {
    case 0: x = halfW + dx + a - halfPW + L; break;
    case 1: x = L + dx - R; break;  // the difference of the margins itself
    default: x = halfPW - R + dx - halfW - a; break;
  }
  switch (position / 3) {
    case 0: y = halfPH - T + dy - halfH - a; break;
    case 1: y = B + dy - T; break;
    default: y = halfH + dy + a - halfPH + B; break;
  }
  return {static_cast<float>(x), static_cast<float>(y)};
}

// The steps apply to the item's points in the order written. The offset, minus half the box, has
// to come first so that turning and scaling go round the item's centre. Turning and placing happen
// between the two flips, where y points up as in ComputeOrigin. The surface's centre is added
// next, so the page's centre is taken to lie there.
void CWatermarkPainter::SetPlacement(WatermarkPoint offset, WatermarkPoint position, float angle) {
  CGraphics& g = *m_graphics;
  g.ResetTransform();
  g.MultiplyTransform({1, 0, 0, 1, offset.x, offset.y});
  g.MultiplyTransform({1, 0, 0, -1, 0, 0});  // y up
  const float theta = angle / 180.0f * kPi;
  const float c = std::cos(theta), s = std::sin(theta);
  g.MultiplyTransform({c, s, -s, c, 0, 0});
  g.ScaleTransform(m_scale, m_scale);
  g.TranslateTransform(position.x, position.y);
  g.MultiplyTransform({1, 0, 0, -1, 0, 0});  // y down
  g.MultiplyTransform({1, 0, 0, 1, static_cast<float>(m_surface.cx / 2), static_cast<float>(m_surface.cy / 2)});
  // From screen units to the device's: at 600 dpi against a 96 dpi screen this is a factor of
  // 6.25.
  g.ScaleTransform(static_cast<float>(g.GetResolutionX()) / static_cast<float>(m_screen->m_resolutionX),
                   static_cast<float>(g.GetResolutionY()) / static_cast<float>(m_screen->m_resolutionY));
}

// Top left corners of the tiles, column by column, the last ones running over the edge where the
// step does not divide the surface. A surface of 250 by 100 with a step of 100 by 60 gives x at 0,
// 100, 200 and y at 0, 60, six in all. An empty result makes both tiling methods return false.
std::vector<POINT> CWatermarkPainter::GetTileOrigins(SIZE step) const {
  std::vector<POINT> corners;
  // A step below one unit would never leave the surface.
  if (m_surface.cx < 1 || step.cx < 1 || step.cy < 1) return corners;
  const int64_t columns = (int64_t{m_surface.cx} + step.cx - 1) / step.cx;
  const int64_t rows = m_surface.cy < 1 ? 0 : (int64_t{m_surface.cy} + step.cy - 1) / step.cy;
  corners.reserve(static_cast<size_t>(columns * rows));
  // 64-bit counters, so the last addition cannot wrap round near the int32 limit.
  for (int64_t x = 0; x < m_surface.cx; x += step.cx)
    for (int64_t y = 0; y < m_surface.cy; y += step.cy)
      corners.push_back({static_cast<LONG>(x), static_cast<LONG>(y)});
  return corners;
}

void CWatermarkPainter::BuildRing(Ring kind, const RECT& box, float border, CPath& ring) const {
  if (m_record.border != kBorderSquare && m_record.border != kBorderCircle) return;
  const float f = border / 2;
  const float w = static_cast<float>(box.right), h = static_cast<float>(box.bottom);
  const RECT inner{ToInt(f + 0.5f), ToInt(f + 0.5f), ToInt(w - f + 0.5f), ToInt(h - f + 0.5f)};
  const RECT outer{ToInt(0.5f - f), ToInt(0.5f - f), ToInt(w + f + 0.5f), ToInt(h + f + 0.5f)};
  const bool square = m_record.border == kBorderSquare;
  const auto add = [&](const RECT& r) { square ? ring.AddRectangle(r) : ring.AddEllipse(r); };
  // The first figure reversed: against the other, the two make a ring under
  // both fill rules.
  add(kind == Ring::kSingle ? outer : inner);
  // Must stay between the two additions, so that it turns the first figure alone.
  ring.Reverse();
  add(kind == Ring::kSingle ? inner : outer);
}

// Where the text starts inside the box. In a square a single item is rounded and a tiled one
// truncated: a text 106 wide with a border of 2 starts at 13 or 12. In a circle the free space is
// halved and half the border added, so 30 by 40 in a box of 52 with a border of 2 starts at 12, 7.
POINT CWatermarkPainter::TextOrigin(Ring kind, const RECT& box, SIZE text, float border) const {
  if (m_record.border == kBorderSquare) {
    const double round = kind == Ring::kSingle ? 0.5 : 0.0;
    return {ToInt(text.cx * kSquareMargin * 0.5 + border + round), ToInt(text.cy * kSquareMargin * 0.5 + border + round)};
  }
  if (m_record.border == kBorderCircle) {
    const double f = border / 2.0f;
    const int64_t freeX = (int64_t{box.right} - text.cx) / 2, freeY = (int64_t{box.bottom} - text.cy) / 2;
    return {ToInt(static_cast<double>(freeX) + f + 0.5), ToInt(static_cast<double>(freeY) + f + 0.5)};
  }
  return {0, 0};
}

std::unique_ptr<CBrush> CWatermarkPainter::MakeBrush() const {
  if (m_transparent) return std::make_unique<CHatchBrush>(1, GetPaintColor());
  return std::make_unique<CSolidBrush>(GetPaintColor());
}

// Draws in the box's own coordinates, so SetPlacement has to run first.
bool CWatermarkPainter::DrawTextItem(const RECT& box) {
  if (m_graphics == nullptr) return false;
  const CFont font(GetScaledFont());
  const std::unique_ptr<CBrush> brush = MakeBrush();
  const float border = GetBorderWidth();
  const SIZE text = MeasureText();
  CPath ring;
  BuildRing(Ring::kSingle, box, border, ring);
  CPath glyphs;
  glyphs.AddText(Text(), font, TextOrigin(Ring::kSingle, box, text, border));
  if (!ring.m_points.empty()) m_graphics->FillPath(*brush, ring);
  m_graphics->FillPath(*brush, glyphs);
  return true;
}

// Unlike DrawTextItem, strokes the frame with a pen instead of filling a ring. The pen's width is
// converted to device units here: a border of 2 at 600 dpi against 96 becomes 13.
bool CWatermarkPainter::DrawOutlineItem(const RECT& box) {
  if (m_graphics == nullptr) return false;
  const CFont font(GetScaledFont());
  const std::unique_ptr<CBrush> brush = MakeBrush();
  const float border = GetBorderWidth();
  const SIZE text = MeasureText();
  CPath frame;
  const RECT whole{0, 0, box.right, box.bottom};
  if (m_record.border == kBorderSquare) frame.AddRectangle(whole);
  if (m_record.border == kBorderCircle) frame.AddEllipse(whole);
  if (!frame.m_points.empty()) {
    const int32_t width = ToInt(static_cast<double>(m_graphics->GetResolutionY()) * border /
                                    m_screen->m_resolutionY +
                                0.5);
    const CPen pen(m_transparent ? kBrushHatched : kBrushSolid, width, GetPaintColor(), m_transparent ? 1 : -1);
    m_graphics->StrokePath(pen, frame);
  }
  CPath glyphs;
  glyphs.AddText(Text(), font, TextOrigin(Ring::kSingle, box, text, border));
  m_graphics->FillPath(*brush, glyphs);
  return true;
}

bool CWatermarkPainter::DrawTextWatermark() {
  if (Text().empty()) return true;
  if (m_graphics == nullptr) return false;
  const float border = GetBorderWidth();
  const SIZE box = GetTextBox(MeasureText(), border);
  if (m_record.repeatOnWholePage) return DrawTiledText(box);
  // A circle measures the same at any angle, so its box serves as it is. The turned extent decides
  // the position, while the offset below still uses the unturned box.
  const SIZE item = m_record.border == kBorderCircle ? box : GetRotatedExtent(box);
  SetPlacement({NegativeHalf(box.cx), NegativeHalf(box.cy)}, ComputeOrigin(item, border), m_record.angle);
  DrawTextItem({0, 0, box.cx, box.cy});
  return true;
}

bool CWatermarkPainter::DrawTiledText(SIZE box) {
  if (m_graphics == nullptr) return false;
  const SIZE step = m_record.border == kBorderCircle ? box : GetRotatedExtent(box);
  const std::vector<POINT> corners = GetTileOrigins(step);
  if (corners.empty()) return false;
  const RECT itemBox{0, 0, box.cx, box.cy};
  // Font, brush and paths are built once; in the loop only the transform changes.
  const CFont font(GetScaledFont());
  const std::unique_ptr<CBrush> brush = MakeBrush();
  const float border = GetBorderWidth();
  const SIZE text = MeasureText();
  CPath ring;
  BuildRing(Ring::kTiled, itemBox, border, ring);
  CPath glyphs;
  glyphs.AddText(Text(), font, TextOrigin(Ring::kTiled, itemBox, text, border));
  const int64_t k = ToInt(border / 2.0f + 0.5);
  const int64_t halfStepW = step.cx / 2, halfStepH = step.cy / 2;
  const int64_t halfPW = PageWidth() / 2, halfPH = PageHeight() / 2;
  for (const POINT& corner : corners) {
    // Turns a corner counted down from the top left into a centre relative to the page's centre, y
    // up. With a step of 100 by 60, a page of 800 by 1000 and k = 1, the first tile is centred at
    // -349, 469.
    const WatermarkPoint at{static_cast<float>(halfStepW - halfPW + k + corner.x),
                            static_cast<float>(halfPH - corner.y - k - halfStepH)};
    SetPlacement({NegativeHalf(box.cx), NegativeHalf(box.cy)}, at, m_record.angle);
    if (!ring.m_points.empty()) m_graphics->FillPath(*brush, ring);
    m_graphics->FillPath(*brush, glyphs);
  }
  return true;
}

bool CWatermarkPainter::DrawBitmapWatermark() { return DrawBitmap(false); }

bool CWatermarkPainter::DrawBitmap(bool centred) {
  const std::u16string path = Field(m_record.bitmapPath);
  if (path.empty()) return true;
  if (m_graphics == nullptr) return false;
  CBitmap bitmap(path);
  // Has to come before GetBitmapSize, which needs the picture's size and resolution.
  if (!bitmap.Load()) return false;
  bitmap.ApplyDensity(static_cast<uint16_t>(m_record.density));
  if (!m_color) bitmap.ToGrey();
  if (m_record.scale == 0) return false;
  const SIZE size = GetBitmapSize(bitmap, m_record.scale);
  // A centred picture, as DrawHighlight asks for, is drawn once even when the record says to
  // repeat.
  if (!centred && m_record.repeatOnWholePage) return DrawTiledBitmap(bitmap, size);
  const WatermarkPoint at = centred ? WatermarkPoint{0, 0} : ComputeOrigin(size, 0);
  SetPlacement({NegativeHalf(size.cx), NegativeHalf(size.cy)}, at, 0);  // bitmaps are never turned
  m_graphics->DrawImage(bitmap, {0, 0, size.cx, size.cy});
  return true;
}

// Returns the factor for each side of the picture before it is tiled. The starting value makes all
// tiles together hold the pixels of 15 full copies: 60 tiles give sqrt(15 / 60) = 0.5, and 60
// quarter-size copies equal 15 whole ones.
double CWatermarkPainter::GetTileReduction(int32_t width, int32_t height, int32_t scale, size_t tiles) {
  if (tiles == 0 || width < 1 || height < 1) return 1.0;
  const float w = static_cast<float>(width), h = static_cast<float>(height), s = static_cast<float>(scale);
  const float n = static_cast<float>(tiles);
  // The pixels of every tile at 200 dots per inch of the picture's pixels
  // (0.0039 inches each), capped at the budget.
  float e = (w * 0.0039f * 200 * s / 100) * (h * 0.0039f * 200 * s / 100) * n;
  e = std::min(e, kTiledBitmapPixelBudget);
  float g = std::sqrt(15.0f / n);
  const float all = w * g * h * g * n;  // 15 full copies
  if (all > kTiledBitmapPixelBudget) {
    // Solves w * g * h * g * n = budget, so the tiles together use up the budget and no more.
    g = std::sqrt(kTiledBitmapPixelBudget / w / h / n);
  } else if (e > all) {
    // The tiles want more pixels than 15 copies hold. Full size is kept if all of them fit the
    // budget; if the demand was capped, the budget sets the factor; otherwise the 15-copy factor
    // stands.
    if (static_cast<double>(width) * height * static_cast<double>(tiles) <= kTiledBitmapPixelBudget) {
      g = 1;
    } else if (e == kTiledBitmapPixelBudget) {
      g = std::sqrt(kTiledBitmapPixelBudget / w / h / n);
    }
  }
  return g;
}

bool CWatermarkPainter::DrawTiledBitmap(CBitmap& bitmap, SIZE size) {
  if (m_graphics == nullptr) return false;
  const std::vector<POINT> corners = GetTileOrigins(size);
  if (corners.empty()) return false;
  // Changes the pixel count and not the layout: size was worked out before, and DrawImage still
  // fills it.
  bitmap.Scale(GetTileReduction(bitmap.GetWidth(), bitmap.GetHeight(), m_record.scale, corners.size()));
  const int64_t halfW = size.cx / 2, halfH = size.cy / 2;
  const int64_t halfPW = PageWidth() / 2, halfPH = PageHeight() / 2;
  for (const POINT& corner : corners) {
    const WatermarkPoint at{static_cast<float>(halfW - halfPW + corner.x),
                            static_cast<float>(halfPH - corner.y - halfH)};
    SetPlacement({NegativeHalf(size.cx), NegativeHalf(size.cy)}, at, 0);
    m_graphics->DrawImage(bitmap, {0, 0, size.cx, size.cy});
  }
  return true;
}

// The border's overhang is not included; GetBounds adds it. For a picture the file is loaded just
// to be measured, and a scale of 0 gives an empty extent.
bool CWatermarkPainter::GetExtent(RECT* extent) {
  if (extent == nullptr) return false;
  SIZE size;
  if (!IsText()) {
    CBitmap bitmap(Field(m_record.bitmapPath));
    if (!bitmap.Load()) return false;
    size = GetBitmapSize(bitmap, m_record.scale);
  } else {
    const SIZE box = GetTextBox(MeasureText(), GetBorderWidth());
    size = m_record.border == kBorderCircle ? box : GetRotatedExtent(box);
  }
  *extent = {0, 0, size.cx, size.cy};
  return true;
}

bool CWatermarkPainter::GetBounds(RECT* bounds) {
  if (bounds == nullptr) return false;
  // Bounds are given for a single watermark moved from its place; with both offsets 0, or when
  // tiled, the answer is false.
  if (m_record.horizontal == 0 && m_record.vertical == 0) return false;
  if (m_record.repeatOnWholePage) return false;
  RECT extent;
  if (!GetExtent(&extent)) return false;
  const int32_t w = extent.right, h = extent.bottom;
  const float border = GetBorderWidth();
  const WatermarkPoint at = ComputeOrigin({w, h}, border);
  const double e = ToInt(border / 2.0f + 0.5);
  // Back to surface coordinates, where y points down, so at.y is subtracted. On a surface of 800
  // by 1000, an item of 100 by 60 centred at -310, 400 with e = 1 gives 39, 69, 141, 131.
  const double x = static_cast<double>(m_surface.cx / 2) + at.x - static_cast<double>(w / 2);
  const double y = static_cast<double>(m_surface.cy / 2) - at.y - static_cast<double>(h / 2);
  *bounds = {ToInt(x - e), ToInt(y - e), ToInt(w + x + e), ToInt(h + y + e)};
  return true;
}

bool CWatermarkPainter::DrawHighlight() {
  // At a scale of 1 nothing is drawn. Otherwise the item goes to the page's centre, whatever
  // position the record holds.
  if (m_scale == 1.0f) return false;
  if (!IsText()) return DrawBitmap(true);
  if (Text().empty()) return true;
  if (m_graphics == nullptr) return false;
  const float border = GetBorderWidth();
  const SIZE box = GetTextBox(MeasureText(), border);
  const WatermarkPoint offset{NegativeHalf(box.cx), NegativeHalf(box.cy)};
  const RECT item{0, 0, box.cx, box.cy};
  // The border width already contains m_scale, so the division gives the shift at scale 1; a scale
  // of 0 is kept out of it.
  const float shift = m_scale != 0 ? border / m_scale : 0;
  // GetPaintColor reads the colour from the record, so each pass stores its own there first, and
  // the second one remains after the call. The shadow must be drawn first to lie beneath.
  m_record.color = kHighlightShadow;
  SetPlacement(offset, {shift, -shift}, m_record.angle);  // right and down
  DrawOutlineItem(item);
  m_record.color = kHighlightColor;
  SetPlacement(offset, {0, 0}, m_record.angle);
  DrawOutlineItem(item);
  return true;
}

}  // namespace Kppf
