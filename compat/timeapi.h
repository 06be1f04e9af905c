// Time of the stand-in system, all from System::Current().clock().
#pragma once

#include "compat/win_types.h"

extern "C" {
// Cut to 32 bits, so it starts again from 0 after about 49.7 days; GetTickCount64 does not.
KP_API DWORD GetTickCount();
KP_API ULONGLONG GetTickCount64();
KP_API void Sleep(DWORD ms);
KP_API void GetSystemTime(LPSYSTEMTIME st);
KP_API void GetLocalTime(LPSYSTEMTIME st);
KP_API void GetSystemTimeAsFileTime(LPFILETIME ft);
KP_API BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft);
KP_API BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st);
// Shifts by the offset the clock reports at the call, whatever date ft holds.
KP_API BOOL FileTimeToLocalFileTime(const FILETIME* ft, LPFILETIME local);
KP_API LONG CompareFileTime(const FILETIME* a, const FILETIME* b);
}
