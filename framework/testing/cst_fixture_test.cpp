// The description builder and the model fixture that the constraint tests
// stand on: what is built is what the description reader and the manager
// give back.
#include "framework/testing/cst_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/platform/text_conv.h"
#include "framework/settings/customize_info.h"

namespace Kppf {
namespace {

using testing::DescNode;
using testing::DescriptionBuilder;

// The table pins where a value may stay bare. One balanced parenthesised group at the end is
// accepted, even with nested groups, but text after its closing parenthesis or an unmatched
// parenthesis forces quotes. LIST(A,B) stays bare while LIST(A, B) is quoted, because the reader
// would drop that blank from a plain token. Inside quotes the percent sign is the escape
// character, so 50% is written as 50%% and an inner quote gets a percent sign before it. The empty
// value becomes a bare pair of quotes.
TEST(DescriptionBuilderTest, ValuesAreQuotedUnlessThePlainTokenReadsBackTheSame) {
  struct Case {
    std::string value;
    std::string written;
  } cases[] = {
      {"A4", "A4"},
      {"@CM_A-@CM_B*@CM_C", "@CM_A-@CM_B*@CM_C"},
      {"LIST(Duplex.LIST(A,B),NOTALLOW,NONE)", "LIST(Duplex.LIST(A,B),NOTALLOW,NONE)"},
      {"Copies#RANGE(1,10)", "Copies#RANGE(1,10)"},
      {"two words", "\"two words\""},
      {"LIST(A)+LIST(B)", "\"LIST(A)+LIST(B)\""},
      {"LIST(A, B)", "\"LIST(A, B)\""},
      {"(open", "\"(open\""},
      {"close)", "\"close)\""},
      {"50%", "\"50%%\""},
      {"say \"hi\"", "\"say %\"hi%\"\""},
      {"a//b", "\"a//b\""},
      {"x*%y", "\"x*%%y\""},
      {"{", "\"{\""},
      {"", "\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(DescNode::Quoted(c.value), c.written) << c.value;
}

TEST(DescriptionBuilderTest, NodesAreWrittenWithTheirChildrenInBraces) {
  DescriptionBuilder d;
  d.Global("*ModelID:", "0x1230");
  DescNode& macro = d.Macro("CM_Paper");
  // Child answers the new child and With answers the node it was called on, so this chain descends
  // from macro to the switch to the case, and the return lands in the case. The next statement has
  // to begin at macro again to add a return beside the switch.
  macro.Child("*Switch:", "Duplex").Child("*Case:", "LIST(None)").With("*Return:", "LIST(A4,A3)");
  macro.With("*Return:", "LIST(A4)");
  EXPECT_EQ(d.Text(),
            "*ModelID: 0x1230\n"
            "*ConstraintMacro: CM_Paper\n{\n"
            "*Switch: Duplex\n{\n*Case: LIST(None)\n{\n*Return: LIST(A4,A3)\n}\n}\n"
            "*Return: LIST(A4)\n"
            "}\n");
  // Compares addresses: Find must hand back the very node that Macro returned, not an equal one.
  EXPECT_EQ(d.Find("*ConstraintMacro:", "CM_Paper"), &macro);
  EXPECT_EQ(d.Find("*ConstraintMacro:", "CM_Other"), nullptr);
  // Counts direct children only, here the switch and the outer return; the case and its return lie
  // deeper.
  EXPECT_EQ(macro.ChildCount(), 2u);
}

class CstModelFixtureTest : public testing::CstModelTest {
 protected:
  // The value texts of the parent's children with `key`, through the reader.
  std::vector<std::string> Values(const DescriptionNodeRef* parent, const char* key) {
    // A null parent stands for the top level of the description. A failed lookup is reported with
    // its key but does not stop the test, and the caller then compares whatever was collected.
    std::vector<std::string> values;
    EXPECT_TRUE(Access().GetChildValues(parent, key, values, false)) << key;
    return values;
  }
};

TEST_F(CstModelFixtureTest, TheReaderGivesBackWhatWasBuilt) {
  DescriptionBuilder d;
  // The product text holds blanks, quotes and a percent sign, so it survives the round trip only
  // if the builder's escaping and the reader's unescaping match.
  d.Global("*DimoutNotAllowPolicy:", "NOTALLOW").Global("*Product:", "KP \"Test\" 100%");
  d.Feature("Duplex", {"None", "DuplexLongEdge"});
  d.Rules("DuplexAndLabel", {"LIST(Duplex.LIST(DuplexLongEdge),NOTALLOW,NONE)",
                             "LIST(PaperType.LIST(Label),CHANGE,Duplex.None,WARNING_99)"});
  // The last argument puts the group under *ForcedConstraintsArray: instead of *ConstraintsArray:,
  // which is why the later list of ordinary groups holds DuplexAndLabel alone. WithVerbatim keeps
  // the blanks in an unquoted value, so that the reader's handling of them can be checked.
  d.Rules("Forced", {"LIST(Printing:START,SILENTCHANGE,Copies.1)"}, true)
      .WithVerbatim("*Constraint:", "LIST(Duplex.LIST(None, DuplexLongEdge), DIMOUT, NONE)");
  DescNode& macro = d.Macro("CM_PaperTypes");
  macro.Child("*Switch:", "PunchHoleInMenu").Child("*Case:", "LIST(None)").With("*Return:", "LIST(Plain,Label)");
  macro.With("*Return:", "LIST(Plain)");
  // With true as second argument the node is keyed *Macro: rather than *ConstraintMacro:, and the
  // lookup below depends on that key.
  d.Macro("Other", true).With("*Return:", "@CM_PaperTypes");
  Start(d);

  EXPECT_EQ(Values(nullptr, "*Product:"), std::vector<std::string>{"KP \"Test\" 100%"});
  EXPECT_EQ(Values(nullptr, "*ConstraintsArray:"), std::vector<std::string>{"DuplexAndLabel"});
  DescriptionNodeRef group;
  ASSERT_TRUE(Access().FindChild(nullptr, "*ConstraintsArray:", 0, group));
  EXPECT_EQ(Values(&group, "*Constraint:"),
            (std::vector<std::string>{"LIST(Duplex.LIST(DuplexLongEdge),NOTALLOW,NONE)",
                                      "LIST(PaperType.LIST(Label),CHANGE,Duplex.None,WARNING_99)"}));
  DescriptionNodeRef forced;
  ASSERT_TRUE(Access().FindChildByValue(nullptr, "*ForcedConstraintsArray:", "Forced", forced));
  // The reader drops the blanks inside the parentheses of a plain value.
  EXPECT_EQ(Values(&forced, "*Constraint:"),
            (std::vector<std::string>{"LIST(Printing:START,SILENTCHANGE,Copies.1)",
                                      "LIST(Duplex.LIST(None,DuplexLongEdge),DIMOUT,NONE)"}));

  DescriptionNodeRef macroNode, switchNode, caseNode, other;
  ASSERT_TRUE(Access().FindChildByValue(nullptr, "*ConstraintMacro:", "CM_PaperTypes", macroNode));
  ASSERT_TRUE(Access().FindChild(&macroNode, "*Switch:", 0, switchNode));
  std::string text;
  ASSERT_TRUE(Access().GetNodeText(switchNode, text));
  EXPECT_EQ(text, "PunchHoleInMenu");
  ASSERT_TRUE(Access().FindChild(&switchNode, "*Case:", 0, caseNode));
  EXPECT_EQ(Values(&caseNode, "*Return:"), std::vector<std::string>{"LIST(Plain,Label)"});
  // Only the macro's own return is listed. LIST(Plain,Label) sits under the case, so seeing it
  // here would mean that the reader had flattened the nesting.
  EXPECT_EQ(Values(&macroNode, "*Return:"), std::vector<std::string>{"LIST(Plain)"});
  ASSERT_TRUE(Access().FindChildByValue(nullptr, "*Macro:", "Other", other));
  EXPECT_EQ(Values(&other, "*Return:"), std::vector<std::string>{"@CM_PaperTypes"});

  std::string policy;
  // Asks the manager rather than the reader, to show that both work from the same built
  // description.
  EXPECT_EQ(Manager().GetGlobalAttribute("*DimoutNotAllowPolicy:", policy), S_OK);
  EXPECT_EQ(policy, "NOTALLOW");
}

TEST_F(CstModelFixtureTest, BuiltFeaturesLiveInTheRealManager) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string defaultOption;
    std::string initial;  // the current option after Start
    std::string change;   // committed with SetCurrent
  } cases[] = {
      {"first option by default", {"None", "DuplexLongEdge", "DuplexShortEdge"}, "", "None", "DuplexShortEdge"},
      {"named default", {"A4", "Letter"}, "Letter", "Letter", "A4"},
      {"free text", {}, "guest", "guest", "Mia M\xC3\xBCller"},
  };
  for (const Case& c : cases) {
    DescriptionBuilder d;
    // The factory default is written equal to the initial option, so that the check at the end of
    // the loop can tell it apart from the changed current option.
    d.Feature("Subject", c.options, c.defaultOption).With("*FactoryDefault:", c.initial);
    d.Feature("Bystander", {"Off", "On"});
    Start(d);
    // A fatal assertion inside Start returns from Start alone, so the loop has to stop here itself
    // before it uses a model that was not built.
    if (HasFatalFailure()) return;
    std::vector<std::string> options;
    // The free text case has no options to enumerate; its value is bound by no list.
    if (!c.options.empty()) {
      ASSERT_EQ(Manager().EnumOptions("Subject", options, 0), S_OK) << c.name;
      EXPECT_EQ(options, c.options) << c.name;
    }
    EXPECT_EQ(Read("Subject"), c.initial) << c.name;
    SetCurrent("Subject", c.change);
    EXPECT_EQ(Current("Subject"), c.change) << c.name;
    EXPECT_EQ(Read("Subject"), c.change) << c.name;
    std::u16string wide;
    EXPECT_EQ(Manager().GetCurrentOptionW("Subject", wide), S_OK) << c.name;
    // For the free text case this covers a non-ASCII character: the two UTF-8 bytes C3 BC must
    // arrive as one wide character.
    EXPECT_EQ(wide, Utf8ToWide(c.change)) << c.name;
    // Bystander names no default, so it holds its first option, and changing Subject must not
    // disturb it.
    EXPECT_EQ(Read("Bystander"), "Off") << c.name;
    EXPECT_TRUE(Overlay().IsFeatureKnown("Subject")) << c.name;
    std::vector<std::string> factory;
    EXPECT_EQ(Manager().GetFeatureAttribute("Subject", "*FactoryDefault:", factory), S_OK) << c.name;
    EXPECT_EQ(factory, std::vector<std::string>{c.initial}) << c.name;
  }
}

TEST_F(CstModelFixtureTest, LockedFeaturesHoldInACustomisedBuildOnly) {
  for (const bool customized : {false, true}) {
    DescriptionBuilder d;
    if (customized) d.Customized();
    // Lock names On although the feature's own default is Off, its first option. The value read
    // back therefore shows whether the lock took effect.
    DescriptionBuilder::Lock(d.Feature("StapleInMenu", {"Off", "On"}), "On");
    d.Feature("Duplex", {"None", "DuplexLongEdge"});
    Start(d);
    if (HasFatalFailure()) return;
    // Made anew in each round, after Start, because it works on the manager of that round.
    CCustomizeInfo info(&Manager(), nullptr);
    EXPECT_EQ(manager_->IsCustomizedDriver(), customized);
    EXPECT_EQ(info.IsNotChangeable("StapleInMenu"), customized) << customized;
    EXPECT_FALSE(info.IsNotChangeable("Duplex")) << customized;
    EXPECT_EQ(Read("StapleInMenu"), customized ? "On" : "Off") << customized;
    EXPECT_EQ(info.IsFixedToOption("StapleInMenu", "On"), customized) << customized;
    EXPECT_FALSE(info.IsFixedToOption("StapleInMenu", "Off")) << customized;
    EXPECT_FALSE(info.IsFixedToOption("Duplex", "None")) << customized;
    // The lock refuses a change only in the customised build.
    EXPECT_EQ(Manager().SetCurrentOption("StapleInMenu", "Off") == S_OK, !customized) << customized;
    // In the customised build On shows that the refused write left the value alone. In the plain
    // build the accepted write stored the Off that was already current.
    EXPECT_EQ(Read("StapleInMenu"), customized ? "On" : "Off") << customized;
  }
}

TEST_F(CstModelFixtureTest, EitherCoreDriverAnswersItsOwnFeatures) {
  for (const bool unidrv : {true, false}) {
    DescriptionBuilder d;
    d.Feature("Duplex", {"None", "DuplexLongEdge"});
    testing::CstModelOptions options;
    options.unidrv = unidrv;
    // Manual is the second option, so reading it back proves that the default line was honoured
    // and not merely the first option taken. Resolution is left out of this text, and the overlay
    // must therefore not know it.
    options.core = "feature InputSlot\noption Auto\noption Manual\ndefault Manual\n";
    Start(d, options);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Read("InputSlot"), "Manual") << unidrv;
    EXPECT_TRUE(Overlay().IsFeatureKnown("InputSlot")) << unidrv;
    EXPECT_FALSE(Overlay().IsFeatureKnown("Resolution")) << unidrv;
    // A feature of the description must still answer beside the core driver's own, whichever core
    // is in use.
    EXPECT_EQ(Read("Duplex"), "None") << unidrv;
  }
}

}  // namespace
}  // namespace Kppf
