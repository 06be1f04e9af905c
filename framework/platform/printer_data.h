// The driver's per-printer values in printer data, below the key
// "PrinterDriverData" (or "PrinterDriverData\<sub key>" when a sub key is
// given), and the printer identity "PRNID".
//
// Every function takes the caller's printer handle (never closed here),
// returns true on success and never throws. Text is UTF-16.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compat/windows.h"

namespace Kppf {

// The printer-data key of `subKey`: "PrinterDriverData", plus "\" and the
// sub key when it is not empty.
std::u16string PrinterDataKey(std::u16string_view subKey);

// Reads a REG_SZ: the text up to its first NUL. A value that is absent,
// empty or of another type gives false; `out` is assigned only on success.
bool GetPrinterDataString(HANDLE printer, std::u16string_view subKey, std::u16string_view valueName,
                          std::u16string& out);
// Reads a REG_MULTI_SZ: the texts up to the first empty one or the end of
// the data. `out` is cleared first, so a failed read leaves it empty; a
// value holding only one NUL gives true and an empty list.
bool GetPrinterDataMultiSz(HANDLE printer, std::u16string_view subKey, std::u16string_view valueName,
                           std::vector<std::u16string>& out);
// Reads up to 4 bytes of a value of any type (a shorter value fills the low
// bytes, the rest is 0; a longer one fails). `out` is assigned on success.
bool GetPrinterDataDword(HANDLE printer, std::u16string_view subKey, std::u16string_view valueName, DWORD& out);
// Reads a REG_BINARY into `out` (exactly its bytes). `out` is cleared first;
// an absent, empty or differently typed value gives false.
bool GetPrinterDataBinary(HANDLE printer, std::u16string_view subKey, std::u16string_view valueName,
                          std::vector<BYTE>& out);

// Reads the value `valueName` of any type directly under
// "PrinterDriverData" into a new buffer, `size` receiving its byte count.
// Null (and size 0) when the value is absent, empty or cannot be read.
std::unique_ptr<BYTE[]> ReadPrinterDataBlob(HANDLE printer, std::u16string_view valueName, DWORD& size);

// Writers: REG_SZ with its NUL; REG_MULTI_SZ as each text with its NUL and
// one final NUL (an empty list is a single NUL, 2 bytes); REG_DWORD (4
// bytes); REG_BINARY. True when the spooler took the value.
bool SetPrinterDataString(HANDLE printer, std::u16string_view subKey, std::u16string_view valueName,
                          std::u16string_view value);
bool SetPrinterDataMultiSz(HANDLE printer, std::u16string_view subKey, std::u16string_view valueName,
                           const std::vector<std::u16string>& value);
bool SetPrinterDataDword(HANDLE printer, std::u16string_view subKey, std::u16string_view valueName, DWORD value);
// Writes the bytes of `value` (0 bytes for an empty vector). After a
// successful write the vector is emptied and its storage released; after a
// failed one it is left as it was, so the caller still has the data.
bool SetPrinterDataBinary(HANDLE printer, std::u16string_view subKey, std::u16string_view valueName,
                          std::vector<BYTE>& value);

// The printer identity: "PRNID" under "PrinterDriverData", a REG_SZ made of
// the driver name, ":" and a 36-character UUID text.
inline constexpr char16_t kPrinterIdValueName[] = u"PRNID";
// Writes the identity text.
bool SetPrinterId(HANDLE printer, std::u16string_view identity);
// Reads the identity, or creates and stores one when there is none (a new
// UUID; an unreadable driver name leaves ":" and the UUID). `out` (may be
// null) receives the text on success. False when it can be neither read nor
// stored.
bool GetOrCreatePrinterId(HANDLE printer, std::u16string* out);

}  // namespace Kppf
