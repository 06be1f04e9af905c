// How image rows reach the stream: cut into ReadImage blocks of at most
// 350,000 bytes, each block uncompressed, run-length (eRLECompression) or
// delta-row (eDeltaRowCompression) encoded, or the whole image as one JPEG
// block made by libjpeg through the image store's scratch file.
//
// The job's image compression mode (the scratch file's `kind`, from the
// image-compression setting at the document's start) chooses among them:
// kImageModePlain sends every image uncompressed, kImageModeJpeg sends
// photographs (24-bit colour, 8-bit grey) as JPEG when that is smaller,
// kImageModeRaster sends colour rows as delta rows and grey rows as runs.
#pragma once

#include <cstdint>

#include "compat/win_types.h"

namespace render {

struct RenderPdev;
struct TempFileState;

// Image compression modes.
inline constexpr BYTE kImageModePlain = 1;
inline constexpr BYTE kImageModeJpeg = 4;
inline constexpr BYTE kImageModeRaster = 7;
// The mode of the image-compression setting's value: 0 plain, 2 JPEG, any
// other raster.
BYTE ImageModeOfSetting(int value);

// Pixel kinds of an image.
inline constexpr BYTE kImageGrey = 3;          // 8-bit grey
inline constexpr BYTE kImageDirect = 4;        // 24-bit colour, blue first
inline constexpr BYTE kImageJpeg = 5;          // compressed
inline constexpr BYTE kImageIndexedGrey = 10;  // indexes into a grey palette
inline constexpr BYTE kImageIndexed = 11;      // indexes into an RGB palette
// JPEG marks of a descriptor.
inline constexpr BYTE kJpegMarkNone = 1;
inline constexpr BYTE kJpegMarkSent = 4;

// One image on its way to the stream.
struct ImageDescriptor {
  float x;
  float y;
  float transform[6];  // source / target width, 0, 0, source / target height, 0, 0
  WORD sourceWidth;    // pixels and rows sent
  WORD sourceHeight;
  BYTE sourceFlag;  // 2 with a source surface, else 1
  BYTE pixelKind;   // kImage*
  BYTE paletteBits;
  WORD paletteEntries;
  WORD paletteBytes;
  BYTE* palette;  // three bytes an entry (one for a grey palette)
  BYTE bitsPerComponent;  // 8 for 16-, 24- and 32-bit sources, else their depth
  BYTE jpegMark;          // kJpegMark*
  DWORD rawSize;          // ((width x depth + 7) / 8) x height
  int32_t targetWidth;
  int32_t targetHeight;
};

// Block compressions.
inline constexpr WORD kBlockNone = 0;
inline constexpr WORD kBlockDeltaRow = 1;
inline constexpr WORD kBlockRle = 2;
// PCL XL CompressMode values.
inline constexpr BYTE kCompressNone = 0;
inline constexpr BYTE kCompressRle = 1;
inline constexpr BYTE kCompressJpeg = 2;
inline constexpr BYTE kCompressDeltaRow = 3;
// The largest ReadImage block.
inline constexpr DWORD kMaxImageBlockBytes = 350000;

struct ImageBlockState {
  int32_t cursorX;
  int32_t cursorY;
  BYTE colorMapping;  // 0 direct, 1 indexed
  BYTE colorSpace;    // 1 eGray, 2 eRGB
  BYTE colorDepth;    // 0 1-bit, 1 4-bit, 2 8-bit
  WORD compression;   // kBlock*; the block writer may drop it to kBlockNone
  int32_t startLine;
  int32_t blockRows;
  DWORD paddedRowBytes;
  DWORD blockBytes;
  DWORD compressedBytes;
  WORD pad;
  WORD encodedPad;
  BYTE* blockBuffer;
  BYTE* encodedBuffer;
};

// Writes `rows` rows of `rowBytes` bytes (packed, top first) as ReadImage
// blocks with the state's compression; each row is padded to 4 bytes. A
// first block that its encoding does not make smaller goes uncompressed,
// and so does the rest of the image. The caller has sent BeginImage and
// sends EndImage. 1; 0 when a buffer is missing or a write fails.
int WriteImageBlocks(RenderPdev* pdev, DWORD rowBytes, DWORD rows, ImageBlockState* state, const BYTE* data);

// The delta-row encoding of `row` against `seed` (both `rowBytes`) into
// `out` (at most `capacity` bytes): the two length bytes, low first, then
// the commands. The encoded size; 0 when `capacity` is too small. The seed
// is not changed.
DWORD EncodeDeltaRow(const BYTE* row, const BYTE* seed, DWORD rowBytes, BYTE* out, DWORD capacity);

// The whole image as one JPEG block when the job's mode is kImageModeJpeg
// and it pays: SetCursor, SetColorSpace, BeginImage, ReadImage with
// eJPEGCompression and the compressed bytes; the caller sends EndImage.
// TRUE when the image was sent (the descriptor's mark kJpegMarkSent) or
// nothing was sent (the caller sends the rows without JPEG; `pixels` are
// unchanged); FALSE when a write failed.
BOOL WriteJpegImage(RenderPdev* pdev, ImageDescriptor* descriptor, ImageBlockState* state, const BYTE* pixels);

// Results of CompressJpegImage.
inline constexpr int kJpegCompressed = 0;
inline constexpr int kJpegNotSmaller = 3;
inline constexpr int kJpegNoScratch = 5;
inline constexpr int kJpegMissingArgument = 16;
inline constexpr int kJpegShortRead = 4101;

// Compresses `rows` rows of `width` pixels in `pixels` (24-bit blue, green,
// red for kImageDirect, else 8-bit grey) through the scratch file, opened
// when it is not. kJpegCompressed: the JPEG bytes are in `pixels`, `*size`
// their count, `*pixelKind` kImageJpeg, `*mark` kJpegMarkSent.
// kJpegNotSmaller when the JPEG is not smaller than `*size` (the limit);
// kJpegNoScratch when the scratch file cannot be had (one the user gave up
// on a full disk stays given up) or libjpeg failed; kJpegShortRead when
// the JPEG bytes were not read back whole (`pixels` then holds a part).
int CompressJpegImage(TempFileState* scratch, BYTE* pixelKind, int bits, DWORD width, DWORD rows, BYTE* mark,
                      DWORD* size, BYTE* pixels);

// The quality the JPEG blocks are made with.
inline constexpr int kJpegQuality = 83;

}  // namespace render
