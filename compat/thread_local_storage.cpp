// TlsAlloc and its companions (declared in compat/kernel.h).
#include <pthread.h>

#include <memory>
#include <mutex>
#include <vector>

#include "compat/kernel.h"

namespace {

constexpr DWORD kIndexes = 1088;

// Each index carries a generation that TlsAlloc advances, so a slot a
// thread set under an earlier allocation of the same index reads as null.
struct Indexes {
  std::mutex mutex;
  std::vector<bool> used = std::vector<bool>(kIndexes, false);
  std::vector<unsigned long> generation = std::vector<unsigned long>(kIndexes, 0);
};

Indexes& TheIndexes() {
  static Indexes* indexes = new Indexes;  // slots may be read until the very end
  return *indexes;
}

struct Slot {
  unsigned long generation = 0;
  void* value = nullptr;
};

// A thread's slots. The pointer is trivially destructible, so the slots stay
// usable while the process exits (atexit handlers and static destructors
// may still read them, as on the platform); a thread that ends frees them
// through the key's destructor. The main thread's stay until the end.
using Slots = std::vector<Slot>;
thread_local Slots* t_slots = nullptr;

void FreeSlots(void* slots) {
  t_slots = nullptr;
  std::unique_ptr<Slots> gone(static_cast<Slots*>(slots));
}

Slots* MySlots(bool create) {
  if (t_slots || !create) return t_slots;
  static pthread_key_t key;
  static const int made = pthread_key_create(&key, FreeSlots);
  auto slots = std::make_unique<Slots>();
  if (made == 0) pthread_setspecific(key, slots.get());
  t_slots = slots.release();
  return t_slots;
}

// The current generation of an allocated index; false when not allocated.
bool Generation(DWORD index, unsigned long* generation) {
  if (index >= kIndexes) return false;
  Indexes& ix = TheIndexes();
  std::lock_guard<std::mutex> lock(ix.mutex);
  if (!ix.used[index]) return false;
  *generation = ix.generation[index];
  return true;
}

}  // namespace

extern "C" {

DWORD TlsAlloc() {
  Indexes& ix = TheIndexes();
  std::lock_guard<std::mutex> lock(ix.mutex);
  for (DWORD i = 0; i < kIndexes; ++i) {
    if (!ix.used[i]) {
      ix.used[i] = true;
      ++ix.generation[i];
      return i;
    }
  }
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return TLS_OUT_OF_INDEXES;
}

BOOL TlsFree(DWORD dwTlsIndex) {
  Indexes& ix = TheIndexes();
  std::lock_guard<std::mutex> lock(ix.mutex);
  if (dwTlsIndex >= kIndexes || !ix.used[dwTlsIndex]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ix.used[dwTlsIndex] = false;
  ++ix.generation[dwTlsIndex];
  return TRUE;
}

LPVOID TlsGetValue(DWORD dwTlsIndex) {
  unsigned long generation = 0;
  if (!Generation(dwTlsIndex, &generation)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SetLastError(0);
  const Slots* slots = MySlots(false);
  if (!slots || dwTlsIndex >= slots->size() || (*slots)[dwTlsIndex].generation != generation) return nullptr;
  return (*slots)[dwTlsIndex].value;
}

BOOL TlsSetValue(DWORD dwTlsIndex, LPVOID lpTlsValue) {
  unsigned long generation = 0;
  if (!Generation(dwTlsIndex, &generation)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Slots* slots = MySlots(true);
  if (dwTlsIndex >= slots->size()) slots->resize(dwTlsIndex + 1);
  (*slots)[dwTlsIndex] = Slot{generation, lpTlsValue};
  return TRUE;
}

}  // extern "C"
