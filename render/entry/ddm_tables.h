// The constant tables behind the render plug-in's settings by DDM id
// (ddm_settings.h): the value types, the id ranges with their items, the
// default image of the two default models, the bit-flag ids, the
// colour-mode applicability rules, the fallbacks of QueryDdmValue and the
// template of the per-PDEV override cache.
//
// The value types here are those of the DDM access only; the typed values
// of the device-data files (device_data_reader.h) number their types
// differently and never meet these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "compat/win_types.h"

namespace render {

// DDM value types and what they hold; DdmTypeSize gives the byte size.
inline constexpr WORD kDdmInt32 = 1;     // 32-bit signed integer
inline constexpr WORD kDdmInt16 = 2;     // 16-bit signed integer
inline constexpr WORD kDdmUInt16 = 3;    // 16-bit unsigned integer
inline constexpr WORD kDdmValue32 = 4;   // 32-bit value
inline constexpr WORD kDdmFlags32 = 5;   // 32-bit flag word
inline constexpr WORD kDdmText = 6;      // pointer to a NUL-terminated UTF-16 string
inline constexpr WORD kDdmUInt8 = 8;     // byte
inline constexpr WORD kDdmZero64 = 9;    // 8-byte value, always read as zeros
inline constexpr WORD kDdmValue32b = 10; // 32-bit value

// The byte size of a value of `type`: 4, 2, 2, 4, 4, a pointer, 1, 8, 4 for
// types 1 to 6, 8, 9, 10; 0 for the types that are not valid (0, 7, above
// 10).
constexpr WORD DdmTypeSize(WORD type) {
  switch (type) {
    case kDdmInt32: case kDdmValue32: case kDdmFlags32: case kDdmValue32b: return 4;
    case kDdmInt16: case kDdmUInt16: return 2;
    case kDdmText: return sizeof(const WCHAR*);
    case kDdmUInt8: return 1;
    case kDdmZero64: return 8;
    default: return 0;
  }
}

// The three kinds of default table. Kind 0 is a whole default DEVMODE: the
// public DEVMODEW (ids 1 to 25 at their field offsets) and the private part
// after it; kinds 0 and 2 have one table per default model, kind 1 one for
// both.
inline constexpr int16_t kDdmKindDevmode = 0;
inline constexpr int16_t kDdmKindCommon = 1;
inline constexpr int16_t kDdmKindModel = 2;
inline constexpr size_t kDdmPublicDevmodeSize = 220;
inline constexpr size_t kDdmPrivateDevmodeSize = 1384;
inline constexpr size_t kDdmDevmodeTableSize = kDdmPublicDevmodeSize + kDdmPrivateDevmodeSize;

// One id of an item list. `typeOverride`, when not 0, replaces `type`. The
// default of the id is at `offset` in its kind's table; a text's default
// is a NUL-terminated UTF-16 string of at most `lengthLimit` bytes there
// (0 for numbers). A list ends with id 0.
struct DdmItem {
  WORD id;
  WORD type;
  WORD typeOverride;
  WORD offset;
  WORD lengthLimit;
};

// One row of the range table: the ids `lowest` to `highest` of one kind and
// the items among them. The table ends with a row whose `items` is null.
struct DdmRange {
  int16_t kind;
  WORD lowest;
  WORD highest;
  const DdmItem* items;
};

// The range table, in search order (an id belongs to the first row whose
// range holds it): 1,158 items in thirteen rows, then the end row.
const DdmRange* GetDdmRangeTable();

// The default model a PDEV's ColorDeviceKind selects: 1 the mono model,
// any other value the colour model.
enum class DdmDefaultModel { kColor, kMono };
constexpr DdmDefaultModel DdmDefaultModelOf(BYTE colorDeviceKind) {
  return colorDeviceKind == 1 ? DdmDefaultModel::kMono : DdmDefaultModel::kColor;
}

// The default table of `kind` for `model` and its size in bytes; null (size
// 0) for a kind other than 0, 1 and 2. The tables are 8-byte aligned and
// every text in them is NUL-terminated within its item's limit.
std::span<const BYTE> GetDdmDefaultTable(int16_t kind, DdmDefaultModel model);

// The bit-flag ids: 1281-1376, 2305-2560, 4097-4160 and 4609-4640 each name
// one bit of a run of flag words. True for such an id, with its default,
// the bit 1 << ((id - first id of its run) mod 32).
bool GetDdmBitFlagDefault(WORD id, DWORD* bit);

// Which colour-mode condition makes an id applicable. DDM 270 is the output
// colour mode (1 black and white), 293 the graphics and image adjustment
// mode, 271 the image quality.
enum class DdmColorRule {
  kAlways,
  kAdjustMode,          // DDM 293 is 2 or 4
  kColorAndAdjustMode,  // DDM 270 is not 1 and DDM 293 is 2 or 4
  kColorOnly,           // DDM 270 is not 1
  kMonochromeOnly,      // DDM 270 is 1
  kQuality8,            // DDM 271 is 8
};
DdmColorRule GetDdmColorRule(WORD id);

// The byte size of the zero that QueryDdmValue answers for `id` when it is
// not applicable: 4, 2, 1 or 8; 0 when the id has no fallback.
WORD GetDdmQueryFallbackSize(WORD id);

// One row of the template of the override cache.
struct DdmOverrideSeed {
  WORD id;
  WORD type;
  int32_t value;
};
inline constexpr size_t kDdmOverrideSeedRows = 12;
// The twelve rows in order, the last one id 0 (the end of the table).
std::span<const DdmOverrideSeed, kDdmOverrideSeedRows> GetDdmOverrideTemplate();

}  // namespace render
