// Builders of the session tests' inputs and readers of their answers:
// community targets (also of a fake agent), GET requests, and the OIDs,
// texts and statuses of a PDU's bindings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devquery/model/pms_pdu.h"
#include "devquery/model/pms_ptr.h"
#include "devquery/session/pms_session.h"
#include "devquery/testing/fake_agent.h"

namespace session_testing {

template <class T>
using Ptr = PmsOwned<T>;

// The octets of an OCTET STRING value as text ("<none>" without a value).
std::string Octets(IPmsValue* value);
// The OID texts of the PDU's bindings, in order.
std::vector<std::string> OidsOf(IPmsPdu* pdu);
// The OCTET STRING texts of the PDU's binding values, in order.
std::vector<std::string> TextsOf(IPmsPdu* pdu);
// The statuses of the PDU's bindings, in order.
std::vector<LONG> StatusesOf(IPmsPdu* pdu);
// n OIDs 1.3.6.1.4.1.9999.1.<i> (i from 1).
std::vector<std::string> Oids(size_t n);
// A GET request for `oids` (a failure to add one fails the test).
Ptr<IPmsPdu> GetRequest(const std::vector<std::string>& oids);
// A community target ("public") of `address`:`port`.
Ptr<IPmsSnmpTarget> Target(const std::string& address, USHORT port, LONG version = PMS_SNMP_V2C,
                           LONG timeoutMs = 200, LONG retries = 0, uint64_t largest = 1400);
// The same, of the fake agent's address and port.
Ptr<IPmsSnmpTarget> Target(const devquery_testing::FakeAgent& agent, LONG version = PMS_SNMP_V2C,
                           LONG timeoutMs = 200, LONG retries = 0, uint64_t largest = 1400);

}  // namespace session_testing
