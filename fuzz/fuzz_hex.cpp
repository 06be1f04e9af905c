// kp-fuzz-link: kppf
// Hexadecimal decoding, the number parsers and code-page decoding of
// arbitrary bytes, each checked against a simple reference or against its
// own length query.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compat/codepage.h"
#include "framework/platform/text_conv.h"

namespace {

// Aborts instead of returning, so a mismatch ends the run as a crash on the current input, and
// unlike assert it still works when NDEBUG is defined.
void Check(bool ok) {
  if (!ok) std::abort();
}

// Gives -1 for a non-digit. Callers cast to unsigned char first, so a byte above 127 arrives as a
// positive value.
int Hex(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void FuzzHexToBytes(const std::string& text) {
  BYTE buf[64];
  DWORD capacity = sizeof buf;
  const HRESULT hr = Kppf::HexToBytes(text, buf, capacity);
  bool windowsOk = true;
  // Only the first digit of each pair can make decoding fail; a bad second digit is tolerated.
  for (size_t i = 0; i < text.size(); i += 2) windowsOk = windowsOk && Hex(static_cast<unsigned char>(text[i])) >= 0;
  // Rounds up, since an odd last digit still makes a byte: "ABC" gives 0xAB and 0x0C.
  const size_t count = (text.size() + 1) / 2;
  if (!windowsOk) {
    Check(hr == E_FAIL && capacity == sizeof buf);
  } else if (count > sizeof buf) {
    // Here capacity reports the size needed; a bad digit takes precedence and leaves it unchanged.
    Check(hr == E_OUTOFMEMORY && capacity == count);
  } else {
    Check(hr == S_OK && capacity == sizeof buf);
    for (size_t i = 0; i < count; ++i) {
      const int hi = Hex(static_cast<unsigned char>(text[2 * i]));
      const int lo = 2 * i + 1 < text.size() ? Hex(static_cast<unsigned char>(text[2 * i + 1])) : -1;
      // Without a valid second digit the first is the whole value, so "4G" gives 4, not 0x40.
      Check(buf[i] == (lo < 0 ? hi : hi * 16 + lo));
    }
  }
}

void FuzzHex4(const uint8_t* data, size_t size) {
  std::u16string units(size / 2, u'\0');
  std::memcpy(units.data(), data, units.size() * 2);
  // Zero units do not survive the round trip, so the expected text leaves them out.
  std::u16string nonZero;
  for (char16_t c : units)
    if (c) nonZero += c;
  Check(Kppf::Hex4ToWide(Kppf::WideToHex4(units)) == nonZero);
  // Arbitrary text as hex digits: never longer than a quarter of the input.
  const std::u16string wide(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
  Check(Kppf::Hex4ToWide(wide).size() <= size / 4);
  Check(Kppf::Hex4ToWide(units).size() <= units.size() / 4);
}

void FuzzParsers(const std::string& text) {
  const char* s = text.c_str();  // up to the first NUL
  const size_t len = std::strlen(s);

  bool digits = true;
  unsigned long long ref = 0;
  for (size_t i = 0; i < len && digits; ++i) {
    digits = s[i] >= '0' && s[i] <= '9';
    // Growth stops once the value passes 32 bits, so a long run of digits cannot wrap ref back
    // into range; the digit check continues.
    if (digits && ref <= 0xFFFFFFFFull) ref = ref * 10 + static_cast<unsigned>(s[i] - '0');
  }
  uint32_t u = 0x5A5A5A5A;
  const bool uok = Kppf::ParseUnsignedDecimal(s, u);
  Check(uok == (digits && ref <= 0xFFFFFFFFull));
  // A rejected text must leave the caller's value as it was, which the preset pattern reveals.
  Check(uok ? u == ref : u == 0x5A5A5A5A);

  // Signed: optional "-", then digits in range; "-" alone and "" give 0.
  const bool negative = s[0] == '-';
  bool sdigits = true;
  unsigned long long mag = 0;
  for (size_t i = negative ? 1 : 0; i < len && sdigits; ++i) {
    sdigits = s[i] >= '0' && s[i] <= '9';
    if (sdigits && mag <= 0xFFFFFFFFull) mag = mag * 10 + static_cast<unsigned>(s[i] - '0');
  }
  // The range is lopsided: "-2147483648" passes, "2147483648" does not.
  const bool sexpect = sdigits && mag <= (negative ? 2147483648ull : 2147483647ull);
  int32_t v = 0x5A5A5A5A;
  Check(Kppf::ParseSignedDecimal(s, v) == sexpect);
  Check(sexpect ? v == (negative ? -static_cast<long long>(mag) : static_cast<long long>(mag)) : v == 0x5A5A5A5A);

  // The limit counts leading zeros too, so "000000001" is refused. Empty text is accepted as 0.
  bool hexOk = len <= 8;
  for (size_t i = 0; i < len && hexOk; ++i) hexOk = Hex(static_cast<unsigned char>(s[i])) >= 0;
  uint32_t h = 0x5A5A5A5A;
  Check(Kppf::ParseHex32(s, h) == hexOk);
  Check(hexOk ? h == (len ? std::strtoul(s, nullptr, 16) : 0) : h == 0x5A5A5A5A);

  // Base 0 would read "010" as octal 8; here it is 10. The prefix counts only at the very start,
  // so "-0x10" stops at the x and gives 0.
  const int base = (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) ? 16 : 10;
  long long r = std::strtoll(s, nullptr, base);
  if (r > INT32_MAX) r = INT32_MAX;
  if (r < INT32_MIN) r = INT32_MIN;
  Check(Kppf::ParseIntAutoBase(text) == r);
}

void FuzzCodePages(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const char* bytes = reinterpret_cast<const char*>(data);
  const int n = static_cast<int>(size);
  for (UINT cp : {65001u, 932u, 936u, 949u, 950u, 1252u, 1255u, 1258u, 54936u}) {
    const int needed = MultiByteToWideChar(cp, 0, bytes, n, nullptr, 0);
    Check(needed > 0);
    std::vector<WCHAR> wide(static_cast<size_t>(needed));
    Check(MultiByteToWideChar(cp, 0, bytes, n, wide.data(), needed) == needed);
    // With needed at 1, the shortened size would be 0, which asks for the length instead of
    // failing.
    if (needed > 1) {
      SetLastError(0);
      Check(MultiByteToWideChar(cp, 0, bytes, n, wide.data(), needed - 1) == 0 &&
            GetLastError() == ERROR_INSUFFICIENT_BUFFER);
    }

    SetLastError(0);
    const int strict = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes, n, nullptr, 0);
    // Strict mode either refuses the input or agrees with the lenient length.
    Check(strict == 0 ? GetLastError() == ERROR_NO_UNICODE_TRANSLATION : strict == needed);

    const int back = WideCharToMultiByte(cp, 0, wide.data(), needed, nullptr, 0, nullptr, nullptr);
    Check(back > 0);
    std::string narrow(static_cast<size_t>(back), '\0');
    Check(WideCharToMultiByte(cp, 0, wide.data(), needed, narrow.data(), back, nullptr, nullptr) == back);
    // Exact return of the bytes is required only for valid UTF-8, as lenient decoding replaces
    // invalid sequences.
    if (cp == 65001 && strict != 0) Check(narrow == std::string(bytes, size));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  FuzzHexToBytes(text);
  FuzzHex4(data, size);
  FuzzParsers(text);
  FuzzCodePages(data, size);
  return 0;
}
