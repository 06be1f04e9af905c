// Blocks for the small model objects that a decode makes and a release
// drops on every message (values, identifiers, bindings, lists, PDUs).
// Each thread keeps the blocks its objects gave back, by size in steps of
// 16 bytes up to 256, a bounded number of each, and hands them out again
// before it asks malloc; larger sizes go straight to malloc. A block may be
// given back by another thread than the one that took it. Under
// AddressSanitizer a kept block is poisoned, so a use after release is
// still reported.
#pragma once

#include <cstddef>
#include <new>

// A block of at least n bytes; null without memory.
void* PmsTakeBlock(size_t n) noexcept;
// Gives back a block of PmsTakeBlock(n), with the same n; null does nothing.
void PmsGiveBlock(void* block, size_t n) noexcept;

// The class-wide allocation of the model's small objects; a class that
// derives from it is made and destroyed through the blocks above.
struct PmsSmallObject {
  static void* operator new(size_t n) {
    void* p = PmsTakeBlock(n);
    if (!p) throw std::bad_alloc();
    return p;
  }
  static void* operator new(size_t n, const std::nothrow_t&) noexcept { return PmsTakeBlock(n); }
  static void operator delete(void* p, size_t n) noexcept { PmsGiveBlock(p, n); }
};
