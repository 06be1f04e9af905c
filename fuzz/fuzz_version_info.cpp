// kp-fuzz-link: kp_compat
// Any bytes as a version block, queried with the paths callers use and
// with a path taken from the input (after its first 0xFF byte): every
// answer lies inside the block (its root's length, never past the bytes
// given), a text answer holds a NUL inside its length, and a block the
// check refuses answers nothing.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "compat/version_info.h"
#include "fuzz/fuzz_support.h"

namespace {

using kpfuzz::Check;

void CheckAnswer(const std::vector<BYTE>& block, const std::u16string& path, bool valid) {
  size_t offset = 0;
  UINT length = 0;
  std::string error;
  bool text = false;
  const bool found = compat::FindVersionValue(block.data(), block.size(), path, offset, length, error, &text);
  if (!valid) {
    Check(!found);
    return;
  }
  if (!found) {
    Check(!error.empty());
    return;
  }
  const size_t root = block[0] | (block[1] << 8);
  Check(root <= block.size());
  const size_t bytes = text ? 2u * length : length;
  Check(offset <= root && bytes <= root - offset);
  if (text && length > 0) {
    bool terminated = false;
    for (size_t at = offset; at + 1 < offset + 2 * length; at += 2) terminated |= block[at] == 0 && block[at + 1] == 0;
    Check(terminated);
  }
  if (length == 0) Check(offset + 2 <= root && block[offset] == 0 && block[offset + 1] == 0);
  // Through the platform call, over the same bytes.
  LPVOID buffer = nullptr;
  UINT answered = 0;
  Check(VerQueryValueW(block.data(), path.c_str(), &buffer, &answered) == TRUE);
  Check(static_cast<const BYTE*>(buffer) == block.data() + offset && answered == length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, 0xFF, size));
  const size_t blockSize = split ? static_cast<size_t>(split - data) : size;
  std::vector<BYTE> block(data, data + blockSize);
  std::u16string own;
  if (split) {
    for (const uint8_t* p = split + 1; p < data + size && own.size() < 256; ++p) own += static_cast<char16_t>(*p);
  }
  std::string error;
  const bool valid = compat::CheckVersionBlock(block.data(), block.size(), error);
  Check(valid || !error.empty());
  if (block.size() < 2) return 0;
  for (const char16_t* path : {u"\\", u"\\VarFileInfo\\Translation", u"\\StringFileInfo\\040904b0\\ProductVersion",
                               u"\\StringFileInfo\\040904B0\\LegalCopyRight", u"\\StringFileInfo", u""}) {
    CheckAnswer(block, path, valid);
  }
  if (split) CheckAnswer(block, own, valid);
  return 0;
}
