// Buffers of the document events that may hold secrets (the job
// information carries passcodes and passwords): they are zeroed before they
// are freed. Tests watch every such release through a hook.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "compat/win_types.h"

namespace sheetui {

// Sees the bytes of every wiped buffer just before it is freed (they should
// all be 0). Null: none. Process-wide; for tests.
using SecretReleaseHook = void (*)(const BYTE* bytes, size_t size);
void SetSecretReleaseHookForTesting(SecretReleaseHook hook);

// Zeroes `size` bytes at `bytes` (kept by the compiler) and shows them to
// the hook; the caller frees the memory right after. Null or 0 does
// nothing.
void WipeForRelease(void* bytes, size_t size);

// A byte vector wiped when it goes.
class WipedBytes {
 public:
  WipedBytes() = default;
  explicit WipedBytes(size_t size) : bytes_(size) {}
  WipedBytes(const WipedBytes&) = delete;
  WipedBytes& operator=(const WipedBytes&) = delete;
  ~WipedBytes() { Clear(); }

  std::vector<BYTE>& get() { return bytes_; }
  const std::vector<BYTE>& get() const { return bytes_; }
  BYTE* data() { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }
  // Wipes and empties it.
  void Clear() {
    WipeForRelease(bytes_.data(), bytes_.size());
    bytes_.clear();
  }

 private:
  std::vector<BYTE> bytes_;
};

}  // namespace sheetui
