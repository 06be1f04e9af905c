/*
 * Turns what a tray's model variables hold into the text a user reads. The GetTray functions start
 * with ReadVariable, which also refuses a null data manager, so the helpers after it use the
 * pointer unchecked. A custom size goes through UnitsAreInches, ParseCustomSize and
 * FormatCustomSize; other sizes, types and colours are looked up as options, and size and type
 * names then lose their bracketed part. The caller's text is assigned last, so a failure at any
 * step leaves it as it was.
 */
#include "ui/tabs/tray_texts.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "framework/constraints/settings_predicates.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/ctrl_base.h"
#include "ui/tabs/job_type_inputs.h"

namespace sheetui {

namespace {

// Must stay an array: `sizeof kSizePrefix - 1` is the prefix length 6 without the NUL, and the
// prefix comparisons rely on it.
constexpr char kSizePrefix[] = "*Size:";
// The first two characters of these strings are the opening and closing bracket that
// RemoveBracketedPart looks for.
constexpr UINT kSizeBrackets = 35091;
constexpr UINT kTypeBrackets = 35092;
constexpr UINT kLongEdgeText = 35089;
constexpr UINT kShortEdgeText = 35090;

// Digits and the minus sign are ASCII, so widening char by char is a correct conversion.
std::u16string Decimal(int64_t value) {
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

// A non-empty run of decimal digits that fits 32 bits.
bool ParseNumber(const std::string& text, int32_t& value) {
  // Ten digits are enough for 2147483647 and keep the 64-bit sum from overflowing; leading zeros
  // count towards the limit.
  if (text.empty() || text.size() > 10) return false;
  int64_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  // Ten digits can still be too large: 2147483648 is refused here and `value` stays unchanged.
  if (number > INT32_MAX) return false;
  value = static_cast<int32_t>(number);
  return true;
}

// The variable's text; false when it cannot be read or is empty.
bool ReadVariable(Kppf::IDataMgr* dataMgr, const std::string& variable, std::string& value) {
  return dataMgr && SUCCEEDED(dataMgr->GetCurrentOption(variable, value)) && !value.empty();
}

// A usable display name: found and not "unknown".
bool DisplayName(Kppf::IDataMgr* dataMgr, const std::string& feature, const std::string& option,
                 std::u16string& name) {
  return dataMgr->GetOptionDisplayName(feature, option, name) && name != u"unknown";
}

// The "DisplayNameBase" of a paper size: the record's name without the
// dimensions the plain display name may add.
bool DisplayNameBase(Kppf::IDataMgr* dataMgr, const std::string& option, std::u16string& name) {
  DWORD type = 0;
  DWORD size = 0;
  const void* data = nullptr;
  if (FAILED(dataMgr->GetOptionAttributeA("PaperSize", option.c_str(), "DisplayNameBase", &type, &data, &size)) ||
      !data)
    return false;
  if (type == kADT_UNICODE) {
    // `size` counts bytes, hence the division. The search for the NUL ends with the data, so the
    // name needs no terminator.
    const auto* units = static_cast<const WCHAR*>(data);
    const size_t count = size / sizeof(WCHAR);
    name.assign(units, std::find(units, units + count, WCHAR{0}));
  } else if (type == kADT_ASCII) {
    const auto* bytes = static_cast<const char*>(data);
    name = Kppf::Utf8ToWide(std::string(bytes, std::find(bytes, bytes + size, '\0')));
  } else {
    return false;
  }
  return name != u"unknown";
}

// The text of a custom option or the display name of the option of
// `feature`, false when there is none or it is "unknown".
bool OptionText(Kppf::IDataMgr* dataMgr, const std::string& feature, const std::string& value,
                std::u16string& text) {
  std::u16string name;
  // A custom option without a user's name falls through to the display name.
  if (value.compare(0, 6, "Custom") == 0 && GetCustomOptionName(dataMgr, value, name)) {
    text = name;
    return true;
  }
  if (!DisplayName(dataMgr, feature, value, name)) return false;
  text = name;
  return true;
}

}  // namespace

std::u16string FormatCustomSize(int64_t width, int64_t length, bool inches) {
  if (width < 0) width = -width;
  if (length < 0) length = -length;
  // Integer division drops the remainder: 210999 still reads as 210mm.
  if (!inches) return Decimal(width / 1000) + u"x" + Decimal(length / 1000) + u"mm";
  auto inch = [](int64_t v) {
    // One inch is 25400 units. For 210000, 2100000 / 254000 gives 8 whole inches; 2100000 / 254
    // gives 8267 thousandths, less 8000 leaves 267, and / 100 gives 2, so "8.2". Both divisions
    // truncate the same product, which keeps the tenth within 0 to 9.
    const int64_t whole = v * 10 / 254000;
    const int64_t tenth = (v * 10 / 254 - whole * 1000) / 100;
    return Decimal(whole) + u"." + Decimal(tenth);
  };
  return inch(width) + u"x" + inch(length) + u"\"";
}

bool ParseCustomSize(const std::string& value, int32_t& width, int32_t& length) {
  if (value.compare(0, sizeof kSizePrefix - 1, kSizePrefix) != 0) return false;
  const size_t colon = value.find(':');
  const size_t comma = value.find(',');
  if (colon == std::string::npos || comma == std::string::npos || comma < colon) return false;
  int32_t w = 0;
  int32_t l = 0;
  if (!ParseNumber(value.substr(colon + 1, comma - colon - 1), w) || !ParseNumber(value.substr(comma + 1), l))
    return false;
  // Both numbers are assigned only after both have parsed, so a refused value changes neither
  // output.
  width = w;
  length = l;
  return true;
}

bool UnitsAreInches(Kppf::IDataMgr* dataMgr, bool& readable) {
  std::vector<std::string> values;
  readable = dataMgr && SUCCEEDED(dataMgr->GetFeatureAttribute("Units", "DefaultOption", values)) && !values.empty();
  // Only the first default counts: "Inches" followed by "Millimeter" means inches.
  return readable && values[0] == "Inches";
}

void RemoveBracketedPart(std::u16string& text, UINT stringId, Kppf::IDataMgr* dataMgr) {
  std::u16string brackets;
  if (!dataMgr || !dataMgr->LoadString(stringId, brackets) || brackets.size() < 2) return;
  // In "A4 (210)" the brackets are at 3 and 7; the blank moves `from` to 2, and erasing 6 units
  // leaves "A4".
  const size_t open = text.rfind(brackets[0]);
  const size_t close = text.rfind(brackets[1]);
  if (open == std::u16string::npos || close == std::u16string::npos || open > close) return;
  size_t from = open;
  if (from > 0 && text[from - 1] == u' ') --from;
  text.erase(from, close + 1 - from);
}

bool GetTrayPaperSizeText(const std::string& variable, std::u16string& text, Kppf::IDataMgr* dataMgr) {
  std::string value;
  if (!ReadVariable(dataMgr, variable, value)) return false;
  int32_t width = 0;
  int32_t length = 0;
  if (value.compare(0, sizeof kSizePrefix - 1, kSizePrefix) == 0) {
    bool readable = false;
    const bool inches = UnitsAreInches(dataMgr, readable);
    // Unreadable units give no text, since the numbers alone would not tell which unit to show.
    if (!readable || !ParseCustomSize(value, width, length)) return false;
    text = FormatCustomSize(width, length, inches);
    return true;
  }
  std::u16string name;
  if (!DisplayNameBase(dataMgr, value, name)) return false;
  RemoveBracketedPart(name, kSizeBrackets, dataMgr);
  text = name;
  return true;
}

bool GetTrayPaperTypeText(const std::string& variable, std::u16string& text, Kppf::IDataMgr* dataMgr) {
  std::string value;
  if (!ReadVariable(dataMgr, variable, value)) return false;
  std::u16string name;
  // The user's own name is shown as it stands, so brackets in it are kept, unlike those of a
  // display name.
  if (value.compare(0, 6, "Custom") == 0 && GetCustomOptionName(dataMgr, value, name)) {
    text = name;
    return true;
  }
  if (!DisplayName(dataMgr, "PaperType", value, name)) return false;
  RemoveBracketedPart(name, kTypeBrackets, dataMgr);
  text = name;
  return true;
}

bool GetTrayPaperColorText(const std::string& variable, std::u16string& text, Kppf::IDataMgr* dataMgr) {
  std::string value;
  if (!ReadVariable(dataMgr, variable, value)) return false;
  return OptionText(dataMgr, "PaperColor", value, text);
}

bool GetTrayFeedDirectionText(const std::string& variable, std::u16string& text, Kppf::IDataMgr* dataMgr) {
  std::string value;
  if (!ReadVariable(dataMgr, variable, value) || (value != "LEF" && value != "SEF")) return false;
  const bool swapped = IsCurrentOption(dataMgr, "pfsst_FeedDirection", "FB");
  // "FB" flips the edge: "LEF" gives true != true, the short edge, and "SEF" gives false != true,
  // the long edge.
  const bool longEdge = (value == "LEF") != swapped;
  std::u16string loaded;
  if (!dataMgr->LoadString(longEdge ? kLongEdgeText : kShortEdgeText, loaded)) return false;
  text = loaded;
  return true;
}

}  // namespace sheetui
