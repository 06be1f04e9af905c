// SNMP engine sessions whose datagrams travel through this library's own
// sockets. Net-SNMP (the packaged, non-reentrant libnetsnmp) does the
// message work; each single session opened here gets a transport of ours in
// place of the engine's UDP ones: it owns a DataGramSocket, sends every
// datagram to a CPmcNetworkAddress built from the peer text, and receives by
// waiting on that socket. The engine's own loops (snmp_synch_response,
// snmp_sess_synch_response, the engine-id probe inside snmp_open) call
// select() on the transport's descriptor and must never run on these
// sessions: the transport's `sock` is only a key for the engine's
// select-information and read steps (0 while open, -1 after close), never a
// real descriptor. Use the functions below instead.
//
// Locking: Net-SNMP keeps process-wide state (USM users, engine times,
// request ids, its error number), so every call into it, from any thread,
// runs under one process-wide recursive lock (SnmpEngineLock). The
// functions here take it themselves; a caller that runs several steps (open,
// request, close) holds an SnmpEngineLock over all of them, so no other
// thread's session changes the USM user table between its steps. A
// caller's own Net-SNMP calls (snmp_sess_init of a template, building and
// freeing PDUs) hold the lock too: the first snmp_sess_init of a process
// sets up the engine's process-wide tables without any lock of its own.
//
// These are this library's own names (namespace NPmcEngine, prefix pmc_):
// none of them is a Net-SNMP symbol, so nothing here interposes the
// engine's C functions.
#pragma once

#include <cstddef>
#include <cstdint>

// Net-SNMP's headers: the read step below takes the engine's descriptor set
// and time-out (fd_set, timeval), which they declare for their platform.
#include "devquery/session/v3_netsnmp.h"

struct snmp_session;         // netsnmp_session
struct snmp_pdu;             // netsnmp_pdu
struct netsnmp_transport_s;  // netsnmp_transport

namespace NPmcEngine {

// The process-wide lock of all Net-SNMP work, recursive. The first lock in
// the process also initialises the engine once: reading of configuration
// files, persistent-state loading and saving, and MIB loading are switched
// off before init_snmp runs (numeric OIDs still parse). The engine is
// never shut down while the process runs.
class SnmpEngineLock {
 public:
  SnmpEngineLock();
  ~SnmpEngineLock();
  SnmpEngineLock(const SnmpEngineLock&) = delete;
  SnmpEngineLock& operator=(const SnmpEngineLock&) = delete;

  // Whether the one-time initialisation succeeded (init_snmp ran).
  static bool engine_ready();
};

// Address types of a peer, as CPmcNetworkAddress keeps them.
constexpr int32_t kPmcTransportUdp = 1;
constexpr int32_t kPmcTransportIpx = 2;
constexpr int32_t kPmcTransportUdp6 = 4;

// The engine's callback type (netsnmp_callback): operation (1 received,
// 2 timed out, 3 send failed, 5 disconnect, ...), session, request id, PDU
// (owned by the engine, valid during the call), magic.
using PmcEngineCallback = int (*)(int operation, snmp_session* session, int request_id, snmp_pdu* pdu,
                                  void* magic);

// A transport of this library for a peer specifier, in the manner of the
// engine's netsnmp_tdomain_transport_full (application name, specifier,
// local flag, default domain, default target): the domain is the
// specifier's prefix when it names one of ours ("udp"; "udp6", "ipv6",
// "udpv6", "udpipv6"; "ipx"), else `default_domain`, else "udp"; a
// specifier beginning with '/' or naming another engine domain ("tcp",
// "unix", ...) has no support. `default_target` supplies the host or port
// the specifier lacks (null: none, default port 161, IPX 36879). A client
// transport owns a socket on a port the system chooses and the peer
// address; a local transport owns an IPv4 (UDP) or IPv6 socket bound to the
// specifier's port and has no peer. The largest message is 65,507 bytes
// (UDP), 65,487 (UDP/IPv6), 546 (IPX). Null with *error (may be null) set
// to an SNMPERR_ code when it cannot be made; the engine's detail text says
// why. Free an unused one with its f_close, then netsnmp_transport_free.
netsnmp_transport_s* pmc_transport_open(const char* application, const char* peer, bool local,
                                        const char* default_domain, const char* default_target, int* error);

// Opens a Net-SNMP single session over this library's transport.
// `session` is a filled template (snmp_sess_init, then version, security
// fields, retries, timeout in microseconds, flags) whose `peername` is the
// peer text (snmp_transport_peer.h: "host", "host:port", "udp:host:port",
// "udp6:[addr]:port", "udp6:[fe80::1%lo]:port", "ipx:<network:node>/port").
// The template is copied by the engine; the caller keeps and frees its own
// strings and keys.
//
// Engine-id discovery: the open sends nothing. A v3 session that does not
// know its peer's engine id (none in the template) probes for it at its
// first request (snmp_sess_synch_response_cb): an SNMPv3 GET without
// bindings as the empty user, with the session's timeout and retries, through
// this transport; its answer is a Report that carries the engine id. A
// caller that must not probe (a discovery sent to a broadcast address) sets
// SNMP_FLAGS_DONT_PROBE on snmp_sess_session(handle)->flags after the open
// (snmp_sess_init sets that flag in every template, so the template's bit
// says nothing and is not looked at). When the engine id is known (from the
// template or the probe) the USM user entry for (engine id, security name)
// is made from the session's keys; an entry cached by an earlier session
// for that pair is removed first, so changed pass phrases take effect.
//
// Answers the single-session handle (for the snmp_sess_* functions and
// those below), or null with session->s_snmp_errno set (SNMPERR_BAD_ADDRESS
// for a peer text that does not parse or resolve, for an unsupported domain
// and when the socket cannot be made), s_errno and the engine's detail
// text. Close the handle with pmc_snmp_sess_close. Never give these
// sessions to the engine's own synchronous functions (snmp_synch_response,
// snmp_sess_synch_response): they select() on the key.
void* pmc_snmp_sess_open(snmp_session* session);

// Closes the session: the engine frees its requests and calls the
// transport's close, which releases the peer address and the socket. Null
// does nothing.
void pmc_snmp_sess_close(void* handle);

// The synchronous request with a caller-given callback. The state that the
// callback's magic points at is a Net-SNMP `struct synch_state` {waiting,
// status, reqid, pdu}; the request's id is in reqid. A caller's callback
// ends the wait itself (waiting = 0, status, and pdu: a copy that it makes
// with snmp_clone_pdu, handed out as *response). It answers 1 (the request
// is done: removed; a Report also ends the wait and teaches the session the
// engine id it carries) or 2 (handled, the request stays outstanding: a
// probe sent to a broadcast address keeps collecting Reports from several
// engines until its timeout, and such a Report teaches the session no
// engine id; for a received PDU that is no Report, 2 acts as 1). A null callback uses the engine's synchronous behaviour: a
// Response is copied out with status 0, a Report gives status 1 and its
// error number (a not-in-time-window Report is resent by the engine), the
// timeout gives status 2 and SNMPERR_TIMEOUT.
//
// The loop: select information (keyed by the transport's sock), the read
// step below with the engine's timeout, the engine's timeout step (resends,
// then the timed-out callback) when nothing arrived. When no request is
// outstanding any more and the callback has not ended the wait, nothing
// could end it: the loop ends with the callback's status (a success without
// an answer becomes 1). A first send that fails answers 1. The request PDU
// belongs to the engine from the call on (freed on a send failure too).
// A v3 session without an engine id first probes (see pmc_snmp_sess_open);
// when the probe finds none the request is not sent: 2 with SNMPERR_TIMEOUT
// for a silent peer, else 1 (SNMPERR_UNKNOWN_ENG_ID, ...).
// Answers 0 (success), 1 (error: see the session's s_snmp_errno, e.g.
// SNMPERR_BAD_SENDTO -12 or SNMPERR_BAD_RECVFROM -25) or 2 (timeout).
// *response is null when nothing was handed out. The session's callback
// and magic are restored before the return.
int snmp_sess_synch_response_cb(void* handle, snmp_pdu* pdu, snmp_pdu** response, PmcEngineCallback callback);

// The session read step: does nothing (answers 0, *count unchanged) unless the
// handle has a session and transport of this library and `fds` holds the
// transport's key. Waits on the socket for up to `timeout` (null: without
// limit; milliseconds = tv_sec * 1000 + (tv_usec / 1000) % 1000) for one
// datagram; a unicast session drops datagrams whose sender is not the peer
// (address and port) and waits on for the rest of the time. Timeout:
// *count 0, answers 0. Receive failure: s_snmp_errno SNMPERR_BAD_RECVFROM,
// s_errno and the detail text, *count -1, answers -1. A datagram: *count 1
// and the engine's packet processing runs on it (callbacks included); its
// result is the answer. `count` may be null.
int pmc_snmp_sess_read(void* handle, fd_set* fds, timeval* timeout, int* count);

// Broadcast mode of the session's transport: SO_BROADCAST on its socket
// (IPv4, IPX) and answers accepted from any sender (the engine still
// matches them to the outstanding request's message id). 0, or -1 when the
// handle is not one of ours or the option fails.
int pmc_snmp_sess_set_broadcast(void* handle, bool on);

// A caller's callback that needs its own data reaches it through the
// session's `myvoid` field (snmp_sess_session(handle)->myvoid), which the
// engine leaves alone.
//
// The sender of a PDU that arrived through this library's transport: its
// address text (NUL-terminated, owned by the PDU: it travels in the PDU's
// transport data, so it is freed with the PDU and copied by
// snmp_clone_pdu), the text's length, the address type (1, 2, 4) and the
// port. False (and nothing written) for a PDU that the engine built itself
// or that came another way. Any out pointer may be null.
bool pmc_snmp_pdu_sender(const snmp_pdu* pdu, const char** text, size_t* length, int32_t* type, uint16_t* port);

// A new engine-id probe: an SNMPv3 GET without bindings, security name "",
// noAuthNoPriv, with the engine's empty USM user added when missing. Null
// when memory runs out. The caller owns the PDU until it is sent.
snmp_pdu* pmc_snmp_build_probe_pdu();

// Forgets what Net-SNMP caches for a USM security name: every user entry of
// that name (of any engine id, or only of `engine_id` when it is given) is
// removed and freed; with `engine_times` also the cached boots and time of
// those engines. Call it when a user's pass phrases or protocols change.
// Answers the number of user entries removed.
int pmc_snmp_forget_user(const char* security_name, const unsigned char* engine_id, size_t engine_id_length,
                         bool engine_times);

// What went through a session's transport, for diagnosis: datagrams sent
// (send and resend), received and handed to the engine, and dropped
// (unexpected sender); the socket's local port and address type. False when
// the handle is not one of ours.
struct PmcTransportCounters {
  uint64_t sent = 0;
  uint64_t received = 0;
  uint64_t dropped = 0;
  uint16_t local_port = 0;
  int32_t type = 0;
};
bool pmc_snmp_sess_counters(void* handle, PmcTransportCounters* out);

}  // namespace NPmcEngine
