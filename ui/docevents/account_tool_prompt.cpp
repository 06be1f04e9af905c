/*
 * Asks for a user ID, password and account ID through a COM prompt object and stores what comes
 * back in the caller's answers. Run creates the object and holds it in prompt_ just while
 * ShowPrompt works. ShowPrompt gives it the printer number, then each field's rules, then asks,
 * and ReadAccountAnswer unpacks the reply. Rules and reply travel as double-NUL lists, and buffers
 * that held the reply are wiped after use.
 */
#include "ui/docevents/account_tool_prompt.h"

#include <climits>
#include <cstring>
#include <string>

#include "compat/combase.h"
#include "compat/resource.h"
#include "framework/platform/accounting_tool.h"
#include "framework/platform/printer_library.h"
#include "framework/platform/text_conv.h"
#include "ui/docevents/scramble_text.h"
#include "ui/docevents/secret_memory.h"

namespace sheetui {
namespace {

const char* CodeRange(uint32_t flags) {
  // The first matching bit wins, in the order 0x01, 0x04, 0x02, 0x08: flags 0x06 give the
  // 0xa0-0xff range. With none of them set the text is empty and AddRule leaves the rule out.
  if (flags & 0x01) return "CodeRange=0x20-0x7e,0xa1-0xdf,0x8140-0xfcfc";
  if (flags & 0x04) return "CodeRange=0xa0-0xff";
  if (flags & 0x02) return "CodeRange=0x20-0x7e";
  if (flags & 0x08) return "CodeRange=0x30-0x39";
  return "";
}

// Appends `text` as one string of the list, the empty text included (its
// NUL alone would end the list, so an empty rule is left out).
bool AddRule(Kpps::CMultiSzA& rules, const std::string& text) { return text.empty() || rules.Add(text.c_str()); }

// Whether the double-NUL list ends within `size` bytes.
bool EndsWithin(const char* list, size_t size) {
  if (size < 2) return false;
  if (list[0] == '\0') return true;
  // For "A=1" and two NULs the pair is found at index 4, so size must be at least 5.
  for (size_t i = 1; i < size; ++i)
    if (list[i] == '\0' && list[i - 1] == '\0') return true;
  return false;
}

// Copies `text` with its NUL into `target` when it fits.
template <size_t N>
bool CopyIfFits(const std::u16string& text, std::array<char16_t, N>& target) {
  // The NUL counts, so an array of N takes at most N - 1 characters. Longer text is not cut: the
  // target keeps its old content.
  if (text.size() + 1 > N) return false;
  target.fill(u'\0');
  std::memcpy(target.data(), text.data(), text.size() * sizeof(char16_t));
  return true;
}

void Wipe(std::u16string& text) {
  // Must come before clear(), which sets the size to 0 and would leave nothing to wipe.
  WipeForRelease(text.data(), text.size() * sizeof(char16_t));
  text.clear();
}

void Wipe(std::string& text) {
  WipeForRelease(text.data(), text.size());
  text.clear();
}

}  // namespace

// For example, flags 0x22 with 4 and 12 give "CodeRange=0x20-0x7e", "ValidLength=4-12" and
// "NullValid=False". Returns false as soon as one rule cannot be added.
bool BuildFieldRules(uint32_t flags, int minimum, int maximum, Kpps::CMultiSzA& rules) {
  const std::string length = "ValidLength=" + std::to_string(minimum) + "-" + std::to_string(maximum);
  return AddRule(rules, CodeRange(flags)) && AddRule(rules, length) &&
         AddRule(rules, (flags & 0x20) ? "NullValid=False" : "NullValid=True");
}

int32_t LeadingPrinterNumber(const char16_t* text, size_t length) {
  if (!text) return 0;
  int64_t number = 0;
  for (size_t i = 0; i < length && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    number = number * 10 + (text[i] - u'0');
    // Checked after each digit, so the 64-bit number cannot overflow however long the digits run.
    // "12ab" gives 12, and text without a leading digit gives 0.
    if (number > INT32_MAX) return INT32_MAX;
  }
  return static_cast<int32_t>(number);
}

void ReadAccountAnswer(const char* answer, size_t size, bool scramble, AccountAnswers& answers) {
  // Assign gets no length, so the list's end must be proven within size first. A rejected answer
  // leaves all fields unchanged.
  if (!answer || !EndsWithin(answer, size) || size > Kpps::CMultiSzA::kCapacity) return;
  Kpps::CMultiSzPairA pairs('=');
  pairs.Assign(answer);
  std::u16string text;
  // The converted text is assigned to the outer variable so that the Wipe below can reach it.
  if (const char* value = pairs.GetValue("UserID")) CopyIfFits(text = Kppf::AnsiToWide(value), answers.userId);
  Wipe(text);
  if (const char* value = pairs.GetValue("AccountID")) CopyIfFits(text = Kppf::AnsiToWide(value), answers.accountId);
  Wipe(text);
  if (const char* value = pairs.GetValue("Password")) {
    text = Kppf::AnsiToWide(value);
    if (!scramble) {
      CopyIfFits(text, answers.password);
    } else if (text.empty()) {
      // An empty password is stored as empty, without being scrambled.
      answers.password.fill(u'\0');
    } else if (text.size() + 1 <= answers.password.size()) {
      std::string narrow = Kppf::WideToAnsi(text);
      char stored[kScrambleTextOutput + 1] = {};
      // A stored form longer than the answer holds is not kept either.
      if (ScrambleText(narrow.c_str(), stored)) CopyIfFits(Kppf::AnsiToWide(stored), answers.password);
      Wipe(narrow);
      WipeForRelease(stored, sizeof stored);
    }
    Wipe(text);
  }
  // The pair list's own buffer held the answer too.
  WipeForRelease(const_cast<char*>(pairs.Data()), Kpps::CMultiSzA::kCapacity);
}

CAccountToolPrompt::CAccountToolPrompt(bool scramblePassword, AccountAnswers* answers)
    : scramblePassword_(scramblePassword), answers_(answers) {}

CAccountToolPrompt::~CAccountToolPrompt() = default;

// cancelled is only ever set to true, so the caller must initialise it to false. A cancelled
// prompt also returns false.
bool CAccountToolPrompt::Run(HWND owner, bool* cancelled) {
  void* made = nullptr;
  if (FAILED(CoCreateInstance(Kppf::kAccountingToolClass, nullptr, CLSCTX_INPROC_SERVER,
                              Kppf::kAccountingToolInterface, &made)) ||
      !made) {
    CoUninitialize();
    return false;
  }
  prompt_ = static_cast<IAccountToolPrompt*>(made);
  const bool shown = ShowPrompt(owner, cancelled);
  // The object must be released before COM is shut down below.
  prompt_->Release();
  prompt_ = nullptr;
  CoUninitialize();
  return shown;
}

bool CAccountToolPrompt::ShowPrompt(HWND owner, bool* cancelled) {
  if (!prompt_ || !answers_) return false;
  int32_t number = 0;
  if (Kppf::LoadPrinterLibrary()) {
    char16_t text[kPrinterNumberStringMax + 1] = {};
    const int length = LoadStringW(Kppf::PrinterLibraryModule(), kPrinterNumberString,
                                   reinterpret_cast<LPWSTR>(text), kPrinterNumberStringMax + 1);
    // Without the library or the string, the number stays 0.
    if (length > 0) number = LeadingPrinterNumber(text, static_cast<size_t>(length));
  }
  prompt_->SetPrinterNumber(number);

  const struct {
    const char* name;
    uint32_t flags;
    int minimum;
    int maximum;
  } fields[] = {{"UserID", kUserIdRuleFlags, 1, 32},
                {"Password", kPasswordRuleFlags, 4, 12},
                {"AccountID", kAccountIdRuleFlags, 0, 32}};
  Kpps::CMultiSzA order;
  for (const auto& field : fields) {
    Kpps::CMultiSzA rules;
    if (!BuildFieldRules(field.flags, field.minimum, field.maximum, rules)) return false;
    if (prompt_->SetFieldRules(field.name, rules.Data()) != 0) return false;
    // Collects the names in the table's order for the Prompt call.
    order.Add(field.name);
  }

  char answer[kAccountAnswerBufferSize] = {};
  DWORD size = kAccountAnswerBufferSize;
  const HRESULT prompted = prompt_->Prompt(owner, order.Data(), answer, &size);
  bool shown = false;
  // 1 means the user cancelled and 0 that an answer was given; other results return false with
  // cancelled untouched.
  if (prompted == 1) {
    if (cancelled) *cancelled = true;
  } else if (prompted == 0) {
    ReadAccountAnswer(answer, kAccountAnswerBufferSize, scramblePassword_, *answers_);
    shown = true;
  }
  WipeForRelease(answer, sizeof answer);
  return shown;
}

}  // namespace sheetui
