/*
 * Joins Windows paths and reduces them to canonical form as pure text, and asks the file system
 * only in PathIsDirectoryW. CombinePath picks which parts of the two inputs count and hands the
 * join to Canonical, which relies on RootLength to know what ".." must leave alone. PathCombineW
 * adds the null handling and the MAX_PATH limit around it.
 */
#include "compat/shlwapi.h"

#include <string>
#include <vector>

#include "compat/fileapi.h"

namespace compat {
namespace {

bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool HasDrive(std::u16string_view p) { return p.size() >= 2 && IsLetter(p[0]) && p[1] == u':'; }
bool IsUnc(std::u16string_view p) { return p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\'; }

// The length of the root of `p` that ".." never climbs above: "C:\",
// "C:", "\\server\share\" (or without the last "\"), "\"; 0 for a
// relative path.
size_t RootLength(std::u16string_view p) {
  // "C:\x" has a root of 3 units, "C:x" one of 2.
  if (HasDrive(p)) return p.size() >= 3 && p[2] == u'\\' ? 3 : 2;
  if (IsUnc(p)) {
    // In "\\server\share\a" the separators found are at 8 and 14, so the root is 15 units long.
    size_t i = p.find(u'\\', 2);  // after the server
    if (i == std::u16string_view::npos) return p.size();
    i = p.find(u'\\', i + 1);  // after the share
    return i == std::u16string_view::npos ? p.size() : i + 1;
  }
  return !p.empty() && p[0] == u'\\' ? 1 : 0;
}

std::u16string Canonical(std::u16string_view p) {
  const size_t rootLength = RootLength(p);
  std::u16string out(p.substr(0, rootLength));
  // Views into `p`, used as a stack: for "C:\a\.\b\..\c" it holds a, then a b, then a, then a c,
  // which gives "C:\a\c".
  std::vector<std::u16string_view> parts;
  size_t i = rootLength;
  while (i < p.size()) {
    size_t j = p.find(u'\\', i);
    if (j == std::u16string_view::npos) j = p.size();
    const std::u16string_view part = p.substr(i, j - i);
    if (part == u"..") {
      // With nothing left to remove the ".." is dropped, for a relative path too: "..\x" becomes
      // "x".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  for (size_t k = 0; k < parts.size(); ++k) {
    // No separator goes after a bare drive: "C:x" must not turn into "C:\x", which is another
    // path.
    if (k > 0 || (!out.empty() && out.back() != u'\\' && out.back() != u':')) out += u'\\';
    out += parts[k];
  }
  // A path given with a final separator keeps it.
  if (p.size() > rootLength && p.back() == u'\\' && !parts.empty()) out += u'\\';
  return out;
}

}  // namespace

std::u16string CombinePath(std::u16string_view dir, std::u16string_view file) {
  if (file.empty()) return Canonical(dir);
  // The UNC test has to come before the one for a single leading "\", which a UNC path would also
  // pass.
  if (dir.empty() || HasDrive(file) || IsUnc(file)) return Canonical(file);
  if (file[0] == u'\\') {
    const size_t root = RootLength(dir);
    // The root loses its final "\" because `file` brings its own: "C:\" and "\Windows" give
    // "C:\Windows".
    std::u16string_view drive = dir.substr(0, root);
    while (!drive.empty() && drive.back() == u'\\') drive.remove_suffix(1);
    return Canonical(std::u16string(drive) + std::u16string(file));
  }
  std::u16string joined(dir);
  // `dir` is not empty here, so back() is valid.
  if (joined.back() != u'\\') joined += u'\\';
  joined += file;
  return Canonical(joined);
}

}  // namespace compat

extern "C" {

BOOL PathIsDirectoryW(LPCWSTR path) {
  if (!path || !*path) return FALSE;
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return FALSE;
  // The answer is the attribute bit, not TRUE, so callers should test for non-zero.
  return static_cast<BOOL>(FILE_ATTRIBUTE_DIRECTORY);
}

LPWSTR PathCombineW(LPWSTR out, LPCWSTR dir, LPCWSTR file) {
  if (!out) return nullptr;
  if (!dir && !file) {
    out[0] = 0;
    return nullptr;
  }
  const std::u16string combined = compat::CombinePath(dir ? dir : u"", file ? file : u"");
  // A length equal to MAX_PATH is refused as well, since the NUL needs a unit.
  if (combined.size() >= MAX_PATH) {
    out[0] = 0;
    return nullptr;
  }
  combined.copy(out, combined.size());
  out[combined.size()] = 0;
  return out;
}

}  // extern "C"
