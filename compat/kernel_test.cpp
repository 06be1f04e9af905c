/*
 * Exercises the exported event, mutex, wait, name, thread and heap functions through their
 * handles, as a caller would use them. Most tests build a TestSystem first, which supplies the
 * current clock and namespace, then start helper threads that store their wait results in a shared
 * argument struct. The main thread waits on the thread handles before it reads those results, so
 * the order of events comes from the objects under test and not from sleeps. SetLastError is often
 * called with a marker value first, so that a code left by an earlier call cannot pass for the
 * expected one.
 */
#include "compat/kernel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "compat/testing/kernel.h"
#include "compat/testing/test_system.h"
#include "compat/timeapi.h"

namespace {

using compat::testing::TestSystem;

// Closes a kernel handle at the end of a scope.
class Handle {
 public:
  // Null is allowed and is not closed, so the result of a failed creation can be wrapped and then
  // checked.
  explicit Handle(HANDLE h = nullptr) : h_(h) {}
  ~Handle() {
    if (h_) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  // Leaves the source null, so the handle is closed once; this also lets Start return a Handle and
  // a vector hold them.
  Handle(Handle&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  operator HANDLE() const { return h_; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

// Runs `f(arg)` on a thread made by CreateThread.
template <class Arg>
Handle Start(DWORD (*f)(LPVOID), Arg* arg, DWORD flags = 0, DWORD* id = nullptr) {
  // The thread gets the bare pointer, so `arg` must outlive it: tests wait for the thread's handle
  // before their locals go.
  HANDLE h = CreateThread(nullptr, 0, f, arg, flags, id);
  EXPECT_NE(h, nullptr);
  return Handle(h);
}

struct WaitArg {
  HANDLE object;
  DWORD timeout = INFINITE;
  // Starts at a value the tests do not expect from a wait, so a thread that never stored its
  // result shows up.
  std::atomic<DWORD> result{0xDEAD};
};

DWORD WaitOne(LPVOID p) {
  auto* a = static_cast<WaitArg*>(p);
  // Stored before the routine returns, hence before the thread's handle is signalled and the test
  // reads it.
  a->result = WaitForSingleObject(a->object, a->timeout);
  return 7;
}

// Whether the thread of `thread` has not ended (its handle is not signalled).
bool Running(HANDLE thread) { return WaitForSingleObject(thread, 0) == WAIT_TIMEOUT; }

// Three threads wait on one auto-reset event, and each SetEvent must let exactly one of them end.
TEST(KernelEventTest, AutoResetReleasesOneWaiterPerSet) {
  TestSystem sys;
  Handle event(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  ASSERT_NE(event.get(), nullptr);
  WaitArg args[3];
  std::vector<Handle> threads;
  std::vector<HANDLE> raw;
  for (auto& a : args) {
    a.object = event;
    threads.push_back(Start(WaitOne, &a));
    raw.push_back(threads.back());
  }
  for (int released = 1; released <= 3; ++released) {
    std::vector<HANDLE> running;
    // Polling with a time-out of 0 consumes nothing, because a wait on a thread handle leaves it
    // unchanged.
    for (HANDLE t : raw)
      if (Running(t)) running.push_back(t);
    // Before round 1 three threads run, before round 2 two, before round 3 one: 4 - released.
    ASSERT_EQ(running.size(), static_cast<size_t>(4 - released));
    // One more thread ends; the event is reset by the wait that took it.
    ASSERT_TRUE(SetEvent(event));
    // Blocks until one of the threads still running ends. It does not matter whether that thread
    // was already waiting at SetEvent, since the event stays set until somebody takes it.
    const DWORD r = WaitForMultipleObjects(static_cast<DWORD>(running.size()), running.data(), FALSE, INFINITE);
    ASSERT_LT(r, WAIT_OBJECT_0 + running.size());
    int ended = 0;
    // Counts over all three threads, so a second one released by the same SetEvent would be
    // noticed if it had ended by now.
    for (HANDLE t : raw) ended += !Running(t);
    EXPECT_EQ(ended, released);
  }
  for (const auto& a : args) EXPECT_EQ(a.result.load(), WAIT_OBJECT_0);
  // Three sets were used up by three waits, so nothing is left over.
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
}

TEST(KernelEventTest, ManualResetReleasesAllAndStaysSet) {
  TestSystem sys;
  Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  WaitArg args[3];
  std::vector<Handle> threads;
  std::vector<HANDLE> raw;
  for (auto& a : args) {
    a.object = event;
    threads.push_back(Start(WaitOne, &a));
    raw.push_back(threads.back());
  }
  // A single set serves all three threads, including one that reaches its wait only later, because
  // no wait clears the event.
  ASSERT_TRUE(SetEvent(event));
  EXPECT_EQ(WaitForMultipleObjects(3, raw.data(), TRUE, INFINITE), WAIT_OBJECT_0);
  for (const auto& a : args) EXPECT_EQ(a.result.load(), WAIT_OBJECT_0);
  // Two waits in a row succeed, which an auto-reset event would not allow.
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  ASSERT_TRUE(ResetEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);

  // Created set and auto-reset: the first wait takes the initial signal and the second finds it
  // gone.
  Handle initial(CreateEventW(nullptr, FALSE, TRUE, nullptr));
  EXPECT_EQ(WaitForSingleObject(initial, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(initial, 0), WAIT_TIMEOUT);  // auto-reset
}

struct MutexArg {
  HANDLE mutex;
  std::atomic<DWORD> first{0}, second{0};
  std::atomic<BOOL> released{FALSE};
  std::atomic<DWORD> releaseError{0};
};

// Tries the mutex without blocking, then releases it whether or not it was taken, so that one run
// covers both the wait and the ownership check.
DWORD TryMutex(LPVOID p) {
  auto* a = static_cast<MutexArg*>(p);
  a->first = WaitForSingleObject(a->mutex, 0);
  a->released = ReleaseMutex(a->mutex);
  // Has to be read on this thread, as the last error belongs to the thread. It means something
  // only when the release failed.
  a->releaseError = GetLastError();
  return 0;
}

// Follows the count through 1 at creation, 3 after two more waits, 1 after two releases and 0
// after the third. Helper threads probe at 3, 1 and 0, as only a thread other than the owner can
// be turned away.
TEST(KernelMutexTest, RecursiveOwnershipAndNotOwner) {
  TestSystem sys;
  Handle m(CreateMutexW(nullptr, TRUE, nullptr));
  ASSERT_NE(m.get(), nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // the owner takes it again: count 2
  EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);  // count 3

  MutexArg other;
  other.mutex = m;
  Handle t = Start(TryMutex, &other);
  ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(other.first.load(), WAIT_TIMEOUT);
  EXPECT_FALSE(other.released.load());
  EXPECT_EQ(other.releaseError.load(), ERROR_NOT_OWNER);

  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  MutexArg stillOwned;
  stillOwned.mutex = m;
  Handle t2 = Start(TryMutex, &stillOwned);
  ASSERT_EQ(WaitForSingleObject(t2, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(stillOwned.first.load(), WAIT_TIMEOUT);  // one count left

  EXPECT_TRUE(ReleaseMutex(m));
  SetLastError(0);
  // The count is already 0, so this thread is no longer the owner and one release too many fails.
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

  MutexArg freeNow;
  freeNow.mutex = m;
  Handle t3 = Start(TryMutex, &freeNow);
  ASSERT_EQ(WaitForSingleObject(t3, INFINITE), WAIT_OBJECT_0);
  // The helper gets it now and releases it again, so the mutex ends up free and not abandoned.
  EXPECT_EQ(freeNow.first.load(), WAIT_OBJECT_0);
  EXPECT_TRUE(freeNow.released.load());

  Handle event(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  SetLastError(0);
  // An event is a valid handle of the wrong kind, which is told apart from a mutex owned by
  // somebody else.
  EXPECT_FALSE(ReleaseMutex(event));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// Returns while still owning the mutex, which is what abandons it.
DWORD TakeAndEnd(LPVOID p) {
  WaitForSingleObject(static_cast<HANDLE>(p), INFINITE);
  return 0;
}

TEST(KernelMutexTest, AThreadEndingWhileOwningAbandonsTheMutex) {
  TestSystem sys;
  Handle m(CreateMutexW(nullptr, FALSE, nullptr));
  Handle t = Start(TakeAndEnd, m.get());
  // Once this wait returns the mutex is already abandoned: ThreadMain abandons what the thread
  // owns before it marks the thread finished.
  ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);

  Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  HANDLE both[] = {event, m};
  // The event at index 0 is clear, so the mutex at index 1 is taken and the result is 0x80 + 1 =
  // 0x81.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_ABANDONED_0 + 1);
  // Taken and owned now; the abandonment is reported once.
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m));

  // A thread not made by CreateThread abandons its mutexes too.
  std::thread([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); }).join();
  // For such a thread the destructor of its thread_local state does the abandoning, and join
  // returns after that.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_ABANDONED_0);
  EXPECT_TRUE(ReleaseMutex(m));
}

struct WaitAllArg {
  HANDLE objects[2];
  std::atomic<DWORD> result{0xDEAD};
};

DWORD WaitBoth(LPVOID p) {
  auto* a = static_cast<WaitAllArg*>(p);
  a->result = WaitForMultipleObjects(2, a->objects, TRUE, INFINITE);
  return 0;
}

// The two events are never set together until the end, so a wait-all that took them one by one
// would swallow a signal and be caught.
TEST(KernelWaitTest, WaitAllTakesNothingUntilEverythingIsReady) {
  TestSystem sys;
  Handle a(CreateEventW(nullptr, FALSE, TRUE, nullptr));   // auto-reset, set
  Handle b(CreateEventW(nullptr, FALSE, FALSE, nullptr));  // auto-reset, clear
  WaitAllArg arg;
  arg.objects[0] = a;
  arg.objects[1] = b;
  Handle t = Start(WaitBoth, &arg);
  // The waiter must not have taken `a` alone.
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(Running(t));
  // `a` was consumed by the main thread's own wait above, so now only `b` is set.
  ASSERT_TRUE(SetEvent(b));
  EXPECT_EQ(WaitForSingleObject(t, 100), WAIT_TIMEOUT);  // `b` alone does not do it either
  // `b` is still set from before, so this completes the pair and the waiter takes both.
  ASSERT_TRUE(SetEvent(a));
  ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(arg.result.load(), WAIT_OBJECT_0);
  // Both were taken together.
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
}

TEST(KernelWaitTest, WaitAllWithAMutexOwnedElsewhere) {
  TestSystem sys;
  Handle m(CreateMutexW(nullptr, TRUE, nullptr));  // owned by this thread
  Handle e(CreateEventW(nullptr, FALSE, TRUE, nullptr));
  WaitAllArg arg;
  arg.objects[0] = e;
  arg.objects[1] = m;
  Handle t = Start(WaitBoth, &arg);
  // The event is ready but the mutex is not, so the waiter has to stay blocked.
  EXPECT_EQ(WaitForSingleObject(t, 50), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);  // still there: not taken alone
  // Sets the event again, because the check above took its signal.
  ASSERT_TRUE(SetEvent(e));
  ASSERT_TRUE(ReleaseMutex(m));
  ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  // Not an abandoned result: the main thread released the mutex properly before the waiter took
  // it.
  EXPECT_EQ(arg.result.load(), WAIT_OBJECT_0);
  // The waiter ended owning the mutex: it is abandoned now.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_ABANDONED_0);
}

TEST(KernelWaitTest, TimeoutsRunOnTheVirtualClock) {
  TestSystem sys;
  sys->clock().SetVirtual();
  Handle e(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  Handle m(CreateMutexW(nullptr, FALSE, nullptr));
  const ULONGLONG start = GetTickCount64();
  EXPECT_EQ(WaitForSingleObject(e, 30000), WAIT_TIMEOUT);
  // The full time-out shows on the virtual clock, to the millisecond.
  EXPECT_EQ(GetTickCount64() - start, 30000u);
  HANDLE both[] = {e, m};
  std::thread([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); }).join();  // abandon it
  // The mutex is ready but the event is not, so the wait-all runs out. The clock then stands at
  // 30000 + 360000 = 390000.
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 360000), WAIT_TIMEOUT);
  EXPECT_EQ(GetTickCount64() - start, 390000u);
  // The wait-all timed out without taking the mutex.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_ABANDONED_0 + 1);
  EXPECT_EQ(GetTickCount64() - start, 390000u);  // a satisfied wait does not move the clock

  // Another thread's wait on the same clock is satisfied at once when the
  // event is already set.
  ASSERT_TRUE(SetEvent(e));
  // With a time-out of 60000, a clock that wrongly jumped to the deadline would read 450000 at the
  // end instead of 390000.
  WaitArg arg;
  arg.object = e;
  arg.timeout = 60000;
  Handle t = Start(WaitOne, &arg);
  ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(arg.result.load(), WAIT_OBJECT_0);
  EXPECT_EQ(GetTickCount64() - start, 390000u);
}

TEST(KernelWaitTest, BadArguments) {
  TestSystem sys;
  Handle e(CreateEventW(nullptr, TRUE, TRUE, nullptr));
  // A live handle whose object is a bare KernelObject, so the lookup finds it but the cast to a
  // waitable object fails.
  HANDLE notWaitable = compat::NewHandle(std::make_shared<compat::KernelObject>());
  HANDLE many[MAXIMUM_WAIT_OBJECTS + 1];
  // One handle in every slot: fine for a wait-any, but a repeat in a wait-all.
  for (auto& h : many) h = e;
  struct Case {
    DWORD count;
    const HANDLE* handles;
    BOOL all;
    DWORD error;
  } cases[] = {
      {0, many, FALSE, ERROR_INVALID_PARAMETER},
      {MAXIMUM_WAIT_OBJECTS + 1, many, FALSE, ERROR_INVALID_PARAMETER},
      {1, nullptr, FALSE, ERROR_INVALID_PARAMETER},
      {2, many, TRUE, ERROR_INVALID_PARAMETER},  // one object twice in a wait-all
      {1, &notWaitable, FALSE, ERROR_INVALID_HANDLE},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.all, 0), WAIT_FAILED) << c.count;
    EXPECT_EQ(GetLastError(), c.error) << c.count;
  }
  // Exactly the maximum count is accepted, and with everything signalled index 0 is reported.
  EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, many, FALSE, 0), WAIT_OBJECT_0);
  SetLastError(0);
  EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x999)), 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(SetEvent(notWaitable));
  CloseHandle(notWaitable);
}

TEST(KernelNameTest, NamedObjectsAreSharedWithinTheirSystem) {
  TestSystem sys;
  // A marker, so that the ERROR_SUCCESS below must have been set by the creation itself.
  SetLastError(1234);
  Handle a(CreateEventW(nullptr, TRUE, FALSE, u"Global\\PWDJOBEVENT:Printer A"));
  ASSERT_NE(a.get(), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  Handle b(CreateEventW(nullptr, FALSE, TRUE, u"Global\\PWDJOBEVENT:Printer A"));  // arguments ignored
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // Still clear, although the second creation asked for a set event.
  EXPECT_EQ(sys->objectNamespace().EventSignalled(u"Global\\PWDJOBEVENT:Printer A"), false);
  Handle c(OpenEventW(EVENT_MODIFY_STATE, FALSE, u"Global\\PWDJOBEVENT:Printer A"));
  ASSERT_NE(c.get(), nullptr);
  // Set through the third handle and seen through the other two: all three lead to one object.
  ASSERT_TRUE(SetEvent(c));
  EXPECT_EQ(sys->objectNamespace().EventSignalled(u"Global\\PWDJOBEVENT:Printer A"), true);
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);  // still set: manual reset, as first created

  // The prefix and the case are part of the name.
  for (const char16_t* other : {u"PWDJOBEVENT:Printer A", u"Local\\PWDJOBEVENT:Printer A",
                                u"Global\\pwdjobevent:Printer A"}) {
    SetLastError(0);
    EXPECT_EQ(OpenEventW(SYNCHRONIZE, FALSE, other), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  }

  // Another kind of object under the name.
  SetLastError(0);
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"Global\\PWDJOBEVENT:Printer A"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // Names with a "\" past the prefix, and over-long names.
  SetLastError(0);
  // This name has no recognised prefix, so its backslashes are not allowed.
  EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, u"KPQWAPPWD:DEL_PRN:\\\\server\\p"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // One character above the limit, the shortest length that is refused.
  const std::u16string longName(MAX_PATH + 1, u'n');
  EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, longName.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
}

TEST(KernelNameTest, ANameLivesAsLongAsAHandle) {
  TestSystem sys;
  // Creates and owns the mutex with a count of 1.
  HANDLE first = CreateMutexW(nullptr, TRUE, u"Global\\LMCLOSE:port");
  ASSERT_NE(first, nullptr);
  HANDLE second = CreateMutexW(nullptr, TRUE, u"Global\\LMCLOSE:port");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // The existing mutex was not taken again: one release frees it.
  EXPECT_TRUE(ReleaseMutex(first));
  // The release through `first` already brought the count to 0, and both handles share that count.
  EXPECT_FALSE(ReleaseMutex(second));
  CloseHandle(first);
  Handle third(CreateMutexW(nullptr, FALSE, u"Global\\LMCLOSE:port"));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);  // `second` keeps the name
  CloseHandle(second);
  EXPECT_NE(sys->objectNamespace().Find(u"Global\\LMCLOSE:port"), nullptr);
  {
    // Takes the handle over from `third` and closes it at the end of this block. That was the last
    // one, so the name goes with it.
    Handle last(std::move(third));
  }
  EXPECT_EQ(sys->objectNamespace().Find(u"Global\\LMCLOSE:port"), nullptr);
  SetLastError(0);
  Handle again(CreateMutexW(nullptr, FALSE, u"Global\\LMCLOSE:port"));
  // The name is free again, so this makes a new object and does not report an existing one.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
}

TEST(KernelNameTest, EachSystemHasItsOwnNamespace) {
  TestSystem outer;
  Handle a(CreateEventW(nullptr, TRUE, FALSE, u"shared"));
  {
    TestSystem inner;
    // While `inner` exists it is the current System, and its namespace does not know the outer
    // event.
    EXPECT_EQ(OpenEventW(SYNCHRONIZE, FALSE, u"shared"), nullptr);
    Handle b(CreateEventW(nullptr, TRUE, FALSE, u"shared"));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  }
  // With `inner` gone the outer namespace is current again and still holds its event.
  Handle c(OpenEventW(SYNCHRONIZE, FALSE, u"shared"));
  EXPECT_NE(c.get(), nullptr);
}

struct ThreadArg {
  std::atomic<int> runs{0};
  std::atomic<DWORD> id{0};
};

DWORD Record(LPVOID p) {
  auto* a = static_cast<ThreadArg*>(p);
  a->id = GetCurrentThreadId();
  ++a->runs;
  return 0;
}

TEST(KernelThreadTest, SuspendedStartAndSignal) {
  TestSystem sys;
  ThreadArg arg;
  DWORD id = 0;
  Handle t = Start(Record, &arg, CREATE_SUSPENDED, &id);
  // The id is known although the routine has not begun: the thread reports it before it waits to
  // be resumed.
  EXPECT_NE(id, 0u);
  EXPECT_EQ(WaitForSingleObject(t, 50), WAIT_TIMEOUT);
  EXPECT_EQ(arg.runs.load(), 0);
  // Returns the count before the call, 1, and the step to 0 starts the routine.
  EXPECT_EQ(ResumeThread(t), 1u);
  ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(arg.runs.load(), 1);
  EXPECT_EQ(arg.id.load(), id);
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0);  // stays signalled
  // The count is already 0 and stays there; the call is harmless on an ended thread too.
  EXPECT_EQ(ResumeThread(t), 0u);

  EXPECT_EQ(ResumeThread(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x999))), static_cast<DWORD>(-1));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
}

struct PseudoArg {
  HANDLE duplicate = nullptr;
  HANDLE go = nullptr;
  std::atomic<int> priority{0};
};

DWORD UsePseudoHandle(LPVOID p) {
  auto* a = static_cast<PseudoArg*>(p);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
  // Read back on the same thread, so both uses of the pseudo handle must reach the same thread
  // object.
  a->priority = GetThreadPriority(GetCurrentThread());
  // Makes a real handle that the main thread can use, whereas the pseudo handle would mean the
  // main thread there.
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &a->duplicate, 0, FALSE, 0);
  WaitForSingleObject(a->go, INFINITE);
  return 9;
}

// Sets priorities inside and just outside the range -2 to 2, plus the two extremes, then checks
// that the pseudo handle follows the thread that uses it. The last case puts the main thread back
// to normal for the checks after the loop.
TEST(KernelThreadTest, PriorityIsRecordedAndThePseudoHandleDuplicates) {
  TestSystem sys;
  struct Case {
    int priority;
    bool ok;
  } cases[] = {
      {THREAD_PRIORITY_IDLE, true},    {THREAD_PRIORITY_LOWEST, true}, {THREAD_PRIORITY_HIGHEST, true},
      {THREAD_PRIORITY_TIME_CRITICAL, true}, {3, false},              {-3, false},
      {THREAD_PRIORITY_NORMAL, true},
  };
  HANDLE self = GetCurrentThread();
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(SetThreadPriority(self, c.priority), c.ok ? TRUE : FALSE) << c.priority;
    if (c.ok) {
      EXPECT_EQ(GetThreadPriority(self), c.priority);
    } else {
      EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
  }
  EXPECT_TRUE(SetThreadPriority(self, THREAD_MODE_BACKGROUND_BEGIN));
  // The background mode was accepted but left the recorded value alone.
  EXPECT_EQ(GetThreadPriority(self), THREAD_PRIORITY_NORMAL);
  EXPECT_TRUE(CloseHandle(self));  // closing the pseudo handle does nothing
  EXPECT_EQ(GetThreadPriority(self), THREAD_PRIORITY_NORMAL);
  EXPECT_EQ(WaitForSingleObject(self, 0), WAIT_TIMEOUT);  // never signalled while the thread runs

  PseudoArg arg;
  Handle go(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  arg.go = go;
  Handle t = Start(UsePseudoHandle, &arg);
  ASSERT_TRUE(SetEvent(go));
  ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(arg.priority.load(), THREAD_PRIORITY_ABOVE_NORMAL);
  // The thread has ended, but its object and recorded priority last as long as a handle is open.
  EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_ABOVE_NORMAL);
  Handle dup(arg.duplicate);
  ASSERT_NE(dup.get(), nullptr);
  EXPECT_EQ(WaitForSingleObject(dup, 0), WAIT_OBJECT_0);  // the thread's, signalled at its end
}

// Needs no TestSystem, because heaps use neither the clock nor the namespace.
TEST(KernelHeapTest, ZeroFillOwnershipAndDestroy) {
  HANDLE heap = HeapCreate(0, 0x8000, 0);
  ASSERT_NE(heap, nullptr);
  auto* zero = static_cast<BYTE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 64));
  ASSERT_NE(zero, nullptr);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(zero[i], 0) << i;
  EXPECT_EQ(reinterpret_cast<uintptr_t>(zero) % 16, 0u);
  void* empty = HeapAlloc(heap, 0, 0);
  // placeholder
  EXPECT_NE(empty, nullptr);

  // Blocks belong to their heap; a double free is refused.
  HANDLE other = HeapCreate(0, 0, 0);
  ASSERT_NE(other, nullptr);
  // Each heap looks only in its own blocks, so the pointer is refused here and stays valid for
  // `heap`.
  EXPECT_FALSE(HeapFree(other, 0, zero));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(HeapFree(heap, 0, zero));
  EXPECT_FALSE(HeapFree(heap, 0, zero));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(HeapFree(heap, 0, nullptr));
  EXPECT_TRUE(HeapFree(heap, 0, empty));
  for (int i = 0; i < 10; ++i) ASSERT_NE(HeapAlloc(heap, 0, 100), nullptr);  // left for HeapDestroy
  EXPECT_TRUE(HeapDestroy(heap));
  // The first call took the handle out of the table, so the second finds no heap; the HeapAlloc
  // below fails for the same reason.
  EXPECT_FALSE(HeapDestroy(heap));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(HeapAlloc(heap, 0, 8), nullptr);
  EXPECT_TRUE(HeapDestroy(other));
}

TEST(KernelHeapTest, MaximumSizeLimitsLiveBlocks) {
  HANDLE heap = HeapCreate(0, 0, 1000);
  void* a = HeapAlloc(heap, 0, 600);
  ASSERT_NE(a, nullptr);
  // 600 + 500 would pass 1000. The refused request changes nothing, so 400 still fits exactly
  // afterwards.
  EXPECT_EQ(HeapAlloc(heap, 0, 500), nullptr);
  void* b = HeapAlloc(heap, 0, 400);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(HeapAlloc(heap, 0, 1), nullptr);  // 1000 bytes live
  EXPECT_TRUE(HeapFree(heap, 0, a));
  EXPECT_NE(HeapAlloc(heap, 0, 600), nullptr);  // the freed room is there again
  // The largest possible size must be refused and not wrap round when it is set against the limit.
  EXPECT_EQ(HeapAlloc(heap, 0, static_cast<SIZE_T>(-1)), nullptr);
  EXPECT_TRUE(HeapDestroy(heap));
}

}  // namespace

TEST(KernelNameTest, AnAnsiMutexNameNamesTheSameMutex) {
  TestSystem sys;
  Handle wide(CreateMutexW(nullptr, FALSE, u"Local\\Mutex for a probe"));
  ASSERT_NE(wide.get(), nullptr);
  SetLastError(0);
  // Asks for ownership, but the converted name already exists, so it gets a handle to that mutex
  // and does not take it.
  Handle ansi(CreateMutexA(nullptr, TRUE, "Local\\Mutex for a probe"));
  ASSERT_NE(ansi.get(), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  SetLastError(0);
  // A different name makes a new mutex, which shows that the whole converted name is compared and
  // not just its prefix.
  Handle other(CreateMutexA(nullptr, TRUE, "Local\\Mutex for another probe"));
  ASSERT_NE(other.get(), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  Handle unnamed(CreateMutexA(nullptr, FALSE, nullptr));
  EXPECT_NE(unnamed.get(), nullptr);
}
