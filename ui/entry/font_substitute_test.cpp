/*
 * Exercises the font-substitution table in both flavours against an in-memory spooler and display.
 * Most tests fill a scripted data manager, let Create pick the flavour from "PluginType" and load
 * the fonts, then drive the table and compare lists, result codes and stored bytes. The Unidrv
 * tests follow a table from display names in memory to file names in "FontSubTable" and back,
 * damaged data included. The PostScript tests look instead at the calls and writes that reach the
 * data manager. The last two tests repeat the main paths over a loaded sample model.
 */
#include "ui/entry/font_substitute.h"

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compat/spooler.h"
#include "compat/testing/gdi.h"
#include "compat/testing/source_tree.h"
#include "compat/testing/spooler.h"
#include "framework/platform/printer_data.h"
#include "framework/testing/framework_fixture.h"
#include "host/standin/core_helper.h"
#include "ui/testing/fake_font_data_mgr.h"
#include "ui/testing/sample_model_fixture.h"

namespace sheetui {
namespace {

using testing::FakeDeviceFont;
using testing::FontDataMgr;
using Strings = std::list<std::u16string>;

// The fixture gives this text to the pseudo-feature, and the sample model must carry the same
// name, since the tests at the end compare with it too.
constexpr char16_t kNone[] = u"Download as Soft Font";

// A text with its embedded zero characters (all but the literal's own
// terminator).
template <size_t N>
std::u16string Units(const char16_t (&text)[N]) {
  // N counts the literal's own terminator, so N - 1 drops just that one: u"A\0\0" has N = 4 and
  // gives three units. Passing the length keeps the zeros inside; without it the string would end
  // at the first.
  return std::u16string(text, N - 1);
}

// The bytes of a UTF-16LE text, each character two bytes.
std::vector<BYTE> Bytes(const std::u16string& text) {
  // Low byte first, whatever the byte order of the host: u"A" gives 41 00 and U+660E gives 0E 66.
  // The expected data is thus built without the code under test.
  std::vector<BYTE> bytes;
  for (const char16_t c : text) {
    bytes.push_back(static_cast<BYTE>(c & 0xFF));
    bytes.push_back(static_cast<BYTE>(c >> 8));
  }
  return bytes;
}

// Gives each test a new local printer and a scripted model that already knows the no-substitution
// text. Tables made in a test body are destroyed before TearDown closes the printer and before the
// model goes, as the table owns neither.
class FontSubstituteTest : public Kppf::testing::FrameworkTest {
 protected:
  void SetUp() override {
    printer_ = sys_.OpenNewLocalPrinter(u"Office", u"Office Driver");
    ASSERT_NE(printer_, nullptr);
    model_.printer = printer_;
    model_.featureNames[kNoSubstitutionFeature] = kNone;
    // The Unidrv core unless a test says otherwise.
    model_.current["PluginType"] = "UniDrv";
  }
  void TearDown() override {
    // TearDown runs even when an assertion in SetUp failed, so the handle can still be null here.
    if (printer_) ClosePrinter(printer_);
  }

  // Create loads the fonts while it makes the object. A test therefore sets "PluginType", the
  // screen fonts and the printer's fonts before calling this; device fonts of the model can still
  // change later, because they are read at each use.
  std::unique_ptr<CFontSubstitute> Make() { return CFontSubstitute::Create(&model_, printer_); }

  void SetScreenFonts(std::vector<compat::InstalledFontFamily> families) {
    sys_->display().setFontFamilies(std::move(families));
  }
  void SetPrinterFonts(std::vector<compat::InstalledFontFamily> families) {
    // The assertion leaves only this helper: the calling test is marked as failed but goes on.
    ASSERT_TRUE(sys_->spooler().EditPrinter(u"Office", [&](compat::SpoolerPrinter& p) { p.deviceFonts = families; }));
  }

  // The printer's "FontSubTable" bytes; nullopt when there is none.
  std::optional<std::vector<BYTE>> StoredTable() {
    DWORD size = 0;
    // The size comes back with the data, so the vector has the exact length stored and a surplus
    // or absent byte shows up in a comparison.
    const std::unique_ptr<BYTE[]> data = Kppf::ReadPrinterDataBlob(printer_, kFontSubTableValue, size);
    if (!data) return std::nullopt;
    return std::vector<BYTE>(data.get(), data.get() + size);
  }
  void StoreTable(const std::vector<BYTE>& bytes) {
    // SetPrinterDataW takes a pointer to non-const text, hence the local copy of the constant; the
    // const_cast below has the same reason.
    std::u16string name = kFontSubTableValue;
    ASSERT_EQ(SetPrinterDataW(printer_, name.data(), REG_BINARY, const_cast<BYTE*>(bytes.data()),
                              static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
  }

  static FontSubstitutionTable TableOf(CFontSubstitute& table) {
    // The copy starts with an entry of its own, so a GetTable that added to its argument instead
    // of emptying it first would fail each comparison made through this helper.
    FontSubstitutionTable copy{{u"left", u"over"}};
    table.GetTable(copy);
    return copy;
  }

  // Two device fonts with their names and files.
  void AddHelveticaAndMincho() {
    // Display names and file names differ on purpose: the table in memory holds the first and the
    // stored data the second, so a mix-up of the two cannot pass.
    model_.deviceFonts = {{"Helv", u"Helvetica (Printer)", "Helvetica"}, {"Min", u"Mincho (Printer)", "Mincho"}};
  }

  HANDLE printer_ = nullptr;
  FontDataMgr model_;
};

// ---- Flavour and fonts

TEST_F(FontSubstituteTest, PluginTypeChoosesTheFlavour) {
  // The lower-case "pscript" shows that the option is compared exactly, and nullopt stands for an
  // option that cannot be read. Both fall back to the Unidrv flavour.
  const struct {
    std::optional<std::string> plugin;
    bool postScript;
  } kCases[] = {{"PScript", true}, {"UniDrv", false}, {"pscript", false}, {std::nullopt, false}};
  for (const auto& c : kCases) {
    // Erased first because the model lives through the loop: the nullopt case would otherwise
    // still see the option of the case before it.
    model_.current.erase("PluginType");
    if (c.plugin) model_.current["PluginType"] = *c.plugin;
    std::unique_ptr<CFontSubstitute> table = Make();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(dynamic_cast<CFontSubstitutePS*>(table.get()) != nullptr, c.postScript) << c.plugin.value_or("none");
    EXPECT_EQ(dynamic_cast<CFontSubstituteUni*>(table.get()) != nullptr, !c.postScript);
  }
  EXPECT_EQ(CFontSubstitute::Create(nullptr, printer_), nullptr);
}

// Sorted by UTF-16 code unit, duplicates gone: upper case before lower
// case, and a character outside the basic plane (its surrogates, 0xD835)
// before one inside it above the surrogates (0xFF21) although its code
// point is higher.
const std::vector<compat::InstalledFontFamily> kUnsortedFamilies = {
    {u"b"}, {u"\uFF21"}, {u"a"}, {u"B"}, {u"\U0001D400"}, {u"a"}, {u"Modern", RASTER_FONTTYPE}};
// Seven families give five names: the second "a" is a duplicate, and "Modern" is a raster font,
// not TrueType. The first units are 0x42, 0x61, 0x62, 0xD835 and 0xFF21.
const Strings kSortedNames = {u"B", u"a", u"b", u"\U0001D400", u"\uFF21"};

TEST_F(FontSubstituteTest, TrueTypeFontsAreSortedByCodeUnitWithoutDuplicates) {
  // Set before Make, since the installed fonts are enumerated when the table is created.
  SetScreenFonts(kUnsortedFamilies);
  for (const char* plugin : {"UniDrv", "PScript"}) {
    model_.current["PluginType"] = plugin;
    std::unique_ptr<CFontSubstitute> table = Make();
    Strings fonts{u"kept"};
    ASSERT_EQ(table->GetTrueTypeFonts(fonts), S_OK);
    Strings expected = kSortedNames;
    expected.push_back(u"kept");
    EXPECT_EQ(fonts, expected) << plugin << ": the installed fonts go in front";
  }
}

TEST_F(FontSubstituteTest, UnidrvListsEveryFaceByItsFullNamePostScriptTheFamilies) {
  compat::InstalledFontFamily arial{u"Arial"};
  // One family with three faces separates the flavours: Unidrv lists the full name of each face,
  // PostScript the family once. "Arial Black" sorts before "Arial Bold" because "l" comes before
  // "o", although the faces are given the other way round.
  arial.faces = {{u"Arial"}, {u"Arial Bold", u"Bold", FW_BOLD}, {u"Arial Black", u"Black", FW_HEAVY}};
  SetScreenFonts({arial, {u"Courier New"}});
  std::unique_ptr<CFontSubstitute> uni = Make();
  Strings fonts;
  ASSERT_EQ(uni->GetTrueTypeFonts(fonts), S_OK);
  EXPECT_EQ(fonts, (Strings{u"Arial", u"Arial Black", u"Arial Bold", u"Courier New"}));

  model_.current["PluginType"] = "PScript";
  std::unique_ptr<CFontSubstitute> ps = Make();
  // GetTrueTypeFonts adds to the front and never empties the list, so the names from the Unidrv
  // table have to go first.
  fonts.clear();
  ASSERT_EQ(ps->GetTrueTypeFonts(fonts), S_OK);
  EXPECT_EQ(fonts, (Strings{u"Arial", u"Courier New"}));
}

TEST_F(FontSubstituteTest, NoInstalledTrueTypeFontIsAFailure) {
  SetScreenFonts({{u"Modern", RASTER_FONTTYPE}});
  std::unique_ptr<CFontSubstitute> table = Make();
  Strings fonts{u"kept"};
  EXPECT_EQ(table->GetTrueTypeFonts(fonts), E_FAIL);
  EXPECT_EQ(fonts, Strings{u"kept"});
  // Added by hand, they are sorted as loaded ones are.
  table->AddTrueTypeFont(u"z");
  table->AddTrueTypeFont(u"Y");
  table->AddTrueTypeFont(u"z");
  // The qualified call bypasses the override, which would enumerate the desktop again. The base
  // only sorts and removes duplicates: z, Y, z becomes Y, z, as 0x59 comes before 0x7A.
  table->CFontSubstitute::LoadFonts();
  fonts.clear();
  ASSERT_EQ(table->GetTrueTypeFonts(fonts), S_OK);
  EXPECT_EQ(fonts, (Strings{u"Y", u"z"}));
}

TEST_F(FontSubstituteTest, PostScriptDeviceFontsAreThePrintersResidentOnes) {
  compat::InstalledFontFamily openType{u"Outline Sans", DEVICE_FONTTYPE};
  openType.ntmFlags = NTM_PS_OPENTYPE;
  // Of six families two names remain. The second Times is a duplicate, "Outline Sans" is
  // PostScript-outline OpenType, "Both" has the TrueType bit besides the device bit, and "Screen"
  // is no device font.
  SetPrinterFonts({{u"Times", DEVICE_FONTTYPE},
                   {u"Courier", DEVICE_FONTTYPE},
                   {u"Times", DEVICE_FONTTYPE},
                   openType,
                   {u"Both", DEVICE_FONTTYPE | TRUETYPE_FONTTYPE},
                   {u"Screen", RASTER_FONTTYPE}});
  model_.current["PluginType"] = "PScript";
  // Counted before the table exists, so the inner scope can show two more contexts while it lives
  // and the old count once its destructor has run.
  const size_t contexts = sys_->display().LiveDeviceContexts();
  {
    std::unique_ptr<CFontSubstitute> table = Make();
    // Must hold before the graphics mode is asked for: without an information context there would
    // be no device fonts to list either.
    ASSERT_NE(static_cast<CFontSubstitutePS*>(table.get())->GetInformationContext(), nullptr);
    EXPECT_EQ(GetGraphicsMode(static_cast<CFontSubstitutePS*>(table.get())->GetInformationContext()), GM_ADVANCED);
    Strings choices{u"gone"};
    ASSERT_EQ(table->GetDeviceFontChoices(choices), S_OK);
    EXPECT_EQ(choices, (Strings{kNone, u"Courier", u"Times"}));
    EXPECT_EQ(sys_->display().LiveDeviceContexts(), contexts + 2) << "the desktop's and the printer's";
  }
  EXPECT_EQ(sys_->display().LiveDeviceContexts(), contexts) << "both given back";
}

// ---- The Unidrv table

TEST_F(FontSubstituteTest, UnidrvDeviceFontChoicesAreTheModelsDisplayNames) {
  // The two names are held in different encodings. The É lies outside ASCII, so a name decoded the
  // wrong way would not compare equal.
  model_.deviceFonts = {{"Helv", u"Helvetica"}, {"Roman", u"Times \u00c9", std::nullopt, {}, true}};
  std::unique_ptr<CFontSubstitute> table = Make();
  Strings choices{u"gone"};
  EXPECT_EQ(table->GetDeviceFontChoices(choices), S_OK);
  EXPECT_EQ(choices, (Strings{kNone, u"Helvetica", u"Times \u00c9"})) << "UTF-16 and UTF-8 names alike";

  // Put between the two fonts, so the list must stop before Times: what was collected up to the
  // failure stays in it. The table made earlier sees the change because it enumerates the model at
  // each call.
  model_.deviceFonts.insert(model_.deviceFonts.begin() + 1, FakeDeviceFont{"Nameless"});
  EXPECT_EQ(table->GetDeviceFontChoices(choices), E_FAIL);
  EXPECT_EQ(choices, (Strings{kNone, u"Helvetica"})) << "the list ends at the font without a name";
  // With the enumeration itself failing, the no-substitution text is still there, as it is put in
  // before the device fonts.
  model_.deviceFontsFail = true;
  EXPECT_EQ(table->GetDeviceFontChoices(choices), E_FAIL);
  EXPECT_EQ(choices, Strings{kNone});
}

TEST_F(FontSubstituteTest, UnidrvSubstitutionsAndTheNoSubstitutionText) {
  std::unique_ptr<CFontSubstitute> table = Make();
  std::u16string font = u"before";
  EXPECT_EQ(table->SetSubstitution(u"Arial", u"Helvetica"), S_OK);
  EXPECT_EQ(table->GetSubstitution(u"Arial", font), S_OK);
  EXPECT_EQ(font, u"Helvetica");
  EXPECT_EQ(table->GetSubstitution(u"arial", font), S_FALSE) << "names are compared exactly";
  EXPECT_EQ(font, kNone);
  // The no-substitution text is not stored as a font name: it erases the entry, which the empty
  // table below confirms.
  EXPECT_EQ(table->SetSubstitution(u"Arial", kNone), S_OK);
  EXPECT_EQ(table->GetSubstitution(u"Arial", font), S_FALSE);
  EXPECT_EQ(TableOf(*table), FontSubstitutionTable{});
  // Without the no-substitution text an unsubstituted font has no name.
  model_.featureNames.clear();
  // The result is S_OK here, not S_FALSE, so a caller can tell this case from a real substitution
  // only by the empty name.
  EXPECT_EQ(table->GetSubstitution(u"Arial", font), S_OK);
  EXPECT_EQ(font, u"");
}

TEST_F(FontSubstituteTest, UnidrvSaveWritesThePairsAsTheIconvFixture) {
  AddHelveticaAndMincho();
  std::unique_ptr<CFontSubstitute> table = Make();
  // Given in the wrong order on purpose. The map puts Arial (0x41) before the name starting with
  // U+660E, and the stored pairs follow the map's order.
  FontSubstitutionTable given{{u"\u660e\u671d", u"Mincho (Printer)"}, {u"Arial", u"Helvetica (Printer)"}};
  table->SetTable(given);
  EXPECT_TRUE(given.empty()) << "the given table is taken";
  table->Save();

  const std::vector<BYTE> fixture = [] {
    const std::string bytes = compat::testing::ReadFileBytes(compat::testing::SourceDir() /
                                                             "ui/entry/testdata/font_sub_table_two_entries.bin");
    return std::vector<BYTE>(bytes.begin(), bytes.end());
  }();
  // Arial, Helvetica, the two-character name and Mincho take 6 + 10 + 3 + 7 units with their
  // terminators. The closing zero makes 27 units, or 54 bytes.
  ASSERT_EQ(fixture.size(), 54u);
  EXPECT_EQ(StoredTable(), fixture);
  DWORD type = 0, size = 0, needed = 0;
  std::u16string name = kFontSubTableSizeValue;
  ASSERT_EQ(GetPrinterDataW(printer_, name.data(), &type, reinterpret_cast<BYTE*>(&size), sizeof size, &needed),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(size, 54u);
  name = kFontSubTableValue;
  // No buffer is passed, so the call ends with ERROR_MORE_DATA but still reports the value's type,
  // which is all that is wanted here.
  ASSERT_EQ(GetPrinterDataW(printer_, name.data(), &type, nullptr, 0, &needed), ERROR_MORE_DATA);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));

  // Loaded again by another object, the table saves to the same bytes.
  std::unique_ptr<CFontSubstitute> again = Make();
  again->Load();
  EXPECT_EQ(TableOf(*again),
            (FontSubstitutionTable{{u"Arial", u"Helvetica (Printer)"}, {u"\u660e\u671d", u"Mincho (Printer)"}}));
  // Overwrites the bytes of the first Save; otherwise the last comparison would pass even if the
  // second object wrote nothing.
  StoreTable({});
  again->Save();
  EXPECT_EQ(StoredTable(), fixture);
}

// The file of the first font of each name; a font without a name is passed
// over, and the fonts after it keep their files (the default table takes
// them, so their entries would otherwise be stored without one).
TEST_F(FontSubstituteTest, UnidrvSaveNamesTheFileOfTheFirstFontOfEachName) {
  model_.deviceFonts = {{"NoFile", u"Plain"},
                        {"Helv", u"Helvetica", "HELV"},
                        {"Again", u"Helvetica", "OTHER"},
                        {"Nameless"},
                        {"Roman", u"Times", "TMS"}};
  std::unique_ptr<CFontSubstitute> table = Make();
  // One entry for each outcome of the search for a file: two fonts share the name (A), a nameless
  // font comes before the match (B), the match has no file (C), and no font matches (D).
  FontSubstitutionTable given{{u"A", u"Helvetica"}, {u"B", u"Times"}, {u"C", u"Plain"}, {u"D", u"Unknown"}};
  table->SetTable(given);
  table->Save();
  // The first Helvetica's file; Times after the nameless font has its own;
  // Plain has no file; Unknown is no device font.
  EXPECT_EQ(StoredTable(), Bytes(Units(u"A\0HELV\0B\0TMS\0C\0\0D\0\0\0")));

  // An empty table is one zero character.
  FontSubstitutionTable none;
  table->SetTable(none);
  // Save writes an empty table too, so pairs stored before are replaced by the lone zero
  // character. BuildDefaultTable differs: it skips Save when it finds nothing.
  table->Save();
  EXPECT_EQ(StoredTable(), (std::vector<BYTE>{0, 0}));
}

TEST_F(FontSubstituteTest, UnidrvLoadTakesTheWholePairsInsideTheData) {
  AddHelveticaAndMincho();
  // The count is needed because the text contains zeros. Units 0-15 are the Arial pair, 16-20
  // Zapf, 21-27 Mincho, each with its terminator, and 28 is the closing zero; the cuts below refer
  // to these positions.
  const std::u16string two(u"Arial\0Helvetica\0Zapf\0Mincho\0\0", 29);
  // In the damaged cases 25 units end inside Mincho, 27 lose only its terminator, 21 end right
  // after Zapf's terminator and 19 end inside Zapf. The Zapf pair is dropped in each, and the
  // Arial pair before it stays.
  const struct {
    const char* what;
    std::vector<BYTE> bytes;
    FontSubstitutionTable table;
  } kCases[] = {
      {"two pairs", Bytes(two), {{u"Arial", u"Helvetica (Printer)"}, {u"Zapf", u"Mincho (Printer)"}}},
      {"no closing character", Bytes(two.substr(0, 28)),
       {{u"Arial", u"Helvetica (Printer)"}, {u"Zapf", u"Mincho (Printer)"}}},
      {"an empty first name", Bytes(Units(u"\0Arial\0Helvetica\0\0")), {}},
      {"one zero character", {0, 0}, {}},
      {"one byte", {0x41}, {}},
      {"a file name unknown", Bytes(Units(u"Arial\0HELV\0\0")), {{u"Arial", u""}}},
      {"an empty file name", Bytes(Units(u"Arial\0\0\0")), {{u"Arial", u""}}},
      {"a name twice", Bytes(Units(u"Arial\0Mincho\0Arial\0Helvetica\0\0")),
       {{u"Arial", u"Mincho (Printer)"}}},
      // Damaged data: the pairs before the damage.
      {"the last file name cut", Bytes(two.substr(0, 25)), {{u"Arial", u"Helvetica (Printer)"}}},
      {"the last file name without its end", Bytes(two.substr(0, 27)), {{u"Arial", u"Helvetica (Printer)"}}},
      {"a name without its file", Bytes(two.substr(0, 21)), {{u"Arial", u"Helvetica (Printer)"}}},
      {"a name without its end", Bytes(two.substr(0, 19)), {{u"Arial", u"Helvetica (Printer)"}}},
      {"an odd byte count", [&] {
         // 27 units are 54 bytes, and one more makes 55: the terminator of Mincho is only half
         // there and must not count as one.
         std::vector<BYTE> b = Bytes(two.substr(0, 27));
         b.push_back(0);  // half of the terminator
         return b;
       }(),
       {{u"Arial", u"Helvetica (Printer)"}}},
  };
  for (const auto& c : kCases) {
    StoreTable(c.bytes);
    // A new object for each case, because Load keeps the entries a table already has and would mix
    // the cases.
    std::unique_ptr<CFontSubstitute> table = Make();
    table->Load();
    EXPECT_EQ(TableOf(*table), c.table) << c.what;
  }
}

TEST_F(FontSubstituteTest, UnidrvLoadIgnoresAStatedSizeBeyondTheData) {
  AddHelveticaAndMincho();
  // Twenty units, 40 bytes, ending in a Zapf without terminator, while the size value next to it
  // says 4096. A Load that trusted that value would read past the end; the length of the data
  // itself has to decide.
  StoreTable(Bytes(Units(u"Arial\0Helvetica\0Zapf")));
  ASSERT_TRUE(Kppf::SetPrinterDataDword(printer_, u"", kFontSubTableSizeValue, 4096));
  std::unique_ptr<CFontSubstitute> table = Make();
  table->Load();
  EXPECT_EQ(TableOf(*table), (FontSubstitutionTable{{u"Arial", u"Helvetica (Printer)"}}));
}

TEST_F(FontSubstituteTest, UnidrvLoadKeepsTheEntriesItHoldsAndNoDataChangesNothing) {
  AddHelveticaAndMincho();
  std::unique_ptr<CFontSubstitute> table = Make();
  FontSubstitutionTable given{{u"Arial", u"Mine"}};
  table->SetTable(given);
  table->Load();  // nothing stored
  EXPECT_EQ(TableOf(*table), (FontSubstitutionTable{{u"Arial", u"Mine"}}));
  // The stored Arial pair would give "Helvetica (Printer)", but the entry in memory wins and keeps
  // "Mine"; only Zapf is added.
  StoreTable(Bytes(Units(u"Arial\0Helvetica\0Zapf\0Mincho\0\0")));
  table->Load();
  EXPECT_EQ(TableOf(*table), (FontSubstitutionTable{{u"Arial", u"Mine"}, {u"Zapf", u"Mincho (Printer)"}}));
}

TEST_F(FontSubstituteTest, RemovingASubstitutionRemovesItsStoredPair) {
  AddHelveticaAndMincho();
  StoreTable(Bytes(Units(u"Arial\0Helvetica\0Zapf\0Mincho\0\0")));
  std::unique_ptr<CFontSubstitute> table = Make();
  table->Load();
  table->SetSubstitution(u"Arial", kNone);
  // Save writes the whole table anew, so a removed entry simply no longer appears; nothing in the
  // stored data is patched.
  table->Save();
  EXPECT_EQ(StoredTable(), Bytes(Units(u"Zapf\0Mincho\0\0")));
}

TEST_F(FontSubstituteTest, TheDefaultTableTakesTheInstalledSubstitutesTheLaterFontWinning) {
  SetScreenFonts({{u"Arial"}, {u"Times New Roman"}, {u"Segoe UI"}});
  // "Helvetica Neue" is not installed and gives no entry. Segoe UI is claimed by Helvetica first
  // and by Times later, so Times keeps it. The nameless font is passed over, and Plain has no
  // default substitutes.
  model_.deviceFonts = {
      {"Helv", u"Helvetica (Printer)", "Helvetica", {u"Arial", u"Segoe UI", u"Helvetica Neue"}},
      {"Nameless", std::nullopt, "Nameless", {u"Times New Roman"}},
      {"Roman", u"Times (Printer)", "Times", {u"Times New Roman", u"Segoe UI"}},
      {"Plain", u"Plain (Printer)", "Plain"},
  };
  std::unique_ptr<CFontSubstitute> table = Make();
  // An entry from earlier use: it must be gone afterwards, as the default table replaces the old
  // one and is not merged into it.
  FontSubstitutionTable stale{{u"Old", u"Gone"}};
  table->SetTable(stale);
  table->BuildDefaultTable();
  EXPECT_EQ(TableOf(*table), (FontSubstitutionTable{{u"Arial", u"Helvetica (Printer)"},
                                                    {u"Segoe UI", u"Times (Printer)"},
                                                    {u"Times New Roman", u"Times (Printer)"}}));
  // No Save is called here: BuildDefaultTable stores the table itself. The pairs hold file names,
  // so Times appears twice, once for each entry it prints.
  EXPECT_EQ(StoredTable(), Bytes(Units(u"Arial\0Helvetica\0Segoe UI\0Times\0Times New Roman\0Times\0\0")));
}

TEST_F(FontSubstituteTest, AnEmptyDefaultTableIsNotStored) {
  SetScreenFonts({{u"Arial"}});
  // The only default substitute is not installed, so no entry arises. The value must then be
  // absent altogether, not the two zero bytes that Save writes for an empty table.
  model_.deviceFonts = {{"Helv", u"Helvetica", "Helvetica", {u"Helvetica Neue"}}};
  std::unique_ptr<CFontSubstitute> table = Make();
  table->BuildDefaultTable();
  EXPECT_EQ(TableOf(*table), FontSubstitutionTable{});
  EXPECT_EQ(StoredTable(), std::nullopt);
}

// ---- The base and the PostScript table through the data manager

TEST_F(FontSubstituteTest, TheBaseKeepsNoTable) {
  std::unique_ptr<CFontSubstitute> uni = Make();
  // The base cannot be made directly, since its constructor is protected. Qualified calls through
  // this reference reach its own versions without virtual dispatch.
  CFontSubstitute& base = *uni;
  std::u16string font = u"kept";
  EXPECT_EQ(base.CFontSubstitute::GetSubstitution(u"Arial", font), S_OK);
  EXPECT_EQ(font, u"kept");
  Strings choices{u"kept"};
  EXPECT_EQ(base.CFontSubstitute::GetDeviceFontChoices(choices), S_OK);
  EXPECT_EQ(choices, Strings{u"kept"});
  FontSubstitutionTable given{{u"Arial", u"Helvetica"}};
  base.CFontSubstitute::SetTable(given);
  EXPECT_TRUE(given.empty());
  // TableOf calls the virtual GetTable and so reads the Unidrv table, which shows that the base's
  // SetTable emptied its argument without filling the flavour's table.
  EXPECT_EQ(TableOf(base), FontSubstitutionTable{}) << "the base did not take it";
}

TEST_F(FontSubstituteTest, PostScriptSubstitutionsAreTheCoreDriversAnswers) {
  model_.current["PluginType"] = "PScript";
  model_.coreFonts = {{u"Arial", u"Helvetica"}};
  std::unique_ptr<CFontSubstitute> table = Make();
  std::u16string font = u"before";
  EXPECT_EQ(table->GetSubstitution(u"Arial", font), S_OK);
  EXPECT_EQ(font, u"Helvetica");
  // The no-substitution text and, in the next call, an empty name both reach the core driver as no
  // font; the call log records each as "none".
  EXPECT_EQ(table->SetSubstitution(u"Arial", kNone), S_OK);
  EXPECT_EQ(table->SetSubstitution(u"Times", u""), S_OK);
  EXPECT_EQ(table->SetSubstitution(u"Courier New", u"Courier"), S_OK);
  EXPECT_EQ(model_.coreCalls,
            (std::vector<std::string>{"get Arial", "set Arial=none", "set Times=none", "set Courier New=Courier"}));
  EXPECT_EQ(model_.coreFonts, (std::map<std::u16string, std::u16string>{{u"Courier New", u"Courier"}}));
  model_.coreFailure = E_ACCESSDENIED;
  // The name still holds "Helvetica" from the first call, so the check after this one proves that
  // a failure empties it. The core driver's code comes back unchanged.
  EXPECT_EQ(table->GetSubstitution(u"Courier New", font), E_ACCESSDENIED);
  EXPECT_EQ(font, u"") << "a failure leaves no name";
  EXPECT_EQ(table->SetSubstitution(u"Courier New", u"Courier"), E_ACCESSDENIED);
  // The PostScript table is not the plug-in's to store or build.
  table->BuildDefaultTable();
  table->Load();
  EXPECT_EQ(StoredTable(), std::nullopt);
}

TEST_F(FontSubstituteTest, PostScriptSaveSetsTheFirstMappedCoreFeatureAgain) {
  model_.current["PluginType"] = "PScript";
  model_.features = {"Local", "Unmapped", "Unread", "Mapped", "Later"};
  // "Local" has a keyword map but the wrong type, and "Unmapped" the right type but no map.
  // "Unread" is therefore the first match in the order of the features.
  model_.featureTypes = {{"Unmapped", 2}, {"Unread", 2}, {"Mapped", 2}, {"Later", 2}, {"Local", 1}};
  model_.featureAttributes[{"Local", "*PPDKeywordMap:"}] = {"Local"};
  model_.featureAttributes[{"Unread", "*PPDKeywordMap:"}] = {"Unread"};
  model_.featureAttributes[{"Mapped", "*PPDKeywordMap:"}] = {"Mapped"};
  model_.featureAttributes[{"Later", "*PPDKeywordMap:"}] = {"Later"};
  model_.current["Mapped"] = "Fine";
  model_.current["Later"] = "Coarse";
  std::unique_ptr<CFontSubstitute> table = Make();
  table->Save();
  // The search ends at "Unread" although "Mapped" after it has a readable option; going on would
  // set a feature other than the first match.
  EXPECT_TRUE(model_.writes.empty()) << "the first mapped feature's option cannot be read: nothing is set";
  model_.current["Unread"] = "On";
  table->Save();
  // The option is written back unchanged, and "Mapped" and "Later" stay untouched: one write is
  // enough to make the core driver store its settings.
  EXPECT_EQ(model_.writes, (std::vector<testing::ScriptedDataMgr::Write>{{"Unread", "On"}}));
}

// ---- Over the sample model

class SampleFontSubstituteTest : public testing::SampleModelTest {};

TEST_F(SampleFontSubstituteTest, ThePostScriptTableIsTheCoreHelpers) {
  // Chosen before Load, so that the sample is loaded for the PostScript core.
  postScript_ = true;
  ASSERT_NO_FATAL_FAILURE(Load());
  std::unique_ptr<CFontSubstitute> table = CFontSubstitute::Create(&dataMgr_, printer_);
  ASSERT_NE(dynamic_cast<CFontSubstitutePS*>(table.get()), nullptr);
  // Creating the table may already have called the core helper; the counts below are to cover only
  // the calls made from here on.
  ps_->ResetCalls();
  std::u16string font;
  EXPECT_EQ(table->GetSubstitution(u"Times New Roman", font), S_OK);
  EXPECT_EQ(font, u"Times-Roman");
  EXPECT_EQ(ps_->Calls(kphost::CoreCall::kGetFontSubstitution), 1);
  Strings choices;
  ASSERT_EQ(table->GetDeviceFontChoices(choices), S_OK);
  // Taken from the list as an editor would do it: its first item is the text that SetSubstitution
  // recognises as no substitution.
  const std::u16string none = choices.front();
  EXPECT_EQ(none, kNone) << "the sample's name of DontSubstiture";
  EXPECT_EQ(table->SetSubstitution(u"Arial", none), S_OK);
  EXPECT_EQ(ps_->Calls(kphost::CoreCall::kSetFontSubstitution), 1);
  EXPECT_EQ(ps_->Tables().fonts.count(u"Arial"), 0u) << "no longer substituted";
  // Only the Arial entry went; the helper's other substitutions are left as they were.
  EXPECT_EQ(ps_->Tables().fonts.count(u"Courier New"), 1u);
}

TEST_F(SampleFontSubstituteTest, TheSamplesDeviceFontsAreTheUnidrvChoices) {
  ASSERT_NO_FATAL_FAILURE(Load());
  std::unique_ptr<CFontSubstitute> table = CFontSubstitute::Create(&dataMgr_, printer_);
  ASSERT_NE(dynamic_cast<CFontSubstituteUni*>(table.get()), nullptr);
  Strings choices;
  ASSERT_EQ(table->GetDeviceFontChoices(choices), S_OK);
  // The order is the model's own, not a sorted one imposed by the table, and it decides below
  // which font wins.
  EXPECT_EQ(choices, (Strings{kNone, u"Helvetica (Printer)", u"Times Roman (Printer)"}));
  table->BuildDefaultTable();
  // Both device fonts print Arial: the later one takes it.
  FontSubstitutionTable built;
  table->GetTable(built);
  EXPECT_EQ(built, (FontSubstitutionTable{{u"Arial", u"Times Roman (Printer)"}}));
}

}  // namespace
}  // namespace sheetui
