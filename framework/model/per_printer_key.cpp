/*
 * Reads, writes and removes a printer's settings in the current user's registry, under a key named
 * by the printer's identity below its driver's root. Every reader and writer first resolves that
 * path, and writers also make sure the key exists. The first write for a printer doubles as
 * housekeeping: before its key is made, keys that no present local printer claims are removed. The
 * attribute word stored when a key is made is what the delete path later uses to tell local
 * printers from connections, so both sides must agree on its byte layout.
 */
#include "framework/model/per_printer_key.h"

#include <algorithm>
#include <set>

#include "framework/model/description_cache.h"
#include "framework/platform/per_user_registry.h"
#include "framework/platform/printer_data.h"
#include "framework/platform/spooler_info.h"

namespace Kppf {

namespace {

std::u16string SubKeyPath(const std::u16string& base, const std::u16string& subPath) {
  return subPath.empty() ? base : base + u"\\" + subPath;
}

// The identity of a printer without creating one.
bool ReadPrinterId(HANDLE printer, std::u16string& id) {
  return GetPrinterDataString(printer, u"", kPrinterIdValueName, id) && !id.empty();
}

}  // namespace

std::u16string DriverRegistryRootFor(HANDLE printer) { return GetDriverRegistryRoot(printer); }

bool GetPerPrinterKeyPath(HANDLE printer, std::u16string& path) {
  const std::u16string root = DriverRegistryRootFor(printer);
  if (root.empty()) return false;
  std::u16string id;
  // The identity is created here if the printer has none, so even a read of a setting can write
  // printer data. `path` is assigned only after both parts are known, which leaves it untouched on
  // failure.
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
  // The first call passes no buffer and only learns the size. The second updates `size`, and that
  // value bounds the bytes inserted below.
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
  // The result is deliberately left out of the decision: the writer reports whether the value
  // itself was written, even if the key's default value could not be set.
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
  // Reached only after a successful write; the early return above leaves the caller's bytes intact
  // for another try.
  value.clear();
  value.shrink_to_fit();
  return true;
}

bool EnsurePerPrinterKey(HANDLE printer, const std::u16string& keyPath) {
  {
    // The inner scope closes this probe handle before the purge and the creation.
    CRegKey existing;
    if (existing.Open(HKEY_CURRENT_USER, keyPath, KEY_WRITE)) return true;
  }
  // Runs before the creation, so a key that does not exist yet is not among the names the purge
  // lists.
  PurgeStalePrinterKeys(printer);
  CRegKey key;
  if (!key.Create(HKEY_CURRENT_USER, keyPath)) return false;
  CPrinterInfoBuffer info(printer, 5);
  if (!info.Refresh()) return false;
  const DWORD attributes = info.As<PRINTER_INFO_5W>()->Attributes;
  // Stored as the raw DWORD, low byte first: attributes 0x48 become 48 00 00 00.
  // DeleteLocalPrinterKeys relies on the local bit being in byte 0.
  return RegSetValueExW(key.get(), nullptr, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&attributes),
                        sizeof attributes) == ERROR_SUCCESS;
}

void PurgeStalePrinterKeys(HANDLE printer) {
  DWORD needed = 0;
  DWORD count = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count);
  // Without at least one record there is nothing to compare against, and every key would look
  // stale. The purge therefore gives up here, and likewise when the second enumeration fails.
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
    // Reads the identity without creating one, so a purge does not write printer data to other
    // printers.
    if (ReadPrinterId(other, id)) identities.insert(id);
    ClosePrinter(other);
  }

  std::vector<std::u16string> names = ListPerPrinterKeys(printer);
  std::erase_if(names, [&](const std::u16string& name) { return identities.count(name) != 0; });
  // The result is ignored because a connection's key among the names makes it false, which is
  // normal here.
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
  CRegKey root;
  if (rootPath.empty() || !root.Open(HKEY_CURRENT_USER, rootPath, KEY_ALL_ACCESS)) return false;
  bool result = true;
  for (const std::u16string& name : names) {
    BYTE attributes[4] = {};
    DWORD size = sizeof attributes;
    bool read = false;
    {
      CRegKey sub;
      // A null value name reads the key's default value. One byte is enough to judge a key; a
      // value longer than four bytes fails the query, and the key is then skipped like one without
      // a default value.
      read = sub.Open(root.get(), name, KEY_QUERY_VALUE) &&
             RegQueryValueExW(sub.get(), nullptr, nullptr, nullptr, attributes, &size) == ERROR_SUCCESS &&
             size > 0;
    }
    if (!read) continue;
    // Only the first byte is tested: 48 00 00 00 has bit 0x40 and counts as local, 00 40 00 00
    // does not.
    if (!(attributes[0] & PRINTER_ATTRIBUTE_LOCAL)) {
      result = false;  // a printer connection's key stays
      continue;
    }
    // Removes the key with its whole subtree, which is needed because settings live in sub keys
    // such as "UserInfo".
    if (SHDeleteKeyW(root.get(), name.c_str()) != ERROR_SUCCESS) result = false;
  }
  return result;
}

bool DeletePrinterUserSettings(HANDLE printer) {
  std::u16string id;
  if (!ReadPrinterId(printer, id)) return false;
  // A printer that never wrote per-user settings has no key to keep.
  const std::u16string root = DriverRegistryRootFor(printer);
  // The existence test keeps "no key" apart from "key refused". Without it, a root that was never
  // created would make DeleteLocalPrinterKeys return false and the answers below would stay.
  if (!root.empty() && CCurrentUserRegAccess(root + u"\\" + id).KeyExists() &&
      !DeleteLocalPrinterKeys(printer, {id})) {
    return false;
  }
  CRegKey answers;
  if (answers.Open(HKEY_CURRENT_USER, kDontShowAgainKey, KEY_ALL_ACCESS)) {
    for (const std::u16string& name : {id, id + u"IsInitialized"}) {
      DWORD type = 0;
      // Passing no data buffer asks only for the type, so a value under the same name that is not
      // REG_SZ is left in place.
      if (RegQueryValueExW(answers.get(), name.c_str(), nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS &&
          type == REG_SZ) {
        RegDeleteValueW(answers.get(), name.c_str());
      }
    }
  }
  return true;
}

}  // namespace Kppf
