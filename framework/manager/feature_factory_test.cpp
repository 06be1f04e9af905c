/*
 * Checks the factory's name table from outside, by building managers from generated descriptions
 * and looking at the objects they register. Entry writes one feature block and AllEntries strings
 * together a block for every name in kNames. The table tests then compare special names, update
 * flags and classes under both core drivers. Names that differ from a row by case or number are
 * mixed in to show that matching is exact. A new table row needs its name in kNames and, if it
 * matters, a line in the case tables.
 */
#include "framework/manager/feature_factory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/settings/feature_computed_defaults.h"
#include "framework/settings/feature_log_font.h"
#include "framework/settings/feature_paper_others.h"
#include "framework/settings/feature_paper_size_core.h"
#include "framework/settings/feature_paper_source.h"
#include "framework/testing/feature_fixture.h"
#include "framework/testing/plugin_feature_fixture.h"

namespace Kppf {
namespace {

// A feature entry with one option; `extra` lines go inside it.
std::string Entry(const std::string& name, const std::string& extra = "") {
  // Entry("Units") gives a block whose single option A is also its default; anything in extra must
  // end with its own newline, as it is placed directly before the option line.
  return "*Feature: " + name + "\n{\n*OEMDataType: TEMPORARY\n*DefaultOption: A\n" + extra + "*Option: A\n}\n";
}

// Every row of the name table once, near misses around them, in an order
// that differs from the table's.
const char* const kNames[] = {
    "Plain",          "Units",          "papersize",          "PaperSize",
    "TrueTypeFont",   "TTOption",       "MarginsEntry7_PaperSize", "MarginsEntry1_PaperSize",
    "MarginsEntry6_PaperSize", "OutputPaperSize", "CustomPageWidth", "CustomPageLength",
    "BookletOutputPaperSize", "SPPaperSize", "SPPaperSize2nd", "AccountingSystem",
    "wmPreviewPaperSize", "wmLogfont",   "FormFolder",         "SpecialPagesSummary",
    "InputBin",       "WarningDisplaying", "MarginsEntry2_PaperSize", "MarginsEntry3_PaperSize",
    "MarginsEntry4_PaperSize", "MarginsEntry5_PaperSize", "DefaultSource", "FunctionSettings",
    "SpecifyZoomValue", "IndependentScaling", "wmPreviewInColor", "RegionalPaperSetting",
    "SwitchPaperSize", "MarginShiftPosition", "WayfindPaperSize", "Units2",
    "TTOPTION",       "MarginsEntry10_PaperSize", "inputbin",
};

std::string AllEntries() {
  std::string text;
  // Keeps the order of kNames, on which the expected list of special names relies.
  for (const char* name : kNames) text += Entry(name);
  return text;
}

class FeatureFactoryTest : public testing::FeatureTest {
 protected:
  // The special names in description order under either core driver.
  static std::vector<std::string> ExpectedSpecial(bool unidrv) {
    // Derived from kNames by leaving names out, so it follows description order and not table
    // order. Of the 39 names 7 match no row, which leaves 32 under Unidrv and 31 under PostScript.
    std::vector<std::string> out;
    for (const char* name : kNames) {
      const std::string n = name;
      const bool nearMiss = n == "Plain" || n == "papersize" || n == "MarginsEntry7_PaperSize" || n == "Units2" ||
                            n == "TTOPTION" || n == "MarginsEntry10_PaperSize" || n == "inputbin";
      if (nearMiss) continue;
      // The row for this keyword is limited to Unidrv, so under PostScript the feature exists but
      // is not recorded.
      if (n == "TrueTypeFont" && !unidrv) continue;
      out.push_back(n);
    }
    return out;
  }

  // The NeedOptionUpdate flag of a registered feature, -1 when unreadable.
  int NeedOptionUpdate(const char* name) {
    CFeature* feature = Feature(name);
    // -1 equals neither flag value, so a missing feature fails the comparison instead of passing
    // as 0.
    if (!feature) return -1;
    DWORD type = 0, size = 0;
    const void* value = nullptr;
    // Type and size are checked before the value is read, because it arrives as an untyped pointer
    // and is then read as a single byte.
    if (feature->GetFeatureAttribute("NeedOptionUpdate", &type, &value, &size) != S_OK || type != kADT_BOOL ||
        size != 1)
      return -1;
    return *static_cast<const BYTE*>(value);
  }
};

TEST_F(FeatureFactoryTest, SpecialNamesAreRecordedInDescriptionOrderOnce) {
  for (bool unidrv : {true, false}) {
    SCOPED_TRACE(unidrv ? "Unidrv" : "PostScript");
    Start(AllEntries(), unidrv);
    // Comparing whole vectors catches a wrong order, a missing name and a name recorded twice in
    // one go.
    EXPECT_EQ(manager_->m_specialFeatureNames, ExpectedSpecial(unidrv));
  }
}

TEST_F(FeatureFactoryTest, EveryKeywordIsRegisteredAsAPlugInFeatureOverItsOwnNode) {
  for (bool unidrv : {true, false}) {
    SCOPED_TRACE(unidrv ? "Unidrv" : "PostScript");
    std::string text;
    // Each feature's node says which feature it is: the object must have
    // been built over its own node.
    for (const char* name : kNames) text += Entry(name, std::string("*Tag: \"") + name + "\"\n");
    Start(text, unidrv);
    for (const char* name : kNames) {
      CFeature* feature = Feature(name);
      ASSERT_NE(feature, nullptr) << name;
      // Holds for special and plain keywords alike, so every class in the table has to derive from
      // CFeature_PlugIn.
      EXPECT_NE(dynamic_cast<CFeature_PlugIn*>(feature), nullptr) << name;
      EXPECT_STREQ(feature->GetName(), name);
      const char* tag = nullptr;
      // Read through the object and not from the description, so an object built over a
      // neighbour's node would return the neighbour's name.
      ASSERT_EQ(feature->GetAttributeText("*Tag:", &tag), S_OK) << name;
      EXPECT_STREQ(tag, name);
    }
  }
}

TEST_F(FeatureFactoryTest, NeedOptionUpdatePerRow) {
  // The flags hold under both cores. "TrueTypeFont" changes from its own class to the plain one
  // under PostScript, yet both are built with 0. "MarginsEntry7_PaperSize" and "papersize" show
  // that a near miss does not inherit the 1 of the row it resembles.
  struct Case {
    const char* name;
    int flag;
  } cases[] = {
      {"PaperSize", 1},          {"OutputPaperSize", 1},         {"CustomPageWidth", 0},
      {"CustomPageLength", 0},   {"BookletOutputPaperSize", 1},  {"SPPaperSize", 1},
      {"SPPaperSize2nd", 1},     {"AccountingSystem", 0},        {"wmPreviewPaperSize", 1},
      {"wmLogfont", 0},          {"FormFolder", 0},              {"SpecialPagesSummary", 0},
      {"InputBin", 0},           {"WarningDisplaying", 0},       {"MarginsEntry1_PaperSize", 1},
      {"MarginsEntry6_PaperSize", 1}, {"MarginsEntry7_PaperSize", 0}, {"DefaultSource", 0},
      {"FunctionSettings", 0},   {"TrueTypeFont", 0},            {"TTOption", 0},
      {"SpecifyZoomValue", 0},   {"IndependentScaling", 0},      {"wmPreviewInColor", 0},
      {"Units", 0},              {"RegionalPaperSetting", 0},    {"SwitchPaperSize", 0},
      {"MarginShiftPosition", 0}, {"WayfindPaperSize", 1},       {"papersize", 0},
      {"Plain", 0},
  };
  for (bool unidrv : {true, false}) {
    SCOPED_TRACE(unidrv ? "Unidrv" : "PostScript");
    Start(AllEntries(), unidrv);
    for (const Case& c : cases) EXPECT_EQ(NeedOptionUpdate(c.name), c.flag) << c.name;
  }
}

TEST_F(FeatureFactoryTest, PaperRowsGetTheirPaperClasses) {
  using Check = bool (*)(CFeature*);
  // Two expectations per name, one for each core driver; they differ for "PaperSize" alone.
  struct Case {
    const char* name;
    Check uni;
    Check ps;
  };
  // Lambdas without captures convert to plain function pointers, which lets the table store them
  // as Check.
  const Check paperUni = [](CFeature* f) { return dynamic_cast<CFeature_PaperSize_Uni*>(f) != nullptr; };
  const Check paperPs = [](CFeature* f) { return dynamic_cast<CFeature_PaperSize_PS*>(f) != nullptr; };
  const Check output = [](CFeature* f) { return dynamic_cast<CFeature_OutputPaperSize*>(f) != nullptr; };
  const Check custom = [](CFeature* f) { return dynamic_cast<CFeature_CustomSize*>(f) != nullptr; };
  const Check margins = [](CFeature* f) { return dynamic_cast<CFeature_MarginsPaperSize*>(f) != nullptr; };
  const Check preview = [](CFeature* f) { return dynamic_cast<CFeature_wmPreviewPaperSize*>(f) != nullptr; };
  const Check wayfind = [](CFeature* f) { return dynamic_cast<CFeature_WayfindPaperSize*>(f) != nullptr; };
  // Exactly the common paper class, none of its derived ones.
  const Check common = [](CFeature* f) {
    // The first cast would also accept derived classes, so those are ruled out one by one. A
    // further class derived from the common one has to be added here to keep the check exact.
    return dynamic_cast<CFeature_PaperSize_Common*>(f) != nullptr && dynamic_cast<CFeature_PaperSize*>(f) == nullptr &&
           dynamic_cast<CFeature_OutputPaperSize*>(f) == nullptr &&
           dynamic_cast<CFeature_MarginsPaperSize*>(f) == nullptr &&
           dynamic_cast<CFeature_PreviewPaperSizeBase*>(f) == nullptr;
  };
  // The near misses must stay outside the paper family altogether, not merely miss the class they
  // resemble.
  const Check plain = [](CFeature* f) { return dynamic_cast<CFeature_PaperSize_Common*>(f) == nullptr; };
  const Case cases[] = {
      {"PaperSize", paperUni, paperPs},
      {"OutputPaperSize", output, output},
      {"CustomPageWidth", custom, custom},
      {"CustomPageLength", custom, custom},
      {"BookletOutputPaperSize", common, common},
      {"SPPaperSize", common, common},
      {"SPPaperSize2nd", common, common},
      {"wmPreviewPaperSize", preview, preview},
      {"WayfindPaperSize", wayfind, wayfind},
      {"MarginsEntry1_PaperSize", margins, margins},
      {"MarginsEntry2_PaperSize", margins, margins},
      {"MarginsEntry3_PaperSize", margins, margins},
      {"MarginsEntry4_PaperSize", margins, margins},
      {"MarginsEntry5_PaperSize", margins, margins},
      {"MarginsEntry6_PaperSize", margins, margins},
      {"MarginsEntry7_PaperSize", plain, plain},
      {"papersize", plain, plain},
  };
  for (bool unidrv : {true, false}) {
    SCOPED_TRACE(unidrv ? "Unidrv" : "PostScript");
    Start(AllEntries(), unidrv);
    for (const Case& c : cases) {
      CFeature* feature = Feature(c.name);
      // Stops the test on a missing object: the plain check would accept a null pointer, since a
      // cast of null gives null.
      ASSERT_NE(feature, nullptr) << c.name;
      EXPECT_TRUE((unidrv ? c.uni : c.ps)(feature)) << c.name;
    }
    // The other core driver's variant is not made.
    EXPECT_FALSE((unidrv ? paperPs : paperUni)(Feature("PaperSize")));
  }
}

TEST_F(FeatureFactoryTest, TheFactoryAnswersTrueAndSkipsNodesWithoutAKeyword) {
  Start(Entry("Units") + Entry("Plain"));
  // Taken after Start has already run the factory, so "Units" is counted and "Plain" is not.
  const size_t before = manager_->m_specialFeatureNames.size();
  // A second offer of a registered keyword keeps the first object and is
  // not recorded again; a null node has no keyword and is skipped.
  CFeature* units = Feature("Units");
  // Finds the real node of the registered keyword, so that the direct call below offers it a
  // second time.
  DescriptionNodeRef node;
  ASSERT_EQ(description_->FindChildByValue(nullptr, &node, "*Feature:", "Units"), S_OK);
  // The first node is refused as a duplicate and the second has no keyword, yet the answer is
  // still true.
  EXPECT_TRUE(CreatePlugInFeatures(*manager_, {node, DescriptionNodeRef{}}));
  // Same address as before, so the second object did not replace the first.
  EXPECT_EQ(Feature("Units"), units);
  EXPECT_EQ(manager_->m_specialFeatureNames.size(), before);
}

// The plug-in features with rules of their own.
using testing::PlugInFeatureTest;
using testing::Stored;

TEST_F(PlugInFeatureTest, FactoryMakesTheseClassesUnderBothCores) {
  // "inputbin" stands beside "InputBin" in one description, so the two must end up as separate
  // features of different classes.
  const std::string text = Stored("InputBin", {"A"}) + Stored("DefaultSource", {"A"}) +
                           Stored("AccountingSystem", {"A"}) + Stored("FormFolder", {"A"}) +
                           Stored("wmLogfont", {"A"}) + Stored("SpecialPagesSummary", {"A"}) +
                           Stored("inputbin", {"A"});
  // None of these keywords has a row limited to one core, so the expected classes are the same in
  // both rounds.
  for (bool unidrv : {true, false}) {
    SCOPED_TRACE(unidrv ? "Unidrv" : "PostScript");
    Start(text, unidrv);
    EXPECT_NE(dynamic_cast<CFeature_InputBin*>(Feature("InputBin")), nullptr);
    EXPECT_NE(dynamic_cast<CFeature_DefaultSource*>(Feature("DefaultSource")), nullptr);
    EXPECT_NE(dynamic_cast<CFeature_AccountingSystem*>(Feature("AccountingSystem")), nullptr);
    EXPECT_NE(dynamic_cast<CFeature_FormFolder*>(Feature("FormFolder")), nullptr);
    EXPECT_NE(dynamic_cast<CFeature_LogFont*>(Feature("wmLogfont")), nullptr);
    EXPECT_NE(dynamic_cast<CFeature_SpecialPageSummary*>(Feature("SpecialPagesSummary")), nullptr);
    // The lower-case keyword matches no row, so whatever is registered under it must not be the
    // special class.
    EXPECT_EQ(dynamic_cast<CFeature_InputBin*>(Feature("inputbin")), nullptr);
  }
}

}  // namespace
}  // namespace Kppf
