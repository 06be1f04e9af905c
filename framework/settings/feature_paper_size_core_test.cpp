/*
 * Checks both paper size variants against small descriptions written as text. A test calls Start
 * with such a description, then uses either the feature the manager built or a probe subclass made
 * on the same node, which exposes the protected custom size and area. Planted values such as {1,
 * 2, 3, 4}, {7, 7, 7, 7} or -1 show whether a failing call left its output alone. PostScript cases
 * add a table of core-driver attributes, and the last group of tests runs the whole path from
 * spooler forms to the "ImageableArea" attribute.
 */
#include "framework/settings/feature_paper_size_core.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "compat/testing/spooler.h"
#include "framework/model/forms_database.h"
#include "framework/testing/feature_fixture.h"

namespace Kppf {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// A stored (TEMPORARY) feature with its options; the first is the default.
std::string Stored(const std::string& name, const std::vector<std::string>& options) {
  // `options` must not be empty, since its first entry is taken as the default. Stored("Margins",
  // {"Default", "None"}) gives a feature whose current option is "Default" until a test sets
  // another.
  std::string text = "*Feature: " + name + "\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(64)\n" +
                     "*DefaultOption: " + options.front() + "\n";
  for (const std::string& option : options) text += "*Option: " + option + "\n";
  return text + "}\n";
}

// Opens up the custom size and its area.
class UniProbe : public CFeature_PaperSize_Uni {
 public:
  using CFeature_PaperSize_Uni::CFeature_PaperSize_Uni;
  // Sets the sheet directly, so the area calculation can be tested without custom width and length
  // settings in the description.
  void SetCustomSize(int32_t width, int32_t length) { m_customSize = FormSize{width, length}; }
  FormArea CustomArea() const { return m_customImageableArea; }
  // Plants a recognisable area, so a test can see that a failing calculation did not write to it.
  void SetCustomArea(const FormArea& area) { m_customImageableArea = area; }
};

// The PostScript counterpart of UniProbe, with the same access to the custom size and area.
class PsProbe : public CFeature_PaperSize_PS {
 public:
  using CFeature_PaperSize_PS::CFeature_PaperSize_PS;
  void SetCustomSize(int32_t width, int32_t length) { m_customSize = FormSize{width, length}; }
  FormArea CustomArea() const { return m_customImageableArea; }
  void SetCustomArea(const FormArea& area) { m_customImageableArea = area; }
};

// The PostScript helper of the fixture, with every SetOptions call recorded;
// a call that names a '%' parameter feature (which the stand-in's tables
// cannot hold) is answered S_OK without reaching it.
class RecordingHelperPS final : public IPrintCoreHelperPS {
 public:
  // Takes no reference on `inner`, and the reference counting calls below go straight through to
  // it. The recorder's own lifetime is therefore the test's business: it must outlive its use by
  // the manager.
  explicit RecordingHelperPS(IPrintCoreHelperPS* inner) : inner_(inner) {}
  HRESULT QueryInterface(REFIID iid, void** object) override { return inner_->QueryInterface(iid, object); }
  ULONG AddRef() override { return inner_->AddRef(); }
  ULONG Release() override { return inner_->Release(); }
  HRESULT GetOption(const DEVMODEW* devmode, DWORD size, const char* feature, const char** option) override {
    return inner_->GetOption(devmode, size, feature, option);
  }
  HRESULT SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs, DWORD count,
                     DWORD* written, DWORD* result) override {
    // The names and values are copied into strings, because the caller's text may be gone after
    // the call; SetCustomSizeToDevmode builds its page text in a local.
    Pairs call;
    bool parameters = false;
    for (DWORD i = 0; i < count; ++i) {
      call.emplace_back(pairs[i].pszFeature, pairs[i].pszOption);
      // One '%' name is enough for the whole call to be answered here, so the "PageSize" pair that
      // comes with it does not reach the inner helper either.
      parameters = parameters || pairs[i].pszFeature[0] == '%';
    }
    // Recorded before the decision below, so forwarded calls are listed as well.
    calls.push_back(call);
    devmodes.push_back(devmode);
    if (!parameters) return inner_->SetOptions(devmode, size, resolve, pairs, count, written, result);
    // Both results are optional; SetCustomSizeToDevmode passes null for `written`.
    if (written) *written = count;
    if (result) *result = SETOPTIONS_RESULT_NO_CONFLICT;
    return S_OK;
  }
  HRESULT EnumFeatures(const char*** features, DWORD* count) override { return inner_->EnumFeatures(features, count); }
  HRESULT EnumOptions(const char* feature, const char*** options, DWORD* count) override {
    return inner_->EnumOptions(feature, options, count);
  }
  HRESULT GetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR** deviceFont) override {
    return inner_->GetFontSubstitution(trueTypeFont, deviceFont);
  }
  HRESULT SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont) override {
    return inner_->SetFontSubstitution(trueTypeFont, deviceFont);
  }
  HRESULT CreateInstanceOfMSXMLObject(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                                      void** object) override {
    return inner_->CreateInstanceOfMSXMLObject(clsid, outer, context, iid, object);
  }
  HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const void** data, DWORD* size) override {
    return inner_->GetGlobalAttribute(attribute, type, data, size);
  }
  HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const void** data,
                              DWORD* size) override {
    return inner_->GetFeatureAttribute(feature, attribute, type, data, size);
  }
  HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                             const void** data, DWORD* size) override {
    return inner_->GetOptionAttribute(feature, option, attribute, type, data, size);
  }

  // The two lists grow together: the same index in both belongs to the same call.
  std::vector<Pairs> calls;
  std::vector<DEVMODEW*> devmodes;

 private:
  IPrintCoreHelperPS* inner_;
};

// A Unidrv description in micrometre master units (25400 per inch), unless
// the test gives the master units itself.
std::string UniDescription(const std::string& masterUnits = "*MasterUnits: \"(25400, 25400)\"\n",
                           const std::string& specifySize = "*CustPrintableOriginX: 4000\n"
                                                            "*CustPrintableOriginY: 5000\n"
                                                            "*MaxPrintableWidth: 280000\n") {
  // The numbers suit different units on purpose. Letter's 10200 by 13200 is a real Letter sheet at
  // 1200 units per inch, while A4's 210000 by 297000 is right at 25400. A4 has no
  // "*PrintableArea:", so its model area cannot be computed. Of the margin entries only the second
  // has sides, the third exists without naming a paper, and there is no fourth, which ends the
  // search in FindMarginsEntry.
  return masterUnits +
         "*Feature: PaperSize\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(64)\n*DefaultOption: A4\n"
         "*Option: Letter\n{\n*dmPaperSize: 1\n*DdmMap: 1\n*PageDimensions: \"(10200, 13200)\"\n*PrintableOrigin: \"(150, 150)\"\n"
         "*PrintableArea: \"(9900, 12900)\"\n}\n"
         "*Option: A4\n{\n*dmPaperSize: 2\n*DdmMap: 2\n*PageDimensions: \"(210000, 297000)\"\n*PrintableOrigin: \"(4000, 5000)\"\n}\n"
         "*Option: SpecifySize\n{\n" +
         specifySize + "}\n}\n" + Stored("Margins", {"Default", "None"}) + Stored("SpecifyMargins", {"Off", "On"}) +
         Stored("SpecifyMarginsPaperSize", {"Off", "On"}) + Stored("Margins_Left", {"0", "50"}) +
         Stored("Margins_Right", {"0", "60"}) + Stored("Margins_Top", {"0", "70"}) +
         Stored("Margins_Bottom", {"0", "80"}) + Stored("MarginsEntry1_PaperSize", {"NotDefined"}) +
         Stored("MarginsEntry2_PaperSize", {"NotDefined"}) + Stored("MarginsEntry3_PaperSize", {"NotDefined"}) +
         Stored("MarginsEntry2_Left", {"0", "11"}) + Stored("MarginsEntry2_Right", {"0", "12"}) +
         Stored("MarginsEntry2_Top", {"0", "13"}) + Stored("MarginsEntry2_Bottom", {"0", "14"});
}

FormRecord Sheet(const char* option, int32_t width, int32_t length) {
  FormRecord record;
  record.OptionName = option;
  record.PaperDimension = FormSize{width, length};
  // Four different values that no calculation in these tests produces, so an untouched area is
  // easy to tell from a computed one.
  record.ImageableArea = FormArea{1, 2, 3, 4};
  return record;
}

// Shared helpers for both variants. Start has to run before the helpers, since they work on the
// manager and on its "PaperSize" feature.
class PaperSizeCoreTest : public testing::FeatureTest {
 protected:
  void Set(const char* feature, const char* option) {
    // The assertion ends only this helper, not the test that called it; the failure is still
    // reported, with the setting's name.
    ASSERT_EQ(manager_->SetCurrentOption(feature, option), S_OK) << feature << "=" << option;
  }
  DescriptionNodeRef PaperNode() { return static_cast<CFeature_PlugIn*>(Feature("PaperSize"))->Node(); }
  std::unique_ptr<UniProbe> MakeUni() {
    // The probe shares the manager, models and node of the running feature but has its own cached
    // master units. The tests make a new one after each Start.
    return std::make_unique<UniProbe>(manager_.get(), &manager_->GetModelContainer(), "PaperSize", PaperNode());
  }
  std::unique_ptr<PsProbe> MakePs() {
    return std::make_unique<PsProbe>(manager_.get(), &manager_->GetModelContainer(), "PaperSize", PaperNode());
  }
};

// ---- Unidrv: master units and coordinate pairs

TEST_F(PaperSizeCoreTest, CoordinatePairsAreReadAsAtoiReadsThem) {
  // The list covers text before the bracket, a number ended by a letter, empty parts that read as
  // 0, a second pair that is ignored, and each of the three delimiters missing in turn.
  struct Case {
    const char* text;
    bool ok;
    int32_t a, b;
  } cases[] = {
      {"(10200, 13200)", true, 10200, 13200},
      {"PAIR(5,7)", true, 5, 7},
      {"( 12x, -3)", true, 12, -3},
      {"(, )", true, 0, 0},
      {"x(1,2)(3,4)", true, 1, 2},
      {"10200, 13200", false, 0, 0},
      {"(10200 13200)", false, 0, 0},
      {"(10200, 13200", false, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t a = -99, b = -99;
    EXPECT_EQ(CFeature_PaperSize_Uni::ParseCoordinatePair(c.text, a, b), c.ok) << c.text;
    // The outputs are compared only on success; for the failing texts the answer alone is checked.
    if (c.ok) {
      EXPECT_EQ(a, c.a) << c.text;
      EXPECT_EQ(b, c.b) << c.text;
    }
  }
}

// At 1200 units the divisor is 12 and 10200 * 254 / 12 = 215900. At 600 it is 6, which gives
// 431800. At 99 the integer division gives 0 and the conversion is refused.
TEST_F(PaperSizeCoreTest, PageDimensionsConvertWithTheMasterUnits) {
  struct Case {
    std::string masterUnits;
    const char* option;
    HRESULT hr;
    int32_t width, length;
  } cases[] = {
      // No "*MasterUnits:": 1200 per inch.
      {"", "Letter", S_OK, 215900, 279400},
      {"*MasterUnits: \"(1200, 1200)\"\n", "Letter", S_OK, 215900, 279400},
      // 600 per inch: the same numbers make a sheet twice as large.
      {"*MasterUnits: \"(600, 1200)\"\n", "Letter", S_OK, 431800, 558800},
      {"*MasterUnits: \"(25400, 25400)\"\n", "A4", S_OK, 210000, 297000},
      // No "*PageDimensions:".
      {"", "SpecifySize", E_FAIL, -1, -1},
      // Master units that would divide by zero.
      {"*MasterUnits: \"(99, 99)\"\n", "Letter", E_FAIL, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.masterUnits + c.option);
    // Each case starts afresh, because a feature keeps the master units once it has read them.
    Start(UniDescription(c.masterUnits));
    auto* paper = dynamic_cast<CFeature_PaperSize_Uni*>(Feature("PaperSize"));
    ASSERT_NE(paper, nullptr);
    // The failing cases expect -1 back, which proves that the dimension is written only on
    // success.
    FormSize size{-1, -1};
    EXPECT_EQ(paper->GetModelPaperDimension(c.option, size), c.hr);
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.length, c.length);
  }
}

TEST_F(PaperSizeCoreTest, MasterUnitsAreReadOnceAndDefaultTo1200) {
  Start(UniDescription(""));
  auto uni = MakeUni();
  EXPECT_EQ(uni->GetMasterUnits(), 1200u);
  int32_t micrometres = 0;
  // 600 units of 1/1200 inch are 12.7 mm.
  ASSERT_TRUE(uni->ToMicrometres(600, micrometres));
  EXPECT_EQ(micrometres, 12700);

  Start(UniDescription("*MasterUnits: \"(600, 300)\"\n"));
  // A new probe is needed: the old one has 1200 cached and would not look at the new description.
  uni = MakeUni();
  // The two numbers differ so that the test shows which one counts: the first.
  EXPECT_EQ(uni->GetMasterUnits(), 600u);
  ASSERT_TRUE(uni->ToMicrometres(600, micrometres));
  // The divisor is now 6, so the same 600 units give 600 * 254 / 6 = 25400, twice the earlier
  // result.
  EXPECT_EQ(micrometres, 25400);
}

TEST_F(PaperSizeCoreTest, CustomSizeValuesOfSpecifySize) {
  Start(UniDescription());
  auto uni = MakeUni();
  // At 25400 units per inch the divisor is 254 and cancels the factor, so the description's
  // numbers come back unchanged.
  EXPECT_EQ(uni->GetCustPrintableOriginX(), 4000);
  EXPECT_EQ(uni->GetCustPrintableOriginY(), 5000);
  EXPECT_EQ(uni->GetMaxPrintableWidth(), 280000);
  // An absent attribute gives 0 rather than an error.
  EXPECT_EQ(uni->GetCustomSizeGpdValue("*NoSuchValue:"), 0);
  EXPECT_EQ(uni->GetCustomPaperCode(), 256u);
}

// ---- Unidrv: imageable areas

TEST_F(PaperSizeCoreTest, UnidrvCustomAreaCentresThePrintableWidth) {
  // The sheet is 300000 wide, so the limit is 300000 - 2 * 4000 = 292000. The "origin" case sits
  // exactly on it and shows that the comparison is strict: an equal maximum keeps the origin.
  struct Case {
    const char* name;
    std::string specifySize;
    int32_t width, length;
    bool ok;
    FormArea area;
  } cases[] = {
      // 300 mm wide, origin 4 mm, at most 280 mm printable: 10 mm each side.
      {"centred", "*CustPrintableOriginX: 4000\n*CustPrintableOriginY: 5000\n*MaxPrintableWidth: 280000\n", 300000,
       400000, true, {10000, 395000, 290000, 5000}},
      // The printable width covers all but the origins: the origin stays.
      {"origin", "*CustPrintableOriginX: 4000\n*CustPrintableOriginY: 5000\n*MaxPrintableWidth: 292000\n", 300000,
       400000, true, {4000, 395000, 296000, 5000}},
      {"no maximum", "*CustPrintableOriginX: 4000\n*CustPrintableOriginY: 5000\n", 300000, 400000, false,
       {7, 7, 7, 7}},
      {"no origin y", "*CustPrintableOriginX: 4000\n*MaxPrintableWidth: 280000\n", 300000, 400000, false,
       {7, 7, 7, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(UniDescription("*MasterUnits: \"(25400, 25400)\"\n", c.specifySize));
    auto uni = MakeUni();
    uni->SetCustomSize(c.width, c.length);
    // Planted so that the two cases with a missing attribute can prove that the area was left as
    // it was.
    uni->SetCustomArea(FormArea{7, 7, 7, 7});
    EXPECT_EQ(uni->ComputeCustomImageableArea(), c.ok);
    EXPECT_EQ(uni->CustomArea(), c.area);
  }
}

TEST_F(PaperSizeCoreTest, UnidrvDatabaseFormArea) {
  // The same sheets as for the custom size, but absent values count as 0 here. Without a maximum,
  // left is 300000 / 2 = 150000 and right is the same. With nothing given, the origin is 0 as
  // well, so bottom is the full length and top is 0. In the "narrow" case bottom and top meet at
  // 5000, since 10000 - 5000 = 5000.
  struct Case {
    const char* name;
    std::string specifySize;
    int32_t width, length;
    FormArea area;
  } cases[] = {
      {"centred", "*CustPrintableOriginX: 4000\n*CustPrintableOriginY: 5000\n*MaxPrintableWidth: 280000\n", 300000,
       400000, {10000, 395000, 290000, 5000}},
      {"origin", "*CustPrintableOriginX: 4000\n*CustPrintableOriginY: 5000\n*MaxPrintableWidth: 292000\n", 300000,
       400000, {4000, 395000, 296000, 5000}},
      // Without a maximum the printable width is 0: a line at the middle.
      {"no maximum", "*CustPrintableOriginX: 4000\n*CustPrintableOriginY: 5000\n", 300000, 400000,
       {150000, 395000, 150000, 5000}},
      // Narrower than its two origins: compared unsigned, so centred.
      {"narrow", "*CustPrintableOriginX: 4000\n*CustPrintableOriginY: 5000\n*MaxPrintableWidth: 2000\n", 6000,
       10000, {2000, 5000, 4000, 5000}},
      {"nothing", "", 300000, 400000, {150000, 400000, 150000, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(UniDescription("*MasterUnits: \"(25400, 25400)\"\n", c.specifySize));
    auto uni = MakeUni();
    FormRecord record = Sheet("KPC_1", c.width, c.length);
    // Expected to succeed in each case, including those where the custom size calculation gives
    // up.
    EXPECT_TRUE(uni->ComputeDatabaseFormImageableArea(record));
    EXPECT_EQ(record.ImageableArea, c.area);
  }
}

TEST_F(PaperSizeCoreTest, UnidrvModelFormAreaFromPrintableOriginAndArea) {
  Start(UniDescription(""));
  auto uni = MakeUni();
  // 150 and 9900 by 12900 units of 1/1200 inch.
  FormRecord letter = Sheet("Letter", 215900, 279400);
  EXPECT_TRUE(uni->ComputeModelFormImageableArea(letter));
  // 150 units are 150 * 254 / 12 = 3175 micrometres, 9900 are 209550 and 12900 are 273050. Bottom
  // and right are the origin plus the extent.
  EXPECT_EQ(letter.ImageableArea, (FormArea{3175, 3175 + 273050, 3175 + 209550, 3175}));
  // A4 has no "*PrintableArea:": nothing changes.
  FormRecord a4 = Sheet("A4", 210000, 297000);
  EXPECT_FALSE(uni->ComputeModelFormImageableArea(a4));
  // A4 does have a printable origin, which is read before the area is found missing; it must not
  // leak into the record.
  EXPECT_EQ(a4.ImageableArea, (FormArea{1, 2, 3, 4}));
}

TEST_F(PaperSizeCoreTest, MarginsNoneGivesTheWholeSheetUnlessUserMarginsApply) {
  struct Case {
    const char* margins;
    const char* specify;
    FormArea area;
  } cases[] = {
      {"Default", "Off", {1, 2, 3, 4}},
      {"None", "Off", {0, 300000, 200000, 0}},
      // User margins come after and win; "_Top" sets the bottom edge.
      {"None", "On", {5000, 300000 - 7000, 200000 - 6000, 8000}},
      {"Default", "On", {5000, 300000 - 7000, 200000 - 6000, 8000}},
  };
  Start(UniDescription());
  auto uni = MakeUni();
  // The sides are set once for all cases. They take effect only where "SpecifyMargins" is "On", so
  // the "Off" cases also show that stored sides are ignored.
  Set("Margins_Left", "50");
  Set("Margins_Right", "60");
  Set("Margins_Top", "70");
  Set("Margins_Bottom", "80");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.margins) + " " + c.specify);
    Set("Margins", c.margins);
    Set("SpecifyMargins", c.specify);
    // A fresh record for each case, so that an area set by an earlier one cannot hide a missing
    // write.
    FormRecord record = Sheet("Letter", 200000, 300000);
    // The order matters: called the other way round, "None" would replace the user margins with
    // the whole sheet.
    EXPECT_TRUE(uni->ApplyMarginsSetting(record));
    EXPECT_TRUE(uni->ApplyUserMargins(record));
    EXPECT_EQ(record.ImageableArea, c.area);
  }
}

TEST_F(PaperSizeCoreTest, MarginSettingsThatCannotBeReadChangeNothing) {
  // A description without the margin features.
  Start("*Feature: PaperSize\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(64)\n*DefaultOption: A4\n"
        "*Option: A4\n}\n");
  auto uni = MakeUni();
  FormRecord record = Sheet("A4", 210000, 297000);
  // A missing setting is reported as false, unlike a setting that is merely off, which gives true.
  EXPECT_FALSE(uni->ApplyMarginsSetting(record));
  EXPECT_FALSE(uni->ApplyUserMargins(record));
  EXPECT_EQ(record.ImageableArea, (FormArea{1, 2, 3, 4}));
  // Without the per-paper switch the search is skipped and the shared entry is the answer.
  EXPECT_EQ(uni->FindMarginsEntry(record), "Margins");
}

TEST_F(PaperSizeCoreTest, UnreadableUserMarginsCountAsZero) {
  // Only the left margin exists.
  Start("*Feature: PaperSize\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(64)\n*DefaultOption: A4\n"
        "*Option: A4\n}\n" +
        Stored("SpecifyMargins", {"On"}) + Stored("Margins_Left", {"50"}));
  auto uni = MakeUni();
  FormRecord record = Sheet("A4", 200000, 300000);
  EXPECT_TRUE(uni->ApplyUserMargins(record));
  // Left is 50 * 100 = 5000. The three missing sides count as 0, so the other edges lie on the
  // sheet's own.
  EXPECT_EQ(record.ImageableArea, (FormArea{5000, 300000, 200000, 0}));
}

TEST_F(PaperSizeCoreTest, AbsurdUserMarginsStayInRange) {
  Start("*Feature: PaperSize\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(64)\n*DefaultOption: A4\n"
        "*Option: A4\n}\n" +
        Stored("SpecifyMargins", {"On"}) + Stored("Margins_Left", {"2147483647"}) +
        Stored("Margins_Top", {"-2147483648"}));
  auto uni = MakeUni();
  FormRecord record = Sheet("A4", 200000, 300000);
  EXPECT_TRUE(uni->ApplyUserMargins(record));
  // Left would be 214748364700 and is held at the maximum. The negative top margin is subtracted,
  // so bottom would be 300000 + 214748364800 and is held there too. The missing right and bottom
  // margins leave 200000 and 0.
  EXPECT_EQ(record.ImageableArea, (FormArea{INT32_MAX, INT32_MAX, 200000, 0}));
}

// ---- PostScript

std::string PsDescription() {
  // Each option names its PPD counterpart. Only "SpecifySize" has a different one, so reading its
  // "HWMargins" shows that the mapping is applied.
  return "*Feature: PaperSize\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(64)\n*PPDKeywordMap: PageSize\n"
         "*DefaultOption: A4\n*Option: A4\n{\n*PPDKeywordMap: A4\n}\n*Option: Letter\n{\n*PPDKeywordMap: Letter\n}\n"
         "*Option: Legal\n{\n*PPDKeywordMap: Legal\n}\n"
         "*Option: SpecifySize\n{\n*PPDKeywordMap: CustomPageSize\n}\n}\n";
}

// The gaps are deliberate. Legal has no attributes, for the failing reads, and Letter has no
// "ImageableArea", so its record falls back on the spooler form. Letter's display name is in
// capitals to exercise the comparison without case. The four margins all differ, so a wrong index
// would show in the result.
constexpr char kPsCore[] =
    "feature PageSize\n"
    "option A4\n"
    "option-attribute PaperDimension size 210000 297000\n"
    "option-attribute ImageableArea rect 4000 292000 206000 5000\n"
    "option-attribute DisplayName unicode A4\n"
    "option Letter\n"
    "option-attribute PaperDimension size 215900 279400\n"
    "option-attribute DisplayName unicode LETTER\n"
    "option Legal\n"
    "option CustomPageSize\n"
    "option-attribute HWMargins rect 10000 20000 30000 40000\n";

TEST_F(PaperSizeCoreTest, PostScriptCustomPageText) {
  // A point is 1/72 inch, so 215900 * 72 / 25400 is exactly 612. The other sizes need rounding in
  // both directions: 148000 gives 419.53 and becomes 420, 100000 gives 283.46 and becomes 283.
  struct Case {
    int32_t width, length;
    const char* text;
  } cases[] = {
      {210000, 297000, "595 842 0 0 ShortEdge"},
      {215900, 279400, "612 792 0 0 ShortEdge"},
      {100000, 148000, "283 420 0 0 ShortEdge"},
  };
  Start(PsDescription(), false, "", kPsCore);
  RecordingHelperPS recorder(ps_.get());
  // The recorder takes the helper's place before Initialize, so that the feature's calls pass
  // through it.
  manager_->SetCoreHelperPS(&recorder);
  ASSERT_EQ(manager_->Initialize(true), S_OK);
  auto* paper = dynamic_cast<CFeature_PaperSize_PS*>(Feature("PaperSize"));
  ASSERT_NE(paper, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Emptied for each case, so that the count of one below covers this call alone and leaves out
    // what Initialize or an earlier case recorded.
    recorder.calls.clear();
    recorder.devmodes.clear();
    std::vector<BYTE> devmode = ps_->MakeDevmode();
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    // A value the recorder does not give, so the check below proves that the result pointer was
    // handed through.
    DWORD result = 99;
    EXPECT_EQ(paper->SetCustomSizeToDevmode(dm, static_cast<DWORD>(devmode.size()), c.width, c.length, &result),
              S_OK);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0], (Pairs{{"PageSize", "CustomPageSize"}, {"%CustomPageSize", c.text}}));
    EXPECT_EQ(recorder.devmodes[0], dm);
    EXPECT_EQ(result, SETOPTIONS_RESULT_NO_CONFLICT);
  }
  // The recorder is a local and ends with this test, so the fixture's own helper is put back
  // first.
  manager_->SetCoreHelperPS(ps_.get());
  manager_->Initialize(true);
}

TEST_F(PaperSizeCoreTest, PostScriptHardwareMarginsUseTheFirstAndFourthValue) {
  Start(PsDescription(), false, "", kPsCore);
  auto ps = MakePs();
  FormRecord record = Sheet("KPC_1", 200000, 300000);
  EXPECT_TRUE(ps->ComputeDatabaseFormImageableArea(record));
  // Bottom is 300000 - 40000 and right is 200000 - 10000. The margins 20000 and 30000 have no
  // influence.
  EXPECT_EQ(record.ImageableArea, (FormArea{10000, 260000, 190000, 40000}));

  // The custom page takes its sheet from the custom size instead of a record, so that has to be
  // set first; the same sheet must give the same area.
  ps->SetCustomSize(200000, 300000);
  EXPECT_TRUE(ps->ComputeCustomImageableArea());
  EXPECT_EQ(ps->CustomArea(), (FormArea{10000, 260000, 190000, 40000}));
}

TEST_F(PaperSizeCoreTest, PostScriptWithoutHardwareMarginsKeepsTheArea) {
  // The custom page option itself exists here and only its "HWMargins" is missing, so it is the
  // failed attribute read that is tested.
  Start(PsDescription(), false, "", "feature PageSize\noption A4\noption CustomPageSize\n");
  auto ps = MakePs();
  FormRecord record = Sheet("KPC_1", 200000, 300000);
  EXPECT_FALSE(ps->ComputeDatabaseFormImageableArea(record));
  EXPECT_EQ(record.ImageableArea, (FormArea{1, 2, 3, 4}));
  ps->SetCustomSize(200000, 300000);
  ps->SetCustomArea(FormArea{7, 7, 7, 7});
  EXPECT_FALSE(ps->ComputeCustomImageableArea());
  EXPECT_EQ(ps->CustomArea(), (FormArea{7, 7, 7, 7}));
}

TEST_F(PaperSizeCoreTest, PostScriptValuesOfTheMappedPpdOption) {
  Start(PsDescription(), false, "", kPsCore);
  auto* paper = dynamic_cast<CFeature_PaperSize_PS*>(Feature("PaperSize"));
  ASSERT_NE(paper, nullptr);
  // Starts from -1 and is reset before the second read, so that Letter's values cannot pass for a
  // result of Legal.
  FormSize size{-1, -1};
  EXPECT_EQ(paper->GetModelPaperDimension("Letter", size), S_OK);
  EXPECT_EQ(size, (FormSize{215900, 279400}));
  size = FormSize{-1, -1};
  EXPECT_EQ(paper->GetModelPaperDimension("Legal", size), E_FAIL);
  EXPECT_EQ(size, (FormSize{-1, -1}));

  std::u16string name;
  EXPECT_TRUE(paper->GetOptionFormName("Letter", name));
  EXPECT_EQ(name, u"LETTER");
  // Any text would do; it has to survive the failing call, because the name is assigned only after
  // a successful read.
  name = u"kept";
  EXPECT_FALSE(paper->GetOptionFormName("Legal", name));
  EXPECT_EQ(name, u"kept");

  // The four values of the PPD's area are taken in the record's order.
  FormRecord a4 = Sheet("A4", 210000, 297000);
  EXPECT_TRUE(paper->ComputeModelFormImageableArea(a4));
  EXPECT_EQ(a4.ImageableArea, (FormArea{4000, 292000, 206000, 5000}));
  // The sheet size is irrelevant to this method, so 1 by 1 is enough.
  FormRecord legal = Sheet("Legal", 1, 1);
  EXPECT_FALSE(paper->ComputeModelFormImageableArea(legal));
  EXPECT_EQ(legal.ImageableArea, (FormArea{1, 2, 3, 4}));
  EXPECT_EQ(paper->GetCustomPaperCode(), 0x7FFFu);
}

TEST_F(PaperSizeCoreTest, PostScriptFindsSpoolerFormsByNameOnly) {
  Start(PsDescription() , false, "", kPsCore);
  auto* paper = dynamic_cast<CFeature_PaperSize_PS*>(Feature("PaperSize"));
  ASSERT_NE(paper, nullptr);
  // The order is chosen for the comparison: "Letter Small" comes first to catch a match on the
  // beginning only, and "letter" stands before "Letter" to show that the first match wins, not the
  // closest one.
  std::u16string names[] = {u"Letter Small", u"A4", u"letter", u"Letter"};
  FORM_INFO_1W forms[4] = {};
  // The entries point into the strings of `names`, which must therefore stay unchanged while
  // `forms` is in use.
  for (int i = 0; i < 4; ++i) forms[i].pName = names[i].data();
  struct Case {
    const char* option;
    DWORD count;
    DWORD index;
  } cases[] = {
      {"Letter", 4, 2},  // "LETTER": the first match, ASCII case ignored
      {"A4", 4, 1},
      {"Letter", 2, 2},  // beyond the count: none
      {"Legal", 4, 4},   // no form name
      {"SpecifySize", 4, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(paper->FindSpoolerFormIndex(c.option, forms, c.count), c.index) << c.option << " " << c.count;
  }
}

TEST_F(PaperSizeCoreTest, UnidrvDevmodeWithUserPaperCodeIsTheCustomSize) {
  // Each option is mapped to a core option, because the base class has to succeed before the paper
  // code can change the answer.
  Start("*Feature: PaperSize\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(64)\n*GPDKeywordMap: PaperSize\n"
        "*DefaultOption: A4\n*Option: A4\n{\n*GPDKeywordMap: A4\n}\n*Option: Letter\n{\n*GPDKeywordMap: LETTER\n}\n"
        "*Option: SpecifySize\n{\n*GPDKeywordMap: CUSTOMSIZE\n}\n}\n",
        true, "", "feature PaperSize\noption LETTER\noption A4\noption CUSTOMSIZE\n");
  auto* paper = dynamic_cast<CFeature_PaperSize_Uni*>(Feature("PaperSize"));
  ASSERT_NE(paper, nullptr);
  // Code 9 is DMPAPER_A4 in Windows, yet Letter is expected: the code does not pick the option
  // here, the base class's answer does. Only 256 replaces that answer.
  struct Case {
    short paperCode;
    const char* option;
  } cases[] = {{1, "Letter"}, {256, "SpecifySize"}, {9, "Letter"}};
  for (const Case& c : cases) {
    std::vector<BYTE> devmode = uni_->MakeDevmode();
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    dm->dmPaperSize = c.paperCode;
    // The flag marks dmPaperSize as set; without it the field is not valid by the rules of a
    // DEVMODE.
    dm->dmFields |= DM_PAPERSIZE;
    // The DEVMODE's public fields are read through the public-DEVMODE model.
    manager_->SetPublicDevmode(dm);
    ASSERT_EQ(manager_->Initialize(true), S_OK);
    const char* option = nullptr;
    ASSERT_EQ(paper->GetMappedOptionFromDevmode(dm, static_cast<DWORD>(devmode.size()), &option), S_OK);
    EXPECT_STREQ(option, c.option) << c.paperCode;
  }
}

// ---- Over real paper records (spooler forms Letter and A4)

class PaperSizeRecordsTest : public PaperSizeCoreTest {
 protected:
  // The forms are put into the spooler here, before a test calls Start.
  void SetUp() override {
    PaperSizeCoreTest::SetUp();
    AddForm(u"Letter", 215900, 279400);
    AddForm(u"A4", 210000, 297000);
  }
  void AddForm(const std::u16string& name, int32_t width, int32_t length) {
    compat::SpoolerForm form;
    form.name = name;
    form.flags = FORM_BUILTIN;
    form.size = SIZEL{width, length};
    // The four insets are 1000, 2000, 3000 and 4000, all different, so edges that end up in the
    // wrong place can be recognised.
    form.imageableArea = RECTL{1000, 2000, width - 3000, length - 4000};
    ASSERT_TRUE(sys_->spooler().AddForm(form));
  }
  // The feature's "ImageableArea" answer (left, bottom, right, top).
  FormArea Area(const char* option) {
    DWORD type = 0, size = 0;
    const void* value = nullptr;
    // Four 32-bit values make 16 bytes. A failure or another size gives four times -1, which
    // matches none of the expected areas.
    if (Feature("PaperSize")->GetOptionAttribute(option, "ImageableArea", &type, &value, &size) != S_OK ||
        size != 16) {
      return FormArea{-1, -1, -1, -1};
    }
    int32_t v[4];
    std::memcpy(v, value, sizeof v);
    return FormArea{v[0], v[1], v[2], v[3]};
  }
};

TEST_F(PaperSizeRecordsTest, MarginsEntryThatNamesThePaperGivesItsMargins) {
  // Without "*MasterUnits:" the default of 1200 applies, for which Letter's numbers are correct.
  Start(UniDescription(""));
  auto uni = MakeUni();
  Set("MarginsEntry1_PaperSize", "A4");
  Set("MarginsEntry2_PaperSize", "Letter");
  Set("MarginsEntry2_Left", "11");
  Set("MarginsEntry2_Right", "12");
  Set("MarginsEntry2_Top", "13");
  Set("MarginsEntry2_Bottom", "14");
  // A shared margin that differs from entry 2's 11, so the areas below tell which entry was used.
  Set("Margins_Left", "50");
  struct Case {
    const char* perPaper;
    const char* option;
    const char* entry;
  } cases[] = {
      {"On", "Letter", "MarginsEntry2"}, {"On", "A4", "MarginsEntry1"},
      // Entry 3 names no paper and entry 4 does not exist: the search stops.
      {"On", "SpecifySize", "Margins"},  {"Off", "Letter", "Margins"},
  };
  // The sheet size does not matter for the search, only the option name does.
  for (const Case& c : cases) {
    Set("SpecifyMarginsPaperSize", c.perPaper);
    EXPECT_EQ(uni->FindMarginsEntry(Sheet(c.option, 1, 1)), c.entry) << c.perPaper << " " << c.option;
  }

  // Through the paper's "ImageableArea": the printable area of the
  // description, the whole sheet for Margins None, then the entry's margins.
  Set("SpecifyMarginsPaperSize", "On");
  EXPECT_EQ(Area("Letter"), (FormArea{3175, 3175 + 273050, 3175 + 209550, 3175}));
  Set("Margins", "None");
  // Only "Margins" has changed, and it replaces the description's printable area with the sheet.
  EXPECT_EQ(Area("Letter"), (FormArea{0, 279400, 215900, 0}));
  Set("SpecifyMargins", "On");
  // "Margins" is still "None", but the user margins replace its area: 11, 12, 13 and 14 become
  // 1100, 1200, 1300 and 1400, with "_Top" taken off the length.
  EXPECT_EQ(Area("Letter"), (FormArea{1100, 279400 - 1300, 215900 - 1200, 1400}));
  // A4 has no printable area of its own and takes entry 1's margins
  // (none set: 0). Its page dimensions are read in 1/1200 inch here.
  EXPECT_EQ(Area("A4"), (FormArea{0, 297000 * 254 / 12, 210000 * 254 / 12, 0}));
  Set("SpecifyMarginsPaperSize", "Off");
  // Back on the shared entry, where only the left side was set: 50 becomes 5000, and the other
  // sides are at their default of 0.
  EXPECT_EQ(Area("Letter"), (FormArea{5000, 279400, 215900, 0}));
}

TEST_F(PaperSizeRecordsTest, UnidrvCustomSizeAreaThroughTheAttribute) {
  Start(UniDescription() +
        "*Feature: CustomPageWidth\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(16)\n*DefaultOption: 3000\n}\n"
        "*Feature: CustomPageLength\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(16)\n*DefaultOption: 4000\n}\n");
  // These edges come from a sheet of 300000 by 400000, so the settings 3000 and 4000 count as
  // tenths of a millimetre. The maximum of 280000 is then centred, leaving 10000 on each side.
  EXPECT_EQ(Area("SpecifySize"), (FormArea{10000, 395000, 290000, 5000}));
}

TEST_F(PaperSizeRecordsTest, SpoolerRectanglesAndPointsInBothVariants) {
  // PostScript has to come last: the check after the loop uses the feature that the final pass
  // leaves behind.
  for (bool unidrv : {true, false}) {
    SCOPED_TRACE(unidrv ? "Unidrv" : "PostScript");
    if (unidrv) {
      Start(UniDescription(""));
    } else {
      Start(PsDescription(), false, "", kPsCore);
    }
    auto* paper = dynamic_cast<CFeature_PaperSize*>(Feature("PaperSize"));
    ASSERT_NE(paper, nullptr);
    // left, top, right, bottom becomes left, bottom, right, top.
    EXPECT_EQ(paper->ToFormImageableArea(RECTL{5000, 6000, 205000, 290000}), (FormArea{5000, 290000, 205000, 6000}));
    // 210000 gives 595.28, so it is 595 with and without rounding, while 297000 gives 841.89 and
    // needs rounding to reach 842. A negative length keeps its sign.
    struct Case {
      int32_t micrometres;
      bool round;
      int32_t points;
    } cases[] = {{215900, true, 612}, {279400, true, 792}, {210000, true, 595}, {297000, true, 842},
                 {210000, false, 595}, {-215900, true, -612}, {0, true, 0}};
    for (const Case& c : cases) {
      EXPECT_EQ(paper->MicrometresToPoints(c.micrometres, 1000, c.round), c.points) << c.micrometres;
    }
  }
  // Without an area of its own in the core driver's data, a PostScript
  // record keeps the spooler form's rectangle in the record's order
  // (Letter: 1, 2, width - 3, length - 4 mm).
  EXPECT_EQ(Area("Letter"), (FormArea{1000, 279400 - 4000, 215900 - 3000, 2000}));
}

}  // namespace
}  // namespace Kppf
