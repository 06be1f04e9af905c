/*
 * Draws a small picture of the printed result and keeps six hover texts in step with the current
 * settings. Refresh computes a new FinishingPreviewState and asks for a repaint when it differs
 * from the stored one; a paint turns the stored state into bitmap layers, and Blit replaces their
 * magenta with a tiled background. The hover texts live in a table owned by CFinishingBitmapTT,
 * whose RegisterTools has to run before UpdateTools because it creates that table. Initialize
 * makes the hover-text object, InitDisplay registers its tools, and a Refresh that has a state
 * updates them.
 */
#include "ui/paper/finishing_bitmap.h"

#include <algorithm>
#include <new>

#include "compat/brush.h"
#include "compat/debugapi.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/tool_tip.h"
#include "ui/tabs/job_type_inputs.h"

namespace sheetui {

namespace {

// The transparency key. PrepareBackground fills the picture with it and Blit builds its mask from
// it, so both must use the same value, or the areas that no layer covers would come out opaque.
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr UINT kRepaintFlags = RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_FRAME;  // 0x407
constexpr UINT kFrameFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_FRAMECHANGED;                   // 0x23
// One less than the 256 units of SummaryTipEntry::text, which leaves the last one for the
// terminator that Finish writes.
constexpr size_t kTipLength = 255;

// The covers and inserts listed while they are "On".
constexpr const char* kCoverFeatures[] = {"OHPInsertEnabled", "AddFrontCover", "AddBackCover", "InsertSeparators"};

}  // namespace

// ---------------------------------------------------------------- hover texts

CFinishingBitmapTT::CFinishingBitmapTT(CToolTip* toolTip, Kppf::IDataMgr* dataMgr, CCtrlBase* owner, double scaleX,
                                       double scaleY)
    : m_toolTip(toolTip), m_dataMgr(dataMgr), m_owner(owner), m_scaleX(scaleX), m_scaleY(scaleY) {}

CFinishingBitmapTT::~CFinishingBitmapTT() = default;

// The quotient by 4 picks the column and the remainder the row. Index 5 with the corner at (10,
// 20) gives x = 10 + 2 + 34 = 46 and y = 20 + 32 = 52.
RECT CFinishingBitmapTT::CellRect(int index, LONG left, LONG top) {
  const LONG x = left + 2 + 34 * (index / 4);
  const LONG y = top + 32 * (index % 4);
  return RECT{x, y, x + 32, y + 32};
}

bool CFinishingBitmapTT::RegisterTools() {
  // The table is allocated once and kept, so the text addresses handed to the tooltip stay the
  // same if this runs again.
  if (!m_entries) {
    m_entries.reset(new (std::nothrow) std::array<SummaryTipEntry, kFinishingIconCount>());
    if (!m_entries) return false;
  }
  // Without a tooltip the table still exists, so BuildEntries and GetEntries work on their own.
  if (!m_toolTip) return true;
  for (int i = 0; i < kFinishingIconCount; ++i) {
    // The tool gets a pointer into the entry table. The cast relies on wchar_t being 16 bits wide,
    // as it is on Windows. The rectangle stays empty until UpdateTools places the icon.
    m_toolTip->AddTool(kFinishingFirstToolId + i, RECT{0, 0, 0, 0},
                       reinterpret_cast<LPCWSTR>((*m_entries)[static_cast<size_t>(i)].text));
  }
  return true;
}

bool CFinishingBitmapTT::UpdateTools(HWND page, UINT controlId) {
  if (!page || !m_entries) return false;
  // The answer is not looked at: after a failed builder the tools still receive the table as it
  // stands, so a true result here does not mean that the entries were all rebuilt.
  BuildEntries();
  RECT window{};
  if (const HWND control = GetDlgItem(page, static_cast<int>(controlId))) {
    GetWindowRect(control, &window);
    // GetWindowRect answers in screen coordinates, while the cells are needed in the page's client
    // coordinates. The count of 2 passes the rectangle as its two corner points.
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&window), 2);
  }
  if (!m_toolTip) return true;
  for (int i = 0; i < kFinishingIconCount; ++i) {
    const SummaryTipEntry& entry = (*m_entries)[static_cast<size_t>(i)];
    // An empty rectangle contains no point, so a hidden entry cannot be hovered over even though
    // its tool stays registered.
    const RECT cell = entry.shown ? CellRect(i, window.left, window.top) : RECT{0, 0, 0, 0};
    m_toolTip->SetToolRect(kFinishingFirstToolId + i, cell);
    m_toolTip->SetRectToolText(kFinishingFirstToolId + i, reinterpret_cast<LPCWSTR>(entry.text));
  }
  return true;
}

bool CFinishingBitmapTT::BuildEntries() {
  // The builders index the table without a check of their own, so this test is their precondition.
  if (!m_entries) return false;
  return BuildOrientationEntry() && BuildCollateEntry() && BuildCoverEntry() && BuildOverlayEntry() &&
         BuildMixedSizeEntry() && BuildFoldingEntry();
}

void CFinishingBitmapTT::AppendText(Scratch& scratch, const std::u16string& text) {
  // Access-key marks go before the length is measured, so they use up no room. "On (&O)" becomes
  // "On ", with the blank kept.
  const std::u16string shown = Kppf::StripAccelerators(m_owner ? m_owner->BuildTitleText(text) : text);
  // The inner min keeps the unsigned subtraction from wrapping below zero. With 202 characters
  // gathered, 255 - 202 leaves room for 53, and a value of 100 characters is cut to its first 53.
  const size_t room = kTipLength - std::min(kTipLength, scratch.text.size());
  scratch.text.append(shown, 0, std::min(room, shown.size()));
}

void CFinishingBitmapTT::AppendResourceString(Scratch& scratch, UINT id) {
  std::u16string text;
  // A string that cannot be loaded adds nothing and does not fail the entry; a missing separator
  // just joins its neighbours.
  if (m_dataMgr->LoadString(id, text)) AppendText(scratch, text);
}

// On failure the name and separator may already be in the scratch text. Callers therefore have to
// pass the failure on to Finish, which clears the entry and leaves the scratch unused.
bool CFinishingBitmapTT::AppendFeatureAndOption(Scratch& scratch, const std::string& feature,
                                                const std::string& option) {
  std::u16string name;
  if (!m_dataMgr->GetFeatureDisplayName(feature, name)) return false;
  AppendText(scratch, name);
  AppendResourceString(scratch, kTipNameValueSeparator);
  std::u16string value;
  if (!m_dataMgr->GetOptionDisplayName(feature, option, value)) return false;
  AppendText(scratch, value);
  return true;
}

std::string CFinishingBitmapTT::Current(const std::string& feature) {
  std::string option;
  // A failed read becomes an empty option name, so the failure is left to the display-name lookup
  // that follows.
  if (FAILED(m_dataMgr->GetCurrentOption(feature, option))) option.clear();
  return option;
}

bool CFinishingBitmapTT::Is(const std::string& feature, const char* option) {
  return IsCurrentOption(m_dataMgr, feature, option);
}

bool CFinishingBitmapTT::AddFeature(Scratch& scratch, SummaryTipEntry& entry, const std::string& feature) {
  // The shown flag doubles as a mark that text is already there, so the separator goes between
  // settings and not before the first one. It is set only after the append succeeded.
  if (entry.shown == 1) AppendResourceString(scratch, kTipSettingSeparator);
  if (!AppendFeatureAndOption(scratch, feature, Current(feature))) return false;
  entry.shown = 1;
  return true;
}

void CFinishingBitmapTT::Clear(SummaryTipEntry& entry) { entry = SummaryTipEntry{}; }

bool CFinishingBitmapTT::Finish(SummaryTipEntry& entry, const Scratch& scratch, bool ok) {
  if (!ok) {
    Clear(entry);
    return false;
  }
  // A hidden entry does not receive the scratch text, even if some was gathered.
  // BuildMixedSizeEntry depends on this when it drops its staple and punch text.
  if (entry.shown) {
    const size_t length = std::min(kTipLength, scratch.text.size());
    std::copy_n(scratch.text.data(), length, entry.text);
    entry.text[length] = u'\0';
  }
  return true;
}

bool CFinishingBitmapTT::BuildOrientationEntry() {
  SummaryTipEntry& entry = (*m_entries)[0];
  Clear(entry);
  Scratch scratch;
  if (!AppendFeatureAndOption(scratch, "Orientation", Current("Orientation"))) return Finish(entry, scratch, false);
  // Rotation joins the text only when it is not "Off", as in "Orientation: Portrait / Rotate: 180
  // degrees". If its names cannot be found, the orientation text is lost with it.
  if (!Is("ImageRotation", "Off")) {
    AppendResourceString(scratch, kTipSettingSeparator);
    if (!AppendFeatureAndOption(scratch, "ImageRotation", Current("ImageRotation"))) {
      return Finish(entry, scratch, false);
    }
  }
  entry.shown = 1;
  return Finish(entry, scratch, true);
}

bool CFinishingBitmapTT::BuildCollateEntry() {
  SummaryTipEntry& entry = (*m_entries)[1];
  Clear(entry);
  Scratch scratch;
  if (!AppendFeatureAndOption(scratch, "Collate", Current("Collate"))) return Finish(entry, scratch, false);
  // Shown whatever the option is, so icon 1 has a text for collated and uncollated jobs alike.
  entry.shown = 1;
  return Finish(entry, scratch, true);
}

bool CFinishingBitmapTT::BuildCoverEntry() {
  SummaryTipEntry& entry = (*m_entries)[2];
  Clear(entry);
  Scratch scratch;
  // The table's order is the order in the text, with the banner after it. A feature that is "On"
  // but has no display name fails the whole entry, including the covers gathered before it.
  for (const char* feature : kCoverFeatures) {
    if (Is(feature, "On") && !AddFeature(scratch, entry, feature)) return Finish(entry, scratch, false);
  }
  // The banner counts as a cover only with the value "StartPage"; "Printer", for one, leaves it
  // out.
  if (Is("BannerSheet", "StartPage") && !AddFeature(scratch, entry, "BannerSheet")) {
    return Finish(entry, scratch, false);
  }
  return Finish(entry, scratch, true);
}

bool CFinishingBitmapTT::BuildOverlayEntry() {
  SummaryTipEntry& entry = (*m_entries)[3];
  Clear(entry);
  Scratch scratch;
  std::u16string watermark;
  // The watermark is described by the value of "wmName" itself, so no option display name is
  // looked up for it.
  if (SUCCEEDED(m_dataMgr->GetCurrentOptionW("wmName", watermark)) && !watermark.empty()) {
    std::u16string name;
    // A missing feature name is tolerated here, unlike in AppendFeatureAndOption: the text then
    // starts with the separator, as in ": Draft".
    if (m_dataMgr->GetFeatureDisplayName("Watermark", name)) AppendText(scratch, name);
    AppendResourceString(scratch, kTipNameValueSeparator);
    AppendText(scratch, watermark);
    entry.shown = 1;
  }
  std::vector<std::string> items;
  if (SUCCEEDED(m_dataMgr->EnumOptions("HFPrintedItems", items, 0))) {
    for (const std::string& item : items) {
      // The option names are parts of feature names: "Date" leads to "HFDateToPrint". The first
      // item that is on adds the pair and ends the loop, so two active items still give one
      // "Header/Footer: On".
      if (!Is("HF" + item + "ToPrint", "On")) continue;
      if (entry.shown) AppendResourceString(scratch, kTipSettingSeparator);
      std::u16string label;
      // The label is required, unlike the separators: without it the entry fails and a watermark
      // already gathered is dropped too.
      if (!m_dataMgr->LoadString(kTipHeaderFooterLabel, label)) return Finish(entry, scratch, false);
      AppendText(scratch, label);
      AppendResourceString(scratch, kTipNameValueSeparator);
      AppendResourceString(scratch, kTipOnWord);
      entry.shown = 1;
      break;
    }
  }
  if (Is("FormOverlay", "On") && !AddFeature(scratch, entry, "FormOverlay")) return Finish(entry, scratch, false);
  return Finish(entry, scratch, true);
}

bool CFinishingBitmapTT::BuildMixedSizeEntry() {
  SummaryTipEntry& entry = (*m_entries)[4];
  Clear(entry);
  Scratch scratch;
  // Staple and punch are gathered before the mixed-size test so that they come first in the text.
  // When mixed sizes are off they are discarded, because the entry is then hidden.
  if (!Is("StapleInMenu", "Off") && !AddFeature(scratch, entry, "StapleInMenu")) return Finish(entry, scratch, false);
  if (!Is("PunchHoleInMenu", "None") && !AddFeature(scratch, entry, "PunchHoleInMenu")) {
    return Finish(entry, scratch, false);
  }
  if (!Is("EnableMixSizePrint", "True")) {
    // Icon 4 speaks only while mixed sizes are printed.
    entry.shown = 0;
    return Finish(entry, scratch, true);
  }
  if (entry.shown) AppendResourceString(scratch, kTipSettingSeparator);
  std::u16string name;
  if (!m_dataMgr->GetFeatureDisplayName("EnableMixSizePrint", name)) return Finish(entry, scratch, false);
  AppendText(scratch, name);
  AppendResourceString(scratch, kTipNameValueSeparator);
  AppendResourceString(scratch, kTipOnWord);
  entry.shown = 1;
  return Finish(entry, scratch, true);
}

bool CFinishingBitmapTT::BuildFoldingEntry() {
  SummaryTipEntry& entry = (*m_entries)[5];
  Clear(entry);
  Scratch scratch;
  bool ok = true;
  // A folding type wins over the half-sheet Z-fold, which is consulted only when the type is
  // "Off". With neither, the entry stays cleared and the builder still succeeds.
  if (!Is("FoldingType", "Off")) {
    ok = AddFeature(scratch, entry, "FoldingType");
  } else if (Is("ZFoldHalfSheet", "On")) {
    ok = AddFeature(scratch, entry, "ZFoldHalfSheet");
  }
  return Finish(entry, scratch, ok);
}

// ---------------------------------------------------------------- the picture

CFinishingBitmap::CFinishingBitmap(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                   const std::string& name)
    : CBitmapCtrl(owner, dataMgr, dialog, name) {
  // Read once, here. ComputeState and BuildLayers both use this copy, so the state and the layer
  // rules agree on the language.
  if (FAILED(m_dataMgr->GetCurrentOption("PDLKind", m_pdlKind))) m_pdlKind.clear();
  // Stays zero without a window, which keeps both divisions below from running. A client area 406
  // wide would give a horizontal scale of 0.5.
  RECT client{};
  if (m_window) GetClientRect(m_window, &client);
  const double width = static_cast<double>(client.right - client.left);
  const double height = static_cast<double>(client.bottom - client.top);
  // The scales of a window without a size stay 1.
  if (width > 0) m_scaleX = 203.0 / width;
  if (height > 0) m_scaleY = 132.0 / height;
}

CFinishingBitmap::~CFinishingBitmap() = default;

bool CFinishingBitmap::Initialize(CToolTip* toolTip) {
  // An existing display info marks the item as initialised; a repeated call returns before binding
  // or creating anything again.
  if (m_dspInfo) return true;
  std::string feature;
  if (!m_dataMgr->GetFeature(m_name, feature)) feature.clear();
  SetDspInfo(CreateDspInfo(m_dataMgr, feature, nullptr));
  if (toolTip && !m_toolTipTexts) {
    // Passes this control as the owner, so the texts go through its BuildTitleText. The raw
    // pointer stays valid because this object owns the texts.
    m_toolTipTexts.reset(new (std::nothrow) CFinishingBitmapTT(toolTip, m_dataMgr, this, m_scaleX, m_scaleY));
  }
  if (!IsInLayout()) {
    UpdateState();
    return false;
  }
  return true;
}

LRESULT CFinishingBitmap::InitDisplay(CMsgInfo* message) {
  // Must come before the base call: the refresh that belongs to it updates the tools, and
  // UpdateTools does nothing without the entry table.
  if (m_toolTipTexts) m_toolTipTexts->RegisterTools();
  return CBitmapCtrl::InitDisplay(message);
}

LRESULT CFinishingBitmap::Refresh(CMsgInfo*) {
  CollectChanges();
  if (!m_state) {
    m_state.reset(new (std::nothrow) FinishingPreviewState());
    if (!m_state || !ComputeState(m_state.get())) {
      // Dropping the empty record keeps GetState null and lets the next refresh try again.
      m_state.reset();
      return 0;
    }
  }
  Subclass();
  UpdateState();
  // Computed into a local record, so a failed computation leaves the stored state, and with it the
  // picture, as it was. Right after the first state was stored the two normally match and no
  // repaint follows.
  FinishingPreviewState fresh;
  if (ComputeState(&fresh) && !(fresh == *m_state)) {
    *m_state = fresh;
    RedrawPicture(kRepaintFlags);
  }
  // Runs whether or not the picture changed.
  if (m_toolTipTexts) m_toolTipTexts->UpdateTools(m_dialog, GetControlID());
  TraceState();
  return 1;
}

void CFinishingBitmap::RedrawPicture(UINT flags) {
  if (m_window) RedrawWindow(m_window, nullptr, nullptr, flags);
}

bool CFinishingBitmap::IsToolTipEnabled() { return true; }

void CFinishingBitmap::MoveToRect(const RECT&) {}

void CFinishingBitmap::PrepareDisplay() { PrepareWindow(); }

void CFinishingBitmap::PrepareWindow() {
  if (!m_window) return;
  const LONG_PTR style = GetWindowLongPtrW(m_window, GWL_EXSTYLE);
  SetWindowLongPtrW(m_window, GWL_EXSTYLE, style | WS_EX_CLIENTEDGE);
  // A changed frame style takes effect only after a SetWindowPos with SWP_FRAMECHANGED. The zeros
  // are ignored because of the no-size and no-move flags.
  SetWindowPos(m_window, nullptr, 0, 0, 0, 0, kFrameFlags);
  UpdateWindow(m_window);
}

bool CFinishingBitmap::ComputeState(FinishingPreviewState* state) {
  return ComputeFinishingPreviewState(m_dataMgr, m_pdlKind, state);
}

bool CFinishingBitmap::BuildLayers() {
  m_layers.clear();
  m_layersBuilt = true;
  // The test of m_state comes first, so a paint before any successful refresh gives an empty list
  // and false instead of reading a null state.
  m_layersResult = m_state && BuildFinishingLayers(*m_state, FinishingLanguage::Of(m_pdlKind), m_layers);
  for (const FinishingLayerRecord& layer : m_layers) {
    m_images.push_back(ImageRecord{static_cast<uint32_t>(layer.id), layer.x, layer.y, static_cast<uint32_t>(layer.kind)});
  }
  return m_layersResult;
}

bool CFinishingBitmap::OnPaint() {
  const bool painted = CBitmapCtrl::OnPaint();
  // Traced after the base paint, which rebuilds the layers, so the output tells of the picture
  // just drawn.
  TraceState();
  return painted;
}

void CFinishingBitmap::TraceState() {
  const int item = m_window ? GetDlgCtrlID(m_window) : 0;
  const std::string text = GetName() + ", item " + std::to_string(item) + "\n" + DescribeFinishingPreview(*this);
  OutputDebugStringW((kFinishingPreviewTrace + Kppf::Utf8ToWide(text)).c_str());
}

std::string DescribeFinishingPreview(const CFinishingBitmap& preview) {
  std::string out;
  for (const FinishingLayerRecord& layer : preview.GetLayers()) {
    out += "layer " + std::to_string(layer.id) + " at " + std::to_string(layer.x) + "," + std::to_string(layer.y) + "\n";
  }
  // The built flag separates a preview that has not painted yet from one whose rules failed, since
  // the result is false in both cases.
  if (preview.HasBuiltLayers() && !preview.GetLayersResult()) out += "layers failed\n";
  const CFinishingBitmapTT* tips = preview.GetToolTipTexts();
  const SummaryTipEntry* entries = tips ? tips->GetEntries() : nullptr;
  for (int i = 0; entries && i < kFinishingIconCount; ++i) {
    const std::u16string text(entries[i].text);
    out += "tip " + std::to_string(i) + ": " + (entries[i].shown ? Kppf::WideToUtf8(text) : std::string("none")) + "\n";
  }
  return out;
}

bool CFinishingBitmap::LoadMixedImages() {
  BuildLayers();
  // Painted even when BuildLayers failed; its answer remains in m_layersResult for the trace.
  Paint(m_images);
  return true;
}

bool CFinishingBitmap::PrepareBackground(HDC memory, int width, int height) {
  const HBRUSH brush = CreateSolidBrush(kMagenta);
  if (!brush) return false;
  const RECT all{0, 0, width, height};
  FillRect(memory, &all, brush);
  DeleteObject(brush);
  return true;
}

bool CFinishingBitmap::IsImageMixed() { return true; }

// Composes in an off-screen bitmap and copies it to `dc` in one step at the end, so nothing
// reaches `dc` if a bitmap or device context cannot be made. The source is changed on the way: its
// magenta turns black.
void CFinishingBitmap::Blit(HDC dc, int width, int height, HDC source, int sourceWidth, int sourceHeight) {
  const HDC memory = CreateCompatibleDC(dc);
  const HBITMAP image = memory && width > 0 && height > 0 ? CreateCompatibleBitmap(dc, width, height) : nullptr;
  const HGDIOBJ oldImage = image ? SelectObject(memory, image) : nullptr;
  if (oldImage) {
    // The background: the tiled bitmap of the "Layout" modules.
    std::u16string layout;
    HMODULE module = nullptr;
    if (m_dataMgr->GetResourceDllName("Layout", layout)) {
      module = m_dataMgr->LoadResourceModule(layout, kFinishingBackgroundBitmap, RT_BITMAP, 0);
    }
    // The tile is optional. Without it the layers are still composed, over the memory bitmap as it
    // was created.
    if (const HBITMAP tile = LoadBitmap(module, kFinishingBackgroundBitmap)) {
      if (const HBRUSH pattern = CreatePatternBrush(tile)) {
        const RECT all{0, 0, width, height};
        FillRect(memory, &all, pattern);
        DeleteObject(pattern);
      }
      DeleteObject(tile);
    }
    // The mask: 1 where the picture is magenta.
    const HBITMAP mask = CreateBitmap(sourceWidth, sourceHeight, 1, 1, nullptr);
    const HDC maskDc = mask ? CreateCompatibleDC(dc) : nullptr;
    const HGDIOBJ oldMask = maskDc ? SelectObject(maskDc, mask) : nullptr;
    if (oldMask) {
      // When GDI copies colour to monochrome, pixels equal to the source's background colour
      // become 1 and the others 0, so this colour has to be set before the copy.
      SetBkColor(source, kMagenta);
      BitBlt(maskDc, 0, 0, sourceWidth, sourceHeight, source, 0, 0, SRCCOPY);
      // The picture's magenta becomes black.
      SetBkColor(source, kBlack);
      SetTextColor(source, kWhite);
      // Going from monochrome to colour, a 1 takes the target's background colour and a 0 its text
      // colour. A magenta pixel is ANDed with black and turns black; a green one is ANDed with
      // white and stays green.
      BitBlt(source, 0, 0, sourceWidth, sourceHeight, maskDc, 0, 0, SRCAND);
      // The background stays where the picture is transparent, black
      // elsewhere; the picture goes over it.
      SetBkColor(memory, kWhite);
      SetTextColor(memory, kBlack);
      StretchBlt(memory, 0, 0, width, height, maskDc, 0, 0, sourceWidth, sourceHeight, SRCAND);
      // The OR works because one side is black at each point: the picture where it was
      // transparent, the background where the picture is opaque. Both ANDs must come before it, or
      // the colours would mix.
      StretchBlt(memory, 0, 0, width, height, source, 0, 0, sourceWidth, sourceHeight, SRCPAINT);
      BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
      // Bitmaps have to be deselected before they can be deleted, so the old objects go back
      // first, here and for the memory bitmap below.
      SelectObject(maskDc, oldMask);
    }
    if (maskDc) DeleteDC(maskDc);
    if (mask) DeleteObject(mask);
    SelectObject(memory, oldImage);
  }
  if (memory) DeleteDC(memory);
  if (image) DeleteObject(image);
}

}  // namespace sheetui
