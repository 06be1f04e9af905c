// Test support: a scripted constraint engine. A test gives a
// ConstraintEngineFake to the device-model manager under test
// (CDeviceModelMgr::SetConstraintEngine) or asks it directly; it answers
//   - EvaluateMacro from its macro script: (macro, feature context) ->
//     option list; an unscripted pair "cannot be evaluated";
//   - CreateHandler / CreateOutputBinHandler with a FakeCstHandler over
//     `mainHandler` / `outputBinHandler` when that script's `create` is set,
//     else null.
// The handlers keep a pointer to their script: destroy them (or their
// owner) before the fake, and give the manager another engine (or destroy
// it) before the fake goes. Every call is recorded in the scripts.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/constraints/constraint_action.h"
#include "framework/constraints/constraint_engine.h"
#include "framework/constraints/cst_dmm.h"
#include "framework/constraints/cst_handler.h"

namespace Kppf::testing {

using CstSetting = std::pair<std::string, std::string>;

// What one kind of fake handler answers, and what it was asked.
struct FakeCstScript {
  // Creation answers a handler only when set.
  bool create = false;

  // Solve of a request without an outcome: `defaultSolveResult`, nothing
  // recorded in the solutions.
  struct Outcome {
    bool result = true;
    std::vector<CstSetting> solutions;  // SetSolution in this order
  };
  bool defaultSolveResult = true;
  std::map<CstSetting, Outcome> outcomes;

  // ApplyRules / ApplyRulesAndClear / ApplyRulesWithMacros of a request.
  struct Explanation {
    int32_t kind = 0;
    std::vector<CstSetting> causes;
    std::vector<CstSetting> results;
  };
  std::map<CstSetting, Explanation> explanations;

  // GetFeatureState and GetConstrainedFeatures; 0 for a feature without an
  // entry.
  std::map<std::string, int32_t> featureStates;
  // GetConstrainedOptions: (option, state) per feature.
  std::map<std::string, std::vector<std::pair<std::string, int32_t>>> optionStates;

  // Records.
  std::vector<CstSetting> solveCalls;
  std::vector<CstSetting> applyCalls;
  int refreshCount = 0;
  int createCount = 0;
  int liveCount = 0;
  CDeviceDescription_PlugIn* lastDescription = nullptr;
  IDeviceModelMgr* lastManager = nullptr;
  ICstHandler* lastMain = nullptr;
};

class FakeCstHandler : public ICstHandler {
 public:
  // `manager` (may be null) is the one the overlay answers through.
  FakeCstHandler(FakeCstScript& script, IDeviceModelMgr* manager) : m_script(script), m_overlay(manager) {
    ++m_script.liveCount;
  }
  ~FakeCstHandler() override { --m_script.liveCount; }

  bool GetConstrainedFeatures(const DEVMODEW*, DWORD, CCstFeaturesInfo& info) override {
    for (const auto& [feature, state] : m_script.featureStates) info.Add(feature, state);
    return true;
  }
  bool GetConstrainedOptions(const DEVMODEW*, DWORD, const std::string& feature, CCstOptionsInfo& info) override {
    auto it = m_script.optionStates.find(feature);
    if (it == m_script.optionStates.end()) return true;
    for (const auto& [option, state] : it->second) info.Add(option, state, std::string());
    return true;
  }
  bool ApplyRules(const DEVMODEW*, DWORD, const std::string& feature, const std::string& option, CWhyCstInfo& why,
                  bool) override {
    m_script.applyCalls.emplace_back(feature, option);
    auto it = m_script.explanations.find({feature, option});
    if (it == m_script.explanations.end()) return true;
    if (it->second.kind > why.GetKind()) why.SetKind(it->second.kind);
    for (const auto& [f, o] : it->second.causes) why.AddCause(f, o, it->second.kind);
    for (const auto& [f, o] : it->second.results) why.AddResult(f, o, it->second.kind);
    return true;
  }
  bool ApplyRulesWithMacros(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                            const std::string& option, CWhyCstInfo& why) override {
    return ApplyRules(devmode, size, feature, option, why, true);
  }
  bool ApplyRulesAndClear(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                          const std::string& option, CWhyCstInfo& why) override {
    return ApplyRules(devmode, size, feature, option, why, true);
  }
  bool Solve(const DEVMODEW*, DWORD, const std::string& feature, const std::string& option,
             CFinalSolutionsInfo& solutions) override {
    m_script.solveCalls.emplace_back(feature, option);
    auto it = m_script.outcomes.find({feature, option});
    if (it == m_script.outcomes.end()) return m_script.defaultSolveResult;
    for (const auto& [f, o] : it->second.solutions) solutions.SetSolution(f, o);
    return it->second.result;
  }
  bool RefreshFeatureStates() override {
    ++m_script.refreshCount;
    return true;
  }
  int32_t GetFeatureState(const std::string& feature) override {
    auto it = m_script.featureStates.find(feature);
    return it == m_script.featureStates.end() ? 0 : it->second;
  }
  bool EvaluateMacro(const std::string&, const std::string&, std::vector<std::string>&) override { return false; }
  std::unique_ptr<CConstraintAction> GetActionForChange(const std::string&, const std::string&, CWhyCstInfo&) override {
    return nullptr;
  }
  CCstDMM* GetCstDMM() override { return &m_overlay; }
  bool IsSelectableAction(int32_t kind) override { return IsSelectableCstAction(kind); }

  FakeCstScript& Script() { return m_script; }

 private:
  FakeCstScript& m_script;
  CCstDMM m_overlay;
};

class ConstraintEngineFake : public IConstraintEngine {
 public:
  ConstraintEngineFake() = default;
  ConstraintEngineFake(const ConstraintEngineFake&) = delete;
  ConstraintEngineFake& operator=(const ConstraintEngineFake&) = delete;

  // Scripts the macro `macro` for the feature context `feature` to yield
  // `options` (an empty list is a valid answer).
  void SetMacro(const std::string& macro, std::vector<std::string> options, const std::string& feature = "") {
    m_macros[{macro, feature}] = std::move(options);
  }
  // Makes the pair unevaluable again.
  void ClearMacro(const std::string& macro, const std::string& feature = "") { m_macros.erase({macro, feature}); }

  // Every EvaluateMacro call: (macro, feature context).
  std::vector<CstSetting> macroCalls;

  FakeCstScript mainHandler;
  FakeCstScript outputBinHandler;

  std::unique_ptr<ICstHandler> CreateHandler(CDeviceDescription_PlugIn* description,
                                             IDeviceModelMgr* manager) override {
    ++mainHandler.createCount;
    mainHandler.lastDescription = description;
    mainHandler.lastManager = manager;
    if (!mainHandler.create) return nullptr;
    return std::make_unique<FakeCstHandler>(mainHandler, manager);
  }
  std::unique_ptr<ICstHandler> CreateOutputBinHandler(ICstHandler* main, IDeviceModelMgr* manager) override {
    ++outputBinHandler.createCount;
    outputBinHandler.lastMain = main;
    outputBinHandler.lastManager = manager;
    if (!outputBinHandler.create) return nullptr;
    return std::make_unique<FakeCstHandler>(outputBinHandler, manager);
  }
  bool EvaluateMacro(CDeviceDescription_PlugIn*, IDeviceModelMgr*, const std::string& macro,
                     const std::string& feature, std::vector<std::string>& options) override {
    macroCalls.emplace_back(macro, feature);
    auto it = m_macros.find({macro, feature});
    if (it == m_macros.end()) return false;
    options.insert(options.end(), it->second.begin(), it->second.end());
    return true;
  }

 private:
  std::map<CstSetting, std::vector<std::string>> m_macros;
};

}  // namespace Kppf::testing
