// The stand-in for structured exception handling (__try/__except), which C++
// on this platform does not have. The plug-ins guard their calls into a core
// driver's helper so that an access violation inside the call becomes a
// failed answer instead of ending the process; on Windows that is
//   __try { hr = call(); } __except (EXCEPTION_EXECUTE_HANDLER) { hr = E_FAIL; }
// Here a stand-in core driver throws compat::AccessViolation where the real
// one would fault, and GuardAccessViolation is the __try/__except around the
// call. It is the one non-Win32 function of compat/ that plug-in code calls.
#pragma once

#include <exception>
#include <utility>

#include "compat/win_types.h"

namespace compat {

// An access violation raised inside a core driver. On the real platform
// that is a hardware exception that a structured-exception guard catches;
// here a core driver throws this type for it.
class KP_API AccessViolation : public std::exception {
 public:
  const char* what() const noexcept override { return "access violation inside the core driver"; }
};

// Runs `call` (which answers an HRESULT) inside the guard: its answer, or
// E_FAIL when it raised an access violation. Every other exception passes.
template <class Call>
HRESULT GuardAccessViolation(Call&& call) {
  try {
    return std::forward<Call>(call)();
  } catch (const AccessViolation&) {
    return E_FAIL;
  }
}

}  // namespace compat
