/*
 * Exercises the per-printer registry keys against a simulated spooler and registry. The fixture
 * installs one driver whose description names the registry root, adds printers to it, and opens
 * them with rights that let an identity be stored. Tests then either write settings through the
 * functions under test or plant keys by hand with chosen default values, and inspect which keys
 * and values are left. The default value's first byte is what most of the delete cases turn on.
 */
#include "framework/model/per_printer_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/testing/registry.h"
#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "framework/model/description_cache.h"
#include "framework/platform/printer_data.h"
#include "framework/testing/framework_fixture.h"

namespace {

using namespace Kppf;
using compat::testing::WriteHostFile;

// Printers of one driver whose registry root is Software\A\B.
class PerPrinterTest : public ::Kppf::testing::FrameworkTest {
 protected:
  static constexpr char16_t kRoot[] = u"Software\\A\\B";

  static constexpr char16_t kDescription[] = u"C:\\drv\\model.dxd";

  void SetUp() override {
    WriteHostFile(sys_.Host(kDescription), "*RegSubKey: \"A\\B\"\n*Feature: Duplex\n{\n*Option: None\n}\n");
    compat::SpoolerDriver d;
    d.name = u"Driver";
    d.dependentFiles = {kDescription};
    ASSERT_TRUE(sys_->spooler().AddDriver(d));
    // Two attribute bits are set so that the stored default value can be told from a bare local
    // flag.
    mine_ = Add(u"Mine", PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_SHARED);
  }
  void TearDown() override {
    for (HANDLE h : handles_) ClosePrinter(h);
  }
  // Adds a printer and opens it with full access, because creating an identity writes printer
  // data. The handle is collected for TearDown, so callers must not close it.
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
  // Creates the identity if there is none, so calling it changes the printer's state; tests that
  // need a printer without one must not use it.
  std::u16string IdOf(HANDLE printer) {
    std::u16string id;
    EXPECT_TRUE(GetOrCreatePrinterId(printer, &id));
    return id;
  }
  // A per-printer key below the root with a default value (none for an
  // empty list).
  void MakeKey(const std::u16string& name, std::vector<BYTE> defaultValue) {
    const std::u16string path = std::u16string(kRoot) + u"\\" + name;
    // Creating the sub key creates its parents too, and gives the recursive delete something below
    // the key to remove.
    ASSERT_TRUE(reg().CreateKey(HKEY_CURRENT_USER, path + u"\\UserInfo"));
    if (!defaultValue.empty()) {
      ASSERT_TRUE(reg().SetValue(HKEY_CURRENT_USER, path, u"", REG_BINARY, defaultValue));
    }
  }
  std::vector<std::u16string> Keys() { return reg().SubKeyNames(HKEY_CURRENT_USER, kRoot); }
  compat::Registry& reg() { return sys_->registry(); }

  std::vector<HANDLE> handles_;
  HANDLE mine_ = nullptr;
};

TEST_F(PerPrinterTest, KeyPathIsTheRegSubKeyRootAndTheIdentity) {
  std::u16string path;
  ASSERT_TRUE(GetPerPrinterKeyPath(mine_, path));
  EXPECT_EQ(path, u"Software\\A\\B\\" + IdOf(mine_));

  // The description is shared and cached, so it must be released before the rewritten file is
  // read. The identity lives in the printer's data and stays the same; only the root changes to
  // the fallback.
  CDXDSingleton::ReleaseDescription();
  WriteHostFile(sys_.Host(kDescription), "*Feature: Duplex\n{\n*Option: None\n}\n");
  ASSERT_TRUE(GetPerPrinterKeyPath(mine_, path));
  EXPECT_EQ(path, u"Software\\Undefined\\Print Driver Data\\" + IdOf(mine_));
}

TEST_F(PerPrinterTest, APrinterWithoutAnIdentityHasNoKey) {
  compat::SpoolerPrinter p;
  p.name = u"Locked";
  p.driverName = u"Driver";
  // Without the right to set printer data, no identity can be stored.
  p.rights.setPrinterData = false;
  ASSERT_TRUE(sys_->spooler().AddPrinter(p));
  std::u16string name = u"Locked";
  HANDLE locked = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &locked, nullptr));
  handles_.push_back(locked);
  // A marker that shows the output is not touched on failure.
  std::u16string path = u"kept";
  EXPECT_FALSE(GetPerPrinterKeyPath(locked, path));
  EXPECT_EQ(path, u"kept");
  DWORD v = 0;
  EXPECT_FALSE(SetPerPrinterDword(locked, u"UserInfo", u"X", 1));
  EXPECT_FALSE(GetPerPrinterDword(locked, u"UserInfo", u"X", v));
  // Neither the failed write nor the failed read may leave a root key behind.
  EXPECT_FALSE(reg().KeyExists(HKEY_CURRENT_USER, kRoot));
}

TEST_F(PerPrinterTest, FirstWriteCreatesTheKeyAndPurgesOnlyStaleLocalKeys) {
  HANDLE other = Add(u"Other", PRINTER_ATTRIBUTE_LOCAL);
  HANDLE third = Add(u"Third", PRINTER_ATTRIBUTE_LOCAL);
  // The identities have to exist before the purge, since that is how the planted keys of these two
  // printers are recognised as claimed.
  const std::u16string otherId = IdOf(other), thirdId = IdOf(third);
  MakeKey(otherId, {0x40, 0, 0, 0});            // a printer that exists
  MakeKey(thirdId, {0x40, 0, 0, 0});            // another that exists
  MakeKey(u"Gone:1", {0x44, 0x02, 0, 0});       // a local printer that is gone
  MakeKey(u"Gone:2", {0x40});                   // shorter default, still local
  MakeKey(u"Connection:1", {0x00, 0x40, 0, 0});  // bit 0x40 only in the first byte counts
  MakeKey(u"NoDefault", {});

  // Nothing has been written for this printer yet, so the call runs the full path: purge, key
  // creation, default value, then the setting.
  ASSERT_TRUE(SetPerPrinterDword(mine_, u"UserInfo", u"Copies", 3));
  const std::u16string mineId = IdOf(mine_);
  const std::u16string mineKey = std::u16string(kRoot) + u"\\" + mineId;
  const auto def = reg().GetValue(HKEY_CURRENT_USER, mineKey, u"");
  ASSERT_TRUE(def);
  EXPECT_EQ(def->type, REG_BINARY);
  EXPECT_EQ(def->data, (std::vector<BYTE>{0x40 | 0x08, 0, 0, 0}));  // LOCAL | SHARED
  EXPECT_EQ(reg().GetDword(HKEY_CURRENT_USER, mineKey + u"\\UserInfo", u"Copies"), 3u);

  auto keys = Keys();
  std::sort(keys.begin(), keys.end());
  // The two "Gone" keys are missing from this list. "Connection:1" stays because its first byte is
  // 0, and "NoDefault" because it has no value to judge.
  std::vector<std::u16string> want = {u"Connection:1", u"NoDefault", mineId, otherId, thirdId};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(keys, want);

  // Later writes find the key and purge nothing.
  MakeKey(u"Gone:3", {0x40, 0, 0, 0});
  // The printer's key now opens for writing, so the purge is not reached and the stale local key
  // "Gone:3" survives.
  ASSERT_TRUE(SetPerPrinterString(mine_, u"NonDev", u"Name", u"v"));
  EXPECT_TRUE(reg().KeyExists(HKEY_CURRENT_USER, std::u16string(kRoot) + u"\\Gone:3"));
  std::u16string text;
  EXPECT_TRUE(GetPerPrinterString(mine_, u"NonDev", u"Name", text));
  EXPECT_EQ(text, u"v");
}

TEST_F(PerPrinterTest, BinaryValuesRoundTripAndAFailedWriteKeepsTheData) {
  std::vector<BYTE> value{1, 2, 3};
  ASSERT_TRUE(SetPerPrinterBinary(mine_, u"Favorite\\0061", u"Blob", value));
  EXPECT_TRUE(value.empty());
  // Starts with one byte to show that the reader puts the stored bytes in front of existing
  // content instead of replacing it.
  std::vector<BYTE> out{9};
  ASSERT_TRUE(GetPerPrinterBinary(mine_, u"Favorite\\0061", u"Blob", out));
  EXPECT_EQ(out, (std::vector<BYTE>{1, 2, 3, 9}));  // inserted at the front

  std::vector<BYTE> empty;
  // The empty sub path targets the per-printer key itself. Writing zero bytes succeeds, but
  // reading them back gives false because the reader treats size 0 as no value.
  ASSERT_TRUE(SetPerPrinterBinary(mine_, u"", u"Empty", empty));
  out.clear();
  EXPECT_FALSE(GetPerPrinterBinary(mine_, u"", u"Empty", out));
  EXPECT_TRUE(out.empty());

  // From here on registry writes fail, so the caller's vector must come back unchanged.
  reg().SetReadOnly(HKEY_CURRENT_USER, true);
  value = std::vector<BYTE>{4, 5};
  EXPECT_FALSE(SetPerPrinterBinary(mine_, u"Favorite\\0061", u"Blob", value));
  EXPECT_EQ(value, (std::vector<BYTE>{4, 5}));
}

TEST_F(PerPrinterTest, DeletingALocalPrinterRemovesItsKeyAndItsAnswers) {
  // Writing a setting creates the key with the local bit in its default value, which is what later
  // allows its deletion.
  ASSERT_TRUE(SetPerPrinterDword(mine_, u"UserInfo", u"X", 1));
  const std::u16string id = IdOf(mine_);
  ASSERT_TRUE(reg().SetString(HKEY_CURRENT_USER, kDontShowAgainKey, id, u"no"));
  ASSERT_TRUE(reg().SetString(HKEY_CURRENT_USER, kDontShowAgainKey, id + u"IsInitialized", u"On"));
  // An answer under another name, which must outlive the deletion.
  ASSERT_TRUE(reg().SetString(HKEY_CURRENT_USER, kDontShowAgainKey, u"Someone else", u"no"));

  EXPECT_TRUE(DeletePrinterUserSettings(mine_));
  EXPECT_FALSE(reg().KeyExists(HKEY_CURRENT_USER, std::u16string(kRoot) + u"\\" + id));
  EXPECT_EQ(reg().ValueNames(HKEY_CURRENT_USER, kDontShowAgainKey), std::vector<std::u16string>{u"Someone else"});
}

TEST_F(PerPrinterTest, AConnectionKeyAndItsAnswersAreKeptAndReported) {
  const std::u16string id = IdOf(mine_);
  // 0x10 does not contain bit 0x40, so the key is judged not to be a local printer's.
  MakeKey(id, {0x10, 0, 0, 0});
  ASSERT_TRUE(reg().SetString(HKEY_CURRENT_USER, kDontShowAgainKey, id, u"no"));
  // The refused key ends the function before it reaches the answers, which is why the string
  // checked below is still there.
  EXPECT_FALSE(DeletePrinterUserSettings(mine_));
  EXPECT_TRUE(reg().KeyExists(HKEY_CURRENT_USER, std::u16string(kRoot) + u"\\" + id));
  EXPECT_EQ(reg().GetString(HKEY_CURRENT_USER, kDontShowAgainKey, id), u"no");
}

TEST_F(PerPrinterTest, DeletingWithoutAKeyOrAnIdentity) {
  HANDLE fresh = Add(u"Fresh", PRINTER_ATTRIBUTE_LOCAL);
  // The printer was only added, never asked for its identity. The lookup that follows confirms
  // that the failed delete did not create one.
  EXPECT_FALSE(DeletePrinterUserSettings(fresh));  // no identity, none created
  std::u16string id;
  EXPECT_FALSE(GetPrinterDataString(fresh, u"", kPrinterIdValueName, id));

  // This printer gets an identity but no key, so the key step is skipped and only the answers are
  // handled.
  id = IdOf(mine_);
  ASSERT_TRUE(reg().SetString(HKEY_CURRENT_USER, kDontShowAgainKey, id, u"no"));
  // Stored as a DWORD on purpose, so that it fails the REG_SZ test and remains.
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
  // "L" is deleted; "N" has no default value and "Missing" cannot be opened. Both are skipped
  // without turning the result false.
  EXPECT_TRUE(DeleteLocalPrinterKeys(mine_, {u"L", u"N", u"Missing"}));
  // "C" can be judged and is not local, so it is kept and the call reports false.
  EXPECT_FALSE(DeleteLocalPrinterKeys(mine_, {u"C"}));
  auto keys = Keys();
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"C", u"N"}));
  // An empty sub key name is refused, so such a call cannot remove everything below the given
  // root.
  EXPECT_EQ(SHDeleteKeyW(HKEY_CURRENT_USER, u""), static_cast<LSTATUS>(ERROR_INVALID_PARAMETER));
}

}  // namespace
