// Where a device's services answer: its SNMP agent (UDP port, and the time
// one try waits for the answer) and its raw printing port (TCP port, and
// the receive time-out of a blocking client). The defaults are the
// devices' own. A port takes the values of the monitor handle that opens it
// (InitializeMonitor, jobmon/port/monitor_entry.h); its SNMP and TCP
// clients take them from the port.
#pragma once

#include "compat/win_types.h"

namespace jobmon {

constexpr USHORT kSnmpPort = 161;
constexpr LONG kSnmpTimeoutMs = 3000;
// The device's raw printing port.
constexpr USHORT kRawPrintPort = 9100;
// SO_RCVTIMEO of a blocking client of the raw printing port.
constexpr DWORD kTcpReceiveTimeoutMs = 10000;

struct SnmpService {
  USHORT port = kSnmpPort;
  LONG timeoutMs = kSnmpTimeoutMs;
};

struct RawPrintService {
  USHORT port = kRawPrintPort;
  DWORD receiveTimeoutMs = kTcpReceiveTimeoutMs;
};

struct DeviceServices {
  SnmpService snmp;
  RawPrintService raw;
};

}  // namespace jobmon
