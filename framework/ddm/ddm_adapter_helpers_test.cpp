/*
 * Checks the helpers that the DDM adapters share and the rules that pick which adapters get
 * registered, mostly as tables of input and expected result. The LOGFONT tests run on the
 * framework fixture, because the face name goes through an ANSI code page they can switch. Paper
 * and option lookups run on a scripted manager instead: a test fills its maps, the helper under
 * test enumerates and reads attributes from it, and the answer is compared. The paper fixture
 * refills that manager before each test, so a test may overwrite codes or make an enumeration fail
 * without affecting the next one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "compat/testing/test_system.h"
#include "framework/ddm/ddm_adapter.h"
#include "framework/ddm/ddm_adapter_registration.h"
#include "framework/testing/fake_model_mgr.h"
#include "framework/testing/framework_fixture.h"

namespace Kppf::testing {
namespace {

// The size is the type's width times the count, so WORD(3) is 2 x 3 = 6. Types match by prefix and
// by case: WORDS(2) counts as WORD and gives 4, while word(2) gives 0. A missing or unfinished
// count is 1, but an explicit zero or negative count gives 0.
TEST(DdmDataTypeByteSize, SizesOfTypeTexts) {
  const struct {
    const char* text;
    int32_t size;
  } rows[] = {
      {"WORD(3)", 6},   {"STR(32)", 64}, {"DWORD", 4},     {"BIT", 0},        {"BIT(8)", 0},
      {"BYTE", 1},      {"BOOL(2)", 2},  {"CHAR(10)", 10}, {"SHORT(4)", 8},   {"LONG(2)", 8},
      {"FLOAT", 4},     {"DOUBLE(2)", 16}, {"STR", 2},     {"STR(", 2},       {"DWORD(0)", 0},
      {"WORDS(2)", 4},  {"word(2)", 0},  {"", 0},          {"STR(-3)", 0},    {"BYTE(92)", 92},
  };
  for (const auto& row : rows) EXPECT_EQ(GetDataTypeByteSize(row.text), row.size) << row.text;
}

TEST(DdmDataTypeByteSize, OnlyTheFirst63CharactersCount) {
  // The closing parenthesis beyond character 63 is not seen: count 1.
  const std::string longText = "STR(" + std::string(70, '1') + ")";
  // "STR(" takes 4 of the 63 characters, leaving 59 digits and no parenthesis. The result is one
  // 2-byte unit, the same as for "STR(" alone.
  EXPECT_EQ(GetDataTypeByteSize(longText), 2);
  // A huge count saturates instead of overflowing.
  EXPECT_EQ(GetDataTypeByteSize("DOUBLE(99999999999)"), INT32_MAX);
}

// The whole value must match: 0x7B5 and 0x17B0 are refused although they contain 0x7B. A caller
// therefore has to clear the low digit of a model id first, as GetDdmModelFamily does.
TEST(DdmModelFamily, InvertedFamilies) {
  for (WORD family : {0x7B0, 0x7C0, 0x7D0, 0x800, 0x810, 0x820, 0x830, 0x840, 0x850, 0x860}) {
    EXPECT_TRUE(IsInvertedDdmModelFamily(family)) << family;
  }
  for (WORD family : {0x0, 0x7A0, 0x7E0, 0x7F0, 0x870, 0x7B5, 0x17B0}) {
    EXPECT_FALSE(IsInvertedDdmModelFamily(family)) << family;
  }
}

// Builds a font whose fields before the face name fill exactly 28 bytes (five of 4 bytes, eight of
// 1 byte), the part the conversions copy unchanged.
LOGFONTA SampleFontA(const char* face) {
  LOGFONTA font;
  std::memset(&font, 0x5A, sizeof font);
  font.lfHeight = -13;
  font.lfWidth = 7;
  font.lfEscapement = 900;
  font.lfOrientation = 450;
  font.lfWeight = 700;
  font.lfItalic = 1;
  font.lfUnderline = 0;
  font.lfStrikeOut = 1;
  font.lfCharSet = 128;
  font.lfOutPrecision = 3;
  font.lfClipPrecision = 2;
  font.lfQuality = 5;
  font.lfPitchAndFamily = 0x31;
  std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
  // The copy stops at 32 bytes, so a longer name cannot overrun the field. The zero fill
  // terminates the name only when it has at most 31 bytes.
  std::memcpy(font.lfFaceName, face, std::min<size_t>(std::strlen(face), LF_FACESIZE));
  return font;
}

// The framework fixture supplies sys_, through which a test changes the ANSI code page used for
// face names.
class DdmLogFont : public ::Kppf::testing::FrameworkTest {
 protected:
};

TEST_F(DdmLogFont, WideningAndNarrowingRoundTrip) {
  const LOGFONTA in = SampleFontA("Caf\xe9 Sans");  // 1252: e acute
  LOGFONTW wide;
  // The filler shows up in the comparisons below if the conversion leaves a byte unwritten.
  std::memset(&wide, 0x77, sizeof wide);
  ASSERT_TRUE(LogFontAToW(in, wide));
  EXPECT_EQ(std::memcmp(&wide, &in, 28), 0);
  EXPECT_EQ(std::u16string(wide.lfFaceName), u"Caf\u00e9 Sans");
  // The name has 9 characters and its terminator sits at index 9, so the loop covers the tail that
  // must be zeroed.
  for (size_t i = 10; i < LF_FACESIZE; ++i) EXPECT_EQ(wide.lfFaceName[i], 0) << i;

  LOGFONTA back;
  std::memset(&back, 0x77, sizeof back);
  ASSERT_TRUE(LogFontWToA(wide, back));
  // Comparing the full structure works only because both face names are zero after their
  // terminator.
  EXPECT_EQ(std::memcmp(&back, &in, sizeof back), 0);
}

TEST_F(DdmLogFont, FaceNamesThatDoNotFit) {
  LOGFONTA unterminated = SampleFontA("");
  std::memset(unterminated.lfFaceName, 'A', LF_FACESIZE);
  LOGFONTW wide;
  EXPECT_FALSE(LogFontAToW(unterminated, wide));

  // 31 characters fit; the terminator takes the last unit.
  const std::string longest(31, 'B');
  ASSERT_TRUE(LogFontAToW(SampleFontA(longest.c_str()), wide));
  EXPECT_EQ(std::u16string(wide.lfFaceName).size(), 31u);

  LOGFONTW wideUnterminated{};
  for (auto& c : wideUnterminated.lfFaceName) c = u'W';
  LOGFONTA narrow;
  EXPECT_FALSE(LogFontWToA(wideUnterminated, narrow));

  // Under a double-byte code page 16 characters need 32 bytes: too long.
  sys_->setAnsiCodePage(932);
  LOGFONTW kana{};
  const std::u16string sixteen(16, u'\u3042');
  std::copy(sixteen.begin(), sixteen.end(), kana.lfFaceName);
  EXPECT_FALSE(LogFontWToA(kana, narrow));
  // Fifteen characters take 30 bytes, which leaves room for the terminator. The strlen below
  // counts bytes, not characters.
  const std::u16string fifteen(15, u'\u3042');
  LOGFONTW fits{};
  std::copy(fifteen.begin(), fifteen.end(), fits.lfFaceName);
  ASSERT_TRUE(LogFontWToA(fits, narrow));
  EXPECT_EQ(std::strlen(narrow.lfFaceName), 30u);
}

// A manager whose "PaperSize" enumerations and attributes a test fills.
class PaperModel : public ScriptedModelMgr {
 public:
  // Option lists keyed by the EnumOptions flags: 1 fixed sizes, 20 common forms, 8 local forms, 0
  // everything.
  std::map<DWORD, std::vector<std::string>> groups;
  // Flags whose enumeration fails even though their group is filled.
  std::vector<DWORD> failing;
  // Appends to `options` without clearing it. A flag with no group fails rather than giving an
  // empty list, so a test must fill each group it expects to be read.
  HRESULT EnumOptions(const std::string& feature, std::vector<std::string>& options, DWORD flags) override {
    if (feature != "PaperSize") return E_FAIL;
    for (DWORD f : failing) {
      if (f == flags) return E_FAIL;
    }
    auto it = groups.find(flags);
    if (it == groups.end()) return E_FAIL;
    options.insert(options.end(), it->second.begin(), it->second.end());
    return S_OK;
  }
  // Replaces an earlier code of the same option, which lets a test override what SetUp stored.
  void Code(const std::string& option, const std::string& code) {
    optionAttributes[{"PaperSize", option, "*DdmMap:"}] = {code};
  }
};

class DdmPaperCode : public ::testing::Test {
 protected:
  // The odd entries are deliberate: NoCode has no code, Custom appears only in the full list, and
  // Form1 has a code of 77 that its position among the forms must override.
  void SetUp() override {
    model_.groups[1] = {"A4", "Letter", "Legal", "NoCode"};
    model_.groups[20] = {"Form1", "Form2", "Form3", "Form4"};
    model_.groups[8] = {"Mine1", "Mine2"};
    model_.groups[0] = {"A4", "Letter", "Legal", "NoCode", "Form1", "Form2", "Form3", "Form4", "Mine1", "Mine2",
                        "Custom"};
    model_.Code("A4", "9");
    model_.Code("Letter", "0x1");
    model_.Code("Legal", "5");
    model_.Code("Custom", "0x101");
    model_.Code("Form1", "77");
  }
  PaperModel model_;
};

// Form1 gives 20000 + 0 despite its own code 77, and Form3 at index 2 gives 20002. Custom is in
// none of the three groups, so its own code 0x101 is used and comes back in decimal as 257.
TEST_F(DdmPaperCode, OptionToCode) {
  const std::pair<const char*, const char*> rows[] = {
      {"NotDefined", "0"}, {"A4", "9"},        {"Letter", "1"},   {"Legal", "5"},
      {"Form1", "20000"},  {"Form3", "20002"}, {"Mine2", "10001"}, {"Custom", "257"},
      {"NoCode", "256"},   {"Unknown", "256"},
  };
  for (const auto& [option, code] : rows) EXPECT_EQ(PaperSizeToDdmCode(model_, option), code) << option;
}

// The text must be a number as a whole, so 9x does not find A4. 20009 asks for form index 9 and
// 10005 for local index 5; neither exists and no fixed size has such a code, so both end as
// NotDefined.
TEST_F(DdmPaperCode, CodeToOption) {
  const std::pair<const char*, const char*> rows[] = {
      {"20002", "Form3"},    {"20000", "Form1"},      {"10001", "Mine2"},      {"9", "A4"},
      {"1", "Letter"},       {"5", "Legal"},          {"0", "NotDefined"},     {"", "NotDefined"},
      {"abc", "NotDefined"}, {"-9", "NotDefined"},    {"12", "NotDefined"},    {"20009", "NotDefined"},
      {"10005", "NotDefined"}, {"9x", "NotDefined"},
  };
  for (const auto& [code, option] : rows) EXPECT_EQ(DdmCodeToPaperSize(model_, code), option) << code;
}

// A4's unreadable code must not end the search. Letter and Legal then both mean 28, and the
// earlier one in the group wins.
TEST_F(DdmPaperCode, ReverseLookupReadsHexadecimalAndSkipsBadCodes) {
  model_.Code("A4", "0x");        // two characters: decimal, does not parse
  model_.Code("Letter", "0X1C");  // 28
  model_.Code("Legal", "28");
  EXPECT_EQ(DdmCodeToPaperSize(model_, "28"), "Letter");
  // An index beyond the forms goes on with the fixed sizes' codes.
  model_.Code("Legal", "20007");
  model_.Code("Letter", "3");
  EXPECT_EQ(DdmCodeToPaperSize(model_, "20007"), "Legal");
}

// Fixed sizes are tried first, so A4 still gets 9 while the common forms fail, but Form3 cannot
// get past that failure. In reverse, 10000 goes to the local forms and succeeds even though the
// fixed sizes fail.
TEST_F(DdmPaperCode, FailingEnumerations) {
  model_.failing = {20};
  EXPECT_EQ(PaperSizeToDdmCode(model_, "Form3"), "0");
  EXPECT_EQ(PaperSizeToDdmCode(model_, "A4"), "9");
  EXPECT_EQ(DdmCodeToPaperSize(model_, "20002"), "NotDefined");
  model_.failing = {1};
  EXPECT_EQ(PaperSizeToDdmCode(model_, "A4"), "0");
  EXPECT_EQ(DdmCodeToPaperSize(model_, "9"), "NotDefined");
  EXPECT_EQ(DdmCodeToPaperSize(model_, "10000"), "Mine1");
}

// NoCode is left out because it shares 256 with unknown names, so that code cannot lead back to
// one option.
TEST_F(DdmPaperCode, RoundTripOfEveryGroup) {
  for (const char* option : {"A4", "Letter", "Legal", "Form1", "Form2", "Form3", "Form4", "Mine1", "Mine2"}) {
    EXPECT_EQ(DdmCodeToPaperSize(model_, PaperSizeToDdmCode(model_, option)), option) << option;
  }
}

TEST(DdmOptionCode, CodesOfOptionsAndRanges) {
  PaperModel model;
  model.optionAttributes[{"Staple", "On", "*DdmMap:"}] = {"0x10"};
  model.optionAttributes[{"Staple", "Off", "*DdmMap:"}] = {"-2"};
  model.optionAttributes[{"PaperSize", "A4", "FormID"}] = {"9"};
  model.optionAttributes[{"PaperSize", "A4", "*DdmMap:"}] = {"70"};
  int32_t code = 0;
  EXPECT_TRUE(OptionDdmValue(model, "Staple", "On", code));
  EXPECT_EQ(code, 16);
  EXPECT_TRUE(OptionDdmValue(model, "Staple", "Off", code));
  EXPECT_EQ(code, -2);
  // A known value, to show that a failed lookup leaves the output as it was.
  code = 5;
  EXPECT_FALSE(OptionDdmValue(model, "Staple", "Half", code));
  EXPECT_EQ(code, 5);
  // Paper sizes are coded by their form id.
  EXPECT_TRUE(OptionDdmValue(model, "PaperSize", "A4", code));
  EXPECT_EQ(code, 9);

  std::vector<int32_t> range;
  EXPECT_FALSE(GetRangeValues(model, "Copies", range));
  model.featureAttributes[{"Copies", "*MaxValue:"}] = {"999"};
  EXPECT_FALSE(GetRangeValues(model, "Copies", range));
  model.featureAttributes[{"Copies", "*MinValue:"}] = {" -1"};
  EXPECT_TRUE(GetRangeValues(model, "Copies", range));
  // `range` is never cleared, so this exact match also proves that the two failed calls appended
  // nothing, even when only the maximum was known. The minimum's leading blank is accepted.
  EXPECT_EQ(range, (std::vector<int32_t>{-1, 999}));
}

// PDL names compare exactly: "ps" counts as not PS, and "PCLXL" is not taken for PCL. Family 0x800
// is inverted in the test above yet lies outside the kKisyuFamily set, so the two family lists
// must not be merged.
TEST(DdmRegistrationRows, ConditionsByFamilyAndPdlKind) {
  using C = DdmRowCondition;
  const struct {
    C condition;
    WORD family;
    const char* pdl;
    bool applies;
  } rows[] = {
      {C::kAlways, 0, "", true},          {C::kKisyuFamily, 0x7B0, "PCL", true},
      {C::kKisyuFamily, 0x7C0, "PS", true}, {C::kKisyuFamily, 0x7D0, "PCL", true},
      {C::kKisyuFamily, 0x860, "PCL", true}, {C::kKisyuFamily, 0x7E0, "PCL", false},
      {C::kKisyuFamily, 0x800, "PCL", false}, {C::kNotKisyuFamily, 0x7E0, "PCL", true},
      {C::kNotKisyuFamily, 0x7C0, "PCL", false}, {C::kNotPS, 0, "PCL", true},
      {C::kNotPS, 0, "QWL", true},        {C::kNotPS, 0, "PS", false},
      {C::kNotPS, 0, "ps", true},         {C::kNotPS, 0, "", true},
      {C::kPsPclTrnl, 0, "PS", true},     {C::kPsPclTrnl, 0, "PCL", true},
      {C::kPsPclTrnl, 0, "TRNL", true},   {C::kPsPclTrnl, 0, "QWL", false},
      {C::kPsPclTrnl, 0, "PCLXL", false}, {C::kPS, 0, "PS", true},
      {C::kPS, 0, "PCL", false},          {C::kQWL, 0, "QWL", true},
      {C::kQWL, 0, "TRNL", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(DdmRowApplies(row.condition, row.family, row.pdl), row.applies)
        << static_cast<int>(row.condition) << " " << row.family << " " << row.pdl;
  }
}

// Only bits 4 to 15 survive: 0x7C5 and its decimal form 1989 both give 0x7C0, and 0x12345 loses
// its top digit to give 0x2340. Unreadable text and a missing attribute both give 0.
TEST(DdmRegistrationRows, ModelFamilyFromTheModelId) {
  const std::pair<const char*, WORD> rows[] = {
      {"0x7C5", 0x7C0}, {"0X7e0", 0x7E0}, {"1989", 0x7C0}, {"abc", 0}, {"0x12345", 0x2340},
  };
  for (const auto& [text, family] : rows) {
    ScriptedModelMgr model;
    model.globals["*ModelID:"] = text;
    EXPECT_EQ(GetDdmModelFamily(model), family) << text;
  }
  ScriptedModelMgr none;
  EXPECT_EQ(GetDdmModelFamily(none), 0);
}

}  // namespace
}  // namespace Kppf::testing
