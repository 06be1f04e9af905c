// Base64 (the standard alphabet "A"-"Z", "a"-"z", "0"-"9", "+", "/" with "="
// padding, no line breaks) over caller buffers, for the scrambled values
// that settings stores and job headers carry.
//
// Both functions return 0 on success or a negative code:
//   kCodecNullArgument    (-1) a null input, output or out-length pointer;
//   kCodecBadInput        (-2) a length or capacity below 1, or (decoding)
//                              text that is not Base64;
//   kCodecOutputTooSmall  (-3) the capacity cannot hold the result.
// They never write past `capacity` bytes of `output`.
#pragma once

#include "compat/win_types.h"

namespace Kppf {

inline constexpr int kCodecOk = 0;
inline constexpr int kCodecNullArgument = -1;
inline constexpr int kCodecBadInput = -2;
inline constexpr int kCodecOutputTooSmall = -3;

// Encodes `length` bytes as 4 × ceil(length / 3) characters, each group of
// 3 bytes as 4 characters and a final group of 1 or 2 bytes padded with
// "==" or "=". Writes no terminating NUL, but needs room for one: a capacity
// below the encoded length + 1 returns -3 with nothing written. `*outLength`
// is the number of characters written (0 on any failure).
int Base64Encode(const BYTE* input, int length, char* output, int* outLength, int capacity);

// Decodes the first `length` characters of `text` (less when a NUL comes
// first). White space (bytes 9 to 13 and 32) between characters is skipped.
// The text must be complete groups of four characters, the last of which may
// end in "=" or "=="; after the padding only white space may follow. A
// capacity below 3 × ((length + 3) / 4) returns -3 before anything is read.
// A character outside the alphabet, padding elsewhere than at the end of the
// last group, text after the padding, or a tail of 1 to 3 characters
// without its padding returns -2. `*outLength` is the number of bytes
// written (0 on a failure before decoding began; on -2 the bytes before the
// fault stay in `output` but must not be used).
int Base64Decode(const char* text, int length, BYTE* output, int* outLength, int capacity);

}  // namespace Kppf
