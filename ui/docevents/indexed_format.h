// FormatIndexedW: a small UTF-16 formatter with positional arguments, so that
// one argument list (year, month, day) prints in the order a locale asks for
// ("%2s/%3s/%1d", "%3s/%2s/%1d", "%1d/%2s/%3s"). It has fixed rules of its
// own and is not a wrapper of another formatter.
//
// A format is split into at most kIndexedFormatMaxPieces pieces:
//   literal text      any run of characters that is not a conversion
//   percent           "%%", prints one "%"
//   string, number    "%s"/"%S", "%d"/"%D": argument index = the number of
//                     conversions before it
//   numbered          "%" digit 1-9 then s, S, d or D: index = digit - 1
// Lower-case conversions print; upper-case ones take their argument and
// print nothing. "%" followed by anything else is literal. Conversions are
// recognised only while fewer than 19 pieces exist; the rest of the format
// is then literal text.
//
// The conversion count C is the number of string and number pieces. For
// each index k below C, every conversion piece with index k, in piece
// order, takes the next argument (a later one overwrites the earlier); a
// piece whose index is C or more takes none and prints its own characters.
//
// Arguments are typed: a conversion whose argument is missing (the list ran
// out) or of the other kind (a number for "%s", a text for "%d"), or a null
// text, prints nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace sheetui {

constexpr size_t kIndexedFormatMaxPieces = 20;

enum class IndexedPieceKind { kLiteral, kPercent, kString, kNumber };

struct IndexedPiece {
  IndexedPieceKind kind = IndexedPieceKind::kLiteral;
  size_t start = 0;   // offset in the format
  size_t length = 0;  // characters in the format
  int index = -1;     // argument index of a conversion, else -1
  bool prints = true; // false for "%S" and "%D"
};

// One argument: a NUL-terminated UTF-16 text or a 32-bit number.
struct IndexedArgument {
  IndexedArgument(const char16_t* value) : isText(true), text(value) {}  // NOLINT: implicit on purpose
  IndexedArgument(int32_t value) : number(value) {}                      // NOLINT: implicit on purpose
  bool isText = false;
  const char16_t* text = nullptr;
  int32_t number = 0;
};

// Splits `format` (null reads as empty) into `pieces`; `conversions` gets C.
// Returns the number of pieces.
size_t ParseIndexedFormat(const char16_t* format, std::vector<IndexedPiece>& pieces, int& conversions);

// The formatted text, each piece skipped whole when a capacity is set and
// the text so far plus the piece would reach it (capacity 0: no limit).
std::u16string FormatIndexedText(const char16_t* format, std::span<const IndexedArgument> arguments,
                                 size_t capacity = 0);

// Writes the formatted text and its NUL to `destination` (capacity in
// characters, 0: no limit, the caller's buffer then large enough) and
// returns its length; a null destination writes nothing and gives 0.
size_t FormatIndexedW(char16_t* destination, size_t capacity, const char16_t* format,
                      std::span<const IndexedArgument> arguments);
inline size_t FormatIndexedW(char16_t* destination, size_t capacity, const char16_t* format,
                             std::initializer_list<IndexedArgument> arguments) {
  return FormatIndexedW(destination, capacity, format, std::span<const IndexedArgument>(arguments));
}

}  // namespace sheetui
