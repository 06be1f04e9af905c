// "TransStream": the BER translator of SNMP v1 and v2c messages (RFC 1157,
// RFC 3416; definite lengths only).
//
// Encoding writes backwards into a buffer of exactly the target's largest
// message size (at most 65,535 bytes, the most a datagram carries), so
// every length is known when its tag is written; a byte that would fall
// before the buffer start sets an overflow flag and the message answers
// -211. The buffer is the raw packet's own when it already holds a library
// buffer (mode 1) of at least that size: the message then takes the last
// bytes of it, so a caller that keeps one raw packet for its requests
// encodes without allocating. Otherwise the raw packet gets a new buffer
// of exactly the size. Decoding reads forward and bounds every length by the datagram and
// by the part that encloses it; the received PDU's bindings are decoded
// into the request's bindings by position.
#pragma once

#include "devquery/ber/pms_translator.h"

// The largest buffer the encoder allocates.
constexpr size_t kPmsMaxDatagram = 65535;

// The process's TransStream factory (a static object).
IPmsTranslatorFactory* PmsTransStreamFactory();
