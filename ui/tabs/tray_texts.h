// The texts of the paper the device reports in a tray, from the per-tray
// model variables the device auto-configuration fills (such as
// "PaperSize_Tray2"): its size, feed direction, type and colour, and the
// removal of a bracketed part from a display name. The tray menu items, the
// tray list and the paper summary show them.
#pragma once

#include <cstdint>
#include <string>

#include "compat/windows.h"

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

// A custom size in thousandths of a millimetre as the user reads it: whole
// millimetres "210x297mm", or with `inches` inches with one truncated
// decimal and the inch sign ("8.2x11.6\""). Negative sizes count by their
// magnitude.
std::u16string FormatCustomSize(int64_t width, int64_t length, bool inches);

// Reads a custom size value "*Size:W,L" (decimal, thousandths of a
// millimetre): false for any other text, a missing ":" or ",", a "," before
// the ":", or a number that is not decimal or does not fit 32 bits.
bool ParseCustomSize(const std::string& value, int32_t& width, int32_t& length);

// True when the first "DefaultOption" of "Units" is "Inches"; `readable`
// tells whether it could be read at all.
bool UnitsAreInches(Kppf::IDataMgr* dataMgr, bool& readable);

// Removes from `text` the part between the last occurrence of the first
// character of string `stringId` and the last occurrence of its second
// character (both included) and one blank right before it, when both occur
// in that order. Nothing changes when the string cannot be loaded or holds
// fewer than two characters.
void RemoveBracketedPart(std::u16string& text, UINT stringId, Kppf::IDataMgr* dataMgr);

// The size text of the tray variable `variable` ("PaperSize_TrayN"): a
// custom "*Size:" value in inches or millimetres by "Units" (false when the
// value is malformed or "Units" cannot be read), else the "DisplayNameBase"
// of that "PaperSize" option with its bracketed part removed (string 35091).
// False when there is no text; `text` is then untouched.
bool GetTrayPaperSizeText(const std::string& variable, std::u16string& text, Kppf::IDataMgr* dataMgr);
// The paper-type text of the variable or feature `variable`: the user's name
// of a custom type, else the display name of that "PaperType" option with
// its bracketed part removed (string 35092). False when the variable cannot
// be read or is empty, and for a display name that is missing or "unknown".
bool GetTrayPaperTypeText(const std::string& variable, std::u16string& text, Kppf::IDataMgr* dataMgr);
// The paper-colour text of `variable`: the user's name of a custom colour or
// the display name of that "PaperColor" option; false when there is none or
// it is "unknown".
bool GetTrayPaperColorText(const std::string& variable, std::u16string& text, Kppf::IDataMgr* dataMgr);
// The feed-direction text of `variable` ("LEF" or "SEF": strings 35089 and
// 35090, swapped when "pfsst_FeedDirection" is "FB"); false for any other
// value or when the string cannot be loaded.
bool GetTrayFeedDirectionText(const std::string& variable, std::u16string& text, Kppf::IDataMgr* dataMgr);

}  // namespace sheetui
