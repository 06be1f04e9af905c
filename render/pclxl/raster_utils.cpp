/*
 * Prepares raster image data for output: shrinks 24-bit rows by weighted averaging, run-length
 * encodes bytes, swaps colour channels and picks an image method. For a reduction,
 * ComputeReducedSize gives the size, InitReducer builds one weight table per axis, AddRowToReducer
 * takes the source rows in order and now and then yields a finished row, and FreeReducer releases
 * the buffers. The ImageReducer carries all state between these calls. The other functions keep no
 * state.
 */
#include "render/pclxl/raster_utils.h"

#include <algorithm>
#include <cstring>

#include "compat/memory.h"

namespace render {
namespace {

// Accepts null, so slots that were never allocated can be passed in.
void FreeBlock(void* block) {
  if (block) GlobalFree(block);
}

// The weighted average of the source pixels of `w` (three bytes each) into
// `out`.
void AverageRun(const BYTE* pixels, const ReductionWeight& w, BYTE* out) {
  for (int c = 0; c < 3; ++c) {
    DWORD sum = DWORD{w.firstWeight} * pixels[3 * w.first + c];
    DWORD total = w.firstWeight;
    for (int k = w.first + 1; k < w.last; ++k) {
      sum += 256u * pixels[3 * k + c];
      total += 256;
    }
    // A run of one pixel was already counted through firstWeight, so adding it again here would
    // count it twice.
    if (w.last != w.first) {
      sum += DWORD{w.lastWeight} * pixels[3 * w.last + c];
      total += w.lastWeight;
    }
    // Adding half the total rounds to nearest. Values 10, 20, 33 with weights 256, 256, 128 sum to
    // 11904 over 640, about 18.6, and give 19.
    out[c] = static_cast<BYTE>(total ? (sum + total / 2) / total : 0);
  }
}

}  // namespace

// Returns 0 and leaves width and height untouched when reduction is disabled or an input is zero.
int ComputeReducedSize(DWORD sourceWidth, DWORD sourceHeight, DWORD targetWidth, DWORD targetHeight,
                       DWORD* width, DWORD* height, ImageReducer* reducer) {
  if (!reducer || !width || !height || reducer->enabled == 0) return 0;
  if (!sourceWidth || !sourceHeight || !targetWidth || !targetHeight) return 0;
  if (!reducer->xResolution || !reducer->yResolution) return 0;
  // Scales the target size from device to reduction resolution: 1200 at 600 with a reduction
  // resolution of 300 gives 600. A size that would shrink the source beyond kMaxReductionRatio is
  // raised, since InitReducer rejects such ratios, and the result never exceeds the source.
  auto axis = [](DWORD source, DWORD target, DWORD reduction, DWORD device) {
    DWORD size = std::max<DWORD>(static_cast<DWORD>(uint64_t{target} * reduction / device), 1);
    if (source / size > kMaxReductionRatio) size = source / kMaxReductionRatio + 1;
    return std::min(size, source);
  };
  *width = axis(sourceWidth, targetWidth, reducer->reductionResolution, reducer->xResolution);
  *height = axis(sourceHeight, targetHeight, reducer->reductionResolution, reducer->yResolution);
  return 1;
}

// Maps m outputs onto n inputs, with 256 standing for a whole input; needs 0 < m <= n. For n = 5,
// m = 2, output 0 takes inputs 0 and 1 whole and input 2 at 128; output 1 takes input 2 at 128,
// then 3 and 4 whole.
void BuildWeightTable(DWORD n, DWORD m, ReductionWeight* table) {
  for (DWORD i = 0; i < m; ++i) {
    const uint64_t at = uint64_t{i} * n;
    table[i].first = static_cast<int16_t>(at / m);
    table[i].firstWeight = static_cast<WORD>(256 - (at % m) * 256 / m);
  }
  for (DWORD i = 0; i + 1 < m; ++i) {
    // The next output starts on a whole input, so this one ends just before it. Otherwise both
    // share that input and their two weights for it add up to 256.
    if (table[i + 1].firstWeight == 256) {
      table[i].last = static_cast<int16_t>(table[i + 1].first - 1);
      table[i].lastWeight = 256;
    } else {
      table[i].last = table[i + 1].first;
      table[i].lastWeight = static_cast<WORD>(256 - table[i + 1].firstWeight);
    }
  }
  table[m - 1].last = static_cast<int16_t>(n - 1);
  table[m - 1].lastWeight = 256;
}

int InitReducer(ImageReducer* reducer, DWORD sourceWidth, DWORD sourceHeight, DWORD reducedWidth,
                DWORD reducedHeight) {
  if (!reducer || !sourceWidth || !sourceHeight || !reducedWidth || !reducedHeight) return 0;
  if (reducedWidth > sourceWidth || reducedHeight > sourceHeight) return 0;
  if (sourceWidth > 0xFFFF || sourceHeight > 0xFFFF) return 0;
  if (sourceWidth / reducedWidth > kMaxReductionRatio || sourceHeight / reducedHeight > kMaxReductionRatio)
    return 0;
  if (reducer->enabled) {
    // Both new tables must exist before the old ones are freed, so a failed allocation leaves the
    // reducer as it was.
    auto* horizontal = static_cast<ReductionWeight*>(GlobalAlloc(GPTR, reducedWidth * sizeof(ReductionWeight)));
    auto* vertical = static_cast<ReductionWeight*>(GlobalAlloc(GPTR, reducedHeight * sizeof(ReductionWeight)));
    if (!horizontal || !vertical) {
      FreeBlock(horizontal);
      FreeBlock(vertical);
      return 0;
    }
    BuildWeightTable(sourceWidth, reducedWidth, horizontal);
    BuildWeightTable(sourceHeight, reducedHeight, vertical);
    FreeBlock(reducer->horizontal);
    FreeBlock(reducer->vertical);
    reducer->horizontal = horizontal;
    reducer->vertical = vertical;
  }
  reducer->sourceWidth = static_cast<WORD>(sourceWidth);
  reducer->sourceHeight = static_cast<WORD>(sourceHeight);
  reducer->reducedWidth = static_cast<WORD>(reducedWidth);
  reducer->reducedHeight = static_cast<WORD>(reducedHeight);
  reducer->collectedRows = 0;
  reducer->rowsSeen = 0;
  reducer->currentRow = 0;
  return 1;
}

// Returns -1 on failure, 0 when the row was only collected, or the byte count of a finished row
// now in reducedRow. The caller must use that row before a later call overwrites it.
int AddRowToReducer(ImageReducer* reducer, const BYTE* row, DWORD rowBytes) {
  if (!reducer || !row || !reducer->horizontal || !reducer->vertical) return -1;
  if (reducer->collectedRows >= kReducerRows || reducer->currentRow >= reducer->reducedHeight) return -1;
  const DWORD sourceBytes = 3u * reducer->sourceWidth;
  const DWORD reducedBytes = 3u * reducer->reducedWidth;
  BYTE*& copy = reducer->rowCopies[reducer->collectedRows];
  if (!copy) {
    // Holds at least the full source width even if rowBytes is shorter, because the averaging
    // reads every source pixel.
    copy = static_cast<BYTE*>(GlobalAlloc(GPTR, std::max(rowBytes, sourceBytes)));
    if (!copy) return -1;
  }
  std::memcpy(copy, row, std::min(rowBytes, sourceBytes));
  ++reducer->collectedRows;
  ++reducer->rowsSeen;
  const ReductionWeight& v = reducer->vertical[reducer->currentRow];
  // rowsSeen counts source rows from the start of the image, so it equals last + 1 exactly when
  // the final row needed here has arrived.
  if (reducer->rowsSeen != static_cast<DWORD>(v.last) + 1) return 0;

  if (!reducer->reducedRow) {
    reducer->reducedRow = static_cast<BYTE*>(GlobalAlloc(GPTR, reducedBytes));
    if (!reducer->reducedRow) return -1;
  }
  for (WORD r = 0; r < reducer->collectedRows; ++r) {
    BYTE*& scaled = reducer->scaledRows[r];
    if (!scaled) {
      scaled = static_cast<BYTE*>(GlobalAlloc(GPTR, reducedBytes));
      if (!scaled) return -1;
    }
    if (reducer->reducedWidth < reducer->sourceWidth) {
      for (WORD x = 0; x < reducer->reducedWidth; ++x)
        AverageRun(reducer->rowCopies[r], reducer->horizontal[x], scaled + 3 * x);
    } else {
      std::memcpy(scaled, reducer->rowCopies[r], reducedBytes);
    }
  }
  if (reducer->reducedHeight >= reducer->sourceHeight) {
    std::memcpy(reducer->reducedRow, reducer->scaledRows[0], reducedBytes);
  } else {
    // The collected rows are v.first .. v.last; their weights as one run.
    const int rows = reducer->collectedRows;
    for (DWORD b = 0; b < reducedBytes; ++b) {
      DWORD sum = 0, total = 0;
      for (int r = 0; r < rows; ++r) {
        const DWORD weight = r == 0 ? v.firstWeight : (r == rows - 1 ? v.lastWeight : 256);
        sum += weight * reducer->scaledRows[r][b];
        total += weight;
      }
      reducer->reducedRow[b] = static_cast<BYTE>(total ? (sum + total / 2) / total : 0);
    }
  }
  // A lastWeight below 256 means the next reduced row needs this source row too. In the 5 to 2
  // case, row 2 is kept as the first collected row. Swapping pointers keeps both buffers owned by
  // the reducer.
  if (v.lastWeight != 256 && reducer->collectedRows > 0) {
    // The last row also starts the next reduced row.
    std::swap(reducer->rowCopies[0], reducer->rowCopies[reducer->collectedRows - 1]);
    reducer->collectedRows = 1;
  } else {
    reducer->collectedRows = 0;
  }
  ++reducer->currentRow;
  return static_cast<int>(reducedBytes);
}

// Clears each pointer, so a second call does nothing. AddRowToReducer then returns -1 until
// InitReducer builds new tables; the struct itself is not freed.
void FreeReducer(ImageReducer* reducer) {
  if (!reducer) return;
  for (int i = 0; i < kReducerRows; ++i) {
    FreeBlock(reducer->rowCopies[i]);
    reducer->rowCopies[i] = nullptr;
    FreeBlock(reducer->scaledRows[i]);
    reducer->scaledRows[i] = nullptr;
  }
  FreeBlock(reducer->reducedRow);
  reducer->reducedRow = nullptr;
  FreeBlock(reducer->horizontal);
  reducer->horizontal = nullptr;
  FreeBlock(reducer->vertical);
  reducer->vertical = nullptr;
}

// With a null out it only counts, which lets a caller size the buffer first. A literal is length -
// 1 followed by its bytes; a run is 1 - run as a signed byte, then the value. A A A B C C becomes
// FE A 00 B FF C.
DWORD EncodeRle(BYTE* out, const BYTE* bytes, DWORD count) {
  DWORD written = 0;
  auto put = [&](BYTE b) {
    if (out) out[written] = b;
    ++written;
  };
  DWORD i = 0;
  while (i < count) {
    // A lone final byte has no successor to compare with, so it is written as a literal of one.
    if (i + 1 == count) {
      put(0x00);
      put(bytes[i]);
      ++i;
    } else if (bytes[i] == bytes[i + 1]) {
      DWORD run = 2;
      const DWORD limit = count - i < 127 ? count - i : 127;
      // Eight bytes at a time while they all repeat the byte.
      uint64_t pattern;
      std::memset(&pattern, bytes[i], sizeof pattern);
      // The bound keeps each eight-byte read inside the input and the run within 127; the byte
      // loop below finishes the remainder.
      while (run + 8 <= limit) {
        uint64_t chunk;
        std::memcpy(&chunk, bytes + i + run, sizeof chunk);
        if (chunk != pattern) break;
        run += 8;
      }
      while (run < limit && bytes[i + run] == bytes[i]) ++run;
      put(static_cast<BYTE>(1 - static_cast<int>(run)));
      put(bytes[i]);
      i += run;
    } else {
      DWORD length = 1;
      // A literal stops before two equal bytes, so that pair can start a run of its own.
      while (i + length < count && length < 127 &&
             !(i + length + 1 < count && bytes[i + length] == bytes[i + length + 1]))
        ++length;
      put(static_cast<BYTE>(length - 1));
      for (DWORD k = 0; k < length; ++k) put(bytes[i + k]);
      i += length;
    }
  }
  return written;
}

// Expects packed three-byte pixels with no padding between rows, and exchanges the first and third
// byte of each.
void SwapRedBlue(BYTE* pixels, DWORD pixelsPerRow, DWORD rows) {
  if (!pixels) return;
  const uint64_t count = uint64_t{pixelsPerRow} * rows;
  for (uint64_t p = 0; p < count; ++p) std::swap(pixels[3 * p], pixels[3 * p + 2]);
}

// Returns 1 when the choice is kMethodNone and 0 otherwise; method may be null. Earlier tests win:
// mode 4 with deep pixels, modeValue 2 and rop3 0xCC gives kMethodJpeg, while another modeValue
// falls through to kMethodEight if width exceeds 8.
int ChooseImageMethod(const ImageMethodRequest& r, int* method) {
  int chosen = 0;
  const bool deep = r.bitsPerPixel == 24 && r.pixelKind == 4;
  const bool oneBitIndexed = r.bitsPerPixel == 1 && (r.pixelKind == 10 || r.pixelKind == 11);
  const bool known = r.mode == 4 || r.mode == 6 || r.mode == 7 || r.mode == 8;
  if (!r.sourcePresent || !known || r.bytes < 1024) {
    chosen = kMethodNone;
  } else {
    if (r.mode == 4 && (deep || (r.bitsPerPixel == 8 && (r.pixelKind == 3 || r.pixelKind == 10))) &&
        r.modeValue == 2 && r.rop3 == 0xCC)
      chosen = kMethodJpeg;
    if (!chosen && (r.mode == 4 || r.mode == 8) && r.width > 8 &&
        (deep || (r.bitsPerPixel == 8 && (r.pixelKind == 3 || r.pixelKind == 10 || r.pixelKind == 11))))
      chosen = kMethodEight;
    if (!chosen && r.mode != 6) chosen = oneBitIndexed ? kMethodOneBitSeven : kMethodNone;
    // Only mode 6 can still gain a method here, since the line above has settled one-bit images
    // for the other modes.
    if (!chosen) chosen = oneBitIndexed ? kMethodOneBitSix : kMethodNone;
  }
  if (method) *method = chosen;
  return chosen == kMethodNone ? 1 : 0;
}

}  // namespace render
