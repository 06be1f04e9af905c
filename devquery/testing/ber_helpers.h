// Helpers of the codec tests: byte vectors from hex text, a small TLV
// builder for hand-made datagrams, and encode/decode through the registry.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "devquery/ber/pms_translator.h"
#include "devquery/model/pms_pdu.h"

namespace bertest {

using Bytes = std::vector<uint8_t>;

// The bytes of hex text (other characters are skipped).
Bytes Hex(const std::string& text);

// Upper-case hex of the bytes, one space between them.
std::string ToHex(const Bytes& b);

// Tag, definite length (short or long form) and content.
Bytes Tlv(uint8_t tag, const Bytes& content);

// The parts one after the other.
Bytes Cat(std::initializer_list<Bytes> parts);

struct Releaser {
  template <class T>
  void operator()(T* p) const { p->release(); }
};
template <class T>
using Ptr = std::unique_ptr<T, Releaser>;

// A community target of `version` with `community` and a largest message.
Ptr<IPmsCommunityTarget> Target(LONG version, const char* community, uint64_t maxSize = 1400);

// A PDU of `type` with request id, error fields and bindings of NULL.
Ptr<IPmsPdu> Pdu(LONG type, LONG requestId, std::initializer_list<const char*> oids);

struct Encoded {
  LONG rc;
  size_t count;
  Bytes bytes;
};

// The PDU encoded for the target through the registry.
Encoded Encode(IPmsPdu* pdu, IPmsSnmpTarget* target);

// The datagram in a C-allocated buffer of exactly its size, so that the
// sanitizer build catches any read past its end.
Ptr<PmsRawPacket> Raw(const Bytes& datagram);

// The datagram decoded into the PDU and target through the registry.
LONG Decode(const Bytes& datagram, IPmsPdu* pdu, IPmsSnmpTarget* target, LONG kind = -1);

}  // namespace bertest
