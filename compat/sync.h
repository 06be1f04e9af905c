// Critical sections: re-entrant locks owned by one thread at a time.
#pragma once

#include "compat/win_types.h"

struct CRITICAL_SECTION {
  void* impl;  // the lock, made by InitializeCriticalSection
  LONG RecursionCount;
  DWORD OwningThread;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
using PCRITICAL_SECTION = CRITICAL_SECTION*;

extern "C" {
KP_API void InitializeCriticalSection(LPCRITICAL_SECTION cs);
KP_API void DeleteCriticalSection(LPCRITICAL_SECTION cs);
KP_API void EnterCriticalSection(LPCRITICAL_SECTION cs);
KP_API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
KP_API void LeaveCriticalSection(LPCRITICAL_SECTION cs);
}
