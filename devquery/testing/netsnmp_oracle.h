// The test side's link to Net-SNMP, the independent BER implementation the
// codec is checked against. Net-SNMP's headers do not mix with the stand-in
// platform's, so this interface speaks only plain types and byte vectors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace netsnmp_oracle {

struct Binding {
  std::string oid;            // dotted decimal
  int type = 5;               // ASN.1 tag
  int64_t number = 0;         // INTEGER (signed), Counter32, Gauge32, TimeTicks
  uint32_t high = 0;          // Counter64
  uint32_t low = 0;
  std::vector<uint8_t> octets;  // OCTET STRING, Opaque, IpAddress
  std::string value_oid;      // OBJECT IDENTIFIER values
};

struct Message {
  long version = 0;  // 0 SNMPv1, 1 SNMPv2c
  std::string community;
  int command = 0xA0;  // PDU tag
  long request_id = 0;
  long error_status = 0;
  long error_index = 0;
  // v1 Trap fields.
  std::string enterprise;
  long generic_trap = 0;
  long specific_trap = 0;
  uint32_t time_stamp = 0;
  std::vector<Binding> bindings;
};

// The message as Net-SNMP's snmp_build writes it (reverse encoding, the
// shortest length forms); empty when Net-SNMP refuses it.
std::vector<uint8_t> Build(const Message& message);
// Net-SNMP's snmp_parse of a datagram; false when it refuses it.
bool Parse(const std::vector<uint8_t>& datagram, Message* out);
// The datagram that `snmpget <options> 127.0.0.1:<port> <oids>` sends to a
// loopback socket of this process (empty when none came within 5 s).
std::vector<uint8_t> CaptureSnmpget(const std::vector<std::string>& options, const std::vector<std::string>& oids);

}  // namespace netsnmp_oracle
