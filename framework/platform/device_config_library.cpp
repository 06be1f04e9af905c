/*
 * Answers questions about a printer's configuration by two routes. The network route sends each
 * DevConfig call through CallLibrary, which binds the loader functions, loads the library from the
 * stored path, calls one named entry and frees the library again. Path and loader functions live
 * in one process-wide state, so a path must be set before such a call can succeed. The local route
 * ignores the device handle and reads printer data afresh for its value and tray queries, the tray
 * queries sharing one reader that checks the table's bounds.
 */
#include "framework/platform/device_config_library.h"
#include "framework/platform/proc_address.h"

#include <cstring>
#include <vector>

namespace Kppf {

namespace {

// Failure status for operations where 0 is success. Initialize and SetDeviceConfigLibraryPath run
// the other way: there 1 means accepted and 0 refused.
constexpr LONG kFailed = 1;
constexpr size_t kPathChars = 259;

// "LM_InputTray": u32 count at 0, 32-byte entries from 8 (id +0, media
// code +8, width +16, height +20). The language monitor publishes the
// count and 32-byte records from offset 4, so the last entry seen from 8
// ends 4 bytes after the value: only the 24 bytes an entry is read for
// must be inside it.
constexpr char kTrayTable[] = "InputTray";
constexpr size_t kTrayHeader = 8;
constexpr size_t kTrayEntry = 32;
// The last field read is the four-byte height at +20, so 20 + 4 = 24. Reading further into an
// entry means raising this, or the check in ReadInputTrayTable no longer covers the read.
constexpr size_t kTrayEntryRead = 24;

struct MediaRow {
  int32_t code;
  const char* name;
};
// The first row doubles as the answer for unknown codes and the -1 row ends the search, so both
// must keep their places. The rows between may stand in any order.
constexpr MediaRow kMediaNames[] = {
    {0, "Anything"},          {1, "stationery"},          {17, "stationery(reverse)"},
    {8, "fineQuality"},       {24, "fineQuality(reverse)"}, {6, "recycled"},
    {22, "recycled(reverse)"}, {4, "heavyWeight"},         {20, "heavyWeight(reverse)"},
    {10, "heavyWeight2"},     {26, "heavyWeight2(reverse)"}, {7, "coated"},
    {23, "coated(reverse)"},  {11, "coated2"},             {27, "coated2(reverse)"},
    {12, "coated3"},          {28, "coated3(reverse)"},    {2, "transparency"},
    {3, "labels"},            {15, "envelope"},            {14, "postcard"},
    {30, "postcard(reverse)"}, {5, "stationery(letterhead)"}, {25, "stationery(color)"},
    {29, "special"},          {9, "pre-punched"},          {31, "preprinted"},
    {32, "stationery(color reverse)"}, {13, "customPaper1"}, {18, "customPaper2"},
    {19, "customPaper3"},     {16, "customPaper4"},        {21, "customPaper5"},
    {-1, nullptr},
};

using LoadLibraryExAFn = HMODULE(LPCSTR, HANDLE, DWORD);
using FreeLibraryFn = BOOL(HMODULE);
using GetProcAddressFn = FARPROC(HMODULE, LPCSTR);

struct LoaderState {
  std::string path;
  LoadLibraryExAFn* loadLibrary = nullptr;
  FreeLibraryFn* freeLibrary = nullptr;
  GetProcAddressFn* getProcAddress = nullptr;
};

LoaderState& Loader() {
  static LoaderState state;
  return state;
}

// Looks the three functions up once and keeps them for later calls. If one is missing, all three
// are cleared, so the next call tries again and no partly bound state remains.
bool BindLoaderEntries() {
  auto& s = Loader();
  if (s.loadLibrary && s.freeLibrary && s.getProcAddress) return true;
  const HMODULE kernel = GetModuleHandleA("KERNEL32");
  if (kernel) {
    s.loadLibrary = ProcAs<LoadLibraryExAFn>(GetProcAddress(kernel, "LoadLibraryExA"));
    s.freeLibrary = ProcAs<FreeLibraryFn>(GetProcAddress(kernel, "FreeLibrary"));
    s.getProcAddress = ProcAs<GetProcAddressFn>(GetProcAddress(kernel, "GetProcAddress"));
  }
  if (s.loadLibrary && s.freeLibrary && s.getProcAddress) return true;
  s.loadLibrary = nullptr;
  s.freeLibrary = nullptr;
  s.getProcAddress = nullptr;
  return false;
}

// Loads the library, calls `entry` with `args` and frees it again; `failed`
// when any step before the call fails.
template <class R, class... A>
R CallLibrary(const char* entry, R failed, A... args) {
  // The argument types form the entry's signature R(A...), so changing a parameter type in a
  // DevConfig wrapper changes how the library is called.
  if (!BindLoaderEntries()) return failed;
  auto& s = Loader();
  if (s.path.empty()) return failed;
  const HMODULE module = s.loadLibrary(s.path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) return failed;
  // Keeps the failure value when the entry is missing, so that case still reaches the release
  // below.
  R result = failed;
  if (auto* f = ProcAs<R(A...)>(s.getProcAddress(module, entry))) result = f(args...);
  s.freeLibrary(module);
  return result;
}

// Reads "LM_<key>" into `data`; true when exactly `size` bytes are stored.
bool ReadExact(HANDLE printer, const char* key, void* data, DWORD size) {
  std::string name = MakeLanguageMonitorValueName(key);
  DWORD type = 0;
  DWORD needed = 0;
  const DWORD rc = GetPrinterDataA(printer, name.data(), &type, static_cast<LPBYTE>(data), size, &needed);
  // A value larger than `size` fails with an error, but a smaller one succeeds and shows only in
  // `needed`. By then `data` may have been written, so its content counts only on true.
  return rc == ERROR_SUCCESS && needed == size;
}

// The whole tray table; false when it does not read or lists more trays than
// it holds (the bytes read of every listed entry must be inside it).
bool ReadInputTrayTable(HANDLE printer, std::vector<BYTE>& table, DWORD& count) {
  std::string name = MakeLanguageMonitorValueName(kTrayTable);
  DWORD type = 0;
  DWORD needed = 0;
  // Asks only for the size, so an error is expected and not looked at. `needed` starts at 0, so a
  // query that sets nothing fails the next test.
  GetPrinterDataA(printer, name.data(), &type, nullptr, 0, &needed);
  if (needed < sizeof(DWORD)) return false;
  table.assign(needed, 0);
  DWORD got = 0;
  if (GetPrinterDataA(printer, name.data(), &type, table.data(), needed, &got) != ERROR_SUCCESS || got != needed)
    return false;
  std::memcpy(&count, table.data(), sizeof(DWORD));
  // An empty table needs only its four count bytes; leaving here also keeps count - 1 below from
  // wrapping.
  if (count == 0) return true;
  if (needed < kTrayHeader + kTrayEntryRead) return false;
  // Counts by division how many entries fit after the first, so a huge count cannot overflow a
  // product. Two published trays take 4 + 2 * 32 = 68 bytes: (68 - 8 - 24) / 32 = 1, enough for
  // count - 1 = 1, while a count of 3 is refused.
  return (needed - kTrayHeader - kTrayEntryRead) / kTrayEntry >= count - 1;
}

// Has no bounds check of its own: the offset must lie in an entry that ReadInputTrayTable has
// accepted. Copying the bytes avoids alignment demands.
DWORD U32At(const std::vector<BYTE>& table, size_t offset) {
  DWORD v = 0;
  std::memcpy(&v, table.data() + offset, sizeof(v));
  return v;
}

}  // namespace

std::string MakeLanguageMonitorValueName(const char* key) { return std::string("LM_") + (key ? key : ""); }

const char* MediaNameOfCode(DWORD code) {
  // The sentinel is tested before the code is compared, so 0xFFFFFFFF, equal to -1 after the cast,
  // gets the fallback name and not the null one.
  for (const MediaRow* row = kMediaNames; row->code != -1; ++row)
    if (static_cast<DWORD>(row->code) == code) return row->name;
  return kMediaNames[0].name;
}

LONG SetDeviceConfigLibraryPath(const char* path) {
  if (!path) return 0;
  auto& s = Loader();
  const std::string wanted(path, strnlen(path, kPathChars));
  if (!s.path.empty()) return s.path == wanted ? 1 : 0;
  // An empty path also gets here and answers 1, but the state still counts as unset, so a later
  // path can be stored.
  s.path = wanted;
  return 1;
}

ADCDeviceHandle DevConfigOpenDevice(const char* first, const char* second, DWORD number) {
  return CallLibrary<ADCDeviceHandle>("KPZADC_OpenDevice", 0, first, second, number);
}
LONG DevConfigCloseDevice(ADCDeviceHandle device) { return CallLibrary<LONG>("KPZADC_CloseDevice", kFailed, device); }
LONG DevConfigSelectDevice(ADCDeviceHandle device, DWORD number, const char* first, const char* second,
                           const char* third) {
  return CallLibrary<LONG>("KPZADC_SelectDevice", kFailed, device, number, first, second, third);
}
LONG DevConfigSetAttribute(ADCDeviceHandle device, const char* name, const void* value) {
  return CallLibrary<LONG>("KPZADC_SetAttribute", kFailed, device, name, value);
}
LONG DevConfigGetValueBoolean(ADCDeviceHandle device, const char* key, WORD number, WORD* value) {
  return CallLibrary<LONG>("KPZADC_GetValueBoolean", kFailed, device, key, number, value);
}
LONG DevConfigGetValueInteger(ADCDeviceHandle device, const char* key, WORD number, LONG* value) {
  return CallLibrary<LONG>("KPZADC_GetValueInteger", kFailed, device, key, number, value);
}
LONG DevConfigGetValueUInteger(ADCDeviceHandle device, const char* key, WORD number, DWORD* value) {
  return CallLibrary<LONG>("KPZADC_GetValueUInteger", kFailed, device, key, number, value);
}
LONG DevConfigGetValueString(ADCDeviceHandle device, const char* key, WORD number, char* buffer) {
  return CallLibrary<LONG>("KPZADC_GetValueString", kFailed, device, key, number, buffer);
}
LONG DevConfigGetNumberOfInputTrayInfo(ADCDeviceHandle device, DWORD* count) {
  return CallLibrary<LONG>("KPZADC_GetNumberOfInputTrayInfo", kFailed, device, count);
}
LONG DevConfigGetInputTrayInfo(ADCDeviceHandle device, WORD index, TrayInfoRecord* record) {
  return CallLibrary<LONG>("KPZADC_GetInputTrayInfo", kFailed, device, index, record);
}

// No module needs freeing here, since CallLibrary keeps none between calls.
void ReleaseDeviceConfigLibrary() { Loader() = LoaderState{}; }

LONG CADCIFNet::Initialize(const char* libraryPath) { return SetDeviceConfigLibraryPath(libraryPath); }
ADCDeviceHandle CADCIFNet::OpenDevice(const char* first, const char* second, DWORD number) {
  return DevConfigOpenDevice(first, second, number);
}
LONG CADCIFNet::CloseDevice(ADCDeviceHandle device) { return DevConfigCloseDevice(device); }
LONG CADCIFNet::SelectDevice(ADCDeviceHandle device, DWORD number, const char* first, const char* second,
                             const char* third) {
  return DevConfigSelectDevice(device, number, first, second, third);
}
LONG CADCIFNet::SetAttribute(ADCDeviceHandle device, const char* name, const void* value) {
  return DevConfigSetAttribute(device, name, value);
}
LONG CADCIFNet::GetValueBoolean(ADCDeviceHandle device, const char* key, WORD number, WORD* value) {
  return DevConfigGetValueBoolean(device, key, number, value);
}
LONG CADCIFNet::GetValueInteger(ADCDeviceHandle device, const char* key, WORD number, LONG* value) {
  return DevConfigGetValueInteger(device, key, number, value);
}
LONG CADCIFNet::GetValueUInteger(ADCDeviceHandle device, const char* key, WORD number, DWORD* value) {
  return DevConfigGetValueUInteger(device, key, number, value);
}
LONG CADCIFNet::GetValueString(ADCDeviceHandle device, const char* key, WORD number, char* buffer, DWORD) {
  return DevConfigGetValueString(device, key, number, buffer);
}
LONG CADCIFNet::GetNumberOfInputTrayInfo(ADCDeviceHandle device, DWORD* count) {
  return DevConfigGetNumberOfInputTrayInfo(device, count);
}
LONG CADCIFNet::GetInputTrayInfo(ADCDeviceHandle device, WORD index, TrayInfoRecord* record) {
  return DevConfigGetInputTrayInfo(device, index, record);
}

// Nothing has to be opened locally, so these answer without touching the printer; the handle is
// non-zero because 0 means no device.
LONG CADCIFLocal::Initialize(const char*) { return 1; }
ADCDeviceHandle CADCIFLocal::OpenDevice(const char*, const char*, DWORD) { return 1; }
LONG CADCIFLocal::CloseDevice(ADCDeviceHandle) { return 0; }
LONG CADCIFLocal::SetAttribute(ADCDeviceHandle, const char*, const void*) { return 0; }

LONG CADCIFLocal::SelectDevice(ADCDeviceHandle, DWORD, const char*, const char*, const char*) {
  std::vector<BYTE> table;
  DWORD count = 0;
  // An empty table fails here, whereas GetNumberOfInputTrayInfo reports it as 0 trays with
  // success.
  return ReadInputTrayTable(printer_, table, count) && count > 0 ? 0 : kFailed;
}

LONG CADCIFLocal::GetValueBoolean(ADCDeviceHandle, const char* key, WORD, WORD* value) {
  return value && ReadExact(printer_, key, value, sizeof(*value)) ? 0 : kFailed;
}
LONG CADCIFLocal::GetValueInteger(ADCDeviceHandle, const char* key, WORD, LONG* value) {
  return value && ReadExact(printer_, key, value, sizeof(*value)) ? 0 : kFailed;
}
LONG CADCIFLocal::GetValueUInteger(ADCDeviceHandle, const char* key, WORD, DWORD* value) {
  return value && ReadExact(printer_, key, value, sizeof(*value)) ? 0 : kFailed;
}
// `size` is an exact match, not a capacity, and no terminator is added to the stored bytes.
LONG CADCIFLocal::GetValueString(ADCDeviceHandle, const char* key, WORD, char* buffer, DWORD size) {
  return buffer && ReadExact(printer_, key, buffer, size) ? 0 : kFailed;
}

LONG CADCIFLocal::GetNumberOfInputTrayInfo(ADCDeviceHandle, DWORD* count) {
  std::vector<BYTE> table;
  DWORD n = 0;
  if (!count || !ReadInputTrayTable(printer_, table, n)) return kFailed;
  *count = n;
  return 0;
}

LONG CADCIFLocal::GetInputTrayInfo(ADCDeviceHandle, WORD index, TrayInfoRecord* record) {
  std::vector<BYTE> table;
  DWORD count = 0;
  // `record` is touched only after every check has passed, so a failed call leaves it as it was.
  if (!ReadInputTrayTable(printer_, table, count) || !record || index >= count) return kFailed;
  std::memset(record, 0, sizeof(*record));
  // Index 1 starts at 8 + 32 * 1 = 40, so its id is read at 40, media code at 48, width at 56 and
  // height at 60.
  const size_t entry = kTrayHeader + kTrayEntry * index;
  record->trayId = U32At(table, entry);
  record->paperWidth = U32At(table, entry + 16) * 100;
  record->paperHeight = U32At(table, entry + 20) * 100;
  std::strncpy(record->mediaName, MediaNameOfCode(U32At(table, entry + 8)), sizeof(record->mediaName) - 1);
  return 0;
}

}  // namespace Kppf
