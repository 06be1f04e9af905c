// The per-printer key of a printer in the current user's registry,
//   HKCU\<driver registry root>\<printer identity "PRNID">
// below the root that the printer's device description names. Its unnamed
// default value is a 4-byte REG_BINARY with the printer's attribute word
// (PRINTER_INFO_5W) at the time the key was made; bit 0x40
// (PRINTER_ATTRIBUTE_LOCAL) marks a local printer, clear for a connection.
//
// Nothing here keeps a key open, throws or logs: failures give false and
// leave the outputs as they were.
#pragma once

#include <string>
#include <vector>

#include "compat/windows.h"

namespace Kppf {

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
