// The fixture of the SNMPv3 session's tests (its builders are in
// v3_helpers.h): its own System, the library's start-up objects loaded (key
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
#include "devquery/testing/net_helpers.h"
#include "devquery/testing/v3_helpers.h"

namespace v3_testing {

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
  static void ResetNet() { net_testing::ReleaseNetwork(); }

  compat::testing::TestSystem sys_;
  LineCapture snmp_;
};

}  // namespace v3_testing
