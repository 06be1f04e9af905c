// Test double of the status manager's receiving side: a printer node bound
// to it hands every value to Update, which records what arrived (name,
// bytes, whether the caller held the watched critical section) or refuses
// it on demand. It binds a node by hand, without a library or watch thread;
// the loadable stand-in of the whole manager is jobmon/testing/fake_qstatmgr.h.
// The monitor's threads (a port's poll thread) may call it while a test reads
// what it recorded: both go through its own mutex.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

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
  void Bind(PrinterNode& node);

  // The next `times` values of that name are refused (-1: all of them).
  void Refuse(const std::string& name, int times = -1);
  void AcceptAll();

  // Each call records whether this critical section was held by the caller.
  void Watch(const CRITICAL_SECTION* cs);

  // Accepted values, in order of arrival.
  std::vector<Value> accepted() const;
  // Names of the refused calls, in order.
  std::vector<std::string> refused() const;
  void Clear();

  // How often a value of that name was accepted.
  size_t Count(const std::string& name) const;
  // The bytes of the last accepted value of that name; empty when none.
  std::vector<BYTE> Last(const std::string& name) const;
  // The three words of the last accepted PrinterStatus-like value.
  std::vector<DWORD> LastWords(const std::string& name) const;

 private:
  static LONG Update(HANDLE manager, LPCSTR name, const BYTE* data, DWORD size);

  mutable std::mutex mutex_;
  std::map<std::string, int> refuse_;
  std::vector<Value> accepted_;
  std::vector<std::string> refused_;
  const CRITICAL_SECTION* watched_ = nullptr;
};

}  // namespace jobmon::testing
