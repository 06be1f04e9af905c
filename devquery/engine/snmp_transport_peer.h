// The peer specifiers of the engine transports: "[domain:]address" texts
// as Net-SNMP's datagram domains read them, taken apart without any name
// look-up (that is the transport's step). The text comes from outside
// (settings, device lists), so every form is checked and anything else is
// refused with a reason.
//
//   UDP ("udp", the default):  host | host:port | :port | port
//                               ("255.255.255.255" is the broadcast address)
//   UDP/IPv6 ("udp6", "ipv6", "udpv6", "udpipv6"):
//                               [addr] | [addr]:port | addr | port
//                               (addr may carry a scope: fe80::1%lo)
//   IPX ("ipx"):                network:node | network:node/port | /port
//                               (8 and 12 hex digits)
//
// A port is decimal, 1 to 65535. A host is an IPv4 text or a host name
// (letters, digits, '-', '.', '_', at most 253 characters); an IPv6 address
// is hex digits, ':' and '.' with an optional scope of letters, digits,
// '-', '_' and '.' after '%'. Domain prefixes are matched without regard to
// case. Specifiers longer than kPeerTextMax are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace NPmcEngine {

constexpr size_t kPeerTextMax = 1024;
constexpr uint16_t kDefaultSnmpPort = 161;
constexpr uint16_t kDefaultIpxSocket = 36879;

enum class PeerParse {
  kOk = 0,
  kNoDomain,  // '/' first, or a domain of the engine that has no datagram
              // transport here ("tcp", "unix", "dtlsudp", ...)
  kBad,       // the text does not read in its domain
};

struct ParsedPeer {
  int32_t type = 0;       // 1 UDP, 4 UDP/IPv6, 2 IPX
  std::string domain;     // "udp", "udp6" or "ipx"
  std::string host;       // address or name without brackets; IPX:
                          // "nnnnnnnn:hhhhhhhhhhhh" lower-cased; may be empty
                          // when only a port was given
  uint16_t port = 0;      // the given port, else the default
  bool port_given = false;
  bool broadcast = false;  // UDP host "255.255.255.255"
};

// Reads `peer` (null: refused). `default_domain` (null: "udp") is used when
// the text has no domain prefix of ours; `default_port` when it gives none
// (0: 161, IPX 36879). On failure `out` is unchanged and *why (may be null)
// says what is wrong.
PeerParse ParsePeerText(const char* peer, const char* default_domain, uint16_t default_port, ParsedPeer* out,
                        std::string* why);

// The domain name (one of ours) for a prefix, "" when the prefix names none.
const char* PeerDomainOf(const std::string& prefix);

}  // namespace NPmcEngine
