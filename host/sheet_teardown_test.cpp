/*
 * Checks the teardown record without a plug-in or a sheet: debugger lines are literals and the
 * record's fields are set by hand. The tests go from parsing one line, through choosing among
 * several, to the text that Print and Leftovers produce. That text is compared whole, so a change
 * to its wording, order or plurals has to be made here as well.
 */
#include "host/sheet_teardown.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using kphost::ParseSheetObjects;
using kphost::PluginObjectCounts;
using kphost::SheetTeardown;

// The plug-in's lines are taken by their stage; anything else about them
// refuses the line.
TEST(SheetTeardownTest, OnlyTheStagesLinesGiveCounts) {
  struct Case {
    const char16_t* line;
    const char16_t* stage;
    bool taken;
    long controls;
    long handlers;
  };
  // The first three rows differ in their line end: a line feed, a carriage return with a line
  // feed, and none. Each row after them is refused for one reason: another stage, a sign, ten
  // digits, trailing words, no digits, a missing blank after the comma, another trace, and an
  // empty text.
  const Case cases[] = {
      {u"Sheet objects at INIT: 0 controls, 0 per-control constraint handlers\n", u"INIT", true, 0, 0},
      {u"Sheet objects at DESTROY: 12 controls, 3 per-control constraint handlers\r\n", u"DESTROY", true, 12, 3},
      {u"Sheet objects at DESTROY: 12 controls, 3 per-control constraint handlers", u"DESTROY", true, 12, 3},
      {u"Sheet objects at DESTROY: 12 controls, 3 per-control constraint handlers\n", u"INIT", false, 0, 0},
      {u"Sheet objects at INIT: -1 controls, 0 per-control constraint handlers\n", u"INIT", false, 0, 0},
      {u"Sheet objects at INIT: 1234567890 controls, 0 per-control constraint handlers\n", u"INIT", false, 0, 0},
      {u"Sheet objects at INIT: 1 controls, 0 per-control constraint handlers and more\n", u"INIT", false, 0, 0},
      {u"Sheet objects at INIT: controls, 0 per-control constraint handlers\n", u"INIT", false, 0, 0},
      {u"Sheet objects at INIT: 1 controls,0 per-control constraint handlers\n", u"INIT", false, 0, 0},
      {u"Page initialisation: Duplex None -> DuplexLongEdge\n", u"INIT", false, 0, 0},
      {u"", u"INIT", false, 0, 0},
  };
  for (const Case& c : cases) {
    const std::optional<PluginObjectCounts> counts = ParseSheetObjects(c.line, c.stage);
    // A wrong row ends the test here, so the rows after it do not run. The message narrows the
    // line character by character, which is enough for these ASCII texts.
    ASSERT_EQ(counts.has_value(), c.taken) << std::string(c.line, c.line + std::char_traits<char16_t>::length(c.line));
    // The zeros in the refused rows are never compared.
    if (!counts) continue;
    EXPECT_EQ(counts->controls, c.controls);
    EXPECT_EQ(counts->cstHandlers, c.handlers);
  }
}

// The first INIT of the texts read and the last DESTROY count.
TEST(SheetTeardownTest, TheFirstInitAndTheLastDestroyCount) {
  const std::vector<std::u16string> texts = {
      u"Sheet objects at DESTROY: 9 controls, 9 per-control constraint handlers\n",  // before `from`
      u"Sheet objects at INIT: 1 controls, 0 per-control constraint handlers\n",
      u"Sheet objects at DESTROY: 4 controls, 2 per-control constraint handlers\n",
      u"Sheet objects at INIT: 4 controls, 2 per-control constraint handlers\n",
      u"Sheet objects at DESTROY: 1 controls, 0 per-control constraint handlers\n",
  };
  SheetTeardown teardown;
  // Reading from index 1, the INIT line with 1 and 0 is kept and the one with 4 and 2 ignored,
  // while the DESTROY line with 4 and 2 gives way to the last one, with 1 and 0.
  teardown.ReadPluginLines(texts, 1);
  // Both must be present before the lines below dereference them.
  ASSERT_TRUE(teardown.atInit && teardown.atDestroy);
  EXPECT_EQ(teardown.atInit->controls, 1);
  EXPECT_EQ(teardown.atDestroy->controls, 1);
  EXPECT_EQ(teardown.atDestroy->cstHandlers, 0);
}

// Whatever the sheet did not give back is named.
TEST(SheetTeardownTest, EveryLeftoverIsNamed) {
  // Three windows and one font are held on both sides, which shows that only a difference counts
  // as a leftover, not a number above zero.
  SheetTeardown clean;
  clean.atInit = PluginObjectCounts{0, 0};
  clean.atDestroy = PluginObjectCounts{0, 0};
  clean.windowsBefore = clean.windowsAfter = 3;
  clean.gdiBefore.fonts = clean.gdiAfter.fonts = 1;
  clean.canUnload = S_OK;
  EXPECT_EQ(clean.Leftovers(), std::vector<std::string>{});
  std::ostringstream printed;
  clean.Print(printed);
  EXPECT_EQ(printed.str(),
            "teardown:\n"
            "  controls: 0 (0 before the sheet)\n"
            "  per-control constraint handlers: 0 (0 before the sheet)\n"
            "  windows: 3 (3 before the sheet)\n"
            "  GDI objects: 1 (1 before the sheet)\n"
            "  DllCanUnloadNow after the last Release: S_OK\n");

  // The copy keeps the earlier counts, so 4 windows against 3 leave "1 window" and 3 fonts against
  // 1 leave "2 fonts". Kinds left untouched here, such as icons, must not appear in the list.
  SheetTeardown leaky = clean;
  leaky.atDestroy = PluginObjectCounts{2, 1};
  leaky.windowsAfter = 4;
  leaky.gdiAfter.fonts = 3;
  leaky.gdiAfter.brushes = 1;
  leaky.gdiAfter.pens = 2;
  leaky.canUnload = S_FALSE;
  EXPECT_EQ(leaky.Leftovers(), (std::vector<std::string>{"2 controls", "1 per-control constraint handler", "1 window",
                                                         "2 fonts", "1 brush", "2 pens",
                                                         "DllCanUnloadNow answered S_FALSE after the last Release"}));

  // Everything not set keeps its default, so windowsAfter is 0 and 2 windows are missing. With
  // neither stage reported, the list has the two missing reports and no comparison of controls or
  // handlers.
  SheetTeardown unreported;
  unreported.canUnload = std::nullopt;
  unreported.windowsBefore = 2;
  EXPECT_EQ(unreported.Leftovers(),
            (std::vector<std::string>{"the plug-in reported no controls at INIT",
                                      "the plug-in reported no controls at DESTROY", "2 windows fewer than before",
                                      "the plug-in was not unloaded"}));
}

}  // namespace
