// Test support: job-data blocks as the UI plug-in builds them for the
// render plug-in (sent with the private escape KQDj or written to the
// job-information file), written from the block's layout apart from the
// plug-in's reader:
//   {int32 -2, uint32 header length}, {uint32 version, uint32 item count,
//   uint32 item bytes (8 per item plus the padded data)}, then the items
//   {int32 id, uint32 length, data padded with zeros to a multiple of 4},
//   then the end item {int32 -1, uint32 0}.
// A header longer than 12 bytes is filled with `headerFill` bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace render::testing {

class JobDataBlockWriter {
 public:
  JobDataBlockWriter& Item(int32_t id, const void* data, size_t n) {
    Put(items_, static_cast<uint32_t>(id));
    Put(items_, static_cast<uint32_t>(n));
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (n) items_.insert(items_.end(), bytes, bytes + n);
    while (items_.size() % 4) items_.push_back(0);
    ++count_;
    return *this;
  }
  JobDataBlockWriter& Item(int32_t id, const std::vector<unsigned char>& data) {
    return Item(id, data.data(), data.size());
  }
  JobDataBlockWriter& Values(int32_t id, int32_t a, int32_t b) {
    const int32_t v[2] = {a, b};
    return Item(id, v, sizeof v);
  }
  // The header's length (12 unless given) and version.
  JobDataBlockWriter& Header(uint32_t length, uint32_t version = 0x10000, std::vector<unsigned char> fill = {}) {
    headerLength_ = length;
    version_ = version;
    headerFill_ = std::move(fill);
    return *this;
  }

  std::vector<unsigned char> Build() const {
    std::vector<unsigned char> out;
    Put(out, static_cast<uint32_t>(-2));
    Put(out, headerLength_);
    Put(out, version_);
    Put(out, count_);
    Put(out, static_cast<uint32_t>(items_.size()));
    for (size_t i = 12; i < headerLength_; ++i) out.push_back(i - 12 < headerFill_.size() ? headerFill_[i - 12] : 0);
    out.insert(out.end(), items_.begin(), items_.end());
    Put(out, static_cast<uint32_t>(-1));
    Put(out, 0);
    return out;
  }

 private:
  static void Put(std::vector<unsigned char>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
  }

  std::vector<unsigned char> items_;
  uint32_t count_ = 0;
  uint32_t headerLength_ = 12;
  uint32_t version_ = 0x10000;
  std::vector<unsigned char> headerFill_;
};

}  // namespace render::testing
