/*
 * Pairs the engine's start and stop calls in member objects, so that reverse destruction shuts the
 * thread state down while the engine lock is still held.
 */
#include "devquery/session/v3_engine_bracket.h"

#include "devquery/engine/engine_state.h"

V3EngineBracket::LockTableUse::LockTableUse() { NPmcEngine::snmp_res_init(); }
V3EngineBracket::LockTableUse::~LockTableUse() { NPmcEngine::snmp_res_destroy_mutex(); }

V3EngineBracket::ThreadState::ThreadState() { NPmcEngine::init_snmp(""); }
V3EngineBracket::ThreadState::~ThreadState() { NPmcEngine::snmp_shutdown(""); }

V3EngineBracket::V3EngineBracket() = default;
V3EngineBracket::~V3EngineBracket() = default;
