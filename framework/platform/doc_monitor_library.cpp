/*
 * Binds the entries of a library loaded at run time into one process-wide slot table and forwards
 * job calls through it. Initialization checks the platform and the registry, loads the library for
 * the first reference and then asks it for a context; later calls look up their slot and return 0
 * when it is empty. A job record goes out either as it is or rewritten into an older block layout,
 * depending on whether the optional Ex entry was bound. The load takes the library name stored by
 * the registration read, so that read has to come first.
 */
#include "framework/platform/doc_monitor_library.h"

#include <cstring>
#include <string>

#include "compat/shell_files.h"
#include "framework/platform/driver_library.h"
#include "framework/platform/text_conv.h"

namespace Kppf {

namespace {

constexpr char kRegistrationKey[] = "SOFTWARE\\Palvane\\Hubline\\Client\\JobLens";
constexpr DWORD kInstallPathBytes = 260;
constexpr DWORD kLibraryNameBytes = 128;

enum Slot {
  kExecJobLens,
  kExecJobLensPreferences,
  kInitializeJobLens,
  kUnInitializeJobLens,
  kCreateClientId,
  kSetDestinationCount,
  kSetPortName,
  kSetFriendlyName,
  kSetParamStyle,
  kSetGroupStyle,
  kCreateJobId,
  kSetJobId,
  kSetJobDestinations,
  kSetQvdData,
  kExecJobLensWithStatus,
  kExecJobLensPreferencesWithStatus,
  kSetQvdDataEx,
  kSlotCount
};

// Indexed by Slot, so both lists must keep the same order. A name left out would still compile and
// leave a null pointer at the end.
constexpr const char* kSlotNames[kSlotCount] = {
    "QvdExecJobLens",        "QvdExecJobLensPreferences", "QvdInitializeJobLens",     "QvdUnInitializeJobLens",
    "QvdCreateClientId",     "QvdSetDestinationCount",    "QvdSetPortName",           "QvdSetFriendlyName",
    "QvdSetParamStyle",      "QvdSetGroupStyle",          "QvdCreateJobId",           "QvdSetJobId",
    "QvdSetJobDestinations", "QvdSetQvdData",             "QvdExecJobLensWithStatus",
    "QvdExecJobLensPreferencesWithStatus",                "QvdSetQvdDataEx"};

// The required entries in the order they are looked up.
constexpr Slot kRequired[] = {kSetGroupStyle,     kCreateJobId,    kSetJobId,         kUnInitializeJobLens,
                              kInitializeJobLens, kSetDestinationCount, kSetPortName,  kSetFriendlyName,
                              kSetParamStyle,     kCreateClientId, kExecJobLens,      kExecJobLensPreferences,
                              kSetJobDestinations, kSetQvdData};
// A library without these still loads; the slot concerned just stays null.
constexpr Slot kOptional[] = {kExecJobLensWithStatus, kExecJobLensPreferencesWithStatus, kSetQvdDataEx};

using InitializeFn = void*(DWORD flag);
using ContextFn = LONG(void* context);
using CreateIdFn = LONG(void* context, char* buffer);
using SetDataFn = LONG(void* context, void* block);
using SetDataExFn = LONG(void* context, const void* record);

// The slots point into `module`, so whoever frees the module must clear them too.
struct JobLensState {
  std::string installPath;
  std::string libraryName;
  HMODULE module = nullptr;
  int32_t references = 0;
  bool hasEx = false;
  FARPROC slots[kSlotCount] = {};
};

JobLensState& State() {
  static JobLensState state;
  return state;
}

template <class F>
F* SlotAs(Slot slot) {
  return ProcAs<F>(State().slots[slot]);
}

void ClearSlots() {
  auto& s = State();
  for (auto& slot : s.slots) slot = nullptr;
  s.hasEx = false;
}

// Reads a string value of at most `bytes` bytes (its NUL included).
bool ReadString(HKEY key, const char* name, DWORD bytes, std::string& out) {
  std::string buffer(bytes, '\0');
  DWORD type = 0;
  DWORD size = bytes;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size) != ERROR_SUCCESS)
    return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  // Registry text need not end in a NUL, and `size` may count one, so the length is measured
  // within the buffer: "QVDAPI.DLL" stored as 11 bytes gives 10 characters.
  buffer.resize(strnlen(buffer.data(), bytes));
  out = buffer;
  return true;
}

uint32_t U32(const BYTE* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void PutU32(BYTE* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Fixed-length copy: at most `n` bytes, the rest of the field zero, no
// terminator added.
void CopyField(BYTE* to, const BYTE* from, size_t n) {
  // The scan stops at `n`, so a text without a terminator is not read past its field. "printer" in
  // a 256-byte field copies 7 bytes and zeroes 249; a full field zeroes none.
  const size_t len = strnlen(reinterpret_cast<const char*>(from), n);
  std::memcpy(to, from, len);
  std::memset(to + len, 0, n - len);
}

void Release() {
  auto& s = State();
  // Held at 0, so a surplus release cannot make the count negative and keep a later load from
  // happening.
  if (s.references > 0) --s.references;
  if (s.references == 0 && s.module) {
    JobLensUnloadLibrary(s.module);
    s.module = nullptr;
  }
}

}  // namespace

int GetPlatformKind() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (!GetVersionExA(&info)) return 0;
  if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) return 2;
  if (info.dwPlatformId == VER_PLATFORM_WIN32_NT) return 3;
  return 0;
}

bool ReadJobLensRegistration() {
  auto& s = State();
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRegistrationKey, 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
    return false;
  // Both values are read into locals and stored only after every check passed, so a failed read
  // keeps the earlier state.
  std::string installPath;
  std::string libraryName;
  // A null value name reads the key's default value.
  bool ok = ReadString(key, nullptr, kInstallPathBytes, installPath) && !installPath.empty();
  if (ok) {
    OFSTRUCT info{};
    // OF_EXIST closes the file again, so there is no handle to release.
    ok = OpenFile(installPath.c_str(), &info, OF_EXIST) != HFILE_ERROR;
  }
  ok = ok && ReadString(key, "QvdApi", kLibraryNameBytes, libraryName);
  RegCloseKey(key);
  if (!ok) return false;
  s.installPath = installPath;
  s.libraryName = libraryName;
  return true;
}

int IsJobLensInstalled(int kind) {
  if (kind != 2 && kind != 3) return 0;
  return ReadJobLensRegistration() ? 2 : 0;
}

HMODULE JobLensLoadLibrary(DWORD, LONG* error) {
  auto& s = State();
  // The product registers a file name; it is taken from the driver
  // directory only, never from the search path.
  const HMODULE module = LoadDriverLibrary(AnsiToWide(s.libraryName));
  if (!module) {
    if (error) *error = 0;
    return nullptr;
  }
  for (Slot slot : kRequired) {
    s.slots[slot] = GetProcAddress(module, kSlotNames[slot]);
    if (!s.slots[slot]) {
      FreeLibrary(module);
      // Entries found before the missing one are already in the table and would point into freed
      // code: without QvdCreateJobId, the second looked up, the slot of QvdSetGroupStyle is
      // already filled.
      ClearSlots();
      if (error) *error = kJobLensMissingEntry;
      return nullptr;
    }
  }
  for (Slot slot : kOptional) s.slots[slot] = GetProcAddress(module, kSlotNames[slot]);
  s.hasEx = s.slots[kSetQvdDataEx] != nullptr;
  if (error) *error = 0;
  return module;
}

void JobLensUnloadLibrary(HMODULE module) {
  if (module) FreeLibrary(module);
  ClearSlots();
}

void* JobLensInitializeWithError(DWORD flag, LONG* error) {
  auto& s = State();
  if (GetPlatformKind() == 0) return nullptr;
  // Runs for each new context, not just the first, and refreshes the library name. Once the
  // registration stops reading, new contexts are refused even while the library is loaded.
  if (IsJobLensInstalled(GetPlatformKind()) == 0) return nullptr;
  if (s.references == 0) {
    s.module = JobLensLoadLibrary(flag, error);
    if (!s.module) return nullptr;
  }
  ++s.references;
  auto* initialize = SlotAs<InitializeFn>(kInitializeJobLens);
  if (!initialize) return nullptr;  // the reference stays counted
  void* context = initialize(flag);
  // Undoes the count taken above: a refusal on the first context goes 0, 1, 0 and unloads, while
  // one beside an open context goes 1, 2, 1 and keeps the library.
  if (!context) Release();
  return context;
}

void* JobLensInitialize(DWORD flag) {
  LONG error = 0;
  return JobLensInitializeWithError(flag, &error);
}

LONG JobLensUninitialize(void* context) {
  auto* uninitialize = SlotAs<ContextFn>(kUnInitializeJobLens);
  if (!uninitialize) return 0;
  const LONG result = uninitialize(context);
  // Must follow the call, since the last release unmaps the code that `uninitialize` points to.
  Release();
  return result;
}

LONG JobLensExec(void* context) {
  auto* exec = SlotAs<ContextFn>(kExecJobLens);
  return exec ? exec(context) : 0;
}

LONG JobLensCreateJobId(void* context, char* buffer) {
  auto* create = SlotAs<CreateIdFn>(kCreateJobId);
  return create ? create(context, buffer) : 0;
}

LONG JobLensCreateClientId(void* context, char* buffer) {
  auto* create = SlotAs<CreateIdFn>(kCreateClientId);
  return create ? create(context, buffer) : 0;
}

size_t JobLensConvertedSize(uint32_t count) { return kJobLensBlockHeader + kJobLensBlockEntry * size_t{count}; }

bool ConvertJobLensData(const void* record, size_t size, BYTE* block) {
  if (!record || !block || size < kJobLensRecordHeader) return false;
  const BYTE* r = static_cast<const BYTE*>(record);
  const uint32_t count = U32(r + 4);
  // Dividing avoids the overflow that multiplying a huge count could cause. Two entries need 608 +
  // 1624 = 2232 bytes; with 2231 the quotient is 1 and the record is refused.
  if ((size - kJobLensRecordHeader) / kJobLensRecordEntry < count) return false;
  PutU32(block + 0, count);
  PutU32(block + 4, U32(r + 8) == 3 ? 2 : 0);
  PutU32(block + 8, U32(r + 12));
  CopyField(block + 12, r + 16, 260);
  CopyField(block + 272, r + 276, 256);
  // The block holds its own address, so it must not be moved or copied to another place after
  // conversion.
  const uint64_t first = reinterpret_cast<uintptr_t>(block + kJobLensBlockHeader);
  std::memcpy(block + 528, &first, 8);
  for (uint32_t i = 0; i < count; ++i) {
    // The strides differ: entry 1 is read at 608 + 812 = 1420 and written at 536 + 660 = 1196.
    // Bytes from 660 on in a record entry are not carried over.
    const BYTE* from = r + kJobLensRecordHeader + kJobLensRecordEntry * i;
    BYTE* to = block + kJobLensBlockHeader + kJobLensBlockEntry * i;
    PutU32(to + 0, kJobLensBlockEntry);
    PutU32(to + 4, U32(from + 4) == 6 ? 1 : 0);
    PutU32(to + 8, U32(from + 8));
    CopyField(to + 12, from + 12, 260);
    CopyField(to + 272, from + 272, 64);
    CopyField(to + 336, from + 336, 260);
    CopyField(to + 596, from + 596, 32);
    CopyField(to + 628, from + 628, 32);
  }
  return true;
}

LONG JobLensSetData(void* context, const void* record, size_t size) {
  auto& s = State();
  if (s.hasEx) {
    if (auto* setEx = SlotAs<SetDataExFn>(kSetQvdDataEx)) return setEx(context, record);
  }
  auto* set = SlotAs<SetDataFn>(kSetQvdData);
  if (!set || !record || size < kJobLensRecordHeader) return 0;
  const uint32_t count = U32(static_cast<const BYTE*>(record) + 4);
  // Checked before the allocation because the count decides its size; 2 destinations ask for 536 +
  // 1320 = 1856 bytes.
  if ((size - kJobLensRecordHeader) / kJobLensRecordEntry < count) return 0;
  // GPTR memory is fixed, so the result is a plain pointer and the address stored inside the block
  // stays valid until GlobalFree.
  auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, JobLensConvertedSize(count)));
  if (!block) return 0;
  LONG result = 0;
  if (ConvertJobLensData(record, size, block)) result = set(context, block);
  GlobalFree(block);
  return result;
}

void ReleaseJobLens() {
  auto& s = State();
  // One call is enough for any count, since only the first context loads the library and later
  // ones just raise `references`.
  if (s.module) FreeLibrary(s.module);
  s = JobLensState{};
}

}  // namespace Kppf
