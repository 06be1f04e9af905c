// V3EngineBracket: what surrounds every call of the SNMPv3 session. It
// counts one more user of the engine's lock table (the first user makes
// the locks), holds the engine lock and starts the calling thread's engine
// state; its end shuts the thread's engine state down again, lets the lock
// go and counts the user off (the last one deletes the locks).
#pragma once

#include "devquery/session/v3_engine_link.h"

class V3EngineBracket {
 public:
  V3EngineBracket();
  ~V3EngineBracket();
  V3EngineBracket(const V3EngineBracket&) = delete;
  V3EngineBracket& operator=(const V3EngineBracket&) = delete;

 private:
  struct LockTableUse {
    LockTableUse();
    ~LockTableUse();
  };
  LockTableUse table_;
  v3_link::EngineUse engine_;
  struct ThreadState {
    ThreadState();
    ~ThreadState();
  };
  ThreadState thread_;
};
