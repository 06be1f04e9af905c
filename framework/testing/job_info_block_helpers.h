// Test support: a reader of job-information block bytes written apart from
// the table's own code, straight from the wire layout (16-byte header
// "IJpK", version, count, rest length; then id, type, length, data).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Kppf::testing {

struct DecodedEntry {
  int32_t id;
  int32_t type;
  std::string data;
};

struct DecodedBlock {
  std::string magic;
  uint32_t version = 0;
  uint32_t count = 0;
  uint32_t restLength = 0;
  std::vector<DecodedEntry> entries;
};

// The little-endian numbers at byte `at`.
uint32_t ReadLe32(const std::string& b, size_t at);
uint16_t ReadLe16(const std::string& b, size_t at);

// nullopt when the bytes do not walk exactly to their end.
std::optional<DecodedBlock> DecodeJobInfoBlock(const std::string& bytes);

// The UTF-16LE text of `chars` units at byte `offset`, up to its first NUL.
std::u16string ReadUtf16Field(const std::string& record, size_t offset, size_t chars);

// Builds block bytes by hand for the reader tests.
void AppendLe32(std::string& b, uint32_t v);

std::string MakeJobInfoBlock(const std::vector<DecodedEntry>& entries, const char* magic = "IJpK",
                             uint32_t version = 2);

}  // namespace Kppf::testing
