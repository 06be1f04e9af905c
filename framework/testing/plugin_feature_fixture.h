// Test fixture of the plug-in features with rules of their own: the
// feature fixture (framework/testing/feature_fixture.h) with a string
// module beside the description, a scripted constraint engine, and readers
// and writers of a feature's stored value and default.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/testing/test_system.h"
#include "framework/platform/resource_handler.h"
#include "framework/testing/fake_constraint_engine.h"
#include "framework/testing/feature_fixture.h"

namespace Kppf::testing {

// The driver's string module and the description lines that name it.
inline constexpr char kResources[] =
    "*DefaultStringDLL: Strings\n"
    "*Feature: RESDLL\n{\n*OEMDataType: TEMPORARY\n*Option: Strings\n{\n*Name: \"strings.dll\"\n}\n}\n";

// A stored feature with its options; the first is the default.
inline std::string Stored(const std::string& name, const std::vector<std::string>& options, const std::string& extra = "",
                   const std::string& kind = "TEMPORARY") {
  std::string text = "*Feature: " + name + "\n{\n*OEMDataType: " + kind + "\n" + extra;
  if (extra.find("*DataType:") == std::string::npos) text += "*DataType: STR(32)\n";
  if (!options.empty()) text += "*DefaultOption: " + options.front() + "\n";
  for (const std::string& option : options) text += "*Option: " + option + "\n";
  return text + "}\n";
}

class PlugInFeatureTest : public FeatureTest {
 protected:
  void SetUp() override {
    FeatureTest::SetUp();
    UseConstraintEngine(&engine_);
  }

  // The string module beside the last started description; the process's
  // resource cache starts afresh so that the module is found.
  void UseStrings(const std::string& table) {
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"strings.dll"), "KPRESOURCE 1\nSTRINGTABLE\n" + table + "END\n");
    description_->SetBaseDirectory(dir_ + u"feature.dxd");
    CResourceAccess::ReleaseModules();
    CResourceAccess::Instance().SetFolder(dir_);
  }

  void Set(const char* feature, const char* option) {
    ASSERT_EQ(manager_->SetCurrentOption(feature, option), S_OK) << feature << "=" << option;
  }

  // The feature's stored value, read past the class's own rules.
  std::string Raw(const char* name) {
    auto* feature = dynamic_cast<CFeature_PlugIn*>(Feature(name));
    const char* option = nullptr;
    if (!feature || feature->CFeature_PlugIn::ReadOption(&option) != S_OK || !option) return "<error>";
    return option;
  }
  void SetRaw(const char* name, const char* option) {
    auto* feature = dynamic_cast<CFeature_PlugIn*>(Feature(name));
    ASSERT_NE(feature, nullptr) << name;
    DWORD result = 0;
    ASSERT_EQ(feature->CFeature_PlugIn::WriteOption(option, &result), S_OK) << name << "=" << option;
  }

  // The answered "DefaultOption" of a feature.
  struct Attribute {
    HRESULT hr = E_FAIL;
    DWORD type = 0;
    std::string bytes;  // `size` bytes of the value
  };
  Attribute Default(const char* name) {
    Attribute a;
    CFeature* feature = Feature(name);
    if (!feature) return a;
    const void* value = nullptr;
    DWORD size = 0;
    a.hr = feature->GetFeatureAttribute("DefaultOption", &a.type, &value, &size);
    if (value) a.bytes.assign(static_cast<const char*>(value), size);
    return a;
  }

  // Every manager of the test asks it; destroyed after TearDown has
  // dropped them.
  ConstraintEngineFake engine_;
};

}  // namespace Kppf::testing
