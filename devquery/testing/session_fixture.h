// Test support for the session tests: the network fixture with the "snmp"
// logger captured as well, and small builders of targets and requests for
// a fake agent.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devquery/log/logger_handle.h"
#include "devquery/model/pms_pdu.h"
#include "devquery/model/pms_ptr.h"
#include "devquery/testing/net_fixture.h"
#include "devquery/pmc_status.h"
#include "devquery/session/pms_session.h"
#include "devquery/testing/fake_agent.h"

namespace session_testing {

template <class T>
using Ptr = PmsOwned<T>;

inline std::string Octets(IPmsValue* value) {
  if (!value) return "<none>";
  size_t n = 0;
  const BYTE* bytes = value->get_octets(&n, nullptr);
  return bytes ? std::string(reinterpret_cast<const char*>(bytes), n) : std::string();
}

// The OID texts of the PDU's bindings, in order.
inline std::vector<std::string> OidsOf(IPmsPdu* pdu) {
  std::vector<std::string> out;
  IPmsVarBindList* list = pdu->get_var_bind_list();
  for (size_t i = 0; list && i < list->get_count(); ++i) out.push_back(Octets(list->get_at(i)->get_oid()));
  return out;
}

// The OCTET STRING texts of the PDU's binding values, in order.
inline std::vector<std::string> TextsOf(IPmsPdu* pdu) {
  std::vector<std::string> out;
  IPmsVarBindList* list = pdu->get_var_bind_list();
  for (size_t i = 0; list && i < list->get_count(); ++i) out.push_back(Octets(list->get_at(i)->get_value()));
  return out;
}

inline std::vector<LONG> StatusesOf(IPmsPdu* pdu) {
  std::vector<LONG> out;
  IPmsVarBindList* list = pdu->get_var_bind_list();
  for (size_t i = 0; list && i < list->get_count(); ++i) out.push_back(list->get_at(i)->get_status());
  return out;
}

// n OIDs 1.3.6.1.4.1.9999.1.<i> (i from 1).
inline std::vector<std::string> Oids(size_t n) {
  std::vector<std::string> out;
  for (size_t i = 1; i <= n; ++i) out.push_back("1.3.6.1.4.1.9999.1." + std::to_string(i));
  return out;
}

inline Ptr<IPmsPdu> GetRequest(const std::vector<std::string>& oids) {
  Ptr<IPmsPdu> pdu(pms_create_pdu(nullptr));
  pdu->set_type(PMS_PDU_GET);
  for (const std::string& o : oids) EXPECT_EQ(pdu->add_var_bind(pms_create_oid(o.c_str(), nullptr), nullptr), PMC_OK);
  return pdu;
}

inline Ptr<IPmsSnmpTarget> Target(const std::string& address, USHORT port, LONG version = PMS_SNMP_V2C,
                                  LONG timeoutMs = 200, LONG retries = 0, uint64_t largest = 1400) {
  IPmsCommunityTarget* t = pms_create_community_target(nullptr);
  t->set_community("public");
  t->set_version(version);
  t->set_timeout(timeoutMs);
  t->set_retries(retries);
  t->set_max_message_size(largest);
  PmcAddressPtr a(pmc_create_address(nullptr));
  EXPECT_EQ(a->set(address.c_str(), PMC_ADDR_IPV4, port), PMC_OK);
  t->set_address(a.get());
  return Ptr<IPmsSnmpTarget>(t);
}

inline Ptr<IPmsSnmpTarget> Target(const devquery_testing::FakeAgent& agent, LONG version = PMS_SNMP_V2C,
                                  LONG timeoutMs = 200, LONG retries = 0, uint64_t largest = 1400) {
  return Target(agent.address(), agent.port(), version, timeoutMs, retries, largest);
}

class SessionTest : public net_testing::NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    Logger* log = SnmpLogger().get();
    log->Reset();
    log->AddAppender(&snmp_);
    log->SetLevelMask(LOG_ALL);
  }
  void TearDown() override {
    // The session's socket goes before the socket library is unloaded.
    session_.reset();
    SnmpLogger().get()->Reset();
    NetTest::TearDown();
  }

  net_testing::CaptureAppender snmp_;
  Ptr<IPmsSession> session_;  // the session under test, made by the fixture
};

}  // namespace session_testing
