// The stored form of a password that the outside accounting prompt
// answered: its bytes scrambled with the program's value scrambler, then
// standard Base64.
#pragma once

#include <cstddef>

namespace sheetui {

// The work buffer of the scrambled bytes and the longest stored form.
inline constexpr size_t kScrambleTextInput = 64;
inline constexpr size_t kScrambleTextOutput = 128;

// Writes the stored form of `text` (its bytes before the NUL, at most
// kScrambleTextInput) and a NUL into `output`, which holds at least
// kScrambleTextOutput + 1 bytes: 1. 0 for a null argument, the empty text,
// a text too long for the work buffer or a failed encoding (`output` then
// holds the empty text).
int ScrambleText(const char* text, char* output);

}  // namespace sheetui
