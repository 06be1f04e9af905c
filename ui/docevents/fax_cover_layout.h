// The text of a fax cover page: a bold sender heading with the sender's
// lines, a bold destination heading with the one destination or the list
// of them, and a bold comment heading with the comment. Every line is laid
// out in the layout's pixels (the screen's dots per inch) and drawn as its
// glyph outlines: DrawTextW into a GDI path on the memory DC, the path read
// back and filled black through the drawing layer scaled to the target
// resolution, so that the page needs no font in the device.
#pragma once

#include <string>

#include "compat/gdi.h"
#include "compat/windows.h"
#include "ui/docevents/fax_job_data.h"

namespace Kppf {
class CGraphics;
class GDIInfo;
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

// Resource strings of the model's string table "String".
inline constexpr UINT kFaxSenderHeading = 22547;
inline constexpr UINT kFaxDestinationHeading = 22548;
inline constexpr UINT kFaxCommentHeading = 22549;
inline constexpr UINT kFaxLabelA = 22550;
inline constexpr UINT kFaxLabelB = 22551;

// What one cover page is laid out with; nothing is owned.
struct FaxCoverLayoutContext {
  Kppf::CGraphics* graphics = nullptr;  // its driver's resolution is the target's
  HDC memoryDc = nullptr;               // where the paths are made
  SIZE paper{0, 0};                     // layout pixels
  RECT area{0, 0, 0, 0};                // imageable: left, top, width, height (layout pixels)
  const Kppf::GDIInfo* resolution = nullptr;  // the layout's dots per inch
  FaxCoverRecord fax;
  Kppf::IDataMgr* dataMgr = nullptr;  // the resource strings
};

// The whole cover text; false when a block's heading or line drew with
// height 0 (what was drawn until then stays).
bool LayoutFaxCoverText(const FaxCoverLayoutContext& context);

// `text` laid out in `rect` with `font` and `format` (DrawTextW) as a path
// on the memory DC, filled black through the graphics, whose transform is
// set to the scale from the layout's to the target's resolution. `height`
// receives DrawTextW's answer. True when the scaling, the path's copy and
// (when the path holds points) the fill succeeded.
bool DrawTextAsPath(const FaxCoverLayoutContext& context, RECT& rect, const LOGFONTW& font, const std::u16string& text,
                    UINT format, int& height);

// The sender flag is set and one of sender lines 1 to 3 and the two
// labelled lines is not empty.
bool HasFaxSenderData(const FaxCoverLayoutContext& context);

}  // namespace sheetui
