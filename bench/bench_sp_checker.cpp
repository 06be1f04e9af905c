// The special-page constraint checker's evaluation (EvaluateRules) over one
// description whose 48 macros list 40 names each, with elements that
// conflict with nothing, so that every rule tests every element and every
// flag stays "False" but those that any cover, insert or exception sets
// (the presence flags, and the cover-option flags of a front-only cover):
//   - over 10 and over 1,000 elements: the time per element (the
//     "per_element" counter) at 1,000 should stay within 1.5 times that at
//     10, the 10-element run being the peer (nothing grows with the list);
//   - over 1,000 elements of a custom size against 1,000 of a fixed size
//     (the peer): the custom sizes read their size macro from the
//     description where a rule tests them, and should stay within 2 times.
// The settings live in a plain map behind the plug-in's data manager; the
// macros are evaluated by the real constraint handler.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_map>

#include "compat/testing/system.h"
#include "framework/constraints/cst_handler.h"
#include "framework/model/device_description_binary.h"
#include "framework/model/device_description_plugin_bin.h"
#include "framework/model/dxd_tree.h"
#include "framework/testing/fake_device_model_mgr.h"
#include "ui/entry/data_mgr.h"
#include "ui/specialpages/sp_constraint_checker.h"
#include "ui/specialpages/sp_display_info_registry.h"
#include "ui/specialpages/sp_element.h"

namespace {

// Settings in a map; the description for the size macros.
class MapManager : public Kppf::testing::StubDeviceModelMgr {
 public:
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    auto it = current.find(feature);
    if (it == current.end()) return E_FAIL;
    option = it->second;
    return S_OK;
  }
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    current[feature] = option;
    return S_OK;
  }
  Kppf::CDeviceDescription_PlugIn* GetDeviceDescription() override { return description; }

  std::unordered_map<std::string, std::string> current;
  Kppf::CDeviceDescription_PlugIn* description = nullptr;
};

// The lists that name what is restricted (a listed value conflicts).
bool IsRestrictive(const std::string& macro) {
  for (const char* m :
       {"@CM_SPPaperSize_CanSelectBy_SPPaperType_Tab", "@CM_SPPaperSize_CanSelectBy_SPPaperType_OHP",
        "@CM_SPPaperSize_CanSelectBy_SPPaperType_ExceptThickType", "@CM_PaperSize_Cannot_Invert",
        "@CM_PaperType_Cannot_Invert", "@CM_PaperType_Tab", "@CM_PaperType_PrePrinted"})
    if (macro == m) return true;
  return false;
}

// The macros: 39 names of their own, then the one every element uses (in
// the lists of what is allowed only) and the custom size; the custom
// sizes' staple and invert limits.
std::string DescriptionText() {
  std::string text;
  for (const sheetui::SPCheckerMacro& m : sheetui::SPCheckerMacros()) {
    text += "*ConstraintMacro: " + std::string(m.macro + 1) + "\n{\n    *Return: LIST(";
    for (int i = 0; i < 38; ++i) text += "Other" + std::to_string(i) + ",";
    text += IsRestrictive(m.macro) ? "Other38,Other39)\n}\n" : "Common,SpecifySize)\n}\n";
  }
  text += "*ConstraintMacro: CM_PaperSize_Custom_CanSelectWhen_Staple\n{\n"
          "    *Return: \"PaperSize^RANGE(100000,148000,297000,432000)^>=WIDTH(210000)^<LENGTH(297000)\"\n}\n"
          "*ConstraintMacro: CM_PaperSize_Custom_CanInvert\n{\n"
          "    *Return: \"PaperSize^RANGE(100000,148000,297000,432000)\"\n}\n";
  return text;
}

// The flags any list of covers, inserts and exceptions sets.
bool SetByAnyList(const std::string& flag) {
  for (const char* f : {"SP_CNST_7031", "SP_CNST_6551", "SP_CNST_6548", "SP_CNST_6553", "SP_CNST_7017",
                        "SP_CNST_6558", "SP_CNST_6566", "SP_CNST_6569", "SP_CNST_6574", "SP_CNST_6577",
                        "SP_CNST_6580", "SP_CNST_6972", "SP_CNST_6589", "SP_CNST_6586", "SP_CNST_6595",
                        "SP_CNST_6598", "SP_CNST_6601", "SP_CNST_6604", "SP_CNST_7019", "SP_CNST_6614",
                        "SP_CNST_6615", "SP_CNST_6616", "SP_CNST_6618_COVER"})
    if (flag == f) return true;
  return false;
}

struct Fixture {
  compat::System system;
  std::unique_ptr<Kppf::CDeviceDescription_PlugIn_bin> description;
  MapManager manager;
  std::unique_ptr<Kppf::ICstHandler> handler;
  sheetui::CDataMgr dataMgr;

  Fixture() : system(std::filesystem::temp_directory_path() / ("kp-bench-sp-" + std::to_string(getpid()))) {
    compat::System::Install(&system);
    std::filesystem::create_directories(system.MapPath(u"C:\\desc"));
    const std::u16string path = u"C:\\desc\\SPBENCH.dxd";
    std::ofstream(system.MapPath(path), std::ios::trunc) << DescriptionText();
    Kppf::CDxdTree tree(path);
    Kppf::DeviceDescriptionBinary binary;
    binary.Build(tree);
    description = std::make_unique<Kppf::CDeviceDescription_PlugIn_bin>(std::move(binary));
    manager.description = description.get();
    handler = Kppf::CCstHandler::Create(description.get(), &manager);
    dataMgr.SetDeviceModelMgr(&manager);
    dataMgr.SetConstraintHandler(handler.get());
  }
  ~Fixture() {
    sheetui::ReleaseSPDisplayInfoRegistry();
    handler.reset();
    std::error_code ec;
    std::filesystem::remove_all(system.root(), ec);
  }

  // The key-0 list: `count` elements in turn a blank front cover, an
  // insert and an exception, of the common paper or (custom) of a custom
  // size within every limit.
  void Fill(int64_t count, bool custom) {
    const int32_t key = 0;
    sheetui::SPElementList& list = sheetui::GetSPDisplayInfo(sheetui::GetSPDisplayInfoRegistry(), &key)->Elements();
    list.clear();
    const std::string size = custom ? sheetui::kSPSpecifySize : "Common";
    const int32_t length = custom ? 3000 : 0, width = custom ? 2000 : 0;
    for (int64_t i = 0; i < count; ++i) {
      switch (i % 3) {
        case 0:
          list.push_back(std::make_unique<sheetui::CSP_CoverElement>("FrontOnly", size, "White", "Common", "Blank",
                                                                     "Off", "Millimeter", length, width,
                                                                     sheetui::kSPKindFrontCover, 0));
          break;
        case 1:
          list.push_back(std::make_unique<sheetui::CSP_InsertElement>("After", size, "White", "Common", "Off",
                                                                      "Millimeter", 1, 1, length, width, 0));
          break;
        default:
          list.push_back(
              std::make_unique<sheetui::CSP_ExceptionElement>(size, "White", "Common", "Millimeter", length, width, 0));
      }
    }
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void Evaluate(benchmark::State& state, bool custom) {
  Fixture& f = Shared();
  f.Fill(state.range(0), custom);
  sheetui::CSPConstraintChecker checker(&f.dataMgr);
  for (auto _ : state) checker.EvaluateRules();
  // Nothing conflicts: no flag but those any list sets may read "True".
  for (const char* flag : sheetui::SPConstraintFlags()) {
    const std::string& value = f.manager.current[flag];
    if (value != "False" && !SetByAnyList(flag)) state.SkipWithError((std::string(flag) + " conflicts").c_str());
  }
  state.counters["per_element"] =
      benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
}

void BM_EvaluateRules(benchmark::State& state) { Evaluate(state, false); }
void BM_EvaluateRulesCustomSizes(benchmark::State& state) { Evaluate(state, true); }

}  // namespace

BENCHMARK(BM_EvaluateRules)->Arg(10)->Arg(1000);
BENCHMARK(BM_EvaluateRulesCustomSizes)->Arg(1000);
