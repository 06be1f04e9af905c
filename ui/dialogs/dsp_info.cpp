/*
 * Keeps a display-side copy of one feature's state and value, between a control and the data
 * manager. The base class gives neutral answers, and the derived classes add an option list, an
 * option list with free text, plain text or a bounded number; CreateDspInfo picks among them by
 * what the feature offers. Update binds the feature and refreshes its states, SyncFromModel copies
 * the model's value in, and ApplyToModel writes the copy back when it differs. SelectIndex and
 * ApplyValue store a new choice and run it through the constraint action instead.
 */
#include "ui/dialogs/dsp_info.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "compat/print_core.h"
#include "framework/constraints/cst_handler.h"
#include "framework/constraints/settings_predicates.h"
#include "framework/model/device_model_mgr.h"
#include "framework/platform/data_mgr.h"
#include "framework/settings/customize_info.h"

namespace sheetui {

using Kppf::CCstMessageCreator;
using Kppf::ICstHandler;
using Kppf::IDataMgr;

namespace {

constexpr char kMaxLength[] = "*MaxLength:";
constexpr char kMinLength[] = "*MinLength:";
constexpr char kMaxValue[] = "*MaxValue:";
constexpr char kMinValue[] = "*MinValue:";
constexpr char kNeedOptionUpdate[] = "NeedOptionUpdate";

// The first value of the feature's `key`; false when it has none.
bool FirstValue(IDataMgr* dataMgr, const std::string& feature, const char* key, std::string& value) {
  std::vector<std::string> values;
  // A failed call and an empty list both count as no value, and the caller's string is then left
  // untouched.
  if (FAILED(dataMgr->GetFeatureAttribute(feature, key, values)) || values.empty()) return false;
  value = values.front();
  return true;
}

// Presence alone counts: a key whose first value is "0" still answers true.
bool HasValue(IDataMgr* dataMgr, const std::string& feature, const char* key) {
  std::string value;
  return FirstValue(dataMgr, feature, key, value);
}

// A length key's first value as a length (a negative number counts as 0).
uint32_t ReadLength(IDataMgr* dataMgr, const std::string& feature, const char* key) {
  std::string text;
  if (!FirstValue(dataMgr, feature, key, text)) return 0;
  // The clamp comes before the cast, because "-5" cast directly to unsigned would become
  // 4294967291.
  return static_cast<uint32_t>(std::max(ParseDecimal(text), 0));
}

// Whether the feature's "NeedOptionUpdate" reads as the boolean false.
bool NeedOptionUpdateIsFalse(IDataMgr* dataMgr, const std::string& feature) {
  DWORD type = 0, size = 0;
  const void* data = nullptr;
  if (dataMgr->GetFeatureAttributeA(feature.c_str(), kNeedOptionUpdate, &type, &data, &size) != S_OK) return false;
  // An attribute of another type, without data or of size 0 does not count as false, so the caller
  // goes on to reload the options.
  if (type != kADT_BOOL || data == nullptr || size < 1) return false;
  return *static_cast<const BYTE*>(data) == 0;
}

}  // namespace

// Skips leading blanks, takes one optional sign and reads digits up to the first other character:
// " -12x" gives -12, and text without digits gives 0. Numbers outside the 32-bit range end at its
// limits, so "99999999999" gives 2147483647.
int32_t ParseDecimal(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // 64 bits leave room for the cap of 2147483648, one above INT32_MAX, and for one more digit
  // after it. With a minus sign the cap becomes exactly INT32_MIN; without one the final clamp
  // brings it down to 2147483647.
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Past the 32-bit range the remaining digits change nothing.
    if (value > int64_t{INT32_MAX} + 1) value = int64_t{INT32_MAX} + 1;
  }
  if (negative) value = -value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// ---------------------------------------------------------------- CDspInfo

CDspInfo::CDspInfo(IDataMgr* dataMgr, ICstHandler* cstHandler) : m_dataMgr(dataMgr), m_cstHandler(cstHandler) {}

CDspInfo::~CDspInfo() = default;

bool CDspInfo::SetFeature(const std::string& name) {
  // The same name again keeps the display text and the state; false tells the caller that nothing
  // was bound anew.
  if (name == m_featureName) return false;
  m_featureName = name;
  if (!m_dataMgr->GetFeatureDisplayName(name, m_displayText)) m_displayText.clear();
  // The old feature's state must not carry over; UpdateState then asks the constraints for the new
  // one.
  m_state = kDspStateNormal;
  return true;
}

bool CDspInfo::UpdateState() {
  const int32_t before = m_state;
  ICstHandler* handler = GetConstraintSide();
  // Without constraint handling every feature is normal.
  const int32_t answer = handler ? handler->GetFeatureState(m_featureName) : Kppf::kCstActionNone;
  switch (answer) {
    case Kppf::kCstActionNone:
    case Kppf::kCstActionShow: m_state = kDspStateNormal; break;
    case Kppf::kCstActionCheck: m_state = kDspStateChecked; break;
    case Kppf::kCstActionDimOut: m_state = kDspStateDisabled; break;
    case Kppf::kCstActionHide: m_state = kDspStateHidden; break;
    // An answer not listed here keeps the state from before.
    default: break;
  }
  // After a new binding the comparison starts from normal, not from the old feature's state. Going
  // from a hidden feature to a normal one therefore gives false here, and Update reports that
  // change through SetFeature's answer.
  return m_state != before;
}

bool CDspInfo::UpdateOptions() { return false; }

// The order matters: the state and option queries use the name that SetFeature stored, and
// UpdateOptions works on the list it may have reloaded. The answers are kept in variables first,
// since joining the calls directly with || would skip the later steps as soon as one answered
// true.
bool CDspInfo::Update(const std::string& name) {
  const bool bound = SetFeature(name);
  const bool state = UpdateState();
  const bool options = UpdateOptions();
  return bound || state || options;
}

// From here on the base answers for a feature that has no value to edit: nothing changes, counts
// and numbers are 0, texts are empty. A control can thus ask any kind of info the same questions.
bool CDspInfo::SyncFromModel() { return false; }
bool CDspInfo::ApplyToModel() { return false; }
bool CDspInfo::ApplyValue(CCstMessageCreator*, int32_t) { return false; }
bool CDspInfo::SelectIndex(CCstMessageCreator*, uint32_t) { return false; }
const std::string& CDspInfo::GetFeatureName() { return m_featureName; }
const std::u16string& CDspInfo::GetDisplayText() { return m_displayText; }
int32_t CDspInfo::GetState() { return m_state; }
uint32_t CDspInfo::GetOptionCount() { return 0; }
// The answer is a reference, so it refers to a member that lives as long as the object, not to a
// temporary.
const std::string& CDspInfo::GetOptionName(uint32_t) { return m_emptyName; }
const std::u16string& CDspInfo::GetOptionText(uint32_t) { return m_emptyText; }
int32_t CDspInfo::GetOptionState(uint32_t) { return 0; }
uint32_t CDspInfo::GetSelectedIndex() { return 0; }
void CDspInfo::SetSelectedIndex(uint32_t) {}
uint32_t CDspInfo::CountVisibleOptions(uint32_t) { return 0; }
uint32_t CDspInfo::VisibleToIndex(uint32_t) { return 0; }
uint32_t CDspInfo::FindOptionByText(const std::u16string&) { return 0; }
uint32_t CDspInfo::NextSelectableIndex() { return 0; }
uint32_t CDspInfo::GetMaxLength() { return 0; }
uint32_t CDspInfo::GetMinLength() { return 0; }
const std::u16string& CDspInfo::GetText() { return m_emptyText; }
void CDspInfo::SetText(const std::u16string&) {}
int32_t CDspInfo::GetMaxValue() { return 0; }
int32_t CDspInfo::GetMinValue() { return 0; }
int32_t CDspInfo::GetValue() { return 0; }
void CDspInfo::SetValue(int32_t) {}
IDataMgr* CDspInfo::GetDataMgr() { return m_dataMgr; }

// A handler given at construction takes precedence over the data manager's own. The result can be
// null, which UpdateState and UpdateOptions check for.
ICstHandler* CDspInfo::GetConstraintSide() { return m_cstHandler ? m_cstHandler : m_dataMgr->GetConstraintSide(); }

// --------------------------------------------------------- CDspInfo_Select

bool CDspInfo_Select::SetFeature(const std::string& name) {
  const bool bound = CDspInfo::SetFeature(name);
  // The reload is skipped just for a feature that is already bound and declares that its options
  // need no update. A new feature gets its list loaded whatever the attribute says.
  if (!bound && NeedOptionUpdateIsFalse(m_dataMgr, m_featureName)) return false;
  const bool reloaded = ReloadOptions();
  return bound || reloaded;
}

bool CDspInfo_Select::UpdateOptions() {
  ICstHandler* handler = GetConstraintSide();
  Kppf::CCstOptionsInfo info;
  // Without a handler nothing fills the records, so the loop below sets the options back to
  // normal.
  if (handler) handler->GetConstrainedOptions(nullptr, 0, m_featureName, info);
  const std::vector<Kppf::CstOptionState>& records = info.GetList();

  // Asked once, and only when a rule needs them.
  int warning = -1;
  // The cached answer is -1 while not asked, then 0 or 1; a missing model manager counts as 0.
  auto warningOn = [&] {
    if (warning < 0) {
      Kppf::IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
      warning = manager && Kppf::IsWarningDisplayOn(*manager) ? 1 : 0;
    }
    return warning == 1;
  };

  bool changed = false;
  for (DspOption& entry : m_options) {
    // The first record with the option's name decides. An option without a record returns to
    // normal, which is how a lifted constraint clears its earlier mark.
    const auto record = std::find_if(records.begin(), records.end(),
                                     [&](const Kppf::CstOptionState& r) { return r.option == entry.name; });
    // Starting from the present state means that a branch which assigns nothing leaves the option
    // as it was.
    int32_t state = entry.state;
    if (record == records.end()) {
      state = kOptionStateNormal;
    } else {
      switch (record->state) {
        // The change kinds: silent, change, selection change, selection.
        case 1: state = kOptionStateSilentChange; break;
        // Kinds 2 and 3 keep their own states while the warning display is on and fall back to a
        // silent change when it is off; kind 4 does not depend on it.
        case 2: state = warningOn() ? kOptionStateChange : kOptionStateSilentChange; break;
        case 3: state = warningOn() ? kOptionStateSelection : kOptionStateSilentChange; break;
        case 4: state = kOptionStateSelection; break;
        case Kppf::kCstActionNotAllow: state = kOptionStateNotAllowed; break;
        case Kppf::kCstActionShow: state = kOptionStateNormal; break;
        case Kppf::kCstActionDimOut: state = kOptionStateDimmed; break;
        case Kppf::kCstActionHide: {
          // The option the feature is fixed to stays as it is.
          Kppf::CCustomizeInfo customize(m_dataMgr->GetDeviceModelMgr(), nullptr);
          if (!customize.IsFixedToOption(m_featureName, entry.name)) state = kOptionStateHidden;
          break;
        }
        default: break;
      }
    }
    if (state != entry.state) {
      entry.state = state;
      changed = true;
    }
  }
  return changed;
}

bool CDspInfo_Select::SyncFromModel() {
  std::string current;
  m_dataMgr->GetCurrentOption(m_featureName, current);
  // A current option that is not in the list selects entry 0. The answer tells whether the index
  // moved, not whether the name was found.
  uint32_t index = 0;
  for (uint32_t i = 0; i < m_options.size(); ++i) {
    if (m_options[i].name == current) {
      index = i;
      break;
    }
  }
  if (index == m_selected) return false;
  m_selected = index;
  return true;
}

bool CDspInfo_Select::ApplyToModel() {
  // Nothing is selected (an edit combo box's own text): nothing to write.
  if (m_selected >= m_options.size()) return false;
  std::string current;
  m_dataMgr->GetCurrentOption(m_featureName, current);
  const std::string& option = m_options[m_selected].name;
  if (current == option) return false;
  m_dataMgr->SetCurrentOption(m_featureName, option);
  return true;
}

// The position counts visible entries, as a list without the hidden ones does, and is turned into
// an index first. With the states normal, hidden, normal, position 1 means index 2. Choosing the
// present selection again runs no constraint action.
bool CDspInfo_Select::SelectIndex(CCstMessageCreator* creator, uint32_t position) {
  const uint32_t index = VisibleToIndex(position);
  // VisibleToIndex answers 0 for an empty list too, so the size check is what protects the element
  // access below.
  if (index == m_selected || index >= m_options.size()) return false;
  m_selected = index;
  return m_dataMgr->ExecuteConstraintAction(m_featureName, m_options[index].name, GetConstraintSide(), creator);
}

uint32_t CDspInfo_Select::GetOptionCount() { return static_cast<uint32_t>(m_options.size()); }

const std::string& CDspInfo_Select::GetOptionName(uint32_t index) {
  return index < m_options.size() ? m_options[index].name : m_emptyName;
}

const std::u16string& CDspInfo_Select::GetOptionText(uint32_t index) {
  return index < m_options.size() ? m_options[index].text : m_emptyText;
}

int32_t CDspInfo_Select::GetOptionState(uint32_t index) {
  return index < m_options.size() ? m_options[index].state : 0;
}

uint32_t CDspInfo_Select::GetSelectedIndex() { return m_selected; }
void CDspInfo_Select::SetSelectedIndex(uint32_t index) { m_selected = index; }

// Counts the entries before index `count` that are not hidden, which turns an index into a visible
// position, the reverse of VisibleToIndex. With normal, hidden, normal, index 2 gives position 1.
// A count beyond the list is cut to its size.
uint32_t CDspInfo_Select::CountVisibleOptions(uint32_t count) {
  const size_t end = std::min<size_t>(count, m_options.size());
  return static_cast<uint32_t>(std::count_if(m_options.begin(), m_options.begin() + static_cast<ptrdiff_t>(end),
                                             [](const DspOption& o) { return o.state != kOptionStateHidden; }));
}

uint32_t CDspInfo_Select::VisibleToIndex(uint32_t position) {
  uint32_t visible = 0;
  for (uint32_t i = 0; i < m_options.size(); ++i) {
    if (m_options[i].state == kOptionStateHidden) continue;
    // The comparison uses the number of visible entries before this one; the increment takes
    // effect afterwards.
    if (visible++ == position) return i;
  }
  return 0;
}

uint32_t CDspInfo_Select::FindOptionByText(const std::u16string& text) {
  for (uint32_t i = 0; i < m_options.size(); ++i)
    if (m_options[i].text == text) return i;
  // No match also answers 0, so the caller cannot tell it from a match at the first entry.
  return 0;
}

// Walks forward from the selection, wrapping at the end, to the next option that is normal or a
// silent change. With four entries, entry 2 selected, entry 3 dimmed and entry 0 normal, the
// answer is 0. If no other entry qualifies, the selection itself is returned.
uint32_t CDspInfo_Select::NextSelectableIndex() {
  const size_t count = m_options.size();
  size_t index = m_selected;
  // At most one round; with nothing selected the walk starts at entry 0.
  for (size_t step = 0; step < count; ++step) {
    index = index + 1 >= count ? 0 : index + 1;
    if (index == m_selected) break;
    const int32_t state = m_options[index].state;
    if (state == kOptionStateNormal || state == kOptionStateSilentChange) return static_cast<uint32_t>(index);
  }
  return m_selected;
}

void CDspInfo_Select::AddOption(const std::string& name, const std::u16string& text, int32_t state) {
  m_options.push_back({name, text, state});
}

void CDspInfo_Select::ClearOptions() {
  if (m_options.empty()) return;
  m_options.clear();
  m_selected = 0;
}

bool CDspInfo_Select::ReloadOptions() {
  std::vector<DspOption> loaded;
  // Loading into a separate list keeps the present options intact when the enumeration fails.
  if (!LoadOptions(loaded)) return false;
  // Names and texts are compared, in order, but not states: an equal list keeps the states
  // UpdateOptions gave it. Lists of different length count as different.
  const bool same = std::equal(loaded.begin(), loaded.end(), m_options.begin(), m_options.end(),
                               [](const DspOption& a, const DspOption& b) { return a.name == b.name && a.text == b.text; });
  if (same) return false;
  // The new entries start as normal until UpdateOptions runs, and m_selected still holds the old
  // index until SyncFromModel looks up the current option.
  m_options = std::move(loaded);
  return true;
}

bool CDspInfo_Select::LoadOptions(std::vector<DspOption>& list) {
  std::vector<std::string> names;
  if (FAILED(m_dataMgr->EnumOptions(m_featureName, names, 0))) return false;
  for (const std::string& name : names) {
    DspOption entry{name, {}, kOptionStateNormal};
    // An option without a display name stays in the list with an empty text, so the indexes still
    // match the enumeration.
    if (!m_dataMgr->GetOptionDisplayName(m_featureName, name, entry.text)) entry.text.clear();
    list.push_back(std::move(entry));
  }
  return true;
}

// ----------------------------------------------------- CDspInfo_SelectText

bool CDspInfo_SelectText::SetFeature(const std::string& name) {
  const bool changed = CDspInfo_Select::SetFeature(name);
  // This also holds when the same feature merely got a different option list, so the text and the
  // limits are read afresh then too. A missing length key reads as 0.
  if (changed) {
    m_text.clear();
    m_maxLength = ReadLength(m_dataMgr, m_featureName, kMaxLength);
    m_minLength = ReadLength(m_dataMgr, m_featureName, kMinLength);
  }
  return changed;
}

bool CDspInfo_SelectText::SyncFromModel() {
  std::u16string value;
  m_dataMgr->GetCurrentOptionW(m_featureName, value);
  const uint32_t count = GetOptionCount();
  // The option count, one past the last index, stands for no selection: 3 when there are three
  // options. The getters that check their index answer with empty values for it.
  m_selected = count;
  if (value == m_text) return false;
  m_text = std::move(value);
  for (uint32_t i = 0; i < count; ++i) {
    if (m_options[i].text == m_text) {
      m_selected = i;
      break;
    }
  }
  return true;
}

// Writes the text rather than the selected option's name, so an entry that matches no option
// reaches the model as well.
bool CDspInfo_SelectText::ApplyToModel() {
  std::u16string value;
  m_dataMgr->GetCurrentOptionW(m_featureName, value);
  if (value == m_text) return false;
  m_dataMgr->SetCurrentOptionW(m_featureName, m_text);
  return true;
}

uint32_t CDspInfo_SelectText::GetMaxLength() { return m_maxLength; }
uint32_t CDspInfo_SelectText::GetMinLength() { return m_minLength; }
const std::u16string& CDspInfo_SelectText::GetText() { return m_text; }
void CDspInfo_SelectText::SetText(const std::u16string& text) { m_text = text; }

// ----------------------------------------------------------- CDspInfo_Text

bool CDspInfo_Text::SetFeature(const std::string& name) {
  const bool changed = CDspInfo::SetFeature(name);
  if (changed) {
    // Text of the previous feature must not show under the new one.
    m_text.clear();
    m_maxLength = ReadLength(m_dataMgr, m_featureName, kMaxLength);
    m_minLength = ReadLength(m_dataMgr, m_featureName, kMinLength);
  }
  return changed;
}

bool CDspInfo_Text::SyncFromModel() {
  std::u16string value;
  m_dataMgr->GetCurrentOptionW(m_featureName, value);
  if (value == m_text) return false;
  m_text = std::move(value);
  return true;
}

bool CDspInfo_Text::ApplyToModel() {
  std::u16string value;
  m_dataMgr->GetCurrentOptionW(m_featureName, value);
  // Comparing first avoids a write, and a true answer, when the model already holds this text.
  if (value == m_text) return false;
  m_dataMgr->SetCurrentOptionW(m_featureName, m_text);
  return true;
}

uint32_t CDspInfo_Text::GetMaxLength() { return m_maxLength; }
uint32_t CDspInfo_Text::GetMinLength() { return m_minLength; }
const std::u16string& CDspInfo_Text::GetText() { return m_text; }
void CDspInfo_Text::SetText(const std::u16string& text) { m_text = text; }

// ---------------------------------------------------------- CDspInfo_Value

bool CDspInfo_Value::SetFeature(const std::string& name) {
  const bool changed = CDspInfo::SetFeature(name);
  if (changed) {
    // A limit whose key is missing stays 0, and the digit counts stay at least 1.
    m_maxValue = m_minValue = 0;
    m_maxDigits = m_minDigits = 1;
    std::string text;
    if (FirstValue(m_dataMgr, m_featureName, kMaxValue, text)) {
      m_maxValue = ParseDecimal(text);
      m_maxDigits = static_cast<uint32_t>(text.size());
    }
    if (FirstValue(m_dataMgr, m_featureName, kMinValue, text)) {
      m_minValue = ParseDecimal(text);
      // The lengths come from the attribute texts, so a minus sign counts as a character. With a
      // maximum of "100" and a minimum of "-1000" the result is the larger of 3 and 5, which
      // leaves room to type the sign.
      m_maxDigits = std::max(m_maxDigits, static_cast<uint32_t>(text.size()));
    }
  }
  return changed;
}

bool CDspInfo_Value::SyncFromModel() {
  int32_t value = 0;
  m_dataMgr->GetCurrentOptionInt(m_featureName, value);
  if (value == m_value) return false;
  m_value = value;
  return true;
}

bool CDspInfo_Value::ApplyToModel() {
  int32_t value = 0;
  m_dataMgr->GetCurrentOptionInt(m_featureName, value);
  if (value == m_value) return false;
  m_dataMgr->SetCurrentOptionInt(m_featureName, m_value);
  return true;
}

bool CDspInfo_Value::ApplyValue(CCstMessageCreator* creator, int32_t value) {
  // An unchanged value runs no constraint action. A new one is stored before the action runs, and
  // the action's answer becomes the result.
  if (value == m_value) return false;
  m_value = value;
  return m_dataMgr->ExecuteConstraintActionInt(m_featureName, value, GetConstraintSide(), creator);
}

uint32_t CDspInfo_Value::GetMaxLength() { return m_maxDigits; }
uint32_t CDspInfo_Value::GetMinLength() { return m_minDigits; }
int32_t CDspInfo_Value::GetMaxValue() { return m_maxValue; }
int32_t CDspInfo_Value::GetMinValue() { return m_minValue; }
int32_t CDspInfo_Value::GetValue() { return m_value; }
// Changes just the copy held here; ApplyToModel carries it to the model.
void CDspInfo_Value::SetValue(int32_t value) { m_value = value; }

// ---------------------------------------------------------------- factory

std::unique_ptr<CDspInfo> CreateDspInfo(IDataMgr* dataMgr, const std::string& feature, ICstHandler* cstHandler) {
  std::vector<std::string> options;
  // A successful enumeration of an empty list counts as having no options, so the feature is
  // judged by its limit keys instead.
  const bool hasOptions = SUCCEEDED(dataMgr->EnumOptions(feature, options, 0)) && !options.empty();
  // The order of the tests decides when several keys are present: options come first, and a
  // maximum value goes before a maximum length. A feature with both limits and no options becomes
  // a number.
  CDspInfo* made = nullptr;
  if (hasOptions) {
    if (HasValue(dataMgr, feature, kMaxLength))
      made = new (std::nothrow) CDspInfo_SelectText(dataMgr, cstHandler);
    else
      made = new (std::nothrow) CDspInfo_Select(dataMgr, cstHandler);
  } else if (HasValue(dataMgr, feature, kMaxValue)) {
    made = new (std::nothrow) CDspInfo_Value(dataMgr, cstHandler);
  } else if (HasValue(dataMgr, feature, kMaxLength)) {
    made = new (std::nothrow) CDspInfo_Text(dataMgr, cstHandler);
  } else {
    made = new (std::nothrow) CDspInfo(dataMgr, cstHandler);
  }
  // The caller owns the object and gets a null pointer when its allocation failed. The feature
  // name was used just to choose the class, so Update or SetFeature must still bind it.
  return std::unique_ptr<CDspInfo>(made);
}

}  // namespace sheetui
