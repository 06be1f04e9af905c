/*
 * Answers queries on the device-data files and on the keywords of the device model. A device-data
 * query first maps an item code to a record kind and key, then loads that record, copies the
 * header's text, or searches a setting's options for the one that equals the caller's value. The
 * keyword functions read a text into a fixed buffer and turn it into a number or a wide string.
 * Results come back through out parameters with a status, and the code keeps no state between
 * calls.
 */
#include "render/entry/device_data_query.h"

#include <cstring>
#include <string>

#include "compat/memory.h"
#include "framework/model/description_cache.h"
#include "render/entry/ansi_text.h"

namespace render {
namespace {

// The buffer a device keyword is read into.
constexpr size_t kKeywordBufferSize = 256;
// The registry path's buffer, in characters.
constexpr size_t kRegistryPathChars = 512;

// Both ends are inclusive. A nonzero `key` folds the whole range onto one setting: the codes 274
// to 277 all lead to setting 274.
struct ItemRange {
  WORD first;
  WORD last;
  WORD kind;
  WORD key;  // 0: the code itself
};
// Codes not listed, and 0x8004-0x800A and 0x800C-0xFFFF, are settings of
// kind 4 keyed by the code; 4129 is taken as kind 4 before this table.
constexpr ItemRange kItemRanges[] = {
    {1, 1, 1, 0},         {259, 259, 1, 0},         {274, 277, 4, 274},       {278, 281, 4, 278},
    {282, 285, 4, 282},   {4097, 4362, 3, 0},       {4366, 4371, 3, 0},
};
// Lies inside the range 4097-4362, which would make it kind 3, so it must be tested before the
// table is searched.
constexpr WORD kItemCodeSettingGroup = 4129;

// Here the caller's value is itself the record key, a WORD. It is copied bytewise so that the
// pointer needs no alignment; null gives key 0.
WORD CallerKey(const void* value) {
  if (!value) return 0;
  WORD key = 0;
  std::memcpy(&key, value, sizeof(key));
  return key;
}

// The option's type decides how `value` is read, so `value` must not be null and must hold at
// least that many bytes. The size checks cover only the option's side.
bool ValueEquals(const DeviceDataOptionRecord& option, const void* value) {
  if (!option.value) return false;
  switch (option.valueType) {
    case 1:
    case 4:
    case 5:
    case 10:
      return option.valueSize >= 4 && std::memcmp(option.value, value, 4) == 0;
    case 2:
    case 3:
      return option.valueSize >= 2 && std::memcmp(option.value, value, 2) == 0;
    case 8:
      return option.valueSize >= 1 && *static_cast<const BYTE*>(option.value) == *static_cast<const BYTE*>(value);
    // Both texts must end with a NUL, as the loop stops only at the first difference or at a
    // common end.
    case 6: {
      const auto* a = static_cast<const WCHAR*>(option.value);
      const auto* b = static_cast<const WCHAR*>(value);
      for (;; ++a, ++b) {
        if (*a != *b) return false;
        if (*a == 0) return true;
      }
    }
    // Compared as numbers, not as bytes, so 0.0 equals -0.0 although their bits differ.
    case 7: {
      if (option.valueSize < 4) return false;
      float a = 0;
      float b = 0;
      std::memcpy(&a, option.value, sizeof(a));
      std::memcpy(&b, value, sizeof(b));
      return a == b;  // a NaN equals nothing
    }
    default:
      return false;
  }
}

// The option of `settingKind`'s setting `id` whose value equals `value`.
WORD FindOptionByValue(int full, DeviceDataReader* ddd, DeviceDataReader* cdd, WORD settingKind, WORD id,
                       const void* value, WORD* kind, void** result) {
  DeviceDataRecord* loaded = nullptr;
  // The setting is loaded with 1 whatever the caller passed; `full` applies only to the options.
  WORD status = LoadDeviceDataRecordById(1, ddd, cdd, settingKind, id, &loaded);
  if (status != kDeviceDataOk) return status;
  // Owns the setting from here on, so the returns inside the loop need no cleanup of it.
  DeviceDataRecordPtr<DeviceDataSettingRecord> setting(static_cast<DeviceDataSettingRecord*>(loaded));
  const WORD optionKind = settingKind == 3 ? 13 : 14;
  for (WORD i = 0; i < setting->options.count; ++i) {
    DeviceDataRecord* option = nullptr;
    status = LoadDeviceDataRecord(full, ddd, cdd, optionKind, setting->options.items[i].value, &option);
    // An option that cannot be loaded ends the search with its status; it is not skipped.
    if (status != kDeviceDataOk) return status;
    // The first match wins. It is not freed here, because it passes to the caller through
    // `result`.
    if (ValueEquals(*static_cast<const DeviceDataOptionRecord*>(option), value)) {
      *kind = optionKind;
      *result = option;
      return kDeviceDataOk;
    }
    FreeDeviceDataRecord(&option, -1);
  }
  return kDeviceDataNotFound;
}

// The text is copied into a block of its own because the header record is released on return.
WORD HeaderText(DeviceDataReader* ddd, void** result) {
  DeviceDataHeaderRecord* header = nullptr;
  const WORD status = ReadDeviceDataHeader(ddd, &header);
  if (status != kDeviceDataOk) return status;
  DeviceDataRecordPtr<DeviceDataHeaderRecord> owned(header);
  // An empty text still gets room for one character. GPTR zeroes the block, so the caller receives
  // an empty string and not null.
  const WORD size = header->secondText.size ? header->secondText.size : sizeof(WCHAR);
  void* copy = GlobalAlloc(GPTR, size);
  if (!copy) return kDeviceDataNoMemory;
  if (header->secondText.text) std::memcpy(copy, header->secondText.text, size);
  *result = copy;
  return kDeviceDataOk;
}

// The keyword's value into `buffer`; false when there is no model, the
// model has no such keyword, or the value does not fit with its NUL.
bool ReadKeyword(Kppf::IDeviceModelMgr* model, const char* keyword, char (&buffer)[kKeywordBufferSize]) {
  if (!model) return false;
  // Exceptions from the model or from the string must not leave this function; they count as a
  // missing keyword.
  try {
    std::string value;
    // At most 255 characters pass, which leaves the last byte for the NUL.
    if (model->GetGlobalAttribute(keyword, value) != S_OK || value.size() >= kKeywordBufferSize) return false;
    std::memcpy(buffer, value.data(), value.size());
    buffer[value.size()] = '\0';
    return true;
  } catch (...) {
    return false;
  }
}

struct KeywordValue {
  const char* text;
  DWORD value;
};

// The match is exact and case-sensitive. `out` is written only on a match, so after a failure it
// still holds what the caller put there.
template <size_t N>
WORD ReadKeywordChoice(Kppf::IDeviceModelMgr* model, const char* keyword, const KeywordValue (&choices)[N],
                       DWORD* out) {
  if (!out) return kDeviceDataBadData;
  char buffer[kKeywordBufferSize] = {};
  if (!ReadKeyword(model, keyword, buffer)) return kDeviceDataBadData;
  for (const KeywordValue& choice : choices) {
    if (std::strcmp(buffer, choice.text) == 0) {
      *out = choice.value;
      return kDeviceDataOk;
    }
  }
  return kDeviceDataBadData;
}

}  // namespace

// Examples: 276 gives kind 4 with key 274, 4100 gives kind 3 with key 4100, and an unlisted code
// such as 300 keeps the initial kind 4 with itself as key. Either out parameter may be null.
void MapDeviceDataItemCode(WORD code, const void* value, WORD* kind, WORD* key) {
  WORD k = 4;
  WORD id = code;
  if (code == kItemCodeSettingGroup) {
    k = 4;
  } else if (code == kItemCodePaper || code == kItemCodeInputTray || code == kItemCodeKind6 ||
             code == kItemCodeKind19) {
    k = code == kItemCodePaper ? 10 : code == kItemCodeInputTray ? 5 : code == kItemCodeKind6 ? 6 : 19;
    id = CallerKey(value);
  } else {
    for (const ItemRange& range : kItemRanges) {
      if (code >= range.first && code <= range.last) {
        k = range.kind;
        if (range.key) id = range.key;
        break;
      }
    }
  }
  if (kind) *kind = k;
  if (key) *key = id;
}

// `value` has two meanings. For the codes that MapDeviceDataItemCode keys by the caller it is the
// record key; for settings of kind 3 or 4 it is the option value to look for.
WORD QueryDeviceData(int full, DeviceDataReader* ddd, DeviceDataReader* cdd, WORD code, const void* value, WORD* kind,
                     void** result) {
  if (result) *result = nullptr;
  if (!ddd || !cdd || !result) {
    if (kind) *kind = 0;
    return kDeviceDataBadData;
  }
  WORD mapped = 0;
  WORD key = 0;
  MapDeviceDataItemCode(code, value, &mapped, &key);
  if (mapped == 1) {
    // The result on this path is a GlobalAlloc block of text, not a record as on the other paths.
    const WORD status =
        code == kItemCodeHeader || code == kItemCodeHeaderText ? HeaderText(ddd, result) : kDeviceDataNotFound;
    if (status != kDeviceDataOk && kind) *kind = 0;
    return status;
  }
  // Without a value the setting record itself is the answer, loaded below.
  if ((mapped == 3 || mapped == 4) && value) {
    WORD found = 0;
    const WORD status = FindOptionByValue(full, ddd, cdd, mapped, key, value, &found, result);
    if (kind) *kind = status == kDeviceDataOk ? found : 0;
    return status;
  }
  DeviceDataRecord* record = nullptr;
  const WORD status = LoadDeviceDataRecordById(full, ddd, cdd, mapped, key, &record);
  // The mapped kind is reported even if the load failed, so the caller has to look at the status
  // first.
  if (kind) *kind = mapped;
  *result = record;
  return status;
}

// The pointers lead into the paper record and last only as long as it does. For null or a record
// of another kind both come back null.
WORD GetPaperRecordTables(const DeviceDataRecord* paper, const DeviceDataPair** margin1,
                          const DeviceDataPair** margin2) {
  if (margin1) *margin1 = nullptr;
  if (margin2) *margin2 = nullptr;
  const auto* record = DeviceDataRecordAs<DeviceDataPaperRecord>(paper);
  if (!record) return kDeviceDataBadData;
  if (margin1) *margin1 = &record->margin.pair1;
  if (margin2) *margin2 = &record->margin.pair2;
  return kDeviceDataOk;
}

// `n` counts from 1. Outside the list the status is still kDeviceDataOk and nothing is written, so
// a caller must preset its variables to recognise that case.
WORD GetDeviceDataItem(const DeviceDataRecord* record, WORD n, WORD* size, WORD* type, const void** value) {
  const DeviceDataItemRow* row = nullptr;
  if (const auto* font = DeviceDataRecordAs<DeviceDataFontRecord>(record)) {
    if (n == 0 || n > font->rowCount) return kDeviceDataOk;
    row = &font->rows[n - 1];
  } else if (const auto* list = DeviceDataRecordAs<DeviceDataTypedListRecord>(record)) {
    if (n == 0 || n > list->values.count) return kDeviceDataOk;
    row = &list->values.items[n - 1].row;
  } else {
    return kDeviceDataBadData;
  }
  if (size) *size = row->size;
  if (type) *type = row->type;
  // For a text (type 6) this is the string's own address, otherwise the address of the bytes in
  // the slot. Neither is a copy; the record must outlive the use.
  if (value) *value = row->type == 6 ? static_cast<const void*>(row->slot.text) : row->slot.bytes;
  return kDeviceDataOk;
}

WORD GetColorEngineDllName(Kppf::IDeviceModelMgr* model, int which, WCHAR** name) {
  if (!name) return kDeviceDataBadData;
  const char* keyword = which == kColorEngineDll            ? "*RMTmqDLL:"
                        : which == kColorEngineInterfaceDll ? "*RMTmqIFDLL:"
                                                            : nullptr;
  char buffer[kKeywordBufferSize] = {};
  // An unknown `which` leaves the keyword null and fails here before the model is asked.
  if (!keyword || !ReadKeyword(model, keyword, buffer)) return kDeviceDataBadData;
  WCHAR* wide = AnsiToWideAlloc(buffer);
  if (!wide) return kDeviceDataBadData;
  *name = wide;
  return kDeviceDataOk;
}

// The 1 for "BW" is also the value for which DdmDefaultModelOf picks the mono model.
WORD GetColorDeviceKind(Kppf::IDeviceModelMgr* model, DWORD* kind) {
  static constexpr KeywordValue kChoices[] = {{"BW", 1}, {"COLOR", 2}, {"COLORONLY", 18}};
  return ReadKeywordChoice(model, "*RMColorDevice:", kChoices, kind);
}

// 0 is a valid mode, so failure shows only in the status.
WORD GetDeviceMode(Kppf::IDeviceModelMgr* model, DWORD* mode) {
  static constexpr KeywordValue kChoices[] = {{"PRINTER", 0}, {"DIRECTFAX", 1}, {"PRINTER_VZ", 2}, {"MF_VZ", 3}};
  return ReadKeywordChoice(model, "*RMDeviceMode:", kChoices, mode);
}

// Parses an optional sign and then digits up to the first other character: "12ab" gives 12, and a
// text without leading digits gives 0. Leading spaces are not skipped.
WORD GetFontStreamMode(Kppf::IDeviceModelMgr* model, int* mode) {
  if (!mode) return kDeviceDataBadData;
  char buffer[kKeywordBufferSize] = {};
  if (!ReadKeyword(model, "*RMFontStream:", buffer)) return kDeviceDataBadData;
  const char* p = buffer;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // The cap is one above INT32_MAX so that "-2147483648" still comes out exactly after the sign
    // is applied, while "3000000000" is cut to 2147483647. It also keeps the next multiplication
    // by 10 far inside 64 bits.
    if (value > INT32_MAX) value = int64_t{INT32_MAX} + 1;  // kept from growing; clamped below
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  *mode = static_cast<int>(value);
  return kDeviceDataOk;
}

WORD GetDriverRegistryPath(HANDLE printer, WCHAR** path) {
  if (!path) return kDeviceDataBadData;
  *path = nullptr;
  std::u16string root;
  try {
    root = Kppf::GetDriverRegistryRoot(printer) + u"\\";
  } catch (...) {
    return kDeviceDataBadData;
  }
  WCHAR buffer[kRegistryPathChars] = {};
  // A path of 512 characters or more is not cut but left out, so the buffer stays empty. Shorter
  // ones keep at least one zero at the end, which the length loop relies on.
  if (root.size() < kRegistryPathChars) std::memcpy(buffer, root.data(), root.size() * sizeof(WCHAR));
  size_t length = 0;
  while (buffer[length]) ++length;
  auto* copy = static_cast<WCHAR*>(GlobalAlloc(GPTR, (length + 1) * sizeof(WCHAR)));
  if (!copy) return kDeviceDataBadData;
  // The terminator is not copied; it is the zeroed last character of the new block.
  std::memcpy(copy, buffer, length * sizeof(WCHAR));
  *path = copy;
  // An empty path is reported as a failure, yet `path` then holds an allocated empty string that
  // the caller still has to release.
  return length ? kDeviceDataOk : kDeviceDataBadData;
}

}  // namespace render
