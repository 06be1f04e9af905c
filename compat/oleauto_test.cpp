/*
 * Checks the BSTR layout from both sides, through the length functions and by reading the memory
 * around the text, then what VariantClear does with owned, plain and unknown values.
 */
#include "compat/oleauto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(BstrTest, CountsItsCharactersInThePrefixAndEndsWithANul) {
  BSTR text = SysAllocString(u"ns0000");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 6u);
  EXPECT_EQ(SysStringByteLen(text), 12u);
  uint32_t prefix = 0;
  // Reads the four bytes before the text directly, so the layout is checked apart from
  // SysStringByteLen.
  std::memcpy(&prefix, reinterpret_cast<BYTE*>(text) - 4, 4);
  EXPECT_EQ(prefix, 12u);
  EXPECT_EQ(text[6], 0);
  EXPECT_EQ(std::u16string(text), u"ns0000");
  SysFreeString(text);
}

TEST(BstrTest, KeepsNulsItCountsAndMayBeFilledByTheCaller) {
  // A counted NUL, as the PrintTicket provider's namespace text has.
  BSTR counted = SysAllocStringLen(u"ab\0", 3);
  ASSERT_NE(counted, nullptr);
  EXPECT_EQ(SysStringLen(counted), 3u);
  EXPECT_EQ(counted[2], 0);
  EXPECT_EQ(counted[3], 0);
  SysFreeString(counted);

  BSTR blank = SysAllocStringLen(nullptr, 4);
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(SysStringLen(blank), 4u);
  // Runs to 4 inclusive to cover the terminator after the four zeroed characters.
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(blank[i], 0) << i;
  SysFreeString(blank);
}

TEST(BstrTest, NullIsTheEmptyTextAndTooLongIsRefused) {
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  SysFreeString(nullptr);
  // 0x7FFFFFFF characters are 0xFFFFFFFE bytes: that fits 32 bits alone, but not with the prefix
  // and terminator added.
  EXPECT_EQ(SysAllocStringLen(nullptr, 0x7FFFFFFFu), nullptr);
  // Unlike a null text, an empty one gets a block of its own, which has to be freed.
  BSTR empty = SysAllocStringLen(u"", 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  EXPECT_EQ(empty[0], 0);
  SysFreeString(empty);
}

TEST(VariantTest, ClearFreesWhatTheValueOwns) {
  VARIANT v;
  VariantInit(&v);
  EXPECT_EQ(v.vt, VT_EMPTY);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(u"text");
  EXPECT_EQ(VariantClear(&v), S_OK);  // ASan sees a leak otherwise
  EXPECT_EQ(v.vt, VT_EMPTY);
  // VariantClear left v empty, so it can take a new type without another VariantInit.
  v.vt = VT_I4;
  v.lVal = 7;
  EXPECT_EQ(VariantClear(&v), S_OK);
  v.vt = 0x7777;
  EXPECT_EQ(VariantClear(&v), E_INVALIDARG);
  EXPECT_EQ(v.vt, 0x7777);
  EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

}  // namespace
