/*
 * Implements the message model as four classes in an unnamed namespace, reached through the
 * factory functions at the end. Ownership runs downward: a packet owns its target and PDU, a PDU
 * its binding list and trap fields, a list its bindings, and a binding its OID and value, so
 * release() on the top object frees the whole tree. The members are raw pointers, so a setter
 * releases the old one unless it is given the same pointer again, and a hand-over must empty the
 * member it came from. Cloning and comparing walk down the same tree through the interfaces.
 */
#include "devquery/model/pms_pdu.h"

#include <exception>
#include <new>
#include <vector>

#include "devquery/model/pms_small_block.h"
#include "devquery/pmc_status.h"

namespace {

// Two optional values are equal when both are absent or their data is.
bool SameValue(IPmsValue* a, IPmsValue* b) {
  // With at least one side null, the pointers are equal only when both are null, so an absent
  // value differs from a present one and equals() is not called through null.
  if (!a || !b) return a == b;
  return a->equals(b);
}

bool SameOid(IPmsOid* a, IPmsOid* b) {
  if (!a || !b) return a == b;
  return a->equals(b);
}

// rc is set to PMC_OK first because an absent OID makes no clone call. Null with PMC_OK means
// there was nothing to copy, so callers must test rc and not the returned pointer.
IPmsOid* CloneOid(IPmsOid* oid, LONG& rc) {
  rc = PMC_OK;
  return oid ? oid->clone(&rc) : nullptr;
}

IPmsValue* CloneValue(IPmsValue* value, LONG& rc) {
  rc = PMC_OK;
  return value ? value->clone(&rc) : nullptr;
}

// ------------------------------------------------------------ CPmsVarBind

class CPmsVarBind final : public IPmsVarBind, public PmsSmallObject {
 public:
  // The destructor is private, so objects must come from new and end here; the pointer is dead
  // after the call.
  void release() override { delete this; }

  IPmsVarBind* clone(LONG* status) override {
    auto* copy = new (std::nothrow) CPmsVarBind;
    if (!copy) return PmcReport(status, PMC_E_MEMORY), nullptr;
    LONG rc;
    // The copy owns each part as soon as it is stored. When cloning the value fails after the OID
    // went well, release() on the copy therefore frees the cloned OID too.
    copy->oid_ = CloneOid(oid_, rc);
    if (rc == PMC_OK) copy->value_ = CloneValue(value_, rc);
    if (rc != PMC_OK) {
      copy->release();
      return PmcReport(status, rc), nullptr;
    }
    copy->status_ = status_;
    PmcReport(status, PMC_OK);
    return copy;
  }

  bool matches(IPmsVarBind* other) override {
    if (!other) return false;
    return SameValue(value_, other->get_value()) && SameOid(oid_, other->get_oid()) &&
           status_ == other->get_status();
  }

  LONG set(IPmsOid* oid, IPmsValue* value) override {
    // The substitute NULL value is made before an old member is released, so a failure returns
    // with the binding unchanged and the OID still the caller's. A null result that came without
    // an error code is reported as PMC_E_MEMORY, so the failure cannot look like success.
    if (!value) {
      LONG rc = PMC_OK;
      value = pms_create_value(PMS_NULL, &rc);
      if (!value) return rc == PMC_OK ? PMC_E_MEMORY : rc;
    }
    // Passing the pointer that is already held must not release it, or the member would dangle;
    // hence the comparison before each release.
    if (oid_ && oid_ != oid) oid_->release();
    if (value_ && value_ != value) value_->release();
    oid_ = oid;
    value_ = value;
    return PMC_OK;
  }

  LONG assign(IPmsOid* oid, IPmsValue* value) override { return set(oid, value); }

  // A given out pointer receives the member even when that is null. The members are nulled last,
  // since the destructor would otherwise release what was just handed out. The binding status is
  // left alone.
  void detach(IPmsOid** oid, IPmsValue** value) override {
    if (oid) {
      *oid = oid_;
    } else if (oid_) {
      oid_->release();
    }
    if (value) {
      *value = value_;
    } else if (value_) {
      value_->release();
    }
    oid_ = nullptr;
    value_ = nullptr;
  }

  LONG set_oid(IPmsOid* oid) override {
    if (oid_ && oid_ != oid) oid_->release();
    oid_ = oid;
    return PMC_OK;
  }

  LONG set_value(IPmsValue* value) override {
    if (value_ && value_ != value) value_->release();
    value_ = value;
    return PMC_OK;
  }

  IPmsOid* get_oid() override { return oid_; }
  IPmsValue* get_value() override { return value_; }
  LONG get_status() override { return status_; }
  LONG set_status(LONG status) override {
    status_ = status;
    return PMC_OK;
  }

 private:
  ~CPmsVarBind() override {
    if (oid_) oid_->release();
    if (value_) value_->release();
  }

  IPmsOid* oid_ = nullptr;
  IPmsValue* value_ = nullptr;
  LONG status_ = 0;
};

// -------------------------------------------------------- CPmsVarBindList

class CPmsVarBindList final : public IPmsVarBindList, public PmsSmallObject {
 public:
  void release() override { delete this; }

  // Goes round the start check of copy_range: for an empty list start 0 is not below size 0, which
  // copy_range refuses, while a clone must come out as an empty list.
  IPmsVarBindList* clone(LONG* status) override { return copy_range_unchecked(0, bindings_.size(), status); }

  bool matches(IPmsVarBindList* other) override {
    // Equal counts are required first, so get_at(i) in the loop stays inside the other list.
    if (!other || other->get_count() != bindings_.size()) return false;
    for (size_t i = 0; i < bindings_.size(); ++i)
      if (!bindings_[i]->matches(other->get_at(i))) return false;
    return true;
  }

  size_t get_count() override { return bindings_.size(); }

  LONG add(IPmsOid* oid, IPmsValue* value) override { return AddNew(oid, value, bindings_.size()); }
  LONG append(IPmsVarBind* binding) override { return Insert(binding, bindings_.size()); }
  LONG add_front(IPmsOid* oid, IPmsValue* value) override { return AddNew(oid, value, 0); }
  LONG insert_front(IPmsVarBind* binding) override { return Insert(binding, 0); }

  LONG remove_at(size_t index, IPmsVarBind** out) override {
    if (index >= bindings_.size()) return PMC_E_ARGUMENT;
    // Erasing drops only the pointer from the vector, not the binding, so the pointer is saved
    // first and then handed out or released. A bad index leaves *out untouched, unlike pop_front,
    // which nulls its outputs.
    IPmsVarBind* b = bindings_[index];
    bindings_.erase(bindings_.begin() + static_cast<std::ptrdiff_t>(index));
    if (out) {
      *out = b;
    } else {
      b->release();
    }
    return PMC_OK;
  }

  void pop_front(IPmsOid** oid, IPmsValue** value) override {
    // Nulled before the empty check, so an empty list leaves no stale pointers with the caller.
    if (oid) *oid = nullptr;
    if (value) *value = nullptr;
    IPmsVarBind* b = pop_front_object();
    if (!b) return;
    // After detach the binding holds nothing, so the release that follows frees only the empty
    // binding and not the parts handed out.
    b->detach(oid, value);
    b->release();
  }

  IPmsVarBind* pop_front_object() override {
    if (bindings_.empty()) return nullptr;
    IPmsVarBind* b = bindings_.front();
    bindings_.erase(bindings_.begin());
    return b;
  }

  IPmsVarBind* get_at(size_t index) override { return index < bindings_.size() ? bindings_[index] : nullptr; }

  IPmsVarBindList* copy_range(size_t start, size_t count, LONG* status) override {
    if (start >= bindings_.size()) return PmcReport(status, PMC_E_ARGUMENT), nullptr;
    return copy_range_unchecked(start, count, status);
  }

  IPmsVarBindList* split_front(size_t count, LONG* status) override {
    auto* list = new (std::nothrow) CPmsVarBindList;
    if (!list) return PmcReport(status, PMC_E_MEMORY), nullptr;
    // With four bindings, count 3 gives n = 3 and leaves one behind; count 10 gives n = 4 and
    // leaves this list empty.
    const size_t n = count < bindings_.size() ? count : bindings_.size();
    try {
      // The pointers are copied to the new list before they are erased here. If the allocation
      // fails, the new list is still empty, so releasing it touches no binding and this list keeps
      // them all. Between assign and erase both lists hold the same pointers, so no step that can
      // fail belongs there.
      list->bindings_.assign(bindings_.begin(), bindings_.begin() + static_cast<std::ptrdiff_t>(n));
    } catch (const std::bad_alloc&) {
      list->release();
      return PmcReport(status, PMC_E_MEMORY), nullptr;
    }
    bindings_.erase(bindings_.begin(), bindings_.begin() + static_cast<std::ptrdiff_t>(n));
    PmcReport(status, PMC_OK);
    return list;
  }

  // i + 1 turns the vector position into the 1-based index. With five bindings, status 2 and index
  // 3 give 100, 100, 2, 100, 100; index 0 or 6 names no binding, so all five get 100.
  void mark_error(LONG status, int64_t index) override {
    for (size_t i = 0; i < bindings_.size(); ++i)
      bindings_[i]->set_status(static_cast<int64_t>(i + 1) == index ? status : PMS_BINDING_NOT_NAMED);
  }

  void mark_all(LONG status) override {
    for (IPmsVarBind* b : bindings_) b->set_status(status);
  }

  LONG reserve(size_t count) override {
    try {
      bindings_.reserve(count);
    } catch (const std::exception&) {  // bad_alloc, or length_error beyond max_size
      return PMC_E_MEMORY;
    }
    return PMC_OK;
  }

 private:
  ~CPmsVarBindList() override {
    for (IPmsVarBind* b : bindings_) b->release();
  }

  IPmsVarBindList* copy_range_unchecked(size_t start, size_t count, LONG* status) {
    auto* list = new (std::nothrow) CPmsVarBindList;
    if (!list) return PmcReport(status, PMC_E_MEMORY), nullptr;
    // Written as i - start < count because start + count could wrap for a huge count. Start 2 with
    // count 100 on four bindings copies positions 2 and 3 and stops at the end.
    for (size_t i = start; i < bindings_.size() && i - start < count; ++i) {
      LONG rc = PMC_OK;
      IPmsVarBind* copy = bindings_[i]->clone(&rc);
      if (copy) rc = list->Insert(copy, list->bindings_.size());
      if (rc != PMC_OK) {
        // A clone that Insert refused is not in the list, so it needs its own release; those
        // inserted earlier go with the list.
        if (copy) copy->release();
        list->release();
        return PmcReport(status, rc), nullptr;
      }
    }
    PmcReport(status, PMC_OK);
    return list;
  }

  // Takes ownership only when it returns PMC_OK. The position must not exceed the list's size; the
  // callers here pass 0 or the size.
  LONG Insert(IPmsVarBind* binding, size_t at) {
    if (!binding) return PMC_E_ARGUMENT;
    try {
      bindings_.insert(bindings_.begin() + static_cast<std::ptrdiff_t>(at), binding);
    } catch (const std::bad_alloc&) {
      return PMC_E_MEMORY;
    }
    return PMC_OK;
  }

  LONG AddNew(IPmsOid* oid, IPmsValue* value, size_t at) {
    // Refused here because set() itself accepts a null OID.
    if (!oid) return PMC_E_ARGUMENT;
    auto* b = new (std::nothrow) CPmsVarBind;
    if (!b) return PMC_E_MEMORY;
    // set() fails only before it stores anything, so releasing the new binding leaves the OID and
    // the value with the caller.
    if (LONG rc = b->set(oid, value); rc != PMC_OK) {
      b->release();
      return rc;
    }
    if (LONG rc = Insert(b, at); rc != PMC_OK) {
      b->detach(&oid, &value);  // hand both back to the caller
      b->release();
      return rc;
    }
    return PMC_OK;
  }

  std::vector<IPmsVarBind*> bindings_;
};

// ----------------------------------------------------------------- CPmsPdu

class CPmsPdu final : public IPmsPdu, public PmsSmallObject {
 public:
  void release() override { delete this; }

  // Also does the destructor's work. The pointers are nulled after their release so that a second
  // clear() or a later setter does not release them again. The error status becomes -1 here,
  // whereas a new PDU starts at 0.
  void clear() override {
    set_var_bind_list(nullptr);
    if (timeStamp_) timeStamp_->release();
    if (enterprise_) enterprise_->release();
    timeStamp_ = nullptr;
    enterprise_ = nullptr;
    type_ = PMS_PDU_NONE;
    errorStatus_ = -1;
    errorIndex_ = 0;
  }

  IPmsPdu* clone(LONG* status) override {
    auto* copy = new (std::nothrow) CPmsPdu;
    if (!copy) return PmcReport(status, PMC_E_MEMORY), nullptr;
    if (LONG rc = copy->copy_from(this); rc != PMC_OK) {
      copy->release();
      return PmcReport(status, rc), nullptr;
    }
    PmcReport(status, PMC_OK);
    return copy;
  }

  LONG copy_from(IPmsPdu* other) override {
    if (!other) return PMC_E_ARGUMENT;
    if (other == this) return PMC_OK;
    // The list is cloned before a field is touched, because this is the step that can return an
    // error: the early return then leaves this PDU as it was.
    IPmsVarBindList* list = nullptr;
    if (IPmsVarBindList* theirs = other->get_var_bind_list()) {
      LONG rc = PMC_OK;
      list = theirs->clone(&rc);
      if (!list) return rc;
    }
    assign_header(other);
    set_var_bind_list(list);
    return PMC_OK;
  }

  LONG assign_header(IPmsPdu* other) override {
    if (!other) return PMC_E_ARGUMENT;
    if (other == this) return PMC_OK;
    type_ = other->get_type();
    requestId_ = other->get_request_id();
    errorStatus_ = other->get_error_status();
    errorIndex_ = other->get_error_index();
    // Replacing the trap fields may fail; the PDU then keeps its own.
    if (IPmsValue* ts = other->get_time_stamp()) {
      // A setter that refuses the clone has not taken it, so it is released here.
      if (IPmsValue* copy = ts->clone(nullptr); copy && set_time_stamp(copy) != PMC_OK) copy->release();
    }
    if (IPmsOid* ent = other->get_enterprise()) {
      if (IPmsOid* copy = ent->clone(nullptr); copy && set_enterprise(copy) != PMC_OK) copy->release();
    }
    return PMC_OK;
  }

  bool matches(IPmsPdu* other) override {
    // A PDU of type -1 matches nothing, not even itself or its clone.
    if (!other || type_ == PMS_PDU_NONE || type_ != other->get_type()) return false;
    if (type_ == PMS_PDU_TRAP) {
      if (!SameValue(timeStamp_, other->get_time_stamp()) || !SameOid(enterprise_, other->get_enterprise()))
        return false;
    } else if (requestId_ != other->get_request_id() || errorIndex_ != other->get_error_index() ||
               errorStatus_ != other->get_error_status()) {
      return false;
    }
    IPmsVarBindList* theirs = other->get_var_bind_list();
    // An absent list and an empty one are different: whichever side lacks the list, the result is
    // false.
    if (!list_) return !theirs;
    return list_->matches(theirs);
  }

  LONG get_type() override { return type_; }
  LONG set_type(LONG type) override {
    type_ = type;
    return PMC_OK;
  }

  IPmsVarBindList* get_var_bind_list() override { return list_; }
  LONG set_var_bind_list(IPmsVarBindList* list) override {
    if (list_ && list_ != list) list_->release();
    list_ = list;
    return PMC_OK;
  }
  IPmsVarBindList* take_var_bind_list() override {
    IPmsVarBindList* l = list_;
    list_ = nullptr;
    return l;
  }

  LONG add_var_bind(IPmsOid* oid, IPmsValue* value) override {
    if (LONG rc = EnsureList(); rc != PMC_OK) return rc;
    return list_->add(oid, value);
  }
  LONG append_var_bind(IPmsVarBind* binding) override {
    if (LONG rc = EnsureList(); rc != PMC_OK) return rc;
    return list_->append(binding);
  }
  LONG add_var_bind_front(IPmsOid* oid, IPmsValue* value) override {
    if (LONG rc = EnsureList(); rc != PMC_OK) return rc;
    return list_->add_front(oid, value);
  }
  LONG insert_var_bind_front(IPmsVarBind* binding) override {
    if (LONG rc = EnsureList(); rc != PMC_OK) return rc;
    return list_->insert_front(binding);
  }

  void pop_var_bind(IPmsOid** oid, IPmsValue** value) override {
    if (list_) {
      list_->pop_front(oid, value);
      return;
    }
    // Without a list the outputs are nulled here, so the caller sees the same result as from an
    // empty list.
    if (oid) *oid = nullptr;
    if (value) *value = nullptr;
  }
  IPmsVarBind* pop_var_bind_object() override { return list_ ? list_->pop_front_object() : nullptr; }

  LONG get_request_id() override { return requestId_; }
  LONG get_error_status() override { return errorStatus_; }
  int64_t get_error_index() override { return errorIndex_; }
  LONG set_request_id(LONG id) override {
    requestId_ = id;
    return PMC_OK;
  }
  LONG set_error_status(LONG status) override {
    errorStatus_ = status;
    return PMC_OK;
  }
  LONG set_error_index(int64_t index) override {
    errorIndex_ = index;
    return PMC_OK;
  }

  IPmsValue* get_time_stamp() override { return timeStamp_; }
  IPmsOid* get_enterprise() override { return enterprise_; }
  IPmsValue* take_time_stamp() override {
    IPmsValue* v = timeStamp_;
    timeStamp_ = nullptr;
    return v;
  }
  IPmsOid* take_enterprise() override {
    IPmsOid* v = enterprise_;
    enterprise_ = nullptr;
    return v;
  }

  LONG set_time_stamp(IPmsValue* value) override {
    // Null is refused as well, so the field can be emptied only through take_time_stamp() or
    // clear().
    if (!value || value->get_type() != PMS_TIME_TICKS) return PMC_E_ARGUMENT;
    if (timeStamp_ && timeStamp_ != value) timeStamp_->release();
    timeStamp_ = value;
    return PMC_OK;
  }

  LONG set_enterprise(IPmsValue* value) override {
    // Type and view are checked before the old enterprise is released, so a refused value changes
    // nothing. What is stored, and later released, is the pointer from as_oid().
    IPmsOid* oid = value && value->get_type() == PMS_OBJECT_ID ? value->as_oid() : nullptr;
    if (!oid) return PMC_E_ARGUMENT;
    if (enterprise_ && enterprise_ != oid) enterprise_->release();
    enterprise_ = oid;
    return PMC_OK;
  }

 private:
  ~CPmsPdu() override { clear(); }

  // Makes the list on first use, so a PDU that was never given a binding keeps a null list.
  LONG EnsureList() {
    if (list_) return PMC_OK;
    list_ = new (std::nothrow) CPmsVarBindList;
    return list_ ? PMC_OK : PMC_E_MEMORY;
  }

  LONG type_ = PMS_PDU_NONE;
  IPmsVarBindList* list_ = nullptr;
  LONG requestId_ = 0;
  LONG errorStatus_ = 0;
  int64_t errorIndex_ = 0;
  IPmsValue* timeStamp_ = nullptr;
  IPmsOid* enterprise_ = nullptr;
};

// ---------------------------------------------------------- CPmsSnmpPacket

class CPmsSnmpPacket final : public IPmsSnmpPacket {
 public:
  void release() override { delete this; }

  IPmsSnmpPacket* clone(LONG* status) override {
    auto* copy = new (std::nothrow) CPmsSnmpPacket;
    if (!copy) return PmcReport(status, PMC_E_MEMORY), nullptr;
    LONG rc = PMC_OK;
    if (target_) copy->target_ = target_->clone(&rc);
    // Skipped when cloning the target failed, so rc still holds that first error; releasing the
    // half-built copy frees whichever part it already owns.
    if (rc == PMC_OK && pdu_) copy->pdu_ = pdu_->clone(&rc);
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

  LONG set_target(IPmsSnmpTarget* target) override {
    if (target_ && target_ != target) target_->release();
    target_ = target;
    return PMC_OK;
  }
  LONG set_pdu(IPmsPdu* pdu) override {
    if (pdu_ && pdu_ != pdu) pdu_->release();
    pdu_ = pdu;
    return PMC_OK;
  }
  IPmsSnmpTarget* take_target() override {
    IPmsSnmpTarget* t = target_;
    target_ = nullptr;
    return t;
  }
  IPmsPdu* take_pdu() override {
    IPmsPdu* p = pdu_;
    pdu_ = nullptr;
    return p;
  }
  IPmsSnmpTarget* get_target() override { return target_; }
  IPmsPdu* get_pdu() override { return pdu_; }

 private:
  ~CPmsSnmpPacket() override {
    if (target_) target_->release();
    if (pdu_) pdu_->release();
  }

  IPmsSnmpTarget* target_ = nullptr;
  IPmsPdu* pdu_ = nullptr;
};

template <class T>
T* Make(LONG* status) {
  // The nothrow form turns a failed allocation into null, which is reported as PMC_E_MEMORY
  // instead of being thrown at the caller.
  auto* object = new (std::nothrow) T;
  PmcReport(status, object ? PMC_OK : PMC_E_MEMORY);
  return object;
}

}  // namespace

IPmsPdu* pms_create_pdu(LONG* status) { return Make<CPmsPdu>(status); }
IPmsVarBindList* pms_create_var_bind_list(LONG* status) { return Make<CPmsVarBindList>(status); }
IPmsVarBind* pms_create_var_bind(LONG* status) { return Make<CPmsVarBind>(status); }
IPmsSnmpPacket* pms_create_snmp_packet(LONG* status) { return Make<CPmsSnmpPacket>(status); }
IPmsSnmpPacketList* pms_create_snmp_packet_list(LONG* status) { return pmc_create_ptr_list<IPmsSnmpPacket>(status); }
IPmcPtrList<IPmsPdu>* pms_create_pdu_list(LONG* status) { return pmc_create_ptr_list<IPmsPdu>(status); }

// Takes the two parts separately, so the comparison needs no packet object on the left side.
bool PmsPacketMatches(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsSnmpPacket* other) {
  if (!other) return false;
  IPmsPdu* otherPdu = other->get_pdu();
  IPmsSnmpTarget* otherTarget = other->get_target();
  // An absent PDU matches only an absent one. As a PDU of type -1 matches nothing, a packet whose
  // PDU never got a type does not match even its own clone.
  const bool pdus = pdu ? pdu->matches(otherPdu) : !otherPdu;
  const bool targets = target ? target->matches(otherTarget) : !otherTarget;
  return pdus && targets;
}
