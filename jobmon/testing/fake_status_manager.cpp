/*
 * Stands in for the receiver of printer node values and logs each call as accepted or refused.
 * Bind puts this object's address into the node as an opaque handle and Update casts it back, so
 * the object must outlive every node that can still call it. Update and the accessors share one
 * mutex, and the accessors hand out copies, so a test can inspect them while other threads keep
 * delivering.
 */
#include "jobmon/testing/fake_status_manager.h"

#include "compat/kernel.h"

namespace jobmon::testing {

void FakeStatusManager::Bind(PrinterNode& node) {
  node.manager = this;
  node.updatePrinterStatus = &FakeStatusManager::Update;
}

void FakeStatusManager::Refuse(const std::string& name, int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  refuse_[name] = times;
}

void FakeStatusManager::AcceptAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  refuse_.clear();
}

void FakeStatusManager::Watch(const CRITICAL_SECTION* cs) {
  std::lock_guard<std::mutex> lock(mutex_);
  watched_ = cs;
}

std::vector<FakeStatusManager::Value> FakeStatusManager::accepted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return accepted_;
}

std::vector<std::string> FakeStatusManager::refused() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return refused_;
}

void FakeStatusManager::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  accepted_.clear();
  refused_.clear();
}

size_t FakeStatusManager::Count(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t n = 0;
  for (const Value& v : accepted_) n += v.name == name;
  return n;
}

std::vector<BYTE> FakeStatusManager::Last(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = accepted_.rbegin(); it != accepted_.rend(); ++it)
    if (it->name == name) return it->data;
  return {};
}

std::vector<DWORD> FakeStatusManager::LastWords(const std::string& name) const {
  // Last takes the mutex itself and std::mutex is not recursive, so no lock may be held here.
  const std::vector<BYTE> bytes = Last(name);
  // Only whole little-endian words count: 14 bytes give three words and the last two bytes are
  // dropped.
  std::vector<DWORD> words(bytes.size() / 4);
  for (size_t i = 0; i < words.size(); ++i)
    words[i] = DWORD{bytes[4 * i]} | DWORD{bytes[4 * i + 1]} << 8 | DWORD{bytes[4 * i + 2]} << 16 |
               DWORD{bytes[4 * i + 3]} << 24;
  return words;
}

LONG FakeStatusManager::Update(HANDLE manager, LPCSTR name, const BYTE* data, DWORD size) {
  auto* self = static_cast<FakeStatusManager*>(manager);
  const std::string n = name ? name : "";
  std::lock_guard<std::mutex> lock(self->mutex_);
  auto it = self->refuse_.find(n);
  // A positive count is used up call by call and a negative one never runs out. After Refuse(name,
  // 2), two calls return -1 and the third finds 0 and is accepted.
  if (it != self->refuse_.end() && it->second != 0) {
    if (it->second > 0) --it->second;
    self->refused_.push_back(n);
    return -1;
  }
  Value v;
  v.name = n;
  if (data) v.data.assign(data, data + size);
  // Update runs on the caller's thread, so a section owned by another thread is recorded as not
  // held.
  v.lockHeld = self->watched_ && self->watched_->RecursionCount > 0 &&
               self->watched_->OwningThread == GetCurrentThreadId();
  self->accepted_.push_back(std::move(v));
  return 0;
}

}  // namespace jobmon::testing
