/*
 * Loads a .ddd file and its .cdd companion whole into memory and serves everything else from those
 * copies. OpenDeviceDataFiles must succeed first; it fills both readers and gives them one shared
 * scratch pool. Property reads walk the .ddd's property block from its start, while SeekRecord
 * goes through the directory and a record index and leaves a cursor at the record for the caller
 * to continue from. Both paths end in the cursor reads, which check bounds before they touch the
 * copy. Stored texts pass through ReadDataText, which either decodes them or fetches a string
 * resource from a DLL.
 */
#include "render/entry/device_data_reader.h"

#include <cstring>
#include <iterator>

#include "compat/codepage.h"
#include "compat/fileapi.h"
#include "compat/kernel.h"
#include "compat/memory.h"
#include "compat/module.h"
#include "compat/resource.h"
#include "render/entry/host_process.h"

namespace render {

// Stays 0 until a first pair opens completely. Closing a reader does not reset it, so it can
// outlive the pair it came from.
std::atomic<DWORD> DeviceDataFormatVersion{0};

namespace {

// The shape of each property of the .ddd's property block: its element
// count and element size, where 0 means that the file gives it (a 16-bit
// count before the property, a 16-bit length before each element).
struct PropertyShape {
  BYTE count;
  BYTE size;
};
// FindProperty adds these shapes up to locate a property, so one wrong row shifts every property
// after it. {1, 0} is a single element with a length word before it and no count word; {0, 0} is a
// count word followed by elements that each carry their own length.
constexpr PropertyShape kDevicePropertyTable[] = {
    {1, 4}, {1, 2}, {1, 4}, {0, 2}, {1, 2}, {1, 1}, {1, 4}, {1, 1},  // 0-7
    {1, 4}, {1, 4}, {1, 2}, {1, 4}, {1, 4}, {1, 0}, {0, 1}, {1, 4},  // 8-15
    {1, 2}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 1},  // 16-23
    {1, 2}, {1, 2}, {1, 4}, {0, 2}, {0, 0}, {1, 0}, {1, 0}, {1, 0},  // 24-31
    {1, 0}, {1, 0}, {0, 2}, {0, 0}, {0, 0}, {1, 0}, {1, 0}, {0, 4},  // 32-39
    {1, 2}, {1, 2},                                                  // 40-41
};
constexpr WORD kDevicePropertyCount = sizeof(kDevicePropertyTable) / sizeof(kDevicePropertyTable[0]);
// The row number is the property id, so a dropped or added row would renumber the properties
// behind it.
static_assert(kDevicePropertyCount == 42);

// The record kinds in the order of the .ddd's record directory.
constexpr WORD kRecordKindOrder[] = {3, 4, 5, 6, 17, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 22, 23, 24, 25};

constexpr DWORD kVersionTextOffset = 0x40;
constexpr DWORD kVersionTextSize = 24;
constexpr DWORD kFormatVersionOffset = 0x5C;
constexpr DWORD kSecondTextOffset = 0x60;
constexpr DWORD kHeaderTextSize = 64;
// Record directory: X + 0xEA, entries of 7 bytes whose bytes 3-6 are the
// offset of the kind's record index.
constexpr DWORD kDirectoryAfterProperties = 0xEA;
constexpr DWORD kDirectoryEntrySize = 7;
constexpr DWORD kIndexEntrySize = 7;
// A record's framing: 4 bytes not interpreted and its 16-bit id.
constexpr DWORD kRecordFramingSize = 6;
// LoadStringW's scratch: 1,024 bytes, 511 characters and a NUL.
constexpr WORD kStringScratchBytes = 1024;

// Accepts a null reader, which lets the public functions use this as their only check of the
// reader pointer.
bool IsLoaded(const DeviceDataReader* reader) { return reader && reader->loaded && reader->copy; }

// True when `count` bytes from `offset` lie inside the copy.
bool Fits(const DeviceDataReader* reader, uint64_t offset, uint64_t count) {
  // Comparing with the remaining space avoids a sum that could wrap; the first test keeps the
  // subtraction from going below zero. With size 100 and offset 90, a count of 20 fails because
  // only 10 bytes remain. Offset 100 with count 0 fits.
  return offset <= reader->size && count <= reader->size - offset;
}

// Assembled byte by byte, so the address needs no alignment: bytes 34 12 give 0x1234.
WORD WordAt(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }
DWORD DwordAt(const BYTE* p) {
  // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
  // shifted into the sign bit.
  return DWORD{p[0]} | DWORD{p[1]} << 8 | DWORD{p[2]} << 16 | DWORD{p[3]} << 24;
}

// A new wide string of `length` narrow bytes of the ANSI code page (no NUL
// needed among them) and its byte size with the NUL. 1 when that size does
// not fit 16 bits, 4 without memory.
WORD NarrowToWideBlock(const BYTE* narrow, DWORD length, WCHAR** text, WORD* size) {
  int units = 0;
  // MultiByteToWideChar rejects a length of 0, so an empty text skips both conversions and becomes
  // a block holding only the NUL, size 2.
  if (length > 0) {
    units = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const CHAR*>(narrow), static_cast<int>(length), nullptr, 0);
    if (units <= 0) return kDeviceDataBadData;
  }
  const uint64_t bytes = (static_cast<uint64_t>(units) + 1) * sizeof(WCHAR);
  // The longest text that passes has 32,766 characters: with its NUL it takes 65,534 bytes.
  if (bytes > 0xFFFF) return kDeviceDataBadData;
  // GPTR zero-fills the block, and that supplies the NUL: a conversion with an explicit length
  // does not add one.
  auto* block = static_cast<WCHAR*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(bytes)));
  if (!block) return kDeviceDataNoMemory;
  if (units > 0 &&
      MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const CHAR*>(narrow), static_cast<int>(length), block, units) !=
          units) {
    GlobalFree(block);
    return kDeviceDataBadData;
  }
  *text = block;
  *size = static_cast<WORD>(bytes);
  return kDeviceDataOk;
}

// The bytes of a NUL-terminated text of at most `limit` bytes.
DWORD BoundedLength(const BYTE* text, DWORD limit) {
  // The limit matters for fixed-size fields: a text that fills its field without a NUL counts as
  // the whole field instead of running into the next one.
  DWORD length = 0;
  while (length < limit && text[length] != 0) ++length;
  return length;
}

// Digits at text[*at] onward as a number (kept from growing past 99,999).
DWORD ReadDigits(const BYTE* text, DWORD length, DWORD* at) {
  DWORD value = 0;
  while (*at < length && text[*at] >= '0' && text[*at] <= '9') {
    value = value * 10 + static_cast<DWORD>(text[*at] - '0');
    // The cap keeps the multiplication within 32 bits for any number of digits, yet lies above
    // both limits tested by ParseVersionText, so an overlong number is still refused there.
    // Without a digit at the position the result is 0 and the position stays.
    if (value > 99999) value = 99999;
    ++*at;
  }
  return value;
}

// The version text "<anything>:<major><sep><minor><sep><build>".
WORD ParseVersionText(const BYTE* text, DWORD limit, WORD* major, WORD* minor, WORD* build) {
  // Traced: "x:3.12.456" stops at the colon, then reads 3, 12 and 456. A separator is whichever
  // single character follows the digits, and text after the build digits is ignored.
  const DWORD length = BoundedLength(text, limit);
  DWORD at = 0;
  while (at < length && text[at] != ':') ++at;
  if (at >= length) return kDeviceDataBadData;
  ++at;
  const DWORD first = ReadDigits(text, length, &at);
  if (at >= length) return kDeviceDataBadData;
  ++at;  // the separator
  if (at >= length) return kDeviceDataBadData;
  const DWORD second = ReadDigits(text, length, &at);
  if (at >= length) return kDeviceDataBadData;
  ++at;  // the separator
  // At least one character must follow the second separator, so "x:3.12." is refused rather than
  // read as build 0.
  if (at >= length) return kDeviceDataBadData;
  const DWORD third = ReadDigits(text, length, &at);
  // These ranges also let ReadHeaderVersions pack the three numbers into one DWORD without
  // overlap.
  if (first > 255 || second > 255 || third > 65535) return kDeviceDataBadData;
  *major = static_cast<WORD>(first);
  *minor = static_cast<WORD>(second);
  *build = static_cast<WORD>(third);
  return kDeviceDataOk;
}

// Most significant byte first, each byte a signed 8-bit value; the sum is
// kept modulo 2^32.
DWORD FormatVersionAt(const BYTE* p) {
  int64_t value = 0;
  // A byte of 0x80 or more is negative and borrows from the bytes before it: 01 FF 00 00 gives (1
  // * 256 - 1) * 65536 = 0x00FF0000, not 0x01FF0000. The 64-bit sum leaves room for negative
  // intermediate values.
  for (int i = 0; i < 4; ++i) value = value * 256 + static_cast<int8_t>(p[i]);
  return static_cast<DWORD>(static_cast<uint64_t>(value));
}

// Frees everything a reader holds and leaves it zero-filled: unloaded.
void UnloadReader(DeviceDataReader* reader) {
  // Each pointer is tested on its own, so this also works on a reader that was filled only in
  // part, as the failure paths of OpenDeviceDataFiles require.
  if (reader->copy) GlobalFree(reader->copy);
  // A reader that borrowed the pool only drops its pointer; freeing it here too would release the
  // pool twice.
  if (reader->ownsPool && reader->pool) {
    DeviceDataScratchPool* pool = reader->pool;
    for (DeviceDataScratchBuffer& b : pool->buffers) {
      if (b.buffer) GlobalFree(b.buffer);
    }
    if (pool->mainStringModule) FreeLibrary(pool->mainStringModule);
    GlobalFree(pool);
  }
  if (reader->fileName) GlobalFree(reader->fileName);
  *reader = DeviceDataReader{};
}

// Loads the file at `path` whole into `reader`; a reader without a partner
// creates the pool, one with a partner shares the partner's. 1 when the file
// cannot be opened or read, 4 without memory; the reader stays unloaded.
WORD LoadFile(LPCWSTR path, DeviceDataReader* reader, DeviceDataReader* partner) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kDeviceDataBadData;
  DWORD high = 0;
  const DWORD size = GetFileSize(file, &high);
  // INVALID_FILE_SIZE is also a possible low half of a real size, so only the last error tells a
  // failure apart. A non-zero high half means 4 GiB or more, which the 32-bit size and cursor
  // cannot describe.
  if ((size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || high != 0) {
    CloseHandle(file);
    return kDeviceDataBadData;
  }
  auto* copy = static_cast<BYTE*>(GlobalAlloc(GPTR, size));
  if (!copy) {
    CloseHandle(file);
    return kDeviceDataNoMemory;
  }
  DWORD done = 0;
  // ReadFile may deliver less than was asked for, so the loop continues where the last read ended.
  // A read of 0 bytes means the file ended early, which the comparison after the loop turns into a
  // failure.
  while (done < size) {
    DWORD got = 0;
    if (!ReadFile(file, copy + done, size - done, &got, nullptr) || got == 0) break;
    done += got;
  }
  CloseHandle(file);
  if (done != size) {
    GlobalFree(copy);
    return kDeviceDataBadData;
  }
  DeviceDataScratchPool* pool = partner ? partner->pool : nullptr;
  if (!partner) {
    pool = static_cast<DeviceDataScratchPool*>(GlobalAlloc(GPTR, sizeof(DeviceDataScratchPool)));
    if (!pool) {
      GlobalFree(copy);
      return kDeviceDataNoMemory;
    }
    // The other pool fields start as zero from GPTR: no buffers, none in use, no string DLL.
    pool->referencesEnabled = 1;
  }
  // The reader is written only after every step that can fail, so the error returns above leave it
  // untouched. The file number, versions and file name are left to OpenDeviceDataFiles.
  reader->copy = copy;
  reader->size = size;
  reader->cursor = 0;
  reader->loaded = copy;
  reader->partner = partner;
  reader->pool = pool;
  reader->ownsPool = partner ? 0 : 1;
  return kDeviceDataOk;
}

WORD ReadHeaderVersions(DeviceDataReader* reader) {
  DeviceDataHeaderInfo info{};
  const WORD status = ReadDeviceDataHeaderInfo(reader, false, &info);
  if (status != kDeviceDataOk) return status;
  // Version 3, 12, 456 becomes 0x030C01C8, so packed versions compare as numbers in major, minor,
  // build order.
  reader->dataVersion = DWORD{info.major} << 24 | DWORD{info.minor} << 16 | info.build;
  reader->formatVersion = info.formatVersion;
  return kDeviceDataOk;
}

// A new copy of `length` characters of `text` and a NUL; null without memory.
WCHAR* CopyWide(const WCHAR* text, size_t length) {
  // The extra character stays zero from GPTR and is the NUL, so `text` itself needs none within
  // `length`.
  auto* copy = static_cast<WCHAR*>(GlobalAlloc(GPTR, (length + 1) * sizeof(WCHAR)));
  if (copy && length) std::memcpy(copy, text, length * sizeof(WCHAR));
  return copy;
}

size_t WideLength(const WCHAR* text) {
  size_t length = 0;
  while (text[length]) ++length;
  return length;
}

bool IsDddExtension(const WCHAR* extension) {
  static constexpr WCHAR kDdd[] = u"DDD";
  // Stops at the first mismatch, and a NUL is one, so an extension shorter than three characters
  // is not read past its end. The test after the loop refuses longer ones such as "dddx".
  for (int i = 0; i < 3; ++i) {
    WCHAR c = extension[i];
    if (c >= u'a' && c <= u'z') c = static_cast<WCHAR>(c - u'a' + u'A');
    if (c != kDdd[i]) return false;
  }
  return extension[3] == 0;
}

// Walks the property block from its start to the first byte of property
// `id`.
WORD FindProperty(DeviceDataReader* reader, WORD id) {
  if (id >= kDevicePropertyCount) return kDeviceDataBadData;
  // Kept so that a walk that fails halfway puts the cursor back where the caller had it.
  const DWORD start = reader->cursor;
  reader->cursor = kDevicePropertyBlockOffset;
  // For id 3 the walk skips 4 + 2 + 4 bytes from 0xE0 and stops at 0xEA. Property 3 has a count
  // from the file, so its count word is there and its elements start at 0xEC.
  for (WORD p = 0; p < id; ++p) {
    WORD count = kDevicePropertyTable[p].count;
    // A count of 0 can also come from the file; the element loop then does not run and the
    // property takes up just its count word.
    if (count == 0 && ReadCursorWord(reader, &count) != kDeviceDataOk) {
      reader->cursor = start;
      return kDeviceDataBadData;
    }
    for (WORD e = 0; e < count; ++e) {
      WORD size = kDevicePropertyTable[p].size;
      if ((size == 0 && ReadCursorWord(reader, &size) != kDeviceDataOk) ||
          SkipCursorBytes(reader, size) != kDeviceDataOk) {
        reader->cursor = start;
        return kDeviceDataBadData;
      }
    }
  }
  return kDeviceDataOk;
}

// The element count of property `id`, leaving the cursor at its first
// element.
WORD PropertyElementCount(DeviceDataReader* reader, WORD id, WORD* count) {
  if (!IsLoaded(reader)) return kDeviceDataBadData;
  WORD status = FindProperty(reader, id);
  if (status != kDeviceDataOk) return status;
  *count = kDevicePropertyTable[id].count;
  // Reading the count word is what moves the cursor on to the first element; with a count fixed by
  // the table it is already there.
  if (*count == 0) status = ReadCursorWord(reader, count);
  return status;
}

// A string DLL named by property 35, element `element`, of the .ddd, from
// the plug-in's own folder, loaded as data only. The name must be a bare
// file name; null when it is not, when it cannot be read, when the whole
// path would have 260 characters or more, or when the load fails.
HMODULE LoadStringDll(const DeviceDataReader* ddd, WORD element) {
  DeviceDataReader names = *ddd;  // a copy, so that no reader's cursor moves
  WCHAR* name = nullptr;
  if (ReadDevicePropertyText(&names, kStringDllProperty, element, &name) != kDeviceDataOk || !name) return nullptr;
  const size_t nameLength = WideLength(name);
  // A separator or colon could lead the path out of the plug-in's folder, and so could "." or
  // "..", so each of these clears the flag and nothing is loaded.
  bool bare = nameLength > 0;
  for (size_t i = 0; i < nameLength; ++i) {
    if (name[i] == u'\\' || name[i] == u'/' || name[i] == u':') bare = false;
  }
  if ((nameLength == 1 && name[0] == u'.') || (nameLength == 2 && name[0] == u'.' && name[1] == u'.')) bare = false;
  HMODULE module = nullptr;
  WCHAR folder[kModuleDirectoryChars] = {};
  const DWORD folderLength = bare ? GetModuleDirectory(folder, kModuleDirectoryChars) : 0;
  // Staying below MAX_PATH leaves at least one zero character of the array as the NUL. The name is
  // appended directly to the folder text, with no separator added between them.
  if (folderLength > 0 && folderLength + nameLength < MAX_PATH) {
    WCHAR path[MAX_PATH] = {};
    std::memcpy(path, folder, folderLength * sizeof(WCHAR));
    std::memcpy(path + folderLength, name, nameLength * sizeof(WCHAR));
    // DONT_RESOLVE_DLL_REFERENCES maps the DLL without calling its entry point or loading its
    // imports, which is enough for LoadStringW.
    module = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
  }
  GlobalFree(name);
  return module;
}

// String `id` of `module` as a new wide string (at most 511 characters).
WORD CopyStringResource(DeviceDataScratchPool* pool, HMODULE module, WORD id, WCHAR** text, WORD* size) {
  BYTE* scratch = nullptr;
  // ReadDataText still holds a buffer with the stored text at this point, so a text given by
  // reference occupies two of the pool's buffers at once.
  const WORD status = TakeScratchBuffer(pool, kStringScratchBytes, &scratch);
  if (status != kDeviceDataOk) return status;
  auto* buffer = reinterpret_cast<WCHAR*>(scratch);
  // The size argument counts characters, hence the division. A result of 0, as for an id the
  // module lacks, becomes an empty string of size 2 with a success status.
  const int units = LoadStringW(module, id, buffer, kStringScratchBytes / sizeof(WCHAR));
  const size_t length = units > 0 ? static_cast<size_t>(units) : 0;
  // Copied out before the release, because the next taker may overwrite the buffer.
  WCHAR* copy = CopyWide(buffer, length);
  ReleaseScratchBuffer(pool, scratch);
  if (!copy) return kDeviceDataNoMemory;
  *text = copy;
  *size = static_cast<WORD>((length + 1) * sizeof(WCHAR));
  return kDeviceDataOk;
}

// The string resource that the stored text `bytes` (its last byte 0) refers
// to.
WORD ResolveStringReference(DeviceDataReader* reader, const BYTE* bytes, WORD length, WCHAR** text, WORD* size) {
  // Five bytes hold the two words and the final 0, and at least one more must come before them.
  // With length 6 the DLL index is in bytes 1 and 2, the string id in bytes 3 and 4.
  if (length <= 5) return kDeviceDataBadData;
  const WORD dll = WordAt(bytes + length - 5);
  const WORD id = WordAt(bytes + length - 3);
  if (dll == 0 || id == 0) return kDeviceDataBadData;
  DeviceDataScratchPool* pool = reader->pool;
  // The DLL names are properties of the .ddd, also for a text of the .cdd.
  const DeviceDataReader* ddd = reader->partner ? reader->partner : reader;
  if (!IsLoaded(ddd)) return kDeviceDataBadData;
  if (dll == 1) {
    // The main DLL is loaded on first use and kept in the pool until the owning reader is
    // unloaded, so later references to it skip the load.
    if (!pool->mainStringModule) pool->mainStringModule = LoadStringDll(ddd, 0);
    if (!pool->mainStringModule) {
      pool->referencesEnabled = 0;
      return kDeviceDataBadData;
    }
    return CopyStringResource(pool, pool->mainStringModule, id, text, size);
  }
  // Other DLLs are loaded and freed again for each text. Index 3 names element 2 of property 35.
  HMODULE module = LoadStringDll(ddd, static_cast<WORD>(dll - 1));
  if (!module) return kDeviceDataBadData;
  const WORD status = CopyStringResource(pool, module, id, text, size);
  FreeLibrary(module);
  return status;
}

}  // namespace

WORD OpenDeviceDataFiles(LPCWSTR path, DeviceDataReader* ddd, DeviceDataReader* cdd) {
  if (!path || !ddd || !cdd || ddd == cdd) return kDeviceDataBadData;
  // LoadFile overwrites the pointers without freeing them, so a reader still in use would leak its
  // copy or pool.
  if (ddd->loaded || cdd->loaded || ddd->pool || cdd->pool) return kDeviceDataBadData;
  const size_t pathLength = WideLength(path);
  size_t dot = pathLength;
  // The last dot may belong to a folder, as in "C:\a.b\file"; the text after it is then "b\file",
  // which the extension test refuses.
  for (size_t i = 0; i < pathLength; ++i) {
    if (path[i] == u'.') dot = i;
  }
  if (dot == pathLength || !IsDddExtension(path + dot + 1)) return kDeviceDataBadData;

  if (LoadFile(path, ddd, nullptr) != kDeviceDataOk) return kDeviceDataBadData;
  ddd->fileNumber = kDddFileNumber;
  WORD status = ReadHeaderVersions(ddd);
  if (status != kDeviceDataOk) {
    UnloadReader(ddd);
    return status;
  }
  ddd->cursor = kDeviceDataHeaderSize;

  static constexpr WCHAR kCddExtension[] = u".cdd";
  // Room for the path up to the dot, four characters of extension and the NUL. For "C:\d\x.ddd"
  // the dot is at 6, so 11 characters are allocated.
  WCHAR* cddPath = static_cast<WCHAR*>(GlobalAlloc(GPTR, (dot + 5) * sizeof(WCHAR)));
  if (!cddPath) {
    UnloadReader(ddd);
    return kDeviceDataNoMemory;
  }
  std::memcpy(cddPath, path, dot * sizeof(WCHAR));
  // The size of the array includes its NUL, which terminates the new path.
  std::memcpy(cddPath + dot, kCddExtension, sizeof(kCddExtension));

  // Passing `ddd` as partner makes the .cdd reader borrow its pool, so the .ddd has to be loaded
  // first.
  status = LoadFile(cddPath, cdd, ddd);
  if (status == kDeviceDataOk) {
    cdd->fileNumber = kCddFileNumber;
    status = ReadHeaderVersions(cdd);
  }
  size_t nameStart = 0;
  for (size_t i = 0; i < dot; ++i) {
    if (cddPath[i] == u'\\' || cddPath[i] == u'/') nameStart = i + 1;
  }
  // Continuing the example, the name starts at 5 and has 6 + 4 - 5 = 5 characters: "x.cdd".
  const size_t nameLength = dot + 4 - nameStart;
  ddd->fileName = CopyWide(cddPath + nameStart, nameLength);
  cdd->fileName = CopyWide(cddPath + nameStart, nameLength);
  GlobalFree(cddPath);
  // The names are allocated even when the .cdd failed, and an earlier error status is kept over a
  // missing name. The cleanup below frees whatever was built.
  if (status == kDeviceDataOk && (!ddd->fileName || !cdd->fileName)) status = kDeviceDataNoMemory;
  if (status != kDeviceDataOk) {
    UnloadReader(cdd);
    UnloadReader(ddd);
    return status;
  }
  // Published last, so an attempt that fails leaves the previous value standing.
  DeviceDataFormatVersion.store(ddd->formatVersion);
  return kDeviceDataOk;
}

WORD CloseDeviceDataReader(DeviceDataReader* reader) {
  if (!reader) return kDeviceDataBadData;
  // Must be noted before unloading, which zeroes the field. The unload runs even for a reader that
  // was not loaded.
  const bool wasLoaded = reader->loaded != nullptr;
  UnloadReader(reader);
  return wasLoaded ? kDeviceDataOk : kDeviceDataBadData;
}

WORD ReadDeviceDataHeaderInfo(const DeviceDataReader* reader, bool wantTexts, DeviceDataHeaderInfo* info) {
  if (!info) return kDeviceDataBadData;
  *info = DeviceDataHeaderInfo{};
  if (!IsLoaded(reader) || reader->size < kDeviceDataHeaderSize) return kDeviceDataBadData;
  const BYTE* copy = reader->copy;
  // Results gather here and reach `*info` only once everything has succeeded, so a failure leaves
  // the caller with the zeroed structure.
  DeviceDataHeaderInfo got{};
  WORD status = ParseVersionText(copy + kVersionTextOffset, kVersionTextSize, &got.major, &got.minor, &got.build);
  if (status != kDeviceDataOk) return status;
  got.formatVersion = FormatVersionAt(copy + kFormatVersionOffset);
  if (wantTexts) {
    WORD size = 0;
    // Header texts are stored plainly, so they skip ReadDataText and its complementing. The size
    // is required by the helper but not used here.
    status = NarrowToWideBlock(copy, BoundedLength(copy, kHeaderTextSize), &got.firstText, &size);
    if (status == kDeviceDataOk) {
      status = NarrowToWideBlock(copy + kSecondTextOffset, BoundedLength(copy + kSecondTextOffset, kHeaderTextSize),
                                 &got.secondText, &size);
    }
    if (status != kDeviceDataOk) {
      if (got.firstText) GlobalFree(got.firstText);
      return status;
    }
  }
  *info = got;
  return kDeviceDataOk;
}

WORD ReadDevicePropertyBytes(DeviceDataReader* reader, WORD id, WORD elementSize, WORD index, void* destination) {
  if (!destination || elementSize == 0) return kDeviceDataBadData;
  WORD count = 0;
  WORD status = PropertyElementCount(reader, id, &count);
  if (status != kDeviceDataOk) return status;
  if (index >= count) return kDeviceDataBadData;
  // The product of two 16-bit values fits a DWORD. Element 2 of property 3 with size 2 lies 4
  // bytes past 0xEC, at 0xF0.
  status = SkipCursorBytes(reader, DWORD{elementSize} * index);
  if (status != kDeviceDataOk) return status;
  return ReadCursorBytes(reader, elementSize, destination);
}

DWORD ReadDeviceDataInt(DeviceDataReader* reader, WORD id, WORD elementSize, WORD index) {
  if (elementSize < 1 || elementSize > 4) return 0;
  // Bytes that are not read stay zero, which gives the zero extension: a 2-byte element FE FF
  // yields 65534.
  BYTE bytes[4] = {};
  if (ReadDevicePropertyBytes(reader, id, elementSize, index, bytes) != kDeviceDataOk) return 0;
  return DwordAt(bytes);
}

WORD ReadDevicePropertyText(DeviceDataReader* reader, WORD id, WORD index, WCHAR** text) {
  if (!text) return kDeviceDataBadData;
  *text = nullptr;
  WORD count = 0;
  WORD status = PropertyElementCount(reader, id, &count);
  if (status != kDeviceDataOk) return status;
  if (index >= count) return kDeviceDataBadData;
  // Text elements differ in length, so the one wanted is reached only by stepping over each length
  // word and its bytes. This fits properties whose elements carry a length in the file.
  for (WORD e = 0; e < index; ++e) {
    WORD length = 0;
    status = ReadCursorWord(reader, &length);
    if (status == kDeviceDataOk) status = SkipCursorBytes(reader, length);
    if (status != kDeviceDataOk) return status;
  }
  WORD size = 0;
  return ReadTextField(reader, text, &size);
}

WCHAR* ReadDeviceDataString(DeviceDataReader* reader, WORD id, WORD index) {
  WCHAR* text = nullptr;
  // An empty stored text also comes back as null, so callers that must tell it from a failure need
  // ReadDevicePropertyText.
  if (ReadDevicePropertyText(reader, id, index, &text) != kDeviceDataOk) return nullptr;
  return text;
}

WORD SeekRecord(int mode, DeviceDataReader* ddd, DeviceDataReader* cdd, WORD kind, WORD key, WORD* fileNumber) {
  if (fileNumber) *fileNumber = 0;
  if (!IsLoaded(ddd) || (mode != kSeekById && mode != kSeekByPosition)) return kDeviceDataBadData;
  DWORD slot = 0;
  while (slot < std::size(kRecordKindOrder) && kRecordKindOrder[slot] != kind) ++slot;
  if (slot == std::size(kRecordKindOrder)) return kDeviceDataNotFound;
  if (mode == kSeekByPosition && key == 0) return kDeviceDataBadData;

  const BYTE* copy = ddd->copy;
  if (!Fits(ddd, kDevicePropertyBlockOffset, 4)) return kDeviceDataBadData;
  // With X = 0x100 and kind 17, which has slot 4, the entry is at 0x100 + 0xEA + 28 = 0x206 and
  // its index offset at 0x209. The 64-bit sum cannot wrap, whatever X the file gives.
  const uint64_t entry = uint64_t{DwordAt(copy + kDevicePropertyBlockOffset)} + kDirectoryAfterProperties +
                         uint64_t{kDirectoryEntrySize} * slot;
  if (!Fits(ddd, entry, kDirectoryEntrySize)) return kDeviceDataBadData;
  const DWORD index = DwordAt(copy + entry + 3);
  // Covers the 4 leading bytes and the count word; the entries are checked one at a time as they
  // are reached.
  if (!Fits(ddd, index, 6)) return kDeviceDataBadData;
  const WORD count = WordAt(copy + index + 4);
  const uint64_t first = uint64_t{index} + 6;
  uint64_t found = 0;
  if (mode == kSeekByPosition) {
    if (key > count) return kDeviceDataNotFound;
    // Positions start at 1, so key 1 is the first entry; a key of 0 was refused above because the
    // subtraction would go negative.
    found = first + uint64_t{kIndexEntrySize} * (key - 1);
    if (!Fits(ddd, found, kIndexEntrySize)) return kDeviceDataBadData;
  } else {
    WORD i = 0;
    for (; i < count; ++i) {
      const uint64_t at = first + uint64_t{kIndexEntrySize} * i;
      if (!Fits(ddd, at, kIndexEntrySize)) return kDeviceDataBadData;
      if (WordAt(copy + at + 1) == key) {
        found = at;
        break;
      }
    }
    // The loop ends with `i` equal to the count only if no entry matched, which also covers an
    // empty index.
    if (i == count) return kDeviceDataNotFound;
  }
  const WORD file = copy[found];
  const DWORD offset = DwordAt(copy + found + 3);
  // The .cdd reader is examined only when the entry points to it, so records held in the .ddd can
  // be found even with no .cdd loaded.
  DeviceDataReader* holder = file == kDddFileNumber ? ddd : cdd;
  if (!IsLoaded(holder) || !Fits(holder, offset, kRecordFramingSize)) return kDeviceDataBadData;
  // The cursor stands at the framing, which was checked to fit but not skipped; a caller after the
  // record's contents has to pass those 6 bytes itself.
  holder->cursor = offset;
  if (fileNumber) *fileNumber = file;
  return kDeviceDataOk;
}

WORD ReadCursorBytes(DeviceDataReader* reader, DWORD count, void* destination) {
  // A null destination is accepted only for a count of 0, and the cursor moves only after the
  // bounds check has passed.
  if (!IsLoaded(reader) || (!destination && count) || !Fits(reader, reader->cursor, count)) return kDeviceDataBadData;
  if (count) std::memcpy(destination, reader->copy + reader->cursor, count);
  reader->cursor += count;
  return kDeviceDataOk;
}

WORD ReadCursorByte(DeviceDataReader* reader, BYTE* value) { return ReadCursorBytes(reader, 1, value); }

WORD ReadCursorWord(DeviceDataReader* reader, WORD* value) {
  BYTE bytes[2];
  const WORD status = ReadCursorBytes(reader, 2, bytes);
  // `*value` is written only on success, so after a failure it holds what the caller put there.
  if (status == kDeviceDataOk) *value = WordAt(bytes);
  return status;
}

WORD ReadCursorDword(DeviceDataReader* reader, DWORD* value) {
  BYTE bytes[4];
  const WORD status = ReadCursorBytes(reader, 4, bytes);
  if (status == kDeviceDataOk) *value = DwordAt(bytes);
  return status;
}

WORD SkipCursorBytes(DeviceDataReader* reader, DWORD count) {
  if (!IsLoaded(reader) || !Fits(reader, reader->cursor, count)) return kDeviceDataBadData;
  reader->cursor += count;
  return kDeviceDataOk;
}

WORD PointCursorBytes(DeviceDataReader* reader, DWORD count, const BYTE** bytes) {
  if (!bytes) return kDeviceDataBadData;
  *bytes = nullptr;
  if (!IsLoaded(reader) || !Fits(reader, reader->cursor, count)) return kDeviceDataBadData;
  *bytes = reader->copy + reader->cursor;
  reader->cursor += count;
  return kDeviceDataOk;
}

WORD ReadDataText(DeviceDataReader* reader, WORD length, WCHAR** text, WORD* size) {
  if (!text || !size) return kDeviceDataBadData;
  *text = nullptr;
  *size = 0;
  if (!IsLoaded(reader) || !reader->pool) return kDeviceDataBadData;
  if (length == 0) return kDeviceDataOk;
  if (!Fits(reader, reader->cursor, length)) return kDeviceDataBadData;
  DeviceDataScratchPool* pool = reader->pool;
  BYTE* scratch = nullptr;
  WORD status = TakeScratchBuffer(pool, length, &scratch);
  if (status != kDeviceDataOk) return status;
  // Decoding changes the bytes in place, so it works on a scratch copy; doing it in the file copy
  // would spoil a second read of the same text.
  std::memcpy(scratch, reader->copy + reader->cursor, length);
  // A complemented text stores its closing NUL as 0xFF, so a final 0 marks a reference while
  // references are on.
  if (pool->referencesEnabled && scratch[length - 1] == 0) {
    status = ResolveStringReference(reader, scratch, length, text, size);
  } else {
    // A stored BE BD FF turns into 41 42 00, which is "AB" and its NUL; the conversion then stops
    // at that NUL.
    for (WORD i = 0; i < length; ++i) scratch[i] = static_cast<BYTE>(~scratch[i]);
    status = NarrowToWideBlock(scratch, BoundedLength(scratch, length), text, size);
  }
  ReleaseScratchBuffer(pool, scratch);
  // The full stored length is consumed even when the text ended earlier at a NUL, so the next
  // field is found correctly.
  if (status == kDeviceDataOk) reader->cursor += length;
  return status;
}

WORD ReadTextField(DeviceDataReader* reader, WCHAR** text, WORD* size) {
  if (!text || !size) return kDeviceDataBadData;
  *text = nullptr;
  *size = 0;
  if (!IsLoaded(reader)) return kDeviceDataBadData;
  const DWORD start = reader->cursor;
  WORD length = 0;
  WORD status = ReadCursorWord(reader, &length);
  if (status == kDeviceDataOk) status = ReadDataText(reader, length, text, size);
  // ReadDataText leaves the cursor behind the length word when it fails; going back to `start`
  // lets the whole field be read again.
  if (status != kDeviceDataOk) reader->cursor = start;
  return status;
}

WORD ReadTypedValue(DeviceDataReader* reader, TypedValue* value) {
  if (!value) return kDeviceDataBadData;
  *value = TypedValue{};
  if (!IsLoaded(reader)) return kDeviceDataBadData;
  const DWORD start = reader->cursor;
  BYTE head[3];
  WORD status = ReadCursorBytes(reader, 3, head);
  if (status != kDeviceDataOk) return status;
  TypedValue got{};
  got.type = head[0];
  const WORD stored = WordAt(head + 1);
  // The three bytes of the head stay consumed and the type is kept, so a parser can continue with
  // the next value.
  if (stored == 0) {
    *value = got;
    return kDeviceDataOk;
  }
  switch (got.type) {
    case 1:
    case 10: {
      BYTE bytes[4] = {};
      // The stored size has no say here: a value of type 1 advances the cursor by one byte and one
      // of type 10 by four.
      status = ReadCursorBytes(reader, got.type == 1 ? 1 : 4, bytes);
      if (status != kDeviceDataOk) break;
      auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, 4));
      if (!block) {
        status = kDeviceDataNoMemory;
        break;
      }
      if (got.type == 1) {
        // Any non-zero byte becomes 1. The other three bytes are zero from GPTR, so the block also
        // reads as a 32-bit 0 or 1.
        block[0] = bytes[0] != 0 ? 1 : 0;
      } else {
        std::memcpy(block, bytes, 4);
      }
      got.value = block;
      got.size = 4;
      got.owned = 1;
      break;
    }
    case 6: {
      WCHAR* text = nullptr;
      status = ReadDataText(reader, stored, &text, &got.size);
      got.value = text;
      got.owned = text ? 1 : 0;
      break;
    }
    default: {
      const BYTE* bytes = nullptr;
      status = PointCursorBytes(reader, stored, &bytes);
      // The value points into the file copy and `owned` stays 0, so FreeTypedValue leaves it alone
      // and it must not be used once the reader is unloaded.
      got.value = const_cast<BYTE*>(bytes);
      got.size = stored;
      break;
    }
  }
  if (status != kDeviceDataOk) {
    // Back to the type byte, so a failed value consumes nothing.
    reader->cursor = start;
    return status;
  }
  *value = got;
  return kDeviceDataOk;
}

void FreeTypedValue(TypedValue* value) {
  if (!value) return;
  // Only owned blocks are freed. Clearing the structure afterwards means a second call finds
  // nothing left to free.
  if (value->owned && value->value) GlobalFree(value->value);
  *value = TypedValue{};
}

WORD TakeScratchBuffer(DeviceDataScratchPool* pool, WORD bytes, BYTE** buffer) {
  if (!buffer) return kDeviceDataBadData;
  *buffer = nullptr;
  if (!pool) return kDeviceDataBadData;
  const WORD wanted = bytes > kDeviceDataScratchMinimum ? bytes : kDeviceDataScratchMinimum;
  for (DeviceDataScratchBuffer& b : pool->buffers) {
    if (b.inUse) continue;
    // A free buffer that is too small is replaced, not extended, so its old contents are lost. One
    // that is large enough is handed out as it is, with the bytes of its last use still in it.
    if (!b.buffer || b.capacity < wanted) {
      if (b.buffer) GlobalFree(b.buffer);
      b.buffer = static_cast<BYTE*>(GlobalAlloc(GPTR, wanted));
      // A failed allocation leaves the slot as null with capacity 0, so a later call tries to
      // allocate it again.
      b.capacity = b.buffer ? wanted : 0;
      if (!b.buffer) return kDeviceDataNoMemory;
    }
    b.inUse = 1;
    *buffer = b.buffer;
    return kDeviceDataOk;
  }
  return kDeviceDataNoMemory;
}

void ReleaseScratchBuffer(DeviceDataScratchPool* pool, BYTE* buffer) {
  if (!pool || !buffer) return;
  for (DeviceDataScratchBuffer& b : pool->buffers) {
    // Only the mark is cleared; the memory stays in the pool for the next taker and is freed when
    // the owning reader is unloaded. A pointer that is not from this pool matches no slot and
    // changes nothing.
    if (b.buffer == buffer) b.inUse = 0;
  }
}

}  // namespace render
