/*
 * Converts text between code pages and UTF-16 with a pair of system calls, one to measure and one
 * to fill, and reads and writes numbers and hexadecimal text with its own digit loops. The helpers
 * for UTF-8 and the ANSI page all pass through MultiByteToWide and WideToMultiByte, so failures
 * are handled there. Parsers with an output parameter work on a local value and store it only once
 * the whole text is accepted.
 */
#include "framework/platform/text_conv.h"

#include <cstring>
#include <new>
#include <string_view>

#include "compat/codepage.h"
#include "compat/userinfo.h"

namespace Kppf {
namespace {

// Gives 0 to 15, or -1 for a character that is no hexadecimal digit; callers test the sign before
// using the value.
int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The white space strtol skips in the C locale.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

constexpr char kLowerHex[] = "0123456789abcdef";

}  // namespace

std::u16string MultiByteToWide(const std::string& text, UINT codePage) {
  try {
    // With a length of -1 the call reads up to the NUL and counts it too: "abc" needs 4 units and
    // an empty text 1, so 0 can only mean failure.
    const int needed = MultiByteToWideChar(codePage, 0, text.c_str(), -1, nullptr, 0);
    if (needed <= 0) return {};
    std::u16string out(static_cast<size_t>(needed), u'\0');
    if (MultiByteToWideChar(codePage, 0, text.c_str(), -1, out.data(), needed) <= 0) return {};
    // Drops the terminating NUL that was counted in the size, so 4 units for "abc" become a string
    // of length 3.
    out.resize(std::char_traits<char16_t>::length(out.c_str()));
    return out;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

std::string WideToMultiByte(const std::u16string& text, UINT codePage) {
  try {
    const int needed = WideCharToMultiByte(codePage, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return {};
    std::string out(static_cast<size_t>(needed), '\0');
    if (WideCharToMultiByte(codePage, 0, text.c_str(), -1, out.data(), needed, nullptr, nullptr) <= 0) return {};
    out.resize(std::strlen(out.c_str()));
    return out;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

std::u16string Utf8ToWide(const std::string& utf8) { return MultiByteToWide(utf8, CP_UTF8); }
std::string WideToUtf8(const std::u16string& text) { return WideToMultiByte(text, CP_UTF8); }
std::u16string AnsiToWide(const std::string& ansi) { return MultiByteToWide(ansi, CP_ACP); }
std::string WideToAnsi(const std::u16string& text) { return WideToMultiByte(text, CP_ACP); }
std::string AnsiToUtf8(const std::string& ansi) { return WideToUtf8(AnsiToWide(ansi)); }

int MultiByteToNewWide(const char* text, UINT codePage, std::unique_ptr<WCHAR[]>* out) {
  if (!text || !out) return 0;
  const int needed = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
  if (needed <= 0) return 0;
  // The non-throwing form of new reports exhausted memory as a null pointer, which the next test
  // turns into the return value 0.
  std::unique_ptr<WCHAR[]> buffer(new (std::nothrow) WCHAR[static_cast<size_t>(needed)]);
  if (!buffer) {
    out->reset();
    return 0;
  }
  const int written = MultiByteToWideChar(codePage, 0, text, -1, buffer.get(), needed);
  if (written <= 0) {
    out->reset();
    return 0;
  }
  *out = std::move(buffer);
  return written;
}

bool TruncateToByteLimit(std::u16string& text, UINT codePage, uint32_t byteLimit) {
  bool removed = false;
  while (!text.empty()) {
    // The text is measured again after each cut, because the number of bytes a character takes
    // depends on the page and on the character.
    const int bytes = WideCharToMultiByte(codePage, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) break;  // cannot be measured: leave it
    // The measured size includes the NUL. Five two-byte characters measure 11, which counts as 10
    // against the limit.
    if (static_cast<uint32_t>(bytes - 1) <= byteLimit) break;
    size_t cut = 1;
    const size_t n = text.size();
    // A low surrogate preceded by a high one is a single character in two units, so both must go
    // together.
    if (n >= 2 && text[n - 1] >= 0xDC00 && text[n - 1] <= 0xDFFF && text[n - 2] >= 0xD800 && text[n - 2] <= 0xDBFF)
      cut = 2;
    text.resize(n - cut);
    removed = true;
  }
  return removed;
}

std::u16string StripAccelerators(const std::u16string& label) {
  std::u16string s = label;
  // After an erase `pos` stays where it is, because the following text has moved there and may be
  // another group: "(&A)(&B)x" loses both. Without a match it steps on by one, or the same "(&"
  // would be found forever.
  for (size_t pos = 0; (pos = s.find(u"(&", pos)) != std::u16string::npos;) {
    if (pos + 3 < s.size() && s[pos + 3] == u')')
      s.erase(pos, 4);
    else
      ++pos;
  }
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'&') {
      // Marks are read from left to right in pairs. In "A&&&B" the first two give one "&" and the
      // third, followed by "B", is dropped, leaving "A&B".
      if (i + 1 < s.size() && s[i + 1] == u'&') {
        out += u'&';
        ++i;
      }
      continue;
    }
    out += s[i];
  }
  return out;
}

std::u16string RemoveNewlines(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text)
    if (c != u'\n') out += c;
  return out;
}

std::string ToUpperAscii(const std::string& text) {
  std::string out = text;
  // Only ASCII letters change, so the bytes of a multi-byte UTF-8 character, which are all 0x80 or
  // above, stay intact.
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string IntToString(int32_t value) { return std::to_string(value); }

bool ParseUnsignedDecimal(const char* text, uint32_t& value) {
  if (!text) {
    value = 0;
    return true;
  }
  uint64_t v = 0;
  for (const char* p = text; *p; ++p) {
    if (!IsDigit(*p)) return false;
    v = v * 10 + static_cast<uint64_t>(*p - '0');
    // Checking after each digit keeps `v` below 2^32 before the next multiplication, so the 64-bit
    // value cannot wrap however long the text is.
    if (v > 0xFFFFFFFFull) return false;
  }
  value = static_cast<uint32_t>(v);
  return true;
}

namespace {
// Shared by the narrow and wide overloads. Unlike ParseUnsignedDecimal it accepts trailing text,
// so "12x3" gives 12, but a number too large gives 0 and not a capped value.
template <class Char>
DWORD LeadingDecimalOf(std::basic_string_view<Char> text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == Char(' ') || text[i] == Char('\t'))) ++i;
  uint64_t value = 0;
  bool any = false;
  for (; i < text.size() && text[i] >= Char('0') && text[i] <= Char('9'); ++i) {
    value = value * 10 + static_cast<uint64_t>(text[i] - Char('0'));
    if (value > 0xFFFFFFFFull) return 0;
    any = true;
  }
  return any ? static_cast<DWORD>(value) : 0;
}
}  // namespace

DWORD LeadingUnsignedDecimal(std::u16string_view text) { return LeadingDecimalOf(text); }
DWORD LeadingUnsignedDecimal(std::string_view text) { return LeadingDecimalOf(text); }

bool ParseSignedDecimal(const char* text, int32_t& value) {
  if (!text) {
    value = 0;
    return true;
  }
  if (*text != '-') {
    uint32_t u = 0;
    if (!ParseUnsignedDecimal(text, u) || u > 2147483647u) return false;
    value = static_cast<int32_t>(u);
    return true;
  }
  uint64_t magnitude = 0;
  for (const char* p = text + 1; *p; ++p) {
    if (!IsDigit(*p)) return false;
    magnitude = magnitude * 10 + static_cast<uint64_t>(*p - '0');
    // The negative range reaches one further than the positive, so 2147483648 is accepted here.
    // The negation below is done in 64 bits because that magnitude does not fit in int32_t.
    if (magnitude > 2147483648ull) return false;
  }
  value = static_cast<int32_t>(-static_cast<int64_t>(magnitude));
  return true;
}

bool ParseHex32(const char* text, uint32_t& value) {
  if (!text) return false;
  uint32_t v = 0;
  size_t i = 0;
  for (; text[i]; ++i) {
    const int d = HexValue(static_cast<unsigned char>(text[i]));
    // The limit is on characters, not on the value: "000000001" fails at its ninth character even
    // though it is only 1. It also keeps the shift below from pushing digits out.
    if (d < 0 || i >= 8) return false;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  value = v;
  return true;
}

int32_t ParseIntAutoBase(const std::string& text) {
  const char* p = text.c_str();
  // The base is chosen before white space is skipped. " 0x10" is therefore read in base 10 and
  // stops at the "x" with 0.
  const int base = (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) ? 16 : 10;
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  // The prefix is skipped only when a digit follows. For a bare "0x" the loop reads the "0" and
  // stops at the "x", giving 0.
  if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexValue(static_cast<unsigned char>(p[2])) >= 0)
    p += 2;
  constexpr int64_t kCap = 2147483648LL;  // enough to saturate either way
  int64_t v = 0;
  for (;; ++p) {
    const int d = HexValue(static_cast<unsigned char>(*p));
    if (d < 0 || d >= base) break;
    v = v * base + d;
    // Holding the value at the cap lets the loop run over any number of digits without overflow,
    // and the cap itself marks the result as out of range.
    if (v > kCap) v = kCap;
  }
  if (negative) return static_cast<int32_t>(-v);  // -kCap is INT32_MIN
  return v >= kCap ? 2147483647 : static_cast<int32_t>(v);
}

std::u16string WideToHex4(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size() * 4);
  for (char16_t c : text)
    for (int shift = 12; shift >= 0; shift -= 4) out += static_cast<char16_t>(kLowerHex[(c >> shift) & 0xF]);
  return out;
}

std::u16string Hex4ToWide(const std::u16string& hex) {
  if (hex.size() % 4 != 0) return {};
  std::u16string out;
  out.reserve(hex.size() / 4);
  for (size_t i = 0; i < hex.size(); i += 4) {
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) {
      const char16_t c = hex[i + k];
      const int d = c < 0x80 ? HexValue(c) : -1;
      // Units decoded from earlier groups are kept: "0041zz42" gives "A".
      if (d < 0) return out;
      v = (v << 4) | static_cast<uint32_t>(d);
    }
    if (v != 0) out += static_cast<char16_t>(v);
  }
  return out;
}

std::string BytesToHex2(const BYTE* bytes, size_t count) {
  std::string out;
  if (!bytes) return out;
  out.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    out += kLowerHex[bytes[i] >> 4];
    out += kLowerHex[bytes[i] & 0xF];
  }
  return out;
}

HRESULT HexToBytes(const std::string& hex, BYTE* buffer, DWORD& capacity) {
  const size_t n = hex.size();
  // Every window must start with a digit; the second character only ends
  // the window early when it is not one.
  for (size_t i = 0; i < n; i += 2)
    if (HexValue(static_cast<unsigned char>(hex[i])) < 0) return E_FAIL;
  // An odd last character takes a byte of its own, so "0a1" needs 2 bytes.
  const size_t count = (n + 1) / 2;
  // The size is checked before the pointer, so a caller may pass a null buffer with capacity 0 to
  // learn the size needed.
  if (count > capacity) {
    capacity = static_cast<DWORD>(count);
    return E_OUTOFMEMORY;
  }
  if (count == 0) return S_OK;
  if (!buffer) return E_INVALIDARG;
  for (size_t i = 0, k = 0; i < n; i += 2, ++k) {
    int v = HexValue(static_cast<unsigned char>(hex[i]));
    if (i + 1 < n) {
      const int d = HexValue(static_cast<unsigned char>(hex[i + 1]));
      // A second character that is no digit leaves the first as the whole value: "1z" becomes
      // 0x01.
      if (d >= 0) v = v * 16 + d;
    }
    buffer[k] = static_cast<BYTE>(v);
  }
  return S_OK;
}

bool GetCurrentUserName(std::u16string& name) {
  try {
    DWORD size = 0;
    // This call is expected to fail for lack of a buffer. Its result is ignored because only the
    // size it stores, NUL included, matters.
    GetUserNameW(nullptr, &size);
    if (size == 0) return false;
    std::u16string buffer(size, u'\0');
    if (!GetUserNameW(buffer.data(), &size)) return false;
    buffer.resize(std::char_traits<char16_t>::length(buffer.c_str()));
    // `name` is assigned only after the read has succeeded, which keeps the old value on each
    // failure path.
    name = std::move(buffer);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace Kppf
