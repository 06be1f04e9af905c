// Holders of the spooler's driver, printer and job records, and the lookup
// of a driver file by its extension. The printer handle is the caller's and
// is never closed here.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "compat/windows.h"

namespace Kppf {

// One GetPrinterDriverW record (default environment), owned; empty when it
// could not be read.
class CDriverInfo {
 public:
  CDriverInfo() = default;
  CDriverInfo(const CDriverInfo&) = delete;
  CDriverInfo& operator=(const CDriverInfo&) = delete;
  virtual ~CDriverInfo();
  // The record buffer, null when empty.
  virtual BYTE* GetInfo() const { return buffer_.get(); }

  // Replaces the held record with the printer's driver record at `level`:
  // asks for the size, allocates it and reads. True when a record is held;
  // a size of 0 or a failed read leaves the holder empty.
  bool Load(HANDLE printer, DWORD level);

 private:
  std::unique_ptr<BYTE[]> buffer_;
};

// The DRIVER_INFO_1W record.
class CDriverInfo1 : public CDriverInfo {
 public:
  CDriverInfo1() = default;
  explicit CDriverInfo1(HANDLE printer) { Load(printer); }
  bool Load(HANDLE printer) { return CDriverInfo::Load(printer, 1); }
  const DRIVER_INFO_1W* Record() const { return reinterpret_cast<const DRIVER_INFO_1W*>(GetInfo()); }
};

// The DRIVER_INFO_3W record.
class CDriverInfo3 : public CDriverInfo {
 public:
  CDriverInfo3() = default;
  explicit CDriverInfo3(HANDLE printer) { Load(printer); }
  bool Load(HANDLE printer) { return CDriverInfo::Load(printer, 3); }
  const DRIVER_INFO_3W* Record() const { return reinterpret_cast<const DRIVER_INFO_3W*>(GetInfo()); }
};

// The printer's driver name, empty when it cannot be read.
std::u16string GetPrinterDriverName(HANDLE printer);

// True when the text of `fileName` from its last "." on equals `extension`
// (which begins with "."), A-Z and a-z comparing equal and every other unit
// exactly. A name without "." gives false.
bool HasFileExtension(std::u16string_view fileName, std::u16string_view extension);

// The first entry of the driver's dependent-file list (as listed, normally a
// full path) whose extension is `extension`; empty when none matches or the
// list cannot be read.
std::u16string GetDependentFileByExtension(HANDLE printer, std::u16string_view extension);

// One GetPrinterW record of a printer at a level, owned; empty until
// Refresh succeeds.
class CPrinterInfoBuffer {
 public:
  static constexpr DWORD kDefaultLevel = 5;

  // Level 5 (PRINTER_INFO_5W).
  explicit CPrinterInfoBuffer(HANDLE printer) : printer_(printer), level_(kDefaultLevel) {}
  // Any level: 4 (PRINTER_INFO_4W), 2, 8 or 9 (the user's own DEVMODE) ...
  CPrinterInfoBuffer(HANDLE printer, DWORD level) : printer_(printer), level_(level) {}
  CPrinterInfoBuffer(const CPrinterInfoBuffer&) = delete;
  CPrinterInfoBuffer& operator=(const CPrinterInfoBuffer&) = delete;
  virtual ~CPrinterInfoBuffer();

  DWORD GetLevel() const { return level_; }
  // Takes effect at the next Refresh.
  void SetLevel(DWORD level) { level_ = level; }
  HANDLE GetPrinter() const { return printer_; }

  // Frees the held record and reads it again at the holder's level. True
  // when a record is held.
  virtual bool Refresh();

  // The record, null when empty.
  BYTE* GetBuffer() const { return buffer_.get(); }
  template <class T>
  const T* As() const {
    return reinterpret_cast<const T*>(buffer_.get());
  }

 protected:
  // Fetches the record with `get(buffer, size, &needed)`, a GetPrinterW or
  // GetJobW call, size query first.
  template <class Get>
  bool Fetch(Get get);

  HANDLE printer_;
  DWORD level_;
  std::unique_ptr<BYTE[]> buffer_;
};

// One GetJobW record of a job at level 1 or 2, owned.
class CJobInfoBuffer : public CPrinterInfoBuffer {
 public:
  CJobInfoBuffer(HANDLE printer, DWORD jobId, DWORD level) : CPrinterInfoBuffer(printer, level), jobId_(jobId) {}

  DWORD GetJobId() const { return jobId_; }
  void SetJobId(DWORD jobId) { jobId_ = jobId; }

  // Frees the held record and reads the job's record again. True when a
  // record is held.
  bool Refresh() override;

 private:
  DWORD jobId_;
};

}  // namespace Kppf
