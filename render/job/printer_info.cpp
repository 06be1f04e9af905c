#include "render/job/printer_info.h"

namespace render {
namespace {

// The two steps of the spooler's size protocol: `get(buffer, size, &needed)`
// with no buffer must fail with ERROR_INSUFFICIENT_BUFFER and name a size;
// then the record is read into a new global block of that size.
template <class Get>
BYTE* ReadSizedRecord(Get get) {
  DWORD needed = 0;
  if (get(nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return nullptr;
  auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, needed));
  if (!block) return nullptr;
  DWORD got = 0;
  if (!get(block, needed, &got)) {
    GlobalFree(block);
    return nullptr;
  }
  return block;
}

}  // namespace

PRINTER_INFO_5W* GetPrinterInfo5(HANDLE printer) {
  return reinterpret_cast<PRINTER_INFO_5W*>(ReadSizedRecord([printer](LPBYTE buffer, DWORD size, LPDWORD needed) {
    return GetPrinterW(printer, 5, buffer, size, needed);
  }));
}

BYTE* GetPrinterDriverInfo(HANDLE printer, DWORD level) {
  return ReadSizedRecord([printer, level](LPBYTE buffer, DWORD size, LPDWORD needed) {
    return GetPrinterDriverW(printer, nullptr, level, buffer, size, needed);
  });
}

BOOL GetFontSubTableData(HANDLE printer, BYTE* buffer, DWORD* size) {
  if (!size) return FALSE;
  const DWORD given = *size;
  *size = 0;
  DWORD tableSize = 0;
  DWORD type = 0;
  DWORD got = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(kFontSubTableSizeValue), &type,
                      reinterpret_cast<LPBYTE>(&tableSize), sizeof(tableSize), &got) != ERROR_SUCCESS ||
      got != sizeof(tableSize))
    return FALSE;
  if (!buffer) {
    *size = tableSize;
    return TRUE;
  }
  if (given < tableSize) return FALSE;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(kFontSubTableValue), &type, buffer, tableSize, &got) !=
      ERROR_SUCCESS)
    return FALSE;
  *size = got;
  return TRUE;
}

}  // namespace render
