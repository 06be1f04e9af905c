// Saved settings (favorites) of a printer in the current user's registry:
//   HKCU\<driver registry root>\<printer identity "PRNID">\Favorite\<hex-4 name>
// one sub key per saved setting, named by the setting's name with each UTF-16
// unit written as four lower-case hexadecimal digits, so that any name makes
// a valid key name. CFavoriteRegInfo is the list of those names for one
// printer, read at construction and after each Delete.
#pragma once

#include <string>
#include <vector>

#include "compat/windows.h"

namespace Kppf {

// The favorites key's own name below the per-printer key.
inline constexpr char16_t kFavoriteKeyName[] = u"Favorite";

// The entry of a saved setting relative to the per-printer key: "Favorite",
// a backslash and WideToHex4(name) ("Ab" gives "Favorite\00410062").
std::u16string MakeFavoriteSubKey(const std::u16string& name);

class CFavoriteRegInfo {
 public:
  // Key path from GetFavoriteKeyPath, names from EnumFavoriteNames.
  explicit CFavoriteRegInfo(HANDLE printer);
  // Not virtual: the owner keeps the object as a member.
  ~CFavoriteRegInfo() = default;

  // The name at `index`; "" when the index is not below the count.
  virtual std::u16string GetName(DWORD index);
  // True with the index of the first name equal to `name` (exact, case-
  // sensitive comparison of the whole text); false, `index` unchanged,
  // otherwise.
  virtual bool FindIndex(const std::u16string& name, DWORD& index);
  virtual DWORD GetCount();
  // Deletes the entry of `name` below the favorites key opened with
  // KEY_ALL_ACCESS, then reads the names again. True when the entry is gone
  // afterwards: deleted now, or there was none (an empty name has none).
  // False when the favorites key does not open with full access or the
  // registry refuses the deletion (the entry and the list then stay).
  virtual bool Delete(const std::u16string& name);

  // The favorites key of `printer` relative to HKEY_CURRENT_USER: driver
  // registry root, "\", the printer identity (created when absent), "\",
  // "Favorite". "" when the printer has no identity and none can be made.
  static std::u16string GetFavoriteKeyPath(HANDLE printer);
  // Fills `names` (emptied first) with the decoded sub key names of the
  // favorites key, in the registry's enumeration order (Hex4ToWide: a name
  // with a non-hexadecimal group decodes to the units before it). The list
  // stays empty when the key does not open for reading or has no path. A
  // sub key name longer than 254 units is skipped.
  void EnumFavoriteNames(std::vector<std::u16string>& names) const;

  const std::u16string& GetKeyPath() const { return keyPath_; }

 private:
  std::vector<std::u16string> names_;
  std::u16string keyPath_;
};

}  // namespace Kppf
