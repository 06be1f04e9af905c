// The binary status block that the device carries base64-encoded in the
// "STS:" field of its IEEE 1284 device ID, and the fixed tables that turn
// its codes into the monitor's values. Multi-byte fields are big-endian and
// unaligned on the wire; DeviceStatusBlock holds them in host order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "compat/win_types.h"

namespace jobmon {

// The only block format understood.
constexpr BYTE kStatusBlockFormat = 18;
// Bytes of the block that are read (the last field is at offset 79).
constexpr size_t kStatusBlockMinBytes = 80;
// The tray index when the status is not one of 23 to 26.
constexpr BYTE kNoTrayIndex = 255;

struct StatusBlockTray {
  WORD word;  // bits 14-15 kind, 12-13 level class, 7-11 paper type, 0-5 paper size
  DWORD extra;
};

struct DeviceStatusBlock {
  DWORD rawStatus;        // 0: 0 to 256
  WORD hwErrorClass;      // 4
  WORD hwErrorCode;       // 6
  DWORD hwErrorDetail;    // 8
  BYTE format;            // 12
  BYTE jobState;          // 13: 2 = no job in the device
  BYTE memory;            // 14: units of 32 MB, 0 = 16 MB
  WORD cover;             // 15
  WORD toner[4];          // 17, 19, 21, 23
  WORD drum[4];           // 25, 27, 29, 31
  BYTE periodicState;     // 33 (the low byte of the big-endian word at 33)
  WORD periodicWord;      // 35
  DWORD reserved37;       // 37
  StatusBlockTray trays[4];  // 42 + 6 i: bypass, tray 1, tray 2, unused
  WORD currentFeeder;     // 66
  WORD options;           // 68
  DWORD paperJam;         // 70
  WORD jamZone;           // 74
  BYTE consumables;       // 77
  BYTE blockSizeKb;       // 78
  BYTE freeBlocks;        // 79
  BYTE trayIndex;         // derived: 0 to 3 for statuses 23 to 26, else 255
};

// Decodes the value of an "STS:" field (`value`, up to its ';' or its end):
// base64 with the standard alphabet and no padding. A character outside the
// alphabet at the start of a group of four is skipped; one in the second,
// third or fourth place (also '=') fails the decode. Every field is read
// only after the decoded length was checked to hold it: a block shorter
// than its last field fails. The derived tray index is left at 255.
bool DecodeStatusBlock(std::string_view value, DeviceStatusBlock* block);
// The decoded bytes of `value` (the first step of DecodeStatusBlock); false
// when the text is not valid base64 as above.
bool DecodeBase64NoPad(std::string_view value, std::vector<BYTE>* out);

// The internal status code of a raw status (0 to 256); 0xFFFF above 256.
DWORD MapRawStatus(DWORD raw);

struct TrayMediaRow {
  BYTE code;
  SHORT paperSize;   // Windows paper size number
  DWORD mediaSize;   // media size code
  LONG width;        // 0.1 mm
  LONG height;
  DWORD orientation;
};
// The row of a 6-bit paper-size code; the end row {0, -1, 10000, -1, -1, 3}
// when the code is not in the table.
const TrayMediaRow& FindTrayMedia(DWORD code);

struct TrayPaperTypeRow {
  BYTE code;
  BYTE typeByte;   // PrinterBinConfig and ErrNoPaper2
  BYTE mediaType;  // input-tray records of the device configuration
};
// The row of a 5-bit paper-type code; {0, 15, 0} when not in the table.
const TrayPaperTypeRow& FindTrayPaperType(DWORD code);

// Per-supply encodings of the status block's supply words.
// Remaining supply: bits 8-14 of the word; 119 becomes 254 (toner only) and
// 127 becomes 255.
BYTE SupplyRemain(WORD word, bool toner);
// ErrSupplies of a toner word.
BYTE TonerSupplyError(WORD word);
// ErrSupplies2 of a drum word (`trayIndex` of the block).
BYTE DrumSupplyError(WORD word, BYTE trayIndex);
// ErrPeriodicChange of the block's state and word (4 bytes).
void PeriodicChangeBytes(BYTE state, WORD word, BYTE out[4]);
// ErrConsumables of the consumables byte (4 bytes).
void ConsumablesBytes(BYTE consumables, BYTE out[4]);

}  // namespace jobmon
