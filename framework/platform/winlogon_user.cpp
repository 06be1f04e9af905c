/*
 * Reads one registry value in two steps, first its size and then its data, and sets the caller's
 * string only after both succeed.
 */
#include "framework/platform/winlogon_user.h"

#include "compat/windows.h"
#include "framework/platform/per_user_registry.h"

namespace Kppf {
namespace {

constexpr DWORD kWinlogonNameBytes = 256;

}  // namespace

bool GetWinlogonDefaultUserName(std::u16string& name) {
  CRegKey key;
  if (!key.Open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\", KEY_READ))
    return false;
  DWORD bytes = 0;
  if (RegQueryValueExW(key.get(), u"DefaultUserName", nullptr, nullptr, nullptr, &bytes) != ERROR_SUCCESS) return false;
  if (bytes < 1 || bytes > kWinlogonNameBytes) return false;
  // 129 characters, zeroed: 256 bytes fill at most 128, so a value stored without a NUL still
  // ends.
  WCHAR buffer[kWinlogonNameBytes / 2 + 1] = {};
  if (RegQueryValueExW(key.get(), u"DefaultUserName", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &bytes) !=
      ERROR_SUCCESS)
    return false;
  name = buffer;  // up to the first NUL; the buffer ends with one in any case
  return true;
}

}  // namespace Kppf
