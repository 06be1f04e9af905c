/*
 * Vets a library name before it goes to LoadLibraryW, so a refused name fails with an error code
 * and loads nothing.
 */
#include "framework/platform/driver_library.h"

namespace Kppf {

bool IsPlainLibraryName(const std::u16string& name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  return name.find_first_of(u"\\/:") == std::u16string::npos;
}

HMODULE LoadDriverLibrary(const std::u16string& name) {
  if (!IsPlainLibraryName(name)) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  return LoadLibraryW(name.c_str());
}

}  // namespace Kppf
