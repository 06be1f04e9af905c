// The hives of one System behind the registry functions (compat/registry.h):
// direct access for tests and the host, and the hives' persistence.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compat/registry.h"
#include "compat/value_tree.h"

namespace compat {

class System;

// The hives of one System (System::registry()), and direct access to them
// for tests and the host program: these bypass handles, rights and read-only
// hives, and take the same lock as the Win32 functions. `root` is one of the
// predefined keys; HKEY_CURRENT_USER means the current user's key at the time
// of the call. Paths follow the rules of compat/registry.h; an invalid path or root makes a
// setter return false and a getter return nothing.
class KP_API Registry {
 public:
  explicit Registry(System& system);
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // Writes a value, creating the key path as needed.
  bool SetValue(HKEY root, std::u16string_view path, std::u16string_view name, DWORD type,
                std::span<const BYTE> data);
  // REG_SZ / REG_EXPAND_SZ with its NUL.
  bool SetString(HKEY root, std::u16string_view path, std::u16string_view name, std::u16string_view text,
                 DWORD type = REG_SZ);
  // REG_MULTI_SZ: each string with its NUL, then one more NUL.
  bool SetMultiString(HKEY root, std::u16string_view path, std::u16string_view name,
                      const std::vector<std::u16string>& strings);
  bool SetDword(HKEY root, std::u16string_view path, std::u16string_view name, DWORD value);
  bool SetQword(HKEY root, std::u16string_view path, std::u16string_view name, uint64_t value);
  // Creates the key path; true when it exists afterwards.
  bool CreateKey(HKEY root, std::u16string_view path);
  // Deletes the key and all below it (ERROR_* as SHDeleteKeyW).
  DWORD DeleteKey(HKEY root, std::u16string_view path);

  // A copy of a value; nothing when the key or value is missing.
  std::optional<TreeValue> GetValue(HKEY root, std::u16string_view path, std::u16string_view name) const;
  // A text value without its terminator (up to its first NUL); nothing when
  // missing or not REG_SZ/REG_EXPAND_SZ.
  std::optional<std::u16string> GetString(HKEY root, std::u16string_view path, std::u16string_view name) const;
  // A REG_DWORD (or 4-byte REG_BINARY); nothing otherwise.
  std::optional<DWORD> GetDword(HKEY root, std::u16string_view path, std::u16string_view name) const;
  bool KeyExists(HKEY root, std::u16string_view path) const;
  // Sub key names in enumeration order (sorted), and value names in order.
  std::vector<std::u16string> SubKeyNames(HKEY root, std::u16string_view path) const;
  std::vector<std::u16string> ValueNames(HKEY root, std::u16string_view path) const;

  // Makes the hive of `root` read-only for the Win32 functions (HKEY_CURRENT_USER
  // and HKEY_USERS are one hive; HKEY_CLASSES_ROOT is in HKEY_LOCAL_MACHINE's):
  // a process that is not an administrator, for HKEY_LOCAL_MACHINE. The check
  // is made at each change, so handles opened before cannot write either.
  void SetReadOnly(HKEY root, bool readOnly);

  // Empties every hive. Open handles then fail with ERROR_KEY_DELETED.
  void Clear();

  // Persistence, for the host program: the hives as a text file, by default
  // DefaultFile() = System::root()/"registry.kpreg" (outside every drive
  // folder, so no Windows path reaches it). The format is UTF-8 text, one
  // statement a line, each line ended by LF (the last may lack it):
  //   kp-registry 1            the first line
  //   hive HKLM | hive HKU     starts a hive (each at most once; HKCU is the
  //                            user's key inside HKU)
  //   key "name" "name" ...    a key of the hive by the names on its path from
  //                            the hive's root (no name: the root itself);
  //                            missing keys on the path are created
  //   value "name" TYPE DATA   a value of the last key: TYPE in decimal, DATA
  //                            the bytes in hex, "-" when there are none
  //   end                      the last line
  // Blank lines and lines starting with "#" are skipped; tokens are separated
  // by one space. In a quoted name the printable ASCII characters stand for
  // themselves except '"' and '\', written \" and \\; any other UTF-16 unit
  // is written \uXXXX (four hex digits), so every name survives exactly. The
  // writer lists every key, parents before children, sub keys and values in
  // their creation order, and always writes the same text for the same
  // hives. The reader refuses (with "line N: why") a missing or other
  // header, an unknown statement, a key or value outside a hive or key, a bad
  // quote, escape, number or hex, an invalid key name (empty, over 255 units,
  // with "\"), a path deeper than 512 keys, a value name over 16383 units or
  // data over 16 MiB, a key or value given twice, a second section of a
  // hive, and anything after "end" or a missing "end". On refusal the hives
  // are unchanged. A successful load replaces both hives (open handles then
  // fail with ERROR_KEY_DELETED) and leaves read-only settings as they were.
  std::string SaveText() const;
  bool LoadText(std::string_view text, std::string* error = nullptr);
  std::filesystem::path DefaultFile() const;
  // Writes SaveText() to `file` through a temporary file renamed over it;
  // creates the folder. False with a message on an I/O error.
  bool Save(const std::filesystem::path& file, std::string* error = nullptr) const;
  bool Save(std::string* error = nullptr) const { return Save(DefaultFile(), error); }
  // Reads `file` (at most 256 MiB). A missing file is an error too; the
  // caller decides whether a first run without a file is normal.
  bool Load(const std::filesystem::path& file, std::string* error = nullptr);
  bool Load(std::string* error = nullptr) { return Load(DefaultFile(), error); }

  struct State;  // shared with the open key handles
  const std::shared_ptr<State>& state() const { return state_; }

 private:
  System& system_;
  std::shared_ptr<State> state_;
};

}  // namespace compat
