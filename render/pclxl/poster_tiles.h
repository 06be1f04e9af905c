// Posters: one logical page enlarged over several sheets. The tile grid of
// a poster page (the enlarged page's transform, one tile's size, the order
// the tiles are walked in), the marks on each tile sheet that show where
// the sheets overlap, and the rotation a tray's feed direction asks of a
// page.
#pragma once

#include <cstdint>

#include "compat/win_types.h"

namespace render {

struct RenderPdev;
struct JobPageFlags;
struct PageLayoutState;
struct PaperLayout;
struct TrayPaperQuery;
struct DeviceDataSet;

struct PosterTileLayout {
  float transform[6];  // the enlarged page
  float tileWidth;     // one tile, device dots
  float tileHeight;
  int16_t columns;
  int16_t rows;
  int16_t rowMajor;  // 1: the tiles of a row one after the other; 0 for a turned page
  int16_t firstColumn, lastColumn, firstRow, lastRow;
  int16_t columnStep, rowStep;
};

// The tile grid of `layout`: the page enlarged by its poster columns and
// rows (with twice its margins) and placed as a logical page; one tile is
// the page's own size. The OR of the steps (-1 for a missing argument).
int ComputeTileLayout(RenderPdev* pdev, const JobPageFlags* job, const PageLayoutState* layout,
                      PosterTileLayout* out);
// The walk through the tiles from the enlarged page's transform. -1 unless
// the transform is upright or turned a quarter (exactly one of m11, m12
// and one of m21, m22 not 0).
int InitTileOrder(PosterTileLayout* tiles);
// The overlap marks of the open tile sheet, then the identity transform
// and the graphics state forgotten. -1 when the transform or the reset
// failed, else the OR of the lines.
int DrawTileMarks(RenderPdev* pdev);
// The mark pen: width (x + y + 1) / 2, round joins and caps, a 40/10 dash
// at 600 dpi, no brush, black. The OR of the operators.
int SetupMarkPen(RenderPdev* pdev, int32_t widthX, int32_t widthY);

// Feed directions.
inline constexpr int kFeedDirectionShortEdge = 1;
inline constexpr int kFeedDirectionLongEdge = 2;

// The rotation the page of `query` needs for its tray's feed direction: 0,
// 90 or 270 degrees (0 for a missing argument or no direction).
int LoadTrayPaperInfo(RenderPdev* pdev, const TrayPaperQuery* query);
// The feed direction the device data give for `paper` in tray
// `paperSource`: the tray record's paper list against its direction list;
// 0 when none.
int QueryTrayFeedDirection(const DeviceDataSet* set, WORD paperSource, const PaperLayout* paper);

}  // namespace render
