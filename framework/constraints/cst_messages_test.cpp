/*
 * Runs the CCstMessage classes against scripted data and a desk that records message boxes and
 * answers them with queued buttons. FakeDataMgr turns string ids into markers and names into
 * predictable texts, and Formatted and ExpectedText rebuild the expected box by the same rules, so
 * a wrong id, insert or order shows as a text difference. The table tests copy the fixture's data
 * manager, let a case change the copy, queue the reply, run the operation and then read the
 * recorded boxes. Further tests cover display-text variants, setting inserts, length limits and
 * the classes the creator makes.
 */
#include "framework/constraints/cst_messages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "compat/testing/debug_output.h"
#include "compat/testing/message_box.h"
#include "compat/testing/test_system.h"
#include "compat/windows.h"
#include "framework/platform/host_detection.h"
#include "framework/platform/printer_data.h"
#include "framework/platform/text_conv.h"
#include "framework/testing/fake_data_mgr.h"
#include "framework/testing/fake_device_model_mgr.h"
#include "framework/testing/fake_model_answers.h"
#include "framework/testing/framework_fixture.h"

namespace Kppf {
namespace {

// Make and the tests hand this list to the messages, and FakeDataMgr records what it gets back, so
// a message that looks up a string in another list is noticed.
const std::u16string kDlls = u"strings.dll,more.dll";

// The text of every string id: a marker naming the id with room for five
// inserts, so the box shows which id it loaded and what went into it.
std::u16string Marker(UINT id) { return u"{" + Utf8ToWide(std::to_string(id)) + u":%1:%2:%3:%4:%5}"; }

// The marker as the box shows it with `inserts` (missing ones empty).
std::u16string Formatted(UINT id, const std::vector<std::u16string>& inserts) {
  // Without inserts the placeholders are expected to stay in the text: Formatted(4062, {}) is
  // "{4062:%1:%2:%3:%4:%5}", not a marker with five empty fields.
  if (inserts.empty()) return Marker(id);
  std::u16string text = u"{" + Utf8ToWide(std::to_string(id));
  // Five fields are written whatever the number of inserts, so two inserts for 4019 give
  // "{4019:FFavorites:25:::}". A sixth insert would be dropped, because the marker has no place
  // for it.
  for (size_t i = 0; i < 5; ++i) text += u":" + (i < inserts.size() ? inserts[i] : std::u16string());
  return text + u"}";
}

// Display texts the fake answers: a feature's name is "F" + feature, an
// option's text "O" + feature + "." + option, unless set otherwise.
std::u16string F(const std::string& feature) { return Utf8ToWide("F" + feature); }
// The dot keeps feature and option apart: O("Duplex", "Long") is "ODuplex.Long", so an option text
// also tells which feature it was asked for.
std::u16string O(const std::string& feature, const std::string& option) {
  return Utf8ToWide("O" + feature + "." + option);
}

// Can be copied, and the table tests rely on that: they copy the fixture's object and change the
// copy, so the settings of one case don't reach the next. The scripted maps used by the tests but
// not declared here, such as featureAttributes, globals and current, come from the base classes.
class FakeDataMgr : public testing::FailingDataMgr, public testing::ScriptedAnswers {
 public:
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    return AnswerCurrentOption(feature, option);
  }
  // Values pass through as raw text. A case of message 99 stores "020" and expects the insert
  // "20", so turning the text into a decimal number is the message's work, not the fake's.
  HRESULT GetGlobalAttribute(const std::string& keyword, std::string& value) override {
    return AnswerGlobalAttribute(keyword, value);
  }
  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                              std::vector<std::string>& values) override {
    return AnswerFeatureAttribute(feature, attribute, values);
  }
  bool LoadStringFromDlls(const std::u16string& list, UINT id, std::u16string& text) override {
    // Recorded before the check for missing ids, so a failed lookup leaves its list here too.
    dllLists.push_back(list);
    // `text` is left untouched on failure. What the box shows for such an id therefore depends on
    // what the message does with a failed load, which MissingTextsGiveEmptyParagraphs checks.
    if (missingIds.count(id)) return false;
    text = Marker(id);
    return true;
  }
  // Null unless a fixture sets it. With no printer, message 08 with check has to fall back to a
  // box without the check.
  HANDLE GetPrinter() override { return printer; }
  IDeviceModelMgr* GetDeviceModelMgr() override { return manager; }
  bool GetFeatureDisplayName(const std::string& feature, std::u16string& name) override {
    // Tested before featureNames, so a feature listed in both has no name. `name` isn't written in
    // that case.
    if (nameless.count(feature)) return false;
    auto it = featureNames.find(feature);
    name = it != featureNames.end() ? it->second : F(feature);
    return true;
  }
  // Succeeds for any option, even an empty or unknown one. A setting can thus be left out because
  // of its feature, but not because its option has no text.
  bool GetOptionDisplayName(const std::string& feature, const std::string& option, std::u16string& name) override {
    auto it = optionNames.find({feature, option});
    name = it != optionNames.end() ? it->second : O(feature, option);
    return true;
  }
  HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& option) override {
    auto it = currentW.find(feature);
    if (it == currentW.end()) {
      // A feature without an entry fails and also clears the caller's string, so an old value
      // can't pass for an answer. Tests that need the current watermark have to fill
      // currentW["wmName"] first.
      option.clear();
      return E_FAIL;
    }
    option = it->second;
    return S_OK;
  }
  bool EvaluateMacro(const std::string& macro, const std::string& feature, std::vector<std::string>& options) override {
    // The call is recorded even when the macro is scripted to fail, so a test can check the
    // arguments in both cases.
    macroCalls.push_back({macro, feature});
    if (!macroResult) return false;
    // Results are appended, so whatever the caller already had in `options` stays in front.
    options.insert(options.end(), macroResult->begin(), macroResult->end());
    return true;
  }

  // currentW holds the wide answers of GetCurrentOptionW. It is separate from the narrow `current`
  // map, which the cases of message 100 fill, so setting one doesn't change the other.
  std::map<std::string, std::u16string> currentW, featureNames;
  std::map<std::pair<std::string, std::string>, std::u16string> optionNames;
  std::set<std::string> nameless;
  std::set<UINT> missingIds;
  // Three states matter: no value makes the macro fail, an empty list makes it succeed without
  // naming a feature, and a filled list names the features for which no message is wanted.
  std::optional<std::vector<std::string>> macroResult;
  std::vector<std::pair<std::string, std::string>> macroCalls;
  std::vector<std::u16string> dllLists;
  HANDLE printer = nullptr;
  IDeviceModelMgr* manager = nullptr;
};

// A paragraph as expected: the string id (0: a literal text) and inserts.
struct Para {
  // Not explicit on purpose of use: the tables write a paragraph as a braced pair such as {4019,
  // {F("Favorites"), u"25"}}, and a bare {4015, {}} stands for a paragraph without inserts.
  Para(UINT i, std::vector<std::u16string> in = {}) : id(i), inserts(std::move(in)) {}
  UINT id;
  std::vector<std::u16string> inserts;
  std::u16string literal;
};

// Id 0 is the mark by which ExpectedText takes the literal instead of a formatted string, so no
// real string id in the tables may be 0.
Para Literal(const std::u16string& text) {
  Para p(0);
  p.literal = text;
  return p;
}

// The closing paragraph of message 08 on this system.
Para ClosingBreaks() { return Literal(IsWindowsVistaOrLater() ? u"" : u"\n\n"); }

// Paragraphs are joined with nothing between them. The markers hold no line breaks either, so the
// expected text of a box with several paragraphs is one run of "{...}{...}".
std::u16string ExpectedText(const std::vector<Para>& paragraphs) {
  std::u16string text;
  for (const Para& p : paragraphs) text += p.id == 0 ? p.literal : Formatted(p.id, p.inserts);
  return text;
}

// The value only has to be recognisable: the tests compare it with the owner recorded for a box
// and don't use it as a window.
HWND Owner() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x4711)); }

// Holds the scripted data shared by the tests. SetUp runs before each test, so a test may change
// dm_ directly without affecting another one.
class CstMessagesTest : public ::Kppf::testing::FrameworkTest {
 protected:
  void SetUp() override {
    // UserName has both limits, which messages 05, 41 and 54 show as the inserts "2" and "8" and
    // which LengthLimits reads directly.
    dm_.featureAttributes[{"UserName", "*MinLength:"}] = {"2"};
    dm_.featureAttributes[{"UserName", "*MaxLength:"}] = {"8"};
    dm_.featureAttributes[{"DocName", "*MinLength:"}] = {"1"};
    // Message 24 shows this 31 twice, as "31" and as "15", which is 31 / 2 rounded down. An odd
    // maximum makes the rounding visible; an even one would not.
    dm_.featureAttributes[{"DocName", "*MaxLength:"}] = {"31"};
    dm_.featureAttributes[{"FormFolder", "*MinLength:"}] = {"3"};
    // Message 48 combines two features: 3, 31 and the halved 15 come from FormFolder, and the
    // closing 64 is the maximum of FormName.
    dm_.featureAttributes[{"FormFolder", "*MaxLength:"}] = {"31"};
    dm_.featureAttributes[{"FormName", "*MaxLength:"}] = {"64"};
    dm_.featureAttributes[{"Passcode", "*MaxLength:"}] = {"12"};
    // Has no minimum on purpose of the case "05 no minimum reads 0", where the inserts are "0" and
    // "7".
    dm_.featureAttributes[{"NoMin", "*MaxLength:"}] = {"7"};
  }

  compat::MessageBoxDesk& Desk() { return sys_->messageBoxes(); }
  std::vector<compat::MessageBoxRecord> Shown() { return Desk().Shown(); }

  // Serves as the template for the copies in the table tests. Tests with a single scenario use it
  // directly.
  FakeDataMgr dm_;
};

// ---------------------------------------------------------------------------
// Every numbered message: the box it shows and what it answers.

struct MessageCase {
  // Besides labelling failures, the leading digits are data:
  // EveryBoxTellsTheDebuggerItsMessageFirst reads the message number from them. "07_forNullUserID"
  // gives 7, and "Completed" gives 0, which stands for a message without a number. A new case has
  // to start with its message number.
  const char* name;
  // Sets up the fake (may be null).
  std::function<void(FakeDataMgr&)> prepare;
  // Builds the message, runs its operation and answers the result.
  std::function<int(IDataMgr*)> run;
  int reply;  // the button the user presses
  // Compared with the recorded box type. In the table, rows with 0x30 are answered with OK, rows
  // with 0x41 with OK or Cancel, and rows with 0x44 with Yes or No.
  UINT style;
  // A string id. The caption is expected as the plain marker of this id, so captions take no
  // inserts.
  UINT caption;
  // In the order of the box. Both the ids and the inserts count, since ExpectedText puts them into
  // one string.
  std::vector<Para> paragraphs;
  int result;  // what the operation answers
};

// Supplies the three arguments that the message constructors share and forwards the rest, such as
// a feature name or a style. The returned pointer lives to the end of the full expression, so
// Make<M>(dm)->Show() runs on a live object.
template <typename M, typename... Extra>
std::unique_ptr<M> Make(IDataMgr* dm, Extra&&... extra) {
  return std::make_unique<M>(dm, kDlls, Owner(), std::forward<Extra>(extra)...);
}

// PaperType appears twice with different options. Message 07 writes one line per feature and keeps
// the first, so "Label" is expected in the box and "Thick" is not; Staple follows as the second
// line.
const CstSettingList kCauses07 = {{"PaperType", "Label", 5}, {"PaperType", "Thick", 5}, {"Staple", "On", 5}};

// Builds a new table on every call. The lambdas in it run after this function has returned, so
// whatever they refer to has to outlive the call.
std::vector<MessageCase> MessageCases() {
  // A plain local, so the case of message 97 captures it by value. A capture by reference would
  // dangle when the case runs.
  const std::u16string fileName = u"a.icc";
  // Static because message 10 is given its address: the pointer is taken when the case runs, long
  // after this function has ended.
  static const std::u16string kInsert = u"profile.icc";
  return {
      {"01 range hint cut and first LF a blank", nullptr,
       [](IDataMgr* dm) {
         // The first line feed becomes a blank and the second stays, while the range hint and
         // everything after it go, including " mm": the insert is "Top Margin\n". In the next case
         // the hint says 99 where the limit is 999, and it stays in the text.
         return Make<CCstMessage_01>(dm)->ShowWith(u"Top\nMargin\n[1\uFF5E999] mm", u"1", u"999");
       },
       IDOK, 0x30, 4030, {{4031, {u"Top Margin\n", u"1", u"999"}}}, IDOK},
      {"01 another range is kept", nullptr,
       [](IDataMgr* dm) { return Make<CCstMessage_01>(dm)->ShowWith(u"Copies[1\uFF5E99]", u"1", u"999"); }, IDOK,
       0x30, 4030, {{4031, {u"Copies[1\uFF5E99]", u"1", u"999"}}}, IDOK},
      {"05 limits of its feature", nullptr,
       [](IDataMgr* dm) { return Make<CCstMessage_05>(dm, "UserName")->ShowWith(u"User"); }, IDOK, 0x30, 4125,
       {{4126, {u"User", u"2", u"8"}}}, IDOK},
      {"05 no minimum reads 0", nullptr,
       [](IDataMgr* dm) { return Make<CCstMessage_05>(dm, "NoMin")->ShowWith(u"L"); }, IDOK, 0x30, 4125,
       {{4126, {u"L", u"0", u"7"}}}, IDOK},
      {"07 one line per feature",
       nullptr,
       [](IDataMgr* dm) { return int(Make<CCstMessage_07>(dm)->ConfirmSetting("Duplex", "Long", kCauses07)); },
       IDOK, 0x30, 4011,
       {{4012, {F("Duplex"), O("Duplex", "Long")}},
        {4106, {F("PaperType"), O("PaperType", "Label")}},
        {4106, {F("Staple"), O("Staple", "On")}}},
       1},
      {"07 unnamed entries left out", [](FakeDataMgr& dm) { dm.nameless.insert("PaperType"); },
       [](IDataMgr* dm) { return int(Make<CCstMessage_07>(dm)->ConfirmSetting("Duplex", "Long", kCauses07)); },
       IDOK, 0x30, 4011, {{4012, {F("Duplex"), O("Duplex", "Long")}}, {4106, {F("Staple"), O("Staple", "On")}}},
       1},
      {"07_forNullUserID", nullptr,
       [](IDataMgr* dm) { return int(Make<CCstMessage_07_forNullUserID>(dm)->ShowWith("JobType", "Secure")); },
       IDOK, 0x30, 4011,
       {{4012, {F("JobType"), O("JobType", "Secure")}}, {4106, {F("SecurePrintUserID"), Marker(4040)}}}, 1},
      {"08 causes of the changed feature left out",
       nullptr,
       [](IDataMgr* dm) {
         // Both lists contain the changed feature Duplex, and both entries are dropped whatever
         // their option. What remains is the PaperType line of the first list before paragraph
         // 4015 and that of the second list after it. The style given to the constructor comes
         // back as the type of the box.
         auto m = Make<CCstMessage_08>(dm, 0x44u);
         return int(m->ShowWith("Duplex", "Long", {{"Duplex", "Off", 0}, {"PaperType", "Label", 0}},
                                {{"Duplex", "Short", 0}, {"PaperType", "Plain", 0}}));
       },
       IDYES, 0x44, 4013,
       {{4014, {F("Duplex"), O("Duplex", "Long")}},
        {4106, {F("PaperType"), O("PaperType", "Label")}},
        {4015, {}},
        {4106, {F("PaperType"), O("PaperType", "Plain")}},
        ClosingBreaks()},
       1},
      {"08 No answers false",
       nullptr,
       [](IDataMgr* dm) { return int(Make<CCstMessage_08>(dm, 0x44u)->ShowWith("Duplex", "Long", {}, {})); },
       IDNO, 0x44, 4013,
       {{4014, {F("Duplex"), O("Duplex", "Long")}}, {4015, {}}, ClosingBreaks()},
       0},
      {"08 with check without a printer is a plain box",
       nullptr,
       [](IDataMgr* dm) {
         // The option "X" doesn't appear in the box: for wmName the current value "Draft" is shown
         // instead, under the name of the feature Watermark. The first list is empty, yet
         // paragraph 4015 still separates the heading from the second list.
         return int(Make<CCstMessage_08_WithCheck>(dm, 0x44u)->ShowWith("wmName", "X", {}, {{"Staple", "On", 0}}));
       },
       IDYES, 0x44, 4013,
       {{4014, {F("Watermark"), u"Draft"}},
        {4015, {}},
        {4106, {F("Staple"), O("Staple", "On")}},
        ClosingBreaks()},
       1},
      {"10 with its insert and style", nullptr,
       [](IDataMgr* dm) { return Make<CCstMessage_10>(dm, &kInsert, 0x30u)->ShowWith(4087, 4088); }, IDOK, 0x30,
       4087, {{4088, {kInsert}}}, IDOK},
      {"10 without an insert", nullptr,
       [](IDataMgr* dm) { return Make<CCstMessage_10>(dm, nullptr, 0x41u)->ShowWith(4093, 4094); }, IDCANCEL, 0x41,
       4093, {{4094, {}}}, IDCANCEL},
      {"16 equal setting left out",
       nullptr,
       [](IDataMgr* dm) {
         // Here an entry is dropped only if feature and option both equal the setting. Duplex/Long
         // goes and Duplex/Short stays, unlike in message 08, which drops by the feature alone.
         return int(Make<CCstMessage_16>(dm)->ConfirmSetting(
             "Duplex", "Long", {{"Duplex", "Long", 0}, {"Duplex", "Short", 0}, {"PaperType", "Plain", 0}}));
       },
       IDOK, 0x30, 4127,
       {{4128, {}}, {4106, {F("Duplex"), O("Duplex", "Short")}}, {4106, {F("PaperType"), O("PaperType", "Plain")}}},
       1},
      {"16 Show lists its own settings",
       nullptr,
       [](IDataMgr* dm) { return Make<CCstMessage_16>(dm, CstSettingLinkedList{{"wmName", "", 0}})->Show(); },
       IDOK, 0x30, 4127, {{4128, {}}, {4106, {F("Watermark"), O("Watermark", "None")}}}, IDOK},
      {"16 given ids",
       nullptr,
       [](IDataMgr* dm) {
         // The two ids replace the caption 4127 and the heading 4128 of the other cases; the
         // setting lines keep string 4106.
         return Make<CCstMessage_16>(dm)->ShowWith(4200, 4201, CstSettingLinkedList{{"Staple", "On", 0}});
       },
       IDOK, 0x30, 4200, {{4201, {}}, {4106, {F("Staple"), O("Staple", "On")}}}, IDOK},
      {"24 31 gives 15", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_24>(dm, "DocName")->Show(); }, IDOK,
       0x30, 4016, {{4017, {F("DocName"), u"1", u"31", u"15"}}}, IDOK},
      {"25 default ids",
       nullptr,
       [](IDataMgr* dm) {
         // ShowDefault brings its own ids, 4129 for the caption and 4132 for the heading. The
         // heading names the setting, and one line for the list entry follows.
         return Make<CCstMessage_25>(dm)->ShowDefault("Poster", "On", CstSettingLinkedList{{"Staple", "On", 0}});
       },
       IDOK, 0x30, 4129, {{4132, {F("Poster"), O("Poster", "On")}}, {4106, {F("Staple"), O("Staple", "On")}}},
       IDOK},
      {"26 through message 25",
       nullptr,
       [](IDataMgr* dm) {
         // The box has ids of its own, 4133 and 4134. The debugger trace must name message 26 as
         // well, although message 25 does the showing.
         return Make<CCstMessage_26>(dm)->ShowWith("Poster", "On", CstSettingLinkedList{{"Punch", "2", 0}});
       },
       IDOK, 0x30, 4133, {{4134, {F("Poster"), O("Poster", "On")}}, {4106, {F("Punch"), O("Punch", "2")}}}, IDOK},
      {"29 count", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_29>(dm, "Favorites", 25)->Show(); }, IDOK,
       0x30, 4018, {{4019, {F("Favorites"), u"25"}}}, IDOK},
      {"30 name exists", nullptr,
       [](IDataMgr* dm) { return Make<CCstMessage_30>(dm, "wmName", std::u16string(u"Secret"))->Show(); },
       IDCANCEL, 0x41, 4020, {{4021, {F("wmName"), u"Secret"}}}, IDCANCEL},
      {"31", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_31>(dm)->Show(); }, IDOK, 0x41, 4061, {{4062, {}}},
       IDOK},
      {"32 given ids", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_32>(dm)->ShowWith(4063, 4064); }, IDOK,
       0x30, 4063, {{4064, {}}}, IDOK},
      {"34 list", nullptr,
       [](IDataMgr* dm) { return Make<CCstMessage_34>(dm)->ShowWith(CstSettingLinkedList{{"Staple", "On", 0}}); },
       IDOK, 0x30, 4135, {{4136, {}}, {4106, {F("Staple"), O("Staple", "On")}}}, IDOK},
      {"35 list", nullptr,
       [](IDataMgr* dm) { return Make<CCstMessage_35>(dm)->ShowWith(CstSettingLinkedList{{"Staple", "On", 0}}); },
       IDOK, 0x30, 4137, {{4138, {}}, {4106, {F("Staple"), O("Staple", "On")}}}, IDOK},
      {"36 current value", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_36>(dm, "wmName")->Show(); }, IDOK,
       0x41, 4022, {{4023, {u"Draft"}}}, IDOK},
      {"36 given text", nullptr,
       [](IDataMgr* dm) { return Make<CCstMessage_36>(dm, "SettingName")->ShowWith(u"Mine"); }, IDCANCEL, 0x41,
       4022, {{4023, {u"Mine"}}}, IDCANCEL},
      {"41", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_41>(dm, "UserName")->Show(); }, IDOK, 0x30, 4067,
       {{4068, {F("UserName"), u"2", u"8"}}}, IDOK},
      {"42 mailbox number", nullptr,
       [](IDataMgr* dm) {
         // The second insert of the last line is itself a loaded string, 4041. Its own %1 to %5
         // are expected to remain as they are, so the text of an insert must not be expanded
         // again.
         return int(Make<CCstMessage_42_forNullMailboxNumber>(dm)->ShowWith("JobType", "SaveToMailBox"));
       },
       IDOK, 0x30, 4038,
       {{4039, {F("JobType"), O("JobType", "SaveToMailBox")}}, {4106, {F("MailboxNumber"), Marker(4041)}}}, 1},
      {"42 document name with keyed names",
       [](FakeDataMgr& dm) {
         // The name has a plain text, a variant under the empty key and one under
         // CMB_D005_RetrieveDocType. The last one is expected, without its ampersand: "Box&Type"
         // becomes "BoxType". Had the key been ignored, "MsgType" would appear.
         dm.featureNames["RetrieveDocType"] = u"Type\r\rMsgType\rCMB_D005_RetrieveDocType\rBox&Type";
         // A bracketed accelerator goes as a whole, but the blank before it stays, so "Doc (&N)"
         // becomes "Doc ".
         dm.featureNames["RetrieveDocName"] = u"Name\rEDT_D005_RetrieveDocName\rDoc (&N)";
       },
       [](IDataMgr* dm) { return int(Make<CCstMessage_42_forNullDocName>(dm)->ShowWith(12300, "RetrieveDocType")); },
       IDOK, 0x30, 4038, {{4039, {Marker(12300), u"BoxType"}}, {4106, {u"Doc ", Marker(4042)}}}, 1},
      {"44", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_44>(dm)->Show(); }, IDCANCEL, 0x41, 4113,
       {{4114, {}}}, IDCANCEL},
      {"48 31 gives 15", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_48>(dm)->Show(); }, IDOK, 0x30, 4069,
       {{4070, {u"3", u"31", u"15", u"64"}}}, IDOK},
      {"50", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_50>(dm)->Show(); }, IDOK, 0x30, 4107, {{4108, {}}},
       IDOK},
      {"51", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_51>(dm)->Show(); }, IDOK, 0x30, 4109, {{4110, {}}},
       IDOK},
      {"54", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_54>(dm, "UserName")->Show(); }, IDOK, 0x30, 4024,
       {{4025, {F("UserName"), u"2", u"8"}}}, IDOK},
      {"55 digits", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_55>(dm)->ShowWith("Passcode", 4); }, IDOK,
       0x30, 4026, {{4027, {F("Passcode"), u"4", u"12"}}}, IDOK},
      {"57", nullptr,
       [](IDataMgr* dm) { return Make<CCstMessage_57>(dm, "Favorites", std::u16string(u"Fav1"))->Show(); }, IDOK,
       0x30, 4099, {{4105, {F("Favorites"), u"Fav1"}}}, IDOK},
      {"59 OK confirms",
       nullptr,
       [](IDataMgr* dm) {
         // The name given to the constructor is used twice, in the heading 4140 next to the
         // feature and alone in the closing paragraph 4141. The changes are listed between the two
         // in the order given.
         return int(Make<CCstMessage_59>(dm, "Favorites", std::u16string(u"Fav1"))
                        ->ConfirmChanges({{"Staple", "On", 0}, {"Punch", "2", 0}}));
       },
       IDOK, 0x41, 4139,
       {{4140, {F("Favorites"), u"Fav1"}},
        {4106, {F("Staple"), O("Staple", "On")}},
        {4106, {F("Punch"), O("Punch", "2")}},
        {4141, {u"Fav1"}}},
       1},
      {"59 Cancel refuses",
       nullptr,
       [](IDataMgr* dm) {
         // With no changes the heading and the closing paragraph follow each other directly, and
         // the box is still shown. Cancel turns the answer into false.
         return int(Make<CCstMessage_59>(dm, "Favorites", std::u16string(u"Fav1"))->ConfirmChanges({}));
       },
       IDCANCEL, 0x41, 4139, {{4140, {F("Favorites"), u"Fav1"}}, {4141, {u"Fav1"}}}, 0},
      {"60 always true",
       nullptr,
       [](IDataMgr* dm) {
         // Unlike message 59 this one has no closing paragraph, and its box has style 0x30 instead
         // of 0x41.
         return int(Make<CCstMessage_60>(dm, "Favorites", std::u16string(u"F"))->ConfirmChanges({{"Staple", "On", 0}}));
       },
       IDOK, 0x30, 4142, {{4143, {F("Favorites"), u"F"}}, {4106, {F("Staple"), O("Staple", "On")}}}, 1},
      {"61 always true",
       nullptr,
       [](IDataMgr* dm) {
         // Differs from the case of message 60 in the ids alone: 4146 and 4147 instead of 4142 and
         // 4143.
         return int(Make<CCstMessage_61>(dm, "Favorites", std::u16string(u"F"))->ConfirmChanges({{"Staple", "On", 0}}));
       },
       IDOK, 0x30, 4146, {{4147, {F("Favorites"), u"F"}}, {4106, {F("Staple"), O("Staple", "On")}}}, 1},
      {"68", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_68>(dm)->Show(); }, IDOK, 0x30, 4043, {{4044, {}}},
       IDOK},
      {"70", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_70>(dm)->Show(); }, IDOK, 0x30, 4045, {{4046, {}}},
       IDOK},
      {"75", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_75>(dm)->Show(); }, IDOK, 0x30, 4036, {{4037, {}}},
       IDOK},
      {"76", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_76>(dm)->Show(); }, IDOK, 0x30, 4028, {{4029, {}}},
       IDOK},
      {"78", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_78>(dm)->Show(); }, IDCANCEL, 0x41, 4032,
       {{4033, {}}}, IDCANCEL},
      {"79", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_79>(dm)->Show(); }, IDOK, 0x30, 4034, {{4035, {}}},
       IDOK},
      {"80", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_80>(dm)->Show(); }, IDOK, 0x30, 4073, {{4074, {}}},
       IDOK},
      {"81", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_81>(dm)->Show(); }, IDOK, 0x30, 4071, {{4072, {}}},
       IDOK},
      {"86", nullptr,
       [](IDataMgr* dm) { return Make<CCstMessage_86>(dm)->ShowWith("CustomForm", u"Width", u"300"); }, IDOK, 0x30,
       4097, {{4098, {F("CustomForm")}}, {4106, {u"Width", u"300"}}}, IDOK},
      {"87", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_87>(dm)->Show(); }, IDOK, 0x30, 4047, {{4048, {}}},
       IDOK},
      {"90", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_90>(dm, "InsertPages")->ShowWith(4049, 4050); },
       IDOK, 0x30, 4049, {{4050, {F("InsertPages")}}}, IDOK},
      {"94", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_94>(dm)->ShowWith(4057, 4058); }, IDNO, 0x44, 4057,
       {{4058, {}}}, IDNO},
      {"96", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_96>(dm)->ShowWith("FormName"); }, IDOK, 0x30, 4095,
       {{4096, {F("FormName"), u"64"}}}, IDOK},
      {"97", nullptr, [fileName](IDataMgr* dm) { return Make<CCstMessage_97>(dm)->ShowWith(4075, 4076, fileName); },
       IDYES, 0x44, 4075, {{4076, {fileName}}}, IDYES},
      {"98", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_98>(dm)->ShowWith(u"Form A"); }, IDOK, 0x30, 4077,
       {{4078, {u"Form A"}}}, IDOK},
      {"99 OK confirms", [](FakeDataMgr& dm) { dm.globals["*MaxCommonForm:"] = "020"; },
       [](IDataMgr* dm) { return int(Make<CCstMessage_99>(dm)->ConfirmSetting("A", "B", {})); }, IDOK, 0x41, 4079,
       {{4080, {u"20"}}}, 1},
      {"99 Cancel refuses", [](FakeDataMgr& dm) { dm.globals["*MaxCommonForm:"] = "20"; },
       [](IDataMgr* dm) { return int(Make<CCstMessage_99>(dm)->ConfirmSetting("A", "B", {})); }, IDCANCEL, 0x41,
       4079, {{4080, {u"20"}}}, 0},
      {"100 shared forms",
       [](FakeDataMgr& dm) {
         // Both limits are scripted with different values, so the insert shows which one was read:
         // "On" leads to *MaxCommonForm: and 20.
         dm.current["ShareCustomForm"] = "On";
         dm.globals["*MaxCommonForm:"] = "20";
         dm.globals["*MaxLocalForm:"] = "5";
       },
       [](IDataMgr* dm) { return int(Make<CCstMessage_100>(dm)->ConfirmSetting("A", "B", {})); }, IDOK, 0x30, 4081,
       {{4082, {u"20"}}}, 1},
      {"100 local forms",
       [](FakeDataMgr& dm) {
         // The same limits with sharing off lead to *MaxLocalForm: and 5. If the option can't be
         // read at all, no box appears and the answer is 0, as a case of
         // SettingsNotReportedShowNoBox shows.
         dm.current["ShareCustomForm"] = "Off";
         dm.globals["*MaxCommonForm:"] = "20";
         dm.globals["*MaxLocalForm:"] = "5";
       },
       [](IDataMgr* dm) { return int(Make<CCstMessage_100>(dm)->ConfirmSetting("A", "B", {})); }, IDOK, 0x30, 4081,
       {{4082, {u"5"}}}, 1},
      {"102", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_102>(dm)->ShowWith(4085, 4086); }, IDCANCEL, 0x41,
       4085, {{4086, {}}}, IDCANCEL},
      {"104", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_104>(dm)->Show(); }, IDOK, 0x30, 4119,
       {{4120, {}}}, IDOK},
      {"106", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_106>(dm)->Show(); }, IDOK, 0x30, 4144,
       {{4145, {}}}, IDOK},
      {"107", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_107>(dm)->Show(); }, IDOK, 0x30, 4150,
       {{4151, {}}}, IDOK},
      {"108", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_108>(dm)->Show(); }, IDOK, 0x30, 4152,
       {{4153, {}}}, IDOK},
      {"109", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_109>(dm)->Show(); }, IDOK, 0x30, 4154,
       {{4155, {}}}, IDOK},
      {"110", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_110>(dm)->Show(); }, IDOK, 0x30, 4156,
       {{4157, {}}}, IDOK},
      {"111", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_111>(dm)->Show(); }, IDOK, 0x30, 4148,
       {{4149, {}}}, IDOK},
      {"112", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_112>(dm)->Show(); }, IDOK, 0x30, 4166,
       {{4167, {}}}, IDOK},
      {"113", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_113>(dm)->Show(); }, IDOK, 0x30, 4158,
       {{4159, {}}}, IDOK},
      {"114", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_114>(dm)->Show(); }, IDOK, 0x30, 4164,
       {{4165, {}}}, IDOK},
      {"115", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_115>(dm)->Show(); }, IDOK, 0x30, 4160,
       {{4161, {}}}, IDOK},
      {"116", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_116>(dm)->Show(); }, IDOK, 0x30, 4162,
       {{4163, {}}}, IDOK},
      {"Completed", nullptr, [](IDataMgr* dm) { return Make<CCstMessage_Completed>(dm)->ShowWith(u"Form X"); },
       IDOK, 0x41, 23084, {{23085, {u"Form X"}}}, IDOK},
  };
}

// Each case has to show exactly one box. Its style, caption, text, owner and lack of a check box
// are compared, and so is the answer of the operation.
TEST_F(CstMessagesTest, EveryMessageShowsItsBox) {
  for (const MessageCase& c : MessageCases()) {
    SCOPED_TRACE(c.name);
    FakeDataMgr dm = dm_;
    // The current watermark text, needed by messages 08 with check and 36. It is set before
    // prepare runs, so a case could still replace it.
    dm.currentW["wmName"] = u"Draft";
    if (c.prepare) c.prepare(dm);
    // Forgets the boxes of the previous case; otherwise the count of one below would hold for the
    // first case alone.
    Desk().Clear();
    Desk().QueueReply(c.reply);
    EXPECT_EQ(c.run(&dm), c.result);
    const auto shown = Shown();
    // An ASSERT, because the lines after it index shown[0]. When it fails, it leaves the whole
    // test, so later cases don't run.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].type, c.style);
    EXPECT_EQ(shown[0].caption, Marker(c.caption));
    EXPECT_EQ(shown[0].text, ExpectedText(c.paragraphs));
    EXPECT_EQ(shown[0].owner, Owner());
    EXPECT_FALSE(shown[0].withCheck);
    // Checks every string lookup of the case, captions and inserted strings included.
    for (const std::u16string& list : dm.dllLists) EXPECT_EQ(list, kDlls);
  }
}

// Each box tells the debugger, just before it is shown, the number of its
// message and its caption; a message shown through another keeps its own
// number, and a message without a number says so.
TEST_F(CstMessagesTest, EveryBoxTellsTheDebuggerItsMessageFirst) {
  for (const MessageCase& c : MessageCases()) {
    SCOPED_TRACE(c.name);
    FakeDataMgr dm = dm_;
    dm.currentW["wmName"] = u"Draft";
    if (c.prepare) c.prepare(dm);
    Desk().Clear();
    Desk().QueueReply(c.reply);
    std::vector<std::u16string> atShow;
    // Takes a snapshot of the debugger output at the moment the box appears. Comparing it with the
    // output after the run proves the order, which the final output alone couldn't show.
    Desk().SetOnShow([&](const compat::MessageBoxRecord&) { atShow = sys_->debugOutput().Texts(); });
    // The output isn't cleared between cases, so the test counts from here and expects exactly one
    // new text.
    const size_t before = sys_->debugOutput().Texts().size();
    c.run(&dm);
    // The hook refers to atShow, which ends with this pass of the loop. It is removed before the
    // ASSERT below, which could leave the test early.
    Desk().SetOnShow(nullptr);
    const std::vector<std::u16string> texts = sys_->debugOutput().Texts();
    ASSERT_EQ(texts.size(), before + 1);
    EXPECT_EQ(atShow, texts) << "the trace comes before the box";
    // atoi stops at the first character that isn't a digit and ignores leading zeros: "08 No
    // answers false" gives 8, "24 31 gives 15" gives 24, and a name without leading digits gives
    // 0.
    const int number = std::atoi(c.name);
    // Only the start of the trace, ending in "text", so that it fits both "text 4033" and "texts
    // 4012, 4106". TheTraceListsTheParagraphsStringIds compares whole lines.
    const std::string expected = std::string("Message box: ") +
                                 (number ? "message " + std::to_string(number) : "a message without a number") +
                                 ", caption " + std::to_string(c.caption) + ", text";
    // rfind with position 0 can match only at the start, so this is a test for the prefix.
    EXPECT_EQ(WideToUtf8(texts.back()).rfind(expected, 0), 0u) << WideToUtf8(texts.back());
  }
}

// Operations that show nothing, with what they answer.
struct SilentCase {
  const char* name;
  std::function<void(FakeDataMgr&)> prepare;
  std::function<int(IDataMgr*)> run;
  // An answer without a box isn't uniform: the confirming operations of the base message answer 1,
  // while a message whose changed setting isn't reported answers 0.
  int result;
};

// Covers two reasons for silence: the base message, which has no box, and a message that can't
// name what it is about because a name, a macro result or an option stands in the way.
TEST_F(CstMessagesTest, SettingsNotReportedShowNoBox) {
  const std::vector<SilentCase> cases = {
      {"base Show", nullptr, [](IDataMgr* dm) { return Make<CCstMessage>(dm)->Show(); }, 0},
      {"base ConfirmSetting", nullptr,
       [](IDataMgr* dm) { return int(Make<CCstMessage>(dm)->ConfirmSetting("A", "B", {{"C", "D", 0}})); }, 1},
      {"base ConfirmChanges", nullptr,
       [](IDataMgr* dm) { return int(Make<CCstMessage>(dm)->ConfirmChanges({{"C", "D", 0}})); }, 1},
      {"07 feature without name", [](FakeDataMgr& dm) { dm.nameless.insert("Duplex"); },
       [](IDataMgr* dm) { return int(Make<CCstMessage_07>(dm)->ConfirmSetting("Duplex", "Long", kCauses07)); }, 0},
      {"07 feature of the no-message macro", [](FakeDataMgr& dm) { dm.macroResult = {{"Staple", "Duplex"}}; },
       [](IDataMgr* dm) { return int(Make<CCstMessage_07>(dm)->ConfirmSetting("Duplex", "Long", kCauses07)); }, 0},
      {"07_forNullUserID not reported", [](FakeDataMgr& dm) { dm.nameless.insert("JobType"); },
       [](IDataMgr* dm) { return int(Make<CCstMessage_07_forNullUserID>(dm)->ShowWith("JobType", "Secure")); }, 0},
      {"42 mailbox not reported", [](FakeDataMgr& dm) { dm.nameless.insert("JobType"); },
       [](IDataMgr* dm) { return int(Make<CCstMessage_42_forNullMailboxNumber>(dm)->ShowWith("JobType", "M")); },
       0},
      {"08 not reported", [](FakeDataMgr& dm) { dm.nameless.insert("Duplex"); },
       [](IDataMgr* dm) {
         // The cause Staple could be named, but the changed feature Duplex can't. That is enough
         // to drop the whole message, not just its heading.
         return int(Make<CCstMessage_08>(dm, 0x44u)->ShowWith("Duplex", "Long", {{"Staple", "On", 0}}, {}));
       },
       0},
      {"08 ConfirmSetting is the base one", nullptr,
       [](IDataMgr* dm) { return int(Make<CCstMessage_08>(dm, 0x44u)->ConfirmSetting("Duplex", "Long", {})); }, 1},
      {"25 not reported", [](FakeDataMgr& dm) { dm.nameless.insert("Poster"); },
       [](IDataMgr* dm) { return Make<CCstMessage_25>(dm)->ShowDefault("Poster", "On", {}); }, 0},
      {"100 ShareCustomForm unreadable", nullptr,
       [](IDataMgr* dm) { return int(Make<CCstMessage_100>(dm)->ConfirmSetting("A", "B", {})); }, 0},
  };
  for (const SilentCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDataMgr dm = dm_;
    if (c.prepare) c.prepare(dm);
    Desk().Clear();
    // Queued although no box is expected: one shown by mistake then gets an answer, and the check
    // on Shown() reports it.
    Desk().QueueReply(IDOK);
    EXPECT_EQ(c.run(&dm), c.result);
    EXPECT_TRUE(Shown().empty());
  }
}

// The closing line feeds of message 08 follow the system version.
class Message08WithBreaks : public CCstMessage_08 {
 public:
  // Fixes the answer of the virtual WantsClosingBreaks, so both forms of the closing paragraph can
  // be tested on any system.
  Message08WithBreaks(IDataMgr* dm, bool breaks) : CCstMessage_08(dm, kDlls, Owner(), 0x44), breaks_(breaks) {}
  bool WantsClosingBreaks() override { return breaks_; }
  bool breaks_;
};

TEST_F(CstMessagesTest, Message08ClosingParagraphBeforeVista) {
  // The real message is compared with the system the test runs on; the loop below then tries both
  // answers through the override.
  EXPECT_EQ(CCstMessage_08(&dm_, kDlls, Owner(), 0x44).WantsClosingBreaks(), !IsWindowsVistaOrLater());
  for (bool breaks : {false, true}) {
    SCOPED_TRACE(breaks);
    Desk().Clear();
    Desk().QueueReply(IDYES);
    Message08WithBreaks m(&dm_, breaks);
    EXPECT_TRUE(m.ShowWith("Duplex", "Long", {}, {}));
    const auto shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, ExpectedText({{4014, {F("Duplex"), O("Duplex", "Long")}},
                                           {4015, {}},
                                           Literal(breaks ? u"\n\n" : u"")}));
  }
}

// ---------------------------------------------------------------------------
// Message 08 with check: the printer's identity and the customisation.

// The string ids of the paragraphs, in order, and a word for a paragraph
// that is a text of its own.
TEST_F(CstMessagesTest, TheTraceListsTheParagraphsStringIds) {
  // Here whole trace lines are compared. One paragraph gives "text", several give "texts" with the
  // ids separated by commas, and a paragraph without a string id is put into words at the end. A
  // message shown through another, such as 35 through 16, keeps its own number.
  struct Case {
    const char* what;
    std::function<void(IDataMgr*)> run;
    int reply;
    const char16_t* trace;
  } cases[] = {
      {"one paragraph", [](IDataMgr* dm) { Make<CCstMessage_78>(dm)->Show(); }, IDOK,
       u"Message box: message 78, caption 4032, text 4033\n"},
      {"setting lines",
       [](IDataMgr* dm) { Make<CCstMessage_07>(dm)->ConfirmSetting("Duplex", "Long", kCauses07); }, IDOK,
       u"Message box: message 7, caption 4011, texts 4012, 4106, 4106\n"},
      {"a list through message 16",
       [](IDataMgr* dm) { Make<CCstMessage_35>(dm)->ShowWith(CstSettingLinkedList{{"Staple", "On", 0}}); }, IDOK,
       u"Message box: message 35, caption 4137, texts 4138, 4106\n"},
      {"a closing text of its own",
       [](IDataMgr* dm) { Message08WithBreaks(dm, true).ShowWith("Duplex", "Long", {}, {}); }, IDNO,
       u"Message box: message 8, caption 4013, texts 4014, 4015, and a text of its own\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Desk().QueueReply(c.reply);
    FakeDataMgr dm = dm_;
    c.run(&dm);
    // Guards the call of back() below, which is undefined on an empty list.
    ASSERT_FALSE(sys_->debugOutput().Texts().empty());
    EXPECT_EQ(sys_->debugOutput().Texts().back(), c.trace);
  }
}

// Plays the device model's settings for the warning boxes. Features other than WarningDisplaying
// and attributes other than the two below fail, so a message that asks for something else gets no
// value.
class CustomizedManager : public testing::StubDeviceModelMgr {
 public:
  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                              std::vector<std::string>& values) override {
    if (feature != "WarningDisplaying") return E_FAIL;
    // The two attribute names are spelled differently, one with star and colon and one bare, and
    // have to match exactly.
    if (attribute == "*CustomizeFlag:") values.push_back(flag);
    else if (attribute == "DefaultOption") values.push_back(defaultOption);
    else return E_FAIL;
    return S_OK;
  }
  std::string flag;
  std::string defaultOption;
};

// Adds an open printer and a device model manager to the fake, the two things that the plain
// fixture leaves null and message 08 with check looks at.
class CstMessageCheckTest : public CstMessagesTest {
 protected:
  void SetUp() override {
    // Has to be called explicitly, since this override would otherwise skip the length limits.
    CstMessagesTest::SetUp();
    ASSERT_TRUE(sys_.AddPrinter(u"P1", u"Drv"));
    // OpenPrinterW takes a pointer to writable characters, so the name needs a buffer of its own
    // rather than a literal.
    std::u16string name = u"P1";
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &defaults));
    // The fake only borrows the handle. TearDown closes it, and copies of dm_ would share it.
    dm_.printer = printer_;
    dm_.manager = &manager_;
  }
  void TearDown() override { ClosePrinter(printer_); }

  // Makes a new message for each question, so anything remembered from one call to the next has to
  // be kept outside the message object.
  bool Ask() {
    CCstMessage_08_WithCheck m(&dm_, kDlls, Owner(), 0x44);
    return m.ShowWith("Duplex", "Long", {}, {});
  }

  HANDLE printer_ = nullptr;
  CustomizedManager manager_;
};

// The check box is left out only for the combination of "NotChange" and "Show". Each of the other
// two cases changes one half of it, and the check box is back.
TEST_F(CstMessageCheckTest, ChecksPerPrinterUnlessFixedToShow) {
  struct Case {
    const char* name;
    std::string flag;
    std::string defaultOption;
    bool withCheck;
  };
  const std::vector<Case> cases = {
      {"not customised", "None", "Show", true},
      {"fixed to Show", "NotChange", "Show", false},
      {"fixed to another option", "NotChange", "Hide", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager_.flag = c.flag;
    manager_.defaultOption = c.defaultOption;
    Desk().Clear();
    Desk().QueueReply(IDYES);
    EXPECT_TRUE(Ask());
    const auto shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    // The check decides two more things below: the value name under which the box is remembered
    // and one line feed after the body.
    EXPECT_EQ(shown[0].withCheck, c.withCheck);
    EXPECT_EQ(shown[0].type, 0x44u);
    const std::u16string body = ExpectedText({{4014, {F("Duplex"), O("Duplex", "Long")}},
                                              {4015, {}},
                                              ClosingBreaks()});
    if (c.withCheck) {
      std::u16string identity;
      // Asked after the box was shown and compared with the name the box used, so the box must be
      // remembered under the identity of this very printer.
      ASSERT_TRUE(GetOrCreatePrinterId(printer_, &identity));
      EXPECT_EQ(shown[0].registryValue, identity);
      EXPECT_EQ(shown[0].text, body + u"\n");
    } else {
      EXPECT_EQ(shown[0].text, body);
    }
  }
}

TEST_F(CstMessageCheckTest, TickedBoxAnswersOkWithoutABox) {
  manager_.flag = "None";
  // The second argument ticks the check box along with the Yes.
  Desk().QueueReply(IDYES, true);
  EXPECT_TRUE(Ask());
  // Drops the recorded box but not the tick, which is what the second question depends on.
  Desk().Clear();
  // Chosen to tell the two ways apart: if a box did appear, No would make Ask false, whereas the
  // skipped box answers true.
  Desk().QueueReply(IDNO);
  EXPECT_TRUE(Ask());  // the default result, OK
  EXPECT_TRUE(Shown().empty());
}

// ---------------------------------------------------------------------------
// Display-text variants.

TEST(SelectDisplayTextVariantTest, Cases) {
  // The text is a plain part followed by pairs of key and text, with CR between the parts. `key`
  // is the one looked for.
  struct Case {
    const char* name;
    std::u16string text;
    std::string key;
    std::u16string expected;
  };
  // The rule in order: the first pair with the key wins, even if its text is missing and the
  // result is empty; then the last pair with an empty key, unless its text is empty; then the
  // plain part. "Plain\r\rFirst\r\rSecond" with "CMB_X" has two empty keys and gives "Second",
  // while "Plain\rK\rOne\rK\rTwo" with "K" gives "One".
  const std::vector<Case> cases = {
      {"no CR", u"Plain", "", u"Plain"},
      {"CR, empty key and text", u"Plain\r\rForMsg", "", u"ForMsg"},
      {"two keyed variants, no empty key", u"Plain\rCMB_A\rTextA\rCMB_B\rTextB", "", u"Plain"},
      {"trailing CR", u"Plain\r", "", u"Plain"},
      {"keyed match", u"Plain\rCMB_A\rTextA\rCMB_B\rTextB", "CMB_B", u"TextB"},
      {"first match wins", u"Plain\rK\rOne\rK\rTwo", "K", u"One"},
      {"empty key is the fallback of another key", u"Plain\r\rForMsg\rCMB_A\rTextA", "CMB_X", u"ForMsg"},
      {"later empty key replaces an earlier one", u"Plain\r\rFirst\r\rSecond", "CMB_X", u"Second"},
      {"empty fallback gives the plain text", u"Plain\r\r\rCMB_A\rTextA", "CMB_X", u"Plain"},
      {"key without a text", u"Plain\rK", "K", u""},
      {"CR after a text ends the walk", u"Plain\rK\rT\r", "X", u"Plain"},
      {"key compared as UTF-8", u"Plain\r\u30AD\rKana", "\xE3\x82\xAD", u"Kana"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SelectDisplayTextVariant(c.text, c.key), c.expected);
  }
}

// ---------------------------------------------------------------------------
// Setting texts.

TEST_F(CstMessagesTest, AddSettingTexts) {
  struct Case {
    const char* name;
    std::function<void(FakeDataMgr&)> prepare;
    std::string feature;
    std::string option;
    // The expected return value. When it is false, the two texts below are ignored and the inserts
    // must not have changed.
    bool reported;
    std::u16string name_;
    std::u16string option_;
  };
  const std::vector<Case> cases = {
      {"plain feature", nullptr, "Duplex", "Long", true, F("Duplex"), O("Duplex", "Long")},
      {"variants and accelerators",
       [](FakeDataMgr& dm) {
         // The variant with the empty key, "Two (&S)ided", is preferred to the plain "Du&plex".
         // Its accelerator "(&S)" is then removed from the middle, leaving "Two ided".
         dm.featureNames["Duplex"] = u"Du&plex\r\rTwo (&S)ided";
         // The CMB_X variant is passed over and the empty key's "Long &&edge" is taken. A doubled
         // ampersand stands for a real one, so a single "&" remains.
         dm.optionNames[{"Duplex", "Long"}] = u"&Long\rCMB_X\rLong edge\r\rLong &&edge";
       },
       "Duplex", "Long", true, u"Two ided", u"Long &edge"},
      {"no display name", [](FakeDataMgr& dm) { dm.nameless.insert("Duplex"); }, "Duplex", "Long", false, u"", u""},
      {"empty display name", [](FakeDataMgr& dm) { dm.featureNames["Duplex"] = u""; }, "Duplex", "Long", false, u"",
       u""},
      {"named in the no-message macro", [](FakeDataMgr& dm) { dm.macroResult = {{"Duplex"}}; }, "Duplex", "Long",
       false, u"", u""},
      {"macro names other features", [](FakeDataMgr& dm) { dm.macroResult = {{"Staple"}}; }, "Duplex", "Long", true,
       F("Duplex"), O("Duplex", "Long")},
      {"wmName takes the current value", nullptr, "wmName", "Whatever", true, F("wmName"), u"Draft"},
      {"wmName without option", nullptr, "wmName", "", true, F("wmName"), O("Watermark", "None")},
      {"HFFont is the option itself", nullptr, "HFFont", "\xE6\x98\x8E\xE6\x9C\x9D", true, F("HFFont"),
       u"\u660E\u671D"},
      {"HFFont is not looked up", [](FakeDataMgr& dm) { dm.optionNames[{"HFFont", "Arial"}] = u"X"; }, "HFFont",
       "Arial", true, F("HFFont"), u"Arial"},
  };
  // These features share one rule for a missing option, so their cases are generated instead of
  // being written out.
  const char* positions[] = {"HFUserNamePosition", "HFUserIDPosition",   "HFDocNamePosition",
                             "HFPageNumberPosition", "HFDatePosition", "HFTimePosition"};
  std::vector<Case> all = cases;
  for (const char* p : positions) {
    all.push_back({p, nullptr, p, "TopLeft", true, F(p), O(p, "TopLeft")});
    // With an empty option the text comes from another feature, HFUserIDToPrint with "Off", while
    // the name remains that of the position feature.
    all.push_back({p, nullptr, p, "", true, F(p), O("HFUserIDToPrint", "Off")});
  }
  for (const Case& c : all) {
    SCOPED_TRACE(std::string(c.name) + " " + c.option);
    FakeDataMgr dm = dm_;
    dm.currentW["wmName"] = u"Draft";
    if (c.prepare) c.prepare(dm);
    CCstMessage m(&dm, kDlls, Owner());
    // The entry put in first shows that texts are appended, and that a setting which isn't
    // reported leaves the list exactly as it was.
    std::vector<std::u16string> inserts{u"before"};
    EXPECT_EQ(m.AddSettingTexts(c.feature, c.option, inserts), c.reported);
    if (c.reported) {
      EXPECT_EQ(inserts, (std::vector<std::u16string>{u"before", c.name_, c.option_}));
    } else {
      EXPECT_EQ(inserts, std::vector<std::u16string>{u"before"});
    }
  }
}

TEST_F(CstMessagesTest, NoMessageMacroIsEvaluatedWithoutFeature) {
  // An empty result, not a missing one: the macro succeeds but names no feature, so the setting is
  // still reported.
  dm_.macroResult = std::vector<std::string>{};
  CCstMessage m(&dm_, kDlls, Owner());
  std::vector<std::u16string> inserts;
  EXPECT_TRUE(m.AddSettingTexts("Duplex", "Long", inserts));
  // One evaluation serves the whole call, although both a feature text and an option text are
  // produced.
  ASSERT_EQ(dm_.macroCalls.size(), 1u);
  EXPECT_EQ(dm_.macroCalls[0], (std::pair<std::string, std::string>{"@CM_NoConstraintMessageFeatures", ""}));
}

TEST_F(CstMessagesTest, WatermarkNameOverride) {
  // 08 with check and 16 name wmName after Watermark; the base and 08 do not.
  CCstMessage base(&dm_, kDlls, Owner());
  CCstMessage_08 plain(&dm_, kDlls, Owner(), 0x44);
  CCstMessage_08_WithCheck check(&dm_, kDlls, Owner(), 0x44);
  CCstMessage_16 sixteen(&dm_, kDlls, Owner());
  // Pointers to the base class, so the calls below go through virtual dispatch and show which
  // classes replace the name.
  const std::vector<std::pair<CCstMessage*, std::u16string>> cases = {
      {&base, F("wmName")}, {&plain, F("wmName")}, {&check, F("Watermark")}, {&sixteen, F("Watermark")}};
  for (const auto& [message, expected] : cases) {
    std::u16string name;
    message->GetFeatureDisplayName("wmName", name);
    EXPECT_EQ(name, expected);
    // A second feature shows that the replacement applies to wmName and not to names in general.
    message->GetFeatureDisplayName("Duplex", name);
    EXPECT_EQ(name, F("Duplex"));
  }
}

TEST_F(CstMessagesTest, LengthLimits) {
  CCstMessage m(&dm_, kDlls, Owner());
  // Filled in advance to show which of the two strings is written when a limit is missing.
  std::u16string minimum = u"x", maximum = u"keep";
  EXPECT_TRUE(m.GetLengthLimits("UserName", minimum, maximum));
  EXPECT_EQ(minimum, u"2");
  EXPECT_EQ(maximum, u"8");
  maximum = u"keep";
  // Without a maximum the answer is false and `maximum` is left alone, but `minimum` has already
  // become "0". A caller therefore can't take an unchanged minimum as a sign of failure.
  EXPECT_FALSE(m.GetLengthLimits("Unknown", minimum, maximum));
  EXPECT_EQ(minimum, u"0");
  EXPECT_EQ(maximum, u"keep");
}

// ---------------------------------------------------------------------------
// The creator.

TEST_F(CstMessagesTest, CreatorMapping) {
  CCstMessageCreator creator(&dm_, kDlls, Owner());
  // The creator returns base pointers, so a case brings its own check of the class behind the
  // pointer.
  struct Case {
    const char* name;
    std::function<std::unique_ptr<CCstMessage>()> create;
    std::function<bool(CCstMessage*)> isExpected;
  };
  const std::vector<Case> cases = {
      {"WARNING_113", [&] { return creator.CreateByKey("WARNING_113"); },
       [](CCstMessage* m) { return dynamic_cast<CCstMessage_113*>(m) != nullptr; }},
      {"WARNING_115", [&] { return creator.CreateByKey("WARNING_115"); },
       [](CCstMessage* m) { return dynamic_cast<CCstMessage_115*>(m) != nullptr; }},
      {"kind 5", [&] { return creator.CreateByKind(5, ""); },
       [](CCstMessage* m) { return dynamic_cast<CCstMessage_07*>(m) != nullptr; }},
      {"kind 4", [&] { return creator.CreateByKind(4, "WARNING_99"); },
       [](CCstMessage* m) {
         // Message 08 with check derives from message 08, so the first cast alone would accept it
         // too. The key passed with this kind has no influence on the class.
         return dynamic_cast<CCstMessage_08*>(m) != nullptr && dynamic_cast<CCstMessage_08_WithCheck*>(m) == nullptr;
       }},
      {"kind 3", [&] { return creator.CreateByKind(3, ""); },
       [](CCstMessage* m) { return dynamic_cast<CCstMessage_08_WithCheck*>(m) != nullptr; }},
      {"kind 2", [&] { return creator.CreateByKind(2, ""); },
       [](CCstMessage* m) { return dynamic_cast<CCstMessage_16*>(m) != nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CCstMessage> m(c.create());
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(c.isExpected(m.get()));
    // The creator has to hand on the three values it was built with; a message without them would
    // load other strings or show its box for another window.
    EXPECT_EQ(m->GetDataMgr(), &dm_);
    EXPECT_EQ(m->GetStringDllList(), kDlls);
    EXPECT_EQ(m->GetOwnerWindow(), Owner());
  }
  // Other keys and kinds give the base message, which shows nothing.
  std::vector<std::unique_ptr<CCstMessage>> plain;
  // A message class 114 exists, but this key doesn't lead to it.
  plain.emplace_back(creator.CreateByKey("WARNING_114"));
  plain.emplace_back(creator.CreateByKey(""));
  // The key is passed along to show that an unknown kind falls back to the base message whatever
  // the key says.
  for (int kind : {0, 1, 6, 8, 9, -1}) plain.emplace_back(creator.CreateByKind(kind, "WARNING_100"));
  for (auto& m : plain) {
    ASSERT_NE(m, nullptr);
    // typeid of a reference to a polymorphic object gives its real class. Comparing that with
    // CCstMessage rules out derived classes, which a dynamic_cast to the base would accept.
    const auto& made = *m;
    EXPECT_EQ(typeid(made), typeid(CCstMessage));
    EXPECT_EQ(m->Show(), 0);
  }
  EXPECT_TRUE(Shown().empty());
}

TEST_F(CstMessagesTest, CreatedMessagesShowTheirBoxes) {
  CCstMessageCreator creator(&dm_, kDlls, Owner());
  // kind 4: Yes/No, its ConfirmSetting is the base one.
  std::unique_ptr<CCstMessage> eight(creator.CreateByKind(4, ""));
  // Message 08 doesn't replace ConfirmSetting, so calling it through the base confirms without
  // asking. The question is asked by ShowWith, which is why the cast below is needed.
  EXPECT_TRUE(eight->ConfirmSetting("Duplex", "Long", {{"Staple", "On", 0}}));
  EXPECT_TRUE(Shown().empty());
  Desk().QueueReply(IDNO);
  EXPECT_FALSE(static_cast<CCstMessage_08*>(eight.get())->ShowWith("Duplex", "Long", {}, {}));
  auto shown = Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].type, 0x44u);
  // kind 3 without a printer: a plain Yes/No box.
  Desk().Clear();
  Desk().QueueReply(IDYES);
  std::unique_ptr<CCstMessage> check(creator.CreateByKind(3, ""));
  EXPECT_TRUE(static_cast<CCstMessage_08*>(check.get())->ShowWith("Duplex", "Long", {}, {}));
  shown = Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].type, 0x44u);
  // kind 2: an empty list, always true.
  Desk().Clear();
  Desk().QueueReply(IDOK);
  std::unique_ptr<CCstMessage> sixteen(creator.CreateByKind(2, ""));
  EXPECT_EQ(sixteen->Show(), IDOK);
  shown = Shown();
  ASSERT_EQ(shown.size(), 1u);
  // With no settings to list, the heading is all that remains, and its placeholders stay unfilled.
  EXPECT_EQ(shown[0].text, Formatted(4128, {}));
  // WARNING_113 shows its box.
  Desk().Clear();
  Desk().QueueReply(IDOK);
  std::unique_ptr<CCstMessage> locked(creator.CreateByKey("WARNING_113"));
  EXPECT_EQ(locked->Show(), IDOK);
  shown = Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, Marker(4158));
}

TEST_F(CstMessagesTest, MissingTextsGiveEmptyParagraphs) {
  // These are the caption and the text of message 01. The box must still appear, with both left
  // empty, and the user's answer must still come back.
  dm_.missingIds = {4030, 4031};
  Desk().QueueReply(IDOK);
  EXPECT_EQ(CCstMessage_01(&dm_, kDlls, Owner()).ShowWith(u"L", u"1", u"2"), IDOK);
  const auto shown = Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, u"");
  EXPECT_EQ(shown[0].text, u"");
}

}  // namespace
}  // namespace Kppf
