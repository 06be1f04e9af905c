/*
 * Checks the registry accessor from both sides against the test system's registry. Values written
 * by the setters are read back raw to compare type and bytes, and raw values are planted to see
 * how the getters and enumerations decode them. The fixture holds one accessor on kKey, whose key
 * does not exist until a test writes to it. Failure cases start from marked outputs, to show which
 * are kept and which are cleared.
 */
#include "framework/platform/per_user_registry.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "compat/testing/registry.h"
#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "framework/model/description_cache.h"
#include "framework/platform/printer_data.h"
#include "framework/testing/framework_fixture.h"

namespace {

using namespace Kppf;
using compat::testing::WriteHostFile;

constexpr char16_t kKey[] = u"Software\\Test\\Store";

// Takes ints so that characters and numbers such as 0xe9 can be mixed in one list without casts.
std::vector<BYTE> Bytes(std::initializer_list<int> list) {
  std::vector<BYTE> out;
  for (int b : list) out.push_back(static_cast<BYTE>(b));
  return out;
}

class RegAccessTest : public ::Kppf::testing::FrameworkTest {
 protected:
  compat::Registry& reg() { return sys_->registry(); }
  // Bypasses the accessor, so tests can store data its setters would not write, such as a REG_SZ
  // without a NUL.
  void SetRaw(const std::u16string& path, const std::u16string& name, DWORD type, std::vector<BYTE> data) {
    ASSERT_TRUE(reg().SetValue(HKEY_CURRENT_USER, path, name, type, data));
  }
  CCurrentUserRegAccess access_{kKey};
};

TEST_F(RegAccessTest, SettersCreateTheKeyAndWriteTypedValues) {
  EXPECT_FALSE(access_.KeyExists());
  ASSERT_TRUE(access_.SetDword(u"D", 0x01020304));
  ASSERT_TRUE(access_.SetString(u"S", u"t\u00e9xt"));
  const BYTE blob[] = {9, 0, 7};
  ASSERT_TRUE(access_.SetBinary(u"B", blob, 3));
  EXPECT_TRUE(access_.KeyExists());

  const auto d = reg().GetValue(HKEY_CURRENT_USER, kKey, u"D");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->type, REG_DWORD);
  // The DWORD is stored low byte first, so 0x01020304 becomes 4, 3, 2, 1.
  EXPECT_EQ(d->data, Bytes({4, 3, 2, 1}));
  const auto s = reg().GetValue(HKEY_CURRENT_USER, kKey, u"S");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->type, REG_SZ);
  EXPECT_EQ(s->data, Bytes({'t', 0, 0xe9, 0, 'x', 0, 't', 0, 0, 0}));  // UTF-16 with its NUL
  const auto b = reg().GetValue(HKEY_CURRENT_USER, kKey, u"B");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->type, REG_BINARY);
  EXPECT_EQ(b->data, Bytes({9, 0, 7}));

  DWORD dw = 0;
  EXPECT_TRUE(access_.GetDword(u"D", dw));
  EXPECT_EQ(dw, 0x01020304u);
  std::u16string text;
  EXPECT_TRUE(access_.GetString(u"S", text));
  EXPECT_EQ(text, u"t\u00e9xt");
}

// "Inner" has a NUL between two letters and must stop at "a"; "Dw" and "Long" exist but are not
// REG_SZ, so the text has to stay "kept".
TEST_F(RegAccessTest, GettersCheckTypesAndLeaveOutputsOnFailure) {
  SetRaw(kKey, u"EmptySz", REG_SZ, {});
  SetRaw(kKey, u"NoNul", REG_SZ, Bytes({'a', 0, 'b', 0}));
  SetRaw(kKey, u"Inner", REG_SZ, Bytes({'a', 0, 0, 0, 'b', 0, 0, 0}));
  SetRaw(kKey, u"Dw", REG_DWORD, Bytes({1, 0, 0, 0}));
  SetRaw(kKey, u"Short", REG_BINARY, Bytes({0x34, 0x12}));
  SetRaw(kKey, u"Long", REG_BINARY, Bytes({1, 2, 3, 4, 5}));

  struct Case {
    const char16_t* name;
    bool ok;
    const char16_t* want;
  } strings[] = {
      {u"EmptySz", true, u""}, {u"NoNul", true, u"ab"}, {u"Inner", true, u"a"},
      {u"Dw", false, u"kept"}, {u"Long", false, u"kept"}, {u"Missing", false, u"kept"},
  };
  for (const auto& c : strings) {
    std::u16string text = u"kept";
    EXPECT_EQ(access_.GetString(c.name, text), c.ok) << static_cast<int>(c.name[0]);
    EXPECT_EQ(text, c.want);
  }

  DWORD dw = 77;
  EXPECT_TRUE(access_.GetDword(u"Short", dw));  // any type, low bytes
  EXPECT_EQ(dw, 0x1234u);
  dw = 77;
  // Five bytes do not fit a DWORD. The check for 77 below covers this failure and the one for the
  // missing key.
  EXPECT_FALSE(access_.GetDword(u"Long", dw));
  EXPECT_FALSE(CCurrentUserRegAccess(u"Software\\Nowhere").GetDword(u"Dw", dw));
  EXPECT_EQ(dw, 77u);
}

TEST_F(RegAccessTest, BinaryReaderAnswersTheSizeThenReadsWithinTheBuffer) {
  SetRaw(kKey, u"Long", REG_BINARY, Bytes({1, 2, 3, 4, 5}));
  SetRaw(kKey, u"Dw", REG_DWORD, Bytes({1, 0, 0, 0}));
  DWORD size = 0;
  ASSERT_TRUE(access_.GetBinary(u"Long", nullptr, size));
  EXPECT_EQ(size, 5u);
  std::array<BYTE, 8> buffer{};
  // The filler shows how far a read went: after the five bytes of "Long", the sixth must still be
  // 0xEE.
  buffer.fill(0xEE);
  size = 4;  // too small: nothing written, the needed size answered
  EXPECT_FALSE(access_.GetBinary(u"Long", buffer.data(), size));
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(buffer[0], 0xEE);
  size = 8;
  ASSERT_TRUE(access_.GetBinary(u"Long", buffer.data(), size));
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(std::vector<BYTE>(buffer.begin(), buffer.begin() + 6), Bytes({1, 2, 3, 4, 5, 0xEE}));
  size = 8;
  // The buffer is large enough, so only the REG_DWORD type can make this fail.
  EXPECT_FALSE(access_.GetBinary(u"Dw", buffer.data(), size));
}

TEST_F(RegAccessTest, DeleteKeyKeepsAKeyWithSubKeys) {
  ASSERT_TRUE(reg().CreateKey(HKEY_CURRENT_USER, std::u16string(kKey) + u"\\Leaf"));
  // Creating the deeper path also creates "Branch", which then has a sub key and must survive
  // DeleteKey.
  ASSERT_TRUE(reg().CreateKey(HKEY_CURRENT_USER, std::u16string(kKey) + u"\\Branch\\Twig"));
  SetRaw(kKey, u"V", REG_DWORD, Bytes({1, 0, 0, 0}));
  EXPECT_TRUE(access_.DeleteKey(u"Leaf"));
  EXPECT_FALSE(access_.DeleteKey(u"Branch"));
  EXPECT_FALSE(access_.DeleteKey(u"Missing"));
  EXPECT_EQ(reg().SubKeyNames(HKEY_CURRENT_USER, kKey), std::vector<std::u16string>{u"Branch"});
  EXPECT_TRUE(access_.DeleteValue(u"V"));
  // Deleting a value that is already gone is reported as a failure.
  EXPECT_FALSE(access_.DeleteValue(u"V"));
}

TEST_F(RegAccessTest, EnumerationsReadEveryNameAndValueDataAsText) {
  ASSERT_TRUE(reg().CreateKey(HKEY_CURRENT_USER, std::u16string(kKey) + u"\\K2"));
  ASSERT_TRUE(reg().CreateKey(HKEY_CURRENT_USER, std::u16string(kKey) + u"\\K1"));
  SetRaw(kKey, u"", REG_SZ, Bytes({'d', 0, 0, 0}));  // the default value
  // Four bytes that also spell "AB" in UTF-16, to show that EnumValues ignores the type.
  SetRaw(kKey, u"Dw", REG_DWORD, Bytes({'A', 0, 'B', 0}));
  SetRaw(kKey, u"Odd", REG_BINARY, Bytes({'x', 0, 'y'}));
  SetRaw(kKey, u"Empty", REG_BINARY, {});
  SetRaw(kKey, u"Sz", REG_SZ, Bytes({'h', 0, 'i', 0, 0, 0}));

  // Old entries must vanish, which shows that the list is replaced and not added to.
  std::vector<std::u16string> keys = {u"stale"};
  ASSERT_TRUE(access_.EnumKeys(keys));
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"K1", u"K2"}));
  std::map<std::u16string, std::u16string> values = {{u"stale", u"x"}};
  ASSERT_TRUE(access_.EnumValues(values));
  EXPECT_EQ(values, (std::map<std::u16string, std::u16string>{
                        {u"Dw", u"AB"}, {u"Odd", u"x"}, {u"Empty", u""}, {u"Sz", u"hi"}}));
  std::vector<std::u16string> names;
  ASSERT_TRUE(access_.EnumValueNames(names));
  // Four named values and the unnamed default one, which EnumValues left out of its map above.
  EXPECT_EQ(names.size(), 5u);
  EXPECT_NE(std::find(names.begin(), names.end(), u""), names.end());

  CCurrentUserRegAccess missing(u"Software\\Nowhere");
  // `keys` still holds K1 and K2 here; the failed call must nevertheless leave it empty, as it is
  // cleared before the key is opened.
  EXPECT_FALSE(missing.EnumKeys(keys));
  EXPECT_TRUE(keys.empty());
  EXPECT_FALSE(missing.EnumValues(values));
  EXPECT_TRUE(values.empty());
  EXPECT_FALSE(missing.KeyExists());
}

TEST_F(RegAccessTest, PlainPathDwordHelpers) {
  ASSERT_TRUE(SetCurrentUserDword(u"Software\\Forms\\A4", u"FormWidth", 210000));
  DWORD v = 0;
  ASSERT_TRUE(GetCurrentUserDword(u"Software\\Forms\\A4", u"FormWidth", v));
  EXPECT_EQ(v, 210000u);
  // The key exists but this value does not, so the failure comes from the query and not from
  // opening the key.
  EXPECT_FALSE(GetCurrentUserDword(u"Software\\Forms\\A4", u"FormLength", v));
}

}  // namespace
