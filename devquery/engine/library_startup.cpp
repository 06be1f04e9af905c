/*
 * Builds the process-wide objects from one ordered table and undoes them backwards. library_load
 * copies the table into a StartupSequence, whose load runs the steps in turn and hands each unload
 * step either to the registrar or to pending_. library_unload drains pending_ from the back and
 * drops the sequence, after which a new load starts afresh. Both hold g_libraryLock throughout.
 */
#include "devquery/engine/library_startup.h"

#include <mutex>
#include <optional>

#include "devquery/ber/pms_trans_stream.h"
#include "devquery/engine/capi_context.h"
#include "devquery/engine/engine_state.h"
#include "devquery/engine/thread_global.h"
#include "devquery/log/logger_handle.h"
#include "devquery/net/pmc_address_layer.h"
#include "devquery/net/pmc_local_routes.h"
#include "devquery/net/pmc_socket_api.h"

namespace NPmcEngine {
namespace {

void LoadLocalRoutesLock() { LocalRoutesLock::create(); }
void UnloadLocalRoutesLock() { LocalRoutesLock::destroy(); }
void LoadSocketLogger() { SocketLogger(); }
void UnloadSocketLibrary() { NPmcSocketAPI::unload(); }
void UnloadAddressLayer() { pmc_address_layer_release(); }
// StartupObject::load takes no argument, so each registration group has its own wrapper.
void LoadGlobals0() { register_engine_globals(0); }
void LoadGlobals1() { register_engine_globals(1); }
void LoadGlobals2() { register_engine_globals(2); }
void LoadGlobals3() { register_engine_globals(3); }
void LoadEngineLock() { EngineLock::create(); }
void UnloadEngineLock() { EngineLock::destroy(); }
void UnloadStore() { ThreadGlobalStore::destroy_all(); }
void LoadSnmpLogger() { SnmpLogger(); }
void LoadTransStream() { PmsTransStreamFactory(); }

std::mutex g_libraryLock;
std::optional<StartupSequence> g_library;

}  // namespace

const std::vector<StartupObject>& library_startup_objects() {
  // Row order decides teardown too: the rows with an unload step run it in the order 12, 10, 8, 6,
  // 4, 1.
  static const std::vector<StartupObject> objects = {
      {1, "local-routes creation lock", LoadLocalRoutesLock, UnloadLocalRoutesLock},
      {2, "\"socket\" logger handle", LoadSocketLogger, nullptr},
      {3, "socket-library load lock", nullptr, nullptr},
      {4, "socket library", nullptr, UnloadSocketLibrary},
      {5, "address-layer lock", nullptr, nullptr},
      {6, "address layer", nullptr, UnloadAddressLayer},
      {7, "engine globals, first group", LoadGlobals0, nullptr},
      {8, "CryptoAPI contexts", nullptr, capi_teardown_all},
      {9, "engine globals", LoadGlobals1, nullptr},
      {10, "EngineLock", LoadEngineLock, UnloadEngineLock},
      {11, "engine globals", LoadGlobals2, nullptr},
      {12, "per-thread store and registry", nullptr, UnloadStore},
      {13, "engine globals, last group", LoadGlobals3, nullptr},
      {14, "\"snmp\" logger handle", LoadSnmpLogger, nullptr},
      {15, "\"TransStream\" translator factory", LoadTransStream, nullptr},
      {16, "\"null_file\" appender", nullptr, nullptr},
      {17, "log-manager creation lock", nullptr, nullptr},
      {18, "\"null_standard\" appender", nullptr, nullptr},
  };
  return objects;
}

void StartupSequence::load(Registrar registrar) {
  for (const StartupObject& o : objects_) {
    if (o.load) o.load();
    // Recorded even when the load step is null, so a full load of the library's table gives 1 to
    // 18.
    events_.push_back(o.number);
    if (!o.unload) continue;
    // atexit runs its functions last in, first out, which gives the same reverse order as
    // pending_. A step given to the registrar is not in pending_, so unload() neither runs nor
    // records it.
    if (registrar) registrar(o.unload);
    else pending_.push_back(&o);
  }
}

void StartupSequence::unload() {
  while (!pending_.empty()) {
    const StartupObject* o = pending_.back();
    pending_.pop_back();
    o->unload();
    events_.push_back(-o->number);
  }
}

void library_load(StartupSequence::Registrar registrar) {
  // The mutex is not recursive and is held while the steps run, so no load step may call
  // library_load, library_unload or library_loaded.
  std::lock_guard<std::mutex> lock(g_libraryLock);
  if (g_library) return;
  // Built in place before loading, since pending_ will hold pointers into this sequence's own
  // objects_.
  g_library.emplace(library_startup_objects());
  g_library->load(registrar);
}

void library_unload() {
  std::lock_guard<std::mutex> lock(g_libraryLock);
  if (!g_library) return;
  g_library->unload();
  g_library.reset();
}

bool library_loaded() {
  std::lock_guard<std::mutex> lock(g_libraryLock);
  return g_library.has_value();
}

}  // namespace NPmcEngine
