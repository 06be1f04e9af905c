// Test double of the status manager's receiving side: a printer node bound
// to it hands every value to Update, which records what arrived (name,
// bytes, whether the caller held the watched critical section) or refuses
// it on demand. It binds a node by hand, without a library or watch thread;
// the loadable stand-in of the whole manager is jobmon/testing/qstatmgr_fake.h.
// The monitor's threads (a port's poll thread) may call it while a test reads
// what it recorded: both go through its own mutex.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "compat/kernel.h"
#include "compat/sync.h"
#include "compat/win_types.h"
#include "jobmon/status/printer_node.h"

namespace jobmon::testing {

class FakeStatusManager {
 public:
  struct Value {
    std::string name;
    std::vector<BYTE> data;
    bool lockHeld = false;  // the watched critical section was held by the caller
  };

  // Binds `node` to this manager (manager handle and set-value entry).
  void Bind(PrinterNode& node) {
    node.manager = this;
    node.updatePrinterStatus = &FakeStatusManager::Update;
  }

  // The next `times` values of that name are refused (-1: all of them).
  void Refuse(const std::string& name, int times = -1) {
    std::lock_guard<std::mutex> lock(mutex_);
    refuse_[name] = times;
  }
  void AcceptAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    refuse_.clear();
  }

  // Each call records whether this critical section was held by the caller.
  void Watch(const CRITICAL_SECTION* cs) {
    std::lock_guard<std::mutex> lock(mutex_);
    watched_ = cs;
  }

  // Accepted values, in order of arrival.
  std::vector<Value> accepted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return accepted_;
  }
  // Names of the refused calls, in order.
  std::vector<std::string> refused() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return refused_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    accepted_.clear();
    refused_.clear();
  }

  // How often a value of that name was accepted.
  size_t Count(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (const Value& v : accepted_) n += v.name == name;
    return n;
  }
  // The bytes of the last accepted value of that name; empty when none.
  std::vector<BYTE> Last(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = accepted_.rbegin(); it != accepted_.rend(); ++it)
      if (it->name == name) return it->data;
    return {};
  }
  // The three words of the last accepted PrinterStatus-like value.
  std::vector<DWORD> LastWords(const std::string& name) const {
    const std::vector<BYTE> bytes = Last(name);
    std::vector<DWORD> words(bytes.size() / 4);
    for (size_t i = 0; i < words.size(); ++i)
      words[i] = DWORD{bytes[4 * i]} | DWORD{bytes[4 * i + 1]} << 8 | DWORD{bytes[4 * i + 2]} << 16 |
                 DWORD{bytes[4 * i + 3]} << 24;
    return words;
  }

 private:
  static LONG Update(HANDLE manager, LPCSTR name, const BYTE* data, DWORD size) {
    auto* self = static_cast<FakeStatusManager*>(manager);
    const std::string n = name ? name : "";
    std::lock_guard<std::mutex> lock(self->mutex_);
    auto it = self->refuse_.find(n);
    if (it != self->refuse_.end() && it->second != 0) {
      if (it->second > 0) --it->second;
      self->refused_.push_back(n);
      return -1;
    }
    Value v;
    v.name = n;
    if (data) v.data.assign(data, data + size);
    v.lockHeld = self->watched_ && self->watched_->RecursionCount > 0 &&
                 self->watched_->OwningThread == GetCurrentThreadId();
    self->accepted_.push_back(std::move(v));
    return 0;
  }

  mutable std::mutex mutex_;
  std::map<std::string, int> refuse_;
  std::vector<Value> accepted_;
  std::vector<std::string> refused_;
  const CRITICAL_SECTION* watched_ = nullptr;
};

}  // namespace jobmon::testing
