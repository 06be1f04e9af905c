// A zero-filled work buffer of the global heap that frees itself: the
// drawing code's scratch rows, points and palettes.
//
//   ScratchBlock<BYTE> rows(height * rowBytes);
//   if (!rows) return 0;  // no memory
#pragma once

#include <cstddef>
#include <cstdint>

#include "compat/memory.h"
#include "compat/win_types.h"

namespace render {

template <class T>
class ScratchBlock {
 public:
  // `count` elements; none (null) for 0, for a size that does not fit
  // 32 bits, or when the memory is not there.
  explicit ScratchBlock(uint64_t count) {
    const uint64_t bytes = count * sizeof(T);
    if (count == 0 || count > 0xFFFFFFFFull / sizeof(T) || bytes > 0xFFFFFFFFull) return;
    data_ = static_cast<T*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(bytes)));
    if (data_) count_ = static_cast<size_t>(count);
  }
  ~ScratchBlock() {
    if (data_) GlobalFree(data_);
  }
  ScratchBlock(const ScratchBlock&) = delete;
  ScratchBlock& operator=(const ScratchBlock&) = delete;

  explicit operator bool() const { return data_ != nullptr; }
  T* get() { return data_; }
  const T* get() const { return data_; }
  T& operator[](size_t i) { return data_[i]; }
  size_t size() const { return count_; }

 private:
  T* data_ = nullptr;
  size_t count_ = 0;
};

}  // namespace render
