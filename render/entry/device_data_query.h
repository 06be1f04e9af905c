// Questions to the device data in terms of item codes, two accessors of
// loaded records, and small readers of the render model's device keywords.
//
// An item code (16-bit, unsigned) names a setting (a record of kind 3 or 4
// with that id, or with the id of its group), the file header, or, with the
// caller's value as the id, one paper (0x8001), input-tray (0x8002), kind-6
// (0x8003) or kind-19 (0x800B) record. Statuses are those of
// device_data_reader.h.
#pragma once

#include "compat/win_types.h"
#include "framework/model/device_model_mgr.h"
#include "render/entry/device_data_reader.h"
#include "render/entry/device_data_records.h"

namespace render {

// Item codes of the records the plug-in asks by id.
inline constexpr WORD kItemCodePaper = 0x8001;
inline constexpr WORD kItemCodeInputTray = 0x8002;
inline constexpr WORD kItemCodeKind6 = 0x8003;
inline constexpr WORD kItemCodeKind19 = 0x800B;
// The header codes: the .ddd's second description text.
inline constexpr WORD kItemCodeHeader = 1;
inline constexpr WORD kItemCodeHeaderText = 259;

// The record kind and key (record id) of `code`; for the four codes of
// records asked by id, the key is the 16-bit value `value` points at (0
// without one). Kind 1 is the file header.
void MapDeviceDataItemCode(WORD code, const void* value, WORD* kind, WORD* key);

// The record or text of `code`:
// - the header codes 1 and 259: a new wide string (GlobalFree), the .ddd's
//   second description text; *kind is not written (0 on failure);
// - a setting (kind 3 or 4) with a `value`: the first option of its option
//   list whose value equals *value by the option's type (1, 4, 5, 10 as
//   32-bit integers; 2, 3 as 16-bit; 8 as a byte; 6 as NUL-terminated wide
//   strings; 7 as a float, where a NaN equals nothing; any other type and a
//   value shorter than its type never match), loaded with `full`: an option
//   record of kind 13 (for a kind-3 setting) or 14, and *kind says which.
//   2 when no option matches;
// - otherwise the record of the kind and key by id, loaded with `full`;
//   *kind is the kind whatever the status.
// Records are the caller's (FreeDeviceDataRecord, kind -1). On failure
// *result is null, and *kind 0 except in the last case. 1 for null readers
// or a null `result`.
WORD QueryDeviceData(int full, DeviceDataReader* ddd, DeviceDataReader* cdd, WORD code, const void* value, WORD* kind,
                     void** result);

// The margin pairs of a paper record (left and top; right and bottom),
// pointing into the record. 1, with both outs null, for a record that is not
// of kind 10.
WORD GetPaperRecordTables(const DeviceDataRecord* paper, const DeviceDataPair** margin1,
                          const DeviceDataPair** margin2);

// Row `n` (1-based) of a font record's item rows or a kind-22 record's typed
// values: its size, its type and a pointer to its value (the row's slot, or
// for type 6 the string). For n of 0 or past the rows: 0, nothing written.
// 1 for another kind.
WORD GetDeviceDataItem(const DeviceDataRecord* record, WORD n, WORD* size, WORD* type, const void** value);

// Device keywords of the render model (IDeviceModelMgr::GetGlobalAttribute),
// each read into a 256-byte buffer: a value that does not fit with its NUL
// counts as missing. Values compare byte for byte: case counts and no blanks
// are allowed around them. On status 1 the out-value is left as it was.
//
// The colour engine's file name: `which` 1 reads "*RMTmqDLL:", 4
// "*RMTmqIFDLL:"; *name is a new wide string (GlobalFree) in the system code
// page. 1 for another `which`, a missing keyword or a failed conversion.
inline constexpr int kColorEngineDll = 1;
inline constexpr int kColorEngineInterfaceDll = 4;
WORD GetColorEngineDllName(Kppf::IDeviceModelMgr* model, int which, WCHAR** name);
// "*RMColorDevice:": "BW" 1, "COLOR" 2, "COLORONLY" 18.
WORD GetColorDeviceKind(Kppf::IDeviceModelMgr* model, DWORD* kind);
// "*RMDeviceMode:": "PRINTER" 0, "DIRECTFAX" 1, "PRINTER_VZ" 2, "MF_VZ" 3.
WORD GetDeviceMode(Kppf::IDeviceModelMgr* model, DWORD* mode);
// "*RMFontStream:" as a decimal integer (a sign and digits; what follows
// them is ignored, no digits read as 0).
WORD GetFontStreamMode(Kppf::IDeviceModelMgr* model, int* mode);

// The driver's per-user registry path (Kppf::GetDriverRegistryRoot) and a
// backslash, as a new wide string (GlobalFree) of at most 511 characters.
// 1 when the path would be longer (*path is then an empty string), when the
// description cannot be read or memory runs out (*path null).
WORD GetDriverRegistryPath(HANDLE printer, WCHAR** path);

}  // namespace render
