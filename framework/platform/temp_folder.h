// The current user's temporary folder as the plug-ins look it up.
#pragma once

#include <string>

namespace Kppf {

// The first of "%TMP%\", "%TEMP%\" and "%windir%\" whose expansion for the
// user (no token, 260 characters) succeeds and differs from the template:
// true with that folder, ending in "\". False, `path` unchanged, when none
// expands.
bool GetUserTempFolder(std::u16string& path);

}  // namespace Kppf
