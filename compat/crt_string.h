// The C runtime's bounded copies of bytes and narrow texts: memcpy_s and
// strcpy_s. A copy that does not fit its destination is refused, the
// destination emptied; the error numbers are the C runtime's (EINVAL,
// ERANGE of <cerrno>).
#pragma once

#include <cerrno>
#include <cstddef>

#include "compat/win_types.h"

using errno_t = int;

extern "C" {
// Copies `count` bytes of `src` to `dest`, which has room for `destSize`.
// 0, copying nothing, when `count` is 0. EINVAL for a null `dest`; EINVAL,
// the destination zeroed, for a null `src`; ERANGE, the destination zeroed,
// when `count` exceeds `destSize`. 0 otherwise.
KP_API errno_t memcpy_s(void* dest, size_t destSize, const void* src, size_t count);
// Copies the NUL-ended text `src` with its NUL to `dest` (`destSize` bytes).
// EINVAL for a null `dest` or a size of 0; EINVAL, `dest` emptied, for a
// null `src`; ERANGE, `dest` emptied, when the text and its NUL do not fit.
// 0 otherwise.
KP_API errno_t strcpy_s(char* dest, size_t destSize, const char* src);
}
