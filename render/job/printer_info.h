// The spooler's records of the job's printer and its driver, and the font
// substitution table in its printer data. Each block handed out comes from
// GlobalAlloc (zero-filled) and is the caller's to free with GlobalFree. The
// printer handle is the caller's and is never closed here. Nothing keeps
// state.
#pragma once

#include "compat/memory.h"
#include "compat/spooler.h"
#include "compat/win_types.h"

namespace render {

// The printer's PRINTER_INFO_5W (GetPrinterW level 5): the size asked for
// first, then the record read into a block of that size. Null unless the
// size query fails with ERROR_INSUFFICIENT_BUFFER and the read succeeds
// (a null or closed handle among them).
PRINTER_INFO_5W* GetPrinterInfo5(HANDLE printer);

// The printer's driver record at `level` (2: DRIVER_INFO_2W, 3:
// DRIVER_INFO_3W, ...) for the environment of this build, with the same
// two steps and the same null answer as GetPrinterInfo5.
BYTE* GetPrinterDriverInfo(HANDLE printer, DWORD level);

// The printer data values of the font substitution table.
inline constexpr WCHAR kFontSubTableSizeValue[] = u"FontSubTableSize";  // 4 bytes: the table's size
inline constexpr WCHAR kFontSubTableValue[] = u"FontSubTable";          // the table

// Reads the font substitution table's size, and the table:
// - `buffer` null: *size receives the number held in "FontSubTableSize";
//   TRUE.
// - `buffer` given with *size at least that number: "FontSubTable" (at
//   most that many bytes) is read into it, *size receives the bytes read;
//   TRUE.
// Otherwise FALSE, with *size 0: a buffer too small, a size value that is
// missing or not exactly 4 bytes, a table that is missing or larger than
// its size says. FALSE for a null `size`.
BOOL GetFontSubTableData(HANDLE printer, BYTE* buffer, DWORD* size);

}  // namespace render
