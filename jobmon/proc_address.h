// The exports of a loaded module as pointers of their own function types.
#pragma once

#include "compat/module.h"
#include "compat/win_types.h"

namespace jobmon {

// The export `name` of `module` as an F*; null when the module lacks it.
// The address passes through void (*)(), the function type that converts
// to every other without a cast-between-function-types warning.
template <class F>
F* ProcAddress(HMODULE module, LPCSTR name) {
  return reinterpret_cast<F*>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace jobmon
