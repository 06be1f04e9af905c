/*
 * Tries three folder templates in order of preference and hands back the first one the system can
 * fill in.
 */
#include "framework/platform/temp_folder.h"

#include <string_view>

#include "compat/windows.h"

namespace Kppf {
namespace {

constexpr DWORD kPathChars = 260;  // MAX_PATH

}  // namespace

bool GetUserTempFolder(std::u16string& path) {
  for (const char16_t* pattern : {u"%TMP%\\", u"%TEMP%\\", u"%windir%\\"}) {
    WCHAR buffer[kPathChars] = {};
    if (!ExpandEnvironmentStringsForUserW(nullptr, pattern, buffer, kPathChars)) continue;
    // A variable that is not set stays in the text as written, so an unchanged result means there
    // was nothing to expand.
    if (std::u16string_view(buffer) == pattern) continue;
    path = buffer;
    return true;
  }
  return false;
}

}  // namespace Kppf
