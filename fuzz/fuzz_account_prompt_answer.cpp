// kp-fuzz-link: sheetui_core
// Any bytes as the outside accounting prompt's answer buffer, taken through
// CAccountToolPrompt's run (a stand-in prompt object writes them into the
// 1024-byte buffer and confirms), with and without the scrambled password,
// and any bytes as the printer library's number string. The answers stay
// NUL-terminated, an answer changes only to a value of the buffer that fits
// it, nothing is read past the buffer, and the number is never negative.
#include <cstdint>
#include <cstring>
#include <string>

#include "compat/combase.h"
#include "fuzz/fuzz_support.h"
#include "ui/docevents/account_tool_prompt.h"
#include "ui/testing/fake_account_tool_prompt.h"

namespace {

template <size_t N>
bool Terminated(const std::array<char16_t, N>& text) {
  for (char16_t c : text)
    if (c == u'\0') return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  compat::System& system = kpfuzz::RunSystem("account-prompt");
  static sheetui::testing::FakeAccountToolScript script;
  static const bool registered = (sheetui::testing::RegisterFakeAccountTool(system, script), true);
  (void)registered;

  const bool scramble = data[0] & 1;
  const size_t split = size > 1 ? 1 + data[0] % size : 1;
  const std::string answer(reinterpret_cast<const char*>(data + 1), split - 1);
  const std::string number(reinterpret_cast<const char*>(data + split), size - split);

  std::u16string wide(number.size() / 2, u'\0');
  std::memcpy(wide.data(), number.data(), wide.size() * 2);
  kpfuzz::Check(sheetui::LeadingPrinterNumber(wide.data(), wide.size()) >= 0);

  script.calls.clear();
  script.fieldRules.clear();
  script.numbers.clear();
  script.promptAnswer = 0;
  script.answer = answer;
  sheetui::AccountAnswers answers;
  answers.userId[0] = u'x';
  kpfuzz::Check(SUCCEEDED(CoInitialize(nullptr)));
  bool cancelled = false;
  sheetui::CAccountToolPrompt prompt(scramble, &answers);
  kpfuzz::Check(prompt.Run(nullptr, &cancelled));
  kpfuzz::Check(!cancelled && script.live == 0);
  kpfuzz::Check(Terminated(answers.userId) && Terminated(answers.password) && Terminated(answers.accountId));
  if (answers.userId[0] != u'x' || answers.userId[1] != u'\0')
    kpfuzz::Check(answer.find("UserID=") != std::string::npos);

  // The same bytes read directly, as a buffer of their own length.
  sheetui::AccountAnswers direct;
  sheetui::ReadAccountAnswer(answer.data(), answer.size(), scramble, direct);
  kpfuzz::Check(Terminated(direct.userId) && Terminated(direct.password) && Terminated(direct.accountId));
  return 0;
}
