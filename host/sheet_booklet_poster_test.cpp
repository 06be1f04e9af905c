// kphost sheet on the Job tab of a QWL printer (--pdl QWL): the zoom box,
// read-only while the zoom is off and the page has no layout; the poster
// warning of a zoomed page larger than the poster, shown once when the zoom
// is committed and only under QWL; and the booklet dialog, where a sheet
// count over the printer's booklet limit turns folding and stapling off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/sheet_command_fixture.h"

namespace {

constexpr int kJobPage = 9;

class SheetBookletPosterTest : public kphost::testing::SheetCommandTest {
 protected:
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
  }
};

// Unchecked, the zoom shows the fit of the paper to the output paper and
// cannot be typed into; checked again it is 100 percent and takes the focus.
TEST_F(SheetBookletPosterTest, TheZoomBoxIsReadOnlyWhileTheZoomIsOffWithoutALayout) {
  std::string out, err;
  ASSERT_EQ(Run({"--pdl", "QWL", "--page", std::to_string(kJobPage), "--set", "CHK_T013_ApplicationZoom=off",
                 "--set", "CHK_T013_ApplicationZoom=on"},
                out, err),
            0)
      << out << err;
  const std::string page = PageLine(kJobPage, "Job") + " changed";
  ExpectInOrder(out, {"the printer's page language (PDLKind): QWL", "> --set CHK_T013_ApplicationZoom=off", page,
                      "    Edit #2951 \"85\" disabled visible tip: \"Zoom:\" read-only",
                      "    ComboBox #2953 \"Normal\" enabled visible items: *\"Normal\", \"Poster\", \"Booklet\"",
                      "> --set CHK_T013_ApplicationZoom=on", page,
                      "    Edit #2951 \"100\" enabled visible focused tip: \"Zoom:\""});
}

// A4 on a 2 x 2 poster zoomed to 400 percent: the page is twice the
// poster's width. Under QWL message 25 lists the other watched settings
// (not the page layout, not the zoom itself) once; under PCL nothing is
// checked.
TEST_F(SheetBookletPosterTest, AZoomedPageLargerThanThePosterIsWarnedOnceUnderQwl) {
  const std::string warning =
      "message box \"Poster\": \"With Zoom '400' the zoomed page is larger than the poster; part of it is not "
      "printed:Paper Size: A4Output Paper Size: LetterZoom the application's pages: OnPoster Mode: 2 x 2\" -> ok";
  struct Case {
    const char* pdl;
    size_t warnings;
  };
  for (const Case& c : {Case{"QWL", 1}, Case{"PCL", 0}}) {
    SCOPED_TRACE(c.pdl);
    std::vector<std::string> args = {"--pdl", c.pdl, "--page", std::to_string(kJobPage), "--set",
                                     "CMB_T013_PageLayout=Poster", "--set", "EDT_T013_SpecifyZoomValue=400"};
    if (c.warnings > 0) args.insert(args.end(), {"--answer", "ok"});
    std::string out, err;
    ASSERT_EQ(Run(args, out, err), 0) << out << err;
    EXPECT_EQ(Count(out, "message box "), c.warnings) << out;
    EXPECT_EQ(Count(out, warning), c.warnings) << out;
    ExpectInOrder(out, {"> --set EDT_T013_SpecifyZoomValue=400", PageLine(kJobPage, "Job") + " changed",
                        "    Edit #2951 \"400\" enabled visible tip: \"Zoom:\""});
  }
}

// A booklet divided into parts, folded and stapled: a part of 16 sheets is
// over the limit of 15 and leaving the count turns the finishing and the
// fold off; 15 sheets keep them.
TEST_F(SheetBookletPosterTest, ASheetCountOverTheBookletLimitTurnsFoldingAndStaplingOff) {
  struct Case {
    const char* sheets;
    const char* finishing;
    const char* folding;
  };
  for (const Case& c : {Case{"16", "Off", "Off"}, Case{"15", "Fold and Staple", "Fold and Staple, Several Sheets"}}) {
    SCOPED_TRACE(c.sheets);
    std::string out, err;
    const std::string count = std::string("EDT_D016_SheetsPerSubsets=") + c.sheets;
    ASSERT_EQ(Run({"--pdl", "QWL", "--page", std::to_string(kJobPage), "--set", "CMB_T013_PageLayout=Booklet",
                   "--click", "BTN_T013_BookletCreation", "--set", "CMB_D016_Divide=Custom", "--set",
                   "CMB_D016_BookletFinishing=Fold and Staple", "--set",
                   "CMB_D016_FoldingType=Fold and Staple, Several Sheets", "--set", count, "--ok"},
                  out, err),
              0)
        << out << err;
    EXPECT_EQ(Count(out, "message box "), 0u) << out;
    const bool on = std::string(c.finishing) != "Off";
    ExpectInOrder(out, {"> --set " + count, "dialog \"Booklet\"",
                        std::string("    ComboBox #2963 \"") + c.finishing + "\" enabled visible items: " +
                            (on ? "\"Off\", *\"Fold and Staple\"" : "*\"Off\", \"Fold and Staple\""),
                        std::string("    Edit #2965 \"") + c.sheets + "\" enabled visible tip: \"Sheets per Booklet:\"",
                        std::string("    ComboBox #2967 \"") + c.folding + "\" enabled visible focused items: " +
                            (on ? "\"Off\", *\"Fold and Staple, Several Sheets\""
                                : "*\"Off\", \"Fold and Staple, Several Sheets\""),
                        "> --ok", PageLine(kJobPage, "Job") + " changed"});
  }
}

// The sheet opened again on the DEVMODE an applied sheet gave back prepares
// its first page afresh and shows what the DEVMODE kept: the Job tab's A3.
TEST_F(SheetBookletPosterTest, TheReopenedSheetShowsTheSettingsTheDevmodeKept) {
  std::string out, err;
  ASSERT_EQ(Run({"--page", std::to_string(kJobPage), "--set", "CMB_T013_PaperSize=A3", "--apply", "--reopen"}, out,
                err),
            0)
      << out << err;
  const std::string reopened = "the sheet opened again on the DEVMODE it gave back:";
  const std::string a3 = "    ComboBox #2957 \"A3\" enabled visible items: \"A4\", \"Letter\", *\"A3\", \"Custom Size\"";
  ExpectInOrder(out, {"sheet ended: CPSUI_OK (applied)", "DEVMODE after the sheet:", reopened, "Release: 0",
                      "CreateInstance(IPrintOemUI2): S_OK",
                      "DocumentPropertySheets(INIT): S_OK, " + std::to_string(kPreferencesPages) + " pages added",
                      "sheet \"KP Sample Printing Preferences\":", "page initialisation:", PageLine(kJobPage, "Job"), a3,
                      "sheet ended: CPSUI_CANCEL"});
}

// The poster, its mode and the zoom travel with the document's DEVMODE: A4
// on a 2 x 2 poster of the Letter output paper overflows from 200 percent
// on, so the applied sheet warns when the zoom is committed (message 25,
// without the zoom in its list) and the sheet opened again on that DEVMODE
// warns at its opening (message 34, the zoom listed); 150 percent fits and
// neither sheet warns.
TEST_F(SheetBookletPosterTest, AReopenedSheetWarnsOfThePosterItWasLeftWith) {
  const std::string settings = "Paper Size: A4Output Paper Size: LetterZoom the application's pages: On";
  struct Case {
    const char* zoom;
    bool warned;
  };
  for (const Case& c : {Case{"400", true}, Case{"200", true}, Case{"150", false}}) {
    SCOPED_TRACE(c.zoom);
    std::vector<std::string> args = {"--pdl",  "QWL", "--page", std::to_string(kJobPage), "--set",
                                     "CMB_T013_PageLayout=Poster", "--set",
                                     std::string("EDT_T013_SpecifyZoomValue=") + c.zoom};
    if (c.warned) args.insert(args.end(), {"--answer", "ok", "--answer", "ok"});
    args.insert(args.end(), {"--apply", "--reopen"});
    std::string out, err;
    ASSERT_EQ(Run(args, out, err), 0) << out << err;
    const std::string changed = std::string("message box \"Poster\": \"With Zoom '") + c.zoom +
                                "' the zoomed page is larger than the poster; part of it is not printed:" + settings +
                                "Poster Mode: 2 x 2\" -> ok";
    const std::string opening = "message box \"Poster\": \"The zoomed page is larger than the poster; part of it is "
                                "not printed:" +
                                settings + "Zoom: " + c.zoom + "Poster Mode: 2 x 2\" -> ok";
    const size_t reopened = out.find("the sheet opened again on the DEVMODE it gave back:");
    ASSERT_NE(reopened, std::string::npos) << out;
    // The DEVMODE the applied sheet gave back holds them in its section.
    ExpectInOrder(out.substr(0, reopened),
                  {"DEVMODE after the sheet:", "    SpecifyZoomValue: &Zoom",
                   std::string("      \"") + c.zoom + "\" (a text)  [plug-in section, at byte 7]",
                   "    PageLayout: Page Layout", "      Poster: Poster  [plug-in section, at byte 9]"});
    EXPECT_EQ(Count(out, "message box "), c.warned ? 2u : 0u) << out;
    if (c.warned) {
      const size_t first = out.find(changed);
      const size_t second = out.find(opening);
      EXPECT_LT(first, reopened) << out;
      EXPECT_NE(second, std::string::npos) << out;
      EXPECT_GT(second, reopened) << out;
    }
    // The reopened sheet shows the layout and the zoom it was given back.
    const std::string again = out.substr(reopened);
    EXPECT_NE(again.find(std::string("    Edit #2951 \"") + c.zoom + "\" enabled visible tip: \"Zoom:\""),
              std::string::npos)
        << again;
    EXPECT_NE(again.find("    ComboBox #2953 \"Poster\" enabled visible"), std::string::npos) << again;
  }
}

// --reopen opens the applied document's sheet again.
TEST_F(SheetBookletPosterTest, ReopeningNeedsAnAppliedDocumentSheet) {
  struct Case {
    std::vector<std::string> args;
  };
  for (const Case& c : {Case{{"--reopen"}}, Case{{"--printer-properties", "--apply", "--reopen"}}}) {
    std::string out, err;
    EXPECT_EQ(Run(c.args, out, err), 2) << out << err;
    EXPECT_NE(err.find("--reopen opens an applied document's sheet again: it needs --apply, not --printer-properties"),
              std::string::npos)
        << err;
  }
}

// The poster and booklet dialog of the Job tab: with a booklet divided into
// parts, folded and stapled, a count of 16 sheets over the limit of 15 asks
// whether folding and stapling are to be switched off. Yes switches both
// off (the booklet dialog then shows them off); No puts the count held
// before back and keeps them.
TEST_F(SheetBookletPosterTest, ThePosterAndBookletDialogAsksBeforeFoldingAndStaplingGoOff) {
  struct Case {
    const char* answer;
    const char* sheets;
    const char* finishing;
    const char* folding;
  };
  const std::string question = "message box \"Change Settings\": \"Sheets per Booklet: 16 needs other settings changed. "
                               "It is used with these settings:";
  for (const Case& c : {Case{"yes", "16", "Off", "Off"},
                        Case{"no", "10", "Fold and Staple", "Fold and Staple, Several Sheets"}}) {
    SCOPED_TRACE(c.answer);
    std::string out, err;
    ASSERT_EQ(Run({"--pdl", "QWL", "--page", std::to_string(kJobPage), "--set", "CMB_T013_PageLayout=Booklet",
                   "--click", "BTN_T013_BookletCreation", "--set", "CMB_D016_Divide=Custom", "--set",
                   "CMB_D016_BookletFinishing=Fold and Staple", "--set",
                   "CMB_D016_FoldingType=Fold and Staple, Several Sheets", "--ok", "--click", "BTN_T013_PosterBooklet",
                   "--set", "SPN_D061_SheetsPerSubsets=16", "--answer", c.answer, "--ok", "--click",
                   "BTN_T013_BookletCreation", "--cancel"},
                  out, err),
              0)
        << out << err;
    EXPECT_EQ(Count(out, "message box "), 1u) << out;
    const bool on = std::string(c.finishing) != "Off";
    ExpectInOrder(out, {"> --click BTN_T013_PosterBooklet", "dialog \"Poster and Booklet\"",
                        "> --set SPN_D061_SheetsPerSubsets=16", question,
                        "Page Layout: BookletBooklet Division: CustomBooklet Finishing: Fold and Staple",
                        "These settings are changed:",
                        std::string("Booklet Finishing: OffFolding: Off\" -> ") + c.answer,
                        std::string("    Edit #3560 \"") + c.sheets + "\" enabled visible tip: \"Sheets per Booklet:\"",
                        "> --click BTN_T013_BookletCreation", "dialog \"Booklet\"",
                        std::string("    ComboBox #2963 \"") + c.finishing + "\" enabled visible items: " +
                            (on ? "\"Off\", *\"Fold and Staple\"" : "*\"Off\", \"Fold and Staple\""),
                        std::string("    Edit #2965 \"") + c.sheets + "\" enabled visible tip: \"Sheets per Booklet:\"",
                        std::string("    ComboBox #2967 \"") + c.folding + "\" enabled visible items: " +
                            (on ? "\"Off\", *\"Fold and Staple, Several Sheets\""
                                : "*\"Off\", \"Fold and Staple, Several Sheets\"")});
  }
}

// The booklet dialog's centre margin is kept in tenths of a millimetre and
// shown in the unit its buttons choose: 1.0 inch typed is 25 mm, and the
// dialog opened again (in inches, the unit it starts in) shows 1.0. The
// unit buttons are greyed out unless the page layout is Booklet.
TEST_F(SheetBookletPosterTest, TheCentreMarginIsShownInTheUnitChosen) {
  std::string out, err;
  ASSERT_EQ(Run({"--pdl", "QWL", "--page", std::to_string(kJobPage), "--click", "BTN_T013_BookletCreation", "--cancel",
                 "--set", "CMB_T013_PageLayout=Booklet", "--click", "BTN_T013_BookletCreation", "--set",
                 "SPN_D016_CenterMarginWidth=1.0", "--set", "RBN_D016_Units_Millimeter=on", "--ok", "--click",
                 "BTN_T013_BookletCreation", "--cancel"},
                out, err),
            0)
      << out << err;
  ExpectInOrder(out, {"> --click BTN_T013_BookletCreation", "    Button #3575 \"mm\" disabled visible unchecked",
                      "    Button #3576 \"Inches\" disabled visible checked", "> --cancel",
                      "> --click BTN_T013_BookletCreation", "    Button #3575 \"mm\" enabled visible unchecked tip: \"mm\"",
                      "    Edit #3579 \"0.4\" enabled visible tip: \"Centre Margin:\"",
                      "    Static #3581 \"inch\" enabled visible", "> --set RBN_D016_Units_Millimeter=on",
                      "    Edit #3579 \"25\" enabled visible tip: \"Centre Margin:\"",
                      "    msctls_updown32 #3580 \"\" enabled visible position 250 range 50..300",
                      "    Static #3581 \"mm\" enabled visible", "> --ok", "> --click BTN_T013_BookletCreation",
                      "    Button #3576 \"Inches\" enabled visible checked tip: \"Inches\"",
                      "    Edit #3579 \"1.0\" enabled visible tip: \"Centre Margin:\""});
}

// --pdl takes the page languages of the Unidrv core only, once.
TEST_F(SheetBookletPosterTest, ThePageLanguageOptionIsChecked) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--pdl", "PS"}, "--pdl takes PCL or QWL (PostScript is --core ps), not 'PS'"},
      {{"--pdl"}, "--pdl needs a value (PCL or QWL)"},
      {{"--pdl", "QWL", "--pdl", "PCL"}, "--pdl is given more than once"},
      {{"--core", "ps", "--pdl", "QWL"}, "--pdl does not go with --core ps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::string out, err;
    EXPECT_EQ(Run(c.args, out, err), 2) << out << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

}  // namespace
