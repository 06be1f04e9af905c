/*
 * Implements the platform's events, mutexes, threads and private heaps with the C++ standard
 * library. The exported functions turn handles into shared objects; a wait gathers its objects and
 * lets the clock of the current System retry one test-and-take step under a process-wide mutex
 * until it succeeds or time runs out. A change that can satisfy a wait is made under that same
 * mutex and followed by Notify, which makes the waiters test again. A thread_local record lists
 * the mutexes a thread owns, so that its end can abandon them before its thread object becomes
 * signalled. Heaps stand apart, with their own table, locks and handles.
 */
#include "compat/kernel.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "compat/codepage.h"
#include "compat/testing/kernel.h"
#include "compat/testing/system.h"

namespace compat {
namespace {

// One lock and one condition for every waitable object of the process, so
// that a wait-all can test and take its objects in one step.
struct WaitState {
  // Held around each Ready and Take. The code here resolves handles before locking it and makes
  // new handles after releasing it, so the handle table is not entered with it held.
  std::mutex mutex;
  std::condition_variable_any cv;
};

WaitState& Waits() {
  static WaitState* w = new WaitState;  // outlives the thread-exit hooks of static destruction
  return *w;
}

// Wakes the waiters after a change made under w.mutex; parked clock workers
// look again before the clock may jump.
void Notify(WaitState& w) {
  // The caller still holds w.mutex, so a waiter cannot test its objects before the change and then
  // miss the wake-up that follows.
  Clock::Poke();
  // Wakes all, since waiters of unrelated objects share this condition: a single wake-up could go
  // to a thread whose objects did not change.
  w.cv.notify_all();
}

// A waitable object; both calls are made under Waits().mutex.
class Waitable : public KernelObject {
 public:
  // Whether a wait by thread `tid` would be satisfied now.
  virtual bool Ready(DWORD tid) const = 0;
  // Takes the object for `tid` (Ready was true); true when it was an
  // abandoned mutex.
  virtual bool Take(DWORD tid) = 0;
};

class EventObject final : public Waitable {
 public:
  EventObject(bool manual, bool initial) : manual_(manual), signalled_(initial) {}
  bool Ready(DWORD) const override { return signalled_; }
  bool Take(DWORD) override {
    // An auto-reset event is cleared by the wait that takes it, so the next waiter finds it clear;
    // a manual-reset one stays set until Set(false).
    if (!manual_) signalled_ = false;
    return false;
  }
  // Does not wake anybody: the caller must follow Set(true) with Notify under the same lock, as
  // SetEventState does.
  void Set(bool on) { signalled_ = on; }
  bool signalled() const { return signalled_; }

 private:
  const bool manual_;
  bool signalled_;
};

class MutexObject;
class ThreadObject;

// What the calling thread owns and is, released at its end.
struct ThreadLocalState {
  // Weak, so that owning a mutex neither keeps it alive nor holds its name once its last handle is
  // closed. An entry may therefore have expired.
  std::vector<std::weak_ptr<MutexObject>> owned;
  // Set by ThreadMain for a thread of CreateThread, and by the first CurrentThread() call on
  // another thread; null until then.
  std::shared_ptr<ThreadObject> self;
  ~ThreadLocalState();
};
thread_local ThreadLocalState t_state;

void AbandonOwned(DWORD tid);

// A recursive mutex. An owner_ of 0 means free, and count_ is then 0 too. It has to be held by a
// shared_ptr, because Take stores a weak pointer to it in the owner's list.
class MutexObject final : public Waitable, public std::enable_shared_from_this<MutexObject> {
 public:
  bool Ready(DWORD tid) const override { return owner_ == 0 || owner_ == tid; }
  // Must run on thread `tid` itself: the list it extends is that of the calling thread.
  bool Take(DWORD tid) override {
    if (owner_ == 0) {
      owner_ = tid;
      count_ = 1;
      // Listed on the first take only; nested takes just raise count_, so one ownership has one
      // entry.
      t_state.owned.push_back(weak_from_this());
    } else {
      ++count_;
    }
    // Read and cleared in one step, so only the first wait that takes the mutex after its owner
    // ended learns of it.
    const bool abandoned = abandoned_;
    abandoned_ = false;
    return abandoned;
  }
  // False when `tid` is not the owner. True when the mutex became free.
  bool Release(DWORD tid, bool& freed) {
    // The test for 0 covers a `tid` of 0, which would otherwise match a free mutex and make count_
    // wrap.
    if (owner_ != tid || owner_ == 0) return false;
    // From a count of 3, two calls leave 1 with `freed` false; the third reaches 0 and gives the
    // mutex up.
    freed = --count_ == 0;
    if (freed) {
      owner_ = 0;
      auto& owned = t_state.owned;
      // Also sweeps out expired entries, such as that of a new mutex which CreateMutexImpl took
      // and then dropped because its name existed.
      owned.erase(std::remove_if(owned.begin(), owned.end(),
                                 [this](const std::weak_ptr<MutexObject>& w) {
                                   auto p = w.lock();
                                   return !p || p.get() == this;
                                 }),
                  owned.end());
    }
    return true;
  }
  // The owner ended without releasing it.
  void Abandon(DWORD tid) {
    if (owner_ != tid) return;
    // Ownership goes whatever the nesting depth, so the next owner starts at count 1.
    owner_ = 0;
    count_ = 0;
    abandoned_ = true;
  }

 private:
  DWORD owner_ = 0;
  DWORD count_ = 0;
  bool abandoned_ = false;
};

// Signalled for good once finished: Take changes nothing, so any number of waits on an ended
// thread succeed.
class ThreadObject final : public Waitable {
 public:
  bool Ready(DWORD) const override { return finished; }
  bool Take(DWORD) override { return false; }

  // All under Waits().mutex.
  DWORD id = 0;
  // Tells CreateThread that the new thread has filled in `id`.
  bool idKnown = false;
  bool foreign = false;  // not started by CreateThread
  bool started = false;
  bool finished = false;
  // ThreadMain holds the routine back until this is 0.
  DWORD suspendCount = 0;
  int priority = THREAD_PRIORITY_NORMAL;
  LPTHREAD_START_ROUTINE routine = nullptr;
  LPVOID parameter = nullptr;
  // The clock of the system that was current at CreateThread: the thread is
  // one of its workers from before its start to its end.
  Clock* clock = nullptr;
};

void AbandonOwned(DWORD tid) {
  WaitState& w = Waits();
  std::lock_guard<std::mutex> g(w.mutex);
  // Emptying the list here means that ~ThreadLocalState finds nothing left to do after ThreadMain
  // has made this call.
  auto owned = std::move(t_state.owned);
  t_state.owned.clear();
  bool any = false;
  for (auto& weak : owned) {
    if (auto m = weak.lock()) {
      m->Abandon(tid);
      any = true;
    }
  }
  if (any) Notify(w);
}

void Finish(ThreadObject& t) {
  WaitState& w = Waits();
  std::lock_guard<std::mutex> g(w.mutex);
  if (t.finished) return;
  t.finished = true;
  Notify(w);
}

// Serves threads not started by CreateThread; for the others ThreadMain has normally done both
// steps. Mutexes go first, so whoever sees the thread finished also finds them abandoned.
ThreadLocalState::~ThreadLocalState() {
  if (!owned.empty()) AbandonOwned(GetCurrentThreadId());
  if (self && self->foreign) Finish(*self);
}

std::shared_ptr<ThreadObject> CurrentThread() {
  if (!t_state.self) {
    // No other thread can reach the new object yet, so its fields are filled without the lock.
    auto t = std::make_shared<ThreadObject>();
    t->id = GetCurrentThreadId();
    t->idKnown = true;
    t->foreign = true;
    t->started = true;
    t_state.self = std::move(t);
  }
  return t_state.self;
}

const HANDLE kCurrentThreadPseudo = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

template <class T>
std::shared_ptr<T> Lookup(HANDLE h) {
  // The pseudo handle means whichever thread asks. The cast yields null when a ThreadObject is not
  // a T, which callers treat as a bad handle.
  if (h == kCurrentThreadPseudo) return std::dynamic_pointer_cast<T>(std::shared_ptr<KernelObject>(CurrentThread()));
  return HandleAs<T>(h);
}

HANDLE Fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

BOOL FailBool(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Checks a name: 0 when it may be used.
DWORD CheckName(std::u16string_view name) {
  // The prefix counts towards the length.
  if (name.size() > MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  std::u16string_view rest = name;
  // Strips one prefix at most: "Global\x" leaves "x" and passes, while "Global\Local\x" leaves
  // "Local\x" and is refused for its backslash. The match is exact, so "global\x" keeps its
  // backslash and is refused too.
  for (std::u16string_view prefix : {std::u16string_view(u"Global\\"), std::u16string_view(u"Local\\")}) {
    if (rest.substr(0, prefix.size()) == prefix) {
      rest.remove_prefix(prefix.size());
      break;
    }
  }
  if (rest.find(u'\\') != std::u16string_view::npos) return ERROR_PATH_NOT_FOUND;
  return 0;
}

// Creates `fresh` under `name` (unnamed when empty), or opens the object of
// that name when it is a T.
template <class T>
HANDLE CreateNamed(std::u16string_view name, std::shared_ptr<T> fresh) {
  if (name.empty()) {
    HANDLE h = NewHandle(std::move(fresh));
    SetLastError(ERROR_SUCCESS);
    return h;
  }
  if (const DWORD e = CheckName(name)) return Fail(e);
  // Passes a copy, as `fresh` is compared below: getting back another object means the name was
  // already taken.
  std::shared_ptr<KernelObject> obj = System::Current().objectNamespace().Insert(name, fresh);
  auto typed = std::dynamic_pointer_cast<T>(obj);
  if (!typed) return Fail(ERROR_INVALID_HANDLE);
  const bool old = typed != fresh;
  HANDLE h = NewHandle(std::move(typed));
  // Set after NewHandle, so that this is the code the caller reads to tell a new object from an
  // existing one.
  SetLastError(old ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

template <class T>
HANDLE OpenNamed(LPCWSTR name) {
  // Opening has no unnamed case, so a null name is an error here, unlike in CreateNamed.
  if (!name) return Fail(ERROR_INVALID_PARAMETER);
  if (const DWORD e = CheckName(name)) return Fail(e);
  std::shared_ptr<KernelObject> obj = System::Current().objectNamespace().Find(name);
  if (!obj) return Fail(ERROR_FILE_NOT_FOUND);
  auto typed = std::dynamic_pointer_cast<T>(obj);
  if (!typed) return Fail(ERROR_INVALID_HANDLE);
  return NewHandle(std::move(typed));
}

std::u16string_view View(LPCWSTR s) { return s ? std::u16string_view(s) : std::u16string_view(); }

DWORD Wait(DWORD count, const HANDLE* handles, bool all, DWORD ms) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // Shared pointers keep the objects alive through the wait, even if another thread closes the
  // handles meanwhile.
  std::vector<std::shared_ptr<Waitable>> objects;
  objects.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    auto o = Lookup<Waitable>(handles[i]);
    if (!o) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(o));
  }
  // Compares objects, not handles, so two handles to one object count as a repeat. An auto-reset
  // event listed twice would pass both Ready tests and be taken twice on a single signal.
  if (all) {
    std::unordered_set<const Waitable*> seen;
    for (const auto& o : objects) {
      if (!seen.insert(o.get()).second) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
      }
    }
  }
  const DWORD tid = GetCurrentThreadId();
  Clock& clock = System::Current().clock();
  WaitState& w = Waits();
  DWORD result = WAIT_TIMEOUT;
  auto tryTake = [&] {
    if (all) {
      for (const auto& o : objects)
        if (!o->Ready(tid)) return false;
      // `count` stands for "none abandoned". With three objects of which 1 and 2 are abandoned
      // mutexes, this ends as 1 and the result is 0x80 + 1 = 0x81.
      DWORD abandoned = count;
      // Take stands left of the && so that it runs for every object, also after the first
      // abandoned one is found.
      for (DWORD i = 0; i < count; ++i)
        if (objects[i]->Take(tid) && abandoned == count) abandoned = i;
      result = abandoned == count ? WAIT_OBJECT_0 : WAIT_ABANDONED_0 + abandoned;
      return true;
    }
    // The lowest ready index wins and the search stops there, leaving later objects untouched.
    for (DWORD i = 0; i < count; ++i) {
      if (objects[i]->Ready(tid)) {
        result = (objects[i]->Take(tid) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
        return true;
      }
    }
    return false;
  };
  std::unique_lock<std::mutex> lock(w.mutex);
  return clock.WaitFor(lock, w.cv, ms, tryTake) ? result : WAIT_TIMEOUT;
}

void ThreadMain(std::shared_ptr<ThreadObject> t) {
  t_state.self = t;
  WaitState& w = Waits();
  // Bound before it may wait: a suspended thread counts as running until it
  // has started and parks in a wait of its own.
  if (t->clock) t->clock->BindWorker();
  {
    std::unique_lock<std::mutex> lock(w.mutex);
    t->id = GetCurrentThreadId();
    t->idKnown = true;
    Notify(w);
    // Waiting releases the mutex, so CreateThread can read the id and return while a suspended
    // thread stays here until ResumeThread brings the count to 0.
    w.cv.wait(lock, [&] { return t->suspendCount == 0; });
    t->started = true;
  }
  t->routine(t->parameter);
  // Dismissed before the thread counts as finished: a thread that waited
  // for this one may end the system, clock and all, at once.
  if (t->clock) t->clock->DismissWorker();
  // Comes before Finish: a thread woken by this one's end must find its mutexes already abandoned,
  // not still owned.
  AbandonOwned(t->id);
  Finish(*t);
}

BOOL SetEventState(HANDLE h, bool on) {
  auto e = HandleAs<EventObject>(h);
  if (!e) return FailBool(ERROR_INVALID_HANDLE);
  WaitState& w = Waits();
  std::lock_guard<std::mutex> g(w.mutex);
  e->Set(on);
  // Clearing an event satisfies no wait, so only setting it notifies.
  if (on) Notify(w);
  return TRUE;
}

HANDLE CreateMutexImpl(BOOL initialOwner, std::u16string_view name) {
  auto m = std::make_shared<MutexObject>();
  // Owned before it has a name, so no other thread can take it first. When
  // the name exists the new mutex is dropped, ownership and all.
  if (initialOwner) {
    std::lock_guard<std::mutex> g(Waits().mutex);
    m->Take(GetCurrentThreadId());
  }
  return CreateNamed(name, std::move(m));
}

// ---------------------------------------------------------------------------
// Heaps.

class Heap {
 public:
  // A maximum of 0 means no limit.
  explicit Heap(SIZE_T maximum) : max_(maximum) {}
  ~Heap() {
    for (auto& [p, size] : blocks_) std::free(p);
  }
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;

  void* Alloc(DWORD flags, SIZE_T bytes) {
    std::lock_guard<std::mutex> g(mutex_);
    // With a maximum of 1000 and 600 live, 500 is refused (600 > 1000 - 500) and 400 just fits.
    // Fits compares `bytes` with the maximum first, so a huge request cannot wrap the subtraction.
    if (!Fits(bytes)) return nullptr;
    // A request for 0 bytes gets one real byte and thus an address of its own, but is recorded as
    // size 0 and uses up none of the maximum.
    void* p = (flags & HEAP_ZERO_MEMORY) ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
    if (!p) return nullptr;
    blocks_.emplace(p, bytes);
    total_ += bytes;
    return p;
  }

  bool Free(void* mem) {
    std::lock_guard<std::mutex> g(mutex_);
    // The pointer is only looked up, not dereferenced, so a foreign or already freed one is
    // refused without touching memory.
    auto it = blocks_.find(mem);
    if (it == blocks_.end()) return false;
    total_ -= it->second;
    std::free(it->first);
    blocks_.erase(it);
    return true;
  }

 private:
  // Whether a new block of `bytes` fits below the maximum (lock held).
  bool Fits(SIZE_T bytes) const { return !max_ || (bytes <= max_ && total_ <= max_ - bytes); }

  std::mutex mutex_;
  std::unordered_map<void*, SIZE_T> blocks_;
  SIZE_T total_ = 0;
  const SIZE_T max_;
};

struct Heaps {
  std::mutex mutex;
  std::unordered_map<HANDLE, std::shared_ptr<Heap>> live;
};

Heaps& TheHeaps() {
  static Heaps* h = new Heaps;  // never destroyed: heaps may be used and destroyed at exit
  return *h;
}

// The returned pointer keeps the heap alive for the caller's operation even if HeapDestroy removes
// it from the table meanwhile.
std::shared_ptr<Heap> FindHeap(HANDLE h) {
  Heaps& heaps = TheHeaps();
  std::lock_guard<std::mutex> g(heaps.mutex);
  auto it = heaps.live.find(h);
  return it == heaps.live.end() ? nullptr : it->second;
}

}  // namespace

// ---------------------------------------------------------------------------

ObjectNamespace::ObjectNamespace() = default;
ObjectNamespace::~ObjectNamespace() = default;

std::shared_ptr<KernelObject> ObjectNamespace::Find(std::u16string_view name) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = objects_.find(std::u16string(name));
  // Null also when the entry remains but its object is gone.
  return it == objects_.end() ? nullptr : it->second.lock();
}

std::optional<bool> ObjectNamespace::EventSignalled(std::u16string_view name) {
  auto event = std::dynamic_pointer_cast<EventObject>(Find(name));
  if (!event) return std::nullopt;
  // Find has released the namespace lock by now; the two locks are taken in turn, not nested.
  std::lock_guard<std::mutex> g(Waits().mutex);
  return event->signalled();
}

std::shared_ptr<KernelObject> ObjectNamespace::Insert(std::u16string_view name, std::shared_ptr<KernelObject> object) {
  std::lock_guard<std::mutex> g(mutex_);
  // try_emplace leaves an existing key alone, so a dead entry would block its name from being used
  // again.
  std::erase_if(objects_, [](const auto& entry) { return entry.second.expired(); });
  auto [it, inserted] = objects_.try_emplace(std::u16string(name), object);
  if (inserted) return object;
  return it->second.lock();  // live: expired entries were just removed
}

std::shared_ptr<KernelObject> CurrentThreadObject() { return CurrentThread(); }

}  // namespace compat

// ---------------------------------------------------------------------------

using compat::EventObject;
using compat::MutexObject;
using compat::ThreadObject;

extern "C" {

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName) {
  return compat::CreateNamed(compat::View(lpName), std::make_shared<EventObject>(bManualReset, bInitialState));
}

HANDLE OpenEventW(DWORD, BOOL, LPCWSTR lpName) { return compat::OpenNamed<EventObject>(lpName); }

BOOL SetEvent(HANDLE hEvent) { return compat::SetEventState(hEvent, true); }
BOOL ResetEvent(HANDLE hEvent) { return compat::SetEventState(hEvent, false); }

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCWSTR lpName) {
  return compat::CreateMutexImpl(bInitialOwner, compat::View(lpName));
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL bInitialOwner, LPCSTR lpName) {
  if (!lpName) return CreateMutexW(attributes, bInitialOwner, nullptr);
  // A length of -1 includes the terminator in the result: "abc" gives 4 units. An unconvertible
  // name gives 0.
  const int units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, lpName, -1, nullptr, 0);
  if (units <= 0) return compat::Fail(ERROR_INVALID_PARAMETER);
  std::u16string name(static_cast<size_t>(units), u'\0');
  if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, lpName, -1, reinterpret_cast<LPWSTR>(name.data()), units) != units)
    return compat::Fail(ERROR_INVALID_PARAMETER);
  return CreateMutexW(attributes, bInitialOwner, reinterpret_cast<LPCWSTR>(name.c_str()));
}

BOOL ReleaseMutex(HANDLE hMutex) {
  auto m = compat::HandleAs<MutexObject>(hMutex);
  if (!m) return compat::FailBool(ERROR_INVALID_HANDLE);
  compat::WaitState& w = compat::Waits();
  std::lock_guard<std::mutex> g(w.mutex);
  bool freed = false;
  if (!m->Release(GetCurrentThreadId(), freed)) return compat::FailBool(ERROR_NOT_OWNER);
  // An inner release of a nested mutex leaves it owned, so there is nobody to wake.
  if (freed) compat::Notify(w);
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  return compat::Wait(1, &hHandle, false, dwMilliseconds);
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
  return compat::Wait(nCount, lpHandles, bWaitAll != FALSE, dwMilliseconds);
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                    DWORD dwCreationFlags, LPDWORD lpThreadId) {
  if (!lpStartAddress) return compat::Fail(ERROR_INVALID_PARAMETER);
  auto t = std::make_shared<ThreadObject>();
  t->routine = lpStartAddress;
  t->parameter = lpParameter;
  t->suspendCount = (dwCreationFlags & CREATE_SUSPENDED) ? 1 : 0;
  // Every thread takes part in the virtual time of its system's clock: it is
  // enlisted before it exists, so no wait of another thread jumps the clock
  // before the new thread has come to its first wait.
  t->clock = &compat::System::Current().clock();
  t->clock->EnlistWorker();
  try {
    std::thread(compat::ThreadMain, t).detach();
  } catch (const std::system_error&) {
    // No thread will ever bind to this enlistment, so it is taken back; left in place, it would
    // hold up the virtual clock.
    t->clock->CancelEnlist();
    return compat::Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  compat::WaitState& w = compat::Waits();
  DWORD id = 0;
  {
    std::unique_lock<std::mutex> lock(w.mutex);
    // The id is written by the new thread itself, so the creator waits for it here, on the
    // condition directly and without a time-out.
    w.cv.wait(lock, [&] { return t->idKnown; });
    id = t->id;
  }
  if (lpThreadId) *lpThreadId = id;
  HANDLE h = compat::NewHandle(std::move(t));
  SetLastError(ERROR_SUCCESS);
  return h;
}

HANDLE GetCurrentThread() { return compat::kCurrentThreadPseudo; }

DWORD ResumeThread(HANDLE hThread) {
  auto t = compat::Lookup<ThreadObject>(hThread);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  compat::WaitState& w = compat::Waits();
  std::lock_guard<std::mutex> g(w.mutex);
  const DWORD before = t->suspendCount;
  // Only the step from 1 to 0 wakes ThreadMain. A count of 0 stays, as the unsigned value would
  // wrap.
  if (before > 0 && --t->suspendCount == 0) compat::Notify(w);
  return before;
}

int GetThreadPriority(HANDLE hThread) {
  auto t = compat::Lookup<ThreadObject>(hThread);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return THREAD_PRIORITY_ERROR_RETURN;
  }
  std::lock_guard<std::mutex> g(compat::Waits().mutex);
  return t->priority;
}

BOOL SetThreadPriority(HANDLE hThread, int nPriority) {
  auto t = compat::Lookup<ThreadObject>(hThread);
  if (!t) return compat::FailBool(ERROR_INVALID_HANDLE);
  // Accepted before the range check, which would refuse them, and without touching the recorded
  // priority.
  if (nPriority == THREAD_MODE_BACKGROUND_BEGIN || nPriority == THREAD_MODE_BACKGROUND_END) return TRUE;
  const bool valid = nPriority == THREAD_PRIORITY_IDLE || nPriority == THREAD_PRIORITY_TIME_CRITICAL ||
                     (nPriority >= THREAD_PRIORITY_LOWEST && nPriority <= THREAD_PRIORITY_HIGHEST);
  if (!valid) return compat::FailBool(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> g(compat::Waits().mutex);
  t->priority = nPriority;
  return TRUE;
}

HANDLE HeapCreate(DWORD, SIZE_T, SIZE_T dwMaximumSize) {
  auto heap = std::make_shared<compat::Heap>(dwMaximumSize);
  // The heap's address serves as its handle, read before the pointer is moved into the table.
  HANDLE h = heap.get();
  compat::Heaps& heaps = compat::TheHeaps();
  std::lock_guard<std::mutex> g(heaps.mutex);
  heaps.live.emplace(h, std::move(heap));
  return h;
}

BOOL HeapDestroy(HANDLE hHeap) {
  // Declared before the guard and so destroyed after it: the blocks are freed once the table is
  // unlocked.
  std::shared_ptr<compat::Heap> doomed;  // freed outside the lock
  compat::Heaps& heaps = compat::TheHeaps();
  std::lock_guard<std::mutex> g(heaps.mutex);
  auto it = heaps.live.find(hHeap);
  if (it == heaps.live.end()) return compat::FailBool(ERROR_INVALID_HANDLE);
  doomed = std::move(it->second);
  heaps.live.erase(it);
  return TRUE;
}

LPVOID HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes) {
  auto heap = compat::FindHeap(hHeap);
  return heap ? heap->Alloc(dwFlags, dwBytes) : nullptr;
}

BOOL HeapFree(HANDLE hHeap, DWORD, LPVOID lpMem) {
  auto heap = compat::FindHeap(hHeap);
  if (!heap) return compat::FailBool(ERROR_INVALID_HANDLE);
  // The heap is checked first, so null with a bad heap handle still fails.
  if (!lpMem) return TRUE;
  return heap->Free(lpMem) ? TRUE : compat::FailBool(ERROR_INVALID_PARAMETER);
}

}  // extern "C"
