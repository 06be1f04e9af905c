// The process the plug-in runs in: the name of its executable, and whether
// it is the system's print proxy.
#pragma once

#include <string>

namespace Kppf {

// The first argument of the process command line after its last "\": true
// with that name. False, `name` unchanged, when the command line cannot be
// split or the name is empty.
bool GetHostExecutableName(std::u16string& name);
// True when the host executable is "splwow64" or "splwow64.exe", ignoring
// the case of ASCII letters: the system's print proxy process.
bool IsRunningInSplwow64();

}  // namespace Kppf
