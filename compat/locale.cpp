/*
 * Answers locale queries from a copy of the current system's settings, taken once per call. After
 * the locale and buffer checks a query goes one of two ways: the decimal separator is copied as
 * text, while the other types become a DWORD that is written either raw or as digits. Each way
 * works out the size it needs before it writes, so a size query or a short buffer leaves `data`
 * untouched.
 */
#include "compat/locale.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "compat/testing/system.h"

extern "C" int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int cchData) {
  const compat::LocaleSettings settings = compat::System::Current().locale();
  if ((locale != LOCALE_USER_DEFAULT && locale != LOCALE_SYSTEM_DEFAULT && locale != settings.language) ||
      cchData < 0 || (cchData > 0 && data == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const bool asNumber = (type & LOCALE_RETURN_NUMBER) != 0;
  // Compared with the flag still in `type`: LOCALE_SDECIMAL | LOCALE_RETURN_NUMBER misses this
  // branch and ends in the default case below.
  if (type == LOCALE_SDECIMAL) {
    const std::u16string& text = settings.decimalSeparator;
    const int needed = static_cast<int>(text.size()) + 1;
    if (cchData == 0) return needed;
    if (cchData < needed) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(data, text.data(), text.size() * sizeof(WCHAR));
    data[text.size()] = 0;
    return needed;
  }
  DWORD value = 0;
  bool hex = false;
  switch (type & ~LOCALE_RETURN_NUMBER) {
    case LOCALE_ILANGUAGE: value = settings.language; hex = true; break;
    case LOCALE_ICOUNTRY: value = settings.country; break;
    case LOCALE_IMEASURE: value = settings.measure; break;
    case LOCALE_IPAPERSIZE: value = settings.paperSize; break;
    case LOCALE_IDATE:
      // A negative order means the locale gives none.
      if (settings.dateOrder < 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
      }
      value = static_cast<DWORD>(settings.dateOrder);
      break;
    default:
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
  }
  if (asNumber) {
    constexpr int kUnits = sizeof(DWORD) / sizeof(WCHAR);
    if (cchData == 0) return kUnits;
    if (cchData < kUnits) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(data, &value, sizeof value);
    return kUnits;
  }
  // The longest text is the ten digits of 4294967295, which fit with their NUL.
  char narrow[16];
  // The padding keeps leading zeros: 0x0407 becomes "0407", so 5 units are needed.
  std::snprintf(narrow, sizeof narrow, hex ? "%04x" : "%u", static_cast<unsigned>(value));
  const std::string text(narrow);
  const int needed = static_cast<int>(text.size()) + 1;
  if (cchData == 0) return needed;
  if (cchData < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  for (size_t i = 0; i < text.size(); ++i) data[i] = static_cast<WCHAR>(text[i]);
  data[text.size()] = 0;
  return needed;
}

extern "C" LANGID GetUserDefaultLangID() { return compat::System::Current().locale().language; }
