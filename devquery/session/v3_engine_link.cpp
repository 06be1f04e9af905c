// The engine link over the library's own engine transports
// (devquery/engine/snmp_transport.h): sessions whose datagrams go through
// DataGramSocket, the engine lock and its one-time set-up.
#include "devquery/session/v3_netsnmp.h"

#include "devquery/session/v3_engine_link.h"

#include <cstdlib>
#include <memory>

#include "compat/module.h"
#include "devquery/engine/snmp_transport.h"

namespace v3_link {

struct EngineUse::Lock {
  NPmcEngine::SnmpEngineLock lock;
};

namespace {

// The engine is set up once and never shut down (its shutdown does not give
// back all it allocated). Its library is kept loaded for the life of the
// process, so that unloading this library neither loses the engine's
// memory nor sets it up a second time when this library is loaded again
// (the engine then finds itself set up already).
bool KeepEngineLoaded() {
  HMODULE engine = nullptr;
  return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                            reinterpret_cast<LPCWSTR>(&init_snmp), &engine) != FALSE;
}

}  // namespace

EngineUse::EngineUse() : lock_(std::make_unique<Lock>()) {
  static const bool kept = KeepEngineLoaded();
  (void)kept;
}

EngineUse::~EngineUse() = default;

void* OpenSession(snmp_session* config) {
  config->s_snmp_errno = 0;
  config->s_errno = 0;
  return NPmcEngine::pmc_snmp_sess_open(config);
}

snmp_session* SessionOf(void* handle) { return handle ? snmp_sess_session(handle) : nullptr; }

void CloseSession(void* handle) { NPmcEngine::pmc_snmp_sess_close(handle); }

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

bool SetBroadcast(void* handle) { return NPmcEngine::pmc_snmp_sess_set_broadcast(handle, true) == 0; }

void SetNoProbe(void* handle) {
  if (netsnmp_session* s = SessionOf(handle)) s->flags |= SNMP_FLAGS_DONT_PROBE;
}

int SynchResponse(void* handle, snmp_pdu* pdu, snmp_pdu** response) {
  *response = nullptr;
  return NPmcEngine::snmp_sess_synch_response_cb(handle, pdu, response, nullptr);
}

int SynchResponseCb(void* handle, snmp_pdu* pdu, snmp_pdu** response, Callback callback) {
  *response = nullptr;
  return NPmcEngine::snmp_sess_synch_response_cb(handle, pdu, response, callback);
}

void SetCollector(void* handle, void* collector) {
  if (netsnmp_session* s = SessionOf(handle)) s->myvoid = collector;
}

void* CollectorOf(snmp_session* session) { return session ? session->myvoid : nullptr; }

snmp_pdu* BuildProbePdu() { return NPmcEngine::pmc_snmp_build_probe_pdu(); }

void ForgetUser(const char* securityName, const unsigned char* engineId, size_t engineIdLength) {
  if (!securityName || !*securityName || !engineId || engineIdLength == 0) return;
  NPmcEngine::pmc_snmp_forget_user(securityName, engineId, engineIdLength, true);
}

std::string SenderText(snmp_pdu* pdu) {
  const char* text = nullptr;
  size_t length = 0;
  if (!pdu || !NPmcEngine::pmc_snmp_pdu_sender(pdu, &text, &length, nullptr, nullptr) || !text) return {};
  return std::string(text, length);
}

}  // namespace v3_link
