/*
 * Checks CFavoriteRegInfo against a test registry and spooler: key paths, name coding, enumeration
 * order, lookup, and deletion that succeeds, finds nothing or is refused. The fixture installs a
 * driver whose description sets the registry root, then opens a printer on it. Tests add sub keys
 * directly, so they must do so before building the object whose list they expect to hold them.
 */
#include "framework/settings/favorite_reg_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/registry.h"
#include "compat/testing/registry.h"
#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "framework/model/description_cache.h"
#include "framework/platform/printer_data.h"
#include "framework/testing/framework_fixture.h"

namespace Kppf {
namespace {

using compat::testing::WriteHostFile;

// The digits are UTF-16 code units in order: "A" is 0041 and "b" is 0062, so "Ab" becomes
// 00410062.
TEST(MakeFavoriteSubKeyTest, WritesEveryUnitAsFourHexDigits) {
  struct Case {
    std::u16string name;
    std::u16string want;
  } cases[] = {
      {u"Ab", u"Favorite\\00410062"},
      {u"\u00e9\u65e5", u"Favorite\\00e965e5"},
      {u"\U0001F600", u"Favorite\\d83dde00"},  // both surrogate halves
      {u"a b", u"Favorite\\006100200062"},
  };
  for (const auto& c : cases) EXPECT_EQ(MakeFavoriteSubKey(c.name), c.want);
}

// A printer of a driver whose registry root is Software\Kp\Drv.
class FavoriteRegInfoTest : public ::Kppf::testing::FrameworkTest {
 protected:
  static constexpr char16_t kDescription[] = u"C:\\drv\\model.dxd";

  void SetUp() override {
    // The description must exist before the driver that depends on it is added; its *RegSubKey
    // line supplies the Kp\Drv part of the expected paths.
    WriteHostFile(sys_.Host(kDescription), "*RegSubKey: \"Kp\\Drv\"\n*Feature: Duplex\n{\n*Option: None\n}\n");
    compat::SpoolerDriver d;
    d.name = u"Driver";
    d.dependentFiles = {kDescription};
    ASSERT_TRUE(sys_->spooler().AddDriver(d));
    printer_ = Open(u"P1", true);
  }
  void TearDown() override {
    for (HANDLE h : handles_) ClosePrinter(h);
  }
  // With `canSetData` the printer grants the right to set printer data and is opened with full
  // access. Without it, a null defaults pointer asks for default access, and no identity can be
  // stored.
  HANDLE Open(const std::u16string& name, bool canSetData) {
    compat::SpoolerPrinter p;
    p.name = name;
    p.driverName = u"Driver";
    p.rights.setPrinterData = canSetData;
    EXPECT_TRUE(sys_->spooler().AddPrinter(p));
    // OpenPrinterW takes a non-const name pointer, hence the local copy.
    std::u16string n = name;
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW defaults{};
    defaults.DesiredAccess = PRINTER_ALL_ACCESS;
    EXPECT_TRUE(OpenPrinterW(n.data(), &h, canSetData ? &defaults : nullptr));
    handles_.push_back(h);
    return h;
  }
  // Builds the expected path independently of GetFavoriteKeyPath. The identity is created on first
  // use, and the tests rely on later calls returning the same one.
  std::u16string FavoritesKey() {
    std::u16string id;
    EXPECT_TRUE(GetOrCreatePrinterId(printer_, &id));
    return u"Software\\Kp\\Drv\\" + id + u"\\Favorite";
  }
  // `keyName` is the raw registry name, already in hexadecimal form, so a test can also add a
  // malformed one.
  void AddEntry(const std::u16string& keyName) {
    ASSERT_TRUE(reg().CreateKey(HKEY_CURRENT_USER, FavoritesKey() + u"\\" + keyName));
  }
  std::vector<std::u16string> Names(CFavoriteRegInfo& info) {
    std::vector<std::u16string> names;
    for (DWORD i = 0; i < info.GetCount(); ++i) names.push_back(info.GetName(i));
    return names;
  }
  compat::Registry& reg() { return sys_->registry(); }

  // Handles opened through Open are collected here for TearDown to close.
  std::vector<HANDLE> handles_;
  HANDLE printer_ = nullptr;
};

// The first call may create the identity; the object built afterwards must arrive at the same
// path.
TEST_F(FavoriteRegInfoTest, KeyPathIsRootIdentityAndFavorite) {
  EXPECT_EQ(CFavoriteRegInfo::GetFavoriteKeyPath(printer_), FavoritesKey());
  CFavoriteRegInfo info(printer_);
  EXPECT_EQ(info.GetKeyPath(), FavoritesKey());
}

TEST_F(FavoriteRegInfoTest, NamesAreDecodedInRegistryOrder) {
  AddEntry(u"004200610072");      // Bar
  AddEntry(u"0041");              // A
  AddEntry(u"d83dde00");          // one character outside the BMP
  AddEntry(u"0061");              // a
  AddEntry(u"0043zz440045");      // a non-hexadecimal group ends the name
  // The key names sort as 0041, 0043zz440045 after 004200610072, then 0061 and d83dde00. In the
  // third, 0043 decodes to "C" and the group zz44 stops the decoding.
  CFavoriteRegInfo info(printer_);
  // The registry enumerates by upper-cased key name.
  EXPECT_EQ(Names(info), (std::vector<std::u16string>{u"A", u"Bar", u"C", u"a", u"\U0001F600"}));
  EXPECT_EQ(info.GetName(info.GetCount()), u"");
  EXPECT_EQ(info.GetName(0xFFFFFFFFu), u"");

  DWORD index = 99;
  EXPECT_TRUE(info.FindIndex(u"a", index));
  EXPECT_EQ(index, 3u);
  EXPECT_TRUE(info.FindIndex(u"\U0001F600", index));
  EXPECT_EQ(index, 4u);
  // Set back to 99 so that the last check proves that both failed searches left the index alone.
  index = 99;
  EXPECT_FALSE(info.FindIndex(u"BAR", index));  // case-sensitive
  EXPECT_FALSE(info.FindIndex(u"Ba", index));   // whole text
  EXPECT_EQ(index, 99u);
}

// The printer has an identity, but no Favorite key was created below it, so reading gives nothing
// and Delete fails at opening.
TEST_F(FavoriteRegInfoTest, NoFavoritesKeyGivesAnEmptyList) {
  CFavoriteRegInfo info(printer_);
  EXPECT_EQ(info.GetCount(), 0u);
  EXPECT_EQ(info.GetName(0), u"");
  EXPECT_FALSE(info.Delete(u"A"));  // the key does not open
}

TEST_F(FavoriteRegInfoTest, DeleteRemovesTheEntryAndRereadsTheList) {
  // The first 9 characters are "Favorite" and the backslash; AddEntry supplies that part itself.
  AddEntry(MakeFavoriteSubKey(u"One").substr(9));
  AddEntry(MakeFavoriteSubKey(u"Two").substr(9));
  CFavoriteRegInfo info(printer_);
  ASSERT_EQ(info.GetCount(), 2u);
  AddEntry(MakeFavoriteSubKey(u"Later").substr(9));
  EXPECT_EQ(info.GetCount(), 2u);  // read once, until a Delete

  EXPECT_TRUE(info.Delete(u"One"));
  EXPECT_FALSE(reg().KeyExists(HKEY_CURRENT_USER, FavoritesKey() + u"\\" + MakeFavoriteSubKey(u"One").substr(9)));
  // "Later" begins with 004c and "Two" with 0054, which sets this order. "Later" appears because
  // Delete read the registry again.
  EXPECT_EQ(Names(info), (std::vector<std::u16string>{u"Later", u"Two"}));

  // No entry of that name: true, nothing else touched.
  EXPECT_TRUE(info.Delete(u"one"));
  EXPECT_TRUE(info.Delete(u""));
  EXPECT_EQ(Names(info), (std::vector<std::u16string>{u"Later", u"Two"}));
  EXPECT_TRUE(reg().KeyExists(HKEY_CURRENT_USER, FavoritesKey()));
}

// Covers two ways to fail: the deletion is refused after the key has opened, and the key does not
// open with full access.
TEST_F(FavoriteRegInfoTest, RefusedDeletionIsReported) {
  const std::u16string two = MakeFavoriteSubKey(u"Two").substr(9);
  AddEntry(two);
  AddEntry(two + u"\\Child");  // a key with sub keys is not deleted
  CFavoriteRegInfo info(printer_);
  EXPECT_FALSE(info.Delete(u"Two"));
  EXPECT_EQ(Names(info), (std::vector<std::u16string>{u"Two"}));

  reg().SetReadOnly(HKEY_CURRENT_USER, true);  // no full access
  EXPECT_FALSE(info.Delete(u"Two"));
  // Lifted again before the last check, which shows that the failed Delete kept the old list.
  reg().SetReadOnly(HKEY_CURRENT_USER, false);
  EXPECT_EQ(info.GetCount(), 1u);
}

TEST_F(FavoriteRegInfoTest, APrinterWithoutIdentityHasNoFavorites) {
  HANDLE locked = Open(u"Locked", false);
  // Stands directly below HKEY_CURRENT_USER, where a lookup with an empty path would find it and
  // Delete could reach it.
  ASSERT_TRUE(reg().CreateKey(HKEY_CURRENT_USER, u"SomeKey"));
  EXPECT_EQ(CFavoriteRegInfo::GetFavoriteKeyPath(locked), u"");
  CFavoriteRegInfo info(locked);
  EXPECT_EQ(info.GetCount(), 0u);  // never the sub keys of HKCU itself
  EXPECT_FALSE(info.Delete(u"SomeKey"));
  EXPECT_TRUE(reg().KeyExists(HKEY_CURRENT_USER, u"SomeKey"));
}

}  // namespace
}  // namespace Kppf
