// The library's process-wide start-up objects, built in one explicit order
// at load and torn down in the reverse order at unload (no object relies on
// the order in which the C++ runtime runs static initialisers of different
// files).
#pragma once

#include <cstddef>
#include <vector>

namespace NPmcEngine {

// One start-up object: what its load step does and, when it has one, its
// unload step (registered when the load step has run).
struct StartupObject {
  int number;         // 1..18
  const char* name;
  void (*load)();     // null: nothing to do at load
  void (*unload)();   // null: nothing to undo, or the object's own static
                      // storage ends it at process exit
};

// The 18 start-up objects in load order:
//   1 the creation lock of the local routes (created, deleted), 2 the
//     "socket" logger handle, 3 the socket-library load lock (its own
//     static), 4 the socket library (freed at unload),
//   5 the address-layer lock (its own static), 6 the address layer (freed
//     at unload), 7 engine globals group 0, 8 the general, DES and AES
//     CryptoAPI contexts (torn down, and the derived keys wiped, at unload),
//     9 engine globals group 1,
//   10 EngineLock (created, deleted), 11 engine globals group 2,
//   12 the per-thread store and its registry (destroyed at unload),
//   13 engine globals group 3, 14 the "snmp" logger handle, 15 the
//   "TransStream" translator factory, 16 the "null_file" appender, 17 the
//   log manager's creation lock, 18 the "null_standard" appender (16 to 18
//   live in the logger's own static storage).
const std::vector<StartupObject>& library_startup_objects();

// Runs a table of start-up objects. Each unload step is registered when
// its object's load step has run: with `registrar` when given (the
// library passes atexit, so the steps interleave correctly with the
// destructors of function-local statics built during load), else on the
// sequence's own stack, which unload() runs backwards.
class StartupSequence {
 public:
  using Registrar = int (*)(void (*)());
  explicit StartupSequence(std::vector<StartupObject> objects) : objects_(std::move(objects)) {}

  void load(Registrar registrar = nullptr);
  void unload();
  // What ran: +n for the load step of object n, -n for its unload step.
  const std::vector<int>& events() const { return events_; }

 private:
  std::vector<StartupObject> objects_;
  std::vector<const StartupObject*> pending_;
  std::vector<int> events_;
};

// The library's own sequence: load once (a second call does nothing) and
// unload (then loadable again). The shared library loads at its module
// entry's attach (devquery/dll_entry.cpp) with atexit as registrar, so its
// unload steps run when the module is unloaded; programs that link the
// library's code statically (its tests) load without a registrar and unload
// themselves.
void library_load(StartupSequence::Registrar registrar = nullptr);
void library_unload();
bool library_loaded();

}  // namespace NPmcEngine
