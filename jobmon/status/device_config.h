// The device configuration behind the "LM_" values. Its fields come with the
// named values of GetPrinterDataFromPort.
#pragma once

#include "compat/win_types.h"

namespace jobmon {

struct DeviceConfigRecord {
  DWORD valid = 0;  // 0 until a configuration was read
};

}  // namespace jobmon
