/*
 * Keeps a set of static texts and pictures in a dialog in line with the current step and guidance
 * option, which are read from the data manager. InitDisplay prepares an item, setting its text or
 * creating its brush, and Refresh later reads the settings again and updates or invalidates it.
 * The item that names a step is positioned from the dimensions of a bitmap resource while the step
 * picture is constructed, then fitted to its text by the shared centring routine. Moves suppress
 * redrawing, so repainting depends on a separate invalidation.
 */
#include "ui/paper/wayfind_displays.h"

#include <algorithm>

#include "compat/dialog.h"
#include "framework/platform/data_mgr.h"
#include "ui/dialogs/msg_info.h"
#include "ui/paper/wayfind.h"

namespace sheetui {

namespace {

constexpr int kTextLimit = 256;
constexpr UINT kMoveQuietly = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW;

// What the three picture classes do at a refresh; `applyState` for all but
// the step pictures.
LRESULT RefreshPicture(CBitmapCtrl& picture, bool applyState) {
  // Without display information the picture is not even invalidated, so its last drawing stays.
  if (!picture.HasDspInfo()) return 0;
  picture.CollectChanges();
  picture.Subclass();
  if (applyState) picture.UpdateState();
  picture.Invalidate();
  return 0;
}

// `window`'s rectangle in the client coordinates of `dialog`.
RECT RectInDialog(HWND window, HWND dialog) {
  RECT rect{};
  GetWindowRect(window, &rect);
  // A null source window means screen coordinates, and the count of 2 converts the rectangle as
  // its two corner points.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// The item id of the layout name among `names`, in the order of `ids`.
template <size_t N>
UINT IdByName(const std::string& name, const char* const (&names)[N], const UINT (&ids)[N]) {
  // Position i in one array answers for position i in the other, and N makes their lengths agree
  // at compile time. Callers rely on 0 meaning "no match".
  for (size_t i = 0; i < N; ++i)
    if (name == names[i]) return ids[i];
  return 0;
}

// The order must match kWayfindStepNameItems, as kStepTexts must match kWayfindStepNames.
constexpr const char* kStepPictures[] = {"BMP_D091_WayfindStatus_Step1", "BMP_D091_WayfindStatus_Step2",
                                         "BMP_D091_WayfindStatus_Step3"};
constexpr const char* kStepTexts[] = {"TXT_D091_WayfindStatus_Step1", "TXT_D091_WayfindStatus_Step2",
                                      "TXT_D091_WayfindStatus_Step3"};

}  // namespace

void CenterStaticTextVertically(HWND dialog, UINT id) {
  const HWND item = GetDlgItem(dialog, static_cast<int>(id));
  if (!item) return;
  RECT client{};
  GetClientRect(item, &client);
  WCHAR text[kTextLimit + 1] = {};
  const int length = std::max(GetWindowTextW(item, text, kTextLimit), 0);

  // DT_CALCRECT wraps at the width passed in and changes the height, so the measurement starts
  // from the client area. If no device context is available the two stay equal, d is 0 and the
  // item is left alone.
  RECT measured = client;
  if (HDC dc = GetDC(item)) {
    const auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(item, WM_GETFONT, 0, 0));
    const HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    DrawTextW(dc, text, length, &measured, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
    if (old) SelectObject(dc, old);
    ReleaseDC(item, dc);
  }
  // With a client height of 40 and a text height of 16, d is 24: the item moves down 12 and ends
  // 16 tall. A second call with the same text then finds d at 0, so repeated calls do not make it
  // creep downwards.
  const int d = (client.bottom - client.top) - (measured.bottom - measured.top);
  if (d / 2 < 1) return;

  const RECT rect = RectInDialog(item, dialog);
  SetWindowPos(item, nullptr, rect.left, rect.top + d / 2, rect.right - rect.left, rect.bottom - rect.top - d,
               kMoveQuietly);
}

// ---------------------------------------------------------------- the pictures

CBitmapCtrl_StatusStep::CBitmapCtrl_StatusStep(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                               const std::string& name)
    : CBitmapCtrl(owner, dataMgr, dialog, name) {
  // The name item must already exist in the dialog at this point, since nothing here places it
  // later.
  PlaceStepText(IdByName(name, kStepPictures, kWayfindStepNameItems));
}

CBitmapCtrl_StatusStep::~CBitmapCtrl_StatusStep() = default;

LRESULT CBitmapCtrl_StatusStep::Refresh(CMsgInfo*) { return RefreshPicture(*this, false); }

void CBitmapCtrl_StatusStep::PlaceStepText(UINT id) {
  std::u16string layout;
  if (!m_dataMgr->GetResourceDllName("Layout", layout)) return;
  const HMODULE module = m_dataMgr->LoadResourceModule(layout, kWayfindStepPicture, RT_BITMAP, 0);
  if (!module) return;
  // The bitmap is loaded only for its dimensions and is deleted below whether or not an item gets
  // placed.
  const HBITMAP bitmap = LoadBitmap(module, kWayfindStepPicture);
  if (!bitmap) return;
  BITMAP size{};
  if (GetObjectW(bitmap, static_cast<int>(sizeof size), &size) == static_cast<int>(sizeof size)) {
    const HWND item = id != 0 && m_dialog ? GetDlgItem(m_dialog, static_cast<int>(id)) : nullptr;
    if (item && m_window) {
      // A bitmap 200 wide gives a name item 179 wide, starting 3 to the right of the picture's
      // left edge.
      const RECT rect = RectInDialog(m_window, m_dialog);
      // A picture narrower than the margin leaves the name no width.
      SetWindowPos(item, nullptr, rect.left + 3, rect.top, std::max<LONG>(size.bmWidth - 21, 0), size.bmHeight,
                   kMoveQuietly);
    }
  }
  DeleteObject(bitmap);
}

LRESULT CBitmapCtrl_GuidanceBitmap::Refresh(CMsgInfo*) { return RefreshPicture(*this, true); }

LRESULT CBitmapCtrl_ObjectType::Refresh(CMsgInfo*) { return RefreshPicture(*this, true); }

// ---------------------------------------------------------------- the step names

CStaticText_StatusStep::CStaticText_StatusStep(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                               const std::string& name, const std::string& page, UINT stringId)
    : CStaticText(owner, dataMgr, dialog, name, page, stringId) {
  const UINT id = IdByName(name, kStepTexts, kWayfindStepNames);
  // An id of 0 skips the lookup, and a failed lookup discards whatever it left in the string.
  if (id == 0 || !m_dataMgr->LoadString(id, m_stepName)) m_stepName.clear();
}

CStaticText_StatusStep::~CStaticText_StatusStep() = default;

LRESULT CStaticText_StatusStep::InitDisplay(CMsgInfo*) {
  // The text has to be set first, because the centring measures what the window holds.
  if (m_window) SetWindowTextW(m_window, m_stepName.c_str());
  CenterStaticTextVertically(m_dialog, GetControlID());
  return 0;
}

LRESULT CStaticText_StatusStep::Refresh(CMsgInfo*) {
  CenterStaticTextVertically(m_dialog, GetControlID());
  if (m_window) InvalidateRect(m_window, nullptr, TRUE);
  return 1;
}

LRESULT CStaticText_StatusStep::OnCtlColorStatic(CMsgInfo& message) {
  const auto dc = reinterpret_cast<HDC>(message.GetWParam());
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  // A hollow brush paints nothing, so the picture beneath stays visible around the letters. Stock
  // objects need no deletion.
  return reinterpret_cast<LRESULT>(GetStockObject(HOLLOW_BRUSH));
}

// ---------------------------------------------------------------- the status and guidance texts

CStaticText_WayfindInfo::~CStaticText_WayfindInfo() {
  if (m_brush) DeleteObject(m_brush);
}

LRESULT CStaticText_WayfindInfo::OnCtlColorStatic(CMsgInfo& message) {
  const auto dc = reinterpret_cast<HDC>(message.GetWParam());
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkMode(dc, TRANSPARENT);
  return reinterpret_cast<LRESULT>(m_brush);
}

void CStaticText_WayfindInfo::CreateBackgroundBrush() {
  // The check lets InitDisplay run more than once without leaking a brush.
  if (!m_brush) m_brush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
}

std::string CStaticText_WayfindInfo::ReadStatus() {
  std::string status;
  // An empty result equals none of the page names, so callers treat a failed read as an unknown
  // step.
  if (FAILED(m_dataMgr->GetCurrentOption(kWayfindStatus, status))) status.clear();
  return status;
}

CStaticText_StatusText::~CStaticText_StatusText() = default;

LRESULT CStaticText_StatusText::InitDisplay(CMsgInfo*) {
  CreateBackgroundBrush();
  // Other items of this class need only the brush for their colours.
  if (GetControlID() != kWayfindStatusItem) return 0;
  std::u16string text;
  if (!m_dataMgr->LoadString(kWayfindStatusTexts[0], text)) text.clear();
  if (m_window) SetWindowTextW(m_window, text.c_str());
  CenterStaticTextVertically(m_dialog, GetControlID());
  return 0;
}

LRESULT CStaticText_StatusText::Refresh(CMsgInfo*) {
  if (GetControlID() != kWayfindStatusItem) return 1;
  const std::string status = ReadStatus();
  // An unmatched step such as "page0" leaves 0, which blanks the item instead of keeping the
  // previous step's text.
  UINT id = 0;
  if (status == kWayfindPage1) id = kWayfindStatusTexts[0];
  if (status == kWayfindPage2) id = kWayfindStatusTexts[1];
  if (status == kWayfindPage3) id = kWayfindStatusTexts[2];
  std::u16string text;
  if (id == 0 || !m_dataMgr->LoadString(id, text)) text.clear();
  if (m_window) SetWindowTextW(m_window, text.c_str());
  return 1;
}

CStaticText_GuidanceText::~CStaticText_GuidanceText() = default;

LRESULT CStaticText_GuidanceText::InitDisplay(CMsgInfo*) {
  CreateBackgroundBrush();
  // Only the first step is handled here; on any other step the state is left for Refresh to
  // decide.
  if (ReadStatus() == kWayfindPage1) SetState(7, m_window);
  return 0;
}

LRESULT CStaticText_GuidanceText::Refresh(CMsgInfo*) {
  if (ReadStatus() != kWayfindPage3) {
    SetState(7, m_window);
    return 1;
  }
  // The name is filled in before the state changes below, so the item does not appear with an old
  // name. Other items of this class are only shown or hidden.
  if (GetControlID() == kWayfindGuidanceItem) {
    std::string option;
    std::u16string name;
    if (FAILED(m_dataMgr->GetCurrentOption(kWayfindGuidance, option)) ||
        !m_dataMgr->GetOptionDisplayName(kWayfindGuidance, option, name)) {
      name.clear();
    }
    if (m_window) SetWindowTextW(m_window, name.c_str());
  }
  SetState(0, m_window);
  return 1;
}

}  // namespace sheetui
