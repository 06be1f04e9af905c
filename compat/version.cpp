/*
 * Answers version and processor queries from the settings of the current compat::System, taking
 * only the processor count from the host. The GetVersionEx pair shares one template that fills
 * either structure size in either character width. Version checks work in two steps:
 * VerSetConditionMask packs a 3-bit comparison per field into a mask, and VerifyVersionInfoW
 * unpacks it with the same field index, so both must agree on the bit layout. Failing BOOL
 * functions set the last error, and no state is kept here between calls.
 */
#include "compat/version.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "compat/testing/system.h"

namespace {

// Info and InfoEx must begin with the same fields, because the extended form is reached by casting
// the same pointer. All checks come before the first write, so a failed call leaves the caller's
// structure untouched.
template <class Info, class InfoEx, class Char>
BOOL Fill(Info* info) {
  if (!info) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  // Saved first because the memset below clears this field too; it is written back afterwards.
  const DWORD size = info->dwOSVersionInfoSize;
  if (size != sizeof(Info) && size != sizeof(InfoEx)) return SetLastError(ERROR_INSUFFICIENT_BUFFER), FALSE;
  const compat::OsVersionSettings v = compat::System::Current().osVersion();
  if (v.versionQueryFails) return SetLastError(ERROR_NOT_SUPPORTED), FALSE;
  if (size == sizeof(InfoEx)) {
    std::memset(static_cast<void*>(info), 0, sizeof(InfoEx));
    reinterpret_cast<InfoEx*>(info)->wProductType = VER_NT_WORKSTATION;
  } else {
    std::memset(static_cast<void*>(info), 0, sizeof(Info));
  }
  info->dwOSVersionInfoSize = size;
  info->dwMajorVersion = v.major;
  info->dwMinorVersion = v.minor;
  info->dwBuildNumber = v.build;
  info->dwPlatformId = v.platformId;
  // At most 127 units are copied into the 128-unit array. The last one keeps the zero from the
  // memset and ends the text: a 200-unit text fills indexes 0 to 126.
  const size_t n = v.servicePack.size() < 127 ? v.servicePack.size() : 127;
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = v.servicePack[i];
    if constexpr (sizeof(Char) == 1) {
      info->szCSDVersion[i] = c < 0x80 ? static_cast<Char>(c) : '?';
    } else {
      info->szCSDVersion[i] = c;
    }
  }
  return TRUE;
}

}  // namespace

extern "C" {
BOOL GetVersionExA(LPOSVERSIONINFOA info) { return Fill<OSVERSIONINFOA, OSVERSIONINFOEXA, CHAR>(info); }
BOOL GetVersionExW(LPOSVERSIONINFOW info) { return Fill<OSVERSIONINFOW, OSVERSIONINFOEXW, WCHAR>(info); }
}

namespace {

// The 3-bit condition of field bit `field` in a condition mask.
int FieldIndex(DWORD field) {
  // Turns a single field bit into its position, for example VER_BUILDNUMBER (4) into 2. Zero,
  // combined bits and unknown bits give -1.
  for (int i = 0; i < 6; ++i)
    if (field == (DWORD{1} << i)) return i;
  return -1;
}

// `field` must be exactly one of the six known bits, since an index of -1 would make the shift
// count negative.
BYTE ConditionOf(ULONGLONG mask, DWORD field) {
  return static_cast<BYTE>((mask >> (3 * FieldIndex(field))) & 7);
}

template <class T>
bool Holds(T have, T want, BYTE condition) {
  switch (condition) {
    case VER_EQUAL: return have == want;
    case VER_GREATER: return have > want;
    case VER_GREATER_EQUAL: return have >= want;
    case VER_LESS: return have < want;
    case VER_LESS_EQUAL: return have <= want;
    // Three bits can also hold 0, 6 and 7, which name no comparison and so never hold.
    default: return false;
  }
}

}  // namespace

extern "C" {

ULONGLONG VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition) {
  const int i = FieldIndex(typeMask);
  if (i < 0 || condition < VER_EQUAL || condition > VER_LESS_EQUAL) return conditionMask;
  // Clears the field's old condition first, so a second call replaces it and does not OR the two
  // together. For VER_BUILDNUMBER and VER_GREATER_EQUAL, 3 goes to bit 6 and adds 0xC0.
  conditionMask &= ~(ULONGLONG{7} << (3 * i));
  return conditionMask | (ULONGLONG{condition} << (3 * i));
}

BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD typeMask, ULONGLONG conditionMask) {
  constexpr DWORD kKnown = VER_MINORVERSION | VER_MAJORVERSION | VER_BUILDNUMBER | VER_PLATFORMID |
                           VER_SERVICEPACKMINOR | VER_SERVICEPACKMAJOR;
  if (!info || typeMask == 0 || (typeMask & ~kKnown)) return SetLastError(ERROR_BAD_ARGUMENTS), FALSE;
  // Every requested field needs a nonzero condition, even the minor version, whose own condition
  // goes unused when the major version is asked too.
  for (DWORD bit = 1; bit <= VER_SERVICEPACKMAJOR; bit <<= 1)
    if ((typeMask & bit) && ConditionOf(conditionMask, bit) == 0) return SetLastError(ERROR_BAD_ARGUMENTS), FALSE;
  const compat::OsVersionSettings v = compat::System::Current().osVersion();
  if (v.versionQueryFails) return SetLastError(ERROR_NOT_SUPPORTED), FALSE;
  // A nonzero verifiedMajor switches both numbers together, so a verifiedMinor of 0 counts as a
  // real minor version.
  const DWORD major = v.verifiedMajor != 0 ? v.verifiedMajor : v.major;
  const DWORD minor = v.verifiedMajor != 0 ? v.verifiedMinor : v.minor;
  bool ok = true;
  // Major, minor and service-pack major form one version: the first field
  // of the request that differs decides, under the condition of the major
  // field when it is asked (else of the first field asked).
  const DWORD versionFields = typeMask & (VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR);
  // Packs the fields into one number with the major version highest, so an ordinary comparison
  // lets the first difference decide. Version 10.0 against a wanted 6.1 under VER_GREATER_EQUAL
  // holds, because 10 beats 6 before the minors matter. Fields not asked are 0 on both sides and
  // cannot affect the result.
  if (versionFields) {
    const DWORD lead = (versionFields & VER_MAJORVERSION)   ? VER_MAJORVERSION
                       : (versionFields & VER_MINORVERSION) ? VER_MINORVERSION
                                                            : VER_SERVICEPACKMAJOR;
    const BYTE condition = ConditionOf(conditionMask, lead);
    // The System has no service pack: its number is 0.
    const uint64_t have = (uint64_t{(versionFields & VER_MAJORVERSION) ? major : 0} << 40) |
                          (uint64_t{(versionFields & VER_MINORVERSION) ? minor : 0} << 16);
    const uint64_t want = (uint64_t{(versionFields & VER_MAJORVERSION) ? info->dwMajorVersion : 0} << 40) |
                          (uint64_t{(versionFields & VER_MINORVERSION) ? info->dwMinorVersion : 0} << 16) |
                          ((versionFields & VER_SERVICEPACKMAJOR) ? info->wServicePackMajor : 0);
    ok = Holds(have, want, condition);
  }
  // The remaining fields are compared one by one, each under its own condition, and only while
  // everything before has held.
  if (ok && (typeMask & VER_BUILDNUMBER))
    ok = Holds(v.build, info->dwBuildNumber, ConditionOf(conditionMask, VER_BUILDNUMBER));
  if (ok && (typeMask & VER_PLATFORMID))
    ok = Holds(v.platformId, info->dwPlatformId, ConditionOf(conditionMask, VER_PLATFORMID));
  if (ok && (typeMask & VER_SERVICEPACKMINOR))
    ok = Holds(WORD{0}, info->wServicePackMinor, ConditionOf(conditionMask, VER_SERVICEPACKMINOR));
  if (!ok) return SetLastError(ERROR_OLD_WIN_VERSION), FALSE;
  return TRUE;
}
}

extern "C" {
void GetSystemInfo(LPSYSTEM_INFO info) {
  if (!info) return;
  // Fields not assigned below, such as the processor type and level, stay 0.
  std::memset(static_cast<void*>(info), 0, sizeof(*info));
  // hardware_concurrency() may return 0 when the count is unknown; at least one processor is
  // reported.
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  info->wProcessorArchitecture = compat::System::Current().osVersion().processorArchitecture;
  info->dwPageSize = 4096;
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(uintptr_t{0x10000});
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(uintptr_t{0x7FFFFFFEFFFF});
  info->dwNumberOfProcessors = processors;
  // One bit per processor: 8 give 0xFF. From 64 on, the mask is set to all ones directly, because
  // shifting a 64-bit value by 64 is undefined.
  info->dwActiveProcessorMask = processors >= 64 ? ~ULONG_PTR{0} : ((ULONG_PTR{1} << processors) - 1);
  info->dwAllocationGranularity = 0x10000;
}

void GetNativeSystemInfo(LPSYSTEM_INFO info) { GetSystemInfo(info); }
}
