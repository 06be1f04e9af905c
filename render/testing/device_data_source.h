// Test support: a readable text source of a device-data pair, turned into
// DeviceDataWriter calls. The sample model's pair is made from one
// (data/sample/KPSAMPLE_devdata.txt).
//
// The source is read line by line. '#' outside a quoted text starts a
// comment to the end of the line; blank lines are skipped. Statements:
//
//   header first|version|second "TEXT"   the .ddd's header texts
//   header format NUMBER                 its format version (0x2000)
//   cdd-header first|version|second|format ...
//                                        the .cdd's header, when it differs
//                                        (it starts as a copy of the .ddd's
//                                        header as given above it)
//   property ID = ELEMENT ...            property 1 to 41: numbers, or texts
//   property-length NUMBER               property 0 as written, when wrong
//   index KIND FILE ID OFFSET            a bare index entry (no record)
//   record KIND ID [cdd | file N] [raw]  opens a record of KIND with ID in the
//                                        .ddd (or the .cdd, or under file
//                                        number N); "raw" takes one field,
//                                        bytes = BYTES, written after the id
//     FIELD = VALUE                      a field of the kind (names as in
//                                        device_data_writer.h: name, code,
//                                        sizeLink, ...); a field not given
//                                        is 0 or empty
//     FIELD += VALUE                     appends to a list or a byte field
//   end                                  closes the record
//
// Values, by the field's type:
//   number     decimal or 0x hexadecimal, within the field's size
//   text       "ANSI" (stored complemented, with its NUL) | ref(DLL, ID)
//              | ref(DLL, ID, BYTES) (BYTES the filler before the index)
//              | empty (length 0) | stored(BYTES) (exactly these bytes)
//   value      bool(0|1) | i16(N) | u16(N) | i32(N) | u32(N) | int(N)
//              (type 10) | u8(N) | f32(X) | text(TEXT) | raw(TYPE, BYTES)
//              | absent(TYPE)
//   bytes      pieces side by side: "ANSI" as it stands (no NUL added; \0,
//              \xNN, \" and \\ are escapes in every quoted text) | hex(41 42
//              4344) | u8(N) | u16(N) | u32(N) (little-endian); a piece
//              followed by *N is repeated N times
//   lists      [ITEM ITEM ...] of numbers, texts, values or elements
//   elements   {a b c VALUE} (form 517), {a b c VALUE d} (form 521),
//              {a b c} (forms 518 and 526), {KEY VALUE} (rows of kinds 21
//              and 24); commas between items may be written or left out
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "render/testing/device_data_writer.h"

namespace render::testing {

// Adds what `source` describes to `writer`. False on the first bad line,
// with `error` = "line N: what is wrong" (the writer then holds what came
// before it).
bool ParseDeviceDataSource(std::string_view source, DeviceDataWriter& writer, std::string& error);

// The same for a file; `error` begins with the file's path.
bool LoadDeviceDataSource(const std::filesystem::path& file, DeviceDataWriter& writer, std::string& error);

}  // namespace render::testing
