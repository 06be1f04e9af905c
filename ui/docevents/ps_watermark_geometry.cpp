/*
 * Works out where a watermark lies on a page and writes the PostScript lines that set up its
 * coordinates. Paper sizes and areas are swapped for the orientation in micrometres, turned into
 * dots at the page's resolution and printed by small builders. Each builder tests its own
 * conditions and returns an empty string when it does not apply, and BuildPageTransform appends
 * the results in a fixed order. A second group decides whether the page is fitted to another paper
 * and reads that paper's size, area and zoom from the settings. Nothing is stored between calls;
 * everything comes from the page passed in.
 */
#include "ui/docevents/ps_watermark_geometry.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <limits>
#include <vector>

#include "framework/model/device_model_mgr.h"
#include "framework/model/finishing_marks.h"
#include "framework/model/paper_info.h"
#include "framework/platform/text_conv.h"
#include "ui/docevents/ps_watermark_code.h"

namespace sheetui {

// vsnprintf returns the length the text would have had, so a longer result is cut to the 159
// characters that fit, and an error gives an empty string. The widest line below, four integers
// and "rectclip", needs at most 56. Callers add the line end after formatting.
std::string FormatPostScript(const char* format, ...) {
  char buffer[160];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return {};
  return std::string(buffer, static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1);
}

// Converting a double outside the int32_t range is undefined in C++, so such values are held at
// the limits and NaN becomes 0. The fraction is dropped; callers that want rounding add 0.5 first.
int32_t TruncToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

namespace {

constexpr char kCrLf[] = "\r\n";

bool MultipleUpIs(const PSWatermarkPageInfo& page, const char* option) {
  return IsFeatureOption(page, "MultipleUp", option);
}
bool IsNone(const PSWatermarkPageInfo& page) { return MultipleUpIs(page, "None"); }
// Not the negation of IsNone: for an empty or unreadable option both are false, and the pieces
// that need either one are left out.
bool IsNotNone(const PSWatermarkPageInfo& page) { return IsOtherFeatureOption(page, "MultipleUp", "None"); }
bool IsTwoOrSixUp(const PSWatermarkPageInfo& page) { return MultipleUpIs(page, "2Up") || MultipleUpIs(page, "6Up"); }

// The current option of `feature` (only the settings, not the DEVMODE).
bool CurrentOption(const PSWatermarkPageInfo& page, const char* feature, std::string& option) {
  if (page.settings == nullptr) return false;
  try {
    return page.settings->GetCurrentOption(feature, option) == S_OK;
  } catch (const std::exception&) {
    return false;
  }
}

// The option of `feature` in the page's DEVMODE.
bool DevmodeOption(const PSWatermarkPageInfo& page, const char* feature, std::string& option) {
  if (page.settings == nullptr) return false;
  // A DEVMODE is its public part followed by the driver's private data, so the size passed on is
  // the sum of both, or 0 without a DEVMODE.
  const DWORD size = page.devmode ? static_cast<DWORD>(page.devmode->dmSize) + page.devmode->dmDriverExtra : 0;
  try {
    const char* value = nullptr;
    // A success that leaves the pointer null counts as unreadable, since a std::string must not be
    // built from null.
    if (page.settings->GetOptionFromDevmode(page.devmode, size, feature, &value) != S_OK || value == nullptr)
      return false;
    option = value;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The paper the page goes on: the booklet's sheet, the fit's output paper
// or the page's own paper.
bool OutputPaperOption(const PSWatermarkPageInfo& page, std::string& output) {
  if (IsFeatureOption(page, "BookletLayout", "On")) return GetBookletOutputPaper(page, output);
  // Without a fit this yields the page's own "PaperSize", so IsFitToOutputPaper compares that
  // paper with itself and answers false.
  return DevmodeOption(page, IsFeatureOption(page, "FitToNewPage", "On") ? "OutputPaperSize" : "PaperSize", output);
}

// The output paper's name for its sizes: the booklet's sheet, else the
// current "OutputPaperSize".
bool OutputPaperName(const PSWatermarkPageInfo& page, std::string& name) {
  if (IsFeatureOption(page, "BookletLayout", "On")) return GetBookletOutputPaper(page, name);
  return CurrentOption(page, "OutputPaperSize", name);
}

// At least `count` decimal values of an option's attribute.
bool ReadNumbers(const PSWatermarkPageInfo& page, const char* feature, const std::string& option,
                 const char* attribute, size_t count, int32_t* values) {
  if (page.settings == nullptr) return false;
  std::vector<std::string> texts;
  try {
    if (page.settings->GetOptionAttribute(feature, option, attribute, texts) != S_OK) return false;
  } catch (const std::exception&) {
    return false;
  }
  // Extra values are ignored. On a failure further down some of `values` may already be written,
  // so callers use them only after true.
  if (texts.size() < count) return false;
  for (size_t i = 0; i < count; ++i)
    if (texts[i].empty() || !Kppf::ParseSignedDecimal(texts[i].c_str(), values[i])) return false;
  return true;
}

// Each edge is rounded on its own, and widths are taken from the rounded edges. At 300 dpi 4200
// and 211700 give 50 and 2500, a width of 2450, where converting the 207500 between them would
// give 2451.
RECT ToDots(const RECT& r, int32_t resolution) {
  return {MicronsToDots(r.left, resolution), MicronsToDots(r.top, resolution), MicronsToDots(r.right, resolution),
          MicronsToDots(r.bottom, resolution)};
}

// The difference of two edges, held within the 32-bit range.
int32_t Span(int32_t from, int32_t to) { return TruncToInt32(static_cast<double>(to) - static_cast<double>(from)); }

}  // namespace

int32_t MicronsToDots(int32_t microns, int32_t resolution) {
  // The unsigned product wraps at 2^32 instead of overflowing a signed type, so the result is
  // never negative.
  const uint32_t product = static_cast<uint32_t>(microns) * static_cast<uint32_t>(resolution);
  // 25400 micrometres make an inch. The steps are done in float, so a change of type or of the
  // order of divisions can move a value near a half by one dot.
  const float dots = static_cast<float>(product) / 1000.0f / 25.4f;
  return TruncToInt32(static_cast<double>(dots) + 0.5);
}

bool IsSwapped(const PSWatermarkPageInfo& page) {
  if (IsRepeatOn(page) && IsTwoOrSixUp(page)) return !page.landscape;
  return page.landscape;
}

bool IsWholeSheet(const PSWatermarkPageInfo& page) {
  return IsNotNone(page) && (IsRepeatOn(page) || !IsBackground(page));
}

bool IsTurned(const PSWatermarkPageInfo& page) {
  // 4Up, 9Up and 16Up are turned by landscape alone. 2Up and 6Up are turned when exactly one of
  // landscape and repeat holds: portrait repeated, or landscape drawn once.
  if (page.landscape && (MultipleUpIs(page, "4Up") || MultipleUpIs(page, "9Up") || MultipleUpIs(page, "16Up")))
    return true;
  return IsTwoOrSixUp(page) && page.landscape != IsRepeatOn(page);
}

SIZE GetPaperSizeMicrons(const PSWatermarkPageInfo& page) {
  // Tenths of a millimetre to micrometres: 2159 becomes 215900.
  const SIZE size{page.paperWidth * 100, page.paperLength * 100};
  return IsSwapped(page) ? SIZE{size.cy, size.cx} : size;
}

SIZE GetPaperSizePixels(const PSWatermarkPageInfo& page) {
  const SIZE size = GetPaperSizeMicrons(page);
  return {MicronsToDots(size.cx, page.resolution), MicronsToDots(size.cy, page.resolution)};
}

RECT GetImageableAreaMicrons(const PSWatermarkPageInfo& page) {
  const RECT area{page.area[0], page.area[1], page.area[2], page.area[3]};
  return IsSwapped(page) ? RECT{area.top, area.left, area.bottom, area.right} : area;
}

RECT GetImageableAreaPixels(const PSWatermarkPageInfo& page) {
  return ToDots(GetImageableAreaMicrons(page), page.resolution);
}

bool IsFitToOutputPaper(const PSWatermarkPageInfo& page) {
  if (page.pagesPerSheet != 1) return false;
  std::string paper, output;
  if (!DevmodeOption(page, "PaperSize", paper)) return false;
  if (!OutputPaperOption(page, output)) return false;
  return paper != output;
}

bool GetBookletOutputPaper(const PSWatermarkPageInfo& page, std::string& paper) {
  if (page.pagesPerSheet != 1) return false;
  std::string output, document;
  if (!CurrentOption(page, "BookletOutputPaperSize", output)) return false;
  if (!DevmodeOption(page, "PaperSize", document)) return false;
  try {
    // The settings can be dereferenced here because CurrentOption has already returned false for a
    // null pointer.
    return Kppf::GetSignaturePaperSize(*page.settings, document, output, paper);
  } catch (const std::exception&) {
    return false;
  }
}

// 0 stands for no zoom: a paper name could not be read or the computation threw.
int32_t GetFitZoomPercent(const PSWatermarkPageInfo& page) {
  std::string document, output;
  if (!DevmodeOption(page, "PaperSize", document) || !OutputPaperOption(page, output)) return 0;
  try {
    return Kppf::ComputeFitZoomPercent(*page.settings, document, output);
  } catch (const std::exception&) {
    return 0;
  }
}

bool GetOutputPaperSizeMicrons(const PSWatermarkPageInfo& page, SIZE& size) {
  if (!IsFitToOutputPaper(page)) {
    size = GetPaperSizeMicrons(page);
    return true;
  }
  std::string name;
  if (!OutputPaperName(page, name)) return false;
  int32_t values[2] = {};
  if (!ReadNumbers(page, "OutputPaperSize", name, "PaperDimension", 2, values)) return false;
  // The attribute gives width, then length. Only the orientation matters here, since a fitted page
  // is alone on its sheet.
  size = page.landscape ? SIZE{values[1], values[0]} : SIZE{values[0], values[1]};
  return true;
}

bool GetOutputImageableAreaMicrons(const PSWatermarkPageInfo& page, RECT& area) {
  if (!IsFitToOutputPaper(page)) {
    area = GetImageableAreaMicrons(page);
    return true;
  }
  std::string name;
  if (!OutputPaperName(page, name)) return false;
  int32_t values[4] = {};
  if (!ReadNumbers(page, "PaperSize", name, "ImageableArea", 4, values)) return false;
  // The attribute lists top, bottom, right, left, measured from the lower left corner, so the
  // smaller y goes into RECT.top: 275200, 4200, 211700, 4200 becomes left 4200, top 4200, right
  // 211700, bottom 275200.
  const RECT read{values[3], values[1], values[2], values[0]};
  area = page.landscape ? RECT{read.top, read.left, read.bottom, read.right} : read;
  return true;
}

bool GetOutputImageableAreaPixels(const PSWatermarkPageInfo& page, RECT& area) {
  RECT microns{};
  if (!GetOutputImageableAreaMicrons(page, microns)) return false;
  area = ToDots(microns, page.resolution);
  return true;
}

std::string BuildImageableOffset(const PSWatermarkPageInfo& page) {
  const bool none = IsNone(page), notNone = IsNotNone(page), repeatOff = IsRepeatOff(page);
  // `!repeatOff` also covers a repeat that is neither on nor off, so mixed sizes get the offset
  // then too.
  if (!(none || (notNone && repeatOff && IsBackground(page)) || (notNone && !repeatOff && IsMixed(page)))) return {};
  const RECT area = GetImageableAreaPixels(page);
  return FormatPostScript("-%d -%d %s", static_cast<int>(area.left), static_cast<int>(area.top), "translate") + kCrLf;
}

std::string BuildInitClip(const PSWatermarkPageInfo& page) {
  // Only a watermark repeated on an N-up sheet leaves the logical page's own clip and matrix for
  // those of the whole sheet.
  if (!IsNotNone(page) || !IsRepeatOn(page)) return {};
  return std::string("initclip") + kCrLf;
}

std::string BuildInitMatrix(const PSWatermarkPageInfo& page) {
  if (!IsNotNone(page) || !IsRepeatOn(page)) return {};
  return std::string("initmatrix") + kCrLf;
}

std::string BuildSheetTopTranslate(const PSWatermarkPageInfo& page) {
  if (!IsWholeSheet(page) || IsTurned(page) || (IsMixed(page) && page.landscape)) return {};
  // The sheet's height in 0.1 mm: across the logical page when it lies
  // turned on the sheet.
  const bool across = IsRepeatOn(page) && IsTwoOrSixUp(page);
  // The width is reached only by landscape pages whose N-up IsTurned does not list, such as 8Up;
  // the other combinations that would need it have returned above as turned.
  const int32_t sheet = across == page.landscape ? page.paperLength : page.paperWidth;
  const double points = static_cast<double>(sheet) / 10 / 25.4 * 72 + 0.5;
  const auto height = static_cast<uint32_t>(static_cast<int64_t>(TruncToInt32(points)));
  return FormatPostScript("0 %u %s ", height, "translate") + kCrLf;
}

std::string BuildSheetRotate(const PSWatermarkPageInfo& page) {
  if (!IsWholeSheet(page) || !IsTurned(page)) return {};
  return FormatPostScript("90 %s ", "rotate") + kCrLf;
}

std::string DeviceScaleLine(const PSWatermarkPageInfo& page) {
  // A resolution of 0 or below (a device-quality code) has no scale.
  if (page.resolution <= 0) return {};
  // The y factor is written negative, so y grows down the page as dots do; two decimals give 0.12
  // for 600 dpi.
  const float scale = 72.0f / static_cast<float>(page.resolution);
  return FormatPostScript("%.2f -%.2f %s", static_cast<double>(scale), static_cast<double>(scale), "scale") + kCrLf;
}

std::string BuildDeviceScale(const PSWatermarkPageInfo& page) {
  if (!IsWholeSheet(page)) return {};
  return DeviceScaleLine(page);
}

std::string ImageableClipLine(const PSWatermarkPageInfo& page) {
  const RECT area = GetImageableAreaPixels(page);
  // rectclip takes a corner and a size, not two corners, hence the spans.
  return FormatPostScript("%d %d %d %d rectclip", static_cast<int>(area.left), static_cast<int>(area.top),
                static_cast<int>(Span(area.left, area.right)), static_cast<int>(Span(area.top, area.bottom))) +
         kCrLf;
}

std::string BuildImageableClip(const PSWatermarkPageInfo& page) {
  if (!IsRepeatOn(page) && !IsNone(page)) return {};
  return ImageableClipLine(page);
}

std::string BuildImageRotation(const PSWatermarkPageInfo& page) {
  if (IsMixed(page) || !IsOtherFeatureOption(page, "ImageRotation", "Off")) return {};
  // A background is turned only when it is repeated on a sheet of several pages.
  if (IsBackground(page) && (page.pagesPerSheet == 1 || !IsRepeatOn(page))) return {};
  if (!page.landscape && IsFeatureOption(page, "ImageRotation", "Landscape")) return {};
  if (page.landscape && IsFeatureOption(page, "ImageRotation", "Portrait")) return {};
  const SIZE size = GetPaperSizePixels(page);
  return FormatPostScript("%d %d %s", static_cast<int>(size.cx), static_cast<int>(size.cy), "translate") + kCrLf +
         "180 rotate" + kCrLf;
}

std::string BuildMirroring(const PSWatermarkPageInfo& page) {
  if (IsMixed(page) || !IsOtherFeatureOption(page, "MirroringImage", "False") || IsBackground(page)) return {};
  const SIZE size = GetPaperSizePixels(page);
  // The origin moves to the far edge before the axis is flipped, so the mirrored page covers the
  // same area.
  if (!page.landscape)
    return FormatPostScript("%d 0 %s", static_cast<int>(size.cx), "translate") + kCrLf + FormatPostScript("-1 1 %s", "scale") + kCrLf;
  return FormatPostScript("0 %d %s", static_cast<int>(size.cy), "translate") + kCrLf + FormatPostScript("1 -1 %s", "scale") + kCrLf;
}

// The order carries meaning, since each operator works in the coordinates left by the ones before.
// initmatrix has to precede the translate it would otherwise discard, and the clip follows the
// scale because its numbers are dots. Rotation and mirroring come last and leave the clip already
// set where it is.
void BuildPageTransform(const PSWatermarkPageInfo& page, std::string& text) {
  text += BuildImageableOffset(page);
  text += BuildInitClip(page);
  text += BuildInitMatrix(page);
  text += BuildSheetTopTranslate(page);
  text += BuildSheetRotate(page);
  text += BuildDeviceScale(page);
  text += BuildImageableClip(page);
  BuildImageRotationAndMirroring(page, text);
}

void BuildImageRotationAndMirroring(const PSWatermarkPageInfo& page, std::string& text) {
  text += BuildImageRotation(page);
  text += BuildMirroring(page);
}

}  // namespace sheetui
