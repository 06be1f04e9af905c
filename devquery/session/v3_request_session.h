// v3RequestSession: the session of SNMPv3 targets, built on the linked
// SNMP engine.
#pragma once

#include "devquery/session/pms_session.h"

// A new SNMPv3 session; null and the code when it cannot be made.
IPmsSession* pms_create_v3_request_session(LONG* status);
