// The C runtime's secure path splitting and joining for wide paths:
// _wsplitpath_s and _wmakepath_s. Both "\" and "/" separate folders; the
// error numbers are the C runtime's (EINVAL, ERANGE of <cerrno>, which
// have the same values on both platforms).
#pragma once

#include <cerrno>

#include "compat/win_types.h"

using errno_t = int;

// Buffer sizes (units, with the NUL) that hold any part of a MAX_PATH path.
constexpr size_t _MAX_DRIVE = 3;
constexpr size_t _MAX_DIR = 256;
constexpr size_t _MAX_FNAME = 256;
constexpr size_t _MAX_EXT = 256;

extern "C" {
// Splits `path` into the drive ("C:" when the path starts with a letter
// and ":"), the folder (up to and with the last separator), the file name
// and the extension (from the last "." of the name on, with the "."). Each
// part goes to its buffer of `size` units with a NUL; a part not wanted is
// a null buffer with a size of 0. EINVAL, all buffers emptied, for a null
// `path` or a buffer that is null with a size or not null without one;
// ERANGE, all buffers emptied, when a part does not fit. 0 otherwise.
KP_API errno_t _wsplitpath_s(const WCHAR* path, WCHAR* drive, size_t driveSize, WCHAR* dir, size_t dirSize,
                             WCHAR* fname, size_t fnameSize, WCHAR* ext, size_t extSize);
// Joins the parts into `path` (`size` units with the NUL): the drive's
// letter and ":", the folder with a "\" added when it ends in no
// separator, the file name, then the extension with a "." added when it
// has none. Null or empty parts are left out. EINVAL for a null `path` or
// a size of 0; ERANGE, `path` emptied, when the result does not fit. 0
// otherwise.
KP_API errno_t _wmakepath_s(WCHAR* path, size_t size, const WCHAR* drive, const WCHAR* dir, const WCHAR* fname,
                            const WCHAR* ext);
}
