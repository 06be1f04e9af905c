// The display texts of paper sizes: a form name with its width and height in
// millimetres or inches, made from templates in the string modules of the
// printer's device description. Nothing here keeps state, logs or throws,
// except that errors building the shared description pass through (see
// FormatPaperSizeText).
#pragma once

#include <string>

#include "compat/windows.h"

namespace Kppf {

class IResourceHandler;

// String resources of the paper-size texts: the metric and the inch
// template (%1 form name, %2 width, %3 height) and the decimal template
// (%1 whole part, %2 tenths, its first "." replaced by the separator).
constexpr UINT kPaperSizeMetricTemplateId = 50126;
constexpr UINT kPaperSizeInchTemplateId = 50127;
constexpr UINT kTenthsTemplateId = 50128;

// The display text of a paper size of `width` by `height` micrometres named
// `formName`, for the printer's shared description (CDXDSingleton) and its
// default string modules. A metric user (LOCALE_IMEASURE "0") gets template
// 50126 with whole millimetres (micrometres / 1000, shown without decimals);
// others template 50127 with tenths of an inch computed as
// ((micrometres / 100) * 1000 / 254 + 5) / 100, each division truncating, so
// A4 shows 8.2 by 11.6. The dimensions are written by FormatTenthsValue with
// `separator`. What formatting leaves is the answer: empty when the template
// is missing. Errors building the description pass through unchanged.
std::u16string FormatPaperSizeText(HANDLE printer, const std::u16string& formName, const std::u16string& separator,
                                   DWORD width, DWORD height);

// `value` in tenths as text: the whole part in decimal when the tenths are
// 0; otherwise string 50128 of `dllList` (through `handler`) with its first
// "." replaced by `separator`, formatted with %1 the whole part and %2 the
// tenths digit. Empty when that string is missing or does not format.
std::u16string FormatTenthsValue(IResourceHandler* handler, const std::u16string& dllList,
                                 const std::u16string& separator, DWORD value);

}  // namespace Kppf
