// The blocks the UI plug-in hands the render plug-in by escape on the same
// printer DC, as the RenderPdev keeps them, and the application escape
// interface's state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compat/win_types.h"
#include "compat/winddi.h"

namespace render {

struct RenderPdev;

// The DEVMODE block of escapes 0x5005 (in) and 0x5002 (out), 5,880 bytes.
// A NUL-terminated narrow text starts at kDevmodeBlockTextOffset; it is
// read only inside the block (a block with no NUL after that offset
// carries an empty text).
inline constexpr size_t kDevmodeBlockSize = 5880;
inline constexpr size_t kDevmodeBlockTextOffset = 693;
struct RenderDevmodeBlock {
  BYTE bytes[kDevmodeBlockSize];
};
static_assert(sizeof(RenderDevmodeBlock) == kDevmodeBlockSize);

// The job block of the UI plug-in, 6,148 bytes, on the PDEV's heap.
inline constexpr size_t kJobBlockSize = 6148;
struct RenderJobBlock6148 {
  BYTE bytes[kJobBlockSize];
};
static_assert(sizeof(RenderJobBlock6148) == kJobBlockSize);

// The state of the application escape interface (escapes 0x1071-0x1086),
// set when the PDEV is built (InitAppEscapeState) and carried to the next
// PDEV by ResetPDEV: its overrides stay in force for every later job of the
// PDEV until the application changes them.
struct AppEscapeState {
  int32_t appEscapeEnabled;  // 1 after command 1 of escape 0x1071, 0 after command 2
  DWORD appEscapeVersion;    // the interface version: 0x02000000 or the job's protocol
  int32_t ddm4103Value;
  int32_t colourDevice;  // 1 on a colour device
  WORD imageSequence;    // the last image id handed out (1 .. 0x4000, then 1 again)
  WORD imageId;          // the image being received; 0 none
  DWORD imageTotal;      // that image's size and the bytes received so far
  DWORD imageReceived;
  // The application's values for N-up, image order, N-up orientation, page
  // layout, poster and sides; -1 none.
  int16_t nupOverride;
  int16_t imageOrderOverride;
  int16_t nupOrientationOverride;
  int16_t layoutOverride;
  int16_t posterOverride;
  int16_t duplexOverride;
  WORD colourModeOverride;  // 0 automatic, 1 and 2 set by escape 0x1073; 0xFFFF none
  DWORD colourOverrideOn;   // 1 while the application controls the colour mode
  int32_t overridesApplied; // 1 once the overrides were applied to the job
  WORD saved[7];            // sides, N-up, image order, N-up orientation, layout, poster, colour before them
};

// The escape state's 12-byte snapshot (escapes 0x5028 and 0x5029).
struct AppEscapeSnapshot {
  int32_t appEscapeEnabled;
  int32_t colourOverrideOn;
  WORD colourModeOverride;
  BYTE reserved[2];
};
static_assert(sizeof(AppEscapeSnapshot) == 12);

// The application's overrides written to the job's settings before they are
// derived at the first page: the current sides, N-up, image order, N-up
// orientation, page layout, poster and colour are saved, then every
// override that is not -1 is written (N-up, image order and orientation
// only while IsFeatureChangeable allows it), and the colour becomes
// automatic while the application controls it. 0; -1 for a missing
// argument.
int ApplyAppEscapeOverrides(RenderPdev* pdev, AppEscapeState* state);
// Sets the escape state of a new PDEV: interface off, its version, the
// colour kind, no overrides. 0; -1 without a PDEV.
int InitAppEscapeState(RenderPdev* pdev);
// 1 when the application may change the N-up (295), image order (264) or
// N-up orientation (294): its feature is not marked "NotChange", or the
// interface is off. Other ids: 1.
int IsFeatureChangeable(RenderPdev* pdev, WORD ddmId);

// A row of the application interface's descriptor table.
struct DdmEscapeDescriptor {
  WORD id;
  WORD escape;
  DWORD minimumVersion;
  DWORD flags;
  DWORD valueA;
  DWORD valueB;
};
static_assert(sizeof(DdmEscapeDescriptor) == 20);
// 0 with the descriptor of `id` copied to `out` (optional) when the
// interface offers it for this job; -1 when not.
int HandleDdmEscape(RenderPdev* pdev, WORD id, DdmEscapeDescriptor* out);

// The JPEG checks of the application's bitmap. ScanJpegMarkers walks the
// markers of `length` bytes: a frame header gives its component count in
// *components and 0; the end of the image before any frame gives the bits
// 1 (a start of image was seen) and 2 (the end); -1 for bytes that run out
// or a start of image that is not first.
int ScanJpegMarkers(const BYTE* bytes, int* components, DWORD length);
// 1 when the application's bitmap of `block` (`length` bytes that can be
// read) is a sound colour JPEG: its image header's two reserved words 0,
// its sizes those of its bitmap information, compression JPEG, a rotation
// of 0, 90, 180 or 270, and a frame header with more than one component.
// 0 otherwise.
struct DownloadedBitmapHeader;
int IsAcceptableJpeg(const BYTE* block, const DownloadedBitmapHeader* header, DWORD length);

// The escape 0x1072 input block (little-endian u32 fields at these bytes):
// the block size (0 not given), the offset of the image header in the
// block, the image's total size, the offset of this chunk in the image, the
// chunk's length, the image id (0 for a new image), then an int16 rotation
// and the offset of an optional clip box. Offsets count from the block's
// start.
inline constexpr DWORD kAppImageBlockSizeAt = 0;
inline constexpr DWORD kAppImageHeaderOffsetAt = 8;
inline constexpr DWORD kAppImageTotalAt = 12;
inline constexpr DWORD kAppImageChunkOffsetAt = 16;
inline constexpr DWORD kAppImageChunkLengthAt = 20;
inline constexpr DWORD kAppImageIdAt = 24;
inline constexpr DWORD kAppImageRotationAt = 28;
inline constexpr DWORD kAppImageClipBoxAt = 32;
inline constexpr DWORD kAppImageFieldsBytes = 36;

// Closes the application image whose parts are still being received (its
// last part not yet given): the rest of its data is sent as zeros and the
// image ended, so the page can end. Nothing to do without one. 0; -1 when
// what closes it cannot be written.
int CloseOpenAppImage(RenderPdev* pdev);

// A block an escape of the UI plug-in handed over (GlobalAlloc), and its
// size.
struct EscapeBlob {
  BYTE* data;
  DWORD size;
};

// The job's blocks from the UI plug-in's escapes, freed with the job's
// resources; ResetPDEV moves them with the job.
struct RenderEscapeBlobs {
  BYTE* headerFooterInfo;  // escape 0x5007: HeaderFooterParts (GlobalAlloc)
  BYTE* pageMarks;         // escape 0x5025: PageMarksTable and its data (GlobalAlloc)
  EscapeBlob jobData8197;  // escape 0x502D, or job-data item 8197
  EscapeBlob blob502F;
  EscapeBlob jobData8198;  // escape 0x5031 or 0x1078, or job-data item 8198
  EscapeBlob blob5032;
  EscapeBlob storeWholeJob;  // escape 0x5041: the job is stored whole
  int32_t formStoreMode;     // escape 0x502B
  int32_t overlayTransformSaved;  // 1 once the watermark overlay saved the page transform
  float overlayTransform[6];
  // The application image whose parts are being written in this job's
  // stream, and its rotation.
  int32_t appImageOpen;
  int16_t appImageRotation;
};

// The parts of the header and footer texts escape 0x5007 stored: parts 1
// to 5 (GlobalAlloc, each of its fixed size) and a value kept 0.
struct HeaderFooterParts {
  BYTE* parts[5];
  DWORD reserved;
};

// The page-marks table of escape 0x5025, followed in its block by the
// entries: pointers to the data, to data + size * count, and that + 4.
struct PageMarksTable {
  DWORD count;
  DWORD entrySize;
  BYTE* data;
  BYTE* second;
  BYTE* third;
};

// The header and footer information of escapes 0x5006 and 0x5007.
inline constexpr size_t kHeaderFooterInfoSize = 768;

// Frees every block of `blobs` and zeroes the record.
void FreeEscapeBlobs(RenderEscapeBlobs& blobs);

// The render escape handler, which answers what the private escape filter
// declines: GDI's escapes (QUERYESCSUPPORT, SETCOPYCOUNT, PASSTHROUGH,
// GETTECHNOLOGY), the application escape interface (0x1071-0x1086) and the
// UI plug-in's numeric escapes (0x5001-0x5044, 0x5100). 1 done, 0 not
// supported or refused, a negative value for bad arguments or failures.
// Every escape but QUERYESCSUPPORT on a missing or damaged PDEV: 0 with
// ERROR_INVALID_PARAMETER. Every record is read only within `inputSize`
// bytes and written only within `outputSize` bytes.
ULONG HandleRenderEscape(SURFOBJ* surface, ULONG code, ULONG inputSize, PVOID input, ULONG outputSize,
                         PVOID output);

// The escape codes of the application interface and the UI plug-in.
inline constexpr ULONG kEscAppInterface = 0x1071;
inline constexpr ULONG kEscAppImage = 0x1072;
inline constexpr ULONG kEscAppColour = 0x1073;
inline constexpr ULONG kEscAppLayout = 0x1074;
inline constexpr ULONG kEscAppBlob = 0x1078;
inline constexpr DWORD kAppInterfaceSignature = 0x4B505045;  // "KPPE"

// escapeLock bits of JobSettings.
inline constexpr int16_t kEscapeLockBlocks = 0x10;
inline constexpr int16_t kEscapeLockExplicitUnlock = 0x01;

// The parts of the handler, each on a PDEV whose markers were checked.
ULONG HandleAppEscape(RenderPdev* pdev, ULONG code, ULONG inputSize, const BYTE* input, ULONG outputSize,
                      BYTE* output);
// The QUERYESCSUPPORT answer of an application escape.
ULONG QueryAppEscape(RenderPdev* pdev, ULONG code);
// Escapes 0x5001, 0x5003, 0x5004, 0x5006, 0x5007, 0x5008 and 0x5100.
LONG GetOverlayPageInfo(RenderPdev* pdev, ULONG inputSize, const BYTE* input, ULONG outputSize, BYTE* output);
LONG SwitchWatermarkOverlay(RenderPdev* pdev, ULONG inputSize, const BYTE* input, ULONG outputSize, BYTE* output);
LONG SwitchHeaderFooterOverlay(RenderPdev* pdev, ULONG inputSize, const BYTE* input, ULONG outputSize,
                               BYTE* output);
LONG PlaceOverlayLayout(RenderPdev* pdev, ULONG inputSize, const BYTE* input);
LONG GetHeaderFooterInfo(RenderPdev* pdev, BYTE* output);
LONG SetHeaderFooterInfo(RenderPdev* pdev, const BYTE* input);
LONG SetPaperRegion(RenderPdev* pdev, BYTE region);
// True when the current page is placed a quarter turn.
bool IsQuarterTurnedPage(const RenderPdev* pdev);

}  // namespace render
