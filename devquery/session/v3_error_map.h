// Net-SNMP's error numbers (its negative SNMPERR_ values) as this library's
// status codes, and the error line the SNMPv3 session writes when an
// engine step fails.
#pragma once

#include "compat/win_types.h"

// The status code of a Net-SNMP error number:
//   0                                                        -> 0
//   protocol error, USM decryption / time window / unknown engine id /
//   parse errors, unknown report, SCAPI failure, invalid message, ASN.1
//   parse and build errors, bad parse                         -> -250
//   out of memory                                             -> -3
//   bad variable type, missing variables, no PDU, unknown OID, bad value
//   notation or name, USM encryption error, no security level or name,
//   unknown PDU type, cannot send noAuth/Priv, bad context, bad version,
//   too long, unknown session, unknown host                   -> -2
//   USM authentication failure, unsupported security level, unknown
//   security name, generic USM error; decryption error, not in time
//   window, authentication failure, unsupported security level, unknown
//   user name; unknown security model                        -> -214
//   unknown engine id, failure in recvfrom                    -> -204
//   timeout                                                   -> -203
//   failure in sendto                                         -> -205
//   any other number                                          -> -200
LONG V3MapSnmpError(int snmpErrno);

// Logs the failure of engine step `step` (a function name such as
// "snmp_open") at Error level on the "snmp" logger:
// "<step>(): ErrNo = <sysErrno>, SnmpErrNo = <snmpErrno>, <text>" when a
// non-empty text is given, else "<step>(): unknown". `text` may be null.
void V3LogStepError(const char* step, int sysErrno, int snmpErrno, const char* text);
