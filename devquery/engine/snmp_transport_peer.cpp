/*
 * Turns a peer text such as "udp:host:161" into domain, address type, host and port, without any
 * name look-up. ParsePeerText takes the domain from the prefix or the default and hands the
 * remaining text to the parser of that domain. An unsupported domain gives kNoDomain, a malformed
 * text kBad, both with a reason if the caller wants one. A text with only a port succeeds with an
 * empty host, which a client channel cannot be opened with until a host is filled in.
 */
#include "devquery/engine/snmp_transport_peer.h"

#include <cstring>

namespace NPmcEngine {

namespace {

constexpr size_t kHostNameMax = 253;
// Six groups of four hex digits with their colons (30) and a dotted IPv4 tail (15) make 45.
constexpr size_t kIpv6TextMax = 45;
constexpr size_t kScopeMax = 32;

// Engine domains that have no datagram transport in this library.
constexpr const char* kOtherDomains[] = {"tcp",     "tcp6",     "tcpv6",  "tcpipv6", "unix", "dtlsudp", "dtlsudp6",
                                         "dtls",    "tlstcp",   "tls",    "ssh",     "callback", "alias",
                                         "udpshared", "udpshared6", "ipx6"};

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsAlnum(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!IsDigit(c)) return false;
  return true;
}

// A decimal port 1..65535.
bool ReadPort(const std::string& text, uint16_t* port) {
  // Five digits at most keep the value below 100000, so the sum cannot overflow. Leading zeros
  // count as digits: "00161" is 161, "000161" is refused.
  if (!AllDigits(text) || text.size() > 5) return false;
  unsigned long value = 0;
  for (char c : text) value = value * 10 + static_cast<unsigned long>(c - '0');
  if (value == 0 || value > 65535) return false;
  *port = static_cast<uint16_t>(value);
  return true;
}

// A host name or IPv4 text: labels of letters, digits, '-' and '_',
// separated by single dots.
bool IsHostText(const std::string& text) {
  if (text.empty() || text.size() > kHostNameMax) return false;
  // True at the start and after each dot, which refuses a leading dot and two dots in a row. A
  // single dot at the end passes.
  bool labelStart = true;
  for (char c : text) {
    if (c == '.') {
      if (labelStart) return false;
      labelStart = true;
      continue;
    }
    if (!IsAlnum(c) && c != '-' && c != '_') return false;
    labelStart = false;
  }
  return true;
}

// An IPv6 address text (hex digits, ':' and '.', at least two ':'), with an
// optional "%scope".
bool IsIpv6Text(const std::string& text) {
  const size_t percent = text.find('%');
  // Without a '%', `percent` is npos and the whole text is the address.
  const std::string address = text.substr(0, percent);
  if (address.size() < 2 || address.size() > kIpv6TextMax) return false;
  int colons = 0;
  for (char c : address) {
    if (c == ':') ++colons;
    else if (!IsHex(c) && c != '.') return false;
  }
  // Only the shape is checked: "1:2:3" passes here and is left for the resolver to refuse.
  if (colons < 2) return false;
  if (percent == std::string::npos) return true;
  const std::string scope = text.substr(percent + 1);
  if (scope.empty() || scope.size() > kScopeMax) return false;
  for (char c : scope)
    if (!IsAlnum(c) && c != '-' && c != '_' && c != '.') return false;
  return true;
}

// "nnnnnnnn:hhhhhhhhhhhh", lower-cased into *out.
bool ReadIpxAddress(const std::string& text, std::string* out) {
  // 8 digits, the colon at index 8 and 12 digits make 21 characters.
  if (text.size() != 21 || text[8] != ':') return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (i != 8 && !IsHex(text[i])) return false;
  *out = Lower(text);
  return true;
}

PeerParse Fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return PeerParse::kBad;
}

// Accepts "host:port", "host" and a port alone. The split is at the first colon, so in "a:1:2" the
// port text is "1:2", which ReadPort refuses.
PeerParse ParseUdp(const std::string& rest, uint16_t defaultPort, ParsedPeer* parts, std::string* why) {
  std::string host = rest;
  std::string port;
  const size_t colon = rest.find(':');
  if (colon != std::string::npos) {
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    if (port.empty() || !ReadPort(port, &parts->port)) return Fail(why, "bad UDP port");
    parts->port_given = true;
  } else if (AllDigits(rest)) {
    host.clear();
    if (!ReadPort(rest, &parts->port)) return Fail(why, "bad UDP port");
    parts->port_given = true;
  }
  if (!host.empty() && !IsHostText(host)) return Fail(why, "bad UDP host");
  if (host.empty() && !parts->port_given) return Fail(why, "empty UDP peer");
  if (!parts->port_given) parts->port = defaultPort;
  parts->host = host;
  parts->broadcast = host == "255.255.255.255";
  return PeerParse::kOk;
}

// An IPv6 address contains colons itself, so a port after one needs brackets: "[::1]:161" has port
// 161, but "::1:161" is read as one address with the default port.
PeerParse ParseUdp6(const std::string& rest, uint16_t defaultPort, ParsedPeer* parts, std::string* why) {
  std::string host;
  std::string port;
  if (!rest.empty() && rest[0] == '[') {
    const size_t close = rest.find(']');
    if (close == std::string::npos) return Fail(why, "unclosed '[' in UDP/IPv6 peer");
    host = rest.substr(1, close - 1);
    const std::string after = rest.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':' || !ReadPort(after.substr(1), &parts->port)) return Fail(why, "bad UDP/IPv6 port");
      parts->port_given = true;
    }
    // Brackets may hold a host name too, as in "[router]:161".
    if (!IsIpv6Text(host) && !IsHostText(host)) return Fail(why, "bad UDP/IPv6 address");
  } else {
    // The number of colons tells the forms apart: two or more is a bare address, one is
    // "host:port", none is a port or a name.
    size_t colons = 0;
    for (char c : rest)
      if (c == ':') ++colons;
    if (colons >= 2) {
      host = rest;  // a bare address: no port
      if (!IsIpv6Text(host)) return Fail(why, "bad UDP/IPv6 address");
    } else if (colons == 1) {
      const size_t colon = rest.find(':');
      host = rest.substr(0, colon);
      if (!ReadPort(rest.substr(colon + 1), &parts->port)) return Fail(why, "bad UDP/IPv6 port");
      parts->port_given = true;
      // The host may be empty here: ":161" gives just the port.
      if (!host.empty() && !IsHostText(host)) return Fail(why, "bad UDP/IPv6 host");
    } else if (AllDigits(rest)) {
      if (!ReadPort(rest, &parts->port)) return Fail(why, "bad UDP/IPv6 port");
      parts->port_given = true;
    } else {
      host = rest;
      if (!IsHostText(host)) return Fail(why, "bad UDP/IPv6 host");
    }
  }
  if (host.empty() && !parts->port_given) return Fail(why, "empty UDP/IPv6 peer");
  if (!parts->port_given) parts->port = defaultPort;
  parts->host = host;
  return PeerParse::kOk;
}

PeerParse ParseIpx(const std::string& rest, uint16_t defaultPort, ParsedPeer* parts, std::string* why) {
  // The port follows a '/', since the address has a ':' of its own between network and node.
  const size_t slash = rest.find('/');
  const std::string address = rest.substr(0, slash);
  if (slash != std::string::npos) {
    if (!ReadPort(rest.substr(slash + 1), &parts->port)) return Fail(why, "bad IPX socket number");
    parts->port_given = true;
  }
  // An empty address is accepted only with a port, as in "ipx:/36879".
  if (address.empty()) {
    if (!parts->port_given) return Fail(why, "empty IPX peer");
  } else if (!ReadIpxAddress(address, &parts->host)) {
    return Fail(why, "bad IPX address (network:node, 8 and 12 hex digits)");
  }
  if (!parts->port_given) parts->port = defaultPort;
  return PeerParse::kOk;
}

}  // namespace

// Answers the canonical name for any spelling, in either case, or "" when the prefix names no
// supported domain.
const char* PeerDomainOf(const std::string& prefix) {
  const std::string p = Lower(prefix);
  if (p == "udp") return "udp";
  if (p == "udp6" || p == "ipv6" || p == "udpv6" || p == "udpipv6") return "udp6";
  if (p == "ipx") return "ipx";
  return "";
}

PeerParse ParsePeerText(const char* peer, const char* default_domain, uint16_t default_port, ParsedPeer* out,
                        std::string* why) {
  if (!peer || !out) return Fail(why, "no peer");
  // Looks one character past the limit, so a text of exactly kPeerTextMax passes and a longer one
  // is noticed without reading to its end.
  const size_t length = ::strnlen(peer, kPeerTextMax + 1);
  if (length > kPeerTextMax) return Fail(why, "peer text too long");
  const std::string text(peer, length);
  if (!text.empty() && text[0] == '/') {
    if (why) *why = "No support for any checked transport domain";
    return PeerParse::kNoDomain;
  }

  std::string domain;
  // Stays the whole text unless the prefix is a domain, so the colon in "router:161" or "::1" is
  // kept for the domain's parser.
  std::string rest = text;
  const size_t colon = text.find(':');
  if (colon != std::string::npos) {
    const std::string prefix = text.substr(0, colon);
    domain = PeerDomainOf(prefix);
    if (!domain.empty()) {
      rest = text.substr(colon + 1);
    } else {
      // Without this check "tcp:161" would be read as a host named tcp. A host that really has
      // such a name needs the prefix, as in "udp:tcp:161".
      const std::string lower = Lower(prefix);
      for (const char* other : kOtherDomains)
        if (lower == other) {
          if (why) *why = "No support for any checked transport domain";
          return PeerParse::kNoDomain;
        }
    }
  }
  if (domain.empty()) {
    // The default must be a supported domain too: "tcp" here ends in kNoDomain, while null means
    // "udp".
    domain = PeerDomainOf(default_domain ? default_domain : "udp");
    if (domain.empty()) {
      if (why) *why = "No support for any checked transport domain";
      return PeerParse::kNoDomain;
    }
  }

  ParsedPeer parts;
  parts.domain = domain;
  PeerParse result;
  // In each branch a default_port of 0 selects the domain's built-in port.
  if (domain == "udp") {
    parts.type = 1;
    result = ParseUdp(rest, default_port ? default_port : kDefaultSnmpPort, &parts, why);
  } else if (domain == "udp6") {
    parts.type = 4;
    result = ParseUdp6(rest, default_port ? default_port : kDefaultSnmpPort, &parts, why);
  } else {
    parts.type = 2;
    result = ParseIpx(rest, default_port ? default_port : kDefaultIpxSocket, &parts, why);
  }
  // Written on success only, so a failed parse leaves the caller's *out untouched.
  if (result == PeerParse::kOk) *out = std::move(parts);
  return result;
}

}  // namespace NPmcEngine
