/*
 * Exercises the constraint records, the trial overlay, the engine entry points and the
 * locked-feature solve without a real device description. Settings come from the in-memory tables
 * of TableManager, and solve results come from a scripted ConstraintEngineFake, so each
 * expectation follows from values written next to it. The record and overlay tests drive the
 * objects directly. The last test sends a request through a scripted handler to
 * SolveWithLayoutRules and checks the result, the solutions, the flags and the overlay left
 * behind. Manager and fake are declared ahead of the handlers that use them, so they outlive them.
 */
#include "framework/constraints/cst_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/constraint_engine.h"
#include "framework/constraints/cst_dmm.h"
#include "framework/testing/fake_constraint_engine.h"
#include "framework/testing/fake_device_model_mgr.h"

namespace Kppf {
namespace {

using testing::CstSetting;
using testing::ConstraintEngineFake;

// Current options, features, attributes and option lists from tables; a
// customised build when "*CustomizedDriver:" is "True".
class TableManager : public testing::StubDeviceModelMgr {
 public:
  // A miss also empties the output, so a caller that ignores the result sees no stale option from
  // an earlier read. The wide variant below leaves its output untouched instead.
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    auto it = current.find(feature);
    if (it == current.end()) {
      option.clear();
      return E_FAIL;
    }
    option = it->second;
    return S_OK;
  }
  // Each byte becomes one UTF-16 unit, which is a correct conversion for the ASCII option names
  // used in these tables.
  HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& option) override {
    auto it = current.find(feature);
    if (it == current.end()) return E_FAIL;
    option = std::u16string(it->second.begin(), it->second.end());
    return S_OK;
  }
  HRESULT GetFeatureList(std::list<std::string>& features) override {
    for (const auto& [name, option] : current) features.push_back(name);
    return S_OK;
  }
  // Appends in table order without clearing the output first. The order matters to the paper-size
  // fallback, which is expected to take the first acceptable entry.
  HRESULT EnumOptions(const std::string& feature, std::vector<std::string>& options, DWORD) override {
    auto it = lists.find(feature);
    if (it == lists.end()) return E_FAIL;
    options.insert(options.end(), it->second.begin(), it->second.end());
    return S_OK;
  }
  // Answers a single attribute. The customised build is expressed as the text "True", not as a
  // number, and any other attribute name fails.
  HRESULT GetGlobalAttribute(const std::string& attribute, std::string& value) override {
    if (attribute != "*CustomizedDriver:") return E_FAIL;
    value = customized ? "True" : "False";
    return S_OK;
  }
  // A locked feature is one whose "*CustomizeFlag:" reads "NotChange". An unlocked feature has no
  // such attribute and fails the read, as does a feature without an entry in the defaults table.
  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                              std::vector<std::string>& values) override {
    if (attribute == "*CustomizeFlag:") {
      if (std::find(locked.begin(), locked.end(), feature) == locked.end()) return E_FAIL;
      values.push_back("NotChange");
      return S_OK;
    }
    if (attribute == "DefaultOption") {
      auto it = defaults.find(feature);
      if (it == defaults.end()) return E_FAIL;
      values.push_back(it->second);
      return S_OK;
    }
    return E_FAIL;
  }

  // Starts as a standard build, so the contents of `locked` have no effect on a solve until a test
  // sets this.
  bool customized = false;
  std::map<std::string, std::string> current;
  std::map<std::string, std::string> defaults;
  std::map<std::string, std::vector<std::string>> lists;
  std::vector<std::string> locked;
};

// ---- Records

TEST(CstRecordsTest, FeatureStatesKeepTheHigherStateAndMergeByKind) {
  // Adding and merging follow different rules. Adding keeps the higher number, while merging looks
  // at the kind first: a forced 2 replaces a 3 because both are changes (1 to 4), but leaves an 8
  // alone. A forced 5 likewise replaces a 9, although it is lower.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, int32_t>> normal;  // added
    std::vector<std::pair<std::string, int32_t>> forced;  // merged in
    std::vector<std::pair<std::string, int32_t>> expected;
  } cases[] = {
      {"add keeps higher", {{"A", 8}, {"A", 2}}, {}, {{"A", 8}}},
      {"add raises", {{"A", 2}, {"A", 8}}, {}, {{"A", 8}}},
      {"change kind does not replace dim", {{"A", 8}}, {{"A", 2}}, {{"A", 8}}},
      {"hide replaces dim", {{"A", 8}}, {{"A", 9}}, {{"A", 9}}},
      {"hide replaces change", {{"A", 2}}, {{"A", 9}}, {{"A", 9}}},
      {"change replaces change, even lower", {{"A", 3}}, {{"A", 2}}, {{"A", 2}}},
      {"display replaces display, even lower", {{"A", 9}}, {{"A", 5}}, {{"A", 5}}},
      {"new ones appended in order", {{"B", 1}}, {{"C", 4}, {"A", 7}}, {{"B", 1}, {"C", 4}, {"A", 7}}},
  };
  // The forced states are collected in a record of their own and merged in one step, because
  // adding them directly to `info` would apply the keep-the-higher rule instead of the merge rule.
  for (const Case& c : cases) {
    CCstFeaturesInfo info;
    for (const auto& [f, s] : c.normal) info.Add(f, s);
    CCstFeaturesInfo forced;
    for (const auto& [f, s] : c.forced) forced.Add(f, s);
    info.Merge(forced);
    // Comparing whole vectors checks the order as well as the states: entries already present keep
    // their places and new ones follow in the order of the forced record.
    std::vector<std::pair<std::string, int32_t>> got;
    for (const CstFeatureState& e : info.GetList()) got.emplace_back(e.feature, e.state);
    EXPECT_EQ(got, c.expected) << c.name;
  }
  CCstFeaturesInfo info;
  info.Add("A", 1);
  info.Clear();
  EXPECT_TRUE(info.GetList().empty());
}

TEST(CstRecordsTest, OptionStatesCarryTheTextOfTheWinningRule) {
  CCstOptionsInfo info;
  // The text travels with the state. X stays at 2 with "first", because the later 1 loses and its
  // text is dropped with it.
  info.Add("X", 2, "first");
  info.Add("X", 1, "lower");
  info.Add("Y", 8, "dim");
  ASSERT_EQ(info.GetList().size(), 2u);
  EXPECT_EQ(info.GetList()[0].text, "first");
  CCstOptionsInfo forced;
  forced.Add("X", 9, "hidden");
  // A change (3) does not displace the dimmed state 8, so Y keeps both its number and its text. X
  // goes from 2 to 9 and takes the new text, and Z is new and lands at the end.
  forced.Add("Y", 3, "change");
  forced.Add("Z", 5, "refused");
  info.Merge(forced);
  ASSERT_EQ(info.GetList().size(), 3u);
  EXPECT_EQ(info.GetList()[0].state, 9);
  EXPECT_EQ(info.GetList()[0].text, "hidden");
  EXPECT_EQ(info.GetList()[1].state, 8);
  EXPECT_EQ(info.GetList()[1].text, "dim");
  EXPECT_EQ(info.GetList()[2].option, "Z");
}

TEST(CstRecordsTest, ExplanationKeepsTheFirstCausePerFeature) {
  CWhyCstInfo why;
  // For causes the first entry of a feature wins, even though the second carries the higher number
  // 8. Results are not filtered: the same entry added twice is stored twice.
  why.AddCause("Staple", "On", 5);
  why.AddCause("Staple", "Off", 8);
  why.AddResult("Punch", "Off", 1);
  why.AddResult("Punch", "Off", 1);
  why.AddOther("Switch", "A", 0);
  why.SetKind(5);
  why.SetText("because");
  ASSERT_EQ(why.GetCauses().size(), 1u);
  EXPECT_EQ(why.GetCauses()[0], (CstSolution{"Staple", "On", 5}));
  EXPECT_EQ(why.GetResults().size(), 2u);
  EXPECT_EQ(why.GetOthers().size(), 1u);
  why.Clear();
  EXPECT_EQ(why.GetKind(), 0);
  EXPECT_TRUE(why.GetText().empty());
  EXPECT_TRUE(why.GetCauses().empty() && why.GetResults().empty() && why.GetOthers().empty());
}

TEST(CstRecordsTest, SolutionsReplaceInPlaceAndClearKeepsTheFlags) {
  CFinalSolutionsInfo solutions;
  EXPECT_FALSE(solutions.HasLockedWarning() || solutions.IsInstallableOption() || solutions.m_paperSizeReplaced);
  // The second PaperSize value overwrites the first at its original position, so Letter stays
  // ahead of Duplex. The 0 in the expected entries is the state, which SetSolution is not given.
  solutions.SetSolution("PaperSize", "A4");
  solutions.SetSolution("Duplex", "On");
  solutions.SetSolution("PaperSize", "Letter");
  ASSERT_EQ(solutions.GetSolutions(),
            (std::vector<CstSolution>{{"PaperSize", "Letter", 0}, {"Duplex", "On", 0}}));
  EXPECT_TRUE(solutions.Contains("PaperSize", "Letter"));
  EXPECT_FALSE(solutions.Contains("PaperSize", "A4"));
  EXPECT_FALSE(solutions.Contains("Duplex", "Letter"));
  solutions.SetLockedWarning(true);
  solutions.SetInstallableOption(true);
  // Clearing empties the solutions but leaves both flags set. A caller that reuses the object for
  // another solve must reset them itself if it needs a fresh answer.
  solutions.Clear();
  EXPECT_TRUE(solutions.GetSolutions().empty());
  EXPECT_TRUE(solutions.HasLockedWarning());
  EXPECT_TRUE(solutions.IsInstallableOption());
}

TEST(CstRecordsTest, SelectableAndChangeKinds) {
  // The range runs one step past both ends of the kinds in use, so -1 and 10 are checked too. The
  // two tests are not opposites: 0 is selectable without being a change, and 5 is neither.
  for (int32_t kind = -1; kind <= 10; ++kind) {
    EXPECT_EQ(IsSelectableCstAction(kind), kind != 5 && kind != 8 && kind != 9) << kind;
    EXPECT_EQ(IsChangeCstAction(kind), kind >= 1 && kind <= 4) << kind;
  }
}

// ---- Overlay

TEST(CstDMMTest, TrialValuesHideTheCommittedOptionUntilCleared) {
  TableManager manager;
  manager.current = {{"PaperSize", "A4"}, {"Duplex", "Off"}};
  CCstDMM overlay(&manager);
  std::string option;
  // The trial value wins for ordinary reads, narrow and wide, while GetCommittedOption still
  // reaches the manager's A4. Nothing is written to the manager.
  ASSERT_EQ(overlay.SetTrial("PaperSize", "Letter"), S_OK);
  EXPECT_EQ(overlay.GetCurrentOption("PaperSize", option), S_OK);
  EXPECT_EQ(option, "Letter");
  EXPECT_EQ(overlay.GetCommittedOption("PaperSize", option), S_OK);
  EXPECT_EQ(option, "A4");
  std::u16string wide;
  EXPECT_EQ(overlay.GetCurrentOptionW("PaperSize", wide), S_OK);
  EXPECT_EQ(wide, u"Letter");
  // A trial value for a feature the manager does not know still reads.
  overlay.SetTrialInt("Copies", -2147483647 - 1);
  EXPECT_EQ(overlay.GetCurrentOption("Copies", option), S_OK);
  // This is the smallest 32-bit integer. The test writes it as -2147483647 - 1 because 2147483648
  // does not fit an int, so negating that literal would not give an int expression.
  EXPECT_EQ(option, "-2147483648");
  overlay.SetTrial("Binding", "Left");
  std::vector<std::string> order;
  for (const auto& [feature, value] : overlay.GetTrials()) order.push_back(feature);
  // Trials come back sorted by feature name, not in the order they were set: Binding was added
  // last and is listed first.
  EXPECT_EQ(order, (std::vector<std::string>{"Binding", "Copies", "PaperSize"}));
  overlay.RemoveTrial("Binding");
  EXPECT_EQ(overlay.GetTrials().count("Binding"), 0u);
  overlay.ClearTrials();
  EXPECT_EQ(overlay.GetCurrentOption("PaperSize", option), S_OK);
  EXPECT_EQ(option, "A4");
  // Once the trials are gone, Copies falls through to the manager, which has no such entry, so the
  // read fails again.
  EXPECT_EQ(overlay.GetCurrentOption("Copies", option), E_FAIL);
}

TEST(CstDMMTest, WideTrialValuesAreUtf8AndUnconvertibleTextIsRefused) {
  TableManager manager;
  CCstDMM overlay(&manager);
  ASSERT_EQ(overlay.SetTrialW("UserName", u"Gr\u00f6\u00dfe \u65e5"), S_OK);
  std::string option;
  overlay.GetCurrentOption("UserName", option);
  // The UTF-8 form takes two bytes for U+00F6 (C3 B6) and for U+00DF (C3 9F), and three for
  // U+65E5. The literal is split after \x9F because the following "e" is a hex digit and would be
  // taken into the escape.
  EXPECT_EQ(option, "Gr\xC3\xB6\xC3\x9F" "e \xE6\x97\xA5");
  std::u16string wide;
  overlay.GetCurrentOptionW("UserName", wide);
  EXPECT_EQ(wide, u"Gr\u00f6\u00dfe \u65e5");
  const std::u16string lone(1, char16_t(0xD800));
  EXPECT_EQ(overlay.SetTrialW("Other", lone), E_FAIL);
  EXPECT_EQ(overlay.GetTrials().count("Other"), 0u);
  EXPECT_EQ(overlay.SetTrialW("Empty", u""), S_OK);
}

TEST(CstDMMTest, PageOrderIsAlwaysKnown) {
  TableManager manager;
  manager.current = {{"Duplex", "Off"}};
  CCstDMM overlay(&manager);
  // PageOrder counts as known although the manager's table lacks it. Other names depend on the
  // table and are compared with case, so "duplex" is not found.
  EXPECT_TRUE(overlay.IsFeatureKnown("PageOrder"));
  EXPECT_TRUE(overlay.IsFeatureKnown("Duplex"));
  EXPECT_FALSE(overlay.IsFeatureKnown("duplex"));
  EXPECT_EQ(overlay.GetDeviceModelMgr(), &manager);
}

// ---- Entry points and the scripted engine

TEST(ConstraintEngineTest, WithoutADescriptionThereIsNoHandlerAndNoMacro) {
  TableManager manager;
  EXPECT_EQ(CCstHandler::Create(nullptr, &manager), nullptr);
  EXPECT_EQ(CreateOutputBinHandler(nullptr, &manager), nullptr);
  // The vector starts with an entry so that a failed evaluation can be seen to neither clear nor
  // extend the caller's list.
  std::vector<std::string> options{"kept"};
  EXPECT_FALSE(EvaluateConstraintMacro(nullptr, &manager, "@CM_PaperSize", "", options));
  EXPECT_EQ(options, std::vector<std::string>{"kept"});
  CFinalSolutionsInfo solutions;
  // A null handler gives a plain false, so a caller may pass on the null result of a failed Create
  // without checking it first.
  EXPECT_FALSE(SolveWithLayoutRules(nullptr, nullptr, 0, "Printing", "START", solutions));

  // The engine the manager makes for itself answers the same.
  CConstraintEngine engine;
  EXPECT_EQ(engine.CreateHandler(nullptr, &manager), nullptr);
  EXPECT_EQ(engine.CreateOutputBinHandler(nullptr, &manager), nullptr);
  EXPECT_FALSE(engine.EvaluateMacro(nullptr, &manager, "@CM_PaperSize", "", options));
  EXPECT_EQ(options, std::vector<std::string>{"kept"});
}

TEST(ConstraintEngineTest, FakeAnswersFromItsScripts) {
  TableManager manager;
  {
    ConstraintEngineFake other;
    {
      ConstraintEngineFake fake;
      // A fake refuses to create handlers until its `create` switch is set, but it counts the
      // refused call as well.
      EXPECT_EQ(fake.CreateHandler(nullptr, &manager), nullptr);
      EXPECT_EQ(fake.mainHandler.createCount, 1);
      fake.mainHandler.create = true;
      fake.mainHandler.featureStates = {{"Staple", 8}};
      // Outcomes are keyed by the requested feature and option together. The handler answers this
      // pair with a success flag and a list of settings.
      fake.mainHandler.outcomes[{"Printing", "START"}] = {true, {{"Collate", "On"}}};
      std::unique_ptr<ICstHandler> handler = fake.CreateHandler(nullptr, &manager);
      // Asserted instead of expected, because the lines below dereference the handler.
      ASSERT_NE(handler, nullptr);
      EXPECT_EQ(fake.mainHandler.lastManager, &manager);
      EXPECT_EQ(fake.mainHandler.liveCount, 1);

      CFinalSolutionsInfo solutions;
      EXPECT_TRUE(handler->Solve(nullptr, 0, "Printing", "START", solutions));
      EXPECT_EQ(solutions.GetSolutions(), (std::vector<CstSolution>{{"Collate", "On", 0}}));
      EXPECT_EQ(fake.mainHandler.solveCalls, (std::vector<CstSetting>{{"Printing", "START"}}));
      handler->RefreshFeatureStates();
      handler->RefreshFeatureStates();
      EXPECT_EQ(fake.mainHandler.refreshCount, 2);
      EXPECT_EQ(handler->GetFeatureState("Staple"), 8);
      // A feature without a scripted state reads 0, so a test needs to list just the features it
      // wants restricted.
      EXPECT_EQ(handler->GetFeatureState("Punch"), 0);
      EXPECT_EQ(handler->GetCstDMM()->GetDeviceModelMgr(), &manager);

      // The output-bin handler has its own switch and counters, so enabling the main handler does
      // not enable it. The refused call here is why createCount is 2 after the second one.
      EXPECT_EQ(fake.CreateOutputBinHandler(handler.get(), &manager), nullptr);
      fake.outputBinHandler.create = true;
      std::unique_ptr<ICstHandler> bin = fake.CreateOutputBinHandler(handler.get(), &manager);
      ASSERT_NE(bin, nullptr);
      EXPECT_EQ(fake.outputBinHandler.lastMain, handler.get());
      EXPECT_EQ(fake.outputBinHandler.createCount, 2);

      std::vector<std::string> options{"kept"};
      EXPECT_FALSE(fake.EvaluateMacro(nullptr, &manager, "@CM_InputBin", "InputBin", options));
      // A macro script belongs to the macro and feature together, so the call with an empty
      // feature still fails. The matching call appends to "kept" instead of replacing it, and the
      // failed calls are recorded too, which makes three.
      fake.SetMacro("@CM_InputBin", {"Tray1", "Tray2"}, "InputBin");
      EXPECT_FALSE(fake.EvaluateMacro(nullptr, &manager, "@CM_InputBin", "", options));
      EXPECT_TRUE(fake.EvaluateMacro(nullptr, &manager, "@CM_InputBin", "InputBin", options));
      EXPECT_EQ(options, (std::vector<std::string>{"kept", "Tray1", "Tray2"}));
      EXPECT_EQ(fake.macroCalls.size(), 3u);
      // Each fake keeps its own script and records.
      EXPECT_TRUE(other.macroCalls.empty());
      EXPECT_EQ(other.mainHandler.createCount, 0);
      // The output-bin handler goes first because it was created with the main handler as its
      // partner. liveCount then shows that the main handler was really destroyed.
      bin.reset();
      handler.reset();
      EXPECT_EQ(fake.mainHandler.liveCount, 0);
    }
    // The outer fake is used after the inner one is gone: the macro scripted there is unknown
    // here, and this is the first call recorded.
    std::vector<std::string> options;
    EXPECT_FALSE(other.EvaluateMacro(nullptr, &manager, "@CM_InputBin", "InputBin", options));
    EXPECT_EQ(other.macroCalls.size(), 1u);
  }
}

// ---- The solve with the locked-feature pass

struct LayoutCase {
  const char* name;
  bool customized;
  // Features the manager reports as "NotChange". They matter only together with `customized`.
  std::vector<std::string> locked;
  CstSetting request;
  bool solveResult;
  std::vector<CstSetting> solved;  // what the handler's solve yields
  // Option states per feature (GetConstrainedOptions).
  std::map<std::string, std::vector<std::pair<std::string, int32_t>>> optionStates;
  // A false result does not imply empty solutions: most refusals below still expect the list the
  // solve produced.
  bool result;
  std::vector<CstSetting> solutions;
  // The three flags are separate. A locked installable option sets the first two, and a replaced
  // paper size sets the first and the third.
  bool warning;
  bool installable;
  bool replaced;
};

TEST(SolveWithLayoutRulesTest, LockedFeaturesAreKeptOutOfTheSolutions) {
  // Each case names the request, the scripted solve and what must remain of it. For n-up with a
  // locked ImageOrder, that one entry is dropped and the solve succeeds with MultipleUp and
  // Orientation. If MultipleUp "2" itself has state 8, the request is refused and the list stays
  // whole.
  const LayoutCase cases[] = {
      {"solve fails", true, {}, {"Duplex", "On"}, false, {{"Duplex", "On"}}, {}, false, {{"Duplex", "On"}}, false,
       false, false},
      {"standard build ignores locks", false, {"Staple"}, {"Duplex", "On"}, true,
       {{"Duplex", "On"}, {"Staple", "Off"}}, {}, true, {{"Duplex", "On"}, {"Staple", "Off"}}, false, false, false},
      {"nothing locked changes", true, {"Punch"}, {"Duplex", "On"}, true, {{"Duplex", "On"}, {"Staple", "Off"}}, {},
       true, {{"Duplex", "On"}, {"Staple", "Off"}}, false, false, false},
      {"locked feature refuses", true, {"Staple"}, {"Duplex", "On"}, true, {{"Duplex", "On"}, {"Staple", "Off"}},
       {}, false, {{"Duplex", "On"}, {"Staple", "Off"}}, true, false, false},
      {"locked installable option", true, {"Finisher"}, {"Duplex", "On"}, true,
       {{"Duplex", "On"}, {"Finisher", "None"}}, {}, false, {{"Duplex", "On"}, {"Finisher", "None"}}, true, true,
       false},
      {"orientation may move the margin shift", true, {"MarginShiftPosition"}, {"Orientation", "Landscape"}, true,
       {{"Orientation", "Landscape"}, {"MarginShiftPosition", "Top"}}, {}, true,
       {{"Orientation", "Landscape"}, {"MarginShiftPosition", "Top"}}, false, false, false},
      {"other features may not move it", true, {"MarginShiftPosition"}, {"Duplex", "On"}, true,
       {{"Duplex", "On"}, {"MarginShiftPosition", "Top"}}, {}, false,
       {{"Duplex", "On"}, {"MarginShiftPosition", "Top"}}, true, false, false},
      {"n-up without the image order", true, {"ImageOrder"}, {"MultipleUp", "2"}, true,
       {{"MultipleUp", "2"}, {"ImageOrder", "RightToLeft"}, {"Orientation", "Landscape"}}, {}, true,
       {{"MultipleUp", "2"}, {"Orientation", "Landscape"}}, false, false, false},
      {"n-up whose rest is not selectable", true, {"ImageOrder"}, {"MultipleUp", "2"}, true,
       {{"MultipleUp", "2"}, {"ImageOrder", "RightToLeft"}}, {{"MultipleUp", {{"2", 8}}}}, false,
       {{"MultipleUp", "2"}, {"ImageOrder", "RightToLeft"}}, true, false, false},
      {"paper size falls back to its default", true, {"StapleInMenu"}, {"PaperSize", "A5"}, true,
       {{"PaperSize", "A5"}, {"StapleInMenu", "Off"}}, {{"PaperSize", {{"A3", 5}}}}, false, {{"PaperSize", "A4"}},
       true, false, true},
      {"paper size falls back to the first acceptable", true, {"StapleInMenu"}, {"PaperSize", "A5"}, true,
       {{"PaperSize", "A5"}, {"StapleInMenu", "Off"}}, {{"PaperSize", {{"A3", 9}, {"A4", 8}, {"Letter", 5}}}}, false,
       {{"PaperSize", "Legal"}}, true, false, true},
      {"current paper size still acceptable", true, {"StapleInMenu"}, {"PaperSize", "A5"}, true,
       {{"PaperSize", "A5"}, {"StapleInMenu", "Off"}}, {{"PaperSize", {{"A5", 8}}}}, false,
       {{"PaperSize", "A5"}, {"StapleInMenu", "Off"}}, true, false, false},
  };
  // Manager, fake and handler are built anew for each case, so neither scripts nor trials can
  // carry over.
  for (const LayoutCase& c : cases) {
    TableManager manager;
    manager.customized = c.customized;
    manager.locked = c.locked;
    // The current paper size A3 decides whether a fallback happens. With A3 at 5, the default A4
    // is taken. With A3 at 9, A4 at 8 and Letter at 5, the next entry in the list, Legal, is
    // taken. With just A5 restricted, A3 is still acceptable and nothing is replaced.
    manager.current = {{"PaperSize", "A3"}, {"Staple", "On"}, {"ImageOrder", "LeftToRight"}};
    manager.defaults = {{"PaperSize", "A4"}};
    manager.lists = {{"PaperSize", {"A3", "A4", "Letter", "Legal", "A5"}},
                     {"InstallableOptionList", {"Finisher", "Memory"}}};
    ConstraintEngineFake fake;
    fake.mainHandler.create = true;
    // The outcome is stored under the exact request, and the solved list is delivered even when
    // the scripted result is false, as the first case expects.
    fake.mainHandler.outcomes[c.request] = {c.solveResult, c.solved};
    fake.mainHandler.optionStates = c.optionStates;
    std::unique_ptr<ICstHandler> handler = fake.CreateHandler(nullptr, &manager);
    ASSERT_NE(handler, nullptr);
    CFinalSolutionsInfo solutions;
    EXPECT_EQ(SolveWithLayoutRules(handler.get(), nullptr, 0, c.request.first, c.request.second, solutions),
              c.result)
        << c.name;
    std::vector<CstSetting> got;
    // States are left out of the comparison, so a case checks which settings remain and in which
    // order.
    for (const CstSolution& s : solutions.GetSolutions()) got.emplace_back(s.feature, s.option);
    EXPECT_EQ(got, c.solutions) << c.name;
    EXPECT_EQ(solutions.HasLockedWarning(), c.warning) << c.name;
    EXPECT_EQ(solutions.IsInstallableOption(), c.installable) << c.name;
    EXPECT_EQ(solutions.m_paperSizeReplaced, c.replaced) << c.name;
    // Whether the solve succeeds or is refused, the overlay must be empty afterwards. A leftover
    // trial would hide the committed option from later reads.
    EXPECT_TRUE(handler->GetCstDMM()->GetTrials().empty()) << c.name;
  }
}

}  // namespace
}  // namespace Kppf
