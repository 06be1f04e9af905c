// The codec tests' helpers (see ber_helpers.h).
#include "devquery/testing/ber_helpers.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "devquery/ber/pms_raw_packet.h"
#include "devquery/ber/pms_translator.h"
#include "devquery/model/pms_pdu.h"

namespace bertest {

// Digits pair up across skipped characters, so "0A 1B" and "0A1B" both give 0A 1B. A last digit
// without a partner is dropped: "0A 1" gives 0A alone.
Bytes Hex(const std::string& text) {
  Bytes out;
  // Holds the first digit of a pair; -1 means that none is waiting, since 0 is a valid digit.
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

std::string ToHex(const Bytes& b) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < b.size(); ++i) {
    if (i) s += ' ';
    s += digits[b[i] >> 4];
    s += digits[b[i] & 15];
  }
  return s;
}

// Up to 127 bytes the length is one byte. Above that, a count byte comes before the big-endian
// length: 300 bytes of content give 82 01 2C after the tag.
Bytes Tlv(uint8_t tag, const Bytes& content) {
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

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Ptr<IPmsCommunityTarget> Target(LONG version, const char* community, uint64_t maxSize) {
  Ptr<IPmsCommunityTarget> t(pms_create_community_target(nullptr));
  t->set_version(version);
  t->set_community(community);
  t->set_max_message_size(maxSize);
  return t;
}

Ptr<IPmsPdu> Pdu(LONG type, LONG requestId, std::initializer_list<const char*> oids) {
  Ptr<IPmsPdu> pdu(pms_create_pdu(nullptr));
  pdu->set_type(type);
  pdu->set_request_id(requestId);
  for (const char* o : oids) pdu->add_var_bind(pms_create_oid(o, nullptr), nullptr);
  return pdu;
}

// The bytes are copied out because the raw packet is released on return. On failure they stay
// empty and only rc and count tell what happened.
Encoded Encode(IPmsPdu* pdu, IPmsSnmpTarget* target) {
  Ptr<PmsRawPacket> raw(pms_create_raw_packet(nullptr));
  Encoded e{0, 0, {}};
  e.rc = PmsTranslatorRegistry::Instance().encode(pdu, target, raw.get(), &e.count);
  if (e.rc == 0) e.bytes.assign(raw->get_data(), raw->get_data() + raw->get_data_size());
  return e;
}

Ptr<PmsRawPacket> Raw(const Bytes& datagram) {
  Ptr<PmsRawPacket> raw(pms_create_raw_packet(nullptr));
  // An empty datagram leaves the packet without a buffer, which avoids a malloc of zero bytes.
  if (!datagram.empty()) {
    auto* buffer = static_cast<BYTE*>(std::malloc(datagram.size()));
    std::memcpy(buffer, datagram.data(), datagram.size());
    // From here the packet owns the buffer; the flag has to match the malloc above.
    raw->attach(buffer, datagram.size(), PMS_RAW_OWN_C);
  }
  return raw;
}

LONG Decode(const Bytes& datagram, IPmsPdu* pdu, IPmsSnmpTarget* target, LONG kind) {
  Ptr<PmsRawPacket> raw = Raw(datagram);
  return PmsTranslatorRegistry::Instance().decode(raw.get(), pdu, target, kind);
}

}  // namespace bertest
