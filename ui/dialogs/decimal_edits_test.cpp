// The decimal edit and spin boxes with their unit conversions, the decimal
// text routines and measure texts, and the edit combo boxes with the
// favorite-name base, on test pages of their own.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "compat/common_controls.h"
#include "compat/testing/message_box.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_actions.h"
#include "compat/testing/ui_script.h"
#include "ui/controls/ctr_creator.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/edit_box_decimal.h"
#include "ui/dialogs/edit_combo_box.h"
#include "ui/dialogs/msg_info.h"
#include "ui/testing/sheet_fixture.h"

namespace sheetui {
namespace {

using compat::testing::MessageKind;
using testing::TestPage;
namespace user = compat::testing::user;

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// ---------------------------------------------------------------- text routines

TEST(DecimalText, ParseAsATable) {
  struct Case {
    std::u16string text;
    int32_t scale;
    uint16_t decimals;
    std::u16string separator;
    bool more;
    bool ok;
    int32_t value;
  } cases[] = {
      {u"12,3", 10, 1, u",", false, true, 123},
      {u"12", 10, 1, u",", false, true, 120},
      {u"12,35", 10, 1, u",", false, false, 0},   // two decimals where one is shown
      {u"12,35", 10, 1, u",", true, true, 123},   // allowed: cut to the scale's digit
      {u",5", 10, 1, u",", false, false, 0},      // no integer part
      {u"1,2,3", 100, 2, u",", true, false, 0},   // two separators
      {u"-0,5", 10, 1, u",", false, true, -5},
      {u"-12,3", 10, 1, u",", false, true, -123},
      {u"1,5", 100, 2, u",", false, true, 150},   // padded to the scale's digits
      {u"1,05", 100, 2, u",", false, true, 105},
      {u"3", 1, 0, u",", false, true, 3},
      {u"3,", 1, 0, u",", false, true, 3},        // an empty fraction is no decimal
      {u"3,5", 1, 0, u",", false, false, 0},
      {u"12.3", 10, 1, u",", false, true, 120},   // another separator: read as far as the digits go
      {u"12\u066B3", 10, 1, u"\u066B", false, true, 123},  // a separator beyond ASCII
      {u"214748364", 10, 1, u",", false, true, 2147483640},
      {u"214748365", 10, 1, u",", false, false, 0},        // beyond 32 bits
      {u"-214748364,8", 10, 1, u",", false, true, INT32_MIN},
      {u"99999999999999999999", 1, 0, u",", false, false, 0},
      {u"1,5", 0, 1, u",", false, false, 0},      // no scale
      {u"1,5x", 100, 2, u",", false, false, 0},   // a fraction of digits only
      {u"1,-5", 100, 2, u",", false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    int32_t value = 77;
    EXPECT_EQ(ParseDecimalText(c.text, value, c.scale, c.decimals, c.separator, c.more), c.ok);
    EXPECT_EQ(value, c.ok ? c.value : 77);  // written only on success
  }
}

TEST(DecimalText, FormatAsATable) {
  struct Case {
    int32_t value;
    int32_t scale;
    uint16_t decimals;
    std::u16string separator;
    bool drop;
    std::u16string text;
  } cases[] = {
      {123, 10, 1, u",", false, u"12,3"},   {-5, 10, 1, u".", false, u"-0.5"},
      {120, 10, 1, u",", true, u"12"},      {120, 10, 1, u",", false, u"12,0"},
      {-120, 10, 1, u",", true, u"-12"},    {100, 100, 2, u",", false, u"1,00"},
      {105, 100, 2, u",", false, u"1,05"},  {1234, 100, 1, u",", false, u"12,3"},  // cut, not rounded
      {36, 1, 0, u",", false, u"36"},       {12345, 1000, 3, u"\u066B", false, u"12\u066B345"},
      {7, 1000, 2, u",", false, u"0,00"},   {INT32_MIN, 10, 1, u",", false, u"-214748364,8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDecimalText(c.value, c.scale, c.decimals, c.separator, c.drop), c.text) << c.value;
  }
}

TEST(DecimalText, MeasureTexts) {
  struct Case {
    MeasureRecord record;
    uint16_t decimals;
    int32_t kind;
    int64_t factor;
    std::u16string text;
  } cases[] = {
      // 12.345 mm.
      {{'.', 12345, 0, 1}, 1, kMeasureMillimeters, 12395, u"12.3"},
      {{'.', 12345, 0, 1}, 2, kMeasureMillimeters, 12350, u"12.35"},
      {{'.', 12345, 0, 0}, 2, kMeasureMillimeters, 12345, u"12.34"},
      {{',', 12345, 0, 1}, 0, kMeasureMillimeters, 12845, u"12"},
      // The raw kind: no rounding, no fraction.
      {{'.', 123, 0, 1}, 1, kMeasureRaw, 123, u"123.0"},
      // 8.27 inches (A4 width), in inches and points (595.44 pt).
      {{'.', 0, 827000, 1}, 2, kMeasureInches, 827500, u"8.27"},
      {{'.', 0, 827000, 1}, 1, kMeasurePoints, 59544000 + 5000, u"595.4"},
      {{'.', 0, 827000, 0}, 5, kMeasurePoints, 59544000, u"595.44000"},
      // Negative lengths: the digits of the magnitude, rounded away from 0.
      {{'.', -12345, 0, 1}, 1, kMeasureMillimeters, -12395, u"-12.3"},
      {{'.', -12355, 0, 1}, 2, kMeasureMillimeters, -12360, u"-12.36"},
      {{'.', -123, 0, 0}, 1, kMeasureMillimeters, -123, u"-0.1"},
      // 40 inches (banner paper): 1016 mm, 2880 pt, exactly.
      {{'.', 1016000, 4000000, 1}, 1, kMeasureMillimeters, 1016000 + 50, u"1016.0"},
      {{'.', 1016000, 4000000, 1}, 2, kMeasureInches, 4000000 + 500, u"40.00"},
      {{'.', 1016000, 4000000, 1}, 2, kMeasurePoints, int64_t{288000000} + 500, u"2880.00"},
      {{'.', 1016000, 4000000, 1}, 0, kMeasurePoints, int64_t{288000000} + 50000, u"2880"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    EXPECT_EQ(GetUnitFactor(c.record, c.decimals, c.kind), c.factor);
    WCHAR text[64];
    std::fill(std::begin(text), std::end(text), u'#');
    EXPECT_TRUE(ConvertUnitValue(c.record, text, c.decimals, c.kind));
    EXPECT_EQ(std::u16string(text), c.text);
  }
  // An unknown kind: the exception's text is not formatted.
  for (int32_t kind : {4, -1}) {
    try {
      GetUnitFactor({'.', 1, 1, 1}, 1, kind);
      ADD_FAILURE() << kind;
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), "Unknown aUnit(%d).\n");
    }
    WCHAR text[64] = u"kept";
    EXPECT_THROW(ConvertUnitValue({'.', 1, 1, 1}, text, 1, kind), std::runtime_error);
  }
}

TEST(DecimalText, PlaceholdersAreFilledWithoutFormatting) {
  const std::u16string values[] = {u"1%d", u"9%n", u"mm"};
  EXPECT_EQ(FillPlaceholders(u"(%s to %s %s)", values, 3, 128), u"(1%d to 9%n mm)");
  EXPECT_EQ(FillPlaceholders(u"%s-%s %d %% %s %s", values, 3, 128), u"1%d-9%n %d % mm ");
  EXPECT_EQ(FillPlaceholders(u"ab%s", values, 3, 3), u"ab1");
  // A cut never leaves half a surrogate pair.
  EXPECT_EQ(FillPlaceholders(u"a\U0001F600", values, 0, 2), u"a");
}

// ---------------------------------------------------------------- boxes on a page

constexpr char kEntries[] = R"kp(
*Feature: RESDLL
{
    *Option: DecRes
    {
        *Name: "KPDECIMAL.DLL"
    }
}
*Feature: pfsst_FeatureSet
{
    *Option: JP
    {
        *CodePage: 932
    }
}
*Feature: IsDefultCancelBtnDown
{
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
    *DefaultOption: False
    *Option: True
    {
        *Value: 1
    }
    *Option: False
    {
        *Value: 0
    }
}
*Feature: Units_Millimeter
{
    *rcNameID: RESDLL.StringRes.3971
    *OEMDataType: TEMPORARY
}
*Feature: Units_Inches
{
    *rcNameID: RESDLL.StringRes.3972
    *OEMDataType: TEMPORARY
}
*Feature: Units_Points
{
    *rcNameID: RESDLL.StringRes.3973
    *OEMDataType: TEMPORARY
}
*Feature: InputRange
{
    *rcNameID: RESDLL.StringRes.3974
    *OEMDataType: TEMPORARY
}
*Feature: DecLength
{
    *rcNameID: RESDLL.StringRes.3975
    *OEMDataType: TEMPORARY
    *InputType: Integer
    *MinValue: -50
    *MaxValue: 2999
    *DefaultOption: 123
}
*Feature: DecShift
{
    *rcNameID: RESDLL.StringRes.3976
    *OEMDataType: TEMPORARY
    *InputType: Integer
    *MinValue: 0
    *MaxValue: 1236
    *DefaultOption: 0
}
*Feature: FontSize
{
    *rcNameID: RESDLL.StringRes.3977
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *MaxLength: 8
    *DefaultOption: Large
    *Option: Small
    {
        *rcNameID: RESDLL.StringRes.3978
        *Value: 1
    }
    *Option: Large
    {
        *rcNameID: RESDLL.StringRes.3979
        *Value: 2
    }
}
*Feature: FavName
{
    *rcNameID: RESDLL.StringRes.3980
    *OEMDataType: TEMPORARY
    *DataType: STR(32)
    *MaxLength: 32
    *MinMaxSb: 0x20,0x7E
    *MinMaxDb: 0x82,0x9F,0x82,0xF1
    *DefaultOption: Mine
    *Option: Mine
    {
        *rcNameID: RESDLL.StringRes.3981
        *Value: 1
    }
}
*Feature: Cancel
{
    *OEMDataType: TEMPORARY
}
*Tab: TAB_T096_Decimals
{
    *Resource: RESDLL.DecRes.940
    *rcNameID: RESDLL.StringRes.3970
    *EditBox: EDT_T096_Length
    {
        *Resource: RESDLL.DecRes.941
        *Title: RESDLL.DecRes.942
        *Feature: DecLength
    }
    *SpinEditBox: SPN_T096_Shift
    {
        *Resource: RESDLL.DecRes.943
        *SubResource: RESDLL.DecRes.944
        *Feature: DecShift
    }
    *SpinEditBox: SPN_T096_Gone
    {
        *Resource: RESDLL.DecRes.943
        *SubResource: RESDLL.DecRes.944
        *Feature: NoSuchFeature
    }
    *EditBox: EDT_T096_Plain
    {
        *Resource: RESDLL.DecRes.948
        *Feature: DecLength
    }
    *EditComboBox: ECB_T096_Name
    {
        *Resource: RESDLL.DecRes.946
        *Title: RESDLL.DecRes.947
        *Feature: FavName
    }
}
*Tab: TAB_T097_Combos
{
    *Resource: RESDLL.DecRes.940
    *rcNameID: RESDLL.StringRes.3970
    *EditComboBox: ECB_T097_FontSize
    {
        *Resource: RESDLL.DecRes.945
        *Feature: FontSize
    }
    *PushButton: BTN_T097_Cancel
    {
        *Resource: RESDLL.DecRes.2
        *Feature: Cancel
    }
}
)kp";

constexpr char kStrings[] = R"kp(
STRINGTABLE
  3 ":"
  3970 "Decimals"
  3971 "mm"
  3972 "in"
  3973 "pt"
  3974 "(%s to %s %s)"
  3975 "&Width %s"
  3976 "Shift"
  3977 "Size"
  3978 "Small"
  3979 "Large"
  3980 "Name"
  3981 "Mine"
  4030 "Out of range"
  4031 "%1: enter a value in [%2～%3]"
END
)kp";

constexpr char kModule[] = R"kp(KPRESOURCE 1
RESOURCE DIALOG 940 LINES END_DIALOG
DIALOG 0 0 300 200
STYLE DS_CONTROL | WS_CHILD | WS_VISIBLE
FONT 9 "Segoe UI"
CONTROL 942 Static "width" 10 10 40 8
CONTROL 941 Edit "" 60 10 80 12 STYLE ES_AUTOHSCROLL | WS_TABSTOP
CONTROL 943 Edit "" 60 25 80 12 STYLE ES_AUTOHSCROLL | WS_TABSTOP
CONTROL 944 msctls_updown32 "" 140 25 10 12
CONTROL 945 ComboBox "" 60 40 80 100 STYLE CBS_DROPDOWN | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP
CONTROL 947 Static "name" 10 55 40 8
CONTROL 948 Edit "" 60 70 80 12 STYLE ES_AUTOHSCROLL | WS_TABSTOP
CONTROL 946 ComboBox "" 60 55 80 100 STYLE CBS_DROPDOWN | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP
CONTROL 950 Button "other" 200 10 50 14 STYLE BS_PUSHBUTTON | WS_TABSTOP
CONTROL 3110 Button "cancel 2" 200 130 50 14 STYLE BS_PUSHBUTTON | WS_TABSTOP
CONTROL 3033 Button "cancel 3" 200 150 50 14 STYLE BS_PUSHBUTTON | WS_TABSTOP
CONTROL 2 Button "Cancel" 200 170 50 14 STYLE BS_PUSHBUTTON | WS_TABSTOP
END_DIALOG
)kp";

// An edit combo box that notes what its edit field's kill-focus and
// updates were asked.
class ProbeCombo : public CEditComboBox {
 public:
  using CEditComboBox::CEditComboBox;
  LRESULT OnEditKillFocus(CMsgInfo& message) override {
    checks.push_back(ShouldValidateOnKillFocus(message));
    return TRUE;
  }
  std::vector<bool> checks;
};

// A favorite-name box with the lengths the test gives.
class NameBox : public CEditComboBox_Favorite {
 public:
  using CEditComboBox_Favorite::CEditComboBox_Favorite;
  uint32_t GetMaxLength() override { return maximum; }
  uint32_t GetMinLength() override { return minimum; }
  LRESULT OnEditUpdate(CMsgInfo&) override {
    ++updates;
    return TRUE;
  }
  LRESULT Refresh(CMsgInfo* message) override {
    ++refreshes;
    return CEditComboBox_Favorite::Refresh(message);
  }
  LRESULT OnSelEndOk(CMsgInfo&) override { return 5; }
  uint32_t maximum = 8;
  uint32_t minimum = 0;
  int updates = 0;
  int refreshes = 0;
};

class DecimalEditsTest : public testing::SheetTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoadSheets(kEntries));
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"KPDECIMAL.DLL"), kModule);
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"KPTEST.DLL"), std::string(testing::kPageFixtureModule) + kStrings);
    SetOption("DecimalComma", ",");
    SetOption("Units", "Millimeter");
  }
  void TearDown() override {
    ClosePage(page_);
    testing::SheetTest::TearDown();
  }
  void OpenProbes() {
    page_ = OpenPage("TAB_T096_Decimals", false);
    ASSERT_NE(page_->GetWindow(), nullptr);
  }
  template <class T>
  T* Add(std::unique_ptr<T> control) {
    const size_t before = page_->GetControlCount();
    page_->AddControl(std::move(control));
    if (page_->GetControlCount() != before + 1) return nullptr;
    auto* added = static_cast<T*>(page_->GetControl(before));
    added->InitDisplay(nullptr);
    return added;
  }
  // The length box: tenths of a millimetre shown with one decimal.
  template <class T = CEditBox_Decimal>
  T* AddLength(const char* name = "EDT_T096_Length", uint16_t decimals = 1, int32_t factor = 10,
               bool conversion = true) {
    return Add(std::make_unique<T>(owner_.get(), &pageData_, page_->GetWindow(), name, decimals, factor, conversion));
  }
  HWND Item(int id) { return GetDlgItem(page_->GetWindow(), id); }
  std::u16string Text(HWND window) {
    WCHAR text[300] = {};
    GetWindowTextW(window, text, 300);
    return text;
  }
  std::string Current(const char* feature) {
    std::string option;
    EXPECT_EQ(pageData_.GetCurrentOption(feature, option), S_OK) << feature;
    return option;
  }
  std::u16string CurrentW(const char* feature) {
    std::u16string option;
    EXPECT_EQ(pageData_.GetCurrentOptionW(feature, option), S_OK) << feature;
    return option;
  }
  int32_t CurrentInt(const char* feature) {
    int32_t value = -1;
    EXPECT_EQ(pageData_.GetCurrentOptionInt(feature, value), S_OK) << feature;
    return value;
  }
  void SetOption(const char* feature, const char* option) {
    ASSERT_EQ(pageData_.SetCurrentOption(feature, option), S_OK) << feature;
  }
  void Retype(HWND edit, const std::u16string& text) {
    ASSERT_TRUE(user::Focus(edit));
    SendMessageW(edit, EM_SETSEL, 0, -1);
    ASSERT_TRUE(user::Type(edit, text.empty() ? std::u16string_view(u"\b") : std::u16string_view(text)));
  }
  std::vector<compat::MessageBoxRecord> Boxes() { return sys_->messageBoxes().Shown(); }
  size_t Refreshes() { return sys_->uiScript().CountTraced(MessageKind::Posted, kMsgRefresh, page_->GetWindow()); }
  void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  // Refreshes the page's controls from the model.
  void RefreshAll() {
    for (size_t i = 0; i < page_->GetControlCount(); ++i) page_->GetControl(i)->Refresh(nullptr);
  }

  std::unique_ptr<TestPage> page_;
};

// The box with factor 10, one decimal and the separator ",": the stored
// value's text and what a typed text stores, in millimetres, inches and
// points, decided by "Units" each time.
TEST_F(DecimalEditsTest, TheEdgeTableOfADecimalBox) {
  ASSERT_NO_FATAL_FAILURE(OpenProbes());
  auto* box = AddLength();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetSeparator(), u",");
  struct Case {
    const char* units;
    int32_t stored;       // shown ...
    std::u16string shown;  // ... as this text
    int32_t scale;
    uint16_t decimals;
  } shown[] = {
      {"Millimeter", 123, u"12,3", 10, 1},
      {"Inches", 254, u"1,00", 100, 2},
      {"Point", 127, u"36", 1, 0},
      {"Millimeter", -5, u"-0,5", 10, 1},
      {"Inches", 1, u"0,00", 100, 2},  // (1000 / 254 + 5) / 10
      {"Inches", 2, u"0,01", 100, 2},
  };
  for (const Case& c : shown) {
    SCOPED_TRACE(std::string(c.units) + " " + std::to_string(c.stored));
    SetOption("Units", c.units);
    EXPECT_EQ(box->GetScale(), c.scale);
    EXPECT_EQ(box->GetDecimalDigits(), c.decimals);
    EXPECT_EQ(box->FormatValue(box->FromInternal(c.stored)), c.shown);
  }
  SetOption("Units", "Millimeter");
  RefreshAll();
  EXPECT_EQ(Text(Item(941)), u"12,3");

  struct Typed {
    const char* units;
    std::u16string text;
    bool valid;
    int32_t stored;
  } typed[] = {
      {"Millimeter", u"12", true, 120},     {"Millimeter", u"12,3", true, 123},
      {"Millimeter", u"12,35", false, 0},   {"Millimeter", u",5", false, 0},
      {"Millimeter", u"1,2,3", false, 0},   {"Millimeter", u"-0,5", true, -5},
      {"Millimeter", u"-5,1", false, 0},    {"Millimeter", u"299,9", true, 2999},
      {"Millimeter", u"300", false, 0},     {"Millimeter", u"12.3", false, 0},
      {"Millimeter", u"1a", false, 0},      {"Millimeter", u"-", false, 0},
      {"Millimeter", u"", false, 0},        {"Millimeter", u"--1", false, 0},
      {"Millimeter", u" 12", false, 0},     {"Inches", u"1,00", true, 254},
      {"Inches", u"1", true, 254},          {"Inches", u"1,0", true, 254},
      {"Inches", u"0,01", true, 3},         {"Inches", u"1,001", false, 0},
      {"Point", u"36", true, 127},          {"Point", u"36,5", false, 0},
      // Each division truncates before the rounding: 1 pt is 0.3528 mm,
      // stored as 3 (not 4); 2 pt as 7.
      {"Point", u"1", true, 3},             {"Point", u"2", true, 7},
  };
  for (const Typed& c : typed) {
    SCOPED_TRACE(std::string(c.units) + " " + Narrow(c.text));
    SetOption("Units", c.units);
    std::u16string text = c.text;
    const bool invalid = box->CheckValueText(text);
    EXPECT_EQ(!invalid, c.valid);
    if (c.valid) {
      EXPECT_EQ(box->ToInternal(box->GetShownValue()), c.stored);
    }
  }
  RefreshAll();  // the text in the unit of now
  EXPECT_EQ(Text(Item(941)), u"35");
}

// The separator is the model's "DecimalComma" when the box is made, any
// character; a box made without one uses ".". The characters are compared
// in UTF-8: one that shares only the separator's first byte is refused.
TEST_F(DecimalEditsTest, TheSeparatorComesFromTheModel) {
  ASSERT_EQ(pageData_.SetCurrentOptionW("DecimalComma", u"\u066B"), S_OK);
  ASSERT_NO_FATAL_FAILURE(OpenProbes());
  auto* box = AddLength();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Text(Item(941)), u"12\u066B3");
  struct Case {
    std::u16string text;
    bool valid;
  } cases[] = {{u"12\u066B3", true}, {u"12,3", false}, {u"12\u06603", false} /* same first byte */, {u"12", true}};
  for (const Case& c : cases) {
    std::u16string text = c.text;
    EXPECT_EQ(!box->CheckValueText(text), c.valid) << Narrow(c.text);
  }
  ASSERT_EQ(pageData_.SetCurrentOptionW("DecimalComma", u""), S_OK);
  auto* plain = AddLength("EDT_T096_Plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetSeparator(), u".");
  EXPECT_EQ(Text(Item(948)), u"12.3");
}

// A valid text is taken when the box loses the focus, kept within the
// stored range; an invalid one shows the range message in the box's unit
// and the stored value comes back.
TEST_F(DecimalEditsTest, ADecimalBoxTakesItsValueOnLeaving) {
  SetOption("IsDeltaPosActive", "True");
  ASSERT_NO_FATAL_FAILURE(OpenProbes());
  auto* box = AddLength();
  ASSERT_NE(box, nullptr);
  HWND edit = Item(941);
  SendMessageW(edit, EM_LIMITTEXT, 20, 0);
  ASSERT_NO_FATAL_FAILURE(Retype(edit, u"12"));
  EXPECT_EQ(CurrentInt("DecLength"), 123);  // typing takes nothing
  sys_->uiScript().ClearTrace();
  ASSERT_TRUE(user::Focus(Item(950)));
  EXPECT_EQ(CurrentInt("DecLength"), 120);
  EXPECT_EQ(Refreshes(), 1u);
  Pump();
  EXPECT_EQ(Text(edit), u"12,0");

  // In inches the largest shown value stores 3000: kept at the maximum.
  SetOption("Units", "Inches");
  RefreshAll();
  SendMessageW(edit, EM_LIMITTEXT, 20, 0);
  ASSERT_NO_FATAL_FAILURE(Retype(edit, u"11,81"));
  ASSERT_TRUE(user::Focus(Item(950)));
  EXPECT_EQ(CurrentInt("DecLength"), 2999);

  // Out of range: the message with the range in inches, the stored value
  // back, the focus kept, nothing written.
  Pump();
  SendMessageW(edit, EM_LIMITTEXT, 20, 0);
  ASSERT_NO_FATAL_FAILURE(Retype(edit, u"12"));
  sys_->messageBoxes().QueueReply(IDOK);
  ASSERT_TRUE(user::Focus(Item(950)));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, u"Out of range");
  EXPECT_NE(Boxes()[0].text.find(u"Width: enter a value in [-0,20\uFF5E11,81]"), std::u16string::npos)
      << Narrow(Boxes()[0].text);
  EXPECT_EQ(Text(edit), u"11,81");
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(CurrentInt("DecLength"), 2999);
  EXPECT_EQ(Current("IsDeltaPosActive"), "False");

  // The page check: a rejected text brings the stored value back.
  SetWindowTextW(edit, u"1,2,3");
  sys_->messageBoxes().QueueReply(IDOK);
  EXPECT_FALSE(box->Validate());
  EXPECT_EQ(Text(edit), u"11,81");
  SetWindowTextW(edit, u"1");
  EXPECT_TRUE(box->Validate());
  EXPECT_EQ(CurrentInt("DecLength"), 254);
}

// The title's "%s" is filled with the range pattern, the two ends and the
// unit's name, in the unit of now; a title without "%s" stays as it is.
TEST_F(DecimalEditsTest, TheTitleShowsTheRangeInTheCurrentUnit) {
  ASSERT_NO_FATAL_FAILURE(OpenProbes());
  auto* box = AddLength();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Text(Item(942)), u"&Width (-5,0 to 299,9 mm):");
  SetOption("Units", "Inches");
  RefreshAll();
  EXPECT_EQ(box->LoadTitleText(), u"&Width (-0,20 to 11,81 in):");
  SetOption("Units", "Point");
  EXPECT_EQ(box->LoadTitleText(), u"&Width (-14 to 850 pt):");
  RefreshAll();
  // Without unit conversion the box shows millimetres whatever "Units" says.
  auto* plain = AddLength("EDT_T096_Plain", 1, 10, false);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->LoadTitleText(), u"&Width (-5,0 to 299,9 mm):");
  EXPECT_EQ(plain->FormatValue(plain->FromInternal(254)), u"25,4");
  // A title without "%s".
  auto* shift = AddLength("SPN_T096_Shift");
  ASSERT_NE(shift, nullptr);
  EXPECT_EQ(shift->LoadTitleText(), u"Shift:");
}

// A unit shown with fewer decimals than its scale holds is rounded half
// away from zero at the last shown decimal, unless that leaves the range.
TEST_F(DecimalEditsTest, AShownValueIsRoundedAtTheLastDecimal) {
  ASSERT_NO_FATAL_FAILURE(OpenProbes());
  // Hundredths of a millimetre shown with one decimal: scale 100.
  auto* box = AddLength("EDT_T096_Length", 1, 100, true);
  ASSERT_NE(box, nullptr);
  struct Case {
    int32_t shown;
    std::u16string text;
  } cases[] = {
      {1234, u"12,3"}, {1235, u"12,4"}, {-45, u"-0,5"}, {-44, u"-0,4"}, {0, u"0,0"},
      {2996, u"29,9"},  // 30,0 would pass the maximum (2999)
      {-46, u"-0,4"},   // -0,5 would pass the minimum (-50)
  };
  for (const Case& c : cases) {
    box->ShowValue(c.shown);
    EXPECT_EQ(Text(Item(941)), c.text) << c.shown;
  }
  // Without unit conversion the text is cut.
  auto* plain = AddLength("EDT_T096_Plain", 1, 100, false);
  ASSERT_NE(plain, nullptr);
  plain->ShowValue(1235);
  EXPECT_EQ(Text(Item(948)), u"12,3");
}

// The decimal spin box steps by one unit of the last shown decimal from the
// typed value, within the range; the buddy's range and position are in
// shown units.
TEST_F(DecimalEditsTest, ADecimalSpinBoxStepsByItsLastDecimal) {
  SetOption("IsDeltaPosActive", "True");
  SetOption("DecShift", "100");
  ASSERT_NO_FATAL_FAILURE(OpenProbes());
  auto* spin = AddLength<CSpinEditBox_Decimal>("SPN_T096_Shift");
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->GetBuddyID(), 944u);
  HWND edit = Item(943);
  HWND buddy = Item(944);
  auto range = [&] {
    int low = 0, high = 0;
    SendMessageW(buddy, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
    return std::make_pair(low, high);
  };
  auto position = [&] { return static_cast<int>(SendMessageW(buddy, UDM_GETPOS32, 0, 0)); };
  EXPECT_EQ(range(), std::make_pair(0, 1236));
  EXPECT_EQ(Text(edit), u"10,0");
  EXPECT_EQ(position(), 100);
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(user::Spin(buddy, 1));
    Pump();  // the refresh shows the new value
  }
  EXPECT_EQ(CurrentInt("DecShift"), 102);
  EXPECT_EQ(Text(edit), u"10,2");
  EXPECT_EQ(position(), 102);
  // From the typed text; beyond the maximum stays there.
  SetWindowTextW(edit, u"123,5");
  ASSERT_TRUE(user::Spin(buddy, 3));
  Pump();
  EXPECT_EQ(CurrentInt("DecShift"), 1236);
  // An invalid text steps from the shown value.
  SetWindowTextW(edit, u"1,2,3");
  ASSERT_TRUE(user::Spin(buddy, -1));
  Pump();
  EXPECT_EQ(CurrentInt("DecShift"), 1235);

  // In inches the step is a hundredth of an inch and the range follows.
  SetOption("Units", "Inches");
  RefreshAll();
  EXPECT_EQ(range(), std::make_pair(0, 487));  // 123.6 mm is 4.87 in
  EXPECT_EQ(Text(edit), u"4,86");
  EXPECT_EQ(position(), 486);
  ASSERT_TRUE(user::Spin(buddy, 1));
  Pump();
  EXPECT_EQ(Text(edit), u"4,87");
  EXPECT_EQ(CurrentInt("DecShift"), 1236);  // (487 × 254 / 10 + 5) / 10, kept at the maximum
  ASSERT_TRUE(user::Spin(buddy, -1));
  Pump();
  EXPECT_EQ(CurrentInt("DecShift"), 1234);  // 4.86 in
  EXPECT_EQ(position(), 486);
  // In points the step is a whole point.
  SetOption("Units", "Point");
  RefreshAll();
  EXPECT_EQ(Text(edit), u"350");
  ASSERT_TRUE(user::Spin(buddy, -1));
  Pump();
  EXPECT_EQ(CurrentInt("DecShift"), 1231);  // 349 pt
}

// A display information in a fixed display state.
class FixedState : public CDspInfo_Value {
 public:
  FixedState(Kppf::IDataMgr* dataMgr, int32_t state) : CDspInfo_Value(dataMgr, nullptr), state_(state) {}
  int32_t GetState() override { return state_; }
  int32_t state_;
};

// The page check: the decimal box checks as the number box does (not in
// the checked state 5), the decimal spin box in every state; a rejected
// text brings the stored value back with the message.
TEST_F(DecimalEditsTest, ThePageCheckOfTheDecimalBoxes) {
  ASSERT_NO_FATAL_FAILURE(OpenProbes());
  auto* spin = AddLength<CSpinEditBox_Decimal>("SPN_T096_Shift");
  ASSERT_NE(spin, nullptr);
  auto* box = AddLength("EDT_T096_Length");
  ASSERT_NE(box, nullptr);
  struct Case {
    CEditBox_Decimal* control;
    int id;
    int32_t state;
    bool checked;
  } cases[] = {{spin, 943, kDspStateChecked, true}, {spin, 943, kDspStateDisabled, true},
               {box, 941, kDspStateChecked, false}, {box, 941, kDspStateNormal, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.state));
    c.control->SetDspInfo(std::make_unique<FixedState>(&pageData_, c.state));
    c.control->Refresh(nullptr);
    const std::u16string stored = Text(Item(c.id));
    const size_t before = Boxes().size();
    SetWindowTextW(Item(c.id), u"400");
    if (c.checked) sys_->messageBoxes().QueueReply(IDOK);
    EXPECT_EQ(c.control->Validate(), !c.checked);
    EXPECT_EQ(Boxes().size(), before + (c.checked ? 1u : 0u));
    EXPECT_EQ(Text(Item(c.id)), c.checked ? stored : u"400");
  }
  SetWindowTextW(Item(943), u"12,5");
  EXPECT_TRUE(spin->Validate());
  EXPECT_EQ(CurrentInt("DecShift"), 125);
  EXPECT_TRUE(spin->IsControlID(944));
  EXPECT_TRUE(spin->IsControlWindow(Item(944)));
  EXPECT_FALSE(spin->IsControlID(0));
}

// A decimal spin box whose feature the model does not know is refused by
// the page and hides its buddy with it.
TEST_F(DecimalEditsTest, ADecimalSpinBoxOutsideTheModelHidesItsBuddy) {
  ASSERT_NO_FATAL_FAILURE(OpenProbes());
  ASSERT_TRUE(IsWindowVisible(Item(944)));
  EXPECT_EQ(AddLength<CSpinEditBox_Decimal>("SPN_T096_Gone"), nullptr);
  EXPECT_FALSE(IsWindowVisible(Item(944)));
  EXPECT_FALSE(IsWindowVisible(Item(943)));
}

// ---------------------------------------------------------------- edit combo boxes

// The factory makes the edit combo box; it shows the model's text with the
// caret at its end, lists the options, and a typed text selects nothing.
TEST_F(DecimalEditsTest, AnEditComboShowsTheTextAndTheOptions) {
  page_ = OpenPage("TAB_T097_Combos");
  ASSERT_NE(page_->GetWindow(), nullptr);
  for (size_t i = 0; i < page_->GetControlCount(); ++i) page_->GetControl(i)->InitDisplay(nullptr);
  CEditComboBox* combo = nullptr;
  for (size_t i = 0; i < page_->GetControlCount(); ++i)
    if (page_->GetControl(i)->GetName() == "ECB_T097_FontSize")
      combo = dynamic_cast<CEditComboBox*>(page_->GetControl(i));
  ASSERT_NE(combo, nullptr);
  HWND box = Item(945);
  EXPECT_TRUE(combo->IsEditSubclassed());
  EXPECT_EQ(combo->GetEditWindow(), GetWindow(box, GW_CHILD));
  EXPECT_EQ(SendMessageW(box, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(combo->GetText(), u"Large");
  EXPECT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), 1);
  DWORD start = 0, end = 0;
  SendMessageW(box, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 5u);
  EXPECT_EQ(end, 5u);
  // A typed text no option shows, taken into the model as a font-size box
  // does: the refresh selects nothing in the list.
  SendMessageW(box, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
  ASSERT_TRUE(user::Type(box, u"Huge"));
  ASSERT_EQ(pageData_.SetCurrentOptionW("FontSize", u"Huge"), S_OK);
  combo->Refresh(nullptr);
  EXPECT_EQ(combo->GetText(), u"Huge");
  EXPECT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), CB_ERR);
  // A text an option shows selects it.
  ASSERT_EQ(pageData_.SetCurrentOptionW("FontSize", u"Small"), S_OK);
  combo->Refresh(nullptr);
  EXPECT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(combo->GetText(), u"Small");
}

// The kill-focus check is skipped when the focus goes to a Cancel button,
// after the page was left, and while a subclass says so.
TEST_F(DecimalEditsTest, AnEditComboSkipsTheCheckWhenTheFocusGoesToCancel) {
  ASSERT_NO_FATAL_FAILURE(OpenProbes());
  auto* combo = Add(std::make_unique<ProbeCombo>(owner_.get(), &pageData_, page_->GetWindow(), "ECB_T096_Name"));
  ASSERT_NE(combo, nullptr);
  HWND box = Item(946);
  struct Case {
    int to;
    bool checked;
  } cases[] = {{2, false}, {3110, false}, {3033, false}, {950, true}, {941, true}};
  for (const Case& c : cases) {
    combo->checks.clear();
    ASSERT_TRUE(user::Focus(box));
    ASSERT_TRUE(user::Focus(Item(c.to)));
    EXPECT_EQ(combo->checks, std::vector<bool>{c.checked}) << c.to;
  }
  // A subclass's flag and the page being left.
  for (uint32_t flags : {kEditComboNoCheck, kEditComboLeaving}) {
    combo->checks.clear();
    ASSERT_TRUE(user::Focus(box));
    combo->SetFlags(flags);
    ASSERT_TRUE(user::Focus(Item(950)));
    EXPECT_EQ(combo->checks, std::vector<bool>{false}) << flags;
  }
  combo->InitDisplay(nullptr);  // shown again: the flags go
  EXPECT_EQ(combo->GetFlags(), 0u);
  combo->OnLeave(nullptr);
  EXPECT_EQ(combo->GetFlags(), kEditComboLeaving);
  CMsgInfo other(WM_COMMAND, MAKEWPARAM(946, CBN_EDITUPDATE), reinterpret_cast<LPARAM>(box), page_->GetWindow());
  EXPECT_TRUE(combo->ShouldValidateOnKillFocus(other));
}

// The edit field's key strokes pass the hot-key filter first: Alt+D is
// noted and goes no further; other keys reach the field. The field gets its
// own procedure back with the box gone.
TEST_F(DecimalEditsTest, AnEditCombosFieldPassesTheHotKeyFilter) {
  ASSERT_NO_FATAL_FAILURE(OpenProbes());
  HWND box = Item(946);
  HWND edit = GetWindow(box, GW_CHILD);
  ASSERT_NE(edit, nullptr);
  const LONG_PTR own = GetWindowLongPtrW(edit, GWLP_WNDPROC);
  auto* combo = Add(std::make_unique<CEditComboBox>(owner_.get(), &pageData_, page_->GetWindow(), "ECB_T096_Name"));
  ASSERT_NE(combo, nullptr);
  EXPECT_NE(GetWindowLongPtrW(edit, GWLP_WNDPROC), own);
  EXPECT_EQ(SendMessageW(edit, WM_SYSKEYDOWN, 'D', 0), 1);
  EXPECT_EQ(Current("IsDefultCancelBtnDown"), "True");
  EXPECT_EQ(SendMessageW(edit, WM_SYSKEYUP, 'D', 0), 1);
  EXPECT_EQ(Current("IsDefultCancelBtnDown"), "False");
  SetWindowTextW(edit, u"");
  ASSERT_TRUE(user::Type(edit, u"ab"));
  EXPECT_EQ(Text(edit), u"ab");
  // Without a procedure of its own: E_FAIL, sign-extended.
  {
    CEditComboBox unattached(owner_.get(), &pageData_, page_->GetWindow(), "ECB_T096_Name");
    CMsgInfo message(WM_CHAR, 'a', 0, page_->GetWindow());
    EXPECT_EQ(unattached.OnEditMessage(message), static_cast<LRESULT>(static_cast<int32_t>(0x80004005u)));
  }
  ClosePage(page_);
  ASSERT_NO_FATAL_FAILURE(OpenProbes());
  box = Item(946);
  edit = GetWindow(box, GW_CHILD);
  const LONG_PTR fresh = GetWindowLongPtrW(edit, GWLP_WNDPROC);
  {
    auto made = std::make_unique<CEditComboBox>(owner_.get(), &pageData_, page_->GetWindow(), "ECB_T096_Name");
    ASSERT_TRUE(made->Initialize(nullptr));
    made->InitDisplay(nullptr);
    EXPECT_TRUE(made->IsEditSubclassed());
  }
  EXPECT_EQ(GetWindowLongPtrW(edit, GWLP_WNDPROC), fresh);
}

// Favorite names: the field's limit, blanks refused on request, the
// minimum alone judging an empty name, and the bytes of the model's code
// page (932: two bytes a kana) counted against the maximum.
TEST_F(DecimalEditsTest, AFavoriteNameIsCheckedInTheModelsCodePage) {
  SetOption("pfsst_FeatureSet", "JP");
  ASSERT_NO_FATAL_FAILURE(OpenProbes());
  auto* name = Add(std::make_unique<NameBox>(owner_.get(), &pageData_, page_->GetWindow(), "ECB_T096_Name"));
  ASSERT_NE(name, nullptr);
  EXPECT_FALSE(name->HasStringChecker());
  name->CreateStringChecker("FavName");
  EXPECT_TRUE(name->HasStringChecker());
  EXPECT_EQ(SendMessageW(name->GetEditWindow(), EM_GETLIMITTEXT, 0, 0), 8);
  EXPECT_EQ(Text(Item(947)), u"Name:");
  struct Case {
    std::u16string text;
    bool rejectBlank;
    uint32_t minimum;
    bool valid;
  } cases[] = {
      {u"   ", true, 0, false},
      {u"   ", false, 0, true},
      {u"", true, 0, true},   // empty is no blank name
      {u"", true, 1, false},  // the minimum judges it
      {u"abcdefgh", true, 0, true},
      {u"abcdefghi", true, 0, false},
      {u"\u3042\u3044\u3046\u3048", true, 0, true},                      // 8 bytes
      {u"\u3042\u3044\u3046\u3048\u304A", true, 0, false},               // 10 bytes, 5 characters
      {u"\u3042\u3044\u3046\u3048\u304A\u304B\u304D\u304F", true, 0, false},  // 8 characters, 16 bytes
      {u"a\u00E9", true, 0, false},  // not in the device's code set
  };
  for (const Case& c : cases) {
    name->minimum = c.minimum;
    EXPECT_EQ(name->IsTextValid(c.text, c.rejectBlank), c.valid) << Narrow(c.text) << " " << c.minimum;
  }
  EXPECT_EQ(name->TruncateText(u"ab\u3042\u3044\u3046c"), u"ab\u3042\u3044\u3046");
  EXPECT_EQ(name->TruncateText(u"abc"), u"abc");
}

// A choice from the list refreshes the box when the list closes; a list
// closed without one hands the text to OnEditUpdate.
TEST_F(DecimalEditsTest, AFavoriteBoxRefreshesAfterAChoice) {
  ASSERT_NO_FATAL_FAILURE(OpenProbes());
  auto* name = Add(std::make_unique<NameBox>(owner_.get(), &pageData_, page_->GetWindow(), "ECB_T096_Name"));
  ASSERT_NE(name, nullptr);
  HWND window = page_->GetWindow();
  auto command = [&](WORD code) {
    CMsgInfo message(WM_COMMAND, MAKEWPARAM(946, code), reinterpret_cast<LPARAM>(Item(946)), window);
    return name->OnCommand(message);
  };
  name->refreshes = 0;
  EXPECT_EQ(command(CBN_SELENDOK), 5);
  EXPECT_TRUE(name->IsSelectionAccepted());
  command(CBN_CLOSEUP);
  EXPECT_EQ(name->refreshes, 1);
  EXPECT_EQ(name->updates, 0);
  EXPECT_FALSE(name->IsSelectionAccepted());
  command(CBN_CLOSEUP);
  EXPECT_EQ(name->refreshes, 1);
  EXPECT_EQ(name->updates, 1);
  // A cancelled list and typing forget a choice.
  for (WORD forget : {CBN_SELENDCANCEL, CBN_EDITUPDATE}) {
    command(CBN_SELENDOK);
    EXPECT_EQ(command(forget), forget == CBN_SELENDCANCEL ? 0 : TRUE);
    EXPECT_FALSE(name->IsSelectionAccepted()) << forget;
  }
  // Any other notification leaves it.
  command(CBN_SELENDOK);
  command(CBN_DROPDOWN);
  EXPECT_TRUE(name->IsSelectionAccepted());
}

}  // namespace
}  // namespace sheetui
