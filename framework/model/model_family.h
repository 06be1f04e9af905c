// The model family that a device description names.
#pragma once

#include <cstdint>

namespace Kppf {

class CDeviceDescription_PlugIn;

// The model family of a description: the value of its first top-level
// "*ModelID:" node, decimal or "0x" hexadecimal (ParseIntAutoBase), with the
// low 4 bits cleared and cut to 16 bits (0x1234 gives 0x1230, 0x12345 gives
// 0x2340). 0 without a description or the node.
uint16_t GetModelFamilyId(CDeviceDescription_PlugIn* description);

}  // namespace Kppf
