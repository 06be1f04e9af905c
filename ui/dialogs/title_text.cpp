/*
 * Takes display texts apart without keeping any state: one function selects a control's variant
 * from parts divided by carriage returns, the other finds the character after the first ampersand.
 * AccessKeyOf knows nothing of variants and searches the whole text it gets, so a variant has to
 * be selected before its key is asked for.
 */
#include "ui/dialogs/title_text.h"

#include "framework/platform/text_conv.h"

namespace sheetui {

namespace {

constexpr char16_t kCR = u'\r';

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::u16string SelectTitleVariant(const std::u16string& text, const std::string& layoutName) {
  size_t cr = text.find(kCR);
  if (cr == std::u16string::npos) return text;
  const std::u16string plain = text.substr(0, cr);
  std::u16string fallback;
  // `cr` is the carriage return before a name.
  while (cr + 1 < text.size()) {
    const size_t nameStart = cr + 1;
    const size_t nameEnd = text.find(kCR, nameStart);
    if (nameEnd == std::u16string::npos) break;  // a name without text
    const size_t valueStart = nameEnd + 1;
    const size_t valueEnd = text.find(kCR, valueStart);
    const std::u16string value =
        text.substr(valueStart, valueEnd == std::u16string::npos ? std::u16string::npos : valueEnd - valueStart);
    const std::u16string name = text.substr(nameStart, nameEnd - nameStart);
    // Returns at once, even with an empty text, so a named pair wins over an empty-named one
    // wherever it stands.
    if (Kppf::WideToUtf8(name) == layoutName) return value;
    // A later pair with an empty name replaces an earlier one.
    if (name.empty()) fallback = value;
    if (valueEnd == std::u16string::npos) break;
    // The carriage return that ends a text is also the one before the next name. In "A\rK\rT\r" cr
    // moves from 1 to 5; 5 + 1 is the size of the text, so the loop ends.
    cr = valueEnd;
  }
  return fallback.empty() ? plain : fallback;
}

std::optional<std::string> AccessKeyOf(const std::u16string& text) {
  const size_t amp = text.find(u'&');
  if (amp == std::u16string::npos) return std::nullopt;
  if (amp + 1 >= text.size()) return std::string();
  std::u16string key(1, text[amp + 1]);
  // A character above U+FFFF takes two UTF-16 units, and converting the first alone would lose it.
  if (IsHighSurrogate(key[0]) && amp + 2 < text.size() && IsLowSurrogate(text[amp + 2])) key += text[amp + 2];
  return Kppf::WideToUtf8(key);
}

}  // namespace sheetui
