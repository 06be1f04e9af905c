// The current user's registry: CCurrentUserRegAccess on one key below
// HKEY_CURRENT_USER, and the per-printer key of a printer,
//   HKCU\<driver registry root>\<printer identity "PRNID">
// whose unnamed default value is a 4-byte REG_BINARY with the printer's
// attribute word (PRINTER_INFO_5W) at the time the key was made; bit 0x40
// (PRINTER_ATTRIBUTE_LOCAL) marks a local printer, clear for a connection.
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

// The driver registry root of `printer` below HKEY_CURRENT_USER
// (GetDriverRegistryRoot: "Software\<*RegSubKey:>", or the fallback
// "Software\Undefined\Print Driver Data"); the description is built when
// needed and its errors pass through.
std::u16string DriverRegistryRootFor(HANDLE printer);

// The per-printer key path; false when the printer has no identity and
// none can be created.
bool GetPerPrinterKeyPath(HANDLE printer, std::u16string& path);

// Readers of the key "<per-printer key>\<subPath>" (the per-printer key
// itself for an empty sub path). The binary reader asks the size first (a
// value of size 0 gives false) and inserts the bytes at the front of `out`.
bool GetPerPrinterString(HANDLE printer, const std::u16string& subPath, const std::u16string& name,
                         std::u16string& out);
bool GetPerPrinterDword(HANDLE printer, const std::u16string& subPath, const std::u16string& name, DWORD& out);
bool GetPerPrinterBinary(HANDLE printer, const std::u16string& subPath, const std::u16string& name,
                         std::vector<BYTE>& out);

// Writers: EnsurePerPrinterKey first, then the value under
// "<per-printer key>\<subPath>". The binary writer empties `value` once it
// is written and keeps it when the write fails.
bool SetPerPrinterString(HANDLE printer, const std::u16string& subPath, const std::u16string& name,
                         const std::u16string& value);
bool SetPerPrinterDword(HANDLE printer, const std::u16string& subPath, const std::u16string& name, DWORD value);
bool SetPerPrinterBinary(HANDLE printer, const std::u16string& subPath, const std::u16string& name,
                         std::vector<BYTE>& value);

// True at once when `keyPath` opens for writing. Otherwise the printer's
// first write: PurgeStalePrinterKeys, then the key is created and its
// default value set to the printer's attribute word; true when that value
// was written (false, the key left without it, when PRINTER_INFO_5W cannot
// be read).
bool EnsurePerPrinterKey(HANDLE printer, const std::u16string& keyPath);
// Deletes the per-printer keys below `printer`'s root that no local printer
// (PRINTER_ENUM_LOCAL, level 4) claims by its identity, through
// DeleteLocalPrinterKeys; keys of printer connections survive.
void PurgeStalePrinterKeys(HANDLE printer);
// The sub key names of `printer`'s root.
std::vector<std::u16string> ListPerPrinterKeys(HANDLE printer);
// Deletes each named key below `printer`'s root (with all below it) whose
// default value marks a local printer. False when the root cannot be
// opened, a key could be judged and was not a local printer's, or a delete
// failed; a key without a readable default value is skipped.
bool DeleteLocalPrinterKeys(HANDLE printer, const std::vector<std::u16string>& names);
// When a printer is deleted: its per-printer key (when it is a local
// printer's) and its two answers in the shell's "don't show this again"
// store ("<identity>" and "<identity>IsInitialized", REG_SZ). False when the
// printer has no identity, or its key was kept (a connection's, or the
// delete failed); the answers are then kept too. A printer without a key
// has only its answers removed.
bool DeletePrinterUserSettings(HANDLE printer);

// The shell's store of "don't show this again" answers, below HKCU.
inline constexpr auto& kDontShowAgainKey = kMessageBoxCheckKey;

}  // namespace Kppf
