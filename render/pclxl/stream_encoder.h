// The PCL XL byte-stream encoder: the binary tokens of the protocol (class
// 2.0/2.1, binary binding, low byte first) written into the PDEV's output
// channel: typed data values, attribute ids, embedded-data lengths,
// comments, pass-through data and the named stream of the form overlay.
//
// An operator is its attributes, each a value followed by its attribute
// id, and then the operator byte (EmitByte):
//   EmitUByteValue(pdev, 0); EmitAttributeId(pdev, kAttrOrientation);
//   EmitByte(pdev, kOpBeginPage);
//
// Every call answers 0, or -1 when writing a byte fails; a sequence stops at
// its first failed byte (those written before it stay in the stream). No
// call checks attribute or operator numbers. Multi-byte numbers go low byte
// first, floats as IEEE single.
#pragma once

#include <cstdint>

#include "compat/win_types.h"

namespace render {

struct RenderPdev;

// Data-type tags.
inline constexpr BYTE kTagUByte = 0xC0;
inline constexpr BYTE kTagUInt16 = 0xC1;
inline constexpr BYTE kTagUInt32 = 0xC2;
inline constexpr BYTE kTagSInt16 = 0xC3;
inline constexpr BYTE kTagReal32 = 0xC5;
inline constexpr BYTE kTagUByteArray = 0xC8;
inline constexpr BYTE kTagUInt16Array = 0xC9;
inline constexpr BYTE kTagSInt16Array = 0xCB;
inline constexpr BYTE kTagUByteXY = 0xD0;
inline constexpr BYTE kTagUInt16XY = 0xD1;
inline constexpr BYTE kTagSInt16XY = 0xD3;
inline constexpr BYTE kTagReal32XY = 0xD5;
inline constexpr BYTE kTagUByteBox = 0xE0;
inline constexpr BYTE kTagSInt16Box = 0xE3;
inline constexpr BYTE kTagAttrUByte = 0xF8;
inline constexpr BYTE kTagAttrUInt16 = 0xF9;
inline constexpr BYTE kTagDataLength = 0xFA;
inline constexpr BYTE kTagDataLengthByte = 0xFB;

// Operators this part of the writer uses.
inline constexpr BYTE kOpBeginSession = 0x41;
inline constexpr BYTE kOpEndSession = 0x42;
inline constexpr BYTE kOpBeginPage = 0x43;
inline constexpr BYTE kOpEndPage = 0x44;
inline constexpr BYTE kOpComment = 0x47;
inline constexpr BYTE kOpOpenDataSource = 0x48;
inline constexpr BYTE kOpCloseDataSource = 0x49;
inline constexpr BYTE kOpBeginStream = 0x5B;
inline constexpr BYTE kOpReadStream = 0x5C;
inline constexpr BYTE kOpEndStream = 0x5D;
inline constexpr BYTE kOpExecStream = 0x5E;
inline constexpr BYTE kOpPopGS = 0x60;
inline constexpr BYTE kOpPushGS = 0x61;
inline constexpr BYTE kOpPassThrough = 0xBF;

// Attribute ids this part of the writer uses.
inline constexpr WORD kAttrMediaSize = 0x25;
inline constexpr WORD kAttrMediaSource = 0x26;
inline constexpr WORD kAttrOrientation = 0x28;
inline constexpr WORD kAttrCustomMediaSize = 0x2F;
inline constexpr WORD kAttrCustomMediaSizeUnits = 0x30;
inline constexpr WORD kAttrCommentData = 0x81;
inline constexpr WORD kAttrDataOrg = 0x82;
inline constexpr WORD kAttrMeasure = 0x86;
inline constexpr WORD kAttrSourceType = 0x88;
inline constexpr WORD kAttrUnitsPerMeasure = 0x89;
inline constexpr WORD kAttrStreamName = 0x8B;
inline constexpr WORD kAttrStreamDataLength = 0x8C;
inline constexpr WORD kAttrErrorReport = 0x8F;

// The name of the form overlay's stream.
inline constexpr char kFormStreamName[] = "MACRO";

// Attribute id: attr_ubyte below 256, else attr_uint16.
int EmitAttributeId(RenderPdev* pdev, WORD id);

int EmitUByteValue(RenderPdev* pdev, BYTE value);
int EmitUInt16Value(RenderPdev* pdev, WORD value);
int EmitSInt16Value(RenderPdev* pdev, int16_t value);
int EmitReal32Value(RenderPdev* pdev, float value);
int EmitUByteXY(RenderPdev* pdev, BYTE x, BYTE y);
int EmitUInt16XY(RenderPdev* pdev, WORD x, WORD y);
int EmitSInt16XY(RenderPdev* pdev, int16_t x, int16_t y);
int EmitReal32XY(RenderPdev* pdev, float x, float y);
int EmitUByteBox(RenderPdev* pdev, BYTE x1, BYTE y1, BYTE x2, BYTE y2);
// ubyte_box when all four, read as unsigned 16-bit numbers, are below 256
// (a negative one never is); else sint16_box.
int EmitBox(RenderPdev* pdev, int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// Arrays: the tag, the element count as a typed value (ubyte below 256,
// else uint16), then the elements. The count is at most 65535.
int EmitUByteArray(RenderPdev* pdev, WORD count, const BYTE* bytes);
int EmitUInt16Array(RenderPdev* pdev, WORD count, const WORD* values);
int EmitSInt16Array(RenderPdev* pdev, WORD count, const int16_t* values);

// The length before embedded data: dataLengthByte below 256, else
// dataLength (4 bytes).
int EmitDataLength(RenderPdev* pdev, DWORD length);
// EmitDataLength and then the bytes.
int EmitEmbeddedData(RenderPdev* pdev, DWORD length, const void* bytes);

// A Comment operator with the narrow text `text` (NUL-terminated; the NUL
// is not written). A text of more than 65535 bytes is cut there.
int EmitComment(RenderPdev* pdev, const char* text);

// The PASSTHROUGH escape's data: `buffer` (of `inputSize` bytes) begins
// with a little-endian WORD count and then the data. Writes PassThrough,
// dataLength and the count as one 6-byte unit, then the data. Answers the
// count; -1, with nothing written, for a count of 0 or above inputSize - 2,
// and -1 in mode 0 or when a write fails.
int EmitPassThrough(RenderPdev* pdev, DWORD inputSize, const BYTE* buffer);

// The form overlay's named stream.
int EmitStreamName(RenderPdev* pdev);
int EmitBeginStream(RenderPdev* pdev);
// ReadStream of `length` bytes; the caller then writes EmitDataLength, the
// bytes, and EndStream after the last ReadStream.
int EmitReadStream(RenderPdev* pdev, DWORD length);
int EmitExecStream(RenderPdev* pdev);

}  // namespace render
