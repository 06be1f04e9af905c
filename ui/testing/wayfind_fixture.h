// Test fixture of the guided paper selection (ui/paper/wayfind.h) over the
// sample model, whose description holds the wizard: its variables, the
// settings it fills them from and writes, its macros and rules, and its
// dialog DLG_D091_Wayfind (template 203 of the layout module, with the
// step picture 31120 and the wizard's strings in the sample's modules).
// The test's entries add what the sample lacks: the QWL page language and
// size macros of envelopes (Letter) and postcards (Letter and A3), so that
// Letter is both, A3 a postcard and A4 neither.
//
// Its data manager is the plug-in's own, recording how each setting is
// written ("plain", "silent" for the constraint engine without messages,
// "messages" with them) in one log, and able to pin what a variable reads
// (for values the model's own classes would not hold).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "compat/testing/spooler.h"
#include "ui/testing/sample_model_fixture.h"

namespace sheetui::testing {

class WayfindDataMgr : public CDataMgr {
 public:
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    if (logging) log.push_back("plain " + feature + " " + option);
    return CDataMgr::SetCurrentOption(feature, option);
  }
  bool TrySolveConstraintAction(const std::string& feature, const std::string& option,
                                Kppf::ICstHandler* handler) override {
    if (logging) log.push_back("silent " + feature + " " + option);
    handlers.push_back(handler);
    return CDataMgr::TrySolveConstraintAction(feature, option, handler);
  }
  bool ExecuteConstraintActionWithMessages(const std::string& feature, const std::string& option,
                                           Kppf::ICstHandler* handler, HWND owner) override {
    if (logging) log.push_back("messages " + feature + " " + option);
    handlers.push_back(handler);
    owners.push_back(owner);
    return CDataMgr::ExecuteConstraintActionWithMessages(feature, option, handler, owner);
  }
  bool EvaluateMacro(const std::string& macro, const std::string& feature, std::vector<std::string>& options) override {
    auto it = macros.find(macro);
    if (it != macros.end()) {
      options.insert(options.end(), it->second.begin(), it->second.end());
      return true;
    }
    return CDataMgr::EvaluateMacro(macro, feature, options);
  }
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    auto it = pinned.find(feature);
    if (it != pinned.end()) {
      option = it->second;
      return S_OK;
    }
    return CDataMgr::GetCurrentOption(feature, option);
  }

  // The current option, "<none>" when it cannot be read.
  std::string Read(const std::string& name) {
    std::string value;
    return SUCCEEDED(GetCurrentOption(name, value)) ? value : "<none>";
  }
  // The log lines that begin with one of `prefixes` (such as "silent " or
  // "plain WayfindStatus"), in order.
  std::vector<std::string> Picked(const std::vector<std::string>& prefixes) const {
    std::vector<std::string> picked;
    for (const std::string& line : log)
      for (const std::string& p : prefixes)
        if (line.rfind(p, 0) == 0) {
          picked.push_back(line);
          break;
        }
    return picked;
  }

  bool logging = true;
  std::vector<std::string> log;
  std::vector<Kppf::ICstHandler*> handlers;
  std::vector<HWND> owners;
  // Macros answered with these options instead of the model's.
  std::map<std::string, std::vector<std::string>> macros;
  // Reads answered with these values instead of the model's.
  std::map<std::string, std::string> pinned;
};

// What the tests add to the sample's description.
inline const char kWayfindTestEntries[] = R"kp(
*Feature: PDLKind
{
    *Option: QWL
    {
        *Value: 3
    }
}
*ConstraintMacro: CM_PaperSize_CanSelectWhen_Wayfind_ObjectEnvelope
{
    *Return: LIST(Letter)
}
*ConstraintMacro: CM_PaperSize_CanSelectWhen_Wayfind_ObjectPostcard
{
    *Return: LIST(Letter,A3)
}
)kp";

class WayfindModelTest : public SampleModelTest {
 protected:
  void SetUp() override {
    // The papers of the model are the spooler's forms.
    sys_->spooler().AddBuiltInForms();
    ASSERT_NO_FATAL_FAILURE(Load(kWayfindTestEntries));
    dm_.SetDeviceModelMgr(manager_.get());
    dm_.SetConstraintHandler(cstHandler_.get());
    dm_.SetLayoutHandler(layout_.get());
    dm_.SetResourceHandler(resources_.get());
  }

  // Sets each (name, value) plainly, unlogged; the test fails when one is
  // refused.
  void Set(const std::vector<std::pair<std::string, std::string>>& settings) {
    dm_.logging = false;
    for (const auto& [name, value] : settings)
      EXPECT_EQ(dm_.CDataMgr::SetCurrentOption(name, value), S_OK) << name << " " << value;
    dm_.logging = true;
  }

  WayfindDataMgr dm_;
};

}  // namespace sheetui::testing
