// kp-fuzz-link: kppf
// Constraint rule and target texts from a description: any bytes parse into
// a rule (or an inert one) and into a target, and every question the engine
// asks of them returns. The description beside them defines macros that
// name themselves, each other and missing ones, so that evaluation must
// stop on its own. The first line of the input is a rule, the rest a
// target text.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "compat/testing/system.h"
#include "framework/constraints/cst_dmm.h"
#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_macro.h"
#include "framework/constraints/cst_rule.h"
#include "framework/model/device_description_binary.h"
#include "framework/model/device_description_plugin_bin.h"
#include "framework/model/dxd_access.h"
#include "framework/model/dxd_tree.h"
#include "framework/testing/fake_device_model_mgr.h"
#include "fuzz/fuzz_support.h"

namespace {

using kpfuzz::Check;

// CM_Self and CM_Twice name themselves, while CM_Ping and CM_Pong name each other in both their
// cases and their returns. The three references in CM_Twice's final return would alone grow as 3^n
// if expanded without a stop, 59049 at ten levels, so a bound on depth only is not enough to stay
// fast. CM_Paper switches on a feature that FuzzManager has no current option for, which brings in
// the failed lookup.
constexpr char kMacros[] =
    "*DimoutNotAllowPolicy: NOTALLOW\n"
    "*ConstraintMacro: CM_Self\n{\n*Return: @CM_Self\n}\n"
    "*ConstraintMacro: CM_Twice\n{\n*Switch: PaperSize\n{\n*Case: @CM_Twice*@CM_Twice\n{\n*Return: A4\n}\n}\n"
    "*Return: @CM_Twice+@CM_Twice-@CM_Twice\n}\n"
    "*ConstraintMacro: CM_Ping\n{\n*Switch: PaperSize\n{\n*Case: @CM_Pong\n{\n*Return: @CM_Ping\n}\n}\n"
    "*Return: @CM_Pong+A4\n}\n"
    "*ConstraintMacro: CM_Pong\n{\n*Switch: $Model\n{\n*Case: @CM_Ping\n{\n*Return: LIST(A3)\n}\n}\n"
    "*Return: @CM_Ping*LIST(A4,A3)\n}\n"
    "*Macro: CM_Paper\n{\n*Switch: Missing\n{\n*Case: E_FAIL\n{\n*Return: LIST(A4,Letter)\n}\n}\n}\n"
    "*Model: \"X1\"\n"
    "*ConstraintsArray: Fixed\n{\n"
    "*Constraint: LIST(PaperSize.@CM_Ping,NOTALLOW,NONE)\n"
    "*Constraint: LIST(OutputPaperSize.@CM_Self-A4,CHANGE,PaperSize.@CM_Paper)\n"
    "*Constraint: LIST(Copies#RANGE(1,5),SELECTION,LIST(Copies.1,PaperSize.CURRENT_PAPERSIZE))\n"
    "*Constraint: LIST(JobOwnerName$>2,NORMAL,NONE)\n}\n";

class FuzzManager : public Kppf::testing::StubDeviceModelMgr {
 public:
  // The current options are the only state here. A feature without an entry, such as Missing or
  // JobOwnerName in kMacros, answers E_FAIL and leaves the output string as it was.
  std::map<std::string, std::string> current{{"PaperSize", "A4"}, {"OutputPaperSize", "A4"}, {"Copies", "3"}};
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    auto it = current.find(feature);
    if (it == current.end()) return E_FAIL;
    option = it->second;
    return S_OK;
  }
  HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& option) override {
    auto it = current.find(feature);
    if (it == current.end()) return E_FAIL;
    // Widens char by char, which is right only while the values in current stay ASCII.
    option.assign(it->second.begin(), it->second.end());
    return S_OK;
  }
  HRESULT GetFeatureList(std::list<std::string>& features) override {
    for (const auto& entry : current) features.push_back(entry.first);
    return S_OK;
  }
  HRESULT EnumOptions(const std::string&, std::vector<std::string>& options, DWORD) override {
    // The same four options answer for every feature, so the current Copies value of 3 is not
    // among those listed for Copies.
    options.insert(options.end(), {"A4", "A3", "Letter", "SameAsPaperSize"});
    return S_OK;
  }
  HRESULT GetGlobalAttribute(const std::string& attribute, std::string& value) override {
    // The keys carry their trailing colon, and the answers repeat what kMacros states, with the
    // model's quotes removed. Keep the two in step when either changes.
    if (attribute != "*Model:" && attribute != "*DimoutNotAllowPolicy:") return E_FAIL;
    value = attribute == "*Model:" ? "X1" : "NOTALLOW";
    return S_OK;
  }
  HRESULT GetFeatureAttribute(const std::string&, const std::string&, std::vector<std::string>& values) override {
    values.push_back("A4");
    return S_OK;
  }
  HRESULT GetOptionAttribute(const std::string&, const std::string& option, const std::string&,
                             std::vector<std::string>& values) override {
    // Letter fails on purpose, so that a listed option without attributes is met too. A3 gives 297
    // and 420, and any other name gives 210 and 297.
    if (option == "Letter") return E_FAIL;
    values.push_back(option == "A3" ? "297" : "210");
    values.push_back(option == "A3" ? "420" : "297");
    return S_OK;
  }
};

Kppf::CDeviceDescription_PlugIn& Description() {
  // Built on the first call and kept for the whole process, so inputs share one description. The
  // tree ends with the lambda, while the binary is moved into the object returned.
  static Kppf::CDeviceDescription_PlugIn_bin* description = [] {
    kpfuzz::RunSystem("cst-rule", {u"C:\\desc"});
    Check(kpfuzz::WriteFile(u"C:\\desc\\macros.dxd", kMacros));
    Kppf::CDxdTree tree(u"C:\\desc\\macros.dxd");
    Kppf::DeviceDescriptionBinary binary;
    Check(binary.Build(tree));
    return new Kppf::CDeviceDescription_PlugIn_bin(std::move(binary));
  }();
  return *description;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  // Without a newline, substr takes the whole input, which then serves as both rule and target.
  // "A\nB\nC" gives rule "A" and target "B\nC", and a newline at the end gives an empty target.
  const std::string ruleText = input.substr(0, newline);
  const std::string targetText = newline == std::string::npos ? input : input.substr(newline + 1);

  // Made anew for each input, so nothing set in the manager or overlay carries over to the next
  // one.
  FuzzManager manager;
  Kppf::CDXDAccess access(&Description());
  Kppf::CCstDMM overlay(&manager);
  Kppf::CMacroSwitchMap switches;
  overlay.SetMacroSwitchMap(&switches);

  Kppf::CConstraint rule(access, overlay);
  const bool parsed = rule.Parse(ruleText);
  Check(parsed == rule.IsValid());
  // A refused rule must hold no target and no results, yet the questions below are still put to
  // it.
  if (!parsed) Check(rule.GetTarget() == nullptr && rule.GetResults().empty());
  Check((rule.GetTarget() == nullptr) == (rule.GetTargetKind() == Kppf::kCstTargetNone));
  for (const char* option : {"A4", "A3", "SameAsPaperSize", ""}) rule.MatchesOption(rule.GetFeatureName(), option);
  rule.MatchesString(rule.GetFeatureName(), u"abcdefghij");
  Kppf::CCstOptionsInfo options;
  rule.CollectOptions(options);
  Kppf::CWhyCstInfo why;
  rule.AddCauseTo(why);
  rule.AddResultsTo(why);
  // Has to come before the group is asked, because ApplyRule is handed the same object.
  Check(why.GetKind() == rule.GetActionKind());
  rule.AddSwitchValuesTo(why);

  // A fixed group asked with the rule's feature and the rest as the option.
  Kppf::DescriptionNodeRef node;
  Check(access.FindChildByValue(nullptr, "*ConstraintsArray:", "Fixed", node));
  std::unique_ptr<Kppf::CConstraintsArray> group = Kppf::CConstraintsArray::Create(access, overlay, node);
  group->ApplyRule(nullptr, 0, rule.GetFeatureName(), targetText, why);
  group->GetConstrainedOptions(nullptr, 0, "PaperSize", options);
  Kppf::CCstFeaturesInfo features;
  group->GetConstrainedFeatures(nullptr, 0, features);

  // The rest as a target of PaperSize and of OutputPaperSize.
  for (const char* feature : {"PaperSize", "OutputPaperSize"}) {
    std::unique_ptr<Kppf::CTarget> target = Kppf::CTarget::Parse(feature, targetText, access, overlay);
    // Any text, even an empty one, must give a target.
    Check(target != nullptr && target->GetKind() >= 1 && target->GetKind() <= 6);
    // Starts with an entry, so Evaluate works on a list that is not empty.
    Kppf::CstOptionList list{"A4"};
    target->Evaluate(list);
    target->Matches("A4");
    target->Matches("Letter");
    target->MatchesString(u"12345678");
    std::string key, value;
    target->GetFirstSwitch(key, value);
  }
  return 0;
}
