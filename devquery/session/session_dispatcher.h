// SessionDispatcher: the IPmsSession that the query facade uses. It picks,
// per call, the session that serves the target and forwards the call:
// kind 0 (community target) with version 0 or 1 goes to its RequestSession,
// kind 1 (SNMPv3 target) with version 2 to its v3RequestSession; any other
// combination answers -2. Each session is made at its first use (under the
// dispatcher's lock, at most once) and lives until the dispatcher is
// released.
//
// A dispatcher may be called from several threads at once only as far as
// its sessions allow: a session itself runs one call at a time.
#pragma once

#include <atomic>
#include <mutex>

#include "devquery/session/pms_session.h"

class SessionDispatcher final : public IPmsSession {
 public:
  // 0.
  void release() override;
  // 1-4: -2 without a target (slots 2 and 3: without a packet or the
  // packet's target), for a kind and version that no session serves, and
  // in slot 4 without the PDU or the list pointer; -3 when the session
  // cannot be made; else the chosen session's answer.
  LONG send_sync(IPmsPdu* pdu, IPmsSnmpTarget* target) override;
  LONG send_sync(IPmsSnmpPacket* packet) override;
  LONG send_broad_cast_sync(IPmsSnmpPacket* packet, IPmsSnmpPacketList** list) override;
  LONG send_broad_cast_sync(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsSnmpPacketList** list) override;

  SessionDispatcher() = default;
  SessionDispatcher(const SessionDispatcher&) = delete;
  SessionDispatcher& operator=(const SessionDispatcher&) = delete;

 private:
  // 5: releases both sessions.
  ~SessionDispatcher() override;

  // The session for the target into *out (made on first use): 0, -2 for a
  // null target or an unserved kind and version, -3 or the factory's code
  // when it cannot be made.
  LONG choose(IPmsSnmpTarget* target, IPmsSession** out);

  std::mutex lock_;  // guards the creation of the two sessions
  std::atomic<IPmsSession*> request_session_{nullptr};
  std::atomic<IPmsSession*> v3_request_session_{nullptr};
};

// A new dispatcher without sessions; null and -3 when memory runs out.
// `status` may be null. The caller releases it.
IPmsSession* pms_create_session_dispatcher(LONG* status);
