// kp-fuzz-link: devquery_core
// OID texts of any shape through the BER encoder, which reads them itself:
// it refuses exactly the texts that the OID calls malformed (and those of
// one component, and any with a zero byte), and what it encodes decodes
// back to the same text when every component fits 32 bits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "devquery/ber/pms_translator.h"
#include "devquery/model/pms_pdu.h"
#include "devquery/pmc_status.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

struct Releaser {
  template <class T>
  void operator()(T* p) const { p->release(); }
};
template <class T>
using Ptr = std::unique_ptr<T, Releaser>;

// Every component has at most 9 digits or is below 2^32.
bool ComponentsFit(const std::string& text) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('.', start);
    if (end == std::string::npos) end = text.size();
    if (end - start > 10 || (end - start == 10 && text.compare(start, 10, "4294967295") > 0)) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 512) return 0;
  PmsTranslatorRegistry& registry = PmsTranslatorRegistry::Instance();
  IPmsOid* oid = pms_create_empty_oid(nullptr);
  if (!oid) return 0;
  oid->set_octets(data, size);
  const bool valid = oid->is_valid();
  const size_t components = valid ? oid->get_length() : 0;
  Ptr<IPmsPdu> pdu(pms_create_pdu(nullptr));
  pdu->set_type(PMS_PDU_GET);
  pdu->add_var_bind(oid, nullptr);
  Ptr<IPmsCommunityTarget> target(pms_create_community_target(nullptr));
  target->set_version(PMS_SNMP_V2C);
  target->set_max_message_size(65535);
  Ptr<PmsRawPacket> raw(pms_create_raw_packet(nullptr));
  const LONG rc = registry.encode(pdu.get(), target.get(), raw.get(), nullptr);
  // A zero byte is never part of an OID text (the OID's own check stops
  // at the first one).
  if (std::memchr(data, 0, size) != nullptr) {
    Check(size == 0 || rc == PMC_E_ARGUMENT);
    return 0;
  }
  if (!valid || components == 1) {
    Check(rc == PMC_E_ARGUMENT);
    return 0;
  }
  Check(rc == PMC_OK);
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The first two components combine into one sub-identifier, which reads
  // back as the same two only for a first of 0 or 1 with a second below
  // 40, or a first of 2 with a sum that fits 32 bits.
  if (!ComponentsFit(text) || text.find('.') != 1 || text[0] > '2') return 0;
  const unsigned long long second = std::strtoull(text.c_str() + 2, nullptr, 10);
  if (text[0] < '2' ? second >= 40 : second > 4294967295ull - 80) return 0;

  auto* copy = static_cast<BYTE*>(std::malloc(raw->get_data_size()));
  std::memcpy(copy, raw->get_data(), raw->get_data_size());
  Ptr<PmsRawPacket> again(pms_create_raw_packet(nullptr));
  again->attach(copy, raw->get_data_size(), PMS_RAW_OWN_C);
  Ptr<IPmsPdu> back(pms_create_pdu(nullptr));
  Ptr<IPmsSnmpTarget> backTarget(pms_create_snmp_target(PMS_TARGET_COMMUNITY, nullptr));
  Check(registry.decode(again.get(), back.get(), backTarget.get(), -1) == PMC_OK);
  size_t n = 0;
  const BYTE* decoded = back->get_var_bind_list()->get_at(0)->get_oid()->get_octets(&n, nullptr);
  Check(n == size && std::memcmp(decoded, data, size) == 0);
  return 0;
}
