// The engine link over Net-SNMP's own single-session interface and its
// stock UDP transports.
#include "devquery/session/v3_netsnmp.h"

#include "devquery/session/v3_engine_link.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace v3_link {
namespace {

std::recursive_mutex& EngineLock() {
  static std::recursive_mutex lock;
  return lock;
}

bool g_engineReady = false;  // guarded by EngineLock

void SetUpEngine() {
  if (g_engineReady) return;
  // Nothing from the host: no configuration files, no persistent state,
  // no MIB files (object identifiers are always numeric here).
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_LOAD_HOST_FILES, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIB_ERRORS, 0);
  netsnmp_ds_set_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIB_WARNINGS, 0);
  netsnmp_set_mib_directory("");
  init_snmp("");
  g_engineReady = true;
}

using Clock = std::chrono::steady_clock;

timeval ToTimeval(Clock::duration d) {
  if (d < Clock::duration::zero()) d = Clock::duration::zero();
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(d).count();
  timeval tv;
  tv.tv_sec = static_cast<time_t>(us / 1000000);
  tv.tv_usec = static_cast<suseconds_t>(us % 1000000);
  return tv;
}

}  // namespace

EngineUse::EngineUse() {
  EngineLock().lock();
  SetUpEngine();
}

EngineUse::~EngineUse() { EngineLock().unlock(); }

void* OpenSession(snmp_session* config) {
  config->s_snmp_errno = 0;
  config->s_errno = 0;
  return snmp_sess_open(config);
}

snmp_session* SessionOf(void* handle) { return handle ? snmp_sess_session(handle) : nullptr; }

void CloseSession(void* handle) {
  if (handle) snmp_sess_close(handle);
}

void SessionError(void* handle, int* sysErrno, int* snmpErrno, std::string* text) {
  *sysErrno = 0;
  *snmpErrno = 0;
  text->clear();
  if (!handle) return;
  char* detail = nullptr;
  snmp_sess_error(handle, sysErrno, snmpErrno, &detail);
  if (detail) {
    *text = detail;
    std::free(detail);
  }
}

bool SetBroadcast(void* handle) {
  netsnmp_transport* t = handle ? snmp_sess_transport(handle) : nullptr;
  if (!t || t->sock < 0) return false;
  int on = 1;
  return setsockopt(t->sock, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
}

int SynchResponse(void* handle, snmp_pdu* pdu, snmp_pdu** response) {
  *response = nullptr;
  return snmp_sess_synch_response(handle, pdu, response);
}

int SynchResponseCb(void* handle, snmp_pdu* pdu, snmp_pdu** response, Callback callback) {
  *response = nullptr;
  netsnmp_session* session = snmp_sess_session(handle);
  synch_state state{};
  // Answers the engine no longer matches to the request reach the
  // session's callback.
  const snmp_callback savedCallback = session->callback;
  void* const savedMagic = session->callback_magic;
  session->callback = callback;
  session->callback_magic = &state;

  // When the engine holds no request any more, the wait still ends after
  // all tries' time.
  const auto tries = static_cast<long>(session->retries < 0 ? 1 : session->retries + 1);
  const auto deadline = Clock::now() + std::chrono::microseconds(session->timeout) * tries;

  const int requestId = snmp_sess_async_send(handle, pdu, callback, &state);
  if (requestId == 0) {
    snmp_free_pdu(pdu);
    state.status = STAT_ERROR;
  } else {
    state.waiting = 1;
    state.reqid = requestId;
  }
  while (state.waiting) {
    fd_set fds;
    FD_ZERO(&fds);
    int numfds = 0;
    int block = 1;
    timeval tv{0, 0};
    snmp_sess_select_info(handle, &numfds, &fds, &tv, &block);
    if (block) tv = ToTimeval(deadline - Clock::now());
    const int count = select(numfds, &fds, nullptr, nullptr, &tv);
    if (count > 0) {
      snmp_sess_read(handle, &fds);
    } else if (count == 0) {
      if (!block) {
        snmp_sess_timeout(handle);
      } else if (Clock::now() >= deadline) {
        callback(NETSNMP_CALLBACK_OP_TIMED_OUT, session, state.reqid, nullptr, &state);
        if (state.waiting) {
          state.waiting = 0;
          state.status = STAT_TIMEOUT;
        }
      }
    } else if (errno != EINTR) {
      session->s_snmp_errno = SNMPERR_GENERR;
      state.status = STAT_ERROR;
      break;
    }
  }
  *response = state.pdu;
  session->callback = savedCallback;
  session->callback_magic = savedMagic;
  return state.status;
}

void SetCollector(void* handle, void* collector) {
  if (netsnmp_session* s = SessionOf(handle)) s->myvoid = collector;
}

void* CollectorOf(snmp_session* session) { return session ? session->myvoid : nullptr; }

snmp_pdu* BuildProbePdu() {
  snmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GET);
  if (!pdu) return nullptr;
  pdu->securityName = strdup("");
  if (!pdu->securityName) {
    snmp_free_pdu(pdu);
    return nullptr;
  }
  pdu->version = SNMP_VERSION_3;
  pdu->securityNameLen = 0;
  pdu->securityLevel = SNMP_SEC_LEVEL_NOAUTH;
  pdu->securityModel = SNMP_SEC_MODEL_USM;
  return pdu;
}

void ForgetUser(const char* securityName, const unsigned char* engineId, size_t engineIdLength) {
  if (!engineId || engineIdLength == 0) return;
  // The empty name would find the engine's default user, which stays.
  if (securityName && *securityName) {
    if (struct usmUser* u = usm_get_user(const_cast<u_char*>(engineId), engineIdLength, securityName)) {
      usm_remove_user(u);
      usm_free_user(u);
    }
  }
  free_enginetime(const_cast<u_char*>(engineId), engineIdLength);
}

std::string SenderText(snmp_pdu* pdu) {
  if (!pdu || !pdu->transport_data) return {};
  const sockaddr* sa = nullptr;
  if (pdu->transport_data_length == static_cast<int>(sizeof(netsnmp_indexed_addr_pair)))
    sa = &static_cast<netsnmp_indexed_addr_pair*>(pdu->transport_data)->remote_addr.sa;
  else if (pdu->transport_data_length >= static_cast<int>(sizeof(sockaddr_in)))
    sa = static_cast<const sockaddr*>(pdu->transport_data);
  if (!sa) return {};
  char text[INET6_ADDRSTRLEN] = {};
  if (sa->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, text, sizeof text);
  } else if (sa->sa_family == AF_INET6 &&
             pdu->transport_data_length >= static_cast<int>(sizeof(sockaddr_in6))) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, text, sizeof text);
  }
  return text;
}

}  // namespace v3_link
