#include "devquery/ber/pms_trans_stream.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "devquery/log/logger_handle.h"
#include "devquery/model/pms_ptr.h"
#include "devquery/pmc_status.h"
#include "devquery/pmc_string_buffer.h"

namespace {

constexpr BYTE kSequence = 0x30;
constexpr BYTE kPduTagBase = 0xA0;
constexpr BYTE kV2TrapTag = 0xA7;
constexpr LONG kMaxErrorStatus = 18;
constexpr char kGenericTrapPrefix[] = "1.3.6.1.6.3.1.1.5";
constexpr char kGenericTrapIdentity[] = "1.3.6.1.6.3.1.1.5.0";

Logger* Log() { return SnmpLogger().get(); }

bool IsModelPduType(LONG type) { return type >= PMS_PDU_GET && type <= PMS_PDU_REPORT && type != 7; }

// The header step of a PDU of `type` in a message of `version`: request
// header, v1 Trap header, or SNMPv2 Trap header.
LONG ProcessHeader(IPmsTranslatorWorker& worker, IPmsPdu* pdu, LONG type, LONG version) {
  if (type != PMS_PDU_TRAP) return worker.process_request_header(pdu);
  return version == PMS_SNMP_V1 ? worker.process_v1_trap_header(pdu) : worker.process_v2_trap_header(pdu);
}

// ============================================================== encoder

// Writes a message backwards from the end of its buffer. A byte that would
// fall before the start is dropped and sets the overflow flag.
class BackWriter {
 public:
  void Reset(BYTE* start, size_t size) {
    start_ = start;
    pos_ = start + size;
    overflow_ = false;
  }
  BYTE* pos() const { return pos_; }
  bool overflow() const { return overflow_; }

  void Byte(BYTE b) {
    if (pos_ == start_) {
      overflow_ = true;
      return;
    }
    *--pos_ = b;
  }
  void Bytes(const BYTE* bytes, size_t n) {
    if (n > static_cast<size_t>(pos_ - start_)) {
      overflow_ = true;
      pos_ = start_;
      return;
    }
    pos_ -= n;
    if (n) std::memcpy(pos_, bytes, n);
  }
  // Below 128 one byte; else 0x80 + n and n bytes, most significant first.
  void Length(size_t n) {
    if (n < 0x80) {
      Byte(static_cast<BYTE>(n));
      return;
    }
    BYTE count = 0;
    for (; n; n >>= 8, ++count) Byte(static_cast<BYTE>(n & 0xFF));
    Byte(static_cast<BYTE>(0x80 | count));
  }
  // Tag and length in front of the content written since `mark`.
  void Header(BYTE tag, const BYTE* mark) {
    Length(static_cast<size_t>(mark - pos_));
    Byte(tag);
  }
  // The shortest two's-complement form of v (a signed or unsigned 32-bit
  // value).
  void Number(int64_t v) {
    for (;;) {
      const auto b = static_cast<BYTE>(v & 0xFF);
      Byte(b);
      v >>= 8;
      if ((v == 0 && !(b & 0x80)) || (v == -1 && (b & 0x80))) return;
    }
  }
  void NumberElement(BYTE tag, int64_t v) {
    BYTE* mark = pos_;
    Number(v);
    Header(tag, mark);
  }
  // Base 128, the high bit on every byte but the last.
  void SubId(uint32_t v) {
    Byte(static_cast<BYTE>(v & 0x7F));
    for (v >>= 7; v; v >>= 7) Byte(static_cast<BYTE>(0x80 | (v & 0x7F)));
  }
  // ids[n - 1] down to ids[first], each as SubId; without a check per byte
  // when the room left holds five bytes for each.
  void SubIds(const ULONG* ids, size_t n, size_t first) {
    if (static_cast<size_t>(pos_ - start_) / 5 < n) {
      for (size_t i = n; i-- > first;) SubId(ids[i]);
      return;
    }
    BYTE* p = pos_;
    for (size_t i = n; i > first;) {
      // Four sub-identifiers below 128 at once: one byte each.
      if (i - first >= 4) {
        const ULONG a = ids[i - 4], b = ids[i - 3], c = ids[i - 2], d = ids[i - 1];
        if ((a | b | c | d) < 0x80) {
          p -= 4;
          p[0] = static_cast<BYTE>(a);
          p[1] = static_cast<BYTE>(b);
          p[2] = static_cast<BYTE>(c);
          p[3] = static_cast<BYTE>(d);
          i -= 4;
          continue;
        }
      }
      uint32_t v = ids[--i];
      *--p = static_cast<BYTE>(v & 0x7F);
      for (v >>= 7; v; v >>= 7) *--p = static_cast<BYTE>(0x80 | (v & 0x7F));
    }
    pos_ = p;
  }

 private:
  BYTE* start_ = nullptr;
  BYTE* pos_ = nullptr;
  bool overflow_ = false;
};

class CPmsBerEncoder final : public IPmsTranslatorWorker, public IPmsValueVisitor {
 public:
  // Public: the factory also runs one on the stack.
  ~CPmsBerEncoder() override = default;

  // ------------------------------------------------- IPmsTargetVisitor
  LONG visit_community_target(IPmsCommunityTarget* target) override {
    BYTE* mark = w_.pos();
    const char* community = target->get_community();
    w_.Bytes(reinterpret_cast<const BYTE*>(community ? community : ""), community ? std::strlen(community) : 0);
    w_.Header(PMS_OCTET_STRING, mark);
    w_.NumberElement(PMS_INTEGER, version_);
    return Status();
  }
  LONG visit_v3_target(IPmsV3Target*) override { return PMC_E_NOT_APPLICABLE; }

  // ------------------------------------------------ IPmsTranslatorWorker
  void release() override { delete this; }

  LONG process_packet(IPmsSnmpPacket* packet) override {
    if (!packet || !raw_) return PMC_E_ARGUMENT;
    IPmsSnmpTarget* target = packet->get_target();
    IPmsPdu* pdu = packet->get_pdu();
    if (!target || !pdu) return PMC_E_ARGUMENT;
    version_ = target->get_version();
    if (version_ != PMS_SNMP_V1 && version_ != PMS_SNMP_V2C) {
      Log()->Log(LOG_ERROR, "encode error: unsupported snmp version %d.", version_);
      return PMC_E_ARGUMENT;
    }
    uint64_t size = target->get_max_message_size();
    if (size > kPmsMaxDatagram) size = kPmsMaxDatagram;
    // A library buffer that the raw packet already holds and that is large
    // enough is written again (its last `size` bytes); else a new one.
    if (raw_->get_mode() != PMS_RAW_OWN_LIBRARY || raw_->get_length() < size) {
      if (!raw_->allocate(static_cast<size_t>(size))) return PMC_E_MEMORY;
    }
    w_.Reset(raw_->get_buffer() + (raw_->get_length() - size), static_cast<size_t>(size));
    BYTE* end = w_.pos();

    if (LONG rc = process_pdu(pdu); rc != PMC_OK) return rc;
    if (LONG rc = target->accept(this); rc != PMC_OK) return rc;
    w_.Header(kSequence, end);
    if (LONG rc = Status(); rc != PMC_OK) return rc;
    return raw_->set_data_offset(static_cast<size_t>(w_.pos() - raw_->get_buffer()));
  }

  LONG process_pdu(IPmsPdu* pdu) override {
    const LONG type = pdu->get_type();
    if (!IsModelPduType(type)) {
      Log()->Log(LOG_ERROR, "encode error: unknown pdu type %d.", type);
      return PMC_E_ARGUMENT;
    }
    BYTE* mark = w_.pos();
    if (LONG rc = process_var_bind_list(pdu->get_var_bind_list()); rc != PMC_OK) return rc;
    if (LONG rc = ProcessHeader(*this, pdu, type, version_); rc != PMC_OK) return rc;
    w_.Header(static_cast<BYTE>(kPduTagBase + type), mark);
    return Status();
  }

  // An absent list is an empty one.
  LONG process_var_bind_list(IPmsVarBindList* list) override {
    BYTE* mark = w_.pos();
    for (size_t i = list ? list->get_count() : 0; i > 0; --i) {
      if (LONG rc = process_var_bind(list->get_at(i - 1)); rc != PMC_OK) return rc;
      ++encoded_;
    }
    w_.Header(kSequence, mark);
    return Status();
  }

  // Value, name, then the binding's header. A binding without a value
  // carries NULL; one without a name cannot be sent.
  LONG process_var_bind(IPmsVarBind* binding) override {
    if (!binding || !binding->get_oid()) return PMC_E_ARGUMENT;
    BYTE* mark = w_.pos();
    if (IPmsValue* value = binding->get_value()) {
      if (LONG rc = value->accept(this); rc != PMC_OK) return rc;
    } else {
      w_.Length(0);
      w_.Byte(PMS_NULL);
    }
    if (LONG rc = WriteOid(binding->get_oid()); rc != PMC_OK) return rc;
    w_.Header(kSequence, mark);
    return Status();
  }

  // Written backwards: error index (as 32 bits), error status, request id.
  LONG process_request_header(IPmsPdu* pdu) override {
    w_.NumberElement(PMS_INTEGER, static_cast<LONG>(pdu->get_error_index()));
    w_.NumberElement(PMS_INTEGER, pdu->get_error_status());
    w_.NumberElement(PMS_INTEGER, pdu->get_request_id());
    return Status();
  }

  // The enterprise OID of the model is the trap identity: <enterprise>.0.s
  // for a specific trap, 1.3.6.1.6.3.1.1.5.0.(g + 1) for a generic one.
  LONG process_v1_trap_header(IPmsPdu* pdu) override {
    IPmsValue* stamp = pdu->get_time_stamp();
    IPmsOid* identity = pdu->get_enterprise();
    if (!stamp || !identity) return PMC_E_ARGUMENT;
    LONG rc = PMC_OK;
    PmsOidPtr rest(identity->clone(&rc));
    if (!rest) return rc;
    const size_t n = rest->get_length();
    if (n < 2 || !rest->is_valid() || rest->get_element(n - 2, nullptr) != 0) return PMC_E_ARGUMENT;
    const ULONG last = rest->get_element(n - 1, nullptr);
    if ((rc = rest->remove(n - 2, 2)) != PMC_OK) return rc;
    LONG generic = 6;
    LONG specific = static_cast<LONG>(last);
    if (rest->compare_text(kGenericTrapPrefix, nullptr) == PMS_OID_EQUAL) {
      generic = static_cast<LONG>(last) - 1;
      specific = 0;
    }
    w_.NumberElement(PMS_TIME_TICKS, stamp->get_unsigned(nullptr));
    w_.NumberElement(PMS_INTEGER, specific);
    w_.NumberElement(PMS_INTEGER, generic);
    static const BYTE kAgent[] = {0, 0, 0, 0};
    BYTE* mark = w_.pos();
    w_.Bytes(kAgent, sizeof kAgent);
    w_.Header(PMS_IP_ADDRESS, mark);
    if ((rc = WriteOid(rest.get())) != PMC_OK) return rc;
    return Status();
  }

  LONG process_v2_trap_header(IPmsPdu*) override {
    Log()->Log(LOG_ERROR, "encode error: snmpv2 trap is not supported.");
    return PMC_E_NOT_APPLICABLE;
  }

  IPmsValueVisitor* value_visitor() override { return this; }
  void set_raw_packet(PmsRawPacket* raw) override { raw_ = raw; }
  size_t get_encoded_count() override { return encoded_; }
  void set_decode_options(LONG, bool) override {}

  // --------------------------------------------------- IPmsValueVisitor
  LONG visit_oid(IPmsOid* value) override { return WriteOid(value); }
  LONG visit_octet_string(IPmsValue* value) override { return WriteOctets(value); }
  LONG visit_integer(IPmsValue* value) override {
    w_.NumberElement(PMS_INTEGER, value->get_integer(nullptr));
    return Status();
  }
  LONG visit_null(IPmsValue*) override { return WriteEmpty(PMS_NULL); }
  LONG visit_counter32(IPmsValue* value) override { return WriteUnsigned(value); }
  LONG visit_gauge32(IPmsValue* value) override { return WriteUnsigned(value); }
  LONG visit_time_ticks(IPmsValue* value) override { return WriteUnsigned(value); }
  // High half 0: as an unsigned 32-bit value; else the high half's shortest
  // non-negative form and the four bytes of the low half.
  LONG visit_counter64(IPmsValue* value) override {
    const ULONG high = value->get_high(nullptr);
    const ULONG low = value->get_low(nullptr);
    BYTE* mark = w_.pos();
    if (high == 0) {
      w_.Number(low);
    } else {
      for (int i = 0; i < 4; ++i) w_.Byte(static_cast<BYTE>(low >> (8 * i)));
      w_.Number(high);
    }
    w_.Header(PMS_COUNTER64, mark);
    return Status();
  }
  LONG visit_ip_address(IPmsValue* value) override { return WriteOctets(value); }
  LONG visit_ipv6_address(IPmsValue* value) override { return WriteOctets(value); }
  LONG visit_udp_address(IPmsValue*) override { return Unsupported(); }
  LONG visit_ipx_address(IPmsValue*) override { return Unsupported(); }
  LONG visit_exception(IPmsValue* value) override { return WriteEmpty(static_cast<BYTE>(value->get_type())); }

 private:

  LONG Status() const { return w_.overflow() ? PMC_E_TOO_BIG : PMC_OK; }

  LONG Unsupported() {
    Log()->Log(LOG_ERROR, "encode error: unsupported asn type.");
    return PMC_E_NOT_APPLICABLE;
  }

  LONG WriteEmpty(BYTE tag) {
    w_.Length(0);
    w_.Byte(tag);
    return Status();
  }

  LONG WriteUnsigned(IPmsValue* value) {
    w_.NumberElement(static_cast<BYTE>(value->get_type()), value->get_unsigned(nullptr));
    return Status();
  }

  LONG WriteOctets(IPmsValue* value) {
    size_t n = 0;
    const BYTE* bytes = value->get_octets(&n, nullptr);
    BYTE* mark = w_.pos();
    w_.Bytes(bytes, bytes ? n : 0);
    w_.Header(static_cast<BYTE>(value->get_type()), mark);
    return Status();
  }

  // No sub-identifiers: empty content; one cannot be encoded; else
  // 40 * first + second, then the others. The OID gives its components as
  // numbers; it refuses a text that is not an identifier (components "0"
  // or a digit 1-9 and digits, separated by single dots), and reads a
  // component beyond 32 bits as 4294967295.
  LONG WriteOid(IPmsOid* oid) {
    size_t n = 0;
    LONG rc = PMC_OK;
    const ULONG* ids = oid->get_subids(&n, &rc);
    if (!ids) {
      if (rc != PMC_E_ARGUMENT) return rc;
      Log()->Log(LOG_ERROR, "encode error:oid is malformed.");
      return PMC_E_ARGUMENT;
    }
    if (n == 1) {
      Log()->Log(LOG_ERROR, "encode error:oid size is 1.");
      return PMC_E_ARGUMENT;
    }
    BYTE* mark = w_.pos();
    if (n != 0) {
      w_.SubIds(ids, n, 2);
      w_.SubId(ids[0] * 40u + ids[1]);
    }
    w_.Header(PMS_OBJECT_ID, mark);
    return Status();
  }

  PmsRawPacket* raw_ = nullptr;
  BackWriter w_;
  LONG version_ = -1;
  size_t encoded_ = 0;
};

// ============================================================== decoder

class CPmsBerDecoder final : public IPmsTranslatorWorker, public IPmsValueVisitor {
 public:
  // Public: the factory also runs one on the stack.
  ~CPmsBerDecoder() override = default;

  // ------------------------------------------------- IPmsTargetVisitor
  LONG visit_community_target(IPmsCommunityTarget* target) override {
    LONG version = 0;
    if (LONG rc = ReadInteger(end_, version); rc != PMC_OK) return rc;
    if (version != PMS_SNMP_V1 && version != PMS_SNMP_V2C) return Fail("decode error: unsupported snmp version.");
    target->set_version(version);
    version_ = version;
    size_t n = 0;
    if (LONG rc = ReadElement(PMS_OCTET_STRING, end_, n); rc != PMC_OK) return rc;
    const void* zero = std::memchr(pos_, 0, n);
    const size_t used = zero ? static_cast<size_t>(static_cast<const BYTE*>(zero) - pos_) : n;
    // A usual community goes through the stack, a long one through a block.
    const char* start = reinterpret_cast<const char*>(pos_);
    pos_ += n;
    if (used < kLocalCommunity) {
      char local[kLocalCommunity];
      std::memcpy(local, start, used);
      local[used] = '\0';
      return target->set_community(local);
    }
    CPmcStringBuffer community;
    if (!community.Assign(start, used)) return PMC_E_MEMORY;
    return target->set_community(community.Text());
  }
  LONG visit_v3_target(IPmsV3Target*) override { return PMC_E_NOT_APPLICABLE; }

  // ------------------------------------------------ IPmsTranslatorWorker
  void release() override { delete this; }

  LONG process_packet(IPmsSnmpPacket* packet) override {
    if (!packet || !raw_) return PMC_E_ARGUMENT;
    const BYTE* data = raw_->get_data();
    const size_t size = data ? raw_->get_data_size() : 0;
    pos_ = data;
    const BYTE* datagramEnd = data + size;
    if (size == 0 || *pos_ != kSequence) return Malformed("message");
    ++pos_;
    size_t length = 0;
    if (LONG rc = ReadLength(datagramEnd, length); rc != PMC_OK) return rc;
    const auto left = static_cast<size_t>(datagramEnd - pos_);
    if (length > left) return Fail("decode error: lack of received packet. can't go on decoding any more.");
    if (length < left) Log()->Log(LOG_INFO, "received packet is redundancy. be cut down.");
    end_ = pos_ + length;

    LONG rc = PMC_OK;
    IPmsSnmpTarget* target = packet->get_target();
    if (!target) {
      if (kind_ == -1) {
        Log()->Log(LOG_ERROR, "decode error: unknown translate type.");
        return PMC_E_ARGUMENT;
      }
      if (!(target = pms_create_snmp_target(kind_, &rc))) return rc;
      packet->set_target(target);
    }
    IPmsPdu* pdu = packet->get_pdu();
    if (!pdu) {
      if (!(pdu = pms_create_pdu(&rc))) return rc;
      packet->set_pdu(pdu);
    }
    if ((rc = target->accept(this)) != PMC_OK) return rc;
    return process_pdu(pdu);
  }

  LONG process_pdu(IPmsPdu* pdu) override {
    if (pos_ >= end_) return Malformed("pdu");
    const BYTE tag = *pos_++;
    LONG type;
    if (tag == kV2TrapTag) {
      type = PMS_PDU_TRAP;
    } else if (tag >= kPduTagBase && tag <= kPduTagBase + PMS_PDU_REPORT && tag != kPduTagBase + 7) {
      type = tag - kPduTagBase;
    } else {
      return Fail("decode error: unknown pdu type.");
    }
    size_t length = 0;
    if (LONG rc = ReadLength(end_, length); rc != PMC_OK) return rc;
    if (length != static_cast<size_t>(end_ - pos_)) return Fail("decode error: pdu length is wrong.");
    pdu->set_type(type);

    LONG rc = ProcessHeader(*this, pdu, type, version_);
    if (rc != PMC_OK || headerOnly_) return rc;

    IPmsVarBindList* list = pdu->get_var_bind_list();
    if (!list) {
      if (!(list = pms_create_var_bind_list(&rc))) return rc;
      pdu->set_var_bind_list(list);
    }
    if ((rc = process_var_bind_list(list)) != PMC_OK) return rc;
    if (type != PMS_PDU_TRAP && pdu->get_error_status() != 0) {
      list->mark_error(pdu->get_error_status(), pdu->get_error_index());
    } else {
      list->mark_all(0);
    }
    return PMC_OK;
  }

  // Into the list's bindings by position: new ones are appended, surplus
  // ones removed.
  LONG process_var_bind_list(IPmsVarBindList* list) override {
    if (pos_ >= end_ || *pos_ != kSequence) return Malformed("var bind list");
    ++pos_;
    size_t length = 0;
    if (LONG rc = ReadLength(end_, length); rc != PMC_OK) return rc;
    if (length != static_cast<size_t>(end_ - pos_)) return Fail("decode error: length of var bind list is wrong.");
    // Room for the bindings the list can be seen to hold, so that it does
    // not grow step by step; a malformed one is refused below as before.
    if (const size_t seen = CountElements(pos_, end_); seen > list->get_count()) {
      if (LONG rc = list->reserve(seen); rc != PMC_OK) return rc;
    }
    size_t i = 0;
    for (; pos_ < end_; ++i) {
      IPmsVarBind* binding = list->get_at(i);
      if (!binding) {
        LONG rc = PMC_OK;
        if (!(binding = pms_create_var_bind(&rc))) return rc;
        if ((rc = list->append(binding)) != PMC_OK) {
          binding->release();
          return rc;
        }
      }
      if (LONG rc = process_var_bind(binding); rc != PMC_OK) return rc;
    }
    while (list->get_count() > i) list->remove_at(i, nullptr);
    return PMC_OK;
  }

  LONG process_var_bind(IPmsVarBind* binding) override {
    size_t length = 0;
    if (LONG rc = ReadElement(kSequence, end_, length); rc != PMC_OK) return rc;
    const BYTE* bindEnd = pos_ + length;

    size_t n = 0;
    if (LONG rc = ReadElement(PMS_OBJECT_ID, bindEnd, n); rc != PMC_OK) return rc;
    IPmsOid* name = binding->get_oid();
    if (!name) {
      LONG rc = PMC_OK;
      if (!(name = pms_create_empty_oid(&rc))) return rc;
      binding->set_oid(name);
    }
    if (LONG rc = ReadOid(name, n); rc != PMC_OK) return rc;

    if (pos_ >= bindEnd) return Fail("decode error: length of var bind is wrong.");
    const BYTE tag = *pos_++;
    if (!IsValueTag(tag)) return Fail("decode error: unknown asn type.");
    if (LONG rc = ReadLength(bindEnd, n); rc != PMC_OK) return rc;
    if (n > static_cast<size_t>(bindEnd - pos_)) return Fail("decode error: length of var bind is wrong.");
    contentLength_ = n;

    IPmsValue* value = binding->get_value();
    PmsValuePtr fresh;
    if (!value || value->get_type() != tag) {
      LONG rc = PMC_OK;
      fresh.reset(pms_create_value(tag, &rc));
      if (!fresh) return rc;
      value = fresh.get();
    }
    if (LONG rc = value->accept(this); rc != PMC_OK) return rc;
    if (fresh) binding->set_value(fresh.release());
    pos_ += n;
    if (pos_ != bindEnd) return Fail("decode error: length of var bind is wrong.");
    return PMC_OK;
  }

  LONG process_request_header(IPmsPdu* pdu) override {
    LONG id = 0, status = 0, index = 0;
    if (LONG rc = ReadInteger(end_, id); rc != PMC_OK) return rc;
    if (LONG rc = ReadInteger(end_, status); rc != PMC_OK) return rc;
    if (LONG rc = ReadInteger(end_, index); rc != PMC_OK) return rc;
    if (status < 0 || status > kMaxErrorStatus) return Fail("decode error: error_status's value is wrong.");
    pdu->set_request_id(id);
    pdu->set_error_status(status);
    pdu->set_error_index(index);
    return PMC_OK;
  }

  // Enterprise, agent address (dropped), generic and specific trap, time
  // stamp; the model's enterprise becomes the trap identity.
  LONG process_v1_trap_header(IPmsPdu* pdu) override {
    size_t n = 0;
    LONG rc = ReadElement(PMS_OBJECT_ID, end_, n);
    if (rc != PMC_OK) return rc;
    PmsOidPtr enterprise(pms_create_empty_oid(&rc));
    if (!enterprise) return rc;
    if ((rc = ReadOid(enterprise.get(), n)) != PMC_OK) return rc;
    if ((rc = ReadElement(PMS_IP_ADDRESS, end_, n)) != PMC_OK) return rc;
    pos_ += n;
    LONG generic = 0, specific = 0;
    if ((rc = ReadInteger(end_, generic)) != PMC_OK) return rc;
    if ((rc = ReadInteger(end_, specific)) != PMC_OK) return rc;
    if (generic == 6) {
      if ((rc = enterprise->append_subid(0)) != PMC_OK) return rc;
      if ((rc = enterprise->append_subid(static_cast<ULONG>(specific))) != PMC_OK) return rc;
    } else if (generic >= 0 && generic < 6) {
      if ((rc = enterprise->set_text(kGenericTrapIdentity)) != PMC_OK) return rc;
      if ((rc = enterprise->append_subid(static_cast<ULONG>(generic + 1))) != PMC_OK) return rc;
    } else {
      return Fail("decode error: generic trap No. > 6. ");
    }
    if ((rc = ReadElement(PMS_TIME_TICKS, end_, n)) != PMC_OK) return rc;
    ULONG ticks = 0;
    if (!ReadNumber(pos_, n, ticks)) return Malformed("time stamp");
    pos_ += n;

    IPmsValue* stamp = pdu->get_time_stamp();
    if (!stamp) {
      PmsValuePtr fresh(pms_create_value(PMS_TIME_TICKS, &rc));
      if (!fresh) return rc;
      if ((rc = pdu->set_time_stamp(fresh.get())) != PMC_OK) return rc;
      stamp = fresh.release();
    }
    stamp->set_unsigned(ticks);
    if ((rc = pdu->set_enterprise(enterprise.get())) != PMC_OK) return rc;
    enterprise.release();
    return PMC_OK;
  }

  LONG process_v2_trap_header(IPmsPdu*) override {
    Log()->Log(LOG_ERROR, "decode error: snmpv2 trap is not supported.");
    return PMC_E_NOT_APPLICABLE;
  }

  IPmsValueVisitor* value_visitor() override { return this; }
  void set_raw_packet(PmsRawPacket* raw) override { raw_ = raw; }
  size_t get_encoded_count() override { return 0; }
  void set_decode_options(LONG targetKind, bool headerOnly) override {
    kind_ = targetKind;
    headerOnly_ = headerOnly;
  }

  // ------------------------------------------------ IPmsValueVisitor: the
  // content of contentLength_ bytes at pos_ into the value (pos_ stays).
  LONG visit_oid(IPmsOid* value) override {
    const BYTE* start = pos_;
    const LONG rc = ReadOid(value, contentLength_);
    pos_ = start;
    return rc;
  }
  LONG visit_octet_string(IPmsValue* value) override { return SetOctets(value); }
  LONG visit_integer(IPmsValue* value) override {
    ULONG v = 0;
    if (!ReadNumber(pos_, contentLength_, v)) return Malformed("integer");
    return value->set_integer(static_cast<LONG>(v));
  }
  LONG visit_null(IPmsValue*) override { return contentLength_ == 0 ? PMC_OK : Malformed("null"); }
  LONG visit_counter32(IPmsValue* value) override { return SetUnsigned(value); }
  LONG visit_gauge32(IPmsValue* value) override { return SetUnsigned(value); }
  LONG visit_time_ticks(IPmsValue* value) override { return SetUnsigned(value); }
  // The last four bytes are the low half, the bytes before them the high
  // half (their last 32 bits).
  LONG visit_counter64(IPmsValue* value) override {
    const size_t n = contentLength_;
    const size_t lowBytes = n < 4 ? n : 4;
    ULONG high = 0, low = 0;
    for (size_t i = 0; i < n - lowBytes; ++i) high = (high << 8) | pos_[i];
    for (size_t i = n - lowBytes; i < n; ++i) low = (low << 8) | pos_[i];
    value->set_high(high);
    return value->set_low(low);
  }
  LONG visit_ip_address(IPmsValue* value) override { return SetOctets(value); }
  LONG visit_ipv6_address(IPmsValue* value) override { return SetOctets(value); }
  LONG visit_udp_address(IPmsValue*) override { return PMC_E_NOT_APPLICABLE; }
  LONG visit_ipx_address(IPmsValue*) override { return PMC_E_NOT_APPLICABLE; }
  LONG visit_exception(IPmsValue*) override { return contentLength_ == 0 ? PMC_OK : Malformed("exception value"); }

 private:

  static bool IsValueTag(BYTE tag) {
    switch (tag) {
      case PMS_INTEGER: case PMS_OCTET_STRING: case PMS_NULL: case PMS_OBJECT_ID:
      case PMS_IP_ADDRESS: case PMS_COUNTER32: case PMS_GAUGE32: case PMS_TIME_TICKS:
      case PMS_OPAQUE: case PMS_COUNTER64:
      case PMS_NO_SUCH_OBJECT: case PMS_NO_SUCH_INSTANCE: case PMS_END_OF_MIB_VIEW:
        return true;
      default:
        return false;
    }
  }

  // Most significant byte first, the sign from the first byte; five bytes
  // only with a leading 0x00; longer contents keep their last 32 bits;
  // empty is 0.
  static bool ReadNumber(const BYTE* p, size_t n, ULONG& out) {
    if (n == 0) {
      out = 0;
      return true;
    }
    if (n == 5 && p[0] != 0) return false;
    ULONG v = (p[0] & 0x80) ? 0xFFFFFFFFu : 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
    out = v;
    return true;
  }

  LONG Fail(const char* message) {
    Log()->Log(LOG_ERROR, "%s", message);
    return PMC_E_DECODE;
  }

  LONG Malformed(const char* what) {
    Log()->Log(LOG_ERROR, "decode error: malformed %s.", what);
    return PMC_E_DECODE;
  }

  // The number of whole elements (tag, definite length, content) from p on
  // before `limit`; the count stops at the first one that does not fit.
  static size_t CountElements(const BYTE* p, const BYTE* limit) {
    size_t count = 0;
    while (limit - p >= 2) {
      ++p;  // tag
      const BYTE first = *p++;
      size_t length = first;
      if (first >= 0x80) {
        const size_t bytes = first & 0x7F;
        if (bytes == 0 || bytes > 4 || bytes > static_cast<size_t>(limit - p)) break;
        length = 0;
        for (size_t i = 0; i < bytes; ++i) length = (length << 8) | *p++;
      }
      if (length > static_cast<size_t>(limit - p)) break;
      p += length;
      ++count;
    }
    return count;
  }

  // A definite length whose bytes lie before `limit`.
  LONG ReadLength(const BYTE* limit, size_t& length) {
    if (pos_ >= limit) return Malformed("length");
    const BYTE first = *pos_++;
    if (first < 0x80) {
      length = first;
      return PMC_OK;
    }
    const size_t count = first & 0x7F;
    if (count == 0 || count > 4 || count > static_cast<size_t>(limit - pos_)) return Malformed("length");
    length = 0;
    for (size_t i = 0; i < count; ++i) length = (length << 8) | *pos_++;
    return PMC_OK;
  }

  // Tag `tag` and a length whose content lies before `limit`; pos_ is then
  // the content start.
  LONG ReadElement(BYTE tag, const BYTE* limit, size_t& length) {
    if (pos_ >= limit || *pos_ != tag) return Malformed("element");
    ++pos_;
    if (LONG rc = ReadLength(limit, length); rc != PMC_OK) return rc;
    if (length > static_cast<size_t>(limit - pos_)) return Malformed("element");
    return PMC_OK;
  }

  LONG ReadInteger(const BYTE* limit, LONG& value) {
    size_t n = 0;
    if (LONG rc = ReadElement(PMS_INTEGER, limit, n); rc != PMC_OK) return rc;
    ULONG v = 0;
    if (!ReadNumber(pos_, n, v)) return Malformed("integer");
    pos_ += n;
    value = static_cast<LONG>(v);
    return PMC_OK;
  }

  // n content bytes at pos_ into `oid`, base 128 straight into its
  // components; pos_ moves past them. The first sub-identifier splits into
  // 0, 1 or 2 and the rest. A sub-identifier that the content ends inside,
  // or one beyond 32 bits, is refused.
  LONG ReadOid(IPmsOid* oid, size_t n) {
    const BYTE* p = pos_;
    const BYTE* end = pos_ + n;
    // n bytes hold at most n + 1 components.
    ULONG local[kLocalSubIds];
    std::unique_ptr<ULONG[]> large;
    ULONG* ids = local;
    if (n + 1 > kLocalSubIds) {
      large.reset(new (std::nothrow) ULONG[n + 1]);
      if (!large) return PMC_E_MEMORY;
      ids = large.get();
    }
    ULONG* out = ids;
    // One sub-identifier that starts with `b`; false when the content ends
    // inside it or it needs more than 32 bits.
    auto readLong = [&p, end](BYTE b, uint64_t& v) {
      v = b & 0x7F;
      while (b & 0x80) {
        if (p == end) return false;
        b = *p++;
        v = (v << 7) | (b & 0x7F);
        if (v > 0xFFFFFFFFu) return false;
      }
      return true;
    };
    if (p < end) {
      uint64_t v = 0;
      if (!readLong(*p++, v)) return Fail("decode error. oid format is wrong.");
      const uint64_t arc = v < 40 ? 0 : v < 80 ? 1 : 2;
      *out++ = static_cast<ULONG>(arc);
      *out++ = static_cast<ULONG>(v - 40 * arc);
    }
    while (p < end) {
      // The usual run of one-byte sub-identifiers, eight bytes at once.
      if (end - p >= 8) {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if (!(word & 0x8080808080808080ull)) {
          for (int k = 0; k < 8; ++k) out[k] = p[k];
          out += 8;
          p += 8;
          continue;
        }
      }
      const BYTE b = *p++;
      if (!(b & 0x80)) {
        *out++ = b;
        continue;
      }
      uint64_t v = 0;
      if (!readLong(b, v)) return Fail("decode error. oid format is wrong.");
      *out++ = static_cast<ULONG>(v);
    }
    pos_ = end;
    return oid->set_subids(ids, static_cast<size_t>(out - ids));
  }

  // Community texts shorter than this are copied on the stack.
  static constexpr size_t kLocalCommunity = 256;

  // Components an OID of up to this many decodes on the stack.
  static constexpr size_t kLocalSubIds = 128;

  LONG SetUnsigned(IPmsValue* value) {
    ULONG v = 0;
    if (!ReadNumber(pos_, contentLength_, v)) return Malformed("unsigned integer");
    return value->set_unsigned(v);
  }

  LONG SetOctets(IPmsValue* value) {
    const LONG rc = value->set_octets(pos_, contentLength_);
    if (rc == PMC_E_ARGUMENT) return Malformed("octets");  // a wrong count for the type
    return rc;
  }

  PmsRawPacket* raw_ = nullptr;
  const BYTE* pos_ = nullptr;
  const BYTE* end_ = nullptr;
  size_t contentLength_ = 0;
  LONG version_ = -1;
  LONG kind_ = -1;
  bool headerOnly_ = false;
};

// ============================================================== factory

class CPmsTransStreamFactory final : public IPmsTranslatorFactory {
 public:
  const char* get_name() override { return "TransStream"; }
  IPmsTranslatorWorker* create_encoder(LONG* status) override { return Make<CPmsBerEncoder>(status); }
  IPmsTranslatorWorker* create_decoder(LONG* status) override { return Make<CPmsBerDecoder>(status); }
  // Workers on the stack: no heap object per message.
  LONG run_encoder(IPmsSnmpPacket* packet, PmsRawPacket* raw, size_t* count) override {
    CPmsBerEncoder encoder;
    encoder.set_raw_packet(raw);
    const LONG rc = encoder.process_packet(packet);
    if (count) *count = encoder.get_encoded_count();
    return rc;
  }
  LONG run_decoder(PmsRawPacket* raw, IPmsSnmpPacket* packet, LONG targetKind, bool headerOnly) override {
    CPmsBerDecoder decoder;
    decoder.set_raw_packet(raw);
    decoder.set_decode_options(targetKind, headerOnly);
    return decoder.process_packet(packet);
  }

 private:
  template <class T>
  static IPmsTranslatorWorker* Make(LONG* status) {
    auto* w = new (std::nothrow) T;
    PmcReport(status, w ? PMC_OK : PMC_E_MEMORY);
    return w;
  }
};

}  // namespace

IPmsTranslatorFactory* PmsTransStreamFactory() {
  static CPmsTransStreamFactory factory;
  return &factory;
}
