/*
 * Checks the computed defaults of the accounting, form folder and page summary features through
 * the shared plug-in fixture. Each test builds a description text, starts the settings from it and
 * reads the default back as result, type and raw bytes. The dynamic_cast checks make sure the
 * fixture really created the class under test, since a plain CFeature_PlugIn would also answer.
 * Table cases restart the settings for each row, so a value cached in one feature object cannot
 * leak into the next row.
 */
#include "framework/settings/feature_computed_defaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "compat/combase.h"
#include "compat/testing/combase.h"
#include "compat/testing/counted_object.h"
#include "framework/platform/accounting_tool.h"
#include "framework/settings/device_model_plugin.h"
#include "framework/settings/printer_driver_settings.h"
#include "framework/testing/plugin_feature_fixture.h"

namespace Kppf {
namespace {

using testing::kResources;
using testing::PlugInFeatureTest;
using testing::Stored;

// ---- AccountingSystem

void InstallAccountingTool(compat::System& system, bool installed) {
  // Unregistering first makes the helper repeatable: a class left by an earlier case is gone
  // before the new state is set.
  system.com().UnregisterClass(kAccountingToolClass);
  if (!installed) return;
  system.com().RegisterClass(kAccountingToolClass, CLSCTX_INPROC_SERVER,
                             compat::testing::CountedObjectFactory(kAccountingToolInterface, nullptr));
}

// Walks through the combinations of feature set and tool. "Managed" is what the description gives,
// so seeing it means the default was left alone, and "Standard" means it was replaced.
TEST_F(PlugInFeatureTest, AccountingDefaultDependsOnTheFeatureSetAndTheTool) {
  struct Case {
    const char* featureSet;  // null: no such feature
    bool tool;
    const char* expected;
  } cases[] = {
      {"KP", true, "Managed"},     {"KP", false, "Standard"}, {"Other", true, "Standard"},
      {"Other", false, "Standard"}, {nullptr, false, "Managed"}, {nullptr, true, "Managed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.featureSet ? c.featureSet : "(none)") + (c.tool ? " with tool" : " without tool"));
    std::string text = Stored("AccountingSystem", {"Managed", "Standard"});
    // Without this text the settings have no "pfsst_FeatureSet" at all, which must leave the
    // description's default in place with or without the tool.
    if (c.featureSet) text += Stored("pfsst_FeatureSet", {c.featureSet, "Spare"});
    InstallAccountingTool(*sys_, c.tool);
    Start(text);
    ASSERT_NE(dynamic_cast<CFeature_AccountingSystem*>(Feature("AccountingSystem")), nullptr);
    const Attribute a = Default("AccountingSystem");
    EXPECT_EQ(a.hr, S_OK);
    EXPECT_EQ(a.type, static_cast<DWORD>(kADT_ASCII));
    // The NUL is part of the expected bytes, because the reported size includes it.
    EXPECT_EQ(a.bytes, std::string(c.expected) + '\0');
    // Other attributes are the description's alone.
    const char* kind = nullptr;
    ASSERT_EQ(Feature("AccountingSystem")->GetAttributeText("*OEMDataType:", &kind), S_OK);
    EXPECT_STREQ(kind, "TEMPORARY");
  }
  // The tool is asked at every request.
  std::string text = Stored("AccountingSystem", {"Managed", "Standard"}) + Stored("pfsst_FeatureSet", {"KP"});
  InstallAccountingTool(*sys_, true);
  Start(text);
  EXPECT_EQ(Default("AccountingSystem").bytes, std::string("Managed") + '\0');
  // The settings are not restarted here, so the changed answer shows that the installed state is
  // not cached in the feature.
  InstallAccountingTool(*sys_, false);
  EXPECT_EQ(Default("AccountingSystem").bytes, std::string("Standard") + '\0');
  // Looking for the tool must leave the fake COM with no thread initialisation counted.
  EXPECT_EQ(sys_->com().ThreadInitializeCount(), 0);
}

// Pins down the order inside ReadFeatureAttribute: the base result is returned unchanged although
// value and size have been replaced.
TEST_F(PlugInFeatureTest, AccountingKeepsTheLookupsResult) {
  // Without any option the description has no default to give.
  Start(Stored("AccountingSystem", {}) + Stored("pfsst_FeatureSet", {"Other"}));
  auto* feature = Feature("AccountingSystem");
  ASSERT_NE(feature, nullptr);
  // These start as zero and null so that the checks below can tell a value that was written from
  // one that was not.
  DWORD type = 0, size = 0;
  const void* value = nullptr;
  // The failed lookup is reported although the value was replaced.
  EXPECT_TRUE(FAILED(feature->ReadFeatureAttribute("DefaultOption", &type, &value, &size)));
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(static_cast<const char*>(value), "Standard");
  // Eight characters of "Standard" and the NUL.
  EXPECT_EQ(size, 9u);
  // A name the description lacks fails and is not replaced.
  value = nullptr;
  EXPECT_TRUE(FAILED(feature->ReadFeatureAttribute("*NoSuchKey:", &type, &value, &size)));
  EXPECT_EQ(value, nullptr);
}

// ---- FormFolder

TEST_F(PlugInFeatureTest, FormFolderDefaultIsBelowTheCommonDocuments) {
  // The rows cover how the path is joined: an empty shared name adds no extra separator, non-ASCII
  // names come out as UTF-8, and a missing documents folder leaves a path that starts with the
  // backslash.
  struct Case {
    const char* name;
    std::string strings;
    std::u16string commonDocuments;
    std::string expected;
  } cases[] = {
      {"all parts", "20836 \"Kp Shared\"\n26105 \"Forms\"\n", u"C:\\Users\\Public\\Documents",
       "C:\\Users\\Public\\Documents\\Kp Shared\\Forms"},
      {"empty shared name", "20836 \"\"\n26105 \"Forms\"\n", u"C:\\Users\\Public\\Documents",
       "C:\\Users\\Public\\Documents\\Forms"},
      {"UTF-8", "20836 \"Gemeinsam\"\n26105 \"Formul\xC3\xA4re\"\n", u"C:\\Users\\Public\\Dokumente",
       "C:\\Users\\Public\\Dokumente\\Gemeinsam\\Formul\xC3\xA4re"},
      {"no common documents folder", "20836 \"Kp Shared\"\n26105 \"Forms\"\n", u"", "\\Kp Shared\\Forms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sys_->setCommonDocumentsPath(c.commonDocuments);
    // "Described" is the option in the description and is expected nowhere, since this feature
    // does not use the description's default.
    Start(std::string(kResources) + Stored("FormFolder", {"Described"}));
    ASSERT_NE(dynamic_cast<CFeature_FormFolder*>(Feature("FormFolder")), nullptr);
    // The strings can be set after the start because the path is not built until the default is
    // first read.
    UseStrings(c.strings);
    const Attribute a = Default("FormFolder");
    EXPECT_EQ(a.hr, S_OK);
    EXPECT_EQ(a.type, static_cast<DWORD>(kADT_ASCII));
    EXPECT_EQ(a.bytes, c.expected + '\0');
  }
}

TEST_F(PlugInFeatureTest, FormFolderDefaultIsKeptOnceComputed) {
  Start(std::string(kResources) + Stored("FormFolder", {"Described"}));
  UseStrings("20836 \"Kp Shared\"\n26105 \"Forms\"\n");
  EXPECT_EQ(Default("FormFolder").bytes, std::string("C:\\Users\\Public\\Documents\\Kp Shared\\Forms") + '\0');
  // Folder and strings both change after the first read, so a path computed again would differ in
  // every part.
  sys_->setCommonDocumentsPath(u"D:\\Elsewhere");
  UseStrings("20836 \"Other\"\n26105 \"Place\"\n");
  EXPECT_EQ(Default("FormFolder").bytes, std::string("C:\\Users\\Public\\Documents\\Kp Shared\\Forms") + '\0');
  const char* kind = nullptr;
  ASSERT_EQ(Feature("FormFolder")->GetAttributeText("*OEMDataType:", &kind), S_OK);
  EXPECT_STREQ(kind, "TEMPORARY");
}

// ---- SpecialPagesSummary

TEST_F(PlugInFeatureTest, SummarySizeComesFromTheDataType) {
  // The size is the item after the type name, whatever the type: "STR(16,2)" gives 16, with no
  // multiplication by a unit size. Zero, text, a negative number and a number too large for a
  // DWORD all end at the fallback of 8283.
  struct Case {
    const char* dataType;  // null: no "*DataType:"
    DWORD size;
  } cases[] = {
      {"BYTE(4096)", 4096}, {"BYTE( 4096 )", 4096}, {"STR(16,2)", 16},
      {"BYTE", 8283},       {"BYTE(0)", 8283},      {nullptr, 8283},
      {"BYTE(x)", 8283},    {"BYTE(-3)", 8283},     {"BYTE(99999999999)", 8283},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataType ? c.dataType : "(none)");
    std::string text = "*Feature: SpecialPagesSummary\n{\n*OEMDataType: TEMPORARY\n*DefaultOption: None\n";
    if (c.dataType) text += std::string("*DataType: ") + c.dataType + "\n";
    Start(text + "*Option: None\n}\n");
    auto* summary = dynamic_cast<CFeature_SpecialPageSummary*>(Feature("SpecialPagesSummary"));
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->ValueSize(), c.size);
    const Attribute a = Default("SpecialPagesSummary");
    EXPECT_EQ(a.hr, S_OK);
    EXPECT_EQ(a.type, static_cast<DWORD>(kADT_BINARY));
    EXPECT_EQ(a.bytes.size(), c.size);
    // Finding nothing other than NUL means that the whole value is zero bytes.
    EXPECT_EQ(a.bytes.find_first_not_of('\0'), std::string::npos);
  }
}

}  // namespace
}  // namespace Kppf
