/*
 * Answers the time calls from the clock of compat::System::Current() and converts between FILETIME
 * and SYSTEMTIME. A FILETIME is handled as one 64-bit count of 100-nanosecond ticks since
 * 1601-01-01; Split takes it apart into a date and a time of day, and SystemTimeToFileTime puts
 * one together. Both rest on day counts in a calendar whose years begin in March. Local time is
 * the UTC count plus the clock's offset.
 */
#include "compat/timeapi.h"

#include "compat/testing/system.h"

namespace {

constexpr uint64_t kTicksPerMs = 10000;
constexpr uint64_t kTicksPerDay = 86400ull * 1000 * kTicksPerMs;

uint64_t ToU64(const FILETIME& ft) { return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }
FILETIME FromU64(uint64_t v) { return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)}; }

// Days since 1601-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count to the year before, which puts the leap day at a year's end.
  // 1601-01-01 becomes year 1600, era 4, with doy 306, and 4 * 146097 + 306 - 584694 is day 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 584694;  // 584694: days from 0000-03-01 to 1601-01-01
}

// The inverse of DaysFromCivil: day 0 gives doy 306 and mp 10, and so 1601-01-01.
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 584694;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing: the era's last day, 146096, gives (146096 - 100 + 4 -
  // 1) / 365 = 399, not 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

void Split(uint64_t ft, LPSYSTEMTIME st) {
  const int64_t days = static_cast<int64_t>(ft / kTicksPerDay);
  uint64_t rest = ft % kTicksPerDay;
  int64_t y;
  unsigned m, d;
  CivilFromDays(days, y, m, d);
  st->wYear = static_cast<WORD>(y);
  st->wMonth = static_cast<WORD>(m);
  st->wDay = static_cast<WORD>(d);
  st->wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  st->wHour = static_cast<WORD>(rest / (3600000ull * kTicksPerMs));
  rest %= 3600000ull * kTicksPerMs;
  st->wMinute = static_cast<WORD>(rest / (60000ull * kTicksPerMs));
  rest %= 60000ull * kTicksPerMs;
  st->wSecond = static_cast<WORD>(rest / (1000ull * kTicksPerMs));
  rest %= 1000ull * kTicksPerMs;
  st->wMilliseconds = static_cast<WORD>(rest / kTicksPerMs);
}

// The product is unsigned, and the conversion on return restores the sign: -60 minutes become
// -36000000000 ticks.
int64_t LocalOffsetTicks() {
  return static_cast<int64_t>(compat::System::Current().clock().LocalOffsetMinutes()) * 60000 * kTicksPerMs;
}

}  // namespace

extern "C" {

DWORD GetTickCount() { return static_cast<DWORD>(compat::System::Current().clock().TickMs()); }
ULONGLONG GetTickCount64() { return compat::System::Current().clock().TickMs(); }
void Sleep(DWORD ms) { compat::System::Current().clock().Sleep(ms); }

void GetSystemTimeAsFileTime(LPFILETIME ft) { *ft = FromU64(compat::System::Current().clock().UtcFileTime()); }

void GetSystemTime(LPSYSTEMTIME st) { Split(compat::System::Current().clock().UtcFileTime(), st); }

void GetLocalTime(LPSYSTEMTIME st) {
  Split(static_cast<uint64_t>(static_cast<int64_t>(compat::System::Current().clock().UtcFileTime()) + LocalOffsetTicks()),
        st);
}

// Leaves wDayOfWeek unread. The limit of 30827 on the year keeps the result below the high bit
// that FileTimeToSystemTime refuses.
BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
  if (!st || !ft || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
      st->wDay > 31 || st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (st->wYear % 4 == 0 && st->wYear % 100 != 0) || st->wYear % 400 == 0;
  // 1900 is no leap year, so its 29 February is refused; that of 2000 passes.
  if (st->wDay > kDays[st->wMonth - 1] + (st->wMonth == 2 && leap ? 1u : 0u)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay);
  const uint64_t v = static_cast<uint64_t>(days) * kTicksPerDay +
                     ((st->wHour * 3600ull + st->wMinute * 60ull + st->wSecond) * 1000ull + st->wMilliseconds) *
                         kTicksPerMs;
  *ft = FromU64(v);
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
  if (!ft || !st || (ft->dwHighDateTime & 0x80000000u)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Split(ToU64(*ft), st);
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* ft, LPFILETIME local) {
  if (!ft || !local) return FALSE;
  *local = FromU64(static_cast<uint64_t>(static_cast<int64_t>(ToU64(*ft)) + LocalOffsetTicks()));
  return TRUE;
}

// Compares the whole unsigned 64-bit counts, so the high half decides first.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
  const uint64_t x = ToU64(*a), y = ToU64(*b);
  return x < y ? -1 : (x > y ? 1 : 0);
}
}
