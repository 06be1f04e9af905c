// What the programs of one System sent to the debugger (compat/debugapi.h),
// for tests and the host to read: System::debugOutput().
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "compat/debugapi.h"

namespace compat {

// The texts of OutputDebugStringW, in the order they came; thread-safe.
class KP_API DebugOutput {
 public:
  // Every text so far, oldest first, each as it was sent.
  std::vector<std::u16string> Texts() const;
  // All of them one after the other.
  std::u16string Joined() const;
  // Forgets them.
  void Clear();

  // Used by OutputDebugStringW.
  void Record(std::u16string text);

 private:
  mutable std::mutex mutex_;
  std::vector<std::u16string> texts_;
};

}  // namespace compat
