/*
 * Checks the text form, the random creation and the parser against each other and against fixed
 * values. ToText is the shared path: it formats a UUID, copies the text and frees the original, so
 * the tests that use it also exercise RpcStringFreeW.
 */
#include "compat/rpc.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

std::u16string ToText(const UUID& u) {
  RPC_WSTR s = nullptr;
  EXPECT_EQ(UuidToStringW(&u, &s), RPC_S_OK);
  // Copied before the free below, which ends the life of `s`.
  std::u16string out = s ? s : u"";
  EXPECT_EQ(RpcStringFreeW(&s), RPC_S_OK);
  EXPECT_EQ(s, nullptr);
  return out;
}

TEST(RpcTest, TextFormIsThirtySixLowerCaseUnitsInFieldOrder) {
  // Distinct digits in each field make a swapped byte or field show up in the text.
  const UUID u{0x1234ABCD, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  EXPECT_EQ(ToText(u), u"1234abcd-9abc-def0-0123-456789abcdef");
  EXPECT_EQ(ToText(UUID{}), u"00000000-0000-0000-0000-000000000000");
}

TEST(RpcTest, CreatedUuidsAreRandomVersion4) {
  std::set<std::u16string> seen;
  for (int i = 0; i < 64; ++i) {
    UUID u{};
    ASSERT_EQ(UuidCreate(&u), RPC_S_OK);
    // The version is the top four bits of Data3, which is why the text has a 4 at unit 14; the
    // variant is the top two bits of Data4[0].
    EXPECT_EQ(u.Data3 >> 12, 4);
    EXPECT_EQ(u.Data4[0] & 0xC0, 0x80);
    const std::u16string text = ToText(u);
    ASSERT_EQ(text.size(), 36u);
    for (size_t k = 0; k < text.size(); ++k) {
      const char16_t c = text[k];
      if (k == 8 || k == 13 || k == 18 || k == 23)
        EXPECT_EQ(c, u'-');
      else
        EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')) << char(c);
    }
    EXPECT_EQ(text[14], u'4');
    seen.insert(text);
  }
  // A set drops duplicates, so 64 entries mean that no two UUIDs were equal.
  EXPECT_EQ(seen.size(), 64u);
  EXPECT_EQ(UuidCreate(nullptr), RPC_S_INVALID_ARG);
}

TEST(RpcTest, FromStringRoundTripsAndAcceptsUpperCase) {
  UUID u{};
  ASSERT_EQ(UuidCreate(&u), RPC_S_OK);
  std::u16string text = ToText(u);
  UUID back{};
  ASSERT_EQ(UuidFromStringW(text.data(), &back), RPC_S_OK);
  EXPECT_EQ(back, u);

  std::u16string upper = u"1234ABCD-9ABC-DEF0-0123-456789ABCDEF";
  ASSERT_EQ(UuidFromStringW(upper.data(), &back), RPC_S_OK);
  const UUID want{0x1234ABCD, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  EXPECT_EQ(back, want);

  ASSERT_EQ(UuidFromStringW(nullptr, &back), RPC_S_OK);
  EXPECT_TRUE(back == UUID{});  // the nil UUID
}

TEST(RpcTest, FromStringRejectsMalformedText) {
  // Covers braces, one unit too few and too many, misplaced hyphens, a digit outside hexadecimal
  // and an empty text.
  const char16_t* bad[] = {
      u"{1234abcd-9abc-def0-0123-456789abcdef}",
      u"1234abcd-9abc-def0-0123-456789abcde",
      u"1234abcd-9abc-def0-0123-456789abcdef0",
      u"1234abcd9abc-def0-0123-456789abcdef-",
      u"1234abcd-9abc-def0-0123-456789abcdeg",
      u"1234abc-d9abc-def0-0123-456789abcdef",
      u"",
  };
  for (const char16_t* s : bad) {
    std::u16string text = s;
    // Starts from a non-nil value so that a write on failure would be noticed.
    UUID u{1, 2, 3, {4}};
    EXPECT_EQ(UuidFromStringW(text.data(), &u), RPC_S_INVALID_STRING_UUID) << std::string(text.begin(), text.end());
    EXPECT_EQ(u.Data1, 1u);  // untouched
  }
}

}  // namespace
