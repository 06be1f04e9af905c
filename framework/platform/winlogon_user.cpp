#include "framework/platform/winlogon_user.h"

#include <memory>
#include <type_traits>

#include "compat/windows.h"

namespace Kppf {
namespace {

constexpr DWORD kWinlogonNameBytes = 256;

}  // namespace

bool GetWinlogonDefaultUserName(std::u16string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\", 0, KEY_READ,
                    &key) != ERROR_SUCCESS)
    return false;
  std::unique_ptr<std::remove_pointer_t<HKEY>, decltype(&RegCloseKey)> owned(key, &RegCloseKey);
  DWORD bytes = 0;
  if (RegQueryValueExW(key, u"DefaultUserName", nullptr, nullptr, nullptr, &bytes) != ERROR_SUCCESS) return false;
  if (bytes < 1 || bytes > kWinlogonNameBytes) return false;
  WCHAR buffer[kWinlogonNameBytes / 2 + 1] = {};
  if (RegQueryValueExW(key, u"DefaultUserName", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &bytes) !=
      ERROR_SUCCESS)
    return false;
  name = buffer;  // up to the first NUL; the buffer ends with one in any case
  return true;
}

}  // namespace Kppf
