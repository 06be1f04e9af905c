/*
 * Runs tables of peer texts through ParsePeerText and compares the parsed parts or the refusal
 * with expected values. Accepted texts are checked for type, host, port and whether the port was
 * given. Refused texts are checked for the result code, a non-empty reason and an untouched
 * output. The parser looks no names up, so these tests need neither a network nor the engine.
 */
#include "devquery/engine/snmp_transport_peer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using NPmcEngine::ParsePeerText;
using NPmcEngine::PeerParse;
using NPmcEngine::ParsedPeer;

// One accepted text and what it must parse to. A null defaultDomain leaves the choice to the
// parser, which then takes "udp". portGiven separates a port read from the text from the same
// number filled in as the default.
struct Good {
  const char* peer;
  const char* defaultDomain;
  int32_t type;
  const char* host;
  uint16_t port;
  bool portGiven;
};

TEST(PeerTextTest, ReadsEveryFormOfTheThreeDomains) {
  // The prefix ends at the first colon, so "udpv6:::1" is the prefix "udpv6" and the address
  // "::1". An unbracketed IPv6 address keeps all its colons and gets port 161, while
  // "localhost:1161" in the same domain is split into name and port.
  const Good cases[] = {
      {"printer", nullptr, 1, "printer", 161, false},
      {"192.168.0.7:1161", nullptr, 1, "192.168.0.7", 1161, true},
      {"udp:127.0.0.1:16100", nullptr, 1, "127.0.0.1", 16100, true},
      {"UDP:host-a.example", nullptr, 1, "host-a.example", 161, false},
      {":162", nullptr, 1, "", 162, true},
      {"1162", nullptr, 1, "", 1162, true},
      {"255.255.255.255", nullptr, 1, "255.255.255.255", 161, false},
      {"udp6:[fe80::1]:161", nullptr, 4, "fe80::1", 161, true},
      {"udp6:[fe80::1%lo]:1161", nullptr, 4, "fe80::1%lo", 1161, true},
      {"ipv6:[::1]", nullptr, 4, "::1", 161, false},
      {"udpv6:::1", nullptr, 4, "::1", 161, false},
      {"udpipv6:2001:db8::42", nullptr, 4, "2001:db8::42", 161, false},
      {"udp6:localhost:1161", nullptr, 4, "localhost", 1161, true},
      {"udp6:[::ffff:127.0.0.1]:7", nullptr, 4, "::ffff:127.0.0.1", 7, true},
      {"[::1]:1161", "udp6", 4, "::1", 1161, true},
      {"ipx:0000000A:0A0B0C0D0E0F/36880", nullptr, 2, "0000000a:0a0b0c0d0e0f", 36880, true},
      {"ipx:00000001:000000000001", nullptr, 2, "00000001:000000000001", 36879, false},
      {"ipx:/4000", nullptr, 2, "", 4000, true},
  };
  for (const Good& c : cases) {
    SCOPED_TRACE(c.peer);
    ParsedPeer parts;
    std::string why;
    // The default port is passed as 0, so rows without a port expect 161, or 36879 for IPX.
    ASSERT_EQ(ParsePeerText(c.peer, c.defaultDomain, 0, &parts, &why), PeerParse::kOk) << why;
    EXPECT_EQ(parts.type, c.type);
    EXPECT_EQ(parts.host, c.host);
    EXPECT_EQ(parts.port, c.port);
    EXPECT_EQ(parts.port_given, c.portGiven);
  }
}

TEST(PeerTextTest, BroadcastAndDefaultPort) {
  ParsedPeer parts;
  ASSERT_EQ(ParsePeerText("255.255.255.255", nullptr, 0, &parts, nullptr), PeerParse::kOk);
  EXPECT_TRUE(parts.broadcast);
  // The same parts object is used again on purpose: broadcast is still true from the first parse,
  // so the second one must reset it.
  ASSERT_EQ(ParsePeerText("printer", nullptr, 9161, &parts, nullptr), PeerParse::kOk);
  EXPECT_FALSE(parts.broadcast);
  EXPECT_EQ(parts.port, 9161);
}

TEST(PeerTextTest, RefusesTextsThatDoNotRead) {
  // The rows with kBad fail inside a domain that is served here. Those with kNoDomain fail
  // earlier, at the prefix or the leading slash. "host:65536" is one above the highest port, and
  // "ipx:00000001:0000000001/1" has ten node digits where twelve are needed.
  const struct {
    const char* peer;
    PeerParse result;
  } cases[] = {
      {"", PeerParse::kBad},
      {"udp:", PeerParse::kBad},
      {"host:", PeerParse::kBad},
      {"host:0", PeerParse::kBad},
      {"host:65536", PeerParse::kBad},
      {"host:161x", PeerParse::kBad},
      {"host:-1", PeerParse::kBad},
      {"host:1:2", PeerParse::kBad},
      {"bad host", PeerParse::kBad},
      {"a..b", PeerParse::kBad},
      {"host;rm", PeerParse::kBad},
      {"udp6:[fe80::1", PeerParse::kBad},
      {"udp6:[fe80::1]x", PeerParse::kBad},
      {"udp6:[fe80::1]:", PeerParse::kBad},
      {"udp6:[fe80::g]:161", PeerParse::kBad},
      {"udp6:[fe80::1%]:161", PeerParse::kBad},
      {"udp6:[fe80::1%l o]:161", PeerParse::kBad},
      {"udp6:[]:161", PeerParse::kBad},
      {"ipx:00000001:0000000001/1", PeerParse::kBad},
      {"ipx:0000000100000000000001", PeerParse::kBad},
      {"ipx:0000000g:000000000001", PeerParse::kBad},
      {"ipx:00000001:000000000001/", PeerParse::kBad},
      {"ipx:", PeerParse::kBad},
      {"/var/run/agentx", PeerParse::kNoDomain},
      {"tcp:127.0.0.1:161", PeerParse::kNoDomain},
      {"UNIX:/tmp/s", PeerParse::kNoDomain},
      {"dtlsudp:host:10161", PeerParse::kNoDomain},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.peer);
    ParsedPeer parts;
    // A marker value: it must survive the call, which shows that a refusal does not write to the
    // output.
    parts.host = "unchanged";
    std::string why;
    EXPECT_EQ(ParsePeerText(c.peer, nullptr, 0, &parts, &why), c.result);
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(parts.host, "unchanged");
  }
}

TEST(PeerTextTest, RefusesNullOverlongAndUnknownDefaultDomain) {
  ParsedPeer parts;
  EXPECT_EQ(ParsePeerText(nullptr, nullptr, 0, &parts, nullptr), PeerParse::kBad);
  // 1025 characters, one more than a specifier may have.
  const std::string longText(NPmcEngine::kPeerTextMax + 1, 'a');
  EXPECT_EQ(ParsePeerText(longText.c_str(), nullptr, 0, &parts, nullptr), PeerParse::kBad);
  // A host name longer than a DNS name can be.
  const std::string longName(254, 'a');
  EXPECT_EQ(ParsePeerText(longName.c_str(), nullptr, 0, &parts, nullptr), PeerParse::kBad);
  // The text has no prefix, so the default domain decides, and an unsupported one is refused just
  // like an unsupported prefix.
  EXPECT_EQ(ParsePeerText("printer", "tcp", 0, &parts, nullptr), PeerParse::kNoDomain);
}

}  // namespace
