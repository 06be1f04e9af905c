// The monitor's private heap: every block the monitor allocates is a
// zero-filled block of it, freed by its owner. The heap is made when the
// module attaches to the process (DllEntryPoint, monitor_state.h) and
// destroyed when it detaches.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include "compat/win_types.h"

namespace jobmon {

// Makes the heap (initial size 0x8000 bytes, no maximum); false on failure.
bool CreateMonitorHeap();
void DestroyMonitorHeap();

// A zero-filled block of `bytes`; null when the heap is missing or full.
void* HeapZeroAlloc(size_t bytes);
// Frees a block of HeapZeroAlloc; null is allowed.
void HeapFreeBlock(void* block);

// Owning pointers over heap blocks: raw bytes and text, and objects
// constructed in a block of their own.
struct HeapBlockDeleter {
  void operator()(void* p) const { HeapFreeBlock(p); }
};
template <class T>
using HeapBuffer = std::unique_ptr<T, HeapBlockDeleter>;
using HeapText = HeapBuffer<char>;
using HeapWideText = HeapBuffer<WCHAR>;

template <class T>
struct HeapObjectDeleter {
  void operator()(T* p) const {
    if (!p) return;
    p->~T();
    HeapFreeBlock(p);
  }
};
template <class T>
using HeapObject = std::unique_ptr<T, HeapObjectDeleter<T>>;

// Constructs a T in a zero-filled block; null when the block cannot be had.
template <class T, class... Args>
HeapObject<T> MakeHeapObject(Args&&... args) {
  void* block = HeapZeroAlloc(sizeof(T));
  if (!block) return nullptr;
  return HeapObject<T>(new (block) T(std::forward<Args>(args)...));
}

}  // namespace jobmon
