// Net-SNMP's error numbers as status codes, by the engine's own names, and
// the error line of a failing engine step.
#include "devquery/session/v3_netsnmp.h"

#include <gtest/gtest.h>

#include <map>

#include "devquery/pmc_status.h"
#include "devquery/session/v3_error_map.h"
#include "devquery/testing/v3_fixture.h"

namespace {

// Spells the expectations with the engine's own names, so the numeric ranges behind V3MapSnmpError
// are checked against the Net-SNMP headers in use. A range that is one number too wide or too
// narrow shows up as a wrong code at its edge.
TEST(V3ErrorMapTest, EveryEngineNumberHasItsCode) {
  const std::map<int, LONG> expected = {
      {SNMPERR_SUCCESS, PMC_OK},
      {SNMPERR_PROTOCOL, PMC_E_DECODE},
      {SNMPERR_USM_DECRYPTIONERROR, PMC_E_DECODE},
      {SNMPERR_USM_NOTINTIMEWINDOW, PMC_E_DECODE},
      {SNMPERR_USM_UNKNOWNENGINEID, PMC_E_DECODE},
      {SNMPERR_USM_PARSEERROR, PMC_E_DECODE},
      {SNMPERR_UNKNOWN_REPORT, PMC_E_DECODE},
      {SNMPERR_SC_GENERAL_FAILURE, PMC_E_DECODE},
      {SNMPERR_INVALID_MSG, PMC_E_DECODE},
      {SNMPERR_ASN_PARSE_ERR, PMC_E_DECODE},
      {SNMPERR_BAD_PARSE, PMC_E_DECODE},
      {SNMPERR_BAD_ASN1_BUILD, PMC_E_DECODE},
      {SNMPERR_MALLOC, PMC_E_MEMORY},
      {SNMPERR_VAR_TYPE, PMC_E_ARGUMENT},
      {SNMPERR_NO_VARS, PMC_E_ARGUMENT},
      {SNMPERR_NULL_PDU, PMC_E_ARGUMENT},
      {SNMPERR_UNKNOWN_OBJID, PMC_E_ARGUMENT},
      {SNMPERR_VALUE, PMC_E_ARGUMENT},
      {SNMPERR_BAD_NAME, PMC_E_ARGUMENT},
      {SNMPERR_USM_ENCRYPTIONERROR, PMC_E_ARGUMENT},
      {SNMPERR_BAD_SEC_LEVEL, PMC_E_ARGUMENT},
      {SNMPERR_BAD_SEC_NAME, PMC_E_ARGUMENT},
      {SNMPERR_UNKNOWN_PDU, PMC_E_ARGUMENT},
      {SNMPERR_NOAUTH_DESPRIV, PMC_E_ARGUMENT},
      {SNMPERR_BAD_CONTEXT, PMC_E_ARGUMENT},
      {SNMPERR_BAD_VERSION, PMC_E_ARGUMENT},
      {SNMPERR_TOO_LONG, PMC_E_ARGUMENT},
      {SNMPERR_BAD_SESSION, PMC_E_ARGUMENT},
      {SNMPERR_BAD_ADDRESS, PMC_E_ARGUMENT},
      {SNMPERR_USM_AUTHENTICATIONFAILURE, PMC_E_SECURITY},
      {SNMPERR_USM_UNSUPPORTEDSECURITYLEVEL, PMC_E_SECURITY},
      {SNMPERR_USM_UNKNOWNSECURITYNAME, PMC_E_SECURITY},
      {SNMPERR_USM_GENERICERROR, PMC_E_SECURITY},
      {SNMPERR_DECRYPTION_ERR, PMC_E_SECURITY},
      {SNMPERR_NOT_IN_TIME_WINDOW, PMC_E_SECURITY},
      {SNMPERR_AUTHENTICATION_FAILURE, PMC_E_SECURITY},
      {SNMPERR_UNSUPPORTED_SEC_LEVEL, PMC_E_SECURITY},
      {SNMPERR_UNKNOWN_USER_NAME, PMC_E_SECURITY},
      {SNMPERR_UNKNOWN_SEC_MODEL, PMC_E_SECURITY},
      {SNMPERR_UNKNOWN_ENG_ID, PMC_E_NO_RESPONSE},
      {SNMPERR_BAD_RECVFROM, PMC_E_NO_RESPONSE},
      {SNMPERR_TIMEOUT, PMC_E_TIMEOUT},
      {SNMPERR_BAD_SENDTO, PMC_E_SEND},
  };
  // Every number the engine has, and a few beyond: those not listed are
  // another library error.
  for (int number = SNMPERR_MAX - 5; number <= 5; ++number) {
    // Adds the number to any failure message, as one loop covers the whole range.
    SCOPED_TRACE(number);
    auto it = expected.find(number);
    // A number without an entry must give the library error: 1 to 5, for example, lie above every
    // range.
    EXPECT_EQ(V3MapSnmpError(number), it == expected.end() ? PMC_E_SNMP_LIBRARY : it->second)
        << snmp_api_errstring(number);
  }
}

// Covers the three forms of the text argument: filled, empty and null. Only the first prints the
// numbers; with the other two the line ends in "unknown" even though an error number was passed.
TEST(V3ErrorMapTest, StepErrorLineNamesTheStepAndTheNumbers) {
  v3_testing::LineCapture capture;
  // V3LogStepError fetches this same logger itself, so the capture has to be attached here and not
  // passed in.
  Logger* log = SnmpLogger().get();
  log->Reset();
  log->AddAppender(&capture);
  log->SetLevelMask(LOG_ALL);
  V3LogStepError("snmp_open", 11, SNMPERR_TIMEOUT, "Timeout");
  V3LogStepError("snmp_add_var", 0, SNMPERR_VALUE, "");
  V3LogStepError("generate_Ku", 0, -1, nullptr);
  EXPECT_TRUE(capture.Saw("snmp_open(): ErrNo = 11, SnmpErrNo = -24, Timeout"));
  EXPECT_TRUE(capture.Saw("snmp_add_var(): unknown"));
  EXPECT_TRUE(capture.Saw("generate_Ku(): unknown"));
  // The logger was given the address of a local, so it is reset while capture still exists.
  log->Reset();
}

}  // namespace
