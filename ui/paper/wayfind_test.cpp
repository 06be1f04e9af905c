#include "ui/paper/wayfind.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ui/testing/wayfind_fixture.h"

namespace sheetui {
namespace {

using Log = std::vector<std::string>;
using Settings = std::vector<std::pair<std::string, std::string>>;

class WayfindTest : public testing::WayfindModelTest {};

// The variables the opening fills from the real settings: the tray decides
// source and type, the page language and the fit decide which size.
TEST_F(WayfindTest, OpeningFillsTheVariablesFromTheSettings) {
  struct Case {
    const char* name;
    Settings settings;
    const char* size;
    const char* type;
    const char* tray;
  };
  const Settings base = {{"PaperSize", "A4"},       {"OutputPaperSize", "Letter"}, {"PaperType", "Tab2"},
                         {"BypassPaperType", "Envelope"}, {"FitToNewPage", "Off"},       {"PDLKind", "PCL"}};
  const Case cases[] = {
      {"a tray, no fitting", {{"InputBin", "Tray2"}}, "A4", "Tab2", "Tray1"},
      {"automatic", {{"InputBin", "Auto"}}, "A4", "Tab2", "Tray1"},
      {"the bypass", {{"InputBin", "Bypass"}}, "A4", "Envelope", "Bypass"},
      {"fitted to another size", {{"InputBin", "Tray1"}, {"FitToNewPage", "On"}}, "Letter", "Tab2", "Tray1"},
      {"QWL takes the output size", {{"PDLKind", "QWL"}, {"InputBin", "Tray1"}}, "Letter", "Tab2", "Tray1"},
      {"QWL and the same size as the paper",
       {{"PDLKind", "QWL"}, {"OutputPaperSize", "SameAsPaperSize"}, {"FitToNewPage", "On"}},
       "A4",
       "Tab2",
       "Tray1"},
  };
  // No size is a printable fixed one here: the rules of the kind of media
  // (another test's) leave source and type alone.
  dm_.macros[kMacroFixedSizeCanOutput] = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set(base);
    Set(c.settings);
    Set({{"WayfindStatus", "page0"}});
    FillWayfindVariables(&dm_, nullptr);
    EXPECT_EQ(dm_.Read("WayfindPaperSize"), c.size);
    EXPECT_EQ(dm_.Read("WayfindPaperType"), c.type);
    EXPECT_EQ(dm_.Read("WayfindSourceTray"), c.tray);
    EXPECT_EQ(dm_.Read("WayfindStatus"), "page1");
  }
}

TEST_F(WayfindTest, TheFeedDirectionSetsBothFeeds) {
  for (const auto& [direction, feed] :
       std::vector<std::pair<std::string, std::string>>{{"LR", "Landscape"}, {"FB", "Portrait"}}) {
    SCOPED_TRACE(direction);
    const std::string other = feed == "Landscape" ? "Portrait" : "Landscape";
    Set({{"pfsst_FeedDirection", direction}, {"BypassFeedOrienation", other}, {"TrayFeedOrienation", other}});
    FillWayfindVariables(&dm_, nullptr);
    EXPECT_EQ(dm_.Read("BypassFeedOrienation"), feed);
    EXPECT_EQ(dm_.Read("TrayFeedOrienation"), feed);
  }
}

// The variables are written plainly, in their order, before the kind.
TEST_F(WayfindTest, OpeningWritesPlainlyInOrder) {
  Set({{"InputBin", "Tray1"}, {"PaperType", "Plain"}});
  // The custom size, which no rule of the kind of media takes.
  dm_.pinned["PaperSize"] = "SpecifySize";
  dm_.log.clear();
  FillWayfindVariables(&dm_, nullptr);
  EXPECT_EQ(dm_.log, (Log{"plain WayfindPaperSize SpecifySize", "plain WayfindPaperType Plain",
                          "plain WayfindSourceTray Tray1", "plain BypassFeedOrienation Landscape",
                          "plain TrayFeedOrienation Landscape", "plain WayfindStatus page1",
                          "plain WayfindObjectType Other"}));
}

// The kind of media: envelope sizes before postcard sizes before printable
// fixed sizes (through the rules, which then set tray and type) before the
// paper types; the rest is "Other", written plainly.
TEST_F(WayfindTest, TheKindFollowsThePrecedenceOfItsMacros) {
  struct Case {
    const char* name;
    const char* size;
    const char* bin;
    const char* bypassType;
    const char* kind;
    const char* how;       // the log line that wrote the kind
    const char* tray;      // after the opening
    const char* type;
  };
  const Case cases[] = {
      // Letter is allowed by both size macros.
      {"envelope and postcard size", "Letter", "Bypass", "Plain", "Envelope", "plain", "Bypass", "Plain"},
      {"postcard size", "A3", "Bypass", "Plain", "Postcard", "plain", "Bypass", "Plain"},
      // A4 is a printable fixed size: "Other" through the rules, whose
      // change puts tray and type to the first tray's plain paper; the type
      // macros are not asked (the envelope type would have won).
      {"printable fixed size", "A4", "Bypass", "Envelope", "Other", "messages", "Tray1", "Plain"},
      {"envelope type", "SpecifySize", "Bypass", "Envelope", "Envelope", "plain", "Bypass", "Envelope"},
      {"postcard type", "SpecifySize", "Bypass", "Postcard", "Postcard", "plain", "Bypass", "Postcard"},
      // Written plainly: the rule of "Other" does not run, the bypass stays.
      {"anything else", "SpecifySize", "Bypass", "Plain", "Other", "plain", "Bypass", "Plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set({{"PaperSize", c.size == std::string("SpecifySize") ? "A4" : c.size},
         {"InputBin", c.bin},
         {"BypassPaperType", c.bypassType},
         {"WayfindObjectType", c.kind == std::string("Other") ? "Envelope" : "Other"}});
    // The custom size is no option of the wizard's size list: the test
    // pins what the size reads.
    dm_.pinned.clear();
    if (c.size == std::string("SpecifySize")) dm_.pinned["WayfindPaperSize"] = "SpecifySize";
    if (c.size == std::string("SpecifySize")) dm_.pinned["PaperSize"] = "SpecifySize";
    dm_.log.clear();
    FillWayfindVariables(&dm_, nullptr);
    EXPECT_EQ(dm_.Read("WayfindObjectType"), c.kind);
    EXPECT_EQ(dm_.Picked({"plain WayfindObjectType", "messages WayfindObjectType"}),
              (Log{std::string(c.how) + " WayfindObjectType " + c.kind}));
    EXPECT_EQ(dm_.Read("WayfindSourceTray"), c.tray);
    EXPECT_EQ(dm_.Read("WayfindPaperType"), c.type);
  }
}

TEST_F(WayfindTest, TheKindThroughTheRulesUsesTheConstraintSideAndTheOwner) {
  Set({{"PaperSize", "A4"}, {"InputBin", "Tray1"}});
  const HWND owner = reinterpret_cast<HWND>(0x1234);
  FillWayfindVariables(&dm_, owner);
  ASSERT_EQ(dm_.owners.size(), 1u);
  EXPECT_EQ(dm_.owners[0], owner);
  EXPECT_EQ(dm_.handlers.back(), cstHandler_.get());
}

TEST_F(WayfindTest, AnUndefinedMacroAllowsNothing) {
  EXPECT_FALSE(WayfindMacroAllows(&dm_, "@CM_NoSuchMacro", "WayfindPaperSize", "A4"));
  EXPECT_TRUE(WayfindMacroAllows(&dm_, kMacroFixedSizeCanOutput, "WayfindPaperSize", "A3"));
  EXPECT_FALSE(WayfindMacroAllows(&dm_, kMacroFixedSizeCanOutput, "WayfindPaperSize", "SpecifySize"));
  EXPECT_FALSE(WayfindMacroAllows(&dm_, kMacroFixedSizeCanOutput, "WayfindPaperSize", ""));
}

// Back and Next over the steps, and how each step is written.
TEST_F(WayfindTest, BackAndNextStepThroughThePages) {
  struct Case {
    const char* from;
    bool next;
    const char* to;
    Log writes;
  };
  const Case cases[] = {
      {"page1", false, "page1", {}},
      {"page1", true, "page2", {"plain WayfindStatus page2"}},
      {"page2", false, "page1", {"plain WayfindStatus page1"}},
      {"page2", true, "page3", {"silent WayfindStatus page3"}},
      {"page3", false, "page2", {"plain WayfindStatus page2"}},
      {"page3", true, "page3", {}},
      {"page0", false, "page0", {}},
      {"page0", true, "page0", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + (c.next ? " next" : " back"));
    Set({{"WayfindStatus", c.from}});
    dm_.log.clear();
    if (c.next) {
      WayfindStepNext(&dm_);
    } else {
      WayfindStepBack(&dm_);
    }
    EXPECT_EQ(dm_.Read("WayfindStatus"), c.to);
    EXPECT_EQ(dm_.Picked({"plain WayfindStatus", "silent WayfindStatus", "messages WayfindStatus"}), c.writes);
  }
}

// Next on the second step takes the guidance the macro gives for the size
// when it gives exactly one.
TEST_F(WayfindTest, NextTakesTheGuidanceOnlyWhenTheMacroGivesOne) {
  Set({{"WayfindStatus", "page2"}, {"WayfindPaperSize", "A3"}, {"WayfindGuidance", "LongEdgeFirst"}});
  dm_.log.clear();
  WayfindStepNext(&dm_);
  EXPECT_EQ(dm_.Read("WayfindGuidance"), "ShortEdgeFirst");
  // Plainly, before the step.
  EXPECT_EQ(dm_.Picked({"plain WayfindGuidance", "silent WayfindStatus"}),
            (Log{"plain WayfindGuidance ShortEdgeFirst", "silent WayfindStatus page3"}));

  for (const std::vector<std::string>& given :
       {std::vector<std::string>{"LongEdgeFirst", "ShortEdgeFirst"}, std::vector<std::string>{}}) {
    SCOPED_TRACE(given.size());
    Set({{"WayfindStatus", "page2"}, {"WayfindGuidance", "ShortEdgeFirst"}});
    dm_.macros[kMacroGuidance] = given;
    WayfindStepNext(&dm_);
    EXPECT_EQ(dm_.Read("WayfindGuidance"), "ShortEdgeFirst");
    EXPECT_EQ(dm_.Read("WayfindStatus"), "page3");
  }
}

// Finish writes the real settings through the constraint engine, each in
// its order, by the page language and the size.
TEST_F(WayfindTest, FinishWritesTheSettingsInOrder) {
  struct Case {
    const char* name;
    const char* pdl;
    const char* size;
    const char* tray;
    Log writes;
  };
  const Case cases[] = {
      {"PCL, the custom size", "PCL", "SpecifySize", "Tray1",
       {"silent InputBin Tray1", "silent PaperType Custom1", "silent FitToNewPage Off", "silent PaperSize SpecifySize"}},
      {"PCL, a fixed size", "PCL", "A3", "Tray1",
       {"silent InputBin Tray1", "silent PaperType Custom1", "silent FitToNewPage On", "silent PaperSize A3",
        "silent OutputPaperSize A3"}},
      {"QWL, the custom size", "QWL", "SpecifySize", "Bypass",
       {"silent InputBin Bypass", "silent BypassPaperType Custom1", "silent PaperSize SpecifySize",
        "silent OutputPaperSize SameAsPaperSize"}},
      {"QWL, a fixed size", "QWL", "Letter", "Bypass",
       {"silent InputBin Bypass", "silent BypassPaperType Custom1", "silent PaperSize Letter",
        "silent OutputPaperSize Letter"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set({{"PDLKind", c.pdl}, {"WayfindSourceTray", c.tray}, {"WayfindStatus", "page3"}});
    dm_.pinned = {{"WayfindPaperSize", c.size}, {"WayfindPaperType", "Custom1"}};
    dm_.log.clear();
    dm_.handlers.clear();
    ApplyWayfindResult(&dm_);
    EXPECT_EQ(dm_.Picked({"silent ", "messages "}), c.writes);
    for (Kppf::ICstHandler* handler : dm_.handlers) EXPECT_EQ(handler, cstHandler_.get());
    EXPECT_EQ(dm_.Picked({"plain "}), (Log{"plain WayfindStatus page0"}));
  }
}

// Against the model: the settings Finish wrote are the settings the model
// holds, the type of the bypass into the bypass's own.
TEST_F(WayfindTest, FinishChangesTheRealSettings) {
  Set({{"InputBin", "Tray2"}, {"PaperSize", "A4"}, {"PaperType", "Plain"}, {"BypassPaperType", "Plain"},
       {"FitToNewPage", "Off"}, {"WayfindPaperSize", "Letter"}, {"WayfindPaperType", "Envelope"},
       {"WayfindSourceTray", "Bypass"}, {"WayfindStatus", "page3"}});
  ApplyWayfindResult(&dm_);
  EXPECT_EQ(dm_.Read("InputBin"), "Bypass");
  EXPECT_EQ(dm_.Read("BypassPaperType"), "Envelope");
  EXPECT_EQ(dm_.Read("PaperType"), "Plain");
  EXPECT_EQ(dm_.Read("PaperSize"), "Letter");
  EXPECT_EQ(dm_.Read("FitToNewPage"), "On");
  EXPECT_EQ(dm_.Read("OutputPaperSize"), "Letter");
  EXPECT_EQ(dm_.Read("WayfindStatus"), "page0");
}

// Only the last step becomes "page0" at Finish; Cancel always ends it and
// writes nothing else.
TEST_F(WayfindTest, FinishEndsOnlyTheLastStepAndCancelAlways) {
  for (const char* status : {"page1", "page2", "page0"}) {
    SCOPED_TRACE(status);
    Set({{"WayfindStatus", status}});
    ApplyWayfindResult(&dm_);
    EXPECT_EQ(dm_.Read("WayfindStatus"), status);
  }
  for (const char* status : {"page1", "page2", "page3"}) {
    SCOPED_TRACE(status);
    Set({{"WayfindStatus", status}});
    dm_.log.clear();
    CancelWayfind(&dm_);
    EXPECT_EQ(dm_.Read("WayfindStatus"), "page0");
    EXPECT_EQ(dm_.log, Log{"plain WayfindStatus page0"});
  }
}

}  // namespace
}  // namespace sheetui
