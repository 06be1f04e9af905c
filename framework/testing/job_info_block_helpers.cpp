/*
 * Decodes block bytes into entries and builds such bytes from entries, both through the same
 * little-endian helpers. The decoder walks by each entry's own length and merely reports the
 * header's count and rest length, so a test must compare those itself.
 */
#include "framework/testing/job_info_block_helpers.h"

namespace Kppf::testing {

uint32_t ReadLe32(const std::string& b, size_t at) {
  uint32_t v = 0;
  // The unsigned cast keeps bytes from 0x80 up from sign-extending over the higher ones; at()
  // throws past the end.
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b.at(at + i));
  return v;
}

uint16_t ReadLe16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b.at(at)) | static_cast<unsigned char>(b.at(at + 1)) << 8);
}

std::optional<DecodedBlock> DecodeJobInfoBlock(const std::string& bytes) {
  if (bytes.size() < 16) return std::nullopt;
  DecodedBlock block;
  block.magic = bytes.substr(0, 4);
  block.version = ReadLe32(bytes, 4);
  block.count = ReadLe32(bytes, 8);
  block.restLength = ReadLe32(bytes, 12);
  size_t at = 16;
  while (at < bytes.size()) {
    if (bytes.size() - at < 12) return std::nullopt;
    DecodedEntry e{static_cast<int32_t>(ReadLe32(bytes, at)), static_cast<int32_t>(ReadLe32(bytes, at + 4)), {}};
    const uint32_t n = ReadLe32(bytes, at + 8);
    at += 12;
    // Compares with the bytes left, since at + n could wrap where size_t has 32 bits.
    if (n > bytes.size() - at) return std::nullopt;
    e.data = bytes.substr(at, n);
    at += n;
    block.entries.push_back(e);
  }
  return block;
}

std::u16string ReadUtf16Field(const std::string& record, size_t offset, size_t chars) {
  std::u16string s;
  for (size_t i = 0; i < chars; ++i) {
    const char16_t c = ReadLe16(record, offset + 2 * i);
    if (!c) break;
    s.push_back(c);
  }
  return s;
}

void AppendLe32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
}

std::string MakeJobInfoBlock(const std::vector<DecodedEntry>& entries, const char* magic, uint32_t version) {
  std::string body;
  for (const auto& e : entries) {
    AppendLe32(body, static_cast<uint32_t>(e.id));
    AppendLe32(body, static_cast<uint32_t>(e.type));
    AppendLe32(body, static_cast<uint32_t>(e.data.size()));
    body += e.data;
  }
  std::string b(magic, 4);
  AppendLe32(b, version);
  AppendLe32(b, static_cast<uint32_t>(entries.size()));
  // Counts the entries without the 16-byte header: a single entry with 3 data bytes gives 12 + 3 =
  // 15.
  AppendLe32(b, static_cast<uint32_t>(body.size()));
  return b + body;
}

}  // namespace Kppf::testing
