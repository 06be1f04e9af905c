// A RAW print job of the job's own on the same printer (the output channel
// sends a job this way when it is split into several spool jobs), and the
// writes of a job's bytes to the spooler.
#pragma once

#include <cstddef>

#include "compat/spooler.h"
#include "compat/win_types.h"

namespace render {

// The room for the printer's name and the document's name, in UTF-16 units
// with the NUL; a name that does not fit fails OpenRawPrinterJob.
inline constexpr size_t kRawJobPrinterNameUnits = 256;
inline constexpr size_t kRawJobDocumentNameUnits = 264;

// Opens a second handle to the printer of `printer` (its name from
// GetPrinterW level 1, OpenPrinterW with no defaults) and starts a RAW
// document named `documentName` on it (StartDocPrinterW level 1: no output
// file, data type "RAW"; a null name is an empty one) and its first page
// (StartPagePrinter). Answers the new handle; the caller ends the page and
// the document and closes it. Null when `printer` is null, its name cannot
// be read, either name does not fit its room, the printer cannot be opened,
// or the document or its page does not start: a handle opened on the way is
// closed again, and a job that started without its page is deleted.
HANDLE OpenRawPrinterJob(HANDLE printer, LPCWSTR documentName);

// The largest piece one WritePrinter call is given.
inline constexpr DWORD kRawWritePiece = 1'000'000;

// Writes `length` bytes of `data` to the open document of `printer`: while
// more than kRawWritePiece bytes remain, a piece of exactly that size, then
// the rest in one call. A failed piece, or one the spooler takes only in
// part, ends the call with FALSE and *written 0. Otherwise the answer is
// the last call's, with *written the total (0 when the answer is FALSE).
// A length of 0 is TRUE with 0 written; null data (with a non-zero length)
// is FALSE. `written` may be null.
BOOL WriteRawPrinterJob(HANDLE printer, const void* data, DWORD length, DWORD* written);

}  // namespace render
