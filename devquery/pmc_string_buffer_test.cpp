/*
 * Tests the buffer through its public calls, comparing block addresses and capacities as well as
 * texts to tell an in-place change from a new block. Most cases sit on boundaries, such as the
 * last length that fits a block or a count that just reaches the end. Two tests request impossible
 * sizes to reach the failure paths, and the code page test needs a simulated system because Find
 * asks for the ANSI code page.
 */
#include "devquery/pmc_string_buffer.h"

#include <gtest/gtest.h>

#include <string>

#include "compat/testing/test_system.h"

#if defined(__SANITIZE_ADDRESS__)  // GCC
#define KP_ADDRESS_SANITIZER 1
#elif defined(__has_feature)  // clang
#if __has_feature(address_sanitizer)
// Tested in an #if of its own, because a preprocessor without __has_feature could not parse the
// call even behind defined() and &&.
#define KP_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(KP_ADDRESS_SANITIZER)
// The allocation-failure tests ask for blocks no allocator can give.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {

// Small enough to pass the overflow checks, so that the request gets as far as malloc and fails
// there.
constexpr size_t kHuge = size_t{1} << 62;

TEST(PmcStringBufferTest, BlocksAreRoundedToTheCapacitySteps) {
  // The lengths lie on both sides of the steps: 63 and its NUL fill 64 bytes, 64 needs 65 and
  // moves to 128, and 1024 needs 1025, which is past the last step and taken exactly.
  const struct {
    size_t length, capacity;
  } cases[] = {{0, 0}, {1, 64}, {63, 64}, {64, 128}, {127, 128}, {128, 256}, {511, 512}, {1023, 1024}, {1024, 1025},
               {5000, 5001}};
  for (const auto& c : cases) {
    const std::string text(c.length, 'x');
    CPmcStringBuffer b(text.c_str());
    EXPECT_EQ(b.Capacity(), c.capacity) << c.length;
    EXPECT_EQ(b.Length(), c.length);
    EXPECT_EQ(std::string(b.Text()), text);
  }
}

TEST(PmcStringBufferTest, AppendStaysInPlaceUntilTheBlockIsFull) {
  CPmcStringBuffer b(std::string(60, 'a').c_str());
  ASSERT_EQ(b.Capacity(), 64u);
  const char* block = b.Text();
  // Makes 63 characters, the most that a block of 64 can hold beside the NUL.
  EXPECT_TRUE(b.Append("bcd"));
  EXPECT_EQ(b.Text(), block);
  EXPECT_EQ(b.Capacity(), 64u);
  EXPECT_TRUE(b.Append('e'));  // 64 characters no longer fit with the NUL
  // The new block is allocated before the old one is freed, so the two addresses cannot coincide.
  EXPECT_NE(b.Text(), block);
  EXPECT_EQ(b.Capacity(), 128u);
  EXPECT_EQ(std::string(b.Text()), std::string(60, 'a') + "bcde");
}

TEST(PmcStringBufferTest, AssignReusesOrReplacesTheBlock) {
  CPmcStringBuffer b(std::string(100, 'a').c_str());
  const char* block = b.Text();
  EXPECT_TRUE(b.Assign("short"));
  EXPECT_EQ(b.Text(), block);  // fits: copied in place
  EXPECT_EQ(b.Capacity(), 128u);
  EXPECT_TRUE(b.Assign(std::string(200, 'b').c_str()));
  EXPECT_EQ(b.Capacity(), 256u);
  // Length 0 gives the block back instead of keeping it for reuse, unlike the short text above.
  EXPECT_TRUE(b.Assign("", 0));
  EXPECT_EQ(b.Capacity(), 0u);
  EXPECT_STREQ(b.Text(), "");
}

TEST(PmcStringBufferTest, OwnTextMayBeAssignedAndAppended) {
  CPmcStringBuffer b("1.3.6.1");
  EXPECT_TRUE(b.Assign(b.Text()));
  EXPECT_STREQ(b.Text(), "1.3.6.1");
  EXPECT_TRUE(b.Assign(b));
  EXPECT_STREQ(b.Text(), "1.3.6.1");
  // The pointer differs from the start of the text, so this passes the own-text shortcut and
  // really moves five characters within the block.
  EXPECT_TRUE(b.Assign(b.Text() + 2));  // a tail of itself
  EXPECT_STREQ(b.Text(), "3.6.1");
  CPmcStringBuffer big(std::string(63, 'z').c_str());
  EXPECT_TRUE(big.Append(big.Text(), big.Length()));  // into a new block, read from the old one
  EXPECT_EQ(std::string(big.Text()), std::string(126, 'z'));
}

TEST(PmcStringBufferTest, FailedAppendKeepsTheOldText) {
  CPmcStringBuffer b("keep me");
  EXPECT_FALSE(b.Append("x", kHuge));
  EXPECT_STREQ(b.Text(), "keep me");
  // With 7 characters stored the limit is npos - 7, so this count is refused before any
  // allocation.
  EXPECT_FALSE(b.Append("x", CPmcStringBuffer::npos - 2));  // the length would overflow
  EXPECT_STREQ(b.Text(), "keep me");
  EXPECT_EQ(b.Length(), 7u);
}

TEST(PmcStringBufferTest, FailedAssignLeavesTheValueEmpty) {
  CPmcStringBuffer b("old");
  EXPECT_FALSE(b.Assign("x", kHuge));
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(b.Capacity(), 0u);
  EXPECT_STREQ(b.Text(), "");
}

TEST(PmcStringBufferTest, EraseRemovesARangeOrCutsTheText) {
  // Count 6 at position 0 empties the text but keeps the block, while npos there frees it.
  // Position 6 equals the length and changes nothing; position 5 with count 1 reaches the end and
  // takes the cutting path.
  const struct {
    size_t position, count;
    const char* result;
    bool freed;
  } cases[] = {
      {2, 2, "abef", false},  {2, CPmcStringBuffer::npos, "ab", false}, {2, 10, "ab", false},
      {0, 6, "", false},      {0, CPmcStringBuffer::npos, "", true},    {6, 1, "abcdef", false},
      {5, 1, "abcde", false}, {0, 1, "bcdef", false},
  };
  for (const auto& c : cases) {
    CPmcStringBuffer b("abcdef");
    b.Erase(c.position, c.count);
    EXPECT_STREQ(b.Text(), c.result) << c.position << "," << c.count;
    EXPECT_EQ(b.Length(), std::string(c.result).size());
    EXPECT_EQ(b.Capacity() == 0, c.freed);
  }
  CPmcStringBuffer empty;
  empty.Erase(0, 3);
  EXPECT_TRUE(empty.IsEmpty());
}

TEST(PmcStringBufferTest, FindSearchesFromAPosition) {
  CPmcStringBuffer b("1.3.6");
  EXPECT_EQ(b.Find('.'), 1u);
  EXPECT_EQ(b.Find('.', 2), 3u);
  EXPECT_EQ(b.Find('.', 4), CPmcStringBuffer::npos);
  EXPECT_EQ(b.Find('.', 99), CPmcStringBuffer::npos);
  EXPECT_EQ(b.Find('\0'), CPmcStringBuffer::npos);
  EXPECT_EQ(CPmcStringBuffer().Find('.'), CPmcStringBuffer::npos);
}

TEST(PmcStringBufferTest, FindSkipsTrailBytesOfTheAnsiCodePage) {
  compat::testing::TestSystem sys;
  // 0x95 0x5C is one Shift-JIS character whose trail byte is a backslash.
  CPmcStringBuffer b("\x95\x5C\\x");
  // The bytes are 95 5C 5C 78. Under 932 the scan steps from index 0 to 2, past the trail byte;
  // 1252 has no lead bytes, so index 1 already matches.
  sys->setAnsiCodePage(932);
  EXPECT_EQ(b.Find('\\'), 2u);
  sys->setAnsiCodePage(1252);
  EXPECT_EQ(b.Find('\\'), 1u);
}

TEST(PmcStringBufferTest, CompareIsByUnsignedBytes) {
  CPmcStringBuffer abc("abc");
  EXPECT_EQ(abc.Compare("abd"), -1);
  EXPECT_EQ(abc.Compare("ab"), 1);
  EXPECT_EQ(abc.Compare("abc"), 0);
  EXPECT_EQ(abc.Compare(nullptr), 1);
  // 0xE9 is negative as a signed char and would then sort before "z".
  EXPECT_EQ(CPmcStringBuffer("\xE9").Compare("z"), 1);
  EXPECT_TRUE(abc.Equals(CPmcStringBuffer("abc")));
  EXPECT_FALSE(abc.Equals(CPmcStringBuffer("ab")));
}

TEST(PmcStringBufferTest, CopiesAndMovesOwnTheirBlocks) {
  CPmcStringBuffer a("value");
  CPmcStringBuffer b(a);
  EXPECT_NE(a.Text(), b.Text());
  CPmcStringBuffer c(std::move(a));
  EXPECT_STREQ(c.Text(), "value");
  EXPECT_TRUE(a.IsEmpty());  // NOLINT: a moved-from buffer is empty
  b = c;
  EXPECT_STREQ(b.Text(), "value");
}

}  // namespace
