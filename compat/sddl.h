// Security descriptors from their text form, as far as the stand-in's files
// honour them: the one descriptor it knows is a protected access list that
// grants everything to the object's owner alone, "D:P(A;;FA;;;OW)" (or with
// GA for FA). CreateFileW (compat/fileapi.h) makes a new file with such a
// descriptor readable and writable by the host user alone (mode 0600).
#pragma once

#include "compat/win_types.h"

using PSECURITY_DESCRIPTOR = void*;

constexpr DWORD SDDL_REVISION_1 = 1;

extern "C" {
// A new self-relative descriptor of `text` (freed with LocalFree) and its
// size when `size` is given. ERROR_INVALID_PARAMETER for null pointers or a
// revision other than SDDL_REVISION_1, ERROR_NOT_SUPPORTED for a text the
// stand-in does not know.
KP_API BOOL ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR text, DWORD revision,
                                                                 PSECURITY_DESCRIPTOR* descriptor, PULONG size);
}

namespace compat {
// Whether `security` carries a descriptor that grants its owner alone.
KP_API bool IsOwnerOnly(const SECURITY_ATTRIBUTES* security);
}  // namespace compat
