// What the monitor knows of the port's device: whether it answers and is
// the supported model (from its device ID), its configuration for the LM_
// values, and the memory-flow mode with the device's free memory.
//
// Locks: the device flags, `portMode` and `takeData` are atomic: the job
// path, the poll threads and the named values test and change them. The
// device-ID poll changes the rest with the port lock held; `modelMask` is
// written with both the port lock and the per-port critical section held,
// so either lock is enough to read it (publication reads it under the
// section). `config` and `lmBinding` are read and written under the
// per-port critical section.
#pragma once

#include <atomic>
#include <cstdint>

#include "compat/win_types.h"
#include "jobmon/flag_word.h"
#include "jobmon/status/device_config.h"

namespace jobmon {

enum DeviceFlag : DWORD {
  kDeviceRecognised = 0x0080,    // the device ID names the supported model
  kDeviceSilent = 0x2000,        // the device does not answer
  kDeviceRereadStatus = 0x8000,  // the status must be read again (at the start, and when the device answers again)
};
template <>
struct IsFlagEnum<DeviceFlag> : std::true_type {};

// MyPortMode bits.
constexpr DWORD kPortModeMemoryFlow = 0x2;

struct DeviceState {
  FlagWord<DeviceFlag> state;
  uint64_t modelMask = 0;      // of the recognised model; 0 for none
  LONG modelIndex = 0;         // the model-table row of the printer's driver (+1; 0 none)
  BOOL modelRecognised = FALSE;
  LONG lastDeviceIdResult = 0;
  BOOL usbResetMark = FALSE;   // a parallel-port reset: the next device-ID poll makes 3 attempts
  DWORD endStatusRun = 0;      // end-of-job statuses in a row with a stalled job list
  DeviceConfigRecord config{};
  LmValueBinding lmBinding{};  // when `config` was last filled from a status block
  // Memory-flow mode (MyPortMode bit kPortModeMemoryFlow): the device takes
  // data only while it reports enough free memory blocks.
  std::atomic<DWORD> portMode{0};
  std::atomic<BOOL> takeData{FALSE};
  DWORD freeBytes = 0;
  DWORD blockSizeKb = 0;
  DWORD freeBlocks = 0;
};

}  // namespace jobmon
