// Settings by DDM id inside the render plug-in. Every setting of a job is
// read by its 16-bit DDM id: the public DEVMODE fields (ids 1 to 25), the
// plug-in's features and the job-level values. A value comes, in this
// order, from the PDEV's override cache of twelve ids (RenderPdev
// DdmOverrides, filled by ResetDdmOverrides), from the PDEV's device-model
// manager (COemPdev::Model), and when that cannot answer from the default
// image of the colour or the mono default model (ddm_tables.h). Ids 346 and
// 8205 are derived from others; some ids apply only in a given colour mode
// and read as zero outside it.
//
// Value buffers: `value` holds at least the bytes of the read, the caller's
// size when it gives one, else the size of the id's type (2 for an id in no
// table). Numbers are little-endian; a text (type 6) is a pointer to a
// NUL-terminated UTF-16 string owned by the model or the default image,
// valid while the PDEV's model lives. A number is narrowed or widened to
// the size asked for, never read past its own place in the default image.
//
// The DDM functions answer kDdmOk or kDdmFailed unless stated otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compat/win_types.h"
#include "render/entry/ddm_tables.h"

namespace render {

struct RenderPdev;

inline constexpr WORD kDdmOk = 0;
inline constexpr WORD kDdmFailed = 0x10;
// What QueryDdmValue answers when an id has no value.
inline constexpr uintptr_t kDdmNoValue = 0xFFFFFFFF;

// An item of the id tables as it applies to a PDEV.
struct DdmDefaultInfo {
  int16_t kind = 0;
  WORD type = 0;         // the type override when the item has one
  WORD size = 0;         // DdmTypeSize(type)
  WORD lengthLimit = 0;  // texts: bytes
  WORD offset = 0;
  const BYTE* address = nullptr;  // the default in the kind's table of the PDEV's model
  size_t available = 0;           // bytes of that table from `address` on
};

// 1 with `info` filled when `id` is an item of the first range row that
// holds it and its type is valid; 0 otherwise. The model's table is the one
// the PDEV's ColorDeviceKind selects (the colour model for a null PDEV).
WORD FindDdmDefault(RenderPdev* pdev, WORD id, DdmDefaultInfo* info);

// Reads the value of `id` (see the file comment). A non-zero *size makes
// *type and *size decide how the value is read; with *size 0 the id's own
// type and size are used (type 3 for an id in no table). On success *type
// and *size receive the type and size used; *size is the text's bytes with
// its NUL for a text of the default image and 0 for a number of the default
// image. A valid row of the override cache answers every read of its id
// but a text read (see ResetDdmOverrides). Fails for a null argument, for a
// text read into fewer bytes than a pointer, and for an id that is not
// applicable whose type has no zero (a text, an 8-byte value).
WORD GetDdmValue(WORD id, RenderPdev* pdev, WORD* type, WORD* size, void* value);

// Writes `*value` to `id` through the model. kDdmFailed for an id in no
// table, a null argument, no model or the model's refusal; kDdmOk without a
// write for a text or an 8-byte value.
WORD SetDdmValue(WORD id, RenderPdev* pdev, const int32_t* value);

// Refills the override cache from its template (every row invalid) and
// clears kPdevOverridesCached. With `cache`, every row then reads its id
// (GetDdmValue with the id's own type and size); a row whose read succeeds
// becomes valid with that value, and kPdevOverridesCached is set. Until the
// next reset a valid row answers the reads of its id without asking the
// model: a read of 1 to 4 bytes gets that many low bytes of the row's value
// reported as type 3, any other its value in the row's own type and width.
void ResetDdmOverrides(RenderPdev* pdev, bool cache);

// The value of `id` read with `type` and `size` (at most the size of a
// pointer), widened to a pointer-sized integer: a text is its pointer, a
// number its bytes. kDdmNoValue when the id cannot be read or is not
// applicable; an id that is not applicable answers 0 instead when it has a
// fallback (GetDdmQueryFallbackSize).
uintptr_t QueryDdmValue(RenderPdev* pdev, WORD id, WORD type, WORD size);

// The value of `id` read as `type`: 4 bytes for types 1, 4 and 5, 2 for
// types 2 and 3, 1 for type 8, the pointer for type 6. 0 for any other type
// (nothing is read) and on any failure.
uintptr_t GetDdmValueTyped(RenderPdev* pdev, WORD id, WORD type);
// Type 1, 2 and 3 reads of `id`; 0 when the value cannot be read.
int32_t GetDdmInt(RenderPdev* pdev, WORD id);
int16_t GetDdmShort(RenderPdev* pdev, WORD id);
WORD GetDdmWord(RenderPdev* pdev, WORD id);
// DDM 6 (the DEVMODE's dmFields) as a type-5 flag word; 0 when unreadable.
DWORD GetDdmFlags(RenderPdev* pdev);

// The default of `item` (found for `id` by FindDdmDefault) read as `type`
// into `size` bytes (the item's own size when 0). None for id 311 when its
// 32-bit default differs from the 32-bit value after it, nor for ids 14 and
// 392 to 403. A bit-flag id gives its bit. A text item read as a text gives
// the pointer to its default and *textBytes its bytes with the NUL (at most
// its limit); any other item gives its number, widened or narrowed, and
// *textBytes 0. A text item read as a number, a number read as a text, and
// a text read into fewer bytes than a pointer have no default.
WORD GetDdmDefault(WORD id, const DdmDefaultInfo& item, WORD type, WORD size, void* value, WORD* textBytes);

// The derived ids, on a value already read into `size` bytes: 346 becomes 0
// when DDM 20 can be read and is not 600; 8205 becomes 0x1010802 when DDM
// 336 can be read and is 1. Other ids, and the other cases, keep the value.
void DeriveDdmValue(RenderPdev* pdev, WORD id, void* value, WORD size);

// Whether `id` applies in the PDEV's colour mode (GetDdmColorRule). The
// deciding ids are read as 32-bit integers.
enum class DdmApplicability {
  kApplicable = 1,
  kNotApplicable = 2,
  kReadFailed = 3,  // a deciding id could not be read
};
DdmApplicability CheckDdmApplicableThreeWay(RenderPdev* pdev, WORD id);
// The two-way form: a failed read of a deciding id counts as not applicable.
bool CheckDdmApplicable(RenderPdev* pdev, WORD id);

// The zero of an id without any value, written into `size` bytes (the
// natural size when 0): 270 reads 1 (16 bits), 29244 and 29245 read 10000
// (32 bits); otherwise types 1, 4, 5, 7 and 10 a 32-bit 0, types 2 and 3 a
// 16-bit 0, type 8 a zero byte. Any other type fails, and so does a text
// for every id (a pointer has no zero here).
WORD ZeroDdmValue(WORD id, void* value, WORD type, WORD size);

}  // namespace render
