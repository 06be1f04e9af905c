/*
 * Checks the bounded copies by comparing the whole destination after each call, not just the part
 * that was meant to change. Destinations are filled with 0xEE first, so bytes that were left alone
 * can be told from bytes that were zeroed.
 */
#include "compat/crt_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(MemcpySTest, CopiesWhatFitsAndRefusesWhatDoesNot) {
  struct Case {
    size_t destSize;
    bool withSource;
    size_t count;
    errno_t result;
    std::vector<unsigned char> dest;  // the destination of 4 bytes after the call
  };
  // With destSize 3 the fourth byte must stay 0xEE: a refusal zeroes the stated size and no more.
  // A count of 0 succeeds even without a source.
  const Case cases[] = {
      {4, true, 4, 0, {1, 2, 3, 4}},
      {4, true, 2, 0, {1, 2, 0xEE, 0xEE}},
      {4, true, 0, 0, {0xEE, 0xEE, 0xEE, 0xEE}},
      {3, true, 4, ERANGE, {0, 0, 0, 0xEE}},
      {3, false, 2, EINVAL, {0, 0, 0, 0xEE}},
      {3, false, 0, 0, {0xEE, 0xEE, 0xEE, 0xEE}},
  };
  const unsigned char source[] = {1, 2, 3, 4};
  for (const Case& c : cases) {
    std::vector<unsigned char> dest(4, 0xEE);
    EXPECT_EQ(memcpy_s(dest.data(), c.destSize, c.withSource ? source : nullptr, c.count), c.result) << c.count;
    EXPECT_EQ(dest, c.dest) << c.destSize << " " << c.count;
  }
  EXPECT_EQ(memcpy_s(nullptr, 4, source, 4), EINVAL);
}

TEST(StrcpySTest, CopiesATextWithItsNulOrEmptiesTheDestination) {
  struct Case {
    const char* src;
    size_t destSize;
    errno_t result;
    std::string dest;  // the 6 bytes after the call
  };
  // The expected texts are given a length of 6 because they hold NULs. A refusal clears only the
  // first byte, unlike memcpy_s.
  const Case cases[] = {
      {"abc", 6, 0, std::string("abc\0\xEE\xEE", 6)},
      {"abcde", 6, 0, std::string("abcde\0", 6)},
      {"abcdef", 6, ERANGE, std::string("\0\xEE\xEE\xEE\xEE\xEE", 6)},
      {"", 1, 0, std::string("\0\xEE\xEE\xEE\xEE\xEE", 6)},
      {"ab", 2, ERANGE, std::string("\0\xEE\xEE\xEE\xEE\xEE", 6)},
      {nullptr, 6, EINVAL, std::string("\0\xEE\xEE\xEE\xEE\xEE", 6)},
  };
  for (const Case& c : cases) {
    std::string dest(6, '\xEE');
    EXPECT_EQ(strcpy_s(dest.data(), c.destSize, c.src), c.result) << c.destSize;
    EXPECT_EQ(dest, c.dest) << (c.src ? c.src : "(null)") << " " << c.destSize;
  }
  char one = 'x';
  EXPECT_EQ(strcpy_s(&one, 0, "a"), EINVAL);
  // Size 0 allows no write at all, not even the NUL.
  EXPECT_EQ(one, 'x');
  EXPECT_EQ(strcpy_s(nullptr, 4, "a"), EINVAL);
}

}  // namespace
