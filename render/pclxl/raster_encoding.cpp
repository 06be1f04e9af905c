#include "render/pclxl/raster_encoding.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <jpeglib.h>
// (after jpeglib.h, which it needs)
#include <jerror.h>

#include "compat/memory.h"
#include "render/entry/render_pdev.h"
#include "render/pclxl/graphics_state.h"
#include "render/pclxl/image_store.h"
#include "render/pclxl/output_channel.h"
#include "render/pclxl/raster_utils.h"

namespace render {
namespace {

// A moveable block of the global heap, locked while this lives.
class LockedBlock {
 public:
  explicit LockedBlock(uint64_t bytes) {
    if (bytes == 0 || bytes > 0xFFFFFFFFull) return;
    handle_ = GlobalAlloc(GHND, static_cast<SIZE_T>(bytes));
    if (handle_) data_ = static_cast<BYTE*>(GlobalLock(handle_));
  }
  ~LockedBlock() {
    if (!handle_) return;
    if (data_) GlobalUnlock(handle_);
    GlobalFree(handle_);
  }
  LockedBlock(const LockedBlock&) = delete;
  LockedBlock& operator=(const LockedBlock&) = delete;
  BYTE* get() const { return data_; }

 private:
  HGLOBAL handle_ = nullptr;
  BYTE* data_ = nullptr;
};

// --- The JPEG scratch-file destination --------------------------------------

constexpr DWORD kJpegBufferBytes = 4096;

struct JpegSpoolDestination {
  jpeg_destination_mgr pub;  // first: libjpeg sees this
  DWORD total;               // compressed bytes so far
  TempFileState* scratch;
  DWORD position;  // where the next bytes go in the scratch file
  JOCTET* buffer;
};

struct JpegErrorExit {
  jpeg_error_mgr pub;  // first
  std::jmp_buf jump;
};

// libjpeg's error exit must not return: it leaves the compression.
[[noreturn]] void LeaveCompression(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrorExit*>(info->err)->jump, 1);
}
void NoMessage(j_common_ptr) {}

// The bytes at the destination's position, with the retry of a full disk;
// false when they did not all go.
bool WritePending(JpegSpoolDestination* d, DWORD bytes) {
  if (bytes == 0) return true;
  // A position past the end of the file cannot be reached by a move.
  if (d->position > GetTempFileSize(d->scratch) || SeekTempFile(d->scratch, d->position) < 0) return false;
  return WriteTempFile(d->scratch, d->buffer, bytes) == static_cast<int>(bytes);
}

void InitDestination(j_compress_ptr info) {
  auto* d = reinterpret_cast<JpegSpoolDestination*>(info->dest);
  d->buffer = static_cast<JOCTET*>(
      (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, kJpegBufferBytes));
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = kJpegBufferBytes;
  d->total = 0;
}

boolean EmptyOutputBuffer(j_compress_ptr info) {
  auto* d = reinterpret_cast<JpegSpoolDestination*>(info->dest);
  if (!WritePending(d, kJpegBufferBytes)) ERREXIT(info, JERR_FILE_WRITE);
  d->position += kJpegBufferBytes;
  d->total += kJpegBufferBytes;
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = kJpegBufferBytes;
  return TRUE;
}

void TermDestination(j_compress_ptr info) {
  auto* d = reinterpret_cast<JpegSpoolDestination*>(info->dest);
  const DWORD pending = kJpegBufferBytes - static_cast<DWORD>(d->pub.free_in_buffer);
  if (!WritePending(d, pending)) ERREXIT(info, JERR_FILE_WRITE);
  d->position += pending;
  d->total += pending;
}

// The compression itself; kept free of objects with destructors, as
// longjmp leaves it. The compressed size in `*total`; false when libjpeg
// stopped with an error (the object is destroyed either way).
bool RunCompression(TempFileState* scratch, bool colour, DWORD width, DWORD rows, BYTE* pixels, DWORD* total) {
  jpeg_compress_struct info;
  JpegErrorExit error;
  std::memset(&info, 0, sizeof info);
  info.err = jpeg_std_error(&error.pub);
  error.pub.error_exit = LeaveCompression;
  error.pub.output_message = NoMessage;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  auto* d = static_cast<JpegSpoolDestination*>((*info.mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(&info), JPOOL_PERMANENT, sizeof(JpegSpoolDestination)));
  std::memset(d, 0, sizeof *d);
  d->pub.init_destination = InitDestination;
  d->pub.empty_output_buffer = EmptyOutputBuffer;
  d->pub.term_destination = TermDestination;
  d->scratch = scratch;
  d->position = 0;
  info.dest = &d->pub;
  info.image_width = width;
  info.image_height = rows;
  // Colour pixels lie blue first, and are read so.
  info.input_components = colour ? 3 : 1;
  info.in_color_space = colour ? JCS_EXT_BGR : JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  info.optimize_coding = TRUE;
  jpeg_set_quality(&info, kJpegQuality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const DWORD rowBytes = width * (colour ? 3 : 1);
  for (DWORD y = 0; y < rows; ++y) {
    JSAMPROW row = pixels + static_cast<size_t>(y) * rowBytes;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  *total = d->total;
  jpeg_destroy_compress(&info);
  return true;
}

// The delta-row and RLE work of one image.
struct BlockBuffers {
  BYTE* seed = nullptr;
  BYTE* encodedPadBytes = nullptr;  // the RLE of the pad
  BYTE* differences = nullptr;      // the delta rows' difference map
  DWORD encodedCapacity = 0;
};

// The bytes of the difference map of a row of `rowBytes` bytes: a bit a
// byte and 16 clear bytes after them.
DWORD DifferenceMapBytes(DWORD rowBytes) { return rowBytes / 8 + 16; }

// A bit for each byte of `row` into `bits` (DifferenceMapBytes(rowBytes)),
// set where it differs from `seed`, least significant first; the bits after
// the row are clear.
void MapDifferences(const BYTE* row, const BYTE* seed, DWORD rowBytes, BYTE* bits) {
  DWORD k = 0;
#if defined(__SSE2__)
  for (; k + 16 <= rowBytes; k += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(seed + k));
    const auto differ = static_cast<uint16_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
    std::memcpy(bits + k / 8, &differ, sizeof differ);
  }
#endif
  std::memset(bits + k / 8, 0, DifferenceMapBytes(rowBytes) - k / 8);
  for (; k < rowBytes; ++k) bits[k / 8] = static_cast<BYTE>(bits[k / 8] | (row[k] != seed[k]) << (k % 8));
}

// The length of the run of set bits of `bits` from bit `i`.
DWORD RunAt(const BYTE* bits, DWORD i) {
  DWORD run = 0;
  for (;;) {
    const DWORD bit = i + run;
    uint64_t ahead;
    std::memcpy(&ahead, bits + bit / 8, sizeof ahead);
    const auto part = static_cast<DWORD>(__builtin_ctzll(~(ahead >> (bit % 8)) | (uint64_t{1} << 56)));
    run += part;
    if (part < 56) return run;
  }
}

// Appends the commands of a run of `run` changed bytes at `row + i`,
// `offset` bytes after the end of the previous run, at `out + at`: at most
// eight bytes a command, the offset (with its extension bytes) in the first.
// The new end of the output; 0 when they do not fit in `capacity`.
DWORD AppendRun(const BYTE* row, DWORD i, DWORD run, DWORD offset, BYTE* out, DWORD capacity, DWORD at) {
  DWORD n = at;
  do {
    const DWORD length = run < 8 ? run : 8;
    const DWORD extra = offset >= 31 ? (offset - 31) / 255 + 1 : 0;
    if (n + 1 + extra + length > capacity) return 0;
    out[n++] = static_cast<BYTE>((length - 1) * 32 + (offset >= 31 ? 31 : offset));
    if (offset >= 31) {
      for (DWORD k = 0; k < (offset - 31) / 255; ++k) out[n++] = 255;
      out[n++] = static_cast<BYTE>((offset - 31) % 255);
    }
    std::memcpy(out + n, row + i, length);
    n += length;
    i += length;
    run -= length;
    offset = 0;
  } while (run != 0);
  return n;
}

// The delta-row commands of `row` against `seed` with `bits` (its
// DifferenceMapBytes) as the work space; as EncodeDeltaRow.
//
// The row's runs of changed bytes are found a word of the map (64 bytes)
// at a time, each from its first and its last set bit. A run of at most
// eight bytes less than 31 bytes after the one before is one command,
// written with an eight-byte copy (the bytes after the run are written
// over next or lie past the encoded size): without further checks while
// the word's eight-byte copies all lie in the row and its commands fit the
// output, else with them.
DWORD EncodeMappedDeltaRow(const BYTE* row, const BYTE* seed, DWORD rowBytes, BYTE* out, DWORD capacity,
                           BYTE* bits) {
  if (capacity < 2) return 0;
  MapDifferences(row, seed, rowBytes, bits);
  constexpr DWORD kWordRoom = 9 * 32;  // the output of a word's short commands
  DWORD at = 2;
  DWORD last = 0;      // the end of the previous run
  uint64_t carry = 0;  // 1 when the word before ended in a changed byte
  const DWORD words = (rowBytes + 63) / 64;
  uint64_t next;
  std::memcpy(&next, bits, sizeof next);
  for (DWORD w = 0; w < words; ++w) {
    const uint64_t word = next;
    std::memcpy(&next, bits + 8 * w + 8, sizeof next);
    // The first and the last byte of each run; a run from the word before
    // was sent whole with it, so its end here is not this word's.
    uint64_t starts = word & ~((word << 1) | carry);
    uint64_t ends = word & ~((word >> 1) | (next << 63));
    if (carry & word) ends &= ends - 1;
    carry = word >> 63;
    const DWORD base = 64 * w;
    if (base + 64 + 7 <= rowBytes && capacity - at >= kWordRoom) {
      // Positions in the word, counted modulo 2^32: the previous run may
      // have ended before it.
      const BYTE* here = row + base;
      BYTE* o = out + at;
      DWORD end = last - base;
      while (ends != 0) {  // each end has its start in this word
        const auto first = static_cast<DWORD>(__builtin_ctzll(starts));
        const auto lastByte = static_cast<DWORD>(__builtin_ctzll(ends));
        starts &= starts - 1;
        ends &= ends - 1;
        const DWORD runLess = lastByte - first;  // the run's length less one
        const DWORD offset = first - end;
        end = lastByte + 1;
        if (runLess < 8 && offset < 31) {
          o[0] = static_cast<BYTE>(runLess * 32 + offset);
          std::memcpy(o + 1, here + first, 8);
          o += runLess + 2;
        } else {
          const DWORD n = AppendRun(row, base + first, runLess + 1, offset, out, capacity,
                                    static_cast<DWORD>(o - out));
          if (n == 0) return 0;
          o = out + n;
          if (capacity - n < kWordRoom) break;
        }
      }
      at = static_cast<DWORD>(o - out);
      last = base + end;
    }
    while (starts != 0) {
      const DWORD first = static_cast<DWORD>(__builtin_ctzll(starts));
      starts &= starts - 1;
      const DWORD i = base + first;
      DWORD run;
      if (ends != 0) {
        run = static_cast<DWORD>(__builtin_ctzll(ends)) - first + 1;
        ends &= ends - 1;
      } else {
        run = RunAt(bits, i);  // on into the next word
      }
      const DWORD offset = i - last;
      last = i + run;
      if (run <= 8 && offset < 31 && at + 9 <= capacity && i + 8 <= rowBytes) {
        out[at] = static_cast<BYTE>((run - 1) * 32 + offset);
        std::memcpy(out + at + 1, row + i, 8);
        at += 1 + run;
      } else {
        at = AppendRun(row, i, run, offset, out, capacity, at);
        if (at == 0) return 0;
      }
    }
  }
  const DWORD commands = at - 2;
  if (commands > 0xFFFF) return 0;
  out[0] = static_cast<BYTE>(commands & 0xFF);
  out[1] = static_cast<BYTE>(commands >> 8);
  return at;
}

void FreeBuffers(ImageBlockState* state, BlockBuffers& b) {
  for (BYTE** p : {&state->blockBuffer, &state->encodedBuffer, &b.seed, &b.encodedPadBytes, &b.differences}) {
    if (*p) GlobalFree(*p);
    *p = nullptr;
  }
}

}  // namespace

BYTE ImageModeOfSetting(int value) {
  if (value == 0) return kImageModePlain;
  if (value == 2) return kImageModeJpeg;
  return kImageModeRaster;
}

DWORD EncodeDeltaRow(const BYTE* row, const BYTE* seed, DWORD rowBytes, BYTE* out, DWORD capacity) {
  constexpr DWORD kStackRowBytes = 16384;
  if (rowBytes <= kStackRowBytes) {
    BYTE bits[kStackRowBytes / 8 + 16];
    return EncodeMappedDeltaRow(row, seed, rowBytes, out, capacity, bits);
  }
  std::vector<BYTE> bits(DifferenceMapBytes(rowBytes));
  return EncodeMappedDeltaRow(row, seed, rowBytes, out, capacity, bits.data());
}

int WriteImageBlocks(RenderPdev* pdev, DWORD rowBytes, DWORD rows, ImageBlockState* state, const BYTE* data) {
  if (!pdev || !state || !data || rowBytes == 0 || rows == 0 || rows > 0xFFFF) return 0;
  state->pad = static_cast<WORD>((4 - rowBytes % 4) % 4);
  state->paddedRowBytes = rowBytes + state->pad;
  DWORD blockRows = rows;
  if (uint64_t{state->paddedRowBytes} * rows > kMaxImageBlockBytes)
    blockRows = kMaxImageBlockBytes / state->paddedRowBytes;
  if (blockRows == 0) blockRows = 1;
  state->blockRows = static_cast<int32_t>(blockRows);
  state->blockBytes = state->paddedRowBytes * blockRows;
  state->blockBuffer = static_cast<BYTE*>(GlobalAlloc(GPTR, state->blockBytes));
  state->encodedBuffer = nullptr;
  BlockBuffers b;
  if (!state->blockBuffer) return 0;
  static const BYTE kZeros[4] = {};
  if (state->compression == kBlockDeltaRow) {
    b.encodedCapacity = static_cast<DWORD>(uint64_t{state->blockBytes} * 12 / 10 + 3ull * blockRows);
  } else if (state->compression == kBlockRle) {
    b.encodedCapacity = static_cast<DWORD>(uint64_t{state->blockBytes} * 15 / 10);
  }
  if (state->compression != kBlockNone) {
    state->encodedBuffer = static_cast<BYTE*>(GlobalAlloc(GPTR, b.encodedCapacity));
    b.seed = static_cast<BYTE*>(GlobalAlloc(GPTR, rowBytes));
    if (state->compression == kBlockDeltaRow) {
      b.differences = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, DifferenceMapBytes(rowBytes)));
      if (!b.differences) state->compression = kBlockNone;
    }
    if (state->compression == kBlockRle && state->pad) {
      state->encodedPad = static_cast<WORD>(EncodeRle(nullptr, kZeros, state->pad));
      b.encodedPadBytes = static_cast<BYTE*>(GlobalAlloc(GPTR, state->encodedPad));
      if (b.encodedPadBytes) EncodeRle(b.encodedPadBytes, kZeros, state->pad);
    } else {
      state->encodedPad = 0;
    }
    if (!state->encodedBuffer || !b.seed || (state->pad && state->compression == kBlockRle && !b.encodedPadBytes))
      state->compression = kBlockNone;
  }

  DWORD sent = 0;
  bool first = true;
  while (sent < rows) {
    const DWORD n = rows - sent < blockRows ? rows - sent : blockRows;
    const DWORD blockBytes = n * state->paddedRowBytes;
    DWORD compressed = 0;
    bool fits = true;
    const BYTE* blockRowsData = data + static_cast<size_t>(sent) * rowBytes;
    for (DWORD r = 0; r < n && fits && state->compression != kBlockNone; ++r) {
      const BYTE* row = blockRowsData + static_cast<size_t>(r) * rowBytes;
      BYTE* out = state->encodedBuffer + compressed;
      const DWORD room = b.encodedCapacity - compressed;
      if (state->compression == kBlockDeltaRow) {
        // Each ReadImage block decodes on its own: its first row is taken
        // against a zero seed, as the device (and Ghostscript's own
        // writer) take them; every later row against the row before it.
        const BYTE* seed = r == 0 ? b.seed : row - rowBytes;
        DWORD length = 0;
        if (std::memcmp(row, seed, rowBytes) == 0) {
          if (room >= 2) {
            out[0] = out[1] = 0;
            length = 2;
          }
        } else {
          length = EncodeMappedDeltaRow(row, seed, rowBytes, out, room, b.differences);
        }
        if (length == 0) fits = false;
        compressed += length;
      } else {
        // At most two bytes a byte: one pass while that much room is left.
        const uint64_t need = uint64_t{2} * rowBytes + state->encodedPad;
        if (need > room && uint64_t{EncodeRle(nullptr, row, rowBytes)} + state->encodedPad > room) {
          fits = false;
          break;
        }
        compressed += EncodeRle(out, row, rowBytes);
        if (state->encodedPad) {
          std::memcpy(state->encodedBuffer + compressed, b.encodedPadBytes, state->encodedPad);
          compressed += state->encodedPad;
        }
      }
    }
    state->startLine = static_cast<int32_t>(sent);
    state->compressedBytes = compressed;
    // A block its encoding does not make smaller (or that did not fit the
    // buffer) ends the compression for the rest of the image.
    if (state->compression != kBlockNone && (!fits || (first && compressed >= blockBytes)))
      state->compression = kBlockNone;
    BYTE mode = kCompressNone;
    const BYTE* bytes = state->blockBuffer;
    DWORD length = blockBytes;
    if (state->compression == kBlockDeltaRow) {
      mode = kCompressDeltaRow;
      bytes = state->encodedBuffer;
      length = compressed;
    } else if (state->compression == kBlockRle) {
      mode = kCompressRle;
      bytes = state->encodedBuffer;
      length = compressed;
    } else if (state->pad == 0) {
      bytes = blockRowsData;  // the rows as they are
    } else {
      for (DWORD r = 0; r < n; ++r) {
        BYTE* slot = state->blockBuffer + static_cast<size_t>(r) * state->paddedRowBytes;
        std::memcpy(slot, blockRowsData + static_cast<size_t>(r) * rowBytes, rowBytes);
        std::memset(slot + rowBytes, 0, state->pad);
      }
    }
    if (ReadImage(pdev, static_cast<WORD>(sent), static_cast<WORD>(n), mode, 4, length) != 0 ||
        WriteStreamBytes(pdev->Output, length, bytes) < 0) {
      FreeBuffers(state, b);
      return 0;
    }
    sent += n;
    first = false;
  }
  FreeBuffers(state, b);
  return 1;
}

int CompressJpegImage(TempFileState* scratch, BYTE* pixelKind, int bits, DWORD width, DWORD rows, BYTE* mark,
                      DWORD* size, BYTE* pixels) {
  if (!scratch || !pixelKind || !mark || !size || !pixels || width == 0 || rows == 0) return kJpegMissingArgument;
  if (bits != 8 && bits != 24) return kJpegMissingArgument;
  if (scratch->file == INVALID_HANDLE_VALUE) {
    if (OpenTempFile(scratch) != 0) return kJpegNoScratch;
  } else if (scratch->enabled == 0) {
    // The user gave the file up on a full disk: no JPEG any more.
    return kJpegNoScratch;
  }
  DWORD total = 0;
  if (!RunCompression(scratch, *pixelKind == kImageDirect, width, rows, pixels, &total)) return kJpegNoScratch;
  if (total >= *size) return kJpegNotSmaller;
  if (scratch->file == INVALID_HANDLE_VALUE || scratch->enabled == 0 || FlushTempFile(scratch) != 0 ||
      SeekTempFile(scratch, 0) != 0)
    return kJpegNoScratch;
  if (ReadTempFile(scratch, pixels, total) != static_cast<int>(total)) return kJpegShortRead;
  *size = total;
  *pixelKind = kImageJpeg;
  *mark = kJpegMarkSent;
  return kJpegCompressed;
}

BOOL WriteJpegImage(RenderPdev* pdev, ImageDescriptor* descriptor, ImageBlockState* state, const BYTE* pixels) {
  if (!pdev || !descriptor || !state || !pixels) return FALSE;
  TempFileState* scratch = ImageScratchFile(pdev);
  if (!scratch) return TRUE;
  const bool direct = descriptor->pixelKind == kImageDirect;
  const DWORD width = descriptor->sourceWidth;
  const DWORD rows = descriptor->sourceHeight;
  const DWORD rowBytes = (DWORD{descriptor->bitsPerComponent} * width * (direct ? 3 : 1) + 7) / 8;
  const uint64_t bytes = uint64_t{rowBytes} * rows;
  if (bytes == 0 || bytes != descriptor->rawSize) return TRUE;
  LockedBlock block(descriptor->rawSize);
  if (!block.get()) return FALSE;
  std::memcpy(block.get(), pixels, descriptor->rawSize);
  ImageMethodRequest request{1, direct ? 24 : descriptor->bitsPerComponent, width, kImageModeJpeg,
                             descriptor->pixelKind, descriptor->rawSize, 2, 0xCC};
  int method = 0;
  ChooseImageMethod(request, &method);
  if (method != kMethodJpeg) return TRUE;
  BYTE kind = descriptor->pixelKind;
  BYTE mapping = state->colorMapping;
  if (kind == kImageIndexedGrey && descriptor->bitsPerComponent == 8) {
    if (!descriptor->palette) return TRUE;
    for (DWORD i = 0; i < descriptor->rawSize; ++i) {
      const BYTE index = block.get()[i];
      block.get()[i] = index < descriptor->paletteBytes ? descriptor->palette[index] : 0;
    }
    kind = kImageGrey;
    mapping = kColorMappingDirect;
  }
  DWORD size = descriptor->rawSize;
  BYTE mark = descriptor->jpegMark;
  const int result = CompressJpegImage(scratch, &kind, direct ? 24 : 8, width, rows, &mark, &size,
                                       block.get());
  // Anything short of a whole JPEG leaves the image to the rows as they are.
  if (result != kJpegCompressed || mark != kJpegMarkSent || mapping == kColorMappingIndexed) return TRUE;
  if (SetCursor(pdev, state->cursorX, state->cursorY) != 0 || SetColorSpace(pdev, state->colorSpace) != 0 ||
      BeginImage(pdev, mapping, state->colorDepth, static_cast<WORD>(width), static_cast<WORD>(rows),
                 static_cast<WORD>(descriptor->targetWidth), static_cast<WORD>(descriptor->targetHeight)) != 0 ||
      ReadImage(pdev, 0, static_cast<WORD>(rows), kCompressJpeg, 3, size) != 0 ||
      WriteStreamBytes(pdev->Output, size, block.get()) < 0)
    return FALSE;
  descriptor->pixelKind = kind;
  descriptor->jpegMark = mark;
  state->colorMapping = mapping;
  state->compressedBytes = size;
  return TRUE;
}

}  // namespace render
