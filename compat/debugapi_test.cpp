/*
 * Sends texts through the public calls and reads them back from the log of the current test
 * System, to check their order, which ones are kept and how Systems take over from each other.
 */
#include "compat/debugapi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/testing/debug_output.h"
#include "compat/testing/test_system.h"

namespace {

TEST(DebugOutputTest, EachSystemKeepsTheTextsItWasSent) {
  compat::testing::TestSystem first;
  OutputDebugStringW(u"one\n");
  OutputDebugStringW(nullptr);  // ignored
  OutputDebugStringW(u"");
  OutputDebugStringW(u"two \u3042");
  EXPECT_EQ(first->debugOutput().Texts(), (std::vector<std::u16string>{u"one\n", u"", u"two \u3042"}));
  EXPECT_EQ(first->debugOutput().Joined(), u"one\ntwo \u3042");
  {
    compat::testing::TestSystem second;  // current while it lives
    OutputDebugStringW(u"elsewhere");
    EXPECT_EQ(second->debugOutput().Texts(), (std::vector<std::u16string>{u"elsewhere"}));
  }
  // Three, as the null left no entry and the inner text went only to `second`.
  EXPECT_EQ(first->debugOutput().Texts().size(), 3u);
  first->debugOutput().Clear();
  EXPECT_TRUE(first->debugOutput().Texts().empty());
  // `first` is current again since `second` ended with its block, and clearing does not stop
  // recording.
  OutputDebugStringW(u"after");
  EXPECT_EQ(first->debugOutput().Joined(), u"after");
}

TEST(DebugOutputTest, NarrowTextsAreRecordedAsTheirUtf16) {
  compat::testing::TestSystem sys;
  OutputDebugStringA("UI Process attach.\n");
  OutputDebugStringA(nullptr);  // ignored
  OutputDebugStringA("");
  EXPECT_EQ(sys->debugOutput().Texts(), (std::vector<std::u16string>{u"UI Process attach.\n", u""}));
}

}  // namespace
