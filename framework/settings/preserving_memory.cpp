/*
 * Switches one block between owned zeroed bytes and borrowed bytes, releasing the former block
 * first either way.
 */
#include "framework/settings/preserving_memory.h"

#include <new>

namespace Kppf {

CPreservingMemory::~CPreservingMemory() = default;

void CPreservingMemory::Reset() {
  m_storage.reset();
  m_data = nullptr;
  m_owned = false;
}

bool CPreservingMemory::AllocateZeroed(DWORD size) {
  Reset();
  m_size = size;
  // A zero size still takes one byte, so Data() is not null.
  m_storage.reset(new (std::nothrow) BYTE[size ? size : 1]());
  if (!m_storage) return false;
  m_data = m_storage.get();
  m_owned = true;
  return true;
}

void CPreservingMemory::Borrow(BYTE* block, DWORD size) {
  Reset();
  m_data = block;
  m_size = size;
}

}  // namespace Kppf
