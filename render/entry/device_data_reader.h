// The device-data files: the ".ddd" file among the printer driver's
// dependent files and its ".cdd" companion of the same name in the same
// folder, each loaded whole into a private copy by one DeviceDataReader.
//
// Both files begin with a 160-byte header:
//   0x00  64 bytes  first description text, plain ANSI, NUL-terminated
//   0x40  24 bytes  version text "<anything>:<major><sep><minor><sep><build>"
//   0x58   4 bytes  not interpreted
//   0x5C   4 bytes  format version, most significant byte first, each byte a
//                   signed 8-bit value
//   0x60  64 bytes  second description text
// Every other integer of both files is little-endian. The .ddd then holds,
// from 0xE0, the property block (property 0 is its byte length X; properties
// 1 to 41 follow from 0xE4), and at X + 0xEA the record directory: one 7-byte
// entry per record kind in a fixed kind order, whose bytes 3 to 6 give the
// offset Y of the kind's record index {4 bytes, 16-bit count, 7-byte entries
// {8-bit file number, 16-bit id, 32-bit offset}}. File number 2 is the .ddd,
// any other the .cdd.
//
// Stored texts are a 16-bit byte length n and n bytes: ANSI text of the
// system code page with every byte (its NUL too) complemented, or, while
// string references are enabled, a reference to a string resource when the
// last byte is 0 (bytes n-5..n-4 the DLL index k, n-3..n-2 the string id).
// k = 1 names the main string DLL, element 0 of property 35; k > 1 element
// k - 1 of property 35. The DLLs are read from the plug-in's own folder.
//
// Statuses (16-bit): 0 success; 1 bad argument, reader not loaded, malformed
// data (among them every read that would pass the end of the file copy: it
// leaves the cursor where it was), a file that cannot be opened; 2 not
// found; 4 out of memory or all scratch buffers in use. Blocks handed to
// callers come from GlobalAlloc (zero-filled) and are freed with GlobalFree.
// A failed operation frees what it built and clears its out-pointers.
//
// A reader is not safe for use from two threads at once; each PDEV has its
// own pair.
#pragma once

#include <atomic>

#include "compat/win_types.h"

namespace render {

inline constexpr WORD kDeviceDataOk = 0;
inline constexpr WORD kDeviceDataBadData = 1;
inline constexpr WORD kDeviceDataNotFound = 2;
inline constexpr WORD kDeviceDataNoMemory = 4;

// File numbers of the two readers (and of records read from them).
inline constexpr WORD kDddFileNumber = 2;
inline constexpr WORD kCddFileNumber = 0;

// Header layout.
inline constexpr DWORD kDeviceDataHeaderSize = 0xA0;
inline constexpr DWORD kDevicePropertyBlockOffset = 0xE0;

// Property 35: the names of the string-resource DLLs.
inline constexpr WORD kStringDllProperty = 35;

// One scratch buffer of the pool.
struct DeviceDataScratchBuffer {
  WORD capacity;  // bytes
  BYTE* buffer;
  DWORD inUse;
};

inline constexpr int kDeviceDataScratchBufferCount = 4;
// The smallest capacity a scratch buffer is given.
inline constexpr WORD kDeviceDataScratchMinimum = 1024;

// The pool shared by the two readers of a pair: created by the .ddd reader,
// which owns it; the .cdd reader borrows it.
struct DeviceDataScratchPool {
  DeviceDataScratchBuffer buffers[kDeviceDataScratchBufferCount];
  DWORD referencesEnabled;   // 1 at creation; 0 once the main string DLL failed to load
  HMODULE mainStringModule;  // null until loaded
};

// One loaded file. A zero-filled reader is unloaded, which is how the set
// (device_data_set.h) creates them.
struct DeviceDataReader {
  const void* loaded;  // non-null while the file is loaded
  BYTE* copy;          // the whole file
  DWORD size;          // bytes of `copy`
  DWORD cursor;        // byte offset into `copy`
  WORD fileNumber;     // kDddFileNumber or kCddFileNumber
  DWORD dataVersion;   // major << 24 | minor << 16 | build
  DWORD formatVersion;
  DeviceDataReader* partner;  // in the .cdd reader: the .ddd reader; else null
  DeviceDataScratchPool* pool;
  DWORD ownsPool;   // 1 in the reader that created the pool
  WCHAR* fileName;  // both readers: the file-name part of the .cdd path
};

// The format version of the .ddd most recently opened successfully, for
// code that has no reader at hand.
extern std::atomic<DWORD> DeviceDataFormatVersion;

// A typed value as held: the type code of the settings values (1 boolean,
// 2 int16, 3 uint16, 4 int32, 5 uint32, 6 string, 7 float, 8 uint8,
// 9 92-byte block, 10 int32), its size in bytes and the value.
//   type 1 and 10: a 4-byte block of its own (size 4);
//   type 6: a wide string of its own (size: its bytes with the NUL);
//   any other: `size` bytes inside the reader's copy (not owned).
// `owned` is 1 when `value` is a block of its own, to be freed with the
// record that holds it. A stored size of 0 holds nothing (value null).
struct TypedValue {
  WORD type;
  WORD size;
  void* value;
  DWORD owned;
};

// The numbers of a file's header.
struct DeviceDataHeaderInfo {
  WCHAR* firstText;   // new wide strings (GlobalFree), or null when not asked
  WCHAR* secondText;
  WORD major;
  WORD minor;
  WORD build;
  DWORD formatVersion;
};

// Opens `path` (the full path of the .ddd) into `ddd` and its companion (the
// same path with ".cdd" for the text from its last ".") into `cdd`, which
// shares the .ddd reader's new scratch pool. Both readers must be unloaded
// and distinct. Refused with 1: a null argument, an extension (the text
// after the last ".") other than "DDD" in any case, a .ddd that cannot be
// loaded or whose header is malformed; a .cdd that is missing or malformed
// unloads both readers and gives its status (1, or 4 when its copy cannot be
// allocated). On success both readers hold the file-name part of the .cdd
// path, the .ddd's cursor stands at 0xA0, DeviceDataFormatVersion holds the
// .ddd's format version, and the answer is 0.
WORD OpenDeviceDataFiles(LPCWSTR path, DeviceDataReader* ddd, DeviceDataReader* cdd);

// Unloads one reader: frees its copy and its file name and, in the reader
// that owns the pool, the pool's buffers, its main string DLL and the pool.
// Close the .cdd reader before the .ddd reader: the .cdd reader borrows the
// pool. 0 when the reader was loaded, 1 when it was not (or is null).
WORD CloseDeviceDataReader(DeviceDataReader* reader);

// Reads the header of a loaded reader's file from its copy (the cursor does
// not move). With `wantTexts` the two description texts become new wide
// strings. 1 for a file shorter than the header or a malformed version text
// (no ":"; the text ending right after the major or the minor number and its
// separator; major or minor above 255; build above 65535); 4 when a text
// cannot be allocated.
WORD ReadDeviceDataHeaderInfo(const DeviceDataReader* reader, bool wantTexts, DeviceDataHeaderInfo* info);

// Properties of the .ddd, read with the reader's cursor (which they move).
// The element `index` of property `id` as an unsigned integer of
// `elementSize` bytes (1 to 4), zero-extended; 0 on any failure, so a
// missing property cannot be told from the value 0.
DWORD ReadDeviceDataInt(DeviceDataReader* reader, WORD id, WORD elementSize, WORD index);
// The text element `index` of property `id` as a new wide string, or null.
WCHAR* ReadDeviceDataString(DeviceDataReader* reader, WORD id, WORD index);
// Copies `elementSize` bytes of element `index` (the element size is the
// stride) into `destination`. 1 when the property is not there or the index
// is not below its element count.
WORD ReadDevicePropertyBytes(DeviceDataReader* reader, WORD id, WORD elementSize, WORD index, void* destination);
// The text element `index` of property `id` into `*text` (a new wide string;
// null for an empty stored text).
WORD ReadDevicePropertyText(DeviceDataReader* reader, WORD id, WORD index, WCHAR** text);

// Positions of records. SeekRecord finds the entry for `key` in the record
// index of `kind` (through the .ddd's directory), sets the cursor of the
// reader that holds the record (the .ddd's for file number 2, else the
// .cdd's) to the record's first byte and reports the file number.
// kSeekByPosition takes `key` as the 1-based position in the index,
// kSeekById as the record id (the first entry with it). 2 for a kind that is
// not in the directory, a position above the count or no entry with the id;
// 1 for position 0, unloaded readers, an index or record offset outside its
// file.
inline constexpr int kSeekById = 0;
inline constexpr int kSeekByPosition = 1;
WORD SeekRecord(int mode, DeviceDataReader* ddd, DeviceDataReader* cdd, WORD kind, WORD key, WORD* fileNumber);

// Cursor reads for the record parsers. Each checks that it stays inside the
// copy: one that would pass the end gives 1 and leaves the cursor alone.
WORD ReadCursorBytes(DeviceDataReader* reader, DWORD count, void* destination);
WORD ReadCursorByte(DeviceDataReader* reader, BYTE* value);
WORD ReadCursorWord(DeviceDataReader* reader, WORD* value);
WORD ReadCursorDword(DeviceDataReader* reader, DWORD* value);
WORD SkipCursorBytes(DeviceDataReader* reader, DWORD count);
// `count` bytes at the cursor, in place inside the copy (not owned).
WORD PointCursorBytes(DeviceDataReader* reader, DWORD count, const BYTE** bytes);

// A text field of `length` bytes at the cursor (see the top of this file)
// into `*text`, a new wide string, and `*size`, its bytes with the NUL. A
// length of 0 gives null and size 0. 1 for a malformed reference, a DLL that
// cannot be loaded (the main one: references are then switched off for the
// pair, so later texts ending in 0 are read as plain text), or a text whose
// wide size does not fit 16 bits.
WORD ReadDataText(DeviceDataReader* reader, WORD length, WCHAR** text, WORD* size);
// A 16-bit length and the text field it announces.
WORD ReadTextField(DeviceDataReader* reader, WCHAR** text, WORD* size);

// A typed value at the cursor: 8-bit type, 16-bit size, then the value (see
// TypedValue). Type 1 stores one byte and type 10 four, whatever non-zero
// size the file gives.
WORD ReadTypedValue(DeviceDataReader* reader, TypedValue* value);
// Frees a typed value's own block (when owned) and clears it.
void FreeTypedValue(TypedValue* value);

// Scratch buffers of the pool: the first free buffer, grown to at least
// max(bytes, 1024) (0 counts as 1,024); 4 when all are in use or memory
// runs out. ReleaseScratchBuffer hands it back.
WORD TakeScratchBuffer(DeviceDataScratchPool* pool, WORD bytes, BYTE** buffer);
void ReleaseScratchBuffer(DeviceDataScratchPool* pool, BYTE* buffer);

}  // namespace render
