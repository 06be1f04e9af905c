// The stand-in core drivers' DEVMODE: the public part filled from the
// defaults, public fields and core options in step both ways, merge and
// convert carrying the options, and the DEVMODEs a merge refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "host/standin/core_helper.h"
#include "host/standin/core_public.h"
#include "compat/testing/source_tree.h"

namespace kphost {
namespace {

using compat::testing::SourceDir;

// A table text that does not parse fails the test through EXPECT, but the call still returns, so
// later checks run on whatever was parsed.
CoreTables Tables(const char* text) {
  CoreTables t;
  std::string error;
  EXPECT_TRUE(ParseCoreTables(text, t, error)) << error;
  return t;
}

// A view into the vector's own bytes, not a copy: what the core driver writes through it shows in
// the vector. The pointer is valid until the vector is resized or destroyed.
DEVMODEW* AsDevmode(std::vector<BYTE>& bytes) { return reinterpret_cast<DEVMODEW*>(bytes.data()); }

// Copies the public part out, so that a test can read and change fields freely; changes reach the
// buffer only when the test copies the structure back. The buffer must hold at least
// sizeof(DEVMODEW) bytes.
DEVMODEW Public(const std::vector<BYTE>& bytes) {
  DEVMODEW dm;
  std::memcpy(&dm, bytes.data(), sizeof dm);
  return dm;
}

// Addressing a field by its offset lets the tables of cases below name a field as data, as in
// offsetof(DEVMODEW, dmDuplex).
SHORT Field(const std::vector<BYTE>& bytes, size_t offset) {
  SHORT v;
  std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}

// Writes the value alone and leaves dmFields as it is. A test that wants the merge to take the
// value must see that the field's bit is set, as SetFields does.
void SetField(std::vector<BYTE>& bytes, size_t offset, SHORT value) { std::memcpy(bytes.data() + offset, &value, 2); }

DWORD Fields(const std::vector<BYTE>& bytes) { return Public(bytes).dmFields; }

// Replaces the whole mask and does not add to it: after SetFields(app, DM_PRINTQUALITY) the other
// public fields still hold values, but they no longer count as given by the application.
void SetFields(std::vector<BYTE>& bytes, DWORD fields) {
  std::memcpy(bytes.data() + offsetof(DEVMODEW, dmFields), &fields, sizeof fields);
}

// A failed call comes back as text that matches no option keyword, so an EXPECT_EQ against a
// keyword fails and shows the code, and the null option pointer is not read.
std::string Option(IPrintCoreHelper& helper, std::vector<BYTE>& devmode, const char* feature) {
  const char* option = nullptr;
  const HRESULT hr = helper.GetOption(AsDevmode(devmode), static_cast<DWORD>(devmode.size()), feature, &option);
  return hr == S_OK ? option : "error " + std::to_string(hr);
}

// Sets one option with resolving on, so a constraint can move another feature in the same call. A
// null vector becomes a null DEVMODE of size 0, which selects the bound or the current settings.
// The count written and the conflict result are dropped; tests look at the HRESULT and then at the
// DEVMODE.
HRESULT Set(IPrintCoreHelper& helper, std::vector<BYTE>* devmode, const char* feature, const char* option) {
  const PRINT_FEATURE_OPTION pair{feature, option};
  DWORD written = 0, result = 0;
  return helper.SetOptions(devmode ? AsDevmode(*devmode) : nullptr, devmode ? static_cast<DWORD>(devmode->size()) : 0,
                           TRUE, &pair, 1, &written, &result);
}

// The output is an input too: it must already be a DEVMODE of this core, which is why the tests
// build it with MakeDevmode first. What the application does not give is kept from it.
BOOL Merge(StandInCoreHelperUni& helper, std::vector<BYTE>& in, std::vector<BYTE>& out) {
  return helper.MergeDevmode(AsDevmode(in), static_cast<DWORD>(in.size()), AsDevmode(out),
                             static_cast<DWORD>(out.size()));
}

// The bound matters as well as the terminator: a name that fills the whole array has no zero at
// its end.
std::u16string FormName(const DEVMODEW& dm) {
  std::u16string name;
  for (size_t i = 0; i < CCHFORMNAME && dm.dmFormName[i] != 0; ++i) name.push_back(dm.dmFormName[i]);
  return name;
}

// The sample model's Unidrv core over the forms database of a fresh system.
class SampleCoreTest : public ::testing::Test {
 protected:
  // The order counts: the built-in forms must be in the system before ReadForms copies them, and
  // the helper needs those forms before a test makes a DEVMODE, since paper numbers are places in
  // that list. SetForms and SetDeviceName both rebuild the current settings, so these also start
  // with the forms and the name.
  void SetUp() override {
    sys_->spooler().AddBuiltInForms();
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, 0};
    HANDLE server = nullptr;
    ASSERT_TRUE(OpenPrinterW(nullptr, &server, &defaults));
    forms_ = ReadForms(server);
    ClosePrinter(server);
    CoreTables tables;
    std::string error;
    ASSERT_TRUE(LoadCoreTables(SourceDir() / "data" / "sample" / "KPSAMPLE_UNIDRV.features", tables, error)) << error;
    helper_ = std::make_unique<StandInCoreHelperUni>(tables);
    helper_->SetForms(forms_);
    helper_->SetDeviceName(u"KP Sample");
  }

  // Declared first, so it is destroyed last: the system is still there while the helper and the
  // forms go.
  compat::testing::TestSystem sys_;
  // Kept beside the helper because a test that makes a second core driver must give it the same
  // forms.
  std::vector<CoreForm> forms_;
  std::unique_ptr<StandInCoreHelperUni> helper_;
};

// Checks MakeDevmode field by field. The 16 bytes asked for are room for a plug-in section behind
// the core's part, and they count in dmDriverExtra but not in dmSize.
TEST_F(SampleCoreTest, NewDevmodeCarriesThePublicFieldsOfTheDefaults) {
  // The paper numbers expected below depend on this list, so a change in the built-in forms shows
  // here first.
  ASSERT_EQ(forms_.size(), 11u);
  std::vector<BYTE> bytes = helper_->MakeDevmode(16);
  const DEVMODEW dm = Public(bytes);
  // DM_PAPERWIDTH and DM_PAPERLENGTH are missing although the size is filled in: a paper that is a
  // form is named by its number and form name, and the size bits are for custom papers.
  EXPECT_EQ(dm.dmFields, DM_ORIENTATION | DM_PAPERSIZE | DM_SCALE | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY |
                             DM_COLOR | DM_DUPLEX | DM_YRESOLUTION | DM_TTOPTION | DM_COLLATE | DM_FORMNAME);
  EXPECT_EQ(dm.dmOrientation, DMORIENT_PORTRAIT);
  EXPECT_EQ(dm.dmPaperSize, DMPAPER_A4);  // the default paper, by its place in the forms database
  EXPECT_EQ(FormName(dm), u"A4");
  // Public sizes are in tenths of a millimetre, so 210 mm is 2100.
  EXPECT_EQ(dm.dmPaperWidth, 2100);
  EXPECT_EQ(dm.dmPaperLength, 2970);
  EXPECT_EQ(dm.dmCopies, 1);
  EXPECT_EQ(dm.dmScale, 100);
  EXPECT_EQ(dm.dmDefaultSource, DMBIN_AUTO);
  EXPECT_EQ(dm.dmPrintQuality, 600);
  EXPECT_EQ(dm.dmYResolution, 600);
  EXPECT_EQ(dm.dmColor, DMCOLOR_MONOCHROME);
  EXPECT_EQ(dm.dmDuplex, DMDUP_SIMPLEX);
  EXPECT_EQ(dm.dmCollate, DMCOLLATE_TRUE);
  EXPECT_EQ(dm.dmTTOption, DMTT_SUBDEV);  // the model substitutes fonts
  EXPECT_EQ(std::u16string(dm.dmDeviceName), u"KP Sample");
  EXPECT_EQ(dm.dmSize, sizeof(DEVMODEW));
  EXPECT_EQ(dm.dmDriverExtra, helper_->PrivateLength() + 16);
  // The current settings are such a DEVMODE too.
  EXPECT_EQ(Public(helper_->CurrentDevmode()).dmPaperSize, DMPAPER_A4);
}

// Every option of the sample's features that stand for a public field: a
// core option set writes the field, and the field an application sets is
// taken into the core option at merge.
TEST_F(SampleCoreTest, PublicFieldsAndCoreOptionsStayInStepBothWays) {
  // A row pairs an option with the public field it stands for: the field's offset, its dmFields
  // bit and the value it must hold.
  struct Case {
    const char* feature;
    const char* option;
    size_t offset;
    DWORD bit;
    SHORT value;
  };
  // Resolution appears with two fields because one option drives both: Option1200dpi must give
  // 1200 in dmPrintQuality and in dmYResolution. Trays without a standard number count up from
  // DMBIN_USER, so TRAY2 is DMBIN_USER + 2.
  const Case cases[] = {
      {"Orientation", "PORTRAIT", offsetof(DEVMODEW, dmOrientation), DM_ORIENTATION, DMORIENT_PORTRAIT},
      {"Orientation", "LANDSCAPE_CC90", offsetof(DEVMODEW, dmOrientation), DM_ORIENTATION, DMORIENT_LANDSCAPE},
      {"PaperSize", "LETTER", offsetof(DEVMODEW, dmPaperSize), DM_PAPERSIZE, DMPAPER_LETTER},
      {"PaperSize", "LEGAL", offsetof(DEVMODEW, dmPaperSize), DM_PAPERSIZE, DMPAPER_LEGAL},
      {"PaperSize", "A4", offsetof(DEVMODEW, dmPaperSize), DM_PAPERSIZE, DMPAPER_A4},
      {"PaperSize", "A5", offsetof(DEVMODEW, dmPaperSize), DM_PAPERSIZE, DMPAPER_A5},
      {"PaperSize", "A3", offsetof(DEVMODEW, dmPaperSize), DM_PAPERSIZE, DMPAPER_A3},
      {"InputBin", "AUTO", offsetof(DEVMODEW, dmDefaultSource), DM_DEFAULTSOURCE, DMBIN_AUTO},
      {"InputBin", "TRAY1", offsetof(DEVMODEW, dmDefaultSource), DM_DEFAULTSOURCE, DMBIN_USER + 1},
      {"InputBin", "TRAY2", offsetof(DEVMODEW, dmDefaultSource), DM_DEFAULTSOURCE, DMBIN_USER + 2},
      {"InputBin", "MANUAL", offsetof(DEVMODEW, dmDefaultSource), DM_DEFAULTSOURCE, DMBIN_MANUAL},
      {"Resolution", "Option300dpi", offsetof(DEVMODEW, dmPrintQuality), DM_PRINTQUALITY, 300},
      {"Resolution", "Option600dpi", offsetof(DEVMODEW, dmPrintQuality), DM_PRINTQUALITY, 600},
      {"Resolution", "Option1200dpi", offsetof(DEVMODEW, dmPrintQuality), DM_PRINTQUALITY, 1200},
      {"Resolution", "Option1200dpi", offsetof(DEVMODEW, dmYResolution), DM_YRESOLUTION, 1200},
      {"Duplex", "NONE", offsetof(DEVMODEW, dmDuplex), DM_DUPLEX, DMDUP_SIMPLEX},
      {"Duplex", "VERTICAL", offsetof(DEVMODEW, dmDuplex), DM_DUPLEX, DMDUP_VERTICAL},
      {"Duplex", "HORIZONTAL", offsetof(DEVMODEW, dmDuplex), DM_DUPLEX, DMDUP_HORIZONTAL},
      {"Collate", "ON", offsetof(DEVMODEW, dmCollate), DM_COLLATE, DMCOLLATE_TRUE},
      {"Collate", "OFF", offsetof(DEVMODEW, dmCollate), DM_COLLATE, DMCOLLATE_FALSE},
      {"ColorMode", "Mono", offsetof(DEVMODEW, dmColor), DM_COLOR, DMCOLOR_MONOCHROME},
      {"ColorMode", "Color", offsetof(DEVMODEW, dmColor), DM_COLOR, DMCOLOR_COLOR},
      {"TTOption", "SubDev", offsetof(DEVMODEW, dmTTOption), DM_TTOPTION, DMTT_SUBDEV},
      {"TTOption", "Download", offsetof(DEVMODEW, dmTTOption), DM_TTOPTION, DMTT_DOWNLOAD},
  };
  const CoreTables& tables = helper_->Tables();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + "=" + c.option);
    const size_t f = tables.FindFeature(c.feature);
    ASSERT_NE(f, CoreTables::npos);
    const size_t target = tables.FindOption(f, c.option);
    ASSERT_NE(target, CoreTables::npos);
    // The first option, or the second when the first is the one under test. A feature in the table
    // therefore needs at least two options.
    const char* other = tables.features[f].options[target == 0 ? 1 : 0].keyword.c_str();

    // Core option -> public field, from a DEVMODE whose option is another.
    std::vector<BYTE> dm = helper_->MakeDevmode(8);
    // Starting from the other option makes the check mean something: most rows would otherwise
    // include values that the defaults already hold, such as PORTRAIT or A4, and pass without a
    // write.
    ASSERT_EQ(Set(*helper_, &dm, c.feature, other), S_OK);
    // Proves that the two options differ in this field, so that the equality after the second Set
    // can come from that Set alone.
    ASSERT_NE(Field(dm, c.offset), c.value);
    ASSERT_EQ(Set(*helper_, &dm, c.feature, c.option), S_OK);
    EXPECT_EQ(Field(dm, c.offset), c.value);
    EXPECT_NE(Fields(dm) & c.bit, 0u);

    // Public field -> core option: the application's DEVMODE carries the
    // other option in the core's part and the value in the public field.
    std::vector<BYTE> app = helper_->MakeDevmode();
    ASSERT_EQ(Set(*helper_, &app, c.feature, other), S_OK);
    // From here the two halves of the DEVMODE disagree: the core's part still has the other option
    // and the public field has the wanted value. The merge must let the public field win.
    SetField(app, c.offset, c.value);
    // The vertical resolution is given together with the horizontal one, so both must say 1200.
    // Otherwise dmPrintQuality would still carry the other option's value and the pair would
    // describe a different resolution.
    if (c.bit == DM_YRESOLUTION) SetField(app, offsetof(DEVMODEW, dmPrintQuality), 1200);
    // Narrows the mask to the field under test. With the full mask of MakeDevmode, other fields
    // would take part in the merge as well.
    SetFields(app, c.bit | (c.bit == DM_YRESOLUTION ? DM_PRINTQUALITY : 0));
    // The input has no plug-in bytes and the output has 8: the two may differ in dmDriverExtra, as
    // the core's part is found from dmSize.
    std::vector<BYTE> out = helper_->MakeDevmode(8);
    ASSERT_EQ(Merge(*helper_, app, out), TRUE);
    EXPECT_EQ(Option(*helper_, out, c.feature), c.option);
    EXPECT_EQ(Field(out, c.offset), c.value);
  }
}

// Covers the order in which a merge looks for the paper: the number first, the form name when no
// number is given, the size for a user-defined paper. When none of these leads to an option of the
// model, the option in the core's part stays.
TEST_F(SampleCoreTest, PaperComesByNumberByNameOrBySize) {
  struct Case {
    const char* what;
    DWORD fields;
    SHORT paper, width, length;
    const char16_t* form;
    const char* option;
  };
  // In the size row 1480 by 2100 is 148 mm by 210 mm, which is A5. The name row uses "letter" in
  // lower case to show that case does not matter. Number 2 is a form of the database that the
  // model does not offer, so the A4 of the input's core part stands.
  const Case cases[] = {
      {"number", DM_PAPERSIZE, DMPAPER_LEGAL, 0, 0, u"", "LEGAL"},
      {"number wins over the name", DM_PAPERSIZE | DM_FORMNAME, DMPAPER_A5, 0, 0, u"Letter", "A5"},
      {"name alone", DM_FORMNAME, 0, 0, 0, u"letter", "LETTER"},
      {"custom size of a form", DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, DMPAPER_USER, 1480, 2100, u"", "A5"},
      {"form not offered", DM_PAPERSIZE, 2, 0, 0, u"", "A4"},  // Letter Small
      {"size offered by no option: the custom size", DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, DMPAPER_USER,
       1000, 1000, u"", "CUSTOMSIZE"},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> app = helper_->MakeDevmode();
    DEVMODEW dm = Public(app);
    dm.dmFields = c.fields;
    dm.dmPaperSize = c.paper;
    dm.dmPaperWidth = c.width;
    dm.dmPaperLength = c.length;
    // MakeDevmode filled in the form name of the default paper. Unless it is cleared, a row with
    // an empty or shorter name would keep letters of it. The zeros also end the name copied in
    // below.
    std::memset(dm.dmFormName, 0, sizeof dm.dmFormName);
    std::u16string form = c.form;
    std::copy(form.begin(), form.end(), dm.dmFormName);
    std::memcpy(app.data(), &dm, sizeof dm);
    std::vector<BYTE> out = helper_->MakeDevmode();
    // Output and input start on different papers, LETTER and A4. A merge that left the output
    // alone would give LETTER, and one that ignored the public fields would give A4, so the rows
    // that expect another paper tell both mistakes apart.
    ASSERT_EQ(Set(*helper_, &out, "PaperSize", "LETTER"), S_OK);
    ASSERT_EQ(Set(*helper_, &app, "PaperSize", "A4"), S_OK);
    // Set rewrote the public paper of `app`: put the application's back.
    std::memcpy(app.data(), &dm, sizeof dm);
    ASSERT_EQ(Merge(*helper_, app, out), TRUE) << c.what;
    EXPECT_EQ(Option(*helper_, out, "PaperSize"), c.option) << c.what;
  }
}

// DMRES_HIGH and DMRES_DRAFT are negative codes and not dots per inch: they choose the highest and
// the lowest resolution offered. A real number that no option has, here 450, is not rounded to a
// neighbour; the input's own option, the default 600, stays.
TEST_F(SampleCoreTest, DeviceIndependentQualityPicksTheEndsOfTheRange) {
  for (auto [quality, option] : {std::pair{DMRES_HIGH, "Option1200dpi"}, std::pair{DMRES_DRAFT, "Option300dpi"},
                                 std::pair<SHORT, const char*>{450, "Option600dpi"}}) {
    std::vector<BYTE> app = helper_->MakeDevmode();
    // With this bit alone the 600 that MakeDevmode left in dmYResolution is not taken as a
    // request, so the quality decides by itself.
    SetFields(app, DM_PRINTQUALITY);
    SetField(app, offsetof(DEVMODEW, dmPrintQuality), quality);
    std::vector<BYTE> out = helper_->MakeDevmode();
    ASSERT_EQ(Merge(*helper_, app, out), TRUE);
    EXPECT_EQ(Option(*helper_, out, "Resolution"), option) << quality;
  }
}

// Runs one saved DEVMODE through both MergeDevmode and ConvertDevmode. The options include Memory
// and PageProtect, for which there is no public field, so they can come back only through the
// core's part.
TEST_F(SampleCoreTest, SavedDevmodeBringsItsOptionsBack) {
  std::vector<BYTE> saved = helper_->MakeDevmode(12);
  for (auto [feature, option] : {std::pair{"PaperSize", "LEGAL"}, std::pair{"Memory", "256MB"},
                                 std::pair{"PageProtect", "ON"}, std::pair{"Duplex", "HORIZONTAL"}})
    ASSERT_EQ(Set(*helper_, &saved, feature, option), S_OK);
  // The saved plug-in section gets the bytes 1 to 12. The output's section is zero, so saved bytes
  // that leaked into it would be seen.
  for (size_t i = 0; i < 12; ++i) saved[saved.size() - 12 + i] = static_cast<BYTE>(i + 1);

  // Another core driver of the same model, as in a later session; its
  // DEVMODE has room for another plug-in section.
  StandInCoreHelperUni later(helper_->Tables());
  // The table is the same, so its hash accepts the saved DEVMODE. The forms must match too, as a
  // paper number is a place in the forms list and LEGAL has to come out as DMPAPER_LEGAL.
  later.SetForms(forms_);
  for (bool convert : {false, true}) {
    std::vector<BYTE> out = later.MakeDevmode(30);
    // Taken before the call, to show that the core driver leaves the bytes behind its own part to
    // the plug-in that owns them.
    std::vector<BYTE> plugin(out.end() - 30, out.end());
    const BOOL ok = convert ? later.ConvertDevmode(AsDevmode(saved), static_cast<DWORD>(saved.size()), AsDevmode(out),
                                                   static_cast<DWORD>(out.size()))
                            : later.MergeDevmode(AsDevmode(saved), static_cast<DWORD>(saved.size()), AsDevmode(out),
                                                 static_cast<DWORD>(out.size()));
    ASSERT_EQ(ok, TRUE) << convert;
    EXPECT_EQ(Option(later, out, "PaperSize"), "LEGAL") << convert;
    EXPECT_EQ(Option(later, out, "Memory"), "256MB") << convert;
    EXPECT_EQ(Option(later, out, "PageProtect"), "ON") << convert;
    EXPECT_EQ(Option(later, out, "Duplex"), "HORIZONTAL") << convert;
    EXPECT_EQ(Public(out).dmPaperSize, DMPAPER_LEGAL) << convert;
    EXPECT_EQ(Public(out).dmDuplex, DMDUP_HORIZONTAL) << convert;
    // The output keeps its own length of 30 plug-in bytes. Had the 12 of the saved DEVMODE been
    // copied over, dmDriverExtra would no longer describe the output buffer.
    EXPECT_EQ(Public(out).dmDriverExtra, later.PrivateLength() + 30) << convert;
    EXPECT_EQ(std::vector<BYTE>(out.end() - 30, out.end()), plugin) << convert;  // the plug-in's bytes
  }
}

TEST_F(SampleCoreTest, MergeTakesCopiesAndResolvesTheConflictsTheFieldsMake) {
  std::vector<BYTE> app = helper_->MakeDevmode();
  // Duplex is still off here, so the transparency conflicts with nothing yet. The conflict comes
  // only when the merge takes the duplex field.
  ASSERT_EQ(Set(*helper_, &app, "MediaType", "TRANSPARENCY"), S_OK);
  DEVMODEW dm = Public(app);
  // The mask names the duplex but has no bit for the media. So Duplex counts as set by the
  // application and MediaType does not, and the constraint moves MediaType to its default, PLAIN.
  dm.dmFields = DM_DUPLEX | DM_COPIES | DM_SCALE;
  dm.dmDuplex = DMDUP_VERTICAL;
  dm.dmCopies = 3;
  dm.dmScale = 0;  // out of range: the output keeps its own
  std::memcpy(app.data(), &dm, sizeof dm);
  std::vector<BYTE> out = helper_->MakeDevmode();
  ASSERT_EQ(Merge(*helper_, app, out), TRUE);
  // The application's duplex stands; the transparency it rules out goes.
  EXPECT_EQ(Option(*helper_, out, "Duplex"), "VERTICAL");
  EXPECT_EQ(Option(*helper_, out, "MediaType"), "PLAIN");
  EXPECT_EQ(Public(out).dmCopies, 3);
  // A scale of 0 is below the accepted 1 to 1000, so the 100 that MakeDevmode wrote into the
  // output is kept.
  EXPECT_EQ(Public(out).dmScale, 100);
}

// Guards values that a plug-in writes into public fields by itself: a later SetOptions must not
// wipe them while it sets an unrelated feature.
TEST_F(SampleCoreTest, SetOptionsWritesOnlyTheFieldsOfTheFeaturesItSets) {
  std::vector<BYTE> dm = helper_->MakeDevmode();
  // The core's part still has the default bin, so field and option disagree on purpose. Writing
  // all the public fields again would put the option's value back and lose this one.
  SetField(dm, offsetof(DEVMODEW, dmDefaultSource), DMBIN_FORMSOURCE);  // written by someone else
  ASSERT_EQ(Set(*helper_, &dm, "Duplex", "VERTICAL"), S_OK);
  EXPECT_EQ(Public(dm).dmDuplex, DMDUP_VERTICAL);
  EXPECT_EQ(Public(dm).dmDefaultSource, DMBIN_FORMSOURCE);
  // A feature set to the option it has writes its field again, over what
  // someone else wrote there (a plug-in writes a custom paper itself).
  SetField(dm, offsetof(DEVMODEW, dmPaperSize), DMPAPER_USER);
  // The core's option did not follow the raw write and is still A4. Setting A4 is then no change
  // of the option, and the field is right afterwards only because SetOptions also writes features
  // set to the value they had.
  ASSERT_EQ(Option(*helper_, dm, "PaperSize"), "A4");
  ASSERT_EQ(Set(*helper_, &dm, "PaperSize", "A4"), S_OK);
  EXPECT_EQ(Public(dm).dmPaperSize, DMPAPER_A4);
  EXPECT_EQ(Public(dm).dmDefaultSource, DMBIN_FORMSOURCE);
  // A feature that stands for no field leaves the public part as it is.
  const DEVMODEW before = Public(dm);
  ASSERT_EQ(Set(*helper_, &dm, "Memory", "16MB"), S_OK);
  // Compares the whole public part at once, so a stray write to a field not named here would show
  // as well.
  EXPECT_EQ(std::memcmp(&before, dm.data(), sizeof before), 0);

  // Bound, the DEVMODE the core driver works on is the current settings.
  helper_->BindCurrentDevmode(AsDevmode(dm), static_cast<DWORD>(dm.size()));
  // Null with size 0 now leads to the bytes of `dm`, without a copy: the checks that follow read
  // the result from `dm` itself. The vector must therefore stay alive and keep its size until the
  // binding is taken back.
  ASSERT_EQ(Set(*helper_, nullptr, "Resolution", "Option1200dpi"), S_OK);
  EXPECT_EQ(Option(*helper_, dm, "Resolution"), "Option1200dpi");
  EXPECT_EQ(Public(dm).dmPrintQuality, 1200);
  const char* option = nullptr;
  ASSERT_EQ(helper_->GetOption(nullptr, 0, "Duplex", &option), S_OK);
  EXPECT_STREQ(option, "VERTICAL");
  helper_->BindCurrentDevmode(nullptr, 0);
  // With the binding gone, the helper's own current settings answer again. They still say 600 dpi,
  // since the 1200 went into the bound DEVMODE.
  ASSERT_EQ(helper_->GetOption(nullptr, 0, "Resolution", &option), S_OK);
  EXPECT_STREQ(option, "Option600dpi");
}

// Each case breaks one property that the input check relies on. The merge must then return FALSE,
// set the error, leave the input as it was and put the output on the defaults, except for the
// plug-in's bytes.
TEST_F(SampleCoreTest, MergeRefusesWhatItCannotReadAndUsesTheDefaults) {
  // A table with a single feature gives another feature count and another hash, so neither core
  // driver accepts the DEVMODEs of the other.
  StandInCoreHelperUni other(Tables("feature Duplex\noption NONE\noption VERTICAL\n"));
  // MakeDevmode sets dmSize to sizeof(DEVMODEW), so the core's part begins at this offset, with
  // the signature as its first four bytes.
  const size_t part = sizeof(DEVMODEW);
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    DWORD size;  // 0: the buffer's size
  } cases[] = {
      {"smaller than the public part", helper_->MakeDevmode(), 100},
      {"size below dmSize + dmDriverExtra", helper_->MakeDevmode(), static_cast<DWORD>(part + 4)},
      {"dmSize of another layout", helper_->MakeDevmode(), 0},
      {"dmSize beyond the buffer", helper_->MakeDevmode(), 0},
      {"dmDriverExtra below the core's part", helper_->MakeDevmode(), 0},
      {"dmDriverExtra beyond the buffer", helper_->MakeDevmode(), 0},
      {"signature", helper_->MakeDevmode(), 0},
      {"table of another model", other.MakeDevmode(), 0},
      {"option index out of range", helper_->MakeDevmode(), 0},
  };
  // The damage is done by index, so the order of the cases above must not change without these
  // lines. A dmSize of 156 lies inside the buffer and is refused because it is not
  // sizeof(DEVMODEW).
  AsDevmode(cases[2].bytes)->dmSize = 156;
  AsDevmode(cases[3].bytes)->dmSize = 0xFFF0;
  // One byte short is the nearest length that must fail; the exact private length is accepted.
  AsDevmode(cases[4].bytes)->dmDriverExtra = static_cast<WORD>(helper_->PrivateLength() - 1);
  AsDevmode(cases[5].bytes)->dmDriverExtra = 0xFFFF;
  // Turns the "P" of the signature into "p", so one changed bit is enough for a refusal.
  cases[6].bytes[part + 1] ^= 0x20;
  // The option indices start 14 bytes into the core's part, two bytes per feature, so this is the
  // low byte of the second feature. The header stays valid and only the range check of the indices
  // can catch it.
  cases[8].bytes[part + 14 + 2 * 1] = 9;  // PaperSize has five options
  // Made with the same 10 bytes of plug-in room as the outputs below, so that dmDriverExtra agrees
  // and the buffers can be compared directly.
  const std::vector<BYTE> defaults = helper_->MakeDevmode(10);
  for (Case& c : cases) {
    const DWORD size = c.size ? c.size : static_cast<DWORD>(c.bytes.size());
    const std::vector<BYTE> given = c.bytes;
    std::vector<BYTE> out = helper_->MakeDevmode(10);
    // Moves the output off the defaults, so that the comparison below proves that they were
    // written again.
    ASSERT_EQ(Set(*helper_, &out, "PaperSize", "LEGAL"), S_OK);
    out.back() = 0x5A;  // the plug-in's byte
    // Clears the error of the case before, which would otherwise satisfy the check on
    // GetLastError.
    SetLastError(0);
    EXPECT_EQ(helper_->MergeDevmode(AsDevmode(c.bytes), size, AsDevmode(out), static_cast<DWORD>(out.size())), FALSE)
        << c.what;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.what;
    EXPECT_EQ(c.bytes, given) << c.what;
    // The last byte is left out because it belongs to the plug-in and is checked by itself: the
    // reset must not reach it.
    EXPECT_EQ(std::memcmp(out.data(), defaults.data(), out.size() - 1), 0) << c.what;
    EXPECT_EQ(out.back(), 0x5A) << c.what;
  }
  // An output that is not this core's DEVMODE is left alone.
  std::vector<BYTE> good = helper_->MakeDevmode();
  // A refused input resets the output, but a refused output must not be touched at all, since its
  // layout is unknown. The input here is valid, so the refusal comes from the output.
  std::vector<BYTE> foreign = other.MakeDevmode();
  const std::vector<BYTE> before = foreign;
  EXPECT_EQ(helper_->MergeDevmode(AsDevmode(good), static_cast<DWORD>(good.size()), AsDevmode(foreign),
                                  static_cast<DWORD>(foreign.size())),
            FALSE);
  EXPECT_EQ(foreign, before);
  // No input: nothing to merge.
  EXPECT_EQ(helper_->MergeDevmode(nullptr, 0, AsDevmode(good), static_cast<DWORD>(good.size())), TRUE);
}

// Papers that are no form of the database: the size of the option, in
// tenths of a millimetre (both cores give micrometres).
TEST(CorePublicFieldsTest, CustomPapersCarryTheirSize) {
  // Card is given in micrometres, 100000 by 150000, and must come out as 1000 by 1500 tenths of a
  // millimetre.
  const CoreTables uni = Tables(
      "feature PaperSize\noption A4\noption Card\noption-attribute PaperDimension size 100000 150000\n");
  // A4 is the second form of this database.
  CorePublicFields uniFields(uni, CoreKind::kUnidrv, {{u"Letter", {215900, 279400}}, {u"A4", {210000, 297000}}});
  // Without a forms list even Letter has no number. It becomes a user-defined paper with the size
  // of its attribute, 215900 by 279400 micrometres, so 2159 by 2794.
  const CoreTables ps = Tables("feature PageSize\noption Letter\noption-attribute PaperDimension size 215900 279400\noption Other\n");
  CorePublicFields psFields(ps, CoreKind::kPostScript);  // no forms database
  struct Case {
    const CorePublicFields* fields;
    size_t option;
    SHORT paper, width, length;
    DWORD bits;
  } cases[] = {
      {&uniFields, 0, 2, 2100, 2970, DM_PAPERSIZE | DM_FORMNAME},
      {&uniFields, 1, DMPAPER_USER, 1000, 1500, DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH},
      {&psFields, 0, DMPAPER_USER, 2159, 2794, DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH},
  };
  for (const Case& c : cases) {
    DEVMODEW dm{};
    // One bit is wrong for each kind of paper: a form must lose the width bit and a custom paper
    // the form name bit. The exact comparison of dmFields below fails if Write adds bits without
    // clearing the old ones.
    dm.dmFields = DM_FORMNAME | DM_PAPERWIDTH;  // stale bits of another paper
    // The first list holds the chosen option of each feature, the second the features to write.
    // Both tables have one feature, so its index is 0.
    c.fields->Write({c.option}, {0}, dm);
    EXPECT_EQ(dm.dmPaperSize, c.paper) << c.option;
    EXPECT_EQ(dm.dmPaperWidth, c.width) << c.option;
    EXPECT_EQ(dm.dmPaperLength, c.length) << c.option;
    EXPECT_EQ(dm.dmFields, c.bits) << c.option;
    // And back: the size chooses the option.
    std::vector<size_t> options = {c.option == 0 ? size_t{1} : size_t{0}};
    dm.dmFields |= DM_PAPERSIZE;
    c.fields->Take(dm, options);
    EXPECT_EQ(options[0], c.option);
  }
}

// The custom size (Unidrv CUSTOMSIZE, PostScript CustomPageSize) is the
// user-defined paper of whatever size the DEVMODE gives: it keeps that size,
// and a user-defined paper asks for it unless a paper has that size.
TEST(CorePublicFieldsTest, TheCustomSizeIsTheUserDefinedPaper) {
  const std::vector<CoreForm> forms = {{u"Letter", {215900, 279400}}, {u"A4", {210000, 297000}}};
  const CoreTables uni = Tables("feature PaperSize\noption A4\noption CUSTOMSIZE\n");
  const CoreTables ps = Tables("feature PageSize\noption A4\noption CustomPageSize\n");
  for (const auto& [tables, kind] : {std::pair{&uni, CoreKind::kUnidrv}, std::pair{&ps, CoreKind::kPostScript}}) {
    SCOPED_TRACE(kind == CoreKind::kUnidrv ? "Unidrv" : "PostScript");
    CorePublicFields fields(*tables, kind, forms);
    DEVMODEW dm{};
    // Starts as the named form A4 with a size that is not A4's. Write must drop the name and its
    // bit but keep 2000 by 2800, since the custom option has no size of its own.
    dm.dmFields = DM_FORMNAME;
    dm.dmPaperWidth = 2000;
    dm.dmPaperLength = 2800;
    // Three characters, so that the terminating zero is copied along with "A4".
    std::copy_n(u"A4", 3, dm.dmFormName);
    fields.Write({1}, {0}, dm);
    EXPECT_EQ(dm.dmPaperSize, DMPAPER_USER);
    EXPECT_EQ(dm.dmPaperWidth, 2000);
    EXPECT_EQ(dm.dmPaperLength, 2800);
    EXPECT_EQ(dm.dmFields, DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH);
    EXPECT_EQ(dm.dmFormName[0], 0);

    struct Case {
      SHORT paper, width, length;
      size_t option;
    } cases[] = {
        {DMPAPER_USER, 1000, 1500, 1},
        {DMPAPER_USER, 2100, 2970, 0},  // A4's size
        {2, 0, 0, 0},                   // A4, the second form of this database
    };
    // The first two rows differ in size alone: 1000 by 1500 matches no paper and gives the custom
    // option, while 2100 by 2970 is A4 and gives that. In the third the number decides, although
    // the size bits are set and the sizes are zero.
    for (const Case& c : cases) {
      DEVMODEW in{};
      in.dmFields = DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
      in.dmPaperSize = c.paper;
      in.dmPaperWidth = c.width;
      in.dmPaperLength = c.length;
      std::vector<size_t> options = {c.option == 0 ? size_t{1} : size_t{0}};
      // Take returns the indices of the features it took from the public fields, here the paper
      // feature. A merge hands that list on, so that constraints favour what the application asked
      // for.
      EXPECT_EQ(fields.Take(in, options), std::vector<size_t>{0}) << c.paper << " " << c.width;
      EXPECT_EQ(options[0], c.option) << c.paper << " " << c.width;
    }
  }
}

// Both cores' keywords, the spellings of their options, and keywords that
// name no value.
TEST(CorePublicFieldsTest, OptionsOfBothCoresAndUnknownOnes) {
  const CoreTables ps = Tables(
      "feature %Orientation\noption Portrait\noption RotatedLandscape\n"
      "feature Duplex\noption None\noption DuplexTumble\noption Booklet\n"
      "feature Resolution\noption 600x1200dpi\noption Best\n"
      "feature ColorModel\noption Gray\noption CMYK\n"
      "feature Collate\noption True\noption False\n"
      "feature InputSlot\noption Upper\noption Lower\noption Envelope\n");
  CorePublicFields fields(ps, CoreKind::kPostScript);
  // DM_COPIES, DM_SCALE and DM_TTOPTION are reported although no feature in this table stands for
  // them. The table has no paper feature, and accordingly no paper bit is expected.
  EXPECT_EQ(fields.Fields(), DM_ORIENTATION | DM_COPIES | DM_SCALE | DM_TTOPTION | DM_DUPLEX | DM_PRINTQUALITY |
                                 DM_YRESOLUTION | DM_COLOR | DM_COLLATE | DM_DEFAULTSOURCE);
  const std::vector<size_t> all = {0, 1, 2, 3, 4, 5};
  DEVMODEW dm{};
  // The indices follow the order of the table: RotatedLandscape, DuplexTumble, 600x1200dpi, CMYK,
  // False and Envelope. The resolution splits into 600 across and 1200 down, tumble is the
  // horizontal duplex, and Envelope, at index 2 of its feature, becomes DMBIN_USER + 2.
  fields.Write({1, 1, 0, 1, 1, 2}, all, dm);
  EXPECT_EQ(dm.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(dm.dmDuplex, DMDUP_HORIZONTAL);
  EXPECT_EQ(dm.dmPrintQuality, 600);
  EXPECT_EQ(dm.dmYResolution, 1200);
  EXPECT_EQ(dm.dmColor, DMCOLOR_COLOR);
  EXPECT_EQ(dm.dmCollate, DMCOLLATE_FALSE);
  EXPECT_EQ(dm.dmDefaultSource, DMBIN_USER + 2);
  // Options without a value leave their fields alone.
  fields.Write({0, 2, 1, 0, 0, 0}, all, dm);
  EXPECT_EQ(dm.dmDuplex, DMDUP_HORIZONTAL);
  EXPECT_EQ(dm.dmPrintQuality, 600);
  EXPECT_EQ(dm.dmOrientation, DMORIENT_PORTRAIT);
  EXPECT_EQ(dm.dmDefaultSource, DMBIN_UPPER);
  // A field value no option has changes nothing.
  std::vector<size_t> options = {0, 0, 0, 0, 0, 0};
  // No option of this table is the vertical duplex, so Duplex keeps its index and is not reported
  // as taken. DMBIN_LOWER is option 1 of InputSlot, feature 5, which is therefore the one index
  // returned.
  dm.dmFields = DM_DUPLEX | DM_DEFAULTSOURCE;
  dm.dmDuplex = DMDUP_VERTICAL;
  dm.dmDefaultSource = DMBIN_LOWER;
  EXPECT_EQ(fields.Take(dm, options), std::vector<size_t>{5});
  EXPECT_EQ(options, (std::vector<size_t>{0, 0, 0, 0, 0, 1}));
  // The Unidrv core knows other keywords: these features stand for nothing.
  CorePublicFields uni(ps, CoreKind::kUnidrv);
  // ColorModel and InputSlot do not count for Unidrv, so the colour and source bits are gone.
  // Duplex, Resolution and Collate are spelled alike in both cores and stay. DM_ORIENTATION is
  // reported even without an orientation feature that this core knows.
  EXPECT_EQ(uni.Fields(), DM_ORIENTATION | DM_COPIES | DM_SCALE | DM_TTOPTION | DM_DUPLEX | DM_PRINTQUALITY |
                              DM_YRESOLUTION | DM_COLLATE);
}

// Which public fields each feature writes, by the core's keywords: a feature
// of the other core's spelling, or of no field, writes none.
TEST(CorePublicFieldsTest, FieldsOfEachFeature) {
  // One table holds the spellings of both cores, so a result of 0 comes from the kind of core and
  // not from a missing feature.
  const CoreTables tables = Tables(
      "feature Orientation\noption PORTRAIT\n"
      "feature PaperSize\noption A4\n"
      "feature InputBin\noption AUTO\n"
      "feature Resolution\noption Option600dpi\n"
      "feature Duplex\noption NONE\n"
      "feature Collate\noption ON\n"
      "feature ColorMode\noption Mono\n"
      "feature MediaType\noption PLAIN\n"
      "feature InputSlot\noption Upper\n"
      "feature ColorModel\noption Gray\n");
  // PaperSize answers DM_PAPERSIZE alone, although writing a paper can also set the form name or
  // size bits: these depend on the option chosen, not on the feature.
  const struct {
    CoreKind kind;
    const char* feature;
    DWORD fields;
  } cases[] = {
      {CoreKind::kUnidrv, "Orientation", DM_ORIENTATION},
      {CoreKind::kUnidrv, "PaperSize", DM_PAPERSIZE},
      {CoreKind::kUnidrv, "InputBin", DM_DEFAULTSOURCE},
      {CoreKind::kUnidrv, "Resolution", DM_PRINTQUALITY | DM_YRESOLUTION},
      {CoreKind::kUnidrv, "Duplex", DM_DUPLEX},
      {CoreKind::kUnidrv, "Collate", DM_COLLATE},
      {CoreKind::kUnidrv, "ColorMode", DM_COLOR},
      {CoreKind::kUnidrv, "MediaType", 0},
      {CoreKind::kUnidrv, "InputSlot", 0},
      {CoreKind::kUnidrv, "ColorModel", 0},
      {CoreKind::kPostScript, "InputSlot", DM_DEFAULTSOURCE},
      {CoreKind::kPostScript, "ColorModel", DM_COLOR},
      {CoreKind::kPostScript, "InputBin", 0},
      {CoreKind::kPostScript, "PaperSize", 0},
      {CoreKind::kPostScript, "Orientation", 0},
  };
  for (const auto& c : cases) {
    const CorePublicFields fields(tables, c.kind);
    EXPECT_EQ(fields.FieldsOf(tables.FindFeature(c.feature)), c.fields) << c.feature;
  }
  // The index of a feature that was not found gives no fields, so the result of FindFeature can be
  // passed on unchecked.
  EXPECT_EQ(CorePublicFields(tables, CoreKind::kUnidrv).FieldsOf(CoreTables::npos), 0u);
}

}  // namespace
}  // namespace kphost
