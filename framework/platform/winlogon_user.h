// The machine's default logon user, the job owner of last resort.
#pragma once

#include <string>

namespace Kppf {

// "DefaultUserName" of HKEY_LOCAL_MACHINE
// "SOFTWARE\Microsoft\Windows NT\CurrentVersion\Winlogon\" (KEY_READ): true
// with its text up to the first NUL when the value holds 1 to 256 bytes.
// False, `name` unchanged, when the key or value is missing or its size is
// outside that range.
bool GetWinlogonDefaultUserName(std::u16string& name);

}  // namespace Kppf
