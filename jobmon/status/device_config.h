// The device configuration behind the "LM_" values: the bytes the
// user-interface plug-in reads, little-endian, filled from the device's
// status block. The named values themselves come with GetPrinterDataFromPort.
#pragma once

#include <cstddef>

#include "compat/win_types.h"

namespace jobmon {

// One input tray (32 bytes).
struct InputTrayRecord {
  DWORD trayNumber;  // 1 bypass, 2 tray 1, 3 tray 2
  DWORD trayKind;    // 3; the first record 5
  DWORD trayNumber2;
  DWORD mediaType;   // the paper-type number of the user interface
  DWORD mediaSize;   // media size code
  LONG width;        // 0.1 mm
  LONG height;       // 0.1 mm
  DWORD orientation; // 1, 2 or 3
};
static_assert(sizeof(InputTrayRecord) == 32);

constexpr size_t kInputTrayRecords = 5;

struct DeviceConfigRecord {
  char systemName[32];  // the device's model text, at most 31 characters
  DWORD memoryKb;
  DWORD memoryMb;
  WORD hardDisk;        // 1 present
  WORD ramDisk;         // 1 present
  WORD duplexModule;    // 1 present
  WORD finisher;        // always 0
  DWORD trayCount;      // present trays
  InputTrayRecord trays[kInputTrayRecords];
};
static_assert(offsetof(DeviceConfigRecord, memoryKb) == 32 && offsetof(DeviceConfigRecord, hardDisk) == 40 &&
              offsetof(DeviceConfigRecord, trayCount) == 48 && offsetof(DeviceConfigRecord, trays) == 52 &&
              sizeof(DeviceConfigRecord) == 212);

}  // namespace jobmon
