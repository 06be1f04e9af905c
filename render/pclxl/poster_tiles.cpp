/*
 * Lays one logical page over a grid of sheets, draws the marks that help to join them, and works
 * out how far a page must turn for its tray. ComputeTileLayout enlarges a copy of the page layout,
 * lets PlaceSlot make the transform from it, and hands that transform to InitTileOrder, which
 * derives the walk through the tiles. DrawTileMarks draws on the open sheet through the page
 * transform cache of the PDEV, which it switches off for a while and must switch back.
 * LoadTrayPaperInfo takes a feed direction from the staple and punch settings first and asks the
 * device data only when they give none.
 */
#include "render/pclxl/poster_tiles.h"

#include <cstring>

#include "render/entry/ddm_settings.h"
#include "render/entry/device_data_query.h"
#include "render/entry/device_data_records.h"
#include "render/entry/device_data_set.h"
#include "render/entry/render_pdev.h"
#include "render/job/job_controller.h"
#include "render/job/job_settings.h"
#include "render/pclxl/graphics_state.h"
#include "render/pclxl/output_channel.h"
#include "render/pclxl/page_placement.h"

namespace render {
namespace {

constexpr WORD kTrayItem = 0x8002;
constexpr WORD kDdmResolution = 20;
constexpr WORD kTrayManualFeed = 4;
constexpr BYTE kLineJoinRound = 1;
constexpr BYTE kLineCapRound = 1;
constexpr BYTE kRopSource = 0xF0;

// Each line is a path of its own: opened, moved to its start, drawn and painted before the next
// begins. A failing operator does not stop the others; its error only turns the result into -1.
int Line(RenderPdev* pdev, LONG x0, LONG y0, LONG x1, LONG y1) {
  int result = EmitByte(pdev, kOpNewPath);
  result |= SetCursor(pdev, x0, y0);
  result |= LineTo(pdev, x1, y1);
  result |= EmitByte(pdev, kOpPaintPath);
  return result ? -1 : 0;
}

// The feed direction a staple or punch setting gives (0 none).
int DirectionOfSetting(WORD value, WORD paperCode) {
  switch (value) {
    case 0x0101:
    case 0x0202: return kFeedDirectionShortEdge;
    case 0x0303:
    case 0x0404: return kFeedDirectionLongEdge;
    // The one setting whose direction depends on the paper: code 9 gives the long edge, code 8 the
    // short edge, and an unlisted code gives 0, so that the caller goes on to its next source.
    case 0x0606:
      switch (paperCode) {
        case 1: case 9: case 13: case 258: case 283: return kFeedDirectionLongEdge;
        case 3: case 8: case 12: case 257: case 282: return kFeedDirectionShortEdge;
        default: return 0;
      }
    default: return 0;
  }
}

}  // namespace

int InitTileOrder(PosterTileLayout* tiles) {
  if (!tiles) return -1;
  const float* m = tiles->transform;
  // Each row of the matrix must have exactly one entry that is not 0. On failure the walk fields
  // keep what they held.
  if (((m[0] != 0) == (m[1] != 0)) || ((m[2] != 0) == (m[3] != 0))) return -1;
  tiles->columnStep = tiles->rowStep = 1;
  tiles->rowMajor = 1;
  const bool upright = m[0] != 0;
  // With m[0] and m[3] at 0, the signs of m[1] and m[2] tell a rotation from a mirrored turn: {0,
  // 2, -2, 0} has opposite signs and reverses the rows, {0, 2, 2, 0} has equal signs and keeps the
  // upright walk.
  if (!upright && ((m[1] > 0) != (m[2] > 0))) {
    // A page turned a quarter walks its rows the other way.
    tiles->rowStep = -1;
    tiles->rowMajor = 0;
  }
  tiles->firstColumn = 0;
  tiles->lastColumn = static_cast<int16_t>(tiles->columns - 1);
  // First and last are inclusive and follow the step, so 3 rows run 0 to 2 upwards or 2 to 0
  // downwards.
  if (tiles->rowStep <= 0) {
    tiles->firstRow = static_cast<int16_t>(tiles->rows - 1);
    tiles->lastRow = 0;
  } else {
    tiles->firstRow = 0;
    tiles->lastRow = static_cast<int16_t>(tiles->rows - 1);
  }
  return 0;
}

int ComputeTileLayout(RenderPdev* pdev, const JobPageFlags* job, const PageLayoutState* layout,
                      PosterTileLayout* out) {
  if (!pdev || !job || !layout || !out) return -1;
  *out = PosterTileLayout{};
  out->columns = layout->posterColumns;
  out->rows = layout->posterRows;
  // The sheet the poster is placed on: the media paper's printable area
  // times the grid (whole papers, so that the tiles overlap by their
  // margins), with its margins around it.
  PageLayoutState enlarged = *layout;
  PaperLayout& sheet = enlarged.mediaPaper;
  // Taken before the fields below are overwritten. A paper 2100 wide with margins of 50 in 2
  // columns gives a printable width of 4200 and a full width of 4300.
  const int32_t width = sheet.width * out->columns, height = sheet.height * out->rows;
  sheet.printableWidth = static_cast<int16_t>(width);
  sheet.printableHeight = static_cast<int16_t>(height);
  sheet.width = static_cast<int16_t>(width + 2 * sheet.marginLeft);
  sheet.height = static_cast<int16_t>(height + 2 * sheet.marginTop);
  int result = PlaceSlot(pdev, job, out->transform, &enlarged, job->slotIndex, job->sideIndex);
  out->tileWidth = TenthMmToDotsF(layout, layout->formPaper.width, 1);
  out->tileHeight = TenthMmToDotsF(layout, layout->formPaper.height, 0);
  // Must follow PlaceSlot, whose transform it reads.
  result |= InitTileOrder(out);
  return result;
}

int SetupMarkPen(RenderPdev* pdev, int32_t widthX, int32_t widthY) {
  if (!pdev) return -1;
  int32_t resolution = GetDdmShort(pdev, kDdmResolution);
  if (resolution <= 0) resolution = 600;
  // Each dash element keeps only its low 8 bits: at 1200 dpi 40 becomes 80, at 4800 dpi it becomes
  // 320 and is sent as 64.
  const WORD dash[2] = {static_cast<WORD>((40 * resolution / 600) & 0xFF),
                        static_cast<WORD>((10 * resolution / 600) & 0xFF)};
  int result = SetPenWidth(pdev, static_cast<WORD>((widthX + widthY + 1) / 2));
  result |= SetLineJoin(pdev, kLineJoinRound);
  result |= SetLineCap(pdev, kLineCapRound);
  result |= SetLineDash(pdev, 2, dash, 0);
  result |= SetNullBrush(pdev);
  result |= SetRop(pdev, kRopSource);
  result |= SetColorSpace(pdev, kColorSpaceRgb);
  result |= SetPenRgb(pdev, 0, 0, 0);
  return result ? -1 : 0;
}

int DrawTileMarks(RenderPdev* pdev) {
  if (!pdev) return -1;
  PageTransformCache* cache = pdev->JobResources.PageTransforms;
  TransformCacheEntry* entry = cache ? cache->entry : nullptr;
  const int32_t valid = entry ? entry->valid : 0;
  // With the record marked as not valid, the identity below is written even if it is already in
  // force. The old value is kept and put back after that write, before the graphics state is
  // reset.
  if (entry) entry->valid = 0;
  int lines = ResetClipToPage(pdev);
  const PageLayoutState& layout = pdev->PageLayout;
  float sheetWidth = TenthMmToDotsF(&layout, layout.formPaper.width, 1);
  float sheetHeight = TenthMmToDotsF(&layout, layout.formPaper.height, 0);
  // On a landscape sheet the paper's height runs along x, so it is converted with the x
  // resolution, and the width with the y resolution.
  if (layout.landscape) {
    sheetWidth = TenthMmToDotsF(&layout, layout.formPaper.height, 1);
    sheetHeight = TenthMmToDotsF(&layout, layout.formPaper.width, 0);
  }
  const float rx = layout.resolutionX ? layout.resolutionX : 600;
  const float ry = layout.resolutionY ? layout.resolutionY : 600;
  // Marks 10 mm long, a quarter-point pen, half a pen inside the sheet.
  const LONG lx = TenthMmToDotsInt(&layout, 100, 1), ly = TenthMmToDotsInt(&layout, 100, 0);
  const float penX = rx * 0.25f / 72, penY = ry * 0.25f / 72;
  // Half the pen, rounded up: at 600 dpi the pen is 2.08 dots and (2.08 + 1.999) / 2 truncates to
  // 2.
  const LONG vx = static_cast<LONG>((penX + 1.999f) * 0.5f), vy = static_cast<LONG>((penY + 1.999f) * 0.5f);
  lines |= SetupMarkPen(pdev, static_cast<int32_t>(penX), static_cast<int32_t>(penY));
  const LONG w = static_cast<LONG>(sheetWidth), h = static_cast<LONG>(sheetHeight);
  const LONG b = h - vy, right = w - vx;
  const LONG cx = w / 2, cy = h / 2;
  const LONG corners[4][2] = {{vx, b}, {vx, vy}, {right, b}, {right, vy}};
  for (const auto& c : corners) {
    // The sign turns each arm towards the middle of the sheet, so a corner on the right or at the
    // larger y gets a negative length.
    const LONG inX = c[0] == vx ? lx : -lx, inY = c[1] == vy ? ly : -ly;
    lines |= Line(pdev, c[0], c[1], c[0] + inX, c[1]);
    lines |= Line(pdev, c[0], c[1], c[0], c[1] + inY);
  }
  lines |= Line(pdev, cx - lx / 2, b, cx + lx / 2, b);
  lines |= Line(pdev, cx - lx / 2, vy, cx + lx / 2, vy);
  lines |= Line(pdev, vx, cy - ly / 2, vx, cy + ly / 2);
  lines |= Line(pdev, right, cy - ly / 2, right, cy + ly / 2);
  float identity[6];
  ScaleLayoutState(identity);
  // Without a cache the marks are still sent, but the identity can't be written and the result is
  // -1.
  const int written = cache ? IsSameLayout(cache, identity) : -1;
  if (entry) entry->valid = valid;
  const int reset = cache ? ResetGraphicsStateIfNeeded(cache) : -1;
  if (written != 0 || reset != 0) return -1;
  return lines ? -1 : 0;
}

int QueryTrayFeedDirection(const DeviceDataSet* set, WORD paperSource, const PaperLayout* paper) {
  if (!set || !paper || !set->DddReader) return 0;
  WORD kind = 0;
  void* found = nullptr;
  if (QueryDeviceData(0, set->DddReader, set->CddReader, kTrayItem, &paperSource, &kind, &found) != 0 || !found)
    return 0;
  DeviceDataRecordPtr<> record(static_cast<DeviceDataRecord*>(found));
  // The kind is checked before the cast, because the query hands back an untyped record.
  if (!DeviceDataTrayRecord::HoldsKind(record->kind)) return 0;
  const auto* tray = static_cast<const DeviceDataTrayRecord*>(record.get());
  for (WORD i = 0; i < tray->listA.count; ++i) {
    if (tray->listA.items[i].value != paper->paperCode) continue;
    // The two lists run in parallel: the paper's index in listA picks its direction in listB. The
    // first match decides, and a listB too short for that index gives 0.
    return i < tray->listB.count ? tray->listB.items[i].value : 0;
  }
  return 0;
}

int LoadTrayPaperInfo(RenderPdev* pdev, const TrayPaperQuery* query) {
  if (!pdev || !query || !query->paper) return 0;
  const WORD code = query->paper->paperCode;
  int direction = 0;
  if (query->staplePunch) {
    direction = DirectionOfSetting(query->staplePunch[0], code);
    if (!direction) direction = DirectionOfSetting(query->staplePunch[1], code);
  }
  if (!direction) {
    DeviceDataSet* set = LoadDeviceDataSet(pdev->Printer);
    if (!set) return 0;
    const WORD source = static_cast<WORD>(query->paperSource);
    switch (QueryTrayFeedDirection(set, source, query->paper)) {
      case 1: direction = kFeedDirectionShortEdge; break;
      case 2: direction = kFeedDirectionLongEdge; break;
      case 3:
        // The condition groups as (another source, or DDM 438 equal to 1), so only manual feed
        // without that value takes the short edge.
        direction = source != kTrayManualFeed || query->ddm438Value == 1 ? kFeedDirectionLongEdge
                                                                          : kFeedDirectionShortEdge;
        break;
      default: break;
    }
    FreeDeviceDataSet(set);
    if (!direction) return 0;
  }
  int needed = query->landscape ? kFeedDirectionLongEdge : kFeedDirectionShortEdge;
  // 2-up and 8-up exchange the edge the page needs, so a portrait 2-up page needs the long edge as
  // a plain landscape page does.
  if (query->nupCount == 2 || query->nupCount == 8)
    needed = needed == kFeedDirectionLongEdge ? kFeedDirectionShortEdge : kFeedDirectionLongEdge;
  if (direction == needed) return 0;
  // The directions differ here, so the tray's own direction settles the turn: a portrait page
  // needs the short edge, and a long-edge tray gives 90.
  return direction == kFeedDirectionLongEdge ? 90 : 270;
}

}  // namespace render
