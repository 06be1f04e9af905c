// The value texts of the settings tree of a saved setting: how a node shows
// one value of the saved setting (numbers in the saved unit, colour and font
// components, delayed print times, masked secrets) and how name, value and
// mark are joined. Pure text work over values already read; the nodes read
// the values and strings and hand them in. Every text is bounded: a value
// from a file imported into the working list may be anything.
#pragma once

#include <cstdint>
#include <string>

#include "compat/windows.h"

namespace sheetui {

// The mark of a node text that shows a value the saved setting holds itself.
inline constexpr char16_t kFavoriteMark[] = u"*";
// Between a setting's name and its value.
inline constexpr char16_t kFavoriteNameSeparator[] = u" : ";

// [mark] name " : " value.
std::u16string JoinFavoriteNodeText(const std::u16string& name, const std::u16string& value, bool marked);

// Every character of `value` replaced by "*" (same length): the value of a
// feature whose "*Security:" is "Encrypt".
std::u16string MaskFavoriteSecret(const std::u16string& value);

// The name of a number node: every "%s" removed, then every part from a "["
// up to the next "]" after it (both included); a "[" with no "]" after it
// stays.
std::u16string CleanFavoriteNumberName(const std::u16string& name);

// How a number feature's value is shown.
enum class FavoriteNumberKind {
  kPlain,         // the value in decimal
  kShiftTenths,   // tenths of a millimetre, 1 decimal in mm, 2 in inches
  kOffsetTenths,  // tenths of a millimetre, 0 decimals in mm, 1 in inches
  kCreep,         // hundredths of a millimetre, 2 decimals in mm, 3 in inches
  kScale,         // hundredths, "%d.%02d"
};
FavoriteNumberKind GetFavoriteNumberKind(const std::string& feature);

// The number text of `value` (already through the trim-width transform for
// "TrimWidth") of `feature` under the saved "Units" (`units`, "Millimeter"
// or "Inches"): a measurement rounded half up to its decimals with "-" in
// front of a negative value; a scale (hundredths) as "%d.%02d" of its
// magnitude with "-" in front when negative; "TabMarginShiftValue" always in millimetres
// with 1 decimal. A measurement under any other unit, or one whose length
// in the unit's fine steps (micrometres, hundred-thousandths of an inch)
// does not fit 32 bits, has no number text.
std::u16string FormatFavoriteNumber(const std::string& feature, int32_t value, const std::string& units);

// "%d:%d" of bits 8 to 15 (hours) and 0 to 7 (minutes) of `value`; at most
// seven characters.
std::u16string FormatFavoriteDelayedTime(int32_t value);

// Colour component 1 (red, "R"), 2 (green, "G") or 3 (blue, "B") of the
// COLORREF `value`: "R : 12". `marked` when the value is held by the saved
// setting (`usedDefault` clear) and its byte differs from `defaultValue`'s.
// Any other component gives an empty text, unmarked.
std::u16string FormatFavoriteColorComponent(int32_t component, int32_t value, int32_t defaultValue, bool usedDefault,
                                            bool& marked);

// A LOGFONTW from its hexadecimal text; false unless the text decodes into
// exactly its 92 bytes.
bool DecodeFavoriteLogFont(const std::string& hex, LOGFONTW& font);

// The face name of `font` up to its first NUL, at most LF_FACESIZE units.
std::u16string GetFavoriteFaceName(const LOGFONTW& font);

// The string of a font's style: 20632 regular, 20633 italic, 20634 bold,
// 20635 bold italic; 0 for a weight with no style text (weight 0 counts as
// regular).
UINT GetFavoriteFontStyleString(const LOGFONTW& font);

// One font component: its label string (20629 face, 20630 size, 20631
// style) and what follows " : ". For the style, `styleString` is the string
// to load and append (0: none) and `value` is empty.
struct FavoriteFontComponent {
  UINT labelString = 0;
  std::u16string value;
  UINT styleString = 0;
  bool marked = false;
};
// Component 1 (face, marked when the face names differ), 2 (size: lfHeight
// in decimal, marked when it differs) or 3 (style, marked when lfWeight or
// the bytes lfItalic, lfUnderline, lfStrikeOut, lfCharSet differ) of the
// saved font against the default. A saved or default text that does not
// decode into 92 bytes shows the label without a value, unmarked. False
// (nothing set) for any other component.
bool GetFavoriteFontComponent(int32_t component, const std::string& savedHex, const std::string& defaultHex,
                              FavoriteFontComponent& out);

}  // namespace sheetui
