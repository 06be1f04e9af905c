/*
 * Checks the layout handler's answers against small descriptions written as text. Load feeds a
 * description to the handler, the tests then ask handler_ by name, and they steer the "*Switch:"
 * blocks by writing current options into model_. Most checks run on kLayout, which repeats names
 * on purpose, places dialogs in the hierarchies and holds malformed resource references; the last
 * tests load tiny descriptions of their own. Many output lists start with an entry already in
 * them, because the handler must append and not clear.
 */
#include "ui/dialogs/layout_handler.h"

#include <gtest/gtest.h>

#include <list>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/testing/layout_fixture.h"

namespace sheetui {
namespace {

using testing::InvalidArgumentText;
using Names = std::list<std::string>;

// Every item has a block of its own: a repeated keyword without one would
// overwrite the earlier value.
constexpr char kLayout[] = R"(*ModelName: "Layout test"
*DefaultLayoutDLL: Lay
*DefaultStringDLL: Str
*Feature: RESDLL
{
  *Option: Lay
  {
    *Name: "lay.dll"
  }
  *Option: Str
  {
    *Name: "str.dll"
  }
  *Option: Bare
  {
    *Other: "x"
  }
  *Option: Again
  {
    *Name: "lay.dll"
  }
}
*LayoutHierarchy: DOCPROP
{
  *Tab: TAB_B
  {
  }
  *Tab: TAB_A
  {
    *Dialog: DLG_More
    {
    }
  }
  *PropSheet: PS_Sheet
  {
    *PropPage: PP_One
    {
    }
    *Dialog: DLG_More
    {
    }
  }
}
*LayoutHierarchy: DEVPROP
{
  *Tab: TAB_Dev
  {
  }
}
*Tab: TAB_A
{
  *Resource: RESDLL.Lay.101
  *HelpTopic: "a.htm"
  *StaticText: ST_A_First
  {
  }
  *StaticTextWithGroup: STG_A_Group
  {
    *ComboBox: CMB_A_InGroup
    {
    }
  }
  *ComboBox: CMB_A_Paper
  {
    *Resource: RESDLL.Lay.1001
    *Feature: PaperSize
    *Switch: PDL
    {
      *Case: PS
      {
        *Feature: Ignored
      }
    }
  }
  *RadioButtonsWithGroup: RBG_A_Orient
  {
    *RadioButton: RBN_A_Portrait
    {
    }
    *RadioButton: RBN_A_Landscape
    {
    }
  }
  *Menu: MN_A_Menu
  {
    *MenuItem: MI_A_One
    {
    }
  }
  *PushButton: DLG_More
  {
    *Feature: FromTheButton
  }
  *RadioButtonsWithGroup: DLG_Other
  {
    *RadioButton: RBN_A_Orphan
    {
    }
  }
  *EditBox: EDT_A_Name
  {
    *Switch: PDL
    {
      *Case: PS
      {
        *Feature: PSUser
        *HelpTopic: "ps.htm"
      }
      *Case: PCL
      {
        *Switch: Color
        {
          *Case: On
          {
            *Feature: ColorUser
          }
        }
      }
      *Default: x
      {
        *Feature: User
        *HelpTopic: "default.htm"
      }
    }
  }
}
*Tab: TAB_B
{
}
*Tab: TAB_Dev
{
}
*Dialog: DLG_More
{
  *Resource: RESDLL.Lay.201
  *Feature: FromTheDialog
}
*Dialog: DLG_Other
{
}
*Menu: MN_Top
{
  *MenuItem: MI_Top
  {
  }
}
*Dialog: DLG_R1
{
  *Resource: RESDLL.Lay.12a
  *Title: RESDLL.Lay.
  *rcNameID: RESDLL.Str.4294967295
  *SubResource: RESDLL.Str.4294967296
  *FavoriteName: RESDLL.Bare.7
}
*Dialog: DLG_R2
{
  *Resource: RESDLL.Nope.5
  *Title: Lay.5
  *rcNameID: RESDLL.Lay
  *SubResource: xxRESDLL.Lay.42
}
*Dialog: DLG_R3
{
  *Switch: PDL
  {
    *Default: x
    {
      *Resource: RESDLL.Lay.9
    }
  }
}
)";

class LayoutHandlerTest : public testing::LayoutFixture {
 protected:
  // GoogleTest makes a new fixture object for each test, so the layout is loaded again before each
  // one.
  void SetUp() override { Load(kLayout); }
};

// Without Initialize the index is empty, so a lookup by name throws before any interpreter pointer
// is used. The questions that go to the root interpreter find it null and answer false instead.
TEST(LayoutHandlerUninitialisedTest, KnowsNoName) {
  CLayoutHandler handler;
  Names names;
  std::u16string module;
  UINT id = 7;
  std::string text;
  std::vector<std::string> features;
  EXPECT_THROW(handler.GetLayoutTypeID("TAB_Basic"), std::invalid_argument);
  EXPECT_THROW(handler.EnumLayout("TAB_Basic", names, false), std::invalid_argument);
  EXPECT_THROW(handler.GetResource("TAB_Basic", "Resource", module, id), std::invalid_argument);
  EXPECT_THROW(handler.GetFeature("TAB_Basic", text), std::invalid_argument);
  EXPECT_THROW(handler.GetFeatureList("TAB_Basic", features), std::invalid_argument);
  EXPECT_THROW(handler.GetLayoutAttrID("*HelpTopic:", "TAB_Basic"), std::invalid_argument);
  EXPECT_THROW(handler.GetLayoutLevel("TAB_Basic"), std::invalid_argument);
  EXPECT_FALSE(handler.EnumResourceDlls(names));
  // The hierarchy name has to be a valid one here: even without a root interpreter, any other name
  // throws std::invalid_argument.
  EXPECT_FALSE(handler.EnumTabs("DOCPROP", names));
  EXPECT_TRUE(names.empty());
}

// Top-level items enter the work list before anything nested, and emplace keeps the first info of
// a name. So DLG_More is the dialog, although the push button of that name stands earlier in the
// text.
TEST_F(LayoutHandlerTest, IndexKeepsTheFirstOfANameWithItsTypeAndDepth) {
  struct Case {
    const char* name;
    int32_t type;
    int32_t level;
  };
  // The last number counts the enclosing items. CMB_A_Paper stands directly in the tab and gives
  // 2, CMB_A_InGroup has a group between and gives 3. RBN_A_Orphan gives 3 because its parent is
  // still the group that lost the name DLG_Other; below the dialog it would be 2.
  const Case cases[] = {
      {"TAB_A", 1, 1},
      {"TAB_Dev", 1, 1},
      // The top-level dialog wins over the push button of the same name.
      {"DLG_More", 2, 1},
      // ... and over the group: the group's control keeps its place.
      {"DLG_Other", 2, 1},
      {"RBN_A_Orphan", 17, 3},
      {"MN_Top", 24, 1},
      {"MI_Top", 25, 2},
      {"MN_A_Menu", 24, 2},
      {"MI_A_One", 25, 3},
      {"STG_A_Group", 6, 2},
      {"CMB_A_InGroup", 9, 3},
      {"RBG_A_Orient", 16, 2},
      {"RBN_A_Portrait", 17, 3},
      {"RBN_A_Landscape", 17, 3},
      {"ST_A_First", 5, 2},
      {"CMB_A_Paper", 9, 2},
      {"EDT_A_Name", 12, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(handler_.GetLayoutTypeID(c.name), c.type) << c.name;
    EXPECT_EQ(handler_.GetLayoutLevel(c.name), c.level) << c.name;
  }
  // The button and the dialog have different features, so the answer shows which of the two nodes
  // the index holds.
  std::string feature;
  ASSERT_TRUE(handler_.GetFeature("DLG_More", feature));
  EXPECT_EQ(feature, "FromTheDialog");
  // Items that only the hierarchies name are not items of the index.
  EXPECT_THROW(handler_.GetLayoutTypeID("PS_Sheet"), std::invalid_argument);
  // "Root" is only the parent name that BuildHierarchy gives to the outermost records.
  EXPECT_THROW(handler_.GetLayoutTypeID("Root"), std::invalid_argument);
}

// Lists the direct children only, so CMB_A_InGroup, which sits inside a group, appears in neither
// order.
TEST_F(LayoutHandlerTest, EnumLayoutListsByTableOrFileOrderAndAppends) {
  Names names{"kept"};
  ASSERT_TRUE(handler_.EnumLayout("TAB_A", names, false));
  // Children with the same keyword stay in description order: RBG_A_Orient comes before DLG_Other,
  // both being "*RadioButtonsWithGroup:". DLG_More is here as the tab's push button, even though a
  // lookup of that name reaches the dialog.
  EXPECT_EQ(names, (Names{"kept", "MN_A_Menu", "RBG_A_Orient", "DLG_Other", "STG_A_Group", "ST_A_First",
                          "CMB_A_Paper", "EDT_A_Name", "DLG_More"}));
  names = {"kept"};
  ASSERT_TRUE(handler_.EnumLayout("TAB_A", names, true));
  EXPECT_EQ(names, (Names{"kept", "ST_A_First", "STG_A_Group", "CMB_A_Paper", "RBG_A_Orient", "MN_A_Menu",
                          "DLG_More", "DLG_Other", "EDT_A_Name"}));
  names.clear();
  ASSERT_TRUE(handler_.EnumLayout("RBG_A_Orient", names, false));
  EXPECT_EQ(names, (Names{"RBN_A_Portrait", "RBN_A_Landscape"}));
  names.clear();
  // The combo box holds only a resource, a feature and a switch. None of these is a layout item,
  // so the call succeeds with an empty list.
  ASSERT_TRUE(handler_.EnumLayout("CMB_A_Paper", names, true));
  EXPECT_TRUE(names.empty());
}

TEST_F(LayoutHandlerTest, SwitchPicksTheCurrentCaseElseTheDefault) {
  struct Case {
    const char* pdl;    // null: the feature has no current option
    const char* color;  // null: no current option
    bool found;
    const char* feature;
    const char* help;
  };
  // An option that no case names, such as "Other", takes the default, but a feature with no
  // current option at all (the last row) takes nothing, not even the default.
  const Case cases[] = {
      {"PS", "On", true, "PSUser", "ps.htm"},
      // The chosen case holds a switch of its own; its default is not
      // consulted when a case was chosen.
      {"PCL", "On", true, "ColorUser", ""},
      {"PCL", "Off", false, "", ""},
      {"PCL", nullptr, false, "", ""},
      {"Other", "On", true, "User", "default.htm"},
      {nullptr, "On", false, "", ""},
  };
  for (const Case& c : cases) {
    // Cleared for each row, so that a null really means no current option and not the one left by
    // the row before.
    model_.current.clear();
    if (c.pdl) model_.current["PDL"] = c.pdl;
    if (c.color) model_.current["Color"] = c.color;
    std::string feature = "untouched";
    EXPECT_EQ(handler_.GetFeature("EDT_A_Name", feature), c.found) << c.pdl;
    // The feature text is compared only after a success; the rows that fail make no claim about
    // it.
    if (c.found) {
      EXPECT_EQ(feature, c.feature) << c.pdl;
    }
    // The attribute follows the same branches as the feature. With PCL and On the chosen case has
    // a feature but no help topic, so the answer is empty and "default.htm" is not borrowed from
    // the default.
    EXPECT_EQ(handler_.GetLayoutAttrID("*HelpTopic:", "EDT_A_Name"), c.help) << c.pdl;
  }
  // An item's own entry comes before its switches.
  model_.current["PDL"] = "PS";
  std::string feature;
  // The case "PS" is current and would give "Ignored", so this result can only come from the combo
  // box's own entry.
  ASSERT_TRUE(handler_.GetFeature("CMB_A_Paper", feature));
  EXPECT_EQ(feature, "PaperSize");
  EXPECT_EQ(handler_.GetLayoutAttrID("*HelpTopic:", "TAB_A"), "a.htm");
  // TAB_B has neither the attribute nor a switch; absence is reported as an empty text, not as an
  // exception.
  EXPECT_EQ(handler_.GetLayoutAttrID("*HelpTopic:", "TAB_B"), "");
}

// GetFeature remembers for each name either its own feature or that it has none. From the second
// round on the answers rest on that memory, so a switched value stored by mistake would show up as
// a stale one.
TEST_F(LayoutHandlerTest, AskedAgainAnItemFollowsItsSwitchesOnlyWithoutAnOwnFeature) {
  // The same items asked over and over while the options change: the item
  // with a feature of its own keeps it, the switched item follows the
  // options each time, an item with neither stays unbound.
  const struct {
    const char* pdl;
    const char* edit;  // EDT_A_Name's feature; null: none
  } rounds[] = {{"PS", "PSUser"}, {"Other", "User"}, {"PCL", nullptr}, {"PS", "PSUser"}, {"Other", "User"}};
  for (const auto& round : rounds) {
    model_.current["PDL"] = round.pdl;
    // "Off" matches no case of the inner switch, which has no default, so the "PCL" round finds
    // nothing. The later rounds then show that this failure is not kept either.
    model_.current["Color"] = "Off";
    std::string paper = "untouched", edit = "untouched", plain = "untouched";
    ASSERT_TRUE(handler_.GetFeature("CMB_A_Paper", paper)) << round.pdl;
    EXPECT_EQ(paper, "PaperSize") << round.pdl;
    EXPECT_EQ(handler_.GetFeature("EDT_A_Name", edit), round.edit != nullptr) << round.pdl;
    if (round.edit) {
      EXPECT_EQ(edit, round.edit) << round.pdl;
    }
    EXPECT_FALSE(handler_.GetFeature("ST_A_First", plain)) << round.pdl;
    EXPECT_TRUE(handler_.GetFeature("DLG_More", plain)) << round.pdl;
    EXPECT_EQ(plain, "FromTheDialog") << round.pdl;
  }
  // An unknown name is refused every time, not remembered.
  for (int i = 0; i < 2; ++i) {
    std::string feature;
    // GetInterpreter throws before the name is entered in m_ownFeatures, so the second pass takes
    // the same path as the first.
    EXPECT_EQ(InvalidArgumentText([&] { handler_.GetFeature("NO_SUCH_ITEM", feature); }),
              "CLayoutHandler::GetInterpreter()");
  }
}

TEST_F(LayoutHandlerTest, FeatureListCollectsEveryBranchSortedWithoutDuplicates) {
  // Made current to show that it does not matter: the features of the other case and of the
  // default are collected too.
  model_.current["PDL"] = "PS";
  // The vector is sorted as a whole, including what the caller put in. "Zed" moves to the end, and
  // "User", given here and found again in the default, is left once.
  std::vector<std::string> features{"Zed", "User"};
  ASSERT_TRUE(handler_.GetFeatureList("EDT_A_Name", features));
  EXPECT_EQ(features, (std::vector<std::string>{"ColorUser", "PSUser", "User", "Zed"}));
  features.clear();
  // An own feature keeps the switches out of the list, so "Ignored" is not collected.
  ASSERT_TRUE(handler_.GetFeatureList("CMB_A_Paper", features));
  EXPECT_EQ(features, (std::vector<std::string>{"PaperSize"}));
  features.clear();
  ASSERT_TRUE(handler_.GetFeatureList("TAB_B", features));
  EXPECT_TRUE(features.empty());
}

TEST_F(LayoutHandlerTest, GetResourceReadsTheReferenceOfEachKind) {
  struct Case {
    const char* name;
    const char* kind;
    bool found;
    const char16_t* module;  // as it is afterwards; it starts as "before"
    UINT id;
  };
  // A null module means that the row makes no claim about the module text. The two long ids lie on
  // either side of the 32-bit limit: 4294967295 is the largest that fits and the next number is
  // refused. "xxRESDLL.Lay.42" shows that text may stand before "RESDLL.".
  const Case cases[] = {
      {"TAB_A", "Resource", true, u"lay.dll", 101},
      {"DLG_More", "Resource", true, u"lay.dll", 201},
      {"DLG_R1", "Resource", false, nullptr, 0},  // a letter in the id
      {"DLG_R1", "Title", true, u"lay.dll", 0},   // an empty id
      {"DLG_R1", "Name", true, u"str.dll", 4294967295u},
      {"DLG_R1", "SubResource", false, nullptr, 0},  // beyond 32 bits
      {"DLG_R1", "FavoriteName", true, u"before", 7},  // the option names no module
      {"DLG_R2", "Resource", false, u"before", 0},    // no such option
      {"DLG_R2", "Title", false, u"before", 0},       // no "RESDLL."
      {"DLG_R2", "Name", false, u"before", 0},        // no dot after the option
      {"DLG_R2", "SubResource", true, u"lay.dll", 42},
      {"DLG_R2", "FavoriteName", false, u"before", 0},  // no entry
      {"DLG_R3", "Resource", false, u"before", 0},      // switches are not read
  };
  for (const Case& c : cases) {
    std::u16string module = u"before";
    // Starts at a value that no row expects, so each failing row proves that the id was set to 0.
    UINT id = 99;
    EXPECT_EQ(handler_.GetResource(c.name, c.kind, module, id), c.found) << c.name << " " << c.kind;
    EXPECT_EQ(id, c.id) << c.name << " " << c.kind;
    if (c.module) {
      EXPECT_EQ(module, c.module) << c.name << " " << c.kind;
    }
  }
}

TEST_F(LayoutHandlerTest, UnknownNamesAndKindsRaiseTheirTexts) {
  Names names;
  std::u16string module;
  UINT id = 0;
  std::string text;
  std::vector<std::string> features;
  struct Case {
    std::function<void()> call;
    const char* text;
  };
  // The rows with "Nope" fail in the index lookup. Those with "Bitmap" and "resource" use a known
  // item, so the lookup succeeds and the interpreter refuses the kind. Kinds and hierarchy names
  // are compared exactly, as the lower-case rows show.
  const Case cases[] = {
      {[&] { handler_.EnumLayout("Nope", names, false); }, "CLayoutHandler::GetInterpreter()"},
      {[&] { handler_.GetResource("Nope", "Resource", module, id); }, "CLayoutHandler::GetInterpreter()"},
      {[&] { handler_.GetFeature("Nope", text); }, "CLayoutHandler::GetInterpreter()"},
      {[&] { handler_.GetFeatureList("Nope", features); }, "CLayoutHandler::GetInterpreter()"},
      {[&] { handler_.GetLayoutAttrID("*HelpTopic:", "Nope"); }, "CLayoutHandler::GetInterpreter()"},
      {[&] { handler_.GetLayoutLevel("Nope"); }, "CLayoutHandler::GetInterpreter()"},
      {[&] { handler_.GetLayoutTypeID("Nope"); }, "CLayoutHandler::GetLayoutTypeID()"},
      // Names are compared byte by byte.
      {[&] { handler_.GetLayoutTypeID("tab_a"); }, "CLayoutHandler::GetLayoutTypeID()"},
      {[&] { handler_.GetResource("TAB_A", "Bitmap", module, id); }, "CDXDInterpreter::GetResource"},
      {[&] { handler_.GetResource("TAB_A", "resource", module, id); }, "CDXDInterpreter::GetResource"},
      {[&] { handler_.EnumTopLevels("Root", names); }, "CRootInterpreter::EnumTopLevels"},
      {[&] { handler_.EnumTopLevels("docprop", names); }, "CRootInterpreter::EnumTopLevels"},
      {[&] { handler_.EnumTabs("Root", names); }, "CRootInterpreter::EnumTabs"},
  };
  for (const Case& c : cases) EXPECT_EQ(InvalidArgumentText(c.call), c.text);
  // The refused listings threw before they appended anything.
  EXPECT_TRUE(names.empty());
}

TEST_F(LayoutHandlerTest, HierarchiesListDocPropFirstDepthFirst) {
  Names names{"kept"};
  ASSERT_TRUE(handler_.EnumLayoutTree("Root", names, false));
  // DLG_More is listed twice because it has two records, one below TAB_A and one below PS_Sheet.
  // Only the sorted form removes duplicates.
  EXPECT_EQ(names,
            (Names{"kept", "TAB_B", "TAB_A", "DLG_More", "PS_Sheet", "DLG_More", "PP_One", "TAB_Dev"}));
  // Sorting covers the caller's entry as well: "ZZZ" was first in the list and ends up last.
  names = {"ZZZ"};
  ASSERT_TRUE(handler_.EnumLayoutTree("Root", names, true));
  EXPECT_EQ(names, (Names{"DLG_More", "PP_One", "PS_Sheet", "TAB_A", "TAB_B", "TAB_Dev", "ZZZ"}));
  names.clear();
  // Within one item by keyword in table order ("*Dialog:" before
  // "*PropPage:"), then in description order.
  ASSERT_TRUE(handler_.EnumLayoutTree("PS_Sheet", names, false));
  EXPECT_EQ(names, (Names{"DLG_More", "PP_One"}));
  names.clear();
  // Unlike EnumLayout, the tree walk does not look into the index, so an unknown name gives an
  // empty list and no exception.
  ASSERT_TRUE(handler_.EnumLayoutTree("Unknown", names, false));
  EXPECT_TRUE(names.empty());

  names.clear();
  ASSERT_TRUE(handler_.EnumTabs("DOCPROP", names));
  EXPECT_EQ(names, (Names{"TAB_B", "TAB_A"}));
  // The list is not cleared in between, so TAB_Dev follows the two tabs of the first hierarchy.
  ASSERT_TRUE(handler_.EnumTabs("DEVPROP", names));
  EXPECT_EQ(names, (Names{"TAB_B", "TAB_A", "TAB_Dev"}));
  names.clear();
  // In contrast to EnumTabs this goes to any depth and covers other kinds of item, so the nested
  // DLG_More and PP_One are included and the result is sorted.
  ASSERT_TRUE(handler_.EnumTopLevels("DOCPROP", names));
  EXPECT_EQ(names, (Names{"DLG_More", "PP_One", "PS_Sheet", "TAB_A", "TAB_B"}));
}

// BuildHierarchy returns at once when its records exist; without that each record would be added a
// second time and the tree would list its names twice. The index is built again, but emplace
// leaves the names it already holds on their first infos.
TEST_F(LayoutHandlerTest, ASecondInitializeChangesNoAnswer) {
  ASSERT_TRUE(handler_.Initialize(description_.get(), &model_));
  Names names;
  handler_.EnumLayoutTree("Root", names, false);
  EXPECT_EQ(names, (Names{"TAB_B", "TAB_A", "DLG_More", "PS_Sheet", "DLG_More", "PP_One", "TAB_Dev"}));
  EXPECT_EQ(handler_.GetLayoutLevel("RBN_A_Portrait"), 3);
  EXPECT_EQ(handler_.GetLayoutTypeID("DLG_More"), 2);
}

TEST_F(LayoutHandlerTest, ResourceModulesOfTheDescription) {
  Names dlls{"a.dll"};
  ASSERT_TRUE(handler_.EnumResourceDlls(dlls));
  // Two options name "lay.dll", which is listed once, and the option Bare has no "*Name:" and adds
  // nothing.
  EXPECT_EQ(dlls, (Names{"a.dll", "lay.dll", "str.dll"}));
  std::u16string list;
  ASSERT_TRUE(handler_.GetResourceDllName("Layout", list));
  EXPECT_EQ(list, u"lay.dll");
  ASSERT_TRUE(handler_.GetResourceDllName("String", list));
  EXPECT_EQ(list, u"str.dll");
  list = u"untouched";
  // A kind other than "Layout" and "String" is answered with false here, whereas GetResource
  // throws for one it does not know.
  EXPECT_FALSE(handler_.GetResourceDllName("Bitmap", list));
  EXPECT_EQ(list, u"untouched");
}

// Has no SetUp, so each test loads its own description first.
class LayoutHandlerBareTest : public testing::LayoutFixture {};

TEST_F(LayoutHandlerBareTest, ADescriptionWithoutLayoutAnswersFalse) {
  // A single tab, with no "RESDLL" feature and no hierarchy.
  Load("*ModelName: \"Bare\"\n*Tab: TAB_Lone\n{\n}\n");
  Names names;
  EXPECT_FALSE(handler_.EnumResourceDlls(names));
  EXPECT_FALSE(handler_.EnumTabs("DOCPROP", names));
  EXPECT_FALSE(handler_.EnumTopLevels("DEVPROP", names));
  // The walk over an empty record list still succeeds; only the questions about a named hierarchy
  // answer false.
  ASSERT_TRUE(handler_.EnumLayoutTree("Root", names, true));
  EXPECT_TRUE(names.empty());
  std::u16string list;
  EXPECT_FALSE(handler_.GetResourceDllName("Layout", list));
  // The index is built from the top-level items and does not depend on the hierarchies.
  EXPECT_EQ(handler_.GetLayoutTypeID("TAB_Lone"), 1);
}

// A hierarchy that places an item below itself, directly (S in S) or
// through another (A, B, A): every walk ends, each record listed once.
TEST_F(LayoutHandlerBareTest, AHierarchyThatPlacesAnItemBelowItselfEnds) {
  Load(R"(*LayoutHierarchy: DOCPROP
{
  *Tab: A
  {
    *Tab: B
    {
      *Tab: A
      {
      }
    }
  }
}
*LayoutHierarchy: DEVPROP
{
  *Tab: S
  {
    *Tab: S
    {
    }
  }
}
)");
  struct Case {
    const char* name;
    Names listed;
  };
  // The walk marks records, not names. From "B" it takes the inner A (parent B), then B (parent
  // A), and stops because the only record below B is already marked. From "Root" the outer and the
  // inner A are separate records, so the name comes twice.
  const Case cases[] = {
      {"Root", {"A", "B", "A", "S", "S"}},
      {"A", {"B", "A"}},
      {"B", {"A", "B"}},
      {"S", {"S"}},
  };
  for (const Case& c : cases) {
    Names names;
    ASSERT_TRUE(handler_.EnumLayoutTree(c.name, names, false));
    EXPECT_EQ(names, c.listed) << c.name;
  }
  Names names;
  ASSERT_TRUE(handler_.EnumTopLevels("DOCPROP", names));
  // Both records of A fall under one name here, since this list is free of duplicates.
  EXPECT_EQ(names, (Names{"A", "B"}));
}

}  // namespace
}  // namespace sheetui
