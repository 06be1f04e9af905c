// The SNMPv3 session's link to the linked Net-SNMP engine: the process-wide
// engine lock and its one-time set-up, opening and closing of single
// sessions, the synchronous requests and the sender of a received PDU.
// Every call into the engine happens while an EngineUse is alive on the
// calling thread.
//
// The header names Net-SNMP's structures only by their tags, so it can be
// included beside the platform headers; the files that look into them
// include v3_netsnmp.h.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

struct snmp_session;
struct snmp_pdu;

namespace v3_link {

// Holds the engine lock (recursive, process wide) for its lifetime. The
// first use in the process sets the engine up: no configuration files, no
// MIB files, no persistent state, then the engine's own initialisation.
class EngineUse {
 public:
  EngineUse();
  ~EngineUse();
  EngineUse(const EngineUse&) = delete;
  EngineUse& operator=(const EngineUse&) = delete;

 private:
  struct Lock;
  std::unique_ptr<Lock> lock_;
};

// Opens a single session from `config` (which the engine copies). Null
// when the open fails; config->s_snmp_errno and config->s_errno then tell
// why (0 when the engine gave no reason).
void* OpenSession(snmp_session* config);
// The engine's session record of an open session.
snmp_session* SessionOf(void* handle);
// Closes the session (null: nothing).
void CloseSession(void* handle);
// The session's last error: system error number, engine error number and
// the engine's text for them.
void SessionError(void* handle, int* sysErrno, int* snmpErrno, std::string* text);
// Switches the session's socket to broadcast (answers from any sender):
// true when it is.
bool SetBroadcast(void* handle);
// Keeps the session from probing its peer for an engine id before a
// request (a session without engine id otherwise probes at its first
// request).
void SetNoProbe(void* handle);

// A caller's callback: Net-SNMP's callback signature; `magic` is the
// engine's `struct synch_state` {waiting, status, reqid, pdu} of the
// request.
using Callback = int (*)(int operation, snmp_session* session, int requestId, snmp_pdu* pdu, void* magic);

// Sends `pdu` (which belongs to the engine from then on) and waits for its
// answer with the engine's retries and time-out. 0 with *response the
// answer (the caller frees it), 1 error (the session's error tells which;
// a Report answer is such an error, with the report's error number), 2
// timeout.
int SynchResponse(void* handle, snmp_pdu* pdu, snmp_pdu** response);
// The same with `callback` in place of the engine's answer handling. The
// callback ends the wait itself: it clears `waiting` and sets `status` and
// `pdu` (handed out as *response) in the synch_state. Answering 2 for a
// Report keeps the request outstanding, so that the Reports of several
// engines to one probe all reach the callback until the request times out
// (then the callback sees the timed-out operation).
int SynchResponseCb(void* handle, snmp_pdu* pdu, snmp_pdu** response, Callback callback);

// The caller's collector of a session (for its callback): kept in the
// session record, null until set.
void SetCollector(void* handle, void* collector);
void* CollectorOf(snmp_session* session);

// A new engine-id probe: an SNMPv3 GetRequest without bindings, security
// name "", noAuthNoPriv. Null when memory runs out.
snmp_pdu* BuildProbePdu();

// Forgets what the engine keeps for the user `securityName` of engine
// `engineId` (its keys) and the engine's boots and time.
void ForgetUser(const char* securityName, const unsigned char* engineId, size_t engineIdLength);

// The address text of the sender of a received PDU ("127.0.0.1", "::1"),
// empty when unknown.
std::string SenderText(snmp_pdu* pdu);

}  // namespace v3_link
