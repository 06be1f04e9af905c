/*
 * Serves a port's device configuration as named values: a name picks a row, the row gives an
 * offset and a size, and the bytes are copied straight out of the record. Binding stamps the
 * current tick, which answers "GetTime", decides staleness and switches the tray row from its
 * fixed size to one that follows the tray count.
 */
#include "jobmon/status/device_config.h"

#include <algorithm>
#include <cstring>

#include "compat/timeapi.h"
#include "jobmon/status/monitored_port.h"

namespace jobmon {
namespace {

constexpr DWORD kNeverBound = 0xFFFFFFFFu;
constexpr DWORD kSizeFromTrays = 0;  // the row's size follows the tray count

struct LmRow {
  const char* name;
  size_t offset;  // into DeviceConfigRecord
  DWORD size;
};

constexpr LmRow kLmRows[] = {
    {"LM_SysName", offsetof(DeviceConfigRecord, systemName), 32},
    {"LM_MemorySizeInKByte", offsetof(DeviceConfigRecord, memoryKb), 4},
    {"LM_MemorySizeInMByte", offsetof(DeviceConfigRecord, memoryMb), 4},
    {"LM_HardDisk", offsetof(DeviceConfigRecord, hardDisk), 2},
    {"LM_RamDisk", offsetof(DeviceConfigRecord, ramDisk), 2},
    {"LM_DuplexModule", offsetof(DeviceConfigRecord, duplexModule), 2},
    {"LM_Finisher", offsetof(DeviceConfigRecord, finisher), 2},
    {"LM_InputTray", offsetof(DeviceConfigRecord, trayCount), kSizeFromTrays},
};
constexpr char kGetTime[] = "GetTime";

const LmRow* FindRow(const char* name) {
  for (const LmRow& row : kLmRows)
    if (std::strcmp(row.name, name) == 0) return &row;
  return nullptr;
}

// The count is capped at the five records: a trayCount of 9 gives 4 + 32 x 5 = 164, which ends
// exactly at the end of the configuration record.
DWORD InputTraySize(const MonitoredPort& port) {
  if (!port.device.lmBinding.bound) return kLmInputTrayUnboundSize;
  const DWORD count = std::min<DWORD>(port.device.config.trayCount, kInputTrayRecords);
  return 4 + static_cast<DWORD>(sizeof(InputTrayRecord)) * count;
}

DWORD RowSize(const MonitoredPort& port, const LmRow& row) {
  return row.size == kSizeFromTrays ? InputTraySize(port) : row.size;
}

}  // namespace

void BindLmValueTable(MonitoredPort& port) {
  EnterPortLock(&port);
  port.device.lmBinding.tick = GetTickCount();
  port.device.lmBinding.bound = TRUE;
  LeavePortLock(&port);
}

bool LmValuesStale(MonitoredPort& port) {
  EnterPortLock(&port);
  // Copied under the lock so that the flag and the tick belong to the same binding.
  const LmValueBinding binding = port.device.lmBinding;
  LeavePortLock(&port);
  if (!binding.bound) return true;
  const DWORD now = GetTickCount();
  // Bound at tick 5,000, the values are fresh at 5,999 and stale at 6,000. A tick below the stamp
  // gives no usable age, so it counts as stale too.
  return now < binding.tick || now - binding.tick >= kLmValueMaxAgeMs;
}

LmRead ReadLmValue(MonitoredPort& port, const char* name, BYTE* out, DWORD outSize, DWORD* returned) {
  if (!name) return LmRead::kNoRow;
  const bool getTime = std::strcmp(name, kGetTime) == 0;
  const LmRow* row = getTime ? nullptr : FindRow(name);
  if (!getTime && !row) return LmRead::kNoRow;
  EnterPortLock(&port);
  const DWORD size = getTime ? 4 : RowSize(port, *row);
  LmRead result = LmRead::kSizeQuery;
  if (out && outSize) {
    // A short buffer takes the first bytes of the row, without a terminator for a text that is
    // cut.
    const DWORD n = std::min(outSize, size);
    if (getTime) {
      const DWORD tick = port.device.lmBinding.bound ? port.device.lmBinding.tick : kNeverBound;
      std::memcpy(out, &tick, n);
    } else {
      std::memcpy(out, reinterpret_cast<const BYTE*>(&port.device.config) + row->offset, n);
    }
    result = LmRead::kCopied;
  } else if (returned) {
    *returned = size;
  }
  LeavePortLock(&port);
  return result;
}

}  // namespace jobmon
