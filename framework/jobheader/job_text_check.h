// Checks of the free texts that go into a job header (computer name, job
// owner, document and job names, account names): the per-writer text rules
// (length limits, a cut that never splits a double-byte character, the blank
// test) and CCheckStringCode, the test of a text against the character
// ranges the device description allows.
//
// The text rules take the bytes 0x81-0x9F and 0xE0-0xFC as lead bytes of a
// two-byte character whatever the code page; CCheckStringCode asks the
// device's code page instead. Nothing here keeps global state or logs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compat/win_types.h"

namespace Kppf {

class IDeviceModelMgr;

// The bits of JobTextRule::flags that have an effect.
enum JobTextFlags : uint32_t {
  kJobTextDbcsSafeCut = 0x00008,   // the cut never leaves a lone first byte at the end
  kJobTextSingleByte = 0x00010,    // the blank test takes every byte as one character
  kJobTextRejectLong = 0x10000,    // longer than the maximum fails, nothing else is tested
  kJobTextCut = 0x20000,           // cut at the maximum before the tests
  kJobTextRejectBlank = 0x40000,   // spaces only fails (when the low 16 bits are not all 0)
};

// One text rule; lengths are bytes of the ANSI text.
struct JobTextRule {
  int16_t id;
  uint32_t flags;
  uint16_t minimum;
  uint16_t maximum;
};

// The default rules every job-attribute writer copies; a row of id 0 ends
// the table. Ids: 1 computer name, 2 job owner, 7 account document name,
// 8 job name, 9 document name.
extern const JobTextRule JobTextRuleTable[6];

// Result codes of a text check.
enum JobTextCode : uint16_t {
  kJobTextEmpty = 0,   // also the code of a text that passes
  kJobTextBlank = 1,   // spaces only, or a UTF-16 text the ANSI code page cannot hold
  kJobTextShort = 2,
  kJobTextLong = 3,
};

// 0x10000 when the text consists of spaces
// (0x20) and ideographic spaces (0x81 0x40) only, else 0. Without
// kJobTextSingleByte a byte of 0x81-0x9F or 0xE0-0xFC starts a two-byte
// character; one that ends the text makes it not blank. An empty text is
// not blank. The text ends at its first NUL.
uint32_t IsBlankText(std::string_view text, uint32_t flags);

// Checks `text` (up to its first NUL) against the limits and flags; may cut
// it in place. 1 when it passes (code 0), 0 when it fails, `code` telling
// why.
int CheckJobInfoText(std::string& text, uint32_t flags, uint16_t minimum, uint16_t maximum, uint16_t& code);

// A writer's own copy of the rule table and the checks over it.
class CJobTextRules {
 public:
  CJobTextRules();

  // Sets the maximum of the row `id`; false when there is none.
  bool SetTextMaxLength(int16_t id, uint16_t maximum);
  // Checks an ANSI text in place against the row `id` (CheckJobInfoText).
  // An unknown id fails with code 0 and leaves the text as it was.
  bool CheckText(int16_t id, std::string& text, uint16_t& code);
  // The same for a UTF-16 text: checked as its ANSI form in the process's
  // code page (a character that page cannot hold fails with code 1); a text
  // that passes takes back the (possibly cut) ANSI form.
  bool CheckTextW(int16_t id, std::u16string& text, uint16_t& code);

  // The row `id`, or null.
  const JobTextRule* Find(int16_t id) const;

 private:
  JobTextRule* FindRow(int16_t id);

  std::vector<JobTextRule> rules_;
};

// Appends the bytes of one character-range value: comma-separated
// hexadecimal numbers, each non-zero one as its low 8 bits. Parsing stops at
// the end of the value or where no further comma follows a number.
void AppendHexByteList(std::string_view value, std::vector<BYTE>& bytes);

// The character ranges a device accepts for a feature or one of its options,
// from the attributes "*MinMaxSb:", "*MinMaxDb:", "*InhibitCharsSb:" and
// "*InhibitCharsDb:". Without any range every text is valid.
class CCheckStringCode {
 public:
  // Reads the lists from the feature's attributes (`model` is borrowed and
  // may be null: no lists).
  CCheckStringCode(IDeviceModelMgr* model, const std::string& feature);
  // Reads them from the attributes of one option of the feature.
  CCheckStringCode(IDeviceModelMgr* model, const std::string& feature, const std::string& option);
  virtual ~CCheckStringCode();

  // True when every character of the text (in the device's code page) is
  // accepted; a null text is valid.
  bool IsValidA(const char* text) const;
  // True when the text converted to the device's code page is accepted; with
  // `singleByteOnly` every double-byte character is refused. A null text is
  // valid.
  bool IsValidW(const char16_t* text, bool singleByteOnly = false) const;

  const std::vector<BYTE>& SingleByteRanges() const { return singleByteRanges; }
  const std::vector<BYTE>& SingleByteRefused() const { return singleByteRefused; }
  const std::vector<BYTE>& DoubleByteRanges() const { return doubleByteRanges; }
  const std::vector<BYTE>& DoubleByteRefused() const { return doubleByteRefused; }

 private:
  void Load(bool fromOption);
  void LoadList(bool fromOption, const char* attribute, std::vector<BYTE>& list);
  UINT CodePage() const;
  bool Accepts(std::string_view text, UINT codePage, bool singleByteOnly) const;
  bool AcceptsSingle(BYTE b) const;
  bool AcceptsDouble(BYTE lead, BYTE trail) const;

  std::vector<BYTE> singleByteRanges;   // (low, high) pairs
  std::vector<BYTE> singleByteRefused;
  std::vector<BYTE> doubleByteRanges;   // (lead low, trail low, lead high, trail high)
  std::vector<BYTE> doubleByteRefused;  // (lead, trail) pairs
  IDeviceModelMgr* model;
  std::string featureName;
  std::string optionName;
};

}  // namespace Kppf
