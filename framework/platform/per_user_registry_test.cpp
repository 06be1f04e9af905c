#include "framework/platform/per_user_registry.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "compat/testing/registry.h"
#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "framework/model/description_cache.h"
#include "framework/platform/printer_data.h"

namespace {

using namespace Kppf;
using compat::testing::WriteHostFile;

constexpr char16_t kKey[] = u"Software\\Test\\Store";

std::vector<BYTE> Bytes(std::initializer_list<int> list) {
  std::vector<BYTE> out;
  for (int b : list) out.push_back(static_cast<BYTE>(b));
  return out;
}

class RegAccessTest : public ::testing::Test {
 protected:
  compat::Registry& reg() { return sys_->registry(); }
  void SetRaw(const std::u16string& path, const std::u16string& name, DWORD type, std::vector<BYTE> data) {
    ASSERT_TRUE(reg().SetValue(HKEY_CURRENT_USER, path, name, type, data));
  }
  compat::testing::TestSystem sys_;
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
  EXPECT_FALSE(access_.GetBinary(u"Dw", buffer.data(), size));
}

TEST_F(RegAccessTest, DeleteKeyKeepsAKeyWithSubKeys) {
  ASSERT_TRUE(reg().CreateKey(HKEY_CURRENT_USER, std::u16string(kKey) + u"\\Leaf"));
  ASSERT_TRUE(reg().CreateKey(HKEY_CURRENT_USER, std::u16string(kKey) + u"\\Branch\\Twig"));
  SetRaw(kKey, u"V", REG_DWORD, Bytes({1, 0, 0, 0}));
  EXPECT_TRUE(access_.DeleteKey(u"Leaf"));
  EXPECT_FALSE(access_.DeleteKey(u"Branch"));
  EXPECT_FALSE(access_.DeleteKey(u"Missing"));
  EXPECT_EQ(reg().SubKeyNames(HKEY_CURRENT_USER, kKey), std::vector<std::u16string>{u"Branch"});
  EXPECT_TRUE(access_.DeleteValue(u"V"));
  EXPECT_FALSE(access_.DeleteValue(u"V"));
}

TEST_F(RegAccessTest, EnumerationsReadEveryNameAndValueDataAsText) {
  ASSERT_TRUE(reg().CreateKey(HKEY_CURRENT_USER, std::u16string(kKey) + u"\\K2"));
  ASSERT_TRUE(reg().CreateKey(HKEY_CURRENT_USER, std::u16string(kKey) + u"\\K1"));
  SetRaw(kKey, u"", REG_SZ, Bytes({'d', 0, 0, 0}));  // the default value
  SetRaw(kKey, u"Dw", REG_DWORD, Bytes({'A', 0, 'B', 0}));
  SetRaw(kKey, u"Odd", REG_BINARY, Bytes({'x', 0, 'y'}));
  SetRaw(kKey, u"Empty", REG_BINARY, {});
  SetRaw(kKey, u"Sz", REG_SZ, Bytes({'h', 0, 'i', 0, 0, 0}));

  std::vector<std::u16string> keys = {u"stale"};
  ASSERT_TRUE(access_.EnumKeys(keys));
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"K1", u"K2"}));
  std::map<std::u16string, std::u16string> values = {{u"stale", u"x"}};
  ASSERT_TRUE(access_.EnumValues(values));
  EXPECT_EQ(values, (std::map<std::u16string, std::u16string>{
                        {u"Dw", u"AB"}, {u"Odd", u"x"}, {u"Empty", u""}, {u"Sz", u"hi"}}));
  std::vector<std::u16string> names;
  ASSERT_TRUE(access_.EnumValueNames(names));
  EXPECT_EQ(names.size(), 5u);
  EXPECT_NE(std::find(names.begin(), names.end(), u""), names.end());

  CCurrentUserRegAccess missing(u"Software\\Nowhere");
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
  EXPECT_FALSE(GetCurrentUserDword(u"Software\\Forms\\A4", u"FormLength", v));
}

// Printers of one driver whose registry root is Software\A\B.
class PerPrinterTest : public ::testing::Test {
 protected:
  static constexpr char16_t kRoot[] = u"Software\\A\\B";

  static constexpr char16_t kDescription[] = u"C:\\drv\\model.dxd";

  void SetUp() override {
    CDXDSingleton::ResetForTesting();
    WriteHostFile(sys_.Host(kDescription), "*RegSubKey: \"A\\B\"\n*Feature: Duplex\n{\n*Option: None\n}\n");
    compat::SpoolerDriver d;
    d.name = u"Driver";
    d.dependentFiles = {kDescription};
    ASSERT_TRUE(sys_->spooler().AddDriver(d));
    mine_ = Add(u"Mine", PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_SHARED);
  }
  void TearDown() override {
    for (HANDLE h : handles_) ClosePrinter(h);
    CDXDSingleton::ResetForTesting();
  }
  HANDLE Add(const std::u16string& name, DWORD attributes) {
    compat::SpoolerPrinter p;
    p.name = name;
    p.driverName = u"Driver";
    p.attributes = attributes;
    EXPECT_TRUE(sys_->spooler().AddPrinter(p));
    std::u16string n = name;
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW defaults{};
    defaults.DesiredAccess = PRINTER_ALL_ACCESS;
    EXPECT_TRUE(OpenPrinterW(n.data(), &h, &defaults));
    handles_.push_back(h);
    return h;
  }
  std::u16string IdOf(HANDLE printer) {
    std::u16string id;
    EXPECT_TRUE(GetOrCreatePrinterId(printer, &id));
    return id;
  }
  // A per-printer key below the root with a default value (none for an
  // empty list).
  void MakeKey(const std::u16string& name, std::vector<BYTE> defaultValue) {
    const std::u16string path = std::u16string(kRoot) + u"\\" + name;
    ASSERT_TRUE(reg().CreateKey(HKEY_CURRENT_USER, path + u"\\UserInfo"));
    if (!defaultValue.empty()) {
      ASSERT_TRUE(reg().SetValue(HKEY_CURRENT_USER, path, u"", REG_BINARY, defaultValue));
    }
  }
  std::vector<std::u16string> Keys() { return reg().SubKeyNames(HKEY_CURRENT_USER, kRoot); }
  compat::Registry& reg() { return sys_->registry(); }

  compat::testing::TestSystem sys_;
  std::vector<HANDLE> handles_;
  HANDLE mine_ = nullptr;
};

TEST_F(PerPrinterTest, KeyPathIsTheRegSubKeyRootAndTheIdentity) {
  std::u16string path;
  ASSERT_TRUE(GetPerPrinterKeyPath(mine_, path));
  EXPECT_EQ(path, u"Software\\A\\B\\" + IdOf(mine_));

  CDXDSingleton::ResetForTesting();
  WriteHostFile(sys_.Host(kDescription), "*Feature: Duplex\n{\n*Option: None\n}\n");
  ASSERT_TRUE(GetPerPrinterKeyPath(mine_, path));
  EXPECT_EQ(path, u"Software\\Undefined\\Print Driver Data\\" + IdOf(mine_));
}

TEST_F(PerPrinterTest, APrinterWithoutAnIdentityHasNoKey) {
  compat::SpoolerPrinter p;
  p.name = u"Locked";
  p.driverName = u"Driver";
  p.rights.setPrinterData = false;
  ASSERT_TRUE(sys_->spooler().AddPrinter(p));
  std::u16string name = u"Locked";
  HANDLE locked = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &locked, nullptr));
  handles_.push_back(locked);
  std::u16string path = u"kept";
  EXPECT_FALSE(GetPerPrinterKeyPath(locked, path));
  EXPECT_EQ(path, u"kept");
  DWORD v = 0;
  EXPECT_FALSE(SetPerPrinterDword(locked, u"UserInfo", u"X", 1));
  EXPECT_FALSE(GetPerPrinterDword(locked, u"UserInfo", u"X", v));
  EXPECT_FALSE(reg().KeyExists(HKEY_CURRENT_USER, kRoot));
}

TEST_F(PerPrinterTest, FirstWriteCreatesTheKeyAndPurgesOnlyStaleLocalKeys) {
  HANDLE other = Add(u"Other", PRINTER_ATTRIBUTE_LOCAL);
  HANDLE third = Add(u"Third", PRINTER_ATTRIBUTE_LOCAL);
  const std::u16string otherId = IdOf(other), thirdId = IdOf(third);
  MakeKey(otherId, {0x40, 0, 0, 0});            // a printer that exists
  MakeKey(thirdId, {0x40, 0, 0, 0});            // another that exists
  MakeKey(u"Gone:1", {0x44, 0x02, 0, 0});       // a local printer that is gone
  MakeKey(u"Gone:2", {0x40});                   // shorter default, still local
  MakeKey(u"Connection:1", {0x00, 0x40, 0, 0});  // bit 0x40 only in the first byte counts
  MakeKey(u"NoDefault", {});

  ASSERT_TRUE(SetPerPrinterDword(mine_, u"UserInfo", u"Copies", 3));
  const std::u16string mineId = IdOf(mine_);
  const std::u16string mineKey = std::u16string(kRoot) + u"\\" + mineId;
  const auto def = reg().GetValue(HKEY_CURRENT_USER, mineKey, u"");
  ASSERT_TRUE(def);
  EXPECT_EQ(def->type, REG_BINARY);
  EXPECT_EQ(def->data, Bytes({0x40 | 0x08, 0, 0, 0}));  // LOCAL | SHARED
  EXPECT_EQ(reg().GetDword(HKEY_CURRENT_USER, mineKey + u"\\UserInfo", u"Copies"), 3u);

  auto keys = Keys();
  std::sort(keys.begin(), keys.end());
  std::vector<std::u16string> want = {u"Connection:1", u"NoDefault", mineId, otherId, thirdId};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(keys, want);

  // Later writes find the key and purge nothing.
  MakeKey(u"Gone:3", {0x40, 0, 0, 0});
  ASSERT_TRUE(SetPerPrinterString(mine_, u"NonDev", u"Name", u"v"));
  EXPECT_TRUE(reg().KeyExists(HKEY_CURRENT_USER, std::u16string(kRoot) + u"\\Gone:3"));
  std::u16string text;
  EXPECT_TRUE(GetPerPrinterString(mine_, u"NonDev", u"Name", text));
  EXPECT_EQ(text, u"v");
}

TEST_F(PerPrinterTest, BinaryValuesRoundTripAndAFailedWriteKeepsTheData) {
  std::vector<BYTE> value = Bytes({1, 2, 3});
  ASSERT_TRUE(SetPerPrinterBinary(mine_, u"Favorite\\0061", u"Blob", value));
  EXPECT_TRUE(value.empty());
  std::vector<BYTE> out = Bytes({9});
  ASSERT_TRUE(GetPerPrinterBinary(mine_, u"Favorite\\0061", u"Blob", out));
  EXPECT_EQ(out, Bytes({1, 2, 3, 9}));  // inserted at the front

  std::vector<BYTE> empty;
  ASSERT_TRUE(SetPerPrinterBinary(mine_, u"", u"Empty", empty));
  out.clear();
  EXPECT_FALSE(GetPerPrinterBinary(mine_, u"", u"Empty", out));
  EXPECT_TRUE(out.empty());

  reg().SetReadOnly(HKEY_CURRENT_USER, true);
  value = Bytes({4, 5});
  EXPECT_FALSE(SetPerPrinterBinary(mine_, u"Favorite\\0061", u"Blob", value));
  EXPECT_EQ(value, Bytes({4, 5}));
}

TEST_F(PerPrinterTest, DeletingALocalPrinterRemovesItsKeyAndItsAnswers) {
  ASSERT_TRUE(SetPerPrinterDword(mine_, u"UserInfo", u"X", 1));
  const std::u16string id = IdOf(mine_);
  ASSERT_TRUE(reg().SetString(HKEY_CURRENT_USER, kDontShowAgainKey, id, u"no"));
  ASSERT_TRUE(reg().SetString(HKEY_CURRENT_USER, kDontShowAgainKey, id + u"IsInitialized", u"On"));
  ASSERT_TRUE(reg().SetString(HKEY_CURRENT_USER, kDontShowAgainKey, u"Someone else", u"no"));

  EXPECT_TRUE(DeletePrinterUserSettings(mine_));
  EXPECT_FALSE(reg().KeyExists(HKEY_CURRENT_USER, std::u16string(kRoot) + u"\\" + id));
  EXPECT_EQ(reg().ValueNames(HKEY_CURRENT_USER, kDontShowAgainKey), std::vector<std::u16string>{u"Someone else"});
}

TEST_F(PerPrinterTest, AConnectionKeyAndItsAnswersAreKeptAndReported) {
  const std::u16string id = IdOf(mine_);
  MakeKey(id, {0x10, 0, 0, 0});
  ASSERT_TRUE(reg().SetString(HKEY_CURRENT_USER, kDontShowAgainKey, id, u"no"));
  EXPECT_FALSE(DeletePrinterUserSettings(mine_));
  EXPECT_TRUE(reg().KeyExists(HKEY_CURRENT_USER, std::u16string(kRoot) + u"\\" + id));
  EXPECT_EQ(reg().GetString(HKEY_CURRENT_USER, kDontShowAgainKey, id), u"no");
}

TEST_F(PerPrinterTest, DeletingWithoutAKeyOrAnIdentity) {
  HANDLE fresh = Add(u"Fresh", PRINTER_ATTRIBUTE_LOCAL);
  EXPECT_FALSE(DeletePrinterUserSettings(fresh));  // no identity, none created
  std::u16string id;
  EXPECT_FALSE(GetPrinterDataString(fresh, u"", kPrinterIdValueName, id));

  id = IdOf(mine_);
  ASSERT_TRUE(reg().SetString(HKEY_CURRENT_USER, kDontShowAgainKey, id, u"no"));
  ASSERT_TRUE(reg().SetDword(HKEY_CURRENT_USER, kDontShowAgainKey, id + u"IsInitialized", 1));
  EXPECT_TRUE(DeletePrinterUserSettings(mine_));
  // Only string answers go.
  EXPECT_EQ(reg().ValueNames(HKEY_CURRENT_USER, kDontShowAgainKey),
            std::vector<std::u16string>{id + u"IsInitialized"});
}

TEST_F(PerPrinterTest, DeleteLocalKeysJudgesEachKeyByItsDefaultValue) {
  MakeKey(u"L", {0x40, 0, 0, 0});
  MakeKey(u"C", {0x00, 0, 0, 0});
  MakeKey(u"N", {});
  EXPECT_TRUE(DeleteLocalPrinterKeys(mine_, {u"L", u"N", u"Missing"}));
  EXPECT_FALSE(DeleteLocalPrinterKeys(mine_, {u"C"}));
  auto keys = Keys();
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"C", u"N"}));
  EXPECT_EQ(SHDeleteKeyW(HKEY_CURRENT_USER, u""), static_cast<LSTATUS>(ERROR_INVALID_PARAMETER));
}

}  // namespace
