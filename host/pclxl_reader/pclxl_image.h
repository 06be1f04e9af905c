// Images of a read PCL XL stream: the ReadImage blocks between a BeginImage
// and its EndImage, and their decoding back to pixel rows. The decoders of
// the compressed forms are here too, for tests that hold the bytes alone:
// run-length (PackBits), delta row, and JPEG through libjpeg.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/pclxl_reader/pclxl_reader.h"

namespace kphost::pclxl {

// CompressMode values.
inline constexpr int kNoCompression = 0;
inline constexpr int kRleCompression = 1;
inline constexpr int kJpegCompression = 2;
inline constexpr int kDeltaRowCompression = 3;

struct ImageBlock {
  size_t index = 0;   // of the ReadImage in Job::operators
  size_t offset = 0;  // of the ReadImage in the job
  uint32_t startLine = 0;
  uint32_t blockHeight = 0;
  int compressMode = kNoCompression;
  uint32_t padBytesMultiple = 4;  // rows of uncompressed and RLE data are padded to it
  const std::vector<uint8_t>* data = nullptr;
};

struct ImageInfo {
  size_t beginIndex = 0;          // BeginImage
  size_t endIndex = 0;            // EndImage
  uint32_t width = 0;             // SourceWidth
  uint32_t height = 0;            // SourceHeight
  uint32_t bitsPerComponent = 8;  // from ColorDepth (e1Bit, e4Bit, e8Bit)
  int colorMapping = 0;           // eDirectPixel 0, eIndexedPixel 1
  int colorSpace = 0;             // of the SetColorSpace in force (0: none seen)
  // Components of a pixel: 1 for indexed pixels and grey, 3 for RGB.
  uint32_t components = 1;
  bool bigEndian = false;  // the stream's byte order (delta-row lengths)
  std::vector<ImageBlock> blocks;

  // Bytes of one row without padding.
  size_t RowBytes() const;
};

// The image that the BeginImage at `beginIndex` opens: its attributes, the
// colour space in force (SetColorSpace, saved and restored by PushGS and
// PopGS), and every ReadImage up to its EndImage. False, with the offset
// of the operator at fault, when `beginIndex` is no BeginImage, an
// attribute is missing or out of range (SourceWidth and SourceHeight
// 1..65535), or no EndImage closes the image.
bool CollectImage(const Job& job, size_t beginIndex, ImageInfo& image, ReadError& error);

// Decodes every block of `image` to rows of RowBytes() bytes (padding
// dropped), row StartLine + i of block i at rows[StartLine + i]. False when
// a block's data does not decode to its rows, or the blocks overlap or
// leave a row of SourceHeight uncovered; `error` names the ReadImage.
bool DecodeImage(const ImageInfo& image, std::vector<std::vector<uint8_t>>& rows, ReadError& error);

// PackBits: a count byte n below 128 copies n + 1 literal bytes, above 128
// repeats the next byte 257 - n times, 128 is nothing. Decodes all of `in`;
// false when a run passes the end of the input.
bool DecodePackBits(std::span<const uint8_t> in, std::vector<uint8_t>& out, std::string& error);

// Delta row: each row is a 2-byte length of its commands (in the stream's
// byte order) and the commands; a command byte holds (count - 1) << 5 and
// an offset (31: more offset bytes follow, each added, until one is not
// 255), then count bytes that replace the seed row's bytes at the offset
// after the end of the last replacement. The seed row starts as zeros.
// Decodes `rows` rows of `rowBytes` bytes; false when a command runs past
// the row or the input, or input is left over.
bool DecodeDeltaRows(std::span<const uint8_t> in, size_t rowBytes, size_t rows, bool bigEndian,
                     std::vector<std::vector<uint8_t>>& out, std::string& error);

struct JpegImage {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t components = 0;
  std::vector<uint8_t> pixels;  // rows of width * components bytes, top first
};

// A whole JPEG stream through libjpeg; false with libjpeg's message when it
// refuses the data. With `width` and `height` given (not 0), a JPEG of
// another size is refused from its header, before it is decoded.
bool DecodeJpeg(std::span<const uint8_t> in, JpegImage& image, std::string& error, uint32_t width = 0,
                uint32_t height = 0);

}  // namespace kphost::pclxl
