/*
 * Empties a port's back channel in one pass of bounded reads, with a second pass after a pause
 * when the first brought more than 4,500 bytes. A document that is already open is used and left
 * open.
 */
#include "jobmon/status/back_channel_drain.h"

#include "compat/timeapi.h"
#include "jobmon/status/monitored_port.h"
#include "jobmon/status/port_channel.h"

namespace jobmon {
namespace {

// One pass; the bytes it read.
DWORD DrainPass(bool wait, MonitoredPort& port) {
  // Two bytes over the base size: a USB read asks for 1,024.
  BYTE buffer[kDrainReadSize + 2];
  const DWORD ask = kDrainReadSize + ((port.endpoint.kind & kKindUsb) ? 1 : 0);
  DWORD total = 0;
  for (DWORD reads = 0; reads < kDrainMaxReads; ++reads) {
    if (wait) Sleep(kDrainReadWaitMs);
    DWORD got = 0;
    if (!PortRead(port, buffer, ask, &got) || got == 0) break;
    total += got;
  }
  return total;
}

}  // namespace

int DrainBackChannel(bool wait, MonitoredPort& port) {
  bool opened = false;
  if (!port.state.Has(kPortDocOpen)) {
    if (!PortStartStatusDoc(port)) return 0;
    port.state.Set(kPortDocOpen);
    opened = true;
  }
  if (DrainPass(wait, port) > kDrainBusyBytes) {
    Sleep(kDrainSettleMs);
    DrainPass(wait, port);
  }
  if (opened && PortEndDoc(port)) port.state.Clear(kPortDocOpen);
  return 1;
}

}  // namespace jobmon
