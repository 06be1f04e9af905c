/*
 * Exercises the user watermark store end to end: each test writes, lists, loads or deletes entries
 * through `store_` and checks the result in the fixture's registry and in the settings of the
 * scripted data manager `dm_`. The settings of `dm_` are what Write stores and what Load and
 * Commit change, so tests edit them between calls to make an entry differ. Raw registry edits
 * prepare states that Write does not produce, such as wrong types, odd orders and foreign sub
 * keys. Where a call must fail, comparing Dump before and after shows that nothing was changed.
 */
#include "ui/watermark/water_mark_user_def.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "compat/testing/registry.h"
#include "compat/testing/system.h"
#include "framework/platform/text_conv.h"
#include "ui/testing/watermark_fixture.h"

namespace {

using Kppf::CWaterMarkUserDef;
using sheetui::testing::FontBytes;
using sheetui::testing::TestFont;

// The store path under the undefined driver's root. The first test checks that StorePathOf gives
// the same path for `dm_`, so the path used here and the derived one cannot drift apart.
constexpr char16_t kStore[] = u"Software\\Undefined\\Print Driver Data\\WaterMark";

// A value as "name TYPE data": texts in quotes, DWORDs in decimal, other
// data as hexadecimal bytes.
std::string ValueText(const compat::TreeValue& v) {
  std::string text = Kppf::WideToUtf8(v.name) + " ";
  if (v.type == REG_SZ) {
    std::u16string s;
    for (size_t i = 0; i + 1 < v.data.size(); i += 2) s.push_back(static_cast<char16_t>(v.data[i] | v.data[i + 1] << 8));
    return text + "SZ \"" + Kppf::WideToUtf8(s) + "\"";
  }
  // A REG_DWORD that is not four bytes long falls through to the hexadecimal form, so a damaged
  // value shows up in a dump instead of being read past its end.
  if (v.type == REG_DWORD && v.data.size() == 4) {
    // The top byte is cast before the shift because a BYTE promotes to int, where a set high bit
    // would land in the sign. The bytes EC FF FF FF give 4294967276, the stored form of -20.
    const DWORD d = v.data[0] | v.data[1] << 8 | v.data[2] << 16 | static_cast<DWORD>(v.data[3]) << 24;
    return text + "DWORD " + std::to_string(d);
  }
  return text + "TYPE" + std::to_string(v.type) + " " + Kppf::BytesToHex2(v.data.data(), v.data.size());
}

class UserDefTest : public sheetui::testing::WatermarkTest {
 protected:
  compat::Registry& Reg() { return sys_->registry(); }
  std::u16string Entry(const std::u16string& subKey) { return std::u16string(kStore) + u"\\" + subKey; }

  // Every sub key of the store with its values, in enumeration order.
  std::string Dump() {
    std::string text;
    for (const std::u16string& key : Reg().SubKeyNames(HKEY_CURRENT_USER, kStore)) {
      text += Kppf::WideToUtf8(key) + "\n";
      // The value names are not sorted here, so an expected dump also fixes the order in which the
      // registry lists them: "Order" first, then the writing list.
      for (const std::u16string& name : Reg().ValueNames(HKEY_CURRENT_USER, Entry(key))) {
        text += "  " + ValueText(*Reg().GetValue(HKEY_CURRENT_USER, Entry(key), name)) + "\n";
      }
    }
    return text;
  }
  // Gives 999 for a missing key or value. No test stores that many entries, so it cannot be
  // mistaken for a real place.
  DWORD Order(const std::u16string& name) {
    return Reg().GetDword(HKEY_CURRENT_USER, Entry(Kppf::WideToHex4(name)), u"Order").value_or(999);
  }
  std::vector<std::u16string> Names(CWaterMarkUserDef& store) {
    // Starts with a leftover name, so a GetNames that appended to the list instead of replacing it
    // would fail every comparison.
    std::vector<std::u16string> names{u"stale"};
    EXPECT_EQ(store.GetNames(names), S_OK);
    return names;
  }
  // Gives "Watermark" exactly `count` options, which allows `count` - 1 entries. With 0 the
  // feature still exists but is empty, which is a different case from having no feature at all.
  void Options(int count) {
    dm_.options["Watermark"].clear();
    for (int i = 0; i < count; ++i) dm_.options["Watermark"].push_back("W" + std::to_string(i));
  }

  // Built from the path rather than through GetInstance, so no store object is shared between
  // tests; the test framework makes a new fixture, and with it a new store, for each test.
  CWaterMarkUserDef store_{kStore};
};

TEST_F(UserDefTest, WritesTheLayoutOfTheStore) {
  EXPECT_EQ(CWaterMarkUserDef::StorePathOf(&dm_), kStore);
  // The two bytes C3 BC are one character, so the stored text matches only if UTF-8 is converted
  // to UTF-16 and not widened byte by byte.
  dm_.current["wmText"] = "Entw\xC3\xBCrfe";
  ASSERT_EQ(store_.Write(&dm_, u"Standard"), S_OK);
  ASSERT_EQ(store_.Write(&dm_, u"ab"), S_OK);
  const std::string font = Kppf::BytesToHex2(FontBytes(TestFont()).data(), 92);
  auto entry = [&](const char* key, int order) {
    // The expected dump of one entry; both entries hold the same settings and differ in key and
    // "Order" only. The vertical offset -20 appears as 4294967276, which is 2^32 - 20.
    return std::string(key) + "\n  Order DWORD " + std::to_string(order) +
           "\n  wmType SZ \"Text\"\n  wmText SZ \"Entw\xC3\xBCrfe\"\n  wmBitmap SZ \"\"\n  wmTimeFormat SZ \"Date\"\n"
           "  wmLogfont TYPE3 " + font +
           "\n  wmColor DWORD 255\n  wmAngle DWORD 45\n  wmDensity DWORD 50\n  wmScale DWORD 100\n"
           "  wmPosition SZ \"Center\"\n  wmHorizontal DWORD 0\n  wmVertical DWORD 4294967276\n"
           "  wmRepeatOnWholePage SZ \"Off\"\n  wmBorder SZ \"Off\"\n";
  };
  // "ab" is 00610062, "Standard" 005300740061006e0064006100720064.
  EXPECT_EQ(Dump(), entry("005300740061006e0064006100720064", 0) + entry("00610062", 1));
  // Each text is stored with its NUL.
  EXPECT_EQ(Reg().GetValue(HKEY_CURRENT_USER, Entry(u"00610062"), u"wmType")->data.size(), 10u);
  EXPECT_EQ(Names(store_), (std::vector<std::u16string>{u"Standard", u"ab"}));
  EXPECT_EQ(store_.GetCount(), 2u);
}

TEST_F(UserDefTest, ASettingThatCannotBeReadIsStoredEmpty) {
  // Erasing a setting makes its reading fail. The font is instead one byte short of the 92 of a
  // LOGFONTW, and must be stored as all zeros, not as the 91 bytes that were there.
  dm_.current.erase("wmAngle");
  dm_.current.erase("wmBorder");
  dm_.stored["wmLogfont"].assign(91, 1);
  ASSERT_EQ(store_.Write(&dm_, u"x"), S_OK);
  EXPECT_EQ(Reg().GetDword(HKEY_CURRENT_USER, Entry(u"0078"), u"wmAngle"), 0u);
  EXPECT_EQ(Reg().GetString(HKEY_CURRENT_USER, Entry(u"0078"), u"wmBorder"), u"");
  EXPECT_EQ(Reg().GetValue(HKEY_CURRENT_USER, Entry(u"0078"), u"wmLogfont")->data, std::vector<BYTE>(92, 0));
}

// The default font is no whole LOGFONTW ("0"): stored as zeros, it reads
// back as unchanged, and a real font afterwards as a change.
TEST_F(UserDefTest, TheDefaultFontIsNoChange) {
  dm_.stored["wmLogfont"].assign(1, '0');
  ASSERT_EQ(store_.Write(&dm_, u"Mine"), S_OK);
  dm_.current["wmName"] = "Mine";
  EXPECT_FALSE(store_.IsModified(&dm_));
  // The entry still holds 92 zero bytes, so only the font setting has changed between the two
  // checks.
  dm_.stored["wmLogfont"] = FontBytes(TestFont());
  EXPECT_TRUE(store_.IsModified(&dm_));
}

TEST_F(UserDefTest, DeletingClosesTheGapInTheOldOrder) {
  // Sub key order would be one, three, two, since "th" sorts before "tw". The expected list
  // therefore proves that "Order" decides and not the enumeration.
  for (const char16_t* name : {u"one", u"two", u"three"}) ASSERT_EQ(store_.Write(&dm_, name), S_OK);
  EXPECT_EQ(Names(store_), (std::vector<std::u16string>{u"one", u"two", u"three"}));
  ASSERT_EQ(store_.Delete(u"one"), S_OK);
  EXPECT_EQ(Names(store_), (std::vector<std::u16string>{u"two", u"three"}));
  EXPECT_EQ(Order(u"two"), 0u);
  EXPECT_EQ(Order(u"three"), 1u);
  EXPECT_FALSE(store_.IsExist(u"one"));
  // Unknown names change nothing.
  const std::string before = Dump();
  EXPECT_EQ(store_.Delete(u"one"), E_FAIL);
  // An empty name has an empty key name, so a path built from it would mean the store key itself.
  // The dump comparison shows that the other entries survive.
  EXPECT_EQ(store_.Delete(u""), E_FAIL);
  EXPECT_EQ(Dump(), before);
}

TEST_F(UserDefTest, TheWatermarkFeatureLimitsNewNamesOnly) {
  Options(4);
  EXPECT_EQ(store_.GetMaxCount(&dm_), 3u);
  for (const char16_t* name : {u"a", u"b", u"c"}) ASSERT_EQ(store_.Write(&dm_, name), S_OK);
  // Taken while the store is full. The refused fourth name must leave no half-made sub key, as
  // that would count against the limit from then on.
  const std::string full = Dump();
  EXPECT_EQ(store_.Write(&dm_, u"d"), E_FAIL);
  EXPECT_EQ(Dump(), full);
  dm_.current["wmAngle"] = "90";
  // A stored name is exempt from the limit, as rewriting adds no sub key. It keeps place 1 while
  // its angle becomes 90.
  ASSERT_EQ(store_.Write(&dm_, u"b"), S_OK);
  EXPECT_EQ(Order(u"b"), 1u);
  EXPECT_EQ(Reg().GetDword(HKEY_CURRENT_USER, Entry(u"0062"), u"wmAngle"), 90u);
  EXPECT_EQ(Names(store_), (std::vector<std::u16string>{u"a", u"b", u"c"}));
}

TEST_F(UserDefTest, AFeatureWithoutOptionsSetsNoLimit) {
  EXPECT_EQ(store_.GetMaxCount(&dm_), 0xFFFFFFFFu);  // no "Watermark" feature
  Options(0);
  // No options gives 0 - 1, which wraps to 0xFFFFFFFF in unsigned arithmetic and so works as no
  // limit.
  EXPECT_EQ(store_.GetMaxCount(&dm_), 0xFFFFFFFFu);
  EXPECT_EQ(store_.Write(&dm_, u"new"), S_OK);
  // One option gives a limit of 0. The store already holds one entry, so it is above its limit:
  // that entry stays, but a new name is refused.
  Options(1);
  EXPECT_EQ(store_.GetMaxCount(&dm_), 0u);
  EXPECT_EQ(store_.Write(&dm_, u"newer"), E_FAIL);
}

TEST_F(UserDefTest, NamesOfSixtyFourUnitsOrNoneCannotBeStored) {
  // Each unit takes four digits: 64 units need 256, one more than a key name can hold, while 63
  // need 252.
  EXPECT_EQ(store_.Write(&dm_, std::u16string(64, u'n')), E_FAIL);
  EXPECT_EQ(store_.Write(&dm_, u""), E_FAIL);
  // A refused name must not create even the store key, so the checks have to come before any key
  // is made.
  EXPECT_FALSE(Reg().KeyExists(HKEY_CURRENT_USER, kStore));
  ASSERT_EQ(store_.Write(&dm_, std::u16string(63, u'n')), S_OK);
  EXPECT_EQ(Names(store_), std::vector<std::u16string>{std::u16string(63, u'n')});
}

TEST_F(UserDefTest, LoadSetsTheNameAndEverySetting) {
  ASSERT_EQ(store_.Write(&dm_, u"Kept"), S_OK);
  // A manager with nothing but another type set, so every value compared below must have come from
  // the entry.
  sheetui::testing::ScriptedDataMgr other;
  other.current["wmType"] = "Bitmap";
  ASSERT_EQ(store_.Load(&other, u"Kept"), S_OK);
  std::vector<std::string> order;
  for (const auto& w : other.writes) order.push_back(w.feature);
  // The order matters to a data manager whose settings react to each other: the name comes first,
  // then the fourteen settings in the order of the writing list.
  EXPECT_EQ(order, (std::vector<std::string>{"wmName", "wmType", "wmText", "wmBitmap", "wmTimeFormat", "wmLogfont",
                                             "wmColor", "wmAngle", "wmDensity", "wmScale", "wmPosition",
                                             "wmHorizontal", "wmVertical", "wmRepeatOnWholePage", "wmBorder"}));
  for (const auto& [feature, value] : dm_.current) {
    // The name is left out because Load sets it to the name asked for, not to the one that was
    // current when the entry was written.
    if (feature != "wmName") {
      EXPECT_EQ(other.current[feature], value) << feature;
    }
  }
  EXPECT_EQ(other.current["wmName"], "Kept");
  // The offset makes the round trip as a 32-bit pattern: -20 is stored as 4294967276 and must come
  // back signed.
  EXPECT_EQ(other.current["wmVertical"], "-20");
  EXPECT_EQ(other.stored["wmLogfont"], FontBytes(TestFont()));
  EXPECT_EQ(store_.Load(&other, u"Lost"), E_FAIL);
}

TEST_F(UserDefTest, LoadingABitmapUnderPostScriptDropsTransparency) {
  dm_.current["wmType"] = "Bitmap";
  ASSERT_EQ(store_.Write(&dm_, u"Logo"), S_OK);
  dm_.current["wmType"] = "Text";
  ASSERT_EQ(store_.Write(&dm_, u"Words"), S_OK);
  // The first two rows change to "Bitmap" from another type under "PS" and lose transparency. Each
  // of the others misses one condition: the type was "Bitmap" already, the printer language is not
  // "PS", or the loaded type is not "Bitmap".
  const struct {
    const char* pdl;
    const char* typeBefore;
    const char16_t* loaded;
    const char* options;
  } cases[] = {
      {"PS", "Text", u"Logo", "Background"},
      {"PS", "TimeStamp", u"Logo", "Background"},
      {"PS", "Bitmap", u"Logo", "Transparency"},
      {"PCL", "Text", u"Logo", "Transparency"},
      {"PS", "Bitmap", u"Words", "Transparency"},
  };
  for (const auto& c : cases) {
    // All three settings are set again in each round, since the Load of the round before has
    // changed the type and perhaps the options.
    dm_.current["PDLKind"] = c.pdl;
    dm_.current["WatermarkOptions"] = "Transparency";
    dm_.current["wmType"] = c.typeBefore;
    ASSERT_EQ(store_.Load(&dm_, c.loaded), S_OK);
    EXPECT_EQ(dm_.current["WatermarkOptions"], c.options) << c.pdl << " " << c.typeBefore;
  }
  // Every other condition holds here, so this shows that only "Transparency" is replaced and
  // another option is kept.
  dm_.current["WatermarkOptions"] = "Overlay";
  dm_.current["PDLKind"] = "PS";
  dm_.current["wmType"] = "Text";
  ASSERT_EQ(store_.Load(&dm_, u"Logo"), S_OK);
  EXPECT_EQ(dm_.current["WatermarkOptions"], "Overlay");
}

TEST_F(UserDefTest, ModifiedComparesEveryValueWithTheSettings) {
  ASSERT_EQ(store_.Write(&dm_, u"Mine"), S_OK);
  // Sets "wmName" to "Mine"; IsModified finds the entry to compare through that setting.
  ASSERT_EQ(store_.Load(&dm_, u"Mine"), S_OK);
  EXPECT_FALSE(store_.IsModified(&dm_));
  dm_.stored["wmLogfont"] = FontBytes(TestFont(700));
  EXPECT_TRUE(store_.IsModified(&dm_));
  ASSERT_EQ(store_.Commit(&dm_, true), S_OK);  // revert: the stored font comes back
  EXPECT_FALSE(store_.IsModified(&dm_));
  EXPECT_EQ(dm_.stored["wmLogfont"], FontBytes(TestFont()));

  // Among these, 46 is one off the stored angle of 45, and 20 differs from the stored -20 by sign
  // only.
  const struct {
    const char* setting;
    const char* value;
  } changes[] = {{"wmType", "Bitmap"}, {"wmText", "draft"}, {"wmAngle", "46"}, {"wmVertical", "20"},
                 {"wmBorder", "Square"}, {"wmBitmap", "a.bmp"}};
  for (const auto& c : changes) {
    const std::string kept = dm_.current[c.setting];
    dm_.current[c.setting] = c.value;
    EXPECT_TRUE(store_.IsModified(&dm_)) << c.setting;
    // A setting that cannot be read counts as a change, even though Write would store it as empty.
    dm_.current.erase(c.setting);
    EXPECT_TRUE(store_.IsModified(&dm_)) << c.setting << " unreadable";
    // Put back so that each round differs in one setting only; the check after the loop confirms
    // that nothing was left changed.
    dm_.current[c.setting] = kept;
  }
  EXPECT_FALSE(store_.IsModified(&dm_));
  ASSERT_EQ(store_.Commit(&dm_, false), S_OK);  // write: the entry follows the settings
  dm_.current["wmName"] = "Unknown";
  // A name without an entry counts as unmodified, so this result alone does not tell that a
  // watermark is stored. Reverting to it fails.
  EXPECT_FALSE(store_.IsModified(&dm_));
  EXPECT_EQ(store_.Commit(&dm_, true), E_FAIL);
}

TEST_F(UserDefTest, ValuesOfAnotherTypeOrSizeAreNotUsed) {
  ASSERT_EQ(store_.Write(&dm_, u"Odd"), S_OK);
  const std::u16string entry = Entry(Kppf::WideToHex4(u"Odd"));
  // Each row breaks one thing: a right size with a wrong type, or a right type with a wrong size.
  // The font is tried just below and just above 92 bytes, and at 92 bytes with a text type.
  const struct {
    const char16_t* value;
    DWORD type;
    std::vector<BYTE> data;
    const char* setting;
  } cases[] = {
      {u"wmAngle", REG_SZ, {'9', 0, 0, 0}, "wmAngle"},          // would read as 57 as a DWORD
      {u"wmAngle", REG_DWORD, {9, 0}, "wmAngle"},                // two bytes
      {u"wmType", REG_BINARY, {'T', 0, 0, 0}, "wmType"},
      {u"wmLogfont", REG_BINARY, std::vector<BYTE>(90, 7), "wmLogfont"},
      {u"wmLogfont", REG_BINARY, std::vector<BYTE>(93, 7), "wmLogfont"},
      {u"wmLogfont", REG_SZ, std::vector<BYTE>(92, 7), "wmLogfont"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Reg().SetValue(HKEY_CURRENT_USER, entry, c.value, c.type, c.data));
    sheetui::testing::ScriptedDataMgr loaded;
    sheetui::testing::FillWatermarkSettings(loaded);
    // Values that differ from those of the entry, so a bad value that was used after all, or
    // replaced by a default, would show.
    loaded.current["wmAngle"] = "7";
    loaded.current["wmType"] = "TimeStamp";
    loaded.stored["wmLogfont"] = FontBytes(TestFont(100));
    const auto before = loaded.current;
    const auto fontBefore = loaded.stored["wmLogfont"];
    ASSERT_EQ(store_.Load(&loaded, u"Odd"), S_OK);
    if (std::string(c.setting) == "wmLogfont") {
      EXPECT_EQ(loaded.stored["wmLogfont"], fontBefore);
    } else {
      EXPECT_EQ(loaded.current[c.setting], before.at(c.setting));
    }
    // Load has made the other settings equal to the entry, so the one bad value is what makes it
    // count as modified.
    EXPECT_TRUE(store_.IsModified(&loaded));
    // Repairs type and size, so the next row starts from a whole entry.
    ASSERT_EQ(store_.Write(&dm_, u"Odd"), S_OK);  // rewritten whole
    ASSERT_EQ(store_.Load(&dm_, u"Odd"), S_OK);
    EXPECT_FALSE(store_.IsModified(&dm_));
  }
}

TEST_F(UserDefTest, InconsistentOrdersListEveryNameOnce) {
  // Orders as a hand edit may leave them: a repeated place, one past the
  // end, one missing.
  const struct {
    const char16_t* name;
    int order;  // -1: no "Order" value
  } entries[] = {{u"d", 0}, {u"a", 0}, {u"c", 7}, {u"b", -1}, {u"e", 2}};
  for (const auto& e : entries) {
    const std::u16string key = Entry(Kppf::WideToHex4(e.name));
    ASSERT_TRUE(Reg().CreateKey(HKEY_CURRENT_USER, key));
    if (e.order >= 0) {
      ASSERT_TRUE(Reg().SetDword(HKEY_CURRENT_USER, key, u"Order", static_cast<DWORD>(e.order)));
    }
  }
  // Sub keys that name no entry of this store: not Hex4, a bad digit, a NUL
  // unit, upper-case digits (an entry all the same).
  for (const char16_t* key : {u"zz", u"00zz", u"0000", u"00410042x", u"004A"}) {
    ASSERT_TRUE(Reg().CreateKey(HKEY_CURRENT_USER, Entry(key)));
  }
  ASSERT_TRUE(Reg().SetDword(HKEY_CURRENT_USER, Entry(u"004A"), u"Order", 1));
  // Places 0 (a, the smaller sub key, before d), 1 (J), 2 (e); then by sub
  // key name: b (no Order reads as 0, taken), c (7), d (0, taken).
  EXPECT_EQ(Names(store_), (std::vector<std::u16string>{u"a", u"J", u"e", u"b", u"c", u"d"}));
  // Ten sub keys but six names: GetCount also counts the four that are no entries, and the limit
  // for new names is checked against that number.
  EXPECT_EQ(store_.GetCount(), 10u);
  // Deleting puts every entry at its place again.
  ASSERT_EQ(store_.Delete(u"J"), S_OK);
  // "J" was made with an upper-case digit while the store writes lower-case ones, so deleting it
  // must work whatever the case. The entry d, which had 0 but was listed last, now gets 4.
  EXPECT_EQ(Names(store_), (std::vector<std::u16string>{u"a", u"e", u"b", u"c", u"d"}));
  const std::vector<DWORD> expected = {0, 1, 2, 3, 4};
  std::vector<DWORD> orders;
  for (const char16_t* name : {u"a", u"e", u"b", u"c", u"d"}) orders.push_back(Order(name));
  EXPECT_EQ(orders, expected);
  // Renumbering and deleting must leave sub keys alone that are not entries.
  EXPECT_TRUE(Reg().KeyExists(HKEY_CURRENT_USER, Entry(u"zz")));
}

TEST_F(UserDefTest, AMissingStoreHasNoNames) {
  // A missing store key is an ordinary empty store: listing and DeleteAll succeed, while the calls
  // that need a certain entry fail.
  EXPECT_TRUE(Names(store_).empty());
  EXPECT_EQ(store_.GetCount(), 0u);
  EXPECT_FALSE(store_.IsExist(u"x"));
  EXPECT_EQ(store_.Delete(u"x"), E_FAIL);
  EXPECT_EQ(store_.Load(&dm_, u"x"), E_FAIL);
  EXPECT_EQ(store_.DeleteEntryKey(u"x"), E_FAIL);
  EXPECT_EQ(store_.DeleteAll(), S_OK);
  EXPECT_FALSE(store_.IsModified(&dm_));
}

TEST_F(UserDefTest, DeleteAllRemovesEveryEntry) {
  for (const char16_t* name : {u"one", u"two"}) ASSERT_EQ(store_.Write(&dm_, name), S_OK);
  ASSERT_EQ(store_.DeleteAll(), S_OK);
  EXPECT_TRUE(Names(store_).empty());
  EXPECT_TRUE(Reg().KeyExists(HKEY_CURRENT_USER, kStore));
  // An entry with a key of its own below it cannot be deleted.
  ASSERT_EQ(store_.Write(&dm_, u"deep"), S_OK);
  // The registry refuses to delete a key that has sub keys, which gives a deletion that fails
  // although the entry is listed.
  ASSERT_TRUE(Reg().CreateKey(HKEY_CURRENT_USER, Entry(Kppf::WideToHex4(u"deep")) + u"\\child"));
  EXPECT_EQ(store_.DeleteAll(), E_FAIL);
  EXPECT_EQ(store_.Delete(u"deep"), E_FAIL);
  // After both failures the name must still be listed, so a failed deletion does not hide the
  // entry.
  EXPECT_EQ(Names(store_), std::vector<std::u16string>{u"deep"});
}

}  // namespace
