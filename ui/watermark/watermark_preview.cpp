/*
 * Draws a paper page with its watermark and turns mouse drags into stored offsets. A full paint
 * runs PrepareCanvases, lets the painter draw on a page canvas, shrinks that into the back buffer
 * with ComposePage and copies the buffer to the window. During a drag, DragTo fills the back
 * buffer and Paint merely copies it, so m_dragging decides which path runs. Both paths share
 * m_layout, where the last full paint leaves the watermark's extent for the drag arithmetic.
 * Lengths go from micrometres to canvas pixels to control pixels, and the free functions convert
 * between them.
 */
#include "ui/watermark/watermark_preview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <vector>

#include "compat/gdi.h"
#include "compat/gdi_dib.h"
#include "compat/print_core.h"
#include "compat/system_metrics.h"
#include "compat/window.h"
#include "compat/window_geometry.h"
#include "compat/window_state.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/watermark/dc.h"
#include "ui/watermark/graphics.h"
#include "ui/watermark/mini_gdi.h"
#include "ui/watermark/watermark_info.h"
#include "ui/watermark/watermark_painter.h"
#include "ui/watermark/x_driver_disp.h"

namespace sheetui {

// A one-shot flag: the first button press, or move with the button held, that reaches the drag
// code clears it and is ignored. The handler then sets m_outside, so the later moves of that same
// click are refused too.
bool SkipNextPreviewClick = false;

namespace {

constexpr char kPaperSize[] = "PaperSize";
// The preview keeps its own paper, orientation and colour options, so showing another paper here
// leaves the "PaperSize" option alone.
constexpr char kPreviewPaper[] = "wmPreviewPaperSize";
constexpr char kPreviewOrientation[] = "wmPreviewOrientation";
constexpr char kPreviewInColor[] = "wmPreviewInColor";
constexpr char kRepeat[] = "wmRepeatOnWholePage";
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGuide = RGB(255, 0, 255);
constexpr double kInchesPerMillimetre = 0.03937008;
constexpr float kInchesPerMillimetreF = 0.03937008f;
// Fallback for a page bitmap that cannot be created at full size: a tenth in each direction needs
// about a hundredth of the pixels.
constexpr float kReducedScale = 0.1f;
// Cancels out against the drag buffer, which is three pages wide and high: drawn at a third and
// stretched threefold, the watermark has the size it has on the page.
constexpr float kDragImageScale = 0.33333334f;

// NaN becomes 0 and values beyond 32 bits stop at the limits, since converting them directly would
// be undefined. The fraction is cut off, which is why callers add 0.5 first: 12.6 + 0.5 gives 13.
int32_t ClampInt(double v) {
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// Layout sums and products are formed in 64 bits and come back through here, so an extreme size
// saturates instead of wrapping around.
int32_t Clamp64(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// (int)(v * scale + 0.5), each of a rectangle's four values.
RECT ScaleRect(const RECT& r, float scale) {
  const auto s = [scale](LONG v) { return ClampInt(static_cast<double>(v) * scale + 0.5); };
  return RECT{s(r.left), s(r.top), s(r.right), s(r.bottom)};
}

// A non-negative decimal number within 32 bits, blanks around it allowed.
bool ParseUnsigned(const std::string& text, int64_t* value) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  int64_t v = 0;
  size_t digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    v = v * 10 + (text[i] - '0');
    // Checked after each digit, so v is within 32 bits before the next multiplication and the
    // 64-bit value cannot overflow however long the text is.
    if (v > std::numeric_limits<int32_t>::max()) return false;
  }
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  // At least one digit is required and nothing but blanks may follow: "12 " is accepted, while "",
  // " " and "1 2" are refused. The output is left as it was on failure.
  if (digits == 0 || i != text.size()) return false;
  *value = v;
  return true;
}

// A signed decimal value of an attribute's texts.
bool ValueAt(const std::vector<std::string>& values, size_t index, int64_t* value) {
  int32_t v = 0;
  // An attribute with too few values fails in the same way as one whose text is no number, so
  // callers need no size check of their own.
  if (index >= values.size() || !Kppf::ParseSignedDecimal(values[index].c_str(), v)) return false;
  *value = v;
  return true;
}

// The paper's dimension: width and length, both positive.
bool PaperDimension(Kppf::IDataMgr& dataMgr, const std::string& paper, int64_t* width, int64_t* length) {
  std::vector<std::string> values;
  int64_t w = 0, l = 0;
  // Both values are checked before either output is written. Later code divides by these lengths,
  // so zero and negative ones are turned away here.
  if (FAILED(dataMgr.GetOptionAttribute(kPaperSize, paper, "PaperDimension", values)) || !ValueAt(values, 0, &w) ||
      !ValueAt(values, 1, &l) || w <= 0 || l <= 0)
    return false;
  *width = w;
  *length = l;
  return true;
}

// The text of a raw attribute answer (ASCII or UTF-16), bounded by its
// size.
bool RawAttribute(Kppf::IDataMgr& dataMgr, const std::string& option, const std::string& key, std::string* text) {
  DWORD type = 0, size = 0;
  const void* data = nullptr;
  // Success codes other than S_OK are refused as well, and so is a null pointer, before the data
  // is read.
  if (dataMgr.GetOptionAttributeA(kPaperSize, option.c_str(), key.c_str(), &type, &data, &size) != S_OK ||
      data == nullptr)
    return false;
  if (type == kADT_UNICODE) {
    const WCHAR* units = static_cast<const WCHAR*>(data);
    // The size counts bytes, so it is halved for UTF-16 and an odd last byte is ignored. The
    // search for a terminating zero stops at the count, as the data need not have one.
    const size_t count = size / sizeof(WCHAR);
    *text = Kppf::WideToUtf8(std::u16string(units, std::find(units, units + count, WCHAR{0})));
    return true;
  }
  if (type == kADT_ASCII) {
    const char* bytes = static_cast<const char*>(data);
    text->assign(bytes, std::find(bytes, bytes + size, '\0'));
    return true;
  }
  return false;
}

// The area with its x and y values exchanged (left with top, right with
// bottom).
RECT Turned(const RECT& r) { return RECT{r.top, r.left, r.bottom, r.right}; }

// The screen driver whose output is reduced by a factor: the painter
// places at full size, the reduced canvas receives a tenth.
class CReducedDisp : public Kppf::CXDriverDisp {
 public:
  // Reduces coordinates at the last step before the base driver. Because of this, the painter and
  // its layout work with the same full-size numbers whichever canvas is in use.
  explicit CReducedDisp(float scale) : m_scale(scale) {}
  bool StrokePath(const Kppf::XDriverContext* c, const std::vector<Kppf::PathPoint>* p, const Kppf::BrushRecord* s,
                  const Kppf::PenRecord* pen) override {
    // Null arguments go to the base unchanged, so its own handling of them and its return value
    // apply.
    if (p == nullptr || pen == nullptr) return CXDriverDisp::StrokePath(c, p, s, pen);
    const Kppf::PenRecord reduced = Reduce(*pen);
    // The reduced path lives in m_points and the pointer stays valid until the next Reduce of a
    // path, which is long enough for this call.
    return CXDriverDisp::StrokePath(c, &Reduce(*p), s, &reduced);
  }
  bool StrokeAndFillPath(const Kppf::XDriverContext* c, const std::vector<Kppf::PathPoint>* p,
                         const Kppf::BrushRecord* s, const Kppf::PenRecord* pen, const Kppf::BrushRecord* f) override {
    if (p == nullptr || pen == nullptr) return CXDriverDisp::StrokeAndFillPath(c, p, s, pen, f);
    const Kppf::PenRecord reduced = Reduce(*pen);
    return CXDriverDisp::StrokeAndFillPath(c, &Reduce(*p), s, &reduced, f);
  }
  bool FillPath(const Kppf::XDriverContext* c, const std::vector<Kppf::PathPoint>* p,
                const Kppf::BrushRecord* f) override {
    if (p == nullptr) return CXDriverDisp::FillPath(c, p, f);
    return CXDriverDisp::FillPath(c, &Reduce(*p), f);
  }
  bool DrawBitmap(const Kppf::XDriverContext* c, const RECT* rect, const Kppf::XDriverImage& image,
                  DWORD rop) override {
    if (rect == nullptr) return CXDriverDisp::DrawBitmap(c, rect, image, rop);
    // The four edges are scaled, not the width and height, so images that share an edge at full
    // size still share it when reduced.
    const RECT reduced = ScaleRect(*rect, m_scale);
    return CXDriverDisp::DrawBitmap(c, &reduced, image, rop);
  }

 private:
  const std::vector<Kppf::PathPoint>& Reduce(const std::vector<Kppf::PathPoint>& points) {
    // Works on a copy, since the caller's path is const. The member vector keeps its capacity
    // between calls, which saves an allocation per path.
    m_points = points;
    for (Kppf::PathPoint& p : m_points) {
      p.x = ClampInt(static_cast<double>(p.x) * m_scale + 0.5);
      p.y = ClampInt(static_cast<double>(p.y) * m_scale + 0.5);
    }
    return m_points;
  }
  Kppf::PenRecord Reduce(const Kppf::PenRecord& pen) const {
    Kppf::PenRecord out = pen;
    // A thin pen must not vanish: width 4 at a tenth gives 0.9, cut to 0, and is raised to 1.
    out.width = std::max(1, ClampInt(static_cast<double>(pen.width) * m_scale + 0.5));
    return out;
  }

  float m_scale;
  std::vector<Kppf::PathPoint> m_points;
};

// The screen's device context of the preview's page canvas: at full size
// the screen driver, on the reduced canvas one that reduces.
class CPreviewPaintDC : public Kppf::CPaintDC {
 public:
  CPreviewPaintDC(HDC dc, Kppf::IDeviceModelMgr* model, float scale) : CPaintDC(dc, model), m_scale(scale) {}
  std::unique_ptr<Kppf::IXDriver> CreateDriver() override {
    // Comparing floats for equality works here because the scale is assigned directly, either 1.0f
    // or kReducedScale, and is not the result of a calculation.
    if (m_scale == 1.0f) return CPaintDC::CreateDriver();
    return std::make_unique<CReducedDisp>(m_scale);
  }

 private:
  float m_scale;
};

void Fill(HDC dc, const RECT& rect, HBRUSH brush) {
  // Empty and inverted rectangles are skipped, as are a missing context or brush. Callers can
  // therefore pass computed strips and brushes without checking them.
  if (dc != nullptr && brush != nullptr && rect.right > rect.left && rect.bottom > rect.top)
    FillRect(dc, &rect, brush);
}

std::string RectText(const RECT& r) {
  // Four 32-bit numbers take at most 44 characters and the punctuation 7, so the text fits with
  // its terminator.
  char text[96];
  std::snprintf(text, sizeof text, "(%d,%d)-(%d,%d)", static_cast<int>(r.left), static_cast<int>(r.top),
                static_cast<int>(r.right), static_cast<int>(r.bottom));
  return text;
}

std::string FourValues(const RECT& r) {
  return std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom);
}

std::string ScaleText(float scale) {
  char text[32];
  // %g drops trailing zeros, so the scales read "1" and "0.1".
  std::snprintf(text, sizeof text, "%g", static_cast<double>(scale));
  return text;
}

}  // namespace

// ---- free functions

std::string DescribeWatermarkPreview(const CBitmapCtrl_WatermarkPreview& preview) {
  // Without a prepared paint the layout may still hold an earlier paper's numbers, so nothing of
  // it is reported.
  if (!preview.LastPaintPrepared()) {
    // The paint found nothing to compose: the window shows its background.
    return "  not prepared: the preview's paper " + (preview.GetPaper().empty() ? "(none)" : preview.GetPaper()) +
           " cannot be read or has no dimension\n";
  }
  const PreviewLayout& l = preview.GetLayout();
  const PreviewGeometry& g = l.geometry;
  std::string text;
  text += "  paper: " + preview.GetPaper() + ", orientation " +
          (preview.GetOrientation().empty() ? std::string("(none)") : preview.GetOrientation()) + "\n";
  text += "  page: left " + std::to_string(g.pageLeft) + ", top " + std::to_string(g.pageTop) + ", " +
          std::to_string(g.pageWidth) + " x " + std::to_string(g.pageHeight) + " control pixels\n";
  text += "  paper canvas: " + std::to_string(g.paper.right) + " x " + std::to_string(g.paper.bottom) +
          " canvas pixels at " + std::to_string(l.dpiX) + " x " + std::to_string(l.dpiY) + " dots per inch, scale " +
          ScaleText(l.canvasScale) + "\n";
  text += "  printable area: " + RectText(preview.GetAreaMicrometres()) + " micrometres, " + RectText(g.area) +
          " canvas pixels, at " + std::to_string(g.offsetX) + ", " + std::to_string(g.offsetY) +
          " control pixels on the page\n";
  text += "  margins: " + FourValues(l.marginsCanvas) + " canvas pixels, " + FourValues(l.marginsControl) +
          " control pixels (left, top, right, bottom)\n";
  if (!preview.HadRecord()) {
    text += "  watermark: none drawn (no name, or the record cannot be read)\n";
  } else {
    text += "  watermark: extent " + std::to_string(l.extent.right) + " x " + std::to_string(l.extent.bottom) +
            " canvas pixels, bounds " + (preview.HadBounds() ? RectText(preview.GetBounds()) : std::string("none")) +
            "\n";
  }
  text += std::string("  canvases: ") + (preview.LastPrepareRebuilt() ? "built by this paint" : "kept") + " (" +
          std::to_string(preview.GetRebuildCount()) + (preview.GetRebuildCount() == 1 ? " build" : " builds") + ")\n";
  return text;
}

std::string DescribePreviewDrag(bool dragging, int32_t horizontal, int32_t vertical) {
  return std::string(dragging ? "dragging" : "not dragging") + ", wmHorizontal " + std::to_string(horizontal) +
         ", wmVertical " + std::to_string(vertical);
}

// Copies the real paper and orientation into the preview's own options. Each copy stands alone: if
// one read fails, that preview option keeps its value and the others are still set.
void InitWatermarkPreview(Kppf::IDataMgr* dataMgr) {
  if (dataMgr == nullptr) return;
  std::vector<std::string> values;
  // The attribute can hold several values; the first is taken, and an empty list changes nothing.
  if (SUCCEEDED(dataMgr->GetFeatureAttribute(kPreviewInColor, "DefaultOption", values)) && !values.empty())
    dataMgr->SetCurrentOption(kPreviewInColor, values[0]);
  std::string value;
  if (SUCCEEDED(dataMgr->GetCurrentOption(kPaperSize, value))) dataMgr->SetCurrentOption(kPreviewPaper, value);
  if (SUCCEEDED(dataMgr->GetCurrentOption("Orientation", value)))
    dataMgr->SetCurrentOption(kPreviewOrientation, value);
}

// Reads the first "(x,y)" in the text and ignores what stands before the bracket and after it:
// "(200,100)" gives 200 and 100. Either output may be null, and neither is written unless both
// numbers parse.
bool ParseOriginPair(const std::string& text, int32_t* x, int32_t* y) {
  const size_t open = text.find('(');
  if (open == std::string::npos) return false;
  const size_t comma = text.find(',', open + 1);
  if (comma == std::string::npos) return false;
  const size_t close = text.find(')', comma + 1);
  if (close == std::string::npos) return false;
  int64_t vx = 0, vy = 0;
  if (!ParseUnsigned(text.substr(open + 1, comma - open - 1), &vx) ||
      !ParseUnsigned(text.substr(comma + 1, close - comma - 1), &vy))
    return false;
  // The casts lose nothing, because ParseUnsigned has already refused values above the 32-bit
  // limit.
  if (x) *x = static_cast<int32_t>(vx);
  if (y) *y = static_cast<int32_t>(vy);
  return true;
}

bool OriginToMicrometres(int64_t units, int32_t* micrometres) {
  if (units < 0 || units > std::numeric_limits<int32_t>::max()) return false;
  // 1200 units make 25400 micrometres, one inch, so a unit is 1/1200 inch. The factor 25400/1200
  // is shortened to 254/12, and multiplying first keeps the precision: 200 units give 50800 / 12 =
  // 4233.
  const int64_t v = units * 254 / 12;
  if (v > std::numeric_limits<int32_t>::max()) return false;
  *micrometres = static_cast<int32_t>(v);
  return true;
}

int32_t MicrometresToCanvas(int64_t micrometres, int32_t dpi) {
  // The division by 1000 turns micrometres into millimetres for the inch factor. 210000
  // micrometres at 600 dots per inch give 4960.63, rounded to 4961.
  return ClampInt(static_cast<double>(micrometres) * kInchesPerMillimetre * dpi / 1000 + 0.5);
}

// Fits the paper into the client area with a 5-pixel border along the governing direction and
// works out where the printable area falls on it. The output is written on success alone, so a
// failed call leaves the caller's geometry as it was.
bool ComputePreviewGeometry(int64_t width, int64_t length, const RECT& micrometres, SIZE client, bool landscape,
                            int32_t dpiX, int32_t dpiY, PreviewGeometry* geometry) {
  if (width <= 0 || length <= 0 || dpiX <= 0 || dpiY <= 0) return false;
  RECT area = micrometres;
  int64_t shortSide = width, longSide = length;
  // Paper wider than long is turned to upright first, together with its area, so that "portrait"
  // and "landscape" below mean the same for all papers.
  if (length < width) {
    area = Turned(area);
    std::swap(shortSide, longSide);
  }
  PreviewGeometry g;
  if (landscape) {
    // Landscape takes its size from the client's width and portrait from its height; the other
    // side follows from the paper's proportions and is centred. In portrait, a client of 300 x 307
    // and paper of 210000 x 297000 give a page of 210 x 297 at left 45, top 5.
    g.pageLeft = 5;
    g.pageWidth = Clamp64(int64_t{client.cx} - 10);
    g.pageHeight = Clamp64(int64_t{g.pageWidth} * shortSide / longSide);
    g.pageTop = Clamp64((int64_t{client.cy} - g.pageHeight) / 2);
  } else {
    g.pageTop = 5;
    g.pageHeight = Clamp64(int64_t{client.cy} - 10);
    g.pageWidth = Clamp64(int64_t{g.pageHeight} * shortSide / longSide);
    g.pageLeft = Clamp64((int64_t{client.cx} - g.pageWidth) / 2);
  }
  // A client of 10 pixels or less in the governing direction leaves no room for a page.
  if (g.pageWidth <= 0 || g.pageHeight <= 0) return false;
  // Converted in the upright sense, with dpiX for the short side and dpiY for the long one.
  // Landscape exchanges the finished pixels afterwards, so paper and area stay in step.
  RECT canvas{MicrometresToCanvas(area.left, dpiX), MicrometresToCanvas(area.top, dpiY),
              MicrometresToCanvas(area.right, dpiX), MicrometresToCanvas(area.bottom, dpiY)};
  const int32_t shortPixels = MicrometresToCanvas(shortSide, dpiX);
  const int32_t longPixels = MicrometresToCanvas(longSide, dpiY);
  if (landscape) {
    g.paper = RECT{0, 0, longPixels, shortPixels};
    canvas = Turned(canvas);
  } else {
    g.paper = RECT{0, 0, shortPixels, longPixels};
  }
  // Tiny paper can round to 0 canvas pixels, and the two divisions below need a positive size.
  if (g.paper.right <= 0 || g.paper.bottom <= 0) return false;
  g.area = canvas;
  // The same band measured on the shown page: with 210 page pixels for 4961 canvas pixels, an area
  // that starts at 100 gives 4.23, cut to 4.
  g.offsetX = ClampInt(static_cast<double>(g.pageWidth) / g.paper.right * g.area.left);
  g.offsetY = ClampInt(static_cast<double>(g.pageHeight) / g.paper.bottom * g.area.top);
  *geometry = g;
  return true;
}

// Turns the cursor into a point relative to the printable area inside the margins. A strict call,
// made for the button press, notes in outside whether the press missed that area. Later calls pull
// the point back to the edge, so a drag may leave the area, but they fail if the press had missed.
bool PreviewDragPoint(const PreviewLayout& layout, POINT cursor, const RECT& window, bool strict, bool& outside,
                      POINT* point) {
  const PreviewGeometry& g = layout.geometry;
  const RECT& m = layout.marginsControl;
  // Cursor and window are both in screen coordinates, so the window's corner is part of the
  // origin.
  const int64_t originX = int64_t{window.left} + g.pageLeft + g.offsetX + m.left;
  const int64_t originY = int64_t{window.top} + g.pageTop + g.offsetY + m.top;
  const int64_t x = cursor.x - originX, y = cursor.y - originY;
  // The offset is taken off twice because the band on the far side is as wide as the near one.
  const int64_t maxX = int64_t{g.pageWidth} - 2 * int64_t{g.offsetX} - m.right - m.left;
  const int64_t maxY = int64_t{g.pageHeight} - 2 * int64_t{g.offsetY} - m.bottom - m.top;
  const bool inside = x >= 0 && x <= maxX && y >= 0 && y <= maxY;
  if (strict) {
    outside = !inside;
    if (inside && point) *point = POINT{Clamp64(x), Clamp64(y)};
    return inside;
  }
  // Margins can use up the whole width and make maxX negative. Raising it to 0 keeps the bounds of
  // std::clamp in order, which it requires, and the point then sits at 0.
  if (point) {
    *point = POINT{Clamp64(std::clamp<int64_t>(x, 0, std::max<int64_t>(maxX, 0))),
                   Clamp64(std::clamp<int64_t>(y, 0, std::max<int64_t>(maxY, 0)))};
  }
  return !outside;
}

// Works out the offset that puts the watermark's centre at the point, measured from where the
// chosen position places it with offset 0. The extent must come from a full paint of the same
// layout, as it is in canvas pixels too.
PreviewDrag ComputePreviewDrag(const PreviewLayout& layout, POINT point, const std::string& position) {
  const PreviewGeometry& g = layout.geometry;
  const RECT& mc = layout.marginsControl;
  const RECT& m = layout.marginsCanvas;
  PreviewDrag d;
  // Without a page there is nothing to measure against, and the divisions below would be by zero.
  if (g.pageWidth <= 0 || g.pageHeight <= 0) return d;
  // h and o are distances from the page's centre in control pixels, h growing to the right and o
  // upwards. DragTo uses them again to shift the drag image.
  d.h = Clamp64(int64_t{point.x} + g.offsetX + mc.left - g.pageWidth / 2);
  d.o = Clamp64(int64_t{g.pageHeight / 2} - point.y - mc.top - g.offsetY);
  const int64_t areaWidth = int64_t{g.area.right} - g.area.left;
  const int64_t areaHeight = int64_t{g.area.bottom} - g.area.top;
  // From control pixels to canvas pixels, by the ratio of the printable area to the shown page.
  int64_t c = Clamp64(static_cast<int64_t>(static_cast<double>(areaWidth * d.h / g.pageWidth) + 0.5));
  int64_t dv = Clamp64(static_cast<int64_t>(static_cast<double>(areaHeight * d.o / g.pageHeight) + 0.5));
  // Half the watermark's size: the point stands for its centre, while the side positions hold it
  // by an edge.
  const int64_t u = (int64_t{layout.extent.right} - layout.extent.left) / 2;
  const int64_t v = (int64_t{layout.extent.bottom} - layout.extent.top) / 2;
  const int64_t pw = areaWidth, ph = areaHeight;
  const bool left = position == "LeftTop" || position == "Left" || position == "LeftBottom";
  const bool centreX = position == "Top" || position == "Center" || position == "Bottom";
  const bool right = position == "RightTop" || position == "Right" || position == "RightBottom";
  const bool top = position == "LeftTop" || position == "Top" || position == "RightTop";
  const bool centreY = position == "Left" || position == "Center" || position == "Right";
  const bool bottom = position == "LeftBottom" || position == "Bottom" || position == "RightBottom";
  // Subtracts the centre the watermark has at offset 0. With an area 1000 wide, a half extent of
  // 100 and a left margin of 50, that centre is at -350 from the middle, so c = -350 gives -350 +
  // 500 - 100 - 50 = 0.
  if (left) c += pw / 2 - u - m.left;
  // A centred watermark rests at left margin minus right margin from the middle, the same shift
  // PreviewGuidePoints uses for its midpoints.
  if (centreX) c += int64_t{m.right} - m.left;
  if (right) c += m.right + u - pw / 2;
  // Vertical values grow upwards, so a watermark at the top rests at ph / 2 - m.top - v, and this
  // subtracts it. A position name that matches none of the lists keeps the distance from the
  // centre.
  if (top) dv += m.top + v - ph / 2;
  if (centreY) dv += int64_t{m.top} - m.bottom;
  if (bottom) dv += ph / 2 - m.bottom - v;
  d.canvasX = Clamp64(c);
  d.canvasY = Clamp64(dv);
  // The canvas pixels of a reduced canvas are larger by its scale.
  const float scale = layout.canvasScale > 0 ? layout.canvasScale : 1.0f;
  // Pixels divided by dots per inch are inches, and by the inch factor millimetres: 600 pixels at
  // 600 dots per inch give 25.4. On the reduced canvas 60 pixels over 600 * 0.1 give the same.
  d.millimetresX = static_cast<float>(d.canvasX) / kInchesPerMillimetreF / (static_cast<float>(layout.dpiX) * scale);
  d.millimetresY = static_cast<float>(d.canvasY) / kInchesPerMillimetreF / (static_cast<float>(layout.dpiY) * scale);
  const auto whole = [](float mm) {
    // Rounds halves away from zero, so drags to either side behave alike: 2.6 gives 3 and -2.6
    // gives -3, stored as 30 and -30.
    const double rounded = mm < 0 ? mm - 0.5 : mm + 0.5;
    // Whole millimetres that stay whole in tenths within 32 bits.
    const int64_t whole = std::clamp<int64_t>(ClampInt(rounded), -214748364, 214748364);
    return static_cast<int32_t>(whole * 10);
  };
  // The stored offsets are in tenths of a millimetre but move in whole millimetres; the unrounded
  // values stay in millimetresX and millimetresY for display.
  d.horizontal = whole(d.millimetresX);
  d.vertical = whole(d.millimetresY);
  return d;
}

// Inches and unknown units get one decimal, millimetres none: 25.4 is shown as "1.0" for "Inches",
// "25" for "Millimeter" and "25.4" otherwise, still in millimetres.
std::u16string FormatPreviewOffset(float millimetres, const std::string& units) {
  const double value = units == "Inches" ? millimetres * kInchesPerMillimetreF : millimetres;
  char text[64];
  std::snprintf(text, sizeof text, units == "Millimeter" ? "%.0f" : "%.1f", value);
  std::string shown(text);
  // Limits the text to nine characters; what lies beyond is cut, not rounded.
  if (shown.size() > 9) shown.resize(9);
  return Kppf::Utf8ToWide(shown);
}

// Finds the two ends of the guide line: a on the margin line the position is tied to, b on the
// matching edge or corner of the watermark's bounds. Both lie one pixel inside their edges where
// they touch one.
void PreviewGuidePoints(const RECT& paper, const RECT& area, const RECT& margins, const RECT& bounds,
                        const std::string& position, POINT* a, POINT* b) {
  const int64_t W = paper.right, H = paper.bottom;
  const int64_t pL = area.left, pT = area.top;
  const int64_t mL = margins.left, mT = margins.top, mR = margins.right, mB = margins.bottom;
  const int64_t l = bounds.left, t = bounds.top, r = bounds.right, bt = bounds.bottom;
  const auto half = [](int64_t v) { return Clamp64(static_cast<int64_t>(static_cast<double>(v) + 0.5)); };
  // The right and bottom limits use the left and top bands. With paper 1000 wide, a band of 20 and
  // margins of 30, leftX is 51 and rightX 949.
  const int64_t leftX = pL + mL + 1, rightX = W - pL - mR - 1;
  const int64_t topY = pT + mT + 1, bottomY = H - pT - mB - 1;
  const int64_t midX = half(W / 2 - mR + mL), midY = half(H / 2 - mB + mT);
  const int64_t boundsMidX = half((r - l) / 2 + l), boundsMidY = half((bt - t) / 2 + t);
  // Starts as the bottom right corner, which serves "RightBottom" and also any name not tested
  // below. DrawMarginsAndGuide does not call this for "Center".
  int64_t ax = rightX, ay = bottomY, bx = r - 1, by = bt - 1;
  if (position == "LeftTop") {
    ax = leftX, ay = topY, bx = l + 1, by = t + 1;
  } else if (position == "Top") {
    ax = midX, ay = topY, bx = boundsMidX, by = t + 1;
  } else if (position == "RightTop") {
    ax = rightX, ay = topY, bx = r - 1, by = t + 1;
  } else if (position == "Left") {
    ax = leftX, ay = midY, bx = l + 1, by = boundsMidY;
  } else if (position == "Right") {
    ax = rightX, ay = midY, bx = r - 1, by = boundsMidY;
  } else if (position == "LeftBottom") {
    ax = leftX, ay = bottomY, bx = l + 1, by = bt - 1;
  } else if (position == "Bottom") {
    ax = midX, ay = bottomY, bx = boundsMidX, by = bt - 1;
  }
  if (a) *a = POINT{Clamp64(ax), Clamp64(ay)};
  if (b) *b = POINT{Clamp64(bx), Clamp64(by)};
}

// ---- canvases

bool PreviewCanvas::Create(HDC reference, int32_t w, int32_t h) {
  // Releases earlier contents first, so a canvas can be made anew without leaking. On any failure
  // it is left empty, not half built.
  Free();
  if (w <= 0 || h <= 0) return false;
  dc = CreateCompatibleDC(reference);
  // Made for the reference context, because a new memory context holds a monochrome bitmap and a
  // bitmap compatible with that would have no colours.
  bitmap = dc != nullptr ? CreateCompatibleBitmap(reference, w, h) : nullptr;
  if (dc == nullptr || bitmap == nullptr) {
    Free();
    return false;
  }
  // The context's first bitmap is kept so that Free can put it back.
  old = SelectObject(dc, bitmap);
  width = w;
  height = h;
  return true;
}

void PreviewCanvas::Free() {
  if (dc != nullptr) {
    // The order matters: a bitmap must be out of its context before it is deleted. Free can be
    // called repeatedly, as the handles are cleared at the end.
    if (old != nullptr) SelectObject(dc, old);
    DeleteDC(dc);
  }
  if (bitmap != nullptr) DeleteObject(bitmap);
  dc = nullptr;
  bitmap = nullptr;
  old = nullptr;
  width = 0;
  height = 0;
}

// ---- the control

CBitmapCtrl_WatermarkPreview::CBitmapCtrl_WatermarkPreview(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr,
                                                           HWND dialog, const std::string& name)
    : CBitmapCtrl(owner, dataMgr, dialog, name),
      m_resolution(std::make_unique<Kppf::GDIInfo>()),
      m_tab(name == kTabName) {
  m_layout.dpiX = m_resolution->m_resolutionX;
  m_layout.dpiY = m_resolution->m_resolutionY;
  // Starting from the current options means that the comparison in PrepareCanvases does not by
  // itself ask for a first build; that is left to m_rebuild or the repeat option.
  m_lastPaper = Current(kPreviewPaper);
  m_lastOrientation = Current(kPreviewOrientation);
}

CBitmapCtrl_WatermarkPreview::~CBitmapCtrl_WatermarkPreview() {
  FreeCanvases();
  if (m_whiteBrush != nullptr) DeleteObject(m_whiteBrush);
  if (m_shadowBrush != nullptr) DeleteObject(m_shadowBrush);
  m_backBuffer.Free();
  m_background.Free();
}

// A missing data manager and a failed read both give an empty text, so callers treat them like an
// option without a value.
std::string CBitmapCtrl_WatermarkPreview::Current(const char* feature) {
  std::string value;
  if (m_dataMgr == nullptr || FAILED(m_dataMgr->GetCurrentOption(feature, value))) value.clear();
  return value;
}

// An empty "wmName" means there is no watermark, which rules out drawing and dragging alike.
bool CBitmapCtrl_WatermarkPreview::HasName() {
  std::u16string name;
  return m_dataMgr != nullptr && SUCCEEDED(m_dataMgr->GetCurrentOptionW("wmName", name)) && !name.empty();
}

// Frees what depends on the paper. The back buffer and the background depend on the window alone
// and live on until the destructor.
void CBitmapCtrl_WatermarkPreview::FreeCanvases() {
  m_pageCanvas.Free();
  m_shadowCanvas.Free();
  m_whiteCanvas.Free();
  m_dragBuffer.Free();
}

LRESULT CBitmapCtrl_WatermarkPreview::InitDisplay(CMsgInfo* message) {
  // The null checks let this run again without leaking brushes or the back buffer.
  if (m_whiteBrush == nullptr) m_whiteBrush = CreateSolidBrush(kWhite);
  if (m_shadowBrush == nullptr) m_shadowBrush = CreateSolidBrush(GetSysColor(m_tab ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW));
  if (m_window != nullptr && !m_backBuffer.Ready()) {
    RECT client{};
    GetClientRect(m_window, &client);
    const HDC dc = GetDC(m_window);
    if (dc != nullptr) {
      m_backBuffer.Create(dc, client.right - client.left, client.bottom - client.top);
      ReleaseDC(m_window, dc);
    }
  }
  return CBitmapCtrl::InitDisplay(message);
}

LRESULT CBitmapCtrl_WatermarkPreview::Refresh(CMsgInfo*) {
  if (m_dspInfo && CollectChanges() != 0) UpdateTitle();
  Subclass();
  UpdateState();
  // During a drag the mouse handler invalidates the window itself after DragTo, so a refresh set
  // off in between adds no redraw.
  if (!m_dragging && m_window != nullptr)
    RedrawWindow(m_window, nullptr, nullptr, RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_FRAME);
  return 1;
}

LRESULT CBitmapCtrl_WatermarkPreview::WindowProc(CMsgInfo& message) { return OnWindowMessage(message); }

// Readies all bitmaps and the layout for one paint or drag step and leaves the page canvas blank.
// The canvases are kept from call to call while paper and orientation stay the same; the margins
// are read anew each time. When it returns false, nothing may be composed.
bool CBitmapCtrl_WatermarkPreview::PrepareCanvases() {
  m_lastRebuilt = false;
  if (m_window == nullptr || m_dataMgr == nullptr) return false;
  // Each return below this point has to release the context.
  const HDC dc = GetDC(m_window);
  if (dc == nullptr) return false;
  const std::string paper = Current(kPreviewPaper);
  const std::string orientation = Current(kPreviewOrientation);
  RECT client{};
  GetClientRect(m_window, &client);
  const SIZE clientSize{client.right - client.left, client.bottom - client.top};

  // The background is copied from the window once and then kept. Paint prepares before it draws,
  // so its first copy does not yet contain the page.
  if (!m_background.Ready() && m_background.Create(dc, clientSize.cx, clientSize.cy)) {
    BitBlt(m_background.dc, 0, 0, clientSize.cx, clientSize.cy, dc, 0, 0, SRCCOPY);
    ++m_backgroundCopies;
  }
  // Wipes the previous page and shadow from the back buffer, so whoever calls this must compose
  // the page again.
  if (m_background.Ready() && m_backBuffer.Ready())
    BitBlt(m_backBuffer.dc, 0, 0, m_backBuffer.width, m_backBuffer.height, m_background.dc, 0, 0, SRCCOPY);

  bool forced = false;
  RECT margins{};
  if (IsOn(kRepeat)) {
    // A repeated watermark ignores the margins, which stay 0, and has its canvases rebuilt at
    // every call.
    forced = true;
  } else {
    ComputeMargins(&margins);
  }

  if (m_rebuild || forced || paper != m_lastPaper || orientation != m_lastOrientation) {
    // Cleared before the build is tried: a paper that cannot be read is not tried again until
    // paper, orientation or the repeat option asks for it.
    m_rebuild = false;
    FreeCanvases();
    m_lastPaper = paper;
    m_lastOrientation = orientation;
    int64_t width = 0, length = 0;
    if (!PaperDimension(*m_dataMgr, paper, &width, &length)) {
      ReleaseDC(m_window, dc);
      return false;
    }
    RECT area{};
    // When the printable area is unknown the whole paper counts as printable.
    if (!GetPrintableArea(*m_dataMgr, paper, &area)) area = RECT{0, 0, Clamp64(width), Clamp64(length)};
    m_areaMicrometres = area;
    PreviewGeometry g;
    if (!ComputePreviewGeometry(width, length, area, clientSize, orientation == "Landscape", m_layout.dpiX,
                                m_layout.dpiY, &g)) {
      ReleaseDC(m_window, dc);
      return false;
    }
    // The full-size values are kept apart because the painter places with them even when the
    // canvas is reduced.
    m_designPaper = g.paper;
    m_designArea = g.area;
    m_layout.canvasScale = 1.0f;
    if (!m_pageCanvas.Create(dc, g.paper.right, g.paper.bottom)) {
      // A page of 4961 x 7016 becomes 496 x 702. The page's size and offsets in control pixels are
      // not scaled, as the shown page stays the same.
      m_layout.canvasScale = kReducedScale;
      g.paper = ScaleRect(g.paper, kReducedScale);
      g.area = ScaleRect(g.area, kReducedScale);
      m_pageCanvas.Create(dc, g.paper.right, g.paper.bottom);
    }
    m_layout.geometry = g;
    // Three pages each way let the watermark move about a page to any side while the copied part
    // still lies within the drag buffer.
    const bool made = m_pageCanvas.Ready() && m_shadowCanvas.Create(dc, g.pageWidth, g.pageHeight) &&
                      m_whiteCanvas.Create(dc, g.pageWidth, g.pageHeight) &&
                      m_dragBuffer.Create(dc, Clamp64(int64_t{3} * g.pageWidth), Clamp64(int64_t{3} * g.pageHeight));
    if (!made) {
      FreeCanvases();
      // Unlike an unreadable paper, a lack of bitmaps may pass, so the next call tries again.
      m_rebuild = true;
      ReleaseDC(m_window, dc);
      return false;
    }
    Fill(m_dragBuffer.dc, RECT{0, 0, m_dragBuffer.width, m_dragBuffer.height}, m_whiteBrush);
    ++m_rebuilds;
    m_lastRebuilt = true;
  }
  // Reached without canvases when an earlier build for this same paper failed and the block above
  // was skipped.
  if (!m_pageCanvas.Ready()) {
    ReleaseDC(m_window, dc);
    return false;
  }

  const PreviewGeometry& g = m_layout.geometry;
  // No margin is wider than the paper.
  margins = RECT{std::min<LONG>(margins.left, m_designPaper.right), std::min<LONG>(margins.top, m_designPaper.bottom),
                 std::min<LONG>(margins.right, m_designPaper.right),
                 std::min<LONG>(margins.bottom, m_designPaper.bottom)};
  m_designMargins = margins;
  m_layout.marginsCanvas = m_layout.canvasScale == 1.0f ? margins : ScaleRect(margins, m_layout.canvasScale);
  const RECT& mc = m_layout.marginsCanvas;
  // Control pixels per canvas pixel. Both divisors are positive here, since ComputePreviewGeometry
  // refuses empty paper and creating the canvas refuses an empty size.
  const double sx = static_cast<double>(g.pageWidth) / g.paper.right;
  const double sy = static_cast<double>(g.pageHeight) / g.paper.bottom;
  m_layout.marginsControl = RECT{ClampInt(mc.left * sx), ClampInt(mc.top * sy), ClampInt(mc.right * sx),
                                 ClampInt(mc.bottom * sy)};
  // DragTo comes through here at each mouse move and needs the image the last full paint put into
  // the drag buffer, so it is not wiped during a drag.
  if (!m_dragging) Fill(m_dragBuffer.dc, RECT{0, 0, m_dragBuffer.width, m_dragBuffer.height}, m_whiteBrush);
  Fill(m_pageCanvas.dc, g.paper, m_whiteBrush);
  Fill(m_shadowCanvas.dc, RECT{0, 0, m_shadowCanvas.width, m_shadowCanvas.height}, m_shadowBrush);
  Fill(m_whiteCanvas.dc, RECT{0, 0, m_whiteCanvas.width, m_whiteCanvas.height}, m_whiteBrush);
  ReleaseDC(m_window, dc);
  return true;
}

bool CBitmapCtrl_WatermarkPreview::ComputeMargins(RECT* margins) {
  if (m_dataMgr == nullptr) {
    if (margins) *margins = RECT{};
    return true;
  }
  return ComputeMargins(*m_dataMgr, m_layout.dpiX, m_layout.dpiY, margins);
}

// Gives the margins in canvas pixels, counted from the edge of the printable area. The result is
// true in all cases; margins that are off or unreadable come out as 0.
bool CBitmapCtrl_WatermarkPreview::ComputeMargins(Kppf::IDataMgr& dataMgr, int32_t dpiX, int32_t dpiY,
                                                  RECT* margins) {
  if (margins == nullptr) return true;
  *margins = RECT{};
  std::string value;
  if (FAILED(dataMgr.GetCurrentOption("SpecifyMargins", value)) || value != "On") return true;
  struct Four {
    int32_t left = 0, right = 0, top = 0, bottom = 0;
  };
  const auto read = [&dataMgr](const std::string& prefix) {
    Four f;
    int32_t v = 0;
    // Each side is read by itself, so a missing one stays 0 without spoiling the other three.
    if (SUCCEEDED(dataMgr.GetCurrentOptionInt(prefix + "Left", v))) f.left = v;
    if (SUCCEEDED(dataMgr.GetCurrentOptionInt(prefix + "Right", v))) f.right = v;
    if (SUCCEEDED(dataMgr.GetCurrentOptionInt(prefix + "Top", v))) f.top = v;
    if (SUCCEEDED(dataMgr.GetCurrentOptionInt(prefix + "Bottom", v))) f.bottom = v;
    return f;
  };
  std::map<std::string, Four> entries;
  std::vector<std::string> options;
  if (SUCCEEDED(dataMgr.EnumOptions("MarginsEntryList", options, 0))) {
    // Entries are numbered from 1 up to one less than the number of options: four options lead to
    // "MarginsEntry1_" to "MarginsEntry3_".
    for (size_t n = 1; n < options.size(); ++n) {
      const std::string prefix = "MarginsEntry" + std::to_string(n) + "_";
      std::string paper;
      if (FAILED(dataMgr.GetCurrentOption(prefix + "PaperSize", paper)) || paper == "NotDefined") continue;
      // If two entries name the same paper, the later one counts.
      entries[paper] = read(prefix);
    }
  }
  // Added unconditionally, so the second find below has an entry to return and the iterator can be
  // used without a check.
  entries["OtherSize"] = read("Margins_");
  std::string preview;
  dataMgr.GetCurrentOption(kPreviewPaper, preview);
  std::string perPaper;
  // Any readable value but "Off" turns on margins by paper; a paper without an entry falls back to
  // "OtherSize".
  const bool byPaper = SUCCEEDED(dataMgr.GetCurrentOption("SpecifyMarginsPaperSize", perPaper)) && perPaper != "Off";
  auto it = byPaper ? entries.find(preview) : entries.end();
  if (it == entries.end()) it = entries.find("OtherSize");
  const Four& m = it->second;
  RECT area{};
  // With no printable area the bands are 0 and the margins count from the paper's edge.
  if (!GetPrintableArea(dataMgr, preview, &area)) area = RECT{};
  // The part of each margin inside the printable area: the right band is
  // taken equal to the left one, the bottom band to the top one. A margin
  // within the band lies wholly outside the area.
  const auto inside = [](int32_t tenths, LONG band, int32_t dpi) {
    // Margins are in tenths of a millimetre, 100 micrometres each. A margin of 100 with a band of
    // 4200 leaves 5800 micrometres, 137 pixels at 600 dots per inch; a margin of 30 is smaller
    // than the band and gives 0.
    const double v = static_cast<double>(tenths) * 100 - band;
    return std::max(0, ClampInt(v / 1000 * 0.0393700786 * dpi + 0.5));
  };
  *margins = RECT{inside(m.left, area.left, dpiX), inside(m.top, area.top, dpiY), inside(m.right, area.left, dpiX),
                  inside(m.bottom, area.top, dpiY)};
  return true;
}

// Gives the area in micrometres on the paper as its dimension describes it, before any turning. It
// is shared by the margins and the page geometry, so both see the same bands.
bool CBitmapCtrl_WatermarkPreview::GetPrintableArea(Kppf::IDataMgr& dataMgr, const std::string& paper, RECT* area) {
  if (area == nullptr) return false;
  std::string pdl;
  if (SUCCEEDED(dataMgr.GetCurrentOption("PDLKind", pdl)) && pdl == "PS") {
    std::vector<std::string> values;
    int64_t v0 = 0, v1 = 0, v2 = 0, v3 = 0;
    // The attribute's order differs from RECT's: its fourth value is the left edge, the second the
    // top, the third the right and the first the bottom.
    if (FAILED(dataMgr.GetOptionAttribute(kPaperSize, paper, "ImageableArea", values)) || !ValueAt(values, 0, &v0) ||
        !ValueAt(values, 1, &v1) || !ValueAt(values, 2, &v2) || !ValueAt(values, 3, &v3))
      return false;
    *area = RECT{Clamp64(v3), Clamp64(v1), Clamp64(v2), Clamp64(v0)};
    return true;
  }
  int32_t x = 0, y = 0;
  // Papers with these prefixes take their origin from attributes of "SpecifySize", the others from
  // their own. An origin that cannot be read counts as 0, so the area then begins at the paper's
  // edge.
  const std::string prefix = paper.substr(0, 4);
  if (prefix == "KPC_" || prefix == "KPL_") {
    if (!GetCustomOrigin(dataMgr, "*CustPrintableOriginX:", &x)) x = 0;
    if (!GetCustomOrigin(dataMgr, "*CustPrintableOriginY:", &y)) y = 0;
  } else if (!GetPrintableOrigin(dataMgr, paper, &x, &y)) {
    x = 0;
    y = 0;
  }
  int64_t width = 0, length = 0;
  // The origin also sets the far edges: with x = 4233 and a width of 210000 the area runs from
  // 4233 to 205767.
  if (!PaperDimension(dataMgr, paper, &width, &length)) return false;
  *area = RECT{x, y, Clamp64(width - x), Clamp64(length - y)};
  return true;
}

bool CBitmapCtrl_WatermarkPreview::GetCustomOrigin(Kppf::IDataMgr& dataMgr, const std::string& key, int32_t* value) {
  std::string text;
  if (!RawAttribute(dataMgr, "SpecifySize", key, &text)) return false;
  // The first value: up to a comma, if any.
  const size_t comma = text.find(',');
  int64_t units = 0;
  // Without a comma the whole text is taken, as substr accepts npos for a length. "200,300" gives
  // 200 units, thus 4233 micrometres.
  return ParseUnsigned(text.substr(0, comma), &units) && OriginToMicrometres(units, value);
}

bool CBitmapCtrl_WatermarkPreview::GetPrintableOrigin(Kppf::IDataMgr& dataMgr, const std::string& paper, int32_t* x,
                                                      int32_t* y) {
  std::string text;
  int32_t ux = 0, uy = 0, mx = 0, my = 0;
  // Both numbers are converted into locals first, so the outputs are written together or not at
  // all.
  if (!RawAttribute(dataMgr, paper, "*PrintableOrigin:", &text) || !ParseOriginPair(text, &ux, &uy) ||
      !OriginToMicrometres(ux, &mx) || !OriginToMicrometres(uy, &my))
    return false;
  *x = mx;
  *y = my;
  return true;
}

LRESULT CBitmapCtrl_WatermarkPreview::Paint(CMsgInfo&) {
  bool prepared = true;
  // In a drag DragTo has already composed the back buffer; preparing here would wipe it.
  if (!m_dragging) {
    prepared = PrepareCanvases();
    if (prepared) {
      m_hadRecord = false;
      m_hadBounds = false;
      if (HasName()) {
        // Must come before the watermark itself is drawn, as it borrows the page canvas and leaves
        // it white.
        PrepareDragImage();
        Kppf::WatermarkRecord record{};
        Kppf::IDeviceModelMgr* model = m_dataMgr->GetDeviceModelMgr();
        Kppf::CWatermarkInfo info(model);
        m_hadRecord = info.GetInfo(&record);
        // Cleared first, so a record that cannot be read does not leave an older watermark's size
        // for the drag arithmetic.
        m_layout.extent = RECT{};
        if (m_hadRecord) {
          CPreviewPaintDC canvasDc(m_pageCanvas.dc, model, m_layout.canvasScale);
          Kppf::CGraphics graphics(canvasDc);
          // The painter gets full-size paper, area and margins; the driver of CPreviewPaintDC
          // reduces its output if the canvas is smaller.
          Kppf::CWatermarkPainter painter(&graphics, m_pageCanvas.dc, SIZE{m_designPaper.right, m_designPaper.bottom},
                                          m_designArea, m_designMargins);
          painter.m_record = record;
          painter.m_color = IsOn(kPreviewInColor);
          painter.m_transparent = false;
          const bool text = record.type == Kppf::kWatermarkText || record.type == Kppf::kWatermarkTimeStamp;
          if (text) {
            painter.DrawTextWatermark();
          } else {
            painter.DrawBitmapWatermark();
          }
          RECT extent{};
          // Brought to the canvas's scale, in which ComputePreviewDrag subtracts it from canvas
          // pixels.
          if (painter.GetExtent(&extent)) m_layout.extent = ScaleRect(extent, m_layout.canvasScale);
          DrawMarginsAndGuide(painter);
        }
      }
      ComposePage();
    }
  }
  PAINTSTRUCT ps{};
  // Called even when nothing could be prepared, because the window's update region stays set
  // without it and WM_PAINT would keep coming.
  const HDC dc = BeginPaint(m_window, &ps);
  if (prepared && dc != nullptr && m_backBuffer.Ready())
    BitBlt(dc, 0, 0, m_backBuffer.width, m_backBuffer.height, m_backBuffer.dc, 0, 0, SRCCOPY);
  EndPaint(m_window, &ps);
  UpdateState();
  if (!m_dragging) {
    // Set before the trace, whose description depends on it. Paints during a drag are not traced
    // here; the mouse handler writes its own line.
    m_lastPaintPrepared = prepared;
    TracePaint();
  }
  return prepared ? 1 : 0;
}

std::string CBitmapCtrl_WatermarkPreview::TraceHeader() {
  const int item = m_window != nullptr ? GetDlgCtrlID(m_window) : 0;
  return GetName() + (m_tab ? " (tab), item " : " (editor), item ") + std::to_string(item);
}

void CBitmapCtrl_WatermarkPreview::TracePaint() {
  const std::string text = TraceHeader() + "\n" + DescribeWatermarkPreview(*this);
  OutputDebugStringW((kWatermarkPreviewTrace + Kppf::Utf8ToWide(text)).c_str());
}

// Called after HasName has succeeded, so the data manager exists. An offset that cannot be read is
// shown as 0.
void CBitmapCtrl_WatermarkPreview::TraceMouse() {
  int32_t horizontal = 0;
  int32_t vertical = 0;
  m_dataMgr->GetCurrentOptionInt("wmHorizontal", horizontal);
  m_dataMgr->GetCurrentOptionInt("wmVertical", vertical);
  const std::string text =
      TraceHeader() + ", mouse: " + DescribePreviewDrag(m_dragging, horizontal, vertical) + "\n";
  OutputDebugStringW((kWatermarkPreviewTrace + Kppf::Utf8ToWide(text)).c_str());
}

// Fills the drag buffer with a movable picture of the watermark, using the page canvas as scratch
// space. It relies on PrepareCanvases having just blanked both.
void CBitmapCtrl_WatermarkPreview::PrepareDragImage() {
  if (!m_pageCanvas.Ready() || !m_dragBuffer.Ready()) return;
  Kppf::IDeviceModelMgr* model = m_dataMgr->GetDeviceModelMgr();
  Kppf::WatermarkRecord record{};
  Kppf::CWatermarkInfo info(model);
  if (!info.GetInfo(&record)) return;
  bool drawn = false;
  {
    CPreviewPaintDC canvasDc(m_pageCanvas.dc, model, m_layout.canvasScale);
    Kppf::CGraphics graphics(canvasDc);
    Kppf::CWatermarkPainter painter(&graphics, m_pageCanvas.dc, SIZE{m_designPaper.right, m_designPaper.bottom},
                                    m_designArea, m_designMargins);
    painter.m_record = record;
    painter.m_color = IsOn(kPreviewInColor);
    painter.m_transparent = false;
    painter.m_scale = kDragImageScale;
    // The block ends here so that painter, graphics and context are gone before the canvas is read
    // and cleared.
    drawn = painter.DrawHighlight();
  }
  if (!drawn) return;
  const PreviewGeometry& g = m_layout.geometry;
  SetStretchBltMode(m_dragBuffer.dc, HALFTONE);
  // Windows requires the brush origin to be set again after HALFTONE is chosen, or the brushes may
  // be misaligned.
  SetBrushOrgEx(m_dragBuffer.dc, 0, 0, nullptr);
  StretchBlt(m_dragBuffer.dc, 0, 0, m_dragBuffer.width, m_dragBuffer.height, m_pageCanvas.dc, 0, 0, g.paper.right,
             g.paper.bottom, SRCCOPY);
  Fill(m_pageCanvas.dc, g.paper, m_whiteBrush);
}

void CBitmapCtrl_WatermarkPreview::DrawMarginsAndGuide(Kppf::CWatermarkPainter& painter) {
  const HDC dc = m_pageCanvas.dc;
  const PreviewGeometry& g = m_layout.geometry;
  const LONG W = g.paper.right, H = g.paper.bottom;
  const LONG pL = g.area.left, pT = g.area.top, pR = g.area.right;
  const RECT& m = m_layout.marginsCanvas;
  // The white strips go over the finished watermark and hide whatever reaches into a margin, so
  // this has to follow the drawing.
  if (m.left > 0) Fill(dc, RECT{pL, 0, pL + m.left, H}, m_whiteBrush);
  if (m.top > 0) Fill(dc, RECT{0, pT, W, pT + m.top}, m_whiteBrush);
  if (m.right > 0) Fill(dc, RECT{pR - m.right, 0, pR, H}, m_whiteBrush);
  if (m.bottom > 0) Fill(dc, RECT{0, H - pT - m.bottom, W, H}, m_whiteBrush);
  if (m_tab) return;
  RECT design{};
  // Without bounds there is nothing to frame, and m_hadBounds stays false as Paint set it.
  if (!painter.GetBounds(&design)) return;
  const RECT b = ScaleRect(design, m_layout.canvasScale);
  m_bounds = b;
  m_hadBounds = true;
  const HPEN pen = CreatePen(PS_DASH, 1, kGuide);
  const HBRUSH brush = CreateSolidBrush(kGuide);
  const HGDIOBJ oldPen = pen != nullptr ? SelectObject(dc, pen) : nullptr;
  const HGDIOBJ oldBrush = brush != nullptr ? SelectObject(dc, brush) : nullptr;
  MoveToEx(dc, b.left, b.top, nullptr);
  LineTo(dc, b.right, b.top);
  LineTo(dc, b.right, b.bottom);
  LineTo(dc, b.left, b.bottom);
  LineTo(dc, b.left, b.top);
  const std::string position = Current("wmPosition");
  // A centred watermark is tied to no edge, so it gets the frame but neither dots nor line.
  if (position != "Center") {
    // A radius of 15 canvas pixels at full size; at a tenth, 1.5 + 0.5 gives 2.
    const int r = ClampInt(m_layout.canvasScale * 15.0f + 0.5);
    POINT a{}, p{};
    PreviewGuidePoints(g.paper, g.area, m, b, position, &a, &p);
    Ellipse(dc, a.x - r, a.y - r, a.x + r, a.y + r);
    Ellipse(dc, p.x - r, p.y - r, p.x + r, p.y + r);
    MoveToEx(dc, a.x, a.y, nullptr);
    LineTo(dc, p.x, p.y);
  }
  // The earlier pen and brush go back first, since objects still selected into a context must not
  // be deleted.
  if (oldPen != nullptr) SelectObject(dc, oldPen);
  if (oldBrush != nullptr) SelectObject(dc, oldBrush);
  if (pen != nullptr) DeleteObject(pen);
  if (brush != nullptr) DeleteObject(brush);
}

void CBitmapCtrl_WatermarkPreview::ComposePage() {
  if (!m_backBuffer.Ready() || !m_pageCanvas.Ready()) return;
  const PreviewGeometry& g = m_layout.geometry;
  const HDC back = m_backBuffer.dc;
  const int offset = m_tab ? 3 : 5;
  // The shadow goes down first and the white page over it, which leaves a strip of it visible at
  // the right and bottom.
  BitBlt(back, g.pageLeft + offset, g.pageTop + offset, g.pageWidth, g.pageHeight, m_shadowCanvas.dc, 0, 0, SRCCOPY);
  BitBlt(back, g.pageLeft, g.pageTop, g.pageWidth, g.pageHeight, m_whiteCanvas.dc, 0, 0, SRCCOPY);
  SetStretchBltMode(back, HALFTONE);
  SetBrushOrgEx(back, 0, 0, nullptr);
  // Only the printable area is copied, so the band around it remains the white of the page below.
  StretchBlt(back, g.pageLeft + g.offsetX, g.pageTop + g.offsetY, g.pageWidth - 2 * g.offsetX,
             g.pageHeight - 2 * g.offsetY, m_pageCanvas.dc, g.area.left, g.area.top, g.area.right - g.area.left,
             g.area.bottom - g.area.top, SRCCOPY);
  if (m_tab)
    DrawFrame(back, RECT{g.pageLeft, g.pageTop, g.pageLeft + g.pageWidth, g.pageTop + g.pageHeight},
              GetSysColor(COLOR_3DDKSHADOW));
}

void CBitmapCtrl_WatermarkPreview::DrawFrame(HDC dc, const RECT& rect, COLORREF color) {
  const HPEN pen = CreatePen(PS_SOLID, 1, color);
  if (pen == nullptr) return;
  const HGDIOBJ old = SelectObject(dc, pen);
  // On the rectangle's outermost pixels.
  const LONG right = rect.right - 1, bottom = rect.bottom - 1;
  MoveToEx(dc, rect.left, rect.top, nullptr);
  LineTo(dc, right, rect.top);
  LineTo(dc, right, bottom);
  LineTo(dc, rect.left, bottom);
  LineTo(dc, rect.left, rect.top);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// The conditions under which OnWindowMessage handles mouse messages, gathered in one answer; the
// two need to stay in agreement.
bool CBitmapCtrl_WatermarkPreview::MayDrag() { return !m_tab && HasName() && !IsOn(kRepeat); }

// Paints are handled in all cases. Mouse messages go on to the previous procedure on the tab and
// without a watermark; otherwise they end here with 0.
LRESULT CBitmapCtrl_WatermarkPreview::OnWindowMessage(CMsgInfo& message) {
  const UINT msg = message.GetMessage();
  if (msg == WM_PAINT) return Paint(message);
  const bool mouse = msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP;
  if (!mouse || m_tab || !HasName()) return CallPrevious(message);
  if (IsOn(kRepeat)) return 0;  // a repeated watermark is not dragged
  switch (msg) {
    case WM_MOUSEMOVE:
      // A negative state means the button is down. A move with it held counts as dragging even
      // before DragTo has agreed, and DragTo clears the flag again if it refuses.
      if (GetKeyState(VK_LBUTTON) < 0) {
        if (SkipNextPreviewClick) {
          SkipNextPreviewClick = false;
          m_outside = true;  // the rest of the swallowed click
        } else {
          m_dragging = true;
          DragTo(message, false);
          // Needed after a refused drag as well: PrepareCanvases has wiped the back buffer, and
          // with m_dragging cleared the next paint composes the page afresh.
          if (m_window != nullptr) RedrawWindow(m_window, nullptr, nullptr, RDW_INVALIDATE);
        }
      }
      break;
    case WM_LBUTTONDOWN:
      if (SkipNextPreviewClick) {
        SkipNextPreviewClick = false;
        m_outside = true;  // its moves with the button held are the swallowed click's
      } else {
        // With the capture the moves and the release arrive even when the cursor leaves the
        // window.
        SetCapture(m_window);
        m_dragging = true;
        DragTo(message, true);
        if (m_window != nullptr) RedrawWindow(m_window, nullptr, nullptr, RDW_INVALIDATE);
      }
      break;
    case WM_LBUTTONUP:
      ReleaseCapture();
      // Must be cleared before the refresh, since Refresh redraws and Paint rebuilds the page only
      // outside a drag.
      m_dragging = false;
      message.PostRefresh();
      break;
    default: break;
  }
  // Moves with no button held are left out, as they change nothing.
  if (msg != WM_MOUSEMOVE || GetKeyState(VK_LBUTTON) < 0) TraceMouse();
  return 0;
}

bool CBitmapCtrl_WatermarkPreview::GetDragPoint(POINT* point, bool strict) {
  POINT cursor{};
  RECT window{};
  if (!GetCursorPos(&cursor) || m_window == nullptr || !GetWindowRect(m_window, &window)) return false;
  // m_outside is written by a strict call and read by the later ones, which ties a drag's moves to
  // its button press.
  return PreviewDragPoint(m_layout, cursor, window, strict, m_outside, point);
}

// Performs one drag step: stores the new offsets, shows them in the dialog and composes the page
// with the moved image. The caller sets m_dragging beforehand, so that PrepareCanvases spares the
// drag buffer.
void CBitmapCtrl_WatermarkPreview::DragTo(CMsgInfo&, bool strict) {
  // Without canvases no drag happens (and paints and refreshes go on).
  if (!PrepareCanvases()) {
    m_dragging = false;
    return;
  }
  POINT point{};
  if (!GetDragPoint(&point, strict)) {
    m_dragging = false;
    return;
  }
  const PreviewDrag d = ComputePreviewDrag(m_layout, point, Current("wmPosition"));
  // The options take the offsets in whole millimetres, while the two texts below show the
  // unrounded values.
  m_dataMgr->SetCurrentOptionInt("wmHorizontal", d.horizontal);
  m_dataMgr->SetCurrentOptionInt("wmVertical", d.vertical);
  const std::string units = Current("Units");
  SetDlgItemTextW(m_dialog, kHorizontalText, FormatPreviewOffset(d.millimetresX, units).c_str());
  SetDlgItemTextW(m_dialog, kVerticalText, FormatPreviewOffset(d.millimetresY, units).c_str());
  if (!m_backBuffer.Ready()) return;
  const PreviewGeometry& g = m_layout.geometry;
  const RECT& mc = m_layout.marginsControl;
  const HDC back = m_backBuffer.dc;
  // The shadow offset is 5, the editor's value in ComposePage, because the tab is not dragged.
  BitBlt(back, g.pageLeft + 5, g.pageTop + 5, g.pageWidth, g.pageHeight, m_shadowCanvas.dc, 0, 0, SRCCOPY);
  BitBlt(back, g.pageLeft, g.pageTop, g.pageWidth, g.pageHeight, m_whiteCanvas.dc, 0, 0, SRCCOPY);
  // The buffer's middle page starts at pageWidth, pageHeight; reading h further left moves the
  // image h to the right, and reading o further down moves it up. With pageWidth 210, h = 30 and a
  // left inset of 10, reading starts at 190, so the buffer's centre, 315, lands at 135 on the
  // page, 30 right of its middle.
  BitBlt(back, g.pageLeft + g.offsetX + mc.left, g.pageTop + g.offsetY + mc.top,
         g.pageWidth - 2 * g.offsetX - mc.right - mc.left, g.pageHeight - 2 * g.offsetY - mc.bottom - mc.top,
         m_dragBuffer.dc, g.pageWidth - d.h + g.offsetX + mc.left, g.pageHeight + g.offsetY + mc.top + d.o, SRCCOPY);
}

}  // namespace sheetui
