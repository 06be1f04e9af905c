#include "render/entry/device_font_tables.h"

#include "render/entry/render_pdev.h"

namespace render {

int BuildDeviceFontTables(RenderPdev* pdev) {
  // The device fonts of the device data are not read yet: the PDEV offers
  // none.
  if (pdev) {
    pdev->DeviceFonts = nullptr;
    pdev->DeviceFontCount = 0;
    pdev->DeviceFontNames = nullptr;
    pdev->DeviceFontIds = nullptr;
    pdev->DeviceFontNameCount = 0;
  }
  return 1;
}

}  // namespace render
