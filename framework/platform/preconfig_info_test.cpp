/*
 * Checks the preconfiguration class from the parsing of single entries up to merging its text into
 * a sample description. The parsing and text tests build the object without a file and feed it
 * entries directly, while the fixture tests install a driver and printer in a simulated system and
 * let the constructor find the file. Expected maps and texts are compared whole, so an extra entry
 * fails as surely as a missing one.
 */
#include "framework/platform/preconfig_info.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "compat/profile.h"
#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "framework/model/dxd_tree.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "framework/testing/fake_data_mgr.h"
#include "framework/testing/framework_fixture.h"
#include "compat/testing/source_tree.h"

namespace {

using namespace Kppf;
using compat::testing::ReadHostFile;
using compat::testing::WriteHostFile;
using Map = CPreConfigInfo::OptionMap;

// Drivers below list their dependent files by bare name, so a file has to be written to this
// folder for the lookup by extension to reach it.
constexpr char16_t kDir[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

using compat::testing::SourceDir;

// Holds the one printer handle of a test. Install fills it and TearDown closes it, so a test calls
// Install at most once and does so before constructing an object from printer_.
class PreConfigTest : public ::Kppf::testing::FrameworkTest {
 protected:
  // A driver named `driverName` whose dependent files are `files`, and a
  // printer using it.
  void Install(const std::u16string& driverName, std::vector<std::u16string> files) {
    compat::SpoolerDriver d;
    d.name = driverName;
    d.dependentFiles = std::move(files);
    // A failed ASSERT in this helper only leaves the helper. The calling test goes on, with
    // printer_ still null.
    ASSERT_TRUE(sys_->spooler().AddDriver(d));
    compat::SpoolerPrinter p;
    p.name = u"Printer";
    p.driverName = driverName;
    ASSERT_TRUE(sys_->spooler().AddPrinter(p));
    // OpenPrinterW takes a pointer to non-const characters, hence a local string and not the
    // literal.
    std::u16string name = u"Printer";
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, nullptr));
  }
  void TearDown() override {
    // Tests that fail before the printer is opened arrive here with a null handle.
    if (printer_) ClosePrinter(printer_);
  }
  // The bytes are written as given, so each test decides on line ends, comments and a missing
  // final newline itself.
  void WriteDriverFile(const std::u16string& name, std::string_view bytes) {
    WriteHostFile(sys_.Host(std::u16string(kDir) + name), bytes);
  }
  // A temporary folder that does not exist yet counts as empty. Taking the list before and after a
  // call shows whether the call left a file behind.
  std::vector<std::filesystem::path> TempFiles() {
    WCHAR temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, temp);
    std::vector<std::filesystem::path> files;
    const auto dir = sys_.Host(temp);
    if (std::filesystem::exists(dir)) {
      for (const auto& e : std::filesystem::directory_iterator(dir)) files.push_back(e.path());
    }
    return files;
  }

  HANDLE printer_ = nullptr;
};

// Each case gives all three expected maps, so an entry landing in the wrong map is noticed in both
// places.
struct ParseCase {
  const char* name;
  std::vector<std::string> entries;
  Map display, defaults, enforced;
};

// Covers groups, aliases, value maps and rejected lines in one table. In the first case
// SECURE_PRINT stands last, yet its four entries are handled first: JobType becomes SecurePrint,
// and the file's own normal_print and show come too late to change anything.
TEST(PreConfigParseTest, EntriesMapThroughTheTables) {
  // Rejected lines matter as much as accepted ones. "Option_MemorySelect.default=x.y=z" splits at
  // its first "=", and the value "x.y=z" fails as a token because of the second; ".=1" has an
  // empty key that matches no row.
  const ParseCase cases[] = {
      {"group expands before the file's own lines",
       {"JobType.enforced=normal_print", "Option_HardDisk.display=show", "SECURE_PRINT=ON"},
       {{"HardDisk", "DIMOUT"}, {"JobType", "DIMOUT"}},
       {},
       {{"HardDisk", "True"}, {"JobType", "SecurePrint"}}},
      {"group key and value in any case", {"secure_print=On"},
       {{"HardDisk", "DIMOUT"}, {"JobType", "DIMOUT"}}, {}, {{"HardDisk", "True"}, {"JobType", "SecurePrint"}}},
      {"group off drops the line", {"SECURE_PRINT=off", "MONOCOLOR_PRINT=yes"}, {}, {}, {}},
      {"group entry wins over a later line", {"MONOCOLOR_PRINT=1", "ColorMode.enforced=color"},
       {{"OutputColor", "DIMOUT"}}, {}, {{"OutputColor", "Gray"}}},
      {"two groups in table order per group", {"DUPLEX_PRINT_SHORT=1", "DUPLEX_PRINT_LONG=1"},
       {{"Duplex", "DIMOUT"}, {"DuplexOption", "DIMOUT"}}, {},
       {{"Duplex", "DuplexShortEdge"}, {"DuplexOption", "True"}}},
      {"alias and digit give the same option", {"Duplex.enforced=duplex_short", "Duplex.default=2"}, {},
       {{"Duplex", "DuplexShortEdge"}}, {{"Duplex", "DuplexShortEdge"}}},
      {"digit outside the map", {"Duplex.enforced=3", "Duplex.display=3"}, {}, {}, {}},
      {"memory takes the number with MB", {"Option_MemorySelect.default=256", "Option_MemorySelect.display=show"},
       {{"InstalledMemory", "SHOW"}}, {{"InstalledMemory", "256MB"}}, {}},
      {"a dot inside the value", {"Option_MemorySelect.enforced=1.5", "Option_MemorySelect.default=x.y=z"}, {}, {},
       {{"InstalledMemory", "1.5MB"}}},
      {"memory value that is no plain token",
       {"Option_MemorySelect.default=1 } *Feature: X {", "Option_MemorySelect.default=", "Option_MemorySelect.default=2"},
       {}, {{"InstalledMemory", "2MB"}}, {}},
      {"MB only for the key without a map", {"ColorMode.enforced=256", "ColorMode.enforced=gray.x"}, {}, {}, {}},
      {"malformed lines", {"ColorMode.enforce=gray", "Colormode=gray", "ColorMode=x.y", "ColorMode", ".=1",
                           "OutputColor.enforced=gray", "ColorMode.enforced="}, {}, {}, {}},
      {"case folds in key, attribute and value", {"colormode.ENFORCED=GRAY", "DUPLEX.Default=Duplex_Long"}, {},
       {{"Duplex", "DuplexLongEdge"}}, {{"OutputColor", "Gray"}}},
      {"first entry per map wins, maps apart",
       {"ColorMode.default=gray", "ColorMode.default=color", "ColorMode.enforced=color", "ColorMode.display=0",
        "ColorMode.display=2"},
       {{"OutputColor", "HIDE"}}, {{"OutputColor", "Gray"}}, {{"OutputColor", "Color"}}},
      {"an ignored entry does not take the place", {"ColorMode.default=9", "ColorMode.default=auto_color"}, {},
       {{"OutputColor", "Auto"}}, {}},
      // "none" is found in the banner row (2) before "none_duplex".
      {"aliases are searched in order", {"BannerSheet.enforced=none", "Duplex.enforced=none"}, {}, {},
       {{"BannerSheet", "None"}, {"Duplex", "DuplexShortEdge"}}},
      {"finisher digits", {"Option_Finisher.enforced=FinisherA", "Option_Finisher.default=1"}, {},
       {{"Finisher", "Light"}}, {{"Finisher", "AFinisher"}}},
      {"value maps of the other keys",
       {"Font_subst.default=2", "Punch_Hole.default=hole2or4", "Option_Intray.default=tray4hc",
        "Option_HiCapacityTray.default=hcf1a3", "Paper_Setting.default=inch_series", "Paper_Switch_8K16K.default=simp",
        "AccountMode.default=1", "Banner.default=2", "Popup_admin.default=on", "JobType.default=qfax_print"},
       {},
       {{"AccountMode", "User"}, {"AccountPopup_Admin", "On"}, {"CoverType", "BlankCovers"}, {"HCFTray", "HCF1A3"},
        {"HolePunchingSettings", "2_4_Holes"}, {"JobType", "Fax"}, {"RegionalPaperSetting", "Inch"},
        {"SwitchPaperSize", "GCO"}, {"TrayComposition", "4TrayHC"}, {"TrueTypeFont", "UsePrinterFont"}},
       {}},
  };
  for (const auto& c : cases) {
    // The empty path is a given path, so the constructor neither asks the spooler about the null
    // printer nor reads a file. A new object for each case is needed because parsing adds to the
    // maps.
    CPreConfigInfo info(nullptr, u"");
    info.ParseEntries(c.entries);
    // EXPECT lets the remaining cases run after a mismatch, and the case name in the message tells
    // which one failed.
    EXPECT_EQ(info.DisplayMap(), c.display) << c.name;
    EXPECT_EQ(info.DefaultMap(), c.defaults) << c.name;
    EXPECT_EQ(info.EnforcedMap(), c.enforced) << c.name;
  }
}

// Keys in the file ignore case, but the getters take feature keywords, which do not.
TEST(PreConfigParseTest, GettersMatchTheFeatureKeywordExactly) {
  CPreConfigInfo info(nullptr, u"");
  info.ParseEntries({"ColorMode.enforced=gray", "Duplex.default=1", "Option_MemorySelect.display=show",
                     "Duplex.display=dimout"});
  // The preset text shows whether a failed lookup writes to the output, which it must not.
  std::string option = "kept";
  EXPECT_TRUE(info.GetEnforcedOption("OutputColor", option));
  EXPECT_EQ(option, "Gray");
  option = "kept";
  EXPECT_FALSE(info.GetEnforcedOption("outputcolor", option));
  // Duplex has only a default here, so asking the enforced map must fail even though the feature
  // is known.
  EXPECT_FALSE(info.GetEnforcedOption("Duplex", option));
  EXPECT_EQ(option, "kept");
  EXPECT_TRUE(info.GetDefaultOption("Duplex", option));
  EXPECT_EQ(option, "DuplexLongEdge");
  EXPECT_FALSE(info.GetDefaultOption("OutputColor", option));
  // The question is put with the feature keyword InstalledMemory, not with the key
  // Option_MemorySelect from the file.
  EXPECT_TRUE(info.IsShown("InstalledMemory"));
  // An entry with another state and a feature without an entry both answer false, so the caller
  // cannot tell them apart.
  EXPECT_FALSE(info.IsShown("Duplex"));
  EXPECT_FALSE(info.IsShown("OutputColor"));
}

// One enforced entry is enough for three blocks: its default, the forced array with three
// constraints, and the dimming array. Comparing the whole text also fixes line ends and the order
// of the constraints.
TEST(PreConfigTextTest, EnforcedEntryGivesDefaultForcedAndDimmedBlocks) {
  CPreConfigInfo info(nullptr, u"");
  info.ParseEntries({"ColorMode.enforced=gray"});
  EXPECT_EQ(info.GeneratePreConfigText(),
            "*Feature: OutputColor\n"
            "{\n"
            "*DefaultOption: Gray\n"
            "}\n"
            "*ForcedConstraintsArray: PreConfig_OutputColor_enforced_Gray\n"
            "{\n"
            "*Constraint: LIST(OutputColor.!Gray, SILENTCHANGE, OutputColor.Gray)\n"
            "*Constraint: LIST(AllProp:OPEN, SILENTCHANGE, OutputColor.Gray)\n"
            "*Constraint: LIST(Printing:START, SILENTCHANGE, OutputColor.Gray)\n"
            "}\n"
            "*ConstraintsArray: PreConfig_OutputColor_dimout_Gray\n"
            "{\n"
            "*Constraint: LIST(OutputColor.!Gray, DIMOUT, NONE)\n"
            "}\n");
}

TEST(PreConfigTextTest, DisplayRunFirstThenDefaultsThenEnforcedEachInByteOrder) {
  CPreConfigInfo info(nullptr, u"");
  // The input order is deliberately not the output order: ColorMode.enforced comes first here and
  // last in the text. HardDisk precedes OutputColor in the display run by feature keyword,
  // although its key Option_HardDisk sorts after ColorMode.
  info.ParseEntries({"ColorMode.enforced=gray", "ColorMode.display=show", "Option_HardDisk.display=hide",
                     "Duplex.default=1", "IndependentScaling.default=off"});
  EXPECT_EQ(info.GeneratePreConfigText(),
            "*ForcedConstraintsArray: PreConfig_HardDisk_display_HIDE\n{\n*Constraint: LIST(HardDisk, HIDE, NONE)\n}\n"
            "*ForcedConstraintsArray: PreConfig_OutputColor_display_SHOW\n{\n"
            "*Constraint: LIST(OutputColor, SHOW, NONE)\n}\n"
            "*Feature: Duplex\n{\n*DefaultOption: DuplexLongEdge\n}\n"
            "*Feature: IndependentScaling\n{\n*DefaultOption: Off\n}\n"
            "*Feature: OutputColor\n{\n*DefaultOption: Gray\n}\n"
            "*ForcedConstraintsArray: PreConfig_OutputColor_enforced_Gray\n{\n"
            "*Constraint: LIST(OutputColor.!Gray, SILENTCHANGE, OutputColor.Gray)\n"
            "*Constraint: LIST(AllProp:OPEN, SILENTCHANGE, OutputColor.Gray)\n"
            "*Constraint: LIST(Printing:START, SILENTCHANGE, OutputColor.Gray)\n}\n"
            "*ConstraintsArray: PreConfig_OutputColor_dimout_Gray\n{\n"
            "*Constraint: LIST(OutputColor.!Gray, DIMOUT, NONE)\n}\n");
}

TEST(PreConfigNameTest, SectionNameReplacesBlanksSlashesAndHyphens) {
  EXPECT_EQ(CPreConfigInfo::SectionNameOf(u"A B-C/D"), "A_B_C_D");
  EXPECT_EQ(CPreConfigInfo::SectionNameOf(u"KP Sample Driver"), "KP_Sample_Driver");
  // The literal is split after \xbc because a hexadecimal escape takes every following hex digit
  // and would swallow the "c". The umlaut survives as its two UTF-8 bytes, and the backslash is
  // not among the replaced characters.
  EXPECT_EQ(CPreConfigInfo::SectionNameOf(u"Dr\u00fcck\\er"), "Dr\xc3\xbc" "ck\\er");
}

TEST_F(PreConfigTest, ReadsTheDriverSectionOfTheDependentCfgFile) {
  // The name "notes.cfg.bak" merely contains the extension and must be passed over, while
  // "Model.CFG" has to be found despite its upper case.
  Install(u"Model X-1/B", {u"model.dxd", u"notes.cfg.bak", u"Model.CFG"});
  // Only the line for ColorMode may count. The blanks around it have to be gone before parsing,
  // the line without "=" is ignored, and neither the commented Duplex line nor the one in DEFAULT
  // may supply a default.
  WriteDriverFile(u"Model.CFG",
                  "; presets\r\n[Log]\r\nLog=1\r\n"
                  "[Model_X_1_B]\r\n  ColorMode.enforced = gray  \r\nnot an entry\r\n; Duplex.default=2\r\n"
                  "[DEFAULT]\r\nDuplex.default=2\r\n");
  CPreConfigInfo info(printer_);
  EXPECT_EQ(info.EnforcedMap(), (Map{{"OutputColor", "Gray"}}));
  EXPECT_TRUE(info.DefaultMap().empty());
  EXPECT_EQ(info.GetPrinter(), printer_);
}

TEST_F(PreConfigTest, FallsBackToDefaultWhenTheDriverSectionIsEmptyOrMissing) {
  Install(u"Model", {u"model.cfg"});
  // The first text has an empty driver section, the second none at all. The second also spells the
  // fallback section in lower case and ends without a newline, so both of these are covered as
  // well.
  for (const char* text : {"[Model]\n[DEFAULT]\nDuplex.default=2\n", "[Other]\nColorMode.default=1\n[default]\n"
                                                                      "Duplex.default=2"}) {
    WriteDriverFile(u"model.cfg", text);
    CPreConfigInfo info(printer_);
    EXPECT_EQ(info.DefaultMap(), (Map{{"Duplex", "DuplexShortEdge"}})) << text;
  }
  // A driver section with lines, none valid, is used as it is.
  WriteDriverFile(u"model.cfg", "[Model]\nbogus\n[DEFAULT]\nDuplex.default=2\n");
  // The temporary object lives until the end of the full expression, so the reference returned by
  // DefaultMap is still valid when it is tested.
  EXPECT_TRUE(CPreConfigInfo(printer_).DefaultMap().empty());
}

TEST_F(PreConfigTest, NoCfgFileGivesEmptyMapsAndWritesNothing) {
  Install(u"Model", {u"model.dxd"});
  // Taken before the object exists, so that a file left by the constructor would be noticed as
  // well.
  const auto before = TempFiles();
  CPreConfigInfo info(printer_);
  EXPECT_TRUE(info.DisplayMap().empty() && info.DefaultMap().empty() && info.EnforcedMap().empty());
  std::string option;
  EXPECT_FALSE(info.GetDefaultOption("Duplex", option));
  EXPECT_FALSE(info.GetEnforcedOption("Duplex", option));
  // The text must survive the failed call, as the output path is assigned only after a complete
  // write.
  std::u16string path = u"untouched";
  EXPECT_FALSE(info.WriteConstraintFile(path));
  EXPECT_EQ(path, u"untouched");
  EXPECT_EQ(TempFiles(), before);

  // A listed file that is missing or empty reads as nothing, too.
  CPreConfigInfo missing(printer_, std::u16string(kDir) + u"gone.cfg");
  EXPECT_TRUE(missing.EnforcedMap().empty());
  WriteDriverFile(u"empty.cfg", "");
  CPreConfigInfo empty(printer_, std::u16string(kDir) + u"empty.cfg");
  EXPECT_TRUE(empty.EnforcedMap().empty());
}

TEST_F(PreConfigTest, ConstraintFileHoldsTheTextInANewDxdTempFile) {
  Install(u"Model", {u"model.cfg"});
  // The group line gives OutputColor a DIMOUT display entry and an enforced Gray, and the other
  // line a default for Duplex, so the text has blocks from all three maps.
  WriteDriverFile(u"model.cfg", "[Model]\nMONOCOLOR_PRINT=on\nDuplex.default=duplex_long\n");
  CPreConfigInfo info(printer_);
  std::u16string first, second;
  ASSERT_TRUE(info.WriteConstraintFile(first));
  // A second call on the same object has to produce another file and leave the first one in place,
  // since both are read below.
  ASSERT_TRUE(info.WriteConstraintFile(second));
  EXPECT_NE(first, second);
  WCHAR temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::u16string prefix = std::u16string(temp) + u"DXD";
  EXPECT_EQ(first.substr(0, prefix.size()), prefix);
  EXPECT_EQ(first.substr(first.size() - 4), u".TMP");
  // Compared byte for byte, so a translation of LF into CR LF on writing would fail here.
  EXPECT_EQ(ReadHostFile(sys_.Host(first)), info.GeneratePreConfigText());
  EXPECT_EQ(ReadHostFile(sys_.Host(second)), info.GeneratePreConfigText());
  // Guards against two equal but incomplete texts: the group's display entry has to be in there.
  EXPECT_NE(info.GeneratePreConfigText().find("PreConfig_OutputColor_display_DIMOUT"), std::string::npos);
}

// Answers current options from a map the test can change between checks. A feature missing from it
// fails with a cleared string, which exercises the failure branch of the comparison.
class FakeDataMgr : public Kppf::testing::FailingDataMgr {
 public:
  std::map<std::string, std::string> current;
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    const auto it = current.find(feature);
    if (it == current.end()) {
      option.clear();
      return E_FAIL;
    }
    option = it->second;
    return S_OK;
  }
};

TEST(PreConfigCurrentTest, TrueOnlyWhenPresetAndCurrentBothEqualTheOption) {
  // One preset of each kind on different features lets each function be asked about a feature that
  // only the other map holds.
  CPreConfigInfo info(nullptr, u"");
  info.ParseEntries({"ColorMode.default=gray", "Duplex.enforced=1"});
  FakeDataMgr mgr;
  mgr.current = {{"OutputColor", "Gray"}, {"Duplex", "DuplexLongEdge"}};
  EXPECT_TRUE(IsPreConfigDefaultCurrent(info, "OutputColor", "Gray", mgr));
  // Preset and current agree on Gray here, so it is the option asked about that makes the answer
  // false.
  EXPECT_FALSE(IsPreConfigDefaultCurrent(info, "OutputColor", "Color", mgr));
  EXPECT_FALSE(IsPreConfigEnforcedCurrent(info, "OutputColor", "Gray", mgr));  // a default, not enforced
  EXPECT_TRUE(IsPreConfigEnforcedCurrent(info, "Duplex", "DuplexLongEdge", mgr));
  EXPECT_FALSE(IsPreConfigDefaultCurrent(info, "Duplex", "DuplexLongEdge", mgr));
  // Now preset and current differ, so no option can satisfy both: DuplexLongEdge fails on the
  // current value and None on the preset.
  mgr.current["Duplex"] = "None";
  EXPECT_FALSE(IsPreConfigEnforcedCurrent(info, "Duplex", "DuplexLongEdge", mgr));
  EXPECT_FALSE(IsPreConfigEnforcedCurrent(info, "Duplex", "None", mgr));
  mgr.current.clear();  // the manager has no value
  EXPECT_FALSE(IsPreConfigDefaultCurrent(info, "OutputColor", "Gray", mgr));
}

// The sample model's file, installed the way the driver package installs
// it, and its text merged into the sample description.
TEST_F(PreConfigTest, SampleModelPresetsMergeIntoItsDescription) {
  // The files come from the source tree and not from text in the test, so editing the sample
  // presets can change the expectations below.
  const auto sample = SourceDir() / "data" / "sample";
  for (const char* file : {"KPSAMPLE.dxd", "KPSAMPLE_PAPER.dxi", "KPSAMPLE_MARGINS.dxi", "KPSAMPLE.cfg"}) {
    const std::string bytes = ReadHostFile(sample / file);
    // An empty read would otherwise surface much later as an empty map or tree, so the test stops
    // here and names the file.
    ASSERT_FALSE(bytes.empty()) << (sample / file);
    WriteDriverFile(Utf8ToWide(file), bytes);
  }
  // The description and its includes are listed ahead of the ".cfg" file, so the lookup has to
  // choose by extension and not by position.
  Install(u"KP Sample Driver", {u"KPSAMPLE.dxd", u"KPSAMPLE_PAPER.dxi", u"KPSAMPLE_MARGINS.dxi", u"KPSAMPLE.cfg"});
  CPreConfigInfo info(printer_);
  EXPECT_EQ(info.DefaultMap(), (Map{{"Duplex", "None"}}));
  EXPECT_TRUE(info.EnforcedMap().empty());
  EXPECT_TRUE(info.IsShown("Duplex"));
  // The [Log] section stays for the debug log switch.
  char log[16] = {};
  GetPrivateProfileSectionA("Log", log, sizeof log, WideToAnsi(std::u16string(kDir) + u"KPSAMPLE.cfg").c_str());
  // The buffer holds null-separated lines, so the comparison covers only the first line of the
  // section.
  EXPECT_STREQ(log, "Log=0");

  std::u16string path;
  ASSERT_TRUE(info.WriteConstraintFile(path));
  // The installed description is loaded first and the generated text second, so that the text
  // meets features that already exist.
  CDxdTree tree(std::u16string(kDir) + u"KPSAMPLE.dxd");
  tree.Load(path);
  // The file belongs to the caller of WriteConstraintFile. The checks below use only the tree, so
  // it can go as soon as it is loaded.
  DeleteFileW(path.c_str());

  // Each feature the text names is the description's own feature (merged,
  // not added), and its last default is the preset one.
  std::map<std::string, int> features;
  std::map<std::string, std::string> lastDefault;
  std::vector<std::string> arrays;
  // The top-level entries are siblings of the root node, so the walk starts at the node after it
  // and looks at children only for features.
  for (const CParseNode* n = tree.GetRoot()->NextSibling(); n; n = n->NextSibling()) {
    if (n->Key() == "*Feature:") {
      // Counts nodes by feature name. A second node for Duplex would mean that the generated block
      // was added beside the existing one.
      ++features[n->Value()];
      for (const CParseNode* c = n->FirstChild(); c; c = c->NextSibling()) {
        // Later children overwrite earlier ones, so what remains is the last default in the
        // feature's list.
        if (c->Key() == "*DefaultOption:") lastDefault[n->Value()] = c->Value();
      }
    } else if (n->Key().find("ConstraintsArray:") != std::string::npos && n->Value().rfind("PreConfig_", 0) == 0) {
      arrays.push_back(n->Key() + " " + n->Value());  // the presets' own arrays, not the model's rules
    }
  }
  // Reading a missing feature through operator[] creates a zero, so a description without Duplex
  // fails here too.
  EXPECT_EQ(features["Duplex"], 1);
  EXPECT_EQ(lastDefault["Duplex"], "None");
  // The display entry yields one array and the plain default none, so exactly one name is
  // expected. An enforced or dimming array would show an enforced entry that the sample does not
  // have.
  EXPECT_EQ(arrays, (std::vector<std::string>{"*ForcedConstraintsArray: PreConfig_Duplex_display_SHOW"}));
}

}  // namespace
