// Placeholder until the SNMPv3 session is built on the linked engine: no
// SNMPv3 session can be made yet, so the dispatcher answers SNMPv3 targets
// with -5 (not supported).
#include "devquery/session/v3_request_session.h"

#include "devquery/pmc_status.h"

IPmsSession* pms_create_v3_request_session(LONG* status) {
  PmcReport(status, PMC_E_NOT_APPLICABLE);
  return nullptr;
}
