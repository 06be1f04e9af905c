/*
 * Runs CForm and its two stores against a simulated spooler and registry and compares the records,
 * the stored data and the return values. The fixture writes a small device description and a
 * string table, installs a driver from them and opens a printer. A test then usually puts in
 * spooler forms and registry keys, sets maxima or the decimal comma on the scripted manager, and
 * calls Bound() last, because the stores read these when they are created. Whatever is added after
 * Bound() therefore tells loaded lists from live lookups. For the access probe, a recording
 * spooler wrapper is put into the shared store to show the exact writes and their order.
 */
#include "framework/model/forms_database.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "compat/spooler.h"
#include "compat/testing/registry.h"
#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "framework/model/description_cache.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/resource_handler.h"
#include "framework/platform/text_conv.h"
#include "framework/testing/description_cache_helpers.h"
#include "framework/testing/fake_data_mgr.h"
#include "framework/testing/fake_model_mgr.h"
#include "framework/testing/framework_fixture.h"

namespace Kppf {
namespace {

using compat::SpoolerForm;
using compat::testing::WriteHostFile;

// The device description and strings.dll both go here, because the shared store looks for the
// printer-form names in the folder of the description.
const std::u16string kDriverDir = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
// "Software\" and the description's *RegSubKey:, then "CustomForms".
constexpr char16_t kCustomForms[] = u"Software\\Kp\\Forms\\CustomForms";

// Printer-form names are strings 20110 to 20129; 20112 is missing. The
// paper-size templates give "<name>: <w> x <l> mm" or "... in".
constexpr char kStrings[] =
    "20110 \"Label A\"\n"
    "20111 \"Label B\"\n"
    "20129 \"Label Last\"\n"
    "20130 \"Beyond\"\n"
    "20109 \"Before\"\n"
    "50126 \"%1: %2 x %3 mm\"\n"
    "50127 \"%1: %2 / %3 in\"\n"
    "50128 \"%1.%2\"\n";

// Adds a settable printer handle to the scripted manager. The handle is not owned: the fixture or
// the test that opened it closes it.
class FormsModelMgr : public testing::ScriptedModelMgr {
 public:
  HANDLE printer = nullptr;
  HANDLE GetPrinter() override { return printer; }
};

// A data manager for the maxima: it answers global attributes from one field and refuses current
// options, so a maximum can come from nowhere but the global attribute.
class FormsDataMgr : public testing::FailingDataMgr {
 public:
  // Given for whatever attribute is asked; without a value the request fails, which stands for an
  // attribute that is absent from the description.
  std::optional<std::string> value;
  HRESULT GetCurrentOption(const std::string&, std::string&) override { return E_FAIL; }
  HRESULT GetGlobalAttribute(const std::string& attribute, std::string& out) override {
    // Noted before the failure return, so the names of failed requests are in the list as well.
    asked.push_back(attribute);
    if (!value) return E_FAIL;
    out = *value;
    return S_OK;
  }
  std::vector<std::string> asked;
};

// The fields that identify a form and its source, compared as a whole so that one expectation
// covers content, order and length of a list. Size, area and display text are left out and are
// checked by tests of their own.
struct Summary {
  uint32_t id;
  std::string option;
  std::u16string name;
  uint32_t flags;
  bool operator==(const Summary&) const = default;
};

std::vector<Summary> Summarize(const std::vector<FormRecord>& records) {
  std::vector<Summary> out;
  for (const auto& r : records) out.push_back({r.FormID, r.OptionName, r.FormName, r.FormFlags});
  return out;
}

// For tests in which membership and order matter but IDs and flags do not.
std::vector<std::u16string> NamesOf(const std::vector<FormRecord>& records) {
  std::vector<std::u16string> out;
  for (const auto& r : records) out.push_back(r.FormName);
  return out;
}

// The four margins differ, so mixed-up edges cannot cancel out. The default size of 100000 by
// 200000 gives left 1000, top 2000, right 97000 and bottom 196000.
SpoolerForm Spool(const std::u16string& name, DWORD flags, LONG cx = 100000, LONG cy = 200000) {
  return SpoolerForm{name, flags, {cx, cy}, {1000, 2000, cx - 3000, cy - 4000}};
}

class FormsDatabaseTest : public ::Kppf::testing::FrameworkTest {
 protected:
  // Stands in for the pre-configuration writer: it produces nothing and reports false. It is
  // static because a plain function pointer is installed.
  static bool NoPreConfig(HANDLE, const std::u16string&, std::u16string&) { return false; }

  // The order matters: the writer is replaced and both files exist before the driver is installed,
  // and mgr_ gets the handle after InstallTestDriver has filled printer_.
  void SetUp() override {
    previous_ = CDXDSingleton::SetPreConfigWriter(&NoPreConfig);
    // "Kp\Forms" becomes the middle of kCustomForms. The string table is reached in two steps:
    // *DefaultStringDLL names the option Strings, and that option of RESDLL names strings.dll.
    WriteHostFile(sys_.Host(kDriverDir + u"model.dxd"),
                  "*RegSubKey: \"Kp\\Forms\"\n*DefaultStringDLL: Strings\n"
                  "*Feature: RESDLL\n{\n*Option: Strings\n{\n*Name: \"strings.dll\"\n}\n}\n");
    WriteHostFile(sys_.Host(kDriverDir + u"strings.dll"), std::string("KPRESOURCE 1\nSTRINGTABLE\n") + kStrings + "END\n");
    testing::InstallTestDriver(sys_, {kDriverDir + u"model.dxd"}, printer_);
    // Measure 0 makes the display texts metric ("148 x 210 mm"); a test that wants inches sets 1
    // before it binds.
    Measure(0);
    mgr_.printer = printer_;
    mgr_.current["DecimalComma"] = ",";
    // Both maxima exceed the number of forms in the tests that are not about maxima, so nothing is
    // cut off there. They must be present, since an absent maximum counts as 0 and would leave the
    // lists empty.
    mgr_.globals["*MaxCommonForm:"] = "12";
    mgr_.globals["*MaxLocalForm:"] = "8";
  }
  // The database goes first, because its stores still hold the printer handle that is closed at
  // the end.
  void TearDown() override {
    forms_.reset();
    CDXDSingleton::SetPreConfigWriter(previous_);
    if (printer_) ClosePrinter(printer_);
  }

  // Changes the measure alone and keeps the other locale settings. Call it before Bound() to have
  // it apply to the loaded texts.
  void Measure(DWORD measure) {
    compat::LocaleSettings locale = sys_->locale();
    locale.measure = measure;
    sys_->setLocale(locale);
  }
  // The order of the list counts: a form's position in the spooler, starting at 1, becomes its
  // FormID and the number in "KPC_<n>".
  void AddSpoolerForms(const std::vector<SpoolerForm>& forms) {
    for (const auto& f : forms) ASSERT_TRUE(sys_->spooler().AddForm(f)) << WideToUtf8(f.name);
  }
  // A per-user form key of `name` (the key name is written out by hand).
  void UserKey(const std::u16string& keyName, std::optional<DWORD> width, std::optional<DWORD> length) {
    const std::u16string path = std::u16string(kCustomForms) + u"\\" + keyName;
    ASSERT_TRUE(sys_->registry().CreateKey(HKEY_CURRENT_USER, path));
    // A missing argument leaves the value out altogether instead of writing 0, which gives the
    // incomplete keys at which loading stops.
    if (width) { ASSERT_TRUE(sys_->registry().SetDword(HKEY_CURRENT_USER, path, u"FormWidth", *width)); }
    if (length) { ASSERT_TRUE(sys_->registry().SetDword(HKEY_CURRENT_USER, path, u"FormLength", *length)); }
  }
  std::vector<std::u16string> UserKeys() { return sys_->registry().SubKeyNames(HKEY_CURRENT_USER, kCustomForms); }
  std::vector<std::u16string> SpoolerNames() {
    std::vector<std::u16string> names;
    for (const auto& f : sys_->spooler().Forms()) names.push_back(f.name);
    return names;
  }
  // Each call makes a new database and destroys the one before, so a reference from an earlier
  // call must not be used any more. Binding is expected to succeed even with no forms in the
  // spooler, although a Reload of the shared store alone fails then.
  CForm& Bound() {
    forms_ = std::make_unique<CForm>();
    EXPECT_TRUE(forms_->Bind(&mgr_));
    return *forms_;
  }
  // Starts from an empty vector because GetForms appends; the result is what this one call
  // delivered. It also checks that the call reports true even when nothing is listed.
  std::vector<FormRecord> Get(CForm& forms, DWORD which, bool other) {
    std::vector<FormRecord> out;
    EXPECT_TRUE(forms.GetForms(out, which, other));
    return out;
  }
  // The arguments are the rights that remain, not those taken away: Deny(true, true) grants both
  // and Deny(false, false) removes both.
  void Deny(bool manage, bool change) {
    compat::PrinterRights rights;
    rights.manageForms = manage;
    rights.changeForms = change;
    ASSERT_TRUE(sys_->spooler().SetRights(u"Test Printer", rights));
  }

  HANDLE printer_ = nullptr;
  // The writer that was installed before the test. It is process-wide state, so TearDown puts it
  // back for the tests that follow.
  CDXDSingleton::PreConfigWriter previous_ = nullptr;
  FormsModelMgr mgr_;
  // Owned here rather than by the test, so that TearDown can destroy it before the printer handle
  // is closed.
  std::unique_ptr<CForm> forms_;
};

// --- Shared forms --------------------------------------------------------------

TEST_F(FormsDatabaseTest, SharedFormsOfferedByFlagsAndPrinterFormNames) {
  AddSpoolerForms({
      Spool(u"Letter", FORM_BUILTIN),       // 1: built-in, never offered
      Spool(u"Label A", FORM_PRINTER),      // 2: a printer form named in the strings
      Spool(u"Label X", FORM_PRINTER),      // 3: a printer form that is not
      Spool(u"label b", FORM_PRINTER),      // 4: the names compare case-sensitively
      Spool(u"Label X ", FORM_USER),        // 5: a user form of another name
      Spool(u"\\Hidden", FORM_USER),        // 6: user forms with a leading backslash are not offered
      Spool(u"Label Last", FORM_PRINTER),   // 7: the last of the 20 strings
      Spool(u"Before", FORM_PRINTER),       // 8: strings outside the 20 do not count
      Spool(u"Beyond", FORM_PRINTER),       // 9
      Spool(u"Odd", 7),                     // 10: other flag values pass
      Spool(u"Mid\\Slash", FORM_USER),      // 11: only a leading backslash matters
  });
  CForm& forms = Bound();
  // The IDs have gaps because numbering counts the withheld forms too: "Label X " is the fifth
  // spooler form and so stays "KPC_5", though it is the second one offered.
  EXPECT_EQ(Summarize(Get(forms, kFormsCommon, false)), (std::vector<Summary>{
                                                            {2, "KPC_2", u"Label A", FORM_PRINTER},
                                                            {5, "KPC_5", u"Label X ", FORM_USER},
                                                            {7, "KPC_7", u"Label Last", FORM_PRINTER},
                                                            {10, "KPC_10", u"Odd", 7},
                                                            {11, "KPC_11", u"Mid\\Slash", FORM_USER},
                                                        }));
  // The second list takes exactly the rest, 6 of the 11 forms, in spooler order and with the same
  // numbering.
  EXPECT_EQ(Summarize(Get(forms, kFormsCommon, true)), (std::vector<Summary>{
                                                           {1, "KPC_1", u"Letter", FORM_BUILTIN},
                                                           {3, "KPC_3", u"Label X", FORM_PRINTER},
                                                           {4, "KPC_4", u"label b", FORM_PRINTER},
                                                           {6, "KPC_6", u"\\Hidden", FORM_USER},
                                                           {8, "KPC_8", u"Before", FORM_PRINTER},
                                                           {9, "KPC_9", u"Beyond", FORM_PRINTER},
                                                       }));
  // The second list is not counted: 5 of 11.
  EXPECT_EQ(forms.CountCommonForms(), 5u);
}

TEST_F(FormsDatabaseTest, SharedRecordFieldsComeFromTheSpoolerForm) {
  // The built-in form is there to take ID 1, so that "Card" must get 2 even though it is the only
  // form offered.
  AddSpoolerForms({Spool(u"Letter", FORM_BUILTIN),
                   SpoolerForm{u"Card", FORM_USER, {148000, 210000}, {5000, 6000, 143000, 204000}}});
  CForm& forms = Bound();
  FormRecord r;
  ASSERT_TRUE(forms.FindFormByName(u"Card", kFormKindCommon, r));
  EXPECT_EQ(r.FormID, 2u);
  EXPECT_EQ(r.PaperDimension, (FormSize{148000, 210000}));
  // The spooler's left, top, right, bottom in the record's left, bottom, right, top.
  EXPECT_EQ(r.ImageableArea, (FormArea{5000, 204000, 143000, 6000}));
  EXPECT_EQ(r.FormType, kFormTypeCommon);
  EXPECT_EQ(r.OptionName, "KPC_2");
  EXPECT_EQ(r.FormFlags, FORM_USER);
  // Micrometres become millimetres: 148000 is 148 and 210000 is 210, put into string 50126.
  EXPECT_EQ(r.DisplayText, u"Card: 148 x 210 mm");
}

TEST_F(FormsDatabaseTest, DisplayTextsUseTheDecimalCommaOfTheManager) {
  // Selects the inch template, string 50127, whose separator is "/" instead of "x".
  Measure(1);
  // 139.7 mm is 5.5 in, 254 mm is 10 in.
  AddSpoolerForms({Spool(u"Half", FORM_USER, 139700, 254000)});
  // One form in each store, to show that both build their texts with the same separator.
  UserKey(WideToHex4(u"Mine"), 139700, 254000);
  const struct {
    // The option text is inserted unchanged, spaces included, so " dot " turns 5.5 into "5 dot 5".
    // The whole number 10 gets no separator.
    const char* comma;
    std::u16string text;
  } cases[] = {{",", u"5,5 / 10 in"}, {".", u"5.5 / 10 in"}, {" dot ", u"5 dot 5 / 10 in"}};
  for (const auto& c : cases) {
    // Must precede Bound(), which fetches the text from the manager; a new database per case gives
    // texts built with the new value.
    mgr_.current["DecimalComma"] = c.comma;
    CForm& forms = Bound();
    const auto all = Get(forms, kFormsCommon | kFormsLocal, false);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].DisplayText, u"Half: " + c.text) << c.comma;
    EXPECT_EQ(all[1].DisplayText, u"Mine: " + c.text) << c.comma;
  }
}

TEST_F(FormsDatabaseTest, MaximumOfSharedFormsOffersTheFirstInSpoolerOrder) {
  // All 20 are user forms without a leading backslash, so nothing but the maximum can keep one
  // from being offered.
  for (int i = 0; i < 20; ++i) AddSpoolerForms({Spool(u"User " + Utf8ToWide(std::to_string(i)), FORM_USER)});
  const struct {
    std::optional<std::string> max;
    // A maximum above the number of forms offers them all. Absent, "0" and a text that is no
    // number all come to 0 and offer none; none of them means unlimited.
    size_t offered;
  } cases[] = {{"12", 12}, {"20", 20}, {"25", 20}, {"0", 0}, {std::nullopt, 0}, {"twelve", 0}};
  for (const auto& c : cases) {
    if (c.max)
      mgr_.globals["*MaxCommonForm:"] = *c.max;
    else
      mgr_.globals.erase("*MaxCommonForm:");
    CForm& forms = Bound();
    const auto offered = Get(forms, kFormsCommon, false);
    const auto other = Get(forms, kFormsCommon, true);
    ASSERT_EQ(offered.size(), c.offered) << c.max.value_or("absent");
    // Forms cut off by the maximum are not lost: they move to the second list, so the two sizes
    // add up to 20 in each case.
    ASSERT_EQ(offered.size() + other.size(), 20u);
    for (size_t i = 0; i < offered.size(); ++i) EXPECT_EQ(offered[i].FormID, i + 1);
    // The second list continues where the first ends: with a maximum of 12 it starts at ID 13.
    for (size_t i = 0; i < other.size(); ++i) EXPECT_EQ(other[i].FormID, c.offered + i + 1);
  }
}

TEST_F(FormsDatabaseTest, PrinterFormNamesAreTheTwentyStringsInOrder) {
  CForm& forms = Bound();
  ASSERT_EQ(forms.GetStores().size(), 2u);
  auto* common = dynamic_cast<CFormCommon*>(forms.GetStores()[0].get());
  ASSERT_NE(common, nullptr);
  // A string's index is its ID minus 20110, so 20129 lands at 19. Missing strings keep their place
  // as empty entries instead of closing the gap, and 20109 and 20130 lie outside.
  std::vector<std::u16string> expected(20);
  expected[0] = u"Label A";
  expected[1] = u"Label B";
  expected[19] = u"Label Last";
  EXPECT_EQ(common->GetPrinterFormNames(), expected);
  // The store order is fixed, shared first and per-user second; other tests here rely on these
  // indexes.
  EXPECT_NE(dynamic_cast<CFormLocal*>(forms.GetStores()[1].get()), nullptr);
}

// Follows one shared form through add, update and delete, checking the spooler and the reloaded
// list after each step.
TEST_F(FormsDatabaseTest, SharedWritesGoToTheSpoolerAndReload) {
  AddSpoolerForms({Spool(u"Letter", FORM_BUILTIN)});
  CForm& forms = Bound();
  FormRecord card;
  card.FormType = kFormTypeCommon;
  card.FormName = u"Card";
  card.PaperDimension = {50000, 90000};
  card.ImageableArea = {1000, 88000, 49000, 2000};  // left, bottom, right, top
  ASSERT_TRUE(forms.AddForm(card));
  auto spooled = sys_->spooler().Forms();
  ASSERT_EQ(spooled.size(), 2u);
  EXPECT_EQ(spooled[1].size.cx, 50000);
  EXPECT_EQ(spooled[1].size.cy, 90000);
  // The record keeps bottom second and top fourth, the spooler has them the other way round: 88000
  // must arrive as bottom and 2000 as top.
  EXPECT_EQ(spooled[1].imageableArea.left, 1000);
  EXPECT_EQ(spooled[1].imageableArea.top, 2000);
  EXPECT_EQ(spooled[1].imageableArea.right, 49000);
  EXPECT_EQ(spooled[1].imageableArea.bottom, 88000);
  // Reloaded at once: the new form is offered.
  FormRecord found;
  ASSERT_TRUE(forms.FindFormByOptionName("KPC_2", found));
  EXPECT_EQ(found.FormName, u"Card");
  // Reading swaps the two edges back, so the area survives the round trip unchanged.
  EXPECT_EQ(found.ImageableArea, card.ImageableArea);

  card.PaperDimension = {60000, 95000};
  // The record was never given an ID or an option name; its FormName alone selects the spooler
  // form to change.
  ASSERT_TRUE(forms.UpdateForm(card));
  EXPECT_EQ(sys_->spooler().Forms()[1].size.cx, 60000);
  ASSERT_TRUE(forms.FindFormByName(u"Card", kFormKindCommon, found));
  EXPECT_EQ(found.PaperDimension, (FormSize{60000, 95000}));

  ASSERT_TRUE(forms.DeleteForm(card));
  EXPECT_EQ(SpoolerNames(), std::vector<std::u16string>{u"Letter"});
  EXPECT_FALSE(forms.FindFormByName(u"Card", kFormKindCommon, found));
  // "Letter" is still in the spooler, but as a built-in form it appears in the second list only.
  EXPECT_TRUE(Get(forms, kFormsCommon, false).empty());
}

TEST_F(FormsDatabaseTest, FailedSharedWritesKeepTheLists) {
  AddSpoolerForms({Spool(u"Mine", FORM_USER)});
  CForm& forms = Bound();
  FormRecord mine;
  ASSERT_TRUE(forms.FindFormByName(u"Mine", kFormKindCommon, mine));
  // A form added behind the database's back shows only after a reload.
  AddSpoolerForms({Spool(u"Later", FORM_USER)});
  // With both rights gone the spooler refuses add, change and delete alike; reading stays
  // possible, as the reload below shows.
  Deny(false, false);
  FormRecord card = mine;
  card.FormName = u"Card";
  EXPECT_FALSE(forms.AddForm(card));
  EXPECT_FALSE(forms.UpdateForm(mine));
  EXPECT_FALSE(forms.DeleteForm(mine));
  // "Later" is the marker: had one of the failed writes reloaded the store, it would be listed
  // here.
  EXPECT_EQ(NamesOf(Get(forms, kFormsCommon, false)), std::vector<std::u16string>{u"Mine"});
  EXPECT_EQ(SpoolerNames(), (std::vector<std::u16string>{u"Mine", u"Later"}));
  EXPECT_TRUE(forms.ReloadAll());
  EXPECT_EQ(NamesOf(Get(forms, kFormsCommon, false)), (std::vector<std::u16string>{u"Mine", u"Later"}));
}

TEST_F(FormsDatabaseTest, ReloadOfAnEmptySpoolerFailsAndKeepsTheLists) {
  AddSpoolerForms({Spool(u"Mine", FORM_USER), Spool(u"Letter", FORM_BUILTIN)});
  CForm& forms = Bound();
  // Both forms are removed directly in the spooler, so the store still holds what it loaded and
  // has one record in each list to keep.
  ASSERT_TRUE(sys_->spooler().RemoveForm(u"Mine"));
  ASSERT_TRUE(sys_->spooler().RemoveForm(u"Letter"));
  CFormCommon* common = dynamic_cast<CFormCommon*>(forms.GetStores()[0].get());
  ASSERT_NE(common, nullptr);
  // With no forms the spooler asks for a buffer of 0 bytes, which the store treats as a failed
  // enumeration. It returns before touching its lists.
  EXPECT_FALSE(common->Reload());
  EXPECT_EQ(NamesOf(common->GetRecords(false)), std::vector<std::u16string>{u"Mine"});
  EXPECT_EQ(NamesOf(common->GetRecords(true)), std::vector<std::u16string>{u"Letter"});
  DWORD flags = 0;
  // The existence check asks the spooler itself, so it says no while the kept record is still
  // listed.
  EXPECT_FALSE(forms.FormExists(u"Mine", kFormKindCommon, flags));
}

// Walks through flags, name and level for shared forms, then gives the same record the other two
// types to show which store decides.
TEST_F(FormsDatabaseTest, CanModifySharedFormsOnlyWithFullAccess) {
  const struct {
    DWORD flags;
    const char16_t* name;
    DWORD level;
    bool allowed;
  } cases[] = {
      {FORM_USER, u"Any", 3, true},          {FORM_USER, u"Any", 2, false},
      {FORM_USER, u"Any", 1, false},         {FORM_USER, u"Any", 0, false},
      {FORM_BUILTIN, u"Label A", 3, false},  {FORM_PRINTER, u"Label A", 3, true},
      {FORM_PRINTER, u"Label B", 3, true},   {FORM_PRINTER, u"Label X", 3, false},
      {FORM_PRINTER, u"Label A", 2, false},  {FORM_PRINTER, u"LABEL A", 3, false},
  };
  // No spooler forms are needed: the answer depends on the record passed in, the level, and the
  // printer-form names read when the store was made.
  CForm& forms = Bound();
  for (const auto& c : cases) {
    FormRecord r;
    r.FormType = kFormTypeCommon;
    r.FormFlags = c.flags;
    r.FormName = c.name;
    EXPECT_EQ(forms.CanModifyForm(r, c.level), c.allowed) << c.flags << " " << WideToUtf8(c.name) << " " << c.level;
    // The per-user store agrees at whatever level, even where the shared store has just refused
    // the same name and flags.
    r.FormType = kFormTypeLocal;
    EXPECT_TRUE(forms.CanModifyForm(r, c.level));
    // No store handles this type, so the answer is false whatever the level.
    r.FormType = kFormTypeFixed;
    EXPECT_FALSE(forms.CanModifyForm(r, c.level));
  }
}

// --- Per-user forms ------------------------------------------------------------

TEST_F(FormsDatabaseTest, PerUserFormsLoadFromTheirKeys) {
  UserKey(u"00410042", 100000, 150000);              // "AB"
  UserKey(u"00430061007200640020004e006f", 55000, 85000);  // "Card No"
  CForm& forms = Bound();
  const auto local = Get(forms, kFormsLocal, false);
  ASSERT_EQ(local.size(), 2u);
  // Both records carry the same FormID, 256, so per-user forms are told apart by option name or
  // form name and not by ID. They have no spooler flags, hence 0.
  EXPECT_EQ(Summarize(local),
            (std::vector<Summary>{{256, "KPL_1", u"AB", 0}, {256, "KPL_2", u"Card No", 0}}));
  EXPECT_EQ(local[0].PaperDimension, (FormSize{100000, 150000}));
  // The registry holds no margins, so the area is the whole sheet: left 0, bottom 150000 (the
  // length), right 100000 (the width), top 0.
  EXPECT_EQ(local[0].ImageableArea, (FormArea{0, 150000, 100000, 0}));
  EXPECT_EQ(local[1].ImageableArea, (FormArea{0, 85000, 55000, 0}));
  EXPECT_EQ(local[0].FormType, kFormTypeLocal);
  EXPECT_EQ(local[0].DisplayText, u"AB: 100 x 150 mm");
  EXPECT_EQ(forms.CountLocalForms(), 2u);
  EXPECT_EQ(forms.CountCommonForms(), 0u);
}

// An incomplete key ends the loading rather than being skipped. "C" is complete, yet it is not
// listed because it comes after the broken "B".
TEST_F(FormsDatabaseTest, PerUserLoadingStopsAtAKeyLackingAValue) {
  const struct {
    std::optional<DWORD> width, length;
  } cases[] = {{std::nullopt, 2000}, {1000, std::nullopt}, {std::nullopt, std::nullopt}};
  for (const auto& c : cases) {
    // Clears the keys of the case before; otherwise a value written to "B" then would still be
    // there and could complete the key.
    sys_->registry().DeleteKey(HKEY_CURRENT_USER, kCustomForms);
    UserKey(u"0041", 1000, 2000);
    UserKey(u"0042", c.width, c.length);
    UserKey(u"0043", 3000, 4000);
    CForm& forms = Bound();
    EXPECT_EQ(NamesOf(Get(forms, kFormsLocal, false)), std::vector<std::u16string>{u"A"});
  }
}

// The maximum limits what is loaded, in key order. As with shared forms, an absent maximum counts
// as 0 and gives an empty list.
TEST_F(FormsDatabaseTest, PerUserMaximumCutsTheList) {
  for (const char16_t* key : {u"0041", u"0042", u"0043", u"0044"}) UserKey(key, 1000, 2000);
  const struct {
    std::optional<std::string> max;
    std::vector<std::u16string> names;
  } cases[] = {{"8", {u"A", u"B", u"C", u"D"}}, {"2", {u"A", u"B"}}, {"0", {}}, {std::nullopt, {}}};
  for (const auto& c : cases) {
    if (c.max)
      mgr_.globals["*MaxLocalForm:"] = *c.max;
    else
      mgr_.globals.erase("*MaxLocalForm:");
    CForm& forms = Bound();
    EXPECT_EQ(NamesOf(Get(forms, kFormsLocal, false)), c.names) << c.max.value_or("absent");
  }
}

// Takes each name through add, update and delete and looks at the key itself as well as the list.
TEST_F(FormsDatabaseTest, PerUserFormIsStoredUnderItsHexName) {
  CForm& forms = Bound();
  // Each UTF-16 unit becomes four lower-case hex digits. "AB" and "Ab" thus get different keys,
  // 00410042 and 00410062, although registry key names ignore case, and characters outside ASCII
  // need no special treatment.
  const struct {
    std::u16string name;
    std::u16string key;
  } cases[] = {{u"AB", u"00410042"}, {u"Ab", u"00410062"}, {u"\u00e9\u4e00", u"00e94e00"}};
  for (const auto& c : cases) {
    FormRecord r;
    r.FormType = kFormTypeLocal;
    r.FormName = c.name;
    r.PaperDimension = {123000, 456000};
    ASSERT_TRUE(forms.AddForm(r)) << WideToUtf8(c.name);
    const std::u16string path = std::u16string(kCustomForms) + u"\\" + c.key;
    EXPECT_EQ(sys_->registry().GetDword(HKEY_CURRENT_USER, path, u"FormWidth"), 123000u);
    EXPECT_EQ(sys_->registry().GetDword(HKEY_CURRENT_USER, path, u"FormLength"), 456000u);
    FormRecord found;
    ASSERT_TRUE(forms.FindFormByName(c.name, kFormKindLocal, found));  // reloaded at once
    EXPECT_EQ(found.PaperDimension, (FormSize{123000, 456000}));

    r.PaperDimension = {1000, 2000};
    // Update writes to the same key as Add, so the new size replaces the old one and no second key
    // appears.
    ASSERT_TRUE(forms.UpdateForm(r));
    EXPECT_EQ(sys_->registry().GetDword(HKEY_CURRENT_USER, path, u"FormWidth"), 1000u);
    ASSERT_TRUE(forms.FindFormByName(c.name, kFormKindLocal, found));
    EXPECT_EQ(found.PaperDimension, (FormSize{1000, 2000}));

    ASSERT_TRUE(forms.DeleteForm(r));
    EXPECT_FALSE(sys_->registry().KeyExists(HKEY_CURRENT_USER, path));
    EXPECT_FALSE(forms.FindFormByName(c.name, kFormKindLocal, found));
    // Deleting is not idempotent: a key that does not exist is reported as a failure.
    EXPECT_FALSE(forms.DeleteForm(r));  // already gone
  }
  // Deleting removes the form's key, not just its two values, and leaves nothing below
  // CustomForms.
  EXPECT_TRUE(UserKeys().empty());
}

// An empty name has an empty hex form, so its path would be the CustomForms key itself. A write
// would put values there, and a delete would aim at the parent of all the forms.
TEST_F(FormsDatabaseTest, PerUserWritesRefuseAnEmptyName) {
  UserKey(u"0041", 1000, 2000);
  CForm& forms = Bound();
  FormRecord r;
  r.FormType = kFormTypeLocal;
  r.PaperDimension = {1000, 2000};
  EXPECT_FALSE(forms.AddForm(r));
  EXPECT_FALSE(forms.UpdateForm(r));
  EXPECT_FALSE(forms.DeleteForm(r));
  // A size written despite the empty name would show up here, directly on the parent key.
  EXPECT_TRUE(sys_->registry().ValueNames(HKEY_CURRENT_USER, kCustomForms).empty());
  EXPECT_EQ(UserKeys(), std::vector<std::u16string>{u"0041"});
}

TEST_F(FormsDatabaseTest, PerUserWritesThatFailReportFailureAndKeepTheList) {
  UserKey(u"0041", 1000, 2000);
  CForm& forms = Bound();
  FormRecord a;
  ASSERT_TRUE(forms.FindFormByName(u"A", kFormKindLocal, a));
  FormRecord b = a;
  b.FormName = u"B";
  // Makes the registry refuse writes while the loaded list stays in memory.
  sys_->registry().SetReadOnly(HKEY_CURRENT_USER, true);
  EXPECT_FALSE(forms.AddForm(b));
  // Changes the test's copy only; the size compared below shows that the refused update did not
  // reach the store's list.
  a.PaperDimension = {5000, 6000};
  EXPECT_FALSE(forms.UpdateForm(a));
  EXPECT_FALSE(forms.DeleteForm(a));
  sys_->registry().SetReadOnly(HKEY_CURRENT_USER, false);
  const auto local = Get(forms, kFormsLocal, false);
  ASSERT_EQ(NamesOf(local), std::vector<std::u16string>{u"A"});
  EXPECT_EQ(local[0].PaperDimension, (FormSize{1000, 2000}));
  EXPECT_EQ(UserKeys(), std::vector<std::u16string>{u"0041"});
}

// Ties the path to the description: "Kp\Forms" comes from its *RegSubKey line, so another driver
// would keep its forms elsewhere.
TEST_F(FormsDatabaseTest, KeyPathFollowsTheDriverRegistryRoot) {
  CForm& forms = Bound();
  auto* local = dynamic_cast<CFormLocal*>(forms.GetStores()[1].get());
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->GetKeyPath(), kCustomForms);
}

// --- Both kinds ----------------------------------------------------------------

TEST_F(FormsDatabaseTest, FormExistsLiveForSharedAndLoadedForPerUser) {
  AddSpoolerForms({Spool(u"Shared Form", FORM_PRINTER), Spool(u"Letter", FORM_BUILTIN)});
  UserKey(WideToHex4(u"Local Form"), 1000, 2000);
  CForm& forms = Bound();
  // Added after loading: the shared check sees it, the per-user one does not.
  AddSpoolerForms({Spool(u"Late Shared", FORM_USER)});
  UserKey(WideToHex4(u"Late Local"), 1000, 2000);
  // The value 99 means that the flags were left alone: a failed check must not write them. A
  // per-user form that is found sets 0, and kind 3 has no store to ask.
  const struct {
    const char16_t* name;
    DWORD kind;
    bool exists;
    DWORD flags;
  } cases[] = {
      {u"shared FORM", kFormKindCommon, true, FORM_PRINTER},
      {u"LETTER", kFormKindCommon, true, FORM_BUILTIN},
      {u"late shared", kFormKindCommon, true, FORM_USER},
      {u"Shared Form", kFormKindLocal, false, 99},
      {u"Local Form", kFormKindLocal, true, 0},
      {u"local form", kFormKindLocal, false, 99},
      {u"Local Form", kFormKindCommon, false, 99},
      {u"Late Local", kFormKindLocal, false, 99},
      {u"Shared Form", 3, false, 99},
  };
  for (const auto& c : cases) {
    // Set again for each case, so that flags from an earlier hit cannot pass for this one.
    DWORD flags = 99;
    EXPECT_EQ(forms.FormExists(c.name, c.kind, flags), c.exists) << WideToUtf8(c.name) << " " << c.kind;
    EXPECT_EQ(flags, c.flags) << WideToUtf8(c.name);
  }
}

// Upper and lower case match for A to Z only: the first lookup differs from the stored name in
// ASCII letters, the second in the accented first letter as well.
TEST_F(FormsDatabaseTest, SharedExistsIgnoresOnlyAsciiCase) {
  AddSpoolerForms({Spool(u"\u00c9tiquette", FORM_USER)});
  CForm& forms = Bound();
  DWORD flags = 0;
  EXPECT_TRUE(forms.FormExists(u"\u00c9TIQUETTE", kFormKindCommon, flags));
  EXPECT_FALSE(forms.FormExists(u"\u00e9tiquette", kFormKindCommon, flags));
}

TEST_F(FormsDatabaseTest, SearchesAndListsOverBothStores) {
  AddSpoolerForms({Spool(u"Letter", FORM_BUILTIN), Spool(u"Same", FORM_USER), Spool(u"Other", FORM_USER)});
  UserKey(WideToHex4(u"Same"), 1000, 2000);
  CForm& forms = Bound();
  // The name "Same" is in both stores and is listed twice; nothing is merged, and the shared
  // record comes first.
  EXPECT_EQ(Summarize(Get(forms, kFormsCommon | kFormsLocal, false)),
            (std::vector<Summary>{{2, "KPC_2", u"Same", FORM_USER}, {3, "KPC_3", u"Other", FORM_USER},
                                  {256, "KPL_1", u"Same", 0}}));
  // Asking for the second list affects the shared store alone; the per-user store has no such list
  // and delivers its usual records.
  EXPECT_EQ(Summarize(Get(forms, kFormsCommon | kFormsLocal, true)),
            (std::vector<Summary>{{1, "KPC_1", u"Letter", FORM_BUILTIN}, {256, "KPL_1", u"Same", 0}}));
  EXPECT_TRUE(Get(forms, 0, false).empty());
  // GetForms appends.
  std::vector<FormRecord> list(1);
  EXPECT_TRUE(forms.GetForms(list, kFormsLocal, false));
  EXPECT_EQ(list.size(), 2u);

  // Names must match in case, and a form in the second list is not found: "Letter" is in the
  // spooler but has no hit. Kind 0 matches no store.
  const struct {
    const char16_t* name;
    DWORD kind;
    std::optional<std::string> option;
  } byName[] = {
      {u"Same", kFormKindCommon, "KPC_2"}, {u"Same", kFormKindLocal, "KPL_1"}, {u"same", kFormKindCommon, {}},
      {u"Letter", kFormKindCommon, {}},    {u"Other", kFormKindLocal, {}},    {u"Other", 0, {}},
  };
  for (const auto& c : byName) {
    FormRecord r;
    const bool found = forms.FindFormByName(c.name, c.kind, r);
    EXPECT_EQ(found ? std::optional<std::string>(r.OptionName) : std::nullopt, c.option) << WideToUtf8(c.name);
  }
  // "KPC_1" belongs to the built-in form in the second list and is not found, and "kpc_3" fails
  // because option names are compared byte by byte.
  const struct {
    const char* option;
    std::optional<std::u16string> name;
  } byOption[] = {{"KPC_3", u"Other"}, {"KPL_1", u"Same"}, {"KPC_1", {}}, {"kpc_3", {}}, {"KPL_2", {}}};
  for (const auto& c : byOption) {
    FormRecord r;
    const bool found = forms.FindFormByOptionName(c.option, r);
    EXPECT_EQ(found ? std::optional<std::u16string>(r.FormName) : std::nullopt, c.name) << c.option;
  }
}

// The flag bits and the entry kinds run in opposite directions: bit 0x2 asks for per-user forms,
// whose kind is 1, and bit 0x1 for shared forms, whose kind is 2.
TEST_F(FormsDatabaseTest, FormListPutsPerUserFormsFirstWithTheirOwnKinds) {
  AddSpoolerForms({Spool(u"Letter", FORM_BUILTIN), Spool(u"Shared One", FORM_USER, 210000, 297000),
                   Spool(u"Shared Two", FORM_USER)});
  UserKey(WideToHex4(u"P\u00e9r"), 1000, 2000);
  CForm& forms = Bound();
  std::vector<FormListEntry> list(3);  // replaced, not appended to
  ASSERT_TRUE(forms.EnumForms(list, kFormListShared | kFormListPerUser, 0));
  // A comparable copy of FormListEntry, which has no equality operator of its own.
  struct Row {
    int32_t width, length, kind;
    std::string name;
    std::u16string wide;
    bool operator==(const Row&) const = default;
  };
  auto rows = [](const std::vector<FormListEntry>& entries) {
    std::vector<Row> out;
    for (const FormListEntry& e : entries) out.push_back({e.width, e.length, e.kind, e.name, e.wideName});
    return out;
  };
  // The accented letter takes two bytes in the UTF-8 name and one unit in the wide name. "Letter"
  // is absent because the list has offered shared forms only.
  EXPECT_EQ(rows(list), (std::vector<Row>{{1000, 2000, 1, "P\xc3\xa9r", u"P\u00e9r"},
                                          {210000, 297000, 2, "Shared One", u"Shared One"},
                                          {100000, 200000, 2, "Shared Two", u"Shared Two"}}));
  // The vector still holds the three entries of the call before, so a size of 2 shows again that
  // the list is replaced.
  ASSERT_TRUE(forms.EnumForms(list, kFormListShared, 0));
  EXPECT_EQ(rows(list).size(), 2u);
  EXPECT_EQ(list.front().name, "Shared One");
  ASSERT_TRUE(forms.EnumForms(list, kFormListPerUser, 0));
  EXPECT_EQ(rows(list), (std::vector<Row>{{1000, 2000, 1, "P\xc3\xa9r", u"P\u00e9r"}}));
}

// Changes a record obtained by search and one obtained by listing, then reads the store again:
// neither change may have reached it.
TEST_F(FormsDatabaseTest, RecordsHandedOutAreCopies) {
  AddSpoolerForms({Spool(u"Mine", FORM_USER)});
  CForm& forms = Bound();
  FormRecord r;
  ASSERT_TRUE(forms.FindFormByName(u"Mine", kFormKindCommon, r));
  r.FormName = u"Changed";
  auto list = Get(forms, kFormsCommon, false);
  list[0].OptionName = "X";
  EXPECT_EQ(NamesOf(Get(forms, kFormsCommon, false)), std::vector<std::u16string>{u"Mine"});
  EXPECT_EQ(Get(forms, kFormsCommon, false)[0].OptionName, "KPC_1");
}

TEST_F(FormsDatabaseTest, UnboundDatabaseAnswersNothing) {
  AddSpoolerForms({Spool(u"Mine", FORM_USER)});
  // Never successfully bound, so it has no stores: lookups and writes find none to go to and
  // return false, and the count is 0.
  CForm forms;
  FormRecord r;
  r.FormType = kFormTypeCommon;
  r.FormName = u"New";
  r.PaperDimension = {1000, 1000};
  DWORD flags = 0;
  EXPECT_FALSE(forms.AddForm(r));
  EXPECT_FALSE(forms.FindFormByName(u"Mine", kFormKindCommon, r));
  EXPECT_FALSE(forms.FormExists(u"Mine", kFormKindCommon, flags));
  EXPECT_EQ(forms.CountCommonForms(), 0u);
  // Without a manager binding fails; together with the unchanged spooler below this shows that
  // nothing was created or written.
  EXPECT_FALSE(forms.Bind(nullptr));
  EXPECT_EQ(SpoolerNames(), std::vector<std::u16string>{u"Mine"});
}

// Binds a loaded database to another printer and shows what is taken over at once (handle and
// decimal comma) and what stays as it was (maxima and lists).
TEST_F(FormsDatabaseTest, LaterBindingsPassThePrinterWithoutReloading) {
  AddSpoolerForms({Spool(u"First", FORM_USER)});
  CForm& forms = Bound();
  const CAbstractForm* common = forms.GetStores()[0].get();
  // This form and the key below are added after loading, so they can appear only if something
  // reloads.
  AddSpoolerForms({Spool(u"Second", FORM_USER)});
  UserKey(u"0041", 1000, 2000);

  // A second printer of the same driver, a manager with other maxima.
  compat::SpoolerPrinter p;
  p.name = u"Second Printer";
  p.driverName = u"Test Driver";
  ASSERT_TRUE(sys_->spooler().AddPrinter(p));
  // OpenPrinterW takes a pointer to non-const text, hence the separate writable copy.
  std::u16string name = p.name;
  HANDLE second = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &second, nullptr));
  FormsModelMgr other;
  other.printer = second;
  other.current["DecimalComma"] = ".";
  // If a later binding read the maxima again, this 0 would empty the shared list at the next
  // reload.
  other.globals["*MaxCommonForm:"] = "0";
  ASSERT_TRUE(forms.Bind(&other));
  EXPECT_EQ(forms.GetStores()[0].get(), common);
  for (const auto& store : forms.GetStores()) {
    EXPECT_EQ(store->GetPrinterHandle(), second);
    EXPECT_EQ(store->GetDecimalComma(), u".");
    // The maxima are still those of the first manager.
    EXPECT_EQ(store->GetMaxCount(), store->GetKind() == kFormKindCommon ? 12u : 8u);
  }
  EXPECT_EQ(NamesOf(Get(forms, kFormsCommon | kFormsLocal, false)), std::vector<std::u16string>{u"First"});
  ASSERT_TRUE(forms.ReloadAll());
  // The explicit reload brings in both late forms and still works with the maxima of 12 and 8.
  EXPECT_EQ(NamesOf(Get(forms, kFormsCommon | kFormsLocal, false)),
            (std::vector<std::u16string>{u"First", u"Second", u"A"}));
  // TearDown closes printer_ only, so the handle opened by this test is closed here.
  ClosePrinter(second);
}

TEST_F(FormsDatabaseTest, ProcessWideInstanceIsBoundByEveryCaller) {
  // The instance belongs to the process, and a test that ran earlier may have left one behind with
  // stores already loaded.
  CForm::ReleaseInstance();
  AddSpoolerForms({Spool(u"First", FORM_USER)});
  CForm* first = CForm::GetInstance(&mgr_);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->GetStores().size(), 2u);
  AddSpoolerForms({Spool(u"Second", FORM_USER)});
  // Changed between the two calls, so that the second call's binding can be seen in the store.
  mgr_.current["DecimalComma"] = ";";
  EXPECT_EQ(CForm::GetInstance(&mgr_), first);
  EXPECT_EQ(first->GetStores()[0]->GetDecimalComma(), u";");
  EXPECT_EQ(first->CountCommonForms(), 1u);  // rebound, not reloaded
  // After a reset the next caller gets stores loaded afresh.
  CForm::ReleaseInstance();
  EXPECT_EQ(CForm::GetInstance(&mgr_)->CountCommonForms(), 2u);
  // Otherwise the instance would outlive this test and keep the printer handle that TearDown
  // closes.
  CForm::ReleaseInstance();
}

// The maxima are strict decimal numbers: a sign or trailing letters make the whole value 0, so
// "7x" is not read as 7. The largest DWORD, 4294967295, passes unchanged.
TEST_F(FormsDatabaseTest, MaximaFromTheDataManager) {
  const struct {
    std::optional<std::string> value;
    DWORD expected;
  } cases[] = {{"12", 12}, {"0", 0}, {std::nullopt, 0}, {"-3", 0}, {"7x", 0}, {"4294967295", 4294967295u}};
  // No binding is needed, because both getters work from the data manager they are given.
  CForm forms;
  for (const auto& c : cases) {
    // A new one for each case, so that the list of requests holds just this case's two names, in
    // call order.
    FormsDataMgr data;
    data.value = c.value;
    EXPECT_EQ(forms.GetMaxLocalForms(&data), c.expected) << c.value.value_or("absent");
    EXPECT_EQ(forms.GetMaxCommonForms(&data), c.expected) << c.value.value_or("absent");
    EXPECT_EQ(data.asked, (std::vector<std::string>{"*MaxLocalForm:", "*MaxCommonForm:"}));
  }
  // A null manager is allowed and counts as an absent attribute.
  EXPECT_EQ(forms.GetMaxLocalForms(nullptr), 0u);
}

// --- Database access level --------------------------------------------------------

TEST_F(FormsDatabaseTest, AccessLevelFollowsTheRightsAndLeavesNoProbeBehind) {
  AddSpoolerForms({Spool(u"Letter", FORM_BUILTIN), Spool(u"Mine", FORM_USER)});
  // Adding needs the manage right, so without it the level is 1 even when changing is allowed.
  // With it, the change right decides between 2 and 3.
  const struct {
    bool manage, change;
    DWORD level;
  } cases[] = {{true, true, 3}, {true, false, 2}, {false, true, 1}, {false, false, 1}};
  for (const auto& c : cases) {
    Deny(c.manage, c.change);
    // The level is kept in the object, so each combination of rights needs a new one.
    CForm& forms = Bound();
    EXPECT_EQ(forms.GetDatabaseAccessLevel(), c.level) << c.manage << c.change;
    EXPECT_EQ(SpoolerNames(), (std::vector<std::u16string>{u"Letter", u"Mine"}));
    // The temporary form must not remain in the loaded list either, not only in the spooler.
    EXPECT_EQ(NamesOf(Get(forms, kFormsCommon, false)), std::vector<std::u16string>{u"Mine"});
    // Probed once: other rights later do not change the answer.
    Deny(!c.manage, !c.change);
    EXPECT_EQ(forms.GetDatabaseAccessLevel(), c.level);
    EXPECT_EQ(SpoolerNames().size(), 2u);
  }
}

// Records the writes that reach the spooler.
class RecordingDBAccess : public CFormDBAccess {
 public:
  // A write reduced to its name, flags, size and area, in one flat struct that can be compared as
  // a whole.
  struct Write {
    std::u16string name;
    DWORD flags;
    LONG cx, cy, left, top, right, bottom;
    bool operator==(const Write&) const = default;
  };
  using CFormDBAccess::CFormDBAccess;
  // Takes the name separately because a change passes the name of the form to be changed beside
  // the form data.
  static Write From(const std::u16string& name, const FORM_INFO_1W& f) {
    return {name, f.Flags, f.Size.cx, f.Size.cy, f.ImageableArea.left, f.ImageableArea.top, f.ImageableArea.right,
            f.ImageableArea.bottom};
  }
  bool AddForm(const FORM_INFO_1W& form) override {
    // Recorded before the call is passed on, so writes that the spooler refuses are recorded too.
    writes->push_back(From(form.pName, form));
    return CFormDBAccess::AddForm(form);
  }
  bool SetForm(const std::u16string& name, const FORM_INFO_1W& form) override {
    writes->push_back(From(name, form));
    return CFormDBAccess::SetForm(name, form);
  }
  bool DeleteForm(const std::u16string& name) override {
    // A delete carries only a name; the zeros fill the remaining fields.
    writes->push_back({name, 0, 0, 0, 0, 0, 0, 0});
    return CFormDBAccess::DeleteForm(name);
  }
  // Not owned and null at first: it must be set before the first write. It lies outside the object
  // because the store takes ownership of the wrapper, and the test still needs the list.
  std::vector<Write>* writes = nullptr;
};

// Checks the probe's writes one by one. Its change adds 2 mm to both sides, 210000 to 212000 and
// 297000 to 299000, and leaves the area as it was.
TEST_F(FormsDatabaseTest, AccessProbeAddsAnA4FormChangesAndDeletesIt) {
  const struct {
    bool manage, change;
    // How many of the three expected writes occur. A refused change is still followed by the
    // delete (3), while a refused add ends the probe at once (1), as there is nothing to clean up.
    size_t writes;
  } cases[] = {{true, true, 3}, {true, false, 3}, {false, false, 1}};
  for (const auto& c : cases) {
    Deny(c.manage, c.change);
    CForm& forms = Bound();
    auto* common = dynamic_cast<CFormCommon*>(forms.GetStores()[0].get());
    ASSERT_NE(common, nullptr);
    std::vector<RecordingDBAccess::Write> writes;
    // The null handle is never used: SetDBAccess gives the wrapper the store's own printer.
    auto recording = std::make_unique<RecordingDBAccess>(nullptr);
    recording->writes = &writes;
    // Has to come before the level is asked for, since the probe runs once and its writes would
    // otherwise go unrecorded.
    common->SetDBAccess(std::move(recording));
    forms.GetDatabaseAccessLevel();
    const std::vector<RecordingDBAccess::Write> expected = {
        {u"FormForTryDBAccess", FORM_USER, 210000, 297000, 0, 0, 210000, 297000},
        {u"FormForTryDBAccess", FORM_USER, 212000, 299000, 0, 0, 210000, 297000},
        {u"FormForTryDBAccess", 0, 0, 0, 0, 0, 0, 0},
    };
    // Compares with the leading part of the full sequence, so the order is checked as well as the
    // number.
    EXPECT_EQ(writes, std::vector<RecordingDBAccess::Write>(expected.begin(), expected.begin() + c.writes));
    EXPECT_TRUE(sys_->spooler().Forms().empty());
  }
}

TEST_F(FormsDatabaseTest, AccessProbeSkipsNamesInUse) {
  // The names tried are the probe name, then with "0", then "1" appended
  // after that; the probe must not touch the forms in use.
  const SpoolerForm taken[] = {Spool(u"formfortrydbaccess", FORM_USER, 1000, 1000),
                               Spool(u"FormForTryDBAccess0", FORM_USER, 2000, 2000),
                               Spool(u"FormForTryDBAccess1", FORM_USER, 3000, 3000)};
  // The first name is in lower case, so it blocks the probe name only if case is ignored. The
  // third is free of the sequence: digits are added to the last name tried, which gives "...0" and
  // then "...01", never "...1".
  AddSpoolerForms({taken[0], taken[1], taken[2]});
  CForm& forms = Bound();
  auto* common = dynamic_cast<CFormCommon*>(forms.GetStores()[0].get());
  ASSERT_NE(common, nullptr);
  std::vector<RecordingDBAccess::Write> writes;
  auto recording = std::make_unique<RecordingDBAccess>(nullptr);
  recording->writes = &writes;
  common->SetDBAccess(std::move(recording));
  EXPECT_EQ(forms.GetDatabaseAccessLevel(), 3u);
  ASSERT_EQ(writes.size(), 3u);
  // Add, change and delete must all use the name that was found free; a change or delete under the
  // plain probe name would hit the user's form.
  for (const auto& w : writes) EXPECT_EQ(w.name, u"FormForTryDBAccess01");
  const auto after = sys_->spooler().Forms();
  ASSERT_EQ(after.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(after[i].name, taken[i].name);
    // The widths of 1000, 2000 and 3000 differ from the probe's 210000 and 212000, so an
    // overwritten form would be noticed even if its name survived.
    EXPECT_EQ(after[i].size.cx, taken[i].size.cx);
  }
}

}  // namespace
}  // namespace Kppf
