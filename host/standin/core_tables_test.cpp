/*
 * Feeds short texts to ParseCoreTables and compares the filled tables, or the exact error, with
 * what the text form promises. Accepted input is checked for indices, font names and the attribute
 * bytes. Refused input runs through a table of cases, each pairing a text with its full message,
 * line number included. The last test reads sample tables from disk through LoadCoreTables, and
 * needs KP_SOURCE_DIR in the environment to find them. Each test builds its own CoreTables, so the
 * tests share no state and may run in any order.
 */
#include "host/standin/core_tables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace kphost {
namespace {

// Takes ints so that character literals, hex values and plain numbers can stand in one list; the
// cast narrows each to one byte.
std::vector<BYTE> Bytes(std::initializer_list<int> values) {
  std::vector<BYTE> out;
  for (int v : values) out.push_back(static_cast<BYTE>(v));
  return out;
}

TEST(CoreTablesTest, ReadsFeaturesOptionsDefaultsFontsAndConstraints) {
  CoreTables t;
  std::string error;
  // The text mixes CR LF with LF and indents with blanks and a tab, so the sizes and keywords
  // checked below also show that neither a CR nor the indentation ends up in a keyword.
  ASSERT_TRUE(ParseCoreTables("# comment\r\n"
                              "\n"
                              "feature Duplex\r\n"
                              "  option None\n"
                              "\toption DuplexTumble\n"
                              "feature MediaType\n"
                              "option Plain\n"
                              "option Transparency\n"
                              "default Transparency\n"
                              "constraint MediaType Transparency Duplex DuplexTumble\n"
                              "font Times New Roman =  Times-Roman \n"
                              "font Symbol =\n",
                              t, error))
      << error;
  // ASSERT rather than EXPECT wherever a size guards the indexing after it: a wrong size ends the
  // test instead of reading past the vector.
  ASSERT_EQ(t.features.size(), 2u);
  EXPECT_EQ(t.features[0].keyword, "Duplex");
  ASSERT_EQ(t.features[0].options.size(), 2u);
  EXPECT_EQ(t.features[0].options[1].keyword, "DuplexTumble");
  EXPECT_EQ(t.features[0].defaultOption, 0u);  // the first option without a default line
  EXPECT_EQ(t.features[1].defaultOption, 1u);
  ASSERT_EQ(t.constraints.size(), 1u);
  // The constraint keeps the order of its statement, not that of the features: MediaType, named
  // first, is feature 1, and Duplex is feature 0.
  EXPECT_EQ(t.constraints[0].feature1, 1u);
  EXPECT_EQ(t.constraints[0].option1, 1u);
  EXPECT_EQ(t.constraints[0].feature2, 0u);
  EXPECT_EQ(t.constraints[0].option2, 1u);
  // Blanks around the equals sign and at the line's end are dropped, while those inside a name
  // stay.
  EXPECT_EQ(t.fonts.at(u"Times New Roman"), u"Times-Roman");
  // An empty device name is still an entry of its own: at() would throw if the line had been
  // skipped.
  EXPECT_EQ(t.fonts.at(u"Symbol"), u"");
  EXPECT_EQ(t.FindOption(0, "None"), 0u);
  // Only features 0 and 1 exist; an index past the end must give npos, not an access outside the
  // vector.
  EXPECT_EQ(t.FindOption(5, "None"), CoreTables::npos);
  EXPECT_EQ(t.FindFeature("duplex"), CoreTables::npos);  // keywords are case-sensitive
}

TEST(CoreTablesTest, AttributeValuesAreTheBytesTheHelperHandsOut) {
  struct Case {
    // TYPE and VALUE as they follow an attribute's name; the loop puts the scope and the name in
    // front.
    const char* statement;
    DWORD type;
    // Numbers are expected low byte first, negatives in two's complement: 612 is 0x264, so 64 02
    // 00 00, and -792 is 0xFFFFFCE8, so E8 FC FF FF.
    std::vector<BYTE> data;
  } cases[] = {
      {"bool true", kADT_BOOL, Bytes({1})},
      {"bool 0", kADT_BOOL, Bytes({0})},
      {"int -2", kADT_INT, Bytes({0xFE, 0xFF, 0xFF, 0xFF})},
      {"long 258", kADT_LONG, Bytes({2, 1, 0, 0})},
      {"dword 0xA0B0C0D0", kADT_DWORD, Bytes({0xD0, 0xC0, 0xB0, 0xA0})},
      {"dword 4294967295", kADT_DWORD, Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
      {"ascii Paper  Size", kADT_ASCII, Bytes({'P', 'a', 'p', 'e', 'r', ' ', ' ', 'S', 'i', 'z', 'e', 0})},
      {"ascii", kADT_ASCII, Bytes({0})},
      {"unicode A\xC3\xA9", kADT_UNICODE, Bytes({'A', 0, 0xE9, 0, 0, 0})},
      {"binary 00ff 7A", kADT_BINARY, Bytes({0x00, 0xFF, 0x7A})},
      {"size 612 -792", kADT_SIZE, Bytes({0x64, 2, 0, 0, 0xE8, 0xFC, 0xFF, 0xFF})},
      {"rect 1 2 3 4", kADT_RECT, Bytes({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0})},
      {"customsize 0 -1 258 1 2 3", kADT_CUSTOMSIZEPARAMS,
       Bytes({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 1, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    CoreTables t;
    std::string error;
    // One text puts the same statement in all three scopes. The order matters: the feature
    // attribute needs a feature before it, and the option attribute an option.
    const std::string text = std::string("global-attribute G ") + c.statement +
                             "\nfeature F\nfeature-attribute A " + c.statement + "\noption O\noption-attribute B " +
                             c.statement + "\n";
    ASSERT_TRUE(ParseCoreTables(text, t, error)) << c.statement << ": " << error;
    // The three names differ and at() throws on an absent one, so an attribute filed under the
    // wrong scope fails the test.
    for (const CoreAttribute* a :
         {&t.globals.at("G"), &t.features[0].attributes.at("A"), &t.features[0].options[0].attributes.at("B")}) {
      // The bytes alone would not tell int from long, as both are four-byte signed numbers.
      EXPECT_EQ(a->type, c.type) << c.statement;
      EXPECT_EQ(a->data, c.data) << c.statement;
    }
  }
}

TEST(CoreTablesTest, RefusesMalformedLinesWithTheirNumberAndReason) {
  struct Case {
    // A string_view with an explicit length carries the cases that hold a NUL; built from a plain
    // literal, it would end at that NUL and the refusal would not be reached.
    std::string_view text;
    const char* error;
  } cases[] = {
      {"feature F\noption O\nfeatures G\n", "line 3: unknown statement: features"},
      {"option O\n", "line 1: option before any feature"},
      {"feature F\nfeature G\noption O\n", "line 2: feature F has no option"},
      {"feature F\n", "line 1: feature F has no option"},
      {"feature F\noption O\n\n\nfeature F\n", "line 5: feature F defined twice"},
      {"feature F\noption O\noption O\n", "line 3: option O defined twice"},
      {"feature F G\n", "line 1: unexpected text after the keyword"},
      {"feature\n", "line 1: missing or invalid keyword"},
      {"feature F\xC3\xA9\n", "line 1: missing or invalid keyword"},
      {"feature F\noption O\ndefault P\n", "line 3: default is not an option defined before it"},
      {"feature F\noption O\ndefault O\ndefault O\n", "line 4: second default of feature F"},
      {"feature-attribute A int 1\n", "line 1: feature-attribute before any feature"},
      {"feature F\noption-attribute A int 1\n", "line 2: option-attribute before any option"},
      {"global-attribute A float 1.5\n", "line 1: unknown attribute type: float"},
      {"global-attribute A\n", "line 1: missing attribute type"},
      {"global-attribute A int 1\nglobal-attribute A int 2\n", "line 2: attribute A defined twice"},
      {"global-attribute A int 2147483648\n", "line 1: not a 32-bit signed number: 2147483648"},
      {"global-attribute A int 1 2\n", "line 1: expected 1 number(s)"},
      {"global-attribute A size 1\n", "line 1: expected 2 number(s)"},
      {"global-attribute A customsize 0 1 2 3\n", "line 1: custom-size parameters are triples of order, minimum and maximum"},
      {"global-attribute A customsize\n", "line 1: custom-size parameters are triples of order, minimum and maximum"},
      {"global-attribute A bool yes\n", "line 1: a bool is true, false, 1 or 0"},
      {"global-attribute A dword -1\n", "line 1: a dword is one unsigned decimal or 0x hexadecimal number"},
      {"global-attribute A dword 0x\n", "line 1: a dword is one unsigned decimal or 0x hexadecimal number"},
      {"global-attribute A binary 0g\n", "line 1: binary data is pairs of hexadecimal digits"},
      {"global-attribute A binary abc\n", "line 1: binary data is pairs of hexadecimal digits"},
      {"global-attribute A unicode \xC3\n", "line 1: text is not UTF-8"},
      {"global-attribute A ascii a\rb\n", "line 1: control character inside the line"},
      {std::string_view("global-attribute A ascii a\0b\n", 29), "line 1: control character inside the line"},
      {std::string_view("feature F\noption O\0P\n", 21), "line 2: control character inside the line"},
      {"font Arial Helvetica\n", "line 1: a font statement is TRUETYPE = DEVICE"},
      {"font = Helvetica\n", "line 1: missing TrueType font name"},
      {"font Arial = A\nfont Arial = B\n", "line 2: font substituted twice"},
      {"feature F\noption O\nconstraint F O G O\n", "line 3: constraint names a feature not defined before it"},
      {"feature F\noption O\nfeature G\noption O\nconstraint F X G O\n",
       "line 5: constraint names an option not defined before it"},
      {"feature F\noption O\noption P\nconstraint F O F P\n", "line 4: a constraint joins two different features"},
      {"feature F\noption O\nconstraint F O\n", "line 3: a constraint is F1 O1 F2 O2"},
  };
  for (const Case& c : cases) {
    // Fresh tables for each case, since a refused text leaves behind what was read before the bad
    // line.
    CoreTables t;
    std::string error;
    EXPECT_FALSE(ParseCoreTables(c.text, t, error)) << c.text;
    // The whole message is compared, so the line number counts too: blank lines are included in
    // it, and a feature without options is reported at the next feature statement or, for the last
    // one, at the end of the text.
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(CoreTablesTest, RefusesMoreFeaturesThanADevmodeCanIndex) {
  std::string text;
  for (size_t i = 0; i <= kMaxCoreFeatures; ++i) text += "feature F" + std::to_string(i) + "\noption O\n";
  CoreTables t;
  std::string error;
  EXPECT_FALSE(ParseCoreTables(text, t, error));
  EXPECT_EQ(error, "line " + std::to_string(2 * kMaxCoreFeatures + 1) + ": too many features");
}

TEST(CoreTablesTest, SampleModelTablesLoad) {
  const char* source = std::getenv("KP_SOURCE_DIR");
  // Must stop the test here: a path cannot be built from a null pointer.
  ASSERT_NE(source, nullptr);
  const std::filesystem::path sample = std::filesystem::path(source) / "data" / "sample";
  CoreTables uni, ps;
  std::string error;
  ASSERT_TRUE(LoadCoreTables(sample / "KPSAMPLE_UNIDRV.features", uni, error)) << error;
  ASSERT_TRUE(LoadCoreTables(sample / "KPSAMPLE_PSCRIPT.features", ps, error)) << error;
  EXPECT_NE(uni.FindFeature("Duplex"), CoreTables::npos);
  EXPECT_NE(ps.FindFeature("%PageOrder"), CoreTables::npos);
  EXPECT_NE(ps.FindFeature("%MetafileSpooling"), CoreTables::npos);
  const size_t option1 = ps.FindFeature("Option1");
  // npos as an index would reach far outside the vector.
  ASSERT_NE(option1, CoreTables::npos);
  // sizeof counts the literal's closing NUL, as the stored ascii value does: 18 characters and the
  // NUL make 19. Only the length is compared, not the text.
  EXPECT_EQ(ps.features[option1].attributes.at("OpenGroupType").data.size(), sizeof("InstallableOptions"));

  EXPECT_FALSE(LoadCoreTables(sample / "missing.features", uni, error));
  // Looks for a part of the message only, because the directory in front of the file name differs
  // between machines.
  EXPECT_NE(error.find("missing.features: cannot be read"), std::string::npos) << error;
}

}  // namespace
}  // namespace kphost
