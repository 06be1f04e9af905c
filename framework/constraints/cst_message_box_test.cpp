#include "framework/constraints/cst_message_box.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "compat/testing/message_box.h"
#include "compat/testing/system.h"
#include "compat/testing/test_system.h"
#include "framework/model/per_printer_key.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/per_user_registry.h"
#include "framework/testing/fake_data_mgr.h"
#include "framework/testing/framework_fixture.h"

namespace Kppf {
namespace {

// Texts per (DLL, id); the list is searched as the data manager does: each
// name trimmed of blanks, the first that holds the id wins.
class StringsDataMgr : public testing::FailingDataMgr {
 public:
  HRESULT GetCurrentOption(const std::string&, std::string& option) override {
    option.clear();
    return E_FAIL;
  }
  // On a miss `text` stays as the caller passed it, so the false result is the one sign that
  // nothing was found.
  bool LoadStringFromDlls(const std::u16string& list, UINT id, std::u16string& text) override {
    // Recorded before the search, so a lookup that finds nothing is counted too.
    lists.push_back(list);
    size_t start = 0;
    // For the 21 characters of "first.dll, second.dll" the passes start at 0 and 10. The second
    // finds no further comma, takes 21 as its end and moves start to 22, which ends the loop.
    while (start <= list.size()) {
      size_t end = list.find(u',', start);
      if (end == std::u16string::npos) end = list.size();
      std::u16string name = list.substr(start, end - start);
      while (!name.empty() && name.front() == u' ') name.erase(name.begin());
      while (!name.empty() && name.back() == u' ') name.pop_back();
      auto found = strings.find({name, id});
      if (found != strings.end()) {
        text = found->second;
        return true;
      }
      start = end + 1;
    }
    return false;
  }

  std::map<std::pair<std::u16string, UINT>, std::u16string> strings;
  std::vector<std::u16string> lists;  // the list of every lookup
};

class CMessageTest : public ::Kppf::testing::FrameworkTest {
 protected:
  CMessageTest() {
    // Id 10 is in both DLLs with different texts, so a search in the wrong order would give the
    // wrong caption.
    data_.strings[{u"first.dll", 10}] = u"Caption ten";
    data_.strings[{u"second.dll", 10}] = u"Not this one";
    data_.strings[{u"second.dll", 20}] = u"Set %1 to %2.";
    data_.strings[{u"second.dll", 30}] = u"100%% done";
  }
  compat::MessageBoxDesk& desk() { return system_->messageBoxes(); }

  compat::testing::TestSystem& system_ = sys_;
  StringsDataMgr data_;
  // The blank after the comma makes every hit in second.dll depend on the trimming of names.
  const std::u16string dlls_ = u"first.dll, second.dll";
};

// Makes a distinct handle value to compare with the owner the desk recorded; no window is created
// for it.
HWND Owner(uintptr_t n) { return reinterpret_cast<HWND>(n); }

// An empty insert list means the text is shown raw, escapes included. One insert is enough to
// switch formatting on, even when the text never refers to it, as in the "tab%tline" case.
TEST_F(CMessageTest, ParagraphsAreFormattedOnlyWhenTheyHaveInserts) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> inserts;
    std::u16string shown;
  };
  // In formatted text %n gives CR LF and %0 ends the output, which is why " cut" disappears in the
  // fourth case but survives in the third.
  const Case cases[] = {
      {u"100%% sure", {}, u"100%% sure"},
      {u"100%% sure %1", {u"now"}, u"100% sure now"},
      {u"%1 then %n end%0 cut", {}, u"%1 then %n end%0 cut"},
      {u"%1 then %n end%0 cut", {u"A"}, u"A then \r\n end"},
      {u"%2 before %1", {u"one", u"two"}, u"two before one"},
      {u"%1%2%1", {u"x", u"y"}, u"xyx"},
      // An insert is not formatted again.
      {u"[%1]", {u"%2 and %%"}, u"[%2 and %%]"},
      {u"tab%tline\nkept", {u"-"}, u"tab\tline\nkept"},
      {u"%1 has %10", {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"ten"}, u"a has ten"},
      {u"\u30C8\u30EC\u30A4%1\uFF5E%2", {u"\u7D19", u"\U0001F5A8"}, u"\u30C8\u30EC\u30A4\u7D19\uFF5E\U0001F5A8"},
      // An insert that was not given shows as nothing.
      {u"<%1|%3>", {u"only"}, u"<only|>"},
      {u"", {u"unused"}, u""},
  };
  for (const Case& c : cases) {
    // A new message for each case, because AddText appends to the paragraphs already held.
    CMessage message(&data_, dlls_, nullptr, MB_OK);
    message.AddText(c.text, c.inserts);
    // The narrowing copy just labels a failure; characters outside ASCII do not survive it.
    EXPECT_EQ(message.BuildText(), c.shown) << std::string(c.text.begin(), c.text.end());
  }
}

// When formatting fails, the whole paragraph falls back to its raw text, so the user still sees
// something and the insert is dropped.
TEST_F(CMessageTest, TextTheFormatterRefusesIsShownAsItIs) {
  CMessage message(&data_, dlls_, nullptr, MB_OK);
  message.AddText(u"bad %1!q! spec", {u"x"});
  EXPECT_EQ(message.BuildText(), u"bad %1!q! spec");
}

// Line breaks are the caller's business: the fourth paragraph starts on a new line because its own
// text begins with CR LF.
TEST_F(CMessageTest, ParagraphsRunTogetherWithoutSeparator) {
  CMessage message(&data_, dlls_, Owner(9), MB_OK | MB_ICONWARNING);
  message.AddText(u"One.");
  message.AddText(u"Two %1.", {u"2"});
  message.AddText(u"Three.");
  message.AddText(u"\r\nFour.");
  EXPECT_EQ(message.BuildText(), u"One.Two 2.Three.\r\nFour.");
  ASSERT_EQ(message.paragraphs().size(), 4u);
  EXPECT_EQ(message.paragraphs()[1].inserts, std::vector<std::u16string>{u"2"});
}

TEST_F(CMessageTest, TextsComeFromTheFirstDllOfTheListThatHoldsThem) {
  CMessage message(&data_, dlls_, nullptr, MB_OK);
  message.LoadCaption(10);
  EXPECT_EQ(message.caption(), u"Caption ten");
  message.AddTextById(20, {u"Duplex", u"Off"});
  message.AddTextById(30);
  message.AddTextById(30, {u"unused"});
  message.AddTextById(999, {u"x"});  // no DLL holds it: an empty paragraph
  ASSERT_EQ(message.paragraphs().size(), 4u);
  EXPECT_EQ(message.paragraphs()[3].text, u"");
  EXPECT_EQ(message.BuildText(), u"Set Duplex to Off.100%% done100% done");
  for (const std::u16string& list : data_.lists) EXPECT_EQ(list, dlls_);
  // One lookup for the caption and one for each of the four paragraphs, including the missing id
  // 999. BuildText adds none, so texts are loaded when they are added.
  EXPECT_EQ(data_.lists.size(), 5u);
}

TEST_F(CMessageTest, CaptionKeepsItsValueWhenTheIdIsMissing) {
  CMessage message(&data_, dlls_, nullptr, MB_OK);
  EXPECT_EQ(message.caption(), u"");
  message.SetCaption(u"Set by hand");
  message.LoadCaption(12345);
  EXPECT_EQ(message.caption(), u"Set by hand");
  message.LoadCaption(10);
  EXPECT_EQ(message.caption(), u"Caption ten");

  // Without a data manager nothing loads, and the box still shows.
  CMessage orphan(nullptr, dlls_, nullptr, MB_OK);
  orphan.SetCaption(u"kept");
  orphan.LoadCaption(10);
  orphan.AddTextById(20, {u"a", u"b"});
  EXPECT_EQ(orphan.caption(), u"kept");
  // The reply has to be queued before Show, which takes its answer from the desk.
  desk().QueueReply(IDOK);
  EXPECT_EQ(orphan.Show(), IDOK);
  ASSERT_EQ(desk().Shown().size(), 1u);
  EXPECT_EQ(desk().Shown()[0].text, u"");
}

TEST_F(CMessageTest, ShowPassesOwnerTextCaptionAndStyleAndAnswersTheButton) {
  struct Case {
    UINT style;
    int button;
  };
  const Case cases[] = {{MB_OK | MB_ICONWARNING, IDOK},
                        {MB_OKCANCEL | MB_ICONINFORMATION, IDOK},
                        {MB_OKCANCEL | MB_ICONINFORMATION, IDCANCEL},
                        {MB_YESNO | MB_ICONINFORMATION, IDYES},
                        {MB_YESNO | MB_ICONINFORMATION, IDNO}};
  for (const Case& c : cases) {
    // Emptying the desk lets each round expect exactly one recorded box.
    desk().Clear();
    CMessage message(&data_, dlls_, Owner(4), c.style);
    message.LoadCaption(10);
    message.AddTextById(20, {u"Staple", u"None"});
    desk().QueueReply(c.button);
    EXPECT_EQ(message.Show(), c.button);
    const auto shown = desk().Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].owner, Owner(4));
    EXPECT_EQ(shown[0].text, u"Set Staple to None.");
    EXPECT_EQ(shown[0].caption, u"Caption ten");
    EXPECT_EQ(shown[0].type, c.style);
    EXPECT_FALSE(shown[0].withCheck);
  }
}

TEST_F(CMessageTest, ShowTwiceShowsTwiceAndZeroWhenNoBoxCanShow) {
  CMessage message(&data_, dlls_, nullptr, MB_YESNO);
  message.SetCaption(u"c");
  message.AddText(u"once %1", {u"more"});
  desk().QueueReply(IDYES);
  desk().QueueReply(IDNO);
  EXPECT_EQ(message.Show(), IDYES);
  EXPECT_EQ(message.Show(), IDNO);
  // Both replies are used up, so no box can show: the answer is 0 and the desk records nothing.
  EXPECT_EQ(message.Show(), 0);
  const auto shown = desk().Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, shown[1].text);
  EXPECT_EQ(shown[1].text, u"once more");
  // Showing does not consume the paragraphs, which is why the second box repeats the text of the
  // first.
  EXPECT_EQ(message.paragraphs().size(), 1u);
}

TEST_F(CMessageTest, ShowWithCheckAddsOneLineFeedAndHonoursTheTickedValue) {
  CMessage message(&data_, dlls_, Owner(2), MB_OKCANCEL | MB_ICONINFORMATION);
  message.LoadCaption(10);
  // The text already ends in a line break, and the check-box variant still adds its own line feed,
  // giving "line\r\n\n". The stored paragraph is not changed, as the plain box at the end shows.
  message.AddText(u"line\r\n");
  desk().QueueReply(IDOK);
  EXPECT_EQ(message.ShowWithCheck(IDOK, u"PRN-A"), IDOK);  // not ticked
  desk().QueueReply(IDOK, true);
  EXPECT_EQ(message.ShowWithCheck(IDOK, u"PRN-A"), IDOK);  // ticked now
  // From now on no box for PRN-A: the default is the answer.
  EXPECT_EQ(message.ShowWithCheck(IDCANCEL, u"PRN-A"), IDCANCEL);
  // No reply is queued for the two suppressed calls. Their different defaults show that the answer
  // is the default passed now, not the button pressed when the box was ticked.
  EXPECT_EQ(message.ShowWithCheck(IDOK, u"PRN-A"), IDOK);
  // Another printer's value still shows, and so does the plain box.
  desk().QueueReply(IDCANCEL);
  EXPECT_EQ(message.ShowWithCheck(IDOK, u"PRN-B"), IDCANCEL);
  desk().QueueReply(IDOK);
  EXPECT_EQ(message.Show(), IDOK);

  const auto shown = desk().Shown();
  // Two boxes for PRN-A, one for PRN-B and the plain one; the two suppressed calls left no record.
  ASSERT_EQ(shown.size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(shown[i].withCheck);
    EXPECT_EQ(shown[i].text, u"line\r\n\n");
    EXPECT_EQ(shown[i].caption, u"Caption ten");
    EXPECT_EQ(shown[i].owner, Owner(2));
    EXPECT_EQ(shown[i].type, MB_OKCANCEL | MB_ICONINFORMATION);
  }
  EXPECT_EQ(shown[0].registryValue, u"PRN-A");
  EXPECT_EQ(shown[2].registryValue, u"PRN-B");
  EXPECT_EQ(shown[3].text, u"line\r\n");
  EXPECT_FALSE(shown[3].withCheck);
}

// The answers the check box keeps are the ones the driver's own settings
// read and clear (the printer's "don't show again" value).
TEST_F(CMessageTest, TickedAnswerLandsInTheStoreTheDriverReads) {
  CMessage message(&data_, dlls_, nullptr, MB_OK);
  desk().QueueReply(IDOK, true);
  ASSERT_EQ(message.ShowWithCheck(IDOK, u"PRNID-1"), IDOK);
  CCurrentUserRegAccess store(kDontShowAgainKey);
  std::u16string answer;
  ASSERT_TRUE(store.GetString(u"PRNID-1", answer));
  EXPECT_EQ(answer, u"no");
  // Removing the answer brings the box back.
  ASSERT_TRUE(store.DeleteValue(u"PRNID-1"));
  desk().QueueReply(IDOK);
  // The default 7 differs from the queued IDOK, so getting IDOK back proves that the box was
  // really shown.
  EXPECT_EQ(message.ShowWithCheck(7, u"PRNID-1"), IDOK);
  EXPECT_EQ(desk().Shown().size(), 2u);
}

// What a derived message overrides is what the box shows.
class FixedCaptionMessage : public CMessage {
 public:
  using CMessage::CMessage;
  // Drops the requested caption and stores a fixed one.
  void SetCaption(const std::u16string&) override { CMessage::SetCaption(u"fixed"); }
};

TEST_F(CMessageTest, OperationsAreVirtual) {
  FixedCaptionMessage derived(&data_, dlls_, nullptr, MB_OK);
  // Called through a base reference, so the override is reached by virtual dispatch alone.
  CMessage& message = derived;
  message.SetCaption(u"ignored");
  desk().QueueReply(IDOK);
  EXPECT_EQ(message.Show(), IDOK);
  ASSERT_EQ(desk().Shown().size(), 1u);
  EXPECT_EQ(desk().Shown()[0].caption, u"fixed");
}

}  // namespace
}  // namespace Kppf
