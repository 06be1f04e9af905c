// The SNMPv3 session tests' builders and readers (see v3_helpers.h).
#include "devquery/testing/v3_helpers.h"

#include <string>
#include <vector>

#include "devquery/net/pmc_network_address.h"

namespace v3_testing {

// The returned Ptr takes over the new target, so the caller releases nothing by hand. The address
// handle is local and ends with the function, after set_address has received it.
Ptr<IPmsSnmpTarget> V3Target(const std::string& address, LONG type, USHORT port, const V3User& user, LONG timeoutMs,
                             LONG retries) {
  IPmsV3Target* t = pms_create_v3_target(nullptr);
  t->set_version(PMS_SNMP_V3);
  t->set_timeout(timeoutMs);
  t->set_retries(retries);
  t->set_max_message_size(1400);
  t->set_security_name(user.name.c_str());
  t->set_security_level(user.level);
  t->set_auth_protocol(user.auth);
  t->set_auth_pass_phrase(user.authPass.c_str());
  t->set_priv_protocol(user.priv);
  t->set_priv_pass_phrase(user.privPass.c_str());
  PmcAddressPtr a(pmc_create_address(nullptr));
  a->set(address.c_str(), type, port);
  t->set_address(a.get());
  return Ptr<IPmsSnmpTarget>(t);
}

// The view starts as null, so a query that leaves it untouched gives null. EngineIdOf uses the
// result unchecked and therefore needs a target with the v3 interface.
IPmsV3Target* V3View(IPmsSnmpTarget* target) {
  void* view = nullptr;
  target->query_interface(PMS_TIID_V3, &view);
  return static_cast<IPmsV3Target*>(view);
}

std::string EngineIdOf(IPmsSnmpTarget* target) {
  IPmcString* id = V3View(target)->get_engine_id();
  // The length is passed explicitly because an engine id is binary: a zero octet inside it would
  // otherwise end the string early.
  return id->get_length() ? std::string(id->c_str(), id->get_length()) : std::string();
}

// The packets of a list, in order (lent).
std::vector<IPmsSnmpPacket*> PacketsOf(IPmsSnmpPacketList* list) {
  std::vector<IPmsSnmpPacket*> out;
  IPmcPosition* pos = list->get_head_position(nullptr);
  for (IPmsSnmpPacket* p; pos && (p = list->get_at(pos)); list->get_next(pos)) out.push_back(p);
  // The loop also stops when get_at gives null while the position is still held; that position is
  // released here.
  if (pos) list->release_position(pos);
  return out;
}

}  // namespace v3_testing
