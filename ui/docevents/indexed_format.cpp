/*
 * Formats text in two passes: the format is cut into pieces that refer back to it by offset, then
 * arguments are bound to indices and the pieces printed in format order. Binding finishes before
 * output starts, because a later piece can replace the argument that an earlier one with the same
 * index prints. FormatIndexedW relies on FormatIndexedText staying below a nonzero capacity, which
 * leaves room for the NUL.
 */
#include "ui/docevents/indexed_format.h"

#include <algorithm>
#include <optional>

#include "compat/windows.h"

namespace sheetui {
namespace {

// Conversions are recognised while fewer pieces than this exist.
constexpr size_t kConversionPieceLimit = 19;

bool IsConversionLetter(char16_t c) { return c == u's' || c == u'S' || c == u'd' || c == u'D'; }

IndexedPiece Conversion(size_t start, size_t length, char16_t letter, int index) {
  IndexedPiece piece;
  piece.kind = (letter == u's' || letter == u'S') ? IndexedPieceKind::kString : IndexedPieceKind::kNumber;
  piece.start = start;
  piece.length = length;
  piece.index = index;
  piece.prints = letter == u's' || letter == u'd';
  return piece;
}

void AddLiteral(std::vector<IndexedPiece>& pieces, size_t at, size_t length) {
  // The parser adds one character at a time, so touching literals are joined: "%x" becomes one
  // piece of length 2.
  if (!pieces.empty() && pieces.back().kind == IndexedPieceKind::kLiteral &&
      pieces.back().start + pieces.back().length == at) {
    pieces.back().length += length;
    return;
  }
  IndexedPiece piece;
  piece.start = at;
  piece.length = length;
  pieces.push_back(piece);
}

std::u16string Decimal(int32_t number) {
  char16_t text[16] = {};
  wsprintfW(text, u"%d", number);
  return text;
}

}  // namespace

size_t ParseIndexedFormat(const char16_t* format, std::vector<IndexedPiece>& pieces, int& conversions) {
  pieces.clear();
  conversions = 0;
  if (format == nullptr) return 0;
  size_t at = 0;
  while (format[at] != 0) {
    // Once 19 pieces exist, the rest goes to AddLiteral and merges into at most one more, which
    // keeps the total within 20.
    if (format[at] == u'%' && pieces.size() < kConversionPieceLimit) {
      const char16_t next = format[at + 1];
      // The third character is read only after a digit was found in the second, so the look-ahead
      // never passes the NUL.
      if (next >= u'1' && next <= u'9' && IsConversionLetter(format[at + 2])) {
        pieces.push_back(Conversion(at, 3, format[at + 2], next - u'1'));
        ++conversions;
        at += 3;
        continue;
      }
      if (IsConversionLetter(next)) {
        // The running count includes numbered conversions: in "%2s%s" both pieces get index 1, and
        // both print the second argument.
        pieces.push_back(Conversion(at, 2, next, conversions));
        ++conversions;
        at += 2;
        continue;
      }
      if (next == u'%') {
        IndexedPiece piece;
        piece.kind = IndexedPieceKind::kPercent;
        piece.start = at;
        piece.length = 2;
        pieces.push_back(piece);
        at += 2;
        continue;
      }
    }
    AddLiteral(pieces, at, 1);
    ++at;
  }
  return pieces.size();
}

std::u16string FormatIndexedText(const char16_t* format, std::span<const IndexedArgument> arguments,
                                 size_t capacity) {
  std::vector<IndexedPiece> pieces;
  int conversions = 0;
  ParseIndexedFormat(format, pieces, conversions);

  // The arguments by index, taken in the order of the indices and, within
  // one index, of the pieces.
  std::vector<std::optional<IndexedArgument>> byIndex(static_cast<size_t>(conversions));
  size_t next = 0;
  for (int k = 0; k < conversions; ++k) {
    for (const IndexedPiece& piece : pieces) {
      if (piece.index != k) continue;
      // In "%1s%1s" with one argument, the first piece binds it to index 0 and the second, finding
      // the list used up, clears it again, so neither prints.
      if (next < arguments.size())
        byIndex[static_cast<size_t>(k)] = arguments[next];
      else
        byIndex[static_cast<size_t>(k)].reset();
      ++next;
    }
  }

  std::u16string out;
  for (const IndexedPiece& piece : pieces) {
    std::u16string text;
    const bool bound = piece.index >= 0 && piece.index < conversions;
    if (bound) {
      if (!piece.prints) continue;
      const std::optional<IndexedArgument>& argument = byIndex[static_cast<size_t>(piece.index)];
      if (argument && piece.kind == IndexedPieceKind::kString && argument->isText && argument->text != nullptr)
        text = argument->text;
      else if (argument && piece.kind == IndexedPieceKind::kNumber && !argument->isText)
        text = Decimal(argument->number);
    } else if (piece.kind == IndexedPieceKind::kPercent) {
      text = u"%";
    } else {
      // A lone "%5s" has index 4 against a count of 1, so it lands here and prints as written.
      text.assign(format + piece.start, piece.length);
    }
    // Reaching the capacity counts as too long because the NUL needs a unit: at capacity 11,
    // "12/04/" plus "10000" makes 6 + 5 = 11 and the year is dropped. Later, shorter pieces may
    // still fit.
    if (capacity != 0 && out.size() + text.size() >= capacity) continue;
    out += text;
  }
  return out;
}

size_t FormatIndexedW(char16_t* destination, size_t capacity, const char16_t* format,
                      std::span<const IndexedArgument> arguments) {
  if (destination == nullptr) return 0;
  const std::u16string text = FormatIndexedText(format, arguments, capacity);
  std::copy(text.begin(), text.end(), destination);
  destination[text.size()] = 0;
  return text.size();
}

}  // namespace sheetui
