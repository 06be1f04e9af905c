// The image store: the bands of one picture held back for the colour
// engine, which corrects a picture from all of its content, until
// something else is drawn or the page ends; then the engine looks at all of
// them, converts them, and they are written as images.
#pragma once

#include <cstdint>

#include "compat/win_types.h"
#include "compat/winddi.h"
#include "render/pclxl/output_channel.h"
#include "render/pclxl/raster_encoding.h"

namespace render {

struct RenderPdev;
struct ColorContext;

// Where a held image is drawn: its target rectangle, a copy of the clip
// object and, for a complex clip, a copy of its path (GlobalAlloc): the
// records, then all their points, (2 x records + points) x 8 bytes.
struct StoredClip {
  RECTL target;
  CLIPOBJ clip;
  PATHDATA* path;
  DWORD pathBytes;
  DWORD pathRecords;
};

// One held image (GlobalAlloc, zeroed).
struct StoredImage {
  StoredImage* next;
  StoredClip clip;
  ImageDescriptor descriptor;  // a direct image: no palette
  HGLOBAL pixels;              // moveable: the rows, three bytes a pixel, blue first
  BYTE* locked;                // the pixels' address while locked, else none
  StoredImage* previous;
};

// The picture being collected.
inline constexpr int16_t kPictureCollecting = 3;

// One per job (GlobalAlloc), freed with the job's resources with the
// images it holds.
struct ImageStore {
  WORD limit;  // queried DDM 330 at the document start
  // The scratch file of the JPEG compression (GlobalAlloc), opened at the
  // first JPEG and reused for every image of the job; its `kind` is the
  // job's image compression mode (raster_encoding.h), from `limit`.
  TempFileState* scratch;
  int16_t pictureKind;    // kPictureCollecting, else 0
  int16_t pictureDepth;   // source bits per pixel: 16, 24 or 32
  int32_t pictureWidth;   // shared by the picture's bands; 0 when only the height is
  int32_t pictureHeight;  // shared by the picture's bands; 0 when only the width is
  int32_t firstWidth;     // the picture's first band
  int32_t firstHeight;
  int32_t count;
  StoredImage* first;
  StoredImage* last;
};

// The job's scratch file; null without a store.
TempFileState* ImageScratchFile(RenderPdev* pdev);
// The job's image compression mode: the scratch file's kind, or plain
// without one.
BYTE ImageCompressionMode(RenderPdev* pdev);

// Makes the job's store with `limit` (the scratch file not yet open); -1
// when it cannot be had (the PDEV keeps none).
int CreateImageStore(RenderPdev* pdev, WORD limit);
// Frees the job's store with every image it holds (pixels and all) and
// deletes its scratch file. Nothing without one.
void FreeImageStore(RenderPdev* pdev);

// Whether the job's colour context holds images back for the engine.
bool ImagesHeld(const RenderPdev* pdev);

// Results of GroupImageForEngine.
inline constexpr int kGroupNewPicture = 6;
inline constexpr int kGroupSamePicture = 7;
inline constexpr int kGroupNotStorable = 8;
// Decides whether an image of `width` x `height` at `bits` (mode 2, ROP3
// `rop3`) continues the picture being collected. Only 16-, 24- and 32-bit
// copies (ROP3 0xCC) are storable; any other clears the picture. A band of
// the picture's depth continues it when it shares the width, or the height
// (the picture then keeps only what all its bands share); else a new
// picture starts with this band.
int GroupImageForEngine(ImageStore* store, DWORD width, DWORD height, int bits, int mode, BYTE rop3);

// Copies the target rectangle and the clip (and the path of a complex
// clip, which is deleted again) into `copy` (zeroed first): 0; -1 for a
// missing clip or copy, a complexity other than trivial, rectangle and
// complex, an empty path, or no memory for the path.
int CopyClipForStore(const RECTL* target, CLIPOBJ* clip, StoredClip* copy);
// Holds an image: a new entry after the last with the clip's copy, the
// descriptor and the pixels (a locked moveable block: `*pixels` and
// `*handle`). 0 held: the store owns the memory and `*pixels` and
// `*handle` are cleared; -1 the clip cannot be copied or the pixels cannot
// be taken over (the caller keeps its memory); -2 no memory for the entry.
int StoreImage(ImageStore* store, CLIPOBJ* clip, const RECTL* target, const ImageDescriptor* descriptor,
               BYTE** pixels, HGLOBAL* handle);

// Locks the entry's pixels once (a second lock gives the same address): 0;
// -1 without pixels or when they cannot be locked.
int LockStoredImage(StoredImage* entry, BYTE** pixels, HGLOBAL* handle);
// Unlocks the entry's pixels; it takes only its own address and handle
// (while locked) or, an entry without memory, any pair, which it then
// owns. The handle is kept, the address forgotten. 0; -1 otherwise.
int UnlockStoredImage(StoredImage* entry, BYTE* pixels, HGLOBAL handle);
// Takes the first or the last entry out of the store (its path copy freed,
// and with `freePixels` its pixels) and frees it: 0; -1 for an entry in the
// middle, or not in a non-empty store.
int RemoveImageStoreEntry(ImageStore* store, StoredImage* entry, int freePixels);

// The colour steps of the held images through the context's image steps:
// a first pass from the first image to the last (monitor transform, image
// profile and, while images are held for the engine, the engine's look at
// each), the engine's answer whether it converts, then a second pass (the
// engine's conversion, the image adjustment). `engine` 0 runs no engine.
// 0; -1 an image cannot be locked; -2 no memory; -6 the engine failed.
int ProcessImageStore(ColorContext* context, ImageStore* store, int engine);
// Writes the held images, the first first, each removed when written: 1
// when all were; 0 when one could not be (clip, JPEG or write failed).
int EmitStoredImages(RenderPdev* pdev);
// Processes (`engine` 1: with the colour engine) and writes the held
// images: 0; -1 when that failed, every held image then dropped. 0 without
// a store; -1 for a null PDEV.
int FlushImageStore(RenderPdev* pdev, int engine);

}  // namespace render
