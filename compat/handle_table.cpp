#include "compat/handle_table.h"

#include "compat/kernel.h"
#include "compat/testing/kernel.h"

#include <mutex>
#include <pthread.h>
#include <unordered_map>
#include <sys/syscall.h>
#include <unistd.h>

namespace compat {
namespace {

struct Table {
  std::mutex mutex;
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
  uintptr_t next = 0x100;
};

Table& TheTable() {
  static Table* t = new Table;  // outlives every static destructor that closes handles
  return *t;
}

thread_local DWORD t_lastError = 0;

// The calling thread's id, asked of the kernel once per thread (0 until
// then): every critical-section entry reads it. A child made by fork is a
// new thread of a new process whose only thread is the one that forked, so
// the handler forgets that thread's id there and the child asks again.
thread_local DWORD t_threadId = 0;

void ForgetThreadIdInChild() { t_threadId = 0; }

[[maybe_unused]] const int g_forkHandler = pthread_atfork(nullptr, nullptr, &ForgetThreadIdInChild);

}  // namespace

KernelObject::~KernelObject() = default;

HANDLE NewHandle(std::shared_ptr<KernelObject> object) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> g(t.mutex);
  const uintptr_t id = t.next;
  t.next += 4;
  t.objects.emplace(id, std::move(object));
  return reinterpret_cast<HANDLE>(id);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE h) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> g(t.mutex);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
  return it == t.objects.end() ? nullptr : it->second;
}

bool RemoveHandle(HANDLE h) {
  std::shared_ptr<KernelObject> doomed;  // destroyed outside the lock
  Table& t = TheTable();
  std::lock_guard<std::mutex> g(t.mutex);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
  if (it == t.objects.end()) return false;
  doomed = std::move(it->second);
  t.objects.erase(it);
  return true;
}

}  // namespace compat

extern "C" {

DWORD GetLastError() { return compat::t_lastError; }
void SetLastError(DWORD error) { compat::t_lastError = error; }

BOOL CloseHandle(HANDLE h) {
  if (h == GetCurrentThread()) return TRUE;  // a pseudo handle: nothing to close
  if (!compat::RemoveHandle(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL DuplicateHandle(HANDLE, HANDLE source, HANDLE, LPHANDLE target, DWORD, BOOL, DWORD) {
  auto obj = source == GetCurrentThread() ? compat::CurrentThreadObject() : compat::LookupHandle(source);
  if (!obj || !target) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *target = compat::NewHandle(std::move(obj));
  return TRUE;
}

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }
DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
DWORD GetCurrentThreadId() {
  DWORD id = compat::t_threadId;
  if (id == 0) [[unlikely]] {
    id = static_cast<DWORD>(syscall(SYS_gettid));
    compat::t_threadId = id;
  }
  return id;
}
}
