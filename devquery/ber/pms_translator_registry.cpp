#include <cstring>
#include <mutex>

#include "devquery/ber/pms_trans_stream.h"
#include "devquery/ber/pms_translator.h"
#include "devquery/pmc_status.h"

namespace {

std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}

// A packet that lends the caller's PDU and target for one call and hands
// them back before it goes.
class LentPacket {
 public:
  LentPacket(IPmsPdu* pdu, IPmsSnmpTarget* target) : packet_(pms_create_snmp_packet(&status_)) {
    if (packet_) {
      packet_->set_pdu(pdu);
      packet_->set_target(target);
      target_ = target;
    }
  }
  ~LentPacket() {
    if (!packet_) return;
    packet_->take_pdu();
    // A target the decoder made (none was lent) is the packet's to release.
    if (packet_->get_target() == target_) packet_->take_target();
    packet_->release();
  }
  LentPacket(const LentPacket&) = delete;
  LentPacket& operator=(const LentPacket&) = delete;

  IPmsSnmpPacket* get() { return packet_; }
  LONG status() const { return status_; }

 private:
  LONG status_ = PMC_OK;
  IPmsSnmpPacket* packet_;
  IPmsSnmpTarget* target_ = nullptr;
};

struct WorkerReleaser {
  void operator()(IPmsTranslatorWorker* w) const { w->release(); }
};

}  // namespace

PmsTranslatorRegistry& PmsTranslatorRegistry::Instance() {
  static PmsTranslatorRegistry registry;
  return registry;
}

PmsTranslatorRegistry::PmsTranslatorRegistry() { register_factory(PmsTransStreamFactory()); }
PmsTranslatorRegistry::~PmsTranslatorRegistry() = default;

LONG PmsTranslatorRegistry::register_factory(IPmsTranslatorFactory* factory) {
  std::lock_guard<std::mutex> g(RegistryLock());
  if (LONG rc = factories_.add_head(factory); rc != PMC_OK) return rc;
  current_ = factory;
  return PMC_OK;
}

LONG PmsTranslatorRegistry::select_translator(const char* name) {
  std::lock_guard<std::mutex> g(RegistryLock());
  if (!name) {
    current_ = nullptr;
    return PMC_OK;
  }
  LONG rc = PMC_OK;
  IPmcPosition* pos = factories_.get_head_position(&rc);
  if (!pos) return rc;
  LONG result = PMC_E_ARGUMENT;
  for (IPmsTranslatorFactory* f; (f = factories_.get_at(pos)) != nullptr; factories_.get_next(pos)) {
    if (std::strcmp(f->get_name(), name) == 0) {
      current_ = f;
      result = PMC_OK;
      break;
    }
  }
  factories_.release_position(pos);
  return result;
}

const char* PmsTranslatorRegistry::get_translator_name() {
  std::lock_guard<std::mutex> g(RegistryLock());
  return current_ ? current_->get_name() : nullptr;
}

LONG PmsTranslatorRegistry::encode(IPmsPdu* pdu, IPmsSnmpTarget* target, PmsRawPacket* raw, size_t* count) {
  if (count) *count = 0;
  if (!pdu || !target || !raw) return PMC_E_ARGUMENT;
  LentPacket packet(pdu, target);
  if (!packet.get()) return packet.status();
  return encode_packet(packet.get(), raw, count);
}

LONG PmsTranslatorRegistry::encode_packet(IPmsSnmpPacket* packet, PmsRawPacket* raw, size_t* count) {
  if (count) *count = 0;
  IPmsTranslatorFactory* factory;
  {
    std::lock_guard<std::mutex> g(RegistryLock());
    factory = current_;
  }
  if (!factory) return PMC_E_NO_TRANSLATOR;
  if (!packet || !raw) return PMC_E_ARGUMENT;
  LONG rc = PMC_OK;
  std::unique_ptr<IPmsTranslatorWorker, WorkerReleaser> encoder(factory->create_encoder(&rc));
  if (!encoder) return rc;
  encoder->set_raw_packet(raw);
  rc = encoder->process_packet(packet);
  if (count) *count = encoder->get_encoded_count();
  return rc;
}

LONG PmsTranslatorRegistry::decode(PmsRawPacket* raw, IPmsPdu* pdu, IPmsSnmpTarget* target, LONG kind) {
  if (!raw || !pdu) return PMC_E_ARGUMENT;
  LentPacket packet(pdu, target);
  if (!packet.get()) return packet.status();
  return decode_packet(raw, packet.get(), kind);
}

LONG PmsTranslatorRegistry::decode_packet(PmsRawPacket* raw, IPmsSnmpPacket* packet, LONG kind) {
  IPmsTranslatorFactory* factory;
  {
    std::lock_guard<std::mutex> g(RegistryLock());
    factory = current_;
  }
  if (!factory) return PMC_E_NO_TRANSLATOR;
  if (!raw || !packet) return PMC_E_ARGUMENT;
  LONG rc = PMC_OK;
  std::unique_ptr<IPmsTranslatorWorker, WorkerReleaser> decoder(factory->create_decoder(&rc));
  if (!decoder) return rc;
  decoder->set_raw_packet(raw);
  decoder->set_decode_options(kind, false);
  return decoder->process_packet(packet);
}

LONG PmsTranslatorRegistry::peek_header(PmsRawPacket* raw, LONG* errorStatus, LONG* requestId, LONG kind) {
  IPmsTranslatorFactory* factory;
  {
    std::lock_guard<std::mutex> g(RegistryLock());
    factory = current_;
  }
  if (!factory) return PMC_E_NO_TRANSLATOR;
  if (!raw) return PMC_E_ARGUMENT;
  LONG rc = PMC_OK;
  std::unique_ptr<IPmsTranslatorWorker, WorkerReleaser> decoder(factory->create_decoder(&rc));
  if (!decoder) return rc;
  IPmsSnmpPacket* packet = pms_create_snmp_packet(&rc);
  if (!packet) return rc;
  decoder->set_raw_packet(raw);
  decoder->set_decode_options(kind, true);
  rc = decoder->process_packet(packet);
  if (rc == PMC_OK && packet->get_pdu()) {
    if (errorStatus) *errorStatus = packet->get_pdu()->get_error_status();
    if (requestId) *requestId = packet->get_pdu()->get_request_id();
  }
  packet->release();
  return rc;
}
