// Entry points found with GetProcAddress, as functions of their real type.
#pragma once

#include "compat/windows.h"

namespace Kppf {

// `proc` (an answer of GetProcAddress) as a function of type F; null stays
// null. The cast goes through void (*)(), the one function type that GCC
// lets convert to any other without -Wcast-function-type.
template <class F>
F* ProcAs(FARPROC proc) {
  return reinterpret_cast<F*>(reinterpret_cast<void (*)()>(proc));
}

// The entry `name` of `module` as a function of type F; null when the
// module is null or has no such entry.
template <class F>
F* BindEntry(HMODULE module, const char* name) {
  return module ? ProcAs<F>(GetProcAddress(module, name)) : nullptr;
}

}  // namespace Kppf
