// Route providers: the machine's IPv4 route table, its interfaces and their
// addresses, read from the IP Helper library ("iphlpapi.dll") or, where that
// library lacks the functions, from the MIB-II agent extension
// ("inetmib1.dll"). Both libraries are loaded by name at run time.
//
// Codes: 0; -3 memory exhausted; -10 the library or one of its functions is
// missing, or a query failed (the platform's own code is not kept).
#pragma once

#include <memory>

#include "compat/win_types.h"
#include "devquery/net/pmc_row_table.h"

// A library loaded by name and bound on first load().
class CPmcDynamicLibrary {
 public:
  CPmcDynamicLibrary() = default;
  // Frees the library when it was loaded.
  virtual ~CPmcDynamicLibrary();
  CPmcDynamicLibrary(const CPmcDynamicLibrary&) = delete;
  CPmcDynamicLibrary& operator=(const CPmcDynamicLibrary&) = delete;

  // 0 at once when loaded; else LoadLibraryEx of file_name() with no flags
  // (-10 when that fails), then bind() (its code is returned; the loaded
  // flag is set only on success).
  LONG load();
  bool loaded() const { return loaded_; }

 protected:
  virtual const char* file_name() const = 0;
  // Looks up the library's functions in module(); 0 or -10.
  virtual LONG bind() = 0;
  HMODULE module() const { return module_; }

 private:
  HMODULE module_ = nullptr;
  bool loaded_ = false;
};

class IPmcRouteProvider : public CPmcDynamicLibrary {
 public:
  // 0: frees the provider and its library.
  virtual void release() { delete this; }
  // 1, 3, 4: a new table (null on failure) and the code into *error
  // (which may be null).
  virtual PmcRouteTable* get_routes(LONG* error) = 0;
  // 2: the number of interfaces; -10 when the query fails.
  virtual LONG get_interface_count() = 0;
  virtual PmcInterfaceTable* get_interfaces(LONG* error) = 0;
  virtual PmcAddressTable* get_addresses(LONG* error) = 0;
};

// Over GetIpForwardTable, GetNumberOfInterfaces, GetIfTable and
// GetIpAddrTable (all four required). Rows come in the platform's order of
// its sorted tables, converted from network to host byte order.
class CPmcIpHelperRouteProvider final : public IPmcRouteProvider {
 public:
  PmcRouteTable* get_routes(LONG* error) override;
  LONG get_interface_count() override;
  PmcInterfaceTable* get_interfaces(LONG* error) override;
  PmcAddressTable* get_addresses(LONG* error) override;

 protected:
  const char* file_name() const override { return "iphlpapi.dll"; }
  LONG bind() override;

 private:
  using TableFunction = DWORD (*)(void*, ULONG*, BOOL);
  // One table query by the size protocol: the table's bytes and their
  // number; -10 when a call fails, -3 without memory.
  LONG query(TableFunction function, std::unique_ptr<BYTE[]>& buffer, ULONG& size);

  TableFunction get_ip_forward_table_ = nullptr;
  DWORD (*get_number_of_interfaces_)(DWORD*) = nullptr;
  TableFunction get_if_table_ = nullptr;
  TableFunction get_ip_addr_table_ = nullptr;
};

// Over the agent extension's SnmpExtensionInit, SnmpExtensionInitEx,
// SnmpExtensionQuery and SnmpExtensionTrap (all four required); binding
// also initialises the agent with the current tick count. The tables are
// GET-NEXT walks over the MIB-II columns (Mib2ColumnOids).
class CPmcMib2RouteProvider final : public IPmcRouteProvider {
 public:
  PmcRouteTable* get_routes(LONG* error) override;
  LONG get_interface_count() override;
  PmcInterfaceTable* get_interfaces(LONG* error) override;
  PmcAddressTable* get_addresses(LONG* error) override;

 protected:
  const char* file_name() const override { return "inetmib1.dll"; }
  LONG bind() override;

 private:
  friend struct Mib2Walker;
  FARPROC query_ = nullptr;  // SnmpExtensionQuery
};

// The MIB-II objects the agent-extension provider walks, by index 1..13
// (ifNumber, ifIndex, ifDescr, ifType, ipAdEntAddr, ipAdEntIfIndex,
// ipAdEntNetMask, ipAdEntBcastAddr, ipRouteDest, ipRouteIfIndex,
// ipRouteNextHop, ipRouteType, ipRouteMask); null for another index.
const char* Mib2ColumnOid(int index);
