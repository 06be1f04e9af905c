/*
 * Turns features and options into the texts a user reads and shows them in numbered message boxes.
 * A message class picks the string ids, the style and the order of its paragraphs; the CCstMessage
 * base looks up the names through the data manager, and RunBox fills a CMessage, traces it and
 * returns the button. AddSettingTexts decides whether a setting may be named at all: a refused one
 * is left out of a list, and when it is the main subject of the message no box appears.
 * CCstMessageCreator selects the class from a key or a kind. The data manager is borrowed, may be
 * null and must outlive the messages that hold it.
 */
#include "framework/constraints/cst_messages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "compat/debugapi.h"
#include "framework/constraints/cst_message_box.h"
#include "framework/platform/host_detection.h"
#include "framework/platform/printer_data.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/customize_info.h"

namespace Kppf {

namespace {

constexpr char16_t kCR = u'\r';
// The macro whose result lists the features that AddSettingTexts keeps out of messages.
constexpr char kNoMessageFeaturesMacro[] = "@CM_NoConstraintMessageFeatures";

// Features whose option texts follow the header/footer position rule.
constexpr const char* kPositionFeatures[] = {"HFUserNamePosition", "HFUserIDPosition",   "HFDocNamePosition",
                                             "HFPageNumberPosition", "HFDatePosition", "HFTimePosition"};

bool IsPositionFeature(const std::string& feature) {
  return std::any_of(std::begin(kPositionFeatures), std::end(kPositionFeatures),
                     [&](const char* f) { return feature == f; });
}

// A decimal number in a wide text (0 when it is none), as strtol reads it.
long ReadDecimal(const std::u16string& text) {
  const std::string narrow = WideToUtf8(text);
  // Leading blanks and a sign are accepted and reading stops at the first other character, so "64
  // chars" gives 64.
  return std::strtol(narrow.c_str(), nullptr, 10);
}

std::u16string FormatLong(long value) {
  // A 64-bit long needs at most 20 characters with its sign, plus the terminator.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%ld", value);
  return Utf8ToWide(buffer);
}

// Reads a global attribute as a count. Without a data manager the value stays empty, strtol gives
// 0 and the text is "0".
std::u16string GlobalCount(IDataMgr* dataMgr, const char* keyword) {
  std::string value;
  if (dataMgr != nullptr) dataMgr->GetGlobalAttribute(keyword, value);
  return FormatLong(std::strtol(value.c_str(), nullptr, 10));
}

CstSettingList ToVector(const CstSettingLinkedList& list) { return CstSettingList(list.begin(), list.end()); }

}  // namespace

// Walks the CR-separated pairs from left to right. With "Tray\rK1\rTray one\r\rTray msg", key "K1"
// gives "Tray one", while an empty key, or an unknown one such as "K2", gives "Tray msg". A text
// without any CR is returned whole, whatever the key.
std::u16string SelectDisplayTextVariant(const std::u16string& text, const std::string& key) {
  size_t cr = text.find(kCR);
  if (cr == std::u16string::npos) return text;
  const std::u16string plain = text.substr(0, cr);
  std::u16string fallback;
  bool haveFallback = false;
  // `cr` is the CR before a key.
  while (cr + 1 < text.size()) {
    const size_t keyStart = cr + 1;
    const size_t keyEnd = text.find(kCR, keyStart);
    const std::u16string pairKey =
        text.substr(keyStart, keyEnd == std::u16string::npos ? std::u16string::npos : keyEnd - keyStart);
    std::u16string value;
    size_t valueEnd = std::u16string::npos;
    // A key with no CR after it has an empty value, and valueEnd stays npos, which ends the walk
    // below.
    if (keyEnd != std::u16string::npos) {
      valueEnd = text.find(kCR, keyEnd + 1);
      value = text.substr(keyEnd + 1, valueEnd == std::u16string::npos ? std::u16string::npos : valueEnd - keyEnd - 1);
    }
    // A match is returned at once, even when its value is empty; the test for emptiness at the end
    // concerns the fallback alone.
    if (WideToUtf8(pairKey) == key) return value;
    // Reached only when the wanted key is not empty itself. A later empty-key pair replaces an
    // earlier one, and the walk goes on because the wanted key may still follow.
    if (pairKey.empty()) {
      fallback = value;
      haveFallback = true;
    }
    if (valueEnd == std::u16string::npos) break;
    // The CR that ended this value is the one before the next key.
    cr = valueEnd;
  }
  if (haveFallback && !fallback.empty()) return fallback;
  return plain;
}

// The 0 returned when no box was shown is not a confirmation.
bool IsCstConfirmButton(int button) { return button == IDOK || button == IDYES; }

// ---------------------------------------------------------------------------
// CCstMessage

CCstMessage::CCstMessage(IDataMgr* dataMgr, const std::u16string& stringDlls, HWND owner)
    : m_dataMgr(dataMgr), m_stringDlls(stringDlls), m_owner(owner) {}

CCstMessage::~CCstMessage() = default;

int CCstMessage::Show() { return 0; }

int CCstMessage::Number() const { return 0; }

void CCstMessage::TraceBox(UINT caption, const std::vector<Paragraph>& paragraphs) const {
  // The initial -1 means that ReportAs was not called; a reported 0 is respected and traced as a
  // message without a number.
  const int number = m_reportedNumber >= 0 ? m_reportedNumber : Number();
  std::string text = number > 0 ? "message " + std::to_string(number) : std::string("a message without a number");
  text += ", caption " + std::to_string(caption);
  std::string ids;
  size_t idCount = 0;
  bool ownText = false;
  // Literal paragraphs are noted once, however many there are, and ids are listed in box order.
  // Message 7 with a single setting line is traced as "message 7, caption 4011, texts 4012, 4106".
  for (const Paragraph& p : paragraphs) {
    if (p.literal) {
      ownText = true;
      continue;
    }
    // The counter is tested before it is raised, so no comma precedes the first id.
    ids += (idCount++ ? ", " : "") + std::to_string(p.id);
  }
  if (idCount) text += (idCount == 1 ? ", text " : ", texts ") + ids;
  if (ownText) text += ", and a text of its own";
  OutputDebugStringW((kCstMessageTrace + Utf8ToWide(text) + u"\n").c_str());
}

// The base confirms without asking, so a plain CCstMessage from the creator lets a change go
// through.
bool CCstMessage::ConfirmChanges(const CstSettingList&) { return true; }

bool CCstMessage::ConfirmSetting(const std::string&, const std::string&, const CstSettingList&) { return true; }

// The empty key selects the variant meant for messages. Some derived messages override this to
// look up the name under another feature.
void CCstMessage::GetFeatureDisplayName(const std::string& feature, std::u16string& name) {
  name = GetFeatureDisplayNameForKey(feature, std::string());
}

std::u16string CCstMessage::GetFeatureDisplayNameForKey(const std::string& feature, const std::string& key) {
  std::u16string raw;
  if (m_dataMgr == nullptr || !m_dataMgr->GetFeatureDisplayName(feature, raw)) raw.clear();
  // The variant is chosen first, so that accelerator marks are stripped from the chosen text
  // alone.
  return StripAccelerators(SelectDisplayTextVariant(raw, key));
}

// Returns the text as stored, with its CR variants and accelerator marks still in it;
// AddSettingTexts resolves both afterwards.
std::u16string CCstMessage::GetOptionDisplayText(const std::string& feature, const std::string& option) {
  std::u16string text;
  if (m_dataMgr == nullptr || !m_dataMgr->GetOptionDisplayName(feature, option, text)) text.clear();
  return text;
}

// Both reasons for refusal, a feature without a display name and one listed by the macro, are
// checked before anything is appended. This lets callers pass `inserts` on without cleaning it up
// after a false result.
bool CCstMessage::AddSettingTexts(const std::string& feature, const std::string& option,
                                  std::vector<std::u16string>& inserts) {
  std::u16string name;
  GetFeatureDisplayName(feature, name);
  if (name.empty()) return false;

  std::vector<std::string> hidden;
  if (m_dataMgr != nullptr && m_dataMgr->EvaluateMacro(kNoMessageFeaturesMacro, std::string(), hidden) &&
      std::find(hidden.begin(), hidden.end(), feature) != hidden.end()) {
    return false;
  }

  std::u16string optionText;
  // For wmName the option shown is the current value read from the data manager, not the `option`
  // argument. An empty `option` stands for no watermark and borrows the "None" text of Watermark.
  if (feature == "wmName") {
    if (!option.empty()) {
      if (m_dataMgr == nullptr || FAILED(m_dataMgr->GetCurrentOptionW("wmName", optionText))) optionText.clear();
    } else {
      optionText = GetOptionDisplayText("Watermark", "None");
    }
  } else if (IsPositionFeature(feature)) {
    // An empty position means that the item is not printed, so the "Off" text of HFUserIDToPrint
    // is shown in its place.
    optionText = option.empty() ? GetOptionDisplayText("HFUserIDToPrint", "Off") : GetOptionDisplayText(feature, option);
  } else if (feature == "HFFont") {
    // The font option is already readable, so it is used as it is, with no lookup.
    optionText = Utf8ToWide(option);
  } else {
    optionText = GetOptionDisplayText(feature, option);
  }
  optionText = StripAccelerators(SelectDisplayTextVariant(optionText, std::string()));

  // The order matters: the setting-line text takes the name as %1 and the option as %2.
  inserts.push_back(StripAccelerators(name));
  inserts.push_back(optionText);
  return true;
}

// The callers in this code ignore the result and start from empty strings, so a feature without a
// maximum shows an empty insert there.
bool CCstMessage::GetLengthLimits(const std::string& feature, std::u16string& minimum, std::u16string& maximum) {
  std::vector<std::string> values;
  if (m_dataMgr != nullptr && SUCCEEDED(m_dataMgr->GetFeatureAttribute(feature, "*MinLength:", values)) &&
      !values.empty()) {
    minimum = Utf8ToWide(values.front());
  } else {
    minimum.assign(1, u'0');
  }
  // The vector is reused, so it is emptied to keep the minimum from being taken for the maximum.
  values.clear();
  if (m_dataMgr != nullptr && SUCCEEDED(m_dataMgr->GetFeatureAttribute(feature, "*MaxLength:", values)) &&
      !values.empty()) {
    maximum = Utf8ToWide(values.front());
    return true;
  }
  return false;
}

IDataMgr* CCstMessage::GetDataMgr() { return m_dataMgr; }

const std::u16string& CCstMessage::GetStringDllList() { return m_stringDlls; }

HWND CCstMessage::GetOwnerWindow() { return m_owner; }

CCstMessage::Paragraph CCstMessage::Text(UINT id, std::vector<std::u16string> inserts) {
  Paragraph p;
  p.id = id;
  p.inserts = std::move(inserts);
  return p;
}

// Carries no string id and no inserts, so its text reaches the box unformatted.
CCstMessage::Paragraph CCstMessage::Literal(std::u16string text) {
  Paragraph p;
  p.literal = true;
  p.text = std::move(text);
  return p;
}

void CCstMessage::FillBox(CMessage& box, UINT caption, const std::vector<Paragraph>& paragraphs) {
  box.LoadCaption(caption);
  for (const Paragraph& p : paragraphs) {
    if (p.literal) {
      box.AddText(p.text, p.inserts);
    } else {
      box.AddTextById(p.id, p.inserts);
    }
  }
}

int CCstMessage::RunBox(UINT style, UINT caption, const std::vector<Paragraph>& paragraphs) {
  CMessage box(m_dataMgr, m_stringDlls, m_owner, style);
  FillBox(box, caption, paragraphs);
  // Traced before Show, which returns only once the box has been answered.
  TraceBox(caption, paragraphs);
  return box.Show();
}

// `valueName` names the stored answer of the check box. Once that box has been ticked, later calls
// return `defaultResult` without showing anything, so the default must be the answer the caller
// wants for a silenced box.
int CCstMessage::RunBoxWithCheck(UINT style, UINT caption, const std::vector<Paragraph>& paragraphs,
                                 int defaultResult, const std::u16string& valueName) {
  CMessage box(m_dataMgr, m_stringDlls, m_owner, style);
  FillBox(box, caption, paragraphs);
  TraceBox(caption, paragraphs);
  return box.ShowWithCheck(defaultResult, valueName);
}

std::u16string CCstMessage::LoadText(UINT id) {
  std::u16string text;
  if (m_dataMgr == nullptr || !m_dataMgr->LoadStringFromDlls(m_stringDlls, id, text)) text.clear();
  return text;
}

// AddSettingTexts is virtual, so the lines follow the naming rules of the message that builds
// them. Refused settings leave no gap or blank line.
void CCstMessage::AddSettingLines(const CstSettingList& settings, std::vector<Paragraph>& paragraphs) {
  for (const CstSolution& s : settings) {
    std::vector<std::u16string> inserts;
    if (AddSettingTexts(s.feature, s.option, inserts)) paragraphs.push_back(Text(kCstSettingLineId, inserts));
  }
}

// The division drops the remainder: "31" gives "15". An empty maximum gives "0".
std::u16string CCstMessage::HalfLength(const std::u16string& maximum) { return FormatLong(ReadDecimal(maximum) / 2); }

// ---------------------------------------------------------------------------
// The messages

int CCstMessage_01::ShowWith(const std::u16string& label, const std::u16string& minimum,
                             const std::u16string& maximum) {
  // With minimum "1" and maximum "999", the label "Copies\n[1～999]" is cut at the hint to
  // "Copies\n" and then becomes "Copies ". A label without exactly this hint is not cut.
  std::u16string cut = label;
  const std::u16string hint = u"[" + minimum + u"\uFF5E" + maximum + u"]";
  const size_t at = cut.find(hint);
  if (at != std::u16string::npos) cut.erase(at);
  // Done after the cut, so a line feed behind the hint is already gone. Later line feeds in the
  // remaining label are kept.
  const size_t lf = cut.find(u'\n');
  if (lf != std::u16string::npos) cut[lf] = u' ';
  return RunBox(kCstStyleWarningOk, 4030, {Text(4031, {cut, minimum, maximum})});
}

CCstMessage_05::CCstMessage_05(IDataMgr* dataMgr, const std::u16string& stringDlls, HWND owner,
                               const std::string& feature)
    : CCstMessage(dataMgr, stringDlls, owner), m_feature(feature) {}

int CCstMessage_05::ShowWith(const std::u16string& label) {
  std::u16string minimum, maximum;
  GetLengthLimits(m_feature, minimum, maximum);
  return RunBox(kCstStyleWarningOk, 4125, {Text(4126, {label, minimum, maximum})});
}

bool CCstMessage_07::ConfirmSetting(const std::string& feature, const std::string& option,
                                    const CstSettingList& settings) {
  std::vector<std::u16string> setting;
  if (!AddSettingTexts(feature, option, setting)) return false;
  std::vector<Paragraph> paragraphs{Text(4012, setting)};
  std::set<std::string> seen;
  for (const CstSolution& s : settings) {
    // The first entry of a feature decides, even if it is then refused: Duplex/Off, Staple/None,
    // Duplex/On gives lines for Duplex/Off and Staple/None.
    if (!seen.insert(s.feature).second) continue;
    std::vector<std::u16string> inserts;
    if (AddSettingTexts(s.feature, s.option, inserts)) paragraphs.push_back(Text(kCstSettingLineId, inserts));
  }
  // The box has just an OK button, so false comes from a box that could not be shown.
  return IsCstConfirmButton(RunBox(kCstStyleWarningOk, 4011, paragraphs));
}

bool CCstMessage_42_forNullDocName::ShowWith(UINT textId, const std::string& feature) {
  // The keys are names of layout controls, so both names come out in the variant stored for that
  // control, where there is one.
  const std::u16string typeName = GetFeatureDisplayNameForKey(feature, "CMB_D005_RetrieveDocType");
  const std::u16string docName = GetFeatureDisplayNameForKey("RetrieveDocName", "EDT_D005_RetrieveDocName");
  return IsCstConfirmButton(RunBox(kCstStyleWarningOk, 4038,
                                   {Text(4039, {LoadText(textId), typeName}),
                                    Text(kCstSettingLineId, {docName, LoadText(4042)})}));
}

CCstMessage_08::CCstMessage_08(IDataMgr* dataMgr, const std::u16string& stringDlls, HWND owner, UINT style)
    : CCstMessage(dataMgr, stringDlls, owner), m_style(style) {}

bool CCstMessage_08::ShowWith(const std::string& feature, const std::string& option, const CstSettingList& causes,
                              const CstSettingList& solutions) {
  std::vector<std::u16string> setting;
  if (!AddSettingTexts(feature, option, setting)) return false;
  // The paragraphs are kept in a member because ShowBox takes no arguments and derived messages
  // replace it. ShowBox therefore has text to show only while ShowWith is running.
  m_paragraphs = {Text(4014, setting)};
  auto addOthers = [&](const CstSettingList& list) {
    for (const CstSolution& s : list) {
      // The first paragraph already names this feature, so its entries are skipped whatever their
      // option is.
      if (s.feature == feature) continue;
      std::vector<std::u16string> inserts;
      if (AddSettingTexts(s.feature, s.option, inserts)) m_paragraphs.push_back(Text(kCstSettingLineId, inserts));
    }
  };
  addOthers(causes);
  // Divides the causes from the solutions and is added even when one of the lists yields no line.
  m_paragraphs.push_back(Text(4015));
  addOthers(solutions);
  if (WantsClosingBreaks()) m_paragraphs.push_back(Literal(u"\n\n"));
  const int button = ShowBox();
  m_paragraphs.clear();
  return IsCstConfirmButton(button);
}

int CCstMessage_08::ShowBox() { return RunBox(m_style, 4013, m_paragraphs); }

bool CCstMessage_08::WantsClosingBreaks() { return !IsWindowsVistaOrLater(); }

void CCstMessage_08_WithCheck::GetFeatureDisplayName(const std::string& feature, std::u16string& name) {
  // Only the name is taken from Watermark. AddSettingTexts still compares the original "wmName",
  // so the option text remains the current watermark value.
  CCstMessage::GetFeatureDisplayName(feature == "wmName" ? std::string("Watermark") : feature, name);
}

// The check box needs a printer identity, under which the answer is stored. Without a data manager
// or an identity the plain box is shown instead.
int CCstMessage_08_WithCheck::ShowBox() {
  IDataMgr* dataMgr = GetDataMgr();
  std::u16string identity;
  if (dataMgr != nullptr && GetOrCreatePrinterId(dataMgr->GetPrinter(), &identity) && !identity.empty()) {
    CCustomizeInfo customize(dataMgr->GetDeviceModelMgr(), nullptr);
    // When the customisation fixes the warning to "Show", the user gets no check box and so cannot
    // silence it.
    if (!customize.IsFixedToOption("WarningDisplaying", "Show")) {
      // IDOK is the default although a Yes/No box has no such button. IsCstConfirmButton accepts
      // it, so a silenced warning counts as confirmed.
      return RunBoxWithCheck(m_style, 4013, m_paragraphs, IDOK, identity);
    }
  }
  return CCstMessage_08::ShowBox();
}

// The pointer is stored, not the string, so the caller's text must stay alive until ShowWith has
// run.
CCstMessage_10::CCstMessage_10(IDataMgr* dataMgr, const std::u16string& stringDlls, HWND owner,
                               const std::u16string* insert, UINT style)
    : CCstMessage(dataMgr, stringDlls, owner), m_insert(insert), m_style(style) {}

int CCstMessage_10::ShowWith(UINT caption, UINT text) {
  std::vector<std::u16string> inserts;
  // A null insert leaves the list empty, and a text without inserts is shown raw, with its percent
  // escapes untouched.
  if (m_insert != nullptr) inserts.push_back(*m_insert);
  return RunBox(m_style, caption, {Text(text, inserts)});
}

CCstMessage_16::CCstMessage_16(IDataMgr* dataMgr, const std::u16string& stringDlls, HWND owner,
                               const CstSettingLinkedList& settings)
    : CCstMessage(dataMgr, stringDlls, owner), m_settings(settings) {}

int CCstMessage_16::Show() { return ShowWith(4127, 4128, m_settings); }

bool CCstMessage_16::ConfirmSetting(const std::string& feature, const std::string& option,
                                    const CstSettingList& settings) {
  CstSettingLinkedList others;
  for (const CstSolution& s : settings) {
    // Both feature and option must match for an entry to be dropped: for Duplex/Off, an entry
    // Duplex/On is still listed. Message 8 skips by feature alone.
    if (s.feature == feature && s.option == option) continue;
    others.push_back(s);
  }
  ShowWith(4127, 4128, others);
  // This message informs rather than asks, so the button is ignored.
  return true;
}

void CCstMessage_16::GetFeatureDisplayName(const std::string& feature, std::u16string& name) {
  CCstMessage::GetFeatureDisplayName(feature == "wmName" ? std::string("Watermark") : feature, name);
}

int CCstMessage_16::ShowWith(UINT caption, UINT text, const CstSettingLinkedList& settings) {
  std::vector<Paragraph> paragraphs{Text(text)};
  AddSettingLines(ToVector(settings), paragraphs);
  return RunBox(kCstStyleWarningOk, caption, paragraphs);
}

int CCstMessage_25::ShowWith(UINT caption, UINT text, const std::string& feature, const std::string& option,
                             const CstSettingLinkedList& settings) {
  std::vector<std::u16string> setting;
  // 0 is no button id, so a caller can tell this from an answered box.
  if (!AddSettingTexts(feature, option, setting)) return 0;
  std::vector<Paragraph> paragraphs{Text(text, setting)};
  AddSettingLines(ToVector(settings), paragraphs);
  return RunBox(kCstStyleWarningOk, caption, paragraphs);
}

int CCstMessage_25::ShowDefault(const std::string& feature, const std::string& option,
                                const CstSettingLinkedList& settings) {
  return ShowWith(4129, 4132, feature, option, settings);
}

int CCstMessage_26::ShowWith(const std::string& feature, const std::string& option,
                             const CstSettingLinkedList& settings) {
  CCstMessage_25 inner(GetDataMgr(), GetStringDllList(), GetOwnerWindow());
  // Without this the trace would name message 25, whose object actually shows the box.
  inner.ReportAs(Number());
  return inner.ShowWith(4133, 4134, feature, option, settings);
}

CCstMessage_29::CCstMessage_29(IDataMgr* dataMgr, const std::u16string& stringDlls, HWND owner,
                               const std::string& feature, int32_t count)
    : CCstMessage(dataMgr, stringDlls, owner), m_feature(feature), m_count(count) {}

int CCstMessage_29::Show() {
  std::u16string name;
  GetFeatureDisplayName(m_feature, name);
  return RunBox(kCstStyleWarningOk, 4018, {Text(4019, {name, FormatLong(m_count)})});
}

CCstMessage_36::CCstMessage_36(IDataMgr* dataMgr, const std::u16string& stringDlls, HWND owner,
                               const std::string& feature)
    : CCstMessage(dataMgr, stringDlls, owner), m_feature(feature) {}

int CCstMessage_36::Show() {
  std::u16string current;
  // If the value cannot be read, the question is still asked, with an empty insert.
  if (GetDataMgr() == nullptr || FAILED(GetDataMgr()->GetCurrentOptionW(m_feature, current))) current.clear();
  return ShowWith(current);
}

int CCstMessage_36::ShowWith(const std::u16string& text) {
  return RunBox(kCstStyleOkCancel, 4022, {Text(4023, {text})});
}

int CCstMessage_48::Show() {
  std::u16string minimum, maximum, nameMinimum, nameMaximum;
  GetLengthLimits("FormFolder", minimum, maximum);
  GetLengthLimits("FormName", nameMinimum, nameMaximum);
  // The folder's limits come first, then half of its maximum, then the maximum of the form name.
  // The minimum of the name is read along with it but not shown.
  return RunBox(kCstStyleWarningOk, 4069, {Text(4070, {minimum, maximum, HalfLength(maximum), nameMaximum})});
}

int CCstMessage_55::ShowWith(const std::string& feature, int32_t digits) {
  std::u16string name, minimum, maximum;
  GetFeatureDisplayName(feature, name);
  GetLengthLimits(feature, minimum, maximum);
  // The digit count comes from the caller and takes the place where the feature's own minimum
  // could stand.
  return RunBox(kCstStyleWarningOk, 4026, {Text(4027, {name, FormatLong(digits), maximum})});
}

int CCstMessage_86::ShowWith(const std::string& feature, const std::u16string& text1, const std::u16string& text2) {
  std::u16string name;
  GetFeatureDisplayName(feature, name);
  // The second paragraph reuses the setting-line text with two texts from the caller instead of a
  // feature and its option.
  return RunBox(kCstStyleWarningOk, 4097, {Text(4098, {name}), Text(kCstSettingLineId, {text1, text2})});
}

CCstMessage_90::CCstMessage_90(IDataMgr* dataMgr, const std::u16string& stringDlls, HWND owner,
                               const std::string& feature)
    : CCstMessage(dataMgr, stringDlls, owner), m_feature(feature) {}

int CCstMessage_90::ShowWith(UINT caption, UINT text) {
  std::u16string name;
  GetFeatureDisplayName(m_feature, name);
  return RunBox(kCstStyleWarningOk, caption, {Text(text, {name})});
}

int CCstMessage_96::ShowWith(const std::string& feature) {
  std::u16string name, minimum, maximum;
  GetFeatureDisplayName(feature, name);
  GetLengthLimits(feature, minimum, maximum);
  return RunBox(kCstStyleWarningOk, 4095, {Text(4096, {name, maximum})});
}

int CCstMessage_97::ShowWith(UINT caption, UINT text, const std::u16string& insert) {
  return RunBox(kCstStyleYesNo, caption, {Text(text, {insert})});
}

// The arguments play no part: the box shows one global limit and asks whether to go on.
bool CCstMessage_99::ConfirmSetting(const std::string&, const std::string&, const CstSettingList&) {
  return IsCstConfirmButton(
      RunBox(kCstStyleOkCancel, 4079, {Text(4080, {GlobalCount(GetDataMgr(), "*MaxCommonForm:")})}));
}

bool CCstMessage_100::ConfirmSetting(const std::string&, const std::string&, const CstSettingList&) {
  IDataMgr* dataMgr = GetDataMgr();
  std::string share;
  if (dataMgr == nullptr || FAILED(dataMgr->GetCurrentOption("ShareCustomForm", share))) return false;
  // Any value other than "Off", an empty one included, selects the limit for common forms.
  const char* keyword = share != "Off" ? "*MaxCommonForm:" : "*MaxLocalForm:";
  RunBox(kCstStyleWarningOk, 4081, {Text(4082, {GlobalCount(dataMgr, keyword)})});
  return true;
}

// ---------------------------------------------------------------------------
// CCstMessageCreator

CCstMessageCreator::CCstMessageCreator(IDataMgr* dataMgr, const std::u16string& stringDlls, HWND owner)
    : m_dataMgr(dataMgr), m_stringDlls(stringDlls), m_owner(owner) {}

CCstMessageCreator::~CCstMessageCreator() = default;

// An unknown key still gives an object, so callers need no null check; its Show answers 0 and its
// confirmations answer true.
std::unique_ptr<CCstMessage> CCstMessageCreator::CreateByKey(const std::string& key) {
  if (key == "WARNING_113") return std::make_unique<CCstMessage_113>(m_dataMgr, m_stringDlls, m_owner);
  if (key == "WARNING_115") return std::make_unique<CCstMessage_115>(m_dataMgr, m_stringDlls, m_owner);
  return std::make_unique<CCstMessage>(m_dataMgr, m_stringDlls, m_owner);
}

// Kinds 3 and 4 ask the same question with the same Yes/No style and differ in the check box and
// the watermark naming of kind 3. Like CreateByKey, this always returns an object.
std::unique_ptr<CCstMessage> CCstMessageCreator::CreateByKind(int32_t kind, const std::string&) {
  switch (kind) {
    case 5: return std::make_unique<CCstMessage_07>(m_dataMgr, m_stringDlls, m_owner);
    case 4: return std::make_unique<CCstMessage_08>(m_dataMgr, m_stringDlls, m_owner, kCstStyleYesNo);
    case 3: return std::make_unique<CCstMessage_08_WithCheck>(m_dataMgr, m_stringDlls, m_owner, kCstStyleYesNo);
    // The list is empty at this point; the settings arrive later through ConfirmSetting, which
    // does not use the stored list.
    case 2: return std::make_unique<CCstMessage_16>(m_dataMgr, m_stringDlls, m_owner);
    default: return std::make_unique<CCstMessage>(m_dataMgr, m_stringDlls, m_owner);
  }
}

}  // namespace Kppf
