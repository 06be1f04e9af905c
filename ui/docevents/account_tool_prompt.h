// The outside accounting tool's prompt at job time: the tool's in-process
// object (Kppf::kAccountingToolClass, framework/platform/accounting_tool.h)
// is told a number from the printer library, the rules of the three fields
// it asks for, then shows its prompt and answers the user's entries as a
// "key=value" list, which become the job's account answers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "compat/unknwn.h"
#include "compat/win_types.h"
#include "framework/platform/string_lists.h"

namespace sheetui {

// The account answers of a job: NUL-terminated, empty until a prompt
// answered. The password holds its stored form (ui/docevents/scramble_text.h)
// when the prompt scrambles it.
struct AccountAnswers {
  std::array<char16_t, 33> userId{};
  std::array<char16_t, 17> password{};
  std::array<char16_t, 33> accountId{};
};

// The tool's interface (Kppf::kAccountingToolInterface): three of its own
// methods after IUnknown's are used, the second is not.
struct IAccountToolPrompt : IUnknown {
  // Method 1: the printer library's number (0 without it).
  virtual HRESULT SetPrinterNumber(int32_t number) = 0;
  // Method 2: not used.
  virtual HRESULT Reserved() = 0;
  // Method 3: the rules of `field` (a double-NUL list of "key=value"); 0
  // when taken.
  virtual HRESULT SetFieldRules(const char* field, const char* rules) = 0;
  // Method 4: shows the prompt over `owner` with the fields in the order of
  // `fieldOrder` (double-NUL) and writes the entries into `answer` (a
  // double-NUL list of "key=value" of at most `*size` bytes). 0 when the
  // user confirmed, 1 when the user cancelled, anything else a failure.
  virtual HRESULT Prompt(HWND owner, const char* fieldOrder, char* answer, DWORD* size) = 0;

 protected:
  ~IAccountToolPrompt() = default;
};

// The size of the prompt's answer buffer and the longest string resource
// read from the printer library.
inline constexpr DWORD kAccountAnswerBufferSize = 1024;
inline constexpr int kPrinterNumberStringMax = 1024;
// The printer library's string that starts with the number for method 1.
inline constexpr UINT kPrinterNumberString = 8308;

// Flag words of the field rules: bit 0 the first code range, else bit 2
// "CodeRange=0xa0-0xff", else bit 1 "CodeRange=0x20-0x7e", else bit 3
// "CodeRange=0x30-0x39" (none of them: an empty first rule); bit 5
// "NullValid=False", else "NullValid=True".
inline constexpr uint32_t kUserIdRuleFlags = 0x31;
inline constexpr uint32_t kPasswordRuleFlags = 0x02;
inline constexpr uint32_t kAccountIdRuleFlags = 0x12;

// The rule list of a field: the code range of `flags`, "ValidLength=" with
// `minimum`-`maximum` in decimal, and the NullValid rule. False when it does
// not fit the list.
bool BuildFieldRules(uint32_t flags, int minimum, int maximum, Kpps::CMultiSzA& rules);

// The decimal number at the start of `text` (at most `length` characters,
// less before a NUL); 0 when there is none, capped at INT32_MAX.
int32_t LeadingPrinterNumber(const char16_t* text, size_t length);

// Takes the prompt's answer (`size` bytes, a double-NUL list of "key=value";
// a list that is not ended within `size` bytes is taken as empty) into
// `answers`: the "UserID" and "AccountID" values that fit, and the
// "Password" value: with `scramble` its stored form (an empty password
// empties the answer; a password that cannot be scrambled leaves it), else
// as it is when it fits. Values that do not fit are skipped.
void ReadAccountAnswer(const char* answer, size_t size, bool scramble, AccountAnswers& answers);

class CAccountToolPrompt {
 public:
  // `answers` is not owned and outlives the prompt.
  CAccountToolPrompt(bool scramblePassword, AccountAnswers* answers);
  CAccountToolPrompt(const CAccountToolPrompt&) = delete;
  CAccountToolPrompt& operator=(const CAccountToolPrompt&) = delete;
  ~CAccountToolPrompt();

  // For a caller whose CoInitialize succeeded: makes the tool's object,
  // runs ShowPrompt, releases the object and gives back the caller's
  // CoInitialize (CoUninitialize) on every path. False when the object
  // cannot be made or ShowPrompt fails.
  bool Run(HWND owner, bool* cancelled);
  // With the object Run made: the number, the three fields' rules and the
  // prompt; the answer read into the account answers. `*cancelled` is set when the user cancelled.
  // The answer buffer is wiped afterwards.
  bool ShowPrompt(HWND owner, bool* cancelled);

 private:
  bool scramblePassword_;
  AccountAnswers* answers_;
  IAccountToolPrompt* prompt_ = nullptr;
};

}  // namespace sheetui
