/*
 * Starts a RAW document on a second handle to the same printer and writes job bytes to a spooler
 * handle in bounded pieces. The opening call reads the printer's name through the given handle,
 * opens that name anew and starts document and page, undoing the earlier steps when a later one
 * fails. The two functions share no state: the handle answered by the first is what a caller
 * passes to the second.
 */
#include "render/job/raw_print_job.h"

#include <algorithm>
#include <string_view>

#include "compat/memory.h"

namespace render {
namespace {

// Copies `text` with its NUL into `room`; false when it does not fit.
template <size_t N>
bool CopyName(std::u16string_view text, WCHAR (&room)[N]) {
  // Equal length is refused too, as the NUL needs a unit: 255 units fit a room of 256, 256 do not.
  if (text.size() >= N) return false;
  std::copy(text.begin(), text.end(), room);
  room[text.size()] = u'\0';
  return true;
}

// The printer's name (PRINTER_INFO_1W pName) into `room`.
bool ReadPrinterName(HANDLE printer, WCHAR (&room)[kRawJobPrinterNameUnits]) {
  DWORD needed = 0;
  // The sizing call is meant to fail for want of room; any other outcome gives no usable size. The
  // lower bound keeps the cast below inside the block.
  if (GetPrinterW(printer, 1, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      needed < sizeof(PRINTER_INFO_1W))
    return false;
  auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, needed));
  if (!block) return false;
  DWORD got = 0;
  bool ok = GetPrinterW(printer, 1, block, needed, &got) != FALSE;
  if (ok) {
    const auto* info = reinterpret_cast<const PRINTER_INFO_1W*>(block);
    // pName points into the block, so it is copied before the block is freed.
    ok = info->pName && *info->pName && CopyName(info->pName, room);
  }
  GlobalFree(block);
  return ok;
}

}  // namespace

HANDLE OpenRawPrinterJob(HANDLE printer, LPCWSTR documentName) {
  if (!printer) return nullptr;
  WCHAR printerName[kRawJobPrinterNameUnits] = {};
  WCHAR docName[kRawJobDocumentNameUnits] = {};
  if (!ReadPrinterName(printer, printerName)) return nullptr;
  if (!CopyName(documentName ? documentName : u"", docName)) return nullptr;

  HANDLE job = nullptr;
  if (!OpenPrinterW(printerName, &job, nullptr) || !job) return nullptr;
  WCHAR dataType[] = u"RAW";
  DOC_INFO_1W doc{docName, nullptr, dataType};
  const DWORD jobId = StartDocPrinterW(job, 1, reinterpret_cast<LPBYTE>(&doc));
  if (jobId == 0) {
    ClosePrinter(job);
    return nullptr;
  }
  if (!StartPagePrinter(job)) {
    // A job without its page would wait in the queue for data that never
    // comes: take it away again.
    SetJobW(job, jobId, 0, nullptr, JOB_CONTROL_DELETE);
    ClosePrinter(job);
    return nullptr;
  }
  return job;
}

BOOL WriteRawPrinterJob(HANDLE printer, const void* data, DWORD length, DWORD* written) {
  if (written) *written = 0;
  if (length == 0) return TRUE;
  if (!data) return FALSE;
  auto* bytes = static_cast<BYTE*>(const_cast<void*>(data));  // WritePrinter does not write it
  DWORD done = 0;
  // Strictly more, so a final piece of exactly 1,000,000 bytes is left to the last call, whose
  // count is reported.
  while (length - done > kRawWritePiece) {
    DWORD took = 0;
    if (!WritePrinter(printer, bytes + done, kRawWritePiece, &took) || took != kRawWritePiece) return FALSE;
    done += kRawWritePiece;
  }
  DWORD took = 0;
  const BOOL ok = WritePrinter(printer, bytes + done, length - done, &took);
  if (written && ok) *written = done + took;
  return ok;
}

}  // namespace render
