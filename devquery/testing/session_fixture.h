// The fixture of the session tests: the network fixture with the "snmp"
// logger captured as well, and the session under test (its builders are in
// session_helpers.h).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devquery/log/logger_handle.h"
#include "devquery/model/pms_pdu.h"
#include "devquery/model/pms_ptr.h"
#include "devquery/pmc_status.h"
#include "devquery/session/pms_session.h"
#include "devquery/testing/fake_agent.h"
#include "devquery/testing/net_fixture.h"
#include "devquery/testing/session_helpers.h"

namespace session_testing {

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
