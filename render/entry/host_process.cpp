#include "render/entry/host_process.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "compat/fileapi.h"
#include "compat/module.h"
#include "render/entry/dll_entry.h"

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

}  // namespace render
