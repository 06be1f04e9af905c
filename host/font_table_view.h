// What `kphost sheet` shows of the printer's font-substitution table once
// the printer's initialisation event has run: under the Unidrv core the
// table the user-interface plug-in stored in the printer data
// ("FontSubTable", pairs of a TrueType font and the file name of the
// device font that prints it, and "FontSubTableSize"); under the
// PostScript core the core driver's own table.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "compat/windows.h"

namespace kphost {

// The pairs of a stored "FontSubTable" (UTF-16LE): each a TrueType name and
// a file name, both zero-terminated, up to an empty TrueType name. Nothing
// past the bytes is read: an odd last byte, or a pair without both
// terminators, ends the list. `complete` tells whether the closing empty
// name was found.
std::vector<std::pair<std::u16string, std::u16string>> DecodeFontSubTable(const std::vector<BYTE>& bytes,
                                                                            bool& complete);

// Under the Unidrv core:
//   font substitution table (printer data "FontSubTable", N bytes,
//   "FontSubTableSize" M): K entries
//     "Arial" -> "Helvetica"
// or "font substitution table: none stored" when the printer data holds no
// "FontSubTable". A table without its closing empty name says so.
void PrintStoredFontSubTable(HANDLE printer, std::ostream& out);

// Under the PostScript core:
//   font substitution table (the PostScript core driver's): K entries
//     "Arial" -> "Helvetica"
void PrintCoreFontSubTable(const std::map<std::u16string, std::u16string>& fonts, std::ostream& out);

}  // namespace kphost
