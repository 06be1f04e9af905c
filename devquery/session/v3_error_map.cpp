#include "devquery/session/v3_error_map.h"

#include "devquery/log/logger_handle.h"
#include "devquery/pmc_status.h"

namespace {

struct Range {
  int first;  // the most negative number of the range
  int last;
  LONG code;
};

// Net-SNMP's error numbers by range; numbers not listed are -200.
constexpr Range kRanges[] = {
    {0, 0, PMC_OK},
    {-64, -64, PMC_E_DECODE},             // protocol error
    {-62, -62, PMC_E_MEMORY},             // out of memory
    {-61, -56, PMC_E_ARGUMENT},           // bad variable type .. bad value name
    {-50, -47, PMC_E_DECODE},             // USM decryption, time window, unknown engine, parse
    {-46, -46, PMC_E_SECURITY},           // USM authentication failure
    {-45, -45, PMC_E_ARGUMENT},           // USM encryption error
    {-44, -42, PMC_E_SECURITY},           // USM unsupported level, unknown name, generic
    {-41, -41, PMC_E_DECODE},             // unknown report
    {-38, -38, PMC_E_DECODE},             // SCAPI general failure
    {-37, -33, PMC_E_SECURITY},           // decryption .. unknown user name
    {-32, -32, PMC_E_NO_RESPONSE},        // unknown engine id
    {-31, -31, PMC_E_DECODE},             // invalid message
    {-30, -30, PMC_E_SECURITY},           // unknown security model
    {-29, -29, PMC_E_DECODE},             // ASN.1 parse error
    {-28, -27, PMC_E_ARGUMENT},           // no security level, no security name
    {-25, -25, PMC_E_NO_RESPONSE},        // failure in recvfrom
    {-24, -24, PMC_E_TIMEOUT},            // timeout
    {-23, -23, PMC_E_ARGUMENT},           // unknown PDU type
    {-19, -19, PMC_E_ARGUMENT},           // cannot send noAuth/Priv
    {-17, -17, PMC_E_ARGUMENT},           // bad context
    {-14, -14, PMC_E_ARGUMENT},           // bad version
    {-13, -13, PMC_E_DECODE},             // bad parse
    {-12, -12, PMC_E_SEND},               // failure in sendto
    {-11, -11, PMC_E_DECODE},             // ASN.1 build error
    {-5, -3, PMC_E_ARGUMENT},             // too long, unknown session, unknown host
};

}  // namespace

LONG V3MapSnmpError(int snmpErrno) {
  for (const Range& r : kRanges)
    if (snmpErrno >= r.first && snmpErrno <= r.last) return r.code;
  return PMC_E_SNMP_LIBRARY;
}

void V3LogStepError(const char* step, int sysErrno, int snmpErrno, const char* text) {
  Logger* log = SnmpLogger().get();
  if (text && *text)
    log->Log(LOG_ERROR, "%s(): ErrNo = %d, SnmpErrNo = %d, %s", step, sysErrno, snmpErrno, text);
  else
    log->Log(LOG_ERROR, "%s(): unknown", step);
}
