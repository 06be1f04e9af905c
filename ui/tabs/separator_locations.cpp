/*
 * Turns a typed list of pages into numbered model features and back. The parser judges the text,
 * the display information sorts and stores its numbers, and the edit box decides when that
 * happens. Validate starts from the window's text, OnKillFocus from the display text. On a refusal
 * both go through Refuse, which rebuilds the text from the features that the bad input never
 * reached.
 */
#include "ui/tabs/separator_locations.h"

#include <algorithm>
#include <memory>

#include "framework/constraints/cst_messages.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/msg_info.h"
#include "ui/dialogs/tool_tip.h"

namespace sheetui {

namespace {

// Above any page number: a longer piece is kept at this value, so it stays
// out of range however many digits it has.
constexpr int64_t kSaturated = int64_t{kSeparatorPageMax} + 1;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

const std::vector<std::string>& SeparatorLocationFeatures() {
  static const std::vector<std::string> features = [] {
    std::vector<std::string> names;
    for (int32_t i = 1; i <= kSeparatorLocationCount; ++i) {
      // Two digits are built by hand: 7 gives "07" and 20 gives "20", which holds for counts up to
      // 99.
      std::string name = "SeparatorLocation";
      name.push_back(static_cast<char>('0' + i / 10));
      name.push_back(static_cast<char>('0' + i % 10));
      names.push_back(name);
    }
    return names;
  }();
  return features;
}

SeparatorParseResult ParseSeparatorLocations(const std::u16string& text, std::vector<int32_t>& numbers) {
  // Leaves the list empty, so applying an empty text sets all the features to 0.
  if (text.empty()) return kSeparatorsValid;
  if (!std::all_of(text.begin(), text.end(), [](char16_t c) { return IsDigit(c) || c == u','; }))
    return kSeparatorsBadCharacter;
  // Without this test a text such as ",," would yield no numbers, pass as valid and clear the
  // stored pages.
  if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u','; })) return kSeparatorsOnlyCommas;
  size_t count = 0;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && (text[at] == u',' || text[at] == u' ')) ++at;
    // Reached after a trailing comma, as in "3,"; going on would read an empty piece as 0 and
    // refuse it.
    if (at == text.size()) break;
    int64_t value = 0;
    while (at < text.size() && text[at] != u',') {
      // For "99999" the value runs 9, 99, 999, 9999 and is then capped at 10000. A further digit
      // gives at most 100009 before the cap, so the product cannot overflow.
      value = std::min(value * 10 + (text[at] - u'0'), kSaturated);
      ++at;
    }
    if (value < kSeparatorPageMin || value > kSeparatorPageMax) return kSeparatorsOutOfRange;
    numbers.push_back(static_cast<int32_t>(value));
    ++count;
  }
  // Counts this call's numbers, since the caller's vector may already hold others.
  return count > static_cast<size_t>(kSeparatorLocationCount) ? kSeparatorsTooMany : kSeparatorsValid;
}

std::u16string JoinSeparatorLocations(const std::vector<std::string>& features, Kppf::IDataMgr* dataMgr) {
  std::u16string text;
  for (const std::string& feature : features) {
    int32_t value = 0;
    // A feature that cannot be read is treated as unused, and gaps close up: 3, 0, 10 becomes
    // "3,10".
    if (FAILED(dataMgr->GetCurrentOptionInt(feature, value)) || value == 0) continue;
    if (!text.empty()) text += u',';
    text += Kppf::Utf8ToWide(std::to_string(value));
  }
  return text;
}

// ---------------------------------------------------------------- display information

CDspInfo_SeparatorLocations::CDspInfo_SeparatorLocations(Kppf::IDataMgr* dataMgr,
                                                         CEditBox_SeparatorLocations* editBox)
    : CDspInfo_Text(dataMgr, nullptr), m_features(SeparatorLocationFeatures()), m_editBox(editBox) {}

bool CDspInfo_SeparatorLocations::SyncFromModel() {
  const std::u16string joined = JoinSeparatorLocations(m_features, m_dataMgr);
  // With an empty model the text is cleared here, so the next test passes and the result is true
  // even though the text stays empty. With "3,10" stored and "5" shown, "5" stays and the result
  // is false.
  if (joined.empty()) m_text.clear();
  if (!m_text.empty()) return false;
  m_text = joined;
  return true;
}

bool CDspInfo_SeparatorLocations::ApplyToModel() {
  std::vector<int32_t> numbers;
  if (ParseSeparatorLocations(m_text, numbers) != kSeparatorsValid) return false;
  // "25,3,3" is stored as 3, 3, 25 followed by seventeen zeros. The zeros matter, as they remove
  // pages left from a longer earlier list. No number is dropped, because the parser refuses more
  // than there are features.
  std::sort(numbers.begin(), numbers.end());
  for (size_t i = 0; i < m_features.size(); ++i)
    m_dataMgr->SetCurrentOptionInt(m_features[i], i < numbers.size() ? numbers[i] : 0);
  return true;
}

// ---------------------------------------------------------------- edit box

bool CEditBox_SeparatorLocations::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  SetDspInfo(std::make_unique<CDspInfo_SeparatorLocations>(m_dataMgr, this));
  if (toolTip && m_window) toolTip->AddWindow(m_window);
  if (!IsInLayout()) {
    SetState(kDspStateHidden, nullptr);
    return false;
  }
  return true;
}

bool CEditBox_SeparatorLocations::IsDisabledOrHidden() {
  const int32_t state = ComputeState();
  return state == kDspStateDisabled || state == kDspStateHidden;
}

bool CEditBox_SeparatorLocations::Validate() {
  if (IsDisabledOrHidden()) return true;
  CDspInfo* info = GetDspInfo();
  if (!info) return true;
  std::vector<int32_t> numbers;
  const std::u16string text = GetText();
  const SeparatorParseResult result = ParseSeparatorLocations(text, numbers);
  if (result == kSeparatorsValid) {
    // What is checked is what is written, even before the edit's update.
    if (text != info->GetText()) info->SetText(text);
    info->ApplyToModel();
    return true;
  }
  Refuse(result);
  return false;
}

LRESULT CEditBox_SeparatorLocations::OnKillFocus(CMsgInfo& message) {
  if (IsDisabledOrHidden() || !ShouldCheck(&message)) return 1;
  CDspInfo* info = GetDspInfo();
  if (!info) return 1;
  std::vector<int32_t> numbers;
  const SeparatorParseResult result = ParseSeparatorLocations(info->GetText(), numbers);
  if (result == kSeparatorsValid) {
    // ApplyToModel parses the same display text again and returns true for any valid one, even if
    // it equals the stored pages.
    if (info->ApplyToModel()) message.PostRefresh();
  } else {
    Refuse(result);
  }
  return 1;
}

void CEditBox_SeparatorLocations::Refuse(SeparatorParseResult result) {
  // Nothing has been written for the refused text, so the features still give the earlier pages.
  const std::u16string joined = JoinSeparatorLocations(SeparatorLocationFeatures(), m_dataMgr);
  // The box's own text change and the message box move the focus: no check
  // may run again until the focus is back.
  const bool suppressed = m_checkSuppressed;
  m_checkSuppressed = true;
  if (CDspInfo* info = GetDspInfo()) info->SetText(joined);
  SetText(joined);
  ShowSeparatorLocationsError(this, result);
  if (m_window) SetFocus(m_window);
  // Puts back the earlier value instead of false, so a call made while checks were already
  // suppressed does not switch them on.
  m_checkSuppressed = suppressed;
}

void ShowSeparatorLocationsError(CEditBox_SeparatorLocations* editBox, int32_t result) {
  // Relies on the order of the enum values: valid is 0 and falls below the range, so no message
  // appears for it.
  if (!editBox || result < kSeparatorsOnlyCommas || result > kSeparatorsTooMany) return;
  Kppf::IDataMgr* dataMgr = editBox->GetDataMgr();
  std::u16string dlls;
  if (!dataMgr->GetResourceDllName("String", dlls)) dlls.clear();
  if (result == kSeparatorsTooMany) {
    Kppf::CCstMessage_70(dataMgr, dlls, editBox->GetDialogWindow()).Show();
  } else {
    Kppf::CCstMessage_68(dataMgr, dlls, editBox->GetDialogWindow()).Show();
  }
}

}  // namespace sheetui
