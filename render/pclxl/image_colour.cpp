#include "render/pclxl/image_colour.h"

#include "render/pclxl/color_engine.h"

namespace render {

int PrepareImageColour(RenderPdev*, const void*, DWORD, DWORD, int, int, BYTE) { return 0; }

int ConvertImageColours(RenderPdev* pdev, BYTE*, DWORD, BYTE*, DWORD, bool) {
  return pdev ? kColoursKept : -1;
}

}  // namespace render
