// How tests see activation contexts (compat/activation_context.h): each
// System keeps the table (System::activationContexts()) of the contexts
// made and not yet released, and each thread's activations.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "compat/activation_context.h"

namespace compat {

// What a context was made from.
struct ActivationContextRecord {
  DWORD flags = 0;
  std::u16string source;
  std::u16string resourceName;  // "#2" for an integer id
  HMODULE module = nullptr;
  ULONG references = 0;
};

class KP_API ActivationContexts {
 public:
  // Contexts made and not released to the end.
  size_t Live() const;
  // Activations of the calling thread not deactivated yet.
  size_t ActiveDepth() const;
  // Every context made, oldest first, as it was made.
  std::vector<ActivationContextRecord> Made() const;

  // Used by the functions.
  HANDLE Create(ActivationContextRecord record);
  bool AddRef(HANDLE context);
  void Release(HANDLE context);
  bool Activate(HANDLE context, ULONG_PTR& cookie);
  // ERROR_SUCCESS, ERROR_SXS_EARLY_DEACTIVATION or
  // ERROR_SXS_INVALID_DEACTIVATION.
  DWORD Deactivate(ULONG_PTR cookie);
  // The calling thread's active context with a new reference, or null.
  HANDLE Current();

 private:
  struct Activation {
    ULONG_PTR cookie;
    HANDLE context;
  };
  void ReleaseLocked(HANDLE context);

  mutable std::mutex mutex_;
  std::map<HANDLE, ActivationContextRecord> live_;
  std::vector<ActivationContextRecord> made_;
  std::map<DWORD, std::vector<Activation>> stacks_;  // by thread id
  ULONG_PTR nextCookie_ = 1;
};

}  // namespace compat
