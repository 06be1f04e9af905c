// TlsAlloc and its companions (declared in compat/kernel.h).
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

thread_local std::vector<Slot> t_slots;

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
  if (dwTlsIndex >= t_slots.size() || t_slots[dwTlsIndex].generation != generation) return nullptr;
  return t_slots[dwTlsIndex].value;
}

BOOL TlsSetValue(DWORD dwTlsIndex, LPVOID lpTlsValue) {
  unsigned long generation = 0;
  if (!Generation(dwTlsIndex, &generation)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (dwTlsIndex >= t_slots.size()) t_slots.resize(dwTlsIndex + 1);
  t_slots[dwTlsIndex] = Slot{generation, lpTlsValue};
  return TRUE;
}

}  // extern "C"
