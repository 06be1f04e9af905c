// The device-font tables of a PDEV (DeviceFonts, DeviceFontNames), built on
// the PDEV's heap when the PDEV is made and freed with the heap.
//
// The tables are not built yet: a PDEV has no device fonts.
#pragma once

namespace render {

struct RenderPdev;

// One device font of the PDEV (its metrics, glyph set and widths).
struct DeviceFontRecord;

// Builds the PDEV's device-font tables. For now it builds none: the counts
// stay 0. Always 1.
int BuildDeviceFontTables(RenderPdev* pdev);

}  // namespace render
