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

inline Bytes Hex(const std::string& text) {
  Bytes out;
  int high = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  return out;
}

inline std::string ToHex(const Bytes& b) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < b.size(); ++i) {
    if (i) s += ' ';
    s += digits[b[i] >> 4];
    s += digits[b[i] & 15];
  }
  return s;
}

// Tag, definite length (short or long form) and content.
inline Bytes Tlv(uint8_t tag, const Bytes& content) {
  Bytes out{tag};
  const size_t n = content.size();
  if (n < 128) {
    out.push_back(static_cast<uint8_t>(n));
  } else {
    Bytes len;
    for (size_t v = n; v; v >>= 8) len.insert(len.begin(), static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(0x80 | len.size()));
    out.insert(out.end(), len.begin(), len.end());
  }
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct Releaser {
  template <class T>
  void operator()(T* p) const { p->release(); }
};
template <class T>
using Ptr = std::unique_ptr<T, Releaser>;

// A community target of `version` with `community` and a largest message.
inline Ptr<IPmsCommunityTarget> Target(LONG version, const char* community, uint64_t maxSize = 1400) {
  Ptr<IPmsCommunityTarget> t(pms_create_community_target(nullptr));
  t->set_version(version);
  t->set_community(community);
  t->set_max_message_size(maxSize);
  return t;
}

// A PDU of `type` with request id, error fields and bindings of NULL.
inline Ptr<IPmsPdu> Pdu(LONG type, LONG requestId, std::initializer_list<const char*> oids) {
  Ptr<IPmsPdu> pdu(pms_create_pdu(nullptr));
  pdu->set_type(type);
  pdu->set_request_id(requestId);
  for (const char* o : oids) pdu->add_var_bind(pms_create_oid(o, nullptr), nullptr);
  return pdu;
}

struct Encoded {
  LONG rc;
  size_t count;
  Bytes bytes;
};

inline Encoded Encode(IPmsPdu* pdu, IPmsSnmpTarget* target) {
  Ptr<PmsRawPacket> raw(pms_create_raw_packet(nullptr));
  Encoded e{0, 0, {}};
  e.rc = PmsTranslatorRegistry::Instance().encode(pdu, target, raw.get(), &e.count);
  if (e.rc == 0) e.bytes.assign(raw->get_data(), raw->get_data() + raw->get_data_size());
  return e;
}

// The datagram in a C-allocated buffer of exactly its size, so that the
// sanitizer build catches any read past its end.
inline Ptr<PmsRawPacket> Raw(const Bytes& datagram) {
  Ptr<PmsRawPacket> raw(pms_create_raw_packet(nullptr));
  if (!datagram.empty()) {
    auto* buffer = static_cast<BYTE*>(std::malloc(datagram.size()));
    std::memcpy(buffer, datagram.data(), datagram.size());
    raw->attach(buffer, datagram.size(), PMS_RAW_OWN_C);
  }
  return raw;
}

inline LONG Decode(const Bytes& datagram, IPmsPdu* pdu, IPmsSnmpTarget* target, LONG kind = -1) {
  Ptr<PmsRawPacket> raw = Raw(datagram);
  return PmsTranslatorRegistry::Instance().decode(raw.get(), pdu, target, kind);
}

}  // namespace bertest
