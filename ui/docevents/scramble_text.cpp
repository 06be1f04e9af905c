/*
 * Scrambles a short text in a stack buffer, encodes that as Base64 into the caller's buffer, and
 * wipes the scrambled copy whether or not the encoding worked.
 */
#include "ui/docevents/scramble_text.h"

#include <cstring>

#include "framework/platform/base64.h"
#include "framework/platform/value_scrambler.h"
#include "ui/docevents/secret_memory.h"

namespace sheetui {

int ScrambleText(const char* text, char* output) {
  if (!text || !output) return 0;
  output[0] = '\0';
  const size_t length = std::strlen(text);
  if (length == 0 || length > kScrambleTextInput) return 0;
  BYTE scrambled[kScrambleTextInput] = {};
  int written = 0;
  int ok = Kppf::ScrambleBytes(reinterpret_cast<const BYTE*>(text), static_cast<int>(length), scrambled, &written,
                               static_cast<int>(sizeof scrambled)) == Kppf::kCodecOk;
  int encoded = 0;
  if (ok)
    ok = Kppf::Base64Encode(scrambled, written, output, &encoded, static_cast<int>(kScrambleTextOutput + 1)) ==
         Kppf::kCodecOk;
  WipeForRelease(scrambled, sizeof scrambled);
  // Ends the text behind the encoded characters, or at index 0 after a failure, so that no partial
  // output is seen.
  output[ok ? encoded : 0] = '\0';
  return ok ? 1 : 0;
}

}  // namespace sheetui
