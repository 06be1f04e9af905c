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
