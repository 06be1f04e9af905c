// What a port is and where its device is: the port's name, its kind, where
// the device's services answer and, for a Standard TCP/IP port, the
// device's host and the SNMP client that asks it.
//
// Locks: `name`, `kind` and `services` are set while OpenPortEx makes the
// port, before any other thread sees it; `name` and `kind` never change,
// and the monitor never changes `services` either (a test that points a
// port elsewhere does so under the port's per-port critical section; the
// clients copy it when they are made). `hostName` and `devQuery` are read
// and replaced under the per-port critical section; ClosePort frees them
// once no thread of the port is left.
#pragma once

#include "compat/win_types.h"
#include "jobmon/device_services.h"
#include "jobmon/heap.h"

namespace jobmon {

struct DevQueryClient;

// Port-kind bits.
constexpr DWORD kKindAny = 0x001;            // always set
constexpr DWORD kKindUsb = 0x002;            // "USB" and a number 1 to 128
constexpr DWORD kKindBidi = 0x004;           // the monitor reads the back channel
constexpr DWORD kKindCom = 0x010;            // "COM" and a digit 1 to 9
constexpr DWORD kKindLocal = 0x020;          // any other local port
constexpr DWORD kKindNetConnection = 0x040;  // "\\server\share": never takes the port lock
constexpr DWORD kKindTcpIp = 0x100;          // a Standard TCP/IP port

struct PortEndpoint {
  LPWSTR name = nullptr;  // the port's name (kept by the port's record)
  DWORD kind = 0;         // kKind* bits
  HeapText hostName;      // a Standard TCP/IP port's device address, as its port gives it
  DevQueryClient* devQuery = nullptr;  // a Standard TCP/IP port's SNMP client; null without devquery
  DeviceServices services;             // the monitor handle's, given at the open

  bool IsUsb() const { return kind & kKindUsb; }
  bool IsCom() const { return kind & kKindCom; }
  bool IsBidi() const { return kind & kKindBidi; }
  bool IsTcpIp() const { return kind & kKindTcpIp; }
  bool IsNetConnection() const { return kind & kKindNetConnection; }
};

}  // namespace jobmon
