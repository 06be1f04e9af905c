#include "framework/testing/framework_fixture.h"

#include "framework/manager/module_unload.h"
#include "framework/platform/host_detection.h"

namespace Kppf::testing {

void ReleaseFrameworkState() {
  ReleaseFrameworkAtUnload();
  ResetHostDetectionCaches();
}

FrameworkTest::FrameworkTest() { ReleaseFrameworkState(); }

FrameworkTest::~FrameworkTest() { ReleaseFrameworkState(); }

}  // namespace Kppf::testing
