/*
 * Gathers tagged items as separately owned copies and serialises them on demand into one
 * contiguous block. Adding an item only marks the cached block stale; the next build lays out
 * header, items and end marker afresh. The size limit is enforced while adding, so building can
 * use plain 32-bit sums.
 */
#include "ui/docevents/render_send_data.h"

#include <cstring>
#include <limits>
#include <new>

#include "ui/docevents/secret_memory.h"

namespace sheetui {

namespace {

// Writing byte by byte gives little-endian output on any host and needs no alignment of `at`.
void Put32(BYTE* at, uint32_t value) {
  at[0] = static_cast<BYTE>(value);
  at[1] = static_cast<BYTE>(value >> 8);
  at[2] = static_cast<BYTE>(value >> 16);
  at[3] = static_cast<BYTE>(value >> 24);
}

}  // namespace

CRenderSendData::~CRenderSendData() {
  ReleaseBlock();
  for (Item& item : items_) WipeForRelease(item.data.get(), item.padded);
}

void CRenderSendData::ReleaseBlock() {
  WipeForRelease(block_.get(), blockSize_);
  block_.reset();
  blockSize_ = 0;
}

uint32_t CRenderSendData::AddItem(int32_t id, uint32_t length, const void* data) {
  if (length == 0 || !data) return 0;
  constexpr uint64_t kMost = std::numeric_limits<uint32_t>::max();
  const uint64_t padded = (static_cast<uint64_t>(length) + 3) & ~uint64_t{3};
  // Summed in 64 bits so it cannot wrap: a first item of 5 bytes pads to 8 and gives 8 + 0 + 8 =
  // 16, a block of 44.
  const uint64_t itemBytes = 8 * (static_cast<uint64_t>(items_.size()) + 1) + dataBytes_ + padded;
  if (itemBytes + kJobDataBlockOverhead > kMost) return 0;
  Item item;
  item.id = id;
  item.length = length;
  item.padded = static_cast<uint32_t>(padded);
  // The trailing () zeroes the buffer, so the padding that Build copies out is 0.
  item.data.reset(new (std::nothrow) BYTE[item.padded]());
  if (!item.data) return 0;
  std::memcpy(item.data.get(), data, length);
  items_.push_back(std::move(item));
  dataBytes_ += static_cast<uint32_t>(padded);
  changed_ = true;
  return length;
}

uint32_t CRenderSendData::Build(uint32_t* size, const BYTE** block) {
  if (!size || !block) return 0;
  const uint32_t count = static_cast<uint32_t>(items_.size());
  const uint32_t itemBytes = 8 * count + dataBytes_;
  if (count == 0 && dataBytes_ == 0) return 0;
  const uint32_t total = itemBytes + kJobDataBlockOverhead;
  if (!changed_ && block_) {
    *size = blockSize_;
    *block = block_.get();
    return blockSize_;
  }
  std::unique_ptr<BYTE[]> built(new (std::nothrow) BYTE[total]());
  if (!built) return 0;
  BYTE* p = built.get();
  Put32(p, static_cast<uint32_t>(kJobDataBlockMarker));
  Put32(p + 4, kJobDataBlockHeaderLength);
  Put32(p + 8, kJobDataBlockVersion);
  Put32(p + 12, count);
  Put32(p + 16, itemBytes);
  p += 20;
  for (const Item& item : items_) {
    Put32(p, static_cast<uint32_t>(item.id));
    Put32(p + 4, item.length);
    std::memcpy(p + 8, item.data.get(), item.padded);
    p += 8 + item.padded;
  }
  Put32(p, static_cast<uint32_t>(kJobDataBlockEndMarker));
  Put32(p + 4, 0);
  // The old block goes only once the new one is complete, so a failed allocation leaves it and
  // changed_ as they were. Pointers from earlier calls end here.
  ReleaseBlock();
  block_ = std::move(built);
  blockSize_ = total;
  changed_ = false;
  *size = total;
  *block = block_.get();
  return total;
}

}  // namespace sheetui
