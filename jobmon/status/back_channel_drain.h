// Reading and dropping what waits in the back channel of a port before the
// monitor asks the device something, so that an old reply is not taken for
// the answer.
#pragma once

#include "compat/win_types.h"

namespace jobmon {

struct MonitoredPort;

// Bytes asked of one read: 1,023, plus one on a USB port.
constexpr DWORD kDrainReadSize = 1023;
// A drain that gave more than this reads again after kDrainSettleMs.
constexpr DWORD kDrainBusyBytes = 4500;
constexpr DWORD kDrainSettleMs = 4000;
constexpr DWORD kDrainReadWaitMs = 1100;
// Reads of one pass: a device that never stops talking ends the pass here.
constexpr DWORD kDrainMaxReads = 64;

// Opens the monitor's own document when none is open (failure: 0), reads
// until a read fails or gives nothing (waiting kDrainReadWaitMs before each
// read when `wait` is set), and when more than kDrainBusyBytes came, waits
// kDrainSettleMs and reads that way once more. The document is closed when
// it was opened here. 1 otherwise. The caller holds the port lock.
int DrainBackChannel(bool wait, MonitoredPort& port);

}  // namespace jobmon
