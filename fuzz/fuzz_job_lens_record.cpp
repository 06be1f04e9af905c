// kp-fuzz-link: kppf
// Any bytes as the document monitor's job record, converted into the older
// block layout (ConvertJobLensData) in a block of exactly the size its
// destination count needs: a record shorter than its count says is refused;
// otherwise the numbers land converted, each text field holds the record's
// text up to its first NUL within the field and zeros after it, and the
// address of the first entry points into the block.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/platform/doc_monitor_library.h"
#include "fuzz/fuzz_support.h"

namespace {

using kpfuzz::Check;
using kpfuzz::U32;

// The field of `n` bytes at `to` holds the text at `from` (cut at its first
// NUL or the field's end) and zeros after it.
bool FieldHolds(const BYTE* to, const BYTE* from, size_t n) {
  size_t len = 0;
  while (len < n && from[len] != 0) ++len;
  if (std::memcmp(to, from, len) != 0) return false;
  for (size_t i = len; i < n; ++i)
    if (to[i] != 0) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly the input's bytes, so a read past the record shows.
  const std::vector<BYTE> record(data, data + size);
  if (size < Kppf::kJobLensRecordHeader) {
    BYTE block[Kppf::kJobLensBlockHeader] = {};
    Check(!Kppf::ConvertJobLensData(record.empty() ? nullptr : record.data(), size, block));
    return 0;
  }
  const uint32_t count = U32(record.data() + 4);
  const bool fits = uint64_t{count} * Kppf::kJobLensRecordEntry <= size - Kppf::kJobLensRecordHeader;
  if (!fits) {
    BYTE block[Kppf::kJobLensBlockHeader] = {};
    Check(!Kppf::ConvertJobLensData(record.data(), size, block));
    return 0;
  }
  const size_t blockSize = Kppf::JobLensConvertedSize(count);
  Check(blockSize == Kppf::kJobLensBlockHeader + Kppf::kJobLensBlockEntry * size_t{count});
  std::vector<BYTE> block(blockSize, 0);
  Check(Kppf::ConvertJobLensData(record.data(), size, block.data()));

  const BYTE* r = record.data();
  const BYTE* b = block.data();
  Check(U32(b) == count);
  Check(U32(b + 4) == (U32(r + 8) == 3 ? 2u : 0u));
  Check(U32(b + 8) == U32(r + 12));
  Check(FieldHolds(b + 12, r + 16, 260));
  Check(FieldHolds(b + 272, r + 276, 256));
  uint64_t first;
  std::memcpy(&first, b + 528, 8);
  Check(first == reinterpret_cast<uintptr_t>(b + Kppf::kJobLensBlockHeader));
  for (uint32_t i = 0; i < count; ++i) {
    const BYTE* from = r + Kppf::kJobLensRecordHeader + Kppf::kJobLensRecordEntry * i;
    const BYTE* to = b + Kppf::kJobLensBlockHeader + Kppf::kJobLensBlockEntry * i;
    Check(U32(to) == Kppf::kJobLensBlockEntry);
    Check(U32(to + 4) == (U32(from + 4) == 6 ? 1u : 0u));
    Check(U32(to + 8) == U32(from + 8));
    static constexpr size_t kTexts[][2] = {{12, 260}, {272, 64}, {336, 260}, {596, 32}, {628, 32}};
    for (const auto& [offset, n] : kTexts) Check(FieldHolds(to + offset, from + offset, n));
  }
  return 0;
}
