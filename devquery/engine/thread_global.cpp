/*
 * Gives each thread its own zeroed memory block and keeps the list of descriptors that fill it
 * with starting values. A descriptor reserves an offset in the store when it registers, and raw()
 * turns that offset into an address in the calling thread's block, which is allocated on first
 * access. Descriptors with an initial value also join the registry, whose reset_thread() writes
 * those values again for the calling thread. Store and registry are built on demand under one
 * mutex and end together in destroy_all.
 */
#include "devquery/engine/thread_global.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>

namespace NPmcEngine {
namespace {

// Creation and teardown of the two singletons. They are made during
// library load, on one thread; the lock only keeps a stray early call from
// another thread from making a second one. Only destroy_all ends them: no
// static destructor may, since the library's unload steps (registered with
// atexit) run in an order of their own against static destructors and
// still use them.
std::mutex g_creation;
ThreadGlobalStore* g_store = nullptr;
// Set only once the store is complete, so readers can take it without the mutex; g_store itself is
// used under g_creation.
std::atomic<ThreadGlobalStore*> g_storePtr{nullptr};
ThreadGlobalRegistry* g_registry = nullptr;
std::atomic<ThreadGlobalRegistry*> g_registryPtr{nullptr};

}  // namespace

// --- ThreadGlobalStore --------------------------------------------------------

ThreadGlobalStore::ThreadGlobalStore() { InitializeCriticalSection(&lock_); }

ThreadGlobalStore::~ThreadGlobalStore() { DeleteCriticalSection(&lock_); }

ThreadGlobalStore* ThreadGlobalStore::instance() {
  if (ThreadGlobalStore* s = g_storePtr.load()) return s;
  std::lock_guard<std::mutex> guard(g_creation);
  if (!g_store) {
    auto store = std::unique_ptr<ThreadGlobalStore>(new (std::nothrow) ThreadGlobalStore);
    if (!store) return nullptr;
    // The index must be valid before the pointer is published, because slot() uses it without
    // checking. On failure the unique_ptr deletes the store, and a later call tries again.
    store->tls_ = TlsAlloc();
    if (store->tls_ == TLS_OUT_OF_INDEXES) return nullptr;
    g_store = store.release();
    g_storePtr.store(g_store);
  }
  return g_store;
}

bool ThreadGlobalStore::exists() { return g_storePtr.load() != nullptr; }

// Rounds up by adding alignment - 1 and clearing the low bits: with 68 bytes reserved and
// alignment 8, 75 becomes 72. Alignments above max_align_t are refused because calloc promises no
// more for the start of a block.
size_t ThreadGlobalStore::reserve(size_t size, size_t alignment) {
  if (alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment > alignof(std::max_align_t))
    return kNoOffset;
  EnterCriticalSection(&lock_);
  size_t offset = (reserved_ + alignment - 1) & ~(alignment - 1);
  // Testing size first keeps offset + size from wrapping around for a huge size. A refused request
  // leaves reserved_ unchanged, so smaller ones can still succeed.
  if (size < kBlockSize && offset + size < kBlockSize) {
    reserved_ = offset + size;
  } else {
    offset = kNoOffset;
  }
  LeaveCriticalSection(&lock_);
  return offset;
}

void* ThreadGlobalStore::slot(size_t offset) {
  if (offset >= kBlockSize) return nullptr;
  EnterCriticalSection(&lock_);
  auto* block = static_cast<unsigned char*>(TlsGetValue(tls_));
  if (!block) {
    block = static_cast<unsigned char*>(std::calloc(1, kBlockSize));
    if (block && !TlsSetValue(tls_, block)) {
      std::free(block);
      block = nullptr;
    }
  }
  LeaveCriticalSection(&lock_);
  return block ? block + offset : nullptr;
}

size_t ThreadGlobalStore::reserved() {
  EnterCriticalSection(&lock_);
  const size_t n = reserved_;
  LeaveCriticalSection(&lock_);
  return n;
}

bool ThreadGlobalStore::has_block() { return TlsGetValue(tls_) != nullptr; }

void ThreadGlobalStore::free_block() {
  if (void* block = TlsGetValue(tls_)) {
    TlsSetValue(tls_, nullptr);
    std::free(block);
  }
}

void ThreadGlobalStore::destroy_all() {
  std::lock_guard<std::mutex> guard(g_creation);
  // The registry goes first: its destructor unlinks the descriptors, so those destroyed later see
  // a null next_ and leave it alone.
  if (g_registry) {
    g_registryPtr.store(nullptr);
    delete g_registry;  // empties it
    g_registry = nullptr;
  }
  if (g_store) {
    g_store->free_block();
    TlsFree(g_store->tls_);
    g_storePtr.store(nullptr);
    delete g_store;
    g_store = nullptr;
  }
}

// --- ThreadGlobalBase ---------------------------------------------------------

bool ThreadGlobalBase::register_global() {
  ThreadGlobalStore* store = ThreadGlobalStore::instance();
  offset_ = store ? store->reserve(size_, alignment_) : ThreadGlobalStore::kNoOffset;
  if (offset_ == ThreadGlobalStore::kNoOffset) return false;
  // A global without an initial value needs no entry, as new blocks are zeroed. reset() runs
  // first, so the loading thread has its value before the descriptor is listed.
  if (has_initial_) {
    reset();
    if (ThreadGlobalRegistry* registry = ThreadGlobalRegistry::instance()) registry->add(this);
  }
  return true;
}

ThreadGlobalBase::~ThreadGlobalBase() {
  // The head's links point to itself by the time it is destroyed, because the registry's
  // destructor calls empty() first. It must not reach remove(), whose lock is gone by then.
  if (!next_ || next_ == this) return;  // not registered, or a registry's head
  if (ThreadGlobalRegistry* registry = g_registryPtr.load()) registry->remove(this);
}

void* ThreadGlobalBase::raw() const {
  if (offset_ == ThreadGlobalStore::kNoOffset) return nullptr;
  ThreadGlobalStore* store = g_storePtr.load();
  return store ? store->slot(offset_) : nullptr;
}

// --- ThreadGlobalRegistry -----------------------------------------------------

ThreadGlobalRegistry::ThreadGlobalRegistry() {
  InitializeCriticalSection(&lock_);
  head_.prev_ = head_.next_ = &head_;
}

ThreadGlobalRegistry::~ThreadGlobalRegistry() {
  empty();
  DeleteCriticalSection(&lock_);
}

ThreadGlobalRegistry* ThreadGlobalRegistry::instance() {
  if (ThreadGlobalRegistry* r = g_registryPtr.load()) return r;
  std::lock_guard<std::mutex> guard(g_creation);
  if (!g_registry) {
    g_registry = new (std::nothrow) ThreadGlobalRegistry;
    if (!g_registry) return nullptr;
    g_registryPtr.store(g_registry);
  }
  return g_registry;
}

bool ThreadGlobalRegistry::exists() { return g_registryPtr.load() != nullptr; }

// Inserts before the head, which is the tail of the circle. In an empty list head_.prev_ is the
// head itself, so the first descriptor needs no special case.
void ThreadGlobalRegistry::add(ThreadGlobalBase* global) {
  EnterCriticalSection(&lock_);
  global->prev_ = head_.prev_;
  global->next_ = &head_;
  head_.prev_->next_ = global;
  head_.prev_ = global;
  ++count_;
  LeaveCriticalSection(&lock_);
}

void ThreadGlobalRegistry::remove(ThreadGlobalBase* global) {
  EnterCriticalSection(&lock_);
  // Tested again under the lock, since empty() may have unlinked the descriptor after its
  // destructor looked.
  if (global->next_) {
    global->prev_->next_ = global->next_;
    global->next_->prev_ = global->prev_;
    global->prev_ = global->next_ = nullptr;
    --count_;
  }
  LeaveCriticalSection(&lock_);
}

size_t ThreadGlobalRegistry::count() {
  EnterCriticalSection(&lock_);
  const size_t n = count_;
  LeaveCriticalSection(&lock_);
  return n;
}

void ThreadGlobalRegistry::reset_thread() {
  for (ThreadGlobalBase* g = head_.next_; g != &head_; g = g->next_) g->reset();
}

void ThreadGlobalRegistry::release_thread() {
  for (ThreadGlobalBase* g = head_.next_; g != &head_; g = g->next_) g->release();
  if (ThreadGlobalStore* store = g_storePtr.load()) store->free_block();
}

// Unlinks without deleting: the registry does not own the descriptors.
void ThreadGlobalRegistry::empty() {
  EnterCriticalSection(&lock_);
  ThreadGlobalBase* g = head_.next_;
  while (g != &head_) {
    ThreadGlobalBase* next = g->next_;
    g->prev_ = g->next_ = nullptr;
    g = next;
  }
  head_.prev_ = head_.next_ = &head_;
  count_ = 0;
  LeaveCriticalSection(&lock_);
}

}  // namespace NPmcEngine
