// The named kernel objects of one System (System::objectNamespace(),
// compat/kernel.h), looked at directly by tests and the host, and the
// thread object of the calling thread.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "compat/handle_table.h"
#include "compat/kernel.h"

namespace compat {

// The named kernel objects of one System. Direct look-ups for tests and the
// host; the Win32 functions (compat/kernel.h) go through System::Current().
class KP_API ObjectNamespace {
 public:
  ObjectNamespace();
  ~ObjectNamespace();
  ObjectNamespace(const ObjectNamespace&) = delete;
  ObjectNamespace& operator=(const ObjectNamespace&) = delete;

  // The live object of `name`; null when none.
  std::shared_ptr<KernelObject> Find(std::u16string_view name);
  // Whether a live named event is signalled, without taking it (an
  // auto-reset event stays set); nothing when no event has that name.
  std::optional<bool> EventSignalled(std::u16string_view name);
  // Adds `object` under `name` unless a live object has it: returns that
  // object instead (and leaves `object` out).
  std::shared_ptr<KernelObject> Insert(std::u16string_view name, std::shared_ptr<KernelObject> object);

 private:
  std::mutex mutex_;
  std::unordered_map<std::u16string, std::weak_ptr<KernelObject>> objects_;
};

// The object behind GetCurrentThread() on the calling thread (made on first
// use for a thread that CreateThread did not start).
KP_API std::shared_ptr<KernelObject> CurrentThreadObject();

}  // namespace compat
