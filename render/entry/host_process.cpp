/*
 * Answers questions about the process, the user's country and the printer that the render plug-in
 * runs with, from folders and the host's name to capabilities and stored printer data. The
 * functions are mostly independent, but the module directory supplies the path for loading the
 * resource module, which in turn supplies the custom paper name. The directory, the resource
 * module with its user count, and the country answers are shared by the whole process, each group
 * behind its own mutex. Text returned as a WCHAR pointer or through AnsiToWideAlloc, and the fax
 * list, are GlobalAlloc blocks that the caller releases with GlobalFree.
 */
#include "render/entry/host_process.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

#include "compat/codepage.h"
#include "compat/fileapi.h"
#include "compat/locale.h"
#include "compat/resource.h"
#include "compat/spooler.h"
#include "compat/memory.h"
#include "compat/module.h"
#include "framework/ddm/device_model_mgr_ddm.h"
#include "framework/platform/host_process.h"
#include "framework/platform/text_conv.h"
#include "framework/platform/value_scrambler.h"
#include "render/entry/device_data_query.h"
#include "render/entry/ddm_settings.h"
#include "render/entry/dll_entry.h"
#include "render/entry/model_queries.h"
#include "render/job/printer_info.h"
#include "render/entry/render_pdev.h"

namespace render {
namespace {

// The module directory of the one plug-in module the process has loaded.
struct ModuleDirectoryCache {
  std::mutex mutex;
  HMODULE module = nullptr;  // the handle it was read for; null: not read
  std::u16string directory;
};

// A function-local static is built at the first call, and the language makes that safe when
// several threads arrive together.
ModuleDirectoryCache& Cache() {
  static ModuleDirectoryCache cache;
  return cache;
}

// The folder of `module`'s file with its trailing backslash; empty when it
// cannot be read.
std::u16string ReadModuleDirectory(HMODULE module) {
  WCHAR path[kModuleDirectoryChars] = {};
  const DWORD length = GetModuleFileNameW(module, path, kModuleDirectoryChars);
  // A path that filled the buffer was cut: its folder would be wrong.
  if (length == 0 || length >= kModuleDirectoryChars) return {};
  const std::u16string file(path, length);
  const size_t slash = file.rfind(u'\\');
  if (slash == std::u16string::npos) return {};
  return file.substr(0, slash + 1);
}

bool IsFolder(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The folder `path` exists afterwards (it was there or has been made).
bool MakeFolder(const std::u16string& path) {
  // The second IsFolder covers a folder that someone else made between the first check and
  // CreateDirectoryW, which then fails although the folder is there.
  return IsFolder(path) || CreateDirectoryW(path.c_str(), nullptr) || IsFolder(path);
}

}  // namespace

// Copies as much of the directory as fits and returns the units copied without the NUL, or 0 on
// failure. A cut result is not reported: a 20-unit directory with `size` 10 gives 9 units.
DWORD GetModuleDirectory(WCHAR* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  buffer[0] = u'\0';
  const HMODULE module = ModuleHandle();
  std::u16string directory;
  if (module) {
    ModuleDirectoryCache& cache = Cache();
    std::lock_guard lock(cache.mutex);
    // The cache is keyed by the handle, so a module attached later under another handle gets its
    // directory read afresh.
    if (cache.module != module) {
      cache.directory = ReadModuleDirectory(module);
      // Only a directory that could be read is kept; a failed read is tried
      // again at the next call.
      cache.module = cache.directory.empty() ? nullptr : module;
    }
    directory = cache.directory;
  } else {
    // Without a module handle, GetModuleFileNameW reports the process's executable, so the result
    // is that program's folder; it is not cached.
    directory = ReadModuleDirectory(nullptr);
  }
  const size_t count = std::min<size_t>(directory.size(), size - 1);
  std::copy_n(directory.data(), count, buffer);
  buffer[count] = u'\0';
  buffer[size - 1] = u'\0';
  return static_cast<DWORD>(count);
}

// Builds the folder on the drive of the Windows directory and makes it if needed: C:\WINDOWS leads
// to C:\DEBUG_LOG\WIN2000. No size is passed, so `buffer` must have room for MAX_PATH units
// including the NUL. It holds an empty string when 0 is returned for a later failure.
int EnsureDebugLogFolder(WCHAR* buffer) {
  if (!buffer) return 0;
  buffer[0] = u'\0';
  WCHAR windows[MAX_PATH] = {};
  const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
  // When the buffer is too small, the call returns the length it needs, so a value of MAX_PATH or
  // more means that no path was written.
  if (length == 0 || length >= MAX_PATH) return 0;
  const std::u16string windowsDirectory(windows, length);
  const size_t slash = windowsDirectory.find(u'\\');
  if (slash == std::u16string::npos) return 0;
  const std::u16string logRoot = windowsDirectory.substr(0, slash) + u"\\DEBUG_LOG";
  const std::u16string folder = logRoot + u"\\WIN2000";
  if (folder.size() >= MAX_PATH) return 0;
  // CreateDirectoryW makes only the last level of a path, so the parent has to come first.
  if (!MakeFolder(logRoot) || !MakeFolder(folder)) return 0;
  std::copy_n(folder.c_str(), folder.size() + 1, buffer);
  return 1;
}

WCHAR* GetHostExeName() {
  std::u16string name;
  if (!Kppf::GetHostExecutableName(name) || name.empty()) return nullptr;
  auto* copy = static_cast<WCHAR*>(GlobalAlloc(GPTR, (name.size() + 1) * sizeof(WCHAR)));
  if (!copy) return nullptr;
  std::copy_n(name.c_str(), name.size() + 1, copy);
  return copy;
}

bool IsSplwow64Host() { return Kppf::IsRunningInSplwow64(); }

namespace {

// The bytes the host name is encoded from, and the encoded name of the
// special host (kSpecialHostName under the default scrambling key).
constexpr int kHostNameBytes = 18;
// Eight units of two bytes fill 16 of the 18 bytes; the last two stay zero.
constexpr int kHostNameChars = 8;
// Base64 turns each three bytes into four characters, so 18 bytes become 24 without padding.
constexpr int kEncodedHostNameChars = 24;
constexpr char kSpecialHostEncoded[] = "7D0MGe49ERnmPRsZ4j0OGac9";
static_assert(sizeof kSpecialHostEncoded == kEncodedHostNameChars + 1);

}  // namespace

// Scrambles the bytes and then writes them as Base64 text. Returns 0 on success, -1 for a null
// argument, -10 when the work buffer cannot be allocated, and otherwise the status of the step
// that failed.
int EncodeHostName(const BYTE* data, int length, char* output, int* outLength, int capacity) {
  if (!data || !output || !outLength) return -1;
  // The scrambled bytes go into a work buffer one byte longer than the
  // input.
  auto* work = static_cast<BYTE*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(length) + 1));
  if (!work) return -10;
  int scrambled = 0;
  int status = Kppf::ScrambleBytes(data, length, work, &scrambled, length + 1);
  if (status == 0) status = Kppf::Base64Encode(work, scrambled, output, outLength, capacity);
  GlobalFree(work);
  return status;
}

bool IsSpecialHostProcess() {
  WCHAR* host = GetHostExeName();
  if (!host) return false;
  BYTE bytes[kHostNameBytes] = {};
  // Only the first eight units of the name count. A shorter name leaves the remaining bytes zero,
  // so the encoded input has the same length for every host.
  for (int i = 0; i < kHostNameChars && host[i] != u'\0'; ++i) {
    WCHAR c = host[i];
    // Only ASCII letters are raised, so the result does not depend on the locale.
    if (c >= u'a' && c <= u'z') c = static_cast<WCHAR>(c - u'a' + u'A');
    // The low byte goes first whatever the machine's byte order: `A` (0x41) is stored as 0x41,
    // 0x00.
    bytes[2 * i] = static_cast<BYTE>(c & 0xFF);
    bytes[2 * i + 1] = static_cast<BYTE>(c >> 8);
  }
  GlobalFree(host);
  char encoded[kEncodedHostNameChars + 1] = {};
  int length = 0;
  if (EncodeHostName(bytes, kHostNameBytes, encoded, &length, sizeof encoded) != 0) return false;
  return length >= kEncodedHostNameChars &&
         std::equal(encoded, encoded + kEncodedHostNameChars, kSpecialHostEncoded);
}

namespace {

// The resource module and its users. PDEVs of one process are made and
// freed on the core driver's threads; the count guards only the load and
// the free of the one module.
struct ResourceModuleState {
  std::mutex mutex;
  HMODULE module = nullptr;
  int users = 0;
};

ResourceModuleState& ResourceState() {
  static ResourceModuleState state;
  return state;
}

}  // namespace

// The first user loads the module and later ones only raise the count. A failed load is not
// counted, so the next call tries again.
void LoadResourceLibrary(COemPdev* owner) {
  ResourceModuleState& s = ResourceState();
  std::lock_guard lock(s.mutex);
  if (s.users == 0 && !s.module) {
    WCHAR name[kStringResourceDllChars] = {};
    WCHAR folder[kModuleDirectoryChars] = {};
    if (GetStringResourceDllName(owner, name) && GetModuleDirectory(folder, kModuleDirectoryChars) != 0) {
      const std::u16string path = std::u16string(folder) + name;
      if (path.size() <= MAX_PATH) {
        // DONT_RESOLVE_DLL_REFERENCES maps the file without running its DllMain or loading its
        // imports, so the handle is good for reading resources but not for calling code.
        s.module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
      }
    }
  }
  if (s.module) ++s.users;
}

// Gives back one use; the module is unloaded with the last. With two users the first call takes
// the count from 2 to 1 and keeps the module, the second frees it. A call at 0 changes nothing.
void FreeResourceLibrary() {
  ResourceModuleState& s = ResourceState();
  std::lock_guard lock(s.mutex);
  if (s.users == 1 && s.module) {
    FreeLibrary(s.module);
    s.module = nullptr;
  }
  if (s.users > 0) --s.users;
}

// The handle is returned without adding a user, so it stays valid only while a counted user
// remains.
HMODULE ResourceLibrary() {
  ResourceModuleState& s = ResourceState();
  std::lock_guard lock(s.mutex);
  return s.module;
}

int ResourceLibraryUsers() {
  ResourceModuleState& s = ResourceState();
  std::lock_guard lock(s.mutex);
  return s.users;
}

// Joins the resource string, or "Custom" when there is none, with the one-based number: index 0
// gives "Custom1" in the fallback. Text that does not fit is cut at the end, so the number is lost
// first.
int FormatCustomPaperName(int index, WCHAR* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  WCHAR prefix[33] = {};
  const HMODULE module = ResourceLibrary();
  std::u16string text;
  if (module && LoadStringW(module, kCustomPaperNameString, prefix, 33) > 0) {
    text = prefix;
  } else {
    text = u"Custom";
  }
  // Widened to 64 bits before the addition, so the largest int does not overflow.
  const std::string number = std::to_string(static_cast<int64_t>(index) + 1);
  text.append(number.begin(), number.end());
  const size_t count = std::min<size_t>(text.size(), size - 1);
  std::copy_n(text.data(), count, buffer);
  buffer[count] = u'\0';
  return static_cast<int>(count);
}

namespace {

// A row either names the device keyword to ask for or carries a fixed answer; `answer` is not read
// when `keyword` is set.
struct CapabilityRow {
  DWORD code;
  const char* keyword;  // null: `answer` holds
  bool answer;
};
constexpr CapabilityRow kCapabilityKeywords[] = {
    {0x400, "*CapSupport_BOOKLET_ORDER_FACEUP:", false},
    {0x800, "*CapSupport_RYOBI_FONT:", false},
    {0x1000, "*CapSupport_HEISEI_FONT:", false},
    {0x2000, nullptr, false},
    {0x10000, nullptr, true},
    {0x20000, nullptr, true},
    {0x40000, nullptr, true},
    {0x2000000, "*CapSupport_VQJ:", false},
    {0x4000000, "*CapSupport_QJCL_BKTP:", false},
    {0x20000000, "*CapSupport_FONTHDR_WO_METRICS:", false},
    {0xFFFF0024, "*CapSupport_ENABLE_VLK_INTERACTION:", false},
    {0xFFFF0026, "*CapSupport_INTERPOSER_BY_PDL:", false},
    {0xFFFF002A, "*CapSupport_CONST_BOXPRINT:", false},
    {0xFFFF002D, "*CapSupport_COMBO_BKLT_FINISHING:", false},
    {0xFFFF0035, "*CapSupport_SWITCH_BOOKLET_HEADERFOOTER:", false},
    {0xFFFF003C, "*CapSupport_PCL_NEWSECTION_COMMAND:", false},
};

}  // namespace

bool HasDeviceCapability(RenderPdev* pdev, DWORD code) {
  const CapabilityRow* row = std::find_if(std::begin(kCapabilityKeywords), std::end(kCapabilityKeywords),
                                          [code](const CapabilityRow& r) { return r.code == code; });
  if (row == std::end(kCapabilityKeywords)) return false;
  // Fixed answers come before the check of `pdev`, so code 0x10000 is true even with a null
  // `pdev`, while a row with a keyword is then false.
  if (!row->keyword) return row->answer;
  if (!pdev || !pdev->Owner) return false;
  char value[32] = {};
  if (!GetDeviceKeyword(pdev->Owner, row->keyword, sizeof value, value)) return false;
  // "True" and its NUL: a longer value or another case is false.
  return std::memcmp(value, "True", 5) == 0;
}

namespace {

struct CountryRow {
  // The locale's country code, the key FindCountry searches by; `paperClass` serves
  // GetCountryPaperClass and `secondClass` serves GetCountryMeasureClass.
  int32_t code;
  BYTE paperClass;
  BYTE secondClass;
};
// Ascending by code.
constexpr CountryRow kCountryTable[] = {
    {1, 4, 0},   {2, 4, 0},   {7, 0, 0},   {20, 0, 0},  {27, 0, 0},  {30, 0, 0},  {31, 0, 0},   {32, 0, 0},
    {33, 0, 0},  {34, 0, 0},  {36, 0, 0},  {39, 0, 0},  {40, 0, 0},  {41, 0, 0},  {43, 0, 0},   {44, 0, 0},
    {45, 0, 0},  {46, 0, 0},  {47, 0, 0},  {48, 0, 0},  {49, 0, 0},  {51, 3, 0},  {52, 3, 0},   {54, 3, 0},
    {55, 3, 0},  {56, 3, 0},  {57, 3, 0},  {58, 3, 0},  {60, 2, 0},  {61, 0, 0},  {62, 2, 0},   {63, 2, 0},
    {64, 0, 0},  {65, 2, 0},  {66, 2, 0},  {81, 1, 0},  {82, 2, 0},  {84, 2, 0},  {86, 2, 1},   {90, 0, 0},
    {91, 0, 0},  {212, 0, 0}, {351, 0, 0}, {353, 0, 0}, {358, 0, 0}, {359, 0, 0}, {420, 0, 0},  {593, 3, 0},
    {852, 2, 1}, {886, 2, 0},
};
static_assert(std::size(kCountryTable) == 50);

// The user's country code; false when the locale cannot be read.
bool ReadCountryCode(int32_t& code) {
  WCHAR text[16] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, 16) <= 0) return false;
  int32_t value = 0;
  int digits = 0;
  for (const WCHAR* p = text; *p; ++p) {
    // The bound is tested before the multiplication: from at most 99999 the next value is at most
    // 999999, so an int32_t cannot overflow and longer numbers are refused.
    if (*p < u'0' || *p > u'9' || value > 99999) return false;
    value = value * 10 + (*p - u'0');
    ++digits;
  }
  if (digits == 0) return false;
  code = value;
  return true;
}

// A binary search, which relies on the table's ascending order; a row added out of place could
// make codes unfindable. Null means that the code is not listed.
const CountryRow* FindCountry(int32_t code) {
  const CountryRow* row = std::lower_bound(std::begin(kCountryTable), std::end(kCountryTable), code,
                                           [](const CountryRow& r, int32_t c) { return r.code < c; });
  return row != std::end(kCountryTable) && row->code == code ? row : nullptr;
}

// Both start values lie outside what the getters compute (1 or 2 for the region; 0, 1 or 254 for
// the measure class), so they can mark an empty cache.
struct CountryCaches {
  std::mutex mutex;
  int16_t letterRegion = 0;   // 0: not computed
  BYTE measureClass = 255;    // 255: not computed
};
CountryCaches& Countries() {
  static CountryCaches caches;
  return caches;
}

}  // namespace

// The return value says only whether the country could be read; the answer goes to `letter`, which
// may be null and is left alone on failure. Codes 55 and 593 fall in the gaps between the ranges
// and give false.
int IsLetterCountry(bool* letter) {
  int32_t c = 0;
  if (!ReadCountryCode(c)) return 0;
  const bool isLetter = c == 1 || c == 2 || (c >= 50 && c <= 54) || (c >= 56 && c <= 59) ||
                        (c >= 500 && c <= 592) || (c >= 594 && c <= 599);
  if (letter) *letter = isLetter;
  return 1;
}

// Gives 1 for a letter country and 2 otherwise. A zero `flag` gives 2 without touching the cache.
int16_t GetLocalePaperRegion(int flag) {
  if (flag == 0) return 2;
  CountryCaches& caches = Countries();
  std::lock_guard lock(caches.mutex);
  if (caches.letterRegion == 0) {
    bool letter = false;
    // An unreadable locale is cached as 2 as well, so it is not read again until
    // ForgetCountryCaches runs.
    caches.letterRegion = IsLetterCountry(&letter) && letter ? 1 : 2;
  }
  return caches.letterRegion;
}

// Reads the locale at each call and returns 0 only when that fails. An unlisted country gets class
// 0, like many listed ones.
int GetCountryPaperClass(BYTE* paperClass, int flag) {
  int32_t code = 0;
  if (!ReadCountryCode(code)) return 0;
  const CountryRow* row = FindCountry(code);
  BYTE result = row ? row->paperClass : 0;
  // A nonzero `flag` folds four classes into two: code 65 goes from 2 to 1, and code 55 from 3 to
  // 0.
  if (flag) {
    if (result == 2) result = 1;
    else if (result == 3) result = 0;
  }
  if (paperClass) *paperClass = result;
  return 1;
}

BYTE GetCountryMeasureClass() {
  CountryCaches& caches = Countries();
  std::lock_guard lock(caches.mutex);
  if (caches.measureClass == 255) {
    int32_t code = 0;
    if (!ReadCountryCode(code)) {
      // 254 records a failed read, distinct from 255, so the failure is remembered too and callers
      // can receive it.
      caches.measureClass = 254;
    } else {
      const CountryRow* row = FindCountry(code);
      caches.measureClass = row ? row->secondClass : 0;
    }
  }
  return caches.measureClass;
}

// Replaces the cached region, so later GetLocalePaperRegion calls with a nonzero `flag` return it.
// Other values are ignored; 0 would mark the cache as empty.
void SetLocalePaperRegion(int16_t region) {
  if (region != 1 && region != 2) return;
  CountryCaches& caches = Countries();
  std::lock_guard lock(caches.mutex);
  caches.letterRegion = region;
}

void ForgetCountryCaches() {
  CountryCaches& caches = Countries();
  std::lock_guard lock(caches.mutex);
  caches.letterRegion = 0;
  caches.measureClass = 255;
}

int AnsiToWideAlloc(const CHAR* ansi, WCHAR** wide, DWORD* length) {
  if (!ansi || !wide || !length) return 0;
  *wide = nullptr;
  *length = 0;
  // A source length of -1 includes the terminator, so `units`, and later `*length`, count the NUL:
  // "abc" gives 4 and an empty string gives 1.
  const int units = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
  if (units <= 0) return 0;
  auto* buffer = static_cast<WCHAR*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(units) * sizeof(WCHAR)));
  if (!buffer) return 0;
  if (MultiByteToWideChar(CP_ACP, 0, ansi, -1, buffer, units) != units) {
    GlobalFree(buffer);
    return 0;
  }
  *wide = buffer;
  *length = static_cast<DWORD>(units);
  return 1;
}

namespace {

WCHAR* GlobalCopy(const std::u16string& text) {
  auto* copy = static_cast<WCHAR*>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR)));
  if (copy) std::copy_n(text.c_str(), text.size() + 1, copy);
  return copy;
}

}  // namespace

// Takes the first value of the form folder's default option, converts it from UTF-8 and adds a
// backslash. Null when there is no model, no value or a folder over MAX_PATH units.
WCHAR* GetFormFolderPath(RenderPdev* pdev) {
  Kppf::IDeviceModelMgr* model = pdev ? ModelOf(pdev->Owner) : nullptr;
  std::vector<std::string> values;
  if (!model || model->GetFeatureAttribute("FormFolder", "DefaultOption", values) != S_OK || values.empty() ||
      values[0].empty()) {
    return nullptr;
  }
  std::u16string folder = Kppf::Utf8ToWide(values[0]);
  // The limit applies before the backslash is added, so the returned text can be MAX_PATH + 1
  // units plus the NUL.
  if (folder.empty() || folder.size() > MAX_PATH) return nullptr;
  folder += u'\\';
  return GlobalCopy(folder);
}

int IsDdmPairEnabled(RenderPdev* pdev, RenderPdev*, void* buffer) {
  if (!pdev || !buffer) return 0;
  // The result is not a truth value: 1 means both settings are nonzero, 2 that at least one is
  // zero, and 0 is kept for null arguments.
  return GetDdmValueTyped(pdev, 8206, 1) != 0 && GetDdmValueTyped(pdev, 1344, 1) != 0 ? 1 : 2;
}

// Reads both limits as decimal numbers and writes the outputs only when both parse, so a failure
// leaves them as they were.
int GetFeatureValueRange(COemPdev* owner, const char* feature, int32_t* minimum, int32_t* maximum) {
  if (!owner || !feature || !minimum || !maximum) return 0;
  char low[64] = {};
  char high[64] = {};
  if (!GetFeatureKeyword(owner, feature, "*MinValue:", sizeof low, low) ||
      !GetFeatureKeyword(owner, feature, "*MaxValue:", sizeof high, high)) {
    return 0;
  }
  char* end = nullptr;
  const long lo = std::strtol(low, &end, 10);
  // strtol leaves `end` at the start when it finds no number, which tells text without digits from
  // a real 0. Text after the number is ignored: "12pt" gives 12.
  if (end == low) return 0;
  const long hi = std::strtol(high, &end, 10);
  if (end == high) return 0;
  *minimum = static_cast<int32_t>(std::clamp<long>(lo, INT32_MIN, INT32_MAX));
  *maximum = static_cast<int32_t>(std::clamp<long>(hi, INT32_MIN, INT32_MAX));
  return 1;
}

WCHAR* GetDriverDirectory(HANDLE printer) {
  BYTE* record = GetPrinterDriverInfo(printer, 2);
  if (!record) return nullptr;
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(record);
  // The path string lies inside the record, so it has to be copied before the record is freed.
  std::u16string path = info->pDriverPath ? info->pDriverPath : u"";
  GlobalFree(record);
  // The search runs on an upper-cased copy to accept any case of the extension. Raising ASCII
  // letters keeps the length, so the position found also holds in `path`, whose own spelling is
  // returned: C:\Drv\a.dll gives C:\Drv\.
  std::u16string upper = path;
  for (char16_t& c : upper) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  const size_t dll = upper.find(u".DLL");
  if (dll == std::u16string::npos) return nullptr;
  const size_t slash = path.rfind(u'\\', dll);
  if (slash == std::u16string::npos) return nullptr;
  return GlobalCopy(path.substr(0, slash + 1));
}

namespace {

// A binary printer-data value of exactly `size` bytes into `buffer`.
bool ReadPrinterData(HANDLE printer, const std::u16string& name, BYTE* buffer, DWORD size) {
  std::u16string value = name;
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(printer, value.data(), &type, buffer, size, &needed) != ERROR_SUCCESS) return false;
  // A longer value already fails in GetPrinterDataW; this comparison turns away a shorter one.
  return needed == size;
}

}  // namespace

// Joins a list stored as numbered values, FaxSendList1 onwards, whose total size is in
// FaxSendListSize. The result is all or nothing: one missing or wrongly sized piece frees the
// buffer and leaves the outputs null and 0.
int GetFaxSendListValues(HANDLE printer, BYTE** list, DWORD* size) {
  if (!list || !size) return 0;
  *list = nullptr;
  *size = 0;
  DWORD total = 0;
  if (!ReadPrinterData(printer, u"FaxSendListSize", reinterpret_cast<BYTE*>(&total), sizeof total)) return 0;
  // Counted in 64 bits: a stored size near 4 GiB must not wrap to a few
  // pieces.
  const uint64_t pieces = (uint64_t{total} + kFaxSendListPieceBytes - 1) / kFaxSendListPieceBytes;
  // An empty list counts as failure, and at most 99 pieces are read.
  if (total == 0 || pieces >= 100) return 0;
  auto* buffer = static_cast<BYTE*>(GlobalAlloc(GPTR, total));
  if (!buffer) return 0;
  for (DWORD i = 0; i < static_cast<DWORD>(pieces); ++i) {
    const DWORD offset = i * kFaxSendListPieceBytes;
    // Each piece is full except possibly the last, which holds the rest: two full pieces plus 10
    // bytes are read as three values, the third of exactly 10 bytes.
    const DWORD length = std::min(kFaxSendListPieceBytes, total - offset);
    const std::string number = std::to_string(i + 1);
    if (!ReadPrinterData(printer, u"FaxSendList" + std::u16string(number.begin(), number.end()), buffer + offset,
                         length)) {
      GlobalFree(buffer);
      return 0;
    }
  }
  *list = buffer;
  *size = total;
  return 1;
}

int GetDeviceModeKind(RenderPdev* pdev) {
  if (!pdev || !pdev->Owner || !pdev->Owner->Model) return 0;
  DWORD mode = 0;
  if (GetDeviceMode(pdev->Owner->Model, &mode) != kDeviceDataOk) return 0;
  // Shifted by one so that 0 can mean failure: mode 0 is returned as 1.
  return static_cast<int>(mode) + 1;
}

}  // namespace render
