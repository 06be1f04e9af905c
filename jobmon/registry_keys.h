// Registry keys the monitor reads, below HKEY_LOCAL_MACHINE.
#pragma once

namespace jobmon {

// The monitor's own key: "MyPortMode", "ConnectTime" and one sub key per
// registered driver (registered when it has a "Status Variables" sub key).
inline constexpr char16_t kMonitorPrintersKey[] = u"SOFTWARE\\Kesto Palvane\\Quietwatch-AP\\Printers";
inline constexpr char16_t kStatusVariablesKey[] = u"Status Variables";
inline constexpr char16_t kMyPortModeValue[] = u"MyPortMode";
// The ports of the Standard TCP/IP port monitor, one sub key per port with
// "IPAddress" and "HostName" (used before Windows Vista).
inline constexpr char16_t kTcpIpPortsKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports";

}  // namespace jobmon
