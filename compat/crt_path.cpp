/*
 * Splits a wide path into drive, folder, name and extension, and joins such parts again. Splitting
 * works on views into the input and checks every buffer before it writes the first part, so a
 * failure never leaves a partial result.
 */
#include "compat/crt_path.h"

#include <string>
#include <string_view>

namespace {

bool IsSep(WCHAR c) { return c == u'\\' || c == u'/'; }

struct Part {
  WCHAR* buffer;
  size_t size;
};

// Also runs on buffer and size pairs that failed validation, so it skips a null buffer and one
// with no room for a NUL.
void EmptyAll(const Part (&parts)[4]) {
  for (const Part& p : parts)
    if (p.buffer && p.size > 0) p.buffer[0] = 0;
}

}  // namespace

extern "C" {

errno_t _wsplitpath_s(const WCHAR* path, WCHAR* drive, size_t driveSize, WCHAR* dir, size_t dirSize, WCHAR* fname,
                      size_t fnameSize, WCHAR* ext, size_t extSize) {
  const Part parts[4] = {{drive, driveSize}, {dir, dirSize}, {fname, fnameSize}, {ext, extSize}};
  bool bad = !path;
  // Null must go together with size 0: a null buffer with size 3 compares true with false and is
  // refused.
  for (const Part& p : parts) bad = bad || (!p.buffer) != (p.size == 0);
  if (bad) {
    EmptyAll(parts);
    return EINVAL;
  }
  const std::u16string_view all(path);
  size_t at = 0;
  std::u16string_view values[4];
  if (all.size() >= 2 && all[1] == u':' &&
      ((all[0] >= u'A' && all[0] <= u'Z') || (all[0] >= u'a' && all[0] <= u'z'))) {
    values[0] = all.substr(0, 2);
    at = 2;
  }
  size_t nameStart = at;
  // Ends one past the last separator, or at the start when there is none. For "C:\dir\" it ends at
  // 7, which leaves the name empty.
  for (size_t i = at; i < all.size(); ++i)
    if (IsSep(all[i])) nameStart = i + 1;
  values[1] = all.substr(at, nameStart - at);
  const std::u16string_view name = all.substr(nameStart);
  // Searched in the name only, so the dot in "C:/Users/a.b/file" is no extension. A leading dot
  // does count: ".profile" is all extension.
  const size_t dot = name.rfind(u'.');
  values[2] = dot == std::u16string_view::npos ? name : name.substr(0, dot);
  values[3] = dot == std::u16string_view::npos ? std::u16string_view() : name.substr(dot);
  for (int i = 0; i < 4; ++i) {
    if (parts[i].buffer && values[i].size() >= parts[i].size) {
      EmptyAll(parts);
      return ERANGE;
    }
  }
  for (int i = 0; i < 4; ++i) {
    if (!parts[i].buffer) continue;
    values[i].copy(parts[i].buffer, values[i].size());
    parts[i].buffer[values[i].size()] = 0;
  }
  return 0;
}

errno_t _wmakepath_s(WCHAR* path, size_t size, const WCHAR* drive, const WCHAR* dir, const WCHAR* fname,
                     const WCHAR* ext) {
  if (!path || size == 0) return EINVAL;
  // Built apart from the output, so `path` is not written before all the parts have been read.
  std::u16string out;
  if (drive && *drive) {
    // Only the first character is used, so "C" and "C:" give the same result.
    out += drive[0];
    out += u':';
  }
  if (dir && *dir) {
    out += dir;
    if (!IsSep(out.back())) out += u'\\';
  }
  if (fname) out += fname;
  if (ext && *ext) {
    if (ext[0] != u'.') out += u'.';
    out += ext;
  }
  if (out.size() >= size) {
    path[0] = 0;
    return ERANGE;
  }
  out.copy(path, out.size());
  path[out.size()] = 0;
  return 0;
}

}  // extern "C"
