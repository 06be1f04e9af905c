// The PostScript core's receiver of the user-interface plug-in's watermark
// code: the private escape KQDo, whose input is one block of a piece of
// PostScript text with the injection point it belongs at.
//
// A block (65,548 bytes, little-endian):
//
//   offset 0   DWORD  continuation: 0 in a piece's first block, 1 in later ones
//   offset 4   DWORD  data bytes: always 0x10000
//   offset 8   WORD   injection point: 17 (end of the set-up), 102 (end of a
//                     page's set-up), 105 (before showpage)
//   offset 10  WORD   page number (the sender's page count, from 0)
//   offset 12  65,536 bytes: up to 65,535 bytes of text, then zero bytes
//
// A piece is its first block's text followed by the texts of the continued
// blocks after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "compat/win_types.h"

namespace kphost {

inline constexpr ULONG kEscPostScriptWatermark = 0x4B51446F;  // "KQDo"
inline constexpr size_t kWatermarkBlockSize = 65548;
inline constexpr size_t kWatermarkBlockData = 0x10000;
inline constexpr size_t kWatermarkBlockText = 65535;
// The most text the pieces of one page (or of the set-up) may add up to.
inline constexpr size_t kMostInjectedText = 16u << 20;

struct WatermarkBlock {
  bool continued = false;
  WORD point = 0;
  WORD page = 0;
  std::string text;
};

// Reads one block. False, with the reason in `error`, for a block of
// another size, a continuation other than 0 or 1, a data-bytes field other
// than 0x10000, an injection point other than 17, 102 or 105, text that
// fills all 65,536 bytes (no zero byte ends it) or a non-zero byte after
// the zero byte that ends the text.
bool ReadWatermarkBlock(const void* input, size_t size, WatermarkBlock& block, std::string& error);

// One piece of injected text.
struct Injection {
  WORD point = 0;
  WORD page = 0;  // as the blocks give it
  std::string text;
  size_t blocks = 0;
};

// Joins blocks into pieces, in the order they came.
class InjectionCollector {
 public:
  // A first block starts a piece; a continued block adds to the last piece,
  // which must have its point and page number. False, with the reason in
  // `error` and nothing taken, for a continued block without such a piece
  // or text beyond kMostInjectedText in all.
  bool Take(WatermarkBlock block, std::string& error);
  bool empty() const { return pieces_.empty(); }
  size_t bytes() const { return bytes_; }
  const std::vector<Injection>& pieces() const { return pieces_; }
  // The pieces of `point`, taken out; the others stay.
  std::vector<Injection> TakePoint(WORD point);
  // Every piece, taken out.
  std::vector<Injection> TakeAll();

 private:
  std::vector<Injection> pieces_;
  size_t bytes_ = 0;
};

}  // namespace kphost
