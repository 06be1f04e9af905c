/*
 * Fills text patterns with arguments and turns trim limits into display text. Since patterns come
 * from data, each formatter first runs a checker that walks the pattern, and falls back to the
 * unfilled pattern when its placeholders do not match the arguments. Cut then bounds the results
 * of both formatters. The number helpers at the end use integer arithmetic throughout.
 */
#include "ui/paper/paper_texts.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "compat/format_message.h"
#include "compat/memory.h"

namespace sheetui {

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// `text` cut to the limit, never between the two halves of a surrogate
// pair.
std::u16string_view Cut(std::u16string_view text) {
  if (text.size() <= kFormattedTextLimit) return text;
  size_t keep = kFormattedTextLimit;
  // With 126 plain characters and then a pair, text[126] is the high half, so 126 characters are
  // kept instead of 127.
  if (IsHighSurrogate(text[keep - 1])) --keep;
  return text.substr(0, keep);
}

std::u16string Ascii(const char* text) {
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

}  // namespace

bool HasStringPlaceholders(std::u16string_view format, size_t count) {
  size_t found = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != u'%') continue;
    if (i + 1 >= format.size()) return false;
    // Stepping over the second character here makes "%%s" an escaped percent sign and a plain "s",
    // not a placeholder.
    const char16_t next = format[++i];
    if (next == u's') {
      ++found;
    } else if (next != u'%') {
      return false;
    }
  }
  return found == count;
}

std::u16string FormatString128(std::u16string_view format, std::span<const std::u16string> arguments) {
  if (!HasStringPlaceholders(format, arguments.size())) return std::u16string(Cut(format));
  std::u16string out;
  size_t next = 0;
  // The loop runs until the text is longer than the limit, not just equal to it, because Cut looks
  // for a split pair only in a text that is too long.
  for (size_t i = 0; i < format.size() && out.size() <= kFormattedTextLimit; ++i) {
    if (format[i] != u'%') {
      out += format[i];
      continue;
    }
    // The check above leaves only "%s" and "%%" here.
    if (format[++i] == u's') {
      // The index stays in range because the check proved that there are as many "%s" as
      // arguments.
      out += arguments[next++];
    } else {
      out += u'%';
    }
  }
  return std::u16string(Cut(out));
}

size_t FormatString128(WCHAR (&buffer)[kFormattedTextLimit + 1], std::u16string_view format,
                       std::span<const std::u16string> arguments) {
  const std::u16string text = FormatString128(format, arguments);
  // The text has at most 127 characters, which leaves room for the terminator.
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = u'\0';
  return text.size();
}

bool HasTwoTextInserts(std::u16string_view pattern) { return HasTextInserts(pattern, 2); }

bool HasTextInserts(std::u16string_view pattern, size_t count) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != u'%') continue;
    if (i + 1 >= pattern.size()) return false;
    const char16_t next = pattern[i + 1];
    if (next < u'1' || next > u'9') {
      ++i;  // an escape ("%n", "%%", "%0" ...): no argument is read
      continue;
    }
    // An insert: one or two digits, then an optional "!format!".
    int number = next - u'0';
    i += 1;
    if (i + 1 < pattern.size() && pattern[i + 1] >= u'0' && pattern[i + 1] <= u'9') {
      number = number * 10 + (pattern[i + 1] - u'0');
      ++i;
    }
    // FormatMessageW would read past the argument array for a higher number. With a count of 2,
    // "%12" is read as 12 and refused.
    if (number < 1 || static_cast<size_t>(number) > count) return false;
    if (i + 1 < pattern.size() && pattern[i + 1] == u'!') {
      // In "%1!s!" the index is on the digit at 1, the search starts at 3 and finds the closing
      // mark at 4, leaving "s" between them.
      const size_t close = pattern.find(u'!', i + 2);
      if (close == std::u16string_view::npos || pattern.substr(i + 2, close - i - 2) != u"s") return false;
      i = close;
    }
  }
  return true;
}

std::u16string FormatMessageText(const std::u16string& pattern, const std::u16string& first,
                                 const std::u16string& second) {
  const std::u16string inserts[] = {first, second};
  return FormatMessageTexts(pattern, inserts);
}

std::u16string FormatMessageTexts(const std::u16string& pattern, std::span<const std::u16string> inserts) {
  if (inserts.size() > kMessageInsertLimit || !HasTextInserts(pattern, inserts.size()))
    return std::u16string(Cut(pattern));
  DWORD_PTR arguments[kMessageInsertLimit] = {};
  // These pointers borrow the callers' strings, which must stay unchanged until FormatMessageW
  // returns.
  for (size_t i = 0; i < inserts.size(); ++i) arguments[i] = reinterpret_cast<DWORD_PTR>(inserts[i].c_str());
  // With the allocate flag the system writes the address of its own buffer here, hence the cast
  // below; it must be released with LocalFree.
  LPWSTR buffer = nullptr;
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_STRING |
                                          FORMAT_MESSAGE_ARGUMENT_ARRAY,
                                      pattern.c_str(), 0, 0, reinterpret_cast<LPWSTR>(&buffer), 0,
                                      reinterpret_cast<va_list*>(arguments));
  if (length == 0 || !buffer) {
    if (buffer) LocalFree(buffer);
    return std::u16string(Cut(pattern));
  }
  std::u16string text(Cut(std::u16string_view(buffer, length)));
  LocalFree(buffer);
  return text;
}

int32_t TenthMmToHundredthInch(int32_t value) {
  // Widening first lets INT32_MIN be negated without overflow.
  const int64_t magnitude = value < 0 ? -int64_t{value} : int64_t{value};
  // The first division keeps one extra digit for rounding: 42 gives 42000 / 254 = 165, plus 5 is
  // 170, and 170 / 10 is 17.
  const int64_t inches = (magnitude * 1000 / 254 + 5) / 10;
  return static_cast<int32_t>(value < 0 ? -inches : inches);
}

std::u16string TrimLimitText(int32_t value, bool inches, const std::u16string& separator) {
  const long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
  char text[48];
  if (inches) {
    std::snprintf(text, sizeof text, "%lld.%02lld", magnitude / 100, magnitude % 100);
  } else {
    std::snprintf(text, sizeof text, "%lld.%1lld", magnitude / 10, magnitude % 10);
  }
  std::u16string out = Ascii(text);
  const size_t dot = out.find(u'.');
  if (dot != std::u16string::npos) out.replace(dot, 1, separator);
  return out;
}

}  // namespace sheetui
