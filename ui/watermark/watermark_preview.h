// The watermark preview: the current watermark on a miniature page of the
// preview's paper and orientation ("wmPreviewPaperSize",
// "wmPreviewOrientation"). It exists on the watermark tab
// ("BMP_T014_wmPreviewBitmap"), where it only shows, and in the watermark
// editor (any other name), where the watermark can also be dragged with the
// mouse to set its offsets ("wmHorizontal", "wmVertical").
//
// Three coordinate spaces:
//   description units  micrometres, as the paper's attributes give them;
//   canvas pixels      the page at the screen's resolution (LOGPIXELSX for
//                      x, LOGPIXELSY for y), where the painter draws;
//   control pixels     the preview window's client area.
// A length v in micrometres becomes (int)(v * 0.03937008 * dpi / 1000 +
// 0.5) canvas pixels.
//
// The painter draws on the page canvas; the canvas is then scaled into the
// page rectangle of the back buffer, over a shadow and a white page, and
// the back buffer reaches the window in one copy. When the full-size page
// canvas cannot be made, a tenth of it is: the painter still measures and
// places at full size (its design units) and its output is reduced as a
// whole, so the margins, the offsets, the font and the pictures all keep
// their proportion to the page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "compat/windows.h"
#include "ui/dialogs/bitmap_ctrl.h"

namespace Kppf {
class CWatermarkPainter;
class GDIInfo;
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

// Set by the editor's bitmap chooser when it closes over the preview: the
// next click on the editor's preview (its button-down, or a move with the
// left button held) only clears it. One process-wide flag of the user
// interface thread.
extern bool SkipNextPreviewClick;

// Copies the job's paper ("PaperSize") and orientation ("Orientation"), and
// the first value of the "DefaultOption" of "wmPreviewInColor", into the
// preview settings, each only when it can be read.
void InitWatermarkPreview(Kppf::IDataMgr* dataMgr);

// A "*PrintableOrigin:" text "(x,y)": x is the decimal number between the
// first "(" and the next ",", y the one between that "," and the next ")",
// each in 1/1200 inch. False, nothing written, when a delimiter is missing
// or a place holds no non-negative number within 32 bits (surrounding
// blanks are allowed).
bool ParseOriginPair(const std::string& text, int32_t* x, int32_t* y);

// 1/1200 inch to micrometres (times 254, divided by 12, truncated); false
// for a result beyond 32 bits.
bool OriginToMicrometres(int64_t units, int32_t* micrometres);

// A length in micrometres as canvas pixels at `dpi`.
int32_t MicrometresToCanvas(int64_t micrometres, int32_t dpi);

// Where the preview's page lies: what PrepareCanvases works out of the
// paper's dimensions and printable area, the client size and the screen's
// resolution.
struct PreviewGeometry {
  // Left, top, width and height of the page in control pixels.
  int32_t pageLeft = 0;
  int32_t pageTop = 0;
  int32_t pageWidth = 0;
  int32_t pageHeight = 0;
  // 0, 0, paper width, paper height in canvas pixels.
  RECT paper{};
  // The printable area in canvas pixels.
  RECT area{};
  // The printable area's left and top in control pixels.
  int32_t offsetX = 0;
  int32_t offsetY = 0;
};

// The page geometry of a paper of `width` x `length` micrometres with
// printable area `area` (micrometres, left, top, right, bottom) in a client
// area of `client`: a paper whose length is below its width is taken in its
// portrait form, its area turned with it; the page is 10 pixels smaller
// than the client in its long direction (portrait: the height; "Landscape":
// the width), centred in the other. False, nothing written, for a paper or
// a client that leaves no page of at least one pixel.
bool ComputePreviewGeometry(int64_t width, int64_t length, const RECT& area, SIZE client, bool landscape,
                            int32_t dpiX, int32_t dpiY, PreviewGeometry* geometry);

// What the drag math needs of a prepared preview.
struct PreviewLayout {
  PreviewGeometry geometry;
  // Canvas margins (left, top, right, bottom) and the same in control
  // pixels.
  RECT marginsCanvas{};
  RECT marginsControl{};
  // 0, 0, width, height of the watermark in canvas pixels.
  RECT extent{};
  // The screen's resolution and the canvas's scale (1, or 0.1 for the
  // reduced canvas).
  int32_t dpiX = 96;
  int32_t dpiY = 96;
  float canvasScale = 1.0f;
};

// The pointer's place relative to the top-left corner of the drag area
// (the printable area less the margins), from the screen position of the
// pointer and of the window. Strict (a button-down): true and `outside`
// cleared when the point lies in the area, else false and `outside` set.
// Not strict (a move): the point is held within the area; true unless
// `outside` is set.
bool PreviewDragPoint(const PreviewLayout& layout, POINT cursor, const RECT& window, bool strict, bool& outside,
                      POINT* point);

// What a drag to `point` (PreviewDragPoint's) gives.
struct PreviewDrag {
  // The pointer relative to the page's centre in control pixels, upwards
  // positive.
  int32_t h = 0;
  int32_t o = 0;
  // The watermark's offsets in canvas pixels and in millimetres.
  int32_t canvasX = 0;
  int32_t canvasY = 0;
  float millimetresX = 0;
  float millimetresY = 0;
  // The values written: whole millimetres, in tenths of a millimetre.
  int32_t horizontal = 0;
  int32_t vertical = 0;
};

// The offsets the watermark at `position` ("LeftTop" ... "RightBottom";
// any other adds no anchor) takes when its centre is dragged to `point`:
// the inverse of the painter's placement.
PreviewDrag ComputePreviewDrag(const PreviewLayout& layout, POINT point, const std::string& position);

// A shown offset: millimetres, in inches when `units` is "Inches";
// "%.0f" under "Millimeter", else "%.1f"; at most 9 characters.
std::u16string FormatPreviewOffset(float millimetres, const std::string& units);

// The guide's anchor point A (where the position measures from) and the
// matching point B of the watermark's rectangle `bounds` on the canvas of
// `paper`, `area` and `margins` (canvas pixels).
void PreviewGuidePoints(const RECT& paper, const RECT& area, const RECT& margins, const RECT& bounds,
                        const std::string& position, POINT* a, POINT* b);

class CBitmapCtrl_WatermarkPreview;

// What the preview showed at its last paint, as lines of text, each
// indented by two blanks and ended by a line feed: the paper and
// orientation, the page rectangle, the paper canvas with its resolution
// and scale, the printable area (micrometres, canvas pixels, and its place
// on the page in control pixels), the margins in canvas and control
// pixels, the watermark's extent and bounds, and whether that paint built
// the canvases; one line "not prepared: ..." when the paint found no
// canvases.
std::string DescribeWatermarkPreview(const CBitmapCtrl_WatermarkPreview& preview);

// A drag's state after a mouse message: "dragging" or "not dragging", then
// the offsets ("wmHorizontal H, wmVertical V", tenths of a millimetre).
std::string DescribePreviewDrag(bool dragging, int32_t horizontal, int32_t vertical);

// The start of what a preview tells the debugger. Its header is the layout
// name, " (tab)" or " (editor)", ", item " and the window's dialog item id.
// After each paint that composed the page (or found no canvases): the
// prefix, the header, a line feed and DescribeWatermarkPreview. After each
// button press or release, and each move with the left button held, that
// the editor's preview takes: the prefix, the header, ", mouse: ",
// DescribePreviewDrag with the offsets then current, and a line feed.
inline constexpr char16_t kWatermarkPreviewTrace[] = u"Watermark preview: ";

// A memory device context with the bitmap it owns.
struct PreviewCanvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  int32_t width = 0;
  int32_t height = 0;

  bool Ready() const { return dc != nullptr && bitmap != nullptr; }
  // A canvas of `width` x `height` compatible with `reference`; false
  // (and nothing kept) when the context or the bitmap cannot be made.
  bool Create(HDC reference, int32_t width, int32_t height);
  void Free();
};

class CBitmapCtrl_WatermarkPreview : public CBitmapCtrl {
 public:
  // The tab's layout name; any other is the editor's preview.
  static constexpr char kTabName[] = "BMP_T014_wmPreviewBitmap";
  // The dialog items that show the offsets while dragging.
  static constexpr int kHorizontalText = 41038;
  static constexpr int kVerticalText = 41040;

  CBitmapCtrl_WatermarkPreview(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                               const std::string& name);
  ~CBitmapCtrl_WatermarkPreview() override;

  // The two brushes and the back buffer, then the picture's InitDisplay.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // The title when a change is collected, the subclassing, the state; and,
  // unless dragging, the window invalidated with its frame. 1.
  LRESULT Refresh(CMsgInfo* message) override;
  // The subclassed window's messages: OnWindowMessage.
  LRESULT WindowProc(CMsgInfo& message) override;

  // Reads the preview's paper and orientation, rebuilds the canvases when
  // needed, computes the margins and makes the canvases white. False when
  // the window gives no device context, the paper's dimension cannot be
  // read or a canvas cannot be made.
  bool PrepareCanvases();
  // The canvas margins of the preview's paper (0 unless "SpecifyMargins"
  // is "On"). True.
  bool ComputeMargins(RECT* margins);
  static bool ComputeMargins(Kppf::IDataMgr& dataMgr, int32_t dpiX, int32_t dpiY, RECT* margins);
  // The printable area of `paper` in micrometres: under "PS" its
  // "ImageableArea" (left the fourth value, top the second, right the
  // third, bottom the first), otherwise its printable origin with equal
  // bands on opposite sides (an origin that cannot be read counts 0).
  // False when the attribute it needs cannot be read.
  static bool GetPrintableArea(Kppf::IDataMgr& dataMgr, const std::string& paper, RECT* area);
  // One coordinate of the custom sizes' origin: the first value of `key` of
  // the option "SpecifySize" of "PaperSize", in micrometres.
  static bool GetCustomOrigin(Kppf::IDataMgr& dataMgr, const std::string& key, int32_t* value);
  // The origin of `paper` from its "*PrintableOrigin:", in micrometres.
  static bool GetPrintableOrigin(Kppf::IDataMgr& dataMgr, const std::string& paper, int32_t* x, int32_t* y);

  // WM_PAINT: unless dragging, the canvases prepared and the watermark
  // drawn and composed; then the back buffer copied to the window, and
  // (unless dragging) what it shows told to the debugger
  // (kWatermarkPreviewTrace). 1, or 0 when the canvases cannot be prepared
  // (the window is validated all the same).
  using CBitmapCtrl::Paint;
  LRESULT Paint(CMsgInfo& message);
  // The watermark at a third of its size in the centre of the drag buffer.
  void PrepareDragImage();
  // Shadow, white page and the printable area of the page canvas into the
  // back buffer; the frame on the tab.
  void ComposePage();
  // The margins whited out on the page canvas; in the editor the guide.
  void DrawMarginsAndGuide(Kppf::CWatermarkPainter& painter);
  // A 1-pixel solid line of `color` around `rect` on `dc`.
  void DrawFrame(HDC dc, const RECT& rect, COLORREF color);
  LRESULT OnWindowMessage(CMsgInfo& message);
  bool GetDragPoint(POINT* point, bool strict);
  void DragTo(CMsgInfo& message, bool strict);

  // What tests and the host read.
  bool IsTab() const { return m_tab; }
  bool IsDragging() const { return m_dragging; }
  const PreviewLayout& GetLayout() const { return m_layout; }
  HBITMAP GetBackBuffer() const { return m_backBuffer.bitmap; }
  HBITMAP GetPageCanvas() const { return m_pageCanvas.bitmap; }
  HBITMAP GetDragBuffer() const { return m_dragBuffer.bitmap; }
  // How often the canvases were built and the background was taken.
  int GetRebuildCount() const { return m_rebuilds; }
  int GetBackgroundCopies() const { return m_backgroundCopies; }
  // Whether the last PrepareCanvases rebuilt the canvases.
  bool LastPrepareRebuilt() const { return m_lastRebuilt; }
  // Whether the last paint that was not a drag's found the canvases ready.
  bool LastPaintPrepared() const { return m_lastPaintPrepared; }
  // The last paint's watermark: whether the record was read, and its
  // bounds on the canvas (none: false).
  bool HadRecord() const { return m_hadRecord; }
  bool HadBounds() const { return m_hadBounds; }
  const RECT& GetBounds() const { return m_bounds; }
  // The printable area in micrometres of the last build.
  const RECT& GetAreaMicrometres() const { return m_areaMicrometres; }
  const std::string& GetPaper() const { return m_lastPaper; }
  const std::string& GetOrientation() const { return m_lastOrientation; }

 private:
  std::string Current(const char* feature);
  bool IsOn(const char* feature) { return Current(feature) == "On"; }
  bool HasName();
  void FreeCanvases();
  // Whether the pointer may drag in this preview now.
  bool MayDrag();
  // What the last paint showed, or what the mouse did, to the debugger.
  std::string TraceHeader();
  void TracePaint();
  void TraceMouse();

  PreviewCanvas m_backBuffer;
  PreviewCanvas m_background;
  bool m_dragging = false;
  PreviewCanvas m_pageCanvas;
  PreviewCanvas m_shadowCanvas;
  PreviewCanvas m_whiteCanvas;
  PreviewCanvas m_dragBuffer;
  HBRUSH m_whiteBrush = nullptr;
  HBRUSH m_shadowBrush = nullptr;
  std::string m_lastPaper;
  std::string m_lastOrientation;
  bool m_rebuild = true;
  std::unique_ptr<Kppf::GDIInfo> m_resolution;
  PreviewLayout m_layout;
  // Full-size paper, area and margins in canvas pixels: what the painter
  // is given (equal to the canvas's at scale 1).
  RECT m_designPaper{};
  RECT m_designArea{};
  RECT m_designMargins{};
  RECT m_areaMicrometres{};
  bool m_outside = false;
  bool m_tab = false;
  int m_rebuilds = 0;
  int m_backgroundCopies = 0;
  bool m_lastRebuilt = false;
  bool m_lastPaintPrepared = false;
  bool m_hadRecord = false;
  bool m_hadBounds = false;
  RECT m_bounds{};
};

}  // namespace sheetui
