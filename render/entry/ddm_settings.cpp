/*
 * Resolves a setting id by falling through the override cache, the device model, the default image
 * and a fixed zero, then corrects the result for derived ids and for the colour mode. GetDdmValue
 * is the centre: the typed getters and QueryDdmValue wrap it, while the colour check, the derived
 * ids and the cache refill call it again for other ids. That recursion ends only while no colour
 * rule leads a deciding id (270, 271, 293) back to itself. Values travel as little-endian bytes in
 * caller-owned buffers, and texts as pointers stored in those bytes.
 */
#include "render/entry/ddm_settings.h"

#include <algorithm>
#include <cstring>

#include "framework/ddm/device_model_mgr_ddm.h"
#include "render/entry/render_pdev.h"

namespace render {

namespace {

// The empty text handed out for a text id without any value.
constexpr WCHAR kEmptyText[1] = {0};

// Texts are stored in value buffers as raw pointers, so this is the smallest buffer a text read
// accepts.
constexpr size_t kPointerSize = sizeof(const WCHAR*);

// Null when any link to the model is missing. Reads then go on to the defaults, while SetDdmValue
// fails.
Kppf::CDeviceModelMgrDdm* ModelOf(RenderPdev* pdev) {
  return pdev != nullptr && pdev->Owner != nullptr ? pdev->Owner->Model : nullptr;
}

// `value` little-endian into `size` bytes: its low bytes, and zeros past
// the eighth.
void PutLe(void* out, WORD size, int64_t value) {
  auto* bytes = static_cast<BYTE*>(out);
  for (WORD i = 0; i < size; ++i) {
    // A negative number keeps its sign in every width up to 8: -2 becomes FE FF in 2 bytes and FE
    // followed by seven FF in 8. The test on i also keeps the shift below 64, beyond which it
    // would be undefined.
    bytes[i] = i < 8 ? static_cast<BYTE>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF) : 0;
  }
}

// Bytes that are not read count as zero, so the result is never sign-extended. A caller that wants
// a signed number casts to the width it read.
uint64_t GetLe(const BYTE* bytes, size_t size) {
  uint64_t value = 0;
  for (size_t i = 0; i < size && i < 8; ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  return value;
}

// Copied bytewise because value buffers are byte arrays without any promise of pointer alignment.
void PutPointer(void* out, const WCHAR* text) { std::memcpy(out, &text, kPointerSize); }

// The number stored for an item of `type` at `bytes` (`available` bytes
// readable there); false when it does not fit.
bool ReadStoredNumber(const BYTE* bytes, size_t available, WORD type, int64_t& number) {
  const WORD size = DdmTypeSize(type);
  // A type of size 0 is unknown. An item near the end of its table may have fewer bytes left than
  // its type needs, and must not be read.
  if (size == 0 || size > available) return false;
  const uint64_t raw = GetLe(bytes, size);
  switch (type) {
    // The cast restores the sign that GetLe dropped: FE FF is read as 65534 and becomes -2, so
    // widening to 4 bytes later gives FE FF FF FF.
    case kDdmInt16: number = static_cast<int16_t>(raw); break;
    case kDdmInt32: case kDdmValue32: case kDdmValue32b: number = static_cast<int32_t>(raw); break;
    case kDdmZero64: number = 0; break;
    default: number = static_cast<int64_t>(raw); break;  // 3, 5, 8: unsigned
  }
  return true;
}

// A read of a deciding id as a 32-bit integer.
bool ReadInt(RenderPdev* pdev, WORD id, int32_t& value) {
  BYTE bytes[4] = {};
  WORD type = kDdmInt32;
  WORD size = 4;
  // Type and size are fixed at a 32-bit integer, so every successful path fills all 4 bytes, the
  // cache included.
  if (GetDdmValue(id, pdev, &type, &size, bytes) != kDdmOk) return false;
  value = static_cast<int32_t>(GetLe(bytes, 4));
  return true;
}

// The defaults of these ids are refused even though the table may hold bytes for them, so a
// numeric read without a model answer ends in ZeroDdmValue.
bool IsNoDefaultId(WORD id) { return id == 14 || (id >= 392 && id <= 403); }

}  // namespace

WORD FindDdmDefault(RenderPdev* pdev, WORD id, DdmDefaultInfo* info) {
  if (info == nullptr) return 0;
  // Two nested searches, each ended by a sentinel: a null item list ends the ranges and id 0 ends
  // the items of a range.
  for (const DdmRange* range = GetDdmRangeTable(); range->items != nullptr; ++range) {
    if (id < range->lowest || id > range->highest) continue;
    for (const DdmItem* item = range->items; item->id != 0; ++item) {
      if (item->id != id) continue;
      const WORD type = item->typeOverride != 0 ? item->typeOverride : item->type;
      const WORD size = DdmTypeSize(type);
      if (size == 0) return 0;
      const std::span<const BYTE> table =
          GetDdmDefaultTable(range->kind, DdmDefaultModelOf(pdev != nullptr ? pdev->ColorDeviceKind : 0));
      // Guarantees at least one byte at the address. Whether the whole value fits is left to the
      // reader of the item, which gets the remaining length in available.
      if (item->offset >= table.size()) return 0;
      info->kind = range->kind;
      info->type = type;
      info->size = size;
      info->lengthLimit = item->lengthLimit;
      info->offset = item->offset;
      info->address = table.data() + item->offset;
      info->available = table.size() - item->offset;
      return 1;
    }
    // The first range that covers the id decides. An id missing from its items is unknown, even if
    // a later range covers it too.
    return 0;
  }
  return 0;
}

WORD GetDdmDefault(WORD id, const DdmDefaultInfo& item, WORD type, WORD size, void* value, WORD* textBytes) {
  if (value == nullptr || item.address == nullptr) return kDdmFailed;
  if (textBytes != nullptr) *textBytes = 0;
  if (size == 0) size = item.size;
  if (id == 311) {
    // The length test comes first so that the comparison of the two neighbouring 32-bit values
    // stays inside the table.
    if (item.available < 8 || std::memcmp(item.address, item.address + 4, 4) != 0) return kDdmFailed;
  }
  if (IsNoDefaultId(id)) return kDdmFailed;
  const bool textItem = item.type == kDdmText;
  if (type == kDdmText) {
    if (!textItem || size < kPointerSize) return kDdmFailed;
    // The text ends at its NUL within the limit (and within the table).
    const size_t limitChars = std::min<size_t>(item.lengthLimit, item.available) / 2;
    const auto* text = reinterpret_cast<const WCHAR*>(item.address);
    // The search is bounded in whole characters: with a limit of 10 bytes but only 7 left in the
    // table, it looks at 3.
    size_t length = 0;
    while (length < limitChars && text[length] != 0) ++length;
    // No NUL was found within the bound (a limit of 0 ends here too). The pointer is not handed
    // out, because its reader would run on past the item.
    if (length == limitChars) return kDdmFailed;
    PutPointer(value, text);
    // The size counts the NUL: a text of two characters reports 6 bytes.
    if (textBytes != nullptr) *textBytes = static_cast<WORD>((length + 1) * 2);
    return kDdmOk;
  }
  DWORD bit = 0;
  // Comes before the stored number, so the bytes in the table are not used for a flag id.
  if (GetDdmBitFlagDefault(id, &bit)) {
    PutLe(value, size, bit);
    return kDdmOk;
  }
  int64_t number = 0;
  if (textItem || !ReadStoredNumber(item.address, item.available, item.type, number)) return kDdmFailed;
  PutLe(value, size, number);
  return kDdmOk;
}

WORD ZeroDdmValue(WORD id, void* value, WORD type, WORD size) {
  if (value == nullptr || type == kDdmText) return kDdmFailed;
  // These ids come before the switch on the type, so they get their value for any type but a text.
  // For 270 the value 1 is the one the colour rules take as monochrome, so a job without a colour
  // mode counts as monochrome.
  if (id == 270) {
    PutLe(value, size != 0 ? size : 2, 1);
    return kDdmOk;
  }
  if (id == 29244 || id == 29245) {
    PutLe(value, size != 0 ? size : 4, 10000);
    return kDdmOk;
  }
  WORD natural = 0;
  switch (type) {
    case kDdmInt32: case kDdmValue32: case kDdmFlags32: case 7: case kDdmValue32b: natural = 4; break;
    case kDdmInt16: case kDdmUInt16: natural = 2; break;
    case kDdmUInt8: natural = 1; break;
    default: return kDdmFailed;
  }
  PutLe(value, size != 0 ? size : natural, 0);
  return kDdmOk;
}

void DeriveDdmValue(RenderPdev* pdev, WORD id, void* value, WORD size) {
  if (value == nullptr || size == 0) return;
  if (id == 346) {
    BYTE bytes[2] = {};
    WORD type = kDdmInt16;
    WORD width = 2;
    // A value of 300 in id 20 clears the result; 600 or a failed read leaves what the caller had
    // already put there.
    if (GetDdmValue(20, pdev, &type, &width, bytes) == kDdmOk && static_cast<int16_t>(GetLe(bytes, 2)) != 600) {
      PutLe(value, size, 0);
    }
  } else if (id == 8205) {
    int32_t jobStored = 0;
    // Cut to the caller's size like any number: 4 bytes get 02 08 01 01, and 2 bytes keep only
    // 0x0802.
    if (ReadInt(pdev, 336, jobStored) && jobStored == 1) PutLe(value, size, 0x1010802);
  }
}

DdmApplicability CheckDdmApplicableThreeWay(RenderPdev* pdev, WORD id) {
  const DdmColorRule rule = GetDdmColorRule(id);
  if (rule == DdmColorRule::kAlways) return DdmApplicability::kApplicable;
  int32_t colorMode = 0;
  int32_t adjustMode = 0;
  int32_t quality = 0;
  bool applies = false;
  switch (rule) {
    case DdmColorRule::kAdjustMode:
      if (!ReadInt(pdev, 293, adjustMode)) return DdmApplicability::kReadFailed;
      applies = adjustMode == 2 || adjustMode == 4;
      break;
    case DdmColorRule::kColorAndAdjustMode:
      // Both deciding ids must be readable, even when the first alone would settle the answer.
      if (!ReadInt(pdev, 270, colorMode) || !ReadInt(pdev, 293, adjustMode)) return DdmApplicability::kReadFailed;
      // Colour mode 2 with adjust mode 4 applies; colour mode 1 never does, whatever the adjust
      // mode.
      applies = colorMode != 1 && (adjustMode == 2 || adjustMode == 4);
      break;
    case DdmColorRule::kColorOnly:
      if (!ReadInt(pdev, 270, colorMode)) return DdmApplicability::kReadFailed;
      applies = colorMode != 1;
      break;
    case DdmColorRule::kMonochromeOnly:
      if (!ReadInt(pdev, 270, colorMode)) return DdmApplicability::kReadFailed;
      applies = colorMode == 1;
      break;
    case DdmColorRule::kQuality8:
      if (!ReadInt(pdev, 271, quality)) return DdmApplicability::kReadFailed;
      applies = quality == 8;
      break;
    case DdmColorRule::kAlways: break;
  }
  return applies ? DdmApplicability::kApplicable : DdmApplicability::kNotApplicable;
}

bool CheckDdmApplicable(RenderPdev* pdev, WORD id) {
  return CheckDdmApplicableThreeWay(pdev, id) == DdmApplicability::kApplicable;
}

WORD GetDdmValue(WORD id, RenderPdev* pdev, WORD* type, WORD* size, void* value) {
  // type and size are both input and output and change only on success. The value buffer may
  // already have been written when a later step fails.
  if (pdev == nullptr || type == nullptr || size == nullptr || value == nullptr) return kDdmFailed;

  // 1. The override cache, which holds numbers only: a text read of a
  // cached id goes on as for any number read as a text.
  if (id != 0 && !(*size != 0 && *type == kDdmText)) {
    for (const DdmOverrideRow& row : pdev->DdmOverrides.rows) {
      if (row.id == 0) break;
      // Row ids are stored signed, so the cast is needed to match ids above 32767: 40000 is stored
      // as -25536.
      if (row.valid == 0 || static_cast<WORD>(row.id) != id) continue;
      const int64_t cached = row.value;
      // A small size cuts the cached value: 0x12345 read into 2 bytes gives 0x2345. Size 0 or more
      // than 4 falls through to the row's own width, and the caller learns it from the size handed
      // back.
      if (*size >= 1 && *size <= 4) {
        PutLe(value, *size, cached);
        *type = kDdmUInt16;
        return kDdmOk;
      }
      WORD width = 4;
      if (row.type == kDdmInt16 || row.type == kDdmUInt16) width = 2;
      if (row.type == kDdmUInt8) width = 1;
      PutLe(value, width, cached);
      *type = static_cast<WORD>(row.type);
      *size = width;
      return kDdmOk;
    }
  }

  // 2. The id's item; the caller's type and size when it gives a size.
  DdmDefaultInfo item;
  const bool found = FindDdmDefault(pdev, id, &item) != 0;
  WORD usedType = *type;
  WORD usedSize = *size;
  if (usedSize == 0) {
    usedType = found ? item.type : kDdmUInt16;
    usedSize = found ? item.size : DdmTypeSize(kDdmUInt16);
  }
  // Also protects the text branch below, where subtracting the pointer size from a smaller size
  // would wrap to a huge length.
  if (usedType == kDdmText && usedSize < kPointerSize) return kDdmFailed;

  Kppf::CDeviceModelMgrDdm* model = ModelOf(pdev);
  bool answered = false;
  if (usedType == kDdmText) {
    // 3. A text from the model; the empty text until something better.
    const WCHAR* text = nullptr;
    // Success with a null text counts as no answer, so the default image still gets its turn.
    if (model != nullptr && model->GetStringPtr(nullptr, 0, id, &text) == S_OK && text != nullptr) {
      answered = true;
    } else {
      text = kEmptyText;
    }
    PutPointer(value, text);
    std::memset(static_cast<BYTE*>(value) + kPointerSize, 0, usedSize - kPointerSize);
  } else if (usedType == kDdmZero64) {
    // 4. Always zeros.
    std::memset(value, 0, usedSize);
    answered = true;
  } else {
    // 5. An integer from the model.
    int32_t number = 0;
    if (model != nullptr && model->GetValue(nullptr, 0, id, &number) == S_OK) {
      // More than 4 bytes are zero-extended: -1 from the model, read into 8 bytes, gives four FF
      // bytes and four zeros.
      PutLe(value, usedSize, usedSize <= 4 ? number : static_cast<int64_t>(static_cast<uint32_t>(number)));
      answered = true;
    }
  }

  // 6. The default image, else the id's zero.
  WORD reportedSize = usedSize;
  if (!answered) {
    WORD textBytes = 0;
    if (found && GetDdmDefault(id, item, usedType, usedSize, value, &textBytes) == kDdmOk) {
      reportedSize = textBytes;
    } else {
      // The result is ignored on purpose of the fall-through: a text keeps the pointer to the
      // empty text stored above, and a type without a zero leaves the buffer as it was. The
      // callers in this file pass zeroed buffers.
      ZeroDdmValue(id, value, usedType, usedSize);
    }
  }

  // 7. Derived ids; ids outside their colour mode read their zero.
  if (id == 346 || id == 8205) {
    DeriveDdmValue(pdev, id, value, usedSize);
  } else if (!CheckDdmApplicable(pdev, id)) {
    // A text outside its colour mode fails here because it has no zero, and QueryDdmValue looks
    // for exactly this failure. For a number, the full size replaces the 0 that a default would
    // have reported.
    if (ZeroDdmValue(id, value, usedType, usedSize) != kDdmOk) return kDdmFailed;
    reportedSize = usedSize;
  }

  // 8.
  *type = usedType;
  *size = reportedSize;
  return kDdmOk;
}

WORD SetDdmValue(WORD id, RenderPdev* pdev, const int32_t* value) {
  if (pdev == nullptr || value == nullptr) return kDdmFailed;
  DdmDefaultInfo item;
  // The id must be in the tables although the value goes to the model, because the item's type
  // decides whether anything is written. The override cache is not updated: a cached id keeps its
  // old value until ResetDdmOverrides runs.
  if (FindDdmDefault(pdev, id, &item) == 0) return kDdmFailed;
  if (item.type == kDdmText || item.type == kDdmZero64) return kDdmOk;
  Kppf::CDeviceModelMgrDdm* model = ModelOf(pdev);
  if (model == nullptr) return kDdmFailed;
  return model->SetValue(nullptr, 0, id, *value) == S_OK ? kDdmOk : kDdmFailed;
}

void ResetDdmOverrides(RenderPdev* pdev, bool cache) {
  if (pdev == nullptr) return;
  const auto seeds = GetDdmOverrideTemplate();
  static_assert(kDdmOverrideSeedRows == kDdmOverrideRows);
  // All rows are made invalid before any is read again. Otherwise the reads below would be
  // answered from the old cache and not from the model.
  for (size_t i = 0; i < kDdmOverrideRows; ++i) {
    DdmOverrideRow& row = pdev->DdmOverrides.rows[i];
    row.valid = 0;
    row.id = static_cast<int16_t>(seeds[i].id);
    row.type = static_cast<int16_t>(seeds[i].type);
    row.value = seeds[i].value;
  }
  pdev->PdevFlags &= ~kPdevOverridesCached;
  if (!cache) return;
  for (DdmOverrideRow& row : pdev->DdmOverrides.rows) {
    if (row.id == 0) break;
    BYTE bytes[8] = {};
    WORD type = 0;
    WORD size = 0;
    // Size 0 asks for the id's own type and width. A row that cannot be read stays invalid, and
    // reads of its id keep going to the model.
    if (GetDdmValue(static_cast<WORD>(row.id), pdev, &type, &size, bytes) != kDdmOk) continue;
    row.valid = 1;
    // The buffer starts zeroed, so a 16-bit FF FF is cached as 65535, not as -1.
    row.value = static_cast<int32_t>(GetLe(bytes, 4));
  }
  pdev->PdevFlags |= kPdevOverridesCached;
}

uintptr_t QueryDdmValue(RenderPdev* pdev, WORD id, WORD type, WORD size) {
  BYTE bytes[kPointerSize > 8 ? kPointerSize : 8] = {};
  WORD usedType = type;
  // Keeps the read within the local buffer. A size of 0 stays 0 and still means the id's own type
  // and size.
  WORD usedSize = size > kPointerSize ? static_cast<WORD>(kPointerSize) : size;
  const bool derived = id == 346 || id == 8205;
  if (GetDdmValue(id, pdev, &usedType, &usedSize, bytes) != kDdmOk) {
    // A text or 8-byte id outside its colour mode: its fallback, when it
    // has one, rather than a value no caller may take for a pointer.
    if (!derived && GetDdmQueryFallbackSize(id) != 0 &&
        CheckDdmApplicableThreeWay(pdev, id) == DdmApplicability::kNotApplicable) {
      return 0;
    }
    return kDdmNoValue;
  }
  // The check is repeated after a successful read, because GetDdmValue reports an inapplicable
  // number as a plain 0, which would look like a real value.
  if (!derived) {
    switch (CheckDdmApplicableThreeWay(pdev, id)) {
      case DdmApplicability::kApplicable: break;
      case DdmApplicability::kNotApplicable: return GetDdmQueryFallbackSize(id) != 0 ? 0 : kDdmNoValue;
      case DdmApplicability::kReadFailed: return kDdmNoValue;
    }
  }
  // Tests the type handed back, since with size 0 the id's own type may turn out to be a text.
  if (usedType == kDdmText) {
    const WCHAR* text = nullptr;
    std::memcpy(&text, bytes, kPointerSize);
    return reinterpret_cast<uintptr_t>(text);
  }
  return static_cast<uintptr_t>(GetLe(bytes, sizeof(uintptr_t)));
}

uintptr_t GetDdmValueTyped(RenderPdev* pdev, WORD id, WORD type) {
  WORD size = 0;
  switch (type) {
    case kDdmInt32: case kDdmValue32: case kDdmFlags32: size = 4; break;
    case kDdmInt16: case kDdmUInt16: size = 2; break;
    case kDdmUInt8: size = 1; break;
    case kDdmText: size = static_cast<WORD>(kPointerSize); break;
    default: return 0;
  }
  BYTE bytes[kPointerSize > 8 ? kPointerSize : 8] = {};
  WORD usedType = type;
  WORD usedSize = size;
  if (GetDdmValue(id, pdev, &usedType, &usedSize, bytes) != kDdmOk) return 0;
  // Tests the requested type, not the one handed back: a read answered by the cache reports type 3
  // whatever was asked.
  if (type == kDdmText) {
    const WCHAR* text = nullptr;
    std::memcpy(&text, bytes, kPointerSize);
    return reinterpret_cast<uintptr_t>(text);
  }
  return static_cast<uintptr_t>(GetLe(bytes, size));
}

int32_t GetDdmInt(RenderPdev* pdev, WORD id) {
  // Cuts to 32 bits first and then restores the sign, so 0xFFFFFFFF becomes -1 on a 64-bit build
  // too.
  return static_cast<int32_t>(static_cast<uint32_t>(GetDdmValueTyped(pdev, id, kDdmInt32)));
}
int16_t GetDdmShort(RenderPdev* pdev, WORD id) {
  return static_cast<int16_t>(static_cast<uint16_t>(GetDdmValueTyped(pdev, id, kDdmInt16)));
}
WORD GetDdmWord(RenderPdev* pdev, WORD id) { return static_cast<WORD>(GetDdmValueTyped(pdev, id, kDdmUInt16)); }
DWORD GetDdmFlags(RenderPdev* pdev) { return static_cast<DWORD>(GetDdmValueTyped(pdev, 6, kDdmFlags32)); }

}  // namespace render
