// The resource modules that a device description names: its default string
// and layout module lists, and the strings of the default string modules.
// The lists are read once per process and kept in the resource cache
// (CResourceAccess), so every description of the process shares the first
// lists read.
#pragma once

#include <string>
#include <string_view>

#include "compat/windows.h"

namespace Kppf {

class CDeviceDescription_PlugIn;
class IResourceHandler;

// The process-wide module list of `kind` ("String" or "Layout"), read from
// the description on first success (ReadResourceDllName with
// "*DefaultStringDLL:" or "*DefaultLayoutDLL:") and never refreshed. False
// for another kind or when the description does not name the list (nothing
// is cached then).
bool GetDefaultResourceDllList(CDeviceDescription_PlugIn* description, std::u16string_view kind,
                               std::u16string& list);

// The module list that the top-level `keyword` names: its value is an
// option of the top-level feature "RESDLL", whose first "*Name:" value
// (UTF-8) is the list. False when the description is null or any of these
// nodes is missing.
bool ReadResourceDllName(CDeviceDescription_PlugIn* description, const char* keyword, std::u16string& list);

// The string `stringId` from the description's default string modules
// (GetDefaultResourceDllList with the kind "String") through `handler`:
// false when the description names no such list or no module of it has the
// string. A failed lookup of the list is tried again on the next call.
bool LoadDefaultString(IResourceHandler& handler, CDeviceDescription_PlugIn* description, UINT stringId,
                       std::u16string& text);

}  // namespace Kppf
