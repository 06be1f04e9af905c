// The registry cache of the device-capability answers: one key per answer,
// per user and per printer,
//   HKCU\<per-printer key>\Capabilities\<entry name>   ("DC_PAPERS" ...)
// with three values:
//   "Data"        REG_BINARY  the output array as the caller got it (written
//                             only by a query that came with a buffer)
//   "Result"      REG_DWORD   the count or the single value answered
//   "UpdateTime"  REG_BINARY  16 bytes: the local time of the last refresh,
//                             a SYSTEMTIME (eight 16-bit fields)
// An entry is good for 10 seconds within the same hour of the same day
// (isValid), long enough for an application's count query and the list
// query that follows it to load the device model once.
//
// The cache never creates the per-printer key: while the printer has none,
// every operation does nothing and fails. It keeps no key open, takes no
// lock and throws nothing.
#pragma once

#include <cstdint>
#include <string>

#include "compat/windows.h"

namespace sheetui {

class CDevCapsCache {
 public:
  // Bytes of "UpdateTime".
  static constexpr DWORD kUpdateTimeSize = 16;
  // Seconds an entry stays valid.
  static constexpr DWORD kValidSeconds = 10;

  // `printer` is not owned.
  explicit CDevCapsCache(HANDLE printer) : printer_(printer) {}
  virtual ~CDevCapsCache() = default;
  CDevCapsCache(const CDevCapsCache&) = delete;
  CDevCapsCache& operator=(const CDevCapsCache&) = delete;

  // With `data`, "Data" first (REG_BINARY of `size` bytes; when that write
  // fails nothing else is written); then "Result"; then, when that worked
  // and `refresh` is set, "UpdateTime" (writeUpdateTime). The entry's key is
  // created as needed. True when "Result" was written.
  virtual bool write(const std::u16string& name, const void* data, DWORD size, DWORD result, bool refresh);
  // "Result", which must be a REG_DWORD of 4 bytes, into `*result`. With an
  // `output`, "Data" first: it must be a REG_BINARY of exactly `*size`
  // bytes, which are read into `output` (at most `*size` bytes are written
  // there, whatever the entry holds); a "Data" of another type or size
  // fails and nothing is read into `result`. True when "Result" was read;
  // `*size` is left as given. `size` may be null without an output.
  virtual bool read(const std::u16string& name, void* output, const DWORD* size, DWORD* result);
  // The entry was refreshed within the last kValidSeconds seconds of the
  // local clock: its "UpdateTime" is a REG_BINARY of exactly 16 bytes whose
  // year, month, day and hour equal the current ones, and (minutes x 60 +
  // seconds) now minus then, taken as an unsigned 32-bit number, is at most
  // kValidSeconds. A time in the future (the clock set back) or in another
  // hour never validates.
  virtual bool isValid(const std::u16string& name);
  // `printerKey` + "\Capabilities\" + `name`.
  virtual void getEntryPath(std::u16string& path, const std::u16string& printerKey, const std::u16string& name);
  // The current local time as "UpdateTime" (the key created as needed).
  // True when written.
  virtual bool writeUpdateTime(const std::u16string& name);
  // The per-printer key path of the printer, true only when the key
  // exists; `path` is set either way when the printer has an identity.
  // False too when the path cannot be made (no description for the
  // printer).
  virtual bool getPrinterKey(std::u16string& path);

  HANDLE printer() const { return printer_; }

 private:
  // The entry's key path, when the per-printer key exists.
  bool EntryPath(const std::u16string& name, std::u16string& path);

  HANDLE printer_;
};

}  // namespace sheetui
