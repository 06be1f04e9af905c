/*
 * Checks the settings questions and rules against scripted managers, mostly with tables of cases
 * run in a loop. A scripted model manager holds options and attributes in plain maps, where a
 * missing entry stands for a failed read, and it records the settings asked of it in order. A
 * scripted data manager sits on top of it, reads through it, and plays the constraint side with
 * answers the test sets beforehand. The tests therefore check both the results and which questions
 * or changes were made. The conflict tests share a fixture with two locked features.
 */
#include "framework/constraints/settings_predicates.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compat/testing/test_system.h"
#include "framework/constraints/cst_handler.h"
#include "framework/platform/data_mgr.h"
#include "framework/testing/fake_data_mgr.h"
#include "framework/testing/fake_model_mgr.h"

namespace Kppf {
namespace {

using testing::ScriptedModelMgr;
using Sets = std::vector<std::pair<std::string, std::string>>;

// An empty optional removes the entry, so that the read fails; an optional holding "" stores a
// readable empty text. The tables below rely on that difference.
void Put(ScriptedModelMgr& m, const std::string& feature, std::optional<std::string> option) {
  if (option)
    m.current[feature] = *option;
  else
    m.current.erase(feature);
}

// A data manager over a scripted manager, whose constraint side answers a
// scripted explanation and solution list and records what it was asked.
class ScriptedDataMgr : public testing::FailingDataMgr {
 public:
  explicit ScriptedDataMgr(ScriptedModelMgr& manager) : manager_(manager) {}

  // The scripted answers: whyKind and whyCauses feed the explanation, solved feeds the solution
  // list. Left at their defaults they mean no constraint and no further changes.
  int32_t whyKind = 0;
  std::vector<CstSolution> whyCauses;
  std::vector<CstSolution> solved;
  // The feature/option pairs asked of each constraint call, in order. An empty list shows that the
  // code under test returned before reaching that call.
  Sets explained, solves;

  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    // Reads go to the same scripted manager that GetDeviceModelMgr hands out, so both routes see
    // the same settings.
    return manager_.GetCurrentOption(feature, option);
  }
  IDeviceModelMgr* GetDeviceModelMgr() override { return &manager_; }
  bool ApplyRulesAndClear(const DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                          CWhyCstInfo& why) override {
    // The code under test is expected to ask without a DEVMODEW of its own: a null pointer and
    // size 0.
    EXPECT_EQ(devmode, nullptr);
    EXPECT_EQ(size, 0u);
    explained.emplace_back(feature, option);
    why.SetKind(whyKind);
    for (const CstSolution& c : whyCauses) why.AddCause(c.feature, c.option, c.kind);
    return true;
  }
  bool SolveWithLayoutRules(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                            const std::string& option, CFinalSolutionsInfo& solutions) override {
    EXPECT_EQ(devmode, nullptr);
    EXPECT_EQ(size, 0u);
    solves.emplace_back(feature, option);
    // Only feature and option are passed on; the kind in a scripted solution has no effect here.
    for (const CstSolution& s : solved) solutions.SetSolution(s.feature, s.option);
    return true;
  }

 private:
  ScriptedModelMgr& manager_;
};

TEST(SettingsPredicatesTest, ModelCodePage) {
  compat::testing::TestSystem sys;
  // Makes 932 the fallback, so a row that wants 932 shows that the attribute was not used.
  sys->setAnsiCodePage(932);
  // The row with "65001" and "932" shows that the first text wins: taking the last one would give
  // 932, the same as the fallback. An empty list, an empty text and "cp1250" each end at the
  // fallback.
  struct Case {
    std::optional<std::string> featureSet;
    std::optional<std::vector<std::string>> codePage;  // the attribute of option "KP"
    UINT want;
  } cases[] = {
      {"KP", std::vector<std::string>{"1250"}, 1250},
      {"KP", std::vector<std::string>{"65001", "932"}, 65001},
      {"KP", std::nullopt, 932},
      {"VZ", std::vector<std::string>{"1250"}, 932},  // the attribute belongs to another option
      {std::nullopt, std::vector<std::string>{"1250"}, 932},
      {"KP", std::vector<std::string>{}, 932},
      {"KP", std::vector<std::string>{""}, 932},
      {"KP", std::vector<std::string>{"cp1250"}, 932},
  };
  for (const Case& c : cases) {
    ScriptedModelMgr m;
    Put(m, "pfsst_FeatureSet", c.featureSet);
    // The attribute is stored under "KP" whatever the row's feature set is, so the "VZ" row finds
    // nothing under its own name.
    if (c.codePage) m.optionAttributes[{"pfsst_FeatureSet", "KP", "*CodePage:"}] = *c.codePage;
    EXPECT_EQ(GetModelCodePage(m), c.want) << c.featureSet.value_or("-");
  }
}

TEST(SettingsPredicatesTest, FeaturePredicates) {
  ScriptedModelMgr m;
  // With nothing stored every read fails, and each predicate must answer false.
  EXPECT_FALSE(IsWatermarkSelected(m));
  EXPECT_FALSE(IsAnyHeaderFooterItemOn(m));
  EXPECT_FALSE(IsCenterTrayDefaultOutput(m));
  EXPECT_FALSE(IsWarningDisplayOn(m));

  m.current["wmName"] = "";
  EXPECT_FALSE(IsWatermarkSelected(m));
  m.current["wmName"] = "Confidential";
  EXPECT_TRUE(IsWatermarkSelected(m));

  for (const char* f : {"HFUserNameToPrint", "HFUserIDToPrint", "HFDocNameToPrint", "HFPageNumberToPrint",
                        "HFDateToPrint", "HFTimeToPrint"})
    m.current[f] = "Off";
  // All six items are readable but "Off", so a false here does not come from failed reads.
  EXPECT_FALSE(IsAnyHeaderFooterItemOn(m));
  for (const char* f : {"HFUserNameToPrint", "HFUserIDToPrint", "HFDocNameToPrint", "HFPageNumberToPrint",
                        "HFDateToPrint", "HFTimeToPrint"}) {
    // Lower-case "on" must not count, since the comparison is exact. Each item is then switched on
    // alone and put back to "Off", so the true result can only come from that item.
    m.current[f] = "on";
    EXPECT_FALSE(IsAnyHeaderFooterItemOn(m)) << f;
    m.current[f] = "On";
    EXPECT_TRUE(IsAnyHeaderFooterItemOn(m)) << f;
    m.current[f] = "Off";
  }

  for (const char* v : {"False", "true", "TRUE"}) {
    m.globals["*CapSupport_CFIN_DEFAULTOUTBIN_CENTER:"] = v;
    EXPECT_FALSE(IsCenterTrayDefaultOutput(m)) << v;
  }
  m.globals["*CapSupport_CFIN_DEFAULTOUTBIN_CENTER:"] = "True";
  EXPECT_TRUE(IsCenterTrayDefaultOutput(m));

  m.current["WarningDisplaying"] = "Hide";
  EXPECT_FALSE(IsWarningDisplayOn(m));
  m.current["WarningDisplaying"] = "Show";
  EXPECT_TRUE(IsWarningDisplayOn(m));
}

TEST(SettingsPredicatesTest, OptionSelectedThroughTheDataManager) {
  ScriptedModelMgr m;
  ScriptedDataMgr data(m);
  m.current["Duplex"] = "DuplexLongEdge";
  EXPECT_TRUE(IsOptionSelected(data, "Duplex", "DuplexLongEdge"));
  EXPECT_FALSE(IsOptionSelected(data, "Duplex", "duplexlongedge"));
  EXPECT_FALSE(IsOptionSelected(data, "Duplex", "None"));
  // "Collate" is not stored, so its read fails. The empty option must still not match, though the
  // local text is empty too.
  EXPECT_FALSE(IsOptionSelected(data, "Collate", ""));
}

TEST(SettingsPredicatesTest, BidiFeatureName) {
  // Rows that fail expect the preset text "unchanged", which proves that the output is left alone.
  // "kp" shows that letter case matters.
  struct Case {
    std::optional<std::string> featureSet;
    HRESULT hr;
    const char* name;
  } cases[] = {
      {"KP", S_OK, "GetTrayInfomation"},
      {"ZVB", S_OK, "GetTrayInfomation"},
      {"VZ", S_OK, "BiDirectionalCommunication"},
      {"kp", E_FAIL, "unchanged"},
      {"Other", E_FAIL, "unchanged"},
      {"", E_FAIL, "unchanged"},
      {std::nullopt, E_FAIL, "unchanged"},
  };
  for (const Case& c : cases) {
    ScriptedModelMgr m;
    Put(m, "pfsst_FeatureSet", c.featureSet);
    ScriptedDataMgr data(m);
    std::string name = "unchanged";
    EXPECT_EQ(GetBidiFeatureName(data, name), c.hr) << c.featureSet.value_or("-");
    EXPECT_EQ(name, c.name) << c.featureSet.value_or("-");
  }
}

TEST(SettingsPredicatesTest, TrayNumbers) {
  // The position in `numbers` is the tray index. With "4TrayHC" index 3 gives 5; with "4Tray" it
  // stays 3. The empty composition is readable and follows the general rule, so index 0 gives 1,
  // while the unreadable one returns every index as it is.
  struct Case {
    std::optional<std::string> composition;
    std::vector<DWORD> numbers;  // for the indexes 0, 1, 2, ...
  } cases[] = {
      {"4TrayHC", {1, 1, 2, 5, 6, 6, 7, 8}},
      {"4Tray", {1, 1, 2, 3, 4, 6, 7, 8}},
      {"", {1, 1, 2, 3, 4, 6, 7, 8}},
      {std::nullopt, {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    ScriptedModelMgr m;
    Put(m, "TrayComposition", c.composition);
    ScriptedDataMgr data(m);
    for (DWORD index = 0; index < c.numbers.size(); ++index)
      EXPECT_EQ(MapTrayNumber(data, index), c.numbers[index]) << c.composition.value_or("-") << " " << index;
  }
}

TEST(SettingsPredicatesTest, FeatureOptionPairsStayInsideTheBuffer) {
  using namespace std::string_literals;
  // The texts carry the s suffix because they contain NULs: a plain char pointer would end at the
  // first one. The terminator that the compiler adds is not part of the string's size, so
  // "A\0x\0B\0yy"s has 8 bytes and its last option really has no NUL inside the buffer.
  struct Case {
    const char* what;
    std::string bytes;  // the buffer is exactly these bytes
    Sets sets;
  } cases[] = {
      {"two pairs", "PaperSize\0A4\0Duplex\0None\0"s, {{"PaperSize", "A4"}, {"Duplex", "None"}}},
      {"an empty name ends the walk", "A\0x\0\0B\0y\0"s, {{"A", "x"}}},
      {"an empty option is set", "A\0\0B\0y\0"s, {{"A", ""}, {"B", "y"}}},
      {"bytes after the pairs", "A\0x\0"s, {{"A", "x"}}},
      {"a feature without an option", "A\0x\0B\0"s, {{"A", "x"}}},
      {"an option without its NUL", "A\0x\0B\0yy"s, {{"A", "x"}}},
      {"a feature without its NUL", "A\0x\0Bee"s, {{"A", "x"}}},
      {"one unterminated text", "PaperSize"s, {}},
      {"empty buffer", ""s, {}},
  };
  for (const Case& c : cases) {
    ScriptedModelMgr m;
    // A buffer of exactly the length given, so that a read past it is seen
    // by the address sanitizer.
    std::vector<BYTE> buffer(c.bytes.begin(), c.bytes.end());
    // The empty row passes a null pointer with length 0.
    ApplyFeatureOptionPairs(m, static_cast<DWORD>(buffer.size()), buffer.empty() ? nullptr : buffer.data());
    EXPECT_EQ(m.sets, c.sets) << c.what;
  }

  // The length, not the terminating pair, bounds the walk.
  const std::string bytes = "A\0x\0B\0y\0"s;
  ScriptedModelMgr m;
  // Four bytes cover just "A", NUL, "x", NUL. The next offset is 4, which equals the length, so
  // the pair for "B" is not read although its bytes are there.
  ApplyFeatureOptionPairs(m, 4, reinterpret_cast<const BYTE*>(bytes.data()));
  EXPECT_EQ(m.sets, (Sets{{"A", "x"}}));

  // A failing setting does not stop the others.
  m = ScriptedModelMgr();
  m.refusedSets = {"A"};
  ApplyFeatureOptionPairs(m, static_cast<DWORD>(bytes.size()), reinterpret_cast<const BYTE*>(bytes.data()));
  // `sets` records attempts, including refused ones; `current` shows what took effect. So "A"
  // appears in the first and not in the second.
  EXPECT_EQ(m.sets, (Sets{{"A", "x"}, {"B", "y"}}));
  EXPECT_EQ(m.current.count("A"), 0u);
  EXPECT_EQ(m.current["B"], "y");

  ApplyFeatureOptionPairs(m, 100, nullptr);
  // A null buffer is ignored even with a length of 100, so the count stays at the two attempts
  // made above.
  EXPECT_EQ(m.sets.size(), 2u);
}

TEST(SettingsPredicatesTest, MailboxBinRule) {
  // `sets` lists the attempted settings in order, so it also shows how far the rule got. A refused
  // method leaves one entry because the bin is not tried; a refused bin leaves two. "MailBin10"
  // shows that only the fourth character changes and the number is kept whole. In the "Tray1" row
  // the current mailbox method alone makes the rule apply.
  struct Case {
    const char* what;
    std::optional<std::string> specify, method, bin;
    const char* requested;
    std::vector<std::string> refused;
    bool result;
    Sets sets;
  } cases[] = {
      {"top tray to a mailbox", "System", "Normal", "TopTray", "MailBin3", {}, true,
       {{"OutputMethod", "MailBin3"}, {"OutputBin", "MainBin3"}}},
      {"centre tray to a mailbox", "System", "Normal", "CenterTray", "MailBin1", {}, true,
       {{"OutputMethod", "MailBin1"}, {"OutputBin", "MainBin1"}}},
      {"one mailbox to another", "System", "MailBin2", "Tray1", "MailBin10", {}, true,
       {{"OutputMethod", "MailBin10"}, {"OutputBin", "MainBin10"}}},
      {"method unreadable", "System", std::nullopt, "TopTray", "MailBin3", {}, true,
       {{"OutputMethod", "MailBin3"}, {"OutputBin", "MainBin3"}}},
      {"another tray", "System", "Normal", "Tray2", "MailBin3", {}, false, {}},
      {"bin unreadable", "System", "Normal", std::nullopt, "MailBin3", {}, false, {}},
      {"the same method", "System", "MailBin3", "TopTray", "MailBin3", {}, false, {}},
      {"not a mailbox", "System", "Normal", "TopTray", "Sorter", {}, false, {}},
      {"mailbox chosen by the user", "User", "Normal", "TopTray", "MailBin3", {}, false, {}},
      {"specify unreadable", std::nullopt, "Normal", "TopTray", "MailBin3", {}, false, {}},
      {"method refused", "System", "Normal", "TopTray", "MailBin3", {"OutputMethod"}, false,
       {{"OutputMethod", "MailBin3"}}},
      {"bin refused", "System", "Normal", "TopTray", "MailBin3", {"OutputBin"}, false,
       {{"OutputMethod", "MailBin3"}, {"OutputBin", "MainBin3"}}},
  };
  for (const Case& c : cases) {
    ScriptedModelMgr m;
    Put(m, "SpecifyMailboxBin", c.specify);
    Put(m, "OutputMethod", c.method);
    Put(m, "OutputBin", c.bin);
    m.refusedSets.insert(c.refused.begin(), c.refused.end());
    EXPECT_EQ(ApplyMailboxBinRule(m, c.requested), c.result) << c.what;
    EXPECT_EQ(m.sets, c.sets) << c.what;
  }
}

// A customised driver whose "StapleInMenu" is locked at "Off" and whose
// "OutputColor" is locked at "Gray"; "Duplex" and "Collate" are free.
class CanSelectTest : public ::testing::Test {
 protected:
  // "Duplex" has a default option but a flag other than "NotChange", so it is not locked.
  // "Collate" has no customisation attributes. Every feature starts at a known current option,
  // which the tests use to tell the early return from the later checks.
  void SetUp() override {
    m.globals["*CustomizedDriver:"] = "True";
    Lock("StapleInMenu", "Off");
    Lock("OutputColor", "Gray");
    m.featureAttributes[{"Duplex", "*CustomizeFlag:"}] = {"DefaultOption"};
    m.featureAttributes[{"Duplex", "DefaultOption"}] = {"None"};
    m.current = {{"StapleInMenu", "Off"}, {"OutputColor", "Gray"}, {"Duplex", "None"}, {"Collate", "Off"}};
  }
  // A lock takes two attributes: the flag "NotChange" and the fixed option under "DefaultOption".
  void Lock(const std::string& feature, const std::string& fixed) {
    m.featureAttributes[{feature, "*CustomizeFlag:"}] = {"NotChange"};
    m.featureAttributes[{feature, "DefaultOption"}] = {fixed};
  }

  // Must stay declared before `data`, which is constructed with a reference to it; members are
  // built in declaration order.
  ScriptedModelMgr m;
  ScriptedDataMgr data{m};
};

TEST_F(CanSelectTest, ConstraintsAgainstLockedSettings) {
  // `causes` matter only for the kinds not allowed, dimmed and hidden, so the same locked cause
  // with kCstActionShow still gives true. A cause counts against the option when it is a locked
  // feature at its fixed option: "StapleInMenu" at "Off" does, at "Staple1" does not. For `solved`
  // it is the reverse, since a change to "Staple1" would break the lock while "Off" keeps it. The
  // cause "Duplex" at "None" matches a default, but without a lock it does not block.
  struct Case {
    const char* what;
    const char* feature;
    const char* option;
    int32_t kind;
    std::vector<CstSolution> causes;
    std::vector<CstSolution> solved;
    bool result;
  } cases[] = {
      {"no constraint", "Duplex", "DuplexLongEdge", 0, {}, {}, true},
      {"held back by a locked setting", "Duplex", "DuplexLongEdge", kCstActionNotAllow,
       {{"StapleInMenu", "Off", 0}}, {}, false},
      {"dimmed by a locked setting", "Duplex", "DuplexLongEdge", kCstActionDimOut, {{"StapleInMenu", "Off", 0}}, {},
       false},
      {"hidden by a locked setting", "Duplex", "DuplexLongEdge", kCstActionHide, {{"OutputColor", "Gray", 0}}, {},
       false},
      {"only shown", "Duplex", "DuplexLongEdge", kCstActionShow, {{"StapleInMenu", "Off", 0}}, {}, true},
      {"held back by free settings", "Duplex", "DuplexLongEdge", kCstActionNotAllow,
       {{"Collate", "Off", 0}, {"Duplex", "None", 0}}, {}, true},
      {"cause not at the fixed option", "Duplex", "DuplexLongEdge", kCstActionNotAllow,
       {{"StapleInMenu", "Staple1", 0}}, {}, true},
      {"the change moves a locked setting", "Duplex", "DuplexLongEdge", 0, {}, {{"StapleInMenu", "Staple1", 0}},
       false},
      {"the change keeps a locked setting", "Duplex", "DuplexLongEdge", 0, {}, {{"StapleInMenu", "Off", 0}}, true},
      {"the change moves free settings", "Duplex", "DuplexLongEdge", 0, {},
       {{"Collate", "On", 0}, {"Duplex", "DuplexLongEdge", 0}}, true},
      {"the locked feature itself", "OutputColor", "Color", 0, {}, {}, false},
  };
  for (const Case& c : cases) {
    // A new data manager for each row keeps the recorded questions apart, while the fixture's
    // settings are shared.
    ScriptedDataMgr d(m);
    d.whyKind = c.kind;
    d.whyCauses = c.causes;
    d.solved = c.solved;
    EXPECT_EQ(CanSelectOptionWithoutConflict(d, c.feature, c.option), c.result) << c.what;
    // The row for the locked feature itself returns before the constraint side is asked, so an
    // empty record is allowed. When there is a record, it must be exactly one question about the
    // requested pair.
    if (!d.explained.empty()) {
      EXPECT_EQ(d.explained, (Sets{{c.feature, c.option}})) << c.what;
    }
  }
}

TEST_F(CanSelectTest, FreeWithoutCustomisationOrWhenAlreadyCurrent) {
  // Both scripted answers would refuse the change, so a true result below can only come from a
  // return before they are used.
  data.whyKind = kCstActionNotAllow;
  data.whyCauses = {{"StapleInMenu", "Off", 0}};
  data.solved = {{"StapleInMenu", "Staple1", 0}};
  EXPECT_FALSE(CanSelectOptionWithoutConflict(data, "Duplex", "DuplexLongEdge"));
  EXPECT_EQ(data.explained, (Sets{{"Duplex", "DuplexLongEdge"}}));

  // The option already chosen needs no constraint question.
  data.explained.clear();
  EXPECT_TRUE(CanSelectOptionWithoutConflict(data, "Duplex", "None"));
  EXPECT_TRUE(data.explained.empty());
  // Also holds after the first call, which was refused by the explanation and so did not reach the
  // solver.
  EXPECT_TRUE(data.solves.empty());

  // A product id makes a customised driver too.
  m.globals.erase("*CustomizedDriver:");
  m.globals["*PDCTID:"] = "P-1234";
  // The "*PDCTID:" attribute alone must bring the refusal back, since "*CustomizedDriver:" has
  // just been removed.
  EXPECT_FALSE(CanSelectOptionWithoutConflict(data, "Duplex", "DuplexLongEdge"));

  // Not customised: anything goes, and nothing is asked.
  m.globals.erase("*PDCTID:");
  m.globals["*CustomizedDriver:"] = "False";
  data.explained.clear();
  data.solves.clear();
  // The fixture locks "OutputColor" at "Gray", and on a customised driver this same request is
  // refused. Here the lock is not even looked at.
  EXPECT_TRUE(CanSelectOptionWithoutConflict(data, "OutputColor", "Color"));
  EXPECT_TRUE(data.explained.empty());
  EXPECT_TRUE(data.solves.empty());
}

TEST_F(CanSelectTest, LockedFeatureOnlyAtItsFixedOption) {
  m.current["OutputColor"] = "Color";  // a locked feature not at its fixed option yet
  // The current option is "Color", so the early return for an option already chosen does not
  // apply. The lock check lets "Gray" through because it is the fixed option, and the recorded
  // solver call proves that the full path ran.
  EXPECT_TRUE(CanSelectOptionWithoutConflict(data, "OutputColor", "Gray"));
  EXPECT_EQ(data.solves, (Sets{{"OutputColor", "Gray"}}));
  // "Auto" is neither current nor the fixed option, so the lock refuses it.
  EXPECT_FALSE(CanSelectOptionWithoutConflict(data, "OutputColor", "Auto"));
}

}  // namespace
}  // namespace Kppf
