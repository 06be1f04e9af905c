/*
 * Routes each send to one of two sessions that are made on demand. All four sends go through
 * choose, which checks the target's kind and version and has SessionOf hand out the matching
 * slot's session, making it if the slot is empty; the chosen session's answer is returned
 * unchanged. The two slots are shared by all calls, and a filled slot stays filled until the
 * destructor.
 */
#include "devquery/session/session_dispatcher.h"

#include <new>

#include "devquery/log/logger_handle.h"
#include "devquery/pmc_status.h"
#include "devquery/session/request_session.h"
#include "devquery/session/v3_request_session.h"

namespace {

using SessionFactory = IPmsSession* (*)(LONG*);

// The session in `slot`, made by `factory` when there is none yet: tested,
// then made and stored under the lock, tested again inside.
LONG SessionOf(std::atomic<IPmsSession*>& slot, std::mutex& lock, SessionFactory factory, IPmsSession** out) {
  // Acquire pairs with the release store below, so a thread that sees the pointer also sees the
  // finished session, without taking the lock.
  IPmsSession* session = slot.load(std::memory_order_acquire);
  if (!session) {
    std::lock_guard<std::mutex> g(lock);
    session = slot.load(std::memory_order_relaxed);
    if (!session) {
      LONG rc = PMC_E_MEMORY;
      session = factory(&rc);
      // A failed factory leaves the slot empty, so the next call tries again. A null session never
      // passes as success: a factory that reported PMC_OK is answered with PMC_E_MEMORY.
      if (!session) return rc == PMC_OK ? PMC_E_MEMORY : rc;
      slot.store(session, std::memory_order_release);
    }
  }
  *out = session;
  return PMC_OK;
}

}  // namespace

void SessionDispatcher::release() { delete this; }

SessionDispatcher::~SessionDispatcher() {
  // No call may still be running here, since it would go on using a released session.
  if (IPmsSession* s = request_session_.exchange(nullptr)) s->release();
  if (IPmsSession* s = v3_request_session_.exchange(nullptr)) s->release();
}

LONG SessionDispatcher::choose(IPmsSnmpTarget* target, IPmsSession** out) {
  *out = nullptr;
  if (!target) return PMC_E_ARGUMENT;
  const LONG kind = target->get_kind();
  const LONG version = target->get_version();
  // Kind and version must agree: a community target set to PMS_SNMP_V3 matches neither branch and
  // no session is made.
  if (kind == PMS_TARGET_COMMUNITY && (version == PMS_SNMP_V1 || version == PMS_SNMP_V2C))
    return SessionOf(request_session_, lock_, &pms_create_request_session, out);
  if (kind == PMS_TARGET_V3 && version == PMS_SNMP_V3)
    return SessionOf(v3_request_session_, lock_, &pms_create_v3_request_session, out);
  return PMC_E_ARGUMENT;
}

LONG SessionDispatcher::send_sync(IPmsPdu* pdu, IPmsSnmpTarget* target) {
  IPmsSession* session = nullptr;
  if (LONG rc = choose(target, &session); rc != PMC_OK) return rc;
  return session->send_sync(pdu, target);
}

LONG SessionDispatcher::send_sync(IPmsSnmpPacket* packet) {
  IPmsSession* session = nullptr;
  if (!packet) return PMC_E_ARGUMENT;
  if (LONG rc = choose(packet->get_target(), &session); rc != PMC_OK) return rc;
  return session->send_sync(packet);
}

LONG SessionDispatcher::send_broad_cast_sync(IPmsSnmpPacket* packet, IPmsSnmpPacketList** list) {
  IPmsSession* session = nullptr;
  if (!packet) return PMC_E_ARGUMENT;
  if (LONG rc = choose(packet->get_target(), &session); rc != PMC_OK) return rc;
  return session->send_broad_cast_sync(packet, list);
}

LONG SessionDispatcher::send_broad_cast_sync(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsSnmpPacketList** list) {
  // Opened before the checks, so that refused calls are traced too.
  TraceScope trace("SessionDispatcher::send_broad_cast_sync", SnmpLogger());
  IPmsSession* session = nullptr;
  if (LONG rc = choose(target, &session); rc != PMC_OK) return rc;
  if (!pdu || !list) return PMC_E_ARGUMENT;
  return session->send_broad_cast_sync(pdu, target, list);
}

IPmsSession* pms_create_session_dispatcher(LONG* status) {
  auto* dispatcher = new (std::nothrow) SessionDispatcher;
  PmcReport(status, dispatcher ? PMC_OK : PMC_E_MEMORY);
  return dispatcher;
}
