// The device configuration behind the "LM_" values: the bytes the
// user-interface plug-in reads, little-endian, filled from the device's
// status block.
//
// Each port keeps its own record and its own value table: a value asked of
// a port always describes that port's device. The record and the binding
// are read and written under the port's critical section.
#pragma once

#include <cstddef>

#include "compat/win_types.h"

namespace jobmon {

struct MonitoredPort;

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

// When the port's record was last filled from a status block.
struct LmValueBinding {
  BOOL bound = FALSE;
  DWORD tick = 0;  // GetTickCount of the last binding
};

// The values are refreshed from the device when their binding is this old.
constexpr DWORD kLmValueMaxAgeMs = 1000;
// "LM_InputTray" before the first binding: the count and all five records.
constexpr DWORD kLmInputTrayUnboundSize = 4 + sizeof(InputTrayRecord) * kInputTrayRecords;

// The rows of the value table, by name (compared exactly, case included):
// "GetTime" (4 bytes: the tick of the last binding, 0xFFFFFFFF before the
// first), "LM_SysName" (32), "LM_MemorySizeInKByte" (4),
// "LM_MemorySizeInMByte" (4), "LM_HardDisk" (2), "LM_RamDisk" (2),
// "LM_DuplexModule" (2), "LM_Finisher" (2), "LM_InputTray" (the tray count
// and that many tray records: 4 + 32 x count once bound, 164 before).

// The port's table takes its record as it is now: binding tick := now, and
// the size of "LM_InputTray" follows the tray count. Runs each time a status
// block is applied; takes the per-port critical section.
void BindLmValueTable(MonitoredPort& port);

// True when the port's table was never bound, its binding is
// kLmValueMaxAgeMs old or more, or the tick count wrapped since.
bool LmValuesStale(MonitoredPort& port);

// Results of ReadLmValue.
enum class LmRead {
  kNoRow,      // no row has that name: nothing done
  kCopied,     // min(outSize, row size) bytes copied to out
  kSizeQuery,  // out null or outSize 0: *returned := the row size
};

// Reads row `name` of the port's table under the per-port critical
// section. With out and a non-zero size, min(outSize, row size) bytes are
// copied and *returned is left alone; otherwise *returned (when given)
// takes the row size.
LmRead ReadLmValue(MonitoredPort& port, const char* name, BYTE* out, DWORD outSize, DWORD* returned);

}  // namespace jobmon
