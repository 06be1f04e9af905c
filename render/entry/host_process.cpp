#include "render/entry/host_process.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "compat/fileapi.h"
#include "compat/memory.h"
#include "compat/module.h"
#include "framework/ddm/device_model_mgr_ddm.h"
#include "framework/platform/host_process.h"
#include "framework/platform/value_scrambler.h"
#include "render/entry/device_data_query.h"
#include "render/entry/dll_entry.h"
#include "render/entry/render_pdev.h"

namespace render {
namespace {

// The module directory of the one plug-in module the process has loaded.
struct ModuleDirectoryCache {
  std::mutex mutex;
  HMODULE module = nullptr;  // the handle it was read for; null: not read
  std::u16string directory;
};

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
  return IsFolder(path) || CreateDirectoryW(path.c_str(), nullptr) || IsFolder(path);
}

}  // namespace

DWORD GetModuleDirectory(WCHAR* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  buffer[0] = u'\0';
  const HMODULE module = ModuleHandle();
  std::u16string directory;
  if (module) {
    ModuleDirectoryCache& cache = Cache();
    std::lock_guard lock(cache.mutex);
    if (cache.module != module) {
      cache.directory = ReadModuleDirectory(module);
      // Only a directory that could be read is kept; a failed read is tried
      // again at the next call.
      cache.module = cache.directory.empty() ? nullptr : module;
    }
    directory = cache.directory;
  } else {
    directory = ReadModuleDirectory(nullptr);
  }
  const size_t count = std::min<size_t>(directory.size(), size - 1);
  std::copy_n(directory.data(), count, buffer);
  buffer[count] = u'\0';
  buffer[size - 1] = u'\0';
  return static_cast<DWORD>(count);
}

int EnsureDebugLogFolder(WCHAR* buffer) {
  if (!buffer) return 0;
  buffer[0] = u'\0';
  WCHAR windows[MAX_PATH] = {};
  const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 0;
  const std::u16string windowsDirectory(windows, length);
  const size_t slash = windowsDirectory.find(u'\\');
  if (slash == std::u16string::npos) return 0;
  const std::u16string logRoot = windowsDirectory.substr(0, slash) + u"\\DEBUG_LOG";
  const std::u16string folder = logRoot + u"\\WIN2000";
  if (folder.size() >= MAX_PATH) return 0;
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
constexpr int kHostNameChars = 8;
constexpr int kEncodedHostNameChars = 24;
constexpr char kSpecialHostEncoded[] = "7D0MGe49ERnmPRsZ4j0OGac9";
static_assert(sizeof kSpecialHostEncoded == kEncodedHostNameChars + 1);

}  // namespace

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
  for (int i = 0; i < kHostNameChars && host[i] != u'\0'; ++i) {
    WCHAR c = host[i];
    if (c >= u'a' && c <= u'z') c = static_cast<WCHAR>(c - u'a' + u'A');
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

// The string resource module's file name from the model. Not read yet.
bool GetStringResourceDllName(COemPdev*, std::u16string&) { return false; }

}  // namespace

void LoadResourceLibrary(COemPdev* owner) {
  ResourceModuleState& s = ResourceState();
  std::lock_guard lock(s.mutex);
  if (s.users == 0 && !s.module) {
    std::u16string name;
    WCHAR folder[kModuleDirectoryChars] = {};
    if (GetStringResourceDllName(owner, name) && GetModuleDirectory(folder, kModuleDirectoryChars) != 0) {
      const std::u16string path = folder + name;
      if (path.size() <= MAX_PATH) {
        s.module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
      }
    }
  }
  if (s.module) ++s.users;
}

void FreeResourceLibrary() {
  ResourceModuleState& s = ResourceState();
  std::lock_guard lock(s.mutex);
  if (s.users == 1 && s.module) {
    FreeLibrary(s.module);
    s.module = nullptr;
  }
  if (s.users > 0) --s.users;
}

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

int GetDeviceModeKind(RenderPdev* pdev) {
  if (!pdev || !pdev->Owner || !pdev->Owner->Model) return 0;
  DWORD mode = 0;
  if (GetDeviceMode(pdev->Owner->Model, &mode) != kDeviceDataOk) return 0;
  return static_cast<int>(mode) + 1;
}

}  // namespace render
