/*
 * Ties a trackbar and a time picker to integer values held by a CDspInfo. Setup runs from the
 * model to the window: UpdateContent sets range, step and format, and UpdateAppearance sets the
 * position or time. User input runs back: scroll codes reach OnThumb or a page step, which both
 * end in ApplyStep, while the picker's change is packed into one integer and stored. Each accepted
 * change posts a refresh, so the page is redrawn from the model.
 */
#include "ui/dialogs/slider_ctrl.h"

#include <algorithm>
#include <vector>

#include "compat/common_controls.h"
#include "framework/constraints/cst_messages.h"
#include "framework/platform/data_mgr.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"

namespace sheetui {

namespace {

constexpr UINT kTitleSuffix = 3;
constexpr char kFrequency[] = "*Frequency:";
// A blank, the 24-hour hour, " : ", the minutes.
constexpr char16_t kTimeFormat[] = u"' 'HH' : 'mm";

// lParam points to the caller's HWND, which each call overwrites, so the last window enumerated is
// the one left.
BOOL NoteLastChild(HWND window, LPARAM lParam) {
  *reinterpret_cast<HWND*>(lParam) = window;
  // TRUE keeps the enumeration going; FALSE would stop it at the first child.
  return TRUE;
}

}  // namespace

// ---------------------------------------------------------------- CSliderCtrl

CSliderCtrl::CSliderCtrl(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name)
    : CCtrlBase(owner, dataMgr, dialog, name, kTitleSuffix) {}

LRESULT CSliderCtrl::InitDisplay(CMsgInfo* message) { return Refresh(message); }

LRESULT CSliderCtrl::OnHScroll(CMsgInfo& message) {
  if (message.GetMessage() != WM_HSCROLL && message.GetMessage() != WM_VSCROLL) return 0;
  // The low word holds the scroll code. Arrow keys send TB_LINEUP and TB_LINEDOWN, which fall to
  // the default; the position they reach is applied by the TB_ENDTRACK that follows when the key
  // is released.
  switch (LOWORD(message.GetWParam())) {
    case TB_PAGEUP: return OnPageUp(message);
    case TB_PAGEDOWN: return OnPageDown(message);
    case TB_THUMBPOSITION:
    case TB_THUMBTRACK:
    case TB_ENDTRACK: return OnThumb(message);
    default: return 0;
  }
}

void CSliderCtrl::UpdateContent(uint32_t, bool) {
  if (GetTitleID() != 0) SetDlgItemTextW(m_dialog, static_cast<int>(GetTitleID()), LoadTitleText().c_str());
  // Runs before the page size and tick messages below, which both use m_step.
  ReadFrequency();
  CDspInfo* info = GetDspInfo();
  if (!info || !m_window) return;
  SendMessageW(m_window, TBM_SETRANGEMAX, TRUE, FromInternal(info->GetMaxValue()));
  SendMessageW(m_window, TBM_SETRANGEMIN, TRUE, FromInternal(info->GetMinValue()));
  SendMessageW(m_window, TBM_SETPAGESIZE, 0, m_step);
  SendMessageW(m_window, TBM_SETTICFREQ, static_cast<WPARAM>(m_step), 0);
}

void CSliderCtrl::UpdateAppearance() {
  CDspInfo* info = GetDspInfo();
  if (info && m_window) SendMessageW(m_window, TBM_SETPOS, TRUE, FromInternal(info->GetValue()));
  UpdateState();
}

LRESULT CSliderCtrl::ApplyStep(CMsgInfo& message, int32_t value) {
  CDspInfo* info = GetDspInfo();
  if (!info) return 0;
  // Compared before ApplyValue runs, since that call may change the value GetValue returns.
  const bool held = value == info->GetValue();
  bool applied = false;
  {
    std::u16string dlls;
    m_dataMgr->GetResourceDllName("String", dlls);
    // The inner block destroys the creator before the refresh is posted.
    Kppf::CCstMessageCreator creator(m_dataMgr, dlls, m_dialog);
    applied = info->ApplyValue(&creator, value);
  }
  // With 50 held, a refused 60 still posts a refresh, because the trackbar already stands at 60
  // and must go back. A 50 that is not applied posts nothing, as the trackbar and the model agree.
  if (applied || !held) message.PostRefresh();
  return applied ? 1 : 0;
}

LRESULT CSliderCtrl::OnThumb(CMsgInfo& message) {
  if (!GetDspInfo() || !m_window) return 0;
  // Asks the trackbar itself, because the message carries a position only for TB_THUMBPOSITION and
  // TB_THUMBTRACK, and only 16 bits of it.
  const auto position = static_cast<int32_t>(SendMessageW(m_window, TBM_GETPOS, 0, 0));
  return ApplyStep(message, ToInternal(position));
}

// An override must change both conversions together: positions are written through FromInternal
// and read back through ToInternal.
int32_t CSliderCtrl::ToInternal(int32_t position) { return position; }
int32_t CSliderCtrl::FromInternal(int32_t value) { return value; }

LRESULT CSliderCtrl::OnPageDown(CMsgInfo& message) {
  CDspInfo* info = GetDspInfo();
  if (!info) return 0;
  // Steps from the model's value, not the trackbar's position. The 64-bit sum cannot overflow, and
  // the limit brings it back into range: 95 with step 10 and maximum 100 gives 105, then 100.
  const int64_t next = static_cast<int64_t>(info->GetValue()) + m_step;
  const auto value = static_cast<int32_t>(std::min<int64_t>(next, info->GetMaxValue()));
  // Moves the trackbar only if it isn't there already. The TB_ENDTRACK that follows a page step
  // reads this position again, so it has to match the value applied below.
  if (m_window && SendMessageW(m_window, TBM_GETPOS, 0, 0) != FromInternal(value))
    SendMessageW(m_window, TBM_SETPOS, TRUE, FromInternal(value));
  return ApplyStep(message, value);
}

LRESULT CSliderCtrl::OnPageUp(CMsgInfo& message) {
  CDspInfo* info = GetDspInfo();
  if (!info) return 0;
  const int64_t next = static_cast<int64_t>(info->GetValue()) - m_step;
  // The lower limit mirrors OnPageDown: 5 with step 10 and minimum 0 gives -5, then 0.
  const auto value = static_cast<int32_t>(std::max<int64_t>(next, info->GetMinValue()));
  if (m_window && SendMessageW(m_window, TBM_GETPOS, 0, 0) != FromInternal(value))
    SendMessageW(m_window, TBM_SETPOS, TRUE, FromInternal(value));
  return ApplyStep(message, value);
}

void CSliderCtrl::ReadFrequency() {
  std::vector<std::string> values;
  // A successful read with no values counts as a failed one, which keeps front() off an empty
  // vector.
  if (FAILED(m_dataMgr->GetFeatureAttribute(GetFeatureName(), kFrequency, values)) || values.empty()) return;
  m_step = ParseDecimal(values.front());
}

int32_t CSliderCtrl::GetStep() { return m_step; }

// ---------------------------------------------------------------- CTimeCtrl

CTimeCtrl::CTimeCtrl(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name)
    : CCtrlBase(owner, dataMgr, dialog, name, kTitleSuffix) {}

bool CTimeCtrl::IsControlWindow(HWND window) {
  // The null test matters because m_child is null until UpdateAppearance finds a child; without it
  // a null window would match.
  return window && (window == m_window || window == m_child);
}

LRESULT CTimeCtrl::InitDisplay(CMsgInfo* message) { return Refresh(message); }

LRESULT CTimeCtrl::OnDateTimeChange(CMsgInfo& message) {
  CDspInfo* info = GetDspInfo();
  if (!info || !m_window) return 0;
  SYSTEMTIME time{};
  if (SendMessageW(m_window, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)) != GDT_VALID) return 0;
  // 13:45 becomes 13 x 256 + 45 = 3373.
  info->SetValue(((time.wHour & 0xFF) << 8) | (time.wMinute & 0xFF));
  info->ApplyToModel();
  message.PostRefresh();
  return 1;
}

void CTimeCtrl::UpdateContent(uint32_t, bool) {
  UpdateTitle();
  if (m_window) SendMessageW(m_window, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(kTimeFormat));
}

void CTimeCtrl::UpdateAppearance() {
  CDspInfo* info = GetDspInfo();
  if (info && m_window) {
    SYSTEMTIME time{};
    // Fills in the date first, since DTM_SETSYSTEMTIME takes a whole SYSTEMTIME and only the hour
    // and minute are replaced below.
    SendMessageW(m_window, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
    const int32_t value = info->GetValue();
    // Undoes the packing of OnDateTimeChange: 3373 gives minute 45 from the low byte and hour 13
    // from the next.
    time.wMinute = static_cast<WORD>(value & 0xFF);
    time.wHour = static_cast<WORD>((value >> 8) & 0xFF);
    SendMessageW(m_window, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
    HWND last = nullptr;
    EnumChildWindows(m_window, &NoteLastChild, reinterpret_cast<LPARAM>(&last));
    // Looked up again on each update, so it becomes null when the picker has no child.
    m_child = last;
  }
  UpdateState();
}

}  // namespace sheetui
