/*
 * Converts between bytes and Base64 text by way of a 24-bit group, which holds three bytes or four
 * 6-bit values, first one highest. Both directions check the pointers, then zero the out-length,
 * then check sizes and room, so a failure past the pointer check leaves a defined count. The
 * decoder draws its characters through one helper that skips white space and signals the end, and
 * it stores the count after each group.
 */
#include "framework/platform/base64.h"

#include <cstdint>

namespace Kppf {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of a character of the alphabet, -1 for any other.
int ValueOf(unsigned char c) {
  // The ranges follow the order of kAlphabet, so this is its inverse: 'a' gives 26 and '0' gives
  // 52.
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsSpace(unsigned char c) { return (c >= 9 && c <= 13) || c == ' '; }

}  // namespace

int Base64Encode(const BYTE* input, int length, char* output, int* outLength, int capacity) {
  if (!input || !output || !outLength) return kCodecNullArgument;
  *outLength = 0;
  if (length < 1 || capacity < 1) return kCodecBadInput;
  // Computed in 64 bits, since the result for a large `length` does not fit an int. Four bytes
  // give 4 * ((4 + 2) / 3) = 8 characters and so need a capacity of 9.
  const int64_t encoded = 4 * ((static_cast<int64_t>(length) + 2) / 3);
  if (capacity < encoded + 1) return kCodecOutputTooSmall;

  int out = 0;
  for (int i = 0; i < length; i += 3) {
    const int rest = length - i;
    // Bytes missing from the last group count as zero bits. "A" (0x41) gives the group 0x410000,
    // whose top two values are both 16, "QQ", followed by "==".
    const uint32_t group = (static_cast<uint32_t>(input[i]) << 16) |
                           (rest > 1 ? static_cast<uint32_t>(input[i + 1]) << 8 : 0) |
                           (rest > 2 ? static_cast<uint32_t>(input[i + 2]) : 0);
    output[out++] = kAlphabet[(group >> 18) & 0x3F];
    output[out++] = kAlphabet[(group >> 12) & 0x3F];
    output[out++] = rest > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=';
    output[out++] = rest > 2 ? kAlphabet[group & 0x3F] : '=';
  }
  *outLength = out;
  return kCodecOk;
}

int Base64Decode(const char* text, int length, BYTE* output, int* outLength, int capacity) {
  if (!text || !output || !outLength) return kCodecNullArgument;
  *outLength = 0;
  if (length < 1 || capacity < 1) return kCodecBadInput;
  const int64_t groups = (static_cast<int64_t>(length) + 3) / 4;
  if (capacity < 3 * groups) return kCodecOutputTooSmall;

  int pos = 0;
  // The next character that is not white space, or NUL at the end.
  auto next = [&]() -> unsigned char {
    while (pos < length && text[pos] != '\0' && IsSpace(static_cast<unsigned char>(text[pos]))) ++pos;
    // A NUL inside the text comes back just like the end, and decoding stops on either, so nothing
    // behind it is read.
    return pos < length ? static_cast<unsigned char>(text[pos++]) : '\0';
  };

  int out = 0;
  for (;;) {
    int values[4];
    int count = 0;  // characters of the alphabet in this group
    int pads = 0;
    for (int k = 0; k < 4; ++k) {
      const unsigned char c = next();
      if (c == '\0') {
        if (k == 0) {
          *outLength = out;
          return kCodecOk;
        }
        return kCodecBadInput;  // a group without its padding
      }
      if (c == '=') {
        // Padding can start at the third place at the earliest, because a single character carries
        // 6 bits, less than one byte.
        if (k < 2 || (pads == 0 && count != k)) return kCodecBadInput;
        ++pads;
        continue;
      }
      if (pads > 0) return kCodecBadInput;  // a character after "="
      const int v = ValueOf(c);
      if (v < 0) return kCodecBadInput;
      values[count++] = v;
    }
    // Two, three or four characters give 1, 2 or 3 bytes; `count` is at least 2 here, as earlier
    // padding was refused above.
    const int bytes = count - 1;
    if (out + bytes > capacity) return kCodecOutputTooSmall;
    const uint32_t group = (static_cast<uint32_t>(values[0]) << 18) | (static_cast<uint32_t>(values[1]) << 12) |
                           (count > 2 ? static_cast<uint32_t>(values[2]) << 6 : 0) |
                           (count > 3 ? static_cast<uint32_t>(values[3]) : 0);
    output[out++] = static_cast<BYTE>(group >> 16);
    if (bytes > 1) output[out++] = static_cast<BYTE>(group >> 8);
    if (bytes > 2) output[out++] = static_cast<BYTE>(group);
    *outLength = out;
    if (pads > 0) {
      // Only white space may follow the padding.
      if (next() != '\0') return kCodecBadInput;
      return kCodecOk;
    }
  }
}

}  // namespace Kppf
