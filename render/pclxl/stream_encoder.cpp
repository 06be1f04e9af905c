/*
 * Turns typed values, arrays, embedded data and a few whole operators into tagged byte sequences
 * on the PDEV's output channel. The small calls chain the byte writers with ||, so the first
 * nonzero answer skips the rest of the token and comes back as -1. Bulk data follows its tag and
 * length through EmitBytes, in one write. The whole-operator calls are built from the value calls
 * and keep the order value, attribute id, operator byte.
 */
#include "render/pclxl/stream_encoder.h"

#include <cstring>
#include <new>

#include "render/entry/render_pdev.h"
#include "render/pclxl/output_channel.h"

namespace render {
namespace {

// The bulk bytes of an array or embedded data, in one piece.
int EmitBytes(RenderPdev* pdev, DWORD length, const void* bytes) {
  if (!pdev || !pdev->Output || pdev->Output->mode == kOutputClosed) return -1;
  // WriteStreamBytes answers the number of bytes taken, so only a negative answer is a failure;
  // testing for nonzero, as with EmitByte, would turn each successful write into an error.
  return WriteStreamBytes(pdev->Output, length, bytes) < 0 ? -1 : 0;
}

// The count is a typed value with its own tag: 255 goes out as C0 FF, 256 as C1 00 01.
int EmitArrayLength(RenderPdev* pdev, WORD count) {
  if (count < 256) return EmitUByteValue(pdev, static_cast<BYTE>(count));
  return EmitUInt16Value(pdev, count);
}

// 16-bit elements as little-endian bytes, in one piece.
template <class Element>
int Emit16BitArray(RenderPdev* pdev, BYTE tag, WORD count, const Element* values) {
  // Tested before the tag goes out, so a null pointer leaves no half-written array behind. With a
  // count of 0 the pointer is not read and may be null.
  if (count && !values) return -1;
  if (EmitByte(pdev, tag) || EmitArrayLength(pdev, count)) return -1;
  if (count == 0) return 0;
  // The size is widened first: 65535 elements need 131070 bytes, more than a WORD holds.
  BYTE* bytes = new (std::nothrow) BYTE[2 * size_t{count}];
  if (!bytes) return -1;
  for (size_t i = 0; i < count; ++i) {
    // The cast keeps the bit pattern, so -3 becomes 0xFFFD and is written FD FF; the same code
    // then serves signed and unsigned elements.
    const auto v = static_cast<WORD>(values[i]);
    bytes[2 * i] = static_cast<BYTE>(v);
    bytes[2 * i + 1] = static_cast<BYTE>(v >> 8);
  }
  const int result = EmitBytes(pdev, 2 * DWORD{count}, bytes);
  delete[] bytes;
  return result;
}

}  // namespace

int EmitAttributeId(RenderPdev* pdev, WORD id) {
  // || binds tighter than ?:, so the -1 or 0 is chosen for the whole chain and not just for its
  // last call.
  if (id < 256) return EmitByte(pdev, kTagAttrUByte) || EmitByte(pdev, static_cast<BYTE>(id)) ? -1 : 0;
  return EmitByte(pdev, kTagAttrUInt16) || EmitUInt16(pdev, id) ? -1 : 0;
}

int EmitUByteValue(RenderPdev* pdev, BYTE value) {
  return EmitByte(pdev, kTagUByte) || EmitByte(pdev, value) ? -1 : 0;
}
int EmitUInt16Value(RenderPdev* pdev, WORD value) {
  return EmitByte(pdev, kTagUInt16) || EmitUInt16(pdev, value) ? -1 : 0;
}
int EmitSInt16Value(RenderPdev* pdev, int16_t value) {
  // -2 travels as 0xFFFE, bytes FE FF; only the tag tells the reader that it is signed.
  return EmitByte(pdev, kTagSInt16) || EmitUInt16(pdev, static_cast<WORD>(value)) ? -1 : 0;
}
int EmitReal32Value(RenderPdev* pdev, float value) {
  return EmitByte(pdev, kTagReal32) || EmitReal32(pdev, value) ? -1 : 0;
}

int EmitUByteXY(RenderPdev* pdev, BYTE x, BYTE y) {
  return EmitByte(pdev, kTagUByteXY) || EmitByte(pdev, x) || EmitByte(pdev, y) ? -1 : 0;
}
int EmitUInt16XY(RenderPdev* pdev, WORD x, WORD y) {
  return EmitByte(pdev, kTagUInt16XY) || EmitUInt16(pdev, x) || EmitUInt16(pdev, y) ? -1 : 0;
}
int EmitSInt16XY(RenderPdev* pdev, int16_t x, int16_t y) {
  return EmitByte(pdev, kTagSInt16XY) || EmitUInt16(pdev, static_cast<WORD>(x)) ||
                 EmitUInt16(pdev, static_cast<WORD>(y))
             ? -1
             : 0;
}
int EmitReal32XY(RenderPdev* pdev, float x, float y) {
  return EmitByte(pdev, kTagReal32XY) || EmitReal32(pdev, x) || EmitReal32(pdev, y) ? -1 : 0;
}

int EmitUByteBox(RenderPdev* pdev, BYTE x1, BYTE y1, BYTE x2, BYTE y2) {
  return EmitByte(pdev, kTagUByteBox) || EmitByte(pdev, x1) || EmitByte(pdev, y1) || EmitByte(pdev, x2) ||
                 EmitByte(pdev, y2)
             ? -1
             : 0;
}

int EmitBox(RenderPdev* pdev, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  // The cast turns -1 into 65535, so one comparison rejects negative and large values alike. A
  // signed comparison would let -1 through, to be cut to the byte 255.
  const auto small = [](int16_t v) { return static_cast<WORD>(v) < 256; };
  if (small(x1) && small(y1) && small(x2) && small(y2))
    return EmitUByteBox(pdev, static_cast<BYTE>(x1), static_cast<BYTE>(y1), static_cast<BYTE>(x2),
                        static_cast<BYTE>(y2));
  // One large or negative coordinate widens all four: 0 0 256 10 takes nine bytes, where 0 0 255
  // 255 takes five.
  return EmitByte(pdev, kTagSInt16Box) || EmitUInt16(pdev, static_cast<WORD>(x1)) ||
                 EmitUInt16(pdev, static_cast<WORD>(y1)) || EmitUInt16(pdev, static_cast<WORD>(x2)) ||
                 EmitUInt16(pdev, static_cast<WORD>(y2))
             ? -1
             : 0;
}

int EmitUByteArray(RenderPdev* pdev, WORD count, const BYTE* bytes) {
  if (count && !bytes) return -1;
  if (EmitByte(pdev, kTagUByteArray) || EmitArrayLength(pdev, count)) return -1;
  return count ? EmitBytes(pdev, count, bytes) : 0;
}

int EmitUInt16Array(RenderPdev* pdev, WORD count, const WORD* values) {
  return Emit16BitArray(pdev, kTagUInt16Array, count, values);
}

int EmitSInt16Array(RenderPdev* pdev, WORD count, const int16_t* values) {
  return Emit16BitArray(pdev, kTagSInt16Array, count, values);
}

int EmitDataLength(RenderPdev* pdev, DWORD length) {
  if (length < 256) return EmitByte(pdev, kTagDataLengthByte) || EmitByte(pdev, static_cast<BYTE>(length)) ? -1 : 0;
  return EmitByte(pdev, kTagDataLength) || EmitUInt32(pdev, length) ? -1 : 0;
}

int EmitEmbeddedData(RenderPdev* pdev, DWORD length, const void* bytes) {
  if (length && !bytes) return -1;
  if (EmitDataLength(pdev, length)) return -1;
  // An empty block still writes its length, FB 00, and stops there.
  return length ? EmitBytes(pdev, length, bytes) : 0;
}

int EmitComment(RenderPdev* pdev, const char* text) {
  if (!text) return -1;
  const size_t length = std::strlen(text);
  // Without the limit the cast would wrap: a text of 65536 bytes would be announced as 0.
  const WORD count = length > 0xFFFF ? WORD{0xFFFF} : static_cast<WORD>(length);
  if (EmitUByteArray(pdev, count, reinterpret_cast<const BYTE*>(text))) return -1;
  return EmitAttributeId(pdev, kAttrCommentData) || EmitByte(pdev, kOpComment) ? -1 : 0;
}

int EmitPassThrough(RenderPdev* pdev, DWORD inputSize, const BYTE* buffer) {
  // At least two bytes are required both to read the count and to keep inputSize - 2 below from
  // wrapping to a huge number.
  if (!pdev || !pdev->Output || pdev->Output->mode == kOutputClosed || !buffer || inputSize < 2) return -1;
  const WORD count = static_cast<WORD>(buffer[0] | (buffer[1] << 8));
  if (count == 0 || count > inputSize - 2) return -1;
  // The four-byte length form is used even for a small count, which keeps the head at six bytes; a
  // WORD count leaves the upper two at zero.
  const BYTE head[6] = {kOpPassThrough, kTagDataLength, static_cast<BYTE>(count), static_cast<BYTE>(count >> 8), 0, 0};
  if (WriteStreamBytes(pdev->Output, sizeof head, head) < 0) return -1;
  if (WriteStreamBytes(pdev->Output, count, buffer + 2) < 0) return -1;
  // Success is the count, 1 to 65535, and not 0 as in the other calls, so callers must test for a
  // negative answer.
  return count;
}

// EmitUByteArray cannot be used here: it would write the five-byte name's count as C0 05, where
// this token has C1 05 00.
int EmitStreamName(RenderPdev* pdev) {
  // The name's length is always a uint16, whatever its size.
  constexpr WORD length = sizeof kFormStreamName - 1;
  if (EmitByte(pdev, kTagUByteArray) || EmitByte(pdev, kTagUInt16) || EmitUInt16(pdev, length)) return -1;
  return EmitBytes(pdev, length, kFormStreamName);
}

int EmitBeginStream(RenderPdev* pdev) {
  return EmitStreamName(pdev) || EmitAttributeId(pdev, kAttrStreamName) || EmitByte(pdev, kOpBeginStream) ? -1 : 0;
}

// The length is a uint32 value even when small, unlike EmitDataLength, which shortens it below
// 256.
int EmitReadStream(RenderPdev* pdev, DWORD length) {
  return EmitByte(pdev, kTagUInt32) || EmitUInt32(pdev, length) || EmitAttributeId(pdev, kAttrStreamDataLength) ||
                 EmitByte(pdev, kOpReadStream)
             ? -1
             : 0;
}

int EmitExecStream(RenderPdev* pdev) {
  return EmitStreamName(pdev) || EmitAttributeId(pdev, kAttrStreamName) || EmitByte(pdev, kOpExecStream) ? -1 : 0;
}

}  // namespace render
