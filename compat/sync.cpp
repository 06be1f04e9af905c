/*
 * Backs each critical section with a heap-allocated recursive mutex. Initialize must run before
 * any other call; count and owner change only under the lock after that.
 */
#include "compat/sync.h"

#include <mutex>

#include "compat/handle_table.h"

namespace {
std::recursive_mutex& Impl(LPCRITICAL_SECTION cs) { return *static_cast<std::recursive_mutex*>(cs->impl); }
}  // namespace

extern "C" {

void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
  cs->impl = new std::recursive_mutex;
  cs->RecursionCount = 0;
  cs->OwningThread = 0;
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  delete static_cast<std::recursive_mutex*>(cs->impl);
  cs->impl = nullptr;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
  Impl(cs).lock();
  cs->OwningThread = GetCurrentThreadId();
  ++cs->RecursionCount;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (!Impl(cs).try_lock()) return FALSE;
  cs->OwningThread = GetCurrentThreadId();
  ++cs->RecursionCount;
  return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  // Both fields change before the unlock, while this thread still excludes others. With three
  // entries, only the third leave clears the owner.
  if (--cs->RecursionCount == 0) cs->OwningThread = 0;
  Impl(cs).unlock();
}
}
