/*
 * Hands out fixed and moveable blocks from the C heap and keeps a set of the live ones of each
 * kind, both under one lock. A fixed block's handle is its own address; a moveable block's handle
 * is the address of a record that points at the memory, so the memory can move while the handle
 * stays the same. Calls that take a handle look it up in these sets before following it, so an
 * unknown one gives an error instead of a heap access.
 */
#include "compat/memory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace {

// The live blocks, so that a stray or second LocalFree is refused.
std::mutex& BlocksLock() {
  // Built on first use, so allocations made while other static objects are being constructed find
  // it ready.
  static std::mutex lock;
  return lock;
}
std::unordered_set<void*>& Blocks() {
  static std::unordered_set<void*> blocks;
  return blocks;
}

// `bytes` of memory, zero-filled only when asked: a block the caller fills
// itself (a bitmap read from a file) is not written twice. The choice is
// made here rather than by a memset after malloc, which an optimiser may
// turn into a calloc that zero-fills every block.
void* Allocate(size_t bytes, bool zeroed) { return zeroed ? std::calloc(bytes, 1) : std::malloc(bytes); }

}  // namespace

extern "C" {

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
  if ((flags & ~LMEM_ZEROINIT) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A request for 0 bytes gets one, since malloc(0) may return null, which would read as a failure
  // here.
  void* block = Allocate(bytes ? bytes : 1, (flags & LMEM_ZEROINIT) != 0);
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard<std::mutex> g(BlocksLock());
  Blocks().insert(block);
  return block;
}

HLOCAL LocalFree(HLOCAL block) {
  if (!block) return nullptr;
  {
    std::lock_guard<std::mutex> g(BlocksLock());
    // Erased before the memory is freed: once freed, the address could be handed to another thread
    // and entered again, and a late erase would drop that new block.
    if (Blocks().erase(block) == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      // Returning the handle itself signals failure; null signals success.
      return block;
    }
  }
  std::free(block);
  return nullptr;
}

}  // extern "C"

namespace {

// A moveable block: its handle is the address of this record.
struct MoveableBlock {
  // Changes when GlobalReAlloc moves the block.
  void* memory;
  // Locks not yet undone, at most GMEM_LOCKCOUNT.
  UINT locks;
  // At least 1; tells GlobalReAlloc where added bytes begin.
  size_t size;
};
std::unordered_set<MoveableBlock*>& Moveables() {
  static std::unordered_set<MoveableBlock*> blocks;
  return blocks;
}
// The record of a live moveable handle, else null; under BlocksLock.
MoveableBlock* FindMoveable(HGLOBAL handle) {
  // The cast pointer serves only as a key until the set confirms it, so a foreign handle is not
  // dereferenced.
  auto* record = static_cast<MoveableBlock*>(handle);
  return Moveables().count(record) ? record : nullptr;
}
bool IsFixed(HGLOBAL handle) { return Blocks().count(handle) != 0; }

}  // namespace

extern "C" {

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  if ((flags & GMEM_MOVEABLE) == 0) return LocalAlloc(flags, bytes);
  if ((flags & ~(GMEM_MOVEABLE | GMEM_ZEROINIT)) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  void* memory = Allocate(bytes ? bytes : 1, (flags & GMEM_ZEROINIT) != 0);
  auto* record = static_cast<MoveableBlock*>(std::malloc(sizeof(MoveableBlock)));
  // Either allocation may have failed alone; free ignores null, so both can be released without
  // telling which.
  if (!memory || !record) {
    std::free(memory);
    std::free(record);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  record->memory = memory;
  record->size = bytes ? bytes : 1;
  record->locks = 0;
  std::lock_guard<std::mutex> g(BlocksLock());
  Moveables().insert(record);
  return record;
}

HGLOBAL GlobalFree(HGLOBAL block) {
  MoveableBlock* record = nullptr;
  {
    // This scope must end before LocalFree is called, because LocalFree takes the same lock and
    // std::mutex cannot be taken twice by one thread.
    std::lock_guard<std::mutex> g(BlocksLock());
    record = FindMoveable(block);
    if (record) Moveables().erase(record);
  }
  if (!record) return LocalFree(block);
  std::free(record->memory);
  std::free(record);
  return nullptr;
}

LPVOID GlobalLock(HGLOBAL block) {
  std::lock_guard<std::mutex> g(BlocksLock());
  if (MoveableBlock* record = FindMoveable(block)) {
    if (record->locks < GMEM_LOCKCOUNT) ++record->locks;
    return record->memory;
  }
  if (block && IsFixed(block)) return block;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

BOOL GlobalUnlock(HGLOBAL block) {
  std::lock_guard<std::mutex> g(BlocksLock());
  MoveableBlock* record = FindMoveable(block);
  if (!record) {
    // A fixed block has no lock count, so FALSE comes with NO_ERROR for it.
    SetLastError(block && IsFixed(block) ? NO_ERROR : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (record->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  // With two locks the first call returns TRUE and the second FALSE with NO_ERROR, so a caller
  // needs the last error to tell the final unlock from a failure.
  if (--record->locks != 0) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags) {
  if ((flags & ~(GMEM_MOVEABLE | GMEM_ZEROINIT)) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::mutex> g(BlocksLock());
  MoveableBlock* record = FindMoveable(block);
  if (!record) {
    SetLastError(block && IsFixed(block) ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A locked block's address is in use by a caller, so it is resized only when GMEM_MOVEABLE
  // permits a move.
  if (record->locks != 0 && (flags & GMEM_MOVEABLE) == 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const size_t size = bytes ? bytes : 1;
  // On failure realloc leaves the old memory alone, and the record is not yet changed, so the
  // handle stays valid at its old size.
  void* memory = std::realloc(record->memory, size);
  if (!memory) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Must run before record->size is updated: growing from 16 to 24 bytes clears bytes 16 to 23,
  // which realloc leaves undefined.
  if ((flags & GMEM_ZEROINIT) && size > record->size)
    std::memset(static_cast<BYTE*>(memory) + record->size, 0, size - record->size);
  record->memory = memory;
  record->size = size;
  return record;
}

UINT GlobalFlags(HGLOBAL block) {
  std::lock_guard<std::mutex> g(BlocksLock());
  if (MoveableBlock* record = FindMoveable(block)) return record->locks;
  return block && IsFixed(block) ? 0 : GMEM_INVALID_HANDLE;
}

}  // extern "C"

PVOID SecureZeroMemory(PVOID memory, SIZE_T bytes) {
  // Writes through volatile must be carried out, whereas a plain memset may be dropped when the
  // memory is not read again.
  volatile BYTE* p = static_cast<volatile BYTE*>(memory);
  for (SIZE_T i = 0; i < bytes; ++i) p[i] = 0;
  return memory;
}
