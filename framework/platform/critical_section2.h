// A Win32 critical section (re-entrant) owned by an object: initialised
// when the object is made, deleted by its destructor. Users may enter and
// leave it through Get() or the members.
#pragma once

#include "compat/windows.h"

namespace Kppf {

class CCriticalSection2 {
 public:
  CCriticalSection2() { InitializeCriticalSection(&cs_); }
  CCriticalSection2(const CCriticalSection2&) = delete;
  CCriticalSection2& operator=(const CCriticalSection2&) = delete;
  virtual ~CCriticalSection2() { DeleteCriticalSection(&cs_); }

  void Enter() { EnterCriticalSection(&cs_); }
  void Leave() { LeaveCriticalSection(&cs_); }
  bool TryEnter() { return TryEnterCriticalSection(&cs_) != FALSE; }
  CRITICAL_SECTION* Get() { return &cs_; }

  // Holds the section for a scope.
  class Lock {
   public:
    explicit Lock(CCriticalSection2& cs) : cs_(cs) { cs_.Enter(); }
    ~Lock() { cs_.Leave(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    CCriticalSection2& cs_;
  };

 private:
  CRITICAL_SECTION cs_;
};

}  // namespace Kppf
