#include "framework/settings/feature_on_devmode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/platform/text_conv.h"
#include "framework/settings/plugin_devmode_section.h"
#include "framework/testing/description_helpers.h"
#include "framework/testing/framework_fixture.h"

namespace Kppf {
namespace {

using compat::testing::ReadHostFile;
using compat::testing::TestSystem;
using compat::testing::WriteHostFile;

// Features of every data type; the values are tested at offset 3 of a block
// of 0xEE bytes, so that a write outside its field shows.
const char kDescription[] =
    "*Feature: Text8\n{\n*DataType: CHAR(8)\n*DefaultOption: \"abc\"\n}\n"
    "*Feature: Name\n{\n*DataType: STR(32)\n*DefaultOption: \"\"\n}\n"
    "*Feature: Short\n{\n*DataType: SHORT\n*DefaultOption: 0\n}\n"
    "*Feature: Long\n{\n*DataType: LONG\n*DefaultOption: 0\n}\n"
    "*Feature: Float\n{\n*DataType: FLOAT\n*DefaultOption: 0\n}\n"
    "*Feature: Double\n{\n*DataType: DOUBLE\n*DefaultOption: 0\n}\n"
    "*Feature: Bool\n{\n*DataType: BOOL\n*DefaultOption: False\n}\n"
    "*Feature: Bit\n{\n*DataType: BIT\n*DefaultOption: 0\n}\n"
    "*Feature: Byte\n{\n*DataType: BYTE\n*DefaultOption: 0\n}\n"
    "*Feature: Bytes4\n{\n*DataType: BYTE(4)\n*DefaultOption: 00000000\n*Security: Encrypt\n}\n"
    "*Feature: Word\n{\n*DataType: WORD\n*DefaultOption: 0\n}\n"
    "*Feature: Dword\n{\n*OEMDataType: OEMDM_MUST\n*DefaultOption: 7\n}\n"
    "*Feature: Char1\n{\n*DataType: CHAR\n*DefaultOption: 0\n}\n"
    "*Feature: Letters\n{\n*DataType: str(4)\n*DefaultOption: x\n}\n"
    "*Feature: Pick\n{\n*DataType: WORD\n*InputType: PickOne\n*DefaultOption: B\n"
    "*Option: A\n*Option: B\n{\n*Value: 10\n}\n*Option: C\n*Option: D\n{\n*Value: 1\n}\n}\n"
    "*Feature: PickChar\n{\n*DataType: CHAR\n*InputType: PickOne\n"
    "*Option: Low\n{\n*Value: -2\n}\n*Option: High\n{\n*Value: 127\n}\n*Option: TooHigh\n}\n"
    "*Feature: PickStr\n{\n*DataType: STR(4)\n*InputType: PickOne\n*Option: A\n}\n";

constexpr DWORD kOffset = 3;

class FeatureOnDevmodeTest : public ::Kppf::testing::FrameworkTest {
 protected:
  void SetUp() override {
    description_ = testing::MakeDescription(system_, kDescription);
    block_.assign(200, 0xEE);
  }

  FeatureDataRecord Record(const char* name) {
    DescriptionNodeRef node;
    EXPECT_EQ(description_->FindChildByValue(nullptr, &node, "*Feature:", name), S_OK) << name;
    FeatureDataRecord record;
    EXPECT_TRUE(FillFeatureDataRecord(*description_, node, record)) << name;
    record.offset = kOffset;
    return record;
  }

  std::unique_ptr<CFeatureOnDevmode> Make(const char* name) {
    const FeatureDataRecord record = Record(name);
    if (record.pickOne) return std::make_unique<CFeatureOnDevmode_pickOne>(record, description_.get());
    return std::make_unique<CFeatureOnDevmode_any>(record, description_.get());
  }

  std::span<BYTE> Data() { return block_; }
  std::vector<BYTE> Field(const CFeatureOnDevmode& f) const {
    return std::vector<BYTE>(block_.begin() + f.GetOffset(), block_.begin() + f.GetOffset() + f.GetTotalSize());
  }
  // Bytes outside the field are untouched.
  void ExpectOnlyFieldWritten(const CFeatureOnDevmode& f) const {
    for (size_t i = 0; i < block_.size(); ++i) {
      if (i < f.GetOffset() || i >= f.GetOffset() + f.GetTotalSize()) {
        ASSERT_EQ(block_[i], 0xEE) << i;
      }
    }
  }
  std::string Text(CFeatureOnDevmode& f) {
    const char* text = nullptr;
    if (!f.GetValueText(Data(), &text)) return "<fail>";
    return text;
  }

  compat::testing::TestSystem& system_ = sys_;
  std::unique_ptr<CDeviceDescription_PlugIn_bin> description_;
  std::vector<BYTE> block_;
};

TEST(FeatureDataTypeTableTest, NamesCodesAndSizes) {
  const char* names[] = {"CHAR", "SHORT", "LONG", "FLOAT", "DOUBLE", "BOOL", "BIT", "BYTE", "WORD", "DWORD", "STR"};
  const DWORD sizes[] = {1, 2, 4, 4, 8, 1, 0, 1, 2, 4, 2};
  const auto& table = FeatureDataTypeTable();
  for (DWORD code = 0; code < 11; ++code) {
    EXPECT_STREQ(table[code].name, names[code]);
    EXPECT_EQ(table[code].code, code);
    EXPECT_EQ(table[code].unitSize, sizes[code]);
    EXPECT_EQ(FindFeatureDataType(names[code]), &table[code]);
  }
  for (const char* other : {"str", "Str", "STR ", "WORDS", "", "BOOLEAN"}) EXPECT_EQ(FindFeatureDataType(other), nullptr);
  EXPECT_EQ(FindFeatureDataType(nullptr), nullptr);
}

TEST_F(FeatureOnDevmodeTest, DataTypeText) {
  struct Case {
    const char* text;
    bool ok;
    DWORD type, unit, count;
  } cases[] = {
      {nullptr, true, kDataTypeDword, 4, 1},
      {"STR(32)", true, kDataTypeStr, 2, 32},
      {" BYTE ( 4 ) ", true, kDataTypeByte, 1, 4},
      {"LONG", true, kDataTypeLong, 4, 1},
      {"BIT", true, kDataTypeBit, 0, 1},
      {"str(32)", false, 0, 0, 0},     // names are case-sensitive
      {"STR 32", false, 0, 0, 0},      // one word, no such type
      {"CHAR(x)", false, 0, 0, 0},     // count is not a number
      {"CHAR(-1)", false, 0, 0, 0},
      {"DOUBLE(8192)", false, 0, 0, 0},  // 65536 bytes: more than a section holds
      {"DOUBLE(8188)", true, kDataTypeDouble, 8, 8188},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(none)");
    FeatureDataRecord record;
    record.count = 99;
    EXPECT_EQ(FillDataTypeFromText(*description_, c.text, record), c.ok);
    if (c.ok) {
      EXPECT_EQ(record.dataType, c.type);
      EXPECT_EQ(record.unitSize, c.unit);
      EXPECT_EQ(record.count, c.count);
    } else {
      EXPECT_EQ(record.count, 99u);
    }
  }
}

TEST_F(FeatureOnDevmodeTest, RecordFromTheDescription) {
  FeatureDataRecord name = Record("Name");
  EXPECT_EQ(name.dataType, kDataTypeStr);
  EXPECT_EQ(name.count * name.unitSize, 64u);
  EXPECT_EQ(name.pickOne, 0);
  FeatureDataRecord pick = Record("Pick");
  EXPECT_EQ(pick.pickOne, 1);
  const DescriptionNodeRef def{pick.defaultOptionNode};
  const char* text = nullptr;
  description_->GetNodeText(&def, &text, nullptr);
  EXPECT_STREQ(text, "B");
  EXPECT_EQ(Record("Bytes4").encrypt, 1);
  // No *DataType: is a DWORD; no *DefaultOption: takes the first *Option:.
  EXPECT_EQ(Record("Dword").dataType, kDataTypeDword);
  const DescriptionNodeRef first{Record("PickChar").defaultOptionNode};
  description_->GetNodeText(&first, &text, nullptr);
  EXPECT_STREQ(text, "Low");
  // A type name in the wrong case leaves the feature out.
  DescriptionNodeRef letters;
  ASSERT_EQ(description_->FindChildByValue(nullptr, &letters, "*Feature:", "Letters"), S_OK);
  FeatureDataRecord record;
  EXPECT_FALSE(FillFeatureDataRecord(*description_, letters, record));
}

TEST_F(FeatureOnDevmodeTest, StrKeepsCountMinusOneUnitsAndATerminator) {
  auto f = Make("Name");
  EXPECT_EQ(f->GetTotalSize(), 64u);
  const std::string forty = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
  ASSERT_TRUE(f->SetValueText(Data(), forty.c_str()));
  ExpectOnlyFieldWritten(*f);
  EXPECT_EQ(Text(*f), forty.substr(0, 31));
  std::u16string raw(32, u'?');
  ASSERT_TRUE(f->GetString(Data(), raw.data(), 64));
  EXPECT_EQ(raw, Utf8ToWide(forty.substr(0, 31)) + u'\0');
  // UTF-8 in, UTF-8 out; a shorter text clears the rest of the field.
  ASSERT_TRUE(f->SetValueText(Data(), "\xC3\xA9t\xC3\xA9"));
  EXPECT_EQ(Text(*f), "\xC3\xA9t\xC3\xA9");
  std::vector<BYTE> field = Field(*f);
  EXPECT_TRUE(std::all_of(field.begin() + 6, field.end(), [](BYTE b) { return b == 0; }));
  // A pair cut by the limit is dropped whole.
  std::string text(30, 'a');
  text += "\xF0\x9F\x98\x80";  // U+1F600: two units at 30 and 31
  ASSERT_TRUE(f->SetValueText(Data(), text.c_str()));
  EXPECT_EQ(Text(*f), std::string(30, 'a'));
}

TEST_F(FeatureOnDevmodeTest, CharReadsBackAtMostCountMinusOneCharacters) {
  auto f = Make("Text8");
  ASSERT_TRUE(f->SetValueText(Data(), "abcdefghij"));
  ExpectOnlyFieldWritten(*f);
  EXPECT_EQ(Text(*f), "abcdefg");
  EXPECT_EQ(Field(*f), (std::vector<BYTE>{'a', 'b', 'c', 'd', 'e', 'f', 'g', 0}));
  // A field from outside without its NUL still reads 7 characters.
  std::memset(block_.data() + kOffset, 'z', 8);
  EXPECT_EQ(Text(*f), "zzzzzzz");
  ASSERT_TRUE(f->SetValueText(Data(), "ab"));
  EXPECT_EQ(Field(*f), (std::vector<BYTE>{'a', 'b', 0, 0, 0, 0, 0, 0}));
  // A UTF-8 sequence is not cut: six letters and a two-byte character do not fit.
  ASSERT_TRUE(f->SetValueText(Data(), "abcdef\xC3\xA9"));
  EXPECT_EQ(Text(*f), "abcdef");
}

TEST_F(FeatureOnDevmodeTest, SignedTexts) {
  auto s = Make("Short");
  ASSERT_TRUE(s->SetValueText(Data(), "-1234"));
  ExpectOnlyFieldWritten(*s);
  EXPECT_EQ(Field(*s), (std::vector<BYTE>{0x2E, 0xFB}));
  EXPECT_EQ(Text(*s), "-1234");
  // Out of the type's range or not a number: refused, value kept.
  for (const char* bad : {"70000", "32768", "-32769", "12a", "+5", "1.5", " 1"}) {
    EXPECT_FALSE(s->SetValueText(Data(), bad)) << bad;
    EXPECT_EQ(Text(*s), "-1234") << bad;
  }
  ASSERT_TRUE(s->SetValueText(Data(), "32767"));
  EXPECT_EQ(Text(*s), "32767");

  auto l = Make("Long");
  ASSERT_TRUE(l->SetValueText(Data(), "-2147483648"));
  EXPECT_EQ(Text(*l), "-2147483648");
  EXPECT_FALSE(l->SetValueText(Data(), "2147483648"));
  EXPECT_EQ(Text(*l), "-2147483648");
}

TEST_F(FeatureOnDevmodeTest, FloatingTextsHaveSixDecimals) {
  auto f = Make("Float");
  ASSERT_TRUE(f->SetValueText(Data(), "0.1"));
  ExpectOnlyFieldWritten(*f);
  EXPECT_EQ(Text(*f), "0.100000");
  double v = 0;
  ASSERT_TRUE(f->GetDouble(Data(), &v));
  EXPECT_EQ(v, static_cast<double>(0.1f));
  EXPECT_NE(v, 0.1);
  ASSERT_TRUE(f->SetValueText(Data(), "not a number"));
  EXPECT_EQ(Text(*f), "0.000000");

  auto d = Make("Double");
  ASSERT_TRUE(d->SetValueText(Data(), "-2.5e3"));
  EXPECT_EQ(Text(*d), "-2500.000000");
  ASSERT_TRUE(d->GetDouble(Data(), &v));
  EXPECT_EQ(v, -2500.0);
}

TEST_F(FeatureOnDevmodeTest, BoolTexts) {
  auto b = Make("Bool");
  struct Case {
    const char* text;
    BYTE stored;
  } cases[] = {{"True", 1}, {"False", 0}, {"true", 1}, {"false", 0}, {"FALSE", 0}, {"yes", 1}};
  for (const Case& c : cases) {
    block_[kOffset] = 0x55;
    ASSERT_TRUE(b->SetValueText(Data(), c.text)) << c.text;
    EXPECT_EQ(block_[kOffset], c.stored) << c.text;
    EXPECT_EQ(Text(*b), c.stored ? "True" : "False");
  }
  ExpectOnlyFieldWritten(*b);
  // Any non-zero value is stored as 1.
  ASSERT_TRUE(b->SetUnsigned(Data(), 256));
  EXPECT_EQ(block_[kOffset], 1);
}

TEST_F(FeatureOnDevmodeTest, UnsignedTexts) {
  auto w = Make("Word");
  ASSERT_TRUE(w->SetValueText(Data(), "65535"));
  EXPECT_EQ(Field(*w), (std::vector<BYTE>{0xFF, 0xFF}));
  EXPECT_FALSE(w->SetValueText(Data(), "65536"));
  EXPECT_FALSE(w->SetValueText(Data(), "-1"));
  EXPECT_EQ(Text(*w), "65535");
  ExpectOnlyFieldWritten(*w);

  auto b = Make("Byte");
  EXPECT_FALSE(b->IsByteArray());
  ASSERT_TRUE(b->SetValueText(Data(), "200"));
  EXPECT_EQ(Text(*b), "200");
  EXPECT_FALSE(b->SetValueText(Data(), "256"));
  EXPECT_EQ(Text(*b), "200");

  auto d = Make("Dword");
  ASSERT_TRUE(d->SetValueText(Data(), "4294967295"));
  EXPECT_EQ(Text(*d), "4294967295");
  EXPECT_FALSE(d->SetValueText(Data(), "4294967296"));
  EXPECT_EQ(Field(*d), (std::vector<BYTE>{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(FeatureOnDevmodeTest, ByteArraysAreHexText) {
  auto f = Make("Bytes4");
  EXPECT_TRUE(f->IsByteArray());
  EXPECT_TRUE(f->IsEncrypted());
  ASSERT_TRUE(f->SetValueText(Data(), "0a0B0c"));
  ExpectOnlyFieldWritten(*f);
  EXPECT_EQ(Field(*f), (std::vector<BYTE>{0x0A, 0x0B, 0x0C, 0x00}));
  EXPECT_EQ(Text(*f), "0a0b0c00");
  // More bytes than the field, or text that is not hex: refused, value kept.
  EXPECT_FALSE(f->SetValueText(Data(), "0102030405"));
  EXPECT_FALSE(f->SetValueText(Data(), "zz"));
  EXPECT_EQ(Text(*f), "0a0b0c00");
  // Scalar access does not apply to an array.
  DWORD v;
  EXPECT_FALSE(f->GetUnsigned(Data(), &v));
  EXPECT_FALSE(f->SetUnsigned(Data(), 1));
}

TEST_F(FeatureOnDevmodeTest, BitNeitherReadsNorWrites) {
  auto f = Make("Bit");
  EXPECT_EQ(f->GetTotalSize(), 0u);
  const char* text = nullptr;
  EXPECT_FALSE(f->SetValueText(Data(), "1"));
  EXPECT_FALSE(f->GetValueText(Data(), &text));
  LONG s;
  DWORD u;
  double d;
  BYTE byte = 1;
  EXPECT_FALSE(f->SetSigned(Data(), 1));
  EXPECT_FALSE(f->SetUnsigned(Data(), 1));
  EXPECT_FALSE(f->SetDouble(Data(), 1));
  EXPECT_FALSE(f->GetSigned(Data(), &s));
  EXPECT_FALSE(f->GetUnsigned(Data(), &u));
  EXPECT_FALSE(f->GetDouble(Data(), &d));
  EXPECT_FALSE(f->WriteBytes(Data(), &byte, 1));
  EXPECT_FALSE(f->ReadBytes(Data(), &byte, 1));
  ExpectOnlyFieldWritten(*f);
}

TEST_F(FeatureOnDevmodeTest, TypedAccessChecksTheType) {
  auto s = Make("Short");
  auto w = Make("Word");
  auto name = Make("Name");
  auto c = Make("Char1");
  DWORD u;
  double d;
  EXPECT_FALSE(s->SetUnsigned(Data(), 1));
  EXPECT_FALSE(s->SetDouble(Data(), 1));
  EXPECT_FALSE(w->SetSigned(Data(), 1));
  EXPECT_FALSE(w->GetDouble(Data(), &d));
  EXPECT_FALSE(s->GetUnsigned(Data(), &u));
  EXPECT_FALSE(s->SetString(Data(), u"ab", 6));
  WCHAR buffer[4];
  EXPECT_FALSE(s->GetString(Data(), buffer, 8));
  EXPECT_FALSE(name->SetSigned(Data(), 1));
  // CHAR(1) takes signed numbers, sign-extended on the way back.
  ASSERT_TRUE(c->SetSigned(Data(), -3));
  LONG v = 0;
  ASSERT_TRUE(c->GetSigned(Data(), &v));
  EXPECT_EQ(v, -3);
  EXPECT_FALSE(c->SetSigned(Data(), 128));
  ASSERT_TRUE(s->SetSigned(Data(), -2));
  ASSERT_TRUE(s->GetSigned(Data(), &v));
  EXPECT_EQ(v, -2);
}

TEST_F(FeatureOnDevmodeTest, RawAccessClearsTheWholeField) {
  auto f = Make("Name");  // 64 bytes
  const BYTE source[3] = {1, 2, 3};
  std::memset(block_.data() + kOffset, 0x77, 64);
  ASSERT_TRUE(f->WriteBytes(Data(), source, 3));
  std::vector<BYTE> expected(64, 0);
  expected[0] = 1, expected[1] = 2, expected[2] = 3;
  EXPECT_EQ(Field(*f), expected);
  ExpectOnlyFieldWritten(*f);
  // Longer sources are cut to the field.
  std::vector<BYTE> big(100, 9);
  ASSERT_TRUE(f->WriteBytes(Data(), big.data(), 100));
  EXPECT_EQ(Field(*f), std::vector<BYTE>(64, 9));
  ExpectOnlyFieldWritten(*f);
  // Reads clear the whole destination first.
  std::vector<BYTE> out(100, 0x33);
  ASSERT_TRUE(f->ReadBytes(Data(), out.data(), 100));
  EXPECT_EQ(std::vector<BYTE>(out.begin(), out.begin() + 64), std::vector<BYTE>(64, 9));
  EXPECT_EQ(std::vector<BYTE>(out.begin() + 64, out.end()), std::vector<BYTE>(36, 0));

  // Failures change nothing.
  std::memset(block_.data() + kOffset, 0x77, 64);
  EXPECT_FALSE(f->WriteBytes(Data(), source, 0));
  EXPECT_FALSE(f->WriteBytes(Data(), nullptr, 3));
  EXPECT_FALSE(f->WriteBytes({}, source, 3));
  EXPECT_FALSE(f->WriteBytes(Data().first(kOffset + 63), source, 3));  // field not inside the area
  EXPECT_EQ(Field(*f), std::vector<BYTE>(64, 0x77));
  out.assign(4, 0x33);
  EXPECT_FALSE(f->ReadBytes(Data(), out.data(), 0));
  EXPECT_FALSE(f->ReadBytes({}, out.data(), 4));
  EXPECT_FALSE(f->ReadBytes(Data().first(kOffset + 63), out.data(), 4));
  EXPECT_EQ(out, std::vector<BYTE>(4, 0x33));
  const char* text = nullptr;
  EXPECT_FALSE(f->SetValueText({}, "x"));
  EXPECT_FALSE(f->GetValueText({}, &text));
}

TEST_F(FeatureOnDevmodeTest, ValueTextsStayValidWhileTheObjectLives) {
  auto f = Make("Word");
  ASSERT_TRUE(f->SetValueText(Data(), "1"));
  const char* one = nullptr;
  ASSERT_TRUE(f->GetValueText(Data(), &one));
  ASSERT_TRUE(f->SetValueText(Data(), "2"));
  const char* two = nullptr;
  ASSERT_TRUE(f->GetValueText(Data(), &two));
  EXPECT_STREQ(one, "1");
  EXPECT_STREQ(two, "2");
  ASSERT_TRUE(f->SetValueText(Data(), "1"));
  const char* again = nullptr;
  ASSERT_TRUE(f->GetValueText(Data(), &again));
  EXPECT_EQ(again, one);
}

TEST_F(FeatureOnDevmodeTest, PickOneNumbersItsOptions) {
  auto f = Make("Pick");
  EXPECT_TRUE(f->IsPickOne());
  auto& pick = static_cast<CFeatureOnDevmode_pickOne&>(*f);
  // A 1, B 10 (its *Value:), C 11, D 1 again (A keeps the number).
  EXPECT_EQ(pick.Options(), (std::map<int64_t, std::string>{{1, "A"}, {10, "B"}, {11, "C"}}));
  struct Case {
    const char* option;
    WORD stored;
  } cases[] = {{"A", 1}, {"B", 10}, {"C", 11}};
  for (const Case& c : cases) {
    ASSERT_TRUE(f->SetValueText(Data(), c.option));
    EXPECT_EQ(Field(*f), (std::vector<BYTE>{static_cast<BYTE>(c.stored), 0}));
    EXPECT_EQ(Text(*f), c.option);
  }
  ExpectOnlyFieldWritten(*f);
  EXPECT_FALSE(f->SetValueText(Data(), "D"));  // lost its number to A
  EXPECT_FALSE(f->SetValueText(Data(), "c"));  // exact keywords only
  EXPECT_EQ(Text(*f), "C");
  ASSERT_TRUE(f->SetUnsigned(Data(), 2));
  EXPECT_EQ(Text(*f), "<fail>");
  const char* text = nullptr;
  EXPECT_FALSE(f->GetValueText(Data(), &text));
  std::string def;
  ASSERT_TRUE(f->GetDefaultText(def));
  EXPECT_EQ(def, "B");
}

TEST_F(FeatureOnDevmodeTest, PickOneSignedAndUnusableTypes) {
  auto f = Make("PickChar");
  ASSERT_TRUE(f->SetValueText(Data(), "Low"));
  EXPECT_EQ(block_[kOffset], 0xFE);
  EXPECT_EQ(Text(*f), "Low");
  ASSERT_TRUE(f->SetValueText(Data(), "High"));
  EXPECT_EQ(Text(*f), "High");
  // 128 does not fit a CHAR: refused rather than stored as -128.
  EXPECT_FALSE(f->SetValueText(Data(), "TooHigh"));
  EXPECT_EQ(Text(*f), "High");

  auto s = Make("PickStr");
  EXPECT_FALSE(s->SetValueText(Data(), "A"));
  EXPECT_EQ(Text(*s), "<fail>");
}

TEST_F(FeatureOnDevmodeTest, PickOneBoolTakesOnlyTheNumbersABoolHolds) {
  // A BOOL stores 1 for any number but 0, so an option numbered 2 would be
  // stored as the option numbered 1 and read back as that one.
  description_ = testing::MakeDescription(
      system_,
      "*Feature: PickBool\n{\n*DataType: BOOL\n*InputType: PickOne\n*Option: Off\n{\n*Value: 0\n}\n"
      "*Option: On\n*Option: Two\n*Option: Big\n{\n*Value: 4294967296\n}\n}\n");
  auto f = Make("PickBool");
  ASSERT_TRUE(f->IsPickOne());
  for (const char* option : {"Off", "On"}) {
    ASSERT_TRUE(f->SetValueText(Data(), option)) << option;
    EXPECT_EQ(Text(*f), option);
  }
  for (const char* option : {"Two", "Big"}) {
    EXPECT_FALSE(f->SetValueText(Data(), option)) << option;
    EXPECT_EQ(Text(*f), "On") << option;  // the field is left as it was
  }
}

TEST_F(FeatureOnDevmodeTest, DefaultTextAndState) {
  auto f = Make("Text8");
  std::string text;
  ASSERT_TRUE(f->GetDefaultText(text));
  EXPECT_EQ(text, "abc");
  f->SetDefaultText("changed");
  ASSERT_TRUE(f->GetDefaultText(text));
  EXPECT_EQ(text, "changed");

  EXPECT_EQ(f->GetState(), 3);
  EXPECT_FALSE(f->HasState());
  f->SetState(1);
  EXPECT_TRUE(f->HasState());
  EXPECT_EQ(f->GetState(), 1);
  f->ResetState();
  EXPECT_EQ(f->GetState(), 3);
  EXPECT_EQ(f->GetCount(), 8u);
  EXPECT_EQ(f->GetOffset(), kOffset);
  EXPECT_EQ(f->GetDataType(), static_cast<DWORD>(kDataTypeChar));

  CFeatureOnDevmode_any orphan(FeatureDataRecord{}, nullptr);
  EXPECT_FALSE(orphan.GetDefaultText(text));
}

// Layout of the values kept in the DEVMODE section.
TEST_F(FeatureOnDevmodeTest, LayoutSortsByDmOrderTextAndSkipsMappedFeatures) {
  auto description = testing::MakeDescription(
      system_,
      "*Feature: Nine\n{\n*OEMDataType: OEMDM_MUST\n*DataType: WORD\n*DMOrder: 9\n*DefaultOption: 1\n}\n"
      "*Feature: Ten\n{\n*OEMDataType: OEMDM_MUST\n*DataType: STR(3)\n*DMOrder: 10\n*DefaultOption: x\n}\n"
      "*Feature: Other\n{\n*OEMDataType: PRINTERDATA\n*DMOrder: 0\n*DefaultOption: x\n}\n"
      "*Feature: NoOrder\n{\n*OEMDataType: OEMDM_MUST\n*DataType: BYTE\n*DefaultOption: 1\n}\n"
      "*Feature: Mapped\n{\n*OEMDataType: OEMDM_MUST\n*DataType: LONG\n*DMOrder: 1\n*GPDKeywordMap: M\n"
      "*DefaultOption: 1\n}\n"
      "*Feature: NoDefault\n{\n*OEMDataType: OEMDM_MUST\n*DMOrder: 2\n}\n"
      "*Feature: BadType\n{\n*OEMDataType: OEMDM_MUST\n*DataType: Word\n*DMOrder: 3\n*DefaultOption: 1\n}\n");
  auto names = [&](const std::vector<FeatureDataRecord>& records) {
    std::string out;
    for (const FeatureDataRecord& r : records) {
      const DescriptionNodeRef node{r.featureNode};
      const char* name = nullptr;
      description->GetNodeText(&node, &name, nullptr);
      out += std::string(name) + "@" + std::to_string(r.offset) + " ";
    }
    return out;
  };
  std::vector<FeatureDataRecord> records;
  DWORD size = 0;
  ASSERT_TRUE(BuildDevmodeFeatureLayout(*description, kCoreUnidrv, records, size));
  EXPECT_EQ(names(records), "NoOrder@0 Ten@1 Nine@7 ");
  EXPECT_EQ(size, 9u);
  ASSERT_TRUE(BuildDevmodeFeatureLayout(*description, kCorePostScript, records, size));
  EXPECT_EQ(names(records), "NoOrder@0 Mapped@1 Ten@5 Nine@11 ");
  EXPECT_EQ(size, 13u);
}

// The bundled sample: the same layout for both plug-ins, different for the
// two core drivers.
TEST_F(FeatureOnDevmodeTest, SampleModelLayout) {
  const char* dir = std::getenv("KP_SOURCE_DIR");
  const std::filesystem::path sample = std::filesystem::path(dir ? dir : ".") / "data" / "sample";
  for (const char* file : {"KPSAMPLE.dxd", "KPSAMPLE_PAPER.dxi", "KPSAMPLE_MARGINS.dxi"}) {
    const std::string bytes = ReadHostFile(sample / file);
    ASSERT_FALSE(bytes.empty()) << (sample / file);
    WriteHostFile(system_.Host(std::u16string(u"C:\\desc\\") + Utf8ToWide(file)), bytes);
  }
  CDxdTree tree(u"C:\\desc\\KPSAMPLE.dxd");
  DeviceDescriptionBinary binary;
  ASSERT_TRUE(binary.Build(tree));
  CDeviceDescription_PlugIn_bin description(std::move(binary));

  std::vector<FeatureDataRecord> uni, ps;
  DWORD uniSize = 0, psSize = 0;
  ASSERT_TRUE(BuildDevmodeFeatureLayout(description, kCoreUnidrv, uni, uniSize));
  ASSERT_TRUE(BuildDevmodeFeatureLayout(description, kCorePostScript, ps, psSize));
  auto layout = [&](const std::vector<FeatureDataRecord>& records) {
    std::string out;
    for (const FeatureDataRecord& r : records) {
      const DescriptionNodeRef node{r.featureNode};
      const char* name = nullptr;
      description.GetNodeText(&node, &name, nullptr);
      out += std::string(name) + "@" + std::to_string(r.offset) + " ";
    }
    return out;
  };
  // The features with a keyword map of the core driver in use live in the
  // core driver's part: under Unidrv all but the custom size (which no GPD
  // feature holds), under PostScript all but the custom size, Resolution and
  // Duplex, the image compression, the output colour and the colour
  // settings. The custom size's *DataType: is WORD, the profile name's
  // STR(32) 64 bytes; features without *DMOrder: sort first, and "11" sorts
  // before "9", "9" before "90", "90" before "91" and "99" before "990".
  // The job type and the driver's own job mark are BYTEs; the secure-print
  // user ID and passcode are kept per user, outside the section. The
  // application zoom, its value (a WORD), the page layout and the poster
  // mode ("996") follow them.
  // The watermark's settings come last in either part ("999"), in the
  // description's order: its texts in UTF-16 (name 64 units, text 65 and
  // bitmap path 261, as a watermark record holds them with the
  // terminator, font 200, numbers 16), its choices as BYTEs; then the
  // header and footer: each item on or off (a BYTE) and its place (a WORD,
  // the place's code), the font's face (32 units) and size (16), bold,
  // italic and colour.
  const auto watermark = [](DWORD at) {
    const std::pair<const char*, DWORD> fields[] = {
        {"wmName", 128},       {"wmType", 1},           {"wmTimeFormat", 1},        {"wmText", 130},
        {"wmBitmap", 522},     {"wmLogfont", 400},      {"wmColor", 32},            {"wmAngle", 32},
        {"wmScale", 32},       {"wmDensity", 32},       {"wmPosition", 1},          {"wmHorizontal", 32},
        {"wmVertical", 32},    {"wmBorder", 1},         {"wmRepeatOnWholePage", 1}, {"WatermarkOptions", 1},
        {"WatermarkFirstPageOnly", 1}, {"HFUserNameToPrint", 1},   {"HFUserNamePosition", 2},  {"HFUserIDToPrint", 1},
        {"HFUserIDPosition", 2},       {"HFDocNameToPrint", 1},    {"HFDocNamePosition", 2},   {"HFPageNumberToPrint", 1},
        {"HFPageNumberPosition", 2},   {"HFDateToPrint", 1},       {"HFDatePosition", 2},      {"HFTimeToPrint", 1},
        {"HFTimePosition", 2},         {"HFFont", 64},             {"HFFontSize", 32},         {"HFFontBold", 1},
        {"HFFontItalic", 1},           {"HFFontColor", 1}};
    std::string out;
    for (const auto& [name, size] : fields) {
      out += std::string(name) + "@" + std::to_string(at) + " ";
      at += size;
    }
    return std::pair{out, at};
  };
  const auto [uniWatermark, uniEnd] = watermark(11);
  EXPECT_EQ(layout(uni),
            "CustomPageWidth@0 CustomPageLength@2 JobType@4 DocEventCreateJobType@5 ApplicationZoom@6 "
            "SpecifyZoomValue@7 PageLayout@9 PosterMode@10 " +
                uniWatermark);
  EXPECT_EQ(uniSize, uniEnd);
  const auto [psWatermark, psEnd] = watermark(89);
  EXPECT_EQ(layout(ps),
            "CustomPageWidth@0 CustomPageLength@2 Resolution@4 Duplex@6 ImageCompression@7 OutputColor@8 "
            "ColorAdjustMode@9 ColorAdjustTarget@10 ColorBrightness@11 ColorSaturation@12 ColorContrast@13 "
            "ColorCorrection@14 ProColorTemperature@15 ProGammaCorrection@16 ColorProfileUse@17 ColorProfile@18 "
            "JobType@82 DocEventCreateJobType@83 ApplicationZoom@84 SpecifyZoomValue@85 PageLayout@87 PosterMode@88 " +
                psWatermark);
  EXPECT_EQ(psSize, psEnd);
  // No secret of the sample (a value marked *Security: Encrypt) is kept in
  // the section, which travels with the DEVMODE in the clear.
  for (const std::vector<FeatureDataRecord>* records : {&uni, &ps}) {
    for (const FeatureDataRecord& record : *records) EXPECT_EQ(record.encrypt, 0) << layout({record});
  }

  // A custom width of 297.0 mm, resolution DPI1200 and Duplex long edge as
  // values of a section.
  std::vector<BYTE> data(psSize, 0);
  CFeatureOnDevmode_any width(ps[0], &description);
  CFeatureOnDevmode_pickOne resolution(ps[2], &description);
  CFeatureOnDevmode_pickOne duplex(ps[3], &description);
  ASSERT_TRUE(width.SetValueText(data, "2970"));
  ASSERT_TRUE(resolution.SetValueText(data, "DPI1200"));
  ASSERT_TRUE(duplex.SetValueText(data, "DuplexLongEdge"));
  std::vector<BYTE> expected(psSize, 0);
  const BYTE set[] = {0x9A, 0x0B, 0, 0, 0xB0, 0x04, 0x02};
  std::copy(std::begin(set), std::end(set), expected.begin());
  EXPECT_EQ(data, expected);
  EXPECT_EQ(duplex.Options().size(), 3u);  // the repeated block's option is merged in
  std::string def;
  ASSERT_TRUE(duplex.GetDefaultText(def));
  EXPECT_EQ(def, "None");
}

}  // namespace
}  // namespace Kppf
