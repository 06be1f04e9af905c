/*
 * Formats printf-style UTF-16 text for two C entry points, the variadic one being a thin wrapper
 * over the one that takes a va_list. The main loop copies plain units and, at a percent sign, has
 * one conversion parsed into a small record, its argument fetched and the padded result appended
 * to a growing string. The format index and a single argument list run through all conversions, so
 * each must take exactly the argument its type calls for or the later ones read the wrong values.
 * The text is cut to the limit only at the end, when it is copied to the caller's buffer.
 */
#include "compat/wsprintf.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "compat/codepage.h"

namespace {

struct Conversion {
  bool left = false;
  bool zero = false;
  bool prefix = false;
  size_t width = 0;
  // Kept apart from the number because "%.0s" and "%.s" give an empty string, while no precision
  // at all keeps the whole string.
  bool hasPrecision = false;
  size_t precision = 0;
  enum class Size { kDefault, kShort, kLong, kWide, kInt64 } size = Size::kDefault;
};

// The digits of `value` in base 10 or 16.
std::u16string Digits(uint64_t value, bool hex, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  const uint64_t base = hex ? 16 : 10;
  std::u16string text;
  // The loop runs at least once, so 0 gives "0" rather than an empty text. Digits come out lowest
  // first and are therefore inserted at the front.
  do {
    text.insert(text.begin(), static_cast<char16_t>(digits[value % base]));
    value /= base;
  } while (value);
  return text;
}

// `body` padded to the width: spaces on the left or right, or zeros after
// `lead` (a sign or "0x") for a number.
void AppendPadded(std::u16string& out, const Conversion& c, std::u16string_view lead, std::u16string_view body,
                  bool number) {
  const size_t length = lead.size() + body.size();
  // Compared before subtracting, since the sizes are unsigned and a body longer than the width
  // would wrap to a huge pad.
  const size_t pad = c.width > length ? c.width - length : 0;
  // Tested before the zero flag, so "-" wins: 42 under "%-05d" is "42" and three spaces.
  if (c.left) {
    out.append(lead).append(body).append(pad, u' ');
  } else if (c.zero && number) {
    // -42 under "%05d" has length 3, so two zeros go between the sign and the digits: "-0042".
    out.append(lead).append(pad, u'0').append(body);
  } else {
    out.append(pad, u' ').append(lead).append(body);
  }
}

std::u16string NarrowToWide(const char* text, size_t bytes) {
  if (bytes == 0) return {};
  // The first call, with no destination, only measures; the second fills a string of that size.
  // The byte count is passed explicitly, so no terminating NUL is converted or counted. A failed
  // measurement gives an empty text.
  const int units = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(bytes), nullptr, 0);
  if (units <= 0) return {};
  std::u16string wide(static_cast<size_t>(units), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(bytes), wide.data(), units);
  return wide;
}

// Reads one conversion at format[i] (just past the "%") and writes it.
// Returns the index just past it.
size_t Convert(std::u16string& out, const char16_t* format, size_t i, va_list& args) {
  Conversion c;
  // A zero here is a flag, and the first other digit starts the width: "%08x" is the zero flag and
  // width 8.
  for (;; ++i) {
    if (format[i] == u'-') c.left = true;
    else if (format[i] == u'0') c.zero = true;
    else if (format[i] == u'#') c.prefix = true;
    else break;
  }
  // Widths and precisions beyond the output's limit mean the same as the
  // limit; they are held there so that no count can overflow.
  auto number = [&](size_t& value) {
    while (format[i] >= u'0' && format[i] <= u'9') {
      // 102 followed by a 4 gives 1024 and stays; any further digit is still consumed but the
      // value remains 1024.
      value = std::min<size_t>(value * 10 + static_cast<size_t>(format[i] - u'0'), kWsprintfLimit);
      ++i;
    }
  };
  number(c.width);
  if (format[i] == u'.') {
    ++i;
    c.hasPrecision = true;
    number(c.precision);
  }
  if (format[i] == u'h') {
    c.size = Conversion::Size::kShort;
    ++i;
  } else if (format[i] == u'l') {
    c.size = Conversion::Size::kLong;
    ++i;
  } else if (format[i] == u'w') {
    c.size = Conversion::Size::kWide;
    // The tests short-circuit, so a format that ends after "I" or "I6" is not read past its NUL.
    ++i;
  } else if (format[i] == u'I' && format[i + 1] == u'6' && format[i + 2] == u'4') {
    c.size = Conversion::Size::kInt64;
    i += 3;
  }
  const char16_t type = format[i];
  // The index stays on the NUL, so the caller's loop sees it and ends.
  if (type == u'\0') return i;
  ++i;
  const bool narrowSize = c.size == Conversion::Size::kShort;
  const bool wideSize = c.size == Conversion::Size::kLong || c.size == Conversion::Size::kWide;
  switch (type) {
    case u's':
    case u'S': {
      // A size letter overrides the case of the type: "%hs" is narrow and "%lS" is wide.
      const bool narrow = narrowSize || (type == u'S' && !wideSize);
      std::u16string text;
      if (narrow) {
        const char* s = va_arg(args, const char*);
        text = s ? NarrowToWide(s, std::strlen(s)) : u"(null)";
      } else {
        const char16_t* s = va_arg(args, const char16_t*);
        text = s ? std::u16string(s) : u"(null)";
      }
      // The cut counts UTF-16 units after conversion, not source bytes, and shortens "(null)" as
      // well.
      if (c.hasPrecision && text.size() > c.precision) text.resize(c.precision);
      AppendPadded(out, c, {}, text, false);
      break;
    }
    case u'c':
    case u'C': {
      const bool narrow = narrowSize || (type == u'C' && !wideSize);
      const int value = va_arg(args, int);
      std::u16string text;
      if (narrow) {
        const char byte = static_cast<char>(value);
        text = NarrowToWide(&byte, 1);
      } else {
        text.assign(1, static_cast<char16_t>(value));
      }
      AppendPadded(out, c, {}, text, false);
      break;
    }
    case u'd':
    case u'i':
    case u'u':
    case u'x':
    case u'X': {
      const bool isSigned = type == u'd' || type == u'i';
      uint64_t magnitude = 0;
      bool negative = false;
      if (c.size == Conversion::Size::kInt64) {
        if (isSigned) {
          const int64_t v = va_arg(args, long long);
          negative = v < 0;
          // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose
          // magnitude does not fit in int64_t.
          magnitude = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        } else {
          magnitude = va_arg(args, unsigned long long);
        }
      } else {
        const unsigned raw = va_arg(args, unsigned);
        if (c.size == Conversion::Size::kShort) {
          // Only the low 16 bits count: 0x18000 becomes 0x8000, which is -32768 signed and 32768
          // unsigned. The 64-bit variable leaves room to negate it.
          const int64_t v = isSigned ? static_cast<int16_t>(raw) : static_cast<int64_t>(static_cast<uint16_t>(raw));
          negative = v < 0;
          magnitude = static_cast<uint64_t>(negative ? -v : v);
        } else if (isSigned) {
          const int64_t v = static_cast<int32_t>(raw);
          negative = v < 0;
          magnitude = static_cast<uint64_t>(negative ? -v : v);
        } else {
          magnitude = raw;
        }
      }
      const bool hex = type == u'x' || type == u'X';
      std::u16string digits = Digits(magnitude, hex, type == u'X');
      // Done before the sign is added, so the sign is not counted as a digit: -7 under "%8.4d"
      // becomes "0007", then "-0007" after three spaces.
      if (c.hasPrecision && digits.size() < c.precision) digits.insert(0, c.precision - digits.size(), u'0');
      std::u16string_view lead;
      if (negative) lead = u"-";
      // This cannot overwrite a minus sign, because the hexadecimal types are read as unsigned.
      if (hex && c.prefix && magnitude != 0) lead = type == u'X' ? std::u16string_view(u"0X") : u"0x";
      AppendPadded(out, c, lead, digits, true);
      break;
    }
    default:
      // Width and flags have no effect here: "%5%" gives a bare "%".
      out += type;
      break;
  }
  return i;
}

}  // namespace

extern "C" {

int wvsprintfW(LPWSTR buffer, LPCWSTR format, va_list arguments) {
  if (!buffer) return 0;
  std::u16string out;
  if (format) {
    va_list args;
    // The copy leaves the caller's list where it was. It is also a true local va_list, which can
    // be passed by reference; where va_list is an array type, the parameter itself is only a
    // pointer.
    va_copy(args, arguments);
    for (size_t i = 0; format[i] != u'\0' && out.size() < static_cast<size_t>(kWsprintfLimit);) {
      if (format[i] != u'%') {
        out += format[i++];
        continue;
      }
      i = Convert(out, format, i + 1, args);
    }
    va_end(args);
  }
  // One unit is kept for the NUL. The buffer's size is not known here, so the caller must provide
  // room for the text and its NUL, up to 1024 units.
  const size_t count = std::min(out.size(), static_cast<size_t>(kWsprintfLimit - 1));
  std::copy_n(out.data(), count, buffer);
  buffer[count] = u'\0';
  return static_cast<int>(count);
}

int wsprintfW(LPWSTR buffer, LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  const int count = wvsprintfW(buffer, format, args);
  va_end(args);
  return count;
}

}  // extern "C"
