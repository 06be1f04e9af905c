/*
 * Exercises CWaterMarkPreDef against the scripted data manager dm_ of the watermark fixture, with
 * no real device description behind it. The tests fill the option list and its attributes in dm_,
 * then make the store, because the store reads its names in the constructor. The attribute
 * readers, the font reader and Apply are then called on that store, and their results are compared
 * with the scripted answers, the current settings in dm_.current and the ordered log in
 * dm_.writes. Attributes can be changed after the store is made, since they are read from the data
 * manager at each call.
 */
#include "ui/watermark/water_mark_pre_def.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ui/testing/watermark_fixture.h"

namespace {

using Kppf::CWaterMarkPreDef;
using sheetui::testing::ScriptedDataMgr;

constexpr char kList[] = "WaterMarkDefaultList";

// Shared start of the tests: a data manager whose list is still empty and where just three
// settings have a default, so a test can tell a value taken from an option from one taken from its
// setting.
class PreDefTest : public sheetui::testing::WatermarkTest {
 protected:
  PreDefTest() {
    dm_.featureAttributes[{"wmAngle", "DefaultOption"}] = {"30"};
    dm_.featureAttributes[{"wmText", "DefaultOption"}] = {"CONFIDENTIAL"};
    dm_.featureAttributes[{"wmPosition", "DefaultOption"}] = {"Center"};
  }
  // An option of the list with its "*Name:" (none when null) and narrow
  // attributes.
  void AddPredefined(const std::string& option, const char16_t* name,
                     const std::vector<std::pair<std::string, std::string>>& attributes) {
    // Options keep the order of the calls, which decides the winner among equal names. The name
    // goes into the wide attributes and the others into the narrow ones, so both ways of reading
    // are used. A call after the store is made adds no name to it.
    dm_.options[kList].push_back(option);
    if (name) dm_.wideOptionAttributes[{kList, option, "*Name:"}] = name;
    for (const auto& [keyword, value] : attributes) dm_.optionAttributes[{kList, option, keyword}] = {value};
  }
};

// Five options leave two names: "Nameless" has no name to read, "Empty" has an empty one, and
// "Draft2" repeats a name that "Draft1" already holds.
TEST_F(PreDefTest, ListsEachNameOnceAndAppliesTheFirstOption) {
  AddPredefined("Draft1", u"Draft", {{"*Angle:", "45"}});
  AddPredefined("Nameless", nullptr, {{"*Angle:", "10"}});
  AddPredefined("Copy", u"Copy", {});
  AddPredefined("Draft2", u"Draft", {{"*Angle:", "90"}});
  AddPredefined("Empty", u"", {});
  CWaterMarkPreDef store(&dm_);
  EXPECT_EQ(store.GetNameList(), (std::vector<std::u16string>{u"Draft", u"Copy"}));
  EXPECT_EQ(store.GetCount(), 2u);
  EXPECT_EQ(store.GetNameCount(), 2u);
  EXPECT_TRUE(store.IsExist(u"Copy"));
  // Names compare unit by unit, so a difference in case alone makes another name.
  EXPECT_FALSE(store.IsExist(u"copy"));
  EXPECT_FALSE(store.IsExist(u""));
  EXPECT_EQ(store.OptionOf(u"Draft"), "Draft1");
  ASSERT_EQ(store.Apply(&dm_, u"Draft"), S_OK);
  // 45 belongs to "Draft1"; a 90 here would mean that the later option of the same name had
  // replaced the first.
  EXPECT_EQ(dm_.current["wmAngle"], "45");
  EXPECT_EQ(dm_.current["wmName"], "Draft");
}

// No option is scripted for the list, so the store starts without names and every name is unknown
// to Apply.
TEST_F(PreDefTest, AListThatCannotBeReadHasNoNames) {
  CWaterMarkPreDef store(&dm_);
  EXPECT_EQ(store.GetCount(), 0u);
  // Clearing the log first makes the check below speak of Apply alone.
  dm_.writes.clear();
  EXPECT_EQ(store.Apply(&dm_, u"Draft"), E_FAIL);
  EXPECT_TRUE(dm_.writes.empty());
}

// The values are ORed, not added: VARIABLE_PITCH (2) with FF_SWISS (32) gives 34, while the two
// CLIP_DFA symbols share the bit 0x40 and give 64 together. With blanks around the bar both pieces
// miss their symbol, "VARIABLE_PITCH " because of its trailing blank, and each reads as 0.
TEST_F(PreDefTest, FlagsAreSymbolsJoinedByBarsAsTheyStand) {
  CWaterMarkPreDef store(&dm_);
  const struct {
    const char* text;
    uint32_t value;
  } cases[] = {
      {"VARIABLE_PITCH|FF_SWISS", 34},
      {"VARIABLE_PITCH | FF_SWISS", 0},  // " FF_SWISS" is no symbol and no number
      {"||FF_ROMAN|", 16},
      {"1|2|4", 7},
      {"CLIP_DFA_DISABLE|CLIP_DFA_OVERRIDE", 64},
      {"CLIP_LH_ANGLES|CLIP_STROKE_PRECIS", 18},
      {"", 0},
      {"|", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(store.ParseFlags(c.text), c.value) << c.text;
}

// The symbol is matched exactly, so "fw_bold" and "FW_BOLD " fall through to the decimal reading,
// find no digits and give 0. Numbers are read as signed 32-bit values and then returned unsigned:
// -3 comes back as 0xFFFFFFFD, and a number that is too large stops at 0x7FFFFFFF, not at
// 0xFFFFFFFF.
TEST_F(PreDefTest, ASymbolOrElseADecimalNumber) {
  CWaterMarkPreDef store(&dm_);
  const struct {
    const char* text;
    uint32_t value;
  } cases[] = {
      {"FW_BOLD", 700},         {"700", 700},           {"bold", 0},         {"fw_bold", 0},
      {" \t12", 12},            {"12abc", 12},          {"+5", 5},           {"-3", 0xFFFFFFFDu},
      {"99999999999", 0x7FFFFFFFu}, {"-99999999999", 0x80000000u}, {"", 0}, {"FW_BOLD ", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(store.GetSymbolValue(c.text), c.value) << c.text;
}

// The values the Windows GDI header gives the font symbols.
TEST_F(PreDefTest, EverySymbolHasItsWindowsValue) {
  CWaterMarkPreDef store(&dm_);
  const struct {
    const char* name;
    uint32_t value;
  } symbols[] = {
      {"FW_DONTCARE", 0}, {"FW_THIN", 100}, {"FW_EXTRALIGHT", 200}, {"FW_ULTRALIGHT", 200}, {"FW_LIGHT", 300},
      {"FW_NORMAL", 400}, {"FW_REGULAR", 400}, {"FW_MEDIUM", 500}, {"FW_SEMIBOLD", 600}, {"FW_DEMIBOLD", 600},
      {"FW_BOLD", 700}, {"FW_EXTRABOLD", 800}, {"FW_ULTRABOLD", 800}, {"FW_HEAVY", 900}, {"FW_BLACK", 900},
      {"ANSI_CHARSET", 0}, {"BALTIC_CHARSET", 0xBA}, {"CHINESEBIG5_CHARSET", 0x88}, {"DEFAULT_CHARSET", 1},
      {"EASTEUROPE_CHARSET", 0xEE}, {"GB2312_CHARSET", 0x86}, {"GREEK_CHARSET", 0xA1}, {"HANGUL_CHARSET", 0x81},
      {"MAC_CHARSET", 0x4D}, {"OEM_CHARSET", 0xFF}, {"RUSSIAN_CHARSET", 0xCC}, {"SHIFTJIS_CHARSET", 0x80},
      {"SYMBOL_CHARSET", 2}, {"TURKISH_CHARSET", 0xA2}, {"VIETNAMESE_CHARSET", 0xA3}, {"JOHAB_CHARSET", 0x82},
      {"ARABIC_CHARSET", 0xB2}, {"HEBREW_CHARSET", 0xB1}, {"THAI_CHARSET", 0xDE},
      {"OUT_CHARACTER_PRECIS", 2}, {"OUT_DEFAULT_PRECIS", 0}, {"OUT_DEVICE_PRECIS", 5}, {"OUT_OUTLINE_PRECIS", 8},
      {"OUT_PS_ONLY_PRECIS", 10}, {"OUT_RASTER_PRECIS", 6}, {"OUT_STRING_PRECIS", 1}, {"OUT_STROKE_PRECIS", 3},
      {"OUT_TT_ONLY_PRECIS", 7}, {"OUT_TT_PRECIS", 4},
      {"CLIP_CHARACTER_PRECIS", 1}, {"CLIP_DEFAULT_PRECIS", 0}, {"CLIP_DFA_DISABLE", 0x40}, {"CLIP_EMBEDDED", 0x80},
      {"CLIP_LH_ANGLES", 0x10}, {"CLIP_MASK", 0x0F}, {"CLIP_DFA_OVERRIDE", 0x40}, {"CLIP_STROKE_PRECIS", 2},
      {"CLIP_TT_ALWAYS", 0x20},
      {"ANTIALIASED_QUALITY", 4}, {"CLEARTYPE_QUALITY", 5}, {"DEFAULT_QUALITY", 0}, {"DRAFT_QUALITY", 1},
      {"NONANTIALIASED_QUALITY", 3}, {"PROOF_QUALITY", 2},
      {"DEFAULT_PITCH", 0}, {"FIXED_PITCH", 1}, {"VARIABLE_PITCH", 2},
      {"FF_DECORATIVE", 0x50}, {"FF_DONTCARE", 0}, {"FF_MODERN", 0x30}, {"FF_ROMAN", 0x10}, {"FF_SCRIPT", 0x40},
      {"FF_SWISS", 0x20},
  };
  // The count guards the table itself: a row dropped by mistake fails here instead of silently
  // narrowing the test. Adding a symbol means raising this number.
  ASSERT_EQ(std::size(symbols), 68u);
  for (const auto& s : symbols) EXPECT_EQ(store.GetSymbolValue(s.name), s.value) << s.name;
}

TEST_F(PreDefTest, TheFontComesFromItsKeywords) {
  AddPredefined("Bold", u"Bold",
                {{"*FontHeight:", "48"},
                 {"*FontWidth:", "-2"},
                 {"*FontEscapement:", "900"},
                 {"*FontWeight:", "FW_BOLD"},
                 {"*FontItalic:", "True"},
                 {"*FontUnderline:", "true"},
                 {"*FontStrikeOut:", "On"},
                 {"*FontCharSet:", "SHIFTJIS_CHARSET"},
                 {"*FontOutPrecision:", "OUT_TT_PRECIS"},
                 {"*FontClipPrecision:", "CLIP_LH_ANGLES|CLIP_STROKE_PRECIS"},
                 {"*FontQuality:", "PROOF_QUALITY"},
                 {"*FontPitchAndFamily:", "VARIABLE_PITCH|FF_SWISS"}});
  // 40 units are more than lfFaceName holds, which is 32 with the NUL, so the name has to be cut.
  dm_.wideOptionAttributes[{kList, "Bold", "*FontFaceName:"}] = std::u16string(40, u'F');
  CWaterMarkPreDef store(&dm_);
  LOGFONTW font;
  // The fill pattern makes a checked field that ReadLogFont leaves untouched show up as a wrong
  // value, where zeroed memory would hide it.
  std::memset(&font, 0x5A, sizeof font);
  store.ReadLogFont(&dm_, "Bold", font);
  EXPECT_EQ(font.lfHeight, 48);
  EXPECT_EQ(font.lfWidth, -2);
  EXPECT_EQ(font.lfEscapement, 900);
  EXPECT_EQ(font.lfOrientation, 0);  // missing: 0
  EXPECT_EQ(font.lfWeight, 700);
  EXPECT_EQ(font.lfItalic, 1);
  // The flags accept only "True" as spelled: "true" and "On" both read as 0.
  EXPECT_EQ(font.lfUnderline, 0);
  EXPECT_EQ(font.lfStrikeOut, 0);
  EXPECT_EQ(font.lfCharSet, 128);
  EXPECT_EQ(font.lfOutPrecision, 4);
  EXPECT_EQ(font.lfClipPrecision, 18);
  EXPECT_EQ(font.lfQuality, 2);
  EXPECT_EQ(font.lfPitchAndFamily, 34);
  // A face name over 31 units is cut and keeps its NUL.
  EXPECT_EQ(std::u16string(font.lfFaceName), std::u16string(31, u'F'));
  // The byte-wide fields take the low byte.
  dm_.optionAttributes[{kList, "Bold", "*FontCharSet:"}] = {"0x1FF"};
  dm_.optionAttributes[{kList, "Bold", "*FontQuality:"}] = {"511"};
  store.ReadLogFont(&dm_, "Bold", font);
  // "0x1FF" is no symbol, and its decimal reading stops at the "x" after the digit 0. 511 is
  // 0x1FF, of which the byte field keeps 0xFF.
  EXPECT_EQ(font.lfCharSet, 0);
  EXPECT_EQ(font.lfQuality, 0xFF);
}

// "Plain" defines only its type, so the other reads fall back to the "DefaultOption" of the
// setting that the keyword feeds, or to an empty text, which reads as 0 or false.
TEST_F(PreDefTest, AMissingAttributeTakesTheDefaultOfItsSetting) {
  AddPredefined("Plain", u"Plain", {{"*Type:", "Text"}});
  CWaterMarkPreDef store(&dm_);
  EXPECT_EQ(store.GetAttributeInt(&dm_, "Plain", "*Angle:"), 30);
  // The wide reader widens the narrow default when the option has no such attribute.
  EXPECT_EQ(store.GetAttributeW(&dm_, "Plain", "*Text:"), u"CONFIDENTIAL");
  EXPECT_EQ(store.GetAttributeText(&dm_, "Plain", "*Position:"), "Center");
  EXPECT_EQ(store.GetAttributeText(&dm_, "Plain", "*Border:"), "");  // wmBorder has no default here
  EXPECT_EQ(store.GetAttributeInt(&dm_, "Plain", "*FontHeight:"), 0);  // a font keyword feeds no setting
  EXPECT_FALSE(store.GetAttributeBool(&dm_, "Plain", "*FontItalic:"));
  EXPECT_EQ(store.GetAttributeText(&dm_, "Plain", "*Type:"), "Text");
}

// Values such as "Middle" and "circle" are passed on without being checked against what the
// settings accept.
TEST_F(PreDefTest, ApplyWritesFifteenSettingsInOrderAsTheyStand) {
  AddPredefined("Urgent", u"Urgent",
                {{"*Type:", "Text"},
                 {"*TimeFormat:", "Date"},
                 {"*Color:", "16711680"},
                 {"*Density:", "70"},
                 {"*Scale:", "100"},
                 {"*Position:", "Middle"},
                 {"*Horizontal:", "-15"},
                 {"*Vertical:", "25"},
                 {"*IsRepeatOnWholePage:", "True"},
                 {"*Border:", "circle"},
                 {"*FontWeight:", "FW_BOLD"}});
  dm_.wideOptionAttributes[{kList, "Urgent", "*Text:"}] = u"URGENT \u00c4";
  dm_.wideOptionAttributes[{kList, "Urgent", "*Bitmap:"}] = u"urgent.bmp";
  CWaterMarkPreDef store(&dm_);
  // The log must hold nothing but the writes of Apply, because it is compared as a whole.
  dm_.writes.clear();
  ASSERT_EQ(store.Apply(&dm_, u"Urgent"), S_OK);
  LOGFONTW font;
  // The expected font is built by the same reader that Apply uses, so this test checks that its
  // bytes arrive whole in wmLogfont; the single fields are checked in the font test.
  store.ReadLogFont(&dm_, "Urgent", font);
  const std::vector<ScriptedDataMgr::Write> expected = {
      {"wmName", "Urgent"},
      {"wmType", "Text"},
      {"wmText", "URGENT \xC3\x84"},
      {"wmBitmap", "urgent.bmp"},
      {"wmTimeFormat", "Date"},
      {"wmLogfont", Kppf::BytesToHex2(reinterpret_cast<const BYTE*>(&font), sizeof font)},
      {"wmColor", "16711680"},
      {"wmAngle", "30"},  // the default of wmAngle
      {"wmDensity", "70"},
      {"wmScale", "100"},
      {"wmPosition", "Middle"},
      {"wmHorizontal", "-15"},
      {"wmVertical", "25"},
      {"wmRepeatOnWholePage", "True"},
      {"wmBorder", "circle"},
  };
  // Comparing the whole log makes a missing, an extra or a swapped write fail.
  EXPECT_EQ(dm_.writes, expected);
  EXPECT_EQ(font.lfWeight, 700);
  // The writes' own failures do not change the answer.
  dm_.refusedSets = {"wmName", "wmType"};
  EXPECT_EQ(store.Apply(&dm_, u"Urgent"), S_OK);
}

}  // namespace
