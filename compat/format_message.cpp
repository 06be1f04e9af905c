/*
 * Expands a caller's message text into UTF-16. FormatMessageW checks the flags, lets Format build
 * the whole result in a string and only then picks the target, so a failure leaves the caller's
 * buffer untouched. Format walks the text once and asks Arguments for each insert by number,
 * turning integers into text with Number. Nothing is kept between calls.
 */
#include "compat/format_message.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "compat/memory.h"

namespace {

// Reads the arguments by number; a va_list is read on demand, in order.
class Arguments {
 public:
  Arguments(DWORD flags, va_list* list) : array_(flags & FORMAT_MESSAGE_ARGUMENT_ARRAY), list_(list) {}
  // Pairs the va_copy made in Get; a copy exists only when an insert has been read from a va_list.
  ~Arguments() {
    if (copied_) va_end(copy_);
  }
  Arguments(const Arguments&) = delete;
  Arguments& operator=(const Arguments&) = delete;

  std::optional<DWORD_PTR> Get(int number) {
    if (!list_) return std::nullopt;
    if (array_) return reinterpret_cast<const DWORD_PTR*>(list_)[number - 1];
    // The copy is made at the first insert, so the caller's own va_list is not advanced. Values
    // read are kept in read_, since a va_list cannot go back: for "%2 %1" the first insert reads
    // two values and the second takes read_[0].
    if (!copied_) {
      va_copy(copy_, *list_);
      copied_ = true;
    }
    while (static_cast<int>(read_.size()) < number) read_.push_back(va_arg(copy_, DWORD_PTR));
    return read_[number - 1];
  }

 private:
  bool array_;
  va_list* list_;
  va_list copy_;
  bool copied_ = false;
  std::vector<DWORD_PTR> read_;
};

// The value is cut to 32 bits first, so 0xFFFFFFFF gives -1 for d and ffffffff for x.
std::u16string Number(DWORD_PTR value, char spec) {
  const DWORD v = static_cast<DWORD>(value);
  std::string text;
  if (spec == 'd' || spec == 'i') {
    text = std::to_string(static_cast<int32_t>(v));
  } else if (spec == 'u') {
    text = std::to_string(v);
  } else {
    const char* digits = spec == 'x' ? "0123456789abcdef" : "0123456789ABCDEF";
    DWORD rest = v;
    // Runs at least once, so 0 gives "0"; digits come lowest first and each goes to the front.
    do {
      text.insert(text.begin(), digits[rest & 0xF]);
      rest >>= 4;
    } while (rest);
  }
  return std::u16string(text.begin(), text.end());
}

bool Format(DWORD flags, std::u16string_view source, va_list* list, std::u16string& out) {
  Arguments args(flags, list);
  const bool ignoreInserts = flags & FORMAT_MESSAGE_IGNORE_INSERTS;
  for (size_t i = 0; i < source.size(); ++i) {
    const char16_t c = source[i];
    if (c != u'%' || i + 1 >= source.size()) {
      out += c;
      continue;
    }
    const char16_t e = source[++i];
    if (e >= u'1' && e <= u'9') {
      const size_t start = i - 1;
      int number = e - u'0';
      if (i + 1 < source.size() && source[i + 1] >= u'0' && source[i + 1] <= u'9') {
        number = number * 10 + (source[++i] - u'0');
      }
      char spec = 's';
      if (i + 1 < source.size() && source[i + 1] == u'!') {
        const size_t close = source.find(u'!', i + 2);
        // i is on the last digit, so a one-letter format closes at i + 3: in "%1!d!" i is 1 and
        // the second mark is at 4.
        if (close == std::u16string_view::npos || close != i + 3) return false;
        if (source[i + 2] > 0x7F) return false;
        spec = static_cast<char>(source[i + 2]);
        if (std::strchr("sdiuxX", spec) == nullptr) return false;
        i = close;
      }
      if (ignoreInserts) {
        out.append(source.substr(start, i + 1 - start));
        continue;
      }
      const std::optional<DWORD_PTR> value = args.Get(number);
      if (!value) return false;
      if (spec == 's') {
        // A null string pointer inserts nothing and the call goes on.
        if (const auto* text = reinterpret_cast<const char16_t*>(*value)) out += text;
      } else {
        out += Number(*value, spec);
      }
      continue;
    }
    switch (e) {
      case u'0':
        return true;
      case u'n':
        out += u"\r\n";
        break;
      case u'r':
        out += u'\r';
        break;
      case u't':
        out += u'\t';
        break;
      default:
        out += e;
        break;
    }
  }
  return true;
}

}  // namespace

extern "C" {

DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD, DWORD, LPWSTR buffer, DWORD size, va_list* arguments) {
  if (!(flags & FORMAT_MESSAGE_FROM_STRING) || (flags & (FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM)) ||
      !source || !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto* text = static_cast<const char16_t*>(source);
  std::u16string out;
  if (!Format(flags, std::u16string_view(text, std::char_traits<char16_t>::length(text)), arguments, out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const size_t units = out.size() + 1;
  LPWSTR target = buffer;
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // size is a minimum here: 5 units with size 0 allocate 5, with size 64 they allocate 64.
    const size_t allocated = units > size ? units : size;
    target = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, allocated * sizeof(char16_t)));
    if (!target) return 0;
    *reinterpret_cast<LPWSTR*>(buffer) = target;
  } else if (size < units) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(target, out.c_str(), units * sizeof(char16_t));
  return static_cast<DWORD>(out.size());
}

}  // extern "C"
