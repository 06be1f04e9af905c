#include "ui/favorites/favorite_node_texts.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <limits>

#include "framework/platform/text_conv.h"
#include "ui/dialogs/edit_box_decimal.h"

namespace sheetui {

namespace {

constexpr UINT kFaceLabel = 20629;
constexpr UINT kSizeLabel = 20630;
constexpr UINT kStyleLabel = 20631;
constexpr UINT kRegular = 20632;
constexpr UINT kItalic = 20633;
constexpr UINT kBold = 20634;
constexpr UINT kBoldItalic = 20635;

std::u16string Ascii(const char* text) {
  std::u16string out;
  for (const char* p = text; *p; ++p) out += static_cast<char16_t>(static_cast<unsigned char>(*p));
  return out;
}

std::u16string Decimal(long long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld", value);
  return Ascii(text);
}

bool IsOneOf(const std::string& feature, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (feature == name) return true;
  return false;
}

bool IsMarginsEntryEdge(const std::string& feature) {
  static constexpr const char* kEdges[] = {"_Left", "_Right", "_Top", "_Bottom"};
  if (feature.size() < 14 || feature.compare(0, 12, "MarginsEntry") != 0) return false;
  if (feature[12] < '1' || feature[12] > '6') return false;
  const std::string edge = feature.substr(13);
  for (const char* e : kEdges)
    if (edge == e) return true;
  return false;
}

}  // namespace

std::u16string JoinFavoriteNodeText(const std::u16string& name, const std::u16string& value, bool marked) {
  std::u16string text(marked ? kFavoriteMark : u"");
  text.append(name).append(kFavoriteNameSeparator).append(value);
  return text;
}

std::u16string MaskFavoriteSecret(const std::u16string& value) { return std::u16string(value.size(), u'*'); }

std::u16string CleanFavoriteNumberName(const std::u16string& name) {
  std::u16string text;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == u'%' && i + 1 < name.size() && name[i + 1] == u's') {
      ++i;
      continue;
    }
    text += name[i];
  }
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == u'[') {
      const size_t close = text.find(u']', i + 1);
      if (close != std::u16string::npos) {
        i = close + 1;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

FavoriteNumberKind GetFavoriteNumberKind(const std::string& feature) {
  if (IsOneOf(feature, {"LeftRightShift", "UpDownShift", "Margins_Left", "Margins_Right", "Margins_Top",
                        "Margins_Bottom", "TrimWidth", "TabMarginShiftValue"}) ||
      IsMarginsEntryEdge(feature))
    return FavoriteNumberKind::kShiftTenths;
  if (IsOneOf(feature, {"MarginShiftSide1", "MarginShiftSide2", "wmHorizontal", "wmVertical", "CenterMarginWidth",
                        "CreepMarginSize"}))
    return FavoriteNumberKind::kOffsetTenths;
  if (IsOneOf(feature, {"NormalPaperCreepSize", "ThickPaperCreepSize", "CreepSize"})) return FavoriteNumberKind::kCreep;
  if (IsOneOf(feature, {"ScaleHorizontal", "ScaleVertical"})) return FavoriteNumberKind::kScale;
  return FavoriteNumberKind::kPlain;
}

std::u16string FormatFavoriteNumber(const std::string& feature, int32_t value, const std::string& units) {
  const FavoriteNumberKind kind = GetFavoriteNumberKind(feature);
  if (kind == FavoriteNumberKind::kPlain) return Decimal(value);
  if (kind == FavoriteNumberKind::kScale) {
    // Whole part, "." and two digits of the hundredths; a negative value
    // keeps its sign in front only ("-2.50", not "-2.-50").
    const int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld%c%02lld", value < 0 ? "-" : "", static_cast<long long>(magnitude / 100),
                  '.', static_cast<long long>(magnitude % 100));
    return Ascii(text);
  }
  uint16_t millimeterDecimals = 1;
  uint16_t inchDecimals = 2;
  int64_t perStep = 100;  // micrometres per step of the value
  if (kind == FavoriteNumberKind::kOffsetTenths) {
    millimeterDecimals = 0;
    inchDecimals = 1;
  } else if (kind == FavoriteNumberKind::kCreep) {
    millimeterDecimals = 2;
    inchDecimals = 3;
    perStep = 10;
  }
  std::string unit = units;
  if (feature == "TabMarginShiftValue") {
    unit = "Millimeter";
    millimeterDecimals = 1;
  }
  int32_t unitKind = 0;
  uint16_t decimals = 0;
  if (unit == "Millimeter") {
    unitKind = kMeasureMillimeters;
    decimals = millimeterDecimals;
  } else if (unit == "Inches") {
    unitKind = kMeasureInches;
    decimals = inchDecimals;
  } else {
    return {};
  }
  const int64_t magnitude = (value < 0 ? -static_cast<int64_t>(value) : static_cast<int64_t>(value)) * perStep;
  const int64_t inches = magnitude * 1000000 / 254000;
  // The unit record holds 32-bit lengths; a value beyond them is not shown
  // rather than shown wrapped.
  constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
  if ((unitKind == kMeasureMillimeters ? magnitude : inches) > kLimit) return {};
  const MeasureRecord record{'.', static_cast<int32_t>(std::min(magnitude, kLimit)),
                             static_cast<int32_t>(std::min(inches, kLimit)), 1};
  WCHAR text[64];
  ConvertUnitValue(record, text, decimals, unitKind);
  std::u16string out = value < 0 ? u"-" : u"";
  out += reinterpret_cast<const char16_t*>(text);
  return out;
}

std::u16string FormatFavoriteDelayedTime(int32_t value) {
  const uint32_t bits = static_cast<uint32_t>(value);
  char text[16];
  std::snprintf(text, sizeof text, "%u:%u", (bits >> 8) & 0xFFu, bits & 0xFFu);
  return Ascii(text);
}

std::u16string FormatFavoriteColorComponent(int32_t component, int32_t value, int32_t defaultValue, bool usedDefault,
                                            bool& marked) {
  marked = false;
  static constexpr char16_t kLetters[] = u"RGB";
  if (component < 1 || component > 3) return {};
  const int shift = 8 * (component - 1);
  const uint32_t byte = (static_cast<uint32_t>(value) >> shift) & 0xFFu;
  const uint32_t defaultByte = (static_cast<uint32_t>(defaultValue) >> shift) & 0xFFu;
  marked = !usedDefault && byte != defaultByte;
  std::u16string text(1, kLetters[component - 1]);
  text += kFavoriteNameSeparator;
  text += Decimal(byte);
  return text;
}

bool DecodeFavoriteLogFont(const std::string& hex, LOGFONTW& font) {
  BYTE bytes[sizeof(LOGFONTW)] = {};
  DWORD capacity = sizeof bytes;
  // Exactly the structure's bytes: a shorter text would leave a part of
  // the font unread, a longer one does not fit.
  if (hex.size() != 2 * sizeof(LOGFONTW)) return false;
  if (Kppf::HexToBytes(hex, bytes, capacity) != S_OK) return false;
  std::memcpy(&font, bytes, sizeof font);
  return true;
}

std::u16string GetFavoriteFaceName(const LOGFONTW& font) {
  std::u16string name;
  for (size_t i = 0; i < LF_FACESIZE && font.lfFaceName[i] != 0; ++i) name += static_cast<char16_t>(font.lfFaceName[i]);
  return name;
}

UINT GetFavoriteFontStyleString(const LOGFONTW& font) {
  const bool italic = (font.lfItalic & 1) != 0;
  switch (font.lfWeight) {
    case 0:
    case 400:
      return italic ? kItalic : kRegular;
    case 700:
      return italic ? kBoldItalic : kBold;
    default:
      return 0;
  }
}

bool GetFavoriteFontComponent(int32_t component, const std::string& savedHex, const std::string& defaultHex,
                              FavoriteFontComponent& out) {
  static constexpr UINT kLabels[] = {kFaceLabel, kSizeLabel, kStyleLabel};
  if (component < 1 || component > 3) return false;
  out = FavoriteFontComponent{};
  out.labelString = kLabels[component - 1];
  LOGFONTW saved{};
  LOGFONTW fallback{};
  if (!DecodeFavoriteLogFont(savedHex, saved) || !DecodeFavoriteLogFont(defaultHex, fallback)) return true;
  switch (component) {
    case 1:
      out.value = GetFavoriteFaceName(saved);
      out.marked = out.value != GetFavoriteFaceName(fallback);
      break;
    case 2:
      out.value = Decimal(saved.lfHeight);
      out.marked = saved.lfHeight != fallback.lfHeight;
      break;
    default:
      out.styleString = GetFavoriteFontStyleString(saved);
      out.marked = saved.lfWeight != fallback.lfWeight || saved.lfItalic != fallback.lfItalic ||
                   saved.lfUnderline != fallback.lfUnderline || saved.lfStrikeOut != fallback.lfStrikeOut ||
                   saved.lfCharSet != fallback.lfCharSet;
      break;
  }
  return true;
}

}  // namespace sheetui
