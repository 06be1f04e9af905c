/*
 * Checks how the paper-size feature turns the papers of a printer description, the spooler's forms
 * and the per-user forms into one list of records, and how a choice is stored in and read back
 * from a DEVMODE. The fixture fills a fake spooler, starts a settings manager over a small
 * description text and swaps the factory's paper feature for a scripted subclass, whose overrides
 * supply sizes and form names and log calls. Spooler forms have to exist before the manager starts
 * if they are to be loaded as shared user forms, because the start reloads the process-wide forms
 * database. Records of description papers are built at the first search or listing, so scripted
 * answers can still be set between the start and that first use. Record sizes are in micrometres,
 * while DEVMODE fields and the custom page features hold tenths of a millimetre.
 */
#include "framework/settings/feature_paper_size.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compat/devmode.h"
#include "compat/registry.h"
#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "framework/model/forms_database.h"
#include "framework/platform/text_conv.h"
#include "framework/testing/fake_constraint_engine.h"
#include "framework/testing/feature_fixture.h"

namespace Kppf {
namespace {

// What the core drivers' variants decide, scripted; every call of the
// imageable-area steps is recorded.
class ScriptedPaperSize : public CFeature_PaperSize {
 public:
  using CFeature_PaperSize::CFeature_PaperSize;
  using CFeature_PaperSize::FindFormByName;
  using CFeature_PaperSize::FindFormByOption;
  using CFeature_PaperSize::FindFormForDevmode;
  using CFeature_PaperSize::m_modelForms;
  using CFeature_PaperSize::m_selectionStored;

  // Sizes in micrometres by option keyword. A keyword missing here makes GetModelPaperDimension
  // fail, and the record then keeps the spooler's size.
  std::map<std::string, FormSize> dimensions;
  std::map<std::string, std::u16string> formNames;
  // The custom record takes this code when the record list is built, so a test that changes it
  // afterwards has to clear m_modelForms to see an effect.
  DWORD customCode = kUserFormId;
  std::vector<std::string> calls;
  struct SizeWrite {
    int32_t width;
    int32_t length;
  };
  // The sizes in micrometres as they arrive, before the conversion to the DEVMODE's tenths of a
  // millimetre.
  std::vector<SizeWrite> customWrites;
  // While set, each size request also searches the feature's own papers, which checks that a
  // search made from inside the list building neither recurses nor finds half-built records.
  bool reenter = false;
  std::vector<bool> reentryAnswers;

  HRESULT SetCustomSizeToDevmode(DEVMODEW* devmode, DWORD size, int32_t width, int32_t length,
                                 DWORD* reserved) override {
    // Logging before forwarding lets a test check both the size that was handed over and the
    // DEVMODE fields that the real writer produced from it.
    customWrites.push_back({width, length});
    return WriteUserSizeToDevmode(devmode, size, width, length, reserved);
  }
  HRESULT GetModelPaperDimension(const char* option, FormSize& dimension) override {
    // A variant that asks this feature about papers while the list is
    // being built.
    if (reenter) reentryAnswers.push_back(FindFormByOption(option) != nullptr);
    auto it = dimensions.find(option);
    if (it == dimensions.end()) return E_FAIL;
    dimension = it->second;
    return S_OK;
  }
  bool GetOptionFormName(const char* option, std::u16string& name) override {
    auto it = formNames.find(option);
    if (it == formNames.end()) return false;
    name = it->second;
    return true;
  }
  // A 1 mm frame inside the custom size.
  bool ComputeCustomImageableArea() override {
    calls.push_back("custom");
    // The order is left, bottom, right, top, with distances counted from the top edge, so bottom
    // is the larger number. A custom size of 150000 x 250000 gives {1000, 249000, 149000, 1000}.
    m_customImageableArea = {1000, m_customSize.length - 1000, m_customSize.width - 1000, 1000};
    return true;
  }
  // Each step moves one edge by 1 µm, so the answer shows which ran.
  bool ComputeDatabaseFormImageableArea(FormRecord& record) override {
    // The option name in the log tells which record was passed, and the word in front tells a
    // database form from a description paper.
    calls.push_back("database " + record.OptionName);
    record.ImageableArea.left += 1;
    return true;
  }
  bool ComputeModelFormImageableArea(FormRecord& record) override {
    calls.push_back("model " + record.OptionName);
    record.ImageableArea.left += 1;
    return false;  // not checked
  }
  bool ApplyMarginsSetting(FormRecord& record) override {
    calls.push_back("margins " + record.OptionName);
    record.ImageableArea.top += 1;
    return true;
  }
  bool ApplyUserMargins(FormRecord& record) override {
    calls.push_back("user " + record.OptionName);
    record.ImageableArea.right -= 1;
    return false;  // not checked
  }
  DWORD GetCustomPaperCode() override { return customCode; }
};

// A plug-in feature kept in memory; its first option is the default.
std::string Stored(const std::string& name, const std::vector<std::string>& options, const std::string& extra = "") {
  // `options` must hold at least one entry, because front() is read for the default. `extra` lands
  // ahead of the options, at feature level, which is where the *MinValue: and *MaxValue: limits
  // belong.
  std::string text = "*Feature: " + name + "\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(64)\n*DefaultOption: " +
                     options.front() + "\n" + extra;
  for (const std::string& option : options) text += "*Option: " + option + "\n";
  return text + "}\n";
}

// Each option takes another route to a form: A4 and Letter by paper code, Poster and Orphan by a
// scripted form name, Remote by a code beyond the spooler list, and SpecifySize as the custom size
// without any spooler form.
std::string PaperSizeFeature() {
  return "*Feature: PaperSize\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(32)\n*DefaultOption: A4\n"
         "*Option: A4\n{\n*Name: \"A4 paper\"\n*dmPaperSize: 9\n}\n"
         "*Option: Letter\n{\n*Name: \"Letter paper\"\n*dmPaperSize: 1\n}\n"
         "*Option: Poster\n{\n*Name: \"Poster paper\"\n}\n"
         "*Option: Orphan\n{\n*Name: \"Orphan paper\"\n}\n"
         "*Option: Remote\n{\n*dmPaperSize: 400\n}\n"
         "*Option: SpecifySize\n{\n*Name: \"Custom size\"\n}\n}\n";
}

// Limits in tenths of a millimetre: width 100.0 to 297.0 mm, length 100.0
// to 420.0 mm.
std::string CustomSizeFeatures(const std::string& widthLimits = "*MinValue: 1000\n*MaxValue: 2970\n",
                               const std::string& lengthLimits = "*MinValue: 1000\n*MaxValue: 4200\n") {
  // The defaults 2100 and 2970 lie within the default limits and mean 210.0 x 297.0 mm. Passing
  // other limit texts is how a test leaves one out or makes it unreadable.
  return Stored("CustomPageWidth", {"2100"}, widthLimits) + Stored("CustomPageLength", {"2970"}, lengthLimits);
}

// Both switches list "On" first, which makes it their default: shared user forms are shown and
// oversized papers are not hidden until a test sets "Off".
std::string Description(const std::string& extra = "") {
  return "*MaxCommonForm: 50\n*MaxLocalForm: 50\n" + PaperSizeFeature() + Stored("SelectedFormName", {"None"}) +
         Stored("SelectedFormType", {"None", "Fixed", "Common", "Local", "Custom"}) + CustomSizeFeatures() +
         Stored("pfsst_DisplayUserSize", {"On", "Off"}) + Stored("DisplayOversizedPaper", {"On", "Off"}) + extra;
}

// Sizes are in micrometres. The imageable area is the whole sheet, in the spooler's order of left,
// top, right, bottom, which differs from the order used in the records.
compat::SpoolerForm Form(const std::u16string& name, DWORD flags, int32_t width, int32_t length) {
  compat::SpoolerForm form;
  form.name = name;
  form.flags = flags;
  form.size = {width, length};
  form.imageableArea = {0, 0, width, length};
  return form;
}

// Fixture that runs a scripted paper feature inside a real manager. Tests usually call
// AddSpoolerForms, then StartPaper, then AddLocalForm, and look keywords up only after that, since
// the KPC_ and KPL_ keywords of database forms are not known beforehand.
class PaperSizeTest : public testing::FeatureTest {
 protected:
  void TearDown() override {
    // The manager's feature map owns the object, so this borrowed pointer is dropped before the
    // base class tears down.
    paper_ = nullptr;
    FeatureTest::TearDown();
  }

  // The built-in forms Letter (1), Form2 .. Form8, A4 (9), Poster Sheet
  // (10), then the user forms Half (11) and Big (12, 300 x 400 mm).
  void AddSpoolerForms() {
    // The order of the calls matters: a form's one-based position is its paper code, so inserting
    // a form further up would shift the codes the tests expect.
    auto& spooler = sys_->spooler();
    ASSERT_TRUE(spooler.AddForm(Form(u"Letter", FORM_BUILTIN, 215900, 279400)));
    // Seven fillers put A4 in ninth place, matching its "*dmPaperSize: 9". They measure 102 x 202
    // mm up to 108 x 208 mm, all within the custom size limits.
    for (int i = 2; i <= 8; ++i) {
      ASSERT_TRUE(spooler.AddForm(Form(u"Form" + Utf8ToWide(std::to_string(i)), FORM_BUILTIN, 100000 + i * 1000,
                                       200000 + i * 1000)));
    }
    // A4 is the one form with margins, and each of them differs, so a mix-up of edges shows in the
    // expected values.
    compat::SpoolerForm a4 = Form(u"A4", FORM_BUILTIN, 210000, 297000);
    a4.imageableArea = {5000, 6000, 205000, 290000};
    ASSERT_TRUE(spooler.AddForm(a4));
    ASSERT_TRUE(spooler.AddForm(Form(u"Poster Sheet", FORM_BUILTIN, 457000, 610000)));
    ASSERT_TRUE(spooler.AddForm(Form(u"Half", FORM_USER, 148000, 210000)));
    // At 300 mm this form is wider than the 297 mm limit, so listings leave it out although it
    // still gets a record.
    ASSERT_TRUE(spooler.AddForm(Form(u"Big", FORM_USER, 300000, 400000)));
  }

  // Starts the manager over `description` and puts a scripted paper-size
  // feature in place of the factory's "PaperSize".
  void StartPaper(const std::string& description = Description(), const std::string& cfg = "") {
    // Cleared first, because a failing ASSERT below returns early and would otherwise leave a
    // pointer from an earlier start.
    paper_ = nullptr;
    Start(description, true, cfg);
    ASSERT_NE(manager_, nullptr);
    // The factory's feature is needed for its name and description node, so that the scripted one
    // reads the same "*Feature: PaperSize" block.
    auto* factoryMade = dynamic_cast<CFeature_PlugIn*>(Feature("PaperSize"));
    ASSERT_NE(factoryMade, nullptr);
    auto paper = std::make_unique<ScriptedPaperSize>(manager_.get(), &manager_->GetModelContainer(),
                                                     factoryMade->GetName(), factoryMade->Node(), true);
    paper->formNames = {{"Poster", u"poster sheet"}, {"Orphan", u"No Such Form"}};
    // The raw pointer has to be taken before the move, which leaves `paper` empty.
    paper_ = paper.get();
    // Assigning the map entry replaces the factory's object, so `factoryMade` must not be used
    // from here on.
    manager_->m_features["PaperSize"] = std::move(paper);
    // A zeroed DEVMODE has no bit set in dmFields, so until a test fills it in, it names no paper.
    std::memset(&public_, 0, sizeof public_);
    public_.dmSize = sizeof(DEVMODEW);
    manager_->SetPublicDevmode(&public_);
    ASSERT_EQ(manager_->Initialize(true), S_OK);
    // The public-DEVMODE fields became features only now that there is a
    // public DEVMODE.
    manager_->AddPublicFeatures();
    // The forms database is one per process: it loads what is there now
    // (an existing per-user key, even empty, replaces what it held).
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Kp\\Feature\\CustomForms", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // Shared user forms enter the database here, so a spooler form added after this call is not
    // part of what was just loaded.
    CForm::GetInstance(manager_.get())->ReloadAll();
  }

  // A per-user form through the forms database.
  void AddLocalForm(const std::u16string& name, int32_t width, int32_t length) {
    // The record carries no keyword. Tests get it from Keyword() afterwards, and that works only
    // if no search or listing has filled the feature's records before this form was added.
    FormRecord record;
    record.FormType = kFormTypeLocal;
    record.FormName = name;
    record.PaperDimension = {width, length};
    ASSERT_TRUE(CForm::GetInstance(manager_.get())->AddForm(record));
  }

  // Uses EXPECT rather than ASSERT because googletest allows fatal assertions only in functions
  // returning void. After a failed call the count stays 0 and the list comes back empty.
  std::vector<std::string> List(DWORD flags) {
    const char** options = nullptr;
    DWORD count = 0;
    EXPECT_EQ(paper_->EnumOptions(&options, &count, flags), S_OK);
    std::vector<std::string> list;
    // The texts are copied, so a result can still be compared after later calls have rebuilt the
    // feature's own array.
    for (DWORD i = 0; i < count; ++i) list.emplace_back(options[i]);
    return list;
  }

  // The option keyword of the first database record named `name`.
  std::string Keyword(const std::u16string& name, bool local = false) {
    const FormRecord* record = paper_->FindFormByName(name, local);
    return record ? record->OptionName : "<none>";
  }

  void Set(const char* feature, const std::string& option) {
    // ASSERT in a helper leaves only the helper, so the calling test goes on after a failure; the
    // streamed text tells which setting was refused.
    ASSERT_EQ(manager_->SetCurrentOption(feature, option), S_OK) << feature << "=" << option;
  }

  // Replaces dmFields as a whole instead of adding bits, so a test has to name each bit it wants
  // present. Width and length are tenths of a millimetre and have to fit 16 bits.
  static void SetPaperFields(DEVMODEW& devmode, DWORD fields, int16_t code, int16_t width, int16_t length) {
    devmode.dmFields = fields;
    devmode.dmPaperSize = code;
    devmode.dmPaperWidth = width;
    devmode.dmPaperLength = length;
  }

  // Without an argument this asks for the current paper, which may come from several sources; with
  // one it asks what that DEVMODE holds. A failure or a null option becomes "<error>", since a
  // string must not be built from null.
  std::string Read(const DEVMODEW* devmode = nullptr) {
    const char* option = nullptr;
    const HRESULT hr = devmode ? paper_->ReadOptionFromDevmode(devmode, sizeof(DEVMODEW), &option)
                               : paper_->ReadOption(&option);
    return hr == S_OK && option ? option : "<error>";
  }

  // The manager is given the address of this member, so tests can change its fields after
  // StartPaper and the feature sees the new values.
  DEVMODEW public_{};
  // Borrowed from the manager's feature map, and valid until the next StartPaper or the tear-down.
  ScriptedPaperSize* paper_ = nullptr;
};

// ---- Regional default

TEST_F(PaperSizeTest, RegionalDefaultFollowsTheTelephoneCountryCode) {
  // The codes sit on both sides of each change: 49 and 50, 59 and 60, 499 and 500, 599 and 600.
  // Codes 55 and 593 are A4 exceptions inside the Letter ranges, so their neighbours are checked
  // as well.
  struct Case {
    DWORD country;
    const char* paper;
  } cases[] = {
      {1, "Letter"},   {2, "Letter"},   {3, "A4"},       {49, "A4"},      {50, "Letter"}, {54, "Letter"},
      {55, "A4"},      {56, "Letter"},  {59, "Letter"},  {60, "A4"},      {499, "A4"},    {500, "Letter"},
      {592, "Letter"}, {593, "A4"},     {594, "Letter"}, {599, "Letter"}, {600, "A4"},    {0, "A4"},
      {81, "A4"},
  };
  StartPaper();
  const DescriptionNodeRef node = paper_->Node();
  // Built by hand on the PaperSize node under another name, which shows that the regional default
  // belongs to the common class and does not depend on the feature being called "PaperSize".
  CFeature_PaperSize_Common common(manager_.get(), &manager_->GetModelContainer(), "BookletOutputPaperSize", node);
  for (const Case& c : cases) {
    compat::LocaleSettings locale = sys_->locale();
    locale.country = c.country;
    // The locale changes while both features stay alive, so the default has to be worked out at
    // each query; an answer kept from the first case, Letter, would fail at code 3.
    sys_->setLocale(locale);
    // The casts give both elements the same type, without which the braced list could not be
    // deduced.
    for (CFeature* feature : {static_cast<CFeature*>(&common), static_cast<CFeature*>(paper_)}) {
      // The attribute is asked for both as a bare name and in the description's own spelling with
      // star and colon, and both have to give the regional paper.
      for (const char* attribute : {"DefaultOption", "*FactoryDefault:"}) {
        DWORD type = 0, size = 0;
        const void* value = nullptr;
        ASSERT_EQ(feature->GetFeatureAttribute(attribute, &type, &value, &size), S_OK) << c.country;
        EXPECT_EQ(type, static_cast<DWORD>(kADT_ASCII));
        EXPECT_STREQ(static_cast<const char*>(value), c.paper) << c.country << " " << attribute;
        // ASCII values count their terminator, so "A4" reports 3. The UNICODE form name further
        // down does not count its own.
        EXPECT_EQ(size, std::strlen(c.paper) + 1);
      }
    }
  }
  // Other attributes are the description's.
  DWORD type = 0, size = 0;
  const void* value = nullptr;
  // The common feature adds only the default on top of its node, so a lookup of something else has
  // to reach the description text.
  ASSERT_EQ(common.GetFeatureAttribute("*OEMDataType:", &type, &value, &size), S_OK);
  EXPECT_STREQ(static_cast<const char*>(value), "TEMPORARY");
}

// ---- Model records

TEST_F(PaperSizeTest, SpoolerFormPositionByPaperCodeThenByNameAddedFormsFirst) {
  StartPaper();
  // 130 forms; "Poster" sits at positions 3 and 120 (case differs), "Lone"
  // at 5 and "Late" at 125 only.
  std::vector<std::u16string> names;
  for (int i = 0; i < 130; ++i) names.push_back(u"F" + Utf8ToWide(std::to_string(i)));
  names[3] = u"Poster";
  names[120] = u"POSTER";
  names[5] = u"Lone";
  names[125] = u"Late";
  // Each pName points into `names`, so that vector must not change once the pointers have been
  // set. The other fields of the forms stay zero.
  std::vector<FORM_INFO_1W> forms(names.size());
  for (size_t i = 0; i < names.size(); ++i) forms[i].pName = names[i].data();

  // Positions count from zero, and an answer equal to or above `count` means that no form was
  // found. A paper code is one-based, so code 9 gives 8 and code 400 gives 399.
  struct Case {
    const char* option;
    const char16_t* formName;  // null: the description gives none
    DWORD count;
    DWORD expected;
  } cases[] = {
      {"Poster", u"poster", 130, 120},  // an added form beats a predefined one
      {"Poster", u"poster", 119, 3},    // position 120 is beyond the list
      {"Poster", u"Lone", 130, 5},
      {"Poster", u"late", 130, 125},
      {"Poster", u"Nowhere", 130, 130},
      {"Poster", nullptr, 130, 130},
      {"A4", u"Late", 130, 8},  // "*dmPaperSize:" 9 wins without a name comparison
      {"Letter", nullptr, 130, 0},
      {"Remote", nullptr, 130, 399},  // code 400: beyond the list, so not offered
  };
  for (const Case& c : cases) {
    // Names are cleared for each case, so StartPaper's scripted name for Poster cannot leak into
    // the case that expects none.
    paper_->formNames.clear();
    if (c.formName) paper_->formNames[c.option] = c.formName;
    EXPECT_EQ(paper_->FindSpoolerFormIndex(c.option, forms.data(), c.count), c.expected)
        << c.option << " " << c.count;
  }
}

TEST_F(PaperSizeTest, DescriptionPapersBecomeRecordsOfMatchingSpoolerForms) {
  AddSpoolerForms();
  StartPaper();
  // Set after the start but before the first search. The search below builds the records, and a
  // size scripted later would no longer reach them.
  paper_->dimensions = {{"Letter", {216000, 280000}}};
  paper_->formNames["SpecifySize"] = u"Custom Form";

  const FormRecord* a4 = paper_->FindFormByOption("A4");
  ASSERT_NE(a4, nullptr);
  // The form ID is the one-based spooler position, so the ninth form gets 9.
  EXPECT_EQ(a4->FormID, 9u);
  EXPECT_EQ(a4->FormName, u"A4");
  EXPECT_EQ(a4->FormType, kFormTypeFixed);
  EXPECT_EQ(a4->PaperDimension, (FormSize{210000, 297000})) << "the spooler's size without a model size";
  // left 5, top 6, right 205, bottom 290 mm in the record's order.
  EXPECT_EQ(a4->ImageableArea, (FormArea{5000, 290000, 205000, 6000}));

  const FormRecord* letter = paper_->FindFormByOption("Letter");
  ASSERT_NE(letter, nullptr);
  EXPECT_EQ(letter->FormID, 1u);
  EXPECT_EQ(letter->PaperDimension, (FormSize{216000, 280000})) << "the model's size wins";

  const FormRecord* poster = paper_->FindFormByOption("Poster");
  ASSERT_NE(poster, nullptr);
  EXPECT_EQ(poster->FormID, 10u);
  // The scripted name was "poster sheet"; the match ignores case, and the record keeps the
  // spooler's spelling.
  EXPECT_EQ(poster->FormName, u"Poster Sheet");

  const FormRecord* custom = paper_->FindFormByOption("SpecifySize");
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->FormType, kFormTypeCustom);
  // The custom paper takes its code from GetCustomPaperCode, not from a spooler position.
  EXPECT_EQ(custom->FormID, kUserFormId);
  EXPECT_EQ(custom->FormName, u"Custom Form");
  // The size stays zero in the built record, because the custom size is worked out when an
  // attribute is asked for.
  EXPECT_EQ(custom->PaperDimension, (FormSize{0, 0}));

  // Orphan names a form that the spooler does not have, and Remote's code 400 lies beyond the
  // twelve forms. Both are left out of the records instead of getting an empty one.
  EXPECT_EQ(paper_->FindFormByOption("Orphan"), nullptr);
  EXPECT_EQ(paper_->FindFormByOption("Remote"), nullptr);
}

TEST_F(PaperSizeTest, ModelRecordsAreKeptOnceBuiltAndRetriedWhileThereAreNoForms) {
  StartPaper();
  // An empty spooler must not count as a finished build, or the papers would stay missing after
  // forms appear.
  EXPECT_EQ(List(kPaperListFixed | kPaperListCustom), std::vector<std::string>{}) << "no spooler forms";
  AddSpoolerForms();
  EXPECT_EQ(List(kPaperListFixed | kPaperListCustom),
            (std::vector<std::string>{"A4", "Letter", "Poster", "SpecifySize"}));
  // Removing a form after the build changes nothing, since description papers are matched once and
  // then kept. Database forms behave differently and are read again at each listing.
  ASSERT_TRUE(sys_->spooler().RemoveForm(u"A4"));
  EXPECT_EQ(List(kPaperListFixed | kPaperListCustom),
            (std::vector<std::string>{"A4", "Letter", "Poster", "SpecifySize"}));
}

TEST_F(PaperSizeTest, AskingForPapersWhileTheListIsBuiltFindsNone) {
  AddSpoolerForms();
  StartPaper();
  paper_->reenter = true;
  EXPECT_EQ(List(kPaperListFixed), (std::vector<std::string>{"A4", "Letter", "Poster"}));
  // There is one answer for each listed Fixed paper, each false. A search during the build sees no
  // records rather than starting a second build inside the first.
  EXPECT_EQ(paper_->reentryAnswers, (std::vector<bool>{false, false, false}));
  paper_->reentryAnswers.clear();
  // This search finds the kept records, so the size hook is not called and the cleared log stays
  // empty.
  EXPECT_NE(paper_->FindFormByOption("Letter"), nullptr);
  EXPECT_TRUE(paper_->reentryAnswers.empty()) << "built once";
}

TEST_F(PaperSizeTest, AnUnmatchedPaperHasNoAttributesAndCannotBeStored) {
  AddSpoolerForms();
  StartPaper();
  for (const char* attribute :
       {"FormID", "FormType", "FormName", "PaperDimension", "ImageableArea", "DisplayName", "DisplayNameBase"}) {
    DWORD type = 0, size = 0;
    const void* value = nullptr;
    // Even the display names fail, although the description has the text "Orphan paper": without a
    // record, none of these attributes falls back to the description.
    EXPECT_EQ(paper_->GetOptionAttribute("Orphan", attribute, &type, &value, &size), E_FAIL) << attribute;
  }
  DWORD result = 0;
  // The refused store has to leave the stored flag and the selection features as they were, or a
  // later read would trust a paper that was never stored.
  EXPECT_EQ(paper_->WriteOption("Orphan", &result), E_FAIL);
  EXPECT_FALSE(paper_->m_selectionStored);
  EXPECT_EQ(Current("SelectedFormName"), "None");
  const std::vector<std::string> all = List(0);
  EXPECT_EQ(std::count(all.begin(), all.end(), "Orphan"), 0);
}

// ---- Listing

TEST_F(PaperSizeTest, EnumerationOrderAndFlagSelection) {
  AddSpoolerForms();
  StartPaper();
  // Has the size of A4, well inside the limits, so no size rule affects the results below.
  AddLocalForm(u"Mine", 210000, 297000);
  const std::string half = Keyword(u"Half");
  const std::string mine = Keyword(u"Mine", true);
  // rfind with start position 0 can match only at the very beginning, so a result of 0 means that
  // the keyword starts with the prefix.
  ASSERT_EQ(half.rfind("KPC_", 0), 0u) << half;
  ASSERT_EQ(mine.rfind("KPL_", 0), 0u) << mine;

  // Flags of 0 mean the same as kPaperListAll. The order is Fixed, Common, Local, Custom, and
  // switching off pfsst_DisplayUserSize removes shared forms but keeps per-user ones. The form Big
  // is absent throughout because it exceeds the width limit.
  struct Case {
    DWORD flags;
    const char* displayUserSize;
    std::vector<std::string> expected;
  } cases[] = {
      {0, "On", {"A4", "Letter", "Poster", half, mine, "SpecifySize"}},
      {kPaperListAll, "On", {"A4", "Letter", "Poster", half, mine, "SpecifySize"}},
      {0, "Off", {"A4", "Letter", "Poster", mine, "SpecifySize"}},
      {kPaperListFixed, "On", {"A4", "Letter", "Poster"}},
      {kPaperListCustom, "On", {"SpecifySize"}},
      {kPaperListCommon, "On", {half}},
      {kPaperListCommon, "Off", {}},
      {kPaperListLocal, "Off", {mine}},
      // The preview papers: every kind but the custom size.
      {kPaperListFixed | kPaperListCommon | kPaperListLocal, "On", {"A4", "Letter", "Poster", half, mine}},
      // Emulated spooler forms only in DEVMODE-emulation forms mode.
      {kPaperListEmulatedForms, "On", {}},
  };
  for (const Case& c : cases) {
    Set("pfsst_DisplayUserSize", c.displayUserSize);
    EXPECT_EQ(List(c.flags), c.expected) << c.flags << " " << c.displayUserSize;
  }
}

TEST_F(PaperSizeTest, DatabaseFormsAreReadAgainAtEveryEnumeration) {
  AddSpoolerForms();
  StartPaper();
  // This first listing also loads the shared forms Half and Big, so the feature already holds
  // records when "Mine" is added.
  EXPECT_EQ(List(kPaperListLocal), std::vector<std::string>{});
  AddLocalForm(u"Mine", 210000, 297000);
  // Searches read the database only when they hold no record at all.
  EXPECT_EQ(Keyword(u"Mine", true), "<none>");
  // Listing has to come before the Keyword() call on the next line, since the listing is what
  // reads the database again and makes the new form searchable.
  const std::vector<std::string> listed = List(kPaperListLocal);
  EXPECT_EQ(listed, std::vector<std::string>{Keyword(u"Mine", true)});
  EXPECT_EQ(listed.front().rfind("KPL_", 0), 0u);
}

TEST_F(PaperSizeTest, AnUnchangedDatabaseKeepsTheTextsHandedOut) {
  AddSpoolerForms();
  StartPaper();
  const char** first = nullptr;
  DWORD count = 0;
  // Calls EnumOptions directly instead of List(), because List() copies the texts and would lose
  // the addresses compared here.
  ASSERT_EQ(paper_->EnumOptions(&first, &count, kPaperListCommon), S_OK);
  ASSERT_EQ(count, 1u);
  const char* keyword = first[0];
  const std::string copy = keyword;
  const char** second = nullptr;
  ASSERT_EQ(paper_->EnumOptions(&second, &count, kPaperListCommon), S_OK);
  ASSERT_EQ(count, 1u);
  // On `const char*`, EXPECT_EQ compares addresses, not text. Callers may hold such a pointer
  // across listings, so an unchanged database must not cause its records to be rebuilt.
  EXPECT_EQ(second[0], keyword) << "the same record";
  EXPECT_EQ(std::string(keyword), copy);
}

TEST_F(PaperSizeTest, HiddenOversizedPapersAndTheFeatureMacro) {
  AddSpoolerForms();
  StartPaper();
  testing::ConstraintEngineFake engine;
  UseConstraintEngine(&engine);
  // The keyword of the shared form is looked up once and reused, since every case expects it: the
  // oversized rule removes only Fixed papers.
  const std::vector<std::string> withoutFixed = {Keyword(u"Half"), "SpecifySize"};

  // The macro names the papers to remove: with {Letter, Poster} and "Off", only A4 is left of the
  // Fixed ones. With "On", a macro that cannot be evaluated does no harm, whereas with "Off" it
  // costs all Fixed papers.
  struct Case {
    const char* displayOversized;
    bool scripted;  // "@CM_PaperSize_Fixed_CannotOutput" can be evaluated
    std::vector<std::string> expected;
  } cases[] = {
      {"On", true, {"A4", "Letter", "Poster", withoutFixed[0], "SpecifySize"}},
      {"Off", true, {"A4", withoutFixed[0], "SpecifySize"}},
      {"Off", false, withoutFixed},  // no Fixed paper when the macro fails
      {"On", false, {"A4", "Letter", "Poster", withoutFixed[0], "SpecifySize"}},
  };
  for (const Case& c : cases) {
    if (c.scripted) {
      engine.SetMacro("@CM_PaperSize_Fixed_CannotOutput", {"Letter", "Poster"}, "PaperSize");
    } else {
      engine.ClearMacro("@CM_PaperSize_Fixed_CannotOutput", "PaperSize");
    }
    Set("DisplayOversizedPaper", c.displayOversized);
    EXPECT_EQ(List(0), c.expected) << c.displayOversized << " " << c.scripted;
  }

  // The feature's own macro filters the Fixed papers unless 0x20 is given.
  Set("DisplayOversizedPaper", "On");
  // Unlike the oversized macro, this one names the papers to keep, so A4 and Poster go because
  // they are not in it.
  engine.SetMacro("@CM_PaperSize", {"Letter", "SpecifySize"});
  EXPECT_EQ(List(kPaperListFixed | kPaperListCustom), (std::vector<std::string>{"Letter", "SpecifySize"}));
  EXPECT_EQ(List(kPaperListFixed | kPaperListCustom | kPaperListNoMacroFilter),
            (std::vector<std::string>{"A4", "Letter", "Poster", "SpecifySize"}));
}

TEST_F(PaperSizeTest, OversizedPapersStayWhenTheSwitchIsMissing) {
  AddSpoolerForms();
  // Leaves out DisplayOversizedPaper but keeps everything else that the listing needs.
  const std::string description = "*MaxCommonForm: 50\n*MaxLocalForm: 50\n" + PaperSizeFeature() +
                                  CustomSizeFeatures() + Stored("pfsst_DisplayUserSize", {"On", "Off"});
  StartPaper(description);
  testing::ConstraintEngineFake engine;
  UseConstraintEngine(&engine);
  // The macro can be evaluated and names Letter, so if Letter is still listed, that is due to the
  // missing switch and not to a failing macro.
  engine.SetMacro("@CM_PaperSize_Fixed_CannotOutput", {"Letter"}, "PaperSize");
  EXPECT_FALSE(paper_->IsOversizedPaperHidden());
  EXPECT_EQ(List(kPaperListFixed), (std::vector<std::string>{"A4", "Letter", "Poster"}));
}

TEST_F(PaperSizeTest, UserFormsMustLieWithinTheCustomSizeLimits) {
  AddSpoolerForms();
  auto& spooler = sys_->spooler();
  // The limits are inclusive. The four failing neighbours miss by 1 µm on one side only, for
  // example 297001 against 297000, so a wrong comparison on any side is caught.
  struct Case {
    const char16_t* name;
    int32_t width;
    int32_t length;
    bool listed;
  } cases[] = {
      {u"Exact Min", 100000, 100000, true},   {u"Exact Max", 297000, 420000, true},
      {u"Too Narrow", 99999, 200000, false},  {u"Too Wide", 297001, 200000, false},
      {u"Too Short", 200000, 99999, false},   {u"Too Long", 200000, 420001, false},
      {u"Poster 300x400", 300000, 400000, false},
  };
  for (const Case& c : cases) ASSERT_TRUE(spooler.AddForm(Form(c.name, FORM_USER, c.width, c.length)));
  StartPaper();
  // The suffix keeps per-user names apart from the spooler's, while both kinds go through the same
  // sizes.
  for (const Case& c : cases) AddLocalForm(std::u16string(c.name) + u" Local", c.width, c.length);

  const std::vector<std::string> common = List(kPaperListCommon);
  const std::vector<std::string> local = List(kPaperListLocal);
  for (const Case& c : cases) {
    const std::string shared = Keyword(c.name);
    const std::string own = Keyword(std::u16string(c.name) + u" Local", true);
    // Comparing with a count of exactly 1 also catches a form that is listed twice.
    EXPECT_EQ(std::count(common.begin(), common.end(), shared), c.listed ? 1 : 0) << WideToUtf8(c.name);
    EXPECT_EQ(std::count(local.begin(), local.end(), own), c.listed ? 1 : 0) << WideToUtf8(c.name);
  }
}

TEST_F(PaperSizeTest, CustomSizeLimitsAreReadInTheirOrderAndScaled) {
  StartPaper();
  // The maximum comes before the minimum in the parameter list; swapping a pair at a call would
  // still compile, since all four have the same type.
  int32_t maxWidth = -1, minWidth = -1, maxLength = -1, minLength = -1;
  ASSERT_TRUE(GetCustomSizeLimits(manager_.get(), maxWidth, minWidth, maxLength, minLength));
  // The description's 2970 tenths of a millimetre become 297000 micrometres, a factor of 100.
  EXPECT_EQ(maxWidth, 297000);
  EXPECT_EQ(minWidth, 100000);
  EXPECT_EQ(maxLength, 420000);
  EXPECT_EQ(minLength, 100000);
  EXPECT_FALSE(GetCustomSizeLimits(nullptr, maxWidth, minWidth, maxLength, minLength));

  // Each case lacks one of the four limits, and the last one has a maximum that is not a number. A
  // single unreadable limit has to fail the whole call.
  struct Case {
    const char* width;
    const char* length;
  } missing[] = {
      {"*MinValue: 1000\n*MaxValue: 2970\n", "*MinValue: 1000\n"},
      {"*MinValue: 1000\n*MaxValue: 2970\n", "*MaxValue: 4200\n"},
      {"*MinValue: 1000\n", "*MinValue: 1000\n*MaxValue: 4200\n"},
      {"*MaxValue: 2970\n", "*MinValue: 1000\n*MaxValue: 4200\n"},
      {"*MinValue: 1000\n*MaxValue: wide\n", "*MinValue: 1000\n*MaxValue: 4200\n"},
  };
  for (const Case& c : missing) {
    Start("*MaxCommonForm: 50\n" + PaperSizeFeature() + CustomSizeFeatures(c.width, c.length));
    // The sevens are markers. In the first two cases both width limits can be read before a length
    // limit is found missing, so the outputs may be assigned only after all four have been read.
    int32_t values[4] = {7, 7, 7, 7};
    EXPECT_FALSE(GetCustomSizeLimits(manager_.get(), values[0], values[1], values[2], values[3]))
        << c.width << c.length;
    EXPECT_EQ(values[0] + values[1] + values[2] + values[3], 28) << "outputs unchanged";
  }
}

// ---- Attributes

TEST_F(PaperSizeTest, RecordAttributesAnswerFromTheRecords) {
  AddSpoolerForms();
  StartPaper();
  AddLocalForm(u"Mine", 123000, 234000);
  const std::string half = Keyword(u"Half");
  const std::string mine = Keyword(u"Mine", true);
  const FormRecord* halfRecord = paper_->FindFormByOption(half.c_str());
  ASSERT_NE(halfRecord, nullptr);

  // A form ID is the spooler position, 11 for Half. The per-user form is unknown to the spooler,
  // so it reports kUserFormId instead.
  struct Case {
    std::string option;
    DWORD formId;
    uint32_t formType;
    std::u16string formName;
    FormSize dimension;
  } cases[] = {
      {"A4", 9, kFormTypeFixed, u"A4", {210000, 297000}},
      {"Letter", 1, kFormTypeFixed, u"Letter", {215900, 279400}},
      {half, 11, kFormTypeCommon, u"Half", {148000, 210000}},
      {mine, kUserFormId, kFormTypeLocal, u"Mine", {123000, 234000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    DWORD type = 0, size = 0;
    const void* value = nullptr;
    ASSERT_EQ(paper_->GetOptionAttribute(c.option.c_str(), "FormID", &type, &value, &size), S_OK);
    EXPECT_EQ(type, static_cast<DWORD>(kADT_DWORD));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(*static_cast<const DWORD*>(value), c.formId);
    ASSERT_EQ(paper_->GetOptionAttribute(c.option.c_str(), "FormType", &type, &value, &size), S_OK);
    EXPECT_EQ(type, static_cast<DWORD>(kADT_INT));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(*static_cast<const uint32_t*>(value), c.formType);
    ASSERT_EQ(paper_->GetOptionAttribute(c.option.c_str(), "FormName", &type, &value, &size), S_OK);
    EXPECT_EQ(type, static_cast<DWORD>(kADT_UNICODE));
    // The size is in bytes, two for each UTF-16 unit, so "Half" gives 8.
    EXPECT_EQ(size, c.formName.size() * 2) << "no terminator counted";
    // Built with an explicit length because the reported size leaves out a terminator; the
    // division by 2 turns bytes into characters.
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(value), size / 2), c.formName);
    ASSERT_EQ(paper_->GetOptionAttribute(c.option.c_str(), "PaperDimension", &type, &value, &size), S_OK);
    EXPECT_EQ(type, static_cast<DWORD>(kADT_SIZE));
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(*static_cast<const FormSize*>(value), c.dimension);
  }

  // Display texts: the description's for description papers, the
  // database's for its forms; "DisplayName" is the same outside the
  // emulation.
  const FormRecord* mineRecord = paper_->FindFormByOption(mine.c_str());
  ASSERT_NE(mineRecord, nullptr);
  const struct {
    std::string option;
    std::u16string text;
  } texts[] = {{"A4", u"A4 paper"},
               {"SpecifySize", u"Custom size"},
               {half, halfRecord->DisplayText},
               {mine, mineRecord->DisplayText}};
  for (const auto& t : texts) {
    for (const char* attribute : {"DisplayName", "DisplayNameBase"}) {
      DWORD type = 0, size = 0;
      const void* value = nullptr;
      ASSERT_EQ(paper_->GetOptionAttribute(t.option.c_str(), attribute, &type, &value, &size), S_OK)
          << t.option << " " << attribute;
      EXPECT_EQ(type, static_cast<DWORD>(kADT_UNICODE));
      // Read up to the terminator without using `size`, so these texts have to end in a null
      // character.
      std::u16string text(static_cast<const char16_t*>(value));
      EXPECT_EQ(text, t.text) << t.option << " " << attribute;
    }
  }

  // Any other attribute is the description's.
  std::vector<std::string> values;
  // "*dmPaperSize:" is not kept in the records, so the query has to pass through to the
  // description node and return its text.
  ASSERT_EQ(manager_->GetOptionAttribute("PaperSize", "A4", "*dmPaperSize:", values), S_OK);
  EXPECT_EQ(values, std::vector<std::string>{"9"});
}

TEST_F(PaperSizeTest, ImageableAreaIsRecomputedInPlaceAtEveryQuery) {
  AddSpoolerForms();
  StartPaper();
  AddLocalForm(u"Mine", 200000, 300000);
  const std::string mine = Keyword(u"Mine", true);
  // The stored areas use the order left, bottom, right, top. A4's come from the spooler's margins,
  // and the per-user form starts with its full sheet.
  struct Case {
    std::string option;
    std::string computeStep;
    FormArea stored;  // as built
  } cases[] = {
      {"A4", "model A4", {5000, 290000, 205000, 6000}},
      {mine, "database " + mine, {0, 300000, 200000, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    for (int query = 1; query <= 2; ++query) {
      paper_->calls.clear();
      DWORD type = 0, size = 0;
      const void* value = nullptr;
      ASSERT_EQ(paper_->GetOptionAttribute(c.option.c_str(), "ImageableArea", &type, &value, &size), S_OK);
      EXPECT_EQ(type, static_cast<DWORD>(kADT_RECT));
      EXPECT_EQ(size, 16u);
      // Sizes are computed first, then the margin setting is applied, then the user's margins. The
      // scripted model step returns false, and the later steps still run.
      EXPECT_EQ(paper_->calls,
                (std::vector<std::string>{c.computeStep, "margins " + c.option, "user " + c.option}));
      // Each query moves the edges once more: the record itself changed.
      const FormArea expected{c.stored.left + query, c.stored.bottom, c.stored.right - query, c.stored.top + query};
      EXPECT_EQ(*static_cast<const FormArea*>(value), expected) << query;
      EXPECT_EQ(paper_->FindFormByOption(c.option.c_str())->ImageableArea, expected);
    }
  }
}

TEST_F(PaperSizeTest, CustomSizeComesFromTheFeaturesInTheUserInterfaceAndFromTheDevmodeOtherwise) {
  AddSpoolerForms();
  StartPaper();
  // The features say 150.0 x 250.0 mm and the DEVMODE below says 180.0 x 240.0 mm, so each answer
  // shows which source was read.
  Set("CustomPageWidth", "1500");
  Set("CustomPageLength", "2500");
  SetPaperFields(public_, DM_PAPERSIZE, 256, 1800, 2400);

  struct Case {
    bool userInterface;
    FormSize size;
  } cases[] = {{true, {150000, 250000}}, {false, {180000, 240000}}, {true, {150000, 250000}}};
  // The third case returns to the user interface, which shows that a custom size computed from the
  // DEVMODE is not carried over.
  for (const Case& c : cases) {
    ASSERT_EQ(manager_->Reinitialize(c.userInterface), S_OK);
    paper_->calls.clear();
    DWORD type = 0, size = 0;
    const void* value = nullptr;
    ASSERT_EQ(paper_->GetOptionAttribute("SpecifySize", "PaperDimension", &type, &value, &size), S_OK);
    EXPECT_EQ(type, static_cast<DWORD>(kADT_SIZE));
    EXPECT_EQ(*static_cast<const FormSize*>(value), c.size) << c.userInterface;
    ASSERT_EQ(paper_->GetOptionAttribute("SpecifySize", "ImageableArea", &type, &value, &size), S_OK);
    EXPECT_EQ(*static_cast<const FormArea*>(value),
              (FormArea{1000, c.size.length - 1000, c.size.width - 1000, 1000}));
    // One "custom" entry for each of the two queries: even the dimension query runs the area step,
    // and neither query runs the margin steps used for other papers.
    EXPECT_EQ(paper_->calls, (std::vector<std::string>{"custom", "custom"}));
  }
  // An unreadable custom size fails both queries.
  ASSERT_EQ(manager_->Reinitialize(false), S_OK);
  // Outside the user interface the custom size comes from the public DEVMODE, so taking that away
  // leaves nothing to read although the custom page features still hold values.
  manager_->SetPublicDevmode(nullptr);
  ASSERT_EQ(manager_->Reinitialize(false), S_OK);
  DWORD type = 0, size = 0;
  const void* value = nullptr;
  EXPECT_EQ(paper_->GetOptionAttribute("SpecifySize", "PaperDimension", &type, &value, &size), E_FAIL);
  EXPECT_EQ(paper_->GetOptionAttribute("SpecifySize", "ImageableArea", &type, &value, &size), E_FAIL);
}

TEST_F(PaperSizeTest, EmulatedFormsModeNamesPapersByTheirFormsAndListsTheOtherSpoolerForms) {
  AddSpoolerForms();
  StartPaper(Description(), "[DME,1]\nformdb.mode=1\n");
  ASSERT_TRUE(manager_->IsDevmodeEmulation());
  const std::string half = Keyword(u"Half");
  // Form2 is a built-in form that no description paper matches. It is a database record here
  // because of the emulated forms mode.
  const std::string form2 = Keyword(u"Form2");
  ASSERT_EQ(form2.rfind("KPC_", 0), 0u) << "another spooler form becomes a database record";

  // In this mode "DisplayName" is the form's own name, as for A4. The custom size has no spooler
  // form behind it and keeps the description's text.
  const struct {
    std::string option;
    std::u16string displayName;
  } cases[] = {{"A4", u"A4"}, {"Letter", u"Letter"}, {half, u"Half"}, {"SpecifySize", u"Custom size"}};
  for (const auto& c : cases) {
    DWORD type = 0, size = 0;
    const void* value = nullptr;
    ASSERT_EQ(paper_->GetOptionAttribute(c.option.c_str(), "DisplayName", &type, &value, &size), S_OK);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(value)), c.displayName) << c.option;
  }
  DWORD type = 0, size = 0;
  const void* value = nullptr;
  // The base name still gives the description's text, so a caller can tell the two apart in this
  // mode.
  ASSERT_EQ(paper_->GetOptionAttribute("A4", "DisplayNameBase", &type, &value, &size), S_OK);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(value)), u"A4 paper");

  // The other spooler forms within the limits (Form2 .. Form8; Letter and
  // A4 are description papers, Poster Sheet is too big) are listed apart.
  std::vector<std::string> others;
  for (int i = 2; i <= 8; ++i) others.push_back(Keyword(u"Form" + Utf8ToWide(std::to_string(i))));
  // These forms have their own flag and stay out of the Common listing below, although their
  // keywords carry the same KPC_ prefix.
  EXPECT_EQ(List(kPaperListEmulatedForms), others);
  EXPECT_EQ(List(kPaperListCommon), std::vector<std::string>{half});
  // The user size switch hides the emulated forms together with the shared ones.
  Set("pfsst_DisplayUserSize", "Off");
  EXPECT_EQ(List(kPaperListEmulatedForms), std::vector<std::string>{});
}

// ---- Storing

TEST_F(PaperSizeTest, StoringAPerUserFormWritesAUserSize) {
  AddSpoolerForms();
  StartPaper();
  // Chosen to tell truncation from rounding: 297099 / 100 is 2970.99, which has to become 2970 and
  // not 2971.
  AddLocalForm(u"Mine", 210049, 297099);
  const std::string mine = Keyword(u"Mine", true);
  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  // Starts with a form name bit and an unrelated orientation bit: the store has to clear the
  // first, as it would name another paper, and leave the second alone.
  SetPaperFields(devmode, DM_ORIENTATION | DM_FORMNAME, 9, 0, 0);
  ASSERT_EQ(manager_->SetOptionToDevmode(&devmode, sizeof devmode, "PaperSize", mine.c_str()), S_OK);
  EXPECT_EQ(devmode.dmPaperSize, 256);
  EXPECT_EQ(devmode.dmPaperWidth, 2100) << "tenths of a millimetre, truncated";
  EXPECT_EQ(devmode.dmPaperLength, 2970);
  EXPECT_EQ(devmode.dmFields, DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH);
  EXPECT_TRUE(paper_->m_selectionStored);
  // The selection features are updated even though the paper went into a DEVMODE passed by the
  // caller, because the form's name cannot be recovered from a size alone.
  EXPECT_EQ(Current("SelectedFormName"), "Mine");
  EXPECT_EQ(Current("SelectedFormType"), "Local");
}

TEST_F(PaperSizeTest, StoringASharedFormWritesItsPositionAndClearsTheSizeFields) {
  AddSpoolerForms();
  StartPaper();
  const std::string half = Keyword(u"Half");
  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  // Starts out as a DEVMODE with a user size, so the test shows that the leftover size bits are
  // cleared; otherwise 100.0 x 100.0 mm would still count beside the form's code.
  SetPaperFields(devmode, DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME, 256, 1000,
                 1000);
  ASSERT_EQ(manager_->SetOptionToDevmode(&devmode, sizeof devmode, "PaperSize", half.c_str()), S_OK);
  // Half is the eleventh spooler form.
  EXPECT_EQ(devmode.dmPaperSize, 11);
  EXPECT_EQ(devmode.dmFields, DM_ORIENTATION | DM_PAPERSIZE);
  EXPECT_EQ(devmode.dmPaperWidth, 1000) << "left as it was";
  EXPECT_EQ(Current("SelectedFormName"), "Half");
  EXPECT_EQ(Current("SelectedFormType"), "Common");
}

TEST_F(PaperSizeTest, StoringTheCustomSizeTakesTheCustomPageFeatures) {
  AddSpoolerForms();
  StartPaper();
  Set("CustomPageWidth", "1234");
  Set("CustomPageLength", "2345");
  SetPaperFields(public_, DM_FORMNAME, 9, 0, 0);
  DWORD result = 0;
  ASSERT_EQ(paper_->WriteOption("SpecifySize", &result), S_OK);
  // Just one write, made through the overridable SetCustomSizeToDevmode, so a driver variant can
  // take over storing the custom size.
  ASSERT_EQ(paper_->customWrites.size(), 1u);
  // The feature's 1234 tenths of a millimetre are passed on as 123400 micrometres and end up as
  // 1234 again in dmPaperWidth.
  EXPECT_EQ(paper_->customWrites[0].width, 123400);
  EXPECT_EQ(paper_->customWrites[0].length, 234500);
  EXPECT_EQ(public_.dmPaperSize, 256);
  EXPECT_EQ(public_.dmPaperWidth, 1234);
  EXPECT_EQ(Current("SelectedFormType"), "Custom");
}

TEST_F(PaperSizeTest, StoringADescriptionPaperGoesToThePlugInStore) {
  AddSpoolerForms();
  StartPaper();
  DWORD result = 0;
  ASSERT_EQ(paper_->WriteOption("Letter", &result), S_OK);
  const char* stored = nullptr;
  // The qualified call skips the paper feature's own choice of sources and reads what the plug-in
  // store holds.
  ASSERT_EQ(paper_->CFeature_PlugIn::ReadOption(&stored), S_OK);
  EXPECT_STREQ(stored, "Letter");
  EXPECT_EQ(Current("SelectedFormName"), "Letter");
  EXPECT_EQ(Current("SelectedFormType"), "Fixed");
  EXPECT_TRUE(paper_->m_selectionStored);
}

TEST_F(PaperSizeTest, SelectionFeaturesThatCannotBeSetDoNotStopTheStore) {
  AddSpoolerForms();
  // No "SelectedFormName", "CustomPageWidth" or "CustomPageLength".
  StartPaper("*MaxCommonForm: 50\n*MaxLocalForm: 50\n" + PaperSizeFeature() +
             Stored("SelectedFormType", {"None", "Fixed", "Common", "Local", "Custom"}));
  DWORD result = 0;
  // The selection features are a by-product of a store, so a missing SelectedFormName must not
  // make storing the paper itself fail.
  EXPECT_EQ(paper_->WriteOption("A4", &result), S_OK);
  EXPECT_EQ(Current("SelectedFormType"), "None") << "the type follows a stored name only";
  EXPECT_TRUE(paper_->m_selectionStored);

  // A second start creates a new paper feature, so the stored flag set above is gone and the check
  // at the end is meaningful.
  StartPaper("*MaxCommonForm: 50\n*MaxLocalForm: 50\n" + PaperSizeFeature() + Stored("SelectedFormName", {"None"}) +
             Stored("SelectedFormType", {"None", "Fixed", "Common", "Local", "Custom"}));
  EXPECT_EQ(paper_->WriteOption("SpecifySize", &result), E_FAIL) << "no custom size to store";
  EXPECT_TRUE(paper_->customWrites.empty());
  EXPECT_FALSE(paper_->m_selectionStored);
}

TEST_F(PaperSizeTest, AUserSizeThatTheDevmodeCannotHoldIsReported) {
  AddSpoolerForms();
  StartPaper();
  // The first size below has a length of 7000000 µm, which is 70000 tenths of a millimetre and
  // above the 32767 that a signed 16-bit field can hold.
  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  // 7000 mm does not fit dmPaperLength.
  EXPECT_EQ(paper_->WriteUserSizeToDevmode(&devmode, sizeof devmode, 210000, 7000000, nullptr), E_FAIL);
  // The same DEVMODE then accepts a size that fits, so a failed write does not spoil it for the
  // next one.
  EXPECT_EQ(paper_->WriteUserSizeToDevmode(&devmode, sizeof devmode, 210000, 297000, nullptr), S_OK);
  EXPECT_EQ(devmode.dmPaperLength, 2970);
}

// ---- The option a DEVMODE holds

TEST_F(PaperSizeTest, DevmodePaperFieldsMapToRecords) {
  AddSpoolerForms();
  StartPaper();
  AddLocalForm(u"Mine", 210000, 297000);
  const std::string mine = Keyword(u"Mine", true);
  const std::string half = Keyword(u"Half");
  // Too wide to be listed, yet it has a record: the size limits apply to listings and not to the
  // search for a DEVMODE's paper.
  const std::string big = Keyword(u"Big");
  // With type 4 a DEVMODE that is handed in is read by its paper fields, which is the path under
  // test.
  manager_->SetLastSettingsType(4);
  // The qualified call fills only the plug-in store, leaving the selection features alone.
  // "Poster" then marks the cases in which the paper fields gave no answer.
  paper_->CFeature_PlugIn::WriteOption("Poster", nullptr);  // the keyword-map answer

  // Width and length are tenths of a millimetre. Code 256 first looks for a per-user form of that
  // size: 2100 x 2970 is Mine, while 2969 fits none and falls to the custom paper. Big is form 12,
  // and 3000 x 4000 equals its 300000 x 400000 µm, so one tenth less gives the custom size.
  struct Case {
    DWORD customCode;
    DWORD fields;
    int16_t code;
    int16_t width;
    int16_t length;
    std::string expected;
  } cases[] = {
      {256, DM_PAPERSIZE, 256, 2100, 2970, mine},
      {256, DM_PAPERSIZE | DM_PAPERWIDTH, 256, 2100, 2969, "SpecifySize"},  // no per-user form of that size
      {32767, DM_PAPERSIZE, 256, 2000, 2000, "Poster"},                     // no custom record has code 256
      {32767, DM_PAPERSIZE, 32767, 2000, 2000, "SpecifySize"},
      {256, DM_PAPERSIZE, 9, 1, 1, "A4"},  // a spooler form's code needs no size check
      {256, DM_PAPERSIZE, 11, 0, 0, half},
      {256, DM_PAPERWIDTH | DM_PAPERLENGTH, 9, 0, 0, "Poster"},  // no DM_PAPERSIZE
      {256, DM_PAPERSIZE, 77, 0, 0, "Poster"},
      // A custom-paper code that is also a spooler position: that form
      // must have the DEVMODE's size, else the custom size answers.
      {12, DM_PAPERSIZE, 12, 3000, 4000, big},
      {12, DM_PAPERSIZE, 12, 3000, 3999, "SpecifySize"},
  };
  for (const Case& c : cases) {
    paper_->customCode = c.customCode;
    paper_->m_modelForms.clear();  // the custom record's code is taken when the list is built
    DEVMODEW devmode{};
    devmode.dmSize = sizeof devmode;
    SetPaperFields(devmode, c.fields, c.code, c.width, c.length);
    EXPECT_EQ(Read(&devmode), c.expected) << c.customCode << " " << c.code << " " << c.width << "x" << c.length;
  }
}

TEST_F(PaperSizeTest, AShortDevmodeMatchesByPaperCodeAlone) {
  AddSpoolerForms();
  StartPaper();
  AddLocalForm(u"Mine", 210000, 297000);
  DEVMODEW devmode{};
  // A size of 1 x 1 fits no form, so the match below can only come from the code. The size passed
  // on ends before the length and width fields, and the search must ignore what lies past it.
  SetPaperFields(devmode, DM_PAPERSIZE, 256, 1, 1);
  // The DEVMODE ends before dmPaperLength.
  const DWORD size = offsetof(DEVMODEW, dmPaperLength);
  const FormRecord* record = paper_->FindFormForDevmode(&devmode, size);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->OptionName, Keyword(u"Mine", true));
}

TEST_F(PaperSizeTest, SettingsTypeDecidesWhereTheCurrentPaperComesFrom) {
  AddSpoolerForms();
  // For types 0 and 7 the keyword map answers even after a store. For 3 and 4 it depends on
  // whether this feature has stored a paper: if not, the DEVMODE is read, and if so, the selected
  // form name. Types 1 and 2 use the selected form name.
  struct Case {
    int32_t settingsType;
    bool stored;
    const char* expected;
  } cases[] = {
      // Orphan: keyword map; Letter: current DEVMODE; A4: SelectedFormName.
      {7, false, "Orphan"}, {0, true, "Orphan"}, {3, false, "Letter"}, {4, false, "Letter"},
      {3, true, "A4"},      {4, true, "A4"},     {1, false, "A4"},     {2, true, "A4"},
  };
  for (const Case& c : cases) {
    // A fresh feature for each case, since the stored flag set by one case would change the result
    // of the next.
    StartPaper();
    if (c.stored) {
      DWORD result = 0;
      ASSERT_EQ(paper_->WriteOption("A4", &result), S_OK);
    }
    // Has to follow the store above, which may itself have written "A4" to the plug-in store. Each
    // source now holds a different paper, so the answer identifies its source.
    paper_->CFeature_PlugIn::WriteOption("Orphan", nullptr);
    Set("SelectedFormName", "A4");
    Set("SelectedFormType", "Fixed");
    SetPaperFields(public_, DM_PAPERSIZE, 1, 0, 0);
    manager_->SetLastSettingsType(c.settingsType);
    EXPECT_EQ(Read(), c.expected) << c.settingsType << " " << c.stored;
    // A DEVMODE handed in is read by its paper fields unless no settings
    // were loaded.
    DEVMODEW devmode{};
    devmode.dmSize = sizeof devmode;
    // Code 10 is Poster Sheet, the form behind the Poster option and a paper that none of the
    // other sources holds.
    SetPaperFields(devmode, DM_PAPERSIZE, 10, 0, 0);
    const bool mapped = c.settingsType == 0 || c.settingsType == 7;
    EXPECT_EQ(Read(&devmode), mapped ? "Orphan" : "Poster") << c.settingsType;
  }
}

TEST_F(PaperSizeTest, SelectedFormNameFindsPerUserOrSharedFormsByTheSelectedType) {
  AddSpoolerForms();
  // Added before the start so that the database loads it as a shared form; the per-user twin below
  // has the same name and size, which leaves the selected type as the only difference.
  ASSERT_TRUE(sys_->spooler().AddForm(Form(u"Twin", FORM_USER, 150000, 200000)));
  StartPaper();
  AddLocalForm(u"Twin", 150000, 200000);
  AddLocalForm(u"A4", 210000, 297000);
  const std::string shared = Keyword(u"Twin");
  const std::string local = Keyword(u"Twin", true);
  ASSERT_NE(shared, local);
  // Type 1 makes the selected form name the source of the current paper, as the settings-type
  // table shows.
  manager_->SetLastSettingsType(1);

  // Only "Local" searches the per-user forms; "Common" and "Fixed" both find the shared Twin. For
  // "Gone" the public DEVMODE is still zeroed and names no paper, so the keyword map has to
  // answer.
  struct Case {
    const char* name;
    const char* type;
    std::string expected;
  } cases[] = {
      {"Twin", "Local", local},  {"Twin", "Common", shared}, {"Twin", "Fixed", shared},
      {"A4", "Fixed", "A4"},     {"A4", "Local", Keyword(u"A4", true)},
      {"Gone", "Local", "A4"},  // no record: the current DEVMODE, then the keyword map
  };
  for (const Case& c : cases) {
    Set("SelectedFormName", c.name);
    Set("SelectedFormType", c.type);
    EXPECT_EQ(Read(), c.expected) << c.name << " " << c.type;
  }
}

// ---- Conversions and readers

TEST_F(PaperSizeTest, PointConversions) {
  StartPaper();
  // A point is 1/72 inch and an inch is 25.4 mm, so 210000 / 1000 = 210 mm gives 595.3 and hence
  // 595. One millimetre is 2.83 points: 3 when rounded, 2 when cut off. A divisor of 0 gives 0
  // instead of a division by zero.
  struct ToPoints {
    int32_t value;
    int32_t divisor;
    bool round;
    int32_t points;
  } toPoints[] = {
      {210000, 1000, true, 595}, {297000, 1000, true, 842},   {215900, 1000, true, 612},
      {279400, 1000, true, 792}, {-210000, 1000, true, -595}, {1000, 1000, true, 3},
      {1000, 1000, false, 2},    {1000, 0, true, 0},
  };
  for (const ToPoints& c : toPoints) {
    EXPECT_EQ(paper_->MicrometresToPoints(c.value, c.divisor, c.round), c.points) << c.value << "/" << c.divisor;
  }
  // Rounding happens at whole tenths of a millimetre, before scaling: one point is 3.53 tenths,
  // which becomes 4 and so 400 µm, or 3 and so 300 µm when cut off. The multiplier sets the unit,
  // so 72 points with 10 give 254, in tenths of a millimetre.
  struct FromPoints {
    int32_t value;
    int32_t multiplier;
    bool round;
    int32_t micrometres;
  } fromPoints[] = {
      {72, 1000, true, 25400}, {612, 1000, true, 215900}, {-72, 1000, true, -25400},
      {1, 1000, false, 300},   {1, 1000, true, 400},      {72, 10, true, 254},
  };
  for (const FromPoints& c : fromPoints) {
    EXPECT_EQ(paper_->PointsToMicrometres(c.value, c.multiplier, c.round), c.micrometres) << c.value;
  }
  // Extreme inputs stay in range instead of overflowing.
  EXPECT_EQ(paper_->PointsToMicrometres(std::numeric_limits<int32_t>::max(), 1000, true),
            std::numeric_limits<int32_t>::max());
}

TEST_F(PaperSizeTest, DevmodeReaders) {
  StartPaper();
  std::u16string name;
  const char16_t formName[] = u"Letter Small";
  // sizeof includes the terminator, which the reader relies on to find the end of the name.
  std::memcpy(public_.dmFormName, formName, sizeof formName);
  SetPaperFields(public_, DM_PAPERSIZE, 9, 2100, 2970);
  // A null DEVMODE with size 0 stands for the manager's public one, which was filled in above.
  EXPECT_EQ(paper_->GetDevmodePaperCode(nullptr, 0), 9u);
  int32_t width = 0, length = 0;
  ASSERT_EQ(paper_->GetDevmodePaperWidth(nullptr, 0, width), S_OK);
  ASSERT_EQ(paper_->GetDevmodePaperLength(nullptr, 0, length), S_OK);
  // The single-field readers return the raw tenths of a millimetre, whereas GetDevmodeCustomSize
  // below multiplies by 100 to give micrometres.
  EXPECT_EQ(width, 2100);
  EXPECT_EQ(length, 2970);
  ASSERT_EQ(paper_->GetDevmodeFormName(name), S_OK);
  EXPECT_EQ(name, u"Letter Small");
  ASSERT_TRUE(paper_->GetDevmodeCustomSize(width, length));
  EXPECT_EQ(width, 210000);
  EXPECT_EQ(length, 297000);
  // A DEVMODE too short for the field.
  DEVMODEW devmode{};
  // The field does hold 9, so an answer of 0 shows that the reader respects the given size instead
  // of looking at the memory behind it.
  devmode.dmPaperSize = 9;
  // The size ends exactly where the field begins. The code reader has no error result and answers
  // 0, while the width reader below returns E_FAIL.
  EXPECT_EQ(paper_->GetDevmodePaperCode(&devmode, offsetof(DEVMODEW, dmPaperSize)), 0u);
  EXPECT_EQ(paper_->GetDevmodePaperWidth(&devmode, offsetof(DEVMODEW, dmPaperWidth), width), E_FAIL);
}

TEST_F(PaperSizeTest, ToFormImageableAreaSwapsTopAndBottom) {
  StartPaper();
  // RECTL lists left, top, right, bottom, but FormArea lists left, bottom, right, top. The second
  // and fourth numbers therefore change places, and copying by position would turn the area upside
  // down.
  const RECTL rect{5000, 6000, 205000, 290000};
  EXPECT_EQ(paper_->ToFormImageableArea(rect), (FormArea{5000, 290000, 205000, 6000}));
  EXPECT_EQ(paper_->GetUserPaperCode(), 256u);
}

}  // namespace
}  // namespace Kppf
