#include "ui/tabs/tray_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

// A model with the tray variables of one tray, the bracket strings and the
// names of a few sizes, types and colours.
class TrayTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dm_.strings[35089] = u"Long edge";
    dm_.strings[35090] = u"Short edge";
    dm_.strings[35091] = u"()";
    dm_.strings[35092] = u"[]";
    dm_.wideOptionAttributes[{"PaperSize", "A4", "DisplayNameBase"}] = u"A4 (210 x 297 mm)";
    dm_.wideOptionAttributes[{"PaperSize", "Odd", "DisplayNameBase"}] = u"unknown";
    dm_.optionNames[{"PaperSize", "A4"}] = u"A4 plain name";
    dm_.optionNames[{"PaperType", "Plain"}] = u"Plain [64-74 gsm]";
    dm_.optionNames[{"PaperType", "Odd"}] = u"unknown";
    dm_.optionNames[{"PaperColor", "White"}] = u"White [x]";
    dm_.featureAttributes[{"Units", "DefaultOption"}] = {"Millimeter"};
  }
  std::u16string Size(const std::string& value, bool expected = true) {
    dm_.current["PaperSize_Tray1"] = value;
    std::u16string text = u"untouched";
    EXPECT_EQ(GetTrayPaperSizeText("PaperSize_Tray1", text, &dm_), expected) << value;
    return text;
  }

  testing::ScriptedDataMgr dm_;
};

// A custom size in millimetres or inches by the default unit; the inch text
// truncates to one decimal and stays right for values far beyond 32-bit
// products.
TEST_F(TrayTextsTest, CustomSizeInMillimetresAndInches) {
  EXPECT_EQ(Size("*Size:210000,297000"), u"210x297mm");
  dm_.featureAttributes[{"Units", "DefaultOption"}] = {"Inches", "Millimeter"};
  EXPECT_EQ(Size("*Size:210000,297000"), u"8.2x11.6\"");
  EXPECT_EQ(Size("*Size:0,25400"), u"0.0x1.0\"");
  // 2147483647 um: 84546.6 inches (the product by 10 overflows 32 bits).
  EXPECT_EQ(Size("*Size:2147483647,1"), u"84546.6x0.0\"");
}

// A malformed custom size or an unreadable unit shows nothing and leaves the
// text alone.
TEST_F(TrayTextsTest, MalformedCustomSizeIsNoText) {
  for (const char* bad : {"*Size:", "*Size:210000", "*Size:,297000", "*Size:210000,", "*Size:21x,2",
                          "*Size:99999999999,1", "*Size:-1,5"})
    EXPECT_EQ(Size(bad, false), u"untouched");
  dm_.featureAttributes.erase({"Units", "DefaultOption"});
  EXPECT_EQ(Size("*Size:210000,297000", false), u"untouched");
}

// A named size shows its base name without the bracketed dimensions and the
// blank before them; "unknown", a size without a name and an empty or
// unreadable variable show nothing.
TEST_F(TrayTextsTest, NamedSizeDropsItsBracketedPart) {
  EXPECT_EQ(Size("A4"), u"A4");
  EXPECT_EQ(Size("Odd", false), u"untouched");
  EXPECT_EQ(Size("Letter", false), u"untouched");
  EXPECT_EQ(Size("", false), u"untouched");
  dm_.current.erase("PaperSize_Tray1");
  std::u16string text = u"untouched";
  EXPECT_FALSE(GetTrayPaperSizeText("PaperSize_Tray1", text, &dm_));
  EXPECT_EQ(text, u"untouched");
}

TEST_F(TrayTextsTest, FeedDirectionBySensorSide) {
  struct Case {
    const char* direction;
    const char* sensor;
    const char16_t* text;  // null: no text
  } cases[] = {
      {"LEF", "FB", u"Short edge"}, {"LEF", "Other", u"Long edge"}, {"SEF", "FB", u"Long edge"},
      {"SEF", nullptr, u"Short edge"}, {"lef", "FB", nullptr},      {"", "FB", nullptr},
  };
  for (const Case& c : cases) {
    dm_.current["PaperDirection_Tray2"] = c.direction;
    if (c.sensor) {
      dm_.current["pfsst_FeedDirection"] = c.sensor;
    } else {
      dm_.current.erase("pfsst_FeedDirection");
    }
    std::u16string text = u"untouched";
    EXPECT_EQ(GetTrayFeedDirectionText("PaperDirection_Tray2", text, &dm_), c.text != nullptr) << c.direction;
    EXPECT_EQ(text, c.text ? c.text : u"untouched") << c.direction;
  }
}

// Type and colour: the user's name of a custom option, else the display
// name (the type's without its bracketed part); "unknown" and a missing
// name are no text.
TEST_F(TrayTextsTest, TypeAndColourTexts) {
  dm_.current["CustomType1_CustomName"] = "Heavy gloss";
  struct Case {
    const char* value;
    const char16_t* type;
    const char16_t* colour;
  } cases[] = {
      {"Plain", u"Plain", nullptr},
      {"White", nullptr, u"White [x]"},
      {"CustomType1", u"Heavy gloss", u"Heavy gloss"},
      {"CustomType2", nullptr, nullptr},  // no user name and no display name
      {"Odd", nullptr, nullptr},
      {"", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    dm_.current["PaperType_Tray3"] = c.value;
    std::u16string type = u"untouched";
    EXPECT_EQ(GetTrayPaperTypeText("PaperType_Tray3", type, &dm_), c.type != nullptr) << c.value;
    EXPECT_EQ(type, c.type ? c.type : u"untouched") << c.value;
    std::u16string colour = u"untouched";
    EXPECT_EQ(GetTrayPaperColorText("PaperType_Tray3", colour, &dm_), c.colour != nullptr) << c.value;
    EXPECT_EQ(colour, c.colour ? c.colour : u"untouched") << c.value;
  }
}

TEST_F(TrayTextsTest, RemoveBracketedPart) {
  struct Case {
    const char16_t* text;
    const char16_t* result;
  } cases[] = {
      {u"A4 (210 x 297)", u"A4"},
      {u"A4  (210)", u"A4 "},               // one trailing blank only
      {u"A (1) B (2) tail", u"A (1) B tail"},  // the last pair
      {u"(x)", u""},
      {u"A4 )(", u"A4 )("},  // closing before opening
      {u"A4 (open", u"A4 (open"},
      {u"plain", u"plain"},
  };
  for (const Case& c : cases) {
    std::u16string text = c.text;
    RemoveBracketedPart(text, 35091, &dm_);
    EXPECT_EQ(text, c.result) << Kppf::WideToUtf8(c.text);
  }
  // A bracket string that cannot be loaded or is too short changes nothing.
  dm_.strings[35093] = u"(";
  for (UINT id : {35093u, 35099u}) {
    std::u16string text = u"A4 (210)";
    RemoveBracketedPart(text, id, &dm_);
    EXPECT_EQ(text, u"A4 (210)");
  }
}

}  // namespace
}  // namespace sheetui
