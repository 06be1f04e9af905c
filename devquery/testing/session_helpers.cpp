// The session tests' builders and readers (see session_helpers.h).
#include "devquery/testing/session_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devquery/model/pms_pdu.h"
#include "devquery/net/pmc_network_address.h"
#include "devquery/pmc_status.h"

namespace session_testing {

std::string Octets(IPmsValue* value) {
  if (!value) return "<none>";
  size_t n = 0;
  const BYTE* bytes = value->get_octets(&n, nullptr);
  return bytes ? std::string(reinterpret_cast<const char*>(bytes), n) : std::string();
}

// The OID texts of the PDU's bindings, in order.
std::vector<std::string> OidsOf(IPmsPdu* pdu) {
  std::vector<std::string> out;
  IPmsVarBindList* list = pdu->get_var_bind_list();
  // list is tested in the loop condition, so a PDU without a binding list gives an empty vector;
  // TextsOf and StatusesOf do the same.
  for (size_t i = 0; list && i < list->get_count(); ++i) out.push_back(Octets(list->get_at(i)->get_oid()));
  return out;
}

// The OCTET STRING texts of the PDU's binding values, in order.
std::vector<std::string> TextsOf(IPmsPdu* pdu) {
  std::vector<std::string> out;
  IPmsVarBindList* list = pdu->get_var_bind_list();
  for (size_t i = 0; list && i < list->get_count(); ++i) out.push_back(Octets(list->get_at(i)->get_value()));
  return out;
}

std::vector<LONG> StatusesOf(IPmsPdu* pdu) {
  std::vector<LONG> out;
  IPmsVarBindList* list = pdu->get_var_bind_list();
  for (size_t i = 0; list && i < list->get_count(); ++i) out.push_back(list->get_at(i)->get_status());
  return out;
}

// n OIDs 1.3.6.1.4.1.9999.1.<i> (i from 1).
std::vector<std::string> Oids(size_t n) {
  std::vector<std::string> out;
  // Counting from 1, Oids(2) ends in .1 and .2; Oids(0) is empty.
  for (size_t i = 1; i <= n; ++i) out.push_back("1.3.6.1.4.1.9999.1." + std::to_string(i));
  return out;
}

Ptr<IPmsPdu> GetRequest(const std::vector<std::string>& oids) {
  Ptr<IPmsPdu> pdu(pms_create_pdu(nullptr));
  pdu->set_type(PMS_PDU_GET);
  // EXPECT_EQ notes the failure and goes on, so the PDU is still returned, with fewer bindings
  // than asked for.
  for (const std::string& o : oids) EXPECT_EQ(pdu->add_var_bind(pms_create_oid(o.c_str(), nullptr), nullptr), PMC_OK);
  return pdu;
}

// The target is filled through the community interface, which has the setters, and handed out as
// the general target type. The returned Ptr owns it.
Ptr<IPmsSnmpTarget> Target(const std::string& address, USHORT port, LONG version, LONG timeoutMs, LONG retries,
                           uint64_t largest) {
  IPmsCommunityTarget* t = pms_create_community_target(nullptr);
  t->set_community("public");
  t->set_version(version);
  t->set_timeout(timeoutMs);
  t->set_retries(retries);
  t->set_max_message_size(largest);
  PmcAddressPtr a(pmc_create_address(nullptr));
  // A refused address fails the test, but the target is still returned, so the caller need not
  // expect null here.
  EXPECT_EQ(a->set(address.c_str(), PMC_ADDR_IPV4, port), PMC_OK);
  t->set_address(a.get());
  return Ptr<IPmsSnmpTarget>(t);
}

// Reads the agent's address and port at the time of the call, so the agent must already have its
// port.
Ptr<IPmsSnmpTarget> Target(const devquery_testing::FakeAgent& agent, LONG version, LONG timeoutMs, LONG retries,
                           uint64_t largest) {
  return Target(agent.address(), agent.port(), version, timeoutMs, retries, largest);
}

}  // namespace session_testing
