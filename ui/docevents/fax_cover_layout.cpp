/*
 * Lays out the text blocks of a fax cover page from top to bottom and fills their glyph outlines
 * through the drawing layer. LayoutFaxCoverText sets the column and the fonts, then runs the
 * sender, destination and comment blocks over one shared Layout, whose top edge each drawn piece
 * pushes down. The pieces go through Place to DrawTextAsPath, which sets the scale and lets
 * DrawPath record, read back and fill the path. A drawn height of 0 travels back up as false and
 * stops the remaining blocks.
 */
#include "ui/docevents/fax_cover_layout.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "framework/platform/data_mgr.h"
#include "ui/watermark/graphics.h"
#include "ui/watermark/mini_gdi.h"
#include "ui/watermark/path.h"

namespace sheetui {

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);

// The path of DrawTextAsPath made, copied and filled.
bool DrawPath(const FaxCoverLayoutContext& context, RECT& rect, const LOGFONTW& font, const std::u16string& text,
              UINT format, int& height);
constexpr LONG kBold = 700;

// The running layout: the rectangle whose top moves down, the line height
// of the screen's default font and the two fonts.
struct Layout {
  // Held by reference, so the context must outlive the layout.
  const FaxCoverLayoutContext& context;
  RECT rect;
  int lineHeight;
  LOGFONTW font;
  LOGFONTW bold;
};

// DrawTextW's height of `text` on the screen DC (its default font).
int ScreenHeight(const std::u16string& text, UINT format) {
  const HDC screen = GetDC(nullptr);
  if (!screen) return 0;
  RECT measured{0, 0, 0, 0};
  const int height = DrawTextW(screen, reinterpret_cast<LPCWSTR>(text.c_str()), -1, &measured, format | DT_CALCRECT);
  ReleaseDC(nullptr, screen);
  return height;
}

std::u16string ResourceText(const FaxCoverLayoutContext& context, UINT id) {
  std::u16string text;
  if (!context.dataMgr || !context.dataMgr->LoadString(id, text)) text.clear();
  return text;
}

// Draws `text` from the layout's top down to `bottom`; false when it drew
// with height 0, else the top moves down by its height and `height` holds
// it.
bool Place(Layout& layout, const std::u16string& text, const LOGFONTW& font, LONG bottom, UINT format,
           int* height = nullptr) {
  // Works on a copy, so the bottom limit of one piece never reaches the shared rectangle.
  RECT rect = layout.rect;
  rect.bottom = bottom;
  int drawn = 0;
  DrawTextAsPath(layout.context, rect, font, text, format, drawn);
  if (drawn == 0) return false;
  // Moves by the height DrawTextW reported, which can exceed the space given: 42 rows of 21 pixels
  // advance 882 even where the limit cut the drawing at 500.
  layout.rect.top += drawn;
  if (height) *height = drawn;
  return true;
}

// A block's bold heading, one line height high.
bool Heading(Layout& layout, UINT id) {
  return Place(layout, ResourceText(layout.context, id), layout.bold, layout.rect.top + layout.lineHeight,
               DT_WORDBREAK);
}

// One line of the sender block, as high as it measures on the screen.
bool Line(Layout& layout, const std::u16string& text) {
  const int own = ScreenHeight(text, DT_SINGLELINE);
  return Place(layout, text, layout.font, layout.rect.top + own, DT_WORDBREAK);
}

// Empty sender lines are skipped and leave no gap; the half line of space is added only once the
// whole block has drawn.
bool SenderBlock(Layout& layout) {
  if (!Heading(layout, kFaxSenderHeading)) return false;
  const FaxCoverRecord& fax = layout.context.fax;
  const std::u16string lines[] = {fax.Text(kFaxSenderLine1), fax.Text(kFaxSenderLine2), fax.Text(kFaxSenderLine3)};
  for (const std::u16string& line : lines)
    if (!line.empty() && !Line(layout, line)) return false;
  // Label and value are joined into one string, so a label is never drawn without its value.
  const std::u16string lineA = fax.Text(kFaxLabelledLineA);
  if (!lineA.empty() && !Line(layout, ResourceText(layout.context, kFaxLabelA) + lineA)) return false;
  const std::u16string lineB = fax.Text(kFaxLabelledLineB);
  if (!lineB.empty() && !Line(layout, ResourceText(layout.context, kFaxLabelB) + lineB)) return false;
  layout.rect.top += layout.lineHeight / 2;
  return true;
}

bool DestinationBlock(Layout& layout, const std::u16string& single, const std::vector<std::u16string>& list) {
  if (!Heading(layout, kFaxDestinationHeading)) return false;
  const int h = layout.lineHeight;
  if (layout.context.fax.DestinationKind() == kFaxDestinationSingle) {
    // DT_NOCLIP lets the destination extend below its one-line rectangle, as a 21-pixel cell does
    // in a 20-pixel line.
    if (!Place(layout, single, layout.font, layout.rect.top + h, DT_WORDBREAK | DT_NOCLIP)) return false;
  } else {
    std::u16string joined;
    for (const std::u16string& one : list) {
      // The blank depends on what is already joined, so empty entries at the start of the list add
      // none.
      if (!joined.empty()) joined += u' ';
      joined += one;
    }
    if (!Place(layout, joined, layout.font, layout.rect.top + 25 * h, DT_WORDBREAK)) return false;
  }
  layout.rect.top += h / 2;
  return true;
}

bool CommentBlock(Layout& layout, const std::u16string& comment) {
  if (!Heading(layout, kFaxCommentHeading)) return false;
  const int32_t dpiY = layout.context.resolution->m_resolutionY;
  // Computed in 64 bits, because a long list may have pushed the top far down; the sum is clamped
  // before it returns to LONG.
  int64_t bottom = int64_t{layout.rect.top} + 15 * int64_t{layout.lineHeight};
  const BYTE paper = layout.context.fax.PaperKind();
  // 10.5 and 11.2 inches in whole pixels, the tenths counted exactly.
  if (paper == kFaxPaperLetter) bottom = std::min<int64_t>(bottom, int64_t{dpiY} * 105 / 10);
  // The limit is measured from the page's top edge, not from the comment: at 120 dots per inch it
  // is 1344 for A4 and 1260 for Letter.
  if (paper == kFaxPaperA4) bottom = std::min<int64_t>(bottom, int64_t{dpiY} * 112 / 10);
  return Place(layout, comment, layout.font, static_cast<LONG>(std::clamp<int64_t>(bottom, INT32_MIN, INT32_MAX)),
               DT_WORDBREAK);
}

}  // namespace

bool HasFaxSenderData(const FaxCoverLayoutContext& context) {
  const FaxCoverRecord& fax = context.fax;
  if (fax.SenderFlag() == 0) return false;
  for (const FaxRecordText which : {kFaxSenderLine1, kFaxSenderLine2, kFaxSenderLine3, kFaxLabelledLineA,
                                    kFaxLabelledLineB})
    if (!fax.Text(which).empty()) return true;
  return false;
}

bool DrawTextAsPath(const FaxCoverLayoutContext& context, RECT& rect, const LOGFONTW& font, const std::u16string& text,
                    UINT format, int& height) {
  // Cleared first, so that an early return or an exception leaves 0, which Place takes as a stop.
  height = 0;
  if (!context.graphics || !context.memoryDc || !context.resolution) return false;
  const int32_t layoutX = context.resolution->m_resolutionX, layoutY = context.resolution->m_resolutionY;
  // Each call starts from the identity; otherwise the scale would multiply with that of the
  // previous piece, 6.25 becoming about 39.
  context.graphics->ResetTransform();
  const bool scaled =
      layoutX > 0 && layoutY > 0 &&
      context.graphics->ScaleTransform(static_cast<float>(context.graphics->GetResolutionX()) / layoutX,
                                       static_cast<float>(context.graphics->GetResolutionY()) / layoutY);
  try {
    // DrawPath stands first in the condition so that the text is drawn and its height set even
    // when the scaling failed.
    return DrawPath(context, rect, font, text, format, height) && scaled;
  } catch (const std::exception&) {
    // The drawing objects need the graphics of this thread.
    return false;
  }
}

namespace {

bool DrawPath(const FaxCoverLayoutContext& context, RECT& rect, const LOGFONTW& font, const std::u16string& text,
              UINT format, int& height) {
  Kppf::CFont made(font);
  Kppf::CPath path;
  path.m_dc = context.memoryDc;
  const HFONT gdiFont = CreateFontIndirectW(&made.m_logFont);
  const HGDIOBJ old = gdiFont ? SelectObject(context.memoryDc, gdiFont) : nullptr;
  // With an opaque background the character boxes would become part of the path as well.
  SetBkMode(context.memoryDc, TRANSPARENT);
  // Until EndPath, DrawTextW adds outlines to the path instead of painting on the DC.
  BeginPath(context.memoryDc);
  height = DrawTextW(context.memoryDc, reinterpret_cast<LPCWSTR>(text.c_str()), -1, &rect, format);
  EndPath(context.memoryDc);
  const bool copied = path.ReadFromDC();
  // The old font goes back first, since a font must not be deleted while it is selected.
  if (old) SelectObject(context.memoryDc, old);
  if (gdiFont) DeleteObject(gdiFont);
  bool filled = true;
  // Text without outlines, such as blanks, has nothing to fill and does not count as a failed
  // fill.
  if (!path.m_points.empty()) {
    Kppf::CSolidBrush black(kBlack);
    filled = context.graphics->FillPath(black, path);
  }
  return copied && filled;
}

}  // namespace

bool LayoutFaxCoverText(const FaxCoverLayoutContext& context) {
  if (!context.resolution) return false;
  const int32_t dpiX = context.resolution->m_resolutionX, dpiY = context.resolution->m_resolutionY;
  LOGFONTW font;
  // The zeroes also end the face name: the copy below writes its 12 characters without a
  // terminator.
  std::memset(&font, 0, sizeof font);
  // A negative height asks for the character height without internal leading; 12 points at 96 dots
  // per inch give -16.
  font.lfHeight = -MulDiv(12, dpiX, 72);
  font.lfWeight = 400;
  font.lfCharSet = DEFAULT_CHARSET;
  std::u16string(u"MS Shell Dlg").copy(reinterpret_cast<char16_t*>(font.lfFaceName), 12);
  LOGFONTW bold = font;
  bold.lfWeight = kBold;
  if (context.memoryDc) SetTextColor(context.memoryDc, kBlack);

  Layout layout{context, RECT{0, 0, 0, 0}, ScreenHeight(u" ", 0), font, bold};
  // At 96 x 120 dots per inch the column runs from 48 to 720 and starts at 180; the bottom stays 0
  // because Place sets it for each piece.
  layout.rect.left = static_cast<LONG>(0.5 * dpiX);
  layout.rect.top = static_cast<LONG>(1.5 * dpiY);
  layout.rect.right = layout.rect.left + 7 * dpiX;

  bool result = true;
  if (HasFaxSenderData(context)) result = SenderBlock(layout);

  const FaxCoverRecord& fax = context.fax;
  const std::u16string single = fax.Text(kFaxSingleDestination);
  const std::vector<std::u16string> list = fax.Destinations();
  const BYTE kind = fax.DestinationKind();
  // The kind must match the field that is filled: a list kind with only a single destination set
  // draws no destination block, not even its heading.
  const bool destinations =
      (kind == kFaxDestinationSingle && !single.empty()) || (kind == kFaxDestinationList && !list.empty());
  if (destinations && result) result = DestinationBlock(layout, single, list) && result;

  const std::u16string comment = fax.Text(kFaxComment);
  if (!comment.empty() && result) result = CommentBlock(layout, comment);
  return result;
}

}  // namespace sheetui
