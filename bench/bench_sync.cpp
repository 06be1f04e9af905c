// A critical section entered twice and left twice by one thread, the way
// the framework's nested locks take it, against a copy of the same section
// whose every entry asks the kernel for the caller's thread id (how the
// stand-in's sections recorded their owner before each thread kept its id):
// the price of one system call per entry.
#include <benchmark/benchmark.h>

#include <mutex>

#include <sys/syscall.h>
#include <unistd.h>

#include "compat/sync.h"

namespace {

// The baseline: the section as it was, owner from a system call per entry.
class KernelAskingSection {
 public:
  void Enter() {
    mutex_.lock();
    owner_ = static_cast<DWORD>(syscall(SYS_gettid));
    ++count_;
  }
  void Leave() {
    if (--count_ == 0) owner_ = 0;
    mutex_.unlock();
  }
  DWORD owner() const { return owner_; }

 private:
  std::recursive_mutex mutex_;
  LONG count_ = 0;
  DWORD owner_ = 0;
};

void BM_NestedEntryAskingTheKernel(benchmark::State& state) {
  KernelAskingSection section;
  for (auto _ : state) {
    section.Enter();
    section.Enter();
    benchmark::DoNotOptimize(section.owner());
    section.Leave();
    section.Leave();
  }
}
BENCHMARK(BM_NestedEntryAskingTheKernel);

void BM_NestedEntry(benchmark::State& state) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  for (auto _ : state) {
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    benchmark::DoNotOptimize(cs.OwningThread);
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
  }
  DeleteCriticalSection(&cs);
}
BENCHMARK(BM_NestedEntry);

}  // namespace
