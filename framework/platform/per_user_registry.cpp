/*
 * Reads, writes, lists and deletes registry data below HKEY_CURRENT_USER. CCurrentUserRegAccess
 * holds just a path; its methods open a local CRegKey with the access they need, and its
 * destructor closes the key on each return. Setters go through SetValue, which creates a missing
 * key, while reading, listing and deleting fail when the key is absent. Stored text is decoded by
 * TextOfData, which does not depend on a final NUL.
 */
#include "framework/platform/per_user_registry.h"

#include <memory>

#include "framework/platform/printer_data.h"
#include "framework/platform/spooler_info.h"
#include "framework/platform/text_conv.h"

namespace Kppf {

namespace {

// RegCreateKeyExW opens the key if it exists, so first and later writes take the same path.
bool SetValue(const std::u16string& path, const std::u16string& name, DWORD type, const BYTE* data, DWORD size) {
  CRegKey key;
  return key.Create(HKEY_CURRENT_USER, path) &&
         RegSetValueExW(key.get(), name.c_str(), 0, type, data, size) == ERROR_SUCCESS;
}

// Joins byte pairs, low byte first, up to a zero unit or the end of the data. The bytes 'x', 0,
// 'y' give "x", since the last byte has no partner; size 0 never touches `data`.
std::u16string TextOfData(const BYTE* data, DWORD size) {
  std::u16string text;
  for (DWORD i = 0; i + 1 < size; i += 2) {
    const char16_t unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (unit == 0) break;
    text += unit;
  }
  return text;
}

}  // namespace

CRegKey::~CRegKey() {
  if (key_) RegCloseKey(key_);
}

// Call Open or Create once per object: either one stores into key_, and the destructor closes only
// the handle held last.
bool CRegKey::Open(HKEY root, const std::u16string& path, REGSAM access) {
  return RegOpenKeyExW(root, path.c_str(), 0, access, &key_) == ERROR_SUCCESS;
}

bool CRegKey::Create(HKEY root, const std::u16string& path) {
  return RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key_,
                         nullptr) == ERROR_SUCCESS;
}

bool CCurrentUserRegAccess::SetDword(const std::u16string& name, DWORD value) {
  return SetValue(path_, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

bool CCurrentUserRegAccess::SetBinary(const std::u16string& name, const BYTE* bytes, DWORD count) {
  return SetValue(path_, name, REG_BINARY, bytes, count);
}

bool CCurrentUserRegAccess::SetString(const std::u16string& name, const std::u16string& text) {
  // The size is in bytes and includes the NUL: four characters give 4 * 2 + 2 = 10.
  return SetValue(path_, name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                  static_cast<DWORD>(text.size() * 2 + 2));
}

bool CCurrentUserRegAccess::GetDword(const std::u16string& name, DWORD& value) {
  CRegKey key;
  if (!key.Open(HKEY_CURRENT_USER, path_, KEY_READ)) return false;
  // Starting from zero makes a short value fill the low bytes: 34 12 reads as 0x1234. Reading into
  // a local leaves `value` unchanged on failure.
  DWORD read = 0;
  DWORD size = sizeof read;
  if (RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &size) !=
      ERROR_SUCCESS) {
    return false;
  }
  value = read;
  return true;
}

// Works in two queries: the first gets type and size without data, the second reads the bytes if
// the buffer can hold them.
bool CCurrentUserRegAccess::GetBinary(const std::u16string& name, BYTE* buffer, DWORD& size) {
  CRegKey key;
  if (!key.Open(HKEY_CURRENT_USER, path_, KEY_READ)) return false;
  DWORD type = 0;
  DWORD needed = 0;
  const LSTATUS status = RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &needed);
  if (status != ERROR_SUCCESS || type != REG_BINARY) return false;
  // Saved first because `size` is both the capacity coming in and the needed size going out.
  const DWORD capacity = size;
  size = needed;
  if (!buffer) return true;
  if (needed > capacity) return false;
  // The value may change between the queries, so the second is bounded by the real capacity and
  // its type is checked again.
  DWORD got = capacity;
  if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, buffer, &got) != ERROR_SUCCESS ||
      type != REG_BINARY) {
    return false;
  }
  size = got;
  return true;
}

bool CCurrentUserRegAccess::GetString(const std::u16string& name, std::u16string& text) {
  CRegKey key;
  if (!key.Open(HKEY_CURRENT_USER, path_, KEY_READ)) return false;
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return false;
  }
  std::vector<BYTE> data(size);
  // An empty value skips the read, as data() of an empty vector may be null. The second query
  // updates `size`, so only bytes actually read are decoded.
  if (size != 0 &&
      RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, data.data(), &size) != ERROR_SUCCESS) {
    return false;
  }
  text = TextOfData(data.data(), size);
  return true;
}

bool CCurrentUserRegAccess::DeleteKey(const std::u16string& name) {
  CRegKey key;
  return key.Open(HKEY_CURRENT_USER, path_, KEY_ALL_ACCESS) && RegDeleteKeyW(key.get(), name.c_str()) == ERROR_SUCCESS;
}

bool CCurrentUserRegAccess::DeleteValue(const std::u16string& name) {
  CRegKey key;
  return key.Open(HKEY_CURRENT_USER, path_, KEY_ALL_ACCESS) &&
         RegDeleteValueW(key.get(), name.c_str()) == ERROR_SUCCESS;
}

bool CCurrentUserRegAccess::EnumKeys(std::vector<std::u16string>& names) {
  names.clear();
  CRegKey key;
  if (!key.Open(HKEY_CURRENT_USER, path_, KEY_READ)) return false;
  for (DWORD i = 0;; ++i) {
    WCHAR name[kMaxKeyName + 1];
    // Goes in as the capacity with room for the NUL and comes back as the length without it, so it
    // is set again for each key.
    DWORD length = kMaxKeyName + 1;
    const LSTATUS status = RegEnumKeyExW(key.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) return true;
    if (status == ERROR_MORE_DATA) continue;  // a name too long to hold
    if (status != ERROR_SUCCESS) return false;
    names.emplace_back(name, length);
  }
}

bool CCurrentUserRegAccess::EnumValues(std::map<std::u16string, std::u16string>& values) {
  values.clear();
  CRegKey key;
  if (!key.Open(HKEY_CURRENT_USER, path_, KEY_READ)) return false;
  // On the heap, as kMaxValueData is large for a stack buffer; one block serves the whole loop.
  auto data = std::make_unique<BYTE[]>(kMaxValueData);
  for (DWORD i = 0;; ++i) {
    WCHAR name[kMaxValueName];
    DWORD length = kMaxValueName;
    DWORD type = 0;
    // The call replaces this with the size read, so the full capacity must be restored for each
    // value.
    DWORD size = kMaxValueData;
    const LSTATUS status = RegEnumValueW(key.get(), i, name, &length, nullptr, &type, data.get(), &size);
    if (status == ERROR_NO_MORE_ITEMS) return true;
    if (status == ERROR_MORE_DATA) continue;  // a name or data too large to hold
    if (status != ERROR_SUCCESS) return false;
    if (length == 0) continue;
    values[std::u16string(name, length)] = TextOfData(data.get(), size);
  }
}

bool CCurrentUserRegAccess::EnumValueNames(std::vector<std::u16string>& names) {
  names.clear();
  CRegKey key;
  if (!key.Open(HKEY_CURRENT_USER, path_, KEY_READ)) return false;
  for (DWORD i = 0;; ++i) {
    WCHAR name[kMaxValueName];
    DWORD length = kMaxValueName;
    // No data is requested, so a large value is still listed here although EnumValues leaves it
    // out.
    const LSTATUS status = RegEnumValueW(key.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) return true;
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) return false;
    names.emplace_back(name, length);
  }
}

bool CCurrentUserRegAccess::KeyExists() {
  CRegKey key;
  return key.Open(HKEY_CURRENT_USER, path_, KEY_READ);
}

// The helpers build an accessor for one call, so they follow the same rules as its methods.
bool SetCurrentUserDword(const std::u16string& path, const std::u16string& name, DWORD value) {
  return CCurrentUserRegAccess(path).SetDword(name, value);
}

bool GetCurrentUserDword(const std::u16string& path, const std::u16string& name, DWORD& value) {
  return CCurrentUserRegAccess(path).GetDword(name, value);
}

}  // namespace Kppf
