/*
 * Checks the text the paper writers put out for given settings, PDL kind and job type. Each check
 * loads a settings map with Use, runs one writer through Run from the shared fixture and compares
 * the result with a string built by Attr or Set, an empty string standing for no line. Settings
 * stay loaded until the next Use and the job type until the next SetJobType, so both must be right
 * before Run. The tray words are checked as one table across three writers, then which PDL kinds
 * and job types get output, then the values of each writer.
 */
#include "framework/jobheader/job_paper_tray_writers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "framework/testing/job_header_fixture.h"

namespace Kppf {
namespace {

using Settings = std::map<std::string, std::string>;

// PostScript job headers end their lines with CR LF, the other kinds with LF alone. A line
// expected for a PS run must therefore be built with kPdlKindPS, or it differs in its last bytes.
std::string End(int32_t pdl) { return pdl == kPdlKindPS ? "\r\n" : "\n"; }
// Builds the whole quoted attribute line, so a comparison also covers the quotes and the line end:
// Attr("INPT", "INTRAY4") is @PJL SET JOBATTR="@INPT=INTRAY4" and LF. The default kind suits PCL
// runs; a caller testing another kind passes the same pdl here as to Run.
std::string Attr(const std::string& code, const std::string& value, int32_t pdl = kPdlKindPCL) {
  return "@PJL SET JOBATTR=\"@" + code + "=" + value + "\"" + End(pdl);
}
// The plain variable form, without JOBATTR, quotes or the @ before the name: Set("SLIPSHEET",
// "OFF") is @PJL SET SLIPSHEET=OFF and LF. SLIPSHEET, its feeder line and PAPERDIRECTION go out
// this way.
std::string Set(const std::string& name, const std::string& value, int32_t pdl = kPdlKindPCL) {
  return "@PJL SET " + name + "=" + value + End(pdl);
}
// Names a failing row in the assertion message. The map iterates in key order, so the text can
// list features in another order than the row does; an empty map gives an empty text. Each pair
// ends with a space, so more text can follow directly.
std::string Describe(const Settings& settings) {
  std::string text;
  for (const auto& [feature, option] : settings) text += feature + "=" + option + " ";
  return text;
}

// Tests that never call SetJobType depend on the fixture starting with a job type the writers
// accept. GoogleTest builds a new fixture object for each TEST_F, but within one test the job type
// and the globals carry over from row to row.
class PaperTrayWritersTest : public testing::JobHeaderTest {
 protected:
  // Replaces the whole map instead of merging into it, so nothing of an earlier row survives.
  // Leaving a feature out is how a row makes it unreadable, which differs from giving it an empty
  // option.
  void Use(const Settings& settings) { model.current = settings; }
};

// Used where a test must cover PostScript as well; tests that leave PS out list their kinds
// themselves.
constexpr int32_t kPdlKinds[] = {kPdlKindPS, kPdlKindPCL, kPdlKindQWL, kPdlKindTRNL};

// ------------------------------------------------------------ tray table

// What the three tray writers make of one option: the SPRT line (from
// "Separators"), the INPT line (from "InputBin") and the feeder line that
// follows a blank slip sheet (from "OHPPaperTray").
struct TrayLines {
  // An empty string means that the writer gave no line. The order of the members matters, because
  // the expected values below are written as {separator, input, feeder} without names.
  std::string separator, input, feeder;
  // Lets EXPECT_EQ compare all three lines at once, so an option that wrongly gives a line in
  // another column fails too.
  bool operator==(const TrayLines&) const = default;
};
// GoogleTest finds this operator through the namespace of TrayLines and prints readable text with
// it; without it a mismatch would be shown as raw bytes.
std::ostream& operator<<(std::ostream& os, const TrayLines& l) {
  return os << "{SPRT '" << l.separator << "', INPT '" << l.input << "', feeder '" << l.feeder << "'}";
}

// Kept apart from the base fixture because only the tray table needs the three runs below.
class TrayTableTest : public PaperTrayWritersTest {
 protected:
  // Runs three writers on the same option, each under the one feature that it reads its tray from.
  // Use drops the previous settings each time, so no run sees the option under another writer's
  // feature.
  TrayLines LinesOf(const std::string& option) {
    TrayLines lines;
    Use({{"Separators", option}});
    lines.separator = Run<CJobAttrWriter_SPRT>(kPdlKindPCL);
    // The device type must read Printer or INPT stays silent for any tray. PaperType is left out
    // on purpose: an unreadable one does not stop the line.
    Use({{"pfsst_DeviceType", "Printer"}, {"InputBin", option}});
    lines.input = Run<CJobAttrWriter_INPT>(kPdlKindPCL);
    // Blank separator sheets make the PCL path write SLIPSHEET=BLANK, which is what lets a feeder
    // line follow. Copies is absent, so the rule for several copies, which would give OFF and no
    // feeder, does not step in.
    Use({{"SeparatorOptions", "Blank"}, {"OHPPaperTray", option}});
    const std::string sheet = Run<CJobAttrWriter_SLIPSHEET>(kPdlKindPCL);
    const std::string blank = Set("SLIPSHEET", "BLANK");
    // A failure here does not end the function, so the cut below must cope with a sheet that is
    // empty or too short. substr(0, n) itself accepts a shorter string.
    EXPECT_EQ(sheet.substr(0, blank.size()), blank) << option;  // the feeder line only follows it
    // What is left after the BLANK line is the feeder line, or nothing for an option without a
    // tray. std::min is needed because substr throws when its start lies beyond the end: the BLANK
    // line has 25 characters, so for an empty sheet the start becomes 0 instead of 25.
    lines.feeder = sheet.substr(std::min(blank.size(), sheet.size()));
    return lines;
  }
};

// A numbered tray and each of its variants (high capacity, A3, the large
// feeders) name the tray by its number; the separator sheets may come from
// any tray, while INPT and the slip-sheet feeder know neither tray 5 nor
// tray 8.
TEST_F(TrayTableTest, EveryVariantOfATrayNamesItsNumber) {
  // One row for each tray number, with the option words that must all lead to it.
  struct Tray {
    int number;
    std::vector<const char*> options;
    // False for the trays that only the separator sheets can use; the INPT and feeder lines are
    // then expected to be empty.
    bool inputAndFeeder;
  } trays[] = {
      {1, {"Tray1"}, true},
      {2, {"Tray2"}, true},
      {3, {"Tray3", "Tray3HC"}, true},
      {4, {"Tray4", "Tray4HC"}, true},
      {5, {"Tray5"}, false},
      {6, {"Tray6", "Tray6A3", "Tray6HCF2", "Tray6A3HCF35", "Tray6A3HCF31"}, true},
      {7, {"Tray7", "Tray7A3"}, true},
      {8, {"Tray8"}, false},
  };
  for (const Tray& tray : trays) {
    const std::string number = std::to_string(tray.number);
    // SPRT and INPT say INTRAY before the number while the feeder says TRAY. Tray6A3HCF35, for
    // example, must give SPRT=INTRAY6, INPT=INTRAY6 and SLIPSHEETFEEDER=TRAY6.
    TrayLines expected{Attr("SPRT", "INTRAY" + number), "", ""};
    if (tray.inputAndFeeder) {
      expected.input = Attr("INPT", "INTRAY" + number);
      expected.feeder = Set("SLIPSHEETFEEDER", "TRAY" + number);
    }
    for (const char* option : tray.options) EXPECT_EQ(LinesOf(option), expected) << option;
  }
}

// The options that are not a numbered tray each belong to one column only;
// anything else, a near miss of a tray's name included, gives no line.
TEST_F(TrayTableTest, OptionsOfOneColumnAndUnknownOnes) {
  // An expected value of {} is three empty lines. The near misses cover a tray number outside the
  // table, a suffix the tray does not have (Tray5HC, or Tray6HCF35 without its A3), other letter
  // case, a trailing space and the written value used as an option.
  struct Case {
    const char* option;
    TrayLines expected;
  } cases[] = {
      {"NoSeparators", {Attr("SPRT", "NONE"), "", ""}},
      {"Auto", {"", "", Set("SLIPSHEETFEEDER", "AUTO")}},
      {"Bypass", {"", "", Set("SLIPSHEETFEEDER", "SMH")}},
      {"Tray9", {}},
      {"Tray0", {}},
      {"Tray5HC", {}},
      {"Tray8A3", {}},
      {"Tray6HCF35", {}},
      {"tray1", {}},
      {"Tray1 ", {}},
      {"Tray", {}},
      {"INTRAY1", {}},
      {"TRAY1", {}},
      {"", {}},
  };
  // The quotes in the message make the empty option and the one with a trailing space visible.
  for (const Case& c : cases) EXPECT_EQ(LinesOf(c.option), c.expected) << "'" << c.option << "'";
}

// ------------------------------------------------------- applicability

// Every writer with settings that give it a line, and where it writes.
TEST_F(PaperTrayWritersTest, PdlKindsAndJobTypesOfEachWriter) {
  using RunFn = std::string (PaperTrayWritersTest::*)(int32_t, const JobPageCounts*);
  // Each instantiation of Run has the same signature, so a member pointer lets writers of
  // different classes share one table. The settings of a row must be enough for a line by
  // themselves, or an empty result would say nothing about the PDL kind or job type.
  struct Case {
    const char* name;
    RunFn run;
    Settings settings;
    // Set for FACE alone, the one writer in the table that also writes for PostScript.
    bool postScript;
    // Set for SBKP alone. No writer in the table writes for form jobs, so that needs no flag.
    bool fax;
  } cases[] = {
      {"INPT", &PaperTrayWritersTest::Run<CJobAttrWriter_INPT>,
       {{"pfsst_DeviceType", "Printer"}, {"InputBin", "Tray1"}}, false, false},
      {"SPRT", &PaperTrayWritersTest::Run<CJobAttrWriter_SPRT>, {{"Separators", "Tray2"}}, false, false},
      {"SPSE", &PaperTrayWritersTest::Run<CJobAttrWriter_SPSE>, {{"SubstituteTray", "Printer"}}, false, false},
      {"TABD", &PaperTrayWritersTest::Run<CJobAttrWriter_TABD>, {{"InterposerPaperType", "Others"}}, false, false},
      {"PAPERDIRECTION", &PaperTrayWritersTest::Run<CJobAttrWriter_PAPERDIRECTION>,
       {{"BypassFeedOrientation", "Portrait"}}, false, false},
      {"FACE", &PaperTrayWritersTest::Run<CJobAttrWriter_FACE>, {{"OutputOption", "FaceUp"}}, true, false},
      {"PSMD", &PaperTrayWritersTest::Run<CJobAttrWriter_PSMD>, {{"PaperSizeMismatch", "On"}}, false, false},
      {"SBKP", &PaperTrayWritersTest::Run<CJobAttrWriter_SBKP>, {{"SkipBlankPages", "On"}}, false, true},
      {"PAPERCOLOR", &PaperTrayWritersTest::Run<CJobAttrWriter_PAPERCOLOR>, {{"PaperColor", "Blue"}}, false, false},
  };
  for (const Case& c : cases) {
    Use(c.settings);
    // The first three types are expected to behave alike; only Fax and Form are told apart below.
    for (const char* type : {"NormalPrint", "SecurePrint", "SaveToMailBox", "Fax", "Form"}) {
      SetJobType(type);
      for (int32_t pdl : kPdlKinds) {
        // Copied into a string so that == compares the text and not the addresses of two literals.
        const std::string jobType = type;
        // The PDL kind decides first, and the job type can then only take the line away. FACE on
        // PS starts as true and turns false for Fax; SBKP on PS is false from the start and its
        // fax flag does not bring it back.
        bool applies = pdl != kPdlKindPS || c.postScript;
        if (jobType == "Form" || (jobType == "Fax" && !c.fax)) applies = false;
        // Looks only at whether there is output; the text itself is checked in the tests below. A
        // call through a member pointer takes no default arguments, so the page counts must be
        // passed explicitly.
        EXPECT_EQ(!(this->*c.run)(pdl, nullptr).empty(), applies) << c.name << " " << type << " pdl " << pdl;
      }
    }
  }
  // SLIPSHEET writes for PCL (separator sheets) and QWL (transparency
  // interleaves) only.
  Use({{"SeparatorOptions", "None"}, {"OHPInsertEnabled", "Off"}});
  // SLIPSHEET does not fit the table above, since TRNL would count as applicable there but gives
  // no line with these settings. The one map serves both kinds that write: PCL takes OFF from
  // SeparatorOptions None, QWL from OHPInsertEnabled Off.
  for (const char* type : {"NormalPrint", "Fax", "Form"}) {
    SetJobType(type);
    const bool print = std::string(type) == "NormalPrint";
    EXPECT_EQ(Run<CJobAttrWriter_SLIPSHEET>(kPdlKindPCL), print ? Set("SLIPSHEET", "OFF") : "") << type;
    EXPECT_EQ(Run<CJobAttrWriter_SLIPSHEET>(kPdlKindQWL), print ? Set("SLIPSHEET", "OFF", kPdlKindQWL) : "")
        << type;
    EXPECT_EQ(Run<CJobAttrWriter_SLIPSHEET>(kPdlKindTRNL), "") << type;
    EXPECT_EQ(Run<CJobAttrWriter_SLIPSHEET>(kPdlKindPS), "") << type;
  }
}

// ------------------------------------------------------------------ INPT

TEST_F(PaperTrayWritersTest, InputTrayOnlyOnPrintersWithPaper) {
  // The rows without a line each break one condition: PaperType None, a device type that is not
  // Printer, an unreadable device type, no InputBin, and two bins that INPT has no word for.
  struct Case {
    Settings settings;
    std::string expected;
  } cases[] = {
      {{{"pfsst_DeviceType", "Printer"}, {"PaperType", "Plain"}, {"InputBin", "Tray4HC"}}, Attr("INPT", "INTRAY4")},
      // A paper type that cannot be read does not stop the line.
      {{{"pfsst_DeviceType", "Printer"}, {"InputBin", "Tray2"}}, Attr("INPT", "INTRAY2")},
      {{{"pfsst_DeviceType", "Printer"}, {"PaperType", "None"}, {"InputBin", "Tray2"}}, ""},
      {{{"pfsst_DeviceType", "Copier"}, {"PaperType", "Plain"}, {"InputBin", "Tray2"}}, ""},
      {{{"PaperType", "Plain"}, {"InputBin", "Tray2"}}, ""},
      {{{"pfsst_DeviceType", "Printer"}, {"PaperType", "Plain"}}, ""},
      {{{"pfsst_DeviceType", "Printer"}, {"InputBin", "Tray5"}}, ""},
      {{{"pfsst_DeviceType", "Printer"}, {"InputBin", "Bypass"}}, ""},
  };
  for (const auto& c : cases) {
    Use(c.settings);
    EXPECT_EQ(Run<CJobAttrWriter_INPT>(kPdlKindPCL), c.expected) << Describe(c.settings);
  }
}

// ------------------------------------------------------------------ SPSE

TEST_F(PaperTrayWritersTest, SubstituteTrayAndTabMarginShift) {
  // A null value means no line. EqualNearest, Larger and Off look like substitution rules but have
  // no SPSE word, so they must leave the line out instead of falling back to a default.
  struct Case {
    Settings settings;
    const char* value;
  } cases[] = {
      {{{"SubstituteTray", "Printer"}}, "AUTO"},
      {{{"SubstituteTray", "Display"}}, "OFF"},
      {{{"SubstituteTray", "BypassTray"}}, "SMH"},
      {{{"SubstituteTray", "Nearest"}}, "NEAR2"},
      {{{"SubstituteTray", "EqualLarger"}}, "BIG1"},
      {{{"SubstituteTray", "EqualNearest"}}, nullptr},
      {{{"SubstituteTray", "Larger"}}, nullptr},
      {{{"SubstituteTray", "Off"}}, nullptr},
      {{}, nullptr},
      {{{"TabMarginShift", "NoShift"}, {"SubstituteTray", "Nearest"}}, "NEAR2"},
      {{{"TabMarginShift", "NoShift"}}, nullptr},
      // An active shift takes the bypass tray whatever the rule says.
      {{{"TabMarginShift", "Shift"}, {"SubstituteTray", "Printer"}}, "SMH"},
      {{{"TabMarginShift", "ShiftLeft"}, {"SubstituteTray", "Larger"}}, "SMH"},
      {{{"TabMarginShift", "ShiftLeft"}}, "SMH"},
  };
  // The shift is decided before the substitution rule: ShiftLeft with Larger gives SMH although
  // Larger alone gives nothing. NoShift without a rule gives no line, so NoShift by itself adds
  // none.
  for (const auto& c : cases) {
    Use(c.settings);
    for (int32_t pdl : {kPdlKindPCL, kPdlKindQWL, kPdlKindTRNL}) {
      // The null test must come before Attr, because building a std::string from a null pointer is
      // undefined.
      EXPECT_EQ(Run<CJobAttrWriter_SPSE>(pdl), c.value ? Attr("SPSE", c.value, pdl) : "")
          << Describe(c.settings) << " pdl " << pdl;
    }
  }
}

// ------------------------------------------------------------- SLIPSHEET

TEST_F(PaperTrayWritersTest, SlipSheetsPerPdlKind) {
  // Tray3HC names tray 3, as in the tray table, but with the QWL kind and through the COPY path,
  // which LinesOf does not run.
  const std::string qwlFeeder3 = Set("SLIPSHEETFEEDER", "TRAY3", kPdlKindQWL);
  // The PDL kind belongs to the row because it chooses which features are read; the same settings
  // can give a line for one kind and none for another.
  struct Case {
    Settings settings;
    int32_t pdl;
    // The complete output in its order, the sheet line first and the feeder line behind it. A
    // sheet without a feeder is valid: BLANK with Tray5 or without a tray gives just the BLANK
    // line, while OFF drops the feeder even when a tray is set.
    std::string expected;
  } cases[] = {
      // More than one copy: OFF whatever the interleave settings, no feeder.
      {{{"Copies", "2"}, {"OHPInsertEnabled", "On"}, {"OHPInsertPrint", "Printed"}, {"OHPPaperTray", "Tray1"}},
       kPdlKindQWL, Set("SLIPSHEET", "OFF", kPdlKindQWL)},
      {{{"Copies", "10"}, {"SeparatorOptions", "Blank"}, {"OHPPaperTray", "Tray1"}}, kPdlKindPCL, Set("SLIPSHEET", "OFF")},
      {{{"Copies", "0"}, {"SeparatorOptions", "Blank"}}, kPdlKindPCL, Set("SLIPSHEET", "OFF")},
      // Even TRNL, which otherwise gets nothing.
      {{{"Copies", "3"}}, kPdlKindTRNL, Set("SLIPSHEET", "OFF", kPdlKindTRNL)},
      // Transparency interleaves on QWL.
      {{{"Copies", "1"}, {"OHPInsertEnabled", "On"}, {"OHPInsertPrint", "Printed"}, {"OHPPaperTray", "Tray3HC"}},
       kPdlKindQWL, Set("SLIPSHEET", "COPY", kPdlKindQWL) + qwlFeeder3},
      {{{"OHPInsertEnabled", "On"}, {"OHPInsertPrint", "Blank"}, {"OHPPaperTray", "Bypass"}}, kPdlKindQWL,
       Set("SLIPSHEET", "BLANK", kPdlKindQWL) + Set("SLIPSHEETFEEDER", "SMH", kPdlKindQWL)},
      {{{"OHPInsertEnabled", "On"}, {"OHPInsertPrint", "Blank"}}, kPdlKindQWL, Set("SLIPSHEET", "BLANK", kPdlKindQWL)},
      {{{"OHPInsertEnabled", "On"}, {"OHPInsertPrint", "Blank"}, {"OHPPaperTray", "Tray5"}}, kPdlKindQWL,
       Set("SLIPSHEET", "BLANK", kPdlKindQWL)},
      {{{"OHPInsertEnabled", "On"}, {"OHPInsertPrint", "None"}, {"OHPPaperTray", "Tray1"}}, kPdlKindQWL, ""},
      {{{"OHPInsertEnabled", "On"}, {"OHPPaperTray", "Tray1"}}, kPdlKindQWL, ""},
      {{{"OHPInsertEnabled", "Off"}, {"OHPInsertPrint", "Printed"}, {"OHPPaperTray", "Tray1"}}, kPdlKindQWL,
       Set("SLIPSHEET", "OFF", kPdlKindQWL)},
      {{{"OHPInsertEnabled", "Maybe"}, {"OHPInsertPrint", "Printed"}}, kPdlKindQWL, ""},
      {{{"OHPInsertPrint", "Printed"}}, kPdlKindQWL, ""},
      // QWL does not look at the separator sheets, nor PCL at the
      // transparency interleave.
      {{{"SeparatorOptions", "Printed"}, {"OHPPaperTray", "Tray1"}}, kPdlKindQWL, ""},
      {{{"OHPInsertEnabled", "On"}, {"OHPInsertPrint", "Printed"}}, kPdlKindPCL, ""},
      // Separator sheets on PCL.
      {{{"Copies", "1"}, {"SeparatorOptions", "Printed"}, {"OHPPaperTray", "Tray7A3"}}, kPdlKindPCL,
       Set("SLIPSHEET", "COPY") + Set("SLIPSHEETFEEDER", "TRAY7")},
      {{{"SeparatorOptions", "Blank"}, {"OHPPaperTray", "Auto"}}, kPdlKindPCL,
       Set("SLIPSHEET", "BLANK") + Set("SLIPSHEETFEEDER", "AUTO")},
      {{{"SeparatorOptions", "None"}, {"OHPPaperTray", "Tray1"}}, kPdlKindPCL, Set("SLIPSHEET", "OFF")},
      {{{"SeparatorOptions", "Other"}, {"OHPPaperTray", "Tray1"}}, kPdlKindPCL, ""},
      {{{"OHPPaperTray", "Tray1"}}, kPdlKindPCL, ""},
      {{{"SeparatorOptions", "Printed"}, {"OHPInsertEnabled", "On"}, {"OHPInsertPrint", "Printed"}}, kPdlKindTRNL, ""},
  };
  // Copies is tested before the PDL kind picks its branch, which is why 3 copies give OFF even on
  // TRNL. The value 0 also counts as other than 1 and gives OFF.
  for (const auto& c : cases) {
    Use(c.settings);
    EXPECT_EQ(Run<CJobAttrWriter_SLIPSHEET>(c.pdl), c.expected) << Describe(c.settings) << " pdl " << c.pdl;
  }
}

// ------------------------------------------------------ TABD, PSMD

TEST_F(PaperTrayWritersTest, TabStockAndPaperSizeMismatch) {
  // Each option is given to both writers, so a row also proves that neither takes the other's
  // words: On gives PSMD=ON and no TABD, TabStock gives TABD=LEFT and no PSMD.
  struct Case {
    const char* option;
    const char* tabd;
    const char* psmd;
  } cases[] = {
      {"Others", "OFF", nullptr}, {"TabStock", "LEFT", nullptr}, {"On", nullptr, "ON"},
      {"Off", nullptr, "OFF"},    {"Plain", nullptr, nullptr},   {"", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    Use({{"InterposerPaperType", c.option}, {"PaperSizeMismatch", c.option}});
    EXPECT_EQ(Run<CJobAttrWriter_TABD>(kPdlKindPCL), c.tabd ? Attr("TABD", c.tabd) : "") << c.option;
    EXPECT_EQ(Run<CJobAttrWriter_PSMD>(kPdlKindTRNL), c.psmd ? Attr("PSMD", c.psmd, kPdlKindTRNL) : "") << c.option;
  }
  // Here both features are missing altogether, while the last row above has them readable but
  // empty. Neither case may give a line.
  Use({});
  EXPECT_EQ(Run<CJobAttrWriter_TABD>(kPdlKindPCL), "");
  EXPECT_EQ(Run<CJobAttrWriter_PSMD>(kPdlKindPCL), "");
}

// -------------------------------------------------------- PAPERDIRECTION

TEST_F(PaperTrayWritersTest, PaperDirectionByFeedDirection) {
  // The orientation chooses between LEF and SEF, and a feed direction other than LR or RL swaps
  // them: LR with Portrait is LEF, TB with Portrait is SEF. The match is exact, so "lr" and an
  // empty direction fall on the swapped side, while an unreadable one counts as LR. Auto gives no
  // line on either side.
  struct Case {
    const char* direction;    // null: cannot be read (taken as LR)
    const char* orientation;  // null: cannot be read
    const char* value;
  } cases[] = {
      {"LR", "Portrait", "LEF"},   {"LR", "Landscape", "SEF"},  {"RL", "Portrait", "LEF"},
      {"RL", "Landscape", "SEF"},  {"TB", "Portrait", "SEF"},   {"TB", "Landscape", "LEF"},
      {"", "Portrait", "SEF"},     {"lr", "Landscape", "LEF"},  {nullptr, "Landscape", "SEF"},
      {nullptr, "Portrait", "LEF"}, {"LR", "Auto", nullptr},    {"TB", "Auto", nullptr},
      {"LR", nullptr, nullptr},    {nullptr, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    Settings settings;
    // A null leaves the key out of the map, which is what unreadable means here; assigning it to
    // the string would be undefined. An empty direction is stored, and so takes the other path.
    if (c.direction) settings["pfsst_FeedDirection"] = c.direction;
    if (c.orientation) settings["BypassFeedOrientation"] = c.orientation;
    Use(settings);
    EXPECT_EQ(Run<CJobAttrWriter_PAPERDIRECTION>(kPdlKindQWL), c.value ? Set("PAPERDIRECTION", c.value, kPdlKindQWL) : "")
        << Describe(settings);
  }
}

// ------------------------------------------------------------------ FACE

TEST_F(PaperTrayWritersTest, FaceUpOrDown) {
  // The Auto rows trace the choice of paper type. With Bypass, BypassPaperType Tab1 and PaperType
  // Plain, PCL and QWL see Tab1 and give UP, while PS and TRNL see Plain and give OFF. If the
  // bypass type is missing, PaperType Tab1 does not step in and the result is OFF.
  struct Case {
    Settings settings;
    int32_t pdl;
    // Null is no line at all and differs from "OFF", which is a line of its own: an unknown
    // OutputOption such as Reverse gives nothing, while Auto always ends in UP or OFF.
    const char* value;
  } cases[] = {
      {{{"OutputOption", "FaceUp"}}, kPdlKindPS, "UP"},
      {{{"OutputOption", "FaceDown"}}, kPdlKindPCL, "DOWN"},
      {{{"OutputOption", "FaceUpReverse"}}, kPdlKindQWL, "UP_REVERSE"},
      {{{"OutputOption", "FaceDownReverse"}}, kPdlKindTRNL, "DOWN_REVERSE"},
      {{{"OutputOption", "Reverse"}}, kPdlKindPCL, nullptr},
      {{}, kPdlKindPCL, nullptr},
      // Auto: face up only for coil-punched tab paper.
      {{{"OutputOption", "Auto"}}, kPdlKindPCL, "OFF"},
      {{{"OutputOption", "Auto"}, {"PunchHoleInMenu", "2Holes"}, {"PaperType", "Tab2"}}, kPdlKindPCL, "OFF"},
      {{{"OutputOption", "Auto"}, {"PunchHoleInMenu", "CoilPunch"}, {"PaperType", "Tab2"}}, kPdlKindPCL, "UP"},
      {{{"OutputOption", "Auto"}, {"PunchHoleInMenu", "CoilPunchTab"}, {"PaperType", "Tab1"}}, kPdlKindPS, "UP"},
      {{{"OutputOption", "Auto"}, {"PunchHoleInMenu", "CoilPunch"}, {"PaperType", "Tab3"}}, kPdlKindTRNL, "UP"},
      {{{"OutputOption", "Auto"}, {"PunchHoleInMenu", "CoilPunch"}, {"PaperType", "Tab4"}}, kPdlKindQWL, "UP"},
      {{{"OutputOption", "Auto"}, {"PunchHoleInMenu", "CoilPunch"}, {"PaperType", "Plain"}}, kPdlKindPCL, "OFF"},
      {{{"OutputOption", "Auto"}, {"PunchHoleInMenu", "CoilPunch"}, {"PaperType", "Tab5"}}, kPdlKindPCL, "OFF"},
      {{{"OutputOption", "Auto"}, {"PunchHoleInMenu", "CoilPunch"}}, kPdlKindPCL, "OFF"},
      // Bypass feeding takes the bypass paper type for PCL and QWL only.
      {{{"OutputOption", "Auto"}, {"PunchHoleInMenu", "CoilPunch"}, {"InputBin", "Bypass"},
        {"BypassPaperType", "Tab1"}, {"PaperType", "Plain"}}, kPdlKindPCL, "UP"},
      {{{"OutputOption", "Auto"}, {"PunchHoleInMenu", "CoilPunch"}, {"InputBin", "Bypass"},
        {"BypassPaperType", "Tab1"}, {"PaperType", "Plain"}}, kPdlKindQWL, "UP"},
      {{{"OutputOption", "Auto"}, {"PunchHoleInMenu", "CoilPunch"}, {"InputBin", "Bypass"},
        {"BypassPaperType", "Tab1"}, {"PaperType", "Plain"}}, kPdlKindTRNL, "OFF"},
      {{{"OutputOption", "Auto"}, {"PunchHoleInMenu", "CoilPunch"}, {"InputBin", "Bypass"},
        {"BypassPaperType", "Tab1"}, {"PaperType", "Plain"}}, kPdlKindPS, "OFF"},
      {{{"OutputOption", "Auto"}, {"PunchHoleInMenu", "CoilPunch"}, {"InputBin", "Bypass"},
        {"BypassPaperType", "Plain"}, {"PaperType", "Tab1"}}, kPdlKindPCL, "OFF"},
      {{{"OutputOption", "Auto"}, {"PunchHoleInMenu", "CoilPunch"}, {"InputBin", "Bypass"}, {"PaperType", "Tab1"}},
       kPdlKindPCL, "OFF"},
      {{{"OutputOption", "Auto"}, {"PunchHoleInMenu", "CoilPunch"}, {"InputBin", "Tray1"},
        {"BypassPaperType", "Plain"}, {"PaperType", "Tab1"}}, kPdlKindPCL, "UP"},
  };
  // The kind goes to Attr as well as to Run, because the PS rows end in CR LF.
  for (const auto& c : cases) {
    Use(c.settings);
    EXPECT_EQ(Run<CJobAttrWriter_FACE>(c.pdl), c.value ? Attr("FACE", c.value, c.pdl) : "")
        << Describe(c.settings) << " pdl " << c.pdl;
  }
}

// ------------------------------------------------------------------ SBKP

TEST_F(PaperTrayWritersTest, SkipBlankPagesExceptOnSelvane) {
  // An empty SkipBlankPages is still readable and gives OFF; only a missing one gives no line. A
  // missing platform does not hold the line back, but Selvane suppresses both ON and OFF.
  struct Case {
    Settings settings;
    const char* value;
  } cases[] = {
      {{{"SkipBlankPages", "On"}}, "ON"},
      {{{"SkipBlankPages", "Off"}}, "OFF"},
      {{{"SkipBlankPages", "Auto"}}, "OFF"},
      {{{"SkipBlankPages", ""}}, "OFF"},
      {{}, nullptr},
      {{{"pfsst_DevicePF", "Tamsin"}, {"SkipBlankPages", "On"}}, "ON"},
      {{{"pfsst_DevicePF", "Selvane"}, {"SkipBlankPages", "On"}}, nullptr},
      {{{"pfsst_DevicePF", "Selvane"}, {"SkipBlankPages", "Off"}}, nullptr},
  };
  for (const auto& c : cases) {
    Use(c.settings);
    // Fax jobs must get the same line as print jobs, so both types share one expected value. The
    // type is set again for each row, since the previous row leaves it at Fax.
    for (const char* type : {"NormalPrint", "Fax"}) {
      SetJobType(type);
      EXPECT_EQ(Run<CJobAttrWriter_SBKP>(kPdlKindPCL), c.value ? Attr("SBKP", c.value) : "")
          << Describe(c.settings) << type;
    }
  }
}

// ------------------------------------------------------------ PAPERCOLOR

TEST_F(PaperTrayWritersTest, PaperColourCommentBlock) {
  // Written out in full so that the begin and end lines, the quotes, the semicolon and the line
  // ends are all pinned down. Custom03 must come out as Custom3.
  Use({{"PaperColor", "Custom03"}});
  EXPECT_EQ(Run<CJobAttrWriter_PAPERCOLOR>(kPdlKindPCL),
            "@PJL COMMENT QZQbegin\n"
            "@PJL COMMENT OID_ATT_DEFAULT_MEDIUM_COLOUR \"Custom3\";\n"
            "@PJL COMMENT QZQend\n");
  // The block is plain text: a device that takes UTF-8 gets the same bytes.
  model.globals["*CapSupport_UTF8:"] = "True";
  // Use replaces only the current settings, so the UTF-8 global set just above stays in force for
  // this run.
  Use({{"PaperColor", "Auto"}});
  EXPECT_EQ(Run<CJobAttrWriter_PAPERCOLOR>(kPdlKindQWL),
            "@PJL COMMENT QZQbegin\n"
            "@PJL COMMENT OID_ATT_DEFAULT_MEDIUM_COLOUR \"Unspecified\";\n"
            "@PJL COMMENT QZQend\n");
}

// The colour block names the colour the device knows: the plain colours and
// Other by the option's own word, the five custom colours without the
// leading zero of their number, and Auto as Unspecified.
TEST_F(PaperTrayWritersTest, PaperColourNames) {
  // Puts the name into the three lines with LF ends, so it fits runs for PCL, QWL and TRNL. PS
  // needs no variant because that kind gets no block.
  auto block = [](const std::string& name) {
    return "@PJL COMMENT QZQbegin\n@PJL COMMENT OID_ATT_DEFAULT_MEDIUM_COLOUR \"" + name +
           "\";\n@PJL COMMENT QZQend\n";
  };
  // For these words the option and the written name are the same, so one string serves as both
  // input and expected name.
  for (const char* colour : {"White", "Blue", "Yellow", "Green", "Pink", "Clear", "Ivory", "Gray", "Buff",
                             "Goldenrod", "Red", "Orange", "Other"}) {
    Use({{"PaperColor", colour}});
    EXPECT_EQ(Run<CJobAttrWriter_PAPERCOLOR>(kPdlKindTRNL), block(colour)) << colour;
  }
  // The option carries a leading zero and the name does not: number 3 sets Custom03 and expects
  // Custom3. The fixed "Custom0" prefix holds only for one-digit numbers.
  for (int number = 1; number <= 5; ++number) {
    const std::string option = "Custom0" + std::to_string(number);
    Use({{"PaperColor", option}});
    EXPECT_EQ(Run<CJobAttrWriter_PAPERCOLOR>(kPdlKindTRNL), block("Custom" + std::to_string(number))) << option;
  }
  Use({{"PaperColor", "Auto"}});
  EXPECT_EQ(Run<CJobAttrWriter_PAPERCOLOR>(kPdlKindTRNL), block("Unspecified"));
  // Options that are not colours of the table give no block.
  for (const char* option : {"Custom06", "Custom00", "Custom1", "Unspecified", "Black", "white", ""}) {
    // Custom1 and Unspecified are names the block writes, not options it accepts, so the mapping
    // must not work backwards. Custom00 and Custom06 lie just outside the range 1 to 5, and white
    // shows that letter case counts.
    Use({{"PaperColor", option}});
    EXPECT_EQ(Run<CJobAttrWriter_PAPERCOLOR>(kPdlKindPCL), "") << option;
  }
  // A missing PaperColor gives no block either, not even the begin and end lines.
  Use({});
  EXPECT_EQ(Run<CJobAttrWriter_PAPERCOLOR>(kPdlKindPCL), "");
}

}  // namespace
}  // namespace Kppf
