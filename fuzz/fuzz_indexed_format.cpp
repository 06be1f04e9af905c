// kp-fuzz-link: sheetui_core
// Any format and arguments through the indexed wide formatter: the first
// byte gives the capacity, the second the number of arguments (up to 24),
// each then a kind byte (odd: a text of the next byte's length in units,
// even: a 32-bit number); the rest is the format in UTF-16. The text must
// stay below the capacity and match what FormatIndexedText gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ui/docevents/indexed_format.h"

namespace {

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  char16_t Unit() {
    const uint16_t low = Byte();
    return static_cast<char16_t>(low | (static_cast<uint16_t>(Byte()) << 8));
  }
  int32_t Int() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
    return static_cast<int32_t>(v);
  }
  bool Done() const { return at_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  const size_t capacity = in.Byte();
  const size_t count = in.Byte() % 25;
  std::vector<std::u16string> texts;
  texts.reserve(count);
  std::vector<sheetui::IndexedArgument> arguments;
  for (size_t i = 0; i < count; ++i) {
    if (in.Byte() & 1) {
      const size_t length = in.Byte() % 32;
      std::u16string text;
      for (size_t k = 0; k < length; ++k) {
        const char16_t c = in.Unit();
        if (c != 0) text.push_back(c);
      }
      texts.push_back(std::move(text));
      arguments.emplace_back(texts.back().c_str());
    } else {
      arguments.emplace_back(in.Int());
    }
  }
  std::u16string format;
  while (!in.Done()) {
    const char16_t c = in.Unit();
    if (c != 0) format.push_back(c);
  }

  std::vector<sheetui::IndexedPiece> pieces;
  int conversions = 0;
  const size_t count_of_pieces = sheetui::ParseIndexedFormat(format.c_str(), pieces, conversions);
  if (count_of_pieces > sheetui::kIndexedFormatMaxPieces || conversions < 0 ||
      static_cast<size_t>(conversions) > count_of_pieces)
    abort();
  size_t covered = 0;
  for (const sheetui::IndexedPiece& piece : pieces) {
    if (piece.start != covered || piece.length == 0) abort();
    covered += piece.length;
  }
  if (covered != format.size()) abort();

  const std::u16string text = sheetui::FormatIndexedText(format.c_str(), arguments, capacity);
  if (capacity != 0 && text.size() >= capacity) abort();
  std::vector<char16_t> destination(capacity != 0 ? capacity : text.size() + 1, u'#');
  const size_t length = sheetui::FormatIndexedW(destination.data(), capacity, format.c_str(), arguments);
  if (length != text.size() || std::u16string(destination.data()) != text) abort();
  return 0;
}
