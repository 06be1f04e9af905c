// The Net-SNMP side of the engine transports. Only Net-SNMP's headers and
// the C++ library's are included here (Net-SNMP's do not mix with the
// platform's socket header); the socket work, the clock and the address
// look-ups are TransportChannel's.
#include "devquery/engine/snmp_transport.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/library/lcd_time.h>
#include <net-snmp/library/snmpusm.h>

#include "devquery/engine/snmp_transport_channel.h"
#include "devquery/engine/snmp_transport_peer.h"

namespace NPmcEngine {

namespace {

// ---- the engine lock and its one-time initialisation

std::recursive_mutex& EngineMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

bool g_engineReady = false;

void InitialiseEngine() {
  // Nothing from files: no configuration, no persistent state (loaded or
  // saved), no MIB modules and no MIB directories (numeric OIDs parse
  // without them).
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
  netsnmp_ds_set_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIBDIRS, "");
  char noMibs[] = "mibs :";
  netsnmp_config_remember(noMibs);
  init_snmp("devquery");
  g_engineReady = true;
}

// ---- the transport's own record (the transport's data field)

constexpr uint32_t kStateMagic = 0x4B505354;  // "KPST"

// Domain identifiers: snmpUDPDomain, transportDomainUdpIpv6, snmpIPXDomain.
const oid kUdpDomain[] = {1, 3, 6, 1, 6, 1, 1};
const oid kUdp6Domain[] = {1, 3, 6, 1, 2, 1, 100, 1, 2};
const oid kIpxDomain[] = {1, 3, 6, 1, 6, 1, 5};

constexpr size_t kUdpMaxMessage = 65507;
constexpr size_t kUdp6MaxMessage = 65487;
constexpr size_t kIpxMaxMessage = 546;
constexpr size_t kReceiveBuffer = 65535;

struct TransportState {
  uint32_t magic = kStateMagic;
  std::unique_ptr<TransportChannel> channel;
  bool broadcast = false;
  // The datagram that the read step received and the engine's receive
  // function hands on.
  const unsigned char* pending = nullptr;
  size_t pending_length = 0;
  const TransportEndpoint* pending_sender = nullptr;
  PmcTransportCounters counters;
};

TransportState* StateOf(netsnmp_transport* t) {
  if (!t || !t->data || t->data_length != static_cast<int>(sizeof(TransportState))) return nullptr;
  auto* state = static_cast<TransportState*>(t->data);
  return state->magic == kStateMagic ? state : nullptr;
}

// ---- the sender record that travels in a received PDU's transport data:
// the head, then the address text and its NUL.

constexpr char kSenderMagic[8] = {'K', 'P', 'S', 'E', 'N', 'D', 'R', '1'};
constexpr size_t kSenderTextMax = 255;

struct SenderHead {
  char magic[8];
  int32_t type;
  uint16_t port;
  uint16_t length;
};

void* NewSenderRecord(const TransportEndpoint& sender, int* recordLength) {
  const size_t length = sender.text.size() > kSenderTextMax ? kSenderTextMax : sender.text.size();
  const size_t total = sizeof(SenderHead) + length + 1;
  auto* record = static_cast<unsigned char*>(std::malloc(total));  // freed by snmp_free_pdu
  if (!record) return nullptr;
  SenderHead head{};
  std::memcpy(head.magic, kSenderMagic, sizeof head.magic);
  head.type = sender.type;
  head.port = sender.port;
  head.length = static_cast<uint16_t>(length);
  std::memcpy(record, &head, sizeof head);
  std::memcpy(record + sizeof head, sender.text.data(), length);
  record[sizeof head + length] = '\0';
  *recordLength = static_cast<int>(total);
  return record;
}

// The record's head and text when `data` is a whole sender record.
bool ReadSenderRecord(const void* data, int dataLength, SenderHead* head, const char** text) {
  if (!data || dataLength < static_cast<int>(sizeof(SenderHead) + 1)) return false;
  std::memcpy(head, data, sizeof *head);
  if (std::memcmp(head->magic, kSenderMagic, sizeof head->magic) != 0) return false;
  if (static_cast<size_t>(dataLength) != sizeof(SenderHead) + head->length + 1) return false;
  const char* t = static_cast<const char*>(data) + sizeof(SenderHead);
  if (t[head->length] != '\0' || std::strlen(t) != head->length) return false;
  *text = t;
  return true;
}

// ---- the transport's functions

int TransportSend(netsnmp_transport* t, const void* buffer, int length, void** opaque, int* olength) {
  TransportState* state = StateOf(t);
  if (!state || !buffer || length < 0) {
    errno = EINVAL;
    return -1;
  }
  // A PDU that answers a received one (an engine report) carries the
  // sender's record: it goes back there.
  TransportEndpoint back;
  const TransportEndpoint* to = nullptr;
  SenderHead head{};
  const char* text = nullptr;
  if (opaque && olength && ReadSenderRecord(*opaque, *olength, &head, &text)) {
    back.text = text;
    back.type = head.type;
    back.port = head.port;
    to = &back;
  }
  int error = 0;
  if (state->channel->Send(buffer, static_cast<size_t>(length), to, &error) != 0) {
    errno = error;
    return -1;
  }
  ++state->counters.sent;
  return length;
}

int TransportRecv(netsnmp_transport* t, void* buffer, int size, void** opaque, int* olength) {
  TransportState* state = StateOf(t);
  if (!state || !state->pending || !buffer || size < 0) {
    errno = EAGAIN;  // only the read step hands datagrams on
    return -1;
  }
  if (state->pending_length > static_cast<size_t>(size)) {
    errno = EMSGSIZE;
    return -1;
  }
  int recordLength = 0;
  void* record = state->pending_sender ? NewSenderRecord(*state->pending_sender, &recordLength) : nullptr;
  if (opaque && olength) {
    *opaque = record;
    *olength = record ? recordLength : 0;
  } else {
    std::free(record);
  }
  std::memcpy(buffer, state->pending, state->pending_length);
  const int length = static_cast<int>(state->pending_length);
  state->pending = nullptr;
  state->pending_length = 0;
  state->pending_sender = nullptr;
  return length;
}

int TransportClose(netsnmp_transport* t) {
  if (!t) return -1;
  TransportState* state = StateOf(t);
  delete state;  // the channel releases the peer address, then the socket
  t->data = nullptr;
  t->data_length = 0;
  t->sock = -1;
  return 0;
}

std::string FormatEndpoint(int32_t type, const char* text, unsigned port) {
  char line[320];
  switch (type) {
    case kPmcTransportUdp6:
      std::snprintf(line, sizeof line, "UDP/IPv6: [%s]:%u", text, port);
      break;
    case kPmcTransportIpx:
      std::snprintf(line, sizeof line, "IPX: %s/%u", text, port);
      break;
    default:
      std::snprintf(line, sizeof line, "UDP: [%s]:%u", text, port);
      break;
  }
  return line;
}

char* TransportFormat(netsnmp_transport* t, const void* data, int length) {
  SenderHead head{};
  const char* text = nullptr;
  if (ReadSenderRecord(data, length, &head, &text)) return strdup(FormatEndpoint(head.type, text, head.port).c_str());
  TransportState* state = StateOf(t);
  if (state && !state->channel->local()) {
    const TransportEndpoint& peer = state->channel->peer();
    return strdup(FormatEndpoint(peer.type, peer.text.c_str(), peer.port).c_str());
  }
  if (state && state->channel->type() == kPmcTransportUdp6) return strdup("UDP/IPv6: unknown");
  if (state && state->channel->type() == kPmcTransportIpx) return strdup("IPX: unknown");
  return strdup("UDP: unknown");
}

void TransportGetAddress(netsnmp_transport* t, void** address, size_t* length) {
  *address = nullptr;
  *length = 0;
  if (!t || !t->remote || t->remote_length <= 0) return;
  void* copy = std::malloc(static_cast<size_t>(t->remote_length));
  if (!copy) return;
  std::memcpy(copy, t->remote, static_cast<size_t>(t->remote_length));
  *address = copy;
  *length = static_cast<size_t>(t->remote_length);
}

// The remote-address bytes of a client transport: IPv4 address then the
// port high byte first (6); IPv6 address then the port low byte first (18);
// IPX network, node and socket number (12).
bool RemoteBytes(const TransportChannel& channel, unsigned char* out, int* length) {
  const TransportEndpoint& peer = channel.peer();
  const std::vector<unsigned char>& address = channel.peer_bytes();
  switch (peer.type) {
    case kPmcTransportUdp: {
      if (address.size() != 4) return false;
      std::memcpy(out, address.data(), 4);
      out[4] = static_cast<unsigned char>(peer.port >> 8);
      out[5] = static_cast<unsigned char>(peer.port);
      *length = 6;
      return true;
    }
    case kPmcTransportUdp6: {
      if (address.size() != 16) return false;
      std::memcpy(out, address.data(), 16);
      out[16] = static_cast<unsigned char>(peer.port);
      out[17] = static_cast<unsigned char>(peer.port >> 8);
      *length = 18;
      return true;
    }
    case kPmcTransportIpx: {
      unsigned f[10] = {};
      if (std::sscanf(peer.text.c_str(), "%2x%2x%2x%2x:%2x%2x%2x%2x%2x%2x", &f[0], &f[1], &f[2], &f[3], &f[4],
                      &f[5], &f[6], &f[7], &f[8], &f[9]) != 10)
        return false;
      for (int i = 0; i < 10; ++i) out[i] = static_cast<unsigned char>(f[i]);
      out[10] = static_cast<unsigned char>(peer.port >> 8);
      out[11] = static_cast<unsigned char>(peer.port);
      *length = 12;
      return true;
    }
    default:
      return false;
  }
}

void SetDetail(const std::string& text) { snmp_set_detail(text.c_str()); }

// ---- the synchronous request

// The state the engine's callback sees: Net-SNMP's synch_state first (the
// engine itself clears `waiting` through the magic pointer when a Report
// ends a request), then the caller's callback.
struct SyncFrame {
  synch_state state;
  PmcEngineCallback callback;
  bool engine_unknown = false;   // the session knew no engine id at the start
  bool context_unknown = false;  // nor a context engine id
};
static_assert(offsetof(SyncFrame, state) == 0, "the engine reads the magic as a synch_state");

// The engine's synchronous input, for a request without a caller's
// callback.
int SynchronousInput(int operation, netsnmp_session* session, int requestId, netsnmp_pdu* pdu, void* magic) {
  auto* state = static_cast<synch_state*>(magic);
  if (requestId != state->reqid && pdu && pdu->command != SNMP_MSG_REPORT) return 0;
  state->waiting = 0;
  if (operation == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE && pdu) {
    if (pdu->command == SNMP_MSG_REPORT) {
      const int reportType = snmpv3_get_report_type(pdu);
      if (reportType == SNMPERR_NOT_IN_TIME_WINDOW) state->waiting = 1;  // the engine resends
      state->pdu = nullptr;
      state->status = STAT_ERROR;
      session->s_snmp_errno = reportType;
      SET_SNMP_ERROR(reportType);
    } else if (pdu->command == SNMP_MSG_RESPONSE) {
      state->pdu = snmp_clone_pdu(pdu);
      state->status = state->pdu ? STAT_SUCCESS : STAT_ERROR;
      session->s_snmp_errno = state->pdu ? SNMPERR_SUCCESS : SNMPERR_MALLOC;
    } else {
      state->status = STAT_ERROR;
      session->s_snmp_errno = SNMPERR_PROTOCOL;
      SET_SNMP_ERROR(SNMPERR_PROTOCOL);
      snmp_set_detail("Expected RESPONSE-PDU");
      return 0;
    }
  } else if (operation == NETSNMP_CALLBACK_OP_TIMED_OUT) {
    state->pdu = nullptr;
    state->status = STAT_TIMEOUT;
    session->s_snmp_errno = SNMPERR_TIMEOUT;
    SET_SNMP_ERROR(SNMPERR_TIMEOUT);
  } else if (operation == NETSNMP_CALLBACK_OP_SEC_ERROR) {
    state->pdu = nullptr;
    if (state->status == STAT_SUCCESS) {
      state->status = STAT_ERROR;
      session->s_snmp_errno = SNMPERR_AUTHENTICATION_FAILURE;
      SET_SNMP_ERROR(SNMPERR_AUTHENTICATION_FAILURE);
    }
  } else if (operation == NETSNMP_CALLBACK_OP_DISCONNECT) {
    state->pdu = nullptr;
    state->status = STAT_ERROR;
    session->s_snmp_errno = SNMPERR_ABORT;
    SET_SNMP_ERROR(SNMPERR_ABORT);
  } else if (operation == NETSNMP_CALLBACK_OP_SEND_FAILED) {
    // A resend that could not go out ends the wait as a failure, never as
    // a success without an answer.
    state->pdu = nullptr;
    state->status = STAT_ERROR;
  }
  return 1;
}

int SyncTrampoline(int operation, netsnmp_session* session, int requestId, netsnmp_pdu* pdu, void* magic) {
  auto* frame = static_cast<SyncFrame*>(magic);
  int result = frame->callback(operation, session, requestId, pdu, &frame->state);
  if (result != 2 || operation != NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE || !pdu) return result;
  // "Handled, keep the request" is meant for Reports only.
  if (pdu->command != SNMP_MSG_REPORT) return 1;
  // A Report kept for collecting teaches the session nothing: the engine
  // ids that the engine took from it while parsing are forgotten again, so
  // the next Report (of another engine, to a broadcast) meets the same
  // session.
  if (frame->engine_unknown && session->securityEngineIDLen > 0) {
    SNMP_FREE(session->securityEngineID);
    session->securityEngineIDLen = 0;
  }
  if (frame->context_unknown && session->contextEngineIDLen > 0) {
    SNMP_FREE(session->contextEngineID);
    session->contextEngineIDLen = 0;
  }
  return 2;
}

// ---- USM caches

bool SameEngine(const unsigned char* a, size_t aLength, const unsigned char* b, size_t bLength) {
  return aLength == bLength && (aLength == 0 || std::memcmp(a, b, aLength) == 0);
}

int ForgetUsers(const char* name, const unsigned char* engineId, size_t engineIdLength, bool byEngine,
                bool engineTimes) {
  int removed = 0;
  for (usmUser* user = usm_get_userList(); user;) {
    usmUser* next = user->next;
    const bool nameMatches = user->name && std::strcmp(user->name, name) == 0;
    const bool engineMatches = !byEngine || SameEngine(user->engineID, user->engineIDLen, engineId, engineIdLength);
    if (nameMatches && engineMatches) {
      if (engineTimes && user->engineIDLen > 0) free_enginetime(user->engineID, user->engineIDLen);
      usm_remove_user(user);
      usm_free_user(user);
      ++removed;
    }
    user = next;
  }
  return removed;
}

}  // namespace

// ---- lock

SnmpEngineLock::SnmpEngineLock() {
  EngineMutex().lock();
  static std::once_flag once;
  std::call_once(once, InitialiseEngine);
}

SnmpEngineLock::~SnmpEngineLock() { EngineMutex().unlock(); }

bool SnmpEngineLock::engine_ready() {
  SnmpEngineLock lock;
  return g_engineReady;
}

// ---- transport open

netsnmp_transport_s* pmc_transport_open(const char* application, const char* peer, bool local,
                                        const char* default_domain, const char* default_target, int* error) {
  (void)application;  // this library has no per-application configuration
  int ignored = 0;
  if (!error) error = &ignored;
  SnmpEngineLock lock;
  ParsedPeer parts;
  std::string why;
  // The engine's configured default port, else 161 (IPX: 36879).
  const int configured = netsnmp_ds_get_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DEFAULT_PORT);
  const uint16_t defaultPort = configured > 0 && configured <= 65535 ? static_cast<uint16_t>(configured) : 0;
  const PeerParse parsed = ParsePeerText(peer, default_domain, defaultPort, &parts, &why);
  if (parsed == PeerParse::kOk && parts.type == kPmcTransportIpx && !parts.port_given) parts.port = kDefaultIpxSocket;
  if (parsed != PeerParse::kOk) {
    if (parsed == PeerParse::kNoDomain) snmp_log(LOG_ERR, "No support for any checked transport domain\n");
    SetDetail(why);
    *error = SNMPERR_BAD_ADDRESS;
    return nullptr;
  }
  // What the specifier lacks comes from the default target.
  if (default_target && (parts.host.empty() || !parts.port_given)) {
    ParsedPeer fallback;
    if (ParsePeerText(default_target, parts.domain.c_str(), 0, &fallback, nullptr) == PeerParse::kOk &&
        fallback.type == parts.type) {
      if (parts.host.empty()) parts.host = fallback.host;
      if (!parts.port_given && fallback.port_given) parts.port = fallback.port;
    }
  }
  if (!local && parts.host.empty()) {
    SetDetail("no host in peer " + std::string(peer));
    *error = SNMPERR_BAD_ADDRESS;
    return nullptr;
  }

  std::unique_ptr<TransportState> state(new (std::nothrow) TransportState);
  if (!state) {
    *error = SNMPERR_MALLOC;
    return nullptr;
  }
  state->channel = TransportChannel::Open(parts, local, &why);
  if (!state->channel) {
    SetDetail(why);
    *error = SNMPERR_BAD_ADDRESS;
    return nullptr;
  }
  state->broadcast = parts.broadcast;
  state->counters.type = parts.type;
  state->counters.local_port = state->channel->local_port();

  // netsnmp_transport_free releases the record and its address fields with
  // free().
  auto* t = static_cast<netsnmp_transport*>(std::calloc(1, sizeof(netsnmp_transport)));
  if (!t) {
    *error = SNMPERR_MALLOC;
    return nullptr;
  }
  switch (parts.type) {
    case kPmcTransportUdp6:
      t->domain = kUdp6Domain;
      t->domain_length = static_cast<int>(sizeof kUdp6Domain / sizeof(oid));
      t->msgMaxSize = kUdp6MaxMessage;
      break;
    case kPmcTransportIpx:
      t->domain = kIpxDomain;
      t->domain_length = static_cast<int>(sizeof kIpxDomain / sizeof(oid));
      t->msgMaxSize = kIpxMaxMessage;
      break;
    default:
      t->domain = kUdpDomain;
      t->domain_length = static_cast<int>(sizeof kUdpDomain / sizeof(oid));
      t->msgMaxSize = kUdpMaxMessage;
      break;
  }
  if (!local) {
    unsigned char remote[18];
    int length = 0;
    if (RemoteBytes(*state->channel, remote, &length)) {
      t->remote = std::malloc(static_cast<size_t>(length));
      if (t->remote) {
        std::memcpy(t->remote, remote, static_cast<size_t>(length));
        t->remote_length = length;
      }
    }
  }
  // Never a descriptor: the key of the select-information and read steps.
  t->sock = 0;
  // Already open: the engine must not configure or reopen it.
  t->flags = NETSNMP_TRANSPORT_FLAG_OPENED;
  t->f_recv = TransportRecv;
  t->f_send = TransportSend;
  t->f_close = TransportClose;
  t->f_fmtaddr = TransportFormat;
  t->f_get_taddr = TransportGetAddress;
  t->data = state.release();
  t->data_length = static_cast<int>(sizeof(TransportState));
  return t;
}

// ---- session open and close

void* pmc_snmp_sess_open(snmp_session* session) {
  if (!session) return nullptr;
  SnmpEngineLock lock;
  if (!g_engineReady) {
    session->s_snmp_errno = SNMPERR_GENERR;
    return nullptr;
  }
  int error = 0;
  netsnmp_transport* t = pmc_transport_open("devquery", session->peername, false, nullptr, nullptr, &error);
  if (!t) {
    session->s_snmp_errno = error;
    session->s_errno = errno;
    return nullptr;
  }
  if (session->sndMsgMaxSize > t->msgMaxSize) session->sndMsgMaxSize = t->msgMaxSize;
  if (session->rcvMsgMaxSize > t->msgMaxSize) session->rcvMsgMaxSize = t->msgMaxSize;

  // A user entry cached for this (engine, name) by an earlier session would
  // be used instead of this session's keys.
  if (session->version == SNMP_VERSION_3 && session->securityName && session->securityNameLen > 0 &&
      session->securityEngineIDLen > 0)
    ForgetUsers(session->securityName, session->securityEngineID, session->securityEngineIDLen, true, false);

  // The engine's own probe would wait in select() on the key: it never
  // runs at the open; the first request probes through this transport.
  const u_long flags = session->flags;
  session->flags |= SNMP_FLAGS_DONT_PROBE;
  void* handle = snmp_sess_add(session, t, nullptr, nullptr);  // frees the transport when it fails
  session->flags = flags;
  if (!handle) {
    if (session->s_snmp_errno == 0) session->s_snmp_errno = SNMPERR_GENERR;
    return nullptr;
  }
  snmp_sess_session(handle)->flags &= ~SNMP_FLAGS_DONT_PROBE;
  return handle;
}

void pmc_snmp_sess_close(void* handle) {
  if (!handle) return;
  SnmpEngineLock lock;
  snmp_sess_close(handle);
}

// ---- read step

int pmc_snmp_sess_read(void* handle, fd_set* fds, timeval* timeout, int* count) {
  int ignored = 0;
  if (!count) count = &ignored;
  if (!handle) return 0;
  SnmpEngineLock lock;
  netsnmp_session* session = snmp_sess_session(handle);
  netsnmp_transport* t = snmp_sess_transport(handle);
  TransportState* state = StateOf(t);
  if (!session || !state || !fds || t->sock < 0 || !FD_ISSET(t->sock, fds)) return 0;

  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kReceiveBuffer]);
  if (!buffer) {
    session->s_snmp_errno = SNMPERR_MALLOC;
    *count = -1;
    return -1;
  }
  long waitMs = -1;
  if (timeout) waitMs = static_cast<long>(timeout->tv_sec) * 1000 + (static_cast<long>(timeout->tv_usec) / 1000) % 1000;
  if (waitMs < -1) waitMs = 0;
  const uint64_t deadline = TransportTickMs() + static_cast<uint64_t>(waitMs < 0 ? 0 : waitMs);

  for (;;) {
    TransportReceive got = state->channel->Receive(buffer.get(), kReceiveBuffer, waitMs);
    if (got.length == TransportReceive::kNotReached) {
      *count = got.status == -203 ? 0 : -1;
      if (got.status != -203) errno = got.error;
      return 0;
    }
    if (got.status != 0 || got.length < 0) {
      session->s_snmp_errno = SNMPERR_BAD_RECVFROM;
      session->s_errno = got.error;
      snmp_set_detail(std::strerror(got.error));
      *count = -1;
      return -1;
    }
    const bool accepted = state->broadcast || state->channel->local() || state->channel->IsPeer(got.sender);
    if (!accepted) {
      // Not the peer: a unicast request takes its answer from the peer
      // only. Wait on for the rest of the time.
      ++state->counters.dropped;
      if (waitMs >= 0) {
        const uint64_t now = TransportTickMs();
        if (now >= deadline) {
          *count = 0;
          return 0;
        }
        waitMs = static_cast<long>(deadline - now);
      }
      continue;
    }
    ++state->counters.received;
    state->pending = buffer.get();
    state->pending_length = static_cast<size_t>(got.length);
    state->pending_sender = &got.sender;
    *count = 1;
    const int result = snmp_sess_read(handle, fds);
    state->pending = nullptr;
    state->pending_length = 0;
    state->pending_sender = nullptr;
    return result;
  }
}

// ---- synchronous request

namespace {

bool ExpectsResponse(const netsnmp_pdu* pdu) {
  switch (pdu->command) {
    case SNMP_MSG_RESPONSE:
    case SNMP_MSG_TRAP:
    case SNMP_MSG_TRAP2:
    case SNMP_MSG_REPORT:
      return false;
    default:
      return true;
  }
}

// The engine-id probe of a v3 session that does not know its peer's engine
// yet, through this transport; then the USM user entry from the session's
// keys. STAT_SUCCESS, or the probe's failure with s_snmp_errno set.
int ProbeEngineId(void* handle, netsnmp_session* live) {
  live->flags |= SNMP_FLAGS_DONT_PROBE;  // the probe itself must not probe
  netsnmp_pdu* request = pmc_snmp_build_probe_pdu();
  netsnmp_pdu* response = nullptr;
  const int status = request ? snmp_sess_synch_response_cb(handle, request, &response, nullptr) : STAT_ERROR;
  if (response) snmp_free_pdu(response);
  if (live->securityEngineIDLen == 0) {
    int reason = SNMPERR_UNKNOWN_ENG_ID;
    if (!request) reason = SNMPERR_MALLOC;
    else if (status == STAT_TIMEOUT) reason = SNMPERR_TIMEOUT;
    else if (status == STAT_SUCCESS) reason = SNMPERR_INVALID_MSG;  // a Report was expected
    else if (live->s_snmp_errno == SNMPERR_BAD_SENDTO || live->s_snmp_errno == SNMPERR_BAD_RECVFROM)
      reason = live->s_snmp_errno;
    live->s_snmp_errno = reason;
    SET_SNMP_ERROR(reason);
    live->flags &= ~SNMP_FLAGS_DONT_PROBE;  // the next request probes again
    return status == STAT_TIMEOUT ? STAT_TIMEOUT : STAT_ERROR;
  }
  live->s_snmp_errno = SNMPERR_SUCCESS;
  if (live->securityName && live->securityNameLen > 0)
    ForgetUsers(live->securityName, live->securityEngineID, live->securityEngineIDLen, true, false);
  if (usm_create_user_from_session(live) != SNMPERR_SUCCESS) {
    live->s_snmp_errno = SNMPERR_UNKNOWN_USER_NAME;
    return STAT_ERROR;
  }
  if (live->engineBoots || live->engineTime)
    set_enginetime(live->securityEngineID, live->securityEngineIDLen, live->engineBoots, live->engineTime, TRUE);
  return STAT_SUCCESS;
}

}  // namespace

int snmp_sess_synch_response_cb(void* handle, snmp_pdu* pdu, snmp_pdu** response, PmcEngineCallback callback) {
  if (response) *response = nullptr;
  SnmpEngineLock lock;
  netsnmp_session* session = handle ? snmp_sess_session(handle) : nullptr;
  if (!session || !StateOf(snmp_sess_transport(handle))) {
    if (pdu) snmp_free_pdu(pdu);
    return STAT_ERROR;
  }
  if (pdu && session->version == SNMP_VERSION_3 &&
      session->securityEngineIDLen == 0 && !(session->flags & SNMP_FLAGS_DONT_PROBE) && ExpectsResponse(pdu)) {
    const int probed = ProbeEngineId(handle, session);
    if (probed != STAT_SUCCESS) {
      snmp_free_pdu(pdu);
      return probed;
    }
  }
  SyncFrame frame{};
  frame.callback = callback ? callback : SynchronousInput;
  frame.engine_unknown = session->securityEngineIDLen == 0;
  frame.context_unknown = session->contextEngineIDLen == 0;
  const netsnmp_callback savedCallback = session->callback;
  void* const savedMagic = session->callback_magic;
  session->callback = SyncTrampoline;
  session->callback_magic = &frame;

  synch_state& state = frame.state;
  state.reqid = pdu ? snmp_sess_send(handle, pdu) : 0;
  if (state.reqid == 0) {
    if (pdu) snmp_free_pdu(pdu);
    state.status = STAT_ERROR;
  } else {
    state.waiting = 1;
  }

  while (state.waiting) {
    int count = -1;
    int fdCount = 0;
    fd_set fds;
    FD_ZERO(&fds);
    int block = 1;
    timeval wait{0, 0};
    snmp_sess_select_info_flags(handle, &fdCount, &fds, &wait, &block, NETSNMP_SELECT_NOALARMS);
    if (block == 1) {
      // No request is outstanding: nothing can end the wait any more.
      state.waiting = 0;
      if (state.status == STAT_SUCCESS && !state.pdu) state.status = STAT_ERROR;
      break;
    }
    pmc_snmp_sess_read(handle, &fds, &wait, &count);
    if (count == 0) {
      snmp_sess_timeout(handle);
    } else if (count == -1) {
      if (errno == EINTR) continue;
      SET_SNMP_ERROR(SNMPERR_GENERR);
      snmp_set_detail(std::strerror(errno));
      state.status = STAT_ERROR;
      state.waiting = 0;
    } else if (count < 1) {
      state.status = STAT_ERROR;
      state.waiting = 0;
    }
  }
  if (response) *response = state.pdu;
  else if (state.pdu) snmp_free_pdu(state.pdu);
  session->callback = savedCallback;
  session->callback_magic = savedMagic;
  return state.status;
}

// ---- helpers

int pmc_snmp_sess_set_broadcast(void* handle, bool on) {
  if (!handle) return -1;
  SnmpEngineLock lock;
  TransportState* state = StateOf(snmp_sess_transport(handle));
  if (!state) return -1;
  if (state->channel->SetBroadcast(on) != 0) return -1;
  state->broadcast = on;
  return 0;
}

bool pmc_snmp_pdu_sender(const snmp_pdu* pdu, const char** text, size_t* length, int32_t* type, uint16_t* port) {
  if (!pdu) return false;
  SenderHead head{};
  const char* t = nullptr;
  if (!ReadSenderRecord(pdu->transport_data, pdu->transport_data_length, &head, &t)) return false;
  if (text) *text = t;
  if (length) *length = head.length;
  if (type) *type = head.type;
  if (port) *port = head.port;
  return true;
}

snmp_pdu* pmc_snmp_build_probe_pdu() {
  SnmpEngineLock lock;
  netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GET);
  if (!pdu) return nullptr;
  pdu->version = SNMP_VERSION_3;
  pdu->securityName = strdup("");
  pdu->securityNameLen = 0;
  pdu->securityLevel = SNMP_SEC_LEVEL_NOAUTH;
  pdu->securityModel = SNMP_SEC_MODEL_USM;
  if (!pdu->securityName) {
    snmp_free_pdu(pdu);
    return nullptr;
  }
  // The engine's empty user, which the probe is sent as.
  if (!usm_get_user(nullptr, 0, pdu->securityName)) {
    auto* user = static_cast<usmUser*>(std::calloc(1, sizeof(usmUser)));
    if (!user) {
      snmp_free_pdu(pdu);
      return nullptr;
    }
    user->name = strdup("");
    user->secName = strdup("");
    user->authProtocolLen = sizeof usmNoAuthProtocol / sizeof(oid);
    user->authProtocol = snmp_duplicate_objid(usmNoAuthProtocol, user->authProtocolLen);
    user->privProtocolLen = sizeof usmNoPrivProtocol / sizeof(oid);
    user->privProtocol = snmp_duplicate_objid(usmNoPrivProtocol, user->privProtocolLen);
    if (!user->name || !user->secName || !user->authProtocol || !user->privProtocol) {
      usm_free_user(user);
      snmp_free_pdu(pdu);
      return nullptr;
    }
    usm_add_user(user);
  }
  return pdu;
}

int pmc_snmp_forget_user(const char* security_name, const unsigned char* engine_id, size_t engine_id_length,
                         bool engine_times) {
  if (!security_name) return 0;
  SnmpEngineLock lock;
  return ForgetUsers(security_name, engine_id, engine_id_length, engine_id != nullptr, engine_times);
}

bool pmc_snmp_sess_counters(void* handle, PmcTransportCounters* out) {
  if (!handle || !out) return false;
  SnmpEngineLock lock;
  TransportState* state = StateOf(snmp_sess_transport(handle));
  if (!state) return false;
  *out = state->counters;
  return true;
}

}  // namespace NPmcEngine
