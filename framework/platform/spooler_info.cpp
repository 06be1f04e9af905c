/*
 * Reads spooler records into owned buffers and looks up driver names and files in them. Both kinds
 * of holder work in two calls: the first learns the size, the second fills a buffer of that size.
 * The strings of a record lie in the same buffer, so pointers into it die with the holder or at
 * its next read; the lookup functions therefore return copies.
 */
#include "framework/platform/spooler_info.h"

#include <new>

namespace Kppf {

CDriverInfo::~CDriverInfo() = default;

bool CDriverInfo::Load(HANDLE printer, DWORD level) {
  // Emptied first, so that a failure at any later step cannot leave the previous record behind.
  buffer_.reset();
  DWORD needed = 0;
  // This call has no buffer and is expected to fail; only the size it reports matters.
  GetPrinterDriverW(printer, nullptr, level, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::unique_ptr<BYTE[]> buf(new (std::nothrow) BYTE[needed]);
  if (!buf) return false;
  DWORD got = 0;
  if (!GetPrinterDriverW(printer, nullptr, level, buf.get(), needed, &got)) return false;
  buffer_ = std::move(buf);
  return true;
}

std::u16string GetPrinterDriverName(HANDLE printer) {
  CDriverInfo1 info(printer);
  const DRIVER_INFO_1W* rec = info.Record();
  return rec && rec->pName ? std::u16string(rec->pName) : std::u16string();
}

bool HasFileExtension(std::u16string_view fileName, std::u16string_view extension) {
  const size_t dot = fileName.rfind(u'.');
  if (dot == std::u16string_view::npos) return false;
  // The tail keeps its dot, so "a.b.GPD" is compared as ".GPD" and matches ".gpd".
  const std::u16string_view tail = fileName.substr(dot);
  if (tail.size() != extension.size()) return false;
  auto fold = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c; };
  for (size_t i = 0; i < tail.size(); ++i)
    if (fold(tail[i]) != fold(extension[i])) return false;
  return true;
}

std::u16string GetDependentFileByExtension(HANDLE printer, std::u16string_view extension) {
  CDriverInfo3 info(printer);
  const DRIVER_INFO_3W* rec = info.Record();
  if (!rec || !rec->pDependentFiles) return {};
  // The list is a run of null-terminated names closed by an empty one, which ends the loop.
  for (const WCHAR* p = rec->pDependentFiles; *p;) {
    const std::u16string_view file(p);
    if (HasFileExtension(file, extension)) return std::u16string(file);
    // Steps over the name and its terminator: "a.dll" moves the pointer by 6.
    p += file.size() + 1;
  }
  return {};
}

CPrinterInfoBuffer::~CPrinterInfoBuffer() = default;

// The same two steps as CDriverInfo::Load, with the spooler call passed in. The new buffer is kept
// only after the second call succeeds.
template <class Get>
bool CPrinterInfoBuffer::Fetch(Get get) {
  buffer_.reset();
  DWORD needed = 0;
  get(nullptr, 0, &needed);
  if (needed == 0) return false;
  std::unique_ptr<BYTE[]> buf(new (std::nothrow) BYTE[needed]);
  if (!buf) return false;
  DWORD got = 0;
  if (!get(buf.get(), needed, &got)) return false;
  buffer_ = std::move(buf);
  return true;
}

bool CPrinterInfoBuffer::Refresh() {
  return Fetch([this](LPBYTE buf, DWORD size, LPDWORD needed) {
    return GetPrinterW(printer_, level_, buf, size, needed) != FALSE;
  });
}

// The job id and level are read when the call runs, so a changed id counts from the next Refresh;
// until then the old job's record stays.
bool CJobInfoBuffer::Refresh() {
  return Fetch([this](LPBYTE buf, DWORD size, LPDWORD needed) {
    return GetJobW(printer_, jobId_, level_, buf, size, needed) != FALSE;
  });
}

}  // namespace Kppf
