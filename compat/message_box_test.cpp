/*
 * Checks the message boxes by scripting replies on the desk of the current system, calling the two
 * box functions and comparing the answer, the desk's records and the registry. A reply is spent
 * only on a box that is really put up, so queue length and record count together show whether one
 * was. The registry values that silence a box are read and written directly, apart from the
 * functions under test. The last two tests, outside the fixture, cover the text form of a reply
 * and its reading from the environment.
 */
#include "compat/message_box.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "compat/registry.h"
#include "compat/testing/message_box.h"
#include "compat/testing/system.h"
#include "compat/testing/test_system.h"

namespace {

using compat::MessageBoxDesk;
using compat::MessageBoxRecord;

// Every test builds its own TestSystem, so the tests rely on starting with no replies, no records
// and no suppressed boxes.
class MessageBoxTest : public ::testing::Test {
 protected:
  MessageBoxDesk& desk() { return system_->messageBoxes(); }

  // Whether the current user's "don't show again" value `name` exists.
  static bool Suppressed(const char16_t* name) {
    HKEY key = nullptr;
    // A key that cannot be opened counts as "not suppressed", which is the state before any box
    // has been ticked away.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kMessageBoxCheckKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    const bool found = RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
  }

  compat::testing::TestSystem system_;
};

// Makes a recognisable owner handle from a number. The tests only compare it with the recorded
// owner; no window stands behind it.
HWND Owner(uintptr_t n) { return reinterpret_cast<HWND>(n); }

// Pairs each button set with a reply and expects 0 when the set lacks that button: MB_YESNO
// answers IDYES, but IDOK gives 0, no record and ERROR_INVALID_PARAMETER.
TEST_F(MessageBoxTest, AnswersTheScriptedButtonWhenTheBoxHasIt) {
  struct Case {
    UINT type;
    int reply;
    int expected;  // 0: not shown
  };
  const Case cases[] = {
      {MB_OK | MB_ICONWARNING, IDOK, IDOK},
      {MB_OK, IDCANCEL, 0},
      {MB_OKCANCEL | MB_ICONINFORMATION, IDCANCEL, IDCANCEL},
      {MB_OKCANCEL, IDYES, 0},
      {MB_YESNO | MB_ICONINFORMATION, IDYES, IDYES},
      {MB_YESNO, IDNO, IDNO},
      {MB_YESNO, IDOK, 0},
      {MB_YESNOCANCEL, IDCANCEL, IDCANCEL},
      {MB_RETRYCANCEL, IDRETRY, IDRETRY},
      {MB_ABORTRETRYIGNORE, IDIGNORE, IDIGNORE},
      {0x7, IDOK, 0},  // buttons the box does not know
  };
  for (const Case& c : cases) {
    // Starts each case with an empty record, so the size check below counts this case's box alone.
    desk().Clear();
    desk().QueueReply(c.reply);
    // Resets the error, so that a code left by an earlier refused case cannot satisfy the check
    // below.
    SetLastError(0);
    EXPECT_EQ(MessageBoxW(Owner(5), u"text", u"title", c.type), c.expected) << c.type << " " << c.reply;
    const auto shown = desk().Shown();
    if (c.expected) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].result, c.expected);
      EXPECT_EQ(shown[0].type, c.type);
    } else {
      EXPECT_TRUE(shown.empty()) << c.type;
      EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
  }
}

TEST_F(MessageBoxTest, RecordsWhatWasShownAndUsesRepliesInOrder) {
  desk().QueueReply(IDNO);
  desk().QueueReply(IDYES);
  EXPECT_EQ(MessageBoxW(Owner(7), u"first\r\nline", u"Caption", MB_YESNO | MB_ICONINFORMATION), IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, nullptr, nullptr, MB_YESNO), IDYES);
  // Both replies must be spent here, or the next call would be answered by a leftover instead of
  // failing.
  EXPECT_EQ(desk().PendingReplies(), 0u);
  // Nothing queued and no standing reply: the box cannot be shown.
  EXPECT_EQ(MessageBoxW(nullptr, u"x", u"y", MB_OK), 0);

  const auto shown = desk().Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].owner, Owner(7));
  EXPECT_EQ(shown[0].text, u"first\r\nline");
  EXPECT_EQ(shown[0].caption, u"Caption");
  EXPECT_EQ(shown[0].type, MB_YESNO | MB_ICONINFORMATION);
  EXPECT_FALSE(shown[0].withCheck);
  EXPECT_EQ(shown[1].owner, nullptr);
  EXPECT_EQ(shown[1].text, u"");
  EXPECT_EQ(shown[1].caption, u"Error");
}

TEST_F(MessageBoxTest, StandingReplyAnswersWhenNothingIsQueued) {
  // The second member is the tick of the check box. The queued IDCANCEL must win once, then the
  // standing IDOK answers as often as it is asked.
  desk().SetStandingReply(compat::MessageBoxReply{IDOK, false});
  desk().QueueReply(IDCANCEL);
  EXPECT_EQ(MessageBoxW(nullptr, u"a", u"b", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxW(nullptr, u"a", u"b", MB_OKCANCEL), IDOK);
  EXPECT_EQ(MessageBoxW(nullptr, u"a", u"b", MB_OKCANCEL), IDOK);
  // A standing OK is no answer to a Yes/No box.
  EXPECT_EQ(MessageBoxW(nullptr, u"a", u"b", MB_YESNO), 0);
  desk().SetStandingReply(std::nullopt);
  EXPECT_EQ(MessageBoxW(nullptr, u"a", u"b", MB_OK), 0);
  // Five calls were made, but the Yes/No box and the one after the standing reply was removed were
  // refused, so three are recorded.
  EXPECT_EQ(desk().Shown().size(), 3u);
}

// The callback sees each box that is answered while it is up, before the
// record holds it; a box it shows itself is answered and recorded first. A
// box that cannot be answered is not shown to it.
TEST_F(MessageBoxTest, TheShowCallbackSeesEachBoxWhileItIsUp) {
  std::vector<std::u16string> seen;
  std::vector<size_t> recordedBefore;
  desk().SetOnShow([&](const MessageBoxRecord& box) {
    seen.push_back(box.text);
    recordedBefore.push_back(desk().Shown().size());
    // The nested call enters this callback again with the text "inner", which opens nothing
    // further, so the recursion ends there.
    if (box.text == u"outer") EXPECT_EQ(MessageBoxW(nullptr, u"inner", u"b", MB_OK), IDOK);
  });
  desk().SetStandingReply(compat::MessageBoxReply{IDOK, false});
  EXPECT_EQ(MessageBoxW(nullptr, u"outer", u"a", MB_OKCANCEL), IDOK);
  EXPECT_EQ(MessageBoxW(nullptr, u"unanswered", u"a", MB_YESNO), 0);
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"outer", u"inner"}));
  // The inner box also sees 0 records, because the outer one is still up and not yet recorded.
  EXPECT_EQ(recordedBefore, (std::vector<size_t>{0, 0}));
  const auto shown = desk().Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, u"inner");
  EXPECT_EQ(shown[1].text, u"outer");
  // The callback holds references to the local vectors, while the fixture's system outlives them,
  // so it is taken off before the test ends.
  desk().SetOnShow(nullptr);
  EXPECT_EQ(MessageBoxW(nullptr, u"after", u"a", MB_OK), IDOK);
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(MessageBoxTest, CheckBoxTickedKeepsTheBoxAwayForThatValueName) {
  desk().QueueReply(IDOK, true);
  // The scripted button differs from the default result, so the return value tells whether a box
  // was shown (IDOK) or skipped (IDCANCEL).
  EXPECT_EQ(SHMessageBoxCheckW(Owner(3), u"text\n", u"cap", MB_OKCANCEL, IDCANCEL, u"printer-1"), IDOK);
  EXPECT_TRUE(Suppressed(u"printer-1"));
  // From now on the default result comes back without a box and without
  // using a reply.
  desk().QueueReply(IDOK);
  EXPECT_EQ(SHMessageBoxCheckW(Owner(3), u"text\n", u"cap", MB_OKCANCEL, IDCANCEL, u"printer-1"), IDCANCEL);
  // 77 is no button at all: the default is handed back unchecked when the box is skipped.
  EXPECT_EQ(SHMessageBoxCheckW(Owner(3), u"text\n", u"cap", MB_OKCANCEL, 77, u"printer-1"), 77);
  // The two skipped calls left the queued IDOK alone, and it now answers the box for the other
  // value name.
  EXPECT_EQ(desk().PendingReplies(), 1u);
  // Another value name still shows.
  EXPECT_EQ(SHMessageBoxCheckW(nullptr, u"t", u"c", MB_OKCANCEL, IDCANCEL, u"printer-2"), IDOK);

  const auto shown = desk().Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(shown[0].withCheck);
  EXPECT_EQ(shown[0].registryValue, u"printer-1");
  EXPECT_EQ(shown[0].text, u"text\n");
  EXPECT_EQ(shown[0].owner, Owner(3));
  EXPECT_EQ(shown[1].registryValue, u"printer-2");
}

TEST_F(MessageBoxTest, CheckBoxKeepsNothingUnlessTickedWithAButtonOtherThanCancel) {
  struct Case {
    UINT type;
    int button;
    bool tick;
    const char16_t* value;
    bool kept;
  };
  const Case cases[] = {
      {MB_OK, IDOK, false, u"a", false},     {MB_OK, IDOK, true, u"b", true},
      {MB_OKCANCEL, IDCANCEL, true, u"c", false}, {MB_YESNO, IDNO, true, u"d", true},
      {MB_YESNO, IDYES, true, u"e", true},   {MB_OK, IDOK, true, u"", false},
  };
  // The default 99 is never a button, so it can only come from a skipped box. For value "b" the
  // first call gives IDOK and the second 99; for "c" the ticked Cancel is not kept and both give
  // IDCANCEL.
  for (const Case& c : cases) {
    desk().QueueReply(c.button, c.tick);
    EXPECT_EQ(SHMessageBoxCheckW(nullptr, u"t", u"c", c.type, 99, c.value), c.button);
    EXPECT_EQ(Suppressed(c.value), c.kept) << std::string(c.value, c.value + std::char_traits<char16_t>::length(c.value));
    // A kept value answers the default next time; otherwise the box shows again.
    desk().QueueReply(c.button);
    EXPECT_EQ(SHMessageBoxCheckW(nullptr, u"t", u"c", c.type, 99, c.value), c.kept ? 99 : c.button);
    // A skipped second box leaves its reply in the queue, where it would answer the next case's
    // first box.
    desk().Clear();
  }
  // A null value name shows every time.
  desk().QueueReply(IDOK, true);
  desk().QueueReply(IDOK);
  // The tick has no name to be stored under, so the second call shows a box again and uses the
  // second reply.
  EXPECT_EQ(SHMessageBoxCheckW(nullptr, u"t", u"c", MB_OK, 99, nullptr), IDOK);
  EXPECT_EQ(SHMessageBoxCheckW(nullptr, u"t", u"c", MB_OK, 99, nullptr), IDOK);
}

TEST_F(MessageBoxTest, CheckBoxHonoursAValueWrittenByOthersAndIsPerUser) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kMessageBoxCheckKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char16_t no[] = u"no";
  // The size is in bytes and includes the terminator: three char16_t units, 6 bytes.
  ASSERT_EQ(RegSetValueExW(key, u"PRN", 0, REG_SZ, reinterpret_cast<const BYTE*>(no), sizeof(no)), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(SHMessageBoxCheckW(nullptr, u"t", u"c", MB_OK, 42, u"PRN"), 42);

  // Changing the user changes what HKEY_CURRENT_USER stands for, so the value written above no
  // longer applies and a box appears.
  system_->setUserName(u"someone-else");
  desk().QueueReply(IDOK);
  EXPECT_EQ(SHMessageBoxCheckW(nullptr, u"t", u"c", MB_OK, 42, u"PRN"), IDOK);
  EXPECT_EQ(desk().Shown().size(), 1u);
}

TEST_F(MessageBoxTest, CheckBoxThatCannotShowAnswersMinusOne) {
  EXPECT_EQ(SHMessageBoxCheckW(nullptr, u"t", u"c", MB_OK, 5, u"v"), -1);
  // IDYES does not belong to an MB_OK box. The refused reply carries a tick, which must not reach
  // the registry either.
  desk().QueueReply(IDYES, true);
  EXPECT_EQ(SHMessageBoxCheckW(nullptr, u"t", u"c", MB_OK, 5, u"v"), -1);
  EXPECT_FALSE(Suppressed(u"v"));
  EXPECT_TRUE(desk().Shown().empty());
}

}  // namespace

namespace {

// Words match in any case but only as a whole: "okay", " ok" and "ok+" are refused, and a tick
// without a button is no reply.
TEST(MessageBoxReplyTextTest, ParsesButtonWordsAndTheTick) {
  struct Case {
    const char* text;
    bool valid;
    int button;
    bool tick;
  };
  const Case cases[] = {
      {"ok", true, IDOK, false},          {"Cancel", true, IDCANCEL, false}, {"YES", true, IDYES, false},
      {"no", true, IDNO, false},          {"retry", true, IDRETRY, false},   {"abort", true, IDABORT, false},
      {"ignore", true, IDIGNORE, false},  {"ok+dontshow", true, IDOK, true}, {"No+DontShow", true, IDNO, true},
      {"", false, 0, false},              {"+dontshow", false, 0, false},    {"okay", false, 0, false},
      {"ok+", false, 0, false},           {" ok", false, 0, false},          {"1", false, 0, false},
  };
  for (const Case& c : cases) {
    const auto reply = compat::ParseMessageBoxReply(c.text);
    ASSERT_EQ(reply.has_value(), c.valid) << c.text;
    // Refused texts have no button or tick to compare.
    if (!reply) continue;
    EXPECT_EQ(reply->button, c.button) << c.text;
    EXPECT_EQ(reply->tickDontShowAgain, c.tick) << c.text;
  }
}

TEST(MessageBoxReplyTextTest, ANewSystemTakesItsStandingReplyFromTheEnvironment) {
  ASSERT_EQ(setenv("KP_MESSAGE_BOX_REPLY", "yes+dontshow", 1), 0);
  compat::testing::TestSystem system;
  // The variable is read while the system is built, so removing it now leaves `system` with its
  // standing reply and gives `plain` none.
  unsetenv("KP_MESSAGE_BOX_REPLY");
  EXPECT_EQ(SHMessageBoxCheckW(nullptr, u"t", u"c", MB_YESNO, IDNO, u"env"), IDYES);
  EXPECT_EQ(SHMessageBoxCheckW(nullptr, u"t", u"c", MB_YESNO, IDNO, u"env"), IDNO);  // ticked by the reply
  EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", MB_YESNO), IDYES);

  // Built while the first system still exists, this one takes over as the current system and
  // answers the next call.
  compat::testing::TestSystem plain;
  EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", MB_YESNO), 0);
}

}  // namespace
