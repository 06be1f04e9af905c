/*
 * Keeps the decoded names of a printer's saved settings in memory and maps them to registry sub
 * keys. The constructor fixes the key path and reads the names; lookups then use that list without
 * touching the registry. Delete changes the registry and reads the list again, so earlier indexes
 * may no longer fit.
 */
#include "framework/settings/favorite_reg_info.h"

#include "compat/registry.h"
#include "framework/model/description_cache.h"
#include "framework/platform/per_user_registry.h"
#include "framework/platform/printer_data.h"
#include "framework/platform/text_conv.h"

namespace Kppf {

namespace {

// Characters of a sub key name the enumeration reads, with the NUL.
constexpr DWORD kKeyNameBuffer = 255;

}  // namespace

std::u16string MakeFavoriteSubKey(const std::u16string& name) {
  return std::u16string(kFavoriteKeyName) + u"\\" + WideToHex4(name);
}

// The path must be set before the names are read, because EnumFavoriteNames opens keyPath_.
CFavoriteRegInfo::CFavoriteRegInfo(HANDLE printer) : keyPath_(GetFavoriteKeyPath(printer)) {
  EnumFavoriteNames(names_);
}

std::u16string CFavoriteRegInfo::GetName(DWORD index) {
  return index < names_.size() ? names_[index] : std::u16string();
}

bool CFavoriteRegInfo::FindIndex(const std::u16string& name, DWORD& index) {
  for (size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == name) {
      index = static_cast<DWORD>(i);
      return true;
    }
  }
  return false;
}

DWORD CFavoriteRegInfo::GetCount() { return static_cast<DWORD>(names_.size()); }

bool CFavoriteRegInfo::Delete(const std::u16string& name) {
  LSTATUS status = ERROR_SUCCESS;
  {
    // An empty path must stop here: opening HKEY_CURRENT_USER with an empty sub key would give the
    // root itself.
    CRegKey key;
    if (keyPath_.empty() || !key.Open(HKEY_CURRENT_USER, keyPath_, KEY_ALL_ACCESS)) return false;
    // An empty name would name the favorites key itself.
    if (!name.empty()) status = RegDeleteKeyW(key.get(), WideToHex4(name).c_str());
  }
  EnumFavoriteNames(names_);
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

std::u16string CFavoriteRegInfo::GetFavoriteKeyPath(HANDLE printer) {
  std::u16string identity;
  // A path without the identity would name a key outside this printer's own branch.
  if (!GetOrCreatePrinterId(printer, &identity) || identity.empty()) return {};
  return GetDriverRegistryRoot(printer) + u"\\" + identity + u"\\" + kFavoriteKeyName;
}

void CFavoriteRegInfo::EnumFavoriteNames(std::vector<std::u16string>& names) const {
  names.clear();
  CRegKey key;
  if (keyPath_.empty() || !key.Open(HKEY_CURRENT_USER, keyPath_, KEY_READ)) return;
  for (DWORD index = 0;; ++index) {
    char16_t buffer[kKeyNameBuffer];
    // Set anew for each call, since RegEnumKeyExW replaces the buffer size with the name's length
    // without the NUL.
    DWORD length = kKeyNameBuffer;
    const LSTATUS status = RegEnumKeyExW(key.get(), index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_MORE_DATA) continue;  // not a name this store wrote; the later ones still count
    if (status != ERROR_SUCCESS) break;
    names.push_back(Hex4ToWide(std::u16string(buffer, length)));
  }
}

}  // namespace Kppf
