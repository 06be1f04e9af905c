/*
 * Sends one SNMPv3 request to one target and reads the answer back into the same PDU and target,
 * or finds engines by broadcast and asks them one after another. The packet overloads lend out
 * their PDU and target and pass them on to the overloads that take these. Those hold a
 * V3EngineBracket for the whole call, on which send_sync_internal and get_engine_id_broad_cast
 * rely, as they take none themselves. In a broadcast, broadcast_callback gathers the senders in a
 * V3TargetVector hung on the session, and each then receives clones of the request and target
 * carrying its address and engine id.
 */
#include "devquery/session/v3_netsnmp.h"

#include "devquery/session/v3_request_session.h"

#include <memory>
#include <new>
#include <string>

#include "devquery/log/logger_handle.h"
#include "devquery/model/pms_ptr.h"
#include "devquery/pmc_status.h"
#include "devquery/session/lent_packet.h"
#include "devquery/session/v3_engine_bracket.h"
#include "devquery/session/v3_engine_link.h"
#include "devquery/session/v3_error_map.h"
#include "devquery/session/v3_request_builder.h"
#include "devquery/session/v3_response_reader.h"

namespace {

constexpr int kCallbackKeepsRequest = 2;  // the report was taken; the request stays outstanding
constexpr size_t kSenderTextMax = 255;

template <class T>
using Owned = PmsOwned<T>;

// Logs the failing step with the session's error.
void LogSessionError(const char* step, void* session) {
  int sysErrno = 0, snmpErrno = 0;
  std::string text;
  v3_link::SessionError(session, &sysErrno, &snmpErrno, &text);
  V3LogStepError(step, sysErrno, snmpErrno, text.c_str());
}

int SessionErrno(void* session) {
  int sysErrno = 0, snmpErrno = 0;
  std::string text;
  v3_link::SessionError(session, &sysErrno, &snmpErrno, &text);
  return snmpErrno;
}

// The code of a failed engine status: timeout -203, error the mapped
// session error (an error without a number is -200).
LONG FailureOf(int status, void* session, const char* step) {
  // A time-out is not logged, as it is an ordinary outcome and the usual end of a discovery.
  if (status == STAT_TIMEOUT) return PMC_E_TIMEOUT;
  LogSessionError(step, session);
  const LONG mapped = V3MapSnmpError(SessionErrno(session));
  // The status has already said that the call failed, so a session without an error number must
  // not turn into PMC_OK here.
  return mapped == PMC_OK ? PMC_E_SNMP_LIBRARY : mapped;
}

// Adds the sender of `pdu` to the collector unless a target of that
// address is there already. Failures add nothing.
void Collect(V3TargetVector* found, snmp_pdu* pdu) {
  const std::string sender = v3_link::SenderText(pdu);
  if (sender.empty() || sender.size() > kSenderTextMax) return;
  // An engine may answer more than one try of the probe; the comparison by address text keeps it
  // to one entry, and so to one request later.
  for (size_t i = 0; i < found->count(); ++i) {
    CPmcNetworkAddress* a = found->get_at(i)->get_address();
    const char* text = a ? a->get_c_str() : nullptr;
    if (text && sender == text) return;
  }
  Owned<IPmsV3Target> target(pms_create_v3_target(nullptr));
  if (!target) return;
  CPmcNetworkAddress* address = pmc_create_address_from_text(sender.c_str(), 0, nullptr);
  if (!address) return;
  const LONG rc = target->set_address(address);
  address->release();
  if (rc != PMC_OK) return;
  if (target->set_engine_id(pdu->securityEngineID, pdu->securityEngineIDLen) != PMC_OK) return;
  // The vector takes over the target only when append succeeds; otherwise it is freed on return.
  if (found->append(target.get()) == PMC_OK) target.release();
}

// The engine's callback during discovery. Every answer to the probe (from
// any address, with the probe's request id) is collected; answers never
// end the wait, so they are collected until the probe's last try times
// out.
int broadcast_callback(int operation, netsnmp_session* session, int requestId, netsnmp_pdu* pdu, void* magic) {
  TraceScope trace("broadcast_callback", SnmpLogger());
  auto* state = static_cast<synch_state*>(magic);
  if (!state) return kCallbackKeepsRequest;
  // A call without a PDU, such as a time-out, is let through whatever its id; one with a PDU must
  // carry the probe's request id.
  if (!(pdu == nullptr || (session && requestId == state->reqid))) return kCallbackKeepsRequest;
  auto* found = static_cast<V3TargetVector*>(v3_link::CollectorOf(session));
  switch (operation) {
    // The waiting flag is left alone here, so the wait goes on and further engines can answer.
    case NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE:
      if (pdu && found) Collect(found, pdu);
      break;
    case NETSNMP_CALLBACK_OP_TIMED_OUT:
      state->waiting = 0;
      // Status and error number say time-out only when nothing was collected; otherwise both stay
      // as they are.
      if (!found || found->is_empty()) {
        state->status = STAT_TIMEOUT;
        if (session) session->s_snmp_errno = SNMPERR_TIMEOUT;
      }
      break;
    case NETSNMP_CALLBACK_OP_DISCONNECT:
      // The waiting ends at once and the error number is set, so that FailureOf has something to
      // map.
      state->waiting = 0;
      state->pdu = nullptr;
      state->status = STAT_ERROR;
      if (session) session->s_snmp_errno = SNMPERR_ABORT;
      break;
    default:
      break;
  }
  return kCallbackKeepsRequest;
}

IPmsV3Target* V3View(IPmsSnmpTarget* target) {
  void* view = nullptr;
  if (!target || target->query_interface(PMS_TIID_V3, &view) != PMC_OK) return nullptr;
  return static_cast<IPmsV3Target*>(view);
}

}  // namespace

// The session is made with new in pms_create_v3_request_session and must not be touched after this
// call.
void v3RequestSession::release() { delete this; }

LONG v3RequestSession::send_sync(IPmsPdu* pdu, IPmsSnmpTarget* target) {
  TraceScope trace("v3RequestSession::send_sync(IPmsSnmpPacket*)", SnmpLogger());
  V3EngineBracket bracket;
  return send_sync_internal(pdu, target);
}

LONG v3RequestSession::send_sync(IPmsSnmpPacket* packet) {
  TraceScope trace("v3RequestSession::send_sync(IPmsSnmpPacket*)", SnmpLogger());
  if (!packet) return PMC_E_ARGUMENT;
  LentPacket lent(packet);
  return send_sync(lent.pdu(), lent.target());
}

LONG v3RequestSession::send_broad_cast_sync(IPmsSnmpPacket* packet, IPmsSnmpPacketList** list) {
  TraceScope trace("v3RequestSession::send_broad_cast_sync(IPmsSnmpPacket*, IPmsSnmpPacketList**)", SnmpLogger());
  if (!packet) return PMC_E_ARGUMENT;
  LentPacket lent(packet);
  return send_broad_cast_sync(lent.pdu(), lent.target(), list);
}

LONG v3RequestSession::send_sync_internal(IPmsPdu* pdu, IPmsSnmpTarget* target) {
  TraceScope trace("v3RequestSession::send_sync_internal(IPmsPdu*, IPmsSnmpTarget*)", SnmpLogger());
  if (!pdu || !target) return PMC_E_ARGUMENT;
  // Overwrites whatever id the caller had set, so sending the same PDU twice uses two ids.
  pdu->set_request_id(PmsNextRequestId());
  V3RequestBuilder builder;
  if (LONG rc = target->accept(&builder); rc != PMC_OK) return rc;
  if (LONG rc = builder.build_pdu(pdu); rc != PMC_OK) return rc;

  snmp_pdu* answer = nullptr;
  // take_pdu ends the builder's hold on the engine PDU, so its destructor does not free what the
  // engine call has taken over.
  const int status = v3_link::SynchResponse(builder.session(), builder.take_pdu(), &answer);
  const LONG failure = status == STAT_SUCCESS ? PMC_OK : FailureOf(status, builder.session(), "snmp_synch_response");
  if (!answer) return failure != PMC_OK ? failure : PMC_E_NO_RESPONSE;
  V3ResponseReader reader(answer, v3_link::SenderText(answer));
  const LONG rc = reader.read(pdu, target);
  // An answer that came with a failed status is still read into the PDU and target, but the
  // failure outranks the reader's code.
  return failure != PMC_OK ? failure : rc;
}

LONG v3RequestSession::get_engine_id_broad_cast(IPmsSnmpTarget* target, V3TargetVector* found) {
  TraceScope trace("v3RequestSession::get_engine_id_broad_cast", SnmpLogger());
  if (!target || !found) return PMC_E_ARGUMENT;
  LONG rc = PMC_OK;
  Owned<IPmsPdu> probe(pms_create_pdu(&rc));
  if (!probe) return rc;
  probe->set_request_id(PmsNextRequestId());
  V3RequestBuilder builder(true);
  if ((rc = target->accept(&builder)) != PMC_OK) return rc;
  if ((rc = builder.build_pdu(probe.get())) != PMC_OK) return rc;
  // Broadcast permission and collector must be in place before the send, because the callback
  // looks the collector up on the session while the call below is still waiting.
  if (!v3_link::SetBroadcast(builder.session())) return PMC_E_FAIL;
  v3_link::SetCollector(builder.session(), found);

  snmp_pdu* answer = nullptr;
  const int status =
      v3_link::SynchResponseCb(builder.session(), builder.take_pdu(), &answer, &broadcast_callback);
  if (answer) snmp_free_pdu(answer);
  if (status == STAT_SUCCESS) return PMC_OK;
  rc = FailureOf(status, builder.session(), "snmp_sess_synch_response_cb");
  // Discovery always ends with the engine's time-out; what was found tells
  // the result.
  return rc == PMC_E_TIMEOUT ? PMC_OK : rc;
}

LONG v3RequestSession::send_broad_cast_sync(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsSnmpPacketList** list) {
  TraceScope trace("v3RequestSession::send_broad_cast_sync(IPmsPdu*, IPmsSnmpTarget*, IPmsSnmpPacketList**)",
                   SnmpLogger());
  if (!pdu || !target || !list) return PMC_E_ARGUMENT;
  *list = nullptr;
  V3EngineBracket bracket;
  V3TargetVector found;
  LONG rc = get_engine_id_broad_cast(target, &found);
  if (rc != PMC_OK) return rc;
  Owned<IPmsSnmpPacketList> packets(pms_create_snmp_packet_list(&rc));
  if (!packets) return rc;
  // With no answer to the probe this loop does not run, and the caller gets PMC_OK with an empty
  // list.
  for (size_t i = 0; i < found.count(); ++i) {
    IPmsV3Target* engine = found.get_at(i);
    Owned<IPmsSnmpTarget> targetClone(target->clone(&rc));
    if (!targetClone) return rc;
    IPmsV3Target* view = V3View(targetClone.get());
    if (!view || !V3View(engine)) return PMC_E_ARGUMENT;
    if ((rc = targetClone->set_address(engine->get_address())) != PMC_OK) return rc;
    IPmcString* id = engine->get_engine_id();
    // The engine id is binary and may contain zero bytes, so its stored length is passed along.
    // With the id known, the new session needs no probe of its own.
    if ((rc = view->set_engine_id(reinterpret_cast<const BYTE*>(id->c_str()), id->get_length())) != PMC_OK) return rc;
    Owned<IPmsPdu> pduClone(pdu->clone(&rc));
    if (!pduClone) return rc;
    rc = send_sync_internal(pduClone.get(), targetClone.get());
    // These failures concern one engine, which is left out: if the second of three times out, the
    // list has two packets. Other failures end the call and drop the packets gathered so far.
    if (rc == PMC_E_DECODE || rc == PMC_E_SECURITY || rc == PMC_E_NO_RESPONSE || rc == PMC_E_TIMEOUT) continue;
    if (rc != PMC_OK) return rc;
    Owned<IPmsSnmpPacket> packet(pms_create_snmp_packet(&rc));
    if (!packet) return rc;
    packet->set_pdu(pduClone.release());
    packet->set_target(targetClone.release());
    if ((rc = packets->add_tail(packet.get())) != PMC_OK) return rc;
    // The list owns the packet only once add_tail has succeeded; before that an early return frees
    // it together with the clones.
    packet.release();
  }
  *list = packets.release();
  return PMC_OK;
}

IPmsSession* pms_create_v3_request_session(LONG* status) {
  auto* session = new (std::nothrow) v3RequestSession();
  PmcReport(status, session ? PMC_OK : PMC_E_MEMORY);
  return session;
}
