// A reader of the job-data block (ui/docevents/render_send_data.h) for the
// tests, written from the block's format apart from the writer: every field
// is checked, and a block that is not exactly what the format says is
// refused with the reason.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "compat/win_types.h"

namespace sheetui::testing {

struct JobDataItem {
  int32_t id = 0;
  std::vector<BYTE> data;
};

inline uint32_t ReadLe32(const BYTE* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

// The items of `size` bytes at `block`, in order; false with `error` set
// when the block is malformed.
inline bool ReadJobDataBlock(const BYTE* block, size_t size, std::vector<JobDataItem>& items, std::string& error) {
  items.clear();
  if (!block || size < 28) return error = "shorter than a block without items", false;
  if (static_cast<int32_t>(ReadLe32(block)) != -2) return error = "no start marker -2", false;
  if (ReadLe32(block + 4) != 12) return error = "header length is not 12", false;
  if (ReadLe32(block + 8) != 0x10000) return error = "version is not 0x10000", false;
  const uint32_t count = ReadLe32(block + 12);
  const uint64_t itemBytes = ReadLe32(block + 16);
  if (itemBytes + 28 != size) return error = "item bytes do not match the size", false;
  size_t at = 20;
  for (uint32_t i = 0; i < count; ++i) {
    if (size - at < 8 + 8) return error = "item " + std::to_string(i) + " runs past the end", false;
    JobDataItem item;
    item.id = static_cast<int32_t>(ReadLe32(block + at));
    const uint64_t length = ReadLe32(block + at + 4);
    const uint64_t padded = (length + 3) / 4 * 4;
    if (padded > size - at - 8 - 8) return error = "item " + std::to_string(i) + " data runs past the end", false;
    item.data.assign(block + at + 8, block + at + 8 + length);
    at += 8 + static_cast<size_t>(padded);
    items.push_back(std::move(item));
  }
  if (at != 20 + itemBytes) return error = "items do not fill the item bytes", false;
  if (static_cast<int32_t>(ReadLe32(block + at)) != -1 || ReadLe32(block + at + 4) != 0)
    return error = "no end marker", false;
  return true;
}

inline bool ReadJobDataBlock(const std::vector<BYTE>& block, std::vector<JobDataItem>& items, std::string& error) {
  return ReadJobDataBlock(block.data(), block.size(), items, error);
}

}  // namespace sheetui::testing
