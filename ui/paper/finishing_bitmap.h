// The finishing preview: a picture of the printed result (the sheet, the
// page images, the back side, staples, punch holes, folds, covers,
// overlays, posters and booklets), composed at every paint from the bitmap
// layers that BuildFinishingLayers picks for the stored
// FinishingPreviewState, over the tiled background bitmap 24257 of the
// "Layout" modules; magenta (255, 0, 255) is transparent in every layer.
//
//   CFinishingBitmap    BMP_T013_FinishingBitmap, BMP_T016_FinishingBitmap,
//                       BMP_D060_FinishingBitmap, BMP_D061_FinishingBitmap
//   CFinishingBitmapTT  the hover texts of the six summary icons at the
//                       picture's left edge (orientation, collation,
//                       covers, overlays, mixed sizes, folding), one
//                       rectangle tool each in the page's tooltip
//
// The control recomputes the state at every refresh and repaints (one
// RedrawWindow) only when it changed; the layers are rebuilt at every
// paint.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "ui/dialogs/bitmap_ctrl.h"
#include "ui/paper/finishing_layers.h"
#include "ui/paper/finishing_state.h"

namespace sheetui {

class CToolTip;

// The string ids of the hover texts.
inline constexpr UINT kTipNameValueSeparator = 26300;  // between a name and its value
inline constexpr UINT kTipSettingSeparator = 26301;    // between two settings of one icon
inline constexpr UINT kTipOnWord = 26302;              // the value of header/footer and mixed sizes
inline constexpr UINT kTipHeaderFooterLabel = 20510;
// The tool ids: 23300 + icon index.
inline constexpr UINT_PTR kFinishingFirstToolId = 23300;
inline constexpr int kFinishingIconCount = 6;
// The tiled background of the picture.
inline constexpr UINT kFinishingBackgroundBitmap = 24257;

// One icon's hover text: at most 255 characters, NUL-terminated.
struct SummaryTipEntry {
  int32_t shown = 0;
  char16_t text[256] = {};
};

class CFinishingBitmapTT {
 public:
  // None of them is owned. `owner` puts texts into display form (may be
  // null: texts as they are).
  CFinishingBitmapTT(CToolTip* toolTip, Kppf::IDataMgr* dataMgr, CCtrlBase* owner, double scaleX, double scaleY);
  CFinishingBitmapTT(const CFinishingBitmapTT&) = delete;
  CFinishingBitmapTT& operator=(const CFinishingBitmapTT&) = delete;
  virtual ~CFinishingBitmapTT();

  // Makes the entry table (zero-filled) when there is none, then adds the
  // six rectangle tools 23300 to 23305 with an empty rectangle and the
  // entries' texts. True.
  bool RegisterTools();
  // Rebuilds the entries, then gives each tool its cell (an empty
  // rectangle while its entry is not shown) and its text. False, nothing
  // done, without `page` or before RegisterTools.
  bool UpdateTools(HWND page, UINT controlId);
  // The six builders in order, stopping after the first that fails (the
  // entries after it keep the texts of the previous pass). True when all
  // six succeeded.
  bool BuildEntries();

  // The entries; null before RegisterTools.
  const SummaryTipEntry* GetEntries() const { return m_entries ? m_entries->data() : nullptr; }
  double GetScaleX() const { return m_scaleX; }
  double GetScaleY() const { return m_scaleY; }

  // The cell of icon `index` for a control whose window's top-left corner
  // is (left, top) in page client pixels: 32 x 32 at
  // (left + 2 + 34 * (index / 4), top + 32 * (index % 4)).
  static RECT CellRect(int index, LONG left, LONG top);

 private:
  // The scratch text of one builder, at most 255 characters.
  struct Scratch {
    std::u16string text;
  };

  void AppendText(Scratch& scratch, const std::u16string& text);
  void AppendResourceString(Scratch& scratch, UINT id);
  bool AppendFeatureAndOption(Scratch& scratch, const std::string& feature, const std::string& option);
  // Appends 26301 when the entry is shown already, then the feature and
  // its current option; the entry is shown when that succeeded.
  bool AddFeature(Scratch& scratch, SummaryTipEntry& entry, const std::string& feature);
  std::string Current(const std::string& feature);
  bool Is(const std::string& feature, const char* option);

  bool BuildOrientationEntry();
  bool BuildCollateEntry();
  bool BuildCoverEntry();
  bool BuildOverlayEntry();
  bool BuildMixedSizeEntry();
  bool BuildFoldingEntry();
  // Clears `entry` (shown 0, text empty).
  static void Clear(SummaryTipEntry& entry);
  // A builder's end: false clears the entry; true copies the scratch text
  // into a shown entry.
  static bool Finish(SummaryTipEntry& entry, const Scratch& scratch, bool ok);

  CToolTip* m_toolTip;
  Kppf::IDataMgr* m_dataMgr;
  std::unique_ptr<std::array<SummaryTipEntry, kFinishingIconCount>> m_entries;
  CCtrlBase* m_owner;
  double m_scaleX;
  double m_scaleY;
};

// The start of what a preview tells the debugger after each refresh and
// each paint: the prefix, its layout name, ", item " and the window's dialog
// item id, a line feed and DescribeFinishingPreview.
inline constexpr char16_t kFinishingPreviewTrace[] = u"Finishing preview: ";

class CFinishingBitmap;

// The layers of the last paint, one line each ("layer 23301 at 95,15"),
// then "layers failed" when the rules failed, then one line per icon
// ("tip 0: TEXT", "tip 2: none"); no tip lines without hover texts.
std::string DescribeFinishingPreview(const CFinishingBitmap& preview);

class CFinishingBitmap : public CBitmapCtrl {
 public:
  // Reads "PDLKind"; the scales become 203 / client width and 132 / client
  // height.
  CFinishingBitmap(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name);
  ~CFinishingBitmap() override;

  // Once: binds the item's feature; with `toolTip` makes the hover texts
  // (the control window itself is no tool). False, hidden, when the item
  // is not in the layout.
  bool Initialize(CToolTip* toolTip) override;
  // RegisterTools of the hover texts, then PrepareWindow and Refresh.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // Stores the first state; afterwards a changed state is stored and
  // repainted (RedrawWindow 0x407). Then the hover texts follow. 1; 0 when
  // the first state cannot be computed.
  LRESULT Refresh(CMsgInfo* message) override;
  bool IsToolTipEnabled() override;
  // Nothing: the window keeps its layout place and size.
  void MoveToRect(const RECT& rect) override;
  // PrepareWindow.
  void PrepareDisplay() override;
  // Adds WS_EX_CLIENTEDGE and applies the frame (SetWindowPos 0x23), then
  // UpdateWindow.
  virtual void PrepareWindow();
  // The state of the current settings; false for a null record. (The
  // display state keeps its own ComputeState.)
  using CBitmapCtrl::ComputeState;
  virtual bool ComputeState(FinishingPreviewState* state);
  // The stored state's layers into the image list (cleared first); false
  // without a stored state or when the rules fail (the layers made before
  // stay).
  virtual bool BuildLayers();
  // BuildLayers, then Paint. True.
  bool LoadMixedImages() override;
  // The picture's paint, then the trace.
  bool OnPaint() override;
  // The magenta fill of the picture.
  bool PrepareBackground(HDC memory, int width, int height) override;
  bool IsImageMixed() override;
  // The final composition: the picture's magenta shows the tiled
  // background bitmap.
  void Blit(HDC dc, int width, int height, HDC source, int sourceWidth, int sourceHeight) override;

  const FinishingPreviewState* GetState() const { return m_state.get(); }
  CFinishingBitmapTT* GetToolTipTexts() const { return m_toolTipTexts.get(); }
  const std::string& GetPdlKind() const { return m_pdlKind; }
  // The layers the last BuildLayers made, with its answer.
  const FinishingLayerList& GetLayers() const { return m_layers; }
  bool GetLayersResult() const { return m_layersResult; }
  // Whether BuildLayers ran (a paint happened).
  bool HasBuiltLayers() const { return m_layersBuilt; }

 protected:
  // RedrawWindow of the control window with `flags`.
  virtual void RedrawPicture(UINT flags);
  // Tells the debugger what the preview shows (kFinishingPreviewTrace).
  void TraceState();

  // What the last BuildLayers made (for the pictures that build their own).
  FinishingLayerList m_layers;
  bool m_layersResult = false;
  bool m_layersBuilt = false;

 private:
  std::unique_ptr<FinishingPreviewState> m_state;
  std::unique_ptr<CFinishingBitmapTT> m_toolTipTexts;
  std::string m_pdlKind;
};

}  // namespace sheetui
