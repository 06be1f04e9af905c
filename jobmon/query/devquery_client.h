// A port's binding of the SNMP library devquery. The monitor does not link
// devquery: each client loads "devquery.DLL" from the printer-driver
// directory, binds its two factories by their exported names and runs every
// query through a fresh IPmcGetData object.
//
// SNMP version: one process-wide value, -1 until the first query, then 0
// (SNMPv1 with the client's community) or 2 (SNMPv3 with the monitor's v3
// settings). A GET or walk that fails is tried once more with the other
// version, and the version of that retry stays in force for every client.
// The fall-back from v3 to v1 is logged at Warn level.
//
// Settings, read at client creation from the monitor's key
// (HKLM kMonitorPrintersKey, jobmon/registry_keys.h); a missing or unusable
// value gives the default:
//   "SNMPv3UserName"        REG_SZ      default "Qdrivers" (at most 32 characters)
//   "SNMPv3AuthPassPhrase"  REG_BINARY  a CryptProtectData blob (machine scope)
//                                       of the pass phrase; default built in
//   "SNMPv3PrivPassPhrase"  REG_BINARY  as above, for the privacy pass phrase
//   "SNMPDeviceIdOid"       REG_SZ      the object that holds the IEEE 1284 device ID
//   "SNMPJobTableOid"       REG_SZ      column 3 of the device's job table (the
//                                       column arc is the last arc before the row)
// Pass phrases are never read from clear text in the registry and are never
// logged.
//
// Device: queries go to the UDP port of the client's SnmpService
// (jobmon/device_services.h; the port's, from its endpoint) and each try
// waits that service's time-out; without one, port 161 and 3,000 ms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "compat/win_types.h"
#include "devquery/query/pmc_get_data.h"
#include "jobmon/device_services.h"

namespace jobmon {

struct PortEndpoint;

// The library's file name in the printer-driver directory.
inline constexpr char kDevQueryLibraryName[] = "devquery.DLL";
// The exported names of the two factories: the plain names the library
// exports and its callers use.
inline constexpr char kCreateGetDataExport[] = "pmc_create_get_data";
inline constexpr char kCreatePduListExport[] = "pms_create_pdu_list";

// Text fields of the client: 2,047 characters and the NUL; longer texts are
// refused (no client).
constexpr size_t kDevQueryHostSize = 2048;
// Text values and OIDs of queries and walk entries: 255 characters and the NUL.
constexpr size_t kDevQueryTextSize = 256;
// The device-ID query's text: 2,047 characters and the NUL (as a device ID
// read through the port monitor).
constexpr size_t kDevQueryDeviceIdSize = 2048;

// Defaults of the settings above.
inline constexpr char kDefaultSnmpV3UserName[] = "Qdrivers";
// The Printer-MIB console localization, read as the display language.
inline constexpr char kDisplayLanguageOid[] = "1.3.6.1.2.1.43.5.1.1.10";

// Process-wide SNMP version values.
constexpr LONG kSnmpVersionUndecided = -1;
constexpr LONG kSnmpVersionV1 = 0;
constexpr LONG kSnmpVersionV3 = 2;

using CreateGetDataFn = IPmcGetData*(LONG* status);
using CreatePduListFn = IPmcPtrList<IPmsPdu>*(LONG* status);

// One binding of a walk.
struct DevQueryWalkEntry {
  char text[kDevQueryTextSize];  // the value as text; empty when it has none
  int32_t signedValue;
  uint32_t unsignedValue;
  char oid[kDevQueryTextSize];
  DevQueryWalkEntry* next;
};

struct DevQueryClient {
  HMODULE library = nullptr;
  CreateGetDataFn* createGetData = nullptr;
  CreatePduListFn* createPduList = nullptr;
  char host[kDevQueryHostSize] = {};       // rewritten to its numeric form
  char community[kDevQueryHostSize] = {};  // SNMPv1
  SnmpV3Params v3 = {};                    // its texts point into the fields below
  SnmpService service;                     // where the queries go
  DevQueryWalkEntry* walk = nullptr;       // results of the walks, in order received
  std::string securityName;
  std::string authPassPhrase;
  std::string privPassPhrase;
};

// A client for the device at `host` with `community` (null: "public"),
// loading `file` from the printer-driver directory, asking the agent of
// `service`. Null for a null file or host, a text too long for its field, a
// library that cannot be loaded, or one that lacks either factory.
DevQueryClient* CreateDevQueryClient(const char* host, const char* community, const char* file,
                                     const SnmpService& service = {});
// The port's client: CreateDevQueryClient(host, null, kDevQueryLibraryName,
// service).
DevQueryClient* CreateDevQueryClient(const char* host, const SnmpService& service = {});
// Frees the library, the walk entries still on the chain and the client;
// null is allowed.
void FreeDevQueryClient(DevQueryClient* client);

// GET of `oid` (used as given, no ".0" appended). Exactly one of `text`
// (`textSize` bytes, kDevQueryTextSize unless given, at most
// kDevQueryDeviceIdSize: cleared, then the value cut to textSize - 1
// characters) and `integer` is given. 1 success, 0 failure (also: null
// client or OID, both or no outputs, a textSize of 0 or above
// kDevQueryDeviceIdSize, without any traffic). `retry` is 0 for callers; a
// failed answer is retried once with the other SNMP version; a target or
// OID that devquery refuses is not retried.
int DevQueryGetValue(DevQueryClient* client, char* text, LONG* integer, const char* oid, int retry = 0,
                     size_t textSize = kDevQueryTextSize);
// GET-NEXT walk under `root`; appends one entry per response (its first
// binding) to the client's chain. 1 success (an empty walk too), 0 failure.
// Retried as DevQueryGetValue. Out of memory: 0, with the entries made
// before kept.
int DevQueryWalk(DevQueryClient* client, const char* root, int retry = 0);
// Takes the first entry off the chain: exactly one of `text`
// (kDevQueryTextSize bytes), `signedValue` and `unsignedValue` gets its
// value, `oid` (kDevQueryTextSize bytes) its OID. 1, or 0 when the chain is
// empty or the arguments are refused.
int DevQueryNextWalkEntry(DevQueryClient* client, char* text, LONG* signedValue, DWORD* unsignedValue, char* oid);
// Frees every entry of the chain: 1; 0 for a null client.
int DevQueryClearWalk(DevQueryClient* client);

// Brings the client of a Standard TCP/IP port in line with the port's
// current address (jobmon/port_address.h): when that differs from the
// port's host text (compared without regard to case), or `always` is set,
// the host text takes the current address and the port's client is
// recreated from it with the endpoint's SNMP service (the old one is freed
// first). A current address that
// cannot be read keeps the host text (recreated from it when `always`).
// True when the client was recreated (it is null when devquery cannot be
// bound). The caller holds the per-port critical section.
bool RenewDevQueryClient(PortEndpoint& endpoint, bool always);

// The address family of the first address of the host in `host`
// (kDevQueryHostSize bytes): AF_INET or AF_INET6 (compat/winsock.h). The
// text is rewritten in place to that address's numeric form. AF_INET when
// the name cannot be resolved (the text is kept) or WinSock cannot start.
int ProbeAddressFamily(char* host);

// The configured OIDs (settings above; read on each call).
std::string DeviceIdOid();
std::string JobTableColumnOid();

// The process-wide SNMP version (one atomic value).
LONG DevQuerySnmpVersion();
void SetDevQuerySnmpVersion(LONG version);

// Log lines of the binding (level as the framework's trace levels: 3 Warn).
// Without a sink they go to standard error. Tests install a sink.
using DevQueryLogSink = void (*)(int level, const char* line);
void SetDevQueryLogSink(DevQueryLogSink sink);
constexpr int kDevQueryLogWarn = 3;

}  // namespace jobmon
