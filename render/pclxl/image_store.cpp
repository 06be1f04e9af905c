/*
 * Holds images back in a doubly linked list so that a colour engine can look at all pieces of one
 * picture before any piece is written. GroupImageForEngine decides whether an image continues the
 * current picture, and StoreImage takes over its pixels with a private copy of its clip.
 * FlushImageStore then runs the transforms and the engine over the whole list and writes the
 * images in the order they were stored. The held bit in the colour context links these stages: it
 * says whether the engine takes part. Pixel memory stays unlocked between stages and is locked by
 * whichever stage works on it.
 */
#include "render/pclxl/image_store.h"

#include <cstring>
#include <utility>

#include "compat/kernel.h"
#include "compat/memory.h"
#include "render/entry/render_pdev.h"
#include "render/pclxl/clip_object.h"
#include "render/pclxl/color_engine.h"
#include "render/pclxl/colour_detection.h"
#include "render/pclxl/colour_transform.h"
#include "render/pclxl/graphics_state.h"
#include "render/pclxl/raster_utils.h"

namespace render {
namespace {

constexpr int kStorableMode = 2;
constexpr BYTE kCopyRop = 0xCC;
// Grey is not among these steps: held images are written as 8-bit RGB.
constexpr WORD kRunSteps = kStepAdjustment | kStepMonitor | kStepProfile | kStepImagesHeld;

// The path of a complex clip in the copy's format: the records, then all
// their points.
bool CopyClipPath(PATHOBJ* path, StoredClip* copy) {
  uint64_t records = 0, points = 0;
  PATHOBJ_vEnumStart(path);
  BOOL more = FALSE;
  // The call that returns FALSE still delivers the last record, so the test comes after the record
  // is used.
  do {
    PATHDATA d{};
    more = PATHOBJ_bEnum(path, &d);
    if (d.count == 0 || !d.pptfx) continue;
    ++records;
    points += d.count;
  } while (more);
  if (points == 0) return false;
  const uint64_t size = (2 * records + points) * 8;
  // Keeps the size within what the DWORD field and a 32-bit SIZE_T can hold.
  if (size > 0x7FFFFFFFull) return false;
  auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(size)));
  if (!block) return false;
  auto* out = reinterpret_cast<PATHDATA*>(block);
  auto* at = reinterpret_cast<POINTFIX*>(block + records * sizeof(PATHDATA));
  size_t r = 0;
  PATHOBJ_vEnumStart(path);
  do {
    PATHDATA d{};
    more = PATHOBJ_bEnum(path, &d);
    // The test on r keeps the second pass from writing more records than the first one counted.
    if (d.count == 0 || !d.pptfx || r == records) continue;
    out[r++] = PATHDATA{d.flags, d.count, at};
    std::memcpy(at, d.pptfx, d.count * sizeof(POINTFIX));
    at += d.count;
  } while (more);
  PATHOBJ_vEnumStart(path);
  // The first record is also the start of the block, so freeing this pointer releases the points
  // too.
  copy->path = out;
  copy->pathBytes = static_cast<DWORD>(size);
  copy->pathRecords = static_cast<DWORD>(r);
  return true;
}

// The fields are reset, so a second call on the same copy does nothing.
void FreeClipCopy(StoredClip* copy) {
  if (copy->path) GlobalFree(copy->path);
  copy->path = nullptr;
  copy->pathBytes = 0;
  copy->pathRecords = 0;
}

// Every held image taken out, its pixels freed.
void DropStoredImages(ImageStore* store) {
  while (store->first) {
    // A refused removal leaves the head in place, so without the break this loop would not end.
    if (RemoveImageStoreEntry(store, store->first, 1) != 0) break;
  }
}

// The pixels of an entry, locked, or null.
BYTE* LockedPixels(StoredImage* entry) {
  BYTE* pixels = nullptr;
  HGLOBAL handle = nullptr;
  return LockStoredImage(entry, &pixels, &handle) == 0 ? pixels : nullptr;
}

// Passing the entry's own handle and pointer satisfies the match that UnlockStoredImage demands.
void Unlock(StoredImage* entry) { UnlockStoredImage(entry, entry->locked, entry->pixels); }

// The number of pixels of a held image; 0 when its rows do not hold them.
size_t PixelCount(const StoredImage* entry) {
  const ImageDescriptor& d = entry->descriptor;
  const size_t n = size_t{d.sourceWidth} * d.sourceHeight;
  return n != 0 && d.rawSize >= 3 * n ? n : 0;
}

// The first pass over one image: its transforms and the engine's look.
int FirstPass(ColorContext* c, StoredImage* entry, WORD steps) {
  BYTE* pixels = LockedPixels(entry);
  if (!pixels) return -1;
  const size_t n = PixelCount(entry);
  const DWORD raw = entry->descriptor.rawSize;
  auto* work = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, raw ? raw : 1));
  if (!work) {
    Unlock(entry);
    return -2;
  }
  // The steps run on a copy, so the held pixels stay unchanged if the engine refuses the image.
  std::memcpy(work, pixels, raw);
  if (steps & kStepMonitor) ApplyColorTransform(c->monitor, work, work, n);
  if (steps & kStepProfile) ApplyColorTransform(c->imageProfile, work, work, n);
  int result = 0;
  if (steps & kStepImagesHeld) {
    // The engine gets the pixels after the monitor and profile transforms, which is the form that
    // the second pass later hands it for conversion.
    if (c->entries.param(c->engine, work, entry->descriptor.sourceWidth, entry->descriptor.sourceHeight) != 0)
      result = -6;
  }
  if (result == 0) std::memcpy(pixels, work, raw);
  GlobalFree(work);
  Unlock(entry);
  return result;
}

// The second pass over one image: the engine's conversion, the adjustment.
int SecondPass(ColorContext* c, StoredImage* entry, WORD startSteps) {
  BYTE* pixels = LockedPixels(entry);
  if (!pixels) return -1;
  const size_t n = PixelCount(entry);
  const DWORD raw = entry->descriptor.rawSize;
  auto* work = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, raw ? raw : 1));
  if (!work) {
    Unlock(entry);
    return -2;
  }
  int result = 0;
  // The current bit is tested here, not the one from the start, because the engine's answer
  // between the passes may have cleared it. The adjustment below goes by the starting steps and so
  // still runs in that case.
  if (c->imageSteps & kStepImagesHeld) {
    if (c->entries.convert(c->engine, pixels, work, entry->descriptor.sourceWidth,
                           entry->descriptor.sourceHeight) != 0)
      result = -6;
  } else {
    std::memcpy(work, pixels, raw);
  }
  if (result == 0) {
    if (startSteps & kStepAdjustment) ApplyColorAdjustment(c->imageAdjustment, work, work, n);
    std::memcpy(pixels, work, raw);
  }
  GlobalFree(work);
  Unlock(entry);
  return result;
}

// Writes one held image; true when it was written.
bool EmitOneStoredImage(RenderPdev* pdev, StoredImage* entry) {
  BYTE* pixels = LockedPixels(entry);
  if (!pixels) return false;
  StoredClip& clip = entry->clip;
  const PathRecordList list{clip.path, clip.pathRecords};
  if (SetRop(pdev, kCopyRop) != 0 || ClipToObject(pdev, &clip.clip, &clip.target, clip.path ? &list : nullptr) != 1)
    return false;
  ImageDescriptor& d = entry->descriptor;
  DWORD width = d.sourceWidth;
  DWORD height = d.sourceHeight;
  if (width == 0 || height == 0 || PixelCount(entry) == 0) return false;
  LONG cursorX = static_cast<LONG>(d.x);
  LONG cursorY = static_cast<LONG>(d.y);
  bool rotated = false;
  // Only images above 64 pixels in both directions are turned. If the turn fails, the image goes
  // out unrotated.
  if (pdev->JobPage.trayPaperValue != 0 && width > 64 && height > 64) {
    BYTE* turned = nullptr;
    if (RotateImage90(pdev->JobResources.ImageWork, width, height, static_cast<LONG>(3 * width), 24, pixels,
                      &turned) == 0 &&
        turned) {
      std::memcpy(pixels, turned, size_t{3} * width * height);
      // The x position needs the old cursorY, so it is computed before cursorY is replaced. An
      // image at (100, 200) with a target height of 50 moves to (-250, 100) in the turned page.
      cursorX = -(cursorY + d.targetHeight);
      cursorY = static_cast<LONG>(d.x);
      std::swap(width, height);
      std::swap(d.targetWidth, d.targetHeight);
      d.sourceWidth = static_cast<WORD>(width);
      d.sourceHeight = static_cast<WORD>(height);
      rotated = true;
      // The page is turned before the cursor is set, since the new position is in turned
      // coordinates.
      if (SetPageRotation(pdev, 90) != 0) return false;
    }
  }
  if (SetCursor(pdev, cursorX, cursorY) != 0) return false;
  ImageBlockState state{};
  state.cursorX = cursorX;
  state.cursorY = cursorY;
  state.colorMapping = kColorMappingDirect;
  state.colorSpace = kColorSpaceRgb;
  state.colorDepth = kColorDepth8Bit;
  if (SetColorSpace(pdev, kColorSpaceRgb) != 0) return false;
  bool sentAsJpeg = false;
  if (ImageCompressionMode(pdev) == kImageModeJpeg) {
    d.bitsPerComponent = 8;
    if (!WriteJpegImage(pdev, &d, &state, pixels)) return false;
    // The JPEG writer can succeed without sending anything; the mark tells, and the image then
    // goes out as plain blocks below.
    sentAsJpeg = d.jpegMark == kJpegMarkSent;
  }
  if (!sentAsJpeg) {
    if (BeginImage(pdev, kColorMappingDirect, kColorDepth8Bit, static_cast<WORD>(width), static_cast<WORD>(height),
                   static_cast<WORD>(d.targetWidth), static_cast<WORD>(d.targetHeight)) != 0)
      return false;
    // The pixels are held blue first while the RGB colour space expects red first. The swap waits
    // until here so that the JPEG writer gets them in their held order.
    SwapRedBlue(pixels, width, height);
    state.compression = kBlockNone;
    if (WriteImageBlocks(pdev, 3 * width, height, &state, pixels) != 1) return false;
  }
  if (EmitByte(pdev, kOpEndImage) != 0) return false;
  // 90 and 270 make a full turn, which puts the page back for whatever is drawn next.
  if (rotated && SetPageRotation(pdev, 270) != 0) return false;
  return true;
}

}  // namespace

int CreateImageStore(RenderPdev* pdev, WORD limit) {
  if (!pdev) return -1;
  // An existing store is freed along with its images, which are not written.
  FreeImageStore(pdev);
  auto* store = static_cast<ImageStore*>(GlobalAlloc(GPTR, sizeof(ImageStore)));
  if (!store) return -1;
  store->limit = limit;
  store->scratch = static_cast<TempFileState*>(GlobalAlloc(GPTR, sizeof(TempFileState)));
  if (!store->scratch) {
    GlobalFree(store);
    return -1;
  }
  InitTempFileState(store->scratch, false, pdev->Output ? pdev->Output->instance : nullptr);
  // The compression mode is kept in the scratch file's state, where ImageCompressionMode looks it
  // up.
  store->scratch->kind = ImageModeOfSetting(static_cast<int16_t>(limit));
  pdev->JobResources.Images = store;
  return 0;
}

void FreeImageStore(RenderPdev* pdev) {
  if (!pdev || !pdev->JobResources.Images) return;
  ImageStore* store = pdev->JobResources.Images;
  DropStoredImages(store);
  if (TempFileState* scratch = store->scratch) {
    // Either an open handle or a name is enough reason to delete the file.
    if (scratch->file != INVALID_HANDLE_VALUE || scratch->name[0]) DeleteTempFile(scratch);
    GlobalFree(scratch);
  }
  GlobalFree(pdev->JobResources.Images);
  pdev->JobResources.Images = nullptr;
}

TempFileState* ImageScratchFile(RenderPdev* pdev) {
  return pdev && pdev->JobResources.Images ? pdev->JobResources.Images->scratch : nullptr;
}

BYTE ImageCompressionMode(RenderPdev* pdev) {
  const TempFileState* scratch = ImageScratchFile(pdev);
  return scratch ? scratch->kind : kImageModePlain;
}

bool ImagesHeld(const RenderPdev* pdev) {
  return pdev && pdev->JobResources.Color && (pdev->JobResources.Color->imageSteps & kStepImagesHeld);
}

// A picture grows in one direction. After 600 x 100, an image of 600 x 40 matches in width, so the
// height becomes 0, meaning it no longer matters, and from then on only the width of 600 counts.
// Equal height fixes the other direction in the same way, and two images of equal size leave both
// open. A change of depth or a mismatch starts a new picture with this image's size.
int GroupImageForEngine(ImageStore* store, DWORD width, DWORD height, int bits, int mode, BYTE rop3) {
  if (!store) return kGroupNotStorable;
  if ((bits != 16 && bits != 24 && bits != 32) || mode != kStorableMode || rop3 != kCopyRop) {
    // Forgetting the picture makes the next storable image start a new one, even if its size would
    // have matched.
    store->pictureKind = 0;
    store->pictureDepth = 0;
    store->pictureWidth = store->pictureHeight = 0;
    store->firstWidth = store->firstHeight = 0;
    return kGroupNotStorable;
  }
  const auto w = static_cast<int32_t>(width);
  const auto h = static_cast<int32_t>(height);
  if (store->pictureKind == kPictureCollecting && store->pictureDepth == bits) {
    if (store->pictureWidth != 0 && store->pictureHeight != 0) {
      if (store->pictureWidth == w) {
        if (store->pictureHeight != h) store->pictureHeight = 0;
        return kGroupSamePicture;
      }
      if (store->pictureHeight == h) {
        store->pictureWidth = 0;
        return kGroupSamePicture;
      }
    } else if (store->pictureWidth != 0) {
      if (store->pictureWidth == w) return kGroupSamePicture;
    } else if (store->pictureHeight != 0) {
      if (store->pictureHeight == h) return kGroupSamePicture;
    }
  }
  store->pictureKind = kPictureCollecting;
  store->pictureDepth = static_cast<int16_t>(bits);
  store->pictureWidth = store->firstWidth = w;
  store->pictureHeight = store->firstHeight = h;
  return kGroupNewPicture;
}

// The clip object and its path belong to the graphics engine and may be gone by the time the image
// is written, hence the copy. A null clip fails, although the target has been copied by then.
int CopyClipForStore(const RECTL* target, CLIPOBJ* clip, StoredClip* copy) {
  if (!copy) return -1;
  *copy = StoredClip{};
  if (target) copy->target = *target;
  if (!clip) return -1;
  switch (clip->iDComplexity) {
    case DC_TRIVIAL:
    case DC_RECT: copy->clip = *clip; return 0;
    case DC_COMPLEX: {
      PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
      if (!path) return -1;
      const bool copied = CopyClipPath(path, copy);
      // The path from CLIPOBJ_ppoGetPath belongs to the caller and is released whether or not the
      // copy worked.
      EngDeletePath(path);
      if (!copied) return -1;
      copy->clip = *clip;
      return 0;
    }
  }
  return -1;
}

// On success the store owns the pixel block and the caller's pointer and handle become null; on
// failure both stay with the caller.
int StoreImage(ImageStore* store, CLIPOBJ* clip, const RECTL* target, const ImageDescriptor* descriptor, BYTE** pixels,
               HGLOBAL* handle) {
  if (!store || !descriptor || !pixels || !handle || !*handle) return -1;
  StoredClip copy{};
  if (CopyClipForStore(target, clip, &copy) != 0) return -1;
  auto* entry = static_cast<StoredImage*>(GlobalAlloc(GPTR, sizeof(StoredImage)));
  if (!entry) {
    FreeClipCopy(&copy);
    return -2;
  }
  // Appending at the end keeps drawing order, since the images are written from the head.
  entry->previous = store->last;
  if (store->last) store->last->next = entry;
  else store->first = entry;
  store->last = entry;
  ++store->count;
  entry->clip = copy;
  entry->descriptor = *descriptor;
  // The palette belongs to the caller, so the entry must not keep a pointer to it.
  entry->descriptor.palette = nullptr;
  if (UnlockStoredImage(entry, *pixels, *handle) != 0) {
    // The entry is the last one, so it can be removed. The 0 leaves the pixel block alone, as it
    // is still the caller's.
    RemoveImageStoreEntry(store, entry, 0);
    return -1;
  }
  *pixels = nullptr;
  *handle = nullptr;
  return 0;
}

int LockStoredImage(StoredImage* entry, BYTE** pixels, HGLOBAL* handle) {
  if (!entry || !pixels || !handle || !entry->pixels) return -1;
  // Repeated calls return the same pointer without a further GlobalLock, so a single unlock is
  // enough.
  if (!entry->locked) {
    entry->locked = static_cast<BYTE*>(GlobalLock(entry->pixels));
    if (!entry->locked) return -1;
  }
  *pixels = entry->locked;
  *handle = entry->pixels;
  return 0;
}

int UnlockStoredImage(StoredImage* entry, BYTE* pixels, HGLOBAL handle) {
  if (!entry) return -1;
  if (entry->pixels) {
    if (handle != entry->pixels || pixels != entry->locked) return -1;
  } else {
    // An entry without memory takes over the caller's (locked) block.
    if (!handle) return -1;
  }
  if (pixels) {
    // GlobalUnlock returns zero both on failure and when the last lock goes. Only the last error
    // tells them apart, so it is cleared first.
    SetLastError(NO_ERROR);
    if (!GlobalUnlock(handle) && GetLastError() != NO_ERROR) return -1;
  }
  entry->pixels = handle;
  entry->locked = nullptr;
  return 0;
}

// Removes entries at either end of the list only; one in the middle is refused with -1. The clip
// copy goes in any case, the pixels only with freePixels.
int RemoveImageStoreEntry(ImageStore* store, StoredImage* entry, int freePixels) {
  if (!store || !entry || !store->first || store->count <= 0) return -1;
  if (store->first == entry && store->last == entry) {
    store->first = store->last = nullptr;
  } else if (store->first == entry) {
    store->first = entry->next;
    store->first->previous = nullptr;
  } else if (store->last == entry) {
    store->last = entry->previous;
    store->last->next = nullptr;
  } else {
    return -1;
  }
  FreeClipCopy(&entry->clip);
  if (freePixels && entry->pixels) {
    if (entry->locked) GlobalUnlock(entry->pixels);
    GlobalFree(entry->pixels);
  }
  GlobalFree(entry);
  --store->count;
  return 0;
}

// The engine is called in a fixed order: begin, param for each image, end, convert for each image,
// deleteParam. All images must pass through the first pass before end, because its answer covers
// the whole picture.
int ProcessImageStore(ColorContext* c, ImageStore* store, int engine) {
  if (!store) return -1;
  if (engine == 0 && c) c->imageSteps &= ~kStepImagesHeld;
  if (!store->first) return 0;
  if (!c) return 0;
  // Images are held only while an engine is in use; without one the bit
  // means nothing.
  if ((c->imageSteps & kStepImagesHeld) && (!c->engine || !c->entries.begin)) c->imageSteps &= ~kStepImagesHeld;
  // The steps are remembered because the engine's answer may clear the held bit while deleteParam
  // and the adjustment still depend on how the run began.
  const WORD start = c->imageSteps;
  const bool run = (start & kStepImagesHeld) != 0;
  if (run && c->entries.begin(c->engine, c->engineMode & 0xFF, 1) != 0) return -6;
  if ((start & kRunSteps) == 0) return 0;
  int result = 0;
  if (start & (kStepMonitor | kStepProfile | kStepImagesHeld)) {
    for (StoredImage* e = store->first; e && result == 0; e = e->next) result = FirstPass(c, e, start);
  }
  if (result == 0 && run) {
    const int answer = c->entries.end(c->engine);
    if (answer == 1) c->imageSteps &= ~kStepImagesHeld;  // the engine wants no conversion
    else if (answer != 0) result = -6;
  }
  // With an adjustment alone the first pass is skipped and this one does all the work.
  if (result == 0 && ((c->imageSteps & kStepImagesHeld) || (start & kStepAdjustment))) {
    for (StoredImage* e = store->first; e && result == 0; e = e->next) result = SecondPass(c, e, start);
  }
  // The engine's parameters of the picture go, also after a failure.
  if (run) c->entries.deleteParam(c->engine);
  return result;
}

int EmitStoredImages(RenderPdev* pdev) {
  ImageStore* store = pdev ? pdev->JobResources.Images : nullptr;
  if (!store) return pdev ? 1 : 0;
  while (StoredImage* entry = store->first) {
    if (!EmitOneStoredImage(pdev, entry)) return 0;
    // An entry leaves the list only once it is written, so after a failure the list still holds
    // the rest for FlushImageStore to drop.
    if (RemoveImageStoreEntry(store, entry, 1) != 0) return 0;
  }
  return 1;
}

// After a failure the remaining images are discarded, so the store is left empty for the next
// picture.
int FlushImageStore(RenderPdev* pdev, int engine) {
  if (!pdev) return -1;
  ImageStore* store = pdev->JobResources.Images;
  if (!store) return 0;
  if (ProcessImageStore(pdev->JobResources.Color, store, engine) == 0 && EmitStoredImages(pdev) == 1) return 0;
  DropStoredImages(store);
  return -1;
}

}  // namespace render
