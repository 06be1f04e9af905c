/*
 * Works out paper, imageable and printable sizes from the manager's PaperSize attributes, and from
 * them the zoom that fits a source page to an output page. CPaperInfo::Create reads and checks the
 * geometry, GetPrintableSize chooses a size by the current settings, the source and output
 * functions adjust that choice, and ComputeFitZoomPercent divides their results. Lengths are in
 * micrometres. Functions with out parameters write them only on success, and some callers rely on
 * that to keep a default.
 */
#include "framework/model/paper_info.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "compat/print_core.h"
#include "framework/model/device_model_mgr.h"

namespace Kppf {
namespace {

constexpr char kPaperSize[] = "PaperSize";
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();

// atoi over a text: leading blanks, an optional sign, then decimal digits up
// to the first other character. False when there is no digit or the number
// leaves 32 bits.
bool ParseDecimal(std::string_view text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t v = 0;
  size_t digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    v = v * 10 + (text[i] - '0');
    // Tested after each digit so that a long number cannot overflow 64 bits. The limit is one
    // above the 32-bit maximum because 2147483648 is still valid after a minus sign; the check
    // below rejects it without one.
    if (v > kInt32Max + 1) return false;
  }
  // The count tells "0", which is a number, from "" or "-", which are not.
  if (digits == 0) return false;
  if (negative) v = -v;
  if (v > kInt32Max || v < kInt32Min) return false;
  value = static_cast<int32_t>(v);
  return true;
}

// The text of a raw attribute answer, bounded by its size.
bool RawText(IDeviceModelMgr& manager, const std::string& option, const std::string& keyword, std::string& text) {
  DWORD type = 0;
  const void* data = nullptr;
  DWORD size = 0;
  if (manager.GetOptionAttributeA(kPaperSize, option.c_str(), keyword.c_str(), &type, &data, &size) != S_OK)
    return false;
  if (type != kADT_ASCII || data == nullptr) return false;
  const char* chars = static_cast<const char*>(data);
  // A NUL ends the text early, and an answer without one is not read past its size.
  text.assign(chars, strnlen(chars, size));
  return true;
}

// A length in 1/1200 inch as micrometres (times 254 / 12, truncated); false
// for a negative length or one that leaves 32 bits.
bool InchUnitsToMicrometres(int32_t units, int32_t& micrometres) {
  if (units < 0) return false;
  // Multiplies before dividing to keep precision, in 64 bits because units above 8454660 would
  // overflow 32. 1200 units give 25400, and 100 give 2116 (2116.67 truncated).
  const int64_t v = static_cast<int64_t>(units) * 254 / 12;
  if (v > kInt32Max) return false;
  micrometres = static_cast<int32_t>(v);
  return true;
}

// Replaces the "same as paper size" placeholder with the current PaperSize option. When that
// cannot be read or is empty, the placeholder itself comes back and the later attribute lookup
// decides.
std::string ResolvePaperName(IDeviceModelMgr& manager, const std::string& paper) {
  if (paper != CPaperInfo::kSameAsPaperSize) return paper;
  std::string current;
  if (manager.GetCurrentOption(kPaperSize, current) != S_OK || current.empty()) return paper;
  return current;
}

// Also checks the upper bound, so a caller can narrow both values to 32 bits without loss
// afterwards.
bool Positive(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kInt32Max && height <= kInt32Max;
}

}  // namespace

// The name is resolved before construction, so the object looks up the actual paper. Null when the
// geometry is missing or invalid; an object returned from here has positive paper and imageable
// sizes.
std::unique_ptr<CPaperInfo> CPaperInfo::Create(IDeviceModelMgr& manager, const std::string& paper) {
  auto info = std::make_unique<CPaperInfo>(manager, ResolvePaperName(manager, paper));
  if (!info->ComputeGeometry()) return nullptr;
  return info;
}

CPaperInfo::CPaperInfo(IDeviceModelMgr& manager, std::string paper) : m_manager(manager), m_paper(std::move(paper)) {}

void CPaperInfo::Clear() {
  m_paperWidth = m_paperHeight = 0;
  m_imageableWidth = m_imageableHeight = 0;
  m_leftMargin = m_bottomMargin = m_rightMargin = m_topMargin = 0;
}

// Clears first and stores last, after all checks, so a failure leaves zeros rather than old or
// partly updated values.
bool CPaperInfo::ComputeGeometry() {
  Clear();
  std::vector<std::string> dimension;
  int32_t width = 0, height = 0;
  if (m_manager.GetOptionAttribute(kPaperSize, m_paper, "PaperDimension", dimension) != S_OK ||
      dimension.size() < 2 || !ParseDecimal(dimension[0], width) || !ParseDecimal(dimension[1], height) ||
      width <= 0 || height <= 0)
    return false;

  // The four numbers are edge positions measured from the bottom left corner, in the order top,
  // bottom, right, left. For a 210000 x 297000 paper, 293000, 4000, 206000, 4000 gives an
  // imageable area of 202000 x 289000 and four margins of 4000.
  std::vector<std::string> area;
  int32_t top = 0, bottom = 0, right = 0, left = 0;
  if (m_manager.GetOptionAttribute(kPaperSize, m_paper, "ImageableArea", area) != S_OK || area.size() < 4 ||
      !ParseDecimal(area[0], top) || !ParseDecimal(area[1], bottom) || !ParseDecimal(area[2], right) ||
      !ParseDecimal(area[3], left))
    return false;

  const int64_t imageableWidth = int64_t{right} - left;
  const int64_t imageableHeight = int64_t{top} - bottom;
  const int64_t rightMargin = int64_t{width} - right;
  const int64_t topMargin = int64_t{height} - top;
  // A margin may be negative, when the area reaches past the paper edge; it just has to fit 32
  // bits.
  auto fits = [](int64_t v) { return v >= kInt32Min && v <= kInt32Max; };
  if (!Positive(imageableWidth, imageableHeight) || !fits(rightMargin) || !fits(topMargin)) return false;

  m_paperWidth = width;
  m_paperHeight = height;
  m_imageableWidth = static_cast<int32_t>(imageableWidth);
  m_imageableHeight = static_cast<int32_t>(imageableHeight);
  m_leftMargin = left;
  m_bottomMargin = bottom;
  m_rightMargin = static_cast<int32_t>(rightMargin);
  m_topMargin = static_cast<int32_t>(topMargin);
  return true;
}

// An option that cannot be read counts as not equal, so callers go on as if the setting were off.
bool IsModelCurrentOption(IDeviceModelMgr& manager, const std::string& feature, const std::string& option) {
  std::string current;
  return manager.GetCurrentOption(feature, current) == S_OK && current == option;
}

// The first match decides: "PS" takes the imageable area of the named paper, margins "None" the
// full sheet, and otherwise the printable origin insets the sheet. Without a readable origin the
// imageable size from `info` is used.
bool GetPrintableSize(IDeviceModelMgr& manager, const std::string& paper, const CPaperInfo& info,
                      int32_t& width, int32_t& height) {
  int64_t w = 0, h = 0;
  if (IsModelCurrentOption(manager, "PDLKind", "PS")) {
    std::vector<std::string> area;
    int32_t top = 0, bottom = 0, right = 0, left = 0;
    if (manager.GetOptionAttribute(kPaperSize, paper, "ImageableArea", area) != S_OK || area.size() < 4 ||
        !ParseDecimal(area[0], top) || !ParseDecimal(area[1], bottom) || !ParseDecimal(area[2], right) ||
        !ParseDecimal(area[3], left))
      return false;
    w = int64_t{right} - left;
    h = int64_t{top} - bottom;
  } else if (IsModelCurrentOption(manager, "Margins", "None")) {
    w = info.GetPaperWidth();
    h = info.GetPaperHeight();
  } else {
    int32_t x = 0, y = 0;
    bool origin = false;
    // Papers whose names start with "KPC" take their origin from the custom-size keywords. Both
    // must read; one alone leads to the imageable size.
    if (paper.compare(0, 3, "KPC") == 0)
      origin = GetCustomPrintableOrigin(manager, "*CustPrintableOriginX:", x) &&
               GetCustomPrintableOrigin(manager, "*CustPrintableOriginY:", y);
    else
      origin = GetPrintableOrigin(manager, paper, x, y);
    if (origin) {
      // The origin is taken off both sides: a width of 210000 with x = 4233 leaves 201534. An
      // origin of half the sheet or more leaves nothing and fails the check below.
      w = int64_t{info.GetPaperWidth()} - 2 * int64_t{x};
      h = int64_t{info.GetPaperHeight()} - 2 * int64_t{y};
    } else {
      w = info.GetImageableWidth();
      h = info.GetImageableHeight();
    }
  }
  if (!Positive(w, h)) return false;
  width = static_cast<int32_t>(w);
  height = static_cast<int32_t>(h);
  return true;
}

bool GetPrintableOrigin(IDeviceModelMgr& manager, const std::string& paper, int32_t& x, int32_t& y) {
  std::string text;
  if (!RawText(manager, ResolvePaperName(manager, paper), "*PrintableOrigin:", text)) return false;
  // Expects "(x,y)" and ignores text around the parentheses. Each search starts after the previous
  // mark, which enforces their order. "(200,100)" gives 4233 and 2116.
  const size_t open = text.find('(');
  if (open == std::string::npos) return false;
  const size_t comma = text.find(',', open + 1);
  if (comma == std::string::npos) return false;
  const size_t close = text.find(')', comma + 1);
  if (close == std::string::npos) return false;
  int32_t rawX = 0, rawY = 0, outX = 0, outY = 0;
  if (!ParseDecimal(std::string_view(text).substr(open + 1, comma - open - 1), rawX) ||
      !ParseDecimal(std::string_view(text).substr(comma + 1, close - comma - 1), rawY) ||
      !InchUnitsToMicrometres(rawX, outX) || !InchUnitsToMicrometres(rawY, outY))
    return false;
  x = outX;
  y = outY;
  return true;
}

// Here the attribute holds one plain number per axis, and it is read from the "SpecifySize" option
// whatever the paper.
bool GetCustomPrintableOrigin(IDeviceModelMgr& manager, const std::string& keyword, int32_t& value) {
  std::string text;
  int32_t raw = 0, out = 0;
  if (!RawText(manager, "SpecifySize", keyword, text) || !ParseDecimal(text, raw) ||
      !InchUnitsToMicrometres(raw, out))
    return false;
  value = out;
  return true;
}

bool GetPosterTileCount(IDeviceModelMgr& manager, uint16_t& columns, uint16_t& rows) {
  std::string mode;
  if (manager.GetCurrentOption("PosterMode", mode) != S_OK) return false;
  const size_t x = mode.find('x');
  // Needs at least one character after the 'x': "2x3" gives 2 columns and 3 rows, "2x" fails, and
  // "x2" succeeds with 0 columns, which makes GetOutputPrintSize fail on a zero width.
  if (x == std::string::npos || x + 1 >= mode.size()) return false;
  // atoi of each part; a part without digits counts as 0.
  int32_t c = 0, r = 0;
  if (!ParseDecimal(std::string_view(mode).substr(0, x), c)) c = 0;
  if (!ParseDecimal(std::string_view(mode).substr(x + 1), r)) r = 0;
  columns = static_cast<uint16_t>(c);
  rows = static_cast<uint16_t>(r);
  return true;
}

bool GetSourcePrintSize(IDeviceModelMgr& manager, const std::string& paper, int32_t& width, int32_t& height) {
  std::unique_ptr<CPaperInfo> info = CPaperInfo::Create(manager, paper);
  if (!info) return false;
  int32_t w = 0, h = 0;
  if (!GetPrintableSize(manager, paper, *info, w, h)) return false;
  // With all four settings in place, the printable origin is set aside for the margins.
  // GetPrintableSize has still run first, so its failure fails this function even though its
  // result would be replaced.
  if (IsModelCurrentOption(manager, "ImageableAreaSetting", "On") &&
      IsModelCurrentOption(manager, "SpecifyMargins", "On") && IsModelCurrentOption(manager, "PDLKind", "QWL") &&
      IsModelCurrentOption(manager, "Margins", "Standard")) {
    // The paper less its margins is the imageable area, positive by
    // construction.
    w = info->GetPaperWidth() - info->GetLeftMargin() - info->GetRightMargin();
    h = info->GetPaperHeight() - info->GetBottomMargin() - info->GetTopMargin();
  }
  width = w;
  height = h;
  return true;
}

bool GetOutputPrintSize(IDeviceModelMgr& manager, const std::string& paper, int32_t& width, int32_t& height) {
  std::unique_ptr<CPaperInfo> info = CPaperInfo::Create(manager, paper);
  if (!info) return false;
  int32_t printW = info->GetImageableWidth(), printH = info->GetImageableHeight();
  // The result may be ignored: on failure the imageable size preset above stays. The name is
  // passed resolved because the "PS" lookup and the "KPC" test use it as given.
  GetPrintableSize(manager, ResolvePaperName(manager, paper), *info, printW, printH);
  int64_t w = printW, h = printH;

  std::string position;
  if (IsModelCurrentOption(manager, "MarginShiftAutoFit", "On") &&
      manager.GetCurrentOption("MarginShiftPosition", position) == S_OK && position != "NoShift" &&
      !IsModelCurrentOption(manager, "PDLKind", "PS")) {
    int32_t side = 0;
    if (manager.GetCurrentOptionInt("MarginShiftSide1", side) != S_OK) side = 0;
    // The setting counts steps of 100 micrometres, so 100 becomes 10000, comparable with the
    // margins.
    const int64_t shift = int64_t{side} * 100;
    const int64_t W = info->GetPaperWidth(), H = info->GetPaperHeight();
    // Positions pair up because a landscape page is turned: its left edge is the sheet's bottom.
    // The size changes only when the margin there is smaller than the shift, which then replaces
    // that margin. With H = 297000, both margins 4000 and a shift of 10000, h becomes 283000.
    if (position == "Landscape_Left" || position == "Portrait_Bottom") {
      if (info->GetBottomMargin() < shift) h = H - info->GetTopMargin() - shift;
    } else if (position == "Landscape_Right" || position == "Portrait_Top") {
      if (info->GetTopMargin() < shift) h = H - info->GetBottomMargin() - shift;
    } else if (position == "Portrait_Left" || position == "Landscape_Top") {
      if (info->GetLeftMargin() < shift) w = W - info->GetRightMargin() - shift;
    } else if (position == "Portrait_Right" || position == "Landscape_Bottom") {
      if (info->GetRightMargin() < shift) w = W - info->GetLeftMargin() - shift;
    }
  }

  uint16_t columns = 0, rows = 0;
  if (IsModelCurrentOption(manager, "PageLayout", "Poster") && GetPosterTileCount(manager, columns, rows)) {
    // One column by two rows is laid out with turned tiles: a 200000 x 280000 tile gives 280000 x
    // 400000. Other counts multiply directly, so 2x2 gives 400000 x 560000.
    if (columns == 1 && rows == 2) {
      const int64_t oldW = w;
      w = h;
      h = 2 * oldW;
    } else {
      w *= columns;
      h *= rows;
    }
  }

  // Catches a shift that uses up the sheet, a zero tile count and a product beyond 32 bits.
  if (!Positive(w, h)) return false;
  width = static_cast<int32_t>(w);
  height = static_cast<int32_t>(h);
  return true;
}

int32_t ComputeFitZoomPercent(IDeviceModelMgr& manager, const std::string& sourcePaper,
                              const std::string& outputPaper) {
  int32_t sw = 0, sh = 0, ow = 0, oh = 0;
  if (!GetSourcePrintSize(manager, sourcePaper, sw, sh) || !GetOutputPrintSize(manager, outputPaper, ow, oh))
    return 0;
  // Both sizes are positive here, so neither division is by zero.
  auto axis = [](int32_t output, int32_t source, int32_t& zoom) {
    // Scales to tenths of a percent and adds 5 so that the integer division by 10 rounds to the
    // nearest percent: 210000 over 297000 is 707.07, plus 5 is 712.07, giving 71.
    const float scaled = static_cast<float>(output) * 1000.0f / static_cast<float>(source) + 5.0f;
    // Converting a float outside the int32_t range is undefined, so the bound is tested before the
    // cast.
    if (!std::isfinite(scaled) || scaled >= 2147483648.0f) return false;
    zoom = static_cast<int32_t>(scaled) / 10;
    return true;
  };
  int32_t zx = 0, zy = 0;
  if (!axis(ow, sw, zx) || !axis(oh, sh, zy)) return 0;
  // The larger zoom would overrun the page on the other axis. A ratio below half a percent rounds
  // to 0, the same value as failure.
  return zx < zy ? zx : zy;
}

}  // namespace Kppf
