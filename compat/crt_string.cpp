/*
 * Copies bytes or narrow text only after checking that all of it fits, so a refused copy never
 * leaves part of the source behind.
 */
#include "compat/crt_string.h"

#include <cstring>

extern "C" {

errno_t memcpy_s(void* dest, size_t destSize, const void* src, size_t count) {
  if (count == 0) return 0;
  if (!dest) return EINVAL;
  if (!src) {
    std::memset(dest, 0, destSize);
    return EINVAL;
  }
  if (count > destSize) {
    std::memset(dest, 0, destSize);
    return ERANGE;
  }
  std::memcpy(dest, src, count);
  return 0;
}

errno_t strcpy_s(char* dest, size_t destSize, const char* src) {
  if (!dest || destSize == 0) return EINVAL;
  if (!src) {
    dest[0] = 0;
    return EINVAL;
  }
  // Looks at no more than destSize bytes, so a longer source is not read to its end.
  const void* end = std::memchr(src, 0, destSize);
  if (!end) {
    dest[0] = 0;
    return ERANGE;
  }
  std::memcpy(dest, src, static_cast<size_t>(static_cast<const char*>(end) - src) + 1);
  return 0;
}

}  // extern "C"
