// Per-thread engine state. Every global of the SNMP engine is a slot in a
// block of memory that each thread gets for itself (one thread-local-storage
// index), so threads running engine work at the same time never see each
// other's sessions, counters or error numbers. A global is an offset into
// the block, reserved at library load; a descriptor per global carries its
// initial value, which the registry copies into a thread's block when that
// thread (re)starts its engine.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "compat/kernel.h"
#include "compat/sync.h"
#include "compat/win_types.h"

namespace NPmcEngine {

class ThreadGlobalStore {
 public:
  static constexpr size_t kBlockSize = 0x40000;
  static constexpr size_t kNoOffset = ~static_cast<size_t>(0);

  // The store, created on the first call; null when it cannot be created
  // (no memory, no thread-local-storage index).
  static ThreadGlobalStore* instance();
  // Whether the store exists (without creating it).
  static bool exists();

  // The offset of a new slot of `size` bytes, the reserved count rounded up
  // to `alignment` (a power of two), or kNoOffset when the block cannot take
  // it (offset + size must stay below the block size). Blocks are aligned
  // for any type.
  size_t reserve(size_t size, size_t alignment = 1);
  // The slot at `offset` in the calling thread's block, allocating the
  // block (zeroed) on the thread's first access. Null when the block cannot
  // be allocated or the offset lies outside it.
  void* slot(size_t offset);
  // Bytes reserved so far.
  size_t reserved();
  // Whether the calling thread has a block.
  bool has_block();
  // Frees the calling thread's block and clears its slot.
  void free_block();

  // Library unload: the registry is emptied and freed, then the calling
  // thread's block, the thread-local-storage index, the lock and the store.
  // Blocks of other threads that never shut their engine down stay
  // allocated, as they would on the platform.
  static void destroy_all();

  // Made by instance() only.
  ThreadGlobalStore();
  ~ThreadGlobalStore();
  ThreadGlobalStore(const ThreadGlobalStore&) = delete;
  ThreadGlobalStore& operator=(const ThreadGlobalStore&) = delete;

 private:
  CRITICAL_SECTION lock_{};
  DWORD tls_ = TLS_OUT_OF_INDEXES;
  size_t reserved_ = 0;
};

// The descriptor of one engine global: its offset and initial value.
class ThreadGlobalBase {
 public:
  ThreadGlobalBase(const ThreadGlobalBase&) = delete;
  ThreadGlobalBase& operator=(const ThreadGlobalBase&) = delete;

  // Copies the initial value (when there is one) into the calling thread's
  // slot.
  virtual void reset() = 0;
  // Frees what the slot owns: nothing for every type of this engine.
  virtual void release() {}

  size_t offset() const { return offset_; }
  bool has_initial() const { return has_initial_; }
  // Registration at library load: reserves the slot; a global with an
  // initial value writes it into the loading thread's slot and joins the
  // registry. False when the slot cannot be reserved (the global then has
  // no storage: get() answers null on every thread).
  bool register_global();

 protected:
  ThreadGlobalBase(size_t size, size_t alignment, bool has_initial)
      : size_(size), alignment_(alignment), has_initial_(has_initial) {}
  // A descriptor that goes while still registered leaves the registry.
  ~ThreadGlobalBase();
  void* raw() const;

 private:
  friend class ThreadGlobalRegistry;
  size_t size_;
  size_t alignment_;
  bool has_initial_;
  size_t offset_ = ThreadGlobalStore::kNoOffset;
  ThreadGlobalBase* prev_ = nullptr;
  ThreadGlobalBase* next_ = nullptr;
};

// One engine global of type T (a byte, a number, a pointer, a record or an
// array: copied whole).
template <typename T>
class ThreadGlobal final : public ThreadGlobalBase {
  static_assert(std::is_trivially_copyable_v<T>, "engine globals are copied as bytes");

 public:
  // `initial` null: the global has no initial value (each thread sees zero
  // until it writes one). The descriptor keeps its own copy.
  explicit ThreadGlobal(const T* initial = nullptr) : ThreadGlobalBase(sizeof(T), alignof(T), initial != nullptr) {
    if (initial) std::memcpy(&initial_, initial, sizeof(T));
    else std::memset(&initial_, 0, sizeof(T));
  }

  void reset() override {
    if (!has_initial()) return;
    if (void* p = raw()) std::memcpy(p, &initial_, sizeof(T));
  }

  // The calling thread's value; null when the global has no slot or the
  // thread's block cannot be allocated.
  T* get() const { return static_cast<T*>(raw()); }

 private:
  T initial_;
};

// The descriptors with initial values, in registration order.
class ThreadGlobalRegistry {
 public:
  // The registry, created on the first call; null when it cannot be.
  static ThreadGlobalRegistry* instance();
  static bool exists();

  // Appends under the registry's lock.
  void add(ThreadGlobalBase* global);
  // Takes a registered descriptor out, under the lock.
  void remove(ThreadGlobalBase* global);
  size_t count();
  // Resets every registered global for the calling thread, in order.
  void reset_thread();
  // Releases every registered global, then frees the calling thread's
  // block.
  void release_thread();

  // Made by instance() only.
  ThreadGlobalRegistry();
  ~ThreadGlobalRegistry();
  ThreadGlobalRegistry(const ThreadGlobalRegistry&) = delete;
  ThreadGlobalRegistry& operator=(const ThreadGlobalRegistry&) = delete;

 private:
  friend class ThreadGlobalStore;

  // The head of the circular list: prev_ and next_ of a descriptor-shaped
  // node that is no global.
  struct Head final : ThreadGlobalBase {
    Head() : ThreadGlobalBase(0, 1, false) {}
    void reset() override {}
  };
  void empty();

  CRITICAL_SECTION lock_{};
  Head head_;
  size_t count_ = 0;
};

}  // namespace NPmcEngine
