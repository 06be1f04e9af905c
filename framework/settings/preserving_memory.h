// CPreservingMemory: the data block of one settings store: a pointer, its
// size and whether this object owns (and frees) the bytes. The DEVMODE
// store's block is borrowed from the caller's private DEVMODE section; the
// other blocks are owned.
#pragma once

#include <cstdint>
#include <memory>

#include "compat/win_types.h"

namespace Kppf {

class CPreservingMemory {
 public:
  CPreservingMemory() = default;
  CPreservingMemory(const CPreservingMemory&) = delete;
  CPreservingMemory& operator=(const CPreservingMemory&) = delete;
  // Frees the block when owned.
  virtual ~CPreservingMemory();
  // Frees the block when owned, clears the pointer and the owned flag; the
  // size stays.
  virtual void Reset();

  // Reset, then a new owned block of `size` zero bytes. False (and no
  // block) when the memory is not there.
  bool AllocateZeroed(DWORD size);
  // Reset, then `block` (not owned; may be null) of `size` bytes.
  void Borrow(BYTE* block, DWORD size);

  BYTE* Data() const { return m_data; }
  DWORD Size() const { return m_size; }
  bool Owned() const { return m_owned; }

 private:
  BYTE* m_data = nullptr;
  DWORD m_size = 0;
  bool m_owned = false;
  std::unique_ptr<BYTE[]> m_storage;  // the bytes when owned
};

}  // namespace Kppf
