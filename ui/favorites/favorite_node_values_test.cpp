/*
 * Tests the text and mark that each kind of setting node gets from CFavoriteNodeValueTexts. A test
 * writes values into the saved setting "Mine" through a favorite store and sets options of the
 * model, such as "Units" or "MultipleUp", directly in dm_.current. Show then builds a fresh
 * working list, selects "Mine" in it and runs one reader. What was written decides the value and
 * the mark, while the model decides how the value is worded, so both must be set before Show is
 * called.
 */
#include "ui/favorites/favorite_node_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/platform/text_conv.h"
#include "ui/testing/favorites_fixture.h"

namespace sheetui {
namespace {

// What a control's title cleaning does here: access keys removed.
std::u16string Clean(const std::u16string& text) { return Kppf::StripAccelerators(text); }

// Gives the raw bytes of a LOGFONTW in memory order, two lower-case hex digits per byte, so a
// height of -12 starts the text with "f4ffffff". The structure is zeroed first, so fonts with
// equal arguments give equal text. The copy stops one character before LF_FACESIZE, which keeps
// the face name terminated.
std::string FontHex(LONG height, LONG weight, BYTE italic, const char16_t* face) {
  LOGFONTW font{};
  font.lfHeight = height;
  font.lfWeight = weight;
  font.lfItalic = italic;
  for (size_t i = 0; face[i] && i + 1 < LF_FACESIZE; ++i) font.lfFaceName[i] = face[i];
  BYTE bytes[sizeof font];
  std::memcpy(bytes, &font, sizeof font);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (BYTE b : bytes) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

// The selected entry is "Mine", whose values the test writes.
class FavoriteNodeValuesTest : public testing::FavoriteStoreTest {
 protected:
  void SetUp() override {
    FavoriteStoreTest::SetUp();
    AddFeature("Margins_Left", "OEMDM", "0");
    AddFeature("CreepSize", "OEMDM", "0");
    AddFeature("HFFont", "OEMDM", "");
    AddFeature("DelayedPrintTime", "OEMDM", "0");
    AddFeature("wmColor", "OEMDM", "255");
    AddFeature("wmLogfont", "OEMDM", "");
    AddFeature("ImageOrder", "OEMDM", "Regular_Horz");
    AddFeature("MarginsEntry1_PaperSize", "OEMDM", "NotDefined");
    for (int i = 1; i <= 20; ++i) AddFeature(i < 10 ? "SeparatorLocation0" + std::to_string(i)
                                                    : "SeparatorLocation" + std::to_string(i),
                                             "OEMDM", "0");
    // The default font that the font component test compares with: Arial, height -12, weight 400,
    // upright.
    dm_.featureAttributes[{"wmLogfont", "DefaultOption"}] = {FontHex(-12, 400, 0, u"Arial")};
    dm_.AddOption("PaperSize", "A4", u"A&4");
    dm_.AddOption("PaperSize", "A3", u"A3");
    // "unknown" is the option's display text here, not its name; this lets the tests check that it
    // is shown as nothing.
    dm_.AddOption("PaperSize", "Custom", u"unknown");
    dm_.AddOption("Duplex", "None", u"Off");
    dm_.AddOption("ImageOrder", "Regular_Horz", u"Left to Right");
    dm_.AddOption("ImageOrder", "Converse_Horz", u"Right to Left");
    dm_.AddOption("MarginsEntry1_PaperSize", "Custom", u"unknown");
    dm_.AddOption("MarginsEntry1_PaperSize", "A4", u"A4 (210 x 297)");
    dm_.strings[20540] = u"(none)";
    dm_.strings[13423] = u"Left";
    dm_.strings[13424] = u"Right";
    // Each label string spells its own id, so an expected text shows which string was loaded.
    for (UINT id = 20629; id <= 20635; ++id) dm_.strings[id] = u"s" + Kppf::Utf8ToWide(std::to_string(id));
    CUICmd_Favorite store(&dm_);
    ASSERT_TRUE(store.AddEntry(u"Mine"));
  }

  // A failing ASSERT leaves only this helper: the test is marked as failed, but its remaining
  // lines still run.
  void Write(const std::string& feature, const std::u16string& value) {
    CUICmd_Favorite store(&dm_);
    ASSERT_TRUE(store.WriteValue(u"Mine", feature, value));
  }

  // The texts over a fresh working list with "Mine" selected.
  template <class Read>
  FavoriteNodeText Show(Read read) {
    // The list is built on each call so that it sees what Write stored just before. The texts
    // object borrows the list and the data manager, so the result is returned by value before both
    // locals go.
    CFavoriteDataCache cache(&dm_);
    cache.SetSelectedIndex(cache.IndexOf(u"Mine"));
    CFavoriteNodeValueTexts texts(&dm_, &cache, Clean);
    return read(texts);
  }
};

// "Duplex" is never written to "Mine", so its option text appears without a mark, while the
// written "PaperSize" has one.
TEST_F(FavoriteNodeValuesTest, HeldValuesAreMarkedAndDefaultsAreNot) {
  Write("PaperSize", u"A3");
  EXPECT_EQ(Show([](auto& t) { return t.PickOne("PaperSize", u"&Paper"); }).text, u"*Paper : A3");
  EXPECT_TRUE(Show([](auto& t) { return t.PickOne("PaperSize", u"&Paper"); }).marked);
  const FavoriteNodeText duplex = Show([](auto& t) { return t.PickOne("Duplex", u"Duplex"); });
  EXPECT_EQ(duplex.text, u"Duplex : Off");
  EXPECT_FALSE(duplex.marked);
  // Without a name the node shows nothing.
  EXPECT_EQ(Show([](auto& t) { return t.PickOne("Duplex", u""); }).text, u"");
}

TEST_F(FavoriteNodeValuesTest, TextsOfTheNodeKinds) {
  Write("PaperSize", u"Custom");
  Write("Pin", u"123456");
  Write("OwnerName", u"Ann");
  // Margins are held in tenths of a millimetre, so -52 reads -5.2 here; the creep size below is
  // held in hundredths, so 125 reads 1.25.
  Write("Margins_Left", u"-52");
  Write("CreepSize", u"125");
  // The high byte holds the hours and the low byte the minutes: 0x09 and 0x05 give "9:5", without
  // leading zeros.
  Write("DelayedPrintTime", u"0x0905");
  Write("SeparatorLocation01", u"3");
  // Location 02 keeps its default 0 and is left out, so the list reads "3,10" with no gap.
  Write("SeparatorLocation03", u"10");
  Write("MarginsEntry1_PaperSize", u"Custom");
  Write("ImageOrder", u"Converse_Horz");
  dm_.current["Units"] = "Millimeter";
  dm_.current["MultipleUp"] = "2Up";
  // The lambdas capture nothing, so they convert to the plain function pointer in the table. In
  // the margin row, cleaning takes "[%s]" off the name but keeps the blank before it, hence two
  // blanks before the colon.
  struct Case {
    const char* what;
    FavoriteNodeText (*read)(CFavoriteNodeValueTexts&);
    const char16_t* text;
    bool marked;
  } cases[] = {
      {"unknown paper", [](auto& t) { return t.PickOne("PaperSize", u"Paper"); }, u"*Paper : ", true},
      {"secret", [](auto& t) { return t.Text("Pin", u"PIN"); }, u"*PIN : ******", true},
      {"text", [](auto& t) { return t.Text("OwnerName", u"Owner"); }, u"*Owner : Ann", true},
      {"margin", [](auto& t) { return t.Number("Margins_Left", u"Left [%s]"); }, u"*Left  : -5.2", true},
      {"creep", [](auto& t) { return t.Number("CreepSize", u"Creep"); }, u"*Creep : 1.25", true},
      {"copies", [](auto& t) { return t.Number("Copies", u"Copies"); }, u"Copies : 1", false},
      {"time", [](auto& t) { return t.DelayedPrintTime(u"Time"); }, u"*Time : 9:5", true},
      {"separators", [](auto& t) { return t.SeparatorLocations(u"Separators"); }, u"*Separators : 3,10", true},
      {"empty header font", [](auto& t) { return t.HFFont(u"Font"); }, u"Font : (none)", false},
      {"margins entry unknown", [](auto& t) { return t.MarginsEntry("MarginsEntry1_PaperSize"); }, u"*", true},
      {"image order 2up", [](auto& t) { return t.ImageOrder(u"Order"); }, u"*Order : Right", true},
      {"mixed size of an unknown paper", [](auto& t) { return t.MixPageSize(u"Mixed"); }, u"*Mixed : ", true},
  };
  // The message names the failing row, as all rows share these two checks.
  for (const Case& c : cases) {
    const FavoriteNodeText shown = Show(c.read);
    EXPECT_EQ(shown.text, c.text) << c.what;
    EXPECT_EQ(shown.marked, c.marked) << c.what;
  }
}

TEST_F(FavoriteNodeValuesTest, UnitsAndPartnersFollowTheModel) {
  Write("Margins_Left", u"52");
  Write("PaperSize", u"A3");
  dm_.current["Units"] = "Inches";
  // 52 tenths are 5.2 mm, and 5.2 / 25.4 = 0.2047, shown with two decimals.
  EXPECT_EQ(Show([](auto& t) { return t.Number("Margins_Left", u"Left"); }).text, u"*Left : 0.20");
  // No number text exists for this unit; the name, the separator and the mark remain.
  dm_.current["Units"] = "Point";
  EXPECT_EQ(Show([](auto& t) { return t.Number("Margins_Left", u"Left"); }).text, u"*Left : ");
  EXPECT_EQ(Show([](auto& t) { return t.MixPageSize(u"Mixed"); }).text, u"*Mixed : A4");
  // Only "2Up" swaps in the strings 13423 and 13424, so "4Up" shows the option's own text.
  dm_.current["MultipleUp"] = "4Up";
  Write("ImageOrder", u"Converse_Horz");
  EXPECT_EQ(Show([](auto& t) { return t.ImageOrder(u"Order"); }).text, u"*Order : Right to Left");
}

TEST_F(FavoriteNodeValuesTest, TheTrimWidthShowsTheFinishedWidth) {
  AddFeature("TrimWidth", "OEMDM", "0");
  // The saved value is the amount trimmed, in tenths of a millimetre: 2970 / 2 - 100 = 1385, shown
  // as 138.5.
  Write("TrimWidth", u"100");
  dm_.current["Units"] = "Millimeter";
  dm_.current["BookletTrim"] = "Off";
  dm_.current["TrimWidthLongEdgeSize"] = "2970";
  // Half of the 297 mm long edge less the 10 mm trimmed.
  EXPECT_EQ(Show([](auto& t) { return t.Number("TrimWidth", u"Width"); }).text, u"*Width : 138.5");
}

TEST_F(FavoriteNodeValuesTest, HeaderFooterFontsAreMarkedOnlyForARealHeldFont) {
  // The value is held, yet it equals string 20540, so it counts as no font and gets no mark.
  Write("HFFont", u"(none)");
  EXPECT_EQ(Show([](auto& t) { return t.HFFont(u"Font"); }).text, u"Font : (none)");
  Write("HFFont", u"Courier");
  const FavoriteNodeText shown = Show([](auto& t) { return t.HFFont(u"Font"); });
  EXPECT_EQ(shown.text, u"*Font : Courier");
  EXPECT_TRUE(shown.marked);
}

TEST_F(FavoriteNodeValuesTest, ColourAndFontComponentsCompareWithTheDefault) {
  Write("wmColor", u"16711935");  // red 255, blue 255 against the default red 255
  // Red is the lowest byte: 0xFF00FF against the default 0x0000FF differs only in the third byte,
  // so blue alone is marked.
  const char16_t* colours[] = {u"R : 255", u"G : 0", u"*B : 255"};
  for (int32_t c = 1; c <= 3; ++c)
    EXPECT_EQ(Show([c](auto& t) { return t.ColorComponent(c); }).text, colours[c - 1]) << c;

  Write("wmLogfont", Kppf::Utf8ToWide(FontHex(-12, 700, 1, u"Arial")));
  // Face and height equal the default font's. Weight 700 with italic does not match 400 upright,
  // so only the style line is marked.
  const char16_t* fonts[] = {u"s20629 : Arial", u"s20630 : -12", u"*s20631 : s20635"};
  for (int32_t c = 1; c <= 3; ++c)
    EXPECT_EQ(Show([c](auto& t) { return t.FontComponent(c); }).text, fonts[c - 1]) << c;
  // Two bytes are too few for a LOGFONTW, so the label stands alone, without size or mark.
  Write("wmLogfont", u"0102");
  EXPECT_EQ(Show([](auto& t) { return t.FontComponent(2); }).text, u"s20630 : ");
}

TEST_F(FavoriteNodeValuesTest, ProfilesAndTheGreyOutputChoice) {
  AddFeature("ProfileMonitor", "OEMDM", "sRGB");
  AddFeature("MonitorICCSetting", "OEMDM", "");
  AddFeature("AppSpecifiedColorWhenOutputColorGray", "OEMDM", "Off");
  dm_.AddOption("ProfileMonitor", "sRGB", u"s&RGB");
  dm_.AddOption("ProfileMonitor", "FileName", u"File");
  dm_.AddOption("AppSpecifiedColorWhenOutputColorGray", "Off", u"&Off");
  Write("MonitorICCSetting", u"Mon\u00e9.icc");
  // The model's own option picks what is shown: the file while it is
  // "FileName", the option text otherwise.
  dm_.current["ProfileMonitor"] = "FileName";
  // The mark comes from the held "MonitorICCSetting"; "ProfileMonitor" itself is not written to
  // "Mine", which is why the option text below has none.
  EXPECT_EQ(Show([](auto& t) { return t.ProfileName("ProfileMonitor", u"Monitor"); }).text,
            u"*Monitor : Mon\u00e9.icc");
  dm_.current["ProfileMonitor"] = "sRGB";
  const FavoriteNodeText option = Show([](auto& t) { return t.ProfileName("ProfileMonitor", u"Monitor"); });
  EXPECT_EQ(option.text, u"Monitor : sRGB");
  EXPECT_FALSE(option.marked);
  // "&&" left after the cleaning is stripped once more; line feeds go.
  EXPECT_EQ(Show([](auto& t) { return t.AppSpecifiedColorWhenOutputColorGray(u"Use &&&&app\ncolours"); }).text,
            u"Use &appcolours : Off");
  // A single "&" is gone after the first cleaning, so no second one follows. In the case above,
  // four become two and then one. The line feed is dropped without a blank in its place.
  EXPECT_EQ(Show([](auto& t) { return t.AppSpecifiedColorWhenOutputColorGray(u"Use &app\ncolours"); }).text,
            u"Use appcolours : Off");
}

}  // namespace
}  // namespace sheetui
