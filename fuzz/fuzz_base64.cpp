// kp-fuzz-link: kppf
// Base64 decoding of arbitrary text: never writes past the capacity, accepts
// exactly the canonical alphabet with padding (checked against a reference
// decoder), and encoding followed by decoding gives the bytes back, also
// through the value scrambler's text form.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "framework/platform/base64.h"
#include "framework/platform/value_scrambler.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

int ValueOf(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Reference: white space dropped, text up to the first NUL, complete
// groups, padding only at the very end.
std::optional<std::string> Reference(const std::string& text) {
  std::string s;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == 0) break;
    if ((c >= 9 && c <= 13) || c == ' ') continue;
    s += ch;
  }
  if (s.size() % 4 != 0) return std::nullopt;
  size_t pads = 0;
  while (pads < 2 && pads < s.size() && s[s.size() - 1 - pads] == '=') ++pads;
  std::string out;
  for (size_t i = 0; i < s.size(); i += 4) {
    uint32_t group = 0;
    const bool last = i + 4 == s.size();
    const size_t chars = last ? 4 - pads : 4;
    for (size_t k = 0; k < 4; ++k) {
      if (k >= chars) continue;
      const int v = ValueOf(static_cast<unsigned char>(s[i + k]));
      if (v < 0) return std::nullopt;
      group |= static_cast<uint32_t>(v) << (18 - 6 * k);
    }
    out += static_cast<char>(group >> 16);
    if (chars > 2) out += static_cast<char>(group >> 8);
    if (chars > 3) out += static_cast<char>(group);
  }
  return out;
}

void FuzzDecode(const std::string& text, int capacity) {
  if (capacity < 0) return;
  const int length = static_cast<int>(text.size());
  std::vector<BYTE> out(static_cast<size_t>(capacity) + 16, 0xEE);
  int n = -1;
  const int code = Kppf::Base64Decode(text.data(), length, out.data(), &n, capacity);
  for (size_t i = static_cast<size_t>(capacity); i < out.size(); ++i) Check(out[i] == 0xEE);
  Check(n >= 0 && n <= capacity);
  if (length < 1 || capacity < 1) {
    Check(code == Kppf::kCodecBadInput && n == 0);
    return;
  }
  if (capacity < 3 * ((length + 3) / 4)) {
    Check(code == Kppf::kCodecOutputTooSmall && n == 0);
    return;
  }
  const std::optional<std::string> want = Reference(text);
  if (!want) {
    Check(code == Kppf::kCodecBadInput);
    return;
  }
  Check(code == Kppf::kCodecOk);
  Check(std::string(out.begin(), out.begin() + n) == *want);
}

void FuzzRoundTrip(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const int length = static_cast<int>(size);
  const int capacity = static_cast<int>((size + 2) / 3 * 4 + 1);
  std::string text(static_cast<size_t>(capacity), '\0');
  int n = 0;
  Check(Kppf::Base64Encode(data, length, text.data(), &n, capacity) == Kppf::kCodecOk);
  Check(n == capacity - 1);
  int refused = -1;
  Check(Kppf::Base64Encode(data, length, text.data(), &refused, capacity - 1) == Kppf::kCodecOutputTooSmall);
  Check(refused == 0);
  std::vector<BYTE> back((size + 2) / 3 * 3);
  int m = 0;
  Check(Kppf::Base64Decode(text.data(), n, back.data(), &m, static_cast<int>(back.size())) == Kppf::kCodecOk);
  Check(m == length && std::memcmp(back.data(), data, size) == 0);

  const std::string plain(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  Check(Kppf::DecodeSecureValue(Kppf::EncodeSecureValue(plain)) == plain);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int length = static_cast<int>(size);
  // The exact capacity the codec asks for, one less, and a few small ones.
  for (int capacity : {3 * ((length + 3) / 4), 3 * ((length + 3) / 4) - 1, 0, 1, 2, 3})
    FuzzDecode(text, capacity);
  FuzzRoundTrip(data, size);
  // Decoding scrambled text never fails loudly.
  (void)Kppf::DecodeSecureValue(text);
  return 0;
}
