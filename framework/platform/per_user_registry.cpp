#include "framework/platform/per_user_registry.h"

#include <algorithm>
#include <memory>
#include <set>

#include "framework/model/description_cache.h"
#include "framework/platform/printer_data.h"
#include "framework/platform/spooler_info.h"
#include "framework/platform/text_conv.h"

namespace Kppf {

namespace {

// One open registry key, closed when it goes.
class Key {
 public:
  Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  bool Open(HKEY root, const std::u16string& path, REGSAM access) {
    return RegOpenKeyExW(root, path.c_str(), 0, access, &key_) == ERROR_SUCCESS;
  }
  bool Create(HKEY root, const std::u16string& path) {
    return RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key_,
                           nullptr) == ERROR_SUCCESS;
  }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

bool SetValue(const std::u16string& path, const std::u16string& name, DWORD type, const BYTE* data, DWORD size) {
  Key key;
  return key.Create(HKEY_CURRENT_USER, path) &&
         RegSetValueExW(key.get(), name.c_str(), 0, type, data, size) == ERROR_SUCCESS;
}

std::u16string TextOfData(const BYTE* data, DWORD size) {
  std::u16string text;
  for (DWORD i = 0; i + 1 < size; i += 2) {
    const char16_t unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (unit == 0) break;
    text += unit;
  }
  return text;
}

std::u16string SubKeyPath(const std::u16string& base, const std::u16string& subPath) {
  return subPath.empty() ? base : base + u"\\" + subPath;
}

// The identity of a printer without creating one.
bool ReadPrinterId(HANDLE printer, std::u16string& id) {
  return GetPrinterDataString(printer, u"", kPrinterIdValueName, id) && !id.empty();
}

}  // namespace

bool CCurrentUserRegAccess::SetDword(const std::u16string& name, DWORD value) {
  return SetValue(path_, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

bool CCurrentUserRegAccess::SetBinary(const std::u16string& name, const BYTE* bytes, DWORD count) {
  return SetValue(path_, name, REG_BINARY, bytes, count);
}

bool CCurrentUserRegAccess::SetString(const std::u16string& name, const std::u16string& text) {
  return SetValue(path_, name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                  static_cast<DWORD>(text.size() * 2 + 2));
}

bool CCurrentUserRegAccess::GetDword(const std::u16string& name, DWORD& value) {
  Key key;
  if (!key.Open(HKEY_CURRENT_USER, path_, KEY_READ)) return false;
  DWORD read = 0;
  DWORD size = sizeof read;
  if (RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &size) !=
      ERROR_SUCCESS) {
    return false;
  }
  value = read;
  return true;
}

bool CCurrentUserRegAccess::GetBinary(const std::u16string& name, BYTE* buffer, DWORD& size) {
  Key key;
  if (!key.Open(HKEY_CURRENT_USER, path_, KEY_READ)) return false;
  DWORD type = 0;
  DWORD needed = 0;
  const LSTATUS status = RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &needed);
  if (status != ERROR_SUCCESS || type != REG_BINARY) return false;
  const DWORD capacity = size;
  size = needed;
  if (!buffer) return true;
  if (needed > capacity) return false;
  DWORD got = capacity;
  if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, buffer, &got) != ERROR_SUCCESS ||
      type != REG_BINARY) {
    return false;
  }
  size = got;
  return true;
}

bool CCurrentUserRegAccess::GetString(const std::u16string& name, std::u16string& text) {
  Key key;
  if (!key.Open(HKEY_CURRENT_USER, path_, KEY_READ)) return false;
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return false;
  }
  std::vector<BYTE> data(size);
  if (size != 0 &&
      RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, data.data(), &size) != ERROR_SUCCESS) {
    return false;
  }
  text = TextOfData(data.data(), size);
  return true;
}

bool CCurrentUserRegAccess::DeleteKey(const std::u16string& name) {
  Key key;
  return key.Open(HKEY_CURRENT_USER, path_, KEY_ALL_ACCESS) && RegDeleteKeyW(key.get(), name.c_str()) == ERROR_SUCCESS;
}

bool CCurrentUserRegAccess::DeleteValue(const std::u16string& name) {
  Key key;
  return key.Open(HKEY_CURRENT_USER, path_, KEY_ALL_ACCESS) &&
         RegDeleteValueW(key.get(), name.c_str()) == ERROR_SUCCESS;
}

bool CCurrentUserRegAccess::EnumKeys(std::vector<std::u16string>& names) {
  names.clear();
  Key key;
  if (!key.Open(HKEY_CURRENT_USER, path_, KEY_READ)) return false;
  for (DWORD i = 0;; ++i) {
    WCHAR name[kMaxKeyName + 1];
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
  Key key;
  if (!key.Open(HKEY_CURRENT_USER, path_, KEY_READ)) return false;
  auto data = std::make_unique<BYTE[]>(kMaxValueData);
  for (DWORD i = 0;; ++i) {
    WCHAR name[kMaxValueName];
    DWORD length = kMaxValueName;
    DWORD type = 0;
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
  Key key;
  if (!key.Open(HKEY_CURRENT_USER, path_, KEY_READ)) return false;
  for (DWORD i = 0;; ++i) {
    WCHAR name[kMaxValueName];
    DWORD length = kMaxValueName;
    const LSTATUS status = RegEnumValueW(key.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) return true;
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) return false;
    names.emplace_back(name, length);
  }
}

bool CCurrentUserRegAccess::KeyExists() {
  Key key;
  return key.Open(HKEY_CURRENT_USER, path_, KEY_READ);
}

bool SetCurrentUserDword(const std::u16string& path, const std::u16string& name, DWORD value) {
  return CCurrentUserRegAccess(path).SetDword(name, value);
}

bool GetCurrentUserDword(const std::u16string& path, const std::u16string& name, DWORD& value) {
  return CCurrentUserRegAccess(path).GetDword(name, value);
}

std::u16string DriverRegistryRootFor(HANDLE printer) { return GetDriverRegistryRoot(printer); }

bool GetPerPrinterKeyPath(HANDLE printer, std::u16string& path) {
  const std::u16string root = DriverRegistryRootFor(printer);
  if (root.empty()) return false;
  std::u16string id;
  if (!GetOrCreatePrinterId(printer, &id) || id.empty()) return false;
  path = root + u"\\" + id;
  return true;
}

bool GetPerPrinterString(HANDLE printer, const std::u16string& subPath, const std::u16string& name,
                         std::u16string& out) {
  std::u16string base;
  return GetPerPrinterKeyPath(printer, base) && CCurrentUserRegAccess(SubKeyPath(base, subPath)).GetString(name, out);
}

bool GetPerPrinterDword(HANDLE printer, const std::u16string& subPath, const std::u16string& name, DWORD& out) {
  std::u16string base;
  return GetPerPrinterKeyPath(printer, base) && CCurrentUserRegAccess(SubKeyPath(base, subPath)).GetDword(name, out);
}

bool GetPerPrinterBinary(HANDLE printer, const std::u16string& subPath, const std::u16string& name,
                         std::vector<BYTE>& out) {
  std::u16string base;
  if (!GetPerPrinterKeyPath(printer, base)) return false;
  CCurrentUserRegAccess access(SubKeyPath(base, subPath));
  DWORD size = 0;
  if (!access.GetBinary(name, nullptr, size) || size == 0) return false;
  std::vector<BYTE> bytes(size);
  if (!access.GetBinary(name, bytes.data(), size)) return false;
  out.insert(out.begin(), bytes.begin(), bytes.begin() + size);
  return true;
}

bool SetPerPrinterString(HANDLE printer, const std::u16string& subPath, const std::u16string& name,
                         const std::u16string& value) {
  std::u16string base;
  if (!GetPerPrinterKeyPath(printer, base)) return false;
  EnsurePerPrinterKey(printer, base);
  return CCurrentUserRegAccess(SubKeyPath(base, subPath)).SetString(name, value);
}

bool SetPerPrinterDword(HANDLE printer, const std::u16string& subPath, const std::u16string& name, DWORD value) {
  std::u16string base;
  if (!GetPerPrinterKeyPath(printer, base)) return false;
  EnsurePerPrinterKey(printer, base);
  return CCurrentUserRegAccess(SubKeyPath(base, subPath)).SetDword(name, value);
}

bool SetPerPrinterBinary(HANDLE printer, const std::u16string& subPath, const std::u16string& name,
                         std::vector<BYTE>& value) {
  std::u16string base;
  if (!GetPerPrinterKeyPath(printer, base)) return false;
  EnsurePerPrinterKey(printer, base);
  if (!CCurrentUserRegAccess(SubKeyPath(base, subPath))
           .SetBinary(name, value.data(), static_cast<DWORD>(value.size()))) {
    return false;
  }
  value.clear();
  value.shrink_to_fit();
  return true;
}

bool EnsurePerPrinterKey(HANDLE printer, const std::u16string& keyPath) {
  {
    Key existing;
    if (existing.Open(HKEY_CURRENT_USER, keyPath, KEY_WRITE)) return true;
  }
  PurgeStalePrinterKeys(printer);
  Key key;
  if (!key.Create(HKEY_CURRENT_USER, keyPath)) return false;
  CPrinterInfoBuffer info(printer, 5);
  if (!info.Refresh()) return false;
  const DWORD attributes = info.As<PRINTER_INFO_5W>()->Attributes;
  return RegSetValueExW(key.get(), nullptr, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&attributes),
                        sizeof attributes) == ERROR_SUCCESS;
}

void PurgeStalePrinterKeys(HANDLE printer) {
  DWORD needed = 0;
  DWORD count = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count);
  if (needed < sizeof(PRINTER_INFO_4W)) return;
  std::vector<BYTE> buffer(needed);
  if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buffer.data(), needed, &needed, &count)) return;
  count = std::min<DWORD>(count, needed / sizeof(PRINTER_INFO_4W));

  std::set<std::u16string> identities;
  const auto* records = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    if (!records[i].pPrinterName) continue;
    HANDLE other = nullptr;
    if (!OpenPrinterW(records[i].pPrinterName, &other, nullptr)) continue;
    std::u16string id;
    if (ReadPrinterId(other, id)) identities.insert(id);
    ClosePrinter(other);
  }

  std::vector<std::u16string> names = ListPerPrinterKeys(printer);
  std::erase_if(names, [&](const std::u16string& name) { return identities.count(name) != 0; });
  if (!names.empty()) DeleteLocalPrinterKeys(printer, names);
}

std::vector<std::u16string> ListPerPrinterKeys(HANDLE printer) {
  std::vector<std::u16string> names;
  const std::u16string root = DriverRegistryRootFor(printer);
  if (!root.empty()) CCurrentUserRegAccess(root).EnumKeys(names);
  return names;
}

bool DeleteLocalPrinterKeys(HANDLE printer, const std::vector<std::u16string>& names) {
  const std::u16string rootPath = DriverRegistryRootFor(printer);
  Key root;
  if (rootPath.empty() || !root.Open(HKEY_CURRENT_USER, rootPath, KEY_ALL_ACCESS)) return false;
  bool result = true;
  for (const std::u16string& name : names) {
    BYTE attributes[4] = {};
    DWORD size = sizeof attributes;
    bool read = false;
    {
      Key sub;
      read = sub.Open(root.get(), name, KEY_QUERY_VALUE) &&
             RegQueryValueExW(sub.get(), nullptr, nullptr, nullptr, attributes, &size) == ERROR_SUCCESS &&
             size > 0;
    }
    if (!read) continue;
    if (!(attributes[0] & PRINTER_ATTRIBUTE_LOCAL)) {
      result = false;  // a printer connection's key stays
      continue;
    }
    if (SHDeleteKeyW(root.get(), name.c_str()) != ERROR_SUCCESS) result = false;
  }
  return result;
}

bool DeletePrinterUserSettings(HANDLE printer) {
  std::u16string id;
  if (!ReadPrinterId(printer, id)) return false;
  // A printer that never wrote per-user settings has no key to keep.
  const std::u16string root = DriverRegistryRootFor(printer);
  if (!root.empty() && CCurrentUserRegAccess(root + u"\\" + id).KeyExists() &&
      !DeleteLocalPrinterKeys(printer, {id})) {
    return false;
  }
  Key answers;
  if (answers.Open(HKEY_CURRENT_USER, kDontShowAgainKey, KEY_ALL_ACCESS)) {
    for (const std::u16string& name : {id, id + u"IsInitialized"}) {
      DWORD type = 0;
      if (RegQueryValueExW(answers.get(), name.c_str(), nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS &&
          type == REG_SZ) {
        RegDeleteValueW(answers.get(), name.c_str());
      }
    }
  }
  return true;
}

}  // namespace Kppf
