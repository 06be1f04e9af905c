/*
 * Checks how a comma-separated list of page numbers is parsed, stored in twenty numbered model
 * slots and edited in a dialog box. The same rules are tried at three levels: the bare parser, the
 * display info that moves text to and from the model, and the edit control with real window
 * messages and message boxes. A scripted model stands under the last two, so each test sets the
 * slots first, acts, and then compares the slots or the recorded writes. A refused text must leave
 * the slots alone, and an accepted one must fill them sorted, with 0 in the rest.
 */
#include "ui/tabs/separator_locations.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "compat/testing/message_box.h"
#include "compat/testing/test_system.h"
#include "compat/testing/ui_fixture.h"
#include "framework/platform/system_ui_info.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/msg_info.h"
#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

constexpr UINT kEditId = 2910;
constexpr char kEdit[] = "EDT_D008_SeparatorLocations";

// The index counts from 0 and the names from 01, so Location(5) is "SeparatorLocation06". The
// index must stay from 0 to 19, since operator[] does no range check.
std::string Location(int i) { return SeparatorLocationFeatures()[static_cast<size_t>(i)]; }

// Numbers 2, 3, ... count of them, joined by ",".
std::u16string Numbers(int count) {
  std::string text;
  // Counting starts at 2 because 1 is out of range. Numbers(3) is "2,3,4", and Numbers(20) ends
  // with 21.
  for (int i = 0; i < count; ++i) text += (i ? "," : "") + std::to_string(i + 2);
  return Kppf::Utf8ToWide(text);
}

TEST(SeparatorLocationNames, TwentyFeaturesWithTwoDigits) {
  const std::vector<std::string>& names = SeparatorLocationFeatures();
  ASSERT_EQ(names.size(), 20u);
  EXPECT_EQ(names.front(), "SeparatorLocation01");
  EXPECT_EQ(names[9], "SeparatorLocation10");
  EXPECT_EQ(names.back(), "SeparatorLocation20");
}

TEST(ParseSeparatorLocations, ResultsAndNumbers) {
  // The numbers are those left in the output after the call, also for a refusal. "2,10000" keeps
  // the 2 in front of the bad value, while "2;5" leaves nothing, so characters are checked before
  // any number is stored.
  struct Case {
    std::u16string text;
    int32_t result;
    std::vector<int32_t> numbers;
  } cases[] = {
      {u"", kSeparatorsValid, {}},
      {u",,,", kSeparatorsOnlyCommas, {}},
      {u",", kSeparatorsOnlyCommas, {}},
      {u"1,2", kSeparatorsOutOfRange, {}},
      {u"2;5", kSeparatorsBadCharacter, {}},
      {u"2 5", kSeparatorsBadCharacter, {}},
      {u"2,x,10000", kSeparatorsBadCharacter, {}},  // a bad character wins over the range
      {u"2,10000", kSeparatorsOutOfRange, {2}},     // the numbers before stay
      {u"9999", kSeparatorsValid, {9999}},
      {u"2", kSeparatorsValid, {2}},
      {u"0", kSeparatorsOutOfRange, {}},
      {u"0007", kSeparatorsValid, {7}},
      {u"5,,5", kSeparatorsValid, {5, 5}},
      {u",10,2,5,", kSeparatorsValid, {10, 2, 5}},
      {u"4294967298", kSeparatorsOutOfRange, {}},  // too long for 32 bits: never wraps into range
      {u"00000000000000000000003", kSeparatorsValid, {3}},
      {u"\uFF12", kSeparatorsBadCharacter, {}},  // a full-width digit
      {Numbers(20), kSeparatorsValid, {}},
      {Numbers(21), kSeparatorsTooMany, {}},
      {Numbers(21) + u",1", kSeparatorsOutOfRange, {}},  // the range is found before the count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Kppf::WideToUtf8(c.text));
    std::vector<int32_t> numbers;
    EXPECT_EQ(ParseSeparatorLocations(c.text, numbers), c.result);
    // The long rows made by Numbers() have no expected numbers filled in, so they are left out
    // here: Numbers(20) has 32 digits and 19 commas, 51 characters. The longest handwritten row
    // has 23 and is still compared.
    if (c.text.size() < 40) EXPECT_EQ(numbers, c.numbers);
  }
  // Makes up for the skipped comparison above: the full twenty must all come out.
  std::vector<int32_t> twenty;
  ParseSeparatorLocations(Numbers(20), twenty);
  EXPECT_EQ(twenty.size(), 20u);
}

// A model with one bound edit control, its feature and the strings of the two messages. Tests
// change the slots through `current` and look at `writes` to see whether anything was stored.
class SeparatorModel : public testing::ScriptedDataMgr {
 public:
  SeparatorModel() {
    // "0" marks a free slot, so the model starts with an empty list.
    for (int i = 0; i < kSeparatorLocationCount; ++i) current[Location(i)] = "0";
    itemFeatures[kEdit] = "SeparatorLocations";
    resources[kEdit] = kEditId;
    featureAttributes[{"SeparatorLocations", "*MaxLength:"}] = {"128"};
    current["SeparatorLocations"] = "";
    // The captions of 4043 and 4045 differ, and the tests tell the two messages apart by them
    // alone.
    dllStrings[4043] = u"Separator pages";
    dllStrings[4044] = u"Type page numbers from 2 to 9999, separated by commas.";
    dllStrings[4045] = u"Too many separator pages";
    dllStrings[4046] = u"Type at most twenty page numbers.";
  }
  // Only this feature is in the layout. A control bound to any other name has to fail its
  // Initialize.
  HRESULT EnumFeaturesToList(std::list<std::string>& list) override {
    list.push_back("SeparatorLocations");
    return S_OK;
  }
  // Reads all twenty slots in slot order, so a comparison also catches values left behind the end
  // of a shorter list.
  std::vector<int32_t> Locations() {
    std::vector<int32_t> values;
    for (int i = 0; i < kSeparatorLocationCount; ++i) {
      int32_t v = 0;
      GetCurrentOptionInt(Location(i), v);
      values.push_back(v);
    }
    return values;
  }
};

// Fills a short list with zeros to the full slot count: {2, 5, 10} becomes those three followed by
// seventeen zeros.
std::vector<int32_t> Padded(std::vector<int32_t> values) {
  values.resize(kSeparatorLocationCount, 0);
  return values;
}

TEST(SeparatorLocationsInfo, ASortedWriteReopensAsTheSortedText) {
  SeparatorModel model;
  model.current[Location(5)] = "12";  // an older list is cleared past the new one
  CDspInfo_SeparatorLocations info(&model, nullptr);
  info.SetText(u"10,2,5");
  EXPECT_TRUE(info.ApplyToModel());
  EXPECT_EQ(model.Locations(), Padded({2, 5, 10}));

  // A second object has no text of its own yet, so what it shows can only come from the slots.
  CDspInfo_SeparatorLocations reopened(&model, nullptr);
  EXPECT_TRUE(reopened.SyncFromModel());
  EXPECT_EQ(reopened.GetText(), u"2,5,10");
  EXPECT_EQ(JoinSeparatorLocations(SeparatorLocationFeatures(), &model), u"2,5,10");
}

TEST(SeparatorLocationsInfo, TheEmptyTextClearsAndARefusedTextWritesNothing) {
  SeparatorModel model;
  model.current[Location(0)] = "3";
  model.current[Location(19)] = "40";
  CDspInfo_SeparatorLocations info(&model, nullptr);
  // One text for each way to be refused: only commas, out of range, a bad character, and one
  // number too many.
  for (const std::u16string& bad : {std::u16string(u",,,"), std::u16string(u"1"), std::u16string(u"2;3"), Numbers(21)}) {
    // Emptied for each text, so that a write is blamed on the text that caused it.
    model.writes.clear();
    info.SetText(bad);
    EXPECT_FALSE(info.ApplyToModel()) << Kppf::WideToUtf8(bad);
    EXPECT_TRUE(model.writes.empty());
  }
  // Equal numbers are kept, not merged. The old 40 in the last slot must go as well, though only
  // two slots are needed.
  info.SetText(u"5,,5");
  EXPECT_TRUE(info.ApplyToModel());
  EXPECT_EQ(model.Locations(), Padded({5, 5}));
  // Unlike ",,,", the empty text is valid and means no separators, so every slot goes back to 0.
  info.SetText(u"");
  EXPECT_TRUE(info.ApplyToModel());
  EXPECT_EQ(model.Locations(), Padded({}));
}

TEST(SeparatorLocationsInfo, AShownTextIsKeptAndAnEmptyModelClearsIt) {
  SeparatorModel model;
  model.current[Location(0)] = "4";
  model.current[Location(1)] = "unreadable";  // skipped, as 0
  model.current[Location(2)] = "9";
  CDspInfo_SeparatorLocations info(&model, nullptr);
  // The answer tells whether the text was taken over from the model: true here, false below where
  // the typed text stays.
  EXPECT_TRUE(info.SyncFromModel());
  EXPECT_EQ(info.GetText(), u"4,9");
  // What the user typed stays while the model still has values.
  info.SetText(u"4,9,1");
  EXPECT_FALSE(info.SyncFromModel());
  EXPECT_EQ(info.GetText(), u"4,9,1");
  // An empty model empties the text.
  for (int i = 0; i < kSeparatorLocationCount; ++i) model.current[Location(i)] = "0";
  EXPECT_TRUE(info.SyncFromModel());
  EXPECT_EQ(info.GetText(), u"");
}

// Gives the control a dialog with two edit windows: the one it drives and a second one for the
// focus to move to. The slots start as 3 and 8, which is the "3,8" that must come back after a
// refusal.
class SeparatorEditTest : public compat::testing::UiScriptTest {
 protected:
  void SetUp() override {
    dialog_ = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    edit_ = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE | WS_TABSTOP, kEditId, RECT{0, 0, 100, 20}, u"", u"EDIT");
    other_ = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 2911, RECT{0, 30, 100, 50}, u"", u"EDIT");
    model_.current[Location(0)] = "3";
    model_.current[Location(1)] = "8";
    // Every message box is answered with OK at once, so a refusal does not stop the test, and it
    // is recorded for Boxes().
    system_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK, false});
    // Without permission the control is disabled and skips its checks, so the tests begin with it
    // granted.
    owner_.SetPermission(true);
  }
  std::u16string WindowText() {
    WCHAR text[300] = {};
    GetWindowTextW(edit_, text, 300);
    return text;
  }
  // The user types `text` and leaves the box.
  LRESULT TypeAndLeave(CEditBox_SeparatorLocations& box, const std::u16string& text, CMsgInfo* leave = nullptr) {
    SetWindowTextW(edit_, text.c_str());
    // The notifications are built by hand and given straight to the control: first the update for
    // the changed text, then the loss of focus.
    CMsgInfo update(WM_COMMAND, MAKEWPARAM(kEditId, EN_UPDATE), reinterpret_cast<LPARAM>(edit_), dialog_);
    box.OnCommand(update);
    // The focus has really moved before the control hears of it, so a control that takes it back
    // after a refusal can be seen doing so.
    SetFocus(other_);
    CMsgInfo kill(WM_COMMAND, MAKEWPARAM(kEditId, EN_KILLFOCUS), reinterpret_cast<LPARAM>(edit_), dialog_);
    // A caller that passes its own message can look afterwards at what the control marked in it,
    // such as the posted refresh.
    return box.OnCommand(leave ? *leave : kill);
  }
  std::vector<compat::MessageBoxRecord> Boxes() { return system_->messageBoxes().Shown(); }

  HWND dialog_ = nullptr;
  HWND edit_ = nullptr;
  HWND other_ = nullptr;
  Kppf::CSystemUIInfo owner_{nullptr};
  SeparatorModel model_;
};

TEST_F(SeparatorEditTest, TheStoredValuesShowAndAValidTextIsWrittenSorted) {
  CEditBox_SeparatorLocations box(&owner_, &model_, dialog_, kEdit);
  ASSERT_TRUE(box.Initialize(nullptr));
  ASSERT_NE(dynamic_cast<CDspInfo_SeparatorLocations*>(box.GetDspInfo()), nullptr);
  box.Refresh(nullptr);
  EXPECT_EQ(WindowText(), u"3,8");

  CMsgInfo kill(WM_COMMAND, MAKEWPARAM(kEditId, EN_KILLFOCUS), reinterpret_cast<LPARAM>(edit_), dialog_);
  EXPECT_EQ(TypeAndLeave(box, u"10,2,5", &kill), 1);
  EXPECT_EQ(model_.Locations(), Padded({2, 5, 10}));
  EXPECT_TRUE(kill.IsRefreshPosted());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(GetFocus(), other_);
}

TEST_F(SeparatorEditTest, ARefusedTextBringsBackTheStoredValuesWithItsMessage) {
  CEditBox_SeparatorLocations box(&owner_, &model_, dialog_, kEdit);
  ASSERT_TRUE(box.Initialize(nullptr));
  box.Refresh(nullptr);
  struct Case {
    std::u16string text;
    const char16_t* caption;
  } cases[] = {{u",,,", u"Separator pages"},
               {u"2;5", u"Separator pages"},
               {u"1,4", u"Separator pages"},
               {Numbers(21), u"Too many separator pages"}};
  // Counts the boxes over all cases, because the record is not emptied between them.
  size_t shown = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(Kppf::WideToUtf8(c.text));
    model_.writes.clear();
    TypeAndLeave(box, c.text);
    EXPECT_TRUE(model_.writes.empty());
    EXPECT_EQ(WindowText(), u"3,8");
    // The text held by the display info must be restored together with the window's, or the two
    // would disagree at the next check.
    EXPECT_EQ(box.GetDspInfo()->GetText(), u"3,8");
    EXPECT_EQ(GetFocus(), edit_);
    const std::vector<compat::MessageBoxRecord> boxes = Boxes();
    ASSERT_EQ(boxes.size(), ++shown);  // one message, however the focus moved meanwhile
    EXPECT_EQ(boxes.back().caption, c.caption);
    EXPECT_EQ(boxes.back().owner, dialog_);
  }
}

TEST_F(SeparatorEditTest, ValidateAppliesOrKeepsTheDialogOpenAndSkipsADisabledBox) {
  CEditBox_SeparatorLocations box(&owner_, &model_, dialog_, kEdit);
  ASSERT_TRUE(box.Initialize(nullptr));
  box.Refresh(nullptr);
  // No update notification follows, so Validate has to read the window itself to find the 10000.
  SetWindowTextW(edit_, u"2,10000");
  EXPECT_FALSE(box.Validate());
  EXPECT_EQ(WindowText(), u"3,8");
  EXPECT_EQ(Boxes().size(), 1u);
  // The parser had already accepted the 2 when it met 10000, yet none of it may reach the slots.
  EXPECT_EQ(model_.Locations(), Padded({3, 8}));

  SetWindowTextW(edit_, u"9999,7");
  CMsgInfo update(WM_COMMAND, MAKEWPARAM(kEditId, EN_UPDATE), reinterpret_cast<LPARAM>(edit_), dialog_);
  box.OnCommand(update);
  EXPECT_TRUE(box.Validate());
  EXPECT_EQ(model_.Locations(), Padded({7, 9999}));
  // The window's text is what is written, also before its update arrived.
  SetWindowTextW(edit_, u"44,33");
  EXPECT_TRUE(box.Validate());
  EXPECT_EQ(model_.Locations(), Padded({33, 44}));

  // Disabled (a user without permission): anything passes, nothing is
  // written.
  owner_.SetPermission(false);
  ASSERT_EQ(box.ComputeState(), kDspStateDisabled);
  model_.writes.clear();
  SetWindowTextW(edit_, u"x");
  box.OnCommand(update);
  EXPECT_TRUE(box.Validate());
  EXPECT_EQ(TypeAndLeave(box, u"x"), 1);
  EXPECT_TRUE(model_.writes.empty());
  // Still the single box from "2,10000": the disabled control showed none for "x".
  EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(SeparatorEditTest, ABoxOutsideTheLayoutIsHidden) {
  model_.itemFeatures[kEdit] = "NotInThisModel";
  CEditBox_SeparatorLocations box(&owner_, &model_, dialog_, kEdit);
  EXPECT_FALSE(box.Initialize(nullptr));
  EXPECT_FALSE(IsWindowVisible(edit_));
  EXPECT_NE(box.GetDspInfo(), nullptr);
  // The earlier failure still made the display info, and its presence is enough for the second
  // call to answer true.
  EXPECT_TRUE(box.Initialize(nullptr));  // bound already
}

TEST(SeparatorLocationsError, OnlyResultsOneToFourShowAMessage) {
  compat::testing::TestSystem system;
  system->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK, false});
  SeparatorModel model;
  // Neither an owner nor a dialog is needed here, as the message strings come from the model.
  CEditBox_SeparatorLocations box(nullptr, &model, nullptr, kEdit);
  const struct {
    int32_t result;
    const char16_t* caption;
  } cases[] = {{0, nullptr}, {1, u"Separator pages"}, {2, u"Separator pages"}, {3, u"Separator pages"},
               {4, u"Too many separator pages"}, {5, nullptr}, {-1, nullptr}};
  size_t shown = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    ShowSeparatorLocationsError(&box, c.result);
    const auto boxes = system->messageBoxes().Shown();
    if (!c.caption) {
      EXPECT_EQ(boxes.size(), shown);
      continue;
    }
    ASSERT_EQ(boxes.size(), ++shown);
    EXPECT_EQ(boxes.back().caption, c.caption);
    // The mask 0xF0 leaves only the icon bits of the box type, so the buttons do not matter.
    EXPECT_EQ(boxes.back().type & 0xF0u, static_cast<UINT>(MB_ICONWARNING));
  }
}

}  // namespace
}  // namespace sheetui
