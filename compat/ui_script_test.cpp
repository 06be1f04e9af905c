/*
 * Tests the script record on its own and then through the helpers and fakes that write to it. The
 * first tests use a bare UiScript to check the order of answers and the pump bound. The later ones
 * check that leftover failures become gtest failures, through ExpectNoUiFailures or the fixture's
 * TearDown, and that message boxes without a usable reply are recorded. Failures have to be
 * provoked or taken inside a test, since whatever is left would make it fail.
 */
#include "compat/testing/ui_script.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/message_box.h"
#include "compat/testing/message_box.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_fixture.h"

namespace {

using compat::testing::ExpectNoUiFailures;
using compat::testing::ScriptedAnswer;
using compat::testing::UiScript;
using compat::testing::UiScriptTest;

TEST(UiScriptRecordTest, AnswersAreTakenInOrderByKind) {
  UiScript script;
  script.QueueAnswer("menu", 1043);
  script.QueueAnswer("file", 1, u"C:\\Users\\user\\Documents\\a.fav");
  script.QueueAnswer("menu", 0);
  EXPECT_EQ(script.PendingAnswers(), 3u);
  const std::optional<ScriptedAnswer> first = script.TakeAnswer("menu", "TrackPopupMenu");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->value, 1043);
  // The next one is a file answer: a menu asking now gets nothing and it
  // stays for the file dialog.
  EXPECT_FALSE(script.TakeAnswer("menu", "TrackPopupMenu").has_value());
  const std::optional<ScriptedAnswer> file = script.TakeAnswer("file", "GetOpenFileNameW: Import");
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->text, u"C:\\Users\\user\\Documents\\a.fav");
  EXPECT_TRUE(script.TakeAnswer("menu", "TrackPopupMenu").has_value());
  EXPECT_FALSE(script.TakeAnswer("menu", "TrackPopupMenu").has_value());  // ran out
  EXPECT_EQ(script.PendingAnswers(), 0u);

  // Only the three successful requests are listed. The two refused ones appear as failures
  // instead, in the order they were made.
  const auto used = script.UsedAnswers();
  ASSERT_EQ(used.size(), 3u);
  EXPECT_EQ(used[0].takenBy, "TrackPopupMenu");
  EXPECT_EQ(used[1].takenBy, "GetOpenFileNameW: Import");
  EXPECT_EQ(used[1].answer.kind, "file");
  const auto failures = script.TakeFailures();
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0], "TrackPopupMenu: needed a menu answer, but the script's next answer is a file answer");
  EXPECT_EQ(failures[1], "TrackPopupMenu: the script has no answer left (a menu answer was needed)");
  EXPECT_TRUE(script.Failures().empty());
  // An answer is queued again so that ClearAnswers has both a pending answer and used ones to
  // drop.
  script.QueueAnswer("menu", 5);
  script.ClearAnswers();
  EXPECT_EQ(script.PendingAnswers(), 0u);
  EXPECT_TRUE(script.UsedAnswers().empty());
}

TEST(UiScriptRecordTest, PumpBoundIsAtLeastOne) {
  UiScript script;
  EXPECT_EQ(script.pumpBound(), compat::testing::kDefaultPumpBound);
  script.SetPumpBound(0);
  EXPECT_EQ(script.pumpBound(), 1u);
}

TEST(UiScriptRecordTest, ExpectNoUiFailuresTurnsTheRecordIntoTestFailures) {
  compat::testing::TestSystem sys;
  // The inner braces matter: `check` reports when it is destroyed at their end, while gtest is
  // still catching the failure.
  EXPECT_NONFATAL_FAILURE(
      {
        ExpectNoUiFailures check;
        sys->uiScript().AddFailure("the script ran dry");
      },
      "scripted user interface: the script ran dry");
  EXPECT_TRUE(sys->uiScript().Failures().empty());  // taken
  {
    ExpectNoUiFailures quiet;  // nothing recorded: no failure
  }
}

class UiScriptFixtureTest : public UiScriptTest {};

TEST_F(UiScriptFixtureTest, TearDownReportsTheRecord) {
  script().AddFailure("left over");
  // TearDown is called by hand here and once more by gtest after the test. The first call takes
  // the record, so the second finds nothing to report.
  EXPECT_NONFATAL_FAILURE(TearDown(), "scripted user interface: left over");
  EXPECT_TRUE(system_->clock().IsVirtual());
  EXPECT_TRUE(script().tracing());
}

TEST_F(UiScriptFixtureTest, AMessageBoxWithoutAReplyIsRecorded) {
  EXPECT_EQ(MessageBoxW(nullptr, u"Delete the favorite?", u"Favorites", MB_YESNO), 0);
  // IDOK is 1, but an MB_YESNO box has only Yes and No, so the box returns 0 as if there were no
  // reply.
  system_->messageBoxes().QueueReply(IDOK);
  EXPECT_EQ(MessageBoxW(nullptr, u"Saved.", u"Favorites", MB_YESNO), 0);  // not a button of the box
  const auto failures = script().TakeFailures();
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0], "MessageBoxW: no reply for the box \"Favorites\": \"Delete the favorite?\"");
  EXPECT_EQ(failures[1], "MessageBoxW: the scripted reply 1 is no button of the box \"Favorites\": \"Saved.\"");
  // The refused IDOK has been used up by now, so the next box gets this reply and not the old one.
  system_->messageBoxes().QueueReply(IDYES);
  EXPECT_EQ(MessageBoxW(nullptr, u"Delete the favorite?", u"Favorites", MB_YESNO), IDYES);
  EXPECT_TRUE(script().Failures().empty());
}

}  // namespace
