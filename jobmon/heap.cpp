/*
 * Holds one process-wide heap handle that each function checks, so that allocating or freeing
 * without a heap does nothing.
 */
#include "jobmon/heap.h"

#include "compat/kernel.h"

namespace jobmon {
namespace {

HANDLE g_heap = nullptr;

}  // namespace

bool CreateMonitorHeap() {
  if (!g_heap) g_heap = HeapCreate(0, 0x8000, 0);
  return g_heap != nullptr;
}

void DestroyMonitorHeap() {
  if (g_heap) HeapDestroy(g_heap);
  g_heap = nullptr;
}

void* HeapZeroAlloc(size_t bytes) {
  if (!g_heap) return nullptr;
  // A request for 0 bytes takes one.
  return HeapAlloc(g_heap, HEAP_ZERO_MEMORY, bytes ? bytes : 1);
}

void HeapFreeBlock(void* block) {
  if (block && g_heap) HeapFree(g_heap, 0, block);
}

}  // namespace jobmon
