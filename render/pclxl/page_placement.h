// The placement of pages on the sheet that the page control asks for:
// the transform of the whole sheet for its N-up frames, the frames around
// the slots, whether a paper may be fed from a tray, and the rotation a
// tray's feed direction asks of a page.
//
// Only their answers for pages placed as they are (one page on the sheet
// with the identity transform) are here yet: the sheet's transform is the
// identity, no frame is drawn, every paper is taken on every tray and no
// page is turned for its tray.
#pragma once

#include "compat/win_types.h"

namespace render {

struct RenderPdev;
struct PaperLayout;
struct TrayPaperQuery;

// The transform {m11, m12, m21, m22, dx, dy} of the whole sheet (slot 1 of
// one page per side on the media paper) into `transform`. 0; -1 for a
// missing argument.
int PlaceNupSlot(RenderPdev* pdev, float transform[6]);

// The frames around the first `slots` N-up slots of the sheet. 0; -1 for a
// missing PDEV.
int DrawNupBorders(RenderPdev* pdev, WORD slots);

// 1 when the paper of `paper` may be fed from tray `tray`, 0 when the
// tray refuses its paper type.
int IsPaperTypeAllowed(RenderPdev* pdev, const PaperLayout* paper, WORD tray);

// The rotation the page of `query` needs for its tray's feed direction: 0,
// 90 or 270 degrees.
int LoadTrayPaperInfo(RenderPdev* pdev, const TrayPaperQuery* query);

}  // namespace render
