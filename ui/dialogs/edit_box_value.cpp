/*
 * Turns the text of an integer edit box into a stored value and back, and builds a spin box on top
 * of that. Window text goes through CheckValueText, which answers true for a rejected text and
 * rewrites an accepted one, then through TakenValue and ToInternal into the display information,
 * and ApplyToModel passes it on. The way back is FromInternal and ShowValue. The typed text stays
 * provisional until the focus leaves, the page is validated or the buddy steps; a rejected text is
 * replaced from the display information, which still holds the last accepted value.
 */
#include "ui/dialogs/edit_box_value.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

#include "compat/common_controls.h"
#include "framework/constraints/cst_messages.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"

namespace sheetui {

namespace {

constexpr char kDeltaPosActive[] = "IsDeltaPosActive";

// The buffer holds the longest case, 20 characters for INT64_MIN plus the terminator. Widening
// char by char works because the output is ASCII.
std::u16string FormatInt(int64_t value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
  return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

int32_t Clamp32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

CEditBox_Value::CEditBox_Value(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                               const std::string& name)
    : CEditBox(owner, dataMgr, dialog, name) {}

// Does not test the characters, so a caller must have had the text accepted by CheckValueText; a
// letter would be computed as if it were a digit.
int32_t CEditBox_Value::ValueOf(const std::u16string& text) {
  int64_t value = 0;
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == u'-';
  if (negative) i = 1;
  for (; i < text.size(); ++i) {
    value = value * 10 + (text[i] - u'0');
    // 2147483648 itself still passes this test, so that "-2147483648" gives INT32_MIN; without the
    // minus the same digits are clamped to 2147483647. Stopping here also keeps a long run of
    // digits from overflowing the 64-bit sum.
    if (value > int64_t{INT32_MAX} + 1) break;  // beyond every range; CheckValueText refuses it
  }
  return Clamp32(negative ? -value : value);
}

bool CEditBox_Value::CheckValueText(std::u16string& text) {
  if (text.empty()) return true;
  const size_t first = text[0] == u'-' ? 1 : 0;
  if (first == text.size()) return true;  // "-" alone
  for (size_t i = first; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return true;
  }
  // Without this test "-0" would count as 0 and could lie in the range.
  if (text == u"-0") return true;
  // Digits beyond 32 bits cannot lie in a range: the value is kept wide.
  int64_t value = 0;
  for (size_t i = first; i < text.size(); ++i) {
    value = value * 10 + (text[i] - u'0');
    // Leaves before the next multiplication can overflow: the sum is at most 2^40 when a further
    // digit is added, far below the 64-bit limit.
    if (value > int64_t{1} << 40) return true;
  }
  if (first) value = -value;
  CDspInfo* info = GetDspInfo();
  if (!info) return true;
  // The range is held in stored units, so the shown value is scaled before comparing. With factor
  // 10 and a range of 0 to 255, "25" becomes 250 and is accepted, "26" becomes 260 and is refused.
  const int64_t stored = static_cast<int64_t>(value) * m_factor;
  if (stored > info->GetMaxValue() || stored < info->GetMinValue()) return true;
  // Reached only by an accepted text, so a rejected one is handed back as it was typed. "007"
  // becomes "7".
  text = FormatInt(value);
  return false;
}

int32_t CEditBox_Value::TakenValue(const std::u16string& text) { return ValueOf(text); }

// Multiplies in 64 bits and then clamps, so a large product ends at the 32-bit limit instead of
// wrapping round.
int32_t CEditBox_Value::ToInternal(int32_t shown) { return Clamp32(static_cast<int64_t>(shown) * m_factor); }

// Integer division drops the remainder towards zero: with factor 10, a stored 25 is shown as 2,
// and turning that back gives 20. A factor of 0 returns the stored value unscaled, which avoids a
// division by zero.
int32_t CEditBox_Value::FromInternal(int32_t stored) { return m_factor == 0 ? stored : stored / m_factor; }

void CEditBox_Value::ShowValue(int32_t value) { SetText(FormatValue(value)); }

// Affects conversions from now on. The window text is not rewritten here, so a box already on
// display needs UpdateAppearance afterwards.
void CEditBox_Value::SetFactor(int32_t factor) { m_factor = factor; }

int32_t CEditBox_Value::GetFactor() { return m_factor; }

void CEditBox_Value::GetRange(int32_t& maximum, int32_t& minimum) {
  maximum = ToInternal(GetStoredMaxValue());
  minimum = ToInternal(GetStoredMinValue());
}

std::u16string CEditBox_Value::FormatValue(int32_t value) { return FormatInt(value); }

int32_t CEditBox_Value::GetStoredMinValue() { return GetDspInfo() ? GetDspInfo()->GetMinValue() : 0; }

int32_t CEditBox_Value::GetStoredMaxValue() { return GetDspInfo() ? GetDspInfo()->GetMaxValue() : 0; }

bool CEditBox_Value::Validate() {
  CDspInfo* info = GetDspInfo();
  if (!info) return true;
  const int32_t state = info->GetState();
  // As the states are given: normal, disabled and hidden boxes are checked,
  // a box in the checked state (5) is not, and nothing is taken from it.
  if (state != kDspStateNormal && state != kDspStateDisabled && state != kDspStateHidden) return true;
  std::u16string text = GetText();
  if (CheckValueText(text)) {
    // The flag covers the message, the rewritten text and the focus move, since these can bring
    // notifications back to this box before Validate has returned.
    m_checkSuppressed = true;
    ShowError();
    ShowValue(FromInternal(info->GetValue()));
    if (m_window) SetFocus(m_window);
    m_checkSuppressed = false;
    return false;
  }
  info->SetValue(ToInternal(TakenValue(text)));
  info->ApplyToModel();
  return true;
}

// A typed text that was not taken is dropped here, because the window is filled again from the
// display information.
LRESULT CEditBox_Value::OnLeave(CMsgInfo*) {
  if (CDspInfo* info = GetDspInfo()) ShowValue(FromInternal(info->GetValue()));
  m_leaving = true;
  return 1;
}

void CEditBox_Value::UpdateContent(uint32_t flags, bool synced) {
  CEditBox::UpdateContent(flags, synced);
  if (m_titleWindow) {
    const std::u16string title = LoadTitleText();
    SetWindowTextW(m_titleWindow, title.c_str());
  }
  if (m_window && GetDspInfo()) {
    int32_t maximum = 0, minimum = 0;
    GetRange(maximum, minimum);
    // Either end can be the longer text: for -100 to 50 the limit is 4, from "-100". FormatInt
    // yields at least one character, so the limit does not become 0, which an edit control reads
    // as its default maximum.
    const size_t limit = std::max(FormatValue(maximum).size(), FormatValue(minimum).size());
    SendMessageW(m_window, EM_LIMITTEXT, limit, 0);
  }
}

void CEditBox_Value::UpdateAppearance() {
  if (CDspInfo* info = GetDspInfo()) ShowValue(FromInternal(info->GetValue()));
  UpdateState();
}

// Both calls are virtual, so a spin box runs its own versions. The order matters there: the buddy
// gets its range first and its position second, as an up-down control forces a position into the
// range it has at that moment.
void CEditBox_Value::ApplyChanges(uint32_t flags, bool synced) {
  UpdateContent(flags, synced);
  UpdateAppearance();
}

LRESULT CEditBox_Value::StoreText(CMsgInfo&) { return 1; }

LRESULT CEditBox_Value::OnKillFocus(CMsgInfo& message) {
  CDspInfo* info = GetDspInfo();
  if (!info) return 1;
  std::u16string text = GetText();
  if (!CheckValueText(text)) {
    info->SetValue(ToInternal(TakenValue(text)));
    // Shows the value read back from the display information rather than the typed text, so "007"
    // turns into "7" in the window.
    ShowValue(FromInternal(info->GetValue()));
    info->ApplyToModel();
    message.PostRefresh();
  } else if (ShouldCheck(&message)) {
    m_dataMgr->SetCurrentOption(kDeltaPosActive, "False");
    ShowError();
    ShowValue(FromInternal(info->GetValue()));
    if (m_window) SetFocus(m_window);
  }
  return 1;
}

std::u16string CEditBox_Value::RangeTitle() {
  std::u16string title = Kppf::StripAccelerators(BuildTitleText(GetDisplayText()));
  // The cut comes before the trimming, so the blank in front of the placeholder goes as well:
  // "Copies: %s" becomes "Copies:".
  const size_t insert = title.find(u"%s");
  if (insert != std::u16string::npos) title.resize(insert);
  while (!title.empty() && (title.back() == u' ' || title.back() == u'\t')) title.pop_back();
  return title;
}

void CEditBox_Value::ShowError() {
  std::u16string dlls;
  m_dataMgr->GetResourceDllName("String", dlls);
  int32_t maximum = 0, minimum = 0;
  GetRange(maximum, minimum);
  Kppf::CCstMessage_01 box(m_dataMgr, dlls, m_dialog);
  // ShowWith takes the minimum first, while GetRange fills the maximum first; swapping them would
  // compile without complaint.
  box.ShowWith(RangeTitle(), FormatValue(minimum), FormatValue(maximum));
}

// ---------------------------------------------------------------- spin box

CSpinEditBox::CSpinEditBox(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name)
    : CEditBox_Value(owner, dataMgr, dialog, name) {
  std::u16string module;
  UINT id = 0;
  // Without a "SubResource" the ID stays 0, which the other methods treat as having no buddy.
  if (m_dataMgr->GetResource(name, "SubResource", module, id)) m_buddyId = id;
}

UINT CSpinEditBox::GetBuddyID() { return m_buddyId; }

HWND CSpinEditBox::GetBuddyWindow() {
  return m_buddyId != 0 && m_dialog ? GetDlgItem(m_dialog, static_cast<int>(m_buddyId)) : nullptr;
}

bool CSpinEditBox::Initialize(CToolTip* toolTip) {
  // Names CCtrlBase directly, so an Initialize of a class in between would be passed over.
  const bool result = CCtrlBase::Initialize(toolTip);
  if (IsInLayout()) return result;
  if (HWND buddy = GetBuddyWindow()) {
    ShowWindow(buddy, SW_HIDE);
  } else {
    SetState(kDspStateHidden, nullptr);
  }
  return false;
}

void CSpinEditBox::UpdateState() {
  const int32_t state = ComputeState();
  SetState(state, nullptr);
  if (HWND buddy = GetBuddyWindow()) SetState(state, buddy);
}

bool CSpinEditBox::IsControlID(UINT_PTR id) {
  return id != 0 && (id == m_controlId || (m_buddyId != 0 && id == m_buddyId));
}

bool CSpinEditBox::IsControlWindow(HWND window) {
  // Needed because GetBuddyWindow answers null without a buddy, and a null window would then match
  // it.
  if (!window) return false;
  return window == m_window || window == GetBuddyWindow();
}

LRESULT CSpinEditBox::OnDeltaPos(CMsgInfo& message) {
  CDspInfo* info = GetDspInfo();
  auto* record = reinterpret_cast<NMUPDOWN*>(message.GetLParam());
  if (!info || !record) return 1;
  std::u16string text = GetText();
  const int32_t start = CheckValueText(text) ? info->GetValue() : ToInternal(ValueOf(text));
  record->iPos = start;
  if (HWND buddy = GetBuddyWindow()) SendMessageW(buddy, UDM_SETPOS32, 0, start);
  // Added in 64 bits so a step near the 32-bit limits cannot wrap. With factor 1, a maximum of 99,
  // the text "98" and a delta of 5, the sum 103 becomes 99.
  const int64_t stepped = static_cast<int64_t>(start) + record->iDelta;
  // std::clamp requires its lower bound not to exceed the upper one. Should the minimum be 10 and
  // the maximum 5, std::max raises the upper bound to 10 and the result is 10.
  const int32_t value = static_cast<int32_t>(
      std::clamp<int64_t>(stepped, info->GetMinValue(), std::max(info->GetMinValue(), info->GetMaxValue())));
  info->SetValue(value);
  if (info->ApplyToModel()) message.PostRefresh();
  return 1;
}

void CSpinEditBox::UpdateContent(uint32_t flags, bool synced) {
  CEditBox_Value::UpdateContent(flags, synced);
  CDspInfo* info = GetDspInfo();
  HWND buddy = GetBuddyWindow();
  if (info && buddy) {
    SendMessageW(buddy, UDM_SETRANGE32, static_cast<WPARAM>(FromInternal(info->GetMinValue())),
                 static_cast<LPARAM>(FromInternal(info->GetMaxValue())));
  }
}

void CSpinEditBox::UpdateAppearance() {
  CEditBox_Value::UpdateAppearance();
  CDspInfo* info = GetDspInfo();
  HWND buddy = GetBuddyWindow();
  if (info && buddy) SendMessageW(buddy, UDM_SETPOS32, 0, static_cast<LPARAM>(FromInternal(info->GetValue())));
}

LRESULT CSpinEditBox::StoreText(CMsgInfo&) {
  // SetText and EM_UNDO below can send EN_UPDATE back into this method before they return; the
  // flag ends that inner call at once.
  if (m_storing || !m_window) return 1;
  m_storing = true;
  const std::u16string text = GetText();
  const std::u16string stripped = RemoveCommas(text);
  if (IsTextValid(stripped)) {
    // Written only when a comma was really removed, as in "1,234" to "1234", so ordinary typing
    // does not move the caret.
    if (stripped != text) SetText(stripped);
  } else {
    SendMessageW(m_window, EM_UNDO, 0, 0);
  }
  // An undo in an edit control can itself be undone, so emptying the buffer keeps the refused text
  // from coming back. It must follow EM_UNDO, which needs the buffer.
  SendMessageW(m_window, EM_EMPTYUNDOBUFFER, 0, 0);
  m_storing = false;
  return 1;
}

std::u16string RemoveCommas(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c != u',') out += c;
  }
  return out;
}

}  // namespace sheetui
