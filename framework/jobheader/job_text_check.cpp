/*
 * Runs two independent kinds of check on job header texts. In the first, CJobTextRules finds a row
 * by id and passes its limits to CheckJobInfoText, which tests the bytes and may cut them in
 * place; UTF-16 input is checked in its ANSI form. In the second, CCheckStringCode loads its byte
 * lists from the device model in the constructor and then walks a text character by character
 * against them. It keeps the model pointer and asks it for the code page on later checks, so the
 * model has to outlive the object.
 */
#include "framework/jobheader/job_text_check.h"

#include <algorithm>
#include <cstring>

#include "compat/codepage.h"
#include "framework/constraints/settings_predicates.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/platform/text_conv.h"

namespace Kppf {

// Columns are id, flags, minimum, maximum. Row 1 has neither the cut nor the blank bit, so 33
// bytes fail and spaces pass; row 2 adds the blank bit 0x40000; rows 7 to 9 also have the cut bit
// 0x20000, so 70 letters under row 8 become 64 and pass. Rows placed after the zero row would not
// be copied by CJobTextRules.
const JobTextRule JobTextRuleTable[6] = {
    {1, 0x0008000F, 0, 32},  {2, 0x000C000F, 0, 32},  {7, 0x000E000F, 0, 64},
    {8, 0x000E000F, 0, 64},  {9, 0x000E000F, 0, 260}, {0, 0, 0, 0},
};

namespace {

// The fixed lead-byte ranges of the text rules.
bool IsFixedLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

std::string_view UpToNul(std::string_view text) {
  const size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

}  // namespace

uint32_t IsBlankText(std::string_view text, uint32_t flags) {
  text = UpToNul(text);
  if (text.empty()) return 0;
  const bool singleByte = (flags & kJobTextSingleByte) != 0;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (!singleByte && IsFixedLeadByte(b)) {
      if (i + 1 >= text.size()) return 0;
      // 0x82 0x20 is read as one character here, so its 0x20 does not count as a space.
      if (b != 0x81 || static_cast<unsigned char>(text[i + 1]) != 0x40) return 0;
      i += 2;
    } else {
      if (b != 0x20) return 0;
      ++i;
    }
  }
  return 0x10000;
}

int CheckJobInfoText(std::string& text, uint32_t flags, uint16_t minimum, uint16_t maximum, uint16_t& code) {
  code = kJobTextEmpty;
  text.resize(UpToNul(text).size());
  if (text.empty()) return 0;

  // This bit decides before the cut, the blank test and the minimum: three spaces pass with flags
  // 0x5000F, minimum 9 and maximum 6.
  if (flags & kJobTextRejectLong) {
    if (text.size() <= maximum) return 1;
    code = kJobTextLong;
    return 0;
  }

  if (flags & kJobTextCut) {
    // The walk covers the first `maximum` bytes only when the text has that
    // many; a shorter text is not cut and keeps its bytes.
    if (text.size() >= maximum) {
      text.resize(maximum);
      if ((flags & kJobTextDbcsSafeCut) && maximum >= 1) {
        // A byte such as 0x81 can be either half of a character, so the walk has to start at the
        // front. With maximum 3, 61 81 81 62 keeps 61 81 81, while 82 A0 82 A0 ends on a lone
        // 0x82, which is dropped.
        size_t i = 0;
        bool endsOnFirstByte = false;
        while (i < text.size()) {
          if (IsFixedLeadByte(static_cast<unsigned char>(text[i]))) {
            endsOnFirstByte = i + 1 == text.size();
            i += 2;
          } else {
            endsOnFirstByte = false;
            ++i;
          }
        }
        if (endsOnFirstByte) text.pop_back();
      }
    }
    if (text.empty()) return 0;
  }

  // After a cut the text can no longer be too long, so this decides for rules without the cut bit.
  // A maximum of 0 means no limit here, but in the cut branch it empties the text.
  if (maximum > 0 && text.size() > maximum) {
    code = kJobTextLong;
    return 0;
  }
  if ((flags & kJobTextRejectBlank) && (flags & 0xFFFF) != 0 && IsBlankText(text, flags)) {
    code = kJobTextBlank;
    return 0;
  }
  // The minimum is measured after the cut: eight letters cut to 4 fail a minimum of 6.
  if (minimum > 0 && text.size() < minimum) {
    code = kJobTextShort;
    return 0;
  }
  return 1;
}

CJobTextRules::CJobTextRules() {
  for (const JobTextRule& rule : JobTextRuleTable) {
    if (rule.id == 0) break;
    rules_.push_back(rule);
  }
}

// The pointer leads into this object's own rules_. SetTextMaxLength edits the row in place, so the
// pointer stays valid and shows the new maximum.
const JobTextRule* CJobTextRules::Find(int16_t id) const {
  for (const JobTextRule& rule : rules_)
    if (rule.id == id) return &rule;
  return nullptr;
}

JobTextRule* CJobTextRules::FindRow(int16_t id) { return const_cast<JobTextRule*>(Find(id)); }

bool CJobTextRules::SetTextMaxLength(int16_t id, uint16_t maximum) {
  JobTextRule* rule = FindRow(id);
  if (!rule) return false;
  rule->maximum = maximum;
  return true;
}

bool CJobTextRules::CheckText(int16_t id, std::string& text, uint16_t& code) {
  code = kJobTextEmpty;
  const JobTextRule* rule = Find(id);
  if (!rule) return false;
  return CheckJobInfoText(text, rule->flags, rule->minimum, rule->maximum, code) == 1;
}

// Works on a converted copy, so a text that fails keeps its UTF-16 form even if the copy was cut.
// In code page 932, 70 hiragana letters make 140 bytes; rule 8 cuts them to 64, and 32 letters
// come back.
bool CJobTextRules::CheckTextW(int16_t id, std::u16string& text, uint16_t& code) {
  code = kJobTextEmpty;
  const JobTextRule* rule = Find(id);
  if (!rule) return false;

  // The NUL goes along, so an empty text converts and is reported as empty.
  const std::u16string wide(text.c_str());
  // Set when a character has no equivalent in the code page. Without it, such a character would
  // become a substitute and could pass.
  BOOL usedDefault = FALSE;
  const int needed = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, reinterpret_cast<LPCWCH>(wide.c_str()), -1,
                                         nullptr, 0, nullptr, &usedDefault);
  if (needed <= 0 || usedDefault) {
    code = kJobTextBlank;
    return false;
  }
  // Bytes past the converted text stay zero and fall away when CheckJobInfoText stops at the first
  // NUL.
  std::string ansi(std::max<size_t>(static_cast<size_t>(needed), size_t{rule->maximum} + 1), '\0');
  usedDefault = FALSE;
  const int written = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, reinterpret_cast<LPCWCH>(wide.c_str()), -1,
                                          ansi.data(), static_cast<int>(ansi.size()), nullptr, &usedDefault);
  if (written <= 0 || usedDefault) {
    code = kJobTextBlank;
    return false;
  }
  if (CheckJobInfoText(ansi, rule->flags, rule->minimum, rule->maximum, code) != 1) return false;

  const std::u16string back = AnsiToWide(ansi);
  if (back.size() <= text.size()) text = back;
  return true;
}

void AppendHexByteList(std::string_view value, std::vector<BYTE>& bytes) {
  size_t i = 0;
  const size_t n = value.size();
  auto hexDigit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  while (i < n) {
    // One number as the C library reads a base-16 unsigned long: blanks,
    // a sign, "0x", digits; an overlong number saturates.
    while (i < n && (value[i] == ' ' || value[i] == '\t' || value[i] == '\r' || value[i] == '\n' ||
                     value[i] == '\v' || value[i] == '\f'))
      ++i;
    bool negative = false;
    if (i < n && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
    if (i + 2 < n && value[i] == '0' && (value[i + 1] == 'x' || value[i + 1] == 'X') && hexDigit(value[i + 2]) >= 0)
      i += 2;
    uint32_t number = 0;
    bool saturated = false;
    while (i < n && hexDigit(value[i]) >= 0) {
      // Tested before the shift, which would push the top digit out of the 32 bits: FFFFFFFF still
      // fits, a ninth significant digit saturates.
      if (number > 0x0FFFFFFF) saturated = true;
      number = number << 4 | static_cast<uint32_t>(hexDigit(value[i]));
      ++i;
    }
    if (saturated) number = 0xFFFFFFFF;
    else if (negative) number = 0u - number;
    // The whole number is tested, not its low byte: 100 appends 0x00, while 0 and an empty entry
    // append nothing.
    if (number != 0) bytes.push_back(static_cast<BYTE>(number & 0xFF));
    if (i >= n || value[i] != ',') break;
    ++i;
  }
}

CCheckStringCode::CCheckStringCode(IDeviceModelMgr* model, const std::string& feature)
    : model(model), featureName(feature) {
  Load(false);
}

CCheckStringCode::CCheckStringCode(IDeviceModelMgr* model, const std::string& feature, const std::string& option)
    : model(model), featureName(feature), optionName(option) {
  Load(true);
}

CCheckStringCode::~CCheckStringCode() = default;

void CCheckStringCode::Load(bool fromOption) {
  LoadList(fromOption, "*MinMaxSb:", singleByteRanges);
  LoadList(fromOption, "*MinMaxDb:", doubleByteRanges);
  LoadList(fromOption, "*InhibitCharsSb:", singleByteRefused);
  LoadList(fromOption, "*InhibitCharsDb:", doubleByteRefused);
}

void CCheckStringCode::LoadList(bool fromOption, const char* attribute, std::vector<BYTE>& list) {
  list.clear();
  if (!model) return;
  std::vector<std::string> values;
  const HRESULT hr = fromOption ? model->GetOptionAttribute(featureName, optionName, attribute, values)
                                : model->GetFeatureAttribute(featureName, attribute, values);
  if (hr != S_OK) return;
  // Values are joined into one list, so an odd count of numbers in one value shifts the pairing in
  // the next.
  for (const std::string& value : values) AppendHexByteList(value, list);
}

UINT CCheckStringCode::CodePage() const { return model ? GetModelCodePage(*model) : GetACP(); }

bool CCheckStringCode::AcceptsSingle(BYTE b) const {
  bool inRange = false;
  for (size_t i = 0; i + 1 < singleByteRanges.size(); i += 2)
    if (b >= singleByteRanges[i] && b <= singleByteRanges[i + 1]) inRange = true;
  if (!inRange) return false;
  for (BYTE refused : singleByteRefused)
    if (b == refused) return false;
  return true;
}

bool CCheckStringCode::AcceptsDouble(BYTE lead, BYTE trail) const {
  // Zero entries are skipped on loading, so a leftover byte may mean that the groups have shifted;
  // no character is accepted then.
  if (doubleByteRanges.size() % 4 != 0) return false;
  // Lead and trail are compared as one number: 81 40 to 9F FC means 0x8140 to 0x9FFC, so 0x8220 is
  // inside although its trail byte is below 0x40.
  const unsigned value = unsigned{lead} << 8 | trail;
  bool inRange = false;
  for (size_t i = 0; i + 3 < doubleByteRanges.size(); i += 4) {
    const unsigned low = unsigned{doubleByteRanges[i]} << 8 | doubleByteRanges[i + 1];
    const unsigned high = unsigned{doubleByteRanges[i + 2]} << 8 | doubleByteRanges[i + 3];
    if (value >= low && value <= high) inRange = true;
  }
  if (!inRange) return false;
  for (size_t i = 0; i + 1 < doubleByteRefused.size(); i += 2)
    if (lead == doubleByteRefused[i] && trail == doubleByteRefused[i + 1]) return false;
  return true;
}

bool CCheckStringCode::Accepts(std::string_view text, UINT codePage, bool singleByteOnly) const {
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<BYTE>(text[i]);
    if (IsDBCSLeadByteEx(codePage, b)) {
      // A first byte that ends the text is a broken character.
      if (singleByteOnly || i + 1 >= text.size()) return false;
      if (!AcceptsDouble(b, static_cast<BYTE>(text[i + 1]))) return false;
      i += 2;
    } else {
      if (!AcceptsSingle(b)) return false;
      ++i;
    }
  }
  return true;
}

bool CCheckStringCode::IsValidA(const char* text) const {
  // Refusal lists alone start no test. Once ranges of one width exist, characters of the other
  // width need ranges too or they fail.
  if (!text || (singleByteRanges.empty() && doubleByteRanges.empty())) return true;
  return Accepts(std::string_view(text, std::strlen(text)), CodePage(), false);
}

bool CCheckStringCode::IsValidW(const char16_t* text, bool singleByteOnly) const {
  if (!text) return true;
  const UINT codePage = CodePage();
  const auto* wide = reinterpret_cast<LPCWCH>(text);
  const int needed = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return true;
  // Stands before the real conversion, so without usable ranges even a character the code page
  // lacks is valid.
  if (singleByteRanges.empty() && (doubleByteRanges.empty() || singleByteOnly)) return true;
  std::string narrow(static_cast<size_t>(needed), '\0');
  BOOL usedDefault = FALSE;
  const int written = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, -1, narrow.data(), needed, nullptr,
                                          &usedDefault);
  if (written <= 0 || usedDefault) return false;
  // Left in, it would be tested as a character and fail a range such as 20 to 7E.
  narrow.resize(static_cast<size_t>(written) - 1);  // the NUL
  return Accepts(narrow, codePage, singleByteOnly);
}

}  // namespace Kppf
