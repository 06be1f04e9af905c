/*
 * Rebuilds a named file's path inside the temporary folder, assigning the caller's `path` once all
 * the checks have passed.
 */
#include "framework/settings/doc_prop_file.h"

#include "compat/fileapi.h"

namespace Kppf {

bool ResolveDocPropFile(const std::u16string& text, std::u16string& path) {
  const size_t slash = text.find_last_of(u"\\/");
  const std::u16string base = slash == std::u16string::npos ? text : text.substr(slash + 1);
  if (base.empty() || base == u"." || base == u"..") return false;
  for (char16_t c : base) {
    if (c < 0x20 || c == u':') return false;
  }
  WCHAR folder[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  // On success the length leaves out the NUL; above MAX_PATH it is the size a larger buffer would
  // need.
  if (length == 0 || length > MAX_PATH) return false;
  std::u16string result(folder, length);
  if (result.back() != u'\\' && result.back() != u'/') result += u'\\';
  path = result + base;
  return true;
}

}  // namespace Kppf
