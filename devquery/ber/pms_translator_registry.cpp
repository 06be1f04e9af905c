/*
 * Routes encode, decode and header-peek calls to whichever translator factory is current, and
 * supplies the default way a factory runs a worker for one call. The variants that take a bare PDU
 * and target wrap them in a stack packet and then follow the same path as the packet variants.
 * Changes to the factory list and the current pointer happen under one mutex. The coding paths
 * take no lock: they load the pointer once and use that factory for the whole call, so a
 * concurrent selection affects later calls only.
 */
#include <cstring>
#include <memory>
#include <mutex>

#include "devquery/ber/pms_trans_stream.h"
#include "devquery/ber/pms_translator.h"
#include "devquery/pmc_status.h"

namespace {

// A function-local static, so it exists as soon as the registry's constructor needs it. Being
// built inside that constructor, it also outlives the registry at exit.
std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}

// A packet on the stack that lends the caller's PDU and target for one
// call. What the decoder sets in it (a target it made when none was lent)
// is the packet's own and released when it goes; what was lent is not.
class LentPacket final : public IPmsSnmpPacket {
 public:
  LentPacket(IPmsPdu* pdu, IPmsSnmpTarget* target) : pdu_(pdu), target_(target) {}
  ~LentPacket() override {
    if (ownTarget_ && target_) target_->release();
    if (ownPdu_ && pdu_) pdu_->release();
  }
  LentPacket(const LentPacket&) = delete;
  LentPacket& operator=(const LentPacket&) = delete;

  // Never handed out to be released: a stack object.
  void release() override {}
  // Makes an independent heap packet from clones of both parts, so the result can outlive the lent
  // objects. A failed target clone leaves rc set, which skips the PDU; the half-built copy is then
  // released and the code reported.
  IPmsSnmpPacket* clone(LONG* status) override {
    LONG rc = PMC_OK;
    IPmsSnmpPacket* copy = pms_create_snmp_packet(&rc);
    if (!copy) return PmcReport(status, rc), nullptr;
    if (target_) {
      IPmsSnmpTarget* t = target_->clone(&rc);
      if (t) copy->set_target(t);
    }
    if (rc == PMC_OK && pdu_) {
      IPmsPdu* p = pdu_->clone(&rc);
      if (p) copy->set_pdu(p);
    }
    if (rc != PMC_OK) {
      copy->release();
      return PmcReport(status, rc), nullptr;
    }
    PmcReport(status, PMC_OK);
    return copy;
  }
  bool matches(IPmsSnmpPacket* other) override {
    return PmsPacketMatches(pdu_, target_, other);
  }
  // The packet takes ownership of what is set here. A previous target is released only when it was
  // owned, so replacing a lent one leaves the caller's object alone. Setting the same pointer
  // again must not release it first.
  LONG set_target(IPmsSnmpTarget* target) override {
    if (ownTarget_ && target_ && target_ != target) target_->release();
    target_ = target;
    ownTarget_ = true;
    return PMC_OK;
  }
  LONG set_pdu(IPmsPdu* pdu) override {
    if (ownPdu_ && pdu_ && pdu_ != pdu) pdu_->release();
    pdu_ = pdu;
    ownPdu_ = true;
    return PMC_OK;
  }
  // Clears the pointer together with the ownership flag, so the destructor no longer touches the
  // object handed out.
  IPmsSnmpTarget* take_target() override {
    IPmsSnmpTarget* t = target_;
    target_ = nullptr;
    ownTarget_ = false;
    return t;
  }
  IPmsPdu* take_pdu() override {
    IPmsPdu* p = pdu_;
    pdu_ = nullptr;
    ownPdu_ = false;
    return p;
  }
  IPmsSnmpTarget* get_target() override { return target_; }
  IPmsPdu* get_pdu() override { return pdu_; }

 private:
  IPmsPdu* pdu_;
  IPmsSnmpTarget* target_;
  bool ownPdu_ = false;
  bool ownTarget_ = false;
};

// Ends a worker through release() instead of delete, which leaves the way its storage goes to the
// worker.
struct WorkerReleaser {
  void operator()(IPmsTranslatorWorker* w) const { w->release(); }
};

}  // namespace

LONG IPmsTranslatorFactory::run_encoder(IPmsSnmpPacket* packet, PmsRawPacket* raw, size_t* count) {
  if (count) *count = 0;
  LONG rc = PMC_OK;
  std::unique_ptr<IPmsTranslatorWorker, WorkerReleaser> encoder(create_encoder(&rc));
  if (!encoder) return rc;
  encoder->set_raw_packet(raw);
  rc = encoder->process_packet(packet);
  // Read while the worker still exists, and also when process_packet failed, so the caller learns
  // how many bindings were encoded before the failure.
  if (count) *count = encoder->get_encoded_count();
  return rc;
}

LONG IPmsTranslatorFactory::run_decoder(PmsRawPacket* raw, IPmsSnmpPacket* packet, LONG targetKind, bool headerOnly) {
  LONG rc = PMC_OK;
  std::unique_ptr<IPmsTranslatorWorker, WorkerReleaser> decoder(create_decoder(&rc));
  if (!decoder) return rc;
  decoder->set_raw_packet(raw);
  // The options must be in place before process_packet, which does the whole decode in one call.
  decoder->set_decode_options(targetKind, headerOnly);
  return decoder->process_packet(packet);
}

PmsTranslatorRegistry& PmsTranslatorRegistry::Instance() {
  static PmsTranslatorRegistry registry;
  return registry;
}

// Registers on this object directly. Going through Instance() here would re-enter the
// initialisation of the static that is still being built.
PmsTranslatorRegistry::PmsTranslatorRegistry() { register_factory(PmsTransStreamFactory()); }
PmsTranslatorRegistry::~PmsTranslatorRegistry() = default;

LONG PmsTranslatorRegistry::register_factory(IPmsTranslatorFactory* factory) {
  std::lock_guard<std::mutex> g(RegistryLock());
  // The list comes first: when it refuses the factory, the current translator stays as it was.
  if (LONG rc = factories_.add_head(factory); rc != PMC_OK) return rc;
  current_.store(factory, std::memory_order_release);
  return PMC_OK;
}

LONG PmsTranslatorRegistry::select_translator(const char* name) {
  std::lock_guard<std::mutex> g(RegistryLock());
  if (!name) {
    current_.store(nullptr, std::memory_order_release);
    return PMC_OK;
  }
  LONG rc = PMC_OK;
  IPmcPosition* pos = factories_.get_head_position(&rc);
  if (!pos) return rc;
  LONG result = PMC_E_ARGUMENT;
  // The walk starts at the head, where new factories are added, so of two factories with the same
  // name the later one is found. Without a match, current_ is left unchanged and the argument
  // error is returned.
  for (IPmsTranslatorFactory* f; (f = factories_.get_at(pos)) != nullptr; factories_.get_next(pos)) {
    if (std::strcmp(f->get_name(), name) == 0) {
      current_.store(f, std::memory_order_release);
      result = PMC_OK;
      break;
    }
  }
  // Both the match and the exhausted list arrive here, so the position is given back on either
  // path.
  factories_.release_position(pos);
  return result;
}

const char* PmsTranslatorRegistry::get_translator_name() {
  std::lock_guard<std::mutex> g(RegistryLock());
  IPmsTranslatorFactory* factory = current_.load(std::memory_order_acquire);
  return factory ? factory->get_name() : nullptr;
}

// Missing arguments are reported before the translator is looked at, whereas encode_packet checks
// for a current translator first.
LONG PmsTranslatorRegistry::encode(IPmsPdu* pdu, IPmsSnmpTarget* target, PmsRawPacket* raw, size_t* count) {
  if (count) *count = 0;
  if (!pdu || !target || !raw) return PMC_E_ARGUMENT;
  LentPacket packet(pdu, target);
  return encode_packet(&packet, raw, count);
}

LONG PmsTranslatorRegistry::encode_packet(IPmsSnmpPacket* packet, PmsRawPacket* raw, size_t* count) {
  if (count) *count = 0;
  // The acquire load pairs with the release stores made under the lock, so a factory seen here was
  // fully set up before it was published.
  IPmsTranslatorFactory* const factory = current_.load(std::memory_order_acquire);
  if (!factory) return PMC_E_NO_TRANSLATOR;
  if (!packet || !raw) return PMC_E_ARGUMENT;
  return factory->run_encoder(packet, raw, count);
}

LONG PmsTranslatorRegistry::decode(PmsRawPacket* raw, IPmsPdu* pdu, IPmsSnmpTarget* target, LONG kind) {
  if (!raw || !pdu) return PMC_E_ARGUMENT;
  LentPacket packet(pdu, target);
  return decode_packet(raw, &packet, kind);
}

LONG PmsTranslatorRegistry::decode_packet(PmsRawPacket* raw, IPmsSnmpPacket* packet, LONG kind) {
  IPmsTranslatorFactory* const factory = current_.load(std::memory_order_acquire);
  if (!factory) return PMC_E_NO_TRANSLATOR;
  if (!raw || !packet) return PMC_E_ARGUMENT;
  return factory->run_decoder(raw, packet, kind, false);
}

LONG PmsTranslatorRegistry::peek_header(PmsRawPacket* raw, LONG* errorStatus, LONG* requestId, LONG kind,
                                        LONG* pduType) {
  IPmsTranslatorFactory* const factory = current_.load(std::memory_order_acquire);
  if (!factory) return PMC_E_NO_TRANSLATOR;
  if (!raw) return PMC_E_ARGUMENT;
  // Starts with neither PDU nor target, so whatever the decoder puts in belongs to the packet and
  // is released on return. The values wanted must therefore be copied out before that.
  LentPacket packet(nullptr, nullptr);
  const LONG rc = factory->run_decoder(raw, &packet, kind, true);
  // On failure the caller's variables keep their earlier values.
  if (rc == PMC_OK && packet.get_pdu()) {
    if (errorStatus) *errorStatus = packet.get_pdu()->get_error_status();
    if (requestId) *requestId = packet.get_pdu()->get_request_id();
    if (pduType) *pduType = packet.get_pdu()->get_type();
  }
  return rc;
}
