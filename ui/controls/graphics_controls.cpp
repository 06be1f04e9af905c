/*
 * Adds to the base controls what the toner-save, Defaults, density indicator and density spin
 * controls need, working from layout bindings and current options read through the data manager.
 * The toner-save controls pass their state to a shared title before updating themselves, and the
 * reset functions choose which base-class reset a button runs. The indicator works in stages:
 * InitDisplay makes an off-screen surface and measures the cells, Refresh draws the cells there
 * and invalidates the window, and OnPaint copies the surface to the screen. Refresh needs
 * InitDisplay to have run, since before that there is neither a surface nor a cell position.
 */
#include "ui/controls/graphics_controls.h"

#include <stdexcept>
#include <vector>

#include "framework/constraints/cst_messages.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/dsp_info.h"

namespace sheetui {

namespace {

constexpr char kTonerSaveTitle[] = "TXT_T005_TonerSave";

// The feature bound to the layout item `item`; false when there is none or
// the layout does not hold the item.
bool ItemFeature(Kppf::IDataMgr* dataMgr, const std::string& item, std::string& feature) {
  try {
    return dataMgr->GetFeature(item, feature);
  } catch (const std::invalid_argument&) {
    return false;
  }
}

// The dialog item of the layout item `item` in `dialog`; null when there
// is none.
HWND ItemWindow(Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& item) {
  if (!dialog) return nullptr;
  std::u16string module;
  UINT id = 0;
  try {
    if (!dataMgr->GetResource(item, "Resource", module, id)) return nullptr;
  } catch (const std::invalid_argument&) {
    return nullptr;
  }
  return GetDlgItem(dialog, static_cast<int>(id));
}

// The toner-save title takes `state` when the layout binds it to
// `titleFeature`.
void ApplyToTonerSaveTitle(Kppf::IDataMgr* dataMgr, HWND dialog, const char* titleFeature, CCtrlBase& control,
                           int32_t state) {
  std::string feature;
  // The title is bound to one feature name at a time, so at most one of the two toner-save
  // controls gets past this test; the other leaves the title as it is.
  if (!ItemFeature(dataMgr, kTonerSaveTitle, feature) || feature != titleFeature) return;
  if (HWND title = ItemWindow(dataMgr, dialog, kTonerSaveTitle)) control.SetState(state, title);
}

}  // namespace

// ---------------------------------------------------------------- toner save

void CCheckBox_TonerSave::UpdateState() {
  ApplyToTonerSaveTitle(m_dataMgr, m_dialog, "TonerSaveTitle", *this, ComputeState());
  UpdateWindowState(nullptr);
}

void CComboBox_TonerSave::UpdateState() {
  ApplyToTonerSaveTitle(m_dataMgr, m_dialog, "TonerSaveTitleComboBox", *this, ComputeState());
  UpdateWindowState(nullptr);
}

// ---------------------------------------------------------------- defaults

void ResetByPageLanguage(CButton& button) {
  std::string language;
  if (SUCCEEDED(button.GetDataMgr()->GetCurrentOption("PDLKind", language)) &&
      (language == "PS" || language == "PCL")) {
    button.CButton::OnDefaultFuncID1646();
  } else {
    // The qualified call skips virtual dispatch: a plain button.OnDefault() would land in the
    // override that called this function and recurse without end. A failed read of "PDLKind" also
    // ends up here.
    button.CButton::OnDefault();
  }
}

void ResetWithProfiles(CButton& button) {
  Kppf::IDataMgr* dataMgr = button.GetDataMgr();
  dataMgr->SetCurrentOption("MonitorICCSetting", "");
  dataMgr->SetCurrentOption("InputImageICCSetting", "");
  button.CButton::OnDefault();
}

// ---------------------------------------------------------------- indicator

namespace {

// The marker items of the cells, row after row.
constexpr const char* kCellRows[kIndicatorRows] = {"Low", "Mid", "High"};
// The position in this list is the column index: "Standard" is column 3, the last one filled at
// density 0.
constexpr const char* kCellColumns[kIndicatorColumns] = {"M3", "M2", "M1", "Standard", "P1", "P2", "P3"};

// The three density values of each target colour: low, middle, high.
constexpr const char* kDensityFeatures[4][kIndicatorRows] = {
    {"LowDensity_Cyan", "MiddleDensity_Cyan", "HighDensity_Cyan"},
    {"LowDensity_Magenta", "MiddleDensity_Magenta", "HighDensity_Magenta"},
    {"LowDensity_Yellow", "MiddleDensity_Yellow", "HighDensity_Yellow"},
    {"LowDensity_Black", "MiddleDensity_Black", "HighDensity_Black"},
};

constexpr COLORREF kCellColors[4][kIndicatorRows] = {
    {RGB(164, 249, 249), RGB(0, 255, 255), RGB(48, 205, 205)},
    {RGB(249, 164, 249), RGB(255, 0, 255), RGB(205, 30, 205)},
    {RGB(249, 249, 164), RGB(255, 255, 0), RGB(205, 205, 48)},
    {RGB(120, 120, 120), RGB(70, 70, 70), RGB(0, 0, 0)},
};

constexpr COLORREF kEmptyCell = RGB(255, 255, 255);

// The result indexes both kDensityFeatures and kCellColors, so the colour order must agree in all
// three places. An unreadable or unknown colour counts as yellow, index 2.
int TargetColorIndex(Kppf::IDataMgr* dataMgr) {
  std::string color;
  if (FAILED(dataMgr->GetCurrentOption("TargetColor", color))) color.clear();
  if (color == "Black") return 3;
  if (color == "Cyan") return 0;
  if (color == "Magenta") return 1;
  return 2;
}

}  // namespace

COLORREF CBitmapCtrl_Indicator::CellColor(int colorIndex, int row) {
  if (colorIndex < 0 || colorIndex > 3 || row < 0 || row >= kIndicatorRows) return kEmptyCell;
  return kCellColors[colorIndex][row];
}

CBitmapCtrl_Indicator::~CBitmapCtrl_Indicator() {
  if (m_surface) {
    // The original bitmap is selected back before the DC goes, so that m_surfaceBitmap is no
    // longer selected anywhere when it is deleted.
    if (m_surfaceOld) SelectObject(m_surface, m_surfaceOld);
    DeleteDC(m_surface);
  }
  if (m_surfaceBitmap) DeleteObject(m_surfaceBitmap);
}

// Rectangle outlines with the selected pen and fills with the selected brush, leaving out the
// right and bottom coordinates: a cell from 5 to 21 covers pixels 5 to 20. Both old objects are
// selected back before the new ones are deleted, because GDI objects must not be deleted while in
// use by a DC.
void CBitmapCtrl_Indicator::DrawCell(const RECT& rect, COLORREF fill) {
  if (!m_surface) return;
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HBRUSH brush = CreateSolidBrush(fill);
  HGDIOBJ oldPen = pen ? SelectObject(m_surface, pen) : nullptr;
  HGDIOBJ oldBrush = brush ? SelectObject(m_surface, brush) : nullptr;
  Rectangle(m_surface, rect.left, rect.top, rect.right, rect.bottom);
  if (oldBrush) SelectObject(m_surface, oldBrush);
  if (oldPen) SelectObject(m_surface, oldPen);
  if (brush) DeleteObject(brush);
  if (pen) DeleteObject(pen);
}

LRESULT CBitmapCtrl_Indicator::InitDisplay(CMsgInfo* message) {
  if (m_initialised) return 1;
  if (m_window && !m_surface) {
    RECT client{};
    GetClientRect(m_window, &client);
    if (HDC windowDc = GetDC(m_window)) {
      m_surface = CreateCompatibleDC(windowDc);
      // The bitmap is made compatible with the window's DC, not with m_surface: a fresh memory DC
      // holds a monochrome bitmap, and one made to match it would lose the cell colours.
      m_surfaceBitmap = m_surface ? CreateCompatibleBitmap(windowDc, client.right, client.bottom) : nullptr;
      if (m_surfaceBitmap) m_surfaceOld = SelectObject(m_surface, m_surfaceBitmap);
      DrawCell(client, kEmptyCell);
      ReleaseDC(m_window, windowDc);
    }
  }
  for (int row = 0; row < kIndicatorRows; ++row) {
    for (int column = 0; column < kIndicatorColumns; ++column) {
      const std::string item = std::string("BMP_D023_") + kCellRows[row] + "_" + kCellColumns[column];
      RECT& cell = m_cells[row * kIndicatorColumns + column];
      HWND marker = ItemWindow(m_dataMgr, m_dialog, item);
      if (!marker || !m_window || !GetWindowRect(marker, &cell)) continue;
      // GetWindowRect gives screen coordinates, while the surface starts at the indicator's client
      // origin, so both corners are converted. A cell without a marker skips this and keeps its
      // zero rectangle.
      POINT topLeft{cell.left, cell.top}, bottomRight{cell.right, cell.bottom};
      ScreenToClient(m_window, &topLeft);
      ScreenToClient(m_window, &bottomRight);
      cell = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    }
  }
  m_initialised = true;
  return CBitmapCtrl::InitDisplay(message);
}

LRESULT CBitmapCtrl_Indicator::Refresh(CMsgInfo*) {
  const int colorIndex = TargetColorIndex(m_dataMgr);
  std::string balance;
  const bool adjusted = SUCCEEDED(m_dataMgr->GetCurrentOption("AdjustColorBalance", balance)) && balance == "On";
  for (int row = 0; row < kIndicatorRows; ++row) {
    int32_t value = 0;
    if (FAILED(m_dataMgr->GetCurrentOptionInt(kDensityFeatures[colorIndex][row], value))) value = 0;
    // Not clamped: below -3 the row is empty, above 3 it is full.
    const int64_t level = static_cast<int64_t>(value) + 3;
    // A density of 1 gives level 4 and fills columns 0 to 4, five cells. The sum is taken in 64
    // bits so that a value near the 32-bit limit cannot overflow.
    for (int column = 0; column < kIndicatorColumns; ++column) {
      const bool filled = adjusted && level >= column;
      // Empty cells are drawn too, in white, which clears what an earlier Refresh had filled.
      DrawCell(m_cells[row * kIndicatorColumns + column], filled ? CellColor(colorIndex, row) : kEmptyCell);
    }
  }
  Subclass();
  UpdateState();
  if (m_window) RedrawWindow(m_window, nullptr, nullptr, RDW_INVALIDATE);
  return 1;
}

bool CBitmapCtrl_Indicator::OnPaint() {
  if (!m_window) return true;
  PAINTSTRUCT paint{};
  // BeginPaint validates the update region; without it Windows would go on sending WM_PAINT. It is
  // therefore called, and paired with EndPaint, even when there is no surface to copy.
  HDC dc = BeginPaint(m_window, &paint);
  if (dc && m_surface) {
    const RECT& r = paint.rcPaint;
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, m_surface, r.left, r.top, SRCCOPY);
  }
  EndPaint(m_window, &paint);
  return true;
}

// ---------------------------------------------------------------- density

std::u16string CSpinEditBox_Density::DensityRangeTitle() {
  // Trims in steps: "  Lightness (&L)\nfrom -3 to 3" loses its access key, then its second line,
  // then its leading blanks, and gives "Lightness " with the trailing blank kept.
  std::u16string title = Kppf::StripAccelerators(GetDisplayText());
  const size_t line = title.find(u'\n');
  if (line != std::u16string::npos) title.resize(line);
  const size_t first = title.find_first_not_of(u" \t");
  // A line of blanks alone has no first character to keep, so the whole of it is erased.
  title.erase(0, first == std::u16string::npos ? title.size() : first);
  const size_t insert = title.find(u"%s");
  if (insert != std::u16string::npos) title.resize(insert);
  return title;
}

void CSpinEditBox_Density::ShowError() {
  std::u16string dlls;
  m_dataMgr->GetResourceDllName("String", dlls);
  int32_t maximum = 0, minimum = 0;
  GetRange(maximum, minimum);
  Kppf::CCstMessage_01 box(m_dataMgr, dlls, m_dialog);
  // GetRange fills the maximum first, but the message takes the minimum before the maximum.
  box.ShowWith(DensityRangeTitle(), FormatValue(minimum), FormatValue(maximum));
}

}  // namespace sheetui
