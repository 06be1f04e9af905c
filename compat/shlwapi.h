// The shell's light-weight path helpers: PathIsDirectoryW and
// PathCombineW over the Windows paths of the current System.
//
// As on the platform, these helpers take only "\" as a separator; "/" is
// an ordinary character of a name to them (the file functions of
// compat/fileapi.h accept both).
#pragma once

#include <string>
#include <string_view>

#include "compat/win_types.h"

extern "C" {
// FILE_ATTRIBUTE_DIRECTORY (0x10) when `path` names an existing folder
// (a relative path is taken from the current directory); FALSE for a
// file, a missing path, a null or empty one.
KP_API BOOL PathIsDirectoryW(LPCWSTR path);
// Joins `dir` and `file` into `out` (MAX_PATH units) and answers `out`:
//   - `file` with a drive ("C:\x", "C:x") or a UNC path ("\\server\x"):
//     `file` alone;
//   - `file` starting with "\": the drive (or UNC share) of `dir`, then
//     `file`;
//   - otherwise `dir`, a "\" unless `dir` is empty or ends in one, then
//     `file`.
// A null or empty part is left out. The result is canonical: empty and
// "." parts are dropped and ".." takes the part before it away, never the
// drive, the root or a UNC share; a final "\" after a name stays. Null
// with `out` empty when the result (with its NUL) does not fit in
// MAX_PATH units; null when `out` is null or both parts are null.
KP_API LPWSTR PathCombineW(LPWSTR out, LPCWSTR dir, LPCWSTR file);
}

namespace compat {

// PathCombineW's join and canonical form without its MAX_PATH limit.
KP_API std::u16string CombinePath(std::u16string_view dir, std::u16string_view file);

}  // namespace compat
