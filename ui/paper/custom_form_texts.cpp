/*
 * Turns sizes in tenths of a millimetre into the texts and the preview corner of the custom
 * paper-size dialog. A size passes through two steps, first to the integer its unit shows and
 * then, with that unit's divisor, to localized text; the range text runs its four limits through
 * the same steps. The limits come from one of two sources, chosen by the current page language and
 * the description's version. Nothing is kept between calls, and a missing template string yields
 * an empty text rather than an error.
 */
#include "ui/paper/custom_form_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "framework/platform/url_encode.h"
#include "ui/paper/paper_texts.h"

namespace sheetui {
namespace {

constexpr char kUnits[] = "Units";
constexpr char kDecimalComma[] = "DecimalComma";
constexpr char kWidth[] = "CustomFormWidth";
constexpr char kLength[] = "CustomFormLength";

std::u16string Decimal(long long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld", value);
  return Kppf::Utf8ToWide(text);
}

// A string that cannot be loaded and one that is empty look the same to callers, which treat both
// as missing.
std::u16string StringOf(Kppf::IDataMgr* dataMgr, UINT id) {
  std::u16string dlls, text;
  dataMgr->GetResourceDllName("String", dlls);
  if (!dataMgr->LoadStringFromDlls(dlls, id, text)) return {};
  return text;
}

// The first value of `attribute` of `feature` as a 32-bit decimal number.
bool FirstNumber(Kppf::IDataMgr* dataMgr, const char* feature, const char* attribute, int32_t& value) {
  std::vector<std::string> values;
  if (dataMgr->GetFeatureAttribute(feature, attribute, values) != S_OK || values.empty() || values[0].empty())
    return false;
  // The empty value is ruled out above because strtoll would read it as 0 with `end` at the
  // terminator. Trailing text such as "100mm" is refused here, and digits too long for 64 bits
  // saturate to a value that the range test rejects.
  char* end = nullptr;
  const long long number = std::strtoll(values[0].c_str(), &end, 10);
  if (*end != '\0' || number < INT32_MIN || number > INT32_MAX) return false;
  value = static_cast<int32_t>(number);
  return true;
}

// Hundredths rounded towards the larger value: 9015 gives 91, 9000 gives 90. A negative remainder
// adds nothing, since the division has already rounded upwards.
int32_t RoundedUp(int32_t value) { return value / 100 + (value % 100 >= 1 ? 1 : 0); }

}  // namespace

CustomFormUnit CustomFormUnitOf(const std::string& units) {
  if (units == "Inches") return CustomFormUnit::kInch;
  if (units == "Point") return CustomFormUnit::kPoint;
  return CustomFormUnit::kMillimetre;
}

CustomFormUnit CurrentCustomFormUnit(Kppf::IDataMgr* dataMgr) {
  std::string units;
  if (dataMgr->GetCurrentOption(kUnits, units) != S_OK) return CustomFormUnit::kMillimetre;
  return CustomFormUnitOf(units);
}

int32_t CustomFormDisplayValue(int32_t tenthMm, CustomFormUnit unit) {
  switch (unit) {
    case CustomFormUnit::kInch: return TenthMmToHundredthInch(tenthMm);
    case CustomFormUnit::kPoint: return Kppf::ConvertTenthMmToPoints(tenthMm);
    case CustomFormUnit::kMillimetre: break;
  }
  return tenthMm;
}

// The 0 for points is a marker, not a number to divide by; CustomFormNumberText tests for it
// before it divides.
int32_t CustomFormDivisor(CustomFormUnit unit) {
  switch (unit) {
    case CustomFormUnit::kInch: return 100;
    case CustomFormUnit::kPoint: return 0;
    case CustomFormUnit::kMillimetre: break;
  }
  return 10;
}

std::u16string CustomFormNumberText(Kppf::IDataMgr* dataMgr, int32_t value, int32_t divisor) {
  if (divisor == 0) return Decimal(value);
  // Widened before the negation, because the smallest 32-bit value has no positive counterpart in
  // 32 bits.
  const long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
  std::u16string pattern = StringOf(dataMgr, kCustomFormNumberTemplateId);
  if (pattern.empty()) return {};
  std::u16string separator;
  if (dataMgr->GetCurrentOptionW(kDecimalComma, separator) != S_OK) separator.clear();
  if (const size_t dot = pattern.find(u'.'); dot != std::u16string::npos) pattern.replace(dot, 1, separator);
  char rest[32];
  // With divisor 100 the rest needs its leading zero: 2105 is 21 and "05", while a bare "5" would
  // read as 21.50. With divisor 10 the rest is a single digit anyway.
  std::snprintf(rest, sizeof rest, divisor == 100 ? "%02lld" : "%lld", magnitude % divisor);
  const std::u16string inserts[] = {Decimal(magnitude / divisor), Kppf::Utf8ToWide(rest)};
  std::u16string text = FormatMessageTexts(pattern, inserts);
  // The sign is added to the finished text because the whole part can lose it: -5 with divisor 10
  // has a whole part of 0. An empty text stays empty and does not become a lone "-".
  if (text.empty() || value >= 0) return text;
  return u"-" + text;
}

// For example, 2100 in inches is 827 hundredths, so divisor 100 gives the inserts "8" and "27"; in
// millimetres it is 2100 with divisor 10, giving "210" and "0".
std::u16string CustomFormValueText(Kppf::IDataMgr* dataMgr, int32_t tenthMm, CustomFormUnit unit) {
  return CustomFormNumberText(dataMgr, CustomFormDisplayValue(tenthMm, unit), CustomFormDivisor(unit));
}

bool CustomFormRangeFromDescription(Kppf::IDataMgr* dataMgr, CustomFormRange& range) {
  // Read into a local first, so `range` is unchanged when one of the four values fails.
  CustomFormRange read;
  if (!FirstNumber(dataMgr, kWidth, "*MinValue:", read.widthMin) ||
      !FirstNumber(dataMgr, kWidth, "*MaxValue:", read.widthMax) ||
      !FirstNumber(dataMgr, kLength, "*MinValue:", read.lengthMin) ||
      !FirstNumber(dataMgr, kLength, "*MaxValue:", read.lengthMax)) {
    return false;
  }
  range = read;
  return true;
}

bool CustomFormRangeFromPPD(Kppf::IDataMgr* dataMgr, CustomFormRange& range) {
  DWORD type = 0, size = 0;
  const void* data = nullptr;
  if (dataMgr->GetOptionAttributeA("PageSize", "CustomPageSize", "ParamCustomPageSize", &type, &data, &size) !=
          S_OK ||
      data == nullptr || size < 6 * sizeof(int32_t)) {
    return false;
  }
  // Copied rather than cast, because the attribute arrives as untyped bytes with no promised
  // alignment. The size test above ensures that all 24 bytes are there.
  int32_t values[6];
  std::memcpy(values, data, sizeof values);
  // Rounding the limits inwards keeps the stated range within the real one: 9015 becomes 91 as a
  // minimum but 90 as a maximum.
  range.widthMin = RoundedUp(values[1]);
  range.widthMax = values[2] / 100;
  range.lengthMin = RoundedUp(values[4]);
  range.lengthMax = values[5] / 100;
  return true;
}

bool UsesPPDCustomRange(Kppf::IDataMgr* dataMgr) {
  std::string pdl;
  if (dataMgr->GetCurrentOption("PDLKind", pdl) != S_OK || pdl != "PS") return false;
  std::string version;
  if (dataMgr->GetGlobalAttribute("*DXDSpecVersion:", version) != S_OK) return true;
  // The margin absorbs floating-point error around 1.2: "1.2" gives 0 and is not older, "1.1"
  // gives about 0.1 and is. Text that does not start with a number parses as 0 and so counts as
  // older.
  return 1.2 - std::strtod(version.c_str(), nullptr) >= 0.0005;
}

bool ReadCustomFormRange(Kppf::IDataMgr* dataMgr, CustomFormRange& range) {
  // There is no fallback: when the chosen source fails, the other is not tried.
  return UsesPPDCustomRange(dataMgr) ? CustomFormRangeFromPPD(dataMgr, range)
                                     : CustomFormRangeFromDescription(dataMgr, range);
}

std::u16string BuildCustomFormRangeText(Kppf::IDataMgr* dataMgr, const CustomFormRange& range,
                                        CustomFormUnit unit) {
  const std::u16string pattern = StringOf(dataMgr, kCustomFormRangeTemplateId);
  if (pattern.empty()) return {};
  // Millimetres are the default, matching how CustomFormUnitOf treats an unknown unit.
  UINT nameId = kUnitNameMillimetreId;
  if (unit == CustomFormUnit::kInch) nameId = kUnitNameInchId;
  if (unit == CustomFormUnit::kPoint) nameId = kUnitNamePointId;
  const std::u16string unitName = StringOf(dataMgr, nameId);
  const std::u16string inserts[] = {CustomFormValueText(dataMgr, range.widthMin, unit),
                                    CustomFormValueText(dataMgr, range.widthMax, unit),
                                    unitName,
                                    CustomFormValueText(dataMgr, range.lengthMin, unit),
                                    CustomFormValueText(dataMgr, range.lengthMax, unit),
                                    unitName};
  return FormatMessageTexts(pattern, inserts);
}

std::u16string CustomFormSizeColumnText(const std::u16string& sizeText) {
  const size_t open = sizeText.rfind(u'(');
  if (open == std::u16string::npos) return sizeText;
  std::u16string part = sizeText.substr(open + 1);
  // The last character is dropped whatever it is, normally the ")". The test covers a text that
  // ends in "(", where there is nothing to drop.
  if (!part.empty()) part.pop_back();
  return part;
}

bool CustomFormPreviewOutline(double largestWidth, double largestLength, int32_t width, int32_t length,
                              int32_t clientWidth, int32_t clientHeight, int32_t& right, int32_t& bottom) {
  if (!std::isfinite(largestWidth) || !std::isfinite(largestLength) || largestWidth <= 0 || largestLength <= 0)
    return false;
  // Both sides grow together, so the frame keeps its proportions. With a largest form of 2970 x
  // 4200 and a form of 3000 x 4000, one step gives about 3267 x 4620. The longer side, 4620, then
  // spans the client's longer side: at 200 x 100 the right edge is 3000 / 4620 * 200, cut to 129,
  // and the bottom would be 173 but is held at 100.
  double a = largestWidth;
  double b = largestLength;
  // Each step multiplies by 1.1; a start so small that the product rounds
  // back to it would never grow, and draws nothing.
  while (a <= width || b <= length) {
    const double nextA = a * 1.1;
    const double nextB = b * 1.1;
    if (nextA == a || nextB == b) return false;
    a = nextA;
    b = nextB;
  }
  const double s = a < b ? b : a;
  const double m = std::max(clientWidth, clientHeight);
  auto corner = [&](int32_t size, int32_t limit) {
    const double at = static_cast<double>(size) / s * m;
    if (!(at > 0)) return 0;
    // The limit is applied while the value is still a double, since converting one too large for
    // int32_t is undefined. A negative client size counts as 0.
    return static_cast<int32_t>(std::min(at, static_cast<double>(std::max(limit, 0))));
  };
  right = corner(width, clientWidth);
  bottom = corner(length, clientHeight);
  return true;
}

}  // namespace sheetui
