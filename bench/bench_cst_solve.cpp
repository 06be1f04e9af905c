// One solve of the constraint handler over the bundled sample model with a
// set of rule groups added: the request (PaperSize A3) fires a chain of
// change rules across four features and a forced rule in the second phase,
// among groups that do not fire. Also the rule firing of a control change
// alone (ApplyRulesAndClear) and the refresh of every feature state.
//
// Then a sweep over generated models of 10, 100 and 1000 features, each
// feature with a two-rule group of its own that does not fire and every
// tenth with a forced one: a fixed four-rule chain (its cost should not
// grow with the model) and a click that changes every feature (its cost
// per feature, the "per_feature" counter, should not grow either), each
// with the handler's group index and, for the ratio, asking every group.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <unistd.h>

#include "compat/testing/system.h"
#include "framework/constraints/cst_handler.h"
#include "framework/model/device_description_binary.h"
#include "framework/model/device_description_plugin_bin.h"
#include "framework/model/dxd_tree.h"
#include "framework/platform/text_conv.h"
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
    "*Constraint: LIST(Orientation.LIST(Landscape),SILENTCHANGE,InputBin.Tray1)\n}\n"
    "*ConstraintsArray: SimplexDraft\n{\n"
    "*Constraint: LIST(Duplex.LIST(None),CHANGE,Resolution.DPI600)\n}\n"
    "*ConstraintsArray: HighResNoTray\n{\n"
    "*Constraint: LIST(Resolution.LIST(DPI1200),NOTALLOW,NONE)\n"
    "*Constraint: LIST(InputBin.LIST(Manual),NORMAL,NONE)\n}\n"
    "*ConstraintsArray: DuplexLetter\n{\n"
    "*Constraint: LIST(Duplex.LIST(DuplexLongEdge,DuplexShortEdge),DIMOUT,NONE)\n"
    "*Constraint: LIST(PaperSize.LIST(Letter),NORMAL,NONE)\n}\n"
    "*ConstraintsArray: PortraitShows\n{\n"
    "*Constraint: LIST(Orientation,SHOW,NONE)\n"
    "*Constraint: LIST(Duplex.LIST(None),NORMAL,NONE)\n}\n"
    "*ForcedConstraintsArray: TrayForResolution\n{\n"
    "*Constraint: LIST(InputBin.LIST(Tray1),CHANGE,Resolution.DPI600)\n}\n";

// A manager whose settings are the feature-to-option map `current`.
template <class Map>
class MapManager : public Kppf::testing::StubDeviceModelMgr {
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

  Map current;
};

// The sample's settings as a fresh installation has them.
class SampleManager : public MapManager<std::map<std::string, std::string>> {
 public:
  SampleManager() {
    current = {{"Duplex", "DuplexLongEdge"}, {"Orientation", "Portrait"}, {"Resolution", "DPI1200"},
               {"PaperSize", "A4"},          {"InputBin", "Auto"},       {"JobOwnerName_User", ""}};
  }
};

// A description built from a text file written under the system's root.
std::unique_ptr<Kppf::CDeviceDescription_PlugIn_bin> BuildDescription(compat::System& system,
                                                                     const std::u16string& path,
                                                                     const std::string& text) {
  std::ofstream(system.MapPath(path), std::ios::trunc) << text;
  Kppf::CDxdTree tree(path);
  Kppf::DeviceDescriptionBinary binary;
  binary.Build(tree);
  return std::make_unique<Kppf::CDeviceDescription_PlugIn_bin>(std::move(binary));
}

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
    description = BuildDescription(system, u"C:\\desc\\KPSAMPLE.dxd", text.str());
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
  // PaperSize, Duplex, Orientation, InputBin and Resolution.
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

// ---- generated models

// Features F0 to F<n-1> (options o0, o1, o2; all o0 now), the chain's
// features K0 to K3 and the switch All (off). Each F<i> has a group that
// would refuse F<i>.o1 while F<i+1> is o2, so none fires; every tenth has
// a forced group too. K0.on changes K1, K2 and K3 in a chain; All.on
// changes every F<i> to o1, one group per feature.
// Settings in a hashed map, as the device-model manager keeps its features.
using GeneratedManager = MapManager<std::unordered_map<std::string, std::string>>;

struct GeneratedModel {
  std::unique_ptr<Kppf::CDeviceDescription_PlugIn_bin> description;
  GeneratedManager manager;
  std::unique_ptr<Kppf::ICstHandler> indexed;
  std::unique_ptr<Kppf::CCstHandler> everyGroup;

  GeneratedModel(Fixture& fixture, int features) {
    // Streams, not string sums: GCC 12's -O3 warns falsely (-Wrestrict) on
    // "literal" + std::string.
    std::ostringstream text;
    for (int i = 0; i < features; ++i) {
      const int next = (i + 1) % features;
      text << "*ConstraintsArray: G" << i << "\n{\n*Constraint: LIST(F" << i << ".LIST(o1),NOTALLOW,NONE)\n"
           << "*Constraint: LIST(F" << next << ".LIST(o2),NORMAL,NONE)\n}\n";
      if (i % 10 == 0) {
        text << "*ForcedConstraintsArray: H" << i << "\n{\n*Constraint: LIST(F" << i
             << ".LIST(o2),NOTALLOW,NONE)\n}\n";
      }
      text << "*ConstraintsArray: All" << i << "\n{\n*Constraint: LIST(All.LIST(on),CHANGE,F" << i << ".o1)\n}\n";
      std::ostringstream name;
      name << 'F' << i;
      manager.current[name.str()] = "o0";
    }
    for (int k = 0; k < 3; ++k) {
      text << "*ConstraintsArray: K" << k << "\n{\n*Constraint: LIST(K" << k << ".LIST(on),CHANGE,K" << k + 1
           << ".on)\n}\n";
    }
    text << "*ConstraintsArray: K3\n{\n*Constraint: LIST(K3.LIST(on),SILENTCHANGE,NONE)\n}\n";
    for (const char* name : {"K0", "K1", "K2", "K3", "All"}) manager.current[name] = "off";
    std::ostringstream path;
    path << "C:\\desc\\GEN" << features << ".dxd";
    description = BuildDescription(fixture.system, Kppf::Utf8ToWide(path.str()), text.str());
    indexed = Kppf::CCstHandler::Create(description.get(), &manager);
    everyGroup =
        std::make_unique<Kppf::CCstHandler>(description.get(), Kppf::CCstHandler::GroupLookup::kEveryGroup);
    everyGroup->Init(&manager);
  }
  ~GeneratedModel() {
    indexed.reset();
    everyGroup.reset();
  }
  Kppf::ICstHandler& Handler(int64_t lookup) {
    if (lookup == 0) return *indexed;
    return *everyGroup;
  }
};

GeneratedModel& Generated(int features) {
  static std::map<int, std::unique_ptr<GeneratedModel>> models;
  std::unique_ptr<GeneratedModel>& model = models[features];
  if (!model) model = std::make_unique<GeneratedModel>(Shared(), features);
  return *model;
}

// Arguments: the number of features, then 0 for the index or 1 for every
// group.
void GeneratedSweep(benchmark::internal::Benchmark* b) {
  b->ArgNames({"features", "every_group"});
  for (int64_t lookup : {0, 1}) {
    for (int64_t features : {10, 100, 1000}) b->Args({features, lookup});
  }
}

void BM_GeneratedFixedChain(benchmark::State& state) {
  GeneratedModel& model = Generated(static_cast<int>(state.range(0)));
  Kppf::ICstHandler& handler = model.Handler(state.range(1));
  size_t found = 0;
  for (auto _ : state) {
    Kppf::CFinalSolutionsInfo solutions;
    benchmark::DoNotOptimize(handler.Solve(nullptr, 0, "K0", "on", solutions));
    found = solutions.GetSolutions().size();
  }
  if (found != 4) state.SkipWithError("the chain did not change K0 to K3");
}
BENCHMARK(BM_GeneratedFixedChain)->Apply(GeneratedSweep)->Unit(benchmark::kMicrosecond);

void BM_GeneratedChangeEveryFeature(benchmark::State& state) {
  const int features = static_cast<int>(state.range(0));
  GeneratedModel& model = Generated(features);
  Kppf::ICstHandler& handler = model.Handler(state.range(1));
  size_t found = 0;
  for (auto _ : state) {
    Kppf::CFinalSolutionsInfo solutions;
    benchmark::DoNotOptimize(handler.Solve(nullptr, 0, "All", "on", solutions));
    found = solutions.GetSolutions().size();
  }
  if (found != static_cast<size_t>(features) + 1) state.SkipWithError("the click did not change every feature");
  // Time per changed feature.
  state.counters["per_feature"] =
      benchmark::Counter(features, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GeneratedChangeEveryFeature)->Apply(GeneratedSweep)->Unit(benchmark::kMicrosecond);

}  // namespace
