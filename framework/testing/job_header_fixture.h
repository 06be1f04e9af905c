// Test support for the job-header writers: a device-model manager that
// answers current options, global, feature and option attributes from tables
// the test fills, counts constraint refreshes and answers the features a
// test marks as not selectable; and helpers that run one writer.
#pragma once

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "compat/testing/system.h"
#include "compat/testing/test_system.h"
#include "compat/timeapi.h"
#include "framework/jobheader/job_attr_writer.h"
#include "framework/jobheader/job_info_table.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/platform/text_conv.h"
#include "framework/testing/fake_model_mgr.h"
#include "framework/testing/framework_fixture.h"

namespace Kppf::testing {

class JobHeaderModel : public ScriptedModelTables<CDeviceModelMgr> {
 public:
  std::set<std::string> notSelectable;
  int refreshCount = 0;

  HRESULT GetCurrentOptionA(const char* feature, const char** option) override {
    auto it = feature ? current.find(feature) : current.end();
    if (it == current.end() || option == nullptr) return E_FAIL;
    *option = it->second.c_str();
    return S_OK;
  }
  bool RefreshConstraintStates() override {
    ++refreshCount;
    return true;
  }
  bool IsFeatureSelectable(const char* feature) override {
    return feature == nullptr || notSelectable.count(feature) == 0;
  }
};

// A test system, the scripted model and a job-information table over it.
class JobHeaderTest : public FrameworkTest {
 protected:
  JobHeaderTest() { table.SetModel(&model); }

 public:
  // Runs a fresh writer of type W for `pdlKind` and answers what it wrote.
  // Public: tests take its address through their fixture's name
  // (&PaperTrayWritersTest::Run<W>), which a protected member does not allow.
  template <class W>
  std::string Run(int32_t pdlKind, const JobPageCounts* pageCounts = nullptr) {
    W writer(&model, &table);
    std::string out;
    writer.RunWithData(out, pdlKind, pageCounts);
    return out;
  }

 protected:

  void SetJobType(const char* type) { ASSERT_TRUE(table.SetString(kJobInfoJobType, type)); }


  compat::testing::TestSystem& system = sys_;
  JobHeaderModel model;
  CJobInfoTable table;
};

}  // namespace Kppf::testing
