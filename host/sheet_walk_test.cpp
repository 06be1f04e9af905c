#include "host/sheet_walk.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "compat/commdlg.h"
#include "compat/compstui.h"
#include "compat/message_box.h"
#include "compat/prsht.h"
#include "compat/testing/common_sheet.h"
#include "compat/testing/file_dialog.h"
#include "compat/testing/message_box.h"
#include "compat/testing/source_tree.h"
#include "compat/testing/test_system.h"
#include "compat/testing/ui_script.h"
#include "framework/model/description_cache.h"
#include "host/sheet_command_fixture.h"

namespace {

using compat::testing::SourceDir;

// The places of the Color and the Advanced tabs among the pages of the
// sample's printing preferences.
constexpr int kColorPage = 6;
constexpr int kAdvancedPage = 7;

class SheetWalkTest : public kphost::testing::SheetCommandTest {};

// Both sheets of the sample under both core drivers: every page as a tree
// of its controls, their texts from the layout module, the hidden text of
// a feature the model lacks, a tip, and the stages around the sheet.
TEST_F(SheetWalkTest, BothSheetsShowEveryPageUnderBothCores) {
  for (const bool postScript : {false, true}) {
    SCOPED_TRACE(postScript ? "PostScript" : "Unidrv");
    std::vector<std::string> core;
    if (postScript) core = {"--core", "ps"};
    std::string out, err;
    ASSERT_EQ(Run(core, out, err), 0) << out << err;
    EXPECT_EQ(err, "");
    ExpectInOrder(out, {"DocumentPropertySheets(INIT): S_OK, " + std::to_string(kPreferencesPages) + " pages added",
                        "DocumentPropertySheets(GET_INFO_HEADER): S_OK, title \"OEM UI Page\"",
                        "sheet \"KP Sample Printing Preferences\":", PageLine(1, "Basic"),
                        "    Button #1000 \"Paper\" enabled visible",
                        "    Static #1010 \"These settings apply to this document.\" enabled visible",
                        PageLine(2, "Layout"), "> Cancel", "sheet ended: CPSUI_CANCEL",
                        "DocumentPropertySheets(SET_RESULT CPSUI_CANCEL): S_OK, result 0",
                        "DocumentPropertySheets(DESTROY): S_OK", "Release: 0", "DllCanUnloadNow: S_OK"});
    EXPECT_EQ(out.find("DEVMODE after the sheet"), std::string::npos);

    core.push_back("--printer-properties");
    ASSERT_EQ(Run(core, out, err), 0) << out << err;
    ExpectInOrder(out, {"DevicePropertySheets(INIT): S_OK, 3 pages added", "sheet \"KP Sample Properties\":",
                        "page 1 of 3 \"Device\"", "    Static #1300 \"KP Sample 3000\" enabled visible",
                        "    Static #1301 \"A printer with two trays and two-sided printing.\" enabled visible tip: "
                        "\"About This Printer\"",
                        "    Static #1302 \"Firmware\" disabled hidden", "sheet ended: CPSUI_CANCEL",
                        "DevicePropertySheets(DESTROY): S_OK", "DllCanUnloadNow: S_OK"});
  }
}

// Installing the printer plays its initialisation event once: under the
// Unidrv core the plug-in stores the default font-substitution table (Arial,
// which both of the sample's device fonts print, with the later one's
// file); under the PostScript core the table is the core driver's.
TEST_F(SheetWalkTest, ThePrintersInitialisationLeavesItsFontSubstitutionTable) {
  std::string out, err;
  ASSERT_EQ(Run({}, out, err), 0) << out << err;
  ExpectInOrder(out, {"PrinterEvent(PRINTER_EVENT_INITIALIZE): S_OK",
                      "font substitution table (printer data \"FontSubTable\", 26 bytes, \"FontSubTableSize\" "
                      "26): 1 entry",
                      "  \"Arial\" -> \"Times\"", "sheet \"KP Sample Printing Preferences\":"});
  EXPECT_EQ(out.find("PostScript core driver's"), std::string::npos);

  ASSERT_EQ(Run({"--core", "ps"}, out, err), 0) << out << err;
  ExpectInOrder(out, {"PrinterEvent(PRINTER_EVENT_INITIALIZE): S_OK",
                      "font substitution table (the PostScript core driver's): 3 entries",
                      "  \"Arial\" -> \"Helvetica\"", "  \"Courier New\" -> \"Courier\"",
                      "  \"Times New Roman\" -> \"Times-Roman\"", "sheet \"KP Sample Printing Preferences\":"});
  EXPECT_EQ(out.find("printer data \"FontSubTable\""), std::string::npos);
  EXPECT_EQ(out.find("none stored"), std::string::npos);
}

// --apply ends the sheet with OK: the settings are committed and the
// DEVMODE and its job header follow; the cancelled run has neither.
TEST_F(SheetWalkTest, AnAppliedSheetShowsItsSettingsAndACancelledOneDoesNot) {
  std::string applied, cancelled, err;
  ASSERT_EQ(Run({"--page", "2", "--apply"}, applied, err), 0) << applied << err;
  ASSERT_EQ(Run({"--page", "2"}, cancelled, err), 0) << cancelled << err;
  for (const std::string* out : {&applied, &cancelled})
    ExpectInOrder(*out, {PageLine(1, "Basic"), PageLine(2, "Layout"), "> --page 2", PageLine(2, "Layout")});
  ExpectInOrder(applied, {"> OK", "sheet ended: CPSUI_OK (applied)",
                          "DocumentPropertySheets(SET_RESULT CPSUI_OK): S_OK, result 1",
                          "DocumentPropertySheets(DESTROY): S_OK", "DEVMODE after the sheet:",
                          "job header (page description language PCL, PDL kind 1):", "job trailer:",
                          "DllCanUnloadNow: S_OK"});
  ExpectInOrder(cancelled, {"> Cancel", "sheet ended: CPSUI_CANCEL"});
  EXPECT_EQ(cancelled.find("DEVMODE after the sheet"), std::string::npos);
  EXPECT_EQ(cancelled.find("job header"), std::string::npos);
  // The printer-properties sheet shows the printer's settings anew.
  std::string device;
  ASSERT_EQ(Run({"--printer-properties", "--apply"}, device, err), 0) << device << err;
  ExpectInOrder(device, {"DevicePropertySheets(SET_RESULT CPSUI_OK): S_OK, result 1", "DevMode(OEMDM_DEFAULT): S_OK",
                         "default DEVMODE after the sheet:", "job trailer:"});
}

// Before the first page comes what its preparation of the model did. The
// user's printing preferences open as the DEVMODE holds them; an
// application's sheet opens on the DEVMODE it merged: its paper stays, and
// its two-sided printing of paper from the bypass, which the sample's rule
// forbids, goes back to the printer's default.
TEST_F(SheetWalkTest, WhatThePreparationOfTheModelDidComesBeforeTheFirstPage) {
  std::string out, err;
  ASSERT_EQ(Run({}, out, err), 0) << out << err;
  ExpectInOrder(out, {"sheet \"KP Sample Printing Preferences\":", "page initialisation:",
                      "  no setting changed, no message", PageLine(1, "Basic")});
  ASSERT_EQ(Run({"--app", "--apply"}, out, err), 0) << out << err;
  EXPECT_EQ(err, "");
  ExpectInOrder(out, {"the application's settings: PaperSize=A3, InputBin=Bypass, Duplex=DuplexShortEdge",
                      "the application's DEVMODE:", "      DuplexShortEdge: Short Edge  [public field dmDuplex 3; "
                      "core driver's keyword Duplex=HORIZONTAL]",
                      "DevMode(OEMDM_MERGE): S_OK", "DocumentPropertySheets(INIT): S_OK, " + std::to_string(kPreferencesPages) + " pages added",
                      "sheet \"KP Sample Document Properties\":", "page initialisation:",
                      "  Duplex: \"DuplexShortEdge\" -> \"None\"", PageLine(1, "Basic"), "> OK",
                      "DEVMODE after the sheet:",
                      "      A3: A3  [public field dmPaperSize 8; core driver's keyword PaperSize=A3]",
                      "      Bypass: Multi-Purpose Tray  [public field dmDefaultSource 4; "
                      "core driver's keyword InputBin=MANUAL]",
                      "      None: Off  [public field dmDuplex 1; core driver's keyword Duplex=NONE]"});
  const size_t preparation = out.find("page initialisation:");
  const std::string section = out.substr(preparation, out.find(PageLine(1, "Basic"), preparation) - preparation);
  EXPECT_EQ(section.find("PaperSize"), std::string::npos) << "the application's paper stays\n" << section;
}

// A preconfiguration that enforces two-sided printing on the long edge: the
// opening rules of the printing preferences set it, and an application's
// forbidden setting goes back to it.
TEST_F(SheetWalkTest, AnEnforcedPreconfigurationShowsInThePreparation) {
  const std::filesystem::path data = root_.string() + "-data";
  std::filesystem::remove_all(data);
  std::filesystem::copy(SourceDir() / "data", data, std::filesystem::copy_options::recursive);
  const std::filesystem::path cfg = data / "sample" / "KPSAMPLE.cfg";
  std::string text = compat::testing::ReadHostFile(cfg);
  const size_t line = text.find(";Duplex.enforced=duplex_long");
  ASSERT_NE(line, std::string::npos);
  text.erase(line, 1);
  compat::testing::WriteHostFile(cfg, text);
  std::string out, err;
  ASSERT_EQ(Run({}, out, err, data), 0) << out << err;
  ExpectInOrder(out, {"page initialisation:", "  Duplex: \"None\" -> \"DuplexLongEdge\"", PageLine(1, "Basic")});
  ASSERT_EQ(Run({"--app"}, out, err, data), 0) << out << err;
  ExpectInOrder(out, {"page initialisation:", "  Duplex: \"DuplexShortEdge\" -> \"DuplexLongEdge\"",
                      PageLine(1, "Basic")});
  std::filesystem::remove_all(data);
}

// A click that opens no dialog is a click; the page is printed after it.
// What the user cannot do fails the run: an item the combo box does not
// offer, a control not on the page, --ok with no dialog open, a reply no
// box asked for.
TEST_F(SheetWalkTest, ActionsTheUserCannotTakeFailTheRun) {
  std::string out, err;
  ASSERT_EQ(Run({"--click", "1010", "--click", "BTN_T002_MoreSettings", "--cancel"}, out, err), 0) << out << err;
  ExpectInOrder(out, {"> --click 1010", PageLine(1, "Basic"), "> --click BTN_T002_MoreSettings",
                      "dialog \"More Settings\"", "> --cancel", PageLine(1, "Basic") + " changed",
                      "    Button #1007 \"&More Settings...\" enabled visible focused tip: \"More Settings...\"",
                      "> Cancel"});
  const struct Case {
    std::vector<std::string> args;
    std::string error;  // on err
    std::string notAfter;  // an action that must not have run
  } cases[] = {
      {{"--set", "CMB_T002_PaperSize=A5", "--page", "2"},
       "kphost: sheet: --set CMB_T002_PaperSize=A5: the ComboBox has no item \"A5\"\n", "> --page 2"},
      {{"--page", "2", "--click", "BTN_T002_MoreSettings"},
       "kphost: sheet: --click BTN_T002_MoreSettings: no item BTN_T002_MoreSettings on the page shown\n", ""},
      {{"--ok"}, "kphost: sheet: --ok: no dialog is open\n", ""},
      {{"--page", std::to_string(kPreferencesPages + 1)},
       "kphost: sheet: --page " + std::to_string(kPreferencesPages + 1) + ": the sheet has " +
           std::to_string(kPreferencesPages) + " pages\n",
       ""},
      {{"--answer", "yes", "--answer", "no"},
       "kphost: sheet: 2 --answer replies were not used (no message box asked for them)\n", ""},
      {{"--item", "Copies=2", "--page", std::to_string(kAdvancedPage)}, "kphost: sheet: --item Copies=2: the page shown is no tree page\n",
       "> --page " + std::to_string(kAdvancedPage)},
      {{"--page", std::to_string(kAdvancedPage), "--item", "Nope=1"}, "kphost: sheet: --item Nope=1: the tree page has no item \"Nope\"\n", ""},
      {{"--page", std::to_string(kAdvancedPage), "--item", "Copies=5000"},
       "kphost: sheet: selectOptItem(1, 5000): the item 1 does not offer 5000\n", ""},
      {{"--page", std::to_string(kAdvancedPage), "--push-item", "Copies"}, "kphost: sheet: pushOptItem(1): the item 1 is no push button\n", ""},
      {{"--page", std::to_string(kAdvancedPage), "--push-extension", "Copies"},
       "kphost: sheet: pushOptItemExtension(1): the item 1 has no extension push button the user can reach\n", ""},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& arg : c.args) what += arg + " ";
    SCOPED_TRACE(what);
    EXPECT_EQ(Run(c.args, out, err), 1) << out;
    EXPECT_EQ(err, c.error);
    if (!c.notAfter.empty()) {
      EXPECT_EQ(out.find(c.notAfter), std::string::npos) << out;
    }
    // The sheet still ends and the plug-in goes.
    ExpectInOrder(out, {"> Cancel", "DocumentPropertySheets(DESTROY): S_OK", "DllCanUnloadNow: S_OK"});
  }
}

// The Advanced page is its tree of items: the document options under their
// header, the copies with their unit text, and below the tree the three
// buttons, numbered after the tree's id. Choosing to offset every few pages
// opens the dialog of the page count; cancelled, the offset goes back to
// off. Choosing every few sets opens the set count's dialog, whose OK keeps
// the choice.
TEST_F(SheetWalkTest, TheAdvancedPageOpensTheOffsetDialogAndCancelTakesTheChoiceBack) {
  std::string out, err;
  ASSERT_EQ(Run({"--page", std::to_string(kAdvancedPage), "--item", "Offset Stacking=Offset Every Few Pages", "--cancel", "--item",
                 "Offset Stacking=Offset Every Few Sets", "--set", "SPN_D044_OffsetSets=5", "--ok"},
                out, err),
            0)
      << out << err;
  EXPECT_EQ(err, "");
  const std::string offsets = "list: *\"Off\", \"Offset Every Few Pages\", \"Offset Every Few Sets\"";
  ExpectInOrder(out, {"> --page " + std::to_string(kAdvancedPage), PageLine(kAdvancedPage, "Advanced"), "    SysTreeView32 #256 \"\" enabled visible",
                      "      item 0 level 1 \"Document Options\" header icon 64066",
                      "      item 1 level 2 \"Copies\" number 1 range 1..999 unit \"copies\"",
                      "      item 2 level 2 \"Offset Stacking\" " + offsets,
                      "    Button #257 \"&Versions...\" enabled visible", "    Button #258 \"&Defaults\" enabled visible",
                      "    Button #259 \"&Help\" enabled visible",
                      "> --item Offset Stacking=Offset Every Few Pages", "dialog \"Offset Every Few Pages\"",
                      "    Static #1900 \"Pages per &Offset:\" enabled visible",
                      "    Edit #1901 \"1\" enabled visible focused tip: \"Pages per Offset:\"",
                      "    msctls_updown32 #1902 \"\" enabled visible position 1 range 1..999", "> --cancel",
                      PageLine(kAdvancedPage, "Advanced"), "      item 2 level 2 \"Offset Stacking\" changed once " + offsets,
                      "> --item Offset Stacking=Offset Every Few Sets", "dialog \"Offset Every Few Sets\"",
                      "    Edit #1911 \"1\" enabled visible focused tip: \"Sets per Offset:\"",
                      "> --set SPN_D044_OffsetSets=5", "    Edit #1911 \"5\" enabled visible tip: \"Sets per Offset:\"",
                      "> --ok",
                      "      item 2 level 2 \"Offset Stacking\" changed once list: \"Off\", \"Offset Every Few Pages\", "
                      "*\"Offset Every Few Sets\"",
                      "> Cancel"});
}

// The printer properties' configuration page: its title names the printer,
// the numbers carry their unit texts, and the font substitution table has
// one item per TrueType font with its substitute among the device fonts.
// A substitute chosen and applied is stored in the printer data; Defaults
// puts the table back to the one the printer was installed with.
TEST_F(SheetWalkTest, TheConfigurationPageStoresAChangedFontSubstituteAndDefaultsPutTheTableBack) {
  std::string out, err;
  ASSERT_EQ(Run({"--printer-properties", "--page", "2", "--item", "Courier New=#2", "--apply"}, out, err), 0)
      << out << err;
  EXPECT_EQ(err, "");
  ExpectInOrder(out, {"page 2 of 3 \"Configuration of KP Sample\"",
                      "      item 0 level 1 \"Printer Memory\" number 4096 range 1024..65536 unit \"KB\"",
                      "      item 1 level 1 \"Job Time-out\" number 0 range 0..999 unit \"seconds\"",
                      "      item 3 level 1 \"Smallest Font Size as Outline\" number 100 range 1..999 unit \"points\"",
                      "      item 5 level 1 \"DEVMODE Emulation\" list: \"On\", *\"Off\"",
                      "      item 6 level 1 \"Font Substitution Table\" collapsed header",
                      "      item 7 level 2 \"Arial\" font substitute \"Times Roman (Printer)\" of 3",
                      "      item 11 level 2 \"Courier New\" font substitute \"Download as Soft Font\" of 3",
                      "      item 18 level 1 \"Defaults\" push button", "> --item Courier New=#2",
                      "      item 11 level 2 \"Courier New\" changed once font substitute \"Helvetica (Printer)\" of 3",
                      "sheet ended: CPSUI_OK (applied)",
                      "after the sheet: font substitution table (printer data \"FontSubTable\", 70 bytes, "
                      "\"FontSubTableSize\" 70): 2 entries",
                      "  \"Arial\" -> \"Times\"", "  \"Courier New\" -> \"Helvetica\""});

  ASSERT_EQ(Run({"--printer-properties", "--page", "2", "--item", "Courier New=#2", "--push-item", "Defaults", "--apply"},
                out, err),
            0)
      << out << err;
  ExpectInOrder(out, {"> --push-item Defaults",
                      "      item 7 level 2 \"Arial\" font substitute \"Times Roman (Printer)\" of 3",
                      "      item 11 level 2 \"Courier New\" changed once font substitute \"Download as Soft Font\" of 3",
                      "after the sheet: font substitution table (printer data \"FontSubTable\", 26 bytes, "
                      "\"FontSubTableSize\" 26): 1 entry",
                      "  \"Arial\" -> \"Times\""});

  // A cancelled sheet leaves the table as the printer's initialisation stored it.
  ASSERT_EQ(Run({"--printer-properties", "--page", "2", "--item", "Courier New=#2"}, out, err), 0) << out << err;
  ExpectInOrder(out, {"sheet ended: CPSUI_CANCEL", "after the sheet: font substitution table (printer data "
                                                   "\"FontSubTable\", 26 bytes, \"FontSubTableSize\" 26): 1 entry"});
}

// The DEVMODE-emulation switch shows whether the driver's ".cfg" has the
// section "DME,1": the sample's has none; a copy of the sample whose ".cfg"
// has it shows the switch on.
TEST_F(SheetWalkTest, TheEmulationSwitchFollowsTheDriversConfiguration) {
  std::string out, err;
  ASSERT_EQ(Run({"--printer-properties", "--page", "2"}, out, err), 0) << out << err;
  ExpectInOrder(out, {"> --page 2", "      item 5 level 1 \"DEVMODE Emulation\" list: \"On\", *\"Off\""});

  const std::filesystem::path data = root_.string() + "-data";
  std::filesystem::remove_all(data);
  std::filesystem::copy(SourceDir() / "data", data, std::filesystem::copy_options::recursive);
  const std::filesystem::path cfg = data / "sample" / "KPSAMPLE.cfg";
  compat::testing::WriteHostFile(cfg, compat::testing::ReadHostFile(cfg) + "\n[DME,1]\n");
  const int code = Run({"--printer-properties", "--page", "2"}, out, err, data);
  std::filesystem::remove_all(data);
  ASSERT_EQ(code, 0) << out << err;
  ExpectInOrder(out, {"> --page 2", "      item 5 level 1 \"DEVMODE Emulation\" list: *\"On\", \"Off\""});
}

// The paper button opens its menu: printed with its ids, the current paper
// source checked, and closed without a choice; --choose takes an item by
// its text (the paper source follows it), or the action that opens the
// More Settings dialog, which the actions up to --cancel act on. A path the
// menu does not have, and --choose on a control without a menu, fail.
TEST_F(SheetWalkTest, ThePaperButtonOpensItsMenu) {
  std::string out, err;
  ASSERT_EQ(Run({"--click", "BTN_T002_PaperMenu", "--click", "BTN_T002_PaperMenu", "--choose", "Multi-Purpose Tray",
                 "--click", "BTN_T002_PaperMenu", "--choose", "More Settings...", "--cancel", "--apply"},
                out, err),
            0)
      << out << err;
  ExpectInOrder(out, {"> --click BTN_T002_PaperMenu", "  2 \"Automatic Tray Selection\" checked", "  3 \"Tray 1\"",
                      "  4 \"Tray 2\"", "  5 \"Multi-Purpose Tray\"", "  6 ---", "  7 \"&More Settings...\"",
                      "  chosen: none", PageLine(1, "Basic") + " changed",
                      "> --click BTN_T002_PaperMenu --choose Multi-Purpose Tray",
                      "  2 \"Automatic Tray Selection\" checked", "  5 \"Multi-Purpose Tray\"", "  chosen: 5",
                      PageLine(1, "Basic") + " changed", "> --click BTN_T002_PaperMenu --choose More Settings...",
                      "  2 \"Automatic Tray Selection\"", "  5 \"Multi-Purpose Tray\" checked",
                      "  chosen: 7", "dialog \"More Settings\"", "> --cancel", "> OK",
                      "      Bypass: Multi-Purpose Tray  [public field dmDefaultSource 4; core driver's keyword "
                      "InputBin=MANUAL]"});
  EXPECT_NE(out.find("menu at "), std::string::npos);

  EXPECT_EQ(Run({"--click", "BTN_T002_PaperMenu", "--choose", "Tray 9"}, out, err), 1) << out;
  EXPECT_NE(err.find("Tray 9"), std::string::npos) << err;
  EXPECT_EQ(Run({"--click", "BTN_T002_MoreSettings", "--choose", "Tray 1"}, out, err), 1) << out;
  EXPECT_EQ(err, "kphost: sheet: --click BTN_T002_MoreSettings --choose Tray 1: the control opens no menu\n");
  EXPECT_EQ(Run({"--choose", "Tray 1"}, out, err), 2);
  EXPECT_NE(err.find("--choose follows the --click that opens the menu"), std::string::npos) << err;
}

// The More button opens its dialog, whose tree the actions up to --ok or
// --cancel act on: a user name beyond its 16 characters is cut as it is
// typed; a count below its range is refused with a message when the field
// is left, and the stored count comes back; the up-down control's position
// follows the count. Cancel puts every setting of the dialog back; OK
// keeps them.
TEST_F(SheetWalkTest, TheMoreButtonOpensItsDialogAndCancelPutsTheSettingsBack) {
  std::string out, err;
  ASSERT_EQ(Run({"--click", "BTN_T002_MoreSettings", "--set", "EDT_D004_JobOwnerName=Ann Smith of Accounting",
                 "--set", "SPN_D004_CopyCount=0", "--answer", "ok", "--set", "SPN_D004_CopyCount=12", "--ok",
                 "--click", "BTN_T002_MoreSettings", "--set", "SPN_D004_CopyCount=7", "--cancel", "--click",
                 "BTN_T002_MoreSettings", "--cancel"},
                out, err),
            0)
      << out << err;
  ExpectInOrder(out, {"> --click BTN_T002_MoreSettings", "dialog \"More Settings\"",
                      "    Edit #1201 \"\" enabled visible focused tip: \"User Name:\"",
                      "    Edit #1204 \"1\" enabled visible tip: \"Copies:\"",
                      "    msctls_updown32 #1205 \"\" enabled visible position 1 range 1..999",
                      "> --set EDT_D004_JobOwnerName=Ann Smith of Accounting",
                      "    Edit #1201 \"Ann Smith of Acc\" enabled visible tip: \"User Name:\"",
                      "> --set SPN_D004_CopyCount=0",
                      "message box \"Value Out of Range\": \"Copies: enter a number from 1 to 999.\" -> ok",
                      "    Edit #1204 \"1\" enabled visible focused tip: \"Copies:\"", "> --set SPN_D004_CopyCount=12",
                      "    Edit #1204 \"12\" enabled visible tip: \"Copies:\"",
                      "    msctls_updown32 #1205 \"\" enabled visible position 12 range 1..999", "> --ok",
                      PageLine(1, "Basic") + " changed", "> --click BTN_T002_MoreSettings",
                      "    Edit #1201 \"Ann Smith of Acc\" enabled visible focused tip: \"User Name:\"",
                      "    Edit #1204 \"12\" enabled visible tip: \"Copies:\"", "> --set SPN_D004_CopyCount=7",
                      "    Edit #1204 \"7\" enabled visible tip: \"Copies:\"", "> --cancel",
                      "> --click BTN_T002_MoreSettings", "    Edit #1204 \"12\" enabled visible tip: \"Copies:\"",
                      "> --cancel", "> Cancel"});
}

// The Margin Shift button opens its dialog, which shows the sample's
// default unit, inches: the unit buttons set "Units", and the two shifts
// (kept in tenths of a millimetre) and the unit texts beside them follow
// it, in whole millimetres or in inches with one decimal. A shift beyond
// its 30 mm is refused with the range message when its field is left, and
// the stored shift comes back; OK keeps it for the next opening.
TEST_F(SheetWalkTest, TheMarginShiftDialogShowsItsShiftsInTheUnitChosen) {
  std::string out, err;
  ASSERT_EQ(Run({"--click", "BTN_T002_MarginShift", "--set", "RBN_D028_Millimeter=on", "--set",
                 "SPN_D028_MarginShiftSide1=5", "--set", "RBN_D028_Inches=on", "--set", "SPN_D028_MarginShiftSide1=2",
                 "--answer", "ok", "--ok", "--click", "BTN_T002_MarginShift", "--cancel"},
                out, err),
            0)
      << out << err;
  EXPECT_EQ(err, "");
  ExpectInOrder(out, {"> --click BTN_T002_MarginShift",
                      "dialog \"Margin Shift\"",
                      "    Button #1402 \"Inches\" enabled visible focused checked tip: \"Inches\"",
                      "    Edit #1405 \"0.0\" enabled visible tip: \"Side 1:\"",
                      "    Static #1407 \"inch\" enabled visible",
                      "    Static #1411 \"inch\" enabled visible",
                      "> --set RBN_D028_Millimeter=on",
                      "    Static #1407 \"mm\" enabled visible",
                      "> --set SPN_D028_MarginShiftSide1=5",
                      "    Button #1401 \"mm\" enabled visible checked tip: \"mm\"",
                      "    Edit #1405 \"5\" enabled visible tip: \"Side 1:\"",
                      "    Static #1407 \"mm\" enabled visible",
                      "    Edit #1409 \"0\" enabled visible focused tip: \"Side 2:\"",
                      "    Static #1411 \"mm\" enabled visible",
                      "> --set RBN_D028_Inches=on",
                      "    Edit #1405 \"0.2\" enabled visible tip: \"Side 1:\"",
                      "    Static #1407 \"inch\" enabled visible",
                      "    Edit #1409 \"0.0\" enabled visible tip: \"Side 2:\"",
                      "    Static #1411 \"inch\" enabled visible",
                      "> --set SPN_D028_MarginShiftSide1=2",
                      "message box \"Value Out of Range\": \"Side 1: enter a number from 0.0 to 1.1.\" -> ok",
                      "    Edit #1405 \"0.2\" enabled visible focused tip: \"Side 1:\"",
                      "> --ok",
                      "> --click BTN_T002_MarginShift",
                      "    Edit #1405 \"0.2\" enabled visible tip: \"Side 1:\"",
                      "> --cancel"});
}

// The Graphics tab: the zoom slider takes the position set, and its five
// scale labels go with its state when the application zoom is turned off.
// The print position's summary names its pages, and the shifts once the
// position is adjusted, in the unit of the user's region: inches in the
// stand-in system's, millimetres with --metric.
TEST_F(SheetWalkTest, TheGraphicsTabShowsTheZoomAndThePrintPositionSummary) {
  const std::vector<std::string> position = {"--set", "CMB_T005_PrintPosition=Adjust", "--set",
                                             "SPN_T005_LeftRightShift=25", "--set", "SPN_T005_UpDownShift=10"};
  std::vector<std::string> args = {"--page", "3", "--set", "SLD_T005_AppZoomValue=150", "--set",
                                   "CHK_T005_ApplicationZoom=off"};
  args.insert(args.end(), position.begin(), position.end());
  std::string out, err;
  ASSERT_EQ(Run(args, out, err), 0) << out << err;
  EXPECT_EQ(err, "");
  ExpectInOrder(out, {"> --page 3",
                      PageLine(3, "Graphics"),
                      "    Static #10533 \"25%\" enabled visible",
                      "    Edit #1610 \"Print Position: All pages\\r\\n\" enabled visible tip: \"Summary:\" read-only",
                      "> --set SLD_T005_AppZoomValue=150",
                      "    msctls_trackbar32 #1600 \"\" enabled visible focused tip: \"Zoom:\" position 150 range 25..400",
                      "    Static #10533 \"25%\" enabled visible",
                      "    Static #10537 \"400%\" enabled visible",
                      "> --set CHK_T005_ApplicationZoom=off",
                      "    Static #10533 \"25%\" disabled visible",
                      "    Static #10534 \"100%\" disabled visible",
                      "    Static #10535 \"200%\" disabled visible",
                      "    Static #10536 \"300%\" disabled visible",
                      "    Static #10537 \"400%\" disabled visible",
                      "> --set CMB_T005_PrintPosition=Adjust",
                      "    Edit #1610 \"Print Position: All pages\\r\\nShift: X:0.00\\\", Y:0.00\\\"\" enabled visible tip: "
                      "\"Summary:\" read-only",
                      "> --set SPN_T005_UpDownShift=10",
                      "    Edit #1610 \"Print Position: All pages\\r\\nShift: X:0.10\\\", Y:0.04\\\"\" enabled visible tip: "
                      "\"Summary:\" read-only"});

  args = {"--metric", "--page", "3"};
  args.insert(args.end(), position.begin(), position.end());
  ASSERT_EQ(Run(args, out, err), 0) << out << err;
  EXPECT_EQ(err, "");
  ExpectInOrder(out, {"> --set CMB_T005_PrintPosition=Adjust",
                      "    Edit #1610 \"Print Position: All pages\\r\\nShift: X:0.0mm, Y:0.0mm\" enabled visible tip: "
                      "\"Summary:\" read-only",
                      "> --set SPN_T005_LeftRightShift=25",
                      "    Edit #1610 \"Print Position: All pages\\r\\nShift: X:2.5mm, Y:0.0mm\" enabled visible tip: "
                      "\"Summary:\" read-only",
                      "> --set SPN_T005_UpDownShift=10",
                      "    Edit #1610 \"Print Position: All pages\\r\\nShift: X:2.5mm, Y:1.0mm\" enabled visible tip: "
                      "\"Summary:\" read-only"});
}

// The Paper Guide button opens the guide on its first step. Choosing an
// envelope sends it to the multi-purpose tray with the envelope type; Next
// shows the paper, then the loading with its picture and Finish. Finish
// writes the tray, the bypass type, the size and fitting to the paper, and
// the applied sheet carries the tray. Cancelled, the guide writes nothing.
TEST_F(SheetWalkTest, ThePaperGuideLeadsToTheTrayAndCancelLeavesTheSettings) {
  std::string out, err;
  ASSERT_EQ(Run({"--click", "BTN_T002_Wayfind", "--set", "RBN_D091_Envelope=on", "--click", "BTN_D091_NEXT",
                 "--click", "BTN_D091_NEXT", "--ok", "--apply"},
                out, err),
            0)
      << out << err;
  EXPECT_EQ(err, "");
  ExpectInOrder(
      out,
      {"> --click BTN_T002_Wayfind",
       "wizard: WayfindStatus=page1 WayfindObjectType=Other WayfindPaperSize=A4 WayfindPaperType=Plain "
       "WayfindSourceTray=Tray1 WayfindGuidance=LongEdgeFirst BypassFeedOrienation=Landscape "
       "TrayFeedOrienation=Landscape",
       "dialog \"Paper Guide\"", "    Static #31103 \"1. Kind\" enabled visible",
       "    Static #31109 \"Choose the kind of paper you print on.\" enabled visible",
       "    Button #1537 \"Other\" enabled visible focused checked tip: \"Other\"",
       "    ComboBox #1543 \"Tray 1\" disabled hidden items: *\"Tray 1\", \"Multi-Purpose Tray\"",
       "    Button #1546 \"< &Back\" disabled visible", "    Button #1 \"&Finish\" disabled hidden default",
       "> --set RBN_D091_Envelope=on",
       "wizard: WayfindStatus=page1 WayfindObjectType=Envelope WayfindPaperSize=A4 WayfindPaperType=Envelope "
       "WayfindSourceTray=Bypass WayfindGuidance=LongEdgeFirst BypassFeedOrienation=Landscape "
       "TrayFeedOrienation=Landscape",
       "> --click BTN_D091_NEXT",
       "    Static #31109 \"Choose the paper's size, type and source.\" enabled visible",
       "    Button #1535 \"Envelope\" disabled hidden checked tip: \"Envelope\"",
       "    ComboBox #1541 \"Envelope\" enabled visible items: \"Plain\", \"Tab Stock 2\", \"Type 1\", "
       "*\"Envelope\", \"Postcard\"",
       "    ComboBox #1543 \"Multi-Purpose Tray\" enabled visible items: \"Tray 1\", *\"Multi-Purpose Tray\"",
       "    Button #1546 \"< &Back\" enabled visible tip: \"< Back\"",
       "    Button #1 \"&Finish\" disabled hidden default", "> --click BTN_D091_NEXT",
       "    Static #31109 \"Load the paper as shown, then click Finish.\" enabled visible",
       "    Static #31163 \"Load the paper with its long edge first.\" enabled visible",
       "    Static #1545 \"\" enabled visible picture 24301 drawn 32x24",
       "    Button #1547 \"&Next >\" disabled visible tip: \"Next >\"",
       "    Button #1 \"&Finish\" enabled visible tip: \"Finish\" default", "> --ok",
       "wizard: WayfindStatus=page0 WayfindObjectType=Envelope WayfindPaperSize=A4 WayfindPaperType=Envelope "
       "WayfindSourceTray=Bypass WayfindGuidance=LongEdgeFirst BypassFeedOrienation=Landscape "
       "TrayFeedOrienation=Landscape | finished: InputBin=Bypass PaperType=Plain BypassPaperType=Envelope "
       "PaperSize=A4 FitToNewPage=On OutputPaperSize=A4",
       "    ComboBox #1003 \"Multi-Purpose Tray\" enabled visible items: \"Automatic Tray Selection\", "
       "\"Tray 1\", \"Tray 2\", *\"Multi-Purpose Tray\"",
       "sheet ended: CPSUI_OK (applied)", "    InputBin: Paper Source",
       "      Bypass: Multi-Purpose Tray  [public field dmDefaultSource 4; core driver's keyword InputBin=MANUAL]"});

  ASSERT_EQ(Run({"--click", "BTN_T002_Wayfind", "--set", "RBN_D091_Envelope=on", "--click", "BTN_D091_NEXT",
                 "--cancel", "--apply"},
                out, err),
            0)
      << out << err;
  EXPECT_EQ(out.find("finished:"), std::string::npos) << out;
  ExpectInOrder(
      out,
      {"> --cancel",
       "wizard: WayfindStatus=page0 WayfindObjectType=Envelope WayfindPaperSize=A4 WayfindPaperType=Envelope "
       "WayfindSourceTray=Bypass WayfindGuidance=LongEdgeFirst BypassFeedOrienation=Landscape "
       "TrayFeedOrienation=Landscape | cancelled",
       "    ComboBox #1003 \"Automatic Tray Selection\" enabled visible items: *\"Automatic Tray Selection\", "
       "\"Tray 1\", \"Tray 2\", \"Multi-Purpose Tray\"",
       "sheet ended: CPSUI_OK (applied)", "    InputBin: Paper Source",
       "      Auto: Automatic Tray Selection  [public field dmDefaultSource 7; core driver's keyword InputBin=AUTO]"});
}

// Closing a sheet gives back everything it made: both sheets of the sample,
// under both core drivers, the printing preferences with the More Settings
// or the Margin Shift dialog opened and closed in between. Each count is
// back where it was before the sheet, and the plug-in may be unloaded after
// the last Release.
TEST_F(SheetWalkTest, ClosingASheetGivesBackEverythingItMade) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* dialog;  // the dialog the click opens, if any
  };
  const Case cases[] = {
      {"printing preferences with a dialog", {"--click", "BTN_T002_MoreSettings", "--ok"}, "More Settings"},
      {"printing preferences with a dialog, PostScript",
       {"--core", "ps", "--click", "BTN_T002_MoreSettings", "--ok"},
       "More Settings"},
      {"printing preferences with the margin shift",
       {"--click", "BTN_T002_MarginShift", "--set", "SPN_D028_MarginShiftSide2=0.5", "--ok"},
       "Margin Shift"},
      {"printer properties", {"--printer-properties", "--apply"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out, err;
    ASSERT_EQ(Run(c.args, out, err), 0) << out << err;
    EXPECT_EQ(err, "");
    if (c.dialog) ExpectInOrder(out, {"dialog \"" + std::string(c.dialog) + "\"", "> --ok"});
    ExpectInOrder(out, {"Release: 0", "DllCanUnloadNow: S_OK", "teardown:", "  controls: 0 (0 before the sheet)",
                        "  per-control constraint handlers: 0 (0 before the sheet)",
                        "  DllCanUnloadNow after the last Release: S_OK"});
    // Windows and GDI objects: as many as before.
    for (const char* name : {"windows", "GDI objects"}) {
      const std::string kind = name;
      const size_t at = out.find("\n  " + kind + ": ");
      ASSERT_NE(at, std::string::npos) << kind << "\n" << out;
      const std::string line = out.substr(at + 1, out.find('\n', at + 1) - at - 1);
      size_t now = 0, before = 0;
      char tail[32] = {};
      ASSERT_EQ(std::sscanf(line.c_str() + kind.size() + 4, "%zu (%zu %31s", &now, &before, tail), 3) << line;
      EXPECT_EQ(now, before) << line;
    }
  }
}

// The user's changes go through the constraint engine: two-sided printing
// dims the toner-save check box; with paper from the bypass, turning toner
// save on is refused with the numbered message, answered as scripted, and
// the applied sheet's DEVMODE and job header carry the change that was
// made.
TEST_F(SheetWalkTest, TheSamplesRulesActOnTheUsersChanges) {
  std::string out, err;
  ASSERT_EQ(Run({"--set", "CMB_T002_Duplex=Long Edge", "--set", "CMB_T002_Duplex=#1", "--set",
                 "CHK_T002_TonerSave=on", "--apply"},
                out, err),
            0)
      << out << err;
  ExpectInOrder(out, {"> --set CMB_T002_Duplex=Long Edge", PageLine(1, "Basic") + " changed",
                      "    ComboBox #1005 \"Long Edge\" enabled visible focused items: \"Off\", *\"Long Edge\", "
                      "\"Short Edge\"",
                      "    Button #1008 \"Toner Save\" disabled visible unchecked tip: \"Toner Save\"",
                      "> --set CMB_T002_Duplex=#1",
                      "    Button #1008 \"Toner Save\" enabled visible unchecked tip: \"Toner Save\"",
                      "> --set CHK_T002_TonerSave=on",
                      "    Button #1008 \"Toner Save\" enabled visible focused checked tip: \"Toner Save\"", "> OK",
                      "DEVMODE after the sheet:"});
  EXPECT_EQ(out.find("message box"), std::string::npos) << out;

  ASSERT_EQ(Run({"--set", "CMB_T002_InputBin=Multi-Purpose Tray", "--set", "CHK_T002_TonerSave=on", "--answer", "ok",
                 "--apply"},
                out, err),
            0)
      << out << err;
  ExpectInOrder(out, {"> --set CMB_T002_InputBin=Multi-Purpose Tray", "> --set CHK_T002_TonerSave=on",
                      // The message's two lines.
                      "message box \"Setting Not Available\": \"Toner Save: On cannot be used with these "
                      "settings:",
                      "Paper Source: Multi-Purpose Tray\" -> ok",
                      "    Button #1008 \"Toner Save\" enabled visible focused unchecked tip: \"Toner Save\"", "> OK",
                      "DEVMODE after the sheet:", "    InputBin: Paper Source",
                      "      Bypass: Multi-Purpose Tray  [public field dmDefaultSource 4; core driver's keyword "
                      "InputBin=MANUAL]",
                      "job header (page description language PCL, PDL kind 1):"});
  EXPECT_EQ(err, "");

  // A dimmed check box cannot be ticked: the script stops there.
  EXPECT_EQ(Run({"--set", "CMB_T002_Duplex=Long Edge", "--set", "CHK_T002_TonerSave=on", "--page", "2"}, out, err), 1);
  EXPECT_NE(err.find("is disabled"), std::string::npos) << err;
  EXPECT_EQ(out.find("> --page 2"), std::string::npos) << out;
}

// A custom paper size can be left for the fixed one it replaced (the one
// the core driver still holds): the list shows it, and the DEVMODE carries
// its paper code again. Custom Size opens the custom paper-size dialog,
// whose OK takes the size in its boxes after a question.
TEST_F(SheetWalkTest, ACustomPaperSizeGivesWayToAFixedOne) {
  std::string out, err;
  ASSERT_EQ(Run({"--set", "CMB_T002_PaperSize=Custom Size", "--answer", "ok", "--ok", "--set",
                 "CMB_T002_PaperSize=A4", "--apply"},
                out, err),
            0)
      << out << err;
  ExpectInOrder(out, {"> --set CMB_T002_PaperSize=Custom Size", "dialog \"Custom Paper Size\"", "> --ok",
                      "message box \"Custom Paper Size\": \"The size is used without storing it as a form.\" -> ok",
                      "    ComboBox #1001 \"Custom Size\" enabled visible items: \"A4\", \"Letter\", \"A3\", "
                      "*\"Custom Size\"",
                      "> --set CMB_T002_PaperSize=A4",
                      "    ComboBox #1001 \"A4\" enabled visible focused items: *\"A4\", \"Letter\", \"A3\", "
                      "\"Custom Size\"",
                      "> OK", "DEVMODE after the sheet:",
                      "      A4: A4  [public field dmPaperSize 9; core driver's keyword PaperSize=A4]"});
}

// The command line: a CONTROL the layout does not name, and malformed
// options, are refused before anything runs.
TEST_F(SheetWalkTest, BadCommandLinesAreRefused) {
  const struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--set", "CMB_T002_Nothing=A4"}, "the sample's layout has no control CMB_T002_Nothing"},
      {{"--set", "=A4"}, "--set takes CONTROL=VALUE"},
      {{"--set"}, "--set needs a value"},
      {{"--file"}, "--file needs a value (PATH)"},
      {{"--colour"}, "--colour needs a value (RRGGBB or cancel)"},
      {{"--colour", "00aa0g"}, "--colour takes six hexadecimal digits (RRGGBB) or cancel"},
      {{"--colour", "0aa00"}, "--colour takes six hexadecimal digits (RRGGBB) or cancel"},
      {{"--font"}, "--font needs a value (FACE/POINTS or cancel)"},
      {{"--font", "Arial"}, "--font takes a face and a size in points from 1 to 1000 (FACE/POINTS) or cancel"},
      {{"--font", "/12"}, "--font takes a face and a size in points from 1 to 1000 (FACE/POINTS) or cancel"},
      {{"--font", "Arial/0"}, "--font takes a face and a size in points from 1 to 1000 (FACE/POINTS) or cancel"},
      {{"--font", "Arial/1001"}, "--font takes a face and a size in points from 1 to 1000 (FACE/POINTS) or cancel"},
      {{"--font", "Arial/1x"}, "--font takes a face and a size in points from 1 to 1000 (FACE/POINTS) or cancel"},
      {{"--item", "Copies"}, "--item takes NAME=VALUE"},
      {{"--item", "Copies="}, "--item takes NAME=VALUE"},
      {{"--item"}, "--item needs a value (NAME=VALUE)"},
      {{"--push-item"}, "--push-item needs a value (NAME)"},
      {{"--push-extension"}, "--push-extension needs a value (NAME)"},
      {{"--page", "0"}, "--page takes a page number from 1, not '0'"},
      {{"--answer", "maybe"}, "--answer takes yes, no, ok or cancel, not 'maybe'"},
      {{"--core", "pcl"}, "--core takes ps"},
      {{"--app", "--printer-properties"}, "--app opens a document's sheet"},
      {{"--pictures"}, "--pictures needs a value (DIR)"},
      {{"--pictures", "a", "--pictures", "b"}, "--pictures is given more than once"},
      {{"--kind", "x"}, "unknown option --kind"},
      {{"file.txt"}, "unexpected argument 'file.txt'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    std::string out, err;
    EXPECT_EQ(Run(c.args, out, err), 2);
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
    EXPECT_EQ(out.find("sheet \""), std::string::npos) << out;
  }
}

// A sheet of the test's own: one page with a text, an edit field and a
// button that opens a modal dialog with an edit field, OK and Cancel.
class OwnSheetTest : public ::testing::Test {
 protected:
  OwnSheetTest() {
    const char module[] = R"kp(KPRESOURCE 1
RESOURCE DIALOG 100 LINES END_DIALOG
DIALOG 0 0 200 100
STYLE DS_CONTROL | WS_CHILD | WS_CAPTION
CONTROL 1001 Static "text" 7 7 100 8
CONTROL 1003 Edit "" 7 20 100 12 STYLE WS_BORDER | WS_TABSTOP
CONTROL 1002 Button "Open..." 7 40 60 14 STYLE BS_PUSHBUTTON | WS_TABSTOP
CONTROL 1004 Button "Ask" 70 40 60 14 STYLE BS_PUSHBUTTON | WS_TABSTOP
CONTROL 1005 Button "Browse..." 133 40 60 14 STYLE BS_PUSHBUTTON | WS_TABSTOP
END_DIALOG
RESOURCE DIALOG 200 LINES END_DIALOG
DIALOG 0 0 150 60
CAPTION "Options"
STYLE WS_POPUP | WS_CAPTION | DS_MODALFRAME
CONTROL 3001 Edit "" 7 7 100 12 STYLE WS_BORDER | WS_TABSTOP
CONTROL 1 Button "OK" 40 40 50 14 STYLE BS_DEFPUSHBUTTON | WS_TABSTOP
CONTROL 2 Button "Cancel" 95 40 50 14 STYLE WS_TABSTOP
END_DIALOG
)kp";
    const std::u16string path = sys_->driverDirectory() + u"\\KPPAGE.DLL";
    std::filesystem::create_directories(sys_.Host(sys_->driverDirectory()));
    compat::testing::WriteHostFile(sys_.Host(path), module);
    instance_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    answers().clear();
    chosen().clear();
  }
  ~OwnSheetTest() override {
    if (instance_) FreeLibrary(instance_);
  }

  // What the dialog answered, each time it was opened.
  static std::vector<INT_PTR>& answers() {
    static std::vector<INT_PTR> list;
    return list;
  }
  // The files the page's browse button was given.
  static std::vector<std::u16string>& chosen() {
    static std::vector<std::u16string> list;
    return list;
  }
  static INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
      EndDialog(window, LOWORD(wParam));
      return TRUE;
    }
    return message == WM_INITDIALOG;
  }
  static INT_PTR PageProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_APP) SendMessageW(GetParent(window), PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
    if (message == WM_COMMAND && LOWORD(wParam) == 1004 && HIWORD(wParam) == BN_CLICKED) {
      answers().push_back(MessageBoxW(window, u"Keep the changes?", u"Question", MB_YESNO));
      return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == 1005 && HIWORD(wParam) == BN_CLICKED) {
      WCHAR file[MAX_PATH] = {};
      OPENFILENAMEW ofn{};
      ofn.lStructSize = sizeof ofn;
      ofn.hwndOwner = window;
      ofn.lpstrFile = file;
      ofn.nMaxFile = MAX_PATH;
      ofn.Flags = OFN_NOCHANGEDIR;
      if (GetOpenFileNameW(&ofn)) chosen().push_back(file);
      return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == 1002 && HIWORD(wParam) == BN_CLICKED) {
      answers().push_back(DialogBoxParamW(reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE)),
                                          MAKEINTRESOURCEW(200), window, &DialogProc, 0));
      return TRUE;
    }
    return message == WM_INITDIALOG;
  }

  // Runs the sheet with the scripted user's step queued first.
  INT_PTR RunSheet(const compat::testing::ScriptedAnswer& step) {
    sys_->uiScript().QueueAnswer(step);
    PROPSHEETPAGEW page{};
    page.dwSize = sizeof page;
    page.dwFlags = PSP_USETITLE;
    page.hInstance = instance_;
    page.pszTemplate = MAKEINTRESOURCEW(100);
    page.pfnDlgProc = &PageProc;
    page.pszTitle = u"Only";
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE;
    header.pszCaption = u"Sheet";
    header.nPages = 1;
    header.ppsp = &page;
    return PropertySheetW(&header);
  }

  static kphost::SheetAction Action(kphost::SheetAction::Kind kind, std::string control = {}, std::string value = {}) {
    kphost::SheetAction action;
    action.kind = kind;
    action.control = std::move(control);
    action.value = std::move(value);
    action.text = "action " + action.control;
    return action;
  }

  compat::testing::TestSystem sys_;
  HMODULE instance_ = nullptr;
};

// A click that opens a dialog hands it the actions that follow, up to its
// --ok or --cancel; the sheet goes on after it.
TEST_F(OwnSheetTest, ADialogAClickOpensTakesTheActionsUpToItsOkOrCancel) {
  ASSERT_NE(instance_, nullptr);
  using Kind = kphost::SheetAction::Kind;
  const std::vector<kphost::SheetAction> actions = {
      Action(Kind::kClick, "1002"), Action(Kind::kSet, "3001", "typed"), Action(Kind::kOk),
      Action(Kind::kSet, "1003", "on the page"), Action(Kind::kClick, "1002"), Action(Kind::kCancel),
  };
  std::ostringstream out;
  EXPECT_EQ(RunSheet(kphost::SheetScriptStep(u"Sheet", actions, {}, true, out)), 1);
  EXPECT_EQ(answers(), (std::vector<INT_PTR>{IDOK, IDCANCEL}));
  const std::string text = out.str();
  // A field is left after it was typed into.
  for (const char* line : {"dialog \"Options\"\n", "    Edit #3001 \"typed\" enabled visible\n",
                           "    Edit #1003 \"on the page\" enabled visible\n", "> OK\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_TRUE(sys_->uiScript().Failures().empty()) << text;
}

// The message boxes an action brings up are printed after it, with the
// reply they got.
TEST_F(OwnSheetTest, TheMessageBoxesOfAnActionArePrintedWithTheirAnswers) {
  ASSERT_NE(instance_, nullptr);
  using Kind = kphost::SheetAction::Kind;
  sys_->messageBoxes().QueueReply(IDNO);
  std::ostringstream out;
  EXPECT_EQ(RunSheet(kphost::SheetScriptStep(u"Sheet", {Action(Kind::kClick, "1004")}, {}, false, out)), 0);
  EXPECT_EQ(answers(), (std::vector<INT_PTR>{IDNO}));
  const std::string text = out.str();
  const size_t click = text.find("> action 1004\n");
  const size_t box = text.find("message box \"Question\": \"Keep the changes?\" -> no\n");
  ASSERT_NE(click, std::string::npos) << text;
  ASSERT_NE(box, std::string::npos) << text;
  EXPECT_LT(click, box);
  EXPECT_LT(box, text.find("page 1 of 1 \"Only\"", click));
  EXPECT_TRUE(sys_->uiScript().Failures().empty()) << text;
}

// A script that ends inside the dialog, an --ok with none open, or a
// control the page does not have: the scripted user could not go on.
TEST_F(OwnSheetTest, AScriptThatRunsOutOrFindsNoDialogLeavesAFailure) {
  ASSERT_NE(instance_, nullptr);
  using Kind = kphost::SheetAction::Kind;
  const std::vector<std::vector<kphost::SheetAction>> scripts = {
      {Action(Kind::kClick, "1002"), Action(Kind::kSet, "3001", "x")},
      {Action(Kind::kOk)},
      {Action(Kind::kClick, "4444")},
      {Action(Kind::kSet, "1002", "on")},
  };
  for (const auto& actions : scripts) {
    std::ostringstream out;
    RunSheet(kphost::SheetScriptStep(u"Sheet", actions, {}, false, out));
    EXPECT_FALSE(sys_->uiScript().TakeFailures().empty()) << out.str();
  }
}

// --file answers the file dialog that the next click opens (several, the
// dialogs it opens in turn); an answer that no file dialog takes, or that
// no click follows, fails the run.
TEST_F(OwnSheetTest, AFileAnswerGoesToTheFileDialogOfTheNextClick) {
  ASSERT_NE(instance_, nullptr);
  using Kind = kphost::SheetAction::Kind;
  {
    std::ostringstream out;
    RunSheet(kphost::SheetScriptStep(
        u"Sheet", {Action(Kind::kFile, "", "C:\\Data\\a.bmp"), Action(Kind::kClick, "1005")}, {}, false, out));
    EXPECT_EQ(chosen(), (std::vector<std::u16string>{u"C:\\Data\\a.bmp"}));
    EXPECT_TRUE(sys_->uiScript().TakeFailures().empty()) << out.str();
    const auto calls = sys_->fileDialogs().Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].function, "GetOpenFileNameW");
  }
  const std::vector<std::vector<kphost::SheetAction>> failing = {
      {Action(Kind::kFile, "", "C:\\x.bmp"), Action(Kind::kClick, "1004")},
      {Action(Kind::kFile, "", "C:\\x.bmp")},
      {Action(Kind::kFile, "", "C:\\x.bmp"), Action(Kind::kFile, "", "C:\\y.bmp"), Action(Kind::kClick, "1005")},
      {Action(Kind::kClick, "1002"), Action(Kind::kFile, "", "C:\\x.bmp"), Action(Kind::kOk)},
  };
  for (const auto& actions : failing) {
    sys_->messageBoxes().QueueReply(IDNO);
    std::ostringstream out;
    RunSheet(kphost::SheetScriptStep(u"Sheet", actions, {}, false, out));
    EXPECT_FALSE(sys_->uiScript().TakeFailures().empty()) << out.str();
    sys_->uiScript().ClearAnswers();
  }
  // Of the failing scripts only the one with two answers for a click that
  // opens one dialog chose a file: the first answer; the second is left.
  EXPECT_EQ(chosen(), (std::vector<std::u16string>{u"C:\\Data\\a.bmp", u"C:\\x.bmp"}));
}

// A tree page of the common sheet is printed with its items below its tree
// view: level, name, states, kind and extension.
TEST(SheetTreePageTest, ATreePageShowsItsItems) {
  compat::testing::TestSystem sys;
  std::u16string names[] = {u"Finishing", u"Staple", u"Copies", u"Settings", u"Off", u"Corner", u"Edge",
                            u"Fold", u"More", u"Tree"};
  OPTPARAM list[3]{};
  for (int i = 0; i < 3; ++i) {
    list[i].cbSize = sizeof(OPTPARAM);
    list[i].pData = names[4 + i].data();
  }
  list[1].Flags = OPTPF_DISABLED;
  list[2].Flags = OPTPF_HIDE;
  list[2].IconID = 64002;
  OPTPARAM range[2]{};
  range[0].cbSize = range[1].cbSize = sizeof(OPTPARAM);
  range[1].IconID = 1;
  range[1].lParam = 999;
  OPTPARAM push[1]{};
  push[0].cbSize = sizeof(OPTPARAM);
  OPTTYPE types[3]{};
  const BYTE kinds[3] = {TVOT_COMBOBOX, TVOT_UDARROW, TVOT_PUSHBUTTON};
  OPTPARAM* params[3] = {list, range, push};
  const WORD counts[3] = {3, 2, 1};
  for (int i = 0; i < 3; ++i) {
    types[i].cbSize = sizeof(OPTTYPE);
    types[i].Type = kinds[i];
    types[i].Count = counts[i];
    types[i].pOptParam = params[i];
  }
  EXTCHKBOX check{};
  check.cbSize = sizeof check;
  check.pTitle = names[7].data();
  EXTPUSH more{};
  more.cbSize = sizeof more;
  more.pTitle = names[8].data();
  OPTITEM items[4]{};
  for (OPTITEM& item : items) item.cbSize = sizeof(OPTITEM);
  items[0].Level = 1;
  items[0].Flags = OPTIF_CALLBACK;
  items[0].pName = names[0].data();
  items[0].Sel = 64077;
  items[1].Level = 2;
  items[1].Flags = OPTIF_CALLBACK | OPTIF_ECB_CHECKED;
  items[1].pName = names[1].data();
  items[1].Sel = 0;
  items[1].pOptType = &types[0];
  items[1].pExtChkBox = &check;
  items[2].Level = 2;
  items[2].Flags = OPTIF_CALLBACK | OPTIF_DISABLED;
  items[2].pName = names[2].data();
  items[2].Sel = 25;
  items[2].pOptType = &types[1];
  items[3].Level = 2;
  items[3].Flags = OPTIF_CALLBACK | OPTIF_HIDE | OPTIF_EXT_IS_EXTPUSH | OPTIF_EXT_DISABLED;
  items[3].pName = names[3].data();
  items[3].pOptType = &types[2];
  items[3].pExtPush = &more;
  DLGPAGE page{};
  page.cbSize = sizeof page;
  page.pTabName = names[9].data();
  page.DlgTemplateID = DP_STD_TREEVIEWPAGE;
  COMPROPSHEETUI ui{};
  ui.cbSize = sizeof ui;
  ui.pfnCallBack = [](PCPSUICBPARAM) -> LONG { return CPSUICB_ACTION_NONE; };
  ui.pOptItem = items;
  ui.cOptItem = 4;
  ui.pDlgPage = &page;
  ui.cDlgPage = 1;
  compat::testing::CommonSheetHost host;
  ASSERT_NE(compat::testing::CommonSheetHost::Callback(host.handle(), CPSFUNC_ADD_PCOMPROPSHEETUIW,
                                                       reinterpret_cast<LPARAM>(&ui), 0),
            0);
  std::ostringstream out;
  sys->uiScript().QueueAnswer(kphost::SheetScriptStep(u"Trees", {}, {}, false, out));
  EXPECT_EQ(host.Run(u"Trees"), CPSUI_CANCEL);
  const std::string text = out.str();
  for (const char* line : {
           "page 1 of 1 \"Tree\"\n",
           "item 0 level 1 \"Finishing\" header\n",
           "item 1 level 2 \"Staple\" list: *\"Off\", \"Corner\" (disabled), \"Edge\" (hidden) (icon 64002)"
           " extension check box \"Fold\" checked\n",
           "item 2 level 2 \"Copies\" disabled number 25 range 1..999\n",
           "item 3 level 2 \"Settings\" hidden push button extension push button \"More\" disabled\n",
       })
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_TRUE(sys->uiScript().Failures().empty()) << text;
}

// A page that told the sheet it changed is printed as changed until the
// sheet applies it.
TEST(SheetPageTest, APageThatChangedIsMarkedUntilApplied) {
  compat::testing::TestSystem sys;
  struct Page {
    static INT_PTR Proc(HWND window, UINT message, WPARAM, LPARAM) {
      if (message == WM_APP) SendMessageW(GetParent(window), PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
      return message == WM_INITDIALOG;
    }
  };
  const char module[] = R"kp(KPRESOURCE 1
RESOURCE DIALOG 100 LINES END_DIALOG
DIALOG 0 0 200 100
STYLE DS_CONTROL | WS_CHILD | WS_CAPTION
CONTROL 1001 Static "text" 7 7 100 8
END_DIALOG
)kp";
  const std::u16string path = sys->driverDirectory() + u"\\KPPAGE.DLL";
  std::filesystem::create_directories(sys.Host(sys->driverDirectory()));
  compat::testing::WriteHostFile(sys.Host(path), module);
  HMODULE instance = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(instance, nullptr);
  PROPSHEETPAGEW page{};
  page.dwSize = sizeof page;
  page.dwFlags = PSP_USETITLE;
  page.hInstance = instance;
  page.pszTemplate = MAKEINTRESOURCEW(100);
  page.pfnDlgProc = &Page::Proc;
  page.pszTitle = u"Only";
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE;
  header.pszCaption = u"Sheet";
  header.nPages = 1;
  header.ppsp = &page;
  std::string before, changed, applied;
  const auto print = [](std::string& into) {
    return [&into](HWND sheet) {
      std::ostringstream out;
      kphost::PrintSheetPage(sheet, out);
      into = out.str();
    };
  };
  sys->uiScript().QueueAnswer(compat::testing::ModalScript::Sheet()
                                  .Do(compat::testing::UiAction{"before", [&](const compat::testing::ModalTarget& t) {
                                                                  print(before)(t.modal);
                                                                  SendMessageW(t.page, WM_APP, 0, 0);
                                                                  print(changed)(t.modal);
                                                                }})
                                  .PressApply()
                                  .Do(compat::testing::UiAction{"after", [&](const compat::testing::ModalTarget& t) {
                                                                  print(applied)(t.modal);
                                                                }})
                                  .PressOK());
  EXPECT_EQ(PropertySheetW(&header), 1);
  EXPECT_EQ(before.substr(0, before.find('\n')), "page 1 of 1 \"Only\"");
  EXPECT_EQ(changed.substr(0, changed.find('\n')), "page 1 of 1 \"Only\" changed");
  EXPECT_NE(changed.find("Static #1001 \"text\""), std::string::npos) << changed;
  EXPECT_EQ(applied.substr(0, applied.find('\n')), "page 1 of 1 \"Only\"");
  std::ostringstream none;
  kphost::PrintSheetPage(nullptr, none);
  EXPECT_EQ(none.str(), "no page is shown\n");
  EXPECT_TRUE(sys->uiScript().Failures().empty());
  FreeLibrary(instance);
}

// The Color tab's image-type preview: its bitmap follows the output colour,
// the image type and the image adjustment (the sample's page language is
// PCL), and the page's snapshot holds the last one.
TEST_F(SheetWalkTest, TheImageTypePreviewFollowsTheColourSettings) {
  const std::filesystem::path shots = root_.string() + "-color";
  std::filesystem::remove_all(shots);
  std::string out, err;
  ASSERT_EQ(Run({"--page", std::to_string(kColorPage), "--set", "CMB_T009_OutputColor=Automatic", "--set", "CMB_T009_ImageType=Photo",
                 "--set", "CMB_T009_ImageAdjustmentMode=Color Management", "--snapshot", shots.string()},
                out, err),
            0)
      << out << err;
  // Black and white: the monochrome picture; colour Photo: 128 | 8; the
  // colour-management adjustment: 640, whatever the image type.
  const std::string picture = "    Static #1808 \"\" enabled visible picture ";
  ExpectInOrder(out, {PageLine(kColorPage, "Color"), picture + "59029 drawn 16x12",
                      "> --set CMB_T009_OutputColor=Automatic", picture + "59063 drawn 16x12",
                      "> --set CMB_T009_ImageType=Photo", picture + "59066 drawn 16x12",
                      "> --set CMB_T009_ImageAdjustmentMode=Color Management", picture + "59053 drawn 16x12",
                      "snapshot of page " + std::to_string(kColorPage) + ": " + (shots / ("page-" + std::to_string(kColorPage) + ".bmp")).string() + " (378x354)", "> Cancel"});
  std::ifstream file(shots / ("page-" + std::to_string(kColorPage) + ".bmp"), std::ios::binary);
  const std::string bmp((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(shots);
  // The frame of picture 59053 is purple (160, 0, 160): the page's
  // picture holds that colour.
  ASSERT_GT(bmp.size(), 54u);
  EXPECT_NE(bmp.find(std::string("\xA0\x00\xA0", 3), 54), std::string::npos);
}

// The Layout tab's orientation picture: its line names the bitmap of the
// option shown and the size drawn, and the snapshot of the page holds it
// pixel for pixel, the folded corner's magenta showing the page behind.
TEST_F(SheetWalkTest, ThePicturesFollowTheOptionAndTheSnapshotHoldsThem) {
  const std::filesystem::path shots = root_.string() + "-shots";
  std::filesystem::remove_all(shots);
  std::string out, err;
  ASSERT_EQ(Run({"--page", "2", "--set", "RBN_T004_Landscape=on", "--snapshot", shots.string()}, out, err), 0)
      << out << err;
  ExpectInOrder(out, {PageLine(2, "Layout"), "    Static #1130 \"\" enabled visible picture 24300 drawn 24x32",
                      "> --set RBN_T004_Landscape=on", "    Static #1130 \"\" enabled visible picture 24301 drawn 32x24",
                      "snapshot of page 1: " + (shots / "page-1.bmp").string() + " (378x354)",
                      "snapshot of page 2: " + (shots / "page-2.bmp").string() + " (378x354)", "> Cancel"});
  std::ifstream file(shots / "page-2.bmp", std::ios::binary);
  const std::string bmp((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(shots);
  ASSERT_GT(bmp.size(), 54u);
  ASSERT_EQ(bmp.substr(0, 2), "BM");
  const auto u32 = [&bmp](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bmp[at])) | static_cast<uint32_t>(static_cast<uint8_t>(bmp[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bmp[at + 2])) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(bmp[at + 3])) << 24;
  };
  const int w = static_cast<int>(u32(18)), h = static_cast<int>(u32(22));
  ASSERT_EQ(w, 378);
  ASSERT_EQ(h, 354);
  ASSERT_EQ(bmp[28], 24);
  const size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
  ASSERT_EQ(bmp.size(), 54 + stride * static_cast<size_t>(h));
  // (red, green, blue) of a pixel, (0, 0) the top left.
  const auto rgb = [&](int x, int y) {
    const size_t at = 54 + static_cast<size_t>(h - 1 - y) * stride + static_cast<size_t>(x) * 3;
    return (static_cast<uint32_t>(static_cast<uint8_t>(bmp[at + 2])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bmp[at + 1])) << 8) | static_cast<uint8_t>(bmp[at]);
  };
  // Nothing else of the page's upper part has pixels of its own (the
  // finishing preview starts 92 dialog units down, at 149 pixels): the
  // picture is what is not white there.
  int left = w, top = h, right = -1, bottom = -1;
  for (int y = 0; y < std::min(h, 149); ++y)
    for (int x = 0; x < w; ++x)
      if (rgb(x, y) != 0xFFFFFF) {
        left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
      }
  ASSERT_GE(right, 0) << "no picture on the page";
  // Landscape is 32 x 24. The window grew to 32 x 32 for Portrait before;
  // what its lowest rows show is not this picture's, so they are not checked.
  EXPECT_EQ(right - left + 1, 32);
  EXPECT_GE(bottom - top + 1, 24);
  EXPECT_EQ(rgb(left, top), 0x000000u);       // the page's frame
  EXPECT_EQ(rgb(right, top), 0xFFFFFFu);      // the folded corner: transparent
  EXPECT_EQ(rgb(left + 5, top + 8), 0x005AC8u);  // a line of text
}

// --pictures: the controls drawn during the run, each as it was drawn last,
// also when its page is not the one shown at the end; a control nothing
// drew into has no picture.
TEST_F(SheetWalkTest, TheDrawnControlsArePicturedUnderTheirNames) {
  const std::filesystem::path dir = root_.string() + "-pictures";
  std::filesystem::remove_all(dir);
  std::string out, err;
  ASSERT_EQ(Run({"--pictures", dir.string()}, out, err), 0) << out << err;
  const std::filesystem::path file = dir / "BMP_T004_Orientation.bmp";
  ExpectInOrder(out, {PageLine(2, "Layout"), "picture of BMP_T004_Orientation: " + file.string() + " (24x32)",
                      "> Cancel"});
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) written.push_back(entry.path().filename().string());
  std::sort(written.begin(), written.end());
  // The sample's controls that draw: the orientation picture, the image-type
  // preview, the special pages' Add pictures and page-order arrows, the
  // finishing preview, the watermark tab's preview, the basic tab's
  // favorites combo and the paper tab's web-site picture.
  EXPECT_EQ(written, (std::vector<std::string>{"BMP_T003_Corporation.bmp", "BMP_T004_Orientation.bmp",
                                               "BMP_T009_ImageTypePreview.bmp", "BMP_T010_AddCovers.bmp", "BMP_T010_AddExceptions.bmp",
                                               "BMP_T010_AddInserts.bmp", "BMP_T013_FinishingBitmap.bmp",
                                               "BMP_T014_wmPreviewBitmap.bmp", "BTN_T010_DecreasePageOrder.bmp",
                                               "BTN_T010_IncreasePageOrder.bmp", "CMB_T003_SelectFavoriteName.bmp"}));
  std::ifstream in(file, std::ios::binary);
  const std::string bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(dir);
  ASSERT_EQ(bmp.size(), 54u + 72u * 32u);  // 24 pixels of 3 bytes a row
  // (red, green, blue) of a pixel, (0, 0) the top left.
  const auto rgb = [&bmp](int x, int y) {
    const size_t at = 54 + static_cast<size_t>(31 - y) * 72 + static_cast<size_t>(x) * 3;
    return (static_cast<uint32_t>(static_cast<uint8_t>(bmp[at + 2])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bmp[at + 1])) << 8) | static_cast<uint8_t>(bmp[at]);
  };
  // The upright page: its frame, its folded corner showing the page behind.
  EXPECT_EQ(rgb(0, 0), 0x000000u);
  EXPECT_EQ(rgb(23, 0), 0xFFFFFFu);
  EXPECT_EQ(rgb(23, 31), 0x000000u);
  EXPECT_EQ(rgb(4, 8), 0x005AC8u);
}

}  // namespace
