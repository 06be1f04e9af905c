/*
 * Checks that GetCurrentThreadId matches the kernel's id, in threads and after a fork, and that
 * critical sections count entries, name their owner and keep other threads out. Helper threads and
 * forked children only record results; the expectations run in the test's own thread once they
 * have been joined or waited for.
 */
#include "compat/sync.h"

#include <gtest/gtest.h>

#include <latch>
#include <set>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "compat/handle_table.h"

namespace {

DWORD KernelThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

// A critical section for one test.
class Section {
 public:
  Section() { InitializeCriticalSection(&cs_); }
  ~Section() { DeleteCriticalSection(&cs_); }
  // A copy would carry the same impl pointer, and both destructors would delete it.
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;
  CRITICAL_SECTION* get() { return &cs_; }

 private:
  CRITICAL_SECTION cs_{};
};

TEST(ThreadIdTest, EveryLiveThreadAnswersItsOwnKernelIdOnEveryCall) {
  constexpr int kThreads = 6;
  struct Seen {
    DWORD first = 0, again = 0, kernel = 0;
  };
  // Slot 0 belongs to the calling thread. Each other thread writes only its own slot, so the
  // vector needs no lock.
  std::vector<Seen> seen(kThreads + 1);
  seen[0] = {GetCurrentThreadId(), GetCurrentThreadId(), KernelThreadId()};
  // The kernel may reuse an id once its thread has ended; without the latch, the distinct count
  // could fall short of seven.
  std::latch allAsked(kThreads);  // every thread alive until all have asked
  std::vector<std::thread> threads;
  for (int i = 1; i <= kThreads; ++i) {
    threads.emplace_back([&, i] {
      seen[i].first = GetCurrentThreadId();
      seen[i].kernel = KernelThreadId();
      allAsked.arrive_and_wait();
      seen[i].again = GetCurrentThreadId();
    });
  }
  for (auto& t : threads) t.join();
  std::set<DWORD> distinct;
  for (const Seen& s : seen) {
    EXPECT_NE(s.kernel, 0u);
    EXPECT_EQ(s.first, s.kernel);
    EXPECT_EQ(s.again, s.kernel);
    distinct.insert(s.first);
  }
  EXPECT_EQ(distinct.size(), seen.size());
}

// In a child made by fork: 0 when the child's thread id is its own (not
// the forking thread's) and a critical section entered there records it.
int CheckForkedChild(DWORD parentThread) {
  const DWORD id = GetCurrentThreadId();
  // An id remembered from before the fork would still be the parent's and give 1 here; 2 is kept
  // for a wrong owner.
  if (id != KernelThreadId() || id == parentThread) return 1;
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  const bool owner = cs.OwningThread == KernelThreadId();
  LeaveCriticalSection(&cs);
  DeleteCriticalSection(&cs);
  return owner ? 0 : 2;
}

// Forks from the calling thread, whose id is known beforehand; the child's
// answer from CheckForkedChild.
int ForkAndCheck() {
  const DWORD parentThread = GetCurrentThreadId();
  const pid_t pid = fork();
  // _exit keeps the child from returning into the remaining tests and from running the exit
  // handlers it inherited.
  if (pid == 0) _exit(CheckForkedChild(parentThread));
  if (pid < 0) return -1;
  int status = 0;
  // Negative results can't be mistaken for an exit status, which is 0 to 255. A child killed by a
  // signal also ends up here.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -2;
  return WEXITSTATUS(status);
}

TEST(ThreadIdTest, ForkedChildAnswersItsOwnId) {
  EXPECT_EQ(ForkAndCheck(), 0) << "forked from the main thread";
  int fromThread = -3;
  std::thread([&] { fromThread = ForkAndCheck(); }).join();
  EXPECT_EQ(fromThread, 0) << "forked from another thread";
  EXPECT_EQ(GetCurrentThreadId(), KernelThreadId()) << "the parent keeps its own";
}

TEST(CriticalSectionTest, OwnerEntersAgainAndEveryEntryNeedsItsLeave) {
  Section s;
  CRITICAL_SECTION* cs = s.get();
  EXPECT_EQ(cs->RecursionCount, 0);
  EXPECT_EQ(cs->OwningThread, 0u);
  EnterCriticalSection(cs);
  // Enter, try and enter bring the count to 3; the two leaves below bring it to 1, with the owner
  // unchanged.
  EXPECT_TRUE(TryEnterCriticalSection(cs));
  EnterCriticalSection(cs);
  EXPECT_EQ(cs->RecursionCount, 3);
  EXPECT_EQ(cs->OwningThread, KernelThreadId());
  LeaveCriticalSection(cs);
  LeaveCriticalSection(cs);
  EXPECT_EQ(cs->RecursionCount, 1);
  EXPECT_EQ(cs->OwningThread, KernelThreadId());
  LeaveCriticalSection(cs);
  EXPECT_EQ(cs->RecursionCount, 0);
  EXPECT_EQ(cs->OwningThread, 0u);
}

TEST(CriticalSectionTest, AnotherThreadEntersOnlyAfterTheLastLeave) {
  Section s;
  CRITICAL_SECTION* cs = s.get();
  // The other thread's attempt, made while this thread waits for it.
  auto tryFromAnotherThread = [cs] {
    struct Result {
      BOOL entered = FALSE;
      DWORD owner = 0, self = 0;
      LONG count = 0;
    } r;
    // A separate thread is essential, since the owner's own attempt would succeed as a re-entry.
    // The join completes r before it is returned.
    std::thread([&] {
      r.self = KernelThreadId();
      r.entered = TryEnterCriticalSection(cs);
      // The fields are read only while the section is held, and the leave must come from the
      // thread that entered.
      if (r.entered) {
        r.owner = cs->OwningThread;
        r.count = cs->RecursionCount;
        LeaveCriticalSection(cs);
      }
    }).join();
    return r;
  };
  EnterCriticalSection(cs);
  EnterCriticalSection(cs);
  EXPECT_FALSE(tryFromAnotherThread().entered) << "held twice";
  LeaveCriticalSection(cs);
  EXPECT_FALSE(tryFromAnotherThread().entered) << "still held once";
  EXPECT_EQ(cs->OwningThread, KernelThreadId());
  LeaveCriticalSection(cs);
  const auto r = tryFromAnotherThread();
  ASSERT_TRUE(r.entered);
  EXPECT_EQ(r.owner, r.self);
  EXPECT_NE(r.owner, KernelThreadId());
  // A count of 1 shows that the two refused attempts left nothing behind in it.
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(cs->RecursionCount, 0);
  EXPECT_EQ(cs->OwningThread, 0u);
}

}  // namespace
