#include "devquery/net/pmc_socket_api.h"

#include <atomic>
#include <mutex>
#include <type_traits>

#include "compat/module.h"
#include "devquery/log/logger_handle.h"
#include "devquery/net/data_gram_socket.h"
#include "devquery/pmc_library.h"
#include "devquery/pmc_status.h"

namespace NPmcSocketAPI {
namespace {

Api g_api{};
bool g_ipv6 = false;
std::atomic<HMODULE> g_module{nullptr};

// Constant-initialised, so it outlives the unload at exit below.
std::mutex g_loadLock;

// One row of a binding table: the pointer variable, how a looked-up
// address is stored into it, and the export name.
struct Row {
  void* variable;
  void (*store)(void* variable, FARPROC proc);
  const char* name;
};

template <class F>
void Store(void* variable, FARPROC proc) {
  *static_cast<F*>(variable) = PmcProcAs<std::remove_pointer_t<F>>(proc);
}

#define KP_SOCKET_ROW(member) \
  Row { &g_api.member, &Store<decltype(Api::member)>, #member }

const Row kRequired[] = {
    KP_SOCKET_ROW(WSAStartup),  KP_SOCKET_ROW(WSACleanup),    KP_SOCKET_ROW(WSAGetLastError),
    KP_SOCKET_ROW(socket),      KP_SOCKET_ROW(bind),          KP_SOCKET_ROW(htons),
    KP_SOCKET_ROW(ntohs),       KP_SOCKET_ROW(getsockname),   KP_SOCKET_ROW(gethostname),
    KP_SOCKET_ROW(gethostbyname), KP_SOCKET_ROW(getsockopt),  KP_SOCKET_ROW(setsockopt),
    KP_SOCKET_ROW(inet_addr),   KP_SOCKET_ROW(inet_ntoa),     KP_SOCKET_ROW(sendto),
    KP_SOCKET_ROW(recvfrom),    KP_SOCKET_ROW(select),        KP_SOCKET_ROW(closesocket),
    KP_SOCKET_ROW(gethostbyaddr), KP_SOCKET_ROW(getservbyname), Row{nullptr, nullptr, nullptr},
};

const Row kOptional[] = {
    KP_SOCKET_ROW(getaddrinfo),
    KP_SOCKET_ROW(getnameinfo),
    KP_SOCKET_ROW(freeaddrinfo),
    Row{nullptr, nullptr, nullptr},
};

#undef KP_SOCKET_ROW

void Unbind() {
  g_api = Api{};
  g_ipv6 = false;
}

LONG Startup(WORD version, const char* message) {
  if (const LONG rc = load_library(); rc != PMC_OK) return rc;
  WSADATA data{};
  if (g_api.WSAStartup(version, &data) != 0) {
    SocketLogger().get()->Log(LOG_ERROR, message, g_api.WSAGetLastError());
    return PMC_E_FAIL;
  }
  return PMC_OK;
}

// Frees the library when the process's copy of this code goes.
struct UnloadAtExit {
  ~UnloadAtExit() { unload(); }
} g_unloadAtExit;

}  // namespace

const Api& api() { return g_api; }

LONG load_library() {
  if (g_module.load(std::memory_order_acquire)) return PMC_OK;
  std::lock_guard<std::mutex> guard(g_loadLock);
  if (g_module.load(std::memory_order_relaxed)) return PMC_OK;
  HMODULE module = PmcLoadLibrary("ws2_32.dll", 0);
  if (!module) module = PmcLoadLibrary("wsock32.dll", 0);
  if (!module) return PMC_E_FILE;
  const LONG rc = set_api(module);
  if (rc != PMC_OK) {
    // Not published: the next call binds again. The module is let go.
    Unbind();
    PmcFreeLibrary(module, 0);
    return rc;
  }
  g_module.store(module, std::memory_order_release);
  return PMC_OK;
}

LONG set_api(HMODULE module) {
  TraceScope scope("NPmcSocketAPI::set_api", SocketLogger());
  Logger* log = SocketLogger().get();
  for (const Row* row = kRequired; row->name; ++row) {
    const FARPROC proc = GetProcAddress(module, row->name);
    if (!proc) {
      log->Log(LOG_ERROR, "[NPmcSocketAPI::set_api] fail GetProcAddress \"%s\": GetLastError()=%d", row->name,
               static_cast<int>(GetLastError()));
      return PMC_E_FAIL;
    }
    row->store(row->variable, proc);
  }
  for (const Row* row = kOptional; row->name; ++row) {
    const FARPROC proc = GetProcAddress(module, row->name);
    if (!proc) {
      const DWORD error = GetLastError();
      if (error == ERROR_MOD_NOT_FOUND || error == ERROR_PROC_NOT_FOUND) {
        g_api.getaddrinfo = nullptr;
        g_api.getnameinfo = nullptr;
        g_api.freeaddrinfo = nullptr;
        g_ipv6 = false;
        return PMC_OK;
      }
      log->Log(LOG_ERROR, "[NPmcSocketAPI::set_api] fail GetProcAddress \"%s\": GetLastError()=%d", row->name,
               static_cast<int>(error));
      return PMC_E_FAIL;
    }
    row->store(row->variable, proc);
  }
  g_ipv6 = true;
  return PMC_OK;
}

bool is_ipv6_available() { return load_library() == PMC_OK && g_ipv6; }

LONG startup_v1() { return Startup(MAKEWORD(1, 1), "fail WSAStartup(1.1). WSAGetLastError()=%d"); }

LONG startup_v2() { return Startup(MAKEWORD(2, 2), "fail WSAStartup(2.2). WSAGetLastError()=%d"); }

void cleanup() {
  if (g_module.load(std::memory_order_acquire)) g_api.WSACleanup();
}

// Without g_loadLock: no other thread uses the functions now (see the
// header), and this runs while the library itself is freed, under the
// loader's lock, which load_library takes (LoadLibrary) while holding
// g_loadLock; taking it here would invert that order.
void unload() {
  // The kept sockets close while the functions are still bound.
  if (g_module.load(std::memory_order_acquire)) pmc_release_idle_sockets();
  HMODULE module = g_module.exchange(nullptr, std::memory_order_acq_rel);
  if (!module) return;
  Unbind();
  PmcFreeLibrary(module, 0);
}

}  // namespace NPmcSocketAPI
