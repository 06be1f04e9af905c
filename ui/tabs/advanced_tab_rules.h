// The rules of the two tree tabs (the Advanced tab of the document
// properties and the Advanced-configuration tab of the printer properties)
// that need no sheet: which features the Advanced tab never shows, where its
// three buttons go, which push-button items are labelled with the setup
// text, which device-font entry a font item selects, the unit texts of the
// number items and the page title of the printer properties.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>

#include "compat/windows.h"

namespace sheetui {

// The sizes the common property-sheet UI expects of its records (their
// 64-bit layout); the records' cbSize fields carry them.
inline constexpr WORD kOptItemSize = 88;
inline constexpr WORD kOptTypeSize = 48;
inline constexpr WORD kOptParamSize = 48;

// The feature state that hides an item.
inline constexpr int32_t kHiddenFeatureState = 9;

// The Advanced tab never shows "RESDLL" and "PageRegion", nor
// "UseDocumentMonitor" when the document-monitor library could not be
// started (`documentMonitor` false).
bool IsHiddenOnAdvancedTab(std::string_view feature, bool documentMonitor);

// The page's width or height in dialog units: `pixels` of the client area
// over the pixels of 1000 dialog units, rounded to the nearest unit (0 when
// the units have no size).
int PixelsToDialogUnits(int pixels, int pixelsPerThousandUnits);

// One of the buttons below the Advanced tab's tree: its layout name, its
// top-left corner in dialog units and its control id.
struct AdvancedTabButton {
  const char* name;
  int x;
  int y;
  UINT id;
};

// The button row's geometry in dialog units: the rectangle (7, 7, 68, 14)
// gives the standard width (its right side, 68) and the height (its
// bottom, 14); the row starts 21 above the page's bottom, 7 below the tree.
inline constexpr int kButtonMargin = 7;
inline constexpr int kButtonRight = 68;
inline constexpr int kButtonHeight = 14;
inline constexpr int kButtonRowOffset = 21;

// The three buttons of a page `width` x `height` dialog units whose
// largest child control id is `largestId`: Versions (7, height - 21) id + 1,
// Defaults (width - 147, height - 21) id + 2, Help (width - 75, height - 21)
// id + 3.
std::array<AdvancedTabButton, 3> PlaceAdvancedTabButtons(int width, int height, UINT largestId);

// The Versions button is as wide as its text needs, never narrower than the
// standard width (both in pixels).
int VersionsButtonWidth(int standardWidth, int textWidth);

// The push-button items of the Advanced tab that are labelled with the
// display name of "ActSetup" (the others show their own text).
bool IsSetupLabelledItem(std::string_view feature);
// The same on the Advanced-configuration tab.
bool IsSetupLabelledConfigurationItem(std::string_view feature);

// The selection of a font item: the index of the first device-font entry
// equal to `substitute`; 0 (the entry "do not substitute") for an empty
// substitute or one that is no entry.
int SubstituteIndex(const std::list<std::u16string>& deviceFonts, const std::u16string& substitute);

// The string id of the unit text shown after a number item's value, 0 for
// a feature without one.
UINT UnitTextStringId(std::string_view feature);
// The features that have a unit text, in the order they are loaded.
const std::array<const char*, 5>& UnitTextFeatures();

// The longest page title, in characters.
inline constexpr size_t kMaxPageTitle = 256;

// The page title from the resource text `format`: with exactly one string
// placeholder ("%s"; "%%" is a percent sign) it is replaced by `printer`;
// any other format is used as it stands, never formatted. Cut at
// kMaxPageTitle characters (never inside a surrogate pair).
std::u16string FormatPageTitle(const std::u16string& format, const std::u16string& printer);

}  // namespace sheetui
