/*
 * Tests the user-ID rules at two levels. The UserIdText tests call IsValidUserIdText directly and
 * compare the byte counts behind it with those of ICU's uconv. The MailboxUserIdTest tests build
 * real boxes over a scripted model and a dialog with a user-ID edit, a passcode edit and a
 * passcode title, then change the edit's text and look at the windows, the model's options and the
 * messages shown. The model's code page 932 and maximum length 8 set the limit that the cut and
 * the validation work against.
 */
#include "ui/tabs/user_id_edits.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <list>
#include <string>
#include <vector>

#include "compat/testing/message_box.h"
#include "compat/testing/peers.h"
#include "compat/testing/ui_fixture.h"
#include "framework/platform/text_conv.h"
#include "framework/testing/fake_device_model_mgr.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

// In code page 932 these four take 8 bytes and the five below take 10, so they lie on either side
// of the 8-byte limit used throughout.
constexpr char16_t kHiragana4[] = u"\u3042\u3044\u3046\u3048";       // four double-byte characters in 932
constexpr char16_t kHiragana5[] = u"\u3042\u3044\u3046\u3048\u304A";  // five

// The limits use different units: `maxBytes` counts encoded bytes, `minLength` UTF-16 units. The
// empty text skips the minimum but not the character check, as the rows with an empty text show.
TEST(UserIdText, TheRulesInOrder) {
  struct Case {
    const char16_t* text;
    UINT codePage;
    uint32_t maxBytes;
    uint32_t minLength;
    bool characters;
    bool valid;
  } cases[] = {
      {kHiragana4, 932, 8, 0, true, true},
      {kHiragana5, 932, 8, 0, true, false},
      {u"ABCDEFGH", 932, 8, 0, true, true},
      {u"ABCDEFGHI", 932, 8, 0, true, false},
      {u"A\u3042", 932, 3, 0, true, true},  // one byte and two
      {u"   ", 932, 8, 0, true, false},     // blanks only
      {u"\t ", 1252, 8, 0, true, false},
      {u"", 932, 8, 4, true, true},         // empty: the dialog decides
      {u"", 932, 0, 0, true, true},
      {u"ABC", 932, 8, 4, true, false},     // shorter than the minimum
      {u"ABCD", 932, 8, 4, true, true},
      {u"A B", 932, 8, 0, true, true},      // a blank inside is fine
      {u"ABC", 932, 8, 0, false, false},    // a character the model forbids
      {u"", 932, 8, 0, false, false},
      {u"AB", 99999, 8, 0, true, false},    // a code page that cannot encode
  };
  for (const Case& c : cases) {
    // Names the failing row, as the loop runs all rows under the same expectation.
    SCOPED_TRACE(Kppf::WideToUtf8(c.text) + " cp " + std::to_string(c.codePage));
    EXPECT_EQ(IsValidUserIdText(c.text, c.codePage, c.maxBytes, c.minLength, c.characters), c.valid);
  }
}

// The bytes ICU's converter gives for `text` in the Windows code page
// `codePage`; -1 when it cannot be asked.
int UconvBytes(const std::u16string& text, UINT codePage) {
  // ICU knows the Windows variant of Shift-JIS under an IBM name; the other pages follow the
  // pattern "windows-936".
  const std::string name = codePage == 932 ? "ibm-943_P15A-2003" : "windows-" + std::to_string(codePage);
  // mkstemp writes the final name over the X's, so this has to be a writable array.
  char file[] = "/tmp/kp_uconv_XXXXXX";
  const int fd = mkstemp(file);
  if (fd < 0) return -1;
  const std::string utf8 = Kppf::WideToUtf8(text);
  // The stream takes over `fd`, so fclose closes both. It must come before popen: until then the
  // text may still sit in the stream's buffer and uconv would read a short file.
  FILE* out = fdopen(fd, "wb");
  std::fwrite(utf8.data(), 1, utf8.size(), out);
  std::fclose(out);
  const std::string command = "uconv -f utf-8 -t " + name + " < " + file + " | wc -c";
  FILE* pipe = popen(command.c_str(), "r");
  int bytes = -1;
  if (pipe) {
    if (std::fscanf(pipe, "%d", &bytes) != 1) bytes = -1;
    pclose(pipe);
  }
  // Removed only after pclose has waited for the command that reads the file.
  std::remove(file);
  return bytes;
}

// Repeats the counting of IsValidUserIdText, NUL included and then taken off, so agreement with
// uconv also vouches for the rule's arithmetic.
int OwnBytes(const std::u16string& text, UINT codePage) {
  return WideCharToMultiByte(codePage, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr) - 1;
}

// The byte counts the test trusts agree with an independent converter.
TEST(UserIdText, ByteCountsAgreeWithIcu) {
  if (kp_testing::FindProgram("uconv").empty()) KP_MISSING_PEER() << "uconv (icu-devtools) is not on PATH";
  const struct {
    std::u16string text;
    UINT codePage;
  } cases[] = {
      {kHiragana4, 932},        {kHiragana5, 932},        {u"ABCDEFGH", 932},     {u"A\u3042B", 932},
      {u"\uFF71\uFF72", 932},   // half-width katakana: one byte each
      {u"\u4E2D\u6587", 936},   {u"\uD55C\uAE00", 949},   {u"\u4E2D\u6587", 950}, {u"caf\u00E9", 1252},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Kppf::WideToUtf8(c.text) + " cp " + std::to_string(c.codePage));
    // For example "A", one hiragana and "B" in 932 must come to 1 + 2 + 1 = 4 bytes on both sides.
    EXPECT_EQ(OwnBytes(c.text, c.codePage), UconvBytes(c.text, c.codePage));
  }
}

// SetUp gives these ids to the windows and MailboxModel reports them as layout resources; the two
// must match for GetDlgItem to find the items.
constexpr UINT kUserIdItem = 2920;
constexpr UINT kPasscodeItem = 2921;
constexpr UINT kPasscodeTitle = 2922;
constexpr char kUserId[] = "EDT_D092_SecurePrintUserID";

// The model's feature set, with its code page.
class CodePageModel : public Kppf::testing::StubDeviceModelMgr {
 public:
  // The code page is reached in two steps: this gives the current feature set "KP", and the
  // attribute "*CodePage:" of that option then gives 932. Other questions fail.
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    if (feature != "pfsst_FeatureSet") return E_FAIL;
    option = "KP";
    return S_OK;
  }
  HRESULT GetOptionAttribute(const std::string& feature, const std::string& option, const std::string& attribute,
                             std::vector<std::string>& values) override {
    if (feature != "pfsst_FeatureSet" || option != "KP" || attribute != "*CodePage:") return E_FAIL;
    values = {"932"};
    return S_OK;
  }
};

// Scripts one user-ID box with a stored user ID and passcode, and lets a test choose which layout
// item is the passcode and whether the layout has it.
class MailboxModel : public testing::ScriptedDataMgr {
 public:
  MailboxModel() {
    // Points into this same object, so a copy of the model would still refer to the original's
    // `codePages`.
    modelMgr = &codePages;
    itemFeatures[kUserId] = "SecurePrintUserID";
    resources[kUserId] = kUserIdItem;
    // Serves as the byte limit: eight ASCII characters or four double-byte ones.
    featureAttributes[{"SecurePrintUserID", "*MaxLength:"}] = {"8"};
    current["SecurePrintUserID"] = "OWNER";
    current["SecurePrintPasscode"] = "1234";
  }
  HRESULT EnumFeaturesToList(std::list<std::string>& list) override {
    list.push_back("SecurePrintUserID");
    return S_OK;
  }
  bool GetResource(const std::string& item, const std::string& kind, std::u16string& module, UINT& id) override {
    module.clear();
    // Only the chosen passcode item is answered here, with separate ids for edit and title. Any
    // other item, or the passcode when `withPasscode` is false, goes to the base class.
    if (item == passcodeItem && withPasscode) {
      if (kind == "Resource") id = kPasscodeItem;
      else if (kind == "Title") id = kPasscodeTitle;
      else return false;
      return true;
    }
    return ScriptedDataMgr::GetResource(item, kind, module, id);
  }
  bool withPasscode = true;
  std::string passcodeItem = "EDT_D092_SecurePrintPasscode";
  CodePageModel codePages;
};

// Holds the dialog, its three items and the model; each test creates its own box over them.
class MailboxUserIdTest : public compat::testing::UiScriptTest {
 protected:
  void SetUp() override {
    dialog_ = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    edit_ = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE, kUserIdItem, RECT{0, 0, 100, 20}, u"", u"EDIT");
    // The passcode windows exist in all tests. `withPasscode` hides them from the layout only,
    // which lets a test see that they were left alone.
    passcode_ = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE, kPasscodeItem, RECT{0, 30, 100, 50}, u"", u"EDIT");
    title_ = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE, kPasscodeTitle, RECT{0, 60, 100, 80}, u"Passcode", u"STATIC");
  }
  // Plays the user's typing: the window gets the text first, because the box reads it while
  // handling the EN_UPDATE handed to it here. The low word of the WPARAM is the item id, the high
  // word the notification.
  void Type(CEditBox& box, const std::u16string& text) {
    SetWindowTextW(edit_, text.c_str());
    CMsgInfo update(WM_COMMAND, MAKEWPARAM(kUserIdItem, EN_UPDATE), reinterpret_cast<LPARAM>(edit_), dialog_);
    box.OnCommand(update);
  }
  // Reads the window and not the box, so a cut text counts only once it is really on display.
  std::u16string Shown() {
    WCHAR text[64] = {};
    GetWindowTextW(edit_, text, 64);
    return text;
  }

  HWND dialog_ = nullptr;
  HWND edit_ = nullptr;
  HWND passcode_ = nullptr;
  HWND title_ = nullptr;
  MailboxModel model_;
};

TEST_F(MailboxUserIdTest, ClearingTheUserIdEmptiesAndLocksThePasscode) {
  CEditBox_PrivateMailboxUserID box(nullptr, &model_, dialog_, kUserId);
  ASSERT_TRUE(box.Initialize(nullptr));
  box.Refresh(nullptr);
  Type(box, u"");
  EXPECT_EQ(model_.current["SecurePrintPasscode"], "");
  EXPECT_FALSE(IsWindowEnabled(passcode_));
  EXPECT_FALSE(IsWindowEnabled(title_));
  // One character is enough to unlock the passcode; StoreAndLockPasscode does not bring back the
  // emptied value.
  Type(box, u"A");
  EXPECT_TRUE(IsWindowEnabled(passcode_));
  EXPECT_TRUE(IsWindowEnabled(title_));
  EXPECT_EQ(box.GetDspInfo()->GetText(), u"A");
}

TEST_F(MailboxUserIdTest, WithoutBothPasscodeItemsNothingIsLockedButThePasscodeStillEmpties) {
  // The layout now gives no ids for the passcode, so EnableItemAndTitle returns before touching a
  // window, while the option is emptied independently of it.
  model_.withPasscode = false;
  CEditBox_PrivateMailboxUserID box(nullptr, &model_, dialog_, kUserId);
  ASSERT_TRUE(box.Initialize(nullptr));
  box.Refresh(nullptr);
  Type(box, u"");
  EXPECT_EQ(model_.current["SecurePrintPasscode"], "");
  EXPECT_TRUE(IsWindowEnabled(passcode_));
  EXPECT_TRUE(IsWindowEnabled(title_));
}

TEST_F(MailboxUserIdTest, ATextPastTheByteLimitIsCutToWholeCharacters) {
  CEditBox_PrivateMailboxUserID box(nullptr, &model_, dialog_, kUserId);
  ASSERT_TRUE(box.Initialize(nullptr));
  box.Refresh(nullptr);
  // 7 bytes of ASCII and a double-byte character: the last one cannot fit.
  Type(box, u"ABCDEFG\u3042");
  // 7 + 2 = 9 bytes exceed 8. Cutting at the byte limit would split the last character, so it goes
  // as a whole and 7 bytes remain.
  EXPECT_EQ(Shown(), u"ABCDEFG");
  EXPECT_EQ(box.GetDspInfo()->GetText(), u"ABCDEFG");
  // Five characters take 10 bytes; dropping one leaves exactly 8, which is still allowed.
  Type(box, kHiragana5);
  EXPECT_EQ(Shown(), kHiragana4);
  EXPECT_TRUE(box.IsTextValid(kHiragana4));
  // Two blanks are well within the limit and are refused only as white space.
  EXPECT_FALSE(box.IsTextValid(u"  "));
}

// The secure-print user ID locks the secure-print dialog's passcode the
// same way; the mailbox one's layout item is not its passcode.
TEST_F(MailboxUserIdTest, TheSecurePrintUserIdLocksItsOwnPasscode) {
  for (const char* item : {"EDT_D002_SecurePrintPasscode", "EDT_D092_SecurePrintPasscode"}) {
    SCOPED_TRACE(item);
    model_.passcodeItem = item;
    // The previous round emptied the passcode and may have disabled its windows, so each round
    // restores them first.
    model_.current["SecurePrintPasscode"] = "1234";
    EnableWindow(passcode_, TRUE);
    EnableWindow(title_, TRUE);
    CEditBox_SecurePrintUserID box(nullptr, &model_, dialog_, kUserId);
    ASSERT_TRUE(box.Initialize(nullptr));
    box.Refresh(nullptr);
    Type(box, u"");
    // The box always asks for the D002 item. In the D092 round the layout does not know it, so the
    // windows stay enabled.
    const bool own = std::string(item) == "EDT_D002_SecurePrintPasscode";
    EXPECT_EQ(model_.current["SecurePrintPasscode"], "");  // emptied either way
    EXPECT_EQ(IsWindowEnabled(passcode_) != FALSE, !own);
    EXPECT_EQ(IsWindowEnabled(title_) != FALSE, !own);
    Type(box, u"ABCDEFG\u3042");
    EXPECT_EQ(Shown(), u"ABCDEFG");
    // Holds in both rounds: the box's own passcode is enabled again, the other one was never
    // disabled.
    EXPECT_TRUE(IsWindowEnabled(passcode_));
    EXPECT_TRUE(IsWindowEnabled(title_));
  }
}

// A refused user ID names the box by its title on "MF" devices (message
// 05, access keys removed); other devices get the length message 24.
TEST_F(MailboxUserIdTest, ARefusedUserIdShowsTheMessageOfTheDeviceType) {
  // Answers each message box with IDOK, so that Validate returns without a user.
  system_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK, false});
  model_.featureNames["SecurePrintUserID"] = u"&User ID";
  // Message 05 uses 4125 and 4126, message 24 uses 4016 and 4017. With "%1" as its whole text,
  // message 05 shows just the title inserted into it.
  model_.dllStrings = {{4125, u"caption 05"}, {4126, u"%1"}, {4016, u"caption 24"}, {4017, u"text 24"}};
  const struct {
    const char* device;  // null: unreadable
    const char16_t* caption;
  } cases[] = {{"MF", u"caption 05"}, {"SF", u"caption 24"}, {nullptr, u"caption 24"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device ? c.device : "unreadable");
    if (c.device) model_.current["pfsst_DeviceType"] = c.device;
    else model_.current.erase("pfsst_DeviceType");
    // Drops the previous round's message, as the count of one below is meant for this round alone.
    system_->messageBoxes().Clear();
    CEditBox_SecurePrintUserID box(nullptr, &model_, dialog_, kUserId);
    ASSERT_TRUE(box.Initialize(nullptr));
    box.InitDisplay(nullptr);
    // Set without handing the box an update, so "OWNER" remains the stored text that Validate can
    // put back. Three blanks fit the limit but fail as white space.
    SetWindowTextW(edit_, u"   ");
    EXPECT_FALSE(box.Validate());
    const auto boxes = system_->messageBoxes().Shown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, c.caption);
    // The title comes from the feature name "&User ID"; the ampersand must be gone from the
    // message.
    if (c.device && std::string(c.device) == "MF") EXPECT_EQ(boxes[0].text, u"User ID");
    EXPECT_EQ(Shown(), u"OWNER");  // the previous text is back
  }
}

}  // namespace
}  // namespace sheetui
