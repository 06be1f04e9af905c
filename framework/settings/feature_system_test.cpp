/*
 * Exercises the three system features on a simulated system whose version, processor and libraries
 * the tests change between reads. Each test calls Start first, then reaches a feature through the
 * manager or directly through Feature. Version detection is cached, so the fixture clears the
 * caches around each test and after each version change, while a processor change needs no such
 * step. Option lists are compared through a helper that copies them into strings.
 */
#include "framework/settings/feature_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/module.h"
#include "compat/testing/module.h"
#include "compat/version.h"
#include "framework/platform/host_detection.h"
#include "framework/testing/fake_constraint_engine.h"
#include "framework/testing/feature_fixture.h"

namespace Kppf {
namespace {

// Declares only Duplex, so the system features found by the tests cannot come from the
// description.
constexpr char kDescription[] = "*Feature: Duplex\n{\n*OEMDataType: TEMPORARY\n*DefaultOption: None\n"
                                "*Option: None\n*Option: Long\n}\n";

// A failed call becomes the single entry "<error>", which keeps it distinct from an empty list and
// makes a mismatch readable. The names are copied, so the result does not depend on how long the
// feature keeps its array.
std::vector<std::string> Options(CFeature& feature) {
  const char** options = nullptr;
  DWORD count = 0;
  std::vector<std::string> out;
  if (feature.EnumOptions(&options, &count, 0) != S_OK) return {"<error>"};
  for (DWORD i = 0; i < count; ++i) out.emplace_back(options[i]);
  return out;
}

class SystemFeatureTest : public testing::FeatureTest {
 protected:
  void SetUp() override {
    FeatureTest::SetUp();
    // Drops whatever an earlier test left in the caches, so detection starts from this test's
    // system.
    ResetHostDetectionCaches();
  }
  void TearDown() override {
    // Keeps a version detected on this test's simulated system from reaching later tests.
    ResetHostDetectionCaches();
    FeatureTest::TearDown();
  }
  // Changes only the two version numbers and keeps the other settings, such as the processor.
  // Without the reset, the second case of a loop could still be answered with the class found for
  // the first.
  void SetVersion(DWORD major, DWORD minor) {
    compat::OsVersionSettings v = sys_->osVersion();
    v.major = major;
    v.minor = minor;
    sys_->setOsVersion(v);
    ResetHostDetectionCaches();
  }
  // No cache reset is needed, because CPUType asks the system for the architecture at every read.
  void SetProcessor(WORD architecture) {
    compat::OsVersionSettings v = sys_->osVersion();
    v.processorArchitecture = architecture;
    sys_->setOsVersion(v);
  }
};

TEST_F(SystemFeatureTest, TheManagerMakesTheSystemClasses) {
  Start(kDescription);
  EXPECT_NE(dynamic_cast<CFeature_OSType*>(Feature("OSType")), nullptr);
  EXPECT_NE(dynamic_cast<CFeature_CPUType*>(Feature("CPUType")), nullptr);
  EXPECT_NE(dynamic_cast<CFeature_PluginType*>(Feature("PluginType")), nullptr);
}

TEST_F(SystemFeatureTest, OsTypeFollowsTheVersionClass) {
  Start(kDescription);
  // Versions 6.0 and 6.3 share one class, while 10.0 has its own. Version 5.3 fails rather than
  // being rounded down to 5.2, and 4.0 lies below the supported range.
  struct Case {
    DWORD major, minor;
    HRESULT hr;
    const char* option;
  } cases[] = {
      {5, 0, S_OK, "Windows2000"}, {5, 1, S_OK, "WindowsXP"},        {5, 2, S_OK, "Windows2003"},
      {6, 0, S_OK, "WindowsVista"}, {6, 3, S_OK, "WindowsVista"},    {10, 0, S_OK, "Windows10OrLater"},
      {4, 0, E_FAIL, nullptr},      {5, 3, E_FAIL, nullptr},
  };
  for (const Case& c : cases) {
    SetVersion(c.major, c.minor);
    // Starts as null in each round, so a name left from the previous case cannot satisfy the
    // comparison.
    const char* option = nullptr;
    EXPECT_EQ(manager_->GetCurrentOptionA("OSType", &option), c.hr) << c.major << "." << c.minor;
    // For failing cases only the result code is checked; nothing is asserted about the output
    // pointer.
    if (c.option) {
      EXPECT_STREQ(option, c.option) << c.major << "." << c.minor;
    }
    // The DEVMODE form answers the same whatever the DEVMODE is.
    const char* fromDevmode = nullptr;
    EXPECT_EQ(Feature("OSType")->GetOptionFromDevmode(nullptr, 0, &fromDevmode), c.hr);
    if (c.option) {
      EXPECT_STREQ(fromDevmode, c.option);
    }
  }
}

TEST_F(SystemFeatureTest, CpuTypeFollowsTheNativeProcessor) {
  Start(kDescription);
  // The ARM and IA64 rows show that an architecture outside the table is an error, not a fallback
  // to "Intelx86".
  struct Case {
    WORD architecture;
    HRESULT hr;
    const char* option;
  } cases[] = {
      {PROCESSOR_ARCHITECTURE_INTEL, S_OK, "Intelx86"},
      {PROCESSOR_ARCHITECTURE_AMD64, S_OK, "AMD64"},
      {PROCESSOR_ARCHITECTURE_ARM64, E_FAIL, nullptr},
      {PROCESSOR_ARCHITECTURE_ARM, E_FAIL, nullptr},
      {PROCESSOR_ARCHITECTURE_IA64, E_FAIL, nullptr},
  };
  for (const Case& c : cases) {
    SetProcessor(c.architecture);
    const char* option = nullptr;
    EXPECT_EQ(manager_->GetCurrentOptionA("CPUType", &option), c.hr) << c.architecture;
    if (c.option) {
      EXPECT_STREQ(option, c.option);
    }
  }
}

TEST_F(SystemFeatureTest, CpuTypeFailsWithoutTheSystemLibrary) {
  Start(kDescription);
  SetProcessor(PROCESSOR_ARCHITECTURE_AMD64);
  // Makes LoadLibraryW fail, so the read returns E_FAIL even though the processor is set to a
  // supported one.
  sys_->modules().HideBuiltin("kernel32.dll");
  const char* option = nullptr;
  EXPECT_EQ(Feature("CPUType")->GetOption(&option), E_FAIL);
  // The same feature is read again once the library is back. Success shows that the earlier
  // failure was not remembered.
  sys_->modules().HideBuiltin("kernel32.dll", false);
  EXPECT_EQ(Feature("CPUType")->GetOption(&option), S_OK);
  EXPECT_STREQ(option, "AMD64");
}

TEST_F(SystemFeatureTest, PluginTypeNamesTheCoreDriver) {
  for (bool unidrv : {true, false}) {
    // The core driver is chosen at Start, so each value of unidrv needs its own call.
    Start(kDescription, unidrv);
    const char* option = nullptr;
    EXPECT_EQ(manager_->GetCurrentOptionA("PluginType", &option), S_OK);
    EXPECT_STREQ(option, unidrv ? "UniDrv" : "PScript");
  }
}

TEST_F(SystemFeatureTest, OptionListsAndTheirMacroFilters) {
  Start(kDescription);
  testing::ConstraintEngineFake engine;
  UseConstraintEngine(&engine);
  // A macro per feature: OSType and CPUType are filtered (in their own
  // order), PluginType never is.
  engine.SetMacro("@CM_OSType", {"Windows10OrLater", "WindowsXP"});
  engine.SetMacro("@CM_CPUType", {"AMD64"});
  // If this macro were applied, only "UniDrv" would remain; the full pair expected below proves
  // that it is ignored.
  engine.SetMacro("@CM_PluginType", {"UniDrv"});
  // The macro names "Windows10OrLater" first, but the result follows the table, where "WindowsXP"
  // is at index 1 and the other at index 4.
  EXPECT_EQ(Options(*Feature("OSType")), (std::vector<std::string>{"WindowsXP", "Windows10OrLater"}));
  EXPECT_EQ(Options(*Feature("CPUType")), (std::vector<std::string>{"AMD64"}));
  EXPECT_EQ(Options(*Feature("PluginType")), (std::vector<std::string>{"PScript", "UniDrv"}));
}

TEST_F(SystemFeatureTest, UnfilteredListsAreTheFixedTables) {
  Start(kDescription);
  testing::ConstraintEngineFake engine;  // no macro: nothing filtered
  UseConstraintEngine(&engine);
  EXPECT_EQ(Options(*Feature("OSType")), (std::vector<std::string>{"Windows2000", "WindowsXP", "Windows2003",
                                                                    "WindowsVista", "Windows10OrLater"}));
  // PluginType is not repeated here, since the macro test already expects its whole table.
  EXPECT_EQ(Options(*Feature("CPUType")), (std::vector<std::string>{"Intelx86", "AMD64"}));
}

TEST_F(SystemFeatureTest, WritesAndOwnAttributesFail) {
  Start(kDescription);
  for (const char* name : {"OSType", "CPUType", "PluginType"}) {
    SCOPED_TRACE(name);
    CFeature* feature = Feature(name);
    ASSERT_NE(feature, nullptr);
    const char* before = nullptr;
    // Must stop the test on failure, because building a std::string from a null pointer is
    // undefined.
    ASSERT_EQ(feature->GetOption(&before), S_OK);
    const std::string kept = before;
    DWORD result = 0;
    // Across the loop each feature is offered one of its own valid names: "Intelx86" here for
    // CPUType, "WindowsXP" for OSType and "PScript" for PluginType. The refusals therefore do not
    // depend on the name being unknown.
    EXPECT_EQ(feature->SetOption("Intelx86", &result), E_FAIL);
    EXPECT_EQ(manager_->SetCurrentOption(name, "WindowsXP"), E_FAIL);
    PRINT_FEATURE_OPTION pair{name, "PScript"};
    DWORD written = 0;
    EXPECT_EQ(feature->SetOptions(nullptr, 0, FALSE, &pair, 1, &written, &result), E_FAIL);
    const BYTE data[2] = {1, 2};
    EXPECT_EQ(feature->SetBinaryValue(data, 2), E_FAIL);
    BYTE buffer[8];
    DWORD size = sizeof buffer;
    EXPECT_EQ(feature->GetBinaryValue(buffer, &size), E_FAIL);
    const char* after = nullptr;
    ASSERT_EQ(feature->GetOption(&after), S_OK);
    // Compares text, not addresses, so it holds even if the two reads return different pointers.
    EXPECT_EQ(kept, after);

    DWORD type = 0;
    const void* value = nullptr;
    EXPECT_EQ(feature->GetFeatureAttribute("DefaultOption", &type, &value, &size), E_FAIL);
    EXPECT_EQ(feature->GetOptionAttribute("AMD64", "DisplayName", &type, &value, &size), E_FAIL);
    CDDAttribute node;
    EXPECT_EQ(feature->GetFeatureAttributeNode("*Name:", node), E_FAIL);
    EXPECT_EQ(feature->GetOptionAttributeNode("AMD64", "*Name:", node), E_FAIL);
    // The customisation read at construction is all a system feature has.
    ASSERT_EQ(feature->GetFeatureAttribute("*CustomizeFlag:", &type, &value, &size), S_OK);
    EXPECT_STREQ(static_cast<const char*>(value), "None");
  }
}

}  // namespace
}  // namespace Kppf
