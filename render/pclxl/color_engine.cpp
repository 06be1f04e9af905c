#include "render/pclxl/color_engine.h"

#include <cstring>

#include "compat/memory.h"
#include "render/entry/ddm_settings.h"
#include "render/entry/render_pdev.h"
#include "render/job/job_controller.h"
#include "render/pclxl/colour_detection.h"

namespace render {
namespace {

constexpr WORD kDdmColorMode = 270;
constexpr WORD kDdmBlackAndWhite = 454;
constexpr WORD kDdmNeutralGrey = 455;
constexpr DWORD kMostSide = 65535;

// A setting read as the 16-bit value the colour rules take; false when it
// cannot be read.
bool ReadSetting(RenderPdev* pdev, WORD id, WORD* value) {
  WORD type = 3, size = 2;
  WORD v = 0;
  if (GetDdmValue(id, pdev, &type, &size, &v) != kDdmOk) return false;
  *value = v;
  return true;
}

// Whether the switch value (bit 0 text, bit 1 graphics) names the kind.
bool SwitchFor(WORD value, int objectKind) {
  return objectKind == kColourObjectText ? (value == 1 || value == 3) : (value == 2 || value == 3);
}

}  // namespace

int CloseColorEngine(RenderPdev* pdev) {
  if (!pdev) return -1;
  if (pdev->JobResources.Color) GlobalFree(pdev->JobResources.Color);
  pdev->JobResources.Color = nullptr;
  return 0;
}

int ConvertSolidColour(ColorContext*, const DWORD* detection, RenderPdev* pdev, const DEVMODEW*, const BYTE* in,
                       BYTE* out, DWORD width, DWORD height, DWORD, int objectKind, int detectionKind) {
  if (!pdev || !in || !out || (objectKind != kColourObjectText && objectKind != kColourObjectGraphics)) return -1;
  if (width > kMostSide || height > kMostSide) return -5;
  WORD mode = 0, neutral = 0, blackAndWhite = 0;
  if (!ReadSetting(pdev, kDdmColorMode, &mode) || !ReadSetting(pdev, kDdmNeutralGrey, &neutral)) return -1;
  if (!ReadSetting(pdev, kDdmBlackAndWhite, &blackAndWhite)) blackAndWhite = 0;
  const size_t count = size_t{width} * height;
  bool grey = false, monochrome = false;
  if (!IsOverlayDrawing(pdev)) {
    if (mode != 1 && SwitchFor(neutral, objectKind)) {
      const DWORD detected = detection ? *detection : kColourNotTested;
      if (detected == kGreyExact) {
        grey = true;
      } else if (!(detectionKind == 1 && detected == kColourFound)) {
        grey = IsGrayImage24(in, static_cast<DWORD>(count), false) == kGreyExact;
      }
    }
    monochrome = mode == 1 && SwitchFor(blackAndWhite, objectKind);
  }
  if (grey) {
    for (size_t i = 0; i < count; ++i) {
      const BYTE* c = in + 3 * i;
      out[i] = c[0] == c[1] && c[1] == c[2] ? c[0] : static_cast<BYTE>(((c[0] + c[2]) * 85 + c[1] * 86) / 256);
    }
    return kColoursToGrey;
  }
  std::memmove(out, in, 3 * count);
  if (monochrome) {
    for (size_t i = 0; i < count; ++i) {
      BYTE* c = out + 3 * i;
      if (c[0] != 255 || c[1] != 255 || c[2] != 255) c[0] = c[1] = c[2] = 0;
    }
  }
  return kColoursKept;
}

}  // namespace render
