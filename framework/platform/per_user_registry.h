// The current user's registry: CCurrentUserRegAccess on one key below
// HKEY_CURRENT_USER, the DWORD helpers on a plain path, and the open key
// that closes itself.
//
// Nothing here keeps a key open, throws or logs: failures give false and
// leave the outputs as they were (lists and maps are cleared before an
// enumeration starts).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "compat/windows.h"

namespace Kppf {

class CCurrentUserRegAccess {
 public:
  // Value names that enumerations read, and the data EnumValues reads, at most.
  static constexpr DWORD kMaxKeyName = 255;
  static constexpr DWORD kMaxValueName = 260;
  static constexpr DWORD kMaxValueData = 33160;

  // `path` is the key below HKEY_CURRENT_USER ("" for HKCU itself).
  explicit CCurrentUserRegAccess(std::u16string path) : path_(std::move(path)) {}
  virtual ~CCurrentUserRegAccess() = default;

  // Setters create the key when it is missing (KEY_ALL_ACCESS, non-volatile).
  // A REG_DWORD of 4 bytes.
  virtual bool SetDword(const std::u16string& name, DWORD value);
  // A REG_BINARY of `count` bytes.
  virtual bool SetBinary(const std::u16string& name, const BYTE* bytes, DWORD count);
  // A REG_SZ with its NUL.
  virtual bool SetString(const std::u16string& name, const std::u16string& text);
  // Up to 4 bytes of the value, whatever its type (a shorter value fills the
  // low bytes); a longer value fails.
  virtual bool GetDword(const std::u16string& name, DWORD& value);
  // A REG_BINARY. `size` always receives the value's size (when the value is
  // a REG_BINARY). With a null `buffer` only the size is answered; with one,
  // `size` on entry is the buffer's capacity and the value is read into it,
  // false (nothing written) when it holds fewer bytes than the value.
  virtual bool GetBinary(const std::u16string& name, BYTE* buffer, DWORD& size);
  // A REG_SZ: the text up to its first NUL; a value of size 0 gives "".
  virtual bool GetString(const std::u16string& name, std::u16string& text);
  // Deletes the sub key `name` of the key; one that has sub keys of its own
  // is not deleted.
  virtual bool DeleteKey(const std::u16string& name);
  virtual bool DeleteValue(const std::u16string& name);
  // The names of the sub keys, in enumeration order.
  virtual bool EnumKeys(std::vector<std::u16string>& names);
  // Every value with a non-empty name, its data read as UTF-16 text up to
  // the first NUL whatever its type (an odd last byte is dropped). A value
  // larger than kMaxValueData bytes is left out.
  virtual bool EnumValues(std::map<std::u16string, std::u16string>& values);
  // The names of the values (the unnamed default value as ""), in order.
  virtual bool EnumValueNames(std::vector<std::u16string>& names);
  // True when the key opens for reading.
  virtual bool KeyExists();

  const std::u16string& GetPath() const { return path_; }

 private:
  std::u16string path_;
};

// SetDword / GetDword on the key `path` below HKEY_CURRENT_USER.
bool SetCurrentUserDword(const std::u16string& path, const std::u16string& name, DWORD value);
bool GetCurrentUserDword(const std::u16string& path, const std::u16string& name, DWORD& value);

// One open key of the registry, closed when it goes.
class CRegKey {
 public:
  CRegKey() = default;
  CRegKey(const CRegKey&) = delete;
  CRegKey& operator=(const CRegKey&) = delete;
  ~CRegKey();
  // RegOpenKeyExW of `path` below `root` with `access`.
  bool Open(HKEY root, const std::u16string& path, REGSAM access);
  // RegCreateKeyExW of `path` below `root`: KEY_ALL_ACCESS, non-volatile.
  bool Create(HKEY root, const std::u16string& path);
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace Kppf
