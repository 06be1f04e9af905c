// Net-SNMP's side of the codec checks (see netsnmp_oracle.h). No header of
// the stand-in platform may be included here.
#include "devquery/testing/netsnmp_oracle.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

extern char** environ;

namespace netsnmp_oracle {
namespace {

// Build and Parse both start here. The once flag makes the library-wide setup run a single time,
// also when several threads arrive together.
void InitOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    // No configuration files, no MIBs: only the encoder and parser are used.
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_CONFIG_LOAD, 1);
    netsnmp_session s;
    snmp_sess_init(&s);
    // Build depends on this setting: it looks for the finished message at the end of the buffer,
    // not at its start.
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_REVERSE_ENCODE, 1);
  });
}

// strtoul stops at each dot, which is then skipped: "1.3.6" gives {1, 3, 6}, and an empty text
// gives an empty vector. The text must consist of digits and dots, because the loop advances only
// as far as strtoul reads.
std::vector<oid> ParseOid(const std::string& text) {
  std::vector<oid> out;
  const char* p = text.c_str();
  while (*p) {
    char* end = nullptr;
    out.push_back(std::strtoul(p, &end, 10));
    p = *end == '.' ? end + 1 : end;
  }
  return out;
}

std::string OidText(const oid* name, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    if (i) s += '.';
    s += std::to_string(name[i]);
  }
  return s;
}

// Every form the value can take is prepared in a local first, so that value can point at the one
// the tag selects until snmp_pdu_add_variable has copied it into the PDU.
bool AddBinding(netsnmp_pdu* pdu, const Binding& b) {
  std::vector<oid> name = ParseOid(b.oid);
  // Net-SNMP reads an INTEGER through a long and the unsigned 32-bit kinds through a u_long, so
  // pointer and size must be of those types and not of the int64_t in Binding.
  long integer = static_cast<long>(b.number);
  u_long unsigned_value = static_cast<u_long>(b.number);
  struct counter64 c64 {};
  c64.high = b.high;
  c64.low = b.low;
  std::vector<oid> value_oid = ParseOid(b.value_oid);
  const void* value = nullptr;
  size_t size = 0;
  switch (b.type) {
    case ASN_INTEGER: value = &integer; size = sizeof integer; break;
    case ASN_COUNTER: case ASN_GAUGE: case ASN_TIMETICKS: value = &unsigned_value; size = sizeof unsigned_value; break;
    case ASN_COUNTER64: value = &c64; size = sizeof c64; break;
    case ASN_OCTET_STR: case ASN_OPAQUE: case ASN_IPADDRESS: value = b.octets.data(); size = b.octets.size(); break;
    // The size of an OID value is in bytes, so 1.3.6 counts as 3 * sizeof(oid), while the
    // binding's name below is passed as a number of sub-identifiers.
    case ASN_OBJECT_ID: value = value_oid.data(); size = value_oid.size() * sizeof(oid); break;
    default: break;  // NULL and the exception values carry nothing
  }
  return snmp_pdu_add_variable(pdu, name.data(), name.size(), static_cast<u_char>(b.type), value, size) != nullptr;
}

}  // namespace

std::vector<uint8_t> Build(const Message& m) {
  InitOnce();
  netsnmp_session session;
  snmp_sess_init(&session);
  session.version = m.version;
  netsnmp_pdu* pdu = snmp_pdu_create(m.command);
  pdu->version = m.version;
  pdu->reqid = m.request_id;
  pdu->errstat = m.error_status;
  pdu->errindex = m.error_index;
  // snmp_free_pdu releases the community and the enterprise with free, so both must be malloc'd
  // copies and not point into m. The terminating zero is copied too but not counted in
  // community_len.
  pdu->community = static_cast<u_char*>(std::malloc(m.community.size() + 1));
  std::memcpy(pdu->community, m.community.c_str(), m.community.size() + 1);
  pdu->community_len = m.community.size();
  // Only a v1 Trap has these fields. Message has no agent address, so the trap goes out with
  // 0.0.0.0.
  if (m.command == SNMP_MSG_TRAP) {
    std::vector<oid> ent = ParseOid(m.enterprise);
    pdu->enterprise = static_cast<oid*>(std::malloc(ent.size() * sizeof(oid)));
    std::memcpy(pdu->enterprise, ent.data(), ent.size() * sizeof(oid));
    pdu->enterprise_length = ent.size();
    pdu->trap_type = m.generic_trap;
    pdu->specific_type = m.specific_trap;
    pdu->time = m.time_stamp;
    std::memset(pdu->agent_addr, 0, sizeof pdu->agent_addr);
  }
  for (const Binding& b : m.bindings) {
    // One refused binding refuses the whole message; the PDU is freed here because the normal
    // clean-up below is not reached.
    if (!AddBinding(pdu, b)) {
      snmp_free_pdu(pdu);
      return {};
    }
  }
  // snmp_build may reallocate the buffer, which is why it must come from malloc and why pointer
  // and length are passed by address and read again after the call.
  size_t length = 4096, offset = 0;
  auto* buffer = static_cast<u_char*>(std::malloc(length));
  std::vector<uint8_t> out;
  if (snmp_build(&buffer, &length, &offset, &session, pdu) == 0) {
    // With a length of 4096 and an offset of 40, the message is in bytes 4056 to 4095.
    const u_char* start = buffer + length - offset;  // reverse encoding ends at the buffer's end
    out.assign(start, start + offset);
  }
  std::free(buffer);
  snmp_free_pdu(pdu);
  return out;
}

// The result is gathered in a local Message and assigned at the end, so *out keeps its old content
// when the datagram is refused.
bool Parse(const std::vector<uint8_t>& datagram, Message* out) {
  InitOnce();
  netsnmp_session session;
  snmp_sess_init(&session);
  // Zeroed memory matters on the failure path: snmp_free_pdu must find null in the pointers that a
  // broken-off parse did not set.
  auto* pdu = static_cast<netsnmp_pdu*>(std::calloc(1, sizeof(netsnmp_pdu)));
  std::vector<u_char> copy(datagram.begin(), datagram.end());
  const int rc = snmp_parse(nullptr, &session, pdu, copy.data(), copy.size());
  if (rc != 0) {
    snmp_free_pdu(pdu);
    return false;
  }
  Message m;
  m.version = pdu->version;
  // The length decides, not a terminating zero, so zero bytes inside a community are kept.
  m.community.assign(reinterpret_cast<const char*>(pdu->community), pdu->community_len);
  m.command = pdu->command;
  m.request_id = pdu->reqid;
  m.error_status = pdu->errstat;
  m.error_index = pdu->errindex;
  if (pdu->command == SNMP_MSG_TRAP) {
    m.enterprise = OidText(pdu->enterprise, pdu->enterprise_length);
    m.generic_trap = pdu->trap_type;
    m.specific_trap = pdu->specific_type;
    m.time_stamp = static_cast<uint32_t>(pdu->time);
  }
  for (netsnmp_variable_list* v = pdu->variables; v; v = v->next_variable) {
    Binding b;
    b.oid = OidText(v->name, v->name_length);
    b.type = v->type;
    switch (v->type) {
      case ASN_INTEGER: b.number = *v->val.integer; break;
      case ASN_COUNTER: case ASN_GAUGE: case ASN_TIMETICKS:
        // Going through uint32_t keeps the value unsigned in the 64-bit number: 4294967295 stays
        // that, even if the long held it as -1.
        b.number = static_cast<uint32_t>(*v->val.integer);
        break;
      case ASN_COUNTER64:
        b.high = static_cast<uint32_t>(v->val.counter64->high);
        b.low = static_cast<uint32_t>(v->val.counter64->low);
        break;
      case ASN_OCTET_STR: case ASN_OPAQUE: case ASN_IPADDRESS:
        b.octets.assign(v->val.string, v->val.string + v->val_len);
        break;
      // val_len is in bytes; with an 8-byte oid, 24 bytes are 3 sub-identifiers.
      case ASN_OBJECT_ID: b.value_oid = OidText(v->val.objid, v->val_len / sizeof(oid)); break;
      default: break;
    }
    m.bindings.push_back(b);
  }
  snmp_free_pdu(pdu);
  *out = m;
  return true;
}

// A bound UDP socket takes the agent's place and does not reply. snmpget is told to wait one
// second without retries, and just the first datagram is read. A failure to open, bind or spawn
// gives the same empty result as silence.
std::vector<uint8_t> CaptureSnmpget(const std::vector<std::string>& options, const std::vector<std::string>& oids) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return {};
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The port in addr is still 0, so the system picks a free one; getsockname writes it back into
  // addr for the command line below.
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(fd);
    return {};
  }
  std::vector<std::string> argv_text{"snmpget", "-m", "", "-t", "1", "-r", "0"};
  argv_text.insert(argv_text.end(), options.begin(), options.end());
  argv_text.push_back("127.0.0.1:" + std::to_string(ntohs(addr.sin_port)));
  argv_text.insert(argv_text.end(), oids.begin(), oids.end());
  std::vector<char*> argv;
  // argv borrows the characters of argv_text, which must therefore not change or grow before the
  // spawn.
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  std::vector<uint8_t> out;
  if (posix_spawnp(&pid, "snmpget", &actions, nullptr, argv.data(), environ) == 0) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) == 1) {
      // Larger than the largest UDP payload, so recv does not cut a datagram short.
      uint8_t buffer[65536];
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n > 0) out.assign(buffer, buffer + n);
    }
    // The child is reaped whether or not a datagram came, so none is left as a zombie.
    int status = 0;
    waitpid(pid, &status, 0);  // snmpget gives up after its one-second time-out
  }
  posix_spawn_file_actions_destroy(&actions);
  close(fd);
  return out;
}

}  // namespace netsnmp_oracle
