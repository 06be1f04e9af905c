/*
 * Checks the mixed-size rules and both summaries against a scripted model by comparing exact
 * strings. The rule tests build models of their own. The summary tests share a fixture whose SetUp
 * fills a plain baseline; a test then changes the few options it is about, and Text() builds the
 * summary anew. FinishingSummaryTest adds the finishing options to that baseline and has a Text()
 * for the other builder. Several tests change one model step by step, so the order of their checks
 * matters.
 */
#include "ui/tabs/paper_summary.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/platform/text_conv.h"
#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

// The scripted model with the constraint macros a test lists.
class SummaryDataMgr : public testing::ScriptedDataMgr {
 public:
  // Tells an undefined macro (false) from a defined but empty one (true with nothing added), so
  // both cases can be tested. The feature argument is ignored, and the options are appended to
  // what the caller passes.
  bool EvaluateMacro(const std::string& macro, const std::string&, std::vector<std::string>& options) override {
    const auto it = macros.find(macro);
    if (it == macros.end()) return false;
    options.insert(options.end(), it->second.begin(), it->second.end());
    return true;
  }
  std::map<std::string, std::vector<std::string>> macros;
};

TEST(MixedSizePartnerTest, TenPairsMatchedExactly) {
  const std::pair<const char*, const char*> pairs[] = {
      {"A3", "A4"},          {"A4", "A3"},      {"B4", "B5"},           {"B5", "B4"},
      {"Tabloid", "Letter"}, {"Letter", "Tabloid"}, {"8KAI", "16KAI"}, {"16KAI", "8KAI"},
      {"8KAI_GCO", "16KAI_GCO"}, {"16KAI_GCO", "8KAI_GCO"},
  };
  for (const auto& [paper, partner] : pairs) {
    // The old text shows that a match overwrites the string and, further down, that a miss clears
    // it.
    std::string found = "stale";
    EXPECT_TRUE(GetMixedSizePartner(paper, found)) << paper;
    EXPECT_EQ(found, partner);
  }
  // Near misses: wrong case, a trailing blank, an empty name and a size that has no partner.
  for (const char* none : {"a4", "Legal", "", "A4 ", "letter"}) {
    std::string found = "stale";
    EXPECT_FALSE(GetMixedSizePartner(none, found)) << none;
    EXPECT_EQ(found, "");
  }
}

// Text A or B by the mixed-size switch, the Second pattern and, for the
// small and big papers, rotation and orientations.
TEST(MixSizeInfoTextTest, ChoosesByPaperRotationAndOrientations) {
  struct Case {
    const char* mix;
    const char* pattern;
    const char* fit;
    const char* paper;
    const char* rotation;
    const char* orientation;
    const char* mixOrientation;
    MixSizeInfoText text;
  } cases[] = {
      {"False", "Second", "On", "A4", "Portrait", "Portrait", "Landscape", MixSizeInfoText::kA},
      {"True", "Second", "On", "A4", "Off", "Portrait", "Landscape", MixSizeInfoText::kA},
      {"True", "Second", "On", "Legal", "Auto", "Portrait", "Portrait", MixSizeInfoText::kB},
      {"True", "First", "On", "Legal", "Auto", "Portrait", "Landscape", MixSizeInfoText::kA},
      // small paper, free rotation: B only for Portrait with Landscape mixed pages
      {"True", "First", "On", "A4", "Auto", "Portrait", "Landscape", MixSizeInfoText::kB},
      {"True", "First", "Off", "A4", "Off", "Landscape", "Portrait", MixSizeInfoText::kA},
      // small paper, fixed rotation: the other way round
      {"True", "Second", "Off", "A4", "Portrait", "Portrait", "Landscape", MixSizeInfoText::kA},
      {"True", "First", "On", "A4", "Landscape", "Landscape", "Landscape", MixSizeInfoText::kB},
      // big paper: the special pair is Landscape with Portrait mixed pages
      {"True", "First", "On", "A3", "Auto", "Landscape", "Portrait", MixSizeInfoText::kB},
      {"True", "First", "On", "A3", "Auto", "Portrait", "Landscape", MixSizeInfoText::kA},
      {"True", "First", "On", "A3", "Portrait", "Landscape", "Portrait", MixSizeInfoText::kA},
      {"True", "First", "On", "A3", "Landscape", "Portrait", "Portrait", MixSizeInfoText::kB},
  };
  for (const Case& c : cases) {
    SummaryDataMgr dm;
    // Legal is in neither list, so its B in the third row comes from the "Second" pattern and its
    // A in the fourth from the final fallback. The first row would get B by that pattern; it
    // expects A because mixed sizes are off.
    dm.macros["@CM_PaperSize_Small"] = {"A4", "B5"};
    dm.macros["@CM_PaperSize_Big"] = {"A3", "B4"};
    dm.current = {{"EnableMixSizePrint", c.mix},  {"pfsst_MixSizeSettingPattern", c.pattern},
                  {"FitToOrientation", c.fit},    {"PaperSize", c.paper},
                  {"ImageRotation", c.rotation},  {"Orientation", c.orientation},
                  {"MixPageOrientation", c.mixOrientation}};
    EXPECT_EQ(ChooseMixSizeInfoText(&dm), c.text)
        << c.mix << " " << c.pattern << " " << c.paper << " " << c.rotation << " " << c.orientation;
  }
}

TEST(MixSizeInfoTextTest, PaperInMacro) {
  // One model goes through an undefined, an empty and a filled list. At the end the current size
  // is removed, and the answer is false although the list still holds "A4".
  SummaryDataMgr dm;
  dm.current["PaperSize"] = "A4";
  EXPECT_FALSE(IsCurrentPaperSizeInMacro(&dm, "@CM_PaperSize_Small"));  // undefined
  dm.macros["@CM_PaperSize_Small"] = {};
  EXPECT_FALSE(IsCurrentPaperSizeInMacro(&dm, "@CM_PaperSize_Small"));
  dm.macros["@CM_PaperSize_Small"] = {"a4", "A4"};
  EXPECT_TRUE(IsCurrentPaperSizeInMacro(&dm, "@CM_PaperSize_Small"));
  dm.current.erase("PaperSize");
  EXPECT_FALSE(IsCurrentPaperSizeInMacro(&dm, "@CM_PaperSize_Small"));
}

// A model of the paper settings: names carry access keys and title
// variants ("short|long": the title is the long one) so that the summary's
// title and strip steps show.
class PaperSummaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_.dataMgr = &dm_;
    // Stands in for the control: the text after the bar is the title, and a text without a bar is
    // its own title. "Sz|Paper &Size" gives "Paper &Size", and stripping the access key leaves
    // "Paper Size".
    context_.title = [](const std::u16string& text) {
      const size_t bar = text.find(u'|');
      return bar == std::u16string::npos ? text : text.substr(bar + 1);
    };
    dm_.featureNames = {{"PaperSize", u"Sz|Paper &Size"},     {"PaperColor", u"Paper &Colour"},
                        {"PaperType", u"Paper &Type"},        {"Parentheses_Left", u"("},
                        {"Parentheses_Right", u")"},          {"ZFoldHalfSheet", u"&Z-fold"},
                        {"BiFoldMultipleTitle", u"Bi-fold"},  {"BiFoldSingleTitle", u"Single fold"}};
    dm_.strings = {{3038, u"&Mixed sizes"},   {3039, u"&Tray"},  {3040, u"Front cover"}, {3041, u"Back cover"},
                   {3042, u"Separators"},     {3043, u"OHP separators"}, {3044, u"Automatic"},
                   {35091, u"()"},            {35092, u"[]"}};
    for (auto [option, name] : std::initializer_list<std::pair<const char*, const char16_t*>>{
             {"A4", u"x|A4"}, {"A3", u"A3 name"}, {"Legal", u"Legal"}})
      dm_.optionNames[{"PaperSize", option}] = name;
    dm_.optionNames[{"PaperColor", "White"}] = u"White";
    dm_.optionNames[{"PaperColor", "Yellow"}] = u"Yellow";
    dm_.optionNames[{"PaperType", "Plain"}] = u"Plain";
    dm_.optionNames[{"PaperType", "Tab2"}] = u"Tab stock";
    dm_.optionNames[{"PaperType", "Heavy"}] = u"Heavy [120 gsm]";
    dm_.optionNames[{"BypassPaperType", "Thick"}] = u"Thick";
    for (auto [option, name] : std::initializer_list<std::pair<const char*, const char16_t*>>{
             {"Auto", u"Auto select"}, {"Tray1", u"Tray 1"}, {"Tray2", u"Tray 2"}, {"Bypass", u"Bypass tray"}}) {
      // The order of these calls sets the bin indexes: Auto 0, Tray1 1, Tray2 2, Bypass 3. The
      // tray number checks rely on it, as Tray2 gets its number from the two bins ahead.
      dm_.AddOption("InputBin", option, name);
      dm_.optionNames[{"FrontCoverTray", option}] = name;
    }
    // The baseline: an automatic bin on a "Printer" with covers, separators and mixed sizes off,
    // which gives the size, colour and type lines and no others.
    dm_.current = {{"PaperSize", "A4"},         {"PaperColor", "White"},     {"PaperType", "Plain"},
                   {"InputBin", "Auto"},        {"JobType", "NormalPrint"},  {"EnableMixSizePrint", "False"},
                   {"pfsst_DeviceType", "Printer"}, {"BypassPaperType", "Thick"}, {"PDLKind", "PCL"},
                   {"AddFrontCover", "Off"},    {"AddBackCover", "Off"},     {"InsertSeparators", "Off"},
                   {"SeparatorOptions", "None"}};
  }
  std::string Text() { return Kppf::WideToUtf8(BuildPaperSummaryText(context_)); }
  // Both options are needed before the summaries show tray details; without them TrayDetails
  // returns empty text.
  void TrayInfoOn() {
    dm_.current["pfsst_FeatureSet"] = "KP";
    dm_.current["GetTrayInfomation"] = "On";
  }

  SummaryDataMgr dm_;
  SummaryContext context_;
};

TEST_F(PaperSummaryTest, AutoBinShowsColourAndTypeWithoutTrayLine) {
  EXPECT_EQ(Text(), "Paper Size: A4\r\nPaper Colour: White\r\nPaper Type: Plain");
}

TEST_F(PaperSummaryTest, FaxShowsTheSizeLineOnly) {
  dm_.current["JobType"] = "Fax";
  // Switched on to show that the fax case returns before the cover lines are asked for.
  dm_.current["AddFrontCover"] = "On";
  EXPECT_EQ(Text(), "Paper Size: A4");
}

// A tray: no colour line, the type line only on a "Printer"; the tray line
// with its label.
TEST_F(PaperSummaryTest, TrayLinesByDeviceType) {
  dm_.current["InputBin"] = "Tray2";
  EXPECT_EQ(Text(), "Paper Size: A4\r\nPaper Type: Plain\r\nTray: Tray 2");
  dm_.current["pfsst_DeviceType"] = "Copier";
  EXPECT_EQ(Text(), "Paper Size: A4\r\nTray: Tray 2");
}

// Bypass on a "Printer": no type line; the tray line is the name and the
// bypass paper type (the type itself under PostScript), without a label.
TEST_F(PaperSummaryTest, BypassLineCarriesThePaperType) {
  dm_.current["InputBin"] = "Bypass";
  EXPECT_EQ(Text(), "Paper Size: A4\r\nBypass tray, Thick");
  // Under "PS" the type is read from "PaperType" instead of "BypassPaperType", so "Thick" goes and
  // the tab stock brings its sequence number.
  dm_.current["PDLKind"] = "PS";
  dm_.current["PaperType"] = "Tab2";
  dm_.current["NumberInSequence"] = "3";
  EXPECT_EQ(Text(), "Paper Size: A4\r\nBypass tray, Tab stock(3)");
}

TEST_F(PaperSummaryTest, TabStockShowsItsNumberInSequence) {
  dm_.current["PaperType"] = "Tab2";
  dm_.current["NumberInSequence"] = "3";
  EXPECT_EQ(Text(), "Paper Size: A4\r\nPaper Colour: White\r\nPaper Type: Tab stock(3)");
}

TEST_F(PaperSummaryTest, MixedSizeLineNamesThePartner) {
  dm_.current["EnableMixSizePrint"] = "True";
  EXPECT_EQ(Text(), "Paper Size: A4\r\nMixed sizes: A3 name\r\nPaper Colour: White\r\nPaper Type: Plain");
  // Legal has no partner, so the line keeps its label and the blank after the colon.
  dm_.current["PaperSize"] = "Legal";
  EXPECT_EQ(Text(), "Paper Size: Legal\r\nMixed sizes: \r\nPaper Colour: White\r\nPaper Type: Plain");
}

TEST_F(PaperSummaryTest, WithoutSizeLineTheTextStartsWithALineBreak) {
  // With no display name SettingLine drops the size line, while the colour line still puts its
  // break in front.
  dm_.featureNames.erase("PaperSize");
  EXPECT_EQ(Text(), "\r\nPaper Colour: White\r\nPaper Type: Plain");
}

// With bidirectional communication the tray line and a cover line show the
// paper the device reports; the tray number counts the shown bins before
// the tray.
TEST_F(PaperSummaryTest, TrayDetailsFromTheDevice) {
  dm_.current["InputBin"] = "Tray2";
  dm_.current["PaperSize_Tray2"] = "*Size:210000,297000";
  dm_.current["PaperColor_Tray2"] = "Yellow";
  dm_.current["PaperType_Tray2"] = "Heavy";
  dm_.featureAttributes[{"Units", "DefaultOption"}] = {"Millimeter"};
  EXPECT_EQ(Text(), "Paper Size: A4\r\nPaper Type: Plain\r\nTray: Tray 2");  // bidi off
  TrayInfoOn();
  // Tray2 has Auto and Tray1 ahead, so number 2 is read. The size 210000 by 297000 shows as
  // 210x297mm, and "Heavy [120 gsm]" loses its bracketed part.
  EXPECT_EQ(Text(), "Paper Size: A4\r\nPaper Type: Plain\r\nTray: Tray 2(210x297mm, Yellow, Heavy)");
  dm_.featureAttributes[{"Units", "DefaultOption"}] = {"Inches"};
  dm_.current["PaperColor_Tray2"] = "";
  // 210 mm is about 8.27 inches and 297 mm about 11.69; the text cuts both to one decimal instead
  // of rounding. The empty colour leaves no extra comma.
  EXPECT_EQ(Kppf::WideToUtf8(GetTrayDetails(context_, "Tray2")), "8.2x11.6\", Heavy");
  // A hidden bin before the tray moves it to the device's tray 1.
  context_.trayState = [](uint32_t index) { return index == 1 ? 7 : 0; };
  // With index 1 hidden, Auto alone is counted ahead of Tray2, so the variables of tray 1 are
  // read. The bar stays in "x|A4" because tray details do not pass through the title function.
  dm_.current["PaperSize_Tray1"] = "A4";
  EXPECT_EQ(Kppf::WideToUtf8(GetTrayDetails(context_, "Tray2")), "x|A4");
  // The colour-and-type bin does not count.
  dm_.AddOption("InputBin", "Auto_Type_Color");
  // Unset, so Auto and Tray1 both count again. The new bin takes one off although it stands after
  // Tray2, and the number is 1 once more.
  context_.trayState = nullptr;
  EXPECT_EQ(Kppf::WideToUtf8(GetTrayDetails(context_, "Tray2")), "x|A4");
  EXPECT_EQ(GetTrayDetails(context_, "Tray9"), u"");
  // Nothing reported: no parentheses.
  dm_.current.erase("PaperSize_Tray1");
  // Tray2 still leads to number 1, which now has no values, so both lines show the bare name even
  // though the size and type of tray 2 are still set.
  dm_.current["AddFrontCover"] = "On";
  dm_.current["FrontCoverTray"] = "Tray2";
  EXPECT_EQ(Text(), "Paper Size: A4\r\nPaper Type: Plain\r\nTray: Tray 2\r\nFront cover: Tray 2");
}

TEST_F(PaperSummaryTest, CoverAndTransparencyLines) {
  dm_.current["AddFrontCover"] = "On";
  dm_.current["FrontCoverTray"] = "Bypass";
  dm_.current["SeparatorOptions"] = "Blank";
  dm_.current["OHPPaperTray"] = "Auto";
  EXPECT_EQ(Text(),
            "Paper Size: A4\r\nPaper Colour: White\r\nPaper Type: Plain\r\nFront cover: Bypass tray, Thick\r\n"
            "OHP separators: Automatic");
  dm_.current.erase("AddBackCover");  // unreadable: no line
  dm_.current["InsertSeparators"] = "On";
  // The interposer adds a paper type for "TabStock" alone, which is where ", Tabs" comes from.
  dm_.current["SeparatorTray"] = "Interposer";
  dm_.optionNames[{"SeparatorTray", "Interposer"}] = u"Inserter";
  dm_.current["InterposerPaperType"] = "TabStock";
  dm_.optionNames[{"InterposerPaperType", "TabStock"}] = u"Tabs";
  dm_.current["AddFrontCover"] = "Off";
  dm_.current["SeparatorOptions"] = "None";
  EXPECT_EQ(Text(), "Paper Size: A4\r\nPaper Colour: White\r\nPaper Type: Plain\r\nSeparators: Inserter, Tabs");
}

class FinishingSummaryTest : public PaperSummaryTest {
 protected:
  void SetUp() override {
    // Must run first: it assigns the whole of dm_.current and would wipe the finishing options
    // inserted below.
    PaperSummaryTest::SetUp();
    dm_.current.insert({{"StapleInMenu", "Off"}, {"PunchHoleInMenu", "None"}, {"FoldingType", "Off"},
                        {"ZFoldHalfSheet", "Off"}, {"Collate", "On"}, {"1Staple", "TopLeft"},
                        {"2Staple", "Left"}, {"ZFoldHalfSheetOrientation", "Right"}});
    dm_.optionNames[{"Collate", "On"}] = u"c|Collated";
    dm_.optionNames[{"StapleInMenu", "Staple1"}] = u"One staple";
    dm_.optionNames[{"StapleInMenu", "Staple2"}] = u"Two staples";
    dm_.optionNames[{"PunchHoleInMenu", "2Holes"}] = u"Two holes";
    // Carries an access key and a bare line feed, so the expected "Top", CR LF, "left" shows both
    // the strip and the line break conversion.
    dm_.optionNames[{"1Staple", "TopLeft"}] = u"&Top\nleft";
    dm_.optionNames[{"2Staple", "Left"}] = u"&Left";
    dm_.optionNames[{"FoldingType", "BiFoldMutiple"}] = u"&Multiple";
    // Not in FoldLine's table, so its heading is the raw option name.
    dm_.optionNames[{"FoldingType", "Gate"}] = u"Gate fold";
    dm_.optionNames[{"ZFoldHalfSheetOrientation", "Right"}] = u"&Right";
  }
  std::string Text() { return Kppf::WideToUtf8(BuildFinishingSummaryText(context_)); }
};

TEST_F(FinishingSummaryTest, NothingOnIsTheCollateLine) {
  EXPECT_EQ(Text(), "Collated");
  dm_.current["JobType"] = "Fax";
  EXPECT_EQ(Text(), "");
}

TEST_F(FinishingSummaryTest, StaplePositionOnlyWithMixedSizesOff) {
  dm_.current["StapleInMenu"] = "Staple1";
  EXPECT_EQ(Text(), "One staple:\r\nTop\r\nleft\r\nCollated");
  // The staple line stays, but the colon and position go.
  dm_.current["EnableMixSizePrint"] = "True";
  EXPECT_EQ(Text(), "One staple\r\nCollated");
  dm_.current["EnableMixSizePrint"] = "False";
  dm_.current["StapleInMenu"] = "Staple2";
  EXPECT_EQ(Text(), "Two staples:\r\nLeft\r\nCollated");
}

TEST_F(FinishingSummaryTest, PunchShowsTheTwoStaplePosition) {
  // Stapling is off, yet the position comes from "2Staple", the feature PunchLine reads.
  dm_.current["PunchHoleInMenu"] = "2Holes";
  EXPECT_EQ(Text(), "Two holes:\r\nLeft\r\nCollated");
}

TEST_F(FinishingSummaryTest, FoldAndZFoldLines) {
  dm_.current["FoldingType"] = "BiFoldMutiple";
  EXPECT_EQ(Text(), "Bi-fold: Multiple\r\nCollated");
  dm_.current["FoldingType"] = "Gate";
  dm_.current["ZFoldHalfSheet"] = "On";
  EXPECT_EQ(Text(), "Gate: Gate fold\r\nZ-fold: Right\r\nCollated");
  dm_.current["EnableMixSizePrint"] = "True";
  // An unreadable folding type gives no line, just as "Off" does. With mixed sizes on as well, the
  // Z-fold line is left with its name alone.
  dm_.current.erase("FoldingType");
  EXPECT_EQ(Text(), "Z-fold\r\nCollated");
}

}  // namespace
}  // namespace sheetui
