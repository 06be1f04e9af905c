// The SNMP agent-extension interface: the variable-binding records that an
// extension agent ("inetmib1.dll" and the like) is queried with, and the
// types of its four exports. Memory of names and values that an agent hands
// back is global memory (GlobalAlloc, compat/memory.h); the caller frees it
// with GlobalFree. The platform has no agent here: "inetmib1.dll" does not
// load unless a test registers a fake module of that name.
#pragma once

#include "compat/win_types.h"

using AsnInteger32 = LONG;
using AsnUnsigned32 = UINT;

// Value types (AsnAny::asnType).
constexpr BYTE ASN_INTEGER = 0x02;
constexpr BYTE ASN_OCTETSTRING = 0x04;
constexpr BYTE ASN_NULL = 0x05;
constexpr BYTE ASN_OBJECTIDENTIFIER = 0x06;
constexpr BYTE ASN_SEQUENCE = 0x30;
constexpr BYTE ASN_IPADDRESS = 0x40;
constexpr BYTE ASN_COUNTER32 = 0x41;
constexpr BYTE ASN_GAUGE32 = 0x42;
constexpr BYTE ASN_TIMETICKS = 0x43;
constexpr BYTE ASN_OPAQUE = 0x44;

// Request types of SnmpExtensionQuery.
constexpr BYTE SNMP_PDU_GET = 0xA0;
constexpr BYTE SNMP_PDU_GETNEXT = 0xA1;
constexpr BYTE SNMP_PDU_SET = 0xA3;

struct AsnOctetString {
  BYTE* stream;
  UINT length;
  BOOL dynamic;  // the stream is the agent's global memory
};
struct AsnObjectIdentifier {
  UINT idLength;
  UINT* ids;
};
struct AsnAny {
  BYTE asnType;
  union {
    AsnInteger32 number;
    AsnUnsigned32 unsigned32;
    AsnOctetString string;      // OCTET STRING, SEQUENCE, IpAddress, Opaque
    AsnObjectIdentifier object;
    AsnUnsigned32 counter;
    AsnUnsigned32 gauge;
    AsnUnsigned32 ticks;
  } asnValue;
};
struct SnmpVarBind {
  AsnObjectIdentifier name;
  AsnAny value;
};
struct SnmpVarBindList {
  SnmpVarBind* list;
  UINT len;
};

using PFNSNMPEXTENSIONINIT = BOOL (*)(DWORD timeZeroReference, HANDLE* trapEvent, AsnObjectIdentifier* supportedView);
using PFNSNMPEXTENSIONINITEX = BOOL (*)(AsnObjectIdentifier* supportedView);
using PFNSNMPEXTENSIONQUERY = BOOL (*)(BYTE requestType, SnmpVarBindList* bindings, AsnInteger32* errorStatus,
                                       AsnInteger32* errorIndex);
using PFNSNMPEXTENSIONTRAP = BOOL (*)(AsnObjectIdentifier* enterprise, AsnInteger32* genericTrap,
                                      AsnInteger32* specificTrap, AsnUnsigned32* timeStamp,
                                      SnmpVarBindList* bindings);
