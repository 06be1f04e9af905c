// One solve of the constraint handler over the bundled sample model with a
// set of rule groups added: the request (PaperSize A3) fires a chain of
// change rules across four features and a forced rule in the second phase,
// among groups that do not fire. Also the rule firing of a control change
// alone (ApplyRulesAndClear) and the refresh of every feature state.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "compat/testing/system.h"
#include "framework/constraints/cst_handler.h"
#include "framework/model/device_description_binary.h"
#include "framework/model/device_description_plugin_bin.h"
#include "framework/model/dxd_tree.h"
#include "framework/testing/fake_device_model_mgr.h"

namespace {

std::filesystem::path SampleDir() {
  if (const char* dir = std::getenv("KP_SOURCE_DIR")) return std::filesystem::path(dir) / "data" / "sample";
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "sample";
}

// Rules over the sample's features, appended to its description.
const char kRules[] =
    "*ConstraintsArray: A3NoDuplex\n{\n"
    "*Constraint: LIST(PaperSize.LIST(A3),CHANGE,LIST(Duplex.None,Orientation.Landscape))\n}\n"
    "*ConstraintsArray: LandscapeTray\n{\n"
    "*Constraint: LIST(Orientation.LIST(Landscape),SILENTCHANGE,InputSlot.Tray1)\n}\n"
    "*ConstraintsArray: SimplexDraft\n{\n"
    "*Constraint: LIST(Duplex.LIST(None),CHANGE,Resolution.600dpi)\n}\n"
    "*ConstraintsArray: HighResNoTray\n{\n"
    "*Constraint: LIST(Resolution.LIST(1200dpi),NOTALLOW,NONE)\n"
    "*Constraint: LIST(InputSlot.LIST(Manual),NORMAL,NONE)\n}\n"
    "*ConstraintsArray: DuplexLetter\n{\n"
    "*Constraint: LIST(Duplex.LIST(DuplexLongEdge,DuplexShortEdge),DIMOUT,NONE)\n"
    "*Constraint: LIST(PaperSize.LIST(Letter),NORMAL,NONE)\n}\n"
    "*ConstraintsArray: PortraitShows\n{\n"
    "*Constraint: LIST(Orientation,SHOW,NONE)\n"
    "*Constraint: LIST(Duplex.LIST(None),NORMAL,NONE)\n}\n"
    "*ForcedConstraintsArray: TrayForResolution\n{\n"
    "*Constraint: LIST(InputSlot.LIST(Tray1),CHANGE,Resolution.600dpi)\n}\n";

// The sample's settings as a fresh installation has them.
class SampleManager : public Kppf::testing::StubDeviceModelMgr {
 public:
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    auto it = current.find(feature);
    if (it == current.end()) return E_FAIL;
    option = it->second;
    return S_OK;
  }
  HRESULT GetFeatureList(std::list<std::string>& features) override {
    for (const auto& [name, option] : current) features.push_back(name);
    return S_OK;
  }

  std::map<std::string, std::string> current{{"Duplex", "DuplexLongEdge"}, {"Orientation", "Portrait"},
                                             {"Resolution", "1200dpi"},    {"PaperSize", "A4"},
                                             {"InputSlot", "Auto"},        {"JobOwnerName_User", ""}};
};

struct Fixture {
  compat::System system;
  std::unique_ptr<Kppf::CDeviceDescription_PlugIn_bin> description;
  SampleManager manager;
  std::unique_ptr<Kppf::ICstHandler> handler;

  Fixture() : system(std::filesystem::temp_directory_path() / ("kp-bench-cst-" + std::to_string(getpid()))) {
    compat::System::Install(&system);
    const auto dir = system.MapPath(u"C:\\desc");
    std::filesystem::create_directories(dir);
    for (const auto& e : std::filesystem::directory_iterator(SampleDir())) {
      std::filesystem::copy_file(e.path(), dir / e.path().filename(), std::filesystem::copy_options::overwrite_existing);
    }
    std::ostringstream text;
    text << std::ifstream(dir / "KPSAMPLE.dxd").rdbuf() << "\n" << kRules;
    std::ofstream(dir / "KPSAMPLE.dxd", std::ios::trunc) << text.str();
    Kppf::CDxdTree tree(u"C:\\desc\\KPSAMPLE.dxd");
    Kppf::DeviceDescriptionBinary binary;
    binary.Build(tree);
    description = std::make_unique<Kppf::CDeviceDescription_PlugIn_bin>(std::move(binary));
    handler = Kppf::CCstHandler::Create(description.get(), &manager);
  }
  ~Fixture() {
    handler.reset();
    std::error_code ec;
    std::filesystem::remove_all(system.root(), ec);
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_SolveChainOfChanges(benchmark::State& state) {
  Fixture& f = Shared();
  size_t found = 0;
  for (auto _ : state) {
    Kppf::CFinalSolutionsInfo solutions;
    benchmark::DoNotOptimize(f.handler->Solve(nullptr, 0, "PaperSize", "A3", solutions));
    found = solutions.GetSolutions().size();
  }
  // PaperSize, Duplex, Orientation, InputSlot and Resolution.
  if (found != 5) state.SkipWithError("the rules did not fire as expected");
}
BENCHMARK(BM_SolveChainOfChanges)->Unit(benchmark::kMicrosecond);

void BM_ApplyRulesAndClear(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    Kppf::CWhyCstInfo why;
    f.handler->ApplyRulesAndClear(nullptr, 0, "PaperSize", "A3", why);
    benchmark::DoNotOptimize(why.GetKind());
  }
}
BENCHMARK(BM_ApplyRulesAndClear)->Unit(benchmark::kMicrosecond);

void BM_RefreshFeatureStates(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    f.handler->RefreshFeatureStates();
    benchmark::DoNotOptimize(f.handler->GetFeatureState("Orientation"));
  }
}
BENCHMARK(BM_RefreshFeatureStates)->Unit(benchmark::kMicrosecond);

}  // namespace
