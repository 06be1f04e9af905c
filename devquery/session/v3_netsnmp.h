// Net-SNMP's headers for the SNMPv3 session's files. Include it before the
// library's own headers: Net-SNMP pulls in <syslog.h>, whose LOG_INFO and
// LOG_DEBUG macros would replace the logger's level constants of the same
// names, so they are taken out again here (nothing in this library uses
// the syslog levels).
#pragma once

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/library/snmpusm.h>
#include <net-snmp/library/lcd_time.h>

#undef LOG_INFO
#undef LOG_DEBUG
