// The outside accounting tool's prompt: the calls its object gets, the
// rules of the three fields, the answers taken from its buffer, and the COM
// initialisation given back on every path.
#include "ui/docevents/account_tool_prompt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "compat/combase.h"
#include "framework/platform/text_conv.h"
#include "framework/platform/value_scrambler.h"
#include "framework/testing/framework_fixture.h"
#include "ui/docevents/scramble_text.h"
#include "ui/docevents/secret_memory.h"
#include "ui/testing/fake_account_tool_prompt.h"

namespace sheetui {
namespace {

using testing::FakeAccountToolScript;

// Keeps each text's own NUL and adds one more to end the list: ListOf({"A=1"}) gives the five
// bytes A, =, 1, NUL, NUL. Tests compare whole lists, so a missing or extra terminator shows up as
// a difference.
std::string ListOf(std::initializer_list<const char*> texts) {
  std::string bytes;
  for (const char* t : texts) bytes.append(t, std::strlen(t) + 1);
  bytes.push_back('\0');
  return bytes;
}

std::u16string Text(const char16_t* text) { return std::u16string(text); }

// Registers a fake tool class driven by `script_`, so each test sets the tool's answers there and
// reads back the calls it received. The destructor body unregisters the class while `script_` is
// still alive, because members are destroyed only after it.
class AccountToolPromptTest : public Kppf::testing::FrameworkTest {
 protected:
  AccountToolPromptTest() { testing::RegisterFakeAccountTool(*sys_, script_); }
  ~AccountToolPromptTest() override { sys_->com().UnregisterClass(Kppf::kAccountingToolClass); }

  // A run as the document events make it: CoInitialize first.
  bool Run(bool scramble, bool* cancelled) {
    // Run gives back one CoInitialize on every path, so each call here must be preceded by exactly
    // one; without it the thread's count would fall below where it started.
    EXPECT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    CAccountToolPrompt prompt(scramble, &answers_);
    return prompt.Run(owner_, cancelled);
  }

  FakeAccountToolScript script_;
  AccountAnswers answers_;
  // A made-up handle that is only compared, to show that the owner reaches the tool unchanged.
  HWND owner_ = reinterpret_cast<HWND>(0x1234);
};

TEST_F(AccountToolPromptTest, TheToolIsToldTheNumberTheRulesAndTheFieldOrderBeforeItPrompts) {
  script_.answer = ListOf({"UserID=alice", "AccountID=dept7"});
  bool cancelled = false;
  ASSERT_TRUE(Run(true, &cancelled));
  EXPECT_FALSE(cancelled);
  // The strings are the method numbers of IAccountToolPrompt. The order is part of the contract:
  // number first, one rules call per field, the prompt last, and method 2 not called.
  EXPECT_EQ(script_.calls, (std::vector<std::string>{"1", "3", "3", "3", "4"}));
  EXPECT_EQ(script_.numbers, std::vector<int32_t>{0}) << "no printer library: 0";
  ASSERT_EQ(script_.fieldRules.size(), 3u);
  EXPECT_EQ(script_.fieldRules[0].field, "UserID");
  // kUserIdRuleFlags is 0x31, bits 0, 4 and 5: bit 0 picks the first code range and bit 5 gives
  // NullValid=False. The other two words, 0x02 and 0x12, both have bit 1 and lack bit 5, so they
  // share a range and allow an empty value; bit 4 adds no rule.
  EXPECT_EQ(script_.fieldRules[0].rules,
            ListOf({"CodeRange=0x20-0x7e,0xa1-0xdf,0x8140-0xfcfc", "ValidLength=1-32", "NullValid=False"}));
  EXPECT_EQ(script_.fieldRules[1].field, "Password");
  EXPECT_EQ(script_.fieldRules[1].rules, ListOf({"CodeRange=0x20-0x7e", "ValidLength=4-12", "NullValid=True"}));
  EXPECT_EQ(script_.fieldRules[2].field, "AccountID");
  EXPECT_EQ(script_.fieldRules[2].rules, ListOf({"CodeRange=0x20-0x7e", "ValidLength=0-32", "NullValid=True"}));
  EXPECT_EQ(script_.fieldOrder, ListOf({"UserID", "Password", "AccountID"}));
  EXPECT_EQ(script_.owner, owner_);
  EXPECT_EQ(script_.bufferSize, kAccountAnswerBufferSize);
  EXPECT_EQ(Text(answers_.userId.data()), u"alice");
  EXPECT_EQ(Text(answers_.accountId.data()), u"dept7");
  EXPECT_EQ(script_.live, 0) << "the object is released";
}

// Pins the precedence among range bits when several are set. 0x06 has bits 1 and 2, and bit 2 wins
// with 0xa0-0xff; 0x0A has bits 1 and 3, and bit 1 wins with 0x20-0x7e. 0x20 has no range bit, so
// the list starts at ValidLength.
TEST_F(AccountToolPromptTest, TheFlagWordsChooseTheCodeRangeAndWhetherTheFieldMayBeEmpty) {
  struct Case {
    uint32_t flags;
    std::string rules;
  } cases[] = {
      {0x01, ListOf({"CodeRange=0x20-0x7e,0xa1-0xdf,0x8140-0xfcfc", "ValidLength=2-9", "NullValid=True"})},
      {0x06, ListOf({"CodeRange=0xa0-0xff", "ValidLength=2-9", "NullValid=True"})},
      {0x0A, ListOf({"CodeRange=0x20-0x7e", "ValidLength=2-9", "NullValid=True"})},
      {0x28, ListOf({"CodeRange=0x30-0x39", "ValidLength=2-9", "NullValid=False"})},
      {0x20, ListOf({"ValidLength=2-9", "NullValid=False"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    Kpps::CMultiSzA rules;
    ASSERT_TRUE(BuildFieldRules(c.flags, 2, 9, rules));
    std::string bytes = FakeAccountToolScript::List(rules.Data());
    EXPECT_EQ(bytes, c.rules);
  }
}

// The refusals used here, 1, 2 and 5, are positive HRESULTs that SUCCEEDED would accept, so the
// outcome must be decided by comparing with 0. Cancelled and failed both return false; only
// `cancelled` tells them apart. A refused first rule stops the sequence after "1", "3".
TEST_F(AccountToolPromptTest, ThePromptsAnswerDecidesTheOutcome) {
  struct Case {
    const char* what;
    HRESULT rulesAnswer;
    HRESULT promptAnswer;
    bool creatable;
    bool shown;
    bool cancelled;
    std::vector<std::string> calls;
  } cases[] = {
      {"confirmed", 0, 0, true, true, false, {"1", "3", "3", "3", "4"}},
      {"cancelled", 0, 1, true, false, true, {"1", "3", "3", "3", "4"}},
      {"failed", 0, 2, true, false, false, {"1", "3", "3", "3", "4"}},
      {"a rule refused", 5, 0, true, false, false, {"1", "3"}},
      {"no tool object", 0, 0, false, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the calls recorded by the previous case as well as its scripted results; otherwise
    // the call lists would run together.
    script_ = FakeAccountToolScript();
    script_.rulesAnswer = c.rulesAnswer;
    script_.promptAnswer = c.promptAnswer;
    script_.creatable = c.creatable;
    script_.answer = ListOf({"UserID=bob"});
    answers_ = AccountAnswers();
    // Taken before Run calls CoInitialize, so an equal count afterwards shows that it was
    // balanced, even in the case where no object could be made.
    const int before = sys_->com().ThreadInitializeCount();
    bool cancelled = false;
    EXPECT_EQ(Run(false, &cancelled), c.shown);
    EXPECT_EQ(cancelled, c.cancelled);
    EXPECT_EQ(script_.calls, c.calls);
    EXPECT_EQ(sys_->com().ThreadInitializeCount(), before) << "CoInitialize given back";
    // The script offers "UserID=bob" in every case, so an empty user ID proves that the answer was
    // ignored and not merely absent.
    EXPECT_EQ(Text(answers_.userId.data()), c.shown ? u"bob" : u"") << "answers only from a confirmed prompt";
    EXPECT_EQ(script_.live, 0);
  }
}

// The limits follow from the arrays, which keep one unit for the NUL: 32 characters for the two
// IDs and 16 for the password. A 16-character password would fit in clear, but its scrambled form
// is longer and is skipped.
TEST_F(AccountToolPromptTest, AnswersThatDoNotFitAreSkippedAndThePasswordIsStoredScrambled) {
  const std::string longId(33, 'a');
  char stored[kScrambleTextOutput + 1] = {};
  // The expected stored form comes from ScrambleText itself, so the test does not fix the
  // scrambled bytes. The check that it differs from the clear text keeps the first case from
  // passing without scrambling.
  ASSERT_EQ(ScrambleText("pass1234", stored), 1);
  const std::u16string storedForm(stored, stored + std::strlen(stored));
  ASSERT_NE(storedForm, u"pass1234");
  struct Case {
    const char* what;
    bool scramble;
    std::string answer;
    std::u16string userId, password, accountId;
  } cases[] = {
      {"scrambled password", true, ListOf({"UserID=u", "Password=pass1234", "AccountID=a"}), u"u", storedForm, u"a"},
      {"clear password", false, ListOf({"Password=pass1234"}), u"old", u"pass1234", u"oldacct"},
      {"empty password empties the answer", true, ListOf({"Password="}), u"old", u"", u"oldacct"},
      {"33-character user ID and account ID", true,
       ListOf({("UserID=" + longId).c_str(), ("AccountID=" + longId).c_str()}), u"old", u"oldpw", u"oldacct"},
      {"32 characters fit", true, ListOf({("UserID=" + longId.substr(1)).c_str()}),
       std::u16string(32, u'a'), u"oldpw", u"oldacct"},
      {"a 17-character password does not fit", false, ListOf({"Password=12345678901234567"}), u"old", u"oldpw",
       u"oldacct"},
      {"a password whose stored form does not fit", true, ListOf({"Password=1234567890123456"}), u"old", u"oldpw",
       u"oldacct"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AccountAnswers answers;
    // Old values are put in first, so that a skipped value, which leaves them, can be told from an
    // emptied one. The copies carry no NUL and rely on the arrays starting zeroed.
    std::copy_n(u"old", 3, answers.userId.begin());
    std::copy_n(u"oldpw", 5, answers.password.begin());
    std::copy_n(u"oldacct", 7, answers.accountId.begin());
    ReadAccountAnswer(c.answer.data(), c.answer.size(), c.scramble, answers);
    EXPECT_EQ(Text(answers.userId.data()), c.userId);
    EXPECT_EQ(Text(answers.password.data()), c.password);
    EXPECT_EQ(Text(answers.accountId.data()), c.accountId);
  }
}

TEST_F(AccountToolPromptTest, AnAnswerWithoutItsEndWithinTheBufferIsNotRead) {
  AccountAnswers answers;
  const std::string unended = "UserID=bob";  // no NUL within its 10 bytes
  // size() leaves out the string's own terminator, so the reader is told of 10 bytes with no end
  // among them and must take nothing. The ended list below is 12 bytes and is read.
  ReadAccountAnswer(unended.data(), unended.size(), false, answers);
  EXPECT_EQ(Text(answers.userId.data()), u"");
  const std::string ended = ListOf({"UserID=bob"});
  ReadAccountAnswer(ended.data(), ended.size(), false, answers);
  EXPECT_EQ(Text(answers.userId.data()), u"bob");
}

TEST_F(AccountToolPromptTest, ThePrinterNumberIsTheLeadingDecimalNumber) {
  struct Case {
    std::u16string text;
    size_t length;
    int32_t number;
  } cases[] = {
      {u"8308", 4, 8308}, {u"12 units", 8, 12}, {u"x12", 3, 0}, {u"", 0, 0}, {u"123", 2, 12},
      {u"99999999999", 11, INT32_MAX},
  };
  // Digits count only from the first character and only within `length`: "123" with length 2 gives
  // 12, "x12" gives 0, and eleven nines are capped at INT32_MAX instead of wrapping.
  for (const Case& c : cases) EXPECT_EQ(LeadingPrinterNumber(c.text.data(), c.length), c.number) << c.length;
  EXPECT_EQ(LeadingPrinterNumber(nullptr, 4), 0);
}

// The release hook is a plain function pointer and cannot capture a test's local vector, so it
// reaches it through this global; null means nothing is recorded.
std::vector<std::vector<BYTE>>* g_wiped = nullptr;
void NoteWiped(const BYTE* bytes, size_t size) {
  // Copies the bytes, because the buffer may be gone once the hook returns.
  if (g_wiped) g_wiped->emplace_back(bytes, bytes + size);
}

TEST_F(AccountToolPromptTest, TheAnswerBufferAndTheClearPasswordAreWipedAfterThePrompt) {
  script_.answer = ListOf({"UserID=u", "Password=secret12"});
  std::vector<std::vector<BYTE>> wiped;
  g_wiped = &wiped;
  SetSecretReleaseHookForTesting(&NoteWiped);
  bool cancelled = false;
  EXPECT_TRUE(Run(true, &cancelled));
  // The hook and the global are cleared before the assertions below, since a failing ASSERT leaves
  // the test at once and would leave the global pointing at a destroyed vector.
  SetSecretReleaseHookForTesting(nullptr);
  g_wiped = nullptr;
  bool sawAnswerBuffer = false;
  for (const std::vector<BYTE>& bytes : wiped) {
    // The answer buffer is recognised by its size alone, 1024 bytes; smaller secrets may be
    // reported too, and each must be all zero.
    if (bytes.size() == kAccountAnswerBufferSize) sawAnswerBuffer = true;
    for (BYTE b : bytes) ASSERT_EQ(b, 0);
  }
  EXPECT_TRUE(sawAnswerBuffer);
  EXPECT_NE(Text(answers_.password.data()), u"secret12");
  // Decoding the stored form shows that it is the scrambled password and not just some other text.
  EXPECT_EQ(Kppf::DecodeSecureValue(Kppf::WideToAnsi(Text(answers_.password.data()))), "secret12");
}

}  // namespace
}  // namespace sheetui
