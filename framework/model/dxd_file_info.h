// CDxdFileInfo: the device-description files of one printer's driver, taken
// from its dependent-file list, and the two places its binary cache file
// may live. CMyHash: the 32-bit hash the cache is keyed by.
#pragma once

#include <string>
#include <vector>

#include "compat/windows.h"

namespace Kppf {

// h = h * 137 + byte, the byte taken as 0 to 255, modulo 2^32; 0 at the
// start. Multi-byte values go in least significant byte first.
class CMyHash {
 public:
  CMyHash() = default;
  virtual ~CMyHash() = default;

  virtual DWORD GetValue() const;
  virtual void AddByte(BYTE value);
  // Low byte, then high byte.
  virtual void AddU16(WORD value);
  // Four bytes, least significant first.
  virtual void AddU32(DWORD value);
  // Every UTF-16 unit through AddU16; no terminator.
  virtual void AddString(const std::u16string& text);

 private:
  DWORD m_value = 0;
};

class CDxdFileInfo {
 public:
  // The sub folder of the user's local application-data folder that holds
  // the cache of candidate 1.
  static constexpr char16_t kUserCacheFolder[] = u"DeviceDescriptionCache";

  // Reads the driver's dependent files (driver information level 3) and
  // keeps the description source files in three passes over the list, each
  // in list order: ".dxdb" or ".dxd", then ".dxdt", then ".dxds" (extension
  // = the text from the last '.', A-Z folded). An unreadable list leaves no
  // source files. The description folder is the first source file's path up
  // to and including its last '\' (empty when there is none). The cache file
  // name is the name (after the last '\') of the first dependent file with
  // the extension ".dxdc", else the driver's name (level 1; empty when
  // unavailable) followed by ".dxdc". Any exception while the list is read
  // becomes std::invalid_argument("CDxdFileInfo"), one while the cache name
  // is worked out std::invalid_argument("getCacheFileName"). The printer
  // handle stays the caller's.
  explicit CDxdFileInfo(HANDLE printer);
  CDxdFileInfo(const CDxdFileInfo&) = delete;
  CDxdFileInfo& operator=(const CDxdFileInfo&) = delete;
  virtual ~CDxdFileInfo();

  // Number of source files.
  virtual int GetCount() const;
  // Source file `index` (full path as listed); empty when out of range.
  virtual std::u16string GetFile(int index) const;
  // Always 2: candidate 0 and candidate 1.
  virtual int GetCacheFolderCount() const;
  // Where the cache of `candidate` lives, or empty when that candidate has
  // no usable place. Candidate 0: the description folder (beside the
  // sources, a folder only the driver's installer writes). Candidate 1: the
  // current user's own folder, "DeviceDescriptionCache" below the user's
  // local application data (never a shared temporary folder, so another
  // user cannot plant a cache). Every other candidate, a candidate whose
  // folder is unknown, and a cache name that is not a plain file name (one
  // with '/' or ':', or "." or "..") give empty.
  virtual std::u16string GetCachePath(int candidate) const;

  // The description folder (see above).
  const std::u16string& GetFolder() const { return m_folder; }
  // The cache file's name (see above).
  const std::u16string& GetCacheFileName() const { return m_cacheName; }
  // The printer the files were read for.
  HANDLE GetPrinter() const { return m_printer; }

 private:
  std::vector<std::u16string> m_files;
  std::u16string m_folder;
  HANDLE m_printer;
  std::u16string m_cacheName;
};

}  // namespace Kppf
