/*
 * Keeps one process-wide 4-byte key and XORs values with it. The key comes from a configuration
 * file, is parsed strictly and is stored as one atomic word, which ScrambleBytes reads once per
 * call. Encoding scrambles and then applies Base64; decoding runs the two steps backwards, so both
 * must happen under the same key.
 */
#include "framework/platform/value_scrambler.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "compat/profile.h"
#include "framework/platform/spooler_info.h"

namespace Kppf {

namespace {

// Byte 0 goes to the top: A7 3D 5C 19 becomes 0xA73D5C19. Unpack must mirror this order.
uint32_t Pack(const ScrambleKey& key) {
  return (uint32_t{key[0]} << 24) | (uint32_t{key[1]} << 16) | (uint32_t{key[2]} << 8) | uint32_t{key[3]};
}

ScrambleKey Unpack(uint32_t word) {
  return {static_cast<BYTE>(word >> 24), static_cast<BYTE>(word >> 16), static_cast<BYTE>(word >> 8),
          static_cast<BYTE>(word)};
}

// One 32-bit word, so a reader gets the old key or the new one and no mixture of their bytes. The
// local static is set up on first use, whichever caller comes first.
std::atomic<uint32_t>& KeyInUse() {
  static std::atomic<uint32_t> key{Pack(kDefaultScrambleKey)};
  return key;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

std::optional<ScrambleKey> ParseScrambleKey(const std::u16string& text) {
  // The exact length also keeps the index 2 * i + 1 below within the text.
  if (text.size() != 8) return std::nullopt;
  ScrambleKey key{};
  for (size_t i = 0; i < 4; ++i) {
    const int hi = HexDigit(text[2 * i]);
    const int lo = HexDigit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // "A7" gives 10 × 16 + 7 = 167.
    key[i] = static_cast<BYTE>(hi * 16 + lo);
  }
  return key;
}

ScrambleKey ReadScrambleKey(const std::u16string& cfgPath) {
  if (cfgPath.empty()) return kDefaultScrambleKey;
  // Room for one character more than a key, so a longer value is seen.
  char16_t buffer[16] = {};
  const DWORD n =
      GetPrivateProfileStringW(kScrambleKeySection, kScrambleKeyName, u"", buffer, 16, cfgPath.c_str());
  // A value too long for the buffer comes back cut to 15 characters, still not 8, and so falls to
  // the default.
  return ParseScrambleKey(std::u16string(buffer, n)).value_or(kDefaultScrambleKey);
}

ScrambleKey ConfigureScrambleKey(const std::u16string& cfgPath) {
  const ScrambleKey key = ReadScrambleKey(cfgPath);
  SetScrambleKey(key);
  return key;
}

ScrambleKey ConfigureScrambleKeyForPrinter(HANDLE printer) {
  return ConfigureScrambleKey(GetDependentFileByExtension(printer, u".cfg"));
}

ScrambleKey GetScrambleKey() { return Unpack(KeyInUse().load(std::memory_order_relaxed)); }

void SetScrambleKey(const ScrambleKey& key) { KeyInUse().store(Pack(key), std::memory_order_relaxed); }

int ScrambleBytes(const BYTE* input, int length, BYTE* output, int* outLength, int capacity) {
  if (!input || !output || !outLength) return kCodecNullArgument;
  *outLength = 0;
  if (length < 1 || capacity < 1) return kCodecBadInput;
  // Copied once, so a SetScrambleKey on another thread cannot change the key in the middle of a
  // value.
  const ScrambleKey key = GetScrambleKey();
  for (int i = 0; i < length; i += 4) {
    const int chunk = length - i < 4 ? length - i : 4;
    // Checked before writing, so a group is written whole or not at all: 6 bytes into a capacity
    // of 5 leave 4 written.
    if (i + chunk > capacity) return kCodecOutputTooSmall;
    for (int k = 0; k < chunk; ++k) output[i + k] = static_cast<BYTE>(input[i + k] ^ key[k]);
    *outLength = i + chunk;
  }
  return kCodecOk;
}

std::string EncodeSecureValue(const std::string& text) {
  const size_t len = std::strlen(text.c_str());
  // The bound keeps the `capacity` computed below within an int: the largest length allowed gives
  // 2147483641.
  if (len == 0 || len > static_cast<size_t>(INT32_MAX / 4 * 3 - 3)) return {};
  const int n = static_cast<int>(len);
  std::vector<BYTE> scrambled(len + 1);
  int scrambledLength = 0;
  if (ScrambleBytes(reinterpret_cast<const BYTE*>(text.data()), n, scrambled.data(), &scrambledLength, n + 1) !=
      kCodecOk) {
    return {};
  }
  // Four characters for each started group of 3 bytes, and one spare: 4 bytes give 2 × 4 + 1 = 9.
  // The resize at the end drops what was not used.
  const int capacity = (n + 2) / 3 * 4 + 1;
  std::string encoded(static_cast<size_t>(capacity), '\0');
  int encodedLength = 0;
  if (Base64Encode(scrambled.data(), scrambledLength, encoded.data(), &encodedLength, capacity) != kCodecOk) {
    return {};
  }
  encoded.resize(static_cast<size_t>(encodedLength));
  return encoded;
}

std::string DecodeSecureValue(const std::string& text) {
  // Leaves room for the n + 1 passed as capacity below.
  if (text.empty() || text.size() > static_cast<size_t>(INT32_MAX - 1)) return {};
  const int n = static_cast<int>(text.size());
  std::vector<BYTE> decoded(text.size() + 1);
  int decodedLength = 0;
  if (Base64Decode(text.data(), n, decoded.data(), &decodedLength, n + 1) != kCodecOk || decodedLength == 0) {
    return {};
  }
  std::vector<BYTE> plain(static_cast<size_t>(decodedLength) + 1);
  int plainLength = 0;
  if (ScrambleBytes(decoded.data(), decodedLength, plain.data(), &plainLength, decodedLength + 1) != kCodecOk) {
    return {};
  }
  // The string is built up to the first NUL, so the extra byte of `plain` must hold one; an
  // unscrambled NUL before it ends the value earlier.
  plain[static_cast<size_t>(plainLength)] = 0;
  return std::string(reinterpret_cast<const char*>(plain.data()));
}

}  // namespace Kppf
