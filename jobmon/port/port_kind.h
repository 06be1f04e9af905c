// Classification of ports by name and by their port monitor.
#pragma once

#include "compat/win_types.h"

namespace jobmon {

struct PortContext;

// "USB" in any case followed by a decimal number 1 to 128, at least six
// characters in all ("USB001"; not "USB1", "USB000", "USB129").
bool IsUsbPortName(LPCWSTR name);
// More than three characters, "COM" in any case, and a fourth character
// 1 to 9 (only that character is tested: "COM10" is one, "COM0" not).
bool IsComPortName(LPCWSTR name);
// A port of the Standard TCP/IP port monitor. On Windows Vista or later:
// EnumPortsW level 2 lists the exact name with a monitor name that begins
// "TCPMON.DLL" (any case); before: the name is a sub key of that monitor's
// "Ports" key (compared in the ANSI code page).
bool IsStandardTcpIpPort(LPCWSTR name);

// Sets the port-kind bits of `port` from its name (see port_context.h); a
// Standard TCP/IP port also gets its device address and SNMP client.
void ClassifyPort(PortContext& port);

}  // namespace jobmon
