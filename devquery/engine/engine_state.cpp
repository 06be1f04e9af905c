/*
 * Keeps two kinds of engine state: a counted table of critical sections shared by the process, and
 * four values held per thread through ThreadGlobal handles. Users of the table pair snmp_res_init
 * with snmp_res_destroy_mutex around their lock calls. The per-thread values need
 * register_engine_globals first; init_snmp then resets them for the calling thread and
 * snmp_shutdown releases them.
 */
#include "devquery/engine/engine_state.h"

#include <atomic>
#include <cstring>

#include "compat/sync.h"
#include "devquery/engine/capi_context.h"
#include "devquery/engine/thread_global.h"

namespace NPmcEngine {
namespace {

CRITICAL_SECTION g_table[kEngineLockGroups][kEngineLockResources];
// Changed only under EngineLock, but atomic because the lock and unlock calls read it without that
// lock.
std::atomic<uint32_t> g_useCount{0};

bool InTable(int group, int resource) {
  return group >= 0 && group < kEngineLockGroups && resource >= 0 && resource < kEngineLockResources;
}

// --- Engine globals ---

struct AppType {
  char text[64];
};

const int32_t kZero = 0;
const AppType kAppType = {"net-snmp"};

ThreadGlobal<int32_t> g_initDone(&kZero);
ThreadGlobal<AppType> g_appType(&kAppType);
ThreadGlobal<void*> g_sessionList;
ThreadGlobal<int32_t> g_errno(&kZero);

}  // namespace

int snmp_res_init() {
  EngineLockGuard lock;
  if (!lock.ok()) return -1;
  if (g_useCount.load() == 0) {
    for (auto& group : g_table)
      for (auto& cs : group) InitializeCriticalSection(&cs);
  }
  // Counted only after the sections are initialised, so a lock call that sees the count leave 0
  // finds them ready.
  g_useCount.fetch_add(1);
  return 0;
}

int snmp_res_destroy_mutex() {
  EngineLockGuard lock;
  if (!lock.ok()) return -1;
  const uint32_t count = g_useCount.load();
  if (count == 0) return 0;
  if (count == 1) {
    for (auto& group : g_table)
      for (auto& cs : group) DeleteCriticalSection(&cs);
  }
  g_useCount.store(count - 1);
  return 0;
}

int snmp_res_lock(int group, int resource) {
  // Tested before the range, so group 3 with resource 1 gives 0 while group 3 with resource 0
  // gives 14.
  if (resource == kEngineResourceSessionList) return 0;
  if (!InTable(group, resource) || g_useCount.load() == 0) return kEngineLockBadArgument;
  EnterCriticalSection(&g_table[group][resource]);
  return 0;
}

int snmp_res_unlock(int group, int resource) {
  if (resource == kEngineResourceSessionList) return 0;
  if (!InTable(group, resource) || g_useCount.load() == 0) return kEngineLockBadArgument;
  LeaveCriticalSection(&g_table[group][resource]);
  return 0;
}

uint32_t snmp_res_use_count() { return g_useCount.load(); }

bool snmp_res_table_exists() { return g_useCount.load() != 0; }

bool register_engine_globals(int group) {
  switch (group) {
    case 0:
      return g_initDone.register_global() && g_appType.register_global();
    case 1:
      return g_sessionList.register_global();
    case 2:
      return g_errno.register_global();
    case 3:
      return true;
    default:
      return false;
  }
}

int32_t* engine_init_done() { return g_initDone.get(); }

char* engine_app_type() {
  AppType* a = g_appType.get();
  return a ? a->text : nullptr;
}

void** engine_session_list() { return g_sessionList.get(); }

int32_t* engine_errno() { return g_errno.get(); }

void init_snmp(const char* type, void (*engine_init)(const char*)) {
  // The reset must come before the flag is read: it puts the flag back to 0, so a repeated call on
  // the same thread initialises again.
  if (ThreadGlobalRegistry* registry = ThreadGlobalRegistry::instance()) registry->reset_thread();
  int32_t* done = engine_init_done();
  if (done && *done) return;
  if (char* app = engine_app_type(); app && type && *type) {
    // strncpy adds no terminator when it fills its 63 bytes, hence the next line; a 70-character
    // type is kept as its first 63. A null or empty type leaves the text as it was.
    std::strncpy(app, type, sizeof(AppType::text) - 1);
    app[sizeof(AppType::text) - 1] = '\0';
  }
  if (engine_init) engine_init(type);
  if (done) *done = 1;
}

void snmp_shutdown(const char* type, void (*engine_shutdown)(const char*)) {
  // The hook runs first, while the thread's globals still exist.
  if (engine_shutdown) engine_shutdown(type);
  if (ThreadGlobalRegistry* registry = ThreadGlobalRegistry::instance()) registry->release_thread();
}

}  // namespace NPmcEngine
