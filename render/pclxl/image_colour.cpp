/*
 * Decides which colour steps apply to an image and runs them over its pixels or palette.
 * PrepareImageColour goes first: it rebuilds the step bits in the job's colour context, and
 * ConvertImageColours reads them from there. Preparing can also write the held images, because the
 * engine works on one picture at a time.
 */
#include "render/pclxl/image_colour.h"

#include "render/entry/ddm_settings.h"
#include "render/entry/render_pdev.h"
#include "render/pclxl/color_engine.h"
#include "render/pclxl/colour_transform.h"
#include "render/pclxl/image_store.h"

namespace render {
namespace {

bool ReadSetting(RenderPdev* pdev, WORD id, WORD* value) {
  WORD type = 3, size = 2;
  WORD v = 0;
  if (GetDdmValue(id, pdev, &type, &size, &v) != kDdmOk) return false;
  *value = v;
  return true;
}

}  // namespace

int PrepareImageColour(RenderPdev* pdev, const void*, DWORD width, DWORD height, int bits, int mode, BYTE rop3) {
  if (!pdev || !pdev->JobResources.Color) return -1;
  ColorContext* c = pdev->JobResources.Color;
  WORD colourMode = 0, engineMode = 0;
  // Both settings are read before the context changes, so a failed read leaves it as it was.
  if (!ReadSetting(pdev, 270, &colourMode) || !ReadSetting(pdev, 291, &engineMode)) return -1;
  c->engineMode = engineMode;
  // Grey from the previous image is dropped here. The held bit survives, as the flush below needs
  // it to run the engine over the images still held.
  WORD steps = c->imageSteps & kStepImagesHeld;
  if (c->imageAdjustment) steps |= kStepAdjustment;
  if (c->monitor) steps |= kStepMonitor;
  if (c->imageProfile) steps |= kStepProfile;
  c->imageSteps = steps;
  int result = 0;
  if (engineMode != 0 && c->engine) {
    // The engine sees whole pictures: the bands of one are held, and
    // anything else first writes the ones held.
    switch (GroupImageForEngine(pdev->JobResources.Images, width, height, bits, mode, rop3)) {
      case kGroupNotStorable:
        if (FlushImageStore(pdev, 1) != 0) result = -1;
        c->imageSteps &= ~kStepImagesHeld;
        break;
      case kGroupNewPicture:
        if (FlushImageStore(pdev, 1) != 0) result = -1;
        // Set after the flush, which can clear this bit when the engine wants no conversion.
        c->imageSteps |= kStepImagesHeld;
        break;
      case kGroupSamePicture: c->imageSteps |= kStepImagesHeld; break;
    }
  }
  if (colourMode == 1) c->imageSteps |= kStepImageGrey;
  return result;
}

int ConvertImageColours(RenderPdev* pdev, BYTE* pixels, DWORD count, BYTE* palette, DWORD paletteEntries,
                        bool indexed, bool blackAndWhite) {
  if (!pdev) return -1;
  BYTE* data = indexed ? palette : pixels;
  const size_t n = indexed ? paletteEntries : count;
  if (indexed ? paletteEntries > 256 : uint64_t{count} > uint64_t{65535} * 65535) return -5;
  const ColorContext* c = pdev->JobResources.Color;
  WORD steps = c ? c->imageSteps : 0;
  if (indexed && blackAndWhite) steps |= kStepImageGrey;
  if (!data || n == 0) return steps & kStepImageGrey ? kColoursToGrey : kColoursKept;
  if (c && (steps & kStepMonitor)) ApplyColorTransform(c->monitor, data, data, n);
  if (c && (steps & kStepProfile)) ApplyColorTransform(c->imageProfile, data, data, n);
  if (c && (steps & kStepAdjustment)) ApplyColorAdjustment(c->imageAdjustment, data, data, n);
  if (steps & kStepImageGrey) {
    for (size_t i = 0; i < n; ++i) {
      const BYTE* p = data + 3 * i;
      // The weights add up to 256, so white stays 255 and pure green gives 255 x 151 / 256 = 150.
      // Working in place is possible because byte i never lies beyond pixel i, which starts at 3 x
      // i and has been read by then.
      data[i] = static_cast<BYTE>((p[1] * 151 + p[0] * 28 + p[2] * 77) / 256);
    }
    return kColoursToGrey;
  }
  return kColoursKept;
}

}  // namespace render
