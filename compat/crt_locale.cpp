/*
 * Wraps the host's POSIX locale objects in the Windows CRT interface and formats times with them,
 * without touching the process locale. A name is turned from UTF-16 into a C library name and
 * opened with newlocale; the resulting object belongs to the caller until _free_locale. Formatting
 * runs in UTF-8 through strftime_l and is converted back to UTF-16, with the zone text taken from
 * the System clock.
 */
#include "compat/crt_locale.h"

#include <locale.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "compat/codepage.h"
#include "compat/testing/system.h"

struct __crt_locale_pointers {
  locale_t posix = nullptr;
};

namespace {

// The C library names of the language ids the stand-in's users may have.
struct LanguageName {
  LANGID language;
  const char* name;
};
constexpr LanguageName kLanguageNames[] = {
    {0x0404, "zh_TW"}, {0x0405, "cs_CZ"}, {0x0406, "da_DK"}, {0x0407, "de_DE"}, {0x0408, "el_GR"},
    {0x0409, "en_US"}, {0x040B, "fi_FI"}, {0x040C, "fr_FR"}, {0x040E, "hu_HU"}, {0x0410, "it_IT"},
    {0x0411, "ja_JP"}, {0x0412, "ko_KR"}, {0x0413, "nl_NL"}, {0x0414, "nb_NO"}, {0x0415, "pl_PL"},
    {0x0416, "pt_BR"}, {0x0419, "ru_RU"}, {0x041D, "sv_SE"}, {0x041F, "tr_TR"}, {0x0804, "zh_CN"},
    {0x0807, "de_CH"}, {0x0809, "en_GB"}, {0x080C, "fr_BE"}, {0x0816, "pt_PT"}, {0x0C07, "de_AT"},
    {0x0C0A, "es_ES"}, {0x0C0C, "fr_CA"},
};

std::string UserLocaleName() {
  const compat::LocaleSettings settings = compat::System::Current().locale();
  // An explicit name wins over the language id and is not checked against the table. Without one,
  // 0x0407 gives "de_DE", and an id not in the table, such as 0x0401, gives "C".
  if (!settings.crtLocaleName.empty()) return settings.crtLocaleName;
  for (const LanguageName& entry : kLanguageNames) {
    if (entry.language == settings.language) return entry.name;
  }
  return "C";
}

// "+hh:mm" after "UTC" for a local offset in minutes; "UTC" alone for 0.
std::string ZoneName(int32_t offsetMinutes) {
  if (offsetMinutes == 0) return "UTC";
  // The sign is printed separately, so the divisions work on the magnitude: -330 becomes 330, then
  // 5 and 30, giving "UTC-05:30".
  const int32_t magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  char text[32];
  std::snprintf(text, sizeof text, "UTC%c%02d:%02d", offsetMinutes < 0 ? '-' : '+',
                static_cast<int>(magnitude / 60 % 100), static_cast<int>(magnitude % 60));
  return text;
}

}  // namespace

extern "C" {

_locale_t _wcreate_locale(int category, const WCHAR* name) {
  if ((category != LC_ALL && category != LC_TIME) || name == nullptr) return nullptr;
  std::string text = compat::Utf16ToUtf8(name);
  if (text.empty()) text = UserLocaleName();
  // Must run before the suffix is added, or the hyphen in ".UTF-8" would be replaced too: "de-DE"
  // becomes "de_DE", then "de_DE.UTF-8".
  for (char& c : text) {
    if (c == '-') c = '_';
  }
  if (text != "C" && text != "POSIX" && text.find('.') == std::string::npos) text += ".UTF-8";
  const locale_t posix = newlocale(LC_ALL_MASK, text.c_str(), static_cast<locale_t>(nullptr));
  if (posix == static_cast<locale_t>(nullptr)) return nullptr;
  auto locale = std::make_unique<__crt_locale_pointers>();
  locale->posix = posix;
  return locale.release();
}

void _free_locale(_locale_t locale) {
  const std::unique_ptr<__crt_locale_pointers> owned(locale);
  if (owned && owned->posix != static_cast<locale_t>(nullptr)) freelocale(owned->posix);
}

size_t _wcsftime_l(WCHAR* out, size_t max, const WCHAR* format, const struct tm* time, _locale_t locale) {
  if (out == nullptr || format == nullptr || time == nullptr || max == 0) return 0;
  // Emptied up front, so the later returns of 0 leave an empty text behind.
  out[0] = 0;
  // Holds only a locale opened by this call; the caller's locale is never put here, so the
  // freelocale below cannot release it.
  locale_t c = static_cast<locale_t>(nullptr);
  locale_t posix = locale ? locale->posix : static_cast<locale_t>(nullptr);
  if (posix == static_cast<locale_t>(nullptr)) {
    c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (c == static_cast<locale_t>(nullptr)) return 0;
    posix = c;
  }
  const std::string narrowFormat = compat::Utf16ToUtf8(format);
  const std::string zone = ZoneName(compat::System::Current().clock().LocalOffsetMinutes());
  // The caller's time is const, so the zone is set on a copy. It points into the string above,
  // which must outlive the strftime_l call.
  struct tm copy = *time;
  copy.tm_zone = zone.c_str();
  // Every UTF-16 unit that fits takes at most three UTF-8 bytes.
  std::vector<char> buffer(3 * max + 1);
  const size_t bytes = strftime_l(buffer.data(), buffer.size(), narrowFormat.c_str(), &copy, posix);
  if (c != static_cast<locale_t>(nullptr)) freelocale(c);
  // strftime_l answers 0 both for a result that does not fit and for an empty one; the two are not
  // told apart.
  if (bytes == 0) return 0;
  const std::u16string wide = compat::Utf8ToUtf16(std::string_view(buffer.data(), bytes));
  // The byte buffer is larger than the output, so ASCII text can pass strftime_l and still be too
  // long. With a max of 8 the buffer has 25 bytes and takes "06/15/24", but that needs 9 units
  // with its NUL.
  if (wide.size() + 1 > max) return 0;
  wide.copy(out, wide.size());
  out[wide.size()] = 0;
  return wide.size();
}

}  // extern "C"
