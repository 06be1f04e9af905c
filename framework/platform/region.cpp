#include "framework/platform/region.h"

#include <cstdint>
#include <string>

#include "compat/windows.h"

namespace Kppf {
namespace {

// The user's locale value of `type` as text; empty when it cannot be read.
std::u16string LocaleText(LCTYPE type) {
  WCHAR buffer[64] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 64) <= 0) return {};
  return buffer;
}

// Leading decimal digits; false when there are none.
bool LeadingDecimal(const std::u16string& text, uint32_t& value) {
  uint64_t v = 0;
  size_t i = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    v = v * 10 + static_cast<uint64_t>(text[i] - u'0');
    if (v > 0xFFFFFFFFu) return false;
  }
  if (i == 0) return false;
  value = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

bool IsLetterRegion() {
  uint32_t code = 0;
  if (!LeadingDecimal(LocaleText(LOCALE_ICOUNTRY), code)) return false;
  return (code >= 1 && code <= 2) || (code >= 50 && code <= 54) || (code >= 56 && code <= 59) ||
         (code >= 500 && code <= 592) || (code >= 594 && code <= 599);
}

bool IsMetricMeasure() { return LocaleText(LOCALE_IMEASURE) == u"0"; }

}  // namespace Kppf
