/*
 * Exercises the case-insensitive name comparison and the key tree built on it. The tests run from
 * single units up to whole trees: upper-casing, values of one key, sub keys reached by path,
 * deletion, then copying and clearing. Each tree test builds its own ValueTree, so no state passes
 * between tests and their order does not matter. Keys held through a TreeKey::Ptr outlive their
 * removal, which lets the deletion tests question a key that its tree no longer holds.
 */
#include "compat/value_tree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using compat::EqualNoCase;
using compat::TreeKey;
using compat::UpcaseUnit;
using compat::ValueTree;

// The span borrows the string's bytes. A temporary argument such as Bytes("one") lives only to the
// end of the full expression, so use the result inside the call and do not store it.
std::span<const BYTE> Bytes(const std::string& s) {
  return {reinterpret_cast<const BYTE*>(s.data()), s.size()};
}
std::string Data(const compat::TreeValue* v) { return v ? std::string(v->data.begin(), v->data.end()) : "<none>"; }

// Maps one unit to one unit. '@' (0x40) and '{' (0x7B) lie just outside A-Z and a-z and catch
// range checks that are off by one. 0x0101 and 0x013A cover both parities of the Latin pairs,
// whose lower-case unit is odd in one run and even in the other.
TEST(UpcaseTest, MapsLikeThePlatform) {
  struct Case {
    char16_t in, out;
  } cases[] = {
      {u'a', u'A'},     {u'z', u'Z'},     {u'A', u'A'},     {u'{', u'{'},     {u'@', u'@'},
      {0x00E9, 0x00C9},  // e acute
      {0x00FE, 0x00DE},  // thorn
      {0x00F7, 0x00F7},  // division sign has no case
      {0x00DF, 0x00DF},  // sharp s stays (no expansion to "SS")
      {0x00FF, 0x0178},  // y diaeresis
      {0x00B5, 0x039C},  // micro sign
      {0x0101, 0x0100},  {0x013A, 0x0139},  {0x017E, 0x017D},  {0x0138, 0x0138},
      {0x03B1, 0x0391},  {0x03C2, 0x03A3},  {0x03CE, 0x038F},  {0x0430, 0x0410},
      {0x0451, 0x0401},  {0xFF41, 0xFF21},  {0x4E00, 0x4E00},
  };
  for (const auto& c : cases) EXPECT_EQ(UpcaseUnit(c.in), c.out) << std::hex << int(c.in);
}

TEST(UpcaseTest, EqualNoCase) {
  EXPECT_TRUE(EqualNoCase(u"Default OEM DevMode", u"Default OEM Devmode"));
  EXPECT_TRUE(EqualNoCase(u"caf\u00e9", u"CAF\u00c9"));
  EXPECT_FALSE(EqualNoCase(u"stra\u00dfe", u"STRASSE"));
  EXPECT_FALSE(EqualNoCase(u"abc", u"abcd"));
  EXPECT_FALSE(EqualNoCase(u"a[", u"a{"));  // 0x5B vs 0x7B: not letters
}

TEST(TreeKeyTest, ValueNamesIgnoreCaseAndKeepFirstSpellingAndPlace) {
  ValueTree t;
  TreeKey& k = t.root();
  ASSERT_TRUE(k.SetValue(u"Default OEM Devmode", REG_BINARY, Bytes("one")));
  ASSERT_TRUE(k.SetValue(u"Second", REG_SZ, Bytes("two")));
  // The third write differs only in case, so it must replace type and data in slot 0 and leave the
  // count at 2.
  ASSERT_TRUE(k.SetValue(u"DEFAULT OEM DEVMODE", REG_DWORD, Bytes("1234")));

  const compat::TreeValue* v = k.FindValue(u"Default OEM DevMode");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->type, REG_DWORD);
  EXPECT_EQ(Data(v), "1234");
  ASSERT_EQ(k.ValueCount(), 2u);
  EXPECT_EQ(k.ValueAt(0).name, u"Default OEM Devmode");
  EXPECT_EQ(k.ValueAt(1).name, u"Second");

  EXPECT_TRUE(k.DeleteValue(u"default oem devMODE"));
  // The second delete uses the original spelling and must fail, which shows that the first one
  // removed the value under another spelling.
  EXPECT_FALSE(k.DeleteValue(u"Default OEM Devmode"));
  EXPECT_EQ(k.FindValue(u"Default OEM Devmode"), nullptr);
  ASSERT_EQ(k.ValueCount(), 1u);
}

TEST(TreeKeyTest, ValuesAreRawBytesWithTheirType) {
  ValueTree t;
  // The explicit length 3 keeps the leading NUL, which would otherwise end the string at once and
  // leave it empty.
  const std::string raw("\0\x01\xff", 3);
  // An empty name with no data still creates a value: Find must return a non-null pointer to zero
  // bytes.
  ASSERT_TRUE(t.Set(u"K", u"", REG_NONE, {}));
  ASSERT_TRUE(t.Set(u"K", u"raw", REG_QWORD, Bytes(raw)));
  const compat::TreeValue* empty = t.Find(u"K", u"");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->type, REG_NONE);
  EXPECT_TRUE(empty->data.empty());
  EXPECT_EQ(Data(t.Find(u"k", u"RAW")), raw);
  EXPECT_EQ(t.Find(u"K", u"absent"), nullptr);
  EXPECT_EQ(t.Find(u"Missing", u"raw"), nullptr);
}

TEST(TreeKeyTest, SubKeysByPathInCreationOrder) {
  ValueTree t;
  bool created = false;
  TreeKey::Ptr c = t.root().CreateSubKey(u"PrinterDriverData\\Zeta\\Deep", &created);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(created);
  EXPECT_EQ(c->name(), u"Deep");
  // PrinterDriverData already exists, yet `created` is true because it speaks of the last key,
  // Alpha, alone.
  ASSERT_NE(t.root().CreateSubKey(u"printerdriverdata\\Alpha\\", &created), nullptr);
  EXPECT_TRUE(created);
  EXPECT_EQ(t.root().CreateSubKey(u"PRINTERDRIVERDATA\\ZETA\\deep", &created), c);
  EXPECT_FALSE(created);

  TreeKey::Ptr pdd = t.root().OpenSubKey(u"PrinterDriverData");
  ASSERT_NE(pdd, nullptr);
  // Sorting would put Alpha first; creation order keeps Zeta ahead.
  EXPECT_EQ(pdd->SubKeyNames(), (std::vector<std::u16string>{u"Zeta", u"Alpha"}));
  EXPECT_EQ(pdd->OpenSubKey(u"zeta\\DEEP"), c);
  EXPECT_EQ(pdd->OpenSubKey(u""), pdd);
  EXPECT_EQ(pdd->OpenSubKey(u"Zeta\\Missing"), nullptr);
}

TEST(TreeKeyTest, InvalidPathsAreRefused) {
  ValueTree t;
  const std::u16string longName(256, u'k');
  for (const std::u16string& path : {std::u16string(u"\\Lead"), std::u16string(u"a\\\\b"), std::u16string(u"\\"),
                                     std::u16string(u"a\\") + longName}) {
    EXPECT_FALSE(TreeKey::IsValidPath(path));
    EXPECT_EQ(t.root().CreateSubKey(path), nullptr);
    EXPECT_EQ(t.root().OpenSubKey(path), nullptr);
  }
  EXPECT_TRUE(TreeKey::IsValidPath(std::u16string(255, u'k')));
  // The path "a\" plus 256 units has a valid first component. A count of 0 shows that the whole
  // path is checked before "a" is created.
  EXPECT_EQ(t.root().SubKeyCount(), 0u);
  EXPECT_FALSE(t.Set(u"a\\\\b", u"v", REG_SZ, {}));
}

TEST(TreeKeyTest, DeleteSubKeyNeedsPermissionForChildrenAndMarksDeleted) {
  ValueTree t;
  TreeKey::Ptr child = t.root().CreateSubKey(u"A\\B");
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(child->SetValue(u"v", REG_SZ, Bytes("x")));
  TreeKey::Ptr a = t.root().OpenSubKey(u"A");

  EXPECT_EQ(t.root().DeleteSubKey(u"A", false), ERROR_ACCESS_DENIED);
  EXPECT_EQ(t.root().DeleteSubKey(u"A\\Missing", false), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(t.root().DeleteSubKey(u"Missing\\B", false), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(t.root().DeleteSubKey(u"", true), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(a->deleted());

  EXPECT_EQ(t.root().DeleteSubKey(u"a", true), ERROR_SUCCESS);
  EXPECT_EQ(t.root().OpenSubKey(u"A"), nullptr);
  EXPECT_TRUE(a->deleted());
  // The mark must reach the keys below the removed one, since a caller may hold only the
  // grandchild.
  EXPECT_TRUE(child->deleted());
  // A key held open after deletion refuses further changes.
  EXPECT_FALSE(child->SetValue(u"w", REG_SZ, {}));
  EXPECT_EQ(child->CreateSubKey(u"C"), nullptr);
  EXPECT_NE(child->FindValue(u"v"), nullptr);

  // A leaf goes without the flag.
  ASSERT_NE(t.root().CreateSubKey(u"Leaf"), nullptr);
  EXPECT_EQ(t.root().DeleteSubKey(u"LEAF", false), ERROR_SUCCESS);
}

TEST(ValueTreeTest, CopiesAreDeep) {
  ValueTree a;
  ASSERT_TRUE(a.Set(u"K\\S", u"v", REG_SZ, Bytes("orig")));
  ValueTree b = a;
  ASSERT_TRUE(b.Set(u"K\\S", u"v", REG_SZ, Bytes("changed")));
  ASSERT_TRUE(b.Set(u"K\\T", u"w", REG_SZ, Bytes("new")));
  EXPECT_EQ(Data(a.Find(u"K\\S", u"v")), "orig");
  EXPECT_EQ(a.Find(u"K\\T", u"w"), nullptr);
  EXPECT_EQ(Data(b.Find(u"K\\S", u"v")), "changed");

  a = b;
  EXPECT_EQ(Data(a.Find(u"K\\T", u"w")), "new");
  // Distinct roots show that the assignment copied the keys and did not merely share them.
  EXPECT_NE(a.rootPtr(), b.rootPtr());
}

TEST(ValueTreeTest, ClearDropsEverything) {
  ValueTree t;
  ASSERT_TRUE(t.Set(u"", u"top", REG_SZ, Bytes("x")));
  // Holding `k` keeps the key alive past Clear(), so its deleted mark can still be read.
  TreeKey::Ptr k = t.root().CreateSubKey(u"K");
  t.root().Clear();
  EXPECT_EQ(t.root().ValueCount(), 0u);
  EXPECT_EQ(t.root().SubKeyCount(), 0u);
  EXPECT_TRUE(k->deleted());
}

}  // namespace
