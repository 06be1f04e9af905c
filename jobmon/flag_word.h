// A word of flags that threads set, clear and test without a lock. Each
// word has its own enumeration of bits, so that a flag of one word cannot be
// tested in another: FlagWord<JobFlag> takes only JobFlag values and their
// combinations with |.
#pragma once

#include <atomic>
#include <type_traits>

#include "compat/win_types.h"

namespace jobmon {

// Specialised as true for each enumeration of a flag word.
template <class Flag>
struct IsFlagEnum : std::false_type {};

template <class Flag>
  requires IsFlagEnum<Flag>::value
constexpr Flag operator|(Flag a, Flag b) {
  return static_cast<Flag>(static_cast<DWORD>(a) | static_cast<DWORD>(b));
}

template <class Flag>
class FlagWord {
  static_assert(IsFlagEnum<Flag>::value);

 public:
  // Whether any of `flags` is set.
  bool Has(Flag flags) const { return (bits_.load() & static_cast<DWORD>(flags)) != 0; }
  void Set(Flag flags) { bits_.fetch_or(static_cast<DWORD>(flags)); }
  void Clear(Flag flags) { bits_.fetch_and(~static_cast<DWORD>(flags)); }
  // Sets `flags`; whether any of them was set before. A claim: of two
  // threads that set the same flag, one sees false.
  bool TestAndSet(Flag flags) { return (bits_.fetch_or(static_cast<DWORD>(flags)) & static_cast<DWORD>(flags)) != 0; }
  // The whole word, to compare it as a whole.
  DWORD Bits() const { return bits_.load(); }

 private:
  std::atomic<DWORD> bits_{0};
};

}  // namespace jobmon
