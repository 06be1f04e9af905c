/*
 * Makes temporary files, notes each in the registry with the window that owns it, and later
 * deletes those whose window has gone. The object itself holds just the key path; the registry
 * values carry everything else, so a later object with the same path can clean up after an earlier
 * one. The clean-up reads the values back, then tests name, owner and age before it deletes a
 * file.
 */
#include "ui/docevents/doc_prop_file.h"

#include <cstring>
#include <vector>

#include "framework/model/description_cache.h"
#include "framework/platform/kp_file.h"
#include "framework/platform/per_user_registry.h"

namespace sheetui {

namespace {

constexpr DWORD kRecordSize = 16;

// The temporary folder, ending with "\"; empty when it cannot be had in
// fewer than MAX_PATH characters.
std::u16string TempFolder() {
  WCHAR folder[MAX_PATH] = {};
  const DWORD length = GetTempPathW(MAX_PATH, folder);
  // On success the length excludes the terminating null; when the buffer is too small it is the
  // size needed, so folder then holds no usable path.
  if (length == 0 || length >= MAX_PATH) return {};
  std::u16string path(folder, length);
  if (path.back() != u'\\') path += u'\\';
  return path;
}

bool IsHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool EqualNoCase(const std::u16string& a, const std::u16string& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// The high 32 bits of a FILETIME.
uint32_t HighWord(const FILETIME& time) { return time.dwHighDateTime; }

}  // namespace

CDocPropFile::CDocPropFile(HANDLE printer) : m_keyPath(Kppf::GetDriverRegistryRoot(printer) + u"\\TempFile") {}

std::u16string CDocPropFile::CreateTempFile(std::u16string& path, HWND owner) {
  path.clear();
  const std::u16string folder = TempFolder();
  if (folder.empty()) return path;
  WCHAR name[MAX_PATH] = {};
  // With 0 as the unique number, GetTempFileNameW picks a free name and creates the file.
  // IsOwnTempFile expects this same prefix, so change both together.
  if (GetTempFileNameW(folder.c_str(), u"kp", 0, name) == 0) return path;
  if (!RecordTempFileOwner(name, owner)) {
    DeleteFileW(name);
    return path;
  }
  path = name;
  return path;
}

bool CDocPropFile::RecordTempFileOwner(const std::u16string& path, HWND window) {
  // GetParent also gives the owner of a popup, so a page in an owned dialog is recorded with the
  // window behind that dialog.
  HWND top = window;
  while (top && GetParent(top)) top = GetParent(top);
  const auto handle = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(top));
  // Without a window both halves are 0, which the clean-up takes for a gone owner.
  const auto instance = static_cast<uint64_t>(top ? GetWindowLongPtrW(top, GWLP_HINSTANCE) : 0);
  BYTE record[kRecordSize];
  std::memcpy(record, &handle, 8);
  std::memcpy(record + 8, &instance, 8);
  return Kppf::CCurrentUserRegAccess(m_keyPath).SetBinary(path, record, sizeof record);
}

bool CDocPropFile::ForgetTempFile(const std::u16string& path) {
  return Kppf::CCurrentUserRegAccess(m_keyPath).DeleteValue(path);
}

bool CDocPropFile::ReadRecordedTempFiles(std::map<std::u16string, TempFileOwner>& files) {
  Kppf::CCurrentUserRegAccess key(m_keyPath);
  std::vector<std::u16string> names;
  // All names are collected before the loop, so removing values in it cannot disturb the
  // enumeration.
  if (!key.EnumValueNames(names)) return false;
  bool read = false;
  for (const std::u16string& name : names) {
    if (name.empty()) continue;
    if (!Kppf::FileExists(name.c_str())) {
      ForgetTempFile(name);
      continue;
    }
    BYTE record[kRecordSize] = {};
    DWORD size = sizeof record;
    DWORD stored = 0;
    // The size first: a value of another length is no record of ours.
    if (!key.GetBinary(name, nullptr, stored) || stored != kRecordSize) continue;
    if (!key.GetBinary(name, record, size) || size != kRecordSize) continue;
    TempFileOwner owner;
    std::memcpy(&owner.window, record, 8);
    std::memcpy(&owner.instance, record + 8, 8);
    files[name] = owner;
    read = true;
  }
  return read;
}

bool CDocPropFile::IsOwnTempFile(const std::u16string& path, const std::u16string& tempFolder) {
  if (tempFolder.empty() || path.size() <= tempFolder.size()) return false;
  if (!EqualNoCase(path.substr(0, tempFolder.size()), tempFolder)) return false;
  const std::u16string name = path.substr(tempFolder.size());
  // "kp", 1 to 4 hexadecimal digits, ".tmp": 7 to 10 characters.
  if (name.size() < 7 || name.size() > 10) return false;
  if (!EqualNoCase(name.substr(0, 2), u"kp") || !EqualNoCase(name.substr(name.size() - 4), u".tmp")) return false;
  // For "kp1.tmp" this checks index 2 alone, for "kpABCD.tmp" 2 to 5. A backslash is no digit, so
  // paths into subfolders fail.
  for (size_t i = 2; i < name.size() - 4; ++i)
    if (!IsHexDigit(name[i])) return false;
  return true;
}

void CDocPropFile::DeleteStaleFiles() {
  std::map<std::u16string, TempFileOwner> files;
  if (!ReadRecordedTempFiles(files)) return;
  const std::u16string folder = TempFolder();
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  for (const auto& [path, owner] : files) {
    // A value that names anything but a file of ours is no record of ours:
    // the registry is the user's to write, and the clean-up deletes no
    // other file. The value goes, the file stays.
    if (!IsOwnTempFile(path, folder)) {
      ForgetTempFile(path);
      continue;
    }
    const HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(owner.window));
    const bool gone = !IsWindow(window) ||
                      static_cast<uint64_t>(GetWindowLongPtrW(window, GWLP_HINSTANCE)) != owner.instance;
    if (!gone) continue;
    WIN32_FIND_DATAW found{};
    // A file that vanished since the values were read is skipped here; the next read drops its
    // value.
    if (!Kppf::FileExists(path.c_str(), &found)) continue;
    const uint32_t written = HighWord(found.ftLastWriteTime);
    // The first test keeps the unsigned subtraction from wrapping for a file written after now. A
    // difference of 1000 keeps the file, 1001 deletes it.
    if (HighWord(now) <= written || HighWord(now) - written <= kStaleHighWordAge) continue;
    // The value goes only after a successful deletion, so a file that could not be deleted is
    // tried again next time.
    if (DeleteFileW(path.c_str())) ForgetTempFile(path);
  }
}

}  // namespace sheetui
