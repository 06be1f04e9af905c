/*
 * Runs SNMP request exchanges over a datagram socket and turns the answers into the caller's
 * objects. A unicast call opens the transport once, encodes, sends and waits, and each received
 * datagram is judged by take_reply, which drops it or ends the wait. A nonzero piece count coming
 * back from an exchange means "split": fragment_process then runs each piece through the same
 * exchange on the same socket, recursing when a piece is still too large. A broadcast call encodes
 * once and gathers answers for each whole try instead of stopping at the first. The encode buffer
 * and the socket are shared by all steps of a call, so exchanges must run one after the other.
 */
#include "devquery/session/request_session.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "compat/timeapi.h"
#include "devquery/ber/pms_translator.h"
#include "devquery/log/logger_handle.h"
#include "devquery/model/pms_ptr.h"
#include "devquery/pmc_status.h"
#include "devquery/session/lent_packet.h"

namespace {

constexpr LONG kTooBigStatus = 1;  // error status tooBig
constexpr char kIpxAnyNetwork[] = "00000000";
// The network number is the first 8 characters of an IPX address text.
constexpr size_t kIpxNetworkLength = 8;

Logger* Log() { return SnmpLogger().get(); }

// Gives an empty text for a missing address, so the result can go straight into a "%s" or a string
// comparison.
const char* TextOf(CPmcNetworkAddress* address) {
  const char* text = address ? address->get_c_str() : nullptr;
  return text ? text : "";
}

template <class T>
using Owned = PmsOwned<T>;

// Milliseconds left of `timeoutMs` since `start` (the system's tick count).
LONG Remaining(LONG timeoutMs, DWORD start) {
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it gives
  // 32.
  const DWORD spent = GetTickCount() - start;
  // The test for zero or less comes first, because a negative time-out cast to DWORD would become
  // a huge one.
  if (timeoutMs <= 0 || spent >= static_cast<DWORD>(timeoutMs)) return 0;
  return timeoutMs - static_cast<LONG>(spent);
}

// A PDU without a binding list counts as having no bindings.
size_t CountOf(IPmsPdu* pdu) {
  IPmsVarBindList* list = pdu->get_var_bind_list();
  return list ? list->get_count() : 0;
}

// Moves every binding of `from`, in order, to the end of `to`.
LONG MoveBindings(IPmsVarBindList* from, IPmsVarBindList* to) {
  // A popped binding belongs to this function until append succeeds. When append fails it is
  // released here, and the bindings not yet popped stay in `from`.
  while (IPmsVarBind* binding = from->pop_front_object()) {
    if (LONG rc = to->append(binding); rc != PMC_OK) {
      binding->release();
      return rc;
    }
  }
  return PMC_OK;
}

// Whether a broadcast answer from `sender` counts: always for IP targets;
// for IPX when the target's network number is the any-network or the
// sender's.
bool AcceptsBroadcastSender(CPmcNetworkAddress* target, CPmcNetworkAddress* sender) {
  const LONG type = target->get_addr_type();
  if (type == PMC_ADDR_IPV4 || type == PMC_ADDR_IPV6) return true;
  if (type != PMC_ADDR_IPX) return false;
  const char* network = TextOf(target);
  if (std::strncmp(network, kIpxAnyNetwork, kIpxNetworkLength) == 0) return true;
  // The length test keeps a text too short to hold a network number from matching an equally short
  // sender text.
  return std::strlen(network) >= kIpxNetworkLength && std::strncmp(network, TextOf(sender), kIpxNetworkLength) == 0;
}

void LogNotAResponse(LONG type) {
  Log()->Log(LOG_DEBUG, "[RequestSession::check_received_raw_packet] pdu type not match. received pdu type[%d].",
             static_cast<int>(type));
}

}  // namespace

// ================================================================ transport

SessionTransport::~SessionTransport() { close(); }

// The keep-or-release decision falls here, from what open, settle and set_broadcast left in
// reusable_. Keeping hands ownership of the socket to the idle sockets, so this object holds none
// afterwards, and a second close does nothing.
void SessionTransport::close() {
  if (socket_ && reusable_) {
    pmc_keep_socket(socket_.release());
  } else {
    socket_.reset();
  }
  reusable_ = false;
}

LONG SessionTransport::open(LONG addressType, USHORT localPort) {
  // Closing first returns a reusable socket to the idle ones, from where the call below may take
  // it again.
  close();
  DataGramSocket* s = nullptr;
  const int rc = localPort == 0 ? pmc_take_socket_any_port(addressType, &s) : pmc_create_socket(addressType, localPort, &s);
  if (rc != PMC_OK) return rc;
  socket_.reset(s);
  // A socket bound to a requested local port is not kept, since a later session asking for any
  // port has no use for that binding.
  reusable_ = localPort == 0;
  return PMC_OK;
}

void SessionTransport::settle(bool answered) {
  // The flag is only ever cleared here: one unanswered exchange rules the socket out until the
  // next open, even if later exchanges, such as further pieces of a split request, are answered.
  if (!answered) reusable_ = false;
}

LONG SessionTransport::set_broadcast(bool flag) {
  if (!socket_) return PMC_E_ARGUMENT;
  // Cleared before the option is set, so it holds even when setting fails. Otherwise the next user
  // of an idle socket could inherit the broadcast option, or late answers from several devices.
  reusable_ = false;
  return socket_->set_broadcast(flag);
}

LONG SessionTransport::send(const PmsRawPacket* raw, CPmcNetworkAddress* to) {
  if (!socket_ || !raw || !to) return PMC_E_ARGUMENT;
  return socket_->send(raw->get_data(), raw->get_data_size(), to);
}

LONG SessionTransport::receive(LONG timeoutMs, PmsRawPacket** raw, CPmcNetworkAddress** from) {
  *raw = nullptr;
  *from = nullptr;
  if (!socket_) return PMC_E_ARGUMENT;
  // The buffer comes from malloc because the raw packet takes it over as a C allocation
  // (PMS_RAW_OWN_C). Until attach, each way out has to free it.
  auto* buffer = static_cast<BYTE*>(std::malloc(kReceiveSize));
  if (!buffer) return PMC_E_MEMORY;
  LONG received = 0;
  CPmcNetworkAddress* sender = nullptr;
  const LONG rc = socket_->receive(buffer, kReceiveSize, timeoutMs, &received, &sender);
  if (rc != PMC_OK) {
    std::free(buffer);
    if (sender) sender->release();
    return rc;
  }
  PmcAddressPtr senderOwned(sender);
  const size_t size = received > 0 ? static_cast<size_t>(received) : 0;
  // An empty datagram keeps one byte, as realloc to size 0 may free the block. If shrinking fails
  // the old block is still valid and is used as it is; the packet's size is the received one
  // either way.
  if (BYTE* trimmed = static_cast<BYTE*>(std::realloc(buffer, size ? size : 1))) buffer = trimmed;
  LONG status = PMC_OK;
  PmsRawPacket* packet = pms_create_raw_packet(&status);
  if (!packet) {
    std::free(buffer);
    return status;
  }
  packet->attach(buffer, size, PMS_RAW_OWN_C);
  *raw = packet;
  *from = senderOwned.release();
  return PMC_OK;
}

LONG SessionTransport::decode(PmsRawPacket* raw, IPmsPdu* pdu, IPmsSnmpTarget* target) {
  return PmsTranslatorRegistry::Instance().decode(raw, pdu, target, -1);
}

// ================================================================ session

RequestSession::RequestSession() = default;
RequestSession::~RequestSession() = default;

void RequestSession::release() { delete this; }

// Each exchange gets its own id, so pieces of a split request differ and a late answer to one is
// not taken for another. Retries send the same encoded bytes again under the same id, so an answer
// to an earlier try is still good.
LONG RequestSession::encode_request(IPmsPdu* pdu, IPmsSnmpTarget* target, size_t* count) {
  pdu->set_request_id(PmsNextRequestId());
  return PmsTranslatorRegistry::Instance().encode(pdu, target, &request_, count);
}

LONG RequestSession::send_sync(IPmsPdu* pdu, IPmsSnmpTarget* target) {
  if (!pdu || !target) return PMC_E_ARGUMENT;
  CPmcNetworkAddress* address = target->get_address();
  if (!address) return PMC_E_ARGUMENT;
  // The socket is opened here and not per exchange, so all pieces of a split request share it.
  if (LONG rc = transport_.open(address->get_addr_type(), target->get_port()); rc != PMC_OK) return rc;
  size_t pieces = 0;
  const LONG rc = send_and_receive(pdu, target, &pieces);
  // A nonzero piece count takes precedence over the code, which is then only the reason for
  // splitting.
  if (pieces != 0) return fragment_process(pdu, target, pieces);
  return rc;
}

LONG RequestSession::send_sync(IPmsSnmpPacket* packet) {
  if (!packet) return PMC_E_ARGUMENT;
  // The null check has to come first, because the constructor already takes the PDU and target out
  // of the packet. They go back on every return, with the answer in them on success.
  LentPacket lent(packet);
  return send_sync(lent.pdu(), lent.target());
}

LONG RequestSession::send_and_receive(IPmsPdu* pdu, IPmsSnmpTarget* target, size_t* pieces) {
  *pieces = 0;
  size_t encoded = 0;
  LONG rc = encode_request(pdu, target, &encoded);
  if (rc == PMC_E_TOO_BIG) {
    // `encoded` tells how many bindings fitted before the limit. With 10 bindings of which 4
    // fitted, (10 + 3) / 4 gives 3 pieces. If all fitted and the message as a whole did not,
    // halving is enough.
    const size_t bindings = CountOf(pdu);
    if (encoded == bindings) {
      *pieces = 2;
    } else if (encoded == 0) {
      // Not even the last binding fits: one binding per piece, so that
      // every binding that fits on its own is still asked for.
      *pieces = bindings < 2 ? 2 : bindings;
    } else {
      *pieces = (bindings + encoded - 1) / encoded;
    }
    return rc;
  }
  if (rc != PMC_OK) return rc;
  // In 64 bits the rounding up below cannot wrap, even for a limit near 2^32. A message of 3000
  // bytes against a limit of 1400 gives (3000 + 1399) / 1400 = 3 pieces.
  const uint64_t largest = target->get_max_message_size();
  const uint64_t size = request_.get_data_size();
  if (size > largest) {
    *pieces = static_cast<size_t>((size + largest - 1) / largest);
    return PMC_E_TOO_BIG;
  }

  const LONG timeout = target->get_timeout();
  const LONG retries = target->get_retries();
  CPmcNetworkAddress* destination = target->get_address();
  Log()->Log(LOG_INFO, "_send_and_receive(): timeout= %d, retries=%d", timeout, retries);

  LONG last = PMC_E_TIMEOUT;
  // Retries come on top of the first try, so 2 retries send up to 3 times. A negative count sends
  // nothing and ends in the time-out code.
  for (LONG attempt = 0; attempt <= retries; ++attempt) {
    Log()->Log(LOG_DEBUG, "_send_and_receive(): try %d, destination=%s", attempt, TextOf(destination));
    if ((rc = transport_.send(&request_, destination)) != PMC_OK) {
      transport_.settle(false);
      return rc;
    }
    const DWORD start = GetTickCount();
    // A try that sees nothing ends without an answer, also when the
    // time-out is 0 or below.
    last = PMC_E_TIMEOUT;
    // The wait is computed anew after each dropped datagram, so stray traffic cannot prolong a
    // try: with a time-out of 1000 ms and a stray datagram after 300 ms, 700 ms are left.
    for (LONG remaining; (remaining = Remaining(timeout, start)) > 0;) {
      PmsRawPacket* rawIn = nullptr;
      CPmcNetworkAddress* fromIn = nullptr;
      rc = transport_.receive(remaining, &rawIn, &fromIn);
      if (rc == PMC_E_TIMEOUT) {
        // A datagram dropped earlier in this try stays the result.
        Log()->Log(LOG_ERROR, "_send_and_receive(): receive timeout.");
        break;
      }
      if (rc != PMC_OK) {
        Log()->Log(LOG_ERROR, "_send_and_receive(): error=%d.", rc);
        transport_.settle(false);
        return rc;
      }
      // Owned from here on, so a dropped datagram and its sender are released before the next
      // wait.
      Owned<PmsRawPacket> raw(rawIn);
      PmcAddressPtr from(fromIn);
      Log()->Log(LOG_DEBUG, "_send_and_receive(): receive from %s", TextOf(destination));
      if (take_reply(raw.get(), from.get(), pdu, target, &last, &rc, pieces)) {
        // After an answer to the first try nothing more is on its way to
        // the socket; after a retry an earlier try's answer may still come.
        transport_.settle(attempt == 0);
        return rc;
      }
    }
  }
  transport_.settle(false);
  // `last` is reset at each send, so the result tells how the final try ended, not what earlier
  // tries dropped.
  return last;
}

// The checks run from sender to header, id and type before anything is decoded, so datagrams that
// fail them leave the request PDU and the target untouched.
bool RequestSession::take_reply(PmsRawPacket* raw, CPmcNetworkAddress* from, IPmsPdu* pdu, IPmsSnmpTarget* target,
                                LONG* last, LONG* rc, size_t* pieces) {
  CPmcNetworkAddress* destination = target->get_address();
  // Only the target itself answers a unicast request.
  if (!destination || !destination->equals(from)) {
    Log()->Log(LOG_DEBUG,
               "[RequestSession::check_received_raw_packet] sender not match. destination[%s]:received from[%s].",
               TextOf(destination), TextOf(from));
    *last = PMC_E_OTHER_ANSWER;
    return false;
  }
  LONG errorStatus = 0;
  LONG requestId = 0;
  LONG type = PMS_PDU_NONE;
  // Reading just the header gives the id, type and error status without writing into the request
  // PDU.
  if (PmsTranslatorRegistry::Instance().peek_header(raw, &errorStatus, &requestId, target->get_kind(), &type) !=
      PMC_OK) {
    *last = PMC_E_DECODE;
    return false;
  }
  if (requestId != pdu->get_request_id()) {
    Log()->Log(LOG_DEBUG,
               "[RequestSession::check_received_raw_packet] request id not match. sended packet[%ud]:received "
               "packet[%ud].",
               static_cast<unsigned>(pdu->get_request_id()), static_cast<unsigned>(requestId));
    *last = PMC_E_OTHER_ANSWER;
    return false;
  }
  // Only a Response answers: anything else with the request's id (the
  // request echoed, a request of the peer's own) is no answer at all, and
  // the try goes on waiting for one.
  if (type != PMS_PDU_RESPONSE) {
    LogNotAResponse(type);
    return false;
  }
  // This is tested before decoding because the PDU must still hold the request's bindings when it
  // is split and sent again.
  if (errorStatus == kTooBigStatus) {
    Log()->Log(LOG_DEBUG, "_send_and_receive(): receive packet is too big.");
    *pieces = 2;
    *rc = PMC_E_ANSWER_TOO_BIG;
    return true;
  }
  // An answer that passed all checks but is malformed is dropped like a stray one, and the try
  // goes on. Other decoding failures end the exchange with their code.
  const LONG decoded = SessionTransport::decode(raw, pdu, target);
  if (decoded == PMC_E_DECODE) {
    *last = decoded;
    return false;
  }
  *rc = decoded == PMC_OK ? target->set_address(from) : decoded;
  return true;
}

// The pieces are sized so that they differ by at most one binding: 7 bindings in 3 pieces give 3,
// 2 and 2. As `n` is at least 2, each piece has fewer bindings than the whole, so the recursion
// ends at the latest with a single binding that cannot be split.
LONG RequestSession::fragment_process(IPmsPdu* pdu, IPmsSnmpTarget* target, size_t n) {
  // Split: floor(b / n) bindings per piece, one more for the first b mod n.
  Owned<IPmsVarBindList> list(pdu->take_var_bind_list());
  LONG rc = PMC_OK;
  // A missing list is replaced by an empty one, which then fails as not splittable and leaves the
  // PDU with a list.
  if (!list) {
    list.reset(pms_create_var_bind_list(&rc));
    if (!list) return rc;
  }
  const size_t bindings = list->get_count();
  const size_t each = bindings / n;
  // Fewer bindings than pieces would leave some piece empty. This is also how a single binding
  // that is too large ends: it asks for 2 pieces, and 1 / 2 is 0.
  if (each == 0) {
    Log()->Log(LOG_ERROR, "[RequestSession::fragment_pdu] can't fragment the packet[%d] any more.",
               pdu->get_request_id());
    pdu->set_var_bind_list(list.release());
    return PMC_E_CANNOT_SPLIT;
  }
  std::vector<Owned<IPmsPdu>> pieces;
  pieces.reserve(n);
  // On a failure every binding goes back into the PDU, in order.
  auto restore = [&](LONG code) {
    // Pieces already cut off hold the front of the request and `list` the part not yet handed out,
    // so appending in this sequence gives the original order.
    Owned<IPmsVarBindList> all(pms_create_var_bind_list(nullptr));
    if (all) {
      for (auto& piece : pieces)
        if (IPmsVarBindList* run = piece->get_var_bind_list()) MoveBindings(run, all.get());
      MoveBindings(list.get(), all.get());
      pdu->set_var_bind_list(all.release());
    } else {
      pdu->set_var_bind_list(list.release());
    }
    return code;
  };
  for (size_t i = 0; i < n; ++i) {
    // The bindings were taken out above, so the clone carries the PDU's other settings and gets
    // just its own run of bindings.
    Owned<IPmsPdu> piece(pdu->clone(&rc));
    if (!piece) return restore(rc);
    Owned<IPmsVarBindList> run(list->split_front(each + (i < bindings % n ? 1 : 0), &rc));
    if (!run) return restore(rc);
    piece->set_var_bind_list(run.release());
    pieces.push_back(std::move(piece));
  }
  // The runs add up to the whole, as in 3 + 2 + 2 = 7, so a remainder means that a split gave
  // fewer bindings than asked.
  if (list->get_count() != 0) {
    Log()->Log(LOG_ERROR, "[RequestSession::fragment_pdu] vb size of a fragmented packet is zero.");
    return restore(PMC_E_FAIL);
  }
  Log()->Log(LOG_INFO, "[RequestSession::fragment_process] packet[%d] is fragmented to %d.", pdu->get_request_id(),
             static_cast<int>(n));

  // The pieces go out strictly one after the other, and the first failing code ends the request.
  // An error status inside an answer is not such a failure: the remaining pieces are still sent,
  // and the merge below picks the status up.
  for (auto& piece : pieces) {
    size_t asked = 0;
    rc = send_and_receive(piece.get(), target, &asked);
    if (asked != 0) rc = fragment_process(piece.get(), target, asked);
    if (rc != PMC_OK) return restore(rc);
  }

  // Merge: the first piece's type; the first error status met, its index
  // counted over the whole request; every binding in order.
  pdu->set_type(pieces.front()->get_type());
  // Zero also serves as the mark "no error met yet" in the loop below, so any earlier status has
  // to go first.
  pdu->set_error_status(0);
  pdu->set_error_index(0);
  int64_t before = 0;
  for (auto& piece : pieces) {
    // The first error wins, with its index shifted by the bindings of the pieces before it. With
    // pieces of 3, 2 and 2, index 2 in the second piece becomes 5.
    if (pdu->get_error_status() == 0 && piece->get_error_status() != 0) {
      pdu->set_error_status(piece->get_error_status());
      pdu->set_error_index(piece->get_error_index() + before);
    }
    // Counted before the move, which empties the piece's list.
    before += static_cast<int64_t>(CountOf(piece.get()));
    if (IPmsVarBindList* run = piece->get_var_bind_list()) {
      if ((rc = MoveBindings(run, list.get())) != PMC_OK) return restore(rc);
    }
  }
  // The binding statuses follow the merged error status and index.
  if (pdu->get_error_status() != 0) list->mark_error(pdu->get_error_status(), pdu->get_error_index());
  pdu->set_var_bind_list(list.release());
  return PMC_OK;
}

LONG RequestSession::send_broad_cast_sync(IPmsSnmpPacket* packet, IPmsSnmpPacketList** list) {
  if (!packet) return PMC_E_ARGUMENT;
  LentPacket lent(packet);
  return send_broad_cast_sync(lent.pdu(), lent.target(), list);
}

LONG RequestSession::send_broad_cast_sync(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsSnmpPacketList** list) {
  TraceScope trace("RequestSession::send_broad_cast_sync", SnmpLogger());
  if (!target || !target->get_address() || !pdu || !list) return PMC_E_ARGUMENT;
  *list = nullptr;
  CPmcNetworkAddress* destination = target->get_address();
  LONG rc = transport_.open(destination->get_addr_type(), target->get_port());
  if (rc != PMC_OK) return rc;
  // Sockets refuse to send to a broadcast address without this option.
  if ((rc = transport_.set_broadcast(true)) != PMC_OK) return rc;
  size_t encoded = 0;
  if ((rc = encode_request(pdu, target, &encoded)) != PMC_OK) return rc;
  Owned<IPmsSnmpPacketList> packets(pms_create_snmp_packet_list(&rc));
  if (!packets) return rc;

  const LONG timeout = target->get_timeout();
  const LONG retries = target->get_retries();
  PmsTranslatorRegistry& registry = PmsTranslatorRegistry::Instance();
  Log()->Log(LOG_INFO, "broad cast: timeout= %d, retries=%d, destination=%s", timeout, retries, TextOf(destination));

  // Starting with success means that a call whose negative retry count allows no try ends with an
  // empty list, not with an error.
  LONG last = PMC_OK;
  bool done = false;
  // Running into the time-out ends just the current try, while `done` also ends the tries after
  // it. Since each try sends the same request, a device that missed one can still answer the next.
  for (LONG attempt = 0; retries != -1 && attempt <= retries && !done; ++attempt) {
    Log()->Log(LOG_DEBUG, "broad cast: try %d.", attempt);
    if ((last = transport_.send(&request_, destination)) != PMC_OK) break;
    const DWORD start = GetTickCount();
    for (LONG remaining; (remaining = Remaining(timeout, start)) > 0;) {
      PmsRawPacket* rawIn = nullptr;
      CPmcNetworkAddress* fromIn = nullptr;
      rc = transport_.receive(remaining, &rawIn, &fromIn);
      // For a broadcast this is the normal end of a try, because nobody knows how many answers are
      // still to come. It counts as success at the end.
      if (rc == PMC_E_TIMEOUT) {
        last = rc;
        break;
      }
      if (rc != PMC_OK) {
        last = rc;
        done = true;
        break;
      }
      Owned<PmsRawPacket> raw(rawIn);
      PmcAddressPtr from(fromIn);
      if (!AcceptsBroadcastSender(destination, from.get())) continue;
      // Any device may answer, but only to this request.
      LONG requestId = 0;
      LONG type = PMS_PDU_NONE;
      // The error status is not asked for: a broadcast is not split, so an answer with an error
      // status, tooBig included, is collected like any other.
      if (registry.peek_header(raw.get(), nullptr, &requestId, target->get_kind(), &type) != PMC_OK) continue;
      if (requestId != pdu->get_request_id()) {
        Log()->Log(LOG_DEBUG,
                   "[RequestSession::check_received_raw_packet] request id not match. sended packet[%ud]:received "
                   "packet[%ud].",
                   static_cast<unsigned>(pdu->get_request_id()), static_cast<unsigned>(requestId));
        continue;
      }
      if (type != PMS_PDU_RESPONSE) {
        LogNotAResponse(type);
        continue;
      }
      // search_new_packet: one packet per responding address.
      IPmcPosition* pos = packets->get_head_position(&rc);
      if (!pos) {
        Log()->Log(LOG_ERROR, "[RequestSession::send_broad_cast_sync] fail search_new_packet().");
        last = rc;
        done = true;
        break;
      }
      bool known = false;
      // The position reaches null at the end of the list. Packets without a target or address
      // cannot match and are passed over.
      for (IPmsSnmpPacket* p; !known && (p = packets->get_at(pos)) != nullptr; packets->get_next(pos)) {
        CPmcNetworkAddress* seen = p->get_target() ? p->get_target()->get_address() : nullptr;
        known = seen && seen->equals(from.get());
      }
      packets->release_position(pos);
      // A device that answers several tries is listed once, with its first decodable answer.
      if (known) continue;
      Log()->Log(LOG_DEBUG, "broad cast: receive from new address:%s", TextOf(from.get()));

      // The responder's target: the request's settings, the answer's
      // version and community, the responder's address.
      Owned<IPmsSnmpTarget> responder(target->clone(&rc));
      if (!responder) {
        last = rc;
        done = true;
        break;
      }
      Owned<IPmsPdu> answer(pms_create_pdu(&rc));
      if (!answer) {
        last = rc;
        done = true;
        break;
      }
      // Anyone may answer a broadcast: an answer that does not decode is
      // dropped and does not undo the answers collected so far.
      if (transport_.decode(raw.get(), answer.get(), responder.get()) != PMC_OK) continue;
      if ((last = responder->set_address(from.get())) != PMC_OK) {
        done = true;
        break;
      }
      Owned<IPmsSnmpPacket> found(pms_create_snmp_packet(&rc));
      if (!found) {
        last = rc;
        done = true;
        break;
      }
      found->set_pdu(answer.release());
      found->set_target(responder.release());
      // `found` keeps ownership until the list has taken the packet. If adding fails, the packet
      // is released on leaving the block.
      if ((last = packets->add_tail(found.get())) != PMC_OK) {
        done = true;
        break;
      }
      found.release();
    }
  }
  // On any other code the answers collected so far are released with `packets`, and the caller's
  // list pointer keeps the null set at the start.
  if (last == PMC_OK || last == PMC_E_TIMEOUT) {
    *list = packets.release();
    return PMC_OK;
  }
  Log()->Log(LOG_ERROR, "broad cast: error=%d.", last);
  return last;
}

IPmsSession* pms_create_request_session(LONG* status) {
  // The nothrow form gives null when memory runs out, so the failure reaches the caller as a code
  // and not as an exception.
  auto* session = new (std::nothrow) RequestSession;
  PmcReport(status, session ? PMC_OK : PMC_E_MEMORY);
  return session;
}
