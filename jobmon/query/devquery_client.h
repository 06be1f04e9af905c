// A port's binding of the SNMP library. Not built yet: no client is made, so
// a Standard TCP/IP port goes without SNMP, as when the library is missing.
#pragma once

namespace jobmon {

struct DevQueryClient;

// The client for the device at `host` (ANSI text); null (no SNMP).
DevQueryClient* CreateDevQueryClient(const char* host);
// Frees a client; null is allowed.
void FreeDevQueryClient(DevQueryClient* client);

}  // namespace jobmon
