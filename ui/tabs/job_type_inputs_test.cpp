#include "ui/tabs/job_type_inputs.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compat/spooler.h"
#include "compat/testing/message_box.h"
#include "compat/testing/source_tree.h"
#include "compat/testing/test_system.h"
#include "framework/platform/text_conv.h"
#include "ui/testing/fake_scripted_data_mgr.h"
#include "ui/testing/sample_model_fixture.h"

namespace sheetui {
namespace {

// The text of every string id: the id with room for its inserts, so a box
// shows which ids it loaded and what went into them.
std::u16string Marker(UINT id) { return u"{" + Kppf::Utf8ToWide(std::to_string(id)) + u":%1:%2:%3}"; }

// The scripted data manager with a string module whose texts are markers;
// it records the features it was asked for.
class JobTypeDataMgr : public testing::ScriptedDataMgr {
 public:
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    // Recorded before the lookup, so a read that fails is listed too.
    reads.push_back(feature);
    return ScriptedDataMgr::GetCurrentOption(feature, option);
  }
  HRESULT GetCurrentOptionInt(const std::string& feature, int32_t& value) override {
    reads.push_back(feature);
    return ScriptedDataMgr::GetCurrentOptionInt(feature, value);
  }
  bool GetResourceDllName(const std::string& kind, std::u16string& list) override {
    // The check asks for the "String" module alone; another kind is answered as not found.
    if (kind != "String") return false;
    list = u"strings.dll";
    return true;
  }
  bool LoadStringFromDlls(const std::u16string& list, UINT id, std::u16string& text) override {
    // Texts come only for the list handed out above, so a message that was given other strings
    // would not show the expected markers.
    if (list != u"strings.dll") return false;
    text = Marker(id);
    return true;
  }
  // A feature's name is "F" + feature, an option's "O" + feature.option.
  bool GetFeatureDisplayName(const std::string& feature, std::u16string& name) override {
    // The prefixes tell the two kinds of name apart in a box: "FJobType" is the feature,
    // "OJobType.SecurePrint" its option.
    name = Kppf::Utf8ToWide("F" + feature);
    return true;
  }
  bool GetOptionDisplayName(const std::string& feature, const std::string& option, std::u16string& name) override {
    name = Kppf::Utf8ToWide("O" + feature + "." + option);
    return true;
  }
  // Names in the order asked for, repeats included. The list is not cleared between calls, so a
  // test that compares it needs a fresh manager.
  std::vector<std::string> reads;
};

// ---------------------------------------------------------------- small rules

TEST(JobTypeRulesTest, TheCurrentOptionIsComparedExactly) {
  JobTypeDataMgr data;
  // The trailing blank is deliberate: the comparison does not trim, so "On " is not "On".
  data.current["Staple"] = "On ";
  data.current["Punch"] = "On";
  EXPECT_FALSE(IsCurrentOption(&data, "Staple", "On"));
  EXPECT_TRUE(IsCurrentOption(&data, "Punch", "On"));
  EXPECT_FALSE(IsCurrentOption(&data, "Punch", "on"));
  // The feature is unknown and the expected option is empty. The answer is still false, because a
  // failed read is not the same as an empty option.
  EXPECT_FALSE(IsCurrentOption(&data, "Unknown", ""));
  EXPECT_FALSE(IsCurrentOption(nullptr, "Punch", "On"));
}

// The bidirectional feature of the feature set, read as "On".
TEST(JobTypeRulesTest, BidirectionalCommunicationIsTheFeatureSetsFeatureOn) {
  // The feature set decides which feature counts. "VZ" with "GetTrayInfomation" on is false
  // because that set's feature is "BiDirectionalCommunication", and "XX" has no such feature at
  // all.
  const struct {
    const char* featureSet;
    const char* feature;
    const char* option;
    bool on;
  } cases[] = {
      {"KP", "GetTrayInfomation", "On", true},          {"ZVB", "GetTrayInfomation", "On", true},
      {"VZ", "BiDirectionalCommunication", "On", true}, {"VZ", "GetTrayInfomation", "On", false},
      {"KP", "GetTrayInfomation", "Off", false},        {"XX", "GetTrayInfomation", "On", false},
      {nullptr, "GetTrayInfomation", "On", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.featureSet ? c.featureSet : "(no feature set)") + " " + c.feature + "=" + c.option);
    JobTypeDataMgr data;
    // A null feature set stays unset in the manager, so the row covers a failed read and not an
    // empty text.
    if (c.featureSet) data.current["pfsst_FeatureSet"] = c.featureSet;
    data.current[c.feature] = c.option;
    EXPECT_EQ(IsBidiCommunicationOn(&data), c.on);
  }
  EXPECT_FALSE(IsBidiCommunicationOn(nullptr));
}

// Only the texts "0" to "12" are numbers of digits.
TEST(JobTypeRulesTest, TheMinimumPasscodeDigitsAreOneOfTheTextsZeroToTwelve) {
  // The rows surround the accepted texts: "12" is the last one and "13" the first beyond it, while
  // "04", " 4", "4 " and "+4" would pass a number parser but equal no entry of the table.
  const struct {
    const char* text;  // null: no value
    uint32_t digits;
  } cases[] = {{"0", 0},  {"4", 4},  {"9", 9},   {"10", 10}, {"12", 12}, {"13", 0}, {"04", 0}, {" 4", 0},
               {"4 ", 0}, {"+4", 0}, {"-3", 0},  {"4a", 0},  {"ab", 0},  {"", 0},  {nullptr, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(none)");
    JobTypeDataMgr data;
    // Without a text the feature is not set at all, which takes the failed-read path; the "" row
    // takes the path of a read that matches nothing.
    if (c.text) data.current["MinDigitPasscode"] = c.text;
    EXPECT_EQ(GetMinPasscodeDigits(&data), c.digits);
  }
  EXPECT_EQ(GetMinPasscodeDigits(nullptr), 0u);
}

// Covers the conditions for a move and the reading of the offset text. In "-12ab" the sign is
// taken, 1 and 2 make 12, and the "a" ends the number, so dy is -12. The rows "no digits" and "no
// string" still answer true with dy 0: whether to move and how far are separate answers.
TEST(JobTypeRulesTest, TheCoilPunchOffsetMovesControlsOnADeviceWithoutFinisherAndCoilPunch) {
  const struct {
    const char* name;
    std::map<std::string, std::string> settings;
    std::optional<std::u16string> offsetText;  // string 352501; none: cannot be loaded
    bool moves;
    int32_t dy;
  } cases[] = {
      {"no finisher, coil punch off", {{"Finisher", "None"}, {"CoilPunch", "False"}}, u"-12ab", true, -12},
      {"a positive offset", {{"Finisher", "None"}, {"CoilPunch", "False"}}, u"30", true, 30},
      {"a signed positive offset", {{"Finisher", "None"}, {"CoilPunch", "False"}}, u"+7", true, 7},
      {"no digits", {{"Finisher", "None"}, {"CoilPunch", "False"}}, u"ab", true, 0},
      {"no string", {{"Finisher", "None"}, {"CoilPunch", "False"}}, std::nullopt, true, 0},
      {"coil punch unreadable", {{"Finisher", "None"}}, u"5", true, 5},
      {"under QWL", {{"Finisher", "None"}, {"CoilPunch", "False"}, {"PDLKind", "QWL"}}, u"5", false, 0},
      {"coil punch on", {{"Finisher", "None"}, {"CoilPunch", "True"}}, u"5", false, 0},
      {"a finisher", {{"Finisher", "FS536"}, {"CoilPunch", "False"}}, u"5", false, 0},
      {"another feature set", {{"Finisher", "None"}, {"pfsst_FeatureSet", "KP"}}, u"5", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JobTypeDataMgr data;
    // The starting settings meet the feature set and PDL conditions, so a row needs to name just
    // what it varies. Its settings are laid over these: "another feature set" replaces "VZ" by
    // "KP".
    data.current = {{"pfsst_FeatureSet", "VZ"}, {"PDLKind", "PCL"}};
    for (const auto& [feature, option] : c.settings) data.current[feature] = option;
    if (c.offsetText) data.strings[kCoilPunchOffsetString] = *c.offsetText;
    // Starts away from (0, 0), so the rows that expect false also prove that the function clears
    // the offset.
    CoilPunchOffset offset{3, 4};
    EXPECT_EQ(GetCoilPunchControlOffset(&data, offset), c.moves);
    EXPECT_EQ(offset.dx, 0);
    EXPECT_EQ(offset.dy, c.dy);
  }
}

// ---------------------------------------------------------------- the input check

// One dialog the check asked to open.
struct Opened {
  std::string dialog;
  std::string focus;
  // The pointer that was passed on, not the window handle behind it; comparing it shows that the
  // opener gets the caller's own variable.
  HWND* ownerWindow;
  // Lets EXPECT_EQ compare whole vectors of records, so an extra or missing dialog fails as well
  // as a wrong one.
  bool operator==(const Opened&) const = default;
};

// Runs the input check with scripted settings and keeps what came of it: the boxes in sys_, the
// dialogs in opened_ and the reads in data_. These pile up over several checks in one test, so a
// test with many rows resets what it compares before each of them.
class JobTypeCheckTest : public ::testing::Test {
 protected:
  // Runs the check over `settings`, the dialogs recorded, the boxes
  // answered OK.
  bool Check(const std::map<std::string, std::string>& settings) {
    // Adds to the settings already there and removes none. A second call can therefore change a
    // single value and keep the others, but a test of independent rows needs a new manager.
    for (const auto& [feature, option] : settings) data_->current[feature] = option;
    // A standing reply answers however many boxes the check shows, so the number of boxes is left
    // for the test to verify.
    sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK});
    // Uses the overload with an opener, so no dialog is built and the owner may be null; the
    // lambda just notes what it was asked for.
    return CheckJobTypeInputs(data_.get(), nullptr, &window_,
                              [&](Kppf::IDataMgr* dataMgr, Kppf::CSystemUIInfo*, HWND* ownerWindow,
                                  const std::string& dialog, const std::string& focus) {
                                EXPECT_EQ(dataMgr, data_.get());
                                opened_.push_back({dialog, focus, ownerWindow});
                              });
  }

  compat::testing::TestSystem sys_;
  std::unique_ptr<JobTypeDataMgr> data_ = std::make_unique<JobTypeDataMgr>();
  // A made-up handle that belongs to no window. It is there to be recognised again as the owner of
  // a box.
  HWND window_ = reinterpret_cast<HWND>(0x1234);
  std::vector<Opened> opened_;
};

// The job type's rows: the result, the box (caption and its paragraphs'
// markers in order) and the dialog opened on the empty field.
TEST_F(JobTypeCheckTest, EachJobTypeAsksForItsMissingInput) {
  const std::u16string jobName = u"FJobType";
  // The texts are beginnings of the expected box text. For "mailbox 0", string 4039 is filled with
  // the feature name "FJobType" and the option name "OJobType.SaveToMailBox", giving
  // "{4039:FJobType:OJobType.SaveToMailBox"; what follows is not compared. For the passcode "123"
  // with a minimum of "4", 3 bytes are fewer than 4, and the 4 appears as the second insert of
  // 4027.
  const struct {
    const char* name;
    std::map<std::string, std::string> settings;
    bool passes;
    std::u16string caption;   // empty: no box
    std::u16string text;      // the box's text
    const char* dialog;       // null: none opened
    const char* focus;
  } cases[] = {
      {"mailbox 0",
       {{"JobType", "SaveToMailBox"}, {"MailboxNumber", "0"}},
       false, Marker(4038), u"{4039:FJobType:OJobType.SaveToMailBox",
       "DLG_D005_SaveToMailbox", "EDT_D005_MailboxNumber"},
      {"mailbox 5, manual, no document name",
       {{"JobType", "SaveToMailBox"}, {"MailboxNumber", "5"}, {"RetrieveDocType", "Manual"}, {"RetrieveDocName", ""}},
       false, Marker(4038), u"{4039:{12300:%1:%2:%3}:FRetrieveDocType", "DLG_D005_SaveToMailbox", "EDT_D005_RetrieveDocName"},
      {"mailbox 5, manual, a document name",
       {{"JobType", "SaveToMailBox"}, {"MailboxNumber", "5"}, {"RetrieveDocType", "Manual"}, {"RetrieveDocName", "a"}},
       true, u"", u"", nullptr, nullptr},
      {"mailbox 5, another document type",
       {{"JobType", "SaveToMailBox"}, {"MailboxNumber", "5"}, {"RetrieveDocType", "Auto"}},
       true, u"", u"", nullptr, nullptr},
      {"mailbox number unreadable",
       {{"JobType", "SaveToMailBox"}, {"MailboxNumber", "x"}},
       false, u"", u"", nullptr, nullptr},
      {"secure print, passcode shorter than the minimum",
       {{"JobType", "SecurePrint"}, {"SecurePrintUserID", "ann"}, {"SecurePrintPasscode", "123"},
        {"MinDigitPasscode", "4"}},
       false, Marker(4026), u"{4027:FSecurePrintPasscode:4:",
       "DLG_D002_SecurePrint", "EDT_D002_SecurePrintPasscode"},
      {"secure print, passcode of the minimum",
       {{"JobType", "SecurePrint"}, {"SecurePrintUserID", "ann"}, {"SecurePrintPasscode", "1234"},
        {"MinDigitPasscode", "4"}},
       true, u"", u"", nullptr, nullptr},
      {"secure print, no minimum, no passcode",
       {{"JobType", "SecurePrint"}, {"SecurePrintUserID", "ann"}, {"MinDigitPasscode", "0"}},
       true, u"", u"", nullptr, nullptr},
      {"secure print, no user ID",
       {{"JobType", "SecurePrint"}, {"SecurePrintPasscode", "1234"}},
       false, Marker(4011), u"{4012:FJobType:OJobType.SecurePrint",
       "DLG_D002_SecurePrint", "EDT_D002_SecurePrintUserID"},
      {"sample print, a user ID, no passcode",
       {{"JobType", "SamplePrint"}, {"SecurePrintUserID", "ann"}, {"MinDigitPasscode", "4"}},
       true, u"", u"", nullptr, nullptr},
      {"sample print, no user ID",
       {{"JobType", "SamplePrint"}},
       false, Marker(4011), u"{4012:FJobType:OJobType.SamplePrint",
       "DLG_D003_SamplePrint", "EDT_D003_SecurePrintUserID"},
      {"public mailbox, a user ID, no passcode",
       {{"JobType", "PublicMailBox"}, {"SecurePrintUserID", "ann"}, {"MinDigitPasscode", "4"}},
       true, u"", u"", nullptr, nullptr},
      {"public mailbox, no user ID",
       {{"JobType", "PublicMailBox"}},
       false, Marker(4011), u"{4012:", "DLG_D093_PublicMailBox", "EDT_D093_SecurePrintUserID"},
      {"private mailbox, no user ID",
       {{"JobType", "PrivateMailBox"}, {"SecurePrintPasscode", "1234"}},
       false, Marker(4011), u"{4012:FJobType:OJobType.PrivateMailBox",
       "DLG_D092_PrivateMailBox", "EDT_D092_SecurePrintUserID"},
      {"private mailbox, short passcode",
       {{"JobType", "PrivateMailBox"}, {"SecurePrintUserID", "ann"}, {"SecurePrintPasscode", "12"},
        {"MinDigitPasscode", "3"}},
       false, Marker(4026), u"{4027:FSecurePrintPasscode:3:",
       "DLG_D092_PrivateMailBox", "EDT_D092_SecurePrintPasscode"},
      {"form without a name",
       {{"JobType", "Form"}, {"FormName", ""}},
       false, Marker(4067), u"{4068:FFormName:", "DLG_D047_CreateBackgroundForm", "EDT_D047_FormName"},
      {"form with a name", {{"JobType", "Form"}, {"FormName", "Letterhead"}}, true, u"", u"", nullptr, nullptr},
      {"a job type of no row", {{"JobType", "Proof"}}, true, u"", u"", nullptr, nullptr},
      {"no job type", {}, true, u"", u"", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new manager for the row, because Check only adds settings: a user ID left from an earlier
    // row would let a later "no user ID" row pass.
    data_ = std::make_unique<JobTypeDataMgr>();
    opened_.clear();
    sys_->messageBoxes().Clear();
    EXPECT_EQ(Check(c.settings), c.passes);
    const std::vector<compat::MessageBoxRecord> shown = sys_->messageBoxes().Shown();
    // No box does not mean that the check passed: the unreadable mailbox number answers false with
    // neither box nor dialog.
    if (c.caption.empty()) {
      EXPECT_TRUE(shown.empty());
    } else {
      // An assertion that ends the test, since the lines below index the first box.
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].caption, c.caption);
      // Compares just the first c.text.size() characters; on a mismatch the whole text is printed.
      EXPECT_EQ(shown[0].text.compare(0, c.text.size(), c.text), 0) << Kppf::WideToUtf8(shown[0].text);
      // The box is owned by the handle that the caller's pointer led to, not by a null window.
      EXPECT_EQ(shown[0].owner, window_);
    }
    if (!c.dialog) {
      EXPECT_TRUE(opened_.empty());
    } else {
      // Exactly one dialog, with the expected focus and the address of window_ itself.
      EXPECT_EQ(opened_, (std::vector<Opened>{{c.dialog, c.focus, &window_}}));
    }
  }
}

// The messages about a missing user ID and mailbox number name the missing
// value in a setting line; the document name's message names its type box.
TEST_F(JobTypeCheckTest, TheMissingValueIsNamedInTheMessage) {
  // The expected lines are markers within markers. String 4106 takes the feature's name first and
  // the text of 4040 or 4041 second, in place of the value that is missing. The inner %1:%2:%3
  // stay as they are because nothing is inserted into that text.
  const struct {
    std::map<std::string, std::string> settings;
    std::u16string line;
  } cases[] = {
      {{{"JobType", "SamplePrint"}}, u"{4106:FSecurePrintUserID:{4040:%1:%2:%3}:}"},
      {{{"JobType", "SaveToMailBox"}, {"MailboxNumber", "0"}}, u"{4106:FMailboxNumber:{4041:%1:%2:%3}:}"},
  };
  for (const auto& c : cases) {
    // The first row's "SamplePrint" is overwritten by the second row anyway; the new manager keeps
    // the rows independent should settings be added.
    data_ = std::make_unique<JobTypeDataMgr>();
    sys_->messageBoxes().Clear();
    EXPECT_FALSE(Check(c.settings));
    const auto shown = sys_->messageBoxes().Shown();
    ASSERT_EQ(shown.size(), 1u);
    // Searched for anywhere in the text, because the setting line comes after the message's
    // opening sentence.
    EXPECT_NE(shown[0].text.find(c.line), std::u16string::npos) << Kppf::WideToUtf8(shown[0].text);
  }
}

// A normal print reads the job type only.
TEST_F(JobTypeCheckTest, ANormalPrintReadsNothingElse) {
  // The empty user ID would stop a secure or sample print; here it must not even be looked at.
  EXPECT_TRUE(Check({{"JobType", "NormalPrint"}, {"SecurePrintUserID", ""}}));
  // Check writes the settings straight into the map, so the list holds reads made by the check
  // itself and nothing from the preparation.
  EXPECT_EQ(data_->reads, (std::vector<std::string>{"JobType"}));
  EXPECT_TRUE(opened_.empty());
}

// The passcode's length is its byte count: two characters of three bytes
// each satisfy a minimum of 6.
TEST_F(JobTypeCheckTest, ThePasscodeLengthIsItsByteCount) {
  // The passcode is six bytes long, and 6 >= 6 passes; counted in characters it would be 2 and
  // fail.
  EXPECT_TRUE(Check({{"JobType", "SecurePrint"}, {"SecurePrintUserID", "ann"},
                     {"SecurePrintPasscode", "\xE3\x81\x82\xE3\x81\x84"}, {"MinDigitPasscode", "6"}}));
  // Only the minimum changes. Job type, user ID and passcode are still there from the call above,
  // and 6 bytes are now fewer than 7.
  EXPECT_FALSE(Check({{"MinDigitPasscode", "7"}}));
}

// A failed row answers false whatever the user does with the box and
// dialog, also when no dialog is opened at all.
TEST_F(JobTypeCheckTest, AFailedRowAnswersFalseWhateverTheDialogDid) {
  // A secure print without a user ID, the row that each of the three calls below has to refuse.
  data_->current = {{"JobType", "SecurePrint"}};
  // One queued reply for one expected box, in place of the standing reply. The counts at the end
  // can then show that each call used up exactly its own.
  sys_->messageBoxes().QueueReply(IDOK);
  // The opener plays a user who fills in the missing ID. The answer stays false because the check
  // does not look at the inputs again after the dialog.
  EXPECT_FALSE(CheckJobTypeInputs(data_.get(), nullptr, &window_,
                                  [&](Kppf::IDataMgr* dataMgr, Kppf::CSystemUIInfo*, HWND*, const std::string&,
                                      const std::string&) { dataMgr->SetCurrentOption("SecurePrintUserID", "ann"); }));
  // Takes away the ID that the opener entered. With it in place the next call would pass, as no
  // minimum is set and an absent passcode of 0 bytes is long enough.
  data_->current.erase("SecurePrintUserID");
  sys_->messageBoxes().QueueReply(IDOK);
  // An empty opener: the message appears and the missing dialog is passed over without an
  // exception.
  EXPECT_FALSE(CheckJobTypeInputs(data_.get(), nullptr, &window_, JobTypeDialogOpener()));
  // The real opener: the data manager's layout knows no such dialog.
  sys_->messageBoxes().QueueReply(IDOK);
  // Goes through OpenJobTypeDialog, which returns quietly when no dialog of that name can be made.
  EXPECT_FALSE(CheckJobTypeInputs(data_.get(), nullptr, &window_));
  // Three refusals, three boxes, and no reply left over: no call showed a second box or went
  // without one.
  EXPECT_EQ(sys_->messageBoxes().Shown().size(), 3u);
  EXPECT_EQ(sys_->messageBoxes().PendingReplies(), 0u);
}

}  // namespace
}  // namespace sheetui

namespace sheetui {
namespace {

// Only the secure and sample print dialogs under QWL, with a sample or
// secure print that is both the default and the current job type, run
// through the job-type command.
TEST(JobTypeDialogCommandTest, TheCommandDependsOnTheDialogThePdlAndTheDefaultJobType) {
  // Each false row breaks one condition of a row that is true: the PDL, the default, the current
  // job type or the dialog. The third row shows what is not a condition: the secure print dialog
  // is accepted with a sample print default, so dialog and job type need not match.
  const struct {
    const char* name;
    const char* pdl;
    const char* defaultJobType;
    const char* jobType;
    const char* dialog;
    bool jobTypeCommand;
  } cases[] = {
      {"secure print default under QWL", "QWL", "SecurePrint", "SecurePrint", "DLG_D002_SecurePrint", true},
      {"sample print default under QWL", "QWL", "SamplePrint", "SamplePrint", "DLG_D003_SamplePrint", true},
      {"sample default, sample dialog D002", "QWL", "SamplePrint", "SamplePrint", "DLG_D002_SecurePrint", true},
      {"the same under PCL", "PCL", "SecurePrint", "SecurePrint", "DLG_D002_SecurePrint", false},
      {"no PDL", nullptr, "SecurePrint", "SecurePrint", "DLG_D002_SecurePrint", false},
      {"default but not current", "QWL", "SecurePrint", "NormalPrint", "DLG_D002_SecurePrint", false},
      {"current but not default", "QWL", "NormalPrint", "SecurePrint", "DLG_D002_SecurePrint", false},
      {"another dialog", "QWL", "SecurePrint", "SecurePrint", "DLG_D092_PrivateMailBox", false},
      {"the form dialog", "QWL", "SecurePrint", "SecurePrint", "DLG_D047_CreateBackgroundForm", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScriptedDataMgr data;
    // A null PDL leaves "PDLKind" unset. It then reads as an empty text, which is not "QWL", so
    // the ordinary command is chosen.
    if (c.pdl) data.current["PDLKind"] = c.pdl;
    data.current["JobType"] = c.jobType;
    // The default comes from the feature's "DefaultOption" attribute and the current option from
    // the settings, so a row can make the two differ.
    data.featureAttributes[{"JobType", "DefaultOption"}] = {c.defaultJobType};
    EXPECT_EQ(UsesJobTypeCommand(&data, c.dialog), c.jobTypeCommand);
  }
  EXPECT_FALSE(UsesJobTypeCommand(nullptr, "DLG_D002_SecurePrint"));
}

}  // namespace
}  // namespace sheetui

namespace sheetui {
namespace {

// ---------------------------------------------------------------- over the sample model

// The check over the sample model with the job types and inputs of the
// check added (kept while the model lives), and the texts of the messages
// it shows in the model's string module.
class JobTypeModelTest : public testing::SampleModelTest {
 protected:
  // Passes on a fatal failure from Load, so that no test body runs over a model that was not
  // loaded.
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Load(kEntries)); }
  void EditSample() override {
    const auto module = sys_.Host(dir_ + u"KPSMPRES.DLL");
    // The module is read whole and written back with a string table added at its end, so the
    // sample's own strings stay. The ids from 4038 to 12300 are texts the check's messages use,
    // and 9901 to 9905 are names that kEntries refers to. Texts such as the passcode message are
    // not added here and come from the sample.
    compat::testing::WriteHostFile(module, compat::testing::ReadHostFile(module) + R"kp(
STRINGTABLE
  4038 "Input Missing"
  4039 "%1: %2 needs:\n"
  4041 "a mailbox other than 0"
  4042 "a document name"
  4067 "Form Name Missing"
  4068 "%1: enter a name."
  12300 "Document Name"
  9901 "Save to Mailbox"
  9902 "Mailbox Number"
  9903 "Document Type"
  9904 "Document Name"
  9905 "Form Name"
END
)kp");
  }

  // Runs the check over `settings` (committed through the manager), the
  // boxes answered OK, the dialogs recorded.
  bool Check(const std::vector<std::pair<std::string, std::string>>& settings) {
    // A list of pairs and not a map: the settings are committed in the order given and a feature
    // may occur twice, in which case the last value holds.
    for (const auto& [feature, option] : settings)
      EXPECT_EQ(manager_->SetCurrentOption(feature, option), S_OK) << feature << " " << option;
    sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK});
    // The settings went in through manager_, while the check reads them through dataMgr_, the
    // interface the function takes.
    return CheckJobTypeInputs(&dataMgr_, nullptr, &window_,
                              [&](Kppf::IDataMgr*, Kppf::CSystemUIInfo*, HWND* ownerWindow, const std::string& dialog,
                                  const std::string& focus) { opened_.push_back({dialog, focus, ownerWindow}); });
  }

  // The features the check reads, apart from "PDLKind" and "MinDigitPasscode", which are not
  // defined here. "MailboxNumber" lists no options, so texts such as "x" and "12ab" can be stored
  // in it. Its default 0 and the empty defaults of the text features mean that a job type needing
  // them starts out incomplete.
  static constexpr char kEntries[] = R"kp(
*Feature: JobType
{
    *OEMDataType: TEMPORARY
    *rcNameID: STR.4550
    *DataType: STR(16)
    *DefaultOption: NormalPrint
    *Option: NormalPrint
    {
        *Value: 1
    }
    *Option: SecurePrint
    {
        *rcNameID: STR.4552
        *Value: 2
    }
    *Option: SamplePrint
    {
        *Value: 3
    }
    *Option: SaveToMailBox
    {
        *rcNameID: STR.9901
        *Value: 4
    }
    *Option: PrivateMailBox
    {
        *Value: 5
    }
    *Option: PublicMailBox
    {
        *Value: 6
    }
    *Option: Form
    {
        *Value: 7
    }
}
*Feature: SecurePrintUserID
{
    *OEMDataType: TEMPORARY
    *rcNameID: STR.4553
    *DataType: STR(16)
    *DefaultOption: ""
}
*Feature: SecurePrintPasscode
{
    *OEMDataType: TEMPORARY
    *rcNameID: STR.4554
    *DataType: STR(16)
    *DefaultOption: ""
}
*Feature: MailboxNumber
{
    *rcNameID: STR.9902
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
    *DefaultOption: 0
}
*Feature: RetrieveDocType
{
    *rcNameID: STR.9903
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *DefaultOption: Auto
    *Option: Auto
    {
        *Value: 8
    }
    *Option: Manual
    {
        *Value: 9
    }
}
*Feature: RetrieveDocName
{
    *rcNameID: STR.9904
    *OEMDataType: TEMPORARY
    *DataType: STR(32)
    *DefaultOption: ""
}
*Feature: FormName
{
    *rcNameID: STR.9905
    *OEMDataType: TEMPORARY
    *DataType: STR(32)
    *DefaultOption: ""
}
)kp";

  HWND window_ = reinterpret_cast<HWND>(0x4321);
  std::vector<Opened> opened_;
};

// The rows of the check as the model answers them: its texts, its integer
// read of the mailbox number, the byte count of the passcode against the
// sample's minimum of four digits.
TEST_F(JobTypeModelTest, EachJobTypeAsksForItsMissingInput) {
  // Here the texts are compared in full. For "mailbox 0", string 4039, "%1: %2 needs:" with a line
  // break, becomes "Job Type: Save to Mailbox needs:", and the setting line after it joins
  // "Mailbox Number" to string 4041. The mailbox number "x" is read as 0 and refused with a box,
  // whereas "12ab" is read as 12 and passes, since the document type is "Auto".
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> settings;
    bool passes;
    const char* caption;  // null: no box
    const char* text;     // the box's text
    const char* dialog;   // null: none opened
    const char* focus;
  } cases[] = {
      {"mailbox 0", {{"JobType", "SaveToMailBox"}, {"MailboxNumber", "0"}}, false, "Input Missing",
       "Job Type: Save to Mailbox needs:\nMailbox Number: a mailbox other than 0", "DLG_D005_SaveToMailbox",
       "EDT_D005_MailboxNumber"},
      {"mailbox 5, manual, no name",
       {{"JobType", "SaveToMailBox"}, {"MailboxNumber", "5"}, {"RetrieveDocType", "Manual"}}, false,
       "Input Missing", "Document Name: Document Type needs:\nDocument Name: a document name",
       "DLG_D005_SaveToMailbox", "EDT_D005_RetrieveDocName"},
      {"mailbox 5, automatic document", {{"JobType", "SaveToMailBox"}, {"MailboxNumber", "5"}}, true, nullptr, nullptr,
       nullptr, nullptr},
      // The model reads a number's leading digits: none read 0 (a failed
      // read, which refuses without a message, is the scripted test's).
      {"mailbox number without digits", {{"JobType", "SaveToMailBox"}, {"MailboxNumber", "x"}}, false,
       "Input Missing", nullptr, "DLG_D005_SaveToMailbox", "EDT_D005_MailboxNumber"},
      {"mailbox number 12ab", {{"JobType", "SaveToMailBox"}, {"MailboxNumber", "12ab"}}, true, nullptr, nullptr,
       nullptr, nullptr},
      {"secure print, three digits of four",
       {{"JobType", "SecurePrint"}, {"SecurePrintUserID", "ann"}, {"SecurePrintPasscode", "123"}}, false,
       "Passcode Too Short", "Passcode: enter at least 4 digits.", "DLG_D002_SecurePrint",
       "EDT_D002_SecurePrintPasscode"},
      {"secure print, no minimum, no passcode",
       {{"JobType", "SecurePrint"}, {"SecurePrintUserID", "ann"}, {"MinDigitPasscode", "0"}}, true, nullptr, nullptr,
       nullptr, nullptr},
      {"secure print, no user ID", {{"JobType", "SecurePrint"}, {"SecurePrintPasscode", "1234"}}, false,
       "Setting Not Available", "Job Type: Secure Print cannot be used with these settings:\nUser ID: (not entered)",
       "DLG_D002_SecurePrint", "EDT_D002_SecurePrintUserID"},
      {"sample print, a user ID, no passcode", {{"JobType", "SamplePrint"}, {"SecurePrintUserID", "ann"}}, true,
       nullptr, nullptr, nullptr, nullptr},
      {"public mailbox, a user ID, no passcode", {{"JobType", "PublicMailBox"}, {"SecurePrintUserID", "ann"}}, true,
       nullptr, nullptr, nullptr, nullptr},
      {"private mailbox, no user ID", {{"JobType", "PrivateMailBox"}, {"SecurePrintPasscode", "1234"}}, false,
       "Setting Not Available", nullptr, "DLG_D092_PrivateMailBox", "EDT_D092_SecurePrintUserID"},
      {"form, no name", {{"JobType", "Form"}}, false, "Form Name Missing", "Form Name: enter a name.",
       "DLG_D047_CreateBackgroundForm", "EDT_D047_FormName"},
      {"normal print", {{"JobType", "NormalPrint"}}, true, nullptr, nullptr, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The model lives through all the rows, so the records are cleared and the settings put back
    // rather than built anew.
    opened_.clear();
    sys_->messageBoxes().Clear();
    // Every input back to its default first.
    std::vector<std::pair<std::string, std::string>> settings = {
        {"JobType", "NormalPrint"},     {"SecurePrintUserID", ""}, {"SecurePrintPasscode", ""},
        {"MailboxNumber", "0"},         {"RetrieveDocType", "Auto"}, {"RetrieveDocName", ""},
        {"FormName", ""},               {"MinDigitPasscode", "4"}};
    // The row's own settings come after the defaults and so win: the row without a minimum commits
    // "4" for "MinDigitPasscode" first and then "0".
    settings.insert(settings.end(), c.settings.begin(), c.settings.end());
    EXPECT_EQ(Check(settings), c.passes);
    const std::vector<compat::MessageBoxRecord> shown = sys_->messageBoxes().Shown();
    if (!c.caption) {
      EXPECT_TRUE(shown.empty());
    } else {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(Kppf::WideToUtf8(shown[0].caption), c.caption);
      // Rows with a null text check the caption alone.
      if (c.text) EXPECT_EQ(Kppf::WideToUtf8(shown[0].text), c.text);
      EXPECT_EQ(shown[0].owner, window_);
    }
    if (!c.dialog) {
      EXPECT_TRUE(opened_.empty());
    } else {
      EXPECT_EQ(opened_, (std::vector<Opened>{{c.dialog, c.focus, &window_}}));
    }
  }
}

// ---------------------------------------------------------------- the preconfigured default

// A preconfigured default secure print (the driver's ".cfg") that is also
// the current job type chooses the job-type command under QWL, as a
// customised default does; under PCL, or with another current job type, it
// does not.
TEST(JobTypePreConfigTest, APreconfiguredDefaultJobTypeChoosesTheJobTypeCommandUnderQwl) {
  compat::testing::TestSystem sys;
  const std::u16string cfg = sys->driverDirectory() + u"\\KPJOB.cfg";
  // The section is the driver's name with underscores for its blanks: "KP Job Driver" becomes
  // "KP_Job_Driver". The rows below rely on the value 1 standing for a secure print.
  compat::testing::WriteHostFile(sys.Host(cfg), "[KP_Job_Driver]\nJobType.default=1\n");
  // The configuration file goes in with the driver's files, which ties it to this printer.
  HANDLE printer = sys.OpenNewLocalPrinter(u"KP Job", u"KP Job Driver", {cfg});
  ASSERT_NE(printer, nullptr);
  // The second row opens the sample print dialog with a secure print default and still gets the
  // job-type command. In the third the current job type is one of the two protected ones but not
  // the default, so the answer is false.
  const struct {
    const char* pdl;
    const char* jobType;
    const char* dialog;
    bool jobTypeCommand;
  } cases[] = {
      {"QWL", "SecurePrint", "DLG_D002_SecurePrint", true},
      {"QWL", "SecurePrint", "DLG_D003_SamplePrint", true},
      {"QWL", "SamplePrint", "DLG_D003_SamplePrint", false},  // the preconfigured default is a secure print
      {"PCL", "SecurePrint", "DLG_D002_SecurePrint", false},
      {"QWL", "SecurePrint", "DLG_D092_PrivateMailBox", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pdl) + " " + c.jobType + " " + c.dialog);
    testing::ScriptedDataMgr data;
    // The printer handle is the sole source of a default here: no "DefaultOption" attribute is
    // scripted, so a true answer has to come from the preconfiguration.
    data.printer = printer;
    data.current = {{"PDLKind", c.pdl}, {"JobType", c.jobType}};
    EXPECT_EQ(UsesJobTypeCommand(&data, c.dialog), c.jobTypeCommand);
  }
  // One handle serves all the rows and is closed after the last. The loop uses expectations that
  // do not end the test, so a failing row still gets here.
  ClosePrinter(printer);
}

}  // namespace
}  // namespace sheetui
