/*
 * Checks the capability objects that answer paper, bin, resolution and extent queries by driving
 * them directly, with a scripted model and a test spooler in place of a real printer. A test fills
 * the model, builds the object on it and usually asks through Ask(), which counts first and then
 * fills a guarded buffer. Entries() and NameField() turn the raw bytes back into values to
 * compare. The paper object keeps its list after the first successful build, so what a test
 * scripts must be in place before it asks, and tables of cases make a new model and object for
 * each row.
 */
#include "ui/entry/dev_caps_lists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "framework/platform/text_conv.h"
#include "ui/testing/scripted_caps_model.h"

namespace sheetui {
namespace {

using Kppf::FormSize;
using testing::ScriptedCapsModel;

// The entries of an output of `count` elements of `T`.
template <class T>
std::vector<T> Entries(const std::vector<BYTE>& output, size_t count) {
  // Copying instead of casting the byte pointer avoids any alignment demand on the buffer. The
  // caller must make sure that output holds count * sizeof(T) bytes; nothing here checks it.
  std::vector<T> entries(count);
  if (count) std::memcpy(entries.data(), output.data(), count * sizeof(T));
  return entries;
}

// Field `index` of `units` UTF-16 units, up to its NUL.
std::u16string NameField(const std::vector<BYTE>& output, size_t index, size_t units) {
  // The offset is index * units * 2 bytes, so field 2 of 64 units starts at byte 256. If the field
  // holds no NUL, find() gives npos and the whole field comes back, so a missing terminator shows
  // up as a name of 64 units where 63 are expected.
  std::u16string field(units, u'\0');
  std::memcpy(field.data(), output.data() + index * units * 2, units * 2);
  return field.substr(0, field.find(u'\0'));
}

// The list answer of `capability`: the count query, then the buffer query
// into a buffer of the counted size (plus a guard byte pattern behind it).
struct ListAnswer {
  bool counted = false;
  DWORD count = 0;
  bool filled = false;
  DWORD filledCount = 0;
  std::vector<BYTE> output;
  // Starts true and stays true when the count query fails, so it means something only together
  // with filled.
  bool guardIntact = true;
};
// Both queries go to the same object. elementBytes must be the entry size of the capability: 2 for
// ids, 8 for a pair of 32-bit numbers, 128 for a paper name (64 units) and 48 for a bin name (24
// units). When the count fails, the buffer query is not made and output stays empty.
ListAnswer Ask(CDevCaps& caps, WORD capability, size_t elementBytes) {
  ListAnswer answer;
  answer.counted = caps.compute(capability, nullptr, 0, &answer.count);
  if (!answer.counted) return answer;
  constexpr size_t kGuard = 64;
  // The guard also keeps the buffer from being empty when the count is 0, so data() is not null
  // and the second call is still a buffer query. The nonzero fill makes stray zeros visible too.
  // With 4 ids of 2 bytes the buffer has 72 bytes, and bytes 8 to 71 must keep the pattern.
  std::vector<BYTE> buffer(answer.count * elementBytes + kGuard, 0xCD);
  answer.filled = caps.compute(capability, buffer.data(), 0, &answer.filledCount);
  for (size_t i = answer.count * elementBytes; i < buffer.size(); ++i) answer.guardIntact &= buffer[i] == 0xCD;
  // Drops the guard, so output has exactly the counted entries.
  buffer.resize(answer.count * elementBytes);
  answer.output = std::move(buffer);
  return answer;
}

class DevCapsListsTest : public ::testing::Test {
 protected:
  DevCapsListsTest() {
    sys_->spooler().AddBuiltInForms();  // Letter at 1 ... A4 at 9, A5 at 11
    printer_ = sys_.OpenNewLocalPrinter(u"Lists", u"Lists Driver", {kCfgPath});
    model_.printer = printer_;
  }
  // The body runs before the members are destroyed, so the test system still exists when the
  // handle is closed.
  ~DevCapsListsTest() override {
    if (printer_) ClosePrinter(printer_);
  }

  // Spooler forms up to `count` in all: "Form 12", "Form 13" ..., form n
  // n millimetres wide and 2n long.
  void FillForms(size_t count) {
    // Numbering goes on after the forms already present: with the 11 built-in ones the first added
    // is form 12. Form n therefore sits at one-based position n, which the tests rely on when they
    // use n as a paper code. Sizes are in thousandths of a millimetre, so form 70 is 70000 by
    // 140000.
    for (size_t n = sys_->spooler().Forms().size() + 1; n <= count; ++n) {
      const LONG side = static_cast<LONG>(n) * 1000;
      const std::u16string name = u"Form " + Kppf::Utf8ToWide(std::to_string(n));
      ASSERT_TRUE(sys_->spooler().AddForm({name, FORM_USER, SIZEL{side, 2 * side}, RECTL{0, 0, side, 2 * side}}));
    }
  }
  void WriteCfg(const std::string& text) { compat::testing::WriteHostFile(sys_.Host(kCfgPath), text); }

  // The printer's driver is set up with this same path, and WriteCfg() writes to it, so the two
  // must stay in step.
  static constexpr char16_t kCfgPath[] = u"C:\\drivers\\LISTS.cfg";
  compat::testing::TestSystem sys_;
  HANDLE printer_ = nullptr;
  ScriptedCapsModel model_;
};

// ---- Papers

TEST_F(DevCapsListsTest, UnidrvPapersAddTheSpoolerFormTheDevmodeNames) {
  FillForms(118);
  // The options come first in the order they were scripted (9, then 1), and at most one spooler
  // form follows. The last row has the same code 70 as the first but hands over no DEVMODE, so it
  // shows that the code is taken from the model's DEVMODE.
  const struct {
    const char* what;
    bool devmode;
    SHORT paperSize;
    std::vector<uint16_t> ids;
  } kCases[] = {
      {"form 70 of 118", true, 70, {9, 1, 70}},
      {"the last form", true, 118, {9, 1, 118}},
      {"past the last form", true, 119, {9, 1}},
      {"an option's own id", true, 9, {9, 1}},
      {"the user size", true, 256, {9, 1}},
      {"no paper code", true, 0, {9, 1}},
      {"a negative code", true, -3, {9, 1}},
      {"no DEVMODE", false, 70, {9, 1}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ScriptedCapsModel model;
    model.printer = printer_;
    model.Paper("A4", 9, 210000, 297000, u"A4", u"A4 (210 x 297 mm)");
    model.Paper("Letter", 1, 215900, 279499, u"Letter", u"Letter (8.5 x 11 in)");
    model.current["PaperSize"] = "A4";
    DEVMODEW devmode{};
    devmode.dmSize = sizeof devmode;
    devmode.dmPaperSize = c.paperSize;
    if (c.devmode) model.devmode = &devmode;
    CDevCap_PaperCaps_Uni papers(&model, nullptr, printer_);

    const ListAnswer ids = Ask(papers, DC_PAPERS, 2);
    ASSERT_TRUE(ids.filled);
    EXPECT_EQ(ids.filledCount, ids.count);
    EXPECT_TRUE(ids.guardIntact);
    EXPECT_EQ(Entries<uint16_t>(ids.output, ids.count), c.ids);
    // The extents test expects mode 1 for this same feature, so the mode depends on the object
    // that asks and not on the feature.
    EXPECT_EQ(model.listingModes["PaperSize"], 23u);
    // Rows with two ids have no added form: back() would be Letter, and ids[2] would be out of
    // range.
    if (c.ids.size() < 3) continue;
    // The spooler's form: its size in tenths of a millimetre, its name as
    // both names, the current paper option as its keyword.
    const Kppf::FormRecord& added = papers.paperList().back();
    // Form 70 was added as 70000 by 140000 thousandths of a millimetre, which gives 700 by 1400
    // tenths.
    EXPECT_EQ(added.PaperDimension, (FormSize{c.ids[2] * 10, c.ids[2] * 20}));
    EXPECT_EQ(added.FormName, u"Form " + Kppf::Utf8ToWide(std::to_string(c.ids[2])));
    EXPECT_EQ(added.DisplayText, added.FormName);
    EXPECT_EQ(added.OptionName, "A4");
    // Sizes: micrometres / 100 toward zero; names: the display names.
    const ListAnswer sizes = Ask(papers, DC_PAPERSIZE, 8);
    // Letter's length was scripted as 279499 to tell cutting from rounding: 2794 is expected,
    // where rounding would give 2795.
    EXPECT_EQ(Entries<int32_t>(sizes.output, 6),
              (std::vector<int32_t>{2100, 2970, 2159, 2794, c.ids[2] * 10, c.ids[2] * 20}));
    const ListAnswer names = Ask(papers, DC_PAPERNAMES, 128);
    EXPECT_EQ(NameField(names.output, 0, 64), u"A4 (210 x 297 mm)");
    EXPECT_EQ(NameField(names.output, 1, 64), u"Letter (8.5 x 11 in)");
    EXPECT_EQ(NameField(names.output, 2, 64), added.FormName);
  }
}

// Each option between A4 and Envelope has one defect. Paper() writes a complete option first, and
// the line after it removes or spoils one item, so that order matters.
TEST_F(DevCapsListsTest, PaperOptionsLackingAnAttributeAreLeftOut) {
  model_.Paper("A4", 9, 210000, 297000, u"A4", u"A4");
  model_.Paper("NoId", 1, 1000, 1000, u"NoId", u"NoId");
  model_.optionAttributes.erase({"PaperSize", "NoId", "FormID"});
  model_.Paper("BadId", 2, 1000, 1000, u"BadId", u"BadId");
  // Digits followed by other characters are refused as a whole and not read as 2.
  model_.optionAttributes[{"PaperSize", "BadId", "FormID"}] = {"2x"};
  model_.Paper("NoName", 3, 1000, 1000, u"NoName", u"NoName");
  model_.raw.erase({"NoName", "FormName"});
  model_.Paper("NoDisplay", 4, 1000, 1000, u"NoDisplay", u"NoDisplay");
  model_.displayNames.erase({"PaperSize", "NoDisplay"});
  model_.Paper("ShortSize", 5, 1000, 1000, u"ShortSize", u"ShortSize");
  // A dimension of 4 bytes and, below, one of 12 bytes both drop the option, so a longer value is
  // not simply cut to the part that is needed.
  model_.raw[{"ShortSize", "PaperDimension"}].second.resize(4);
  model_.Paper("LongSize", 6, 1000, 1000, u"LongSize", u"LongSize");
  model_.raw[{"LongSize", "PaperDimension"}].second.resize(12);
  model_.Paper("Envelope", 20, 105000, 241000, u"Env #10", u"Envelope");
  model_.FormType("Envelope", 1);
  CDevCap_PaperCaps_Uni papers(&model_, nullptr, printer_);
  const ListAnswer ids = Ask(papers, DC_PAPERS, 2);
  EXPECT_EQ(Entries<uint16_t>(ids.output, ids.count), (std::vector<uint16_t>{9, 20}));
  // Indices count only the options that were kept, so Envelope is at 1 although it was scripted
  // last of eight.
  EXPECT_EQ(papers.paperList()[0].FormType, 0u);
  EXPECT_EQ(papers.paperList()[1].FormType, 1u);
}

// A name longer than its field is cut to 63 units and terminated; the rest
// of every field is zeros, so two answers of one list are the same bytes.
TEST_F(DevCapsListsTest, PaperNamesAreCutToTheirField) {
  const std::u16string longName(70, u'N');
  model_.Paper("Long", 9, 210000, 297000, u"Long", longName);
  model_.Paper("Short", 1, 215900, 279400, u"Short", u"S");
  CDevCap_PaperCaps_Uni papers(&model_, nullptr, printer_);
  const ListAnswer names = Ask(papers, DC_PAPERNAMES, 128);
  ASSERT_EQ(names.count, 2u);
  EXPECT_TRUE(names.guardIntact);
  EXPECT_EQ(NameField(names.output, 0, 64), std::u16string(63, u'N'));
  // Bytes 126 and 127 are unit 63 of the first field, the place of its terminator.
  EXPECT_EQ(names.output[126], 0);
  EXPECT_EQ(names.output[127], 0);
  EXPECT_EQ(NameField(names.output, 1, 64), u"S");
  // The second field starts at byte 128 and "S" takes two bytes, so 130 to 255 must be zero. Ask()
  // filled the buffer with 0xCD, so these zeros can only have been written by the answer.
  for (size_t i = 128 + 2; i < 256; ++i) EXPECT_EQ(names.output[i], 0) << i;
}

// The list is built once; a failed build leaves nothing, and the next
// computation tries again.
TEST_F(DevCapsListsTest, PapersAreListedOnceAndAFailedListTriesAgain) {
  CDevCap_PaperCaps_Uni papers(&model_, nullptr, printer_);
  // An odd starting value shows that a failed computation leaves the caller's count alone.
  DWORD count = 77;
  EXPECT_FALSE(papers.compute(DC_PAPERS, nullptr, 0, &count));  // no options
  EXPECT_EQ(count, 77u);
  model_.Paper("A4", 9, 210000, 297000, u"A4", u"A4");
  EXPECT_TRUE(papers.compute(DC_PAPERS, nullptr, 0, &count));
  EXPECT_EQ(count, 1u);
  // Added after the list was built, so it must not be counted. Asking for another capability of
  // the same object shows that ids and sizes share one list.
  model_.Paper("Letter", 1, 215900, 279400, u"Letter", u"Letter");
  EXPECT_TRUE(papers.compute(DC_PAPERSIZE, nullptr, 0, &count));
  EXPECT_EQ(count, 1u);
}

TEST_F(DevCapsListsTest, PostScriptPapersAddTheDmPaperSizeFormsAndTheCustomSize) {
  model_.Paper("A4", 9, 210000, 297000, u"A4", u"A4 sheet");
  model_.optionAttributes[{"PaperSize", "A4", "*dmPaperSize:"}] = {"9"};  // its own id: nothing more
  model_.Paper("LetterSmall", 1, 215900, 279400, u"Letter", u"Small letter");
  model_.optionAttributes[{"PaperSize", "LetterSmall", "*dmPaperSize:"}] = {"2"};  // spooler form 2
  model_.Paper("Postcard", 2, 100000, 148000, u"Postcard", u"Postcard");
  model_.optionAttributes[{"PaperSize", "Postcard", "*dmPaperSize:"}] = {"500"};  // past the forms
  model_.Paper("Local", 256, 90000, 90000, u"Local form", u"Local form");
  model_.FormType("Local", 2);
  model_.optionAttributes[{"PaperSize", "Local", "*dmPaperSize:"}] = {"3"};  // not of form type 0
  model_.featureAttributes[{"PaperSize", "DefaultOption"}] = {"A4"};
  model_.displayNames[{"PaperSize", "SpecifySize"}] = u"Custom Size";
  CDevCap_PaperCaps_PS papers(&model_, nullptr, printer_);
  // The spooler's forms were read when the object was made.
  ASSERT_EQ(papers.spoolerFormList().size(), 11u);
  // Form numbers are one-based, so index 1 is form 2, the one LetterSmall names in its attribute.
  EXPECT_EQ(papers.spoolerFormList()[1].name, u"Letter Small");
  ASSERT_TRUE(sys_->spooler().AddForm({u"Later", FORM_USER, SIZEL{1000, 1000}, RECTL{0, 0, 1000, 1000}}));

  const ListAnswer ids = Ask(papers, DC_PAPERS, 2);
  // In order: A4, LetterSmall, the spooler form 2 it adds right behind itself, Postcard, Local and
  // the custom size. Equal ids are not merged: 2 and 256 each appear twice, from different
  // sources.
  EXPECT_EQ(Entries<uint16_t>(ids.output, ids.count), (std::vector<uint16_t>{9, 1, 2, 2, 256, 256}));
  const Kppf::FormRecord& extra = papers.paperList()[2];
  // The added record is mixed: its form name comes from the spooler, while display text and option
  // name are those of the option that led to it.
  EXPECT_EQ(extra.FormName, u"Letter Small");
  EXPECT_EQ(extra.DisplayText, u"Small letter");
  EXPECT_EQ(extra.OptionName, "LetterSmall");
  EXPECT_EQ(extra.PaperDimension, (FormSize{2159, 2794}));
  // The custom size: the default paper's dimension, the display name of
  // "SpecifySize" as both names.
  const Kppf::FormRecord& custom = papers.paperList().back();
  EXPECT_EQ(custom.OptionName, "SpecifySize");
  // Taken from A4, the scripted default option: 210000 by 297000 becomes 2100 by 2970.
  EXPECT_EQ(custom.PaperDimension, (FormSize{2100, 2970}));
  // DC_PAPERNAMES lists the form names.
  const ListAnswer names = Ask(papers, DC_PAPERNAMES, 128);
  const std::u16string listed[] = {u"A4", u"Letter", u"Letter Small", u"Postcard", u"Local form", u"Custom Size"};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(NameField(names.output, i, 64), listed[i]) << i;
}

// Without the custom size the computation fails but keeps the options'
// entries, which the next one answers.
TEST_F(DevCapsListsTest, PostScriptPapersWithoutTheCustomSizeFailOnce) {
  model_.Paper("A4", 9, 210000, 297000, u"A4", u"A4");
  // The default option is set, so the missing display name of "SpecifySize" is what makes the
  // first computation fail.
  model_.featureAttributes[{"PaperSize", "DefaultOption"}] = {"A4"};
  CDevCap_PaperCaps_PS papers(&model_, nullptr, printer_);
  DWORD count = 77;
  EXPECT_FALSE(papers.compute(DC_PAPERS, nullptr, 0, &count));
  EXPECT_EQ(count, 77u);
  EXPECT_TRUE(papers.compute(DC_PAPERS, nullptr, 0, &count));
  EXPECT_EQ(count, 1u);
}

// Under PostScript the DEVMODE's form is not looked at.
TEST_F(DevCapsListsTest, PostScriptPapersIgnoreTheDevmodesForm) {
  model_.Paper("A4", 9, 210000, 297000, u"A4", u"A4");
  model_.featureAttributes[{"PaperSize", "DefaultOption"}] = {"A4"};
  model_.displayNames[{"PaperSize", "SpecifySize"}] = u"Custom Size";
  model_.current["PaperSize"] = "A4";
  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  // Form 5 exists among the 11 built-in ones, so the code is a usable one and is still expected to
  // add nothing.
  devmode.dmPaperSize = 5;
  model_.devmode = &devmode;
  CDevCap_PaperCaps_PS papers(&model_, nullptr, printer_);
  const ListAnswer ids = Ask(papers, DC_PAPERS, 2);
  EXPECT_EQ(Entries<uint16_t>(ids.output, ids.count), (std::vector<uint16_t>{9, 256}));
}

// ---- Bins

TEST_F(DevCapsListsTest, BinsFollowTheEmulationsBinMap) {
  // Device bin 1 is reported as 7, device bin 2 as 1.
  WriteCfg("[DME,1]\nbin.TRAY1=7\nbin.TRAY3=1\n");
  const struct {
    const char* what;
    const char* emulation;
    std::vector<uint16_t> ids;
    std::vector<std::u16string> names;
  } kCases[] = {
      // Bin 1 is not listed under its own id (1 is a reported id); bin 2
      // is listed twice.
      {"emulation on", "On", {2, 3, 7, 1}, {u"B", u"C", u"A", u"B"}},
      {"emulation off", "Off", {1, 2, 3}, {u"A", u"B", u"C"}},
  };
  // The map file is the same for both rows; only the DevmodeEmulation option decides whether it is
  // applied.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ScriptedCapsModel model;
    model.printer = printer_;
    model.Bin("Bin1", "1", u"A");
    // Ids may be written in hexadecimal as well as in decimal.
    model.Bin("Bin2", "0x2", u"B");
    model.Bin("Bin3", "3", u"C");
    // With the application choosing the tray, no form source is put in front, so the expected ids
    // show the effect of the bin map alone.
    model.current["PaperTraySelectionMethod"] = "Application";
    model.current["DevmodeEmulation"] = c.emulation;
    CDevCap_InputBinCaps bins(&model, nullptr);
    const ListAnswer ids = Ask(bins, DC_BINS, 2);
    EXPECT_TRUE(ids.guardIntact);
    EXPECT_EQ(Entries<uint16_t>(ids.output, ids.count), c.ids);
    const ListAnswer names = Ask(bins, DC_BINNAMES, 48);
    ASSERT_EQ(names.count, c.names.size());
    for (size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(NameField(names.output, i, 24), c.names[i]) << i;
    EXPECT_EQ(model.listingModes["InputBin"], 0u);
  }
}

TEST_F(DevCapsListsTest, MergedBinsTakeTheFirstBinOfADeviceId) {
  CDevCap_InputBinCaps bins(&model_, nullptr);
  std::vector<CDevCap_InputBinCaps::BinEntry> out;
  // The pairs are device id, then reported id; the bins are id, then name. Bins whose id is not a
  // reported one are kept in order, both with id 5 among them. Then each pair adds an entry under
  // its reported id with the name of the first matching bin: {5, 9} gives 9 "first". The pair {6,
  // 1} adds nothing, yet its 1 still removes the bin "one".
  bins.mergeDmeBins({{5, 9}, {6, 1}}, {{5, u"first"}, {1, u"one"}, {5, u"second"}}, out);
  // Bin 1 is a reported id and goes; no bin has device id 6.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].name, u"first");
  EXPECT_EQ(out[1].name, u"second");
  EXPECT_EQ(out[2].id, 9);
  EXPECT_EQ(out[2].name, u"first");
}

// The form source has id 15 and is kept even without a display name, answering an empty one.
// Ordinary bins are stricter: NoId and NoName are both left out. 0x101 is the 257 in the expected
// ids.
TEST_F(DevCapsListsTest, TheFormSourceComesFirstUnlessTheApplicationChooses) {
  const struct {
    const char* what;
    const char* method;  // null: unreadable
    const char16_t* formSource;  // null: no display name
    std::vector<uint16_t> ids;
    std::u16string firstName;
  } kCases[] = {
      {"driver chooses", "Driver", u"Auto Select by Paper", {15, 7, 257}, u"Auto Select by Paper"},
      {"no name for it", "Driver", nullptr, {15, 7, 257}, u""},
      {"application chooses", "Application", u"Auto Select by Paper", {7, 257}, u"Tray"},
      {"method unreadable", nullptr, u"Auto Select by Paper", {7, 257}, u"Tray"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ScriptedCapsModel model;
    model.printer = printer_;
    model.Bin("Tray", "7", u"Tray");
    model.Bin("Upper", "0x101", u"Upper");
    model.Bin("NoId", nullptr, u"NoId");
    model.Bin("NoName", "9", nullptr);
    // Leaving the entry out makes the option unreadable, and that is expected to act like
    // "Application": no form source.
    if (c.method) model.current["PaperTraySelectionMethod"] = c.method;
    if (c.formSource) model.displayNames[{"DefaultSource", "FormSource"}] = c.formSource;
    CDevCap_InputBinCaps bins(&model, nullptr);
    const ListAnswer ids = Ask(bins, DC_BINS, 2);
    EXPECT_EQ(Entries<uint16_t>(ids.output, ids.count), c.ids);
    const ListAnswer names = Ask(bins, DC_BINNAMES, 48);
    EXPECT_EQ(NameField(names.output, 0, 24), c.firstName);
  }
}

TEST_F(DevCapsListsTest, BinNamesAreCutToTheirField) {
  model_.Bin("Long", "1", std::u16string(30, u'L').c_str());
  CDevCap_InputBinCaps bins(&model_, nullptr);
  const ListAnswer names = Ask(bins, DC_BINNAMES, 48);
  ASSERT_EQ(names.count, 1u);
  EXPECT_TRUE(names.guardIntact);
  EXPECT_EQ(NameField(names.output, 0, 24), std::u16string(23, u'L'));
  // The cut to 23 units is already made in the stored entry, not only while the field is being
  // written.
  EXPECT_EQ(bins.binList()[0].name.size(), 23u);
}

TEST_F(DevCapsListsTest, BinsWithoutOptionsFail) {
  CDevCap_InputBinCaps bins(&model_, nullptr);
  DWORD count = 77;
  EXPECT_FALSE(bins.compute(DC_BINS, nullptr, 0, &count));
  EXPECT_EQ(count, 77u);
}

// ---- Resolutions

TEST_F(DevCapsListsTest, ResolutionsByOptionName) {
  using Pairs = std::vector<int32_t>;
  // A name that yields no number repeats the pair before it, or gives 0, 0 when it comes first.
  // The prefix is case-sensitive: "dpi600" repeats 400. An empty list is a successful answer with
  // count 0, unlike the bins above, which fail without options.
  const struct {
    std::vector<std::string> options;
    Pairs pairs;
  } kCases[] = {
      {{"DPI600", "Draft", "DPI1200"}, {600, 600, 600, 600, 1200, 1200}},
      {{"Draft", "DPI300"}, {0, 0, 300, 300}},
      {{"DPI200", "DPI400", "dpi600"}, {200, 200, 400, 400, 400, 400}},
      {{}, {}},
  };
  for (const auto& c : kCases) {
    ScriptedCapsModel model;
    model.options["Resolution"] = c.options;
    CDevCap_EnumResolutions resolutions(&model, nullptr);
    const ListAnswer answer = Ask(resolutions, DC_ENUMRESOLUTIONS, 8);
    ASSERT_TRUE(answer.filled);
    EXPECT_TRUE(answer.guardIntact);
    // Each entry is two 32-bit numbers, hence twice the count.
    EXPECT_EQ(Entries<int32_t>(answer.output, 2 * answer.count), c.pairs);
    EXPECT_EQ(model.listingModes["Resolution"], 0u);
  }
}

// ---- Extents

TEST_F(DevCapsListsTest, ExtentsPackTheSmallestAndLargestPaper) {
  model_.Paper("A5", 11, 148000, 210099, u"A5", u"A5");
  model_.Paper("A3", 8, 297000, 420000, u"A3", u"A3");
  model_.Paper("Short", 1, 1, 1, u"Short", u"Short");
  // The spoiled dimension must exclude this paper; if it counted, its tiny size would become the
  // minimum.
  model_.raw[{"Short", "PaperDimension"}].second.resize(4);
  CDevCap_xxxExtentCaps extents(&model_, nullptr);
  DWORD result = 0;
  EXPECT_TRUE(extents.compute(DC_MINEXTENT, nullptr, 0, &result));
  // Length is in the high word and width in the low word, in tenths of a millimetre cut toward
  // zero: 210099 gives 2100 and 148000 gives 1480.
  EXPECT_EQ(result, 2100u * 65536 + 1480);
  EXPECT_TRUE(extents.compute(DC_MAXEXTENT, nullptr, 0, &result));
  EXPECT_EQ(result, 4200u * 65536 + 2970);
  EXPECT_EQ(model_.listingModes["PaperSize"], 1u);
  // A buffer given is left alone.
  DWORD buffer = 0xCDCDCDCD;
  EXPECT_TRUE(extents.compute(DC_MAXEXTENT, &buffer, 0, &result));
  EXPECT_EQ(buffer, 0xCDCDCDCDu);

  ScriptedCapsModel empty;
  // An explicitly empty option list is listed successfully, so the computation succeeds and
  // answers its starting values: both 16-bit halves at 0xFFFF for the minimum and 0 for the
  // maximum. A caller can't tell from the success alone that there was no paper.
  empty.options["PaperSize"] = {};
  CDevCap_xxxExtentCaps none(&empty, nullptr);
  EXPECT_TRUE(none.compute(DC_MINEXTENT, nullptr, 0, &result));
  EXPECT_EQ(result, 0xFFFFFFFFu);
  EXPECT_TRUE(none.compute(DC_MAXEXTENT, nullptr, 0, &result));
  EXPECT_EQ(result, 0u);
}

}  // namespace
}  // namespace sheetui
