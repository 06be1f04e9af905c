// kp-fuzz-link: devquery_core
// SNMP v1/v2c datagrams of any shape: the BER decoder answers one of its
// codes and never reads past the datagram (the input sits in a buffer of
// exactly its size). A datagram that decodes into a fresh PDU encodes again
// and decodes to a PDU that matches it. As the reply to a request session's
// request (its id and the sender's address matching), only a Response ends
// the wait, and an answer taken is a Response.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "devquery/ber/pms_translator.h"
#include "devquery/model/pms_pdu.h"
#include "devquery/net/pmc_network_address.h"
#include "devquery/pmc_status.h"
#include "devquery/session/request_session.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

bool Known(LONG rc) {
  return rc == PMC_OK || rc == PMC_E_ARGUMENT || rc == PMC_E_NOT_APPLICABLE || rc == PMC_E_DECODE;
}

struct Releaser {
  template <class T>
  void operator()(T* p) const { p->release(); }
};
template <class T>
using Ptr = std::unique_ptr<T, Releaser>;

Ptr<PmsRawPacket> Raw(const uint8_t* data, size_t size) {
  Ptr<PmsRawPacket> raw(pms_create_raw_packet(nullptr));
  if (size) {
    auto* buffer = static_cast<BYTE*>(std::malloc(size));
    std::memcpy(buffer, data, size);
    raw->attach(buffer, size, PMS_RAW_OWN_C);
  }
  return raw;
}

// The datagram as the reply to a GET of three bindings whose request id is
// the datagram's own, from the target's address.
void AsReplyToRequest(PmsRawPacket* raw) {
  LONG id = 0, type = PMS_PDU_NONE;
  const bool header =
      PmsTranslatorRegistry::Instance().peek_header(raw, nullptr, &id, PMS_TARGET_COMMUNITY, &type) == PMC_OK;
  Ptr<IPmsPdu> request(pms_create_pdu(nullptr));
  request->set_type(PMS_PDU_GET);
  request->set_request_id(id);
  for (const char* oid : {"1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.1.3.0", "1.3.6.1.2.1.25.3.2.1.5.1"})
    request->add_var_bind(pms_create_oid(oid, nullptr), nullptr);
  Ptr<IPmsCommunityTarget> target(pms_create_community_target(nullptr));
  target->set_community("public");
  Ptr<CPmcNetworkAddress> address(pmc_create_address_from_text("127.0.0.1", 161, nullptr));
  Ptr<CPmcNetworkAddress> from(pmc_create_address_from_text("127.0.0.1", 161, nullptr));
  Check(address && from && target->set_address(address.get()) == PMC_OK);

  LONG last = PMC_E_TIMEOUT, rc = 1;
  size_t pieces = 0;
  const bool taken = RequestSession::take_reply(raw, from.get(), request.get(), target.get(), &last, &rc, &pieces);
  if (!header || type != PMS_PDU_RESPONSE) {
    Check(!taken);
    Check(last == (header ? PMC_E_TIMEOUT : PMC_E_DECODE));
    Check(request->get_type() == PMS_PDU_GET);
    return;
  }
  if (!taken) {
    Check(last == PMC_E_DECODE);
    return;
  }
  Check(rc == PMC_OK || rc == PMC_E_ANSWER_TOO_BIG || rc == PMC_E_ARGUMENT || rc == PMC_E_NOT_APPLICABLE);
  Check((rc == PMC_E_ANSWER_TOO_BIG) == (pieces == 2));
  if (rc == PMC_OK) Check(request->get_type() == PMS_PDU_RESPONSE && request->get_request_id() == id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PmsTranslatorRegistry& registry = PmsTranslatorRegistry::Instance();
  Ptr<PmsRawPacket> raw = Raw(data, size);

  LONG status = -1, id = -1;
  Check(Known(registry.peek_header(raw.get(), &status, &id, PMS_TARGET_COMMUNITY)));

  AsReplyToRequest(raw.get());

  // Into a request of three bindings, as a session does.
  Ptr<IPmsPdu> request(pms_create_pdu(nullptr));
  request->set_type(PMS_PDU_GET);
  for (const char* oid : {"1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.1.3.0", "1.3.6.1.2.1.25.3.2.1.5.1"})
    request->add_var_bind(pms_create_oid(oid, nullptr), nullptr);
  Ptr<IPmsCommunityTarget> target(pms_create_community_target(nullptr));
  target->set_community("public");
  Check(Known(registry.decode(raw.get(), request.get(), target.get(), -1)));

  // Into a fresh PDU; what decodes must survive a round trip.
  Ptr<IPmsPdu> pdu(pms_create_pdu(nullptr));
  Ptr<IPmsSnmpTarget> made(pms_create_snmp_target(PMS_TARGET_COMMUNITY, nullptr));
  const LONG rc = registry.decode(raw.get(), pdu.get(), made.get(), -1);
  Check(Known(rc));
  if (rc != PMC_OK || pdu->get_type() == PMS_PDU_TRAP) return 0;

  made->set_max_message_size(65535);
  Ptr<PmsRawPacket> encoded(pms_create_raw_packet(nullptr));
  size_t count = 0;
  const LONG erc = registry.encode(pdu.get(), made.get(), encoded.get(), &count);
  Check(erc == PMC_OK || erc == PMC_E_TOO_BIG);
  if (erc != PMC_OK) return 0;
  Check(count == pdu->get_var_bind_list()->get_count());
  Ptr<PmsRawPacket> again = Raw(encoded->get_data(), encoded->get_data_size());
  Ptr<IPmsPdu> back(pms_create_pdu(nullptr));
  Ptr<IPmsSnmpTarget> backTarget(pms_create_snmp_target(PMS_TARGET_COMMUNITY, nullptr));
  Check(registry.decode(again.get(), back.get(), backTarget.get(), -1) == PMC_OK);
  Check(back->matches(pdu.get()));
  Check(backTarget->matches(made.get()));
  Check(backTarget->get_version() == made->get_version());
  return 0;
}
