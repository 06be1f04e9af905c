#include "ui/favorites/favorite_node_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/platform/text_conv.h"

namespace sheetui {
namespace {

std::string U8(const std::u16string& text) { return Kppf::WideToUtf8(text); }

// The hexadecimal text of a font as the saved setting holds it.
std::string FontHex(LONG height, LONG weight, BYTE italic, const char16_t* face, BYTE underline = 0,
                    BYTE charSet = 1) {
  LOGFONTW font{};
  font.lfHeight = height;
  font.lfWeight = weight;
  font.lfItalic = italic;
  font.lfUnderline = underline;
  font.lfCharSet = charSet;
  for (size_t i = 0; face[i] && i + 1 < LF_FACESIZE; ++i) font.lfFaceName[i] = face[i];
  BYTE bytes[sizeof font];
  std::memcpy(bytes, &font, sizeof font);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (BYTE b : bytes) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

TEST(FavoriteNodeTextsTest, NumbersShowInTheSavedUnit) {
  struct Case {
    const char* feature;
    int32_t value;
    const char* units;
    const char* text;
  } cases[] = {
      {"Margins_Left", 52, "Millimeter", "5.2"},
      {"Margins_Left", 52, "Inches", "0.20"},
      {"Margins_Left", -52, "Millimeter", "-5.2"},
      {"Margins_Left", -52, "Inches", "-0.20"},
      {"MarginsEntry6_Bottom", 52, "Millimeter", "5.2"},
      {"LeftRightShift", 0, "Millimeter", "0.0"},
      {"TrimWidth", 1005, "Millimeter", "100.5"},
      {"CreepSize", 125, "Millimeter", "1.25"},
      {"CreepSize", 125, "Inches", "0.049"},
      {"ThickPaperCreepSize", -125, "Inches", "-0.049"},
      {"wmHorizontal", 254, "Millimeter", "25"},
      {"wmHorizontal", 255, "Millimeter", "26"},  // half up
      {"wmHorizontal", 254, "Inches", "1.0"},
      {"CenterMarginWidth", 127, "Inches", "0.5"},
      // Always millimetres with one decimal.
      {"TabMarginShiftValue", 52, "Inches", "5.2"},
      {"TabMarginShiftValue", 52, "Point", "5.2"},
      {"Margins_Left", 52, "Point", ""},
      {"Margins_Left", 52, "", ""},
      {"ScaleHorizontal", 10000, "Millimeter", "100.00"},
      {"ScaleVertical", 2505, "Point", "25.05"},
      {"ScaleVertical", -250, "Inches", "-2.50"},
      {"ScaleVertical", -5, "Inches", "-0.05"},
      {"ScaleHorizontal", -2147483647 - 1, "Inches", "-21474836.48"},
      {"Copies", -7, "Inches", "-7"},
      {"Copies", 2147483647, "Millimeter", "2147483647"},
      // Lengths beyond the unit record's 32 bits are not shown wrapped.
      {"Margins_Left", 2147483647, "Millimeter", ""},
      {"Margins_Left", -2147483647 - 1, "Inches", ""},
      {"Margins_Left", 21474836, "Millimeter", "2147483.6"},
      {"Margins_Left", 21474836, "Inches", ""},
      {"Margins_Left", 5454608, "Inches", "21474.83"},
      {"Margins_Left", 5454609, "Inches", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(U8(FormatFavoriteNumber(c.feature, c.value, c.units)), c.text)
        << c.feature << " " << c.value << " " << c.units;
}

TEST(FavoriteNodeTextsTest, NumberNamesLoseTheirPlaceholdersAndBrackets) {
  struct Case {
    const char16_t* name;
    const char16_t* text;
  } cases[] = {
      {u"Left [mm]", u"Left "},
      {u"Copies%s", u"Copies"},
      {u"Width [%s]:", u"Width :"},
      {u"A [x] b [y]", u"A  b "},
      {u"Open [ bracket", u"Open [ bracket"},
      {u"[a [b] c]", u" c]"},
      {u"100%", u"100%"},
      {u"%%s", u"%"},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanFavoriteNumberName(c.name), c.text) << U8(c.name);
}

TEST(FavoriteNodeTextsTest, DelayedTimesShowHoursAndMinutesWithoutLeadingZeros) {
  EXPECT_EQ(FormatFavoriteDelayedTime(0x0905), u"9:5");
  EXPECT_EQ(FormatFavoriteDelayedTime(0x173B), u"23:59");
  EXPECT_EQ(FormatFavoriteDelayedTime(0), u"0:0");
  // Bytes that need three digits show as they are; other bits play no part.
  EXPECT_EQ(FormatFavoriteDelayedTime(0x7FFFFFFF), u"255:255");
  EXPECT_EQ(FormatFavoriteDelayedTime(-1), u"255:255");
}

TEST(FavoriteNodeTextsTest, NameValueAndMarkAreJoined) {
  EXPECT_EQ(JoinFavoriteNodeText(u"Copies", u"3", true), u"*Copies : 3");
  EXPECT_EQ(JoinFavoriteNodeText(u"Paper Size", u"", false), u"Paper Size : ");
  EXPECT_EQ(MaskFavoriteSecret(u"abc123"), u"******");
  EXPECT_EQ(MaskFavoriteSecret(u""), u"");
}

TEST(FavoriteNodeTextsTest, ColourComponentsAreMarkedOnlyWhereTheyDifferFromTheDefault) {
  // Red 0x10, green 0x20, blue 0x30 against a default that differs in blue.
  const int32_t saved = 0x302010;
  const int32_t fallback = 0x402010;
  struct Case {
    int32_t component;
    bool usedDefault;
    const char16_t* text;
    bool marked;
  } cases[] = {
      {1, false, u"R : 16", false}, {2, false, u"G : 32", false}, {3, false, u"B : 48", true},
      {3, true, u"B : 48", false},  {0, false, u"", false},       {4, false, u"", false},
  };
  for (const Case& c : cases) {
    bool marked = !c.marked;
    EXPECT_EQ(FormatFavoriteColorComponent(c.component, saved, fallback, c.usedDefault, marked), c.text)
        << c.component;
    EXPECT_EQ(marked, c.marked) << c.component;
  }
}

TEST(FavoriteNodeTextsTest, FontComponentsShowFaceSizeAndStyle) {
  const std::string fallback = FontHex(-12, 400, 0, u"Arial");
  struct Case {
    std::string saved;
    int32_t component;
    UINT label;
    const char16_t* value;
    UINT style;
    bool marked;
  } cases[] = {
      {FontHex(-12, 400, 0, u"Arial"), 1, 20629, u"Arial", 0, false},
      {FontHex(-12, 400, 0, u"Courier"), 1, 20629, u"Courier", 0, true},
      {FontHex(-20, 400, 0, u"Arial"), 2, 20630, u"-20", 0, true},
      {FontHex(-12, 400, 0, u"Arial"), 2, 20630, u"-12", 0, false},
      {FontHex(-12, 400, 0, u"Arial"), 3, 20631, u"", 20632, false},
      {FontHex(-12, 400, 1, u"Arial"), 3, 20631, u"", 20633, true},
      {FontHex(-12, 0, 0, u"Arial"), 3, 20631, u"", 20632, true},
      {FontHex(-12, 0, 1, u"Arial"), 3, 20631, u"", 20633, true},
      {FontHex(-12, 700, 0, u"Arial"), 3, 20631, u"", 20634, true},
      {FontHex(-12, 700, 1, u"Arial"), 3, 20631, u"", 20635, true},
      {FontHex(-12, 600, 0, u"Arial"), 3, 20631, u"", 0, true},
      // Italic is bit 0 only.
      {FontHex(-12, 400, 2, u"Arial"), 3, 20631, u"", 20632, true},
      // The underline and character set count for the style mark.
      {FontHex(-12, 400, 0, u"Arial", 1), 3, 20631, u"", 20632, true},
      {FontHex(-12, 400, 0, u"Arial", 0, 128), 3, 20631, u"", 20632, true},
      // A text that is not exactly one font shows the label alone.
      {"", 1, 20629, u"", 0, false},
      {FontHex(-20, 400, 0, u"Arial").substr(2), 2, 20630, u"", 0, false},
      {FontHex(-20, 400, 0, u"Arial") + "00", 2, 20630, u"", 0, false},
      {std::string(184, 'Z'), 3, 20631, u"", 0, false},
  };
  for (const Case& c : cases) {
    FavoriteFontComponent out;
    ASSERT_TRUE(GetFavoriteFontComponent(c.component, c.saved, fallback, out));
    EXPECT_EQ(out.labelString, c.label) << c.saved;
    EXPECT_EQ(out.value, c.value) << c.saved;
    EXPECT_EQ(out.styleString, c.style) << c.saved;
    EXPECT_EQ(out.marked, c.marked) << c.saved;
  }
  FavoriteFontComponent out;
  EXPECT_FALSE(GetFavoriteFontComponent(0, fallback, fallback, out));
  EXPECT_FALSE(GetFavoriteFontComponent(4, fallback, fallback, out));
  // A default that does not decode leaves the saved font unshown too.
  ASSERT_TRUE(GetFavoriteFontComponent(2, FontHex(-20, 400, 0, u"Arial"), "00", out));
  EXPECT_EQ(out.value, u"");
  EXPECT_FALSE(out.marked);
}

TEST(FavoriteNodeTextsTest, AFaceNameWithoutTerminatorStopsAtTheField) {
  LOGFONTW font{};
  for (auto& unit : font.lfFaceName) unit = u'A';
  EXPECT_EQ(GetFavoriteFaceName(font), std::u16string(LF_FACESIZE, u'A'));
}

}  // namespace
}  // namespace sheetui
