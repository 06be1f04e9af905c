#include "ui/watermark/watermark_name_box.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compat/commctrl.h"
#include "compat/testing/message_box.h"
#include "compat/testing/ui_actions.h"
#include "compat/testing/ui_fixture.h"
#include "framework/platform/system_ui_info.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

namespace user = compat::testing::user;

constexpr int kBoxId = 3050;
constexpr int kOtherId = 3051;
constexpr UINT kRefresh = WM_APP + 1;

// The dialog's procedure hands the box's notifications to the box, as the
// dialog framework does.
// It counts the refreshes it receives.
CEditBox_WmName* g_box = nullptr;
int g_refreshes = 0;
LRESULT DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRefresh) ++g_refreshes;
  if (message == WM_COMMAND && g_box && LOWORD(wParam) == kBoxId) {
    CMsgInfo record(message, wParam, lParam, window);
    return g_box->OnCommand(record);
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

class WatermarkNameBoxTest : public compat::testing::UiScriptTest {
 protected:
  void SetUp() override {
    dialog_ = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    edit_ = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE | WS_TABSTOP, kBoxId, RECT{0, 0, 100, 20}, u"", WC_EDITW);
    other_ = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE | WS_TABSTOP, kOtherId, RECT{0, 30, 100, 50}, u"", WC_EDITW);
    ASSERT_NE(edit_, nullptr);
    model_.resources["EDT_D026_wmName"] = kBoxId;
    model_.itemFeatures["EDT_D026_wmName"] = "wmName";
    model_.featureAttributes[{"wmName", "*MaxLength:"}] = {"8"};
    model_.featureAttributes[{"wmName", "*MinLength:"}] = {"0"};
    model_.featureNames["wmName"] = u"Watermark name";
    model_.dllStrings = {{4095, u"m96"}, {4096, u"%1: 1 to %2 characters, not only blanks"}};
    model_.current["wmName"] = "Mine";
    system_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK, false});
  }
  void TearDown() override {
    g_box = nullptr;
    box_.reset();
    UiScriptTest::TearDown();
  }
  // The box over "wmName" with its limits read as the dialog makes it,
  // shown with the model's text.
  void MakeBox() {
    g_box = nullptr;
    box_.reset();
    box_ = std::make_unique<CEditBox_WmName>(&owner_, &model_, dialog_, "EDT_D026_wmName");
    auto info = std::make_unique<CDspInfo_Text>(&model_, nullptr);
    info->SetFeature("wmName");
    info->SyncFromModel();
    box_->SetDspInfo(std::move(info));
    box_->InitDisplay(nullptr);
    SetWindowLongPtrW(dialog_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DialogProc));
    g_box = box_.get();
  }
  // Replaces the text as a user does: focus, select all, type.
  void Retype(const std::u16string& text) {
    ASSERT_TRUE(user::Focus(edit_));
    SendMessageW(edit_, EM_SETSEL, 0, -1);
    ASSERT_TRUE(user::Type(edit_, text.empty() ? std::u16string_view(u"\b") : std::u16string_view(text)));
  }
  std::u16string Text() {
    WCHAR text[64] = {};
    GetWindowTextW(edit_, text, 64);
    return text;
  }
  // The refreshes the dialog received since the last call, once what was
  // posted has run.
  int TakeRefreshes() {
    MSG posted{};
    while (PeekMessageW(&posted, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&posted);
    const int count = g_refreshes;
    g_refreshes = 0;
    return count;
  }
  std::vector<std::string> Captions() {
    std::vector<std::string> captions;
    for (const compat::MessageBoxRecord& box : system_->messageBoxes().Shown())
      captions.push_back(Kppf::WideToUtf8(box.caption));
    return captions;
  }

  HWND dialog_ = nullptr;
  HWND edit_ = nullptr;
  HWND other_ = nullptr;
  Kppf::CSystemUIInfo owner_{nullptr};
  testing::ScriptedDataMgr model_;
  std::unique_ptr<CEditBox_WmName> box_;
};

// Within the limits and not blanks only; an empty text when the minimum
// allows it; any character.
TEST_F(WatermarkNameBoxTest, TheLengthAndTheBlanksDecide) {
  struct Case {
    const char* minimum;
    std::u16string text;
    bool acceptable;
  } cases[] = {
      {"0", u"", true},          {"1", u"", false},         {"0", u" ", false},     {"0", u" \t  ", false},
      {"0", u" a ", true},       {"0", u"12345678", true}, {"0", u"123456789", false},
      {"1", u"x", true},         {"2", u"x", false},        {"0", u"\u00e9\u3042%s", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Kppf::WideToUtf8(c.text) + " min " + c.minimum);
    model_.featureAttributes[{"wmName", "*MinLength:"}] = {c.minimum};
    MakeBox();
    EXPECT_EQ(box_->IsTextAcceptable(c.text), c.acceptable);
    EXPECT_EQ(box_->IsTextValid(c.text), c.acceptable);
  }
}

// The model follows every keystroke, each change with a refresh, and the
// box keeps no undo.
TEST_F(WatermarkNameBoxTest, TheModelFollowsEveryKeystroke) {
  MakeBox();
  model_.writes.clear();
  TakeRefreshes();
  Retype(u"Top");
  std::vector<testing::ScriptedDataMgr::Write> expected = {{"wmName", "T"}, {"wmName", "To"}, {"wmName", "Top"}};
  EXPECT_EQ(model_.writes, expected);
  EXPECT_EQ(TakeRefreshes(), 3);
  EXPECT_EQ(SendMessageW(edit_, EM_CANUNDO, 0, 0), FALSE);
}

// Leaving the box with blanks only: message 96 names the feature and its
// maximum, the last accepted text comes back in the window and the model,
// and the box keeps the focus. An acceptable text left becomes the one
// that comes back next time.
TEST_F(WatermarkNameBoxTest, ARefusedTextBringsBackTheLastAcceptedOne) {
  MakeBox();
  Retype(u"   ");
  EXPECT_EQ(model_.current["wmName"], "   ");
  ASSERT_TRUE(user::Focus(other_));
  EXPECT_EQ(Captions(), std::vector<std::string>{"m96"});
  EXPECT_NE(system_->messageBoxes().Shown()[0].text.find(u"Watermark name: 1 to 8 characters"), std::u16string::npos);
  EXPECT_EQ(Text(), u"Mine");
  EXPECT_EQ(model_.current["wmName"], "Mine");
  EXPECT_EQ(GetFocus(), edit_);

  Retype(u"Ours");
  ASSERT_TRUE(user::Focus(other_));
  EXPECT_EQ(Captions().size(), 1u);
  Retype(u" ");
  ASSERT_TRUE(user::Focus(other_));
  EXPECT_EQ(Captions().size(), 2u);
  EXPECT_EQ(Text(), u"Ours");
  EXPECT_EQ(model_.current["wmName"], "Ours");
}

// The dialog's check before OK refuses the same texts the same way.
TEST_F(WatermarkNameBoxTest, TheDialogsCheckRefusesBlanksToo) {
  MakeBox();
  EXPECT_TRUE(box_->Validate());
  Retype(u"  ");
  ASSERT_TRUE(user::Focus(other_));
  system_->messageBoxes().Clear();
  SetWindowTextW(edit_, u" ");
  EXPECT_EQ(model_.current["wmName"], " ");
  EXPECT_FALSE(box_->Validate());
  EXPECT_EQ(Captions(), std::vector<std::string>{"m96"});
  EXPECT_EQ(Text(), u"Mine");
  EXPECT_EQ(model_.current["wmName"], "Mine");
  EXPECT_EQ(GetFocus(), edit_);
  EXPECT_TRUE(box_->Validate());
}

// An empty name is refused only when the description asks for a minimum.
TEST_F(WatermarkNameBoxTest, AnEmptyTextNeedsAMinimumOfZero) {
  for (const char* minimum : {"0", "1"}) {
    SCOPED_TRACE(minimum);
    model_.featureAttributes[{"wmName", "*MinLength:"}] = {minimum};
    model_.current["wmName"] = "Mine";
    system_->messageBoxes().Clear();
    MakeBox();
    Retype(u"");
    ASSERT_TRUE(user::Focus(other_));
    const bool refused = std::string(minimum) == "1";
    EXPECT_EQ(Captions().size(), refused ? 1u : 0u);
    EXPECT_EQ(model_.current["wmName"], refused ? "Mine" : "");
  }
}

}  // namespace
}  // namespace sheetui
