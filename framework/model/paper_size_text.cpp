/*
 * Builds the display text of a paper size by filling a form name, a width and a height into a
 * template loaded from the printer's string modules. The user's measure setting selects both the
 * template and the arithmetic that turns micrometres into tenths. Each dimension is rendered to
 * text on its own, possibly through a second template, and the finished strings then become
 * inserts of the outer one.
 */
#include "framework/model/paper_size_text.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>

#include "framework/model/description_cache.h"
#include "framework/platform/region.h"
#include "framework/platform/resource_handler.h"
#include "framework/platform/text_conv.h"
#include "framework/model/description_resources.h"

namespace Kppf {
namespace {

std::u16string Decimal(DWORD value) { return Utf8ToWide(std::to_string(value)); }

// `pattern` formatted from a string with up to three string inserts; the
// allocated buffer is freed here. Empty when formatting fails.
std::u16string FormatInserts(const std::u16string& pattern, std::initializer_list<const std::u16string*> inserts) {
  // There is room for three inserts and no bounds check, so a fourth would write past the array.
  std::array<DWORD_PTR, 3> args{};
  size_t n = 0;
  for (const std::u16string* s : inserts) args[n++] = reinterpret_cast<DWORD_PTR>(s->c_str());
  LPWSTR out = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is really the address of a pointer,
  // hence the cast of `&out`. FORMAT_MESSAGE_ARGUMENT_ARRAY makes the last argument a plain array
  // instead of a va_list.
  const DWORD written = FormatMessageW(
      FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_ARGUMENT_ARRAY, pattern.c_str(), 0,
      0, reinterpret_cast<LPWSTR>(&out), 0, reinterpret_cast<va_list*>(args.data()));
  std::unique_ptr<void, decltype(&LocalFree)> owned(out, &LocalFree);
  if (!out) return {};
  return std::u16string(out, written);
}

}  // namespace

std::u16string FormatTenthsValue(IResourceHandler* handler, const std::u16string& dllList,
                                 const std::u16string& separator, DWORD value) {
  const DWORD tenths = value % 10;
  const DWORD whole = value / 10;
  // Whole values return before the template is needed, so 80 gives "8" even with a null handler.
  if (tenths == 0) return Decimal(whole);
  std::u16string pattern;
  if (!handler || !handler->LoadString(dllList, kTenthsTemplateId, pattern)) return {};
  // The separator goes in before formatting, so a dot can only come from the template, not from an
  // insert.
  if (const size_t dot = pattern.find(u'.'); dot != std::u16string::npos) pattern.replace(dot, 1, separator);
  const std::u16string wholeText = Decimal(whole);
  const std::u16string tenthsText = Decimal(tenths);
  return FormatInserts(pattern, {&wholeText, &tenthsText});
}

std::u16string FormatPaperSizeText(HANDLE printer, const std::u16string& formName, const std::u16string& separator,
                                   DWORD width, DWORD height) {
  CDeviceDescription_PlugIn* description = CDXDSingleton::Instance().GetDescription(printer);
  if (!description) return {};
  CResourceHandler handler(description->GetBaseDirectory());
  std::u16string dllList;
  GetDefaultResourceDllList(description, u"String", dllList);  // an empty list finds no string

  const bool metric = IsMetricMeasure();
  // Whole millimetres, or tenths of an inch with the "+5" applied after the
  // value was already cut to hundredths: A4 gives 82 by 116.
  auto tenths = [metric](DWORD micrometres) -> DWORD {
    // Widened because the product below can exceed 32 bits for large DWORD inputs.
    const uint64_t um = micrometres;
    // Multiplying back by 10 forces the tenths digit to 0: 210999 gives 210, then 2100, shown as
    // "210" without the decimal template.
    if (metric) return static_cast<DWORD>((um / 1000) * 10);
    // For 210000 this runs 2100, 2100000, 8267, 8272, 82. The quotient is in thousandths of an
    // inch, so the 5 carries into the result only when its last two digits are 95 or more.
    return static_cast<DWORD>(((um / 100) * 1000 / 254 + 5) / 100);
  };
  std::u16string pattern;
  handler.LoadString(dllList, metric ? kPaperSizeMetricTemplateId : kPaperSizeInchTemplateId, pattern);
  if (pattern.empty()) return {};
  // A dimension that comes back empty does not stop the text; it is inserted as an empty string.
  const std::u16string widthText = FormatTenthsValue(&handler, dllList, separator, tenths(width));
  const std::u16string heightText = FormatTenthsValue(&handler, dllList, separator, tenths(height));
  return FormatInserts(pattern, {&formName, &widthText, &heightText});
}

}  // namespace Kppf
