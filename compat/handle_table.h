// Kernel-object handles of the process. A HANDLE is a small number that names
// an object of the table; the object lives until the last handle to it is
// closed and the last user lets it go.
#pragma once

#include <memory>

#include "compat/win_types.h"

namespace compat {

class KP_API KernelObject {
 public:
  virtual ~KernelObject();
};

// Adds `object` to the table and returns its new handle (never null, never
// INVALID_HANDLE_VALUE).
KP_API HANDLE NewHandle(std::shared_ptr<KernelObject> object);
// The object of `h`, null when `h` names none.
KP_API std::shared_ptr<KernelObject> LookupHandle(HANDLE h);
// Removes `h` from the table; false when it named nothing.
KP_API bool RemoveHandle(HANDLE h);

template <class T>
std::shared_ptr<T> HandleAs(HANDLE h) {
  return std::dynamic_pointer_cast<T>(LookupHandle(h));
}

}  // namespace compat

extern "C" {
// Closes a kernel-object handle. Printer handles are closed by ClosePrinter.
// The pseudo handle of GetCurrentThread() closes as a no-op; DuplicateHandle
// turns it into a real handle of the calling thread (compat/kernel.h).
KP_API BOOL CloseHandle(HANDLE h);
KP_API BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target,
                            DWORD access, BOOL inherit, DWORD options);
KP_API HANDLE GetCurrentProcess();
KP_API DWORD GetCurrentProcessId();
KP_API DWORD GetCurrentThreadId();
}
