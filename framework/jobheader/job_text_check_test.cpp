/*
 * Pins the behaviour of the text rules and of CCheckStringCode with tables of cases, so that a new
 * case is usually one more row. The rule tests call the functions directly on byte strings, while
 * the UTF-16 and device tests also need an environment: TestSystem supplies the process's ANSI
 * code page, and AttributeModel plays the device model, answering attributes and a code page from
 * plain members. A test has to fill the AttributeModel before it constructs a CCheckStringCode,
 * because the lists are read in the constructor. The code page is looked up later, during the
 * checks, and some tests change it between them.
 */
#include "framework/jobheader/job_text_check.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "compat/codepage.h"
#include "compat/testing/test_system.h"
#include "framework/testing/fake_device_model_mgr.h"

namespace Kppf {
namespace {

// Makes byte strings readable in failure messages: 0x82 0xA0 prints as "82 A0 ". The loop variable
// is unsigned, since a negative char would index outside the digit table.
std::string Hex(const std::string& s) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
    out += ' ';
  }
  return out;
}

// Counts in units, not in code units of the result, so a unit may be longer than one char16_t; n
// of 0 gives an empty text.
std::u16string Repeat(std::u16string_view unit, size_t n) {
  std::u16string s;
  for (size_t i = 0; i < n; ++i) s += unit;
  return s;
}

// SJIS bytes of HIRAGANA LETTER A and of the FULLWIDTH EQUALS SIGN (whose
// second byte is in the lead range too).
const std::string kSjisA = "\x82\xA0";
const std::string kSjisEquals = "\x81\x81";

// The flags combine the bits of JobTextFlags: 0x20008 is a cut that keeps characters whole,
// 0x6000F a cut followed by the blank test. In the last order case but one, seven spaces are cut
// to four, and the result is blank, not short, although the minimum is 8. With 0x30000 both the
// long and the cut bit are set, and the long bit wins, so the text keeps its six letters.
TEST(JobTextCheckTest, CheckJobInfoTextCases) {
  struct Case {
    std::string text;
    uint32_t flags;
    uint16_t minimum, maximum;
    // The expected text after the call. It matters for failures too, since a text can be cut first
    // and refused afterwards.
    std::string after;
    int result;
    // A pass and an empty text share code 0, so the result has to be compared along with it.
    uint16_t code;
  } cases[] = {
      {"abcdef", 0x20000, 0, 4, "abcd", 1, 0},
      {"abcd" + kSjisA, 0x20008, 0, 5, "abcd", 1, 0},
      {"abcd" + kSjisA, 0x20000, 0, 5, "abcd\x82", 1, 0},           // without the safe bit the pair is split
      {kSjisA + kSjisA + kSjisA, 0x20008, 0, 5, kSjisA + kSjisA, 1, 0},
      {"a" + kSjisA + kSjisA + kSjisA, 0x20008, 0, 5, "a" + kSjisA + kSjisA, 1, 0},
      {"a" + kSjisEquals + "b", 0x20008, 0, 3, "a" + kSjisEquals, 1, 0},  // the final 0x81 is a second byte
      {kSjisEquals + kSjisEquals + "x", 0x20008, 0, 3, kSjisEquals, 1, 0},
      {"ab" + kSjisA.substr(0, 1), 0x20008, 0, 3, "ab", 1, 0},     // a lone first byte at the limit goes
      {"a" + kSjisA.substr(0, 1), 0x20008, 0, 5, "a\x82", 1, 0},   // a shorter text is not cut
      {"\x82xyz", 0x20008, 0, 1, "", 0, 0},                         // nothing left after the cut
      {"abc", 0x20000, 0, 0, "", 0, 0},                             // a cut at 0 leaves nothing
      {"abc", 0x20000, 0, 3, "abc", 1, 0},
      {"", 0x2000F, 0, 4, "", 0, 0},
      {"", 0, 0, 0, "", 0, 0},
      // Over-long rejection decides alone.
      {"abcdef", 0x10000, 0, 5, "abcdef", 0, 3},
      {"abcdef", 0x10000, 0, 6, "abcdef", 1, 0},
      {"   ", 0x5000F, 9, 6, "   ", 1, 0},
      {"abcdef", 0x30000, 0, 4, "abcdef", 0, 3},
      // Length limits without a cut.
      {"abcd", 0, 0, 3, "abcd", 0, 3},
      {"abcd", 0, 0, 0, "abcd", 1, 0},
      {"ab", 0, 3, 0, "ab", 0, 2},
      {"abc", 0, 3, 8, "abc", 1, 0},
      // The blank test, only with low flag bits.
      {"   ", 0x4000F, 0, 32, "   ", 0, 1},
      {"   ", 0x40000, 0, 32, "   ", 1, 0},
      {"   ", 0x40001, 0, 32, "   ", 0, 1},
      {"\x81\x40 ", 0x4000F, 0, 32, "\x81\x40 ", 0, 1},
      {"\x81\x40", 0x4001F, 0, 32, "\x81\x40", 1, 0},
      {" a ", 0x4000F, 0, 32, " a ", 1, 0},
      // Order of the tests: length, then blank, then minimum.
      {"    ", 0x4000F, 0, 3, "    ", 0, 3},
      {"  ", 0x4000F, 5, 32, "  ", 0, 1},
      {"       ", 0x6000F, 8, 4, "    ", 0, 1},
      {"abcdefgh", 0x2000F, 6, 4, "abcd", 0, 2},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    // Starts at a value that is no result code, so a path that forgets to set the code shows up.
    uint16_t code = 0xBEEF;
    EXPECT_EQ(CheckJobInfoText(text, c.flags, c.minimum, c.maximum, code), c.result)
        << Hex(c.text) << " flags " << std::hex << c.flags << std::dec << " max " << c.maximum;
    EXPECT_EQ(code, c.code) << Hex(c.text);
    EXPECT_EQ(text, c.after) << Hex(c.text) << "-> " << Hex(text);
  }
}

// The lengths are given explicitly because a plain literal would end at its NUL. Seven stored
// bytes pass a maximum of 3, since the two before the NUL are what counts, and the text itself is
// shortened to them.
TEST(JobTextCheckTest, TextEndsAtItsFirstNul) {
  std::string text("ab\0cdef", 7);
  uint16_t code = 9;
  EXPECT_EQ(CheckJobInfoText(text, 0, 0, 3, code), 1);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(text, "ab");
  std::string empty("\0abc", 4);
  EXPECT_EQ(CheckJobInfoText(empty, 0, 0, 8, code), 0);
  EXPECT_EQ(code, 0);
}

// The result is 0x10000 and not 1, so the cases compare the exact number. A first byte at the end
// and a first byte followed by a space both make the text not blank, the second because the pair
// is taken as one character.
TEST(JobTextCheckTest, BlankText) {
  struct Case {
    std::string text;
    uint32_t flags;
    uint32_t want;
  } cases[] = {
      {"", 0, 0},
      {" ", 0, 0x10000},
      {"   ", 0, 0x10000},
      {"\x81\x40", 0, 0x10000},
      {" \x81\x40 \x81\x40", 0, 0x10000},
      {" \x81", 0, 0},          // a first byte at the end
      {"\x81\x41", 0, 0},
      {"\xE0\x40", 0, 0},
      {"\x82 ", 0, 0},          // 0x82 0x20 is one character, not a space
      {" a", 0, 0},
      {"\t", 0, 0},
      {"\x81\x40", 0x10, 0},    // single-byte: 0x81 is no space
      {"  ", 0x10, 0x10000},
      {std::string("  \0x", 4), 0, 0x10000},
  };
  for (const Case& c : cases) EXPECT_EQ(IsBlankText(c.text, c.flags), c.want) << Hex(c.text);
}

// Guards the defaults that the other rule tests build on. The expected values are written out
// again here, so a change to the table has to be made in both places.
TEST(JobTextCheckTest, DefaultRuleTable) {
  struct Row {
    int16_t id;
    uint32_t flags;
    uint16_t maximum;
  } rows[] = {{1, 0x0008000F, 32}, {2, 0x000C000F, 32}, {7, 0x000E000F, 64}, {8, 0x000E000F, 64},
              {9, 0x000E000F, 260}};
  size_t i = 0;
  for (const Row& row : rows) {
    EXPECT_EQ(JobTextRuleTable[i].id, row.id);
    EXPECT_EQ(JobTextRuleTable[i].flags, row.flags);
    EXPECT_EQ(JobTextRuleTable[i].minimum, 0);
    EXPECT_EQ(JobTextRuleTable[i].maximum, row.maximum);
    ++i;
  }
  // After the five rows, i is 5 and points at the row that ends the table.
  EXPECT_EQ(JobTextRuleTable[i].id, 0);
}

// Shows how the flags of the default rows play out. Under rule 8, 63 letters and one two-byte
// character make 65 bytes; the cut at 64 leaves a lone 0x82, which goes, so 63 remain. Seventy
// spaces are cut to 64 and then refused as blank, so this failure does change the text.
TEST(JobTextCheckTest, RulesByIdCases) {
  struct Case {
    int16_t id;
    std::string text;
    bool pass;
    uint16_t code;
    std::string after;
  } cases[] = {
      {2, "   ", false, 1, "   "},
      {1, "   ", true, 0, "   "},
      {1, std::string(33, 'c'), false, 3, std::string(33, 'c')},
      {1, std::string(32, 'c'), true, 0, std::string(32, 'c')},
      {2, std::string(33, 'o'), false, 3, std::string(33, 'o')},
      {8, std::string(70, 'j'), true, 0, std::string(64, 'j')},
      {7, std::string(70, 'a'), true, 0, std::string(64, 'a')},
      {9, std::string(300, 'd'), true, 0, std::string(260, 'd')},
      {8, std::string(63, 'j') + kSjisA, true, 0, std::string(63, 'j')},
      {8, std::string(70, ' '), false, 1, std::string(64, ' ')},
      {9, "", false, 0, ""},
      {3, "abc", false, 0, "abc"},   // no such row
      {0, "abc", false, 0, "abc"},
  };
  for (const Case& c : cases) {
    CJobTextRules rules;
    std::string text = c.text;
    // An unknown id must write the code as well; 77 would survive if it did not.
    uint16_t code = 77;
    EXPECT_EQ(rules.CheckText(c.id, text, code), c.pass) << c.id << " " << c.text;
    EXPECT_EQ(code, c.code) << c.id << " " << c.text;
    EXPECT_EQ(text, c.after) << c.id;
  }
}

// Lowering the maximum of row 8 in one object must reach neither the second object nor the shared
// table, which is why the same 70 letters end at 10 in one and at 64 in the other.
TEST(JobTextCheckTest, EachCopyKeepsItsOwnMaximum) {
  CJobTextRules first, second;
  EXPECT_TRUE(first.SetTextMaxLength(8, 10));
  EXPECT_FALSE(first.SetTextMaxLength(3, 10));
  // The row of id 0 ends the table and is not copied, so it cannot be changed through its id.
  EXPECT_FALSE(first.SetTextMaxLength(0, 10));
  std::string a(70, 'j'), b(70, 'j');
  uint16_t code = 0;
  EXPECT_TRUE(first.CheckText(8, a, code));
  EXPECT_EQ(a, std::string(10, 'j'));
  EXPECT_TRUE(second.CheckText(8, b, code));
  EXPECT_EQ(b, std::string(64, 'j'));
  EXPECT_EQ(JobTextRuleTable[3].maximum, 64);
  ASSERT_NE(first.Find(8), nullptr);
  EXPECT_EQ(first.Find(8)->maximum, 10);
  EXPECT_EQ(first.Find(4), nullptr);
  // A device limit applies to a rule that does not cut as well.
  EXPECT_TRUE(first.SetTextMaxLength(1, 4));
  // Five bytes against a maximum of 4. Row 1 has no cut bit, so the name is refused instead of
  // shortened.
  std::string name = "host1";
  EXPECT_FALSE(first.CheckText(1, name, code));
  EXPECT_EQ(code, 3);
}

// With code page 932, "a" and 40 hiragana letters make 81 bytes. The cut at 64 keeps "a", 31 whole
// letters and one lone first byte; that byte goes, and 63 bytes come back as 32 characters.
// Seventeen letters are 34 bytes and fail rule 1, which allows 32 and does not cut.
TEST(JobTextCheckTest, WideTextCases) {
  compat::testing::TestSystem sys;
  const std::u16string japanese70 = Repeat(u"\u3042", 70);
  struct Case {
    UINT acp;
    int16_t id;
    std::u16string text;
    bool pass;
    uint16_t code;
    std::u16string after;
  } cases[] = {
      {1252, 9, u"Caf\u00e9 menu", true, 0, u"Caf\u00e9 menu"},
      {1252, 9, u"\u65e5\u672c", false, 1, u"\u65e5\u672c"},            // not in the page
      {1252, 8, std::u16string(u"ab") + char16_t(0xD800), false, 1, std::u16string(u"ab") + char16_t(0xD800)},
      {1252, 8, std::u16string(70, u'j'), true, 0, std::u16string(64, u'j')},
      {1252, 2, u"   ", false, 1, u"   "},
      {1252, 1, u"   ", true, 0, u"   "},
      {1252, 9, u"", false, 0, u""},
      {1252, 3, u"abc", false, 0, u"abc"},
      // The limit counts ANSI bytes: two per character here.
      {932, 8, japanese70, true, 0, Repeat(u"\u3042", 32)},
      {932, 8, u"a" + Repeat(u"\u3042", 40), true, 0, u"a" + Repeat(u"\u3042", 31)},
      {932, 1, Repeat(u"\u3042", 16), true, 0, Repeat(u"\u3042", 16)},
      {932, 1, Repeat(u"\u3042", 17), false, 3, Repeat(u"\u3042", 17)},
      {932, 2, u"\u3000 \u3000", false, 1, u"\u3000 \u3000"},
      {932, 9, u"\u00e9", false, 1, u"\u00e9"},
      // The fixed lead ranges apply in a single-byte page too: a final
      // 0xE9 at the limit is taken for a first byte and goes.
      {1252, 8, std::u16string(63, u'a') + u"\u00e9\u00e9", true, 0, std::u16string(63, u'a')},
  };
  for (const Case& c : cases) {
    // Has to come before the check, because CheckTextW converts with the process's ANSI code page
    // at the time of the call.
    sys->setAnsiCodePage(c.acp);
    CJobTextRules rules;
    std::u16string text = c.text;
    uint16_t code = 55;
    EXPECT_EQ(rules.CheckTextW(c.id, text, code), c.pass) << c.acp << " id " << c.id << " " << compat::Utf16ToUtf8(c.text);
    EXPECT_EQ(code, c.code) << compat::Utf16ToUtf8(c.text);
    // On failure the UTF-16 text must be exactly the input, even where its ANSI copy was changed.
    EXPECT_EQ(text, c.after) << compat::Utf16ToUtf8(c.text) << " -> " << compat::Utf16ToUtf8(text);
  }
}

// In "20 ,7E" the blank after the number is not a comma, so reading stops there, while blanks
// before a number are skipped. "-1" wraps to 0xFFFFFFFF and gives 0xFF. "0x" without a digit reads
// as 0 and then stops at the x, so nothing is added.
TEST(JobTextCheckTest, HexByteLists) {
  struct Case {
    std::string value;
    std::vector<BYTE> want;
  } cases[] = {
      {"20,7E", {0x20, 0x7E}},
      {"0x20,0X7e", {0x20, 0x7E}},
      {"81,40,9F,FC", {0x81, 0x40, 0x9F, 0xFC}},
      {"20,0,7E", {0x20, 0x7E}},        // zero is skipped
      {"20,,7E", {0x20, 0x7E}},
      {"20;7E", {0x20}},                // no comma follows: the rest is ignored
      {"20 ,7E", {0x20}},
      {" 41, 42", {0x41, 0x42}},
      {"zz,20", {}},
      {"", {}},
      {",", {}},
      {"22,", {0x22}},
      {"141", {0x41}},                  // the low 8 bits
      {"100", {0x00}},
      {"FFFFFFFFFFFF", {0xFF}},
      {"0x", {}},
      {"-1", {0xFF}},
  };
  for (const Case& c : cases) {
    // The byte already present must survive, which proves that the function appends and does not
    // replace.
    std::vector<BYTE> bytes = {0x99};
    AppendHexByteList(c.value, bytes);
    std::vector<BYTE> want = {0x99};
    want.insert(want.end(), c.want.begin(), c.want.end());
    EXPECT_EQ(bytes, want) << '"' << c.value << '"';
  }
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
// Answers feature and option attributes from a table; the option "" stands
// for the feature itself. The device's code page, when set, is the
// "*CodePage:" of the current "pfsst_FeatureSet".
class AttributeModel : public testing::StubDeviceModelMgr {
 public:
  // The key is feature, option and attribute, in that order.
  std::map<std::tuple<std::string, std::string, std::string>, std::vector<std::string>> attributes;
  // Unset means that the device names no code page; the checks then fall back to the process's
  // page.
  std::optional<UINT> codePage;

  // A second call with the same key replaces the earlier values.
  void Set(const std::string& feature, const std::string& option, const std::string& attribute,
           std::vector<std::string> values) {
    attributes[{feature, option, attribute}] = std::move(values);
  }
  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                              std::vector<std::string>& values) override {
    return Lookup(feature, "", attribute, values);
  }
  HRESULT GetOptionAttribute(const std::string& feature, const std::string& option, const std::string& attribute,
                             std::vector<std::string>& values) override {
    // Comes before the table lookup, so codePage wins over an entry set by hand for the same
    // attribute.
    if (codePage && feature == "pfsst_FeatureSet" && option == "KP" && attribute == "*CodePage:") {
      values = {std::to_string(*codePage)};
      return S_OK;
    }
    return Lookup(feature, option, attribute, values);
  }
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    if (!codePage || feature != "pfsst_FeatureSet") return E_FAIL;
    // Must be the same option name that GetOptionAttribute compares with, or the code page would
    // not be found.
    option = "KP";
    return S_OK;
  }

 private:
  // A missing entry is reported as E_FAIL, which CCheckStringCode turns into an empty list. The
  // values are copied out, so one model can serve several checks.
  HRESULT Lookup(const std::string& feature, const std::string& option, const std::string& attribute,
                 std::vector<std::string>& values) {
    auto it = attributes.find({feature, option, attribute});
    if (it == attributes.end()) return E_FAIL;
    values = it->second;
    return S_OK;
  }
};
#pragma GCC diagnostic pop

// Covers both constructors on one model. The two values of "*MinMaxSb:" must come out as one list
// of four bytes.
TEST(CheckStringCodeTest, ReadsTheFourListsOfAFeatureOrAnOption) {
  AttributeModel model;
  model.Set("PJLInfo", "", "*MinMaxSb:", {"20,3F", "41,5A"});
  model.Set("PJLInfo", "", "*MinMaxDb:", {"81,40,9F,FC"});
  model.Set("PJLInfo", "", "*InhibitCharsSb:", {"22,27"});
  model.Set("PJLInfo", "", "*InhibitCharsDb:", {"81,81"});
  model.Set("PJLInfo", "CNAM", "*MinMaxSb:", {"30,39"});

  CCheckStringCode feature(&model, "PJLInfo");
  EXPECT_EQ(feature.SingleByteRanges(), (std::vector<BYTE>{0x20, 0x3F, 0x41, 0x5A}));
  EXPECT_EQ(feature.DoubleByteRanges(), (std::vector<BYTE>{0x81, 0x40, 0x9F, 0xFC}));
  EXPECT_EQ(feature.SingleByteRefused(), (std::vector<BYTE>{0x22, 0x27}));
  EXPECT_EQ(feature.DoubleByteRefused(), (std::vector<BYTE>{0x81, 0x81}));

  // The option has a single-byte range and nothing else. Its other lists must be empty: they are
  // not filled from the feature's attributes of the same names.
  CCheckStringCode option(&model, "PJLInfo", "CNAM");
  EXPECT_EQ(option.SingleByteRanges(), (std::vector<BYTE>{0x30, 0x39}));
  EXPECT_TRUE(option.DoubleByteRanges().empty());
  EXPECT_TRUE(option.SingleByteRefused().empty());
  EXPECT_TRUE(option.DoubleByteRefused().empty());
  EXPECT_TRUE(option.IsValidA("2026"));
  // 'A' is 0x41 and lies outside 30 to 39, the option's range, although the feature's own list
  // would accept it.
  EXPECT_FALSE(option.IsValidA("A1"));

  CCheckStringCode other(&model, "PJLInfo", "JOAU");
  EXPECT_TRUE(other.SingleByteRanges().empty());
  // With a null model no attribute is read, so there are no ranges and even control bytes are
  // valid.
  CCheckStringCode none(nullptr, "PJLInfo", "CNAM");
  EXPECT_TRUE(none.SingleByteRanges().empty());
  EXPECT_TRUE(none.IsValidA("\x01\xFF"));
}

// The model names no code page, so the process's 1252 applies and each byte is one character. The
// quote 0x22 lies inside 20 to 7E and fails through the refusal list; the tab (0x09), 0x7F and
// 0xE9 fail because they lie outside the range.
TEST(CheckStringCodeTest, SingleByteRangesAndRefusedCharacters) {
  compat::testing::TestSystem sys;
  sys->setAnsiCodePage(1252);
  AttributeModel model;
  model.Set("PJLInfo", "CNAM", "*MinMaxSb:", {"20,7E"});
  model.Set("PJLInfo", "CNAM", "*InhibitCharsSb:", {"22"});
  CCheckStringCode check(&model, "PJLInfo", "CNAM");
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"Hello, World ~!", true}, {" ", true}, {"", true}, {"say \"hi\"", false}, {"\"", false},
      {"tab\there", false},      {"\x7F", false}, {"caf\xE9", false},  {"it's", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check.IsValidA(c.text), c.valid) << c.text;
    // The same text goes through the UTF-16 path and must give the same answer. The converted
    // string is a temporary that lives until the end of the statement, long enough for the pointer
    // from c_str().
    EXPECT_EQ(check.IsValidW(compat::AnsiToWide(c.text).c_str()), c.valid) << c.text;
  }
  EXPECT_TRUE(check.IsValidA(nullptr));
  EXPECT_TRUE(check.IsValidW(nullptr));
  EXPECT_FALSE(check.IsValidW(u"\u65e5"));   // no mapping in the page
}

TEST(CheckStringCodeTest, WithoutRangesEveryTextIsValid) {
  compat::testing::TestSystem sys;
  AttributeModel model;
  model.codePage = 932;
  model.Set("PJLInfo", "CNAM", "*InhibitCharsSb:", {"41"});  // refusals alone do nothing
  CCheckStringCode check(&model, "PJLInfo", "CNAM");
  // The last text is a first byte without its second. It is valid here because the check returns
  // before it walks the characters.
  for (const char* text : {"A", "\x01\xFF", "\x82\xA0", "\x82"}) EXPECT_TRUE(check.IsValidA(text)) << Hex(text);
  // U+00E9 has no equivalent in 932 but passes, since the test for missing ranges comes before the
  // conversion that would notice it.
  for (const char16_t* text : {u"A", u"\u3042", u"\u00e9", u"\u65e5\u672c"}) {
    EXPECT_TRUE(check.IsValidW(text));
    EXPECT_TRUE(check.IsValidW(text, true));
  }
}

// Each case gives the four lists, then the text. A range compares both bytes as one number: 0xE040
// is above 0x9FFC and fails until a second group, E0 40 to E0 FF, is added. With five bytes in the
// list the complete first group does not count either.
TEST(CheckStringCodeTest, DoubleByteCharactersInTheDevicesCodePage) {
  compat::testing::TestSystem sys;
  sys->setAnsiCodePage(1252);  // the device's page decides, not the process's
  struct Case {
    std::vector<std::string> sb, db, sbRefused, dbRefused;
    std::string text;
    bool valid;
  } cases[] = {
      {{"20,7E"}, {"81,40,9F,FC"}, {}, {}, "a" + kSjisA + "b", true},
      {{"20,7E"}, {"81,40,9F,FC"}, {}, {}, "\xE0\x40", false},              // outside the range
      {{"20,7E"}, {"81,40,9F,FC", "E0,40,E0,FF"}, {}, {}, "\xE0\x40", true},
      {{"20,7E"}, {"81,40,9F,FC"}, {}, {"82,A0"}, "a" + kSjisA, false},
      {{"20,7E"}, {"81,40,9F,FC"}, {}, {"82,A1"}, "a" + kSjisA, true},
      {{"20,7E"}, {"81,40,9F"}, {}, {}, kSjisA, false},                     // a broken group accepts nothing
      {{"20,7E"}, {"81,40,9F,FC,E0"}, {}, {}, kSjisA, false},               // nor do whole groups beside it
      {{"20,7E"}, {}, {}, {}, kSjisA, false},                               // single-byte ranges only
      {{"20,7E"}, {"81,40,9F,FC"}, {}, {}, "ab\x82", false},                // a first byte at the end
      {{"20,7E"}, {"81,40,9F,FC"}, {}, {}, "\xB1", false},                  // half-width katakana is one byte
      {{"20,7E,A1,DF"}, {"81,40,9F,FC"}, {}, {}, "\xB1\xB2", true},
      {{}, {"81,40,9F,FC"}, {}, {}, kSjisA, true},
      {{}, {"81,40,9F,FC"}, {}, {}, "a" + kSjisA, false},                   // no single-byte range fits
      {{"20,7E"}, {"81,40,9F,FC"}, {"61"}, {}, "a" + kSjisA, false},
  };
  for (const Case& c : cases) {
    AttributeModel model;
    model.codePage = 932;
    // An empty column leaves the attribute out, so the lookup fails as it would for a device that
    // does not state it.
    if (!c.sb.empty()) model.Set("PJLInfo", "JOBNAME", "*MinMaxSb:", c.sb);
    if (!c.db.empty()) model.Set("PJLInfo", "JOBNAME", "*MinMaxDb:", c.db);
    if (!c.sbRefused.empty()) model.Set("PJLInfo", "JOBNAME", "*InhibitCharsSb:", c.sbRefused);
    if (!c.dbRefused.empty()) model.Set("PJLInfo", "JOBNAME", "*InhibitCharsDb:", c.dbRefused);
    CCheckStringCode check(&model, "PJLInfo", "JOBNAME");
    EXPECT_EQ(check.IsValidA(c.text.c_str()), c.valid) << Hex(c.text);
  }
}

// The bytes 82 A0 are two characters in 1252 and one in 932. With single-byte ranges alone they
// pass in the first and fail in the second.
TEST(CheckStringCodeTest, CodePageDecidesWhatIsALeadByte) {
  compat::testing::TestSystem sys;
  sys->setAnsiCodePage(932);
  AttributeModel model;
  model.codePage = 1252;
  model.Set("PJLInfo", "", "*MinMaxSb:", {"20,FF"});
  CCheckStringCode latin(&model, "PJLInfo");
  EXPECT_TRUE(latin.IsValidA(kSjisA.c_str()));  // two single bytes in 1252
  // The first object was checked before this line, because it shares the model and would see the
  // new page as well.
  model.codePage = 932;
  CCheckStringCode japanese(&model, "PJLInfo");
  EXPECT_FALSE(japanese.IsValidA(kSjisA.c_str()));
  // Without a device code page the process's page is used.
  model.codePage.reset();
  CCheckStringCode fallback(&model, "PJLInfo");
  EXPECT_FALSE(fallback.IsValidA(kSjisA.c_str()));
  // The object is not rebuilt: the page is asked for at each check, so the same text now passes.
  sys->setAnsiCodePage(1252);
  EXPECT_TRUE(fallback.IsValidA(kSjisA.c_str()));
}

// With singleByteOnly and no single-byte ranges there is nothing to test against, so U+3042
// passes; with single-byte ranges present the same flag refuses it. U+00E9 becomes 0xE9 in 1252
// and fits 20 to FF, but has no byte in 932 and fails. The empty text converts to its NUL alone,
// which is removed before the walk, so it is valid.
TEST(CheckStringCodeTest, WideTextCases) {
  compat::testing::TestSystem sys;
  sys->setAnsiCodePage(1252);
  struct Case {
    UINT codePage;
    std::vector<std::string> sb, db;
    std::u16string text;
    bool singleByteOnly;
    bool valid;
  } cases[] = {
      {932, {"20,7E"}, {"81,40,9F,FC"}, u"a\u3042", false, true},
      {932, {"20,7E"}, {"81,40,9F,FC"}, u"a\u3042", true, false},
      {932, {"20,7E"}, {"81,40,9F,FC"}, u"abc", true, true},
      {932, {}, {"81,40,9F,FC"}, u"\u3042", true, true},        // nothing left to test
      {932, {}, {"81,40,9F,FC"}, u"\u3042", false, true},
      {932, {}, {"81,40,9F,FC"}, u"a", false, false},
      {932, {"20,FF"}, {}, u"\u00e9", false, false},            // no mapping in 932
      {1252, {"20,FF"}, {}, u"\u00e9", false, true},
      {1252, {"20,7E"}, {}, u"\u00e9", false, false},
      {932, {"20,7E"}, {"81,40,9F,FC"}, u"\uFF71", false, false},  // half-width katakana: one byte 0xB1
      {932, {"20,7E"}, {"81,40,9F,FC"}, u"", false, true},
  };
  for (const Case& c : cases) {
    AttributeModel model;
    // Set before the check, since it decides both the conversion and which bytes count as first
    // bytes.
    model.codePage = c.codePage;
    if (!c.sb.empty()) model.Set("PJLInfo", "", "*MinMaxSb:", c.sb);
    if (!c.db.empty()) model.Set("PJLInfo", "", "*MinMaxDb:", c.db);
    CCheckStringCode check(&model, "PJLInfo");
    EXPECT_EQ(check.IsValidW(c.text.c_str(), c.singleByteOnly), c.valid)
        << c.codePage << " " << compat::Utf16ToUtf8(c.text) << " sbOnly " << c.singleByteOnly;
  }
}

}  // namespace
}  // namespace Kppf
