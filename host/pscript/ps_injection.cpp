/*
 * Checks one binary block of watermark code and unpacks it into a WatermarkBlock, then joins such
 * blocks into pieces that wait for their place in the job. What ReadWatermarkBlock fills is what
 * InjectionCollector::Take expects. Take relies on the order of arrival, since a continued block
 * can only join the last piece. pieces_ and bytes_ change together, so the limit on text counts
 * just what is still waiting.
 */
#include "host/pscript/ps_injection.h"

#include <cstring>
#include <utility>

#include "compat/winddiui.h"

namespace kphost {
namespace {

uint32_t Dword(const BYTE* at) {
  uint32_t v = 0;
  std::memcpy(&v, at, 4);
  return v;
}

WORD Word(const BYTE* at) { return static_cast<WORD>(at[0] | at[1] << 8); }

}  // namespace

bool ReadWatermarkBlock(const void* input, size_t size, WatermarkBlock& block, std::string& error) {
  // This size check covers the fixed offsets read below: 12 bytes of fields and 65,536 of data
  // make 65,548.
  if (!input || size != kWatermarkBlockSize) {
    error = "a watermark block of " + std::to_string(input ? size : 0) + " bytes (a block has " +
            std::to_string(kWatermarkBlockSize) + ")";
    return false;
  }
  const auto* bytes = static_cast<const BYTE*>(input);
  const uint32_t continuation = Dword(bytes);
  const uint32_t data = Dword(bytes + 4);
  const WORD point = Word(bytes + 8);
  if (continuation > 1) {
    error = "a watermark block with continuation " + std::to_string(continuation) + " (0 or 1)";
    return false;
  }
  if (data != kWatermarkBlockData) {
    error = "a watermark block with " + std::to_string(data) + " data bytes (always 65536)";
    return false;
  }
  if (point != PSINJECT_ENDSETUP && point != PSINJECT_ENDPAGESETUP && point != PSINJECT_SHOWPAGE) {
    error = "a watermark block for injection point " + std::to_string(point) + " (17, 102 or 105)";
    return false;
  }
  const BYTE* text = bytes + 12;
  const void* zero = std::memchr(text, 0, kWatermarkBlockData);
  if (!zero) {
    error = "a watermark block whose text has no end (no zero byte in its 65536 data bytes)";
    return false;
  }
  const size_t length = static_cast<size_t>(static_cast<const BYTE*>(zero) - text);
  for (size_t i = length; i < kWatermarkBlockData; ++i) {
    if (text[i]) {
      error = "a watermark block with a non-zero byte at " + std::to_string(12 + i) + ", after its text's end";
      return false;
    }
  }
  // Filled only after the last check, so a refused block leaves the caller's `block` as it was.
  block.continued = continuation == 1;
  block.point = point;
  block.page = Word(bytes + 10);
  block.text.assign(reinterpret_cast<const char*>(text), length);
  return true;
}

bool InjectionCollector::Take(WatermarkBlock block, std::string& error) {
  const size_t length = block.text.size();
  // bytes_ does not pass the limit, so the subtraction cannot wrap: with 16,777,000 bytes held,
  // 216 are left and a block of 217 is refused.
  if (length > kMostInjectedText - bytes_) {
    error = "more than " + std::to_string(kMostInjectedText) + " bytes of watermark code for one page";
    return false;
  }
  if (block.continued) {
    if (pieces_.empty() || pieces_.back().point != block.point || pieces_.back().page != block.page) {
      error = "a continued watermark block for point " + std::to_string(block.point) + " of page " +
              std::to_string(block.page) + " without its piece's first block";
      return false;
    }
    pieces_.back().text += block.text;
    ++pieces_.back().blocks;
  } else {
    pieces_.push_back({block.point, block.page, std::move(block.text), 1});
  }
  bytes_ += length;
  return true;
}

std::vector<Injection> InjectionCollector::TakePoint(WORD point) {
  std::vector<Injection> taken, kept;
  for (Injection& piece : pieces_) (piece.point == point ? taken : kept).push_back(std::move(piece));
  pieces_ = std::move(kept);
  // Counted afresh from the pieces that stay, which gives the room of the taken ones to later
  // blocks.
  bytes_ = 0;
  for (const Injection& piece : pieces_) bytes_ += piece.text.size();
  return taken;
}

std::vector<Injection> InjectionCollector::TakeAll() {
  bytes_ = 0;
  return std::exchange(pieces_, {});
}

}  // namespace kphost
