// Loading of the driver package's optional outside libraries. A library is
// named by a plain file name (from the device description or a string
// resource) and loaded from the driver directory only: names with a folder,
// a drive, a separator or ".." are refused, so no search path and no folder
// chosen by outside data is ever used.
#pragma once

#include <string>

#include "compat/windows.h"
#include "framework/platform/proc_address.h"

namespace Kppf {

// True for a non-empty plain file name: no '\', '/', ':' and not "." or "..".
bool IsPlainLibraryName(const std::u16string& name);

// LoadLibraryW of the plain name `name` (from the driver directory); null,
// with ERROR_INVALID_NAME, for any other name.
HMODULE LoadDriverLibrary(const std::u16string& name);

}  // namespace Kppf
