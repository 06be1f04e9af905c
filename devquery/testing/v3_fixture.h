// Test support for the SNMPv3 session's tests: SNMPv3 targets, and a
// fixture with its own System, the library's start-up objects loaded (key
// derivation needs the engine lock and the CryptoAPI contexts) and the
// "snmp" logger captured. It stays clear of the stand-in WinSock header,
// so tests that look into Net-SNMP's structures can use it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "compat/testing/test_system.h"
#include "devquery/engine/library_startup.h"
#include "devquery/log/logger_handle.h"
#include "devquery/model/pms_pdu.h"
#include "devquery/model/pms_ptr.h"
#include "devquery/net/pmc_address_layer.h"
#include "devquery/pmc_status.h"
#include "devquery/testing/fake_appender.h"

namespace NPmcSocketAPI {
void unload();  // pmc_socket_api.h
}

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

inline Ptr<IPmsSnmpTarget> V3Target(const std::string& address, LONG type, USHORT port, const V3User& user,
                                    LONG timeoutMs = 1000, LONG retries = 1) {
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

inline IPmsV3Target* V3View(IPmsSnmpTarget* target) {
  void* view = nullptr;
  target->query_interface(PMS_TIID_V3, &view);
  return static_cast<IPmsV3Target*>(view);
}

inline std::string EngineIdOf(IPmsSnmpTarget* target) {
  IPmcString* id = V3View(target)->get_engine_id();
  return id->get_length() ? std::string(id->c_str(), id->get_length()) : std::string();
}

// The packets of a list, in order (lent).
inline std::vector<IPmsSnmpPacket*> PacketsOf(IPmsSnmpPacketList* list) {
  std::vector<IPmsSnmpPacket*> out;
  IPmcPosition* pos = list->get_head_position(nullptr);
  for (IPmsSnmpPacket* p; pos && (p = list->get_at(pos)); list->get_next(pos)) out.push_back(p);
  if (pos) list->release_position(pos);
  return out;
}

using LineCapture = devquery_testing::CaptureAppender;

class V3Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NPmcEngine::library_load(); }
  static void TearDownTestSuite() { NPmcEngine::library_unload(); }
  void SetUp() override {
    ResetNet();
    Logger* log = SnmpLogger().get();
    log->Reset();
    log->AddAppender(&snmp_);
    log->SetLevelMask(LOG_ALL);
  }
  void TearDown() override {
    SnmpLogger().get()->Reset();
    ResetNet();
  }
  // The address layer and the socket binding belong to this test's System.
  static void ResetNet() {
    pmc_address_layer_release();
    NPmcSocketAPI::unload();
  }

  compat::testing::TestSystem sys_;
  LineCapture snmp_;
};

}  // namespace v3_testing
