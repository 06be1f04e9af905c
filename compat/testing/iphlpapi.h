// What the IP Helper functions (compat/iphlpapi.h) report: the host's tables
// or, for a test, a provider with fixed tables on its System.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "compat/iphlpapi.h"
#include "compat/testing/module.h"

namespace compat {

class System;

// One IPv4 route, addresses and mask in host order (first octet in the
// most significant byte).
struct IpRoute {
  DWORD destination = 0;
  DWORD mask = 0;
  DWORD nextHop = 0;
  DWORD type = MIB_IPROUTE_TYPE_DIRECT;
  DWORD ifIndex = 0;
};
// One IPv6 route.
struct IpRoute6 {
  BYTE destination[16] = {};
  DWORD prefixLength = 0;
  DWORD ifIndex = 0;
};
// A unicast address of an interface: the family (AF_INET, AF_INET6), its
// bytes in network order (4 or 16 of them) and prefix length.
struct IpUnicast {
  int family = AF_INET;
  BYTE bytes[16] = {};
  DWORD prefixLength = 0;
};
struct IpInterface {
  DWORD index = 0;
  DWORD type = IF_TYPE_ETHERNET_CSMACD;
  std::string name;         // the adapter name
  std::string description;  // the interface description
  bool up = true;
  std::vector<IpUnicast> unicast;  // in the order the functions report them
};

// What the IP Helper functions report. A false answer makes the function
// fail with ERROR_NOT_SUPPORTED. Tables are reported in the order given
// (unless a caller asks for sorting).
class KP_API IpHelperProvider {
 public:
  virtual ~IpHelperProvider();
  virtual bool Routes(std::vector<IpRoute>& routes) = 0;
  virtual bool Routes6(std::vector<IpRoute6>& routes) = 0;
  virtual bool Interfaces(std::vector<IpInterface>& interfaces) = 0;
};

// A provider with fixed tables, for tests.
class KP_API FixedIpHelperProvider : public IpHelperProvider {
 public:
  std::vector<IpRoute> routes;
  std::vector<IpRoute6> routes6;
  std::vector<IpInterface> interfaces;
  bool fail = false;  // every query fails
  bool Routes(std::vector<IpRoute>& out) override;
  bool Routes6(std::vector<IpRoute6>& out) override;
  bool Interfaces(std::vector<IpInterface>& out) override;
};

// The host's tables (procfs route tables, getifaddrs, interface types from
// sysfs) with the platform's own-address routes added.
KP_API std::shared_ptr<IpHelperProvider> HostIpHelperProvider();

// Makes `provider` what the IP Helper functions report while `system` is
// current (null: the host again).
KP_API void SetIpHelperProvider(System& system, std::shared_ptr<IpHelperProvider> provider);

// The exports of the built-in "iphlpapi.dll". A test that stands for a
// machine whose library lacks a function hides the built-in
// (ModuleSettings::HideBuiltin) and adds a fake "iphlpapi.dll" with these
// exports minus that one.
KP_API ModuleExports IpHelperExports();

// A host-order IPv4 address from its dotted text; 0 for a text that does not
// read (tests build their tables with it).
KP_API DWORD Ipv4(const char* dotted);

}  // namespace compat
