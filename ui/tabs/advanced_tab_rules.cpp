/*
 * Answers the tree tabs' questions from names, sizes and texts alone, without touching a window or
 * keeping state. For the button row, the page's pixels are turned into dialog units here, and the
 * places worked out from them are mapped back to pixels by the caller.
 */
#include "ui/tabs/advanced_tab_rules.h"

#include <algorithm>

namespace sheetui {

namespace {

// A name added here also needs a branch in UnitTextStringId, which otherwise answers 0 for it.
constexpr std::array<const char*, 5> kUnitTextFeatures = {"UsedPSMemory", "JobTimeOut", "WaitTimeOut",
                                                         "MinFontSizeAsOutline", "MaxFontSizeAsBitmap"};
constexpr UINT kMemoryUnit = 35230;
constexpr UINT kSecondsUnit = 35231;
constexpr UINT kPointsUnit = 35232;

constexpr std::array<std::string_view, 7> kSetupLabelled = {
    "OpenMargins",      "OpenMarginShift",          "OpenSealmarkSettings", "OpenTabStockSetup",
    "OpenTabStockSetupMargin", "OpenSpecifyFont", "OpenOutputOption"};

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

}  // namespace

bool IsHiddenOnAdvancedTab(std::string_view feature, bool documentMonitor) {
  if (feature == "RESDLL" || feature == "PageRegion") return true;
  return feature == "UseDocumentMonitor" && !documentMonitor;
}

int PixelsToDialogUnits(int pixels, int pixelsPerThousandUnits) {
  if (pixelsPerThousandUnits <= 0) return 0;
  // The double keeps the product from overflowing an int, and 0.5 rounds before the cast cuts: 601
  // pixels at 2000 per thousand units are 300.5, giving 301.
  return static_cast<int>(static_cast<double>(pixels) * 1000.0 / pixelsPerThousandUnits + 0.5);
}

std::array<AdvancedTabButton, 3> PlaceAdvancedTabButtons(int width, int height, UINT largestId) {
  const int y = height - kButtonRowOffset;
  // On a page of 300 x 200 units the row is at y 179, with Defaults at 153 and Help at 225. At 68
  // wide, Help ends at 293, leaving the margin of 7, and 4 units separate the two.
  return {{{"BTN_T007_Versions", kButtonMargin, y, largestId + 1},
           {"BTN_T007_Defaults", width - 147, y, largestId + 2},
           {"BTN_T007_Help", width - 75, y, largestId + 3}}};
}

int VersionsButtonWidth(int standardWidth, int textWidth) { return std::max(standardWidth, textWidth); }

bool IsSetupLabelledItem(std::string_view feature) {
  return std::find(kSetupLabelled.begin(), kSetupLabelled.end(), feature) != kSetupLabelled.end();
}

bool IsSetupLabelledConfigurationItem(std::string_view feature) { return feature == "OpenCustomPaperSize"; }

int SubstituteIndex(const std::list<std::u16string>& deviceFonts, const std::u16string& substitute) {
  if (substitute.empty()) return 0;
  int index = 0;
  for (const std::u16string& font : deviceFonts) {
    // With duplicate entries the first one wins.
    if (font == substitute) return index;
    ++index;
  }
  return 0;
}

UINT UnitTextStringId(std::string_view feature) {
  if (feature == "UsedPSMemory") return kMemoryUnit;
  if (feature == "JobTimeOut" || feature == "WaitTimeOut") return kSecondsUnit;
  if (feature == "MinFontSizeAsOutline" || feature == "MaxFontSizeAsBitmap") return kPointsUnit;
  return 0;
}

const std::array<const char*, 5>& UnitTextFeatures() { return kUnitTextFeatures; }

std::u16string FormatPageTitle(const std::u16string& format, const std::u16string& printer) {
  // Only "%s" and "%%" may follow a percent sign, and "%s" exactly once.
  int placeholders = 0;
  bool plain = true;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != u'%') continue;
    if (i + 1 < format.size() && format[i + 1] == u'%') {
      // Skipping the second sign makes "%%s" a percent sign and a plain s, not a placeholder.
      ++i;
    } else if (i + 1 < format.size() && format[i + 1] == u's') {
      ++placeholders;
      ++i;
    } else {
      // A percent sign at the very end lands here too.
      plain = false;
    }
  }
  std::u16string title;
  if (plain && placeholders == 1) {
    for (size_t i = 0; i < format.size(); ++i) {
      if (format[i] == u'%' && i + 1 < format.size()) {
        // The check above left just "%s" and "%%" possible. The printer's name is appended unread,
        // so percent signs in it stay as they are.
        title += format[i + 1] == u's' ? printer : std::u16string(1, u'%');
        ++i;
      } else {
        title += format[i];
      }
    }
  } else {
    title = format;
  }
  if (title.size() > kMaxPageTitle) {
    size_t cut = kMaxPageTitle;
    // If character 255 opens a surrogate pair, its other half is beyond the cut, so the title ends
    // at 255 characters.
    if (IsHighSurrogate(title[cut - 1])) --cut;
    title.resize(cut);
  }
  return title;
}

}  // namespace sheetui
