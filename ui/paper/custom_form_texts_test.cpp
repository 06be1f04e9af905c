// The custom paper-size dialog's numbers: the sizes in each unit, the range
// and its sources, the range text, the size column and the preview outline.
#include "ui/paper/custom_form_texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "compat/print_core.h"
#include "framework/platform/text_conv.h"
#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

// The scripted manager with the core's custom-size parameters.
class RangeDataMgr : public testing::ScriptedDataMgr {
 public:
  std::vector<int32_t> customParams;
  bool hasCustomParams = false;
  HRESULT GetOptionAttributeA(const char* feature, const char* option, const char* attribute, DWORD* type,
                              const void** data, DWORD* size) override {
    if (!hasCustomParams || std::string(feature) != "PageSize" || std::string(option) != "CustomPageSize" ||
        std::string(attribute) != "ParamCustomPageSize") {
      return E_FAIL;
    }
    if (type) *type = kADT_CUSTOMSIZEPARAMS;
    *data = customParams.data();
    *size = static_cast<DWORD>(customParams.size() * sizeof(int32_t));
    return S_OK;
  }
};

class CustomFormTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dm_.dllStrings[kCustomFormNumberTemplateId] = u"%1.%2";
    dm_.dllStrings[kCustomFormRangeTemplateId] = u"%1 - %2 %3 by %4 - %5 %6";
    dm_.dllStrings[kUnitNameMillimetreId] = u"mm";
    dm_.dllStrings[kUnitNameInchId] = u"in";
    dm_.dllStrings[kUnitNamePointId] = u"pt";
    dm_.current["DecimalComma"] = ",";
    Describe("CustomFormWidth", "900", "3048");
    Describe("CustomFormLength", "1390", "4572");
  }
  void Describe(const std::string& feature, const char* minimum, const char* maximum) {
    dm_.featureAttributes[{feature, "*MinValue:"}] = {minimum};
    dm_.featureAttributes[{feature, "*MaxValue:"}] = {maximum};
  }
  void CustomParams(std::vector<int32_t> params) {
    dm_.hasCustomParams = true;
    dm_.customParams = std::move(params);
  }
  RangeDataMgr dm_;
};

TEST_F(CustomFormTextsTest, ValuesShowInTheChosenUnit) {
  struct Case {
    int32_t value;
    const char* units;
    const char16_t* text;
  } cases[] = {
      {2159, "Inches", u"8,50"},     // 215.9 mm = 8.50 in
      {2159, "Point", u"612"},
      {2970, "Millimeter", u"297,0"},
      {2975, "Millimeter", u"297,5"},
      {2100, "Inches", u"8,27"},
      {254, "Inches", u"1,00"},
      {5, "Inches", u"0,02"},        // the hundredths keep two digits
      {-15, "Millimeter", u"-1,5"},  // the sign in front of the magnitude
      {-2159, "Inches", u"-8,50"},
      {-2100, "Point", u"-595"},
      {2970, "SomethingElse", u"297,0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " " + c.units);
    EXPECT_EQ(CustomFormValueText(&dm_, c.value, CustomFormUnitOf(c.units)), c.text);
  }
  dm_.current["Units"] = "Inches";
  EXPECT_EQ(CurrentCustomFormUnit(&dm_), CustomFormUnit::kInch);
  dm_.current.erase("Units");
  EXPECT_EQ(CurrentCustomFormUnit(&dm_), CustomFormUnit::kMillimetre);
}

TEST_F(CustomFormTextsTest, NumberTextReplacesOnlyTheFirstDotOfItsTemplate) {
  dm_.dllStrings[kCustomFormNumberTemplateId] = u"%1.%2 (.)";
  dm_.current["DecimalComma"] = "'";
  EXPECT_EQ(CustomFormNumberText(&dm_, 2970, 10), u"297'0 (.)");
  EXPECT_EQ(CustomFormNumberText(&dm_, 850, 100), u"8'50 (.)");
  EXPECT_EQ(CustomFormNumberText(&dm_, 612, 0), u"612");
  // A template with another insert is shown as it stands, never read past
  // the two inserts.
  dm_.dllStrings[kCustomFormNumberTemplateId] = u"%1.%3";
  EXPECT_EQ(CustomFormNumberText(&dm_, 2970, 10), u"%1'%3");
  // Without the template there is no text but for points.
  dm_.dllStrings.erase(kCustomFormNumberTemplateId);
  EXPECT_EQ(CustomFormNumberText(&dm_, 2970, 10), u"");
  EXPECT_EQ(CustomFormNumberText(&dm_, 612, 0), u"612");
}

TEST_F(CustomFormTextsTest, PPDRangeRoundsTheMinimumUpAndTheMaximumDown) {
  CustomParams({0, 76250, 431899, 1, 127000, 1219201});
  CustomFormRange range;
  ASSERT_TRUE(CustomFormRangeFromPPD(&dm_, range));
  EXPECT_EQ(range, (CustomFormRange{763, 4318, 1270, 12192}));
  // Fewer values than the two entries are refused, and so is no answer.
  CustomParams({0, 76250, 431899, 1, 127000});
  EXPECT_FALSE(CustomFormRangeFromPPD(&dm_, range));
  dm_.hasCustomParams = false;
  EXPECT_FALSE(CustomFormRangeFromPPD(&dm_, range));
}

TEST_F(CustomFormTextsTest, RangeSourceFollowsThePrinterKindAndTheDataVersion) {
  CustomParams({0, 100000, 200000, 1, 300000, 400000});
  const CustomFormRange description{900, 3048, 1390, 4572};
  const CustomFormRange ppd{1000, 2000, 3000, 4000};
  struct Case {
    const char* pdl;
    const char* version;  // null: no attribute
    bool fromPPD;
  } cases[] = {
      {"PCL", nullptr, false}, {"PCL", "1.1", false}, {"PS", "1.2", false}, {"PS", "1.3", false},
      {"PS", "1.1", true},     {"PS", nullptr, true}, {"PS", "1.1996", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pdl) + " " + (c.version ? c.version : "none"));
    dm_.current["PDLKind"] = c.pdl;
    if (c.version) {
      dm_.globals["*DXDSpecVersion:"] = c.version;
    } else {
      dm_.globals.erase("*DXDSpecVersion:");
    }
    EXPECT_EQ(UsesPPDCustomRange(&dm_), c.fromPPD);
    CustomFormRange range;
    ASSERT_TRUE(ReadCustomFormRange(&dm_, range));
    EXPECT_EQ(range, c.fromPPD ? ppd : description);
  }
}

TEST_F(CustomFormTextsTest, DescriptionRangeNeedsAllFourNumbers) {
  dm_.current["PDLKind"] = "PCL";
  CustomFormRange range{1, 2, 3, 4};
  for (const char* bad : {"", "12x", "99999999999"}) {
    Describe("CustomFormLength", "1390", bad);
    EXPECT_FALSE(ReadCustomFormRange(&dm_, range)) << bad;
  }
  dm_.featureAttributes.erase({"CustomFormWidth", "*MinValue:"});
  Describe("CustomFormLength", "1390", "4572");
  EXPECT_FALSE(CustomFormRangeFromDescription(&dm_, range));
  EXPECT_EQ(range, (CustomFormRange{1, 2, 3, 4}));
}

TEST_F(CustomFormTextsTest, RangeTextInEachUnit) {
  const CustomFormRange range{900, 3048, 1390, 4572};
  EXPECT_EQ(BuildCustomFormRangeText(&dm_, range, CustomFormUnit::kMillimetre), u"90,0 - 304,8 mm by 139,0 - 457,2 mm");
  EXPECT_EQ(BuildCustomFormRangeText(&dm_, range, CustomFormUnit::kInch), u"3,54 - 12,00 in by 5,47 - 18,00 in");
  EXPECT_EQ(BuildCustomFormRangeText(&dm_, range, CustomFormUnit::kPoint), u"255 - 864 pt by 394 - 1296 pt");
  // A template reading a seventh insert is shown as it stands.
  dm_.dllStrings[kCustomFormRangeTemplateId] = u"%1 %7";
  EXPECT_EQ(BuildCustomFormRangeText(&dm_, range, CustomFormUnit::kPoint), u"%1 %7");
  // A long template is cut to 127 characters; a missing one gives nothing.
  dm_.dllStrings[kCustomFormRangeTemplateId] = std::u16string(200, u'r') + u"%1";
  EXPECT_EQ(BuildCustomFormRangeText(&dm_, range, CustomFormUnit::kPoint).size(), 127u);
  dm_.dllStrings.erase(kCustomFormRangeTemplateId);
  EXPECT_EQ(BuildCustomFormRangeText(&dm_, range, CustomFormUnit::kPoint), u"");
}

TEST(CustomFormSizeColumn, TakesTheTextInsideTheLastParentheses) {
  struct Case {
    const char16_t* sizeText;
    const char16_t* column;
  } cases[] = {
      {u"Wide (210 x 297 mm)", u"210 x 297 mm"},
      {u"Label (big) (100 x 50 mm)", u"100 x 50 mm"},
      {u"Odd (100 x 50 mm", u"100 x 50 m"},  // the last character goes, whatever it is
      {u"Bare()", u""},
      {u"Open(", u""},
      {u"No size", u"No size"},
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(CustomFormSizeColumnText(c.sizeText), c.column) << Kppf::WideToUtf8(c.sizeText);
}

TEST(CustomFormPreview, ScalesAgainstTheLargestForm) {
  int32_t right = -1, bottom = -1;
  ASSERT_TRUE(CustomFormPreviewOutline(3000, 4800, 2100, 2970, 100, 100, right, bottom));
  EXPECT_EQ(right, 43);
  EXPECT_EQ(bottom, 61);
  // A landscape form keeps its proportions.
  ASSERT_TRUE(CustomFormPreviewOutline(3000, 4800, 2970, 2100, 100, 100, right, bottom));
  EXPECT_EQ(right, 61);
  EXPECT_EQ(bottom, 43);
}

TEST(CustomFormPreview, ASizeAtTheLargestEnlargesTheFrameUntilItFitsInside) {
  struct Case {
    int32_t width, length;
    int32_t right, bottom;
  } cases[] = {
      {3000, 4800, 56, 90},  // one step: 3300 x 5280
      {3000, 100, 56, 1},    // the width alone at its largest
      {4800, 4800, 62, 62},  // five steps for the width
      {30000, 100, 57, 0},   // 25 steps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.length));
    int32_t right = -1, bottom = -1;
    ASSERT_TRUE(CustomFormPreviewOutline(3000, 4800, c.width, c.length, 100, 100, right, bottom));
    EXPECT_EQ(right, c.right);
    EXPECT_EQ(bottom, c.bottom);
    EXPECT_LT(right, 100);
    EXPECT_LT(bottom, 100);
  }
}

TEST(CustomFormPreview, NoOutlineWithoutAPositiveLargestFormAndNeverOutsideTheControl) {
  int32_t right = 7, bottom = 7;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double largest : {0.0, -3000.0, nan, inf}) {
    EXPECT_FALSE(CustomFormPreviewOutline(largest, 4800, 2100, 2970, 100, 100, right, bottom)) << largest;
    EXPECT_FALSE(CustomFormPreviewOutline(3000, largest, 2100, 2970, 100, 100, right, bottom)) << largest;
  }
  EXPECT_EQ(right, 7);
  // The smallest positive number never grows by a tenth: no outline, and the
  // enlargement ends.
  const double smallest = std::numeric_limits<double>::denorm_min();
  EXPECT_FALSE(CustomFormPreviewOutline(smallest, 4800, 2100, 2970, 100, 100, right, bottom));
  ASSERT_TRUE(CustomFormPreviewOutline(1e-300, 1e-300, 2100, 2970, 100, 100, right, bottom));
  EXPECT_LT(bottom, 100);
  // The longer client side scales the form: in a narrow control a wide form
  // would pass its edge and is held at it; negative sizes stay at 0.
  ASSERT_TRUE(CustomFormPreviewOutline(4800, 3000, 4000, 1000, 50, 100, right, bottom));
  EXPECT_EQ(right, 50);
  EXPECT_EQ(bottom, 20);
  ASSERT_TRUE(CustomFormPreviewOutline(3000, 4800, -2100, -2970, 100, 100, right, bottom));
  EXPECT_EQ(right, 0);
  EXPECT_EQ(bottom, 0);
}

}  // namespace
}  // namespace sheetui
