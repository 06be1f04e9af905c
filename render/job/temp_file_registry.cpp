/*
 * Keeps a list of temporary files in the registry, one key per file under HKEY_LOCAL_MACHINE, and
 * cleans up what is still listed. The key name is the file's path with its backslashes turned into
 * slashes, and the key's value is the local time of registration. The cleanup turns each name back
 * into a path, deletes the file if its name and folder are those of a temporary file made here,
 * and then drops the key. The registry base is shared state behind a mutex; the other functions
 * work on a copy of it.
 */
#include "render/job/temp_file_registry.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "compat/fileapi.h"
#include "compat/kernel.h"
#include "compat/registry.h"
#include "compat/timeapi.h"

namespace render {
namespace {

// The name buffer of the walk, in UTF-16 units with the NUL.
constexpr DWORD kKeyNameUnits = 260;

std::mutex& BaseLock() {
  static std::mutex lock;
  return lock;
}
// Hands out a reference to the shared string, so BaseLock must be held for as long as it is used.
std::u16string& Base() {
  static std::u16string base = kBuiltInRegistryBase;
  return base;
}

std::u16string ListKey() { return TempFileRegistryBase() + kTempFileKey; }

// A backslash would split the path into nested keys. As slashes, C:\Temp\KPP1A.TMP becomes the
// single key name C:/Temp/KPP1A.TMP.
std::u16string KeyOf(const std::u16string& path) {
  std::u16string name = path;
  EncodeTempFileKeyName(name.data());
  return ListKey() + name;
}

// Folds ASCII letters only, independent of the locale; other letters have to match exactly.
WCHAR Upper(WCHAR c) { return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - u'a' + u'A') : c; }

bool EqualNoCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

bool IsHexDigit(WCHAR c) {
  c = Upper(c);
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}

// "KPP", one to four hexadecimal digits, ".TMP" (GetTempFileNameW's form
// for the prefix "KPP").
bool IsTempFileName(const std::u16string& name) {
  // From KPP1.TMP with 8 characters to KPP1A2B.TMP with 11. The check also keeps the substr calls
  // below within the name.
  if (name.size() < 3 + 1 + 4 || name.size() > 3 + 4 + 4) return false;
  if (!EqualNoCase(name.substr(0, 3), u"KPP") || !EqualNoCase(name.substr(name.size() - 4), u".TMP")) return false;
  for (size_t i = 3; i < name.size() - 4; ++i)
    if (!IsHexDigit(name[i])) return false;
  return true;
}

// The folders temporary files are made in, each with a trailing backslash.
std::u16string WithSeparator(const WCHAR* folder, DWORD length) {
  // 0 means the call failed, and MAX_PATH or more that the buffer was too small. The empty result
  // is skipped by IsTempFolder.
  if (length == 0 || length >= MAX_PATH) return {};
  std::u16string text(folder, length);
  if (text.back() != u'\\') text += u'\\';
  return text;
}

bool IsTempFolder(const std::u16string& folder) {
  WCHAR buffer[MAX_PATH] = {};
  // One buffer serves all three calls: a braced list is evaluated from left to right, and
  // WithSeparator copies the text before the next call overwrites it.
  const std::u16string folders[] = {
      WithSeparator(buffer, GetTempPathW(MAX_PATH, buffer)),
      WithSeparator(buffer, GetWindowsDirectoryW(buffer, MAX_PATH)),
      WithSeparator(buffer, GetSystemDirectoryW(buffer, MAX_PATH)),
  };
  for (const std::u16string& f : folders)
    if (!f.empty() && EqualNoCase(f, folder)) return true;
  return false;
}

}  // namespace

std::u16string TempFileRegistryBase() {
  const std::lock_guard<std::mutex> lock(BaseLock());
  return Base();
}

void SetTempFileRegistryBase(const WCHAR* base) {
  std::u16string text = base && *base ? std::u16string(base) : std::u16string(kBuiltInRegistryBase);
  // ListKey appends straight to the base, so it has to end in a backslash.
  if (text.back() != u'\\') text += u'\\';
  const std::lock_guard<std::mutex> lock(BaseLock());
  Base() = text;
}

void EncodeTempFileKeyName(WCHAR* path) {
  if (!path) return;
  for (; *path; ++path)
    if (*path == u'\\') *path = u'/';
}

int RegisterTempFile(LPCWSTR path) {
  if (!path) return -1;
  const std::u16string key = KeyOf(path);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char stamp[40];
  // 21 characters with a four-digit year, all ASCII, so widening them one by one below is enough.
  std::snprintf(stamp, sizeof stamp, "[%04d,%02d/%02d,%02d:%02d:%02d]", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);
  const std::u16string text(stamp, stamp + std::char_traits<char>::length(stamp));
  HKEY created = nullptr;
  // Opens the key if it exists already, so registering a path twice just renews its time.
  if (RegCreateKeyW(HKEY_LOCAL_MACHINE, key.c_str(), &created) != ERROR_SUCCESS) return -1;
  // The size is in bytes and includes the NUL: 21 characters give 44.
  const DWORD bytes = static_cast<DWORD>(text.size() * 2 + 2);
  const LSTATUS set = RegSetValueW(created, nullptr, REG_SZ, text.c_str(), bytes);
  RegCloseKey(created);
  return set == ERROR_SUCCESS ? 0 : -1;
}

// Removes the entry only, not the file; a path that is not listed answers -1.
int UnregisterTempFile(LPCWSTR path) {
  if (!path) return -1;
  return RegDeleteKeyW(HKEY_LOCAL_MACHINE, KeyOf(path).c_str()) == ERROR_SUCCESS ? 0 : -1;
}

bool IsOwnTempFilePath(const std::u16string& path) {
  const size_t slash = path.rfind(u'\\');
  if (slash == std::u16string::npos) return false;
  // The folder keeps its backslash to match the form WithSeparator gives. It must be the temporary
  // folder itself, so a file in a subfolder does not pass.
  return IsTempFileName(path.substr(slash + 1)) && IsTempFolder(path.substr(0, slash + 1));
}

int DeleteStaleTempFiles() {
  HKEY list = nullptr;
  const LSTATUS opened = RegOpenKeyW(HKEY_LOCAL_MACHINE, ListKey().c_str(), &list);
  // No list: no file was ever registered, nothing to clean up.
  if (opened == ERROR_FILE_NOT_FOUND) return 0;
  if (opened != ERROR_SUCCESS) return -1;
  DWORD index = 0;
  for (;;) {
    // The registry limits key names to 255 characters, so 260 units hold one with its NUL.
    WCHAR name[kKeyNameUnits] = {};
    const LSTATUS read = RegEnumKeyW(list, index, name, kKeyNameUnits);
    if (read != ERROR_SUCCESS) {
      RegCloseKey(list);
      return read == ERROR_NO_MORE_ITEMS ? 0 : -1;
    }
    std::u16string path(name);
    for (WCHAR& c : path)
      if (c == u'/') c = u'\\';
    bool remove = true;
    // An entry with any other path loses its key, but the file it names is left alone.
    if (IsOwnTempFilePath(path)) {
      HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        // The handle was opened without delete sharing, so DeleteFileW would fail while it is
        // open.
        CloseHandle(file);
        // A file still in use elsewhere keeps its entry for a later
        // document.
        remove = DeleteFileW(path.c_str()) != FALSE;
      }
    }
    if (!remove) {
      ++index;
      continue;
    }
    // The entry's own key name: the path encoded back gives it unchanged.
    if (RegDeleteKeyW(list, name) != ERROR_SUCCESS) {
      RegCloseKey(list);
      return -1;
    }
    // Deleting a key shifts the ones behind it, so the walk starts over. Kept entries are tried
    // again on the way; it still ends, because each restart follows a removed key.
    index = 0;
  }
}

}  // namespace render
