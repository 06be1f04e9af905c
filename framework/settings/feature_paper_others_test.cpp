/*
 * Runs the paper features through a manager that Start builds from small description texts put
 * together by the helper functions. The lists, defaults and attributes are then read back through
 * the manager or straight from the feature object. The plain fixture covers limits, defaults,
 * inheritance and the render side without spooler forms; the derived fixture adds forms to the
 * fake spooler first, so that paper records, margin codes and form-name check sums have real forms
 * behind them. Order matters inside a test: locale and spooler forms are set before Start, the
 * string module is written after it, and constraint macros can be changed between two reads.
 */
#include "framework/settings/feature_paper_others.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "framework/model/forms_database.h"
#include "framework/platform/resource_handler.h"
#include "framework/testing/fake_constraint_engine.h"
#include "framework/testing/feature_fixture.h"

namespace Kppf {
namespace {

// A stored (TEMPORARY) feature with its options; the first is the default.
std::string Stored(const std::string& name, const std::vector<std::string>& options, const std::string& extra = "") {
  // `options` must hold at least one entry, because front() supplies the default. `extra` has to
  // be whole attribute lines with their newlines; it lands ahead of the options.
  std::string text = "*Feature: " + name + "\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(64)\n" +
                     "*DefaultOption: " + options.front() + "\n" + extra;
  for (const std::string& option : options) text += "*Option: " + option + "\n";
  return text + "}\n";
}

// The two custom-size features with description limits (tenths of a
// millimetre).
std::string CustomSizeFeatures(const std::string& widthLimits = "*MinValue: 900\n*MaxValue: 3048\n",
                               const std::string& lengthLimits = "*MinValue: 1390\n*MaxValue: 4572\n") {
  // The limits are passed as complete lines so that a caller can leave one out altogether. The
  // defaults allow widths from 90.0 to 304.8 mm and lengths from 139.0 to 457.2 mm, which decides
  // which user forms the paper lists accept.
  return "*Feature: CustomPageWidth\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(16)\n*InputType: Integer\n" +
         widthLimits + "*DefaultOption: 2100\n}\n" +
         "*Feature: CustomPageLength\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(16)\n*InputType: Integer\n" +
         lengthLimits + "*DefaultOption: 2970\n}\n";
}

// PPD custom page parameters: width 76.2 .. 431.8 mm, height 127 ..
// 1219.2 mm.
constexpr char kPsCore[] =
    "feature PageSize\n"
    "option A4\n"
    "option CustomPageSize\n"
    "option-attribute ParamCustomPageSize customsize 0 76200 431800 1 127000 1219200 2 0 0 3 0 0 4 0 1\n";

// Wraps the manager with short helpers. The reading helpers turn a failure into a marker text such
// as "<error>", so one comparison can check both an answer and an expected failure.
class PaperOthersTest : public testing::FeatureTest {
 protected:
  // Changes a copy of the current locale, so that its other settings stay as they are.
  void SetCountry(DWORD country) {
    compat::LocaleSettings locale = sys_->locale();
    locale.country = country;
    sys_->setLocale(locale);
  }
  // A failed assertion here leaves only this helper, not the calling test, whose later checks
  // still run; the streamed text tells which store failed.
  void Set(const char* feature, const char* option) {
    ASSERT_EQ(manager_->SetCurrentOption(feature, option), S_OK) << feature << "=" << option;
  }
  // The driver's string module beside the description, with `table` lines.
  void Strings(const std::string& table) {
    // The description's folder is where its string module lies.
    description_->SetBaseDirectory(dir_ + u"feature.dxd");
    // Strings works on description_, so it is called after Start in these tests. `table` must
    // consist of complete lines of an id and a quoted text, since END follows it directly.
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"strings.dll"),
                                   "KPRESOURCE 1\nSTRINGTABLE\n" + table + "END\n");
  }
  // A feature attribute's text and size as the feature answers them
  // ("<error>" on failure).
  std::string Attribute(const char* feature, const char* attribute, DWORD* sizeOut = nullptr) {
    // The value is read up to its NUL while the size is handed back separately, because the
    // features differ in whether the size counts that NUL. `sizeOut` stays untouched when the read
    // fails, and a wrong type is reported without stopping the test.
    CFeature* f = Feature(feature);
    if (!f) return "<no feature>";
    DWORD type = 0, size = 0;
    const void* value = nullptr;
    if (f->GetFeatureAttribute(attribute, &type, &value, &size) != S_OK || !value) return "<error>";
    EXPECT_EQ(type, static_cast<DWORD>(kADT_ASCII)) << feature << " " << attribute;
    if (sizeOut) *sizeOut = size;
    return static_cast<const char*>(value);
  }
  // Reads an option attribute, where the helper above reads one of the feature itself.
  std::u16string UnicodeAttribute(const char* feature, const char* option, const char* attribute,
                                  DWORD* sizeOut = nullptr) {
    CFeature* f = Feature(feature);
    if (!f) return u"<no feature>";
    DWORD type = 0, size = 0;
    const void* value = nullptr;
    if (f->GetOptionAttribute(option, attribute, &type, &value, &size) != S_OK || !value) return u"<error>";
    EXPECT_EQ(type, static_cast<DWORD>(kADT_UNICODE)) << feature << " " << option << " " << attribute;
    if (sizeOut) *sizeOut = size;
    // The text is cut by the byte size and not by a terminator: 2 bytes give one character and 0
    // bytes an empty text. If a feature counted the terminator in the size, the result would carry
    // a trailing zero and the comparison would fail.
    return std::u16string(static_cast<const char16_t*>(value), size / 2);
  }
};

// The description that names its string module.
constexpr char kStringModule[] =
    "*DefaultStringDLL: Strings\n*Feature: RESDLL\n{\n*Option: Strings\n{\n*Name: \"strings.dll\"\n}\n}\n";

// ---- Custom size limits

TEST_F(PaperOthersTest, CustomSizeLimitSourceFollowsTheCoreDriverAndTheSpecVersion) {
  // The two sources hold different numbers, so the answer shows which one was used: 900 is the
  // description's minimum width, while the core driver's 76200 micrometres become 762. The version
  // cases sit on both sides of the tolerance: 1.2 - 1.1996 = 0.0004 is below 0.0005 and counts as
  // 1.2, whereas 1.2 - 1.199 = 0.001 does not.
  struct Case {
    const char* name;
    bool unidrv;
    std::string globals;
    const char* widthMin;
    const char* widthMax;
    const char* lengthMin;
    const char* lengthMax;
  } cases[] = {
      {"Unidrv", true, "", "900", "3048", "1390", "4572"},
      {"Unidrv ignores the version", true, "*DXDSpecVersion: 1.1\n", "900", "3048", "1390", "4572"},
      {"PostScript 1.2", false, "*DXDSpecVersion: 1.2\n", "900", "3048", "1390", "4572"},
      {"PostScript 1.3", false, "*DXDSpecVersion: 1.3\n", "900", "3048", "1390", "4572"},
      {"PostScript 1.1996", false, "*DXDSpecVersion: 1.1996\n", "900", "3048", "1390", "4572"},
      {"PostScript 1.1", false, "*DXDSpecVersion: 1.1\n", "762", "4318", "1270", "12192"},
      {"PostScript 1.199", false, "*DXDSpecVersion: 1.199\n", "762", "4318", "1270", "12192"},
      {"PostScript without a version", false, "", "762", "4318", "1270", "12192"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A limit text once held is kept by its feature, so each case starts again instead of changing
    // the source under a running manager.
    Start(c.globals + CustomSizeFeatures(), c.unidrv, "", kPsCore);
    DWORD size = 0;
    EXPECT_EQ(Attribute("CustomPageWidth", "*MinValue:", &size), c.widthMin);
    // The size of these answers leaves the terminating zero out.
    EXPECT_EQ(size, std::strlen(c.widthMin));
    EXPECT_EQ(Attribute("CustomPageWidth", "*MaxValue:"), c.widthMax);
    EXPECT_EQ(Attribute("CustomPageLength", "*MinValue:"), c.lengthMin);
    EXPECT_EQ(Attribute("CustomPageLength", "*MaxValue:", &size), c.lengthMax);
    EXPECT_EQ(size, std::strlen(c.lengthMax));
    // The manager's limits in micrometres.
    int32_t maxWidth = 0, minWidth = 0, maxLength = 0, minLength = 0;
    // The arguments go maximum before minimum, width before length. All four are int32_t
    // references, so a swapped pair would still compile.
    ASSERT_TRUE(GetCustomSizeLimits(manager_.get(), maxWidth, minWidth, maxLength, minLength));
    // Tenths of a millimetre times 100 give micrometres: 900 becomes 90000.
    EXPECT_EQ(minWidth, std::stoi(c.widthMin) * 100);
    EXPECT_EQ(maxLength, std::stoi(c.lengthMax) * 100);
  }
}

TEST_F(PaperOthersTest, CustomSizeLimitsThatCannotBeReadFail) {
  // Covers both sources, each with a part missing, and the core driver also with parameters of
  // another type.
  struct Case {
    const char* name;
    bool unidrv;
    std::string description;
    std::string core;
  } cases[] = {
      {"description without a minimum", true, CustomSizeFeatures("*MaxValue: 3048\n"), kPsCore},
      {"description without a maximum", false,
       "*DXDSpecVersion: 1.2\n" + CustomSizeFeatures("*MinValue: 900\n"), kPsCore},
      {"PPD without parameters", false, CustomSizeFeatures(), "feature PageSize\noption CustomPageSize\n"},
      {"PPD parameters of the wrong type", false, CustomSizeFeatures(),
       "feature PageSize\noption CustomPageSize\noption-attribute ParamCustomPageSize rect 0 1 2 3\n"},
      // One entry only: the width, no height.
      {"PPD parameters too short", false, CustomSizeFeatures(),
       "feature PageSize\noption CustomPageSize\noption-attribute ParamCustomPageSize customsize 0 1000 2000\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.description, c.unidrv, "", c.core);
    // The short parameter list still has an entry for the width, so the length is the feature
    // asked in that case. The name is wrapped in std::string because comparing two char pointers
    // would compare addresses, not text.
    const char* feature = std::string(c.name) == "PPD parameters too short" ? "CustomPageLength" : "CustomPageWidth";
    // Both limits are expected to fail even where only one is absent from the description: a
    // source counts only when it yields the pair.
    EXPECT_EQ(Attribute(feature, "*MinValue:"), "<error>");
    EXPECT_EQ(Attribute(feature, "*MaxValue:"), "<error>");
    int32_t maxWidth = 0, minWidth = 0, maxLength = 0, minLength = 0;
    // One feature without limits is enough to make the combined call fail, as the case with only a
    // width entry shows.
    EXPECT_FALSE(GetCustomSizeLimits(manager_.get(), maxWidth, minWidth, maxLength, minLength));
  }
}

TEST_F(PaperOthersTest, CustomSizeOtherAttributesAreThePlugInFeatures) {
  // The limits are the only attributes this class answers itself; these two come from the
  // description by way of CFeature_PlugIn.
  Start(CustomSizeFeatures(), true);
  EXPECT_EQ(Attribute("CustomPageWidth", "*InputType:"), "Integer");
  EXPECT_EQ(Attribute("CustomPageLength", "DefaultOption"), "2970");
}

// ---- Defaults

TEST_F(PaperOthersTest, RegionalAndFixedDefaults) {
  // Two countries share the A4 answer and one gives Letter, so a fixed default would fail at least
  // one case.
  struct Case {
    DWORD country;
    const char* regional;
  } cases[] = {{1, "Letter"}, {49, "A4"}, {55, "A4"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.country);
    SetCountry(c.country);
    // Most of these descriptions name A3 as their default, which is no region's answer here;
    // reading A3 back would mean that the description's default had replaced the regional rule.
    Start(Stored("MarginsEntry1_PaperSize", {"NotDefined"}) + Stored("MarginsEntry2_PaperSize", {"NotDefined"}) +
          Stored("MarginsEntry6_PaperSize", {"NotDefined"}) + Stored("OutputPaperSize", {"SameAsPaperSize"}) +
          Stored("wmPreviewPaperSize", {"A3"}) + Stored("WayfindPaperSize", {"A3"}) +
          Stored("BookletOutputPaperSize", {"A3"}) + Stored("SPPaperSize", {"A3"}) +
          Stored("SPPaperSize2nd", {"A3"}));
    DWORD size = 0;
    EXPECT_EQ(Attribute("MarginsEntry2_PaperSize", "DefaultOption", &size), "NotDefined");
    // "NotDefined" has 10 characters, so this size counts the NUL, unlike the sizes of the
    // custom-size limit texts.
    EXPECT_EQ(size, 11u);
    EXPECT_EQ(Attribute("MarginsEntry6_PaperSize", "DefaultOption"), "NotDefined");
    // The first margin entry has the regional default although its description says "NotDefined"
    // just like the others.
    EXPECT_EQ(Attribute("MarginsEntry1_PaperSize", "DefaultOption", &size), c.regional);
    EXPECT_EQ(size, std::strlen(c.regional) + 1);
    for (const char* feature : {"OutputPaperSize", "wmPreviewPaperSize", "WayfindPaperSize",
                                "BookletOutputPaperSize", "SPPaperSize", "SPPaperSize2nd"}) {
      EXPECT_EQ(Attribute(feature, "DefaultOption"), c.regional) << feature;
      // The factory default is the same rule.
      EXPECT_EQ(Attribute(feature, "*FactoryDefault:"), c.regional) << feature;
    }
  }
}

TEST_F(PaperOthersTest, OutputPaperSizeDefaultsToSameAsPaperSizeWhenItsMacroAllowsIt) {
  SetCountry(49);
  testing::ConstraintEngineFake engine;
  UseConstraintEngine(&engine);
  Start(Stored("OutputPaperSize", {"SameAsPaperSize", "A3"}));
  // "SameAsPaperSize" stands second on purpose: being in the list is enough, its place does not
  // matter.
  engine.SetMacro("@CM_OutputPaperSize", {"A3", "SameAsPaperSize"});
  DWORD size = 0;
  EXPECT_EQ(Attribute("OutputPaperSize", "DefaultOption", &size), "SameAsPaperSize");
  EXPECT_EQ(size, 16u);
  // A list without "SameAsPaperSize" and, further down, no scripted list at all both lead to the
  // regional default, A4 for country 49.
  engine.SetMacro("@CM_OutputPaperSize", {"A3"});
  EXPECT_EQ(Attribute("OutputPaperSize", "DefaultOption"), "A4");
  engine.ClearMacro("@CM_OutputPaperSize");
  EXPECT_EQ(Attribute("OutputPaperSize", "DefaultOption"), "A4");
}

// ---- OutputPaperSize current option

std::string OutputFeatures(const std::string& outputExtra = "") {
  // The three companion features start at "0", which for the check sum means that no form name is
  // recorded. Other tests store texts such as "-21034" or "123000" in them that are not among
  // their options.
  return Stored("OutputPaperSize", {"SameAsPaperSize", "A3", "A4", "Letter", "KPL_1"}, outputExtra) +
         Stored("SelectedOutputFormCRC", {"0"}) + Stored("SelectedLocalFormWidth", {"0"}) +
         Stored("SelectedLocalFormLength", {"0"});
}

TEST_F(PaperOthersTest, OutputPaperSizeInheritsOnceAndResetsTheSource) {
  // OldOutputSize starts at its first option, A3, so there is a value to hand over at the first
  // read.
  Start(OutputFeatures("*InheritFrom: OldOutputSize\n") + Stored("OldOutputSize", {"A3", "INITIAL", "A4"}));
  EXPECT_EQ(Current("OutputPaperSize"), "A3");
  // The read of OutputPaperSize is what sets the source to "INITIAL", so these two checks cannot
  // change places.
  EXPECT_EQ(Current("OldOutputSize"), "INITIAL");
  // With the source at "INITIAL" nothing is left to hand over; otherwise the next read would
  // replace A4 by the old value again.
  Set("OutputPaperSize", "A4");
  EXPECT_EQ(Current("OutputPaperSize"), "A4");
  EXPECT_EQ(Current("OldOutputSize"), "INITIAL");
  // A new value of the source is handed over again.
  Set("OldOutputSize", "Letter");
  EXPECT_EQ(Current("OutputPaperSize"), "Letter");
  EXPECT_EQ(Current("OldOutputSize"), "INITIAL");
}

TEST_F(PaperOthersTest, OutputPaperSizeWithoutAReadableSourceKeepsItsValue) {
  // The named source does not exist in this description, so the hand-over is skipped and the read
  // goes on to the stored value.
  Start(OutputFeatures("*InheritFrom: Missing\n"));
  Set("OutputPaperSize", "A3");
  EXPECT_EQ(Current("OutputPaperSize"), "A3");
}

TEST_F(PaperOthersTest, SameAsPaperSizeAttributes) {
  Start(kStringModule + OutputFeatures());
  // No string module: the display name is empty.
  DWORD size = 99;
  // An empty text with size 0 is a successful answer; a failed one would come back as "<error>".
  // Starting `size` at 99 shows that the 0 was really written.
  EXPECT_EQ(UnicodeAttribute("OutputPaperSize", "SameAsPaperSize", "DisplayName", &size), u"");
  EXPECT_EQ(size, 0u);
  // The first lookup found no string module. What this call releases does not belong to the
  // manager, so a new Start alone would not clear it.
  CResourceAccess::ReleaseModules();
  Start(kStringModule + OutputFeatures());
  Strings("23052 \"Same as paper size\"\n");
  EXPECT_EQ(UnicodeAttribute("OutputPaperSize", "SameAsPaperSize", "DisplayName", &size), u"Same as paper size");
  // 18 characters of 2 bytes each give 36, with no terminator counted.
  EXPECT_EQ(size, 2 * std::u16string(u"Same as paper size").size());
  EXPECT_EQ(UnicodeAttribute("OutputPaperSize", "SameAsPaperSize", "FormName", &size), u"\\");
  EXPECT_EQ(size, 2u);
}

TEST_F(PaperOthersTest, NotDefinedDisplayName) {
  Start(kStringModule + Stored("MarginsEntry3_PaperSize", {"NotDefined"}));
  Strings("35409 \"Not defined\"\n");
  EXPECT_EQ(UnicodeAttribute("MarginsEntry3_PaperSize", "NotDefined", "DisplayName"), u"Not defined");
}

// Country 1 makes Letter the factory default, so an unwanted fall-back would show up as Letter
// instead of A3.
TEST_F(PaperOthersTest, CrcOfZeroNeverFallsBack) {
  SetCountry(1);
  Start(OutputFeatures());
  Set("OutputPaperSize", "A3");
  // No form stands behind A3 here: its check sum is 0, and so is the stored
  // one.
  EXPECT_EQ(Current("SelectedOutputFormCRC"), "0");
  EXPECT_EQ(Current("OutputPaperSize"), "A3");
}

TEST_F(PaperOthersTest, RenderSideAnswersAPerUserFormAsTheCustomSize) {
  Start(OutputFeatures());
  // The form is stored before its sizes because storing a per-user form can write the two size
  // features itself; values set by hand earlier could be lost.
  Set("OutputPaperSize", "KPL_1");
  Set("SelectedLocalFormWidth", "123000");
  Set("SelectedLocalFormLength", "456000");
  // The user interface sees the stored form.
  EXPECT_EQ(Current("OutputPaperSize"), "KPL_1");
  // Passing false brings the manager up as the render side while the stored values remain. From
  // here on the same stored "KPL_1" is answered differently.
  ASSERT_EQ(manager_->Reinitialize(false), S_OK);
  EXPECT_EQ(Current("OutputPaperSize"), "SpecifySize");
  CFeature* output = Feature("OutputPaperSize");
  DWORD type = 0, size = 0;
  const void* value = nullptr;
  ASSERT_EQ(output->GetOptionAttribute("SpecifySize", "PaperDimension", &type, &value, &size), S_OK);
  EXPECT_EQ(type, static_cast<DWORD>(kADT_SIZE));
  // Must hold before the copy below, which reads 8 bytes from `value`.
  ASSERT_EQ(size, 8u);
  int32_t dimension[2];
  std::memcpy(dimension, value, sizeof dimension);
  EXPECT_EQ(dimension[0], 123000);
  EXPECT_EQ(dimension[1], 456000);
}

// ---- Lists and codes over real paper records

// Spooler forms: three built-in sheets (the description's papers match them
// by "*dmPaperSize:") and a shared user form, which the forms database
// offers as "KPC_4".
constexpr char kPaperStrings[] =
    "50126 \"%1 (%2 x %3 mm)\"\n"
    "50127 \"%1 (%2 x %3 in)\"\n"
    "50128 \"%1.%2\"\n"
    "23052 \"Same as paper size\"\n";

// The "*dmPaperSize:" numbers refer to the spooler forms in the order in which the fixture adds
// them. Tabloid shares number 3 with A3 but has no "*DdmMap:", so the stored margin code 9 belongs
// to A3 alone.
std::string PaperDescription(const std::string& extra = "") {
  return std::string(kStringModule) + "*MaxCommonForm: 20\n*MaxLocalForm: 20\n" +
         "*Feature: PaperSize\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(64)\n*DefaultOption: A4\n"
         "*Option: Letter\n{\n*dmPaperSize: 1\n*DdmMap: 1\n}\n"
         "*Option: A4\n{\n*dmPaperSize: 2\n*DdmMap: 0x2\n}\n"
         "*Option: A3\n{\n*dmPaperSize: 3\n*DdmMap: 0x9\n}\n"
         "*Option: Tabloid\n{\n*dmPaperSize: 3\n}\n"
         "*Option: SpecifySize\n}\n" +
         CustomSizeFeatures() + Stored("pfsst_DisplayUserSize", {"On", "Off"}) +
         Stored("MarginsEntry1_PaperSize", {"NotDefined"}) + Stored("MarginsEntry2_PaperSize", {"NotDefined"}) +
         Stored("wmPreviewPaperSize", {"A4"}) + Stored("WayfindPaperSize", {"A4"}) + OutputFeatures() + extra;
}

// Adds spooler forms and the string table to the plain fixture, so that the manager lists real
// paper records.
class PaperListTest : public PaperOthersTest {
 protected:
  void SetUp() override {
    // Has to come first, since the lines below already use the system object that the base fixture
    // provides.
    PaperOthersTest::SetUp();
    // The forms database is one per process: the base fixture released it,
    // so it starts over with this test's forms.
    SetCountry(1);
    compat::LocaleSettings locale = sys_->locale();
    // Measure 0 goes with the millimetre display names expected later, such as "Poster (300 x 400
    // mm)".
    locale.measure = 0;
    sys_->setLocale(locale);
    // The order of these four calls is part of the fixture: it numbers the forms 1 to 4. The
    // description's "*dmPaperSize:" values, the FormID 3 expected for A3 and the option name
    // "KPC_4" all depend on it, so a new form belongs at the end.
    AddForm(u"Letter", FORM_BUILTIN, 215900, 279400);
    AddForm(u"A4", FORM_BUILTIN, 210000, 297000);
    AddForm(u"A3", FORM_BUILTIN, 297000, 420000);
    AddForm(u"Poster", FORM_USER, 300000, 400000);
  }
  // The imageable area covers the whole sheet, so the forms have no margins of their own.
  void AddForm(const std::u16string& name, DWORD flags, int32_t width, int32_t length) {
    compat::SpoolerForm form;
    form.name = name;
    form.flags = flags;
    form.size = SIZEL{width, length};
    form.imageableArea = RECTL{0, 0, width, length};
    ASSERT_TRUE(sys_->spooler().AddForm(form));
  }
  void StartPapers(const std::string& extra = "") {
    Start(PaperDescription(extra));
    Strings(kPaperStrings);
  }
  // A failed enumeration becomes a list with the single entry "<error>", which differs from an
  // empty list.
  std::vector<std::string> Options(const char* feature, DWORD flags = 0) {
    std::vector<std::string> options;
    if (manager_->EnumOptions(feature, options, flags) != S_OK) return {"<error>"};
    return options;
  }
  // The stored text of a margins entry, before it is turned into an option.
  std::string StoredCode(const char* feature) {
    auto* entry = dynamic_cast<CFeature_MarginsPaperSize*>(Feature(feature));
    if (!entry) return "<no feature>";
    const char* stored = nullptr;
    // The qualified name bypasses the class's own ReadOption, which would turn the code back into
    // an option, and so gives the stored text itself.
    if (entry->CFeature_PlugIn::ReadOption(&stored) != S_OK || !stored) return "<error>";
    return stored;
  }
};

TEST_F(PaperListTest, ThePaperSizeRecordsAreThere) {
  StartPapers();
  EXPECT_EQ(Options("PaperSize"), (std::vector<std::string>{"Letter", "A4", "A3", "Tabloid", "KPC_4", "SpecifySize"}));
  // Flags 0x21 leave the user form and "SpecifySize" out; the output and margin lists build their
  // fixed part from this selection.
  EXPECT_EQ(Options("PaperSize", 0x21), (std::vector<std::string>{"Letter", "A4", "A3", "Tabloid"}));
}

TEST_F(PaperListTest, OutputPaperSizeList) {
  testing::ConstraintEngineFake engine;
  UseConstraintEngine(&engine);
  StartPapers();
  // Nothing scripted: nothing is filtered.
  EXPECT_EQ(Options("OutputPaperSize"),
            (std::vector<std::string>{"SameAsPaperSize", "Letter", "A4", "A3", "Tabloid", "KPC_4"}));
  // This macro is scripted for the "PaperSize" context, the output macro below for the default
  // one. "SameAsPaperSize" in this list has no effect, because only the papers are checked against
  // it.
  engine.SetMacro("@CM_PaperSize_Fixed_CannotOutput", {"A3", "SameAsPaperSize"}, "PaperSize");
  engine.SetMacro("@CM_OutputPaperSize", {"SameAsPaperSize", "Letter", "A4", "A3", "KPC_4"});
  // The output macro's filter comes after the fixed list; the user forms
  // are not filtered by it.
  EXPECT_EQ(Options("OutputPaperSize"), (std::vector<std::string>{"SameAsPaperSize", "Letter", "A4", "KPC_4"}));
  engine.SetMacro("@CM_OutputPaperSize", {"Letter"});
  // "SameAsPaperSize" goes through the output macro like a paper and disappears when not listed,
  // while "KPC_4" stays because the forms are appended after that filter.
  EXPECT_EQ(Options("OutputPaperSize"), (std::vector<std::string>{"Letter", "KPC_4"}));
}

TEST_F(PaperListTest, OutputPaperSizeUserFormsOutsideTheLimitsAreLeftOut) {
  // A poster wider than 304.8 mm.
  ASSERT_TRUE(sys_->spooler().RemoveForm(u"Poster"));
  AddForm(u"Poster", FORM_USER, 305000, 400000);
  StartPapers();
  EXPECT_EQ(Options("OutputPaperSize"), (std::vector<std::string>{"SameAsPaperSize", "Letter", "A4", "A3", "Tabloid"}));
}

TEST_F(PaperListTest, OutputPaperSizeListFailsWithoutLimits) {
  // This description has no custom-size features, so the limits cannot be read. The whole list
  // then fails instead of merely lacking its user forms.
  Start(std::string(kStringModule) +
        "*Feature: PaperSize\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(64)\n*DefaultOption: A4\n"
        "*Option: A4\n{\n*dmPaperSize: 2\n}\n}\n" +
        OutputFeatures());
  EXPECT_EQ(Options("OutputPaperSize"), (std::vector<std::string>{"<error>"}));
}

TEST_F(PaperListTest, ThePreviewListsNeverHoldTheCustomSize) {
  testing::ConstraintEngineFake engine;
  UseConstraintEngine(&engine);
  StartPapers();
  for (const char* feature : {"wmPreviewPaperSize", "WayfindPaperSize"}) {
    SCOPED_TRACE(feature);
    // The pass for the previous feature leaves the macro set, so it is cleared before the
    // unfiltered list is checked.
    engine.ClearMacro("@CM_PaperSize_LONGX", "PaperSize");
    EXPECT_EQ(Options(feature), (std::vector<std::string>{"Letter", "A4", "A3", "Tabloid", "KPC_4"}));
    engine.SetMacro("@CM_PaperSize_LONGX", {"A3", "KPC_4"}, "PaperSize");
    // Here the macro removes the user form as well, unlike the output list, whose forms its macros
    // do not touch.
    EXPECT_EQ(Options(feature), (std::vector<std::string>{"Letter", "A4", "Tabloid"}));
  }
}

TEST_F(PaperListTest, BorrowedAttributesUseTheOwnDisplayName) {
  StartPapers();
  for (const char* feature : {"wmPreviewPaperSize", "OutputPaperSize", "MarginsEntry2_PaperSize"}) {
    SCOPED_TRACE(feature);
    EXPECT_EQ(UnicodeAttribute(feature, "KPC_4", "DisplayName"), u"Poster (300 x 400 mm)");
    EXPECT_EQ(UnicodeAttribute(feature, "KPC_4", "FormName"), u"Poster");
    DWORD type = 0, size = 0;
    const void* value = nullptr;
    ASSERT_EQ(Feature(feature)->GetOptionAttribute("A3", "PaperDimension", &type, &value, &size), S_OK);
    int32_t dimension[2];
    ASSERT_EQ(size, sizeof dimension);
    std::memcpy(dimension, value, sizeof dimension);
    EXPECT_EQ(dimension[0], 297000);
    EXPECT_EQ(dimension[1], 420000);
    // An option that PaperSize does not know must fail and not answer with some other paper's
    // data.
    EXPECT_NE(Feature(feature)->GetOptionAttribute("NoSuchPaper", "PaperDimension", &type, &value, &size), S_OK);
  }
  // "SameAsPaperSize" answers the current paper's other attributes.
  Set("PaperSize", "A3");
  EXPECT_EQ(UnicodeAttribute("OutputPaperSize", "SameAsPaperSize", "DisplayName"), u"Same as paper size");
  DWORD type = 0, size = 0;
  const void* value = nullptr;
  // FormID is not specific to "SameAsPaperSize", so it comes from the current PaperSize option.
  // That is A3, the third form added to the spooler, hence 3.
  ASSERT_EQ(Feature("OutputPaperSize")->GetOptionAttribute("SameAsPaperSize", "FormID", &type, &value, &size), S_OK);
  DWORD id = 0;
  std::memcpy(&id, value, sizeof id);
  EXPECT_EQ(id, 3u);
}

TEST_F(PaperListTest, MarginsEntryListAndCodes) {
  testing::ConstraintEngineFake engine;
  UseConstraintEngine(&engine);
  StartPapers();
  EXPECT_EQ(Options("MarginsEntry2_PaperSize"),
            (std::vector<std::string>{"NotDefined", "Letter", "A4", "A3", "Tabloid", "KPC_4"}));
  engine.SetMacro("@CM_MarginsEntry2_PaperSize", {"A4", "A3", "KPC_4"});
  // "NotDefined" stays although the macro does not list it: it is put in front of the fixed list
  // after filtering, the reverse of "SameAsPaperSize" in the output list.
  EXPECT_EQ(Options("MarginsEntry2_PaperSize"), (std::vector<std::string>{"NotDefined", "A4", "A3", "KPC_4"}));

  auto* entry = dynamic_cast<CFeature_MarginsPaperSize*>(Feature("MarginsEntry2_PaperSize"));
  ASSERT_NE(entry, nullptr);
  // The filter set above is still in force and decides the code of Letter: its "*DdmMap:" number
  // is 1, but it is no longer in this entry's list. For the form the sum is 7918 + 20000 = 27918.
  struct Case {
    const char* option;
    const char* code;
  } cases[] = {
      {"NotDefined", "0"},
      // "*DdmMap:" 0x9 is stored in decimal.
      {"A3", "9"},
      {"A4", "2"},
      // The CRC-16 of "Poster " and a zero unit is 7918: 20000 is added.
      {"KPC_4", "27918"},
      // Not in this entry's fixed list (filtered) nor a form: code 0.
      {"Letter", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    EXPECT_EQ(entry->GetMarginCode(c.option), c.code);
    Set("MarginsEntry2_PaperSize", c.option);
    EXPECT_EQ(StoredCode("MarginsEntry2_PaperSize"), c.code);
    // Code 0 cannot tell a paper without a code from "NotDefined", so a stored Letter is lost here
    // and reads back as "NotDefined".
    const std::string back = std::string(c.code) == "0" ? "NotDefined" : c.option;
    EXPECT_EQ(Current("MarginsEntry2_PaperSize"), back);
  }
}

TEST_F(PaperListTest, StoredMarginCodesReadBackAsOptions) {
  StartPapers();
  auto* entry = dynamic_cast<CFeature_MarginsPaperSize*>(Feature("MarginsEntry1_PaperSize"));
  ASSERT_NE(entry, nullptr);
  // No macro is scripted in this test, so Letter is in the fixed list and code 1 finds it. A code
  // must match exactly: 27919 lies next to the form's 27918 and still finds nothing. Texts that
  // are no decimal number end at "NotDefined" instead of failing.
  struct Case {
    const char* code;
    const char* option;
  } cases[] = {
      {"9", "A3"},  {"1", "Letter"}, {"2", "A4"},        {"27918", "KPC_4"}, {"0", "NotDefined"},
      {"x", "NotDefined"}, {"", "NotDefined"}, {"7", "NotDefined"}, {"27919", "NotDefined"},
      {"0x9", "NotDefined"},  // stored codes are decimal
  };
  for (const Case& c : cases) EXPECT_EQ(entry->GetOptionOfCode(c.code), c.option) << c.code;
}

TEST_F(PaperListTest, MarginsEntryWriteOptionsStoresTheCodeOfItsPair) {
  StartPapers();
  CFeature* entry = Feature("MarginsEntry2_PaperSize");
  // The entry's own pair stands second, so taking the first one blindly would store 2, the code of
  // A4, instead of 9.
  const PRINT_FEATURE_OPTION pairs[2] = {{"Other", "A4"}, {"MarginsEntry2_PaperSize", "A3"}};
  DWORD written = 0, result = 0;
  ASSERT_EQ(entry->SetOptions(nullptr, 0, TRUE, pairs, 2, &written, &result), S_OK);
  EXPECT_EQ(StoredCode("MarginsEntry2_PaperSize"), "9");
  EXPECT_EQ(Current("MarginsEntry2_PaperSize"), "A3");
}

TEST_F(PaperListTest, RenamedOutputFormFallsBackToTheFactoryDefault) {
  StartPapers();
  auto* output = dynamic_cast<CFeature_OutputPaperSize*>(Feature("OutputPaperSize"));
  ASSERT_NE(output, nullptr);
  // CRC-16 of the UTF-16 names (signed): "A4" 20986, "Letter" -21420,
  // "A4 Old" -21034.
  EXPECT_EQ(output->FormNameCrc("A4"), 20986);
  EXPECT_EQ(output->FormNameCrc("Letter"), -21420);
  EXPECT_EQ(output->FormNameCrc("NoSuchPaper"), 0);
  // Storing the option also writes the check sum, so a differing value has to be set after this
  // call.
  Set("OutputPaperSize", "A4");
  EXPECT_EQ(Current("SelectedOutputFormCRC"), "20986");
  EXPECT_EQ(Current("OutputPaperSize"), "A4");
  // The form behind the stored paper was called otherwise when it was
  // stored: the factory default (Letter, by region) takes over.
  Set("SelectedOutputFormCRC", "-21034");
  // This read changes stored values: it finds -21034 where A4 gives 20986 and sets the feature to
  // its factory default. The check sum is then that of Letter, so the second read matches and
  // keeps the option.
  EXPECT_EQ(Current("OutputPaperSize"), "Letter");
  EXPECT_EQ(Current("SelectedOutputFormCRC"), "-21420");
  EXPECT_EQ(Current("OutputPaperSize"), "Letter");
  // A stored 0 never falls back.
  Set("OutputPaperSize", "A3");
  // Set after the option for the same reason as above, since storing A3 has just written its check
  // sum.
  Set("SelectedOutputFormCRC", "0");
  EXPECT_EQ(Current("OutputPaperSize"), "A3");
}

TEST_F(PaperListTest, StoringAPerUserOutputFormKeepsItsSize) {
  StartPapers();
  // A per-user custom form of the current user.
  CForm* forms = CForm::GetInstance(manager_.get());
  ASSERT_NE(forms, nullptr);
  FormRecord local;
  local.FormName = u"Banner";
  // Both sides lie within the custom size limits (90000 to 304800 and 139000 to 457200
  // micrometres); otherwise the form would be missing from the list.
  local.PaperDimension = FormSize{120000, 450000};
  local.FormType = kFormTypeLocal;
  ASSERT_TRUE(forms->AddForm(local));
  std::vector<std::string> options = Options("OutputPaperSize");
  ASSERT_FALSE(options.empty());
  // The new form is expected at the end of the list. Its name is taken from there instead of being
  // written out, and the prefix check below makes sure that it is a per-user form.
  const std::string banner = options.back();
  ASSERT_EQ(banner.rfind("KPL_", 0), 0u) << banner;
  Set("OutputPaperSize", banner.c_str());
  // No size was set by hand here: both values come from the form itself and were written when the
  // option was stored.
  EXPECT_EQ(Current("SelectedLocalFormWidth"), "120000");
  EXPECT_EQ(Current("SelectedLocalFormLength"), "450000");
}

}  // namespace
}  // namespace Kppf
