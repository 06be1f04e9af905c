// The optional outside accounting tool: present when its COM class can be
// created on this machine.
#pragma once

#include "compat/win_types.h"

namespace Kppf {

// The tool's class and the interface asked of it.
inline constexpr CLSID kAccountingToolClass = {
    0xF2A5AEC9, 0x686E, 0x4C95, {0xBD, 0x6D, 0xDD, 0x58, 0xDD, 0x40, 0xE3, 0xA7}};
inline constexpr IID kAccountingToolInterface = {
    0xF8CEAD2F, 0xBF3E, 0x4DA0, {0xA9, 0x61, 0x29, 0x74, 0x14, 0xCF, 0xCA, 0x4C}};

// True when an in-process object of the tool's class can be made for its
// interface (the object is released at once). COM is initialised for the
// question and uninitialised after it; false when it cannot be initialised.
// Asked afresh on every call.
bool IsAccountingToolInstalled();

}  // namespace Kppf
