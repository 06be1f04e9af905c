// The engine's lock table and the hooks that start and end a thread's
// engine, with the engine globals this library keeps per thread.
//
// The lock table (3 groups x 6 resources of critical sections) is process
// wide and counted: the first snmp_res_init makes it, the last
// snmp_res_destroy_mutex deletes it; the count is kept under EngineLock.
// These are this library's own functions (namespace NPmcEngine), not
// Net-SNMP's C functions of the same names.
#pragma once

#include <cstdint>

namespace NPmcEngine {

constexpr int kEngineLockGroups = 3;
constexpr int kEngineLockResources = 6;
// The session list: per thread, so never locked.
constexpr int kEngineResourceSessionList = 1;
// The answer for a group or resource outside the table (or a table that
// does not exist).
constexpr int kEngineLockBadArgument = 14;

// One more user of the lock table; the first (count 0) initialises all 18
// critical sections. 0, or -1 when EngineLock does not exist.
int snmp_res_init();
// One user less; the last (count 1) deletes all 18. A call without a user
// changes nothing. 0, or -1 when EngineLock does not exist.
int snmp_res_destroy_mutex();
// Resource 1: 0 at once, nothing locked. A group outside 0..2 or a resource
// outside 0..5, or no table: 14. Otherwise that critical section is entered
// (left): 0.
int snmp_res_lock(int group, int resource);
int snmp_res_unlock(int group, int resource);
// The users counted so far, and whether the table exists.
uint32_t snmp_res_use_count();
bool snmp_res_table_exists();

// The engine globals, by registration group: each group is registered by
// its own start-up object, in this order.
//   group 0: the done-initialisation flag (initial 0) and the application
//            type text (64 bytes, initial "net-snmp");
//   group 1: the head of the thread's session list (no initial value);
//   group 2: the engine's error number (initial 0);
//   group 3: none in this build (kept so the start-up order stays whole).
constexpr int kEngineGlobalGroups = 4;
// Registers one group; false when a slot could not be reserved.
bool register_engine_globals(int group);

// The calling thread's engine globals; null when the thread's block cannot
// be had (or the globals are not registered).
int32_t* engine_init_done();
char* engine_app_type();  // 64 bytes, NUL-terminated
void** engine_session_list();
int32_t* engine_errno();

// Starts the calling thread's engine from the initial values: every
// registered global is reset (the done flag among them, so the
// initialisation runs again), then, unless done, the type is recorded,
// `engine_init` (the linked engine's own initialisation, may be null) runs
// and the done flag is set.
void init_snmp(const char* type, void (*engine_init)(const char*) = nullptr);
// Ends the calling thread's engine: `engine_shutdown` (may be null) runs,
// then every registered global is released and the thread's block freed;
// the next engine access on this thread sees a fresh zeroed block.
void snmp_shutdown(const char* type, void (*engine_shutdown)(const char*) = nullptr);

}  // namespace NPmcEngine
