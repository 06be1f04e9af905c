// The translators between the message model and datagrams. A translator
// factory hands out an encoder and a decoder per message; both walk the
// model through IPmsTargetVisitor (targets) and IPmsValueVisitor (values).
// The process-wide registry holds the factories by name; one is current.
// The library registers one translator, "TransStream" (BER for SNMP v1 and
// v2c, pms_trans_stream.h), when the registry is first used.
//
// Codes: 0, -2 missing argument, -3 no memory, -5 not supported (SNMPv3
// target, SNMPv2 Trap, UDP and IPX address values), -8 no translator
// current, -211 the message does not fit the largest message size, -250
// malformed datagram.
#pragma once

#include <atomic>
#include <cstddef>

#include "compat/win_types.h"
#include "devquery/ber/pms_raw_packet.h"
#include "devquery/model/pmc_ptr_list.h"
#include "devquery/model/pms_pdu.h"

// Encoder and decoder.
class IPmsTranslatorWorker : public IPmsTargetVisitor {
 public:
  // 0, 1: visit_community_target, visit_v3_target (IPmsTargetVisitor).
  // 2.
  virtual ~IPmsTranslatorWorker() = default;
  // 3.
  virtual void release() = 0;
  // 4-10: one step of the message each; the first failing code ends the
  // work.
  virtual LONG process_packet(IPmsSnmpPacket* packet) = 0;
  virtual LONG process_pdu(IPmsPdu* pdu) = 0;
  virtual LONG process_var_bind_list(IPmsVarBindList* list) = 0;
  virtual LONG process_var_bind(IPmsVarBind* binding) = 0;
  virtual LONG process_request_header(IPmsPdu* pdu) = 0;
  virtual LONG process_v1_trap_header(IPmsPdu* pdu) = 0;
  virtual LONG process_v2_trap_header(IPmsPdu* pdu) = 0;
  // 11: the worker's value visitor.
  virtual IPmsValueVisitor* value_visitor() = 0;
  // 12: the raw packet to write into (encoder) or read from (decoder);
  // lent for the worker's life.
  virtual void set_raw_packet(PmsRawPacket* raw) = 0;
  // 13: encoder: bindings encoded so far; decoder: 0.
  virtual size_t get_encoded_count() = 0;
  // 14: decoder: kind of target to create when the packet has none (-1:
  // none) and whether to stop after the PDU header.
  virtual void set_decode_options(LONG targetKind, bool headerOnly) = 0;
};

class IPmsTranslatorFactory {
 public:
  // 0.
  virtual const char* get_name() = 0;
  // 1, 2: a new worker owned by the caller; null and the code on failure.
  virtual IPmsTranslatorWorker* create_encoder(LONG* status) = 0;
  virtual IPmsTranslatorWorker* create_decoder(LONG* status) = 0;
  // 3: encodes `packet` into `raw` with a worker that lives for this call
  // and reports the bindings encoded (count may be null). By default
  // through create_encoder; a factory may keep the worker off the heap.
  virtual LONG run_encoder(IPmsSnmpPacket* packet, PmsRawPacket* raw, size_t* count);
  // 4: the same for decoding `raw` into `packet` with the decoder's
  // options (set_decode_options).
  virtual LONG run_decoder(PmsRawPacket* raw, IPmsSnmpPacket* packet, LONG targetKind, bool headerOnly);

 protected:
  ~IPmsTranslatorFactory() = default;
};

class PmsTranslatorRegistry {
 public:
  // The process's registry, made on first use (with "TransStream"
  // registered and current) and destroyed at exit.
  static PmsTranslatorRegistry& Instance();

  // 0: the registered factory of that name (byte-wise) becomes current; -2
  // when none has it; null clears the current translator and answers 0.
  virtual LONG select_translator(const char* name);
  // 1: the current factory's name, null when none.
  virtual const char* get_translator_name();
  // 2: encode_packet of a temporary packet around `pdu` and `target`; both
  // stay the caller's.
  virtual LONG encode(IPmsPdu* pdu, IPmsSnmpTarget* target, PmsRawPacket* raw, size_t* count);
  // 3: encodes the packet into `raw` (the data start is the first byte of
  // the message) and reports the number of bindings encoded, also on
  // failure. `count` may be null.
  virtual LONG encode_packet(IPmsSnmpPacket* packet, PmsRawPacket* raw, size_t* count);
  // 4: decode_packet of a temporary packet around `pdu` and `target`
  // (target may be null when `kind` names the kind to make; that one is
  // released afterwards).
  virtual LONG decode(PmsRawPacket* raw, IPmsPdu* pdu, IPmsSnmpTarget* target, LONG kind);
  // 5: decodes the data of `raw` into the packet's PDU (made when missing)
  // and target (made of `kind` when missing).
  virtual LONG decode_packet(PmsRawPacket* raw, IPmsSnmpPacket* packet, LONG kind);
  // 6: decodes up to the PDU header and hands out the error status, the
  // request id and the PDU type (PMS_PDU_*); any pointer may be null.
  virtual LONG peek_header(PmsRawPacket* raw, LONG* errorStatus, LONG* requestId, LONG kind,
                           LONG* pduType = nullptr);

  // Adds a factory at the head (the registry does not own it) and makes it
  // current. -2 for null.
  LONG register_factory(IPmsTranslatorFactory* factory);

  PmsTranslatorRegistry(const PmsTranslatorRegistry&) = delete;
  PmsTranslatorRegistry& operator=(const PmsTranslatorRegistry&) = delete;

 protected:
  PmsTranslatorRegistry();
  virtual ~PmsTranslatorRegistry();

 private:
  class NonOwningTraits final : public IPmcElementTraits<IPmsTranslatorFactory> {
   public:
    IPmsTranslatorFactory* duplicate(IPmsTranslatorFactory* f) override { return f; }
    void release(IPmsTranslatorFactory*) override {}
  };

  CPmcPtrList<IPmsTranslatorFactory, NonOwningTraits> factories_;
  // Changed under the registry's lock; read without it by every encode
  // and decode.
  std::atomic<IPmsTranslatorFactory*> current_{nullptr};
};
