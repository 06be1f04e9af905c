// kp-fuzz-link: kppf
// Feature/option pairs that an application passes in: any bytes are walked
// without reading past them, only pairs whose two texts end inside the
// buffer are applied, no feature name is empty, and the applied pairs laid
// end to end with their NULs are the start of the input.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/constraints/settings_predicates.h"
#include "framework/testing/fake_device_model_mgr.h"
#include "fuzz/fuzz_support.h"

namespace {

class RecordingManager : public Kppf::testing::StubDeviceModelMgr {
 public:
  std::vector<std::pair<std::string, std::string>> sets;
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    sets.emplace_back(feature, option);
    return sets.size() % 3 == 0 ? E_FAIL : S_OK;  // some settings fail
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  RecordingManager manager;
  Kppf::ApplyFeatureOptionPairs(manager, static_cast<DWORD>(size), size ? data : nullptr);
  std::string laid;
  for (const auto& [feature, option] : manager.sets) {
    kpfuzz::Check(!feature.empty());
    laid += feature;
    laid.push_back('\0');
    laid += option;
    laid.push_back('\0');
  }
  kpfuzz::Check(laid.size() <= size);
  kpfuzz::Check(laid == std::string(reinterpret_cast<const char*>(data), laid.size()));
  return 0;
}
