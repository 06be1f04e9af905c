// A whole section of a settings file (an INI file) in one buffer.
#pragma once

#include "compat/win_types.h"

namespace render {

// The entries of `section` in `file` as GetPrivateProfileSectionW lists
// them: each "key=value" (or a line without "=" as it stands) NUL-
// terminated, the list ended by one more NUL. The buffer holds twice the
// file's size plus 2 bytes (one UTF-16 unit per byte of the file and a NUL,
// which every section of the file fits in), comes from GlobalAlloc
// zero-filled, and the caller frees it with GlobalFree. Null for a null
// argument, a file that is missing, empty or too large to be doubled in
// 32 bits, a section that is missing or empty, or when the buffer cannot be
// allocated.
WCHAR* ReadIniSection(LPCWSTR file, LPCWSTR section);

}  // namespace render
