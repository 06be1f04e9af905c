/*
 * Checks that each call on the poster checker reaches the installed recorder as one line of text,
 * and that the data manager sees no write.
 */
#include "ui/entry/pending_dialog_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

using testing::ScriptedDataMgr;

// The poster check's stand-in tells its recorder what it was asked.
TEST(PosterCheckerTest, TheStandInRecordsItsCalls) {
  std::vector<std::string> calls;
  SetPendingCallRecorder([&](const std::string& call) { calls.push_back(call); });
  ScriptedDataMgr data;
  CCstPosterChecker checker(&data, nullptr);
  checker.SetPendingChange("DocProp", "OPEN");
  checker.CheckAndWarn("DocProp", "OPEN");
  // An empty function takes the recorder out, so the third call must leave `calls` with its two
  // entries.
  SetPendingCallRecorder({});
  checker.CheckAndWarn("DocProp", "OPEN");
  EXPECT_EQ(calls, (std::vector<std::string>{"CCstPosterChecker::SetPendingChange DocProp OPEN",
                                             "CCstPosterChecker::CheckAndWarn DocProp OPEN"}));
  EXPECT_TRUE(data.writes.empty());
}

}  // namespace
}  // namespace sheetui
