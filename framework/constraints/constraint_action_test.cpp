/*
 * Checks for each action kind what is written, which message boxes appear and what is answered,
 * with no real driver behind it. A scripted handler supplies the outcome of a solve, the fake
 * manager records the attempted writes in order, and the message box desk hands out queued replies
 * and keeps the boxes shown. A test sets up the script, the warning setting and the replies first,
 * then runs an action and compares the three records. Later tests replace the message creator
 * itself, to reach answers and failures that the real one does not give here.
 */
#include "framework/constraints/constraint_action.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "compat/testing/message_box.h"
#include "compat/testing/test_system.h"
#include "compat/windows.h"
#include "framework/constraints/cst_messages.h"
#include "framework/platform/text_conv.h"
#include "framework/testing/fake_constraint_engine.h"
#include "framework/testing/fake_data_mgr.h"
#include "framework/testing/fake_model_mgr.h"
#include "framework/testing/framework_fixture.h"

namespace Kppf {
namespace {

using testing::CstSetting;
using testing::FakeCstHandler;
using testing::FakeCstScript;

// The scripted manager with option lists (InstallableOptionList, PaperSize).
class Manager : public testing::ScriptedModelMgr {
 public:
  // Appends to the caller's vector without clearing it. A feature with no entry fails, which
  // differs from a feature with an empty list.
  HRESULT EnumOptions(const std::string& feature, std::vector<std::string>& options, DWORD) override {
    auto it = lists.find(feature);
    if (it == lists.end()) return E_FAIL;
    options.insert(options.end(), it->second.begin(), it->second.end());
    return S_OK;
  }
  // Empty at first, so every feature fails to enumerate until LockStaple(true) adds the
  // installable options.
  std::map<std::string, std::vector<std::string>> lists;
};

// Texts that show in the box which string id was loaded; the setting lines
// (and the setting paragraphs of messages 07 and 08) also show their
// inserts. Display names are the keywords themselves.
class TextDataMgr : public testing::FailingDataMgr {
 public:
  // Fails for every feature, so this fake supplies texts and names but no settings; the current
  // options live in the scripted manager.
  HRESULT GetCurrentOption(const std::string&, std::string& option) override {
    option.clear();
    return E_FAIL;
  }
  bool LoadStringFromDlls(const std::u16string&, UINT id, std::u16string& text) override {
    text = u"<" + Utf8ToWide(std::to_string(id));
    // These ids carry inserts: 4106 loads as "<4106 %1=%2>" and is expected in a box as "<4106
    // Duplex=Long>", while 4127 stays "<4127>".
    if (id == 4106 || id == 4012 || id == 4014) text += u" %1=%2";
    text += u">";
    return true;
  }
  bool GetFeatureDisplayName(const std::string& feature, std::u16string& name) override {
    name = Utf8ToWide(feature);
    return true;
  }
  bool GetOptionDisplayName(const std::string&, const std::string& option, std::u16string& name) override {
    name = Utf8ToWide(option);
    return true;
  }
};

// Builds the expected form of a string without inserts: 4127 gives "<4127>".
std::u16string Caption(UINT id) { return u"<" + Utf8ToWide(std::to_string(id)) + u">"; }
// Builds the expected form of one setting line. It has to match what TextDataMgr gives for 4106
// once the inserts are filled in.
std::u16string Line(const char* feature, const char* option) {
  return u"<4106 " + Utf8ToWide(feature) + u"=" + Utf8ToWide(option) + u">";
}

class ActionTest : public ::Kppf::testing::FrameworkTest {
 protected:
  ActionTest() : handler_(script_, &manager_), creator_(&dm_, u"strings.dll", nullptr) {
    manager_.current = {{"Staple", "Off"}, {"Duplex", "None"}, {"Collate", "Off"}, {"PaperSize", "A4"}};
    // The solve of Staple=On succeeds and brings two further changes. The request itself is part
    // of the solutions, which is why it is also among the expected writes.
    script_.outcomes[{"Staple", "On"}] = {true, {{"Staple", "On"}, {"Duplex", "Long"}, {"Collate", "On"}}};
    // The actions read just the causes and the text of this explanation. Its kind and its result
    // do not steer them; the kind under test goes to Create.
    why_.SetKind(0);
    why_.AddCause("PaperSize", "A5", 3);
    why_.AddResult("Duplex", "Long", 3);
    why_.SetText("WARNING_99");
  }

  bool Execute(int32_t kind, const std::string& feature = "Staple", const std::string& option = "On") {
    std::unique_ptr<CConstraintAction> action(CConstraintAction::Create(kind));
    return action->Execute(feature, option, &manager_, why_, &handler_, &creator_);
  }
  bool TrySolve(int32_t kind, const std::string& feature = "Staple", const std::string& option = "On") {
    std::unique_ptr<CConstraintAction> action(CConstraintAction::Create(kind));
    return action->TrySolve(feature, option, &manager_, &handler_);
  }
  void SetWarning(const char* option) {
    // Null removes the entry, which stands for a setting that cannot be read, as opposed to one
    // that reads "Hide".
    if (option == nullptr) {
      manager_.current.erase("WarningDisplaying");
    } else {
      manager_.current["WarningDisplaying"] = option;
    }
  }
  compat::MessageBoxDesk& Desk() { return sys_->messageBoxes(); }
  std::vector<std::u16string> Captions() {
    std::vector<std::u16string> captions;
    for (const compat::MessageBoxRecord& box : Desk().Shown()) captions.push_back(box.caption);
    return captions;
  }
  // Locks StapleInMenu on a customised driver; a PaperSize request to A3
  // would change it.
  void LockStaple(bool installable) {
    // The scripted solve below succeeds; the refusal comes from the lock, because the solution
    // would move StapleInMenu from Staple1 to Off.
    manager_.globals["*CustomizedDriver:"] = "True";
    manager_.featureAttributes[{"StapleInMenu", "*CustomizeFlag:"}] = {"NotChange"};
    manager_.current["StapleInMenu"] = "Staple1";
    // Being in this list makes the locked feature an installable option, which selects the other
    // warning. The entry is not removed by a later call with false.
    if (installable) manager_.lists["InstallableOptionList"] = {"Finisher", "StapleInMenu"};
    script_.outcomes[{"PaperSize", "A3"}] = {true, {{"PaperSize", "A3"}, {"StapleInMenu", "Off"}}};
  }

  // The order of these members matters: manager_ and script_ must be built before handler_, and
  // dm_ before creator_, since the constructor hands them over.
  Manager manager_;
  FakeCstScript script_;
  FakeCstHandler handler_;
  TextDataMgr dm_;
  CCstMessageCreator creator_;
  CWhyCstInfo why_;
};

// In the order of the scripted solutions; comparing it with the recorded writes therefore checks
// the order too.
const std::vector<CstSetting> kAllWrites = {{"Staple", "On"}, {"Duplex", "Long"}, {"Collate", "On"}};

TEST(ConstraintActionCreateTest, ClassAndKindForEveryKind) {
  struct Case {
    int32_t kind;
    // A type_index can be stored and compared by value, which a type_info cannot, as it is not
    // copyable.
    std::type_index type;
  };
  const Case cases[] = {
      {0, typeid(CConstraintAction_Normal)},        {1, typeid(CConstraintAction_SilentChange)},
      {2, typeid(CConstraintAction_Change)},        {3, typeid(CConstraintAction_SelectionChange)},
      {4, typeid(CConstraintAction_Selection)},     {5, typeid(CConstraintAction_NotAllow)},
      {6, typeid(CConstraintAction_NoSolution)},    {7, typeid(CConstraintAction_NoSolution)},
      {8, typeid(CConstraintAction_NoSolution)},    {9, typeid(CConstraintAction_NoSolution)},
      {10, typeid(CConstraintAction_NoSolution)},   {-1, typeid(CConstraintAction_NoSolution)},
      {0x7fffffff, typeid(CConstraintAction_NoSolution)},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CConstraintAction> action(CConstraintAction::Create(c.kind));
    ASSERT_NE(action, nullptr);
    // typeid on a reference to a polymorphic object gives the class of the object itself, so a
    // base or derived class would not pass as equal.
    const CConstraintAction& made = *action;
    EXPECT_EQ(std::type_index(typeid(made)), c.type) << c.kind;
    EXPECT_EQ(action->GetKind(), c.kind);
  }
}

struct ExecuteCase {
  const char* name;
  int32_t kind;
  const char* warning;  // WarningDisplaying, null: cannot be read
  // Answers for the boxes, in the order they are expected; a case that expects no box leaves this
  // empty.
  std::vector<int> replies;
  bool result;
  std::vector<CstSetting> writes;
  std::vector<std::u16string> captions;
  // Whether the handler is asked to solve at all: true for kinds 1 to 4, false for the kinds that
  // write directly or refuse.
  bool solves;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const ExecuteCase& c, std::ostream* os) { *os << c.name; }

class ActionExecuteTest : public ActionTest, public ::testing::WithParamInterface<ExecuteCase> {};

TEST_P(ActionExecuteTest, ShowsAndWrites) {
  const ExecuteCase& c = GetParam();
  SetWarning(c.warning);
  for (int reply : c.replies) Desk().QueueReply(reply);
  EXPECT_EQ(Execute(c.kind), c.result);
  EXPECT_EQ(manager_.sets, c.writes);
  EXPECT_EQ(Captions(), c.captions);
  EXPECT_EQ(script_.solveCalls.size(), c.solves ? 1u : 0u);
  // A reply left over would mean that an expected box never asked for its answer.
  EXPECT_EQ(Desk().PendingReplies(), 0u);
}

// The warning setting is compared with regard to case: "show" counts as not displayed, so kind 3
// then writes without asking. Kind 4 writes with no box under either setting, because the plain
// creator's message confirms by itself. Kind 5 shows its box even under "Hide", since it never
// reads the setting.
const ExecuteCase kExecuteCases[] = {
    {"NormalWritesTheRequestAlone", 0, "Show", {}, true, {{"Staple", "On"}}, {}, false},
    {"SilentChangeWritesEverySolution", 1, "Show", {}, true, kAllWrites, {}, true},
    {"ChangeInformsWhenWarningsShow", 2, "Show", {IDOK}, true, kAllWrites, {Caption(4127)}, true},
    {"ChangeWithoutShowWritesSilently", 2, "Hide", {}, true, kAllWrites, {}, true},
    {"ChangeWithUnreadWarningWritesSilently", 2, nullptr, {}, true, kAllWrites, {}, true},
    {"SelectionChangeAccepted", 3, "Show", {IDYES}, true, kAllWrites, {Caption(4013)}, true},
    {"SelectionChangeDeclinedWritesNothing", 3, "Show", {IDNO}, false, {}, {Caption(4013)}, true},
    {"SelectionChangeWithoutShowWritesAtOnce", 3, "show", {}, true, kAllWrites, {}, true},
    {"SelectionConfirmedByTheBaseMessage", 4, "Hide", {}, true, kAllWrites, {}, true},
    {"SelectionWhateverTheWarning", 4, "Show", {}, true, kAllWrites, {}, true},
    {"NotAllowRefusesWithItsMessage", 5, "Hide", {IDOK}, false, {}, {Caption(4011)}, false},
    {"ShowIsNotCarriedOut", 6, "Show", {}, false, {}, {}, false},
    {"CheckedIsNotCarriedOut", 7, "Show", {}, false, {}, {}, false},
    {"DimOutIsNotCarriedOut", 8, "Show", {}, false, {}, {}, false},
    {"HideIsNotCarriedOut", 9, "Show", {}, false, {}, {}, false},
    {"UnknownKindIsNotCarriedOut", 42, "Show", {}, false, {}, {}, false},
};

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, ActionExecuteTest, ::testing::ValuesIn(kExecuteCases),
                         [](const ::testing::TestParamInfo<ExecuteCase>& info) { return info.param.name; });

TEST_F(ActionTest, MessagesNameTheSettings) {
  SetWarning("Show");
  // Change: the solutions other than the request.
  Desk().QueueReply(IDOK);
  ASSERT_TRUE(Execute(2));
  // SelectionChange: the request, the causes, then the other solutions.
  Desk().QueueReply(IDYES);
  ASSERT_TRUE(Execute(3));
  // NotAllow: the request and the causes.
  Desk().QueueReply(IDOK);
  ASSERT_FALSE(Execute(5));
  const std::vector<compat::MessageBoxRecord> boxes = Desk().Shown();
  ASSERT_EQ(boxes.size(), 3u);
  // Staple=On is missing from the text although it is one of the solutions passed: the message
  // leaves out the request.
  EXPECT_EQ(boxes[0].text, u"<4128>" + Line("Duplex", "Long") + Line("Collate", "On"));
  EXPECT_EQ(boxes[1].type, kCstStyleYesNo);
  // Searched for as a part, because the box holds more text around these paragraphs.
  EXPECT_NE(boxes[1].text.find(u"<4014 Staple=On>" + Line("PaperSize", "A5") + u"<4015>" + Line("Duplex", "Long") +
                               Line("Collate", "On")),
            std::u16string::npos)
      << WideToUtf8(boxes[1].text);
  EXPECT_EQ(boxes[2].text, u"<4012 Staple=On>" + Line("PaperSize", "A5"));
}

TEST_F(ActionTest, SolveFailureWritesNothingAndShowsNothing) {
  // A failed solve that still carries a list: none of it may reach the manager, since it is not
  // marked as a replaced paper size.
  script_.outcomes[{"Staple", "On"}] = {false, {{"Staple", "On"}, {"Duplex", "Long"}}};
  SetWarning("Show");
  for (int32_t kind = 1; kind <= 4; ++kind) {
    EXPECT_FALSE(Execute(kind)) << kind;
    EXPECT_FALSE(TrySolve(kind)) << kind;
  }
  EXPECT_TRUE(manager_.sets.empty());
  EXPECT_TRUE(Desk().Shown().empty());
}

TEST_F(ActionTest, LockedFeatureWarningForEveryInteractiveKind) {
  struct Case {
    bool installable;
    UINT caption;
  };
  // The installable case has to come second, because the list that LockStaple fills for it stays
  // filled.
  for (const Case& c : {Case{false, 4158}, Case{true, 4160}}) {
    LockStaple(c.installable);
    SetWarning("Show");
    for (int32_t kind = 1; kind <= 4; ++kind) {
      // Drops the boxes of the previous round, so that the captions compared below belong to this
      // kind alone.
      Desk().Clear();
      Desk().QueueReply(IDOK);
      EXPECT_FALSE(Execute(kind, "PaperSize", "A3")) << kind;
      EXPECT_EQ(Captions(), std::vector<std::u16string>{Caption(c.caption)}) << kind;
      // Silently: no warning.
      Desk().Clear();
      EXPECT_FALSE(TrySolve(kind, "PaperSize", "A3")) << kind;
      EXPECT_TRUE(Desk().Shown().empty()) << kind;
    }
    // A4 has no scripted state in this test, unlike the next one, so no alternative paper size is
    // put in place and nothing is written.
    EXPECT_TRUE(manager_.sets.empty());
  }
}

TEST_F(ActionTest, RefusedPaperSizeWritesTheAlternative) {
  LockStaple(false);
  // The current A4 is no longer acceptable; the default Letter is.
  script_.optionStates["PaperSize"] = {{"A4", 5}};
  manager_.featureAttributes[{"PaperSize", "DefaultOption"}] = {"Letter"};
  for (int32_t kind = 1; kind <= 4; ++kind) {
    // Letter was written in the round before; starting again from A4 gives every kind the same
    // situation.
    manager_.current["PaperSize"] = "A4";
    manager_.sets.clear();
    Desk().Clear();
    Desk().QueueReply(IDOK);
    EXPECT_FALSE(Execute(kind, "PaperSize", "A3")) << kind;
    EXPECT_EQ(manager_.sets, (std::vector<CstSetting>{{"PaperSize", "Letter"}})) << kind;
    EXPECT_EQ(Captions(), std::vector<std::u16string>{Caption(4158)}) << kind;

    manager_.current["PaperSize"] = "A4";
    manager_.sets.clear();
    Desk().Clear();
    // The silent path answers false as well, yet it writes Letter just as Execute does; only the
    // warning is left out.
    EXPECT_FALSE(TrySolve(kind, "PaperSize", "A3")) << kind;
    EXPECT_EQ(manager_.sets, (std::vector<CstSetting>{{"PaperSize", "Letter"}})) << kind;
    EXPECT_TRUE(Desk().Shown().empty()) << kind;
  }
}

TEST_F(ActionTest, TrySolveByKind) {
  struct Case {
    int32_t kind;
    bool result;
    std::vector<CstSetting> writes;
  };
  // Kinds 2 to 4 write at once here although warnings are displayed, because TrySolve has no
  // creator to ask through. Kind 0 writes the request alone, without Duplex and Collate.
  const Case cases[] = {
      {0, true, {{"Staple", "On"}}}, {1, true, kAllWrites}, {2, true, kAllWrites}, {3, true, kAllWrites},
      {4, true, kAllWrites},         {5, false, {}},        {6, false, {}},        {9, false, {}},
  };
  SetWarning("Show");
  for (const Case& c : cases) {
    manager_.sets.clear();
    EXPECT_EQ(TrySolve(c.kind), c.result) << c.kind;
    EXPECT_EQ(manager_.sets, c.writes) << c.kind;
  }
  EXPECT_TRUE(Desk().Shown().empty());
}

TEST_F(ActionTest, NormalAnswersWhetherTheWriteSucceeded) {
  manager_.refusedSets = {"Staple"};
  EXPECT_FALSE(Execute(0));
  EXPECT_FALSE(TrySolve(0));
  // The manager records refused attempts too, so both calls show up here: one from Execute, one
  // from TrySolve.
  EXPECT_EQ(manager_.sets, (std::vector<CstSetting>{{"Staple", "On"}, {"Staple", "On"}}));
}

TEST_F(ActionTest, ApplySolutionsWritesInOrderWhateverTheResults) {
  // The refused write is the middle one, so the last entry shows that the loop goes on after a
  // failure.
  manager_.refusedSets = {"Duplex"};
  std::unique_ptr<CConstraintAction> action(CConstraintAction::Create(1));
  const std::vector<CstSolution> list = {{"Staple", "On", 0}, {"Duplex", "Long", 0}, {"Collate", "On", 0}};
  EXPECT_TRUE(action->ApplySolutions(&manager_, list));
  EXPECT_EQ(manager_.sets, kAllWrites);
  EXPECT_FALSE(action->ApplySolutions(nullptr, list));
}

TEST_F(ActionTest, WithoutManagerOrHandlerNothingHappens) {
  SetWarning("Show");
  for (int32_t kind = 0; kind <= 9; ++kind) {
    std::unique_ptr<CConstraintAction> action(CConstraintAction::Create(kind));
    EXPECT_FALSE(action->Execute("Staple", "On", nullptr, why_, &handler_, &creator_)) << kind;
    EXPECT_FALSE(action->TrySolve("Staple", "On", nullptr, &handler_)) << kind;
    // Kind 0 is left out because it ignores the handler: with a valid manager it would write
    // Staple=On and break the final check.
    if (kind != 0) {
      EXPECT_FALSE(action->TrySolve("Staple", "On", &manager_, nullptr)) << kind;
      // Kind 5 uses neither the manager nor the handler, so a null handler changes nothing about
      // its message or its answer.
      if (kind != 5) {
        EXPECT_FALSE(action->Execute("Staple", "On", &manager_, why_, nullptr, &creator_)) << kind;
      }
    }
  }
  EXPECT_TRUE(manager_.sets.empty());
}

// A dialog's creator: scripted messages, every request and deletion
// recorded.
class ScriptedCreator : public CCstMessageCreator {
 public:
  class Message : public CCstMessage {
   public:
    // Keeps a reference to the creator for its record, so the creator has to outlive its messages.
    // The null arguments serve because ConfirmSetting is replaced and no text is loaded.
    Message(ScriptedCreator& owner) : CCstMessage(nullptr, u"", nullptr), m_owner(owner) {}
    ~Message() override { ++m_owner.deleted; }
    bool ConfirmSetting(const std::string& feature, const std::string&, const CstSettingList& settings) override {
      m_owner.confirmed.push_back({feature, settings.size()});
      return m_owner.confirm;
    }

   private:
    ScriptedCreator& m_owner;
  };

  ScriptedCreator() : CCstMessageCreator(nullptr, u"", nullptr) {}
  std::unique_ptr<CCstMessage> CreateByKind(int32_t kind, const std::string& extraKey) override {
    // Recorded before give is looked at, so a request that gets no message is counted as well.
    requests.push_back({kind, extraKey});
    if (!give) return nullptr;
    return std::make_unique<Message>(*this);
  }

  bool give = true;
  bool confirm = true;
  std::vector<std::pair<int32_t, std::string>> requests;
  std::vector<std::pair<std::string, size_t>> confirmed;
  int deleted = 0;
};

TEST_F(ActionTest, DialogCreatorDecidesTheSelection) {
  // Warnings are hidden, and kind 4 must still ask the creator's message.
  SetWarning("Hide");
  ScriptedCreator creator;
  std::unique_ptr<CConstraintAction> action(CConstraintAction::Create(4));
  creator.confirm = false;
  EXPECT_FALSE(action->Execute("Staple", "On", &manager_, why_, &handler_, &creator));
  EXPECT_TRUE(manager_.sets.empty());
  creator.confirm = true;
  EXPECT_TRUE(action->Execute("Staple", "On", &manager_, why_, &handler_, &creator));
  EXPECT_EQ(manager_.sets, kAllWrites);
  // The explanation's text chooses the message; each message is deleted.
  EXPECT_EQ(creator.requests, (std::vector<std::pair<int32_t, std::string>>{{4, "WARNING_99"}, {4, "WARNING_99"}}));
  // Three settings each time: the message gets the whole solution list, with the request in it.
  EXPECT_EQ(creator.confirmed, (std::vector<std::pair<std::string, size_t>>{{"Staple", 3}, {"Staple", 3}}));
  EXPECT_EQ(creator.deleted, 2);
}

TEST_F(ActionTest, CreatorWithoutUsableMessage) {
  SetWarning("Show");
  ScriptedCreator creator;
  // Kind 3 needs a question; a message of another class cannot ask.
  std::unique_ptr<CConstraintAction> selectionChange(CConstraintAction::Create(3));
  // The creator does make a message here, but it is not a CCstMessage_08, so the action takes it
  // as no question and refuses.
  EXPECT_FALSE(selectionChange->Execute("Staple", "On", &manager_, why_, &handler_, &creator));
  creator.give = false;
  EXPECT_FALSE(selectionChange->Execute("Staple", "On", &manager_, why_, &handler_, &creator));
  std::unique_ptr<CConstraintAction> selection(CConstraintAction::Create(4));
  EXPECT_FALSE(selection->Execute("Staple", "On", &manager_, why_, &handler_, &creator));
  // Checked before the Change below, which is the one action in this test that writes.
  EXPECT_TRUE(manager_.sets.empty());
  // A Change only informs: without a message it still writes; NotAllow
  // still refuses.
  std::unique_ptr<CConstraintAction> change(CConstraintAction::Create(2));
  EXPECT_TRUE(change->Execute("Staple", "On", &manager_, why_, &handler_, &creator));
  EXPECT_EQ(manager_.sets, kAllWrites);
  std::unique_ptr<CConstraintAction> notAllow(CConstraintAction::Create(5));
  EXPECT_FALSE(notAllow->Execute("Staple", "On", &manager_, why_, &handler_, nullptr));
  // One message was made in the whole test, for the first SelectionChange. After that give is
  // false or the creator is null, so nothing else is there to delete.
  EXPECT_EQ(creator.deleted, 1);
  EXPECT_TRUE(Desk().Shown().empty());
}

}  // namespace
}  // namespace Kppf
