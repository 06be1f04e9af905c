/*
 * Keeps the settings needed to reach an SNMP peer, in one class for community strings and one for
 * SNMPv3 credentials, over a shared base with the address, port and message limits. The factories
 * at the end make the objects, and release() deletes them. Copying and matching work through the
 * interfaces: query_interface turns the other target into a view of the same kind, or the call is
 * refused. Setters and copies that allocate build the new value aside and swap it in afterwards,
 * so a reported failure leaves the target as it was.
 */
#include "devquery/model/pms_snmp_target.h"

#include <cstring>
#include <new>

#include "devquery/pmc_status.h"
#include "devquery/pmc_string_buffer.h"

namespace {

// The shared part of every target.
class CPmsSnmpTargetBase : public virtual IPmsSnmpTarget {
 public:
  // Brings back the starting values of the shared fields alone; what a derived class adds is left
  // to its reset().
  void reset_common() override {
    version_ = -1;
    timeout_ = -1;
    retries_ = 0;
    maxSize_ = 0;
    // The pointer must be cleared after this release, or the destructor and the next set_address
    // would release the same address again.
    if (address_) address_->release();
    address_ = nullptr;
    port_ = 0;
  }

  // Each id stores a pointer of one particular type, and with virtual inheritance those can differ
  // in address. A caller must therefore cast the void pointer back to exactly the type stored for
  // that id. Nothing is counted here, so the result is borrowed and ends with the target.
  LONG query_interface(int id, void** out) override {
    if (!out) return PMC_E_ARGUMENT;
    *out = nullptr;
    switch (id) {
      case PMS_TIID_TARGET: *out = static_cast<IPmsSnmpTarget*>(this); return PMC_OK;
      case PMS_TIID_TARGET_IMPL: *out = this; return PMC_OK;
      default: return PMC_E_NO_INTERFACE;
    }
  }

  // The comma stores the value first and then yields PMC_OK. These setters do no range check, so
  // even -1 goes in as given.
  LONG set_version(LONG v) override { return version_ = v, PMC_OK; }
  LONG set_timeout(LONG v) override { return timeout_ = v, PMC_OK; }
  LONG set_retries(LONG v) override { return retries_ = v, PMC_OK; }
  LONG set_max_message_size(uint64_t v) override { return maxSize_ = v, PMC_OK; }
  LONG set_port(USHORT v) override { return port_ = v, PMC_OK; }
  LONG get_version() override { return version_; }
  LONG get_timeout() override { return timeout_; }
  LONG get_retries() override { return retries_; }
  uint64_t get_max_message_size() override { return maxSize_; }
  USHORT get_port() override { return port_; }

  // Stores a clone, so the caller keeps its own object. Null drops the current address, and
  // passing the pointer already held does nothing. The old address is released only after the
  // clone succeeded.
  LONG set_address(CPmcNetworkAddress* address) override {
    CPmcNetworkAddress* copy = nullptr;
    if (address && address != address_) {
      if (LONG rc = address->clone(&copy); rc != PMC_OK) return rc;
    } else if (address) {
      return PMC_OK;
    }
    if (address_) address_->release();
    address_ = copy;
    return PMC_OK;
  }
  // Borrowed: the pointer dies with the next reset_common, successful copy, change of address or
  // release of the target.
  CPmcNetworkAddress* get_address() override { return address_; }

 protected:
  ~CPmsSnmpTargetBase() override {
    if (address_) address_->release();
  }

  // The shared fields of `other`; the address first, so that a failed copy
  // changes nothing.
  LONG CopyCommon(IPmsSnmpTarget* other) {
    CPmcNetworkAddress* copy = nullptr;
    if (CPmcNetworkAddress* a = other->get_address()) {
      if (LONG rc = a->clone(&copy); rc != PMC_OK) return rc;
    }
    if (address_) address_->release();
    address_ = copy;
    version_ = other->get_version();
    timeout_ = other->get_timeout();
    retries_ = other->get_retries();
    maxSize_ = other->get_max_message_size();
    port_ = other->get_port();
    return PMC_OK;
  }

 private:
  LONG version_ = -1;
  LONG timeout_ = -1;
  LONG retries_ = 0;
  uint64_t maxSize_ = 0;
  CPmcNetworkAddress* address_ = nullptr;
  USHORT port_ = 0;
};

// --------------------------------------------------------- community target

class CPmsCommunityTarget final : public CPmsSnmpTargetBase, public IPmsCommunityTarget {
 public:
  LONG accept(IPmsTargetVisitor* visitor) override {
    return visitor ? visitor->visit_community_target(this) : PMC_E_ARGUMENT;
  }
  // No count is kept, so the first release destroys the object; it must come from new and have a
  // single owner.
  void release() override { delete this; }
  void reset() override { community_.reset(); }

  // A copy that could not be filled is released here, so the caller gets either a complete target
  // or null with the reason in status.
  IPmsSnmpTarget* clone(LONG* status) override {
    auto* copy = new (std::nothrow) CPmsCommunityTarget;
    if (!copy) return PmcReport(status, PMC_E_MEMORY), nullptr;
    if (LONG rc = copy->copy_from(this); rc != PMC_OK) {
      copy->release();
      return PmcReport(status, rc), nullptr;
    }
    PmcReport(status, PMC_OK);
    return copy;
  }

  // Null or a target of another kind gives PMC_E_ARGUMENT, and copying from itself does nothing.
  LONG copy_from(IPmsSnmpTarget* other) override {
    IPmsCommunityTarget* view = View(other);
    if (!view) return PMC_E_ARGUMENT;
    if (view == this) return PMC_OK;
    Community community;
    if (!community.set(view->get_community())) return PMC_E_MEMORY;
    // This is the last step that can fail, so the community is moved in only after it; the other
    // order could leave a new community beside the old address.
    if (LONG rc = CopyCommon(other); rc != PMC_OK) return rc;
    community_ = std::move(community);
    return PMC_OK;
  }

  // Compares the community text alone, case included; address, port and version play no part.
  bool matches(IPmsSnmpTarget* other) override {
    IPmsCommunityTarget* view = View(other);
    if (!view) return false;
    const char* theirs = view->get_community();
    const char* mine = get_community();
    // Reached with at least one side null, so the pointers are equal only when both are absent:
    // absent matches absent, but not an empty community.
    if (!theirs || !mine) return theirs == mine;
    return std::strcmp(theirs, mine) == 0;
  }

  LONG get_kind() override { return PMS_TARGET_COMMUNITY; }

  LONG query_interface(int id, void** out) override {
    // A null out skips this branch and gets its PMC_E_ARGUMENT from the base.
    if (out && (id == PMS_TIID_COMMUNITY || id == PMS_TIID_COMMUNITY_IMPL)) {
      *out = static_cast<IPmsCommunityTarget*>(this);
      return PMC_OK;
    }
    return CPmsSnmpTargetBase::query_interface(id, out);
  }

  LONG set_community(const char* community) override {
    // The same text again (a session's replies) changes nothing.
    if (community && community_.get() && std::strcmp(community_.get(), community) == 0) return PMC_OK;
    // The new text is copied before the old one goes, so a failure keeps the old community. Null
    // passes through as well and makes the community absent.
    Community c;
    if (!c.set(community)) return PMC_E_MEMORY;
    community_ = std::move(c);
    return PMC_OK;
  }
  const char* get_community() override { return community_.get(); }

 private:
  // An optional text (absent differs from empty).
  class Community {
   public:
    Community() = default;
    Community(const Community&) = delete;
    Community& operator=(Community&& other) noexcept {
      if (this != &other) {
        reset();
        present_ = other.present_;
        text_ = std::move(other.text_);
        // The source becomes absent too, so its get() gives null whatever the move left in its
        // buffer.
        other.present_ = false;
      }
      return *this;
    }
    ~Community() { reset(); }
    bool set(const char* text) {
      reset();
      if (!text) return true;
      // A false from Assign counts as failure only for non-empty text. So set("") ends present,
      // set(nullptr) has already returned as absent, and "abc" that could not be stored returns
      // false and stays absent.
      if (!text_.Assign(text) && *text) return false;
      present_ = true;
      return true;
    }
    void reset() {
      present_ = false;
      text_.Clear();
    }
    const char* get() const { return present_ ? text_.Text() : nullptr; }

   private:
    bool present_ = false;
    CPmcStringBuffer text_;
  };

  // The cast relies on query_interface having stored an IPmsCommunityTarget pointer for this id.
  // The view is borrowed from other.
  static IPmsCommunityTarget* View(IPmsSnmpTarget* other) {
    void* view = nullptr;
    if (!other || other->query_interface(PMS_TIID_COMMUNITY, &view) != PMC_OK) return nullptr;
    return static_cast<IPmsCommunityTarget*>(view);
  }

  Community community_;
};

// ------------------------------------------------------------ SNMPv3 target

class CPmsV3Target final : public CPmsSnmpTargetBase, public IPmsV3Target {
 public:
  LONG accept(IPmsTargetVisitor* visitor) override { return visitor ? visitor->visit_v3_target(this) : PMC_E_ARGUMENT; }
  void release() override { delete this; }
  void reset() override {}

  // Must succeed before the target is used, because copy_from and set_engine_id use engineId_
  // without a null check.
  LONG init() { return (engineId_ = pmc_create_string(nullptr)) ? PMC_OK : PMC_E_MEMORY; }

  IPmsSnmpTarget* clone(LONG* status) override {
    auto* copy = Create(status);
    if (!copy) return nullptr;
    if (LONG rc = copy->copy_from(this); rc != PMC_OK) {
      copy->release();
      return PmcReport(status, rc), nullptr;
    }
    return copy;
  }

  // Texts and engine id are first gathered in locals, and the fields change only once CopyCommon
  // has succeeded. Until then the cloned engine id belongs to this function, so each later failure
  // has to release it.
  LONG copy_from(IPmsSnmpTarget* other) override {
    void* p = nullptr;
    if (!other || other->query_interface(PMS_TIID_V3, &p) != PMC_OK) return PMC_E_ARGUMENT;
    auto* view = static_cast<IPmsV3Target*>(p);
    if (view == this) return PMC_OK;
    CPmcStringBuffer name, auth, priv, context;
    IPmcString* engine = nullptr;
    if (view->get_engine_id()->clone(&engine) != PMC_OK) return PMC_E_MEMORY;
    if (!Copy(name, view->get_security_name()) || !Copy(auth, view->get_auth_pass_phrase()) ||
        !Copy(priv, view->get_priv_pass_phrase()) || !Copy(context, view->get_context_name())) {
      engine->release();
      return PMC_E_MEMORY;
    }
    if (LONG rc = CopyCommon(other); rc != PMC_OK) {
      engine->release();
      return rc;
    }
    name_ = std::move(name);
    auth_ = std::move(auth);
    priv_ = std::move(priv);
    context_ = std::move(context);
    engineId_->release();
    engineId_ = engine;
    level_ = view->get_security_level();
    authProtocol_ = view->get_auth_protocol();
    privProtocol_ = view->get_priv_protocol();
    return PMC_OK;
  }

  // Compares the security settings and context name. The engine id and shared fields are left out,
  // so two targets that differ only in engine id or address still match.
  bool matches(IPmsSnmpTarget* other) override {
    void* p = nullptr;
    if (!other || other->query_interface(PMS_TIID_V3, &p) != PMC_OK) return false;
    auto* v = static_cast<IPmsV3Target*>(p);
    return name_.Compare(v->get_security_name()) == 0 && level_ == v->get_security_level() &&
           authProtocol_ == v->get_auth_protocol() && privProtocol_ == v->get_priv_protocol() &&
           auth_.Compare(v->get_auth_pass_phrase()) == 0 && priv_.Compare(v->get_priv_pass_phrase()) == 0 &&
           context_.Compare(v->get_context_name()) == 0;
  }

  LONG get_kind() override { return PMS_TARGET_V3; }

  LONG query_interface(int id, void** out) override {
    if (out && (id == PMS_TIID_V3 || id == PMS_TIID_V3_IMPL)) {
      *out = static_cast<IPmsV3Target*>(this);
      return PMC_OK;
    }
    return CPmsSnmpTargetBase::query_interface(id, out);
  }

  const char* get_security_name() override { return name_.Text(); }
  LONG get_security_level() override { return level_; }
  LONG get_auth_protocol() override { return authProtocol_; }
  LONG get_priv_protocol() override { return privProtocol_; }
  const char* get_auth_pass_phrase() override { return auth_.Text(); }
  const char* get_priv_pass_phrase() override { return priv_.Text(); }
  const char* get_context_name() override { return context_.Text(); }
  IPmcString* get_engine_id() override { return engineId_; }

  // The limit counts bytes without the terminator: a name of exactly kPmsSecurityNameMax passes,
  // one byte more is refused and the old name stays.
  LONG set_security_name(const char* name) override {
    if (name && std::strlen(name) > kPmsSecurityNameMax) return PMC_E_ARGUMENT;
    return Set(name_, name);
  }
  LONG set_security_level(LONG v) override { return level_ = v, PMC_OK; }
  LONG set_auth_protocol(LONG v) override { return authProtocol_ = v, PMC_OK; }
  LONG set_priv_protocol(LONG v) override { return privProtocol_ = v, PMC_OK; }
  LONG set_auth_pass_phrase(const char* phrase) override { return Set(auth_, phrase); }
  LONG set_priv_pass_phrase(const char* phrase) override { return Set(priv_, phrase); }
  LONG set_context_name(const char* name) override { return Set(context_, name); }
  // Takes raw bytes with a length rather than terminated text; a null pointer or a zero length
  // both become set(nullptr, 0).
  LONG set_engine_id(const BYTE* bytes, size_t length) override {
    if (!bytes || length == 0) return engineId_->set(nullptr, 0);
    return engineId_->set(reinterpret_cast<const char*>(bytes), length);
  }

  // Construction and init are joined here so that no caller sees a target without its engine id
  // string.
  static CPmsV3Target* Create(LONG* status) {
    auto* target = new (std::nothrow) CPmsV3Target;
    if (!target) return PmcReport(status, PMC_E_MEMORY), nullptr;
    if (LONG rc = target->init(); rc != PMC_OK) {
      target->release();
      return PmcReport(status, rc), nullptr;
    }
    PmcReport(status, PMC_OK);
    return target;
  }

 private:
  ~CPmsV3Target() override {
    // Null here when init failed and Create releases the half-made target.
    if (engineId_) engineId_->release();
  }

  // Null and empty text succeed whatever Assign returns; for "abc" a false from Assign is a real
  // failure. Unlike the community, no flag records whether the text was absent or empty.
  static bool Copy(CPmcStringBuffer& to, const char* text) { return to.Assign(text) || !text || !*text; }
  static LONG Set(CPmcStringBuffer& field, const char* text) {
    CPmcStringBuffer copy;
    if (!Copy(copy, text)) return PMC_E_MEMORY;
    field = std::move(copy);
    return PMC_OK;
  }

  CPmcStringBuffer name_;
  LONG level_ = 0;
  LONG authProtocol_ = 0;
  LONG privProtocol_ = 0;
  CPmcStringBuffer auth_;
  CPmcStringBuffer priv_;
  CPmcStringBuffer context_;
  // Owned; null only until init succeeds.
  IPmcString* engineId_ = nullptr;
};

}  // namespace

// Serves the community kind only: PMS_TARGET_V3 is refused with PMC_E_ARGUMENT, since those
// targets come from pms_create_v3_target.
IPmsSnmpTarget* pms_create_snmp_target(int kind, LONG* status) {
  if (kind != PMS_TARGET_COMMUNITY) return PmcReport(status, PMC_E_ARGUMENT), nullptr;
  return pms_create_community_target(status);
}

// The new target starts with no community and no address, and with version and timeout at -1.
IPmsCommunityTarget* pms_create_community_target(LONG* status) {
  auto* target = new (std::nothrow) CPmsCommunityTarget;
  PmcReport(status, target ? PMC_OK : PMC_E_MEMORY);
  return target;
}

IPmsV3Target* pms_create_v3_target(LONG* status) { return CPmsV3Target::Create(status); }
