// Builders and readers of the SNMPv3 session's tests: SNMPv3 targets of a
// user, the target's SNMPv3 view and engine id, and the packets of a list.
// Like v3_fixture.h it stays clear of the stand-in WinSock header.
#pragma once

#include <string>
#include <vector>

#include "devquery/model/pms_pdu.h"
#include "devquery/model/pms_ptr.h"
#include "devquery/pmc_status.h"

namespace v3_testing {

template <class T>
using Ptr = PmsOwned<T>;

struct V3User {
  std::string name;
  LONG level = PMS_SEC_NO_AUTH_NO_PRIV;
  LONG auth = 0;
  std::string authPass;
  LONG priv = 0;
  std::string privPass;
};

// An SNMPv3 target of `user` at `address` (of address `type`):`port`.
Ptr<IPmsSnmpTarget> V3Target(const std::string& address, LONG type, USHORT port, const V3User& user,
                             LONG timeoutMs = 1000, LONG retries = 1);
// The target's SNMPv3 interface.
IPmsV3Target* V3View(IPmsSnmpTarget* target);
// The target's engine id as octets ("" while it has none).
std::string EngineIdOf(IPmsSnmpTarget* target);
// The packets of a list, in order (lent).
std::vector<IPmsSnmpPacket*> PacketsOf(IPmsSnmpPacketList* list);

}  // namespace v3_testing
