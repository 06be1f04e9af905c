// The device resource file: a file of the driver's folder that the model's
// device data names (element 0 of device-data property 28) and that is sent
// into the job as it is, for the device to take.
#pragma once

#include "compat/win_types.h"

namespace render {

struct RenderPdev;

inline constexpr WORD kDevicePropertyResourceFile = 28;

// Sends the file through WriteJobOutputData in blocks of up to 16384 bytes
// (each filled by reads of at most 512 bytes). Only the base name of the
// property counts, in the plug-in's folder (the driver directory); a name
// that is empty, "." or ".." is refused. After the first block that cannot
// be sent the rest is read but not sent. 0; -1 without the name or the
// file, when memory runs out or when a block could not be sent.
int SendDeviceResourceFile(RenderPdev* pdev);

}  // namespace render
