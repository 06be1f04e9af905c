/*
 * Clicks the colour, font and bitmap buttons of the watermark dialog against scripted system
 * dialogs and checks what reaches the settings. Each test builds a button on the shared owner,
 * model and dialog window, queues the answer the system dialog is to give, and calls Click, which
 * runs the handler and looks for the refresh message. The recorded dialog calls then show how the
 * dialog was opened, and the model shows what was written. The order matters: fonts, size limits
 * and answers have to be in place before the click, because the handler runs to its end inside it.
 * The bitmap tests add a file on the scripted host, COM and a global flag that has to be reset
 * around each test.
 */
#include "ui/watermark/stamp_buttons.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compat/combase.h"
#include "compat/commdlg.h"
#include "compat/fileapi.h"
#include "compat/testing/chooser_dialog.h"
#include "compat/testing/file_dialog.h"
#include "compat/testing/gdi.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_fixture.h"
#include "framework/platform/host_detection.h"
#include "framework/platform/system_ui_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/testing/fake_scripted_data_mgr.h"
#include "ui/watermark/watermark_preview.h"

namespace sheetui {
namespace {

using compat::testing::CancelColourDialog;
using compat::testing::CancelFileDialog;
using compat::testing::CancelFontDialog;
using compat::testing::ChooseColour;
using compat::testing::ChooseFile;
using compat::testing::ChooseFontAnswer;
using compat::testing::FontChoice;

// Has to equal the message number the buttons post. Click filters the queue on exactly this value,
// so with another number each click would look as if it had not refreshed.
constexpr UINT kRefresh = WM_APP + 1;

class StampButtonsTest : public compat::testing::UiScriptTest {
 protected:
  void SetUp() override {
    dialog_ = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // Colours are held as the decimal text of a COLORREF, whose low byte is red: "255" is
    // 0x0000FF, pure red.
    model_.current["wmColor"] = "255";
  }

  // Clicks `button`: its handler with the click's message; true when the
  // refresh was posted to the dialog.
  bool Click(CButton& button) {
    CMsgInfo message(WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0, dialog_);
    EXPECT_EQ(button.OnCommand(message), 1);
    MSG posted{};
    // PM_REMOVE takes the message out of the queue, so a second Click in the same test cannot
    // mistake the first one's refresh for its own.
    return PeekMessageW(&posted, dialog_, kRefresh, kRefresh, PM_REMOVE) != FALSE;
  }

  // Puts the font in place as the raw bytes of the structure, the form in which "wmLogfont" is
  // stored. It fills the map directly, so the model's record of writes stays empty and a test can
  // still check that a click wrote nothing.
  void StoreFont(const LOGFONTW& font) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&font);
    model_.stored["wmLogfont"].assign(bytes, bytes + sizeof(font));
  }
  LOGFONTW StoredFont() {
    LOGFONTW font{};
    const std::vector<BYTE>& bytes = model_.stored["wmLogfont"];
    EXPECT_EQ(bytes.size(), sizeof(font));
    // Copies only when the size matches. After a mismatch the expectation above has already
    // failed, and the caller gets an all-zero font instead of a read past the end of the bytes.
    if (bytes.size() == sizeof(font)) std::memcpy(&font, bytes.data(), sizeof(font));
    return font;
  }
  // A null limit leaves its attribute untouched rather than removing it, so a test that goes from
  // one range to another has to clear the attributes itself.
  void SizeRange(const char* minimum, const char* maximum) {
    if (minimum) model_.featureAttributes[{"wmLogfont", "*MinValue:"}] = {minimum};
    if (maximum) model_.featureAttributes[{"wmLogfont", "*MaxValue:"}] = {maximum};
  }

  HWND dialog_ = nullptr;
  Kppf::CSystemUIInfo owner_{nullptr};
  testing::ScriptedDataMgr model_;
};

TEST_F(StampButtonsTest, ColourDialogOpensOnTheCurrentColourAndWritesTheChosenOne) {
  CButton_OpenStampColor button(&owner_, &model_, dialog_, "BTN_D026_wmOpenStampColor", "DLG_D026_EditWatermark");
  script().QueueAnswer(ChooseColour(0x00AA00));
  EXPECT_TRUE(Click(button));
  // 0x00AA00 is expected as the decimal text "43520", not as hexadecimal.
  EXPECT_EQ(model_.current["wmColor"], std::to_string(0x00AA00));

  const std::vector<compat::ColourDialogCall> calls = system_->choosers().ColourCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].structSize, 72u);
  EXPECT_EQ(calls[0].owner, dialog_);
  EXPECT_EQ(calls[0].flags, CC_RGBINIT);
  EXPECT_EQ(calls[0].initial, 255u);
  EXPECT_EQ(calls[0].customColours[0], 255u);
  // The 15 custom colours after the first are white; the streamed index names the slot that
  // differs.
  for (size_t i = 1; i < 16; ++i) EXPECT_EQ(calls[0].customColours[i], 0xFFFFFFu) << i;

  // The custom colours start again from the current colour.
  script().QueueAnswer(CancelColourDialog());
  EXPECT_TRUE(Click(button));
  const std::vector<compat::ColourDialogCall> again = system_->choosers().ColourCalls();
  ASSERT_EQ(again.size(), 2u);
  // The first click stored 0x00AA00, so the second dialog opens with that value although it is
  // then cancelled.
  EXPECT_EQ(again[1].customColours[0], 0x00AA00u);
  EXPECT_EQ(again[1].customColours[1], 0xFFFFFFu);
}

TEST_F(StampButtonsTest, CancelledColourDialogWritesNothingAndStillRefreshes) {
  CButton_OpenStampColor button(&owner_, &model_, dialog_, "BTN_D026_wmOpenStampColor", "DLG_D026_EditWatermark");
  script().QueueAnswer(CancelColourDialog());
  EXPECT_TRUE(Click(button));
  EXPECT_TRUE(model_.writes.empty());
  EXPECT_EQ(model_.current["wmColor"], "255");
}

TEST_F(StampButtonsTest, SizeRangeNeedsBothLimitsInOrder) {
  struct Case {
    const char* minimum;
    const char* maximum;
    bool answer;
  };
  // Only the first row is a usable range. Either limit missing, equal limits, a minimum above the
  // maximum and a minimum that is no number are each refused.
  const Case cases[] = {
      {"8", "72", true}, {nullptr, "72", false}, {"8", nullptr, false},
      {"72", "72", false}, {"80", "72", false}, {"eight", "72", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.minimum ? c.minimum : "-") + ".." + (c.maximum ? c.maximum : "-"));
    // Without this, a row with a null limit would still see the limit of the row before it and be
    // accepted.
    model_.featureAttributes.clear();
    SizeRange(c.minimum, c.maximum);
    CButton_OpenStampFont button(&owner_, &model_, dialog_, "BTN_D026_wmOpenStampFont", "DLG_D026_EditWatermark");
    int minimum = -1, maximum = -1;
    EXPECT_EQ(GetStampFontSizeRange(&button, minimum, maximum), c.answer);
    if (c.answer) {
      EXPECT_EQ(minimum, 8);
      EXPECT_EQ(maximum, 72);
    }
  }
}

TEST_F(StampButtonsTest, FontDialogWorksInScreenPixelsAndStoresPoints) {
  // Different resolutions for the two axes, 96 across and 120 down, so that a conversion using the
  // wrong axis gives a wrong number.
  system_->display().setDpi(96, 120);
  LOGFONTW font{};
  font.lfHeight = 36;  // points
  font.lfWidth = 12;
  // Copies the eight letters without a NUL; the zeroed structure supplies the end of the name.
  std::u16string(u"Old Face").copy(font.lfFaceName, 8);
  StoreFont(font);
  SizeRange("8", "72");
  CButton_OpenStampFont button(&owner_, &model_, dialog_, "BTN_D026_wmOpenStampFont", "DLG_D026_EditWatermark");

  FontChoice choice;
  choice.face = u"New Face";
  // The dialog answers in tenths of a point: 480 is 48 points, the height expected in the stored
  // font below.
  choice.tenths = 480;
  choice.weight = 700;
  choice.italic = true;
  choice.charSet = 2;
  script().QueueAnswer(ChooseFontAnswer(choice));
  EXPECT_TRUE(Click(button));

  const std::vector<compat::FontDialogCall> calls = system_->choosers().FontCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].structSize, 104u);
  EXPECT_EQ(calls[0].owner, dialog_);
  EXPECT_EQ(calls[0].flags, 0x42043u);
  EXPECT_EQ(calls[0].sizeMin, 8);
  EXPECT_EQ(calls[0].sizeMax, 72);
  EXPECT_EQ(calls[0].colour, 255u);
  // Points became the negated pixels of the screen, each axis its own.
  EXPECT_EQ(calls[0].initial.lfHeight, -MulDiv(36, 120, 72));
  // With these resolutions the height is 36 * 120 / 72 = 60 and the width 12 * 96 / 72 = 16, both
  // negated.
  EXPECT_EQ(calls[0].initial.lfWidth, -MulDiv(12, 96, 72));

  const LOGFONTW stored = StoredFont();
  EXPECT_EQ(stored.lfHeight, 48);
  // The old width of 12 does not survive the choice of a new font; zero lets GDI pick the width
  // that suits the height.
  EXPECT_EQ(stored.lfWidth, 0);
  EXPECT_EQ(stored.lfWeight, 700);
  EXPECT_EQ(stored.lfItalic, 1);
  EXPECT_EQ(stored.lfCharSet, 2);
  EXPECT_EQ(std::u16string(stored.lfFaceName), u"New Face");
  EXPECT_EQ(model_.current["wmColor"], "255");
}

// Converts to pixels and back without a dialog: 36 points become 60 pixels at 120 dpi and 18
// become 24 at 96 dpi, and storing has to return exactly 36 and 18.
TEST_F(StampButtonsTest, LoadingAndStoringKeepTheSizes) {
  system_->display().setDpi(96, 120);
  LOGFONTW font{};
  font.lfHeight = 36;
  font.lfWidth = 18;
  font.lfWeight = 400;
  StoreFont(font);
  CButton_OpenStampFont button(&owner_, &model_, dialog_, "BTN_D026_wmOpenStampFont", "DLG_D026_EditWatermark");
  LOGFONTW pixels;
  button.LoadLogFont(pixels);
  EXPECT_EQ(pixels.lfHeight, -60);
  EXPECT_EQ(pixels.lfWidth, -24);
  button.StoreLogFont(pixels);
  const LOGFONTW back = StoredFont();
  EXPECT_EQ(back.lfHeight, 36);
  EXPECT_EQ(back.lfWidth, 18);
  EXPECT_EQ(back.lfWeight, 400);
}

TEST_F(StampButtonsTest, NoFontDialogWithoutASizeRangeAndNothingOnCancel) {
  LOGFONTW font{};
  font.lfHeight = 36;
  StoreFont(font);
  CButton_OpenStampFont button(&owner_, &model_, dialog_, "BTN_D026_wmOpenStampFont", "DLG_D026_EditWatermark");
  // With the limits reversed the handler has to stop before the dialog, so no answer is queued;
  // the refresh is posted all the same.
  SizeRange("72", "8");
  EXPECT_TRUE(Click(button));
  EXPECT_TRUE(system_->choosers().FontCalls().empty());

  SizeRange("8", "72");
  script().QueueAnswer(CancelFontDialog());
  EXPECT_TRUE(Click(button));
  EXPECT_EQ(system_->choosers().FontCalls().size(), 1u);
  EXPECT_TRUE(model_.writes.empty());
}

// Adds what choosing a file needs: a bitmap on the scripted host, the resource strings for the
// filter, an earlier bitmap to compare with, and COM.
class BitmapButtonTest : public StampButtonsTest {
 protected:
  void SetUp() override {
    StampButtonsTest::SetUp();
    compat::testing::WriteHostFile(system_.Host(u"C:\\Pictures\\logo.bmp"), "BM");
    // The dialog is expected to open in the current directory, so this decides both the folder
    // checked below and the full path that "logo.bmp" turns into.
    SetCurrentDirectoryW(u"C:\\Pictures");
    model_.dllStrings[41137] = u"Bitmap files";
    model_.dllStrings[41138] = u"*.bmp";
    model_.dllStrings[41140] = u"C:\\";
    model_.current["wmBitmap"] = "C:\\old.bmp";
    // A global that the button sets and that outlives the fixture. It is cleared here and again in
    // TearDown so that neither an earlier test nor this one decides another's result.
    SkipNextPreviewClick = false;
    // The sheet's thread has COM, which the shell's file dialog needs.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    Kppf::ResetHostDetectionCaches();
  }
  void TearDown() override {
    // Balances the CoInitialize of SetUp before the base class takes the scripted system down.
    CoUninitialize();
    Kppf::ResetHostDetectionCaches();
    SkipNextPreviewClick = false;
    StampButtonsTest::TearDown();
  }
};

TEST_F(BitmapButtonTest, ChosenFileBecomesTheBitmap) {
  CButton_OpenSelectBitmap button(&owner_, &model_, dialog_, "BTN_D026_wmOpenSelectBitmap", "DLG_D026_EditWatermark");
  script().QueueAnswer(ChooseFile(u"logo.bmp"));
  EXPECT_TRUE(Click(button));
  EXPECT_TRUE(SkipNextPreviewClick);
  EXPECT_EQ(model_.current["wmBitmap"], "C:\\Pictures\\logo.bmp");

  const std::vector<compat::FileDialogCall> calls = system_->fileDialogs().Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].owner, dialog_);
  EXPECT_EQ(calls[0].folder, u"C:\\Pictures");
  // Masked, so the test demands these bits and lets others be set as well.
  EXPECT_EQ(calls[0].flags & 0x229804u, 0x229804u);
  ASSERT_EQ(calls[0].filters.size(), 1u);
  EXPECT_EQ(calls[0].filters[0].description, u"Bitmap files");
  EXPECT_EQ(calls[0].filters[0].pattern, u"*.bmp");
}

TEST_F(BitmapButtonTest, CancelKeepsTheBitmapAndStillSkipsTheNextPreviewClick) {
  CButton_OpenSelectBitmap button(&owner_, &model_, dialog_, "BTN_D026_wmOpenSelectBitmap", "DLG_D026_EditWatermark");
  script().QueueAnswer(CancelFileDialog());
  EXPECT_TRUE(Click(button));
  EXPECT_TRUE(SkipNextPreviewClick);
  EXPECT_EQ(model_.current["wmBitmap"], "C:\\old.bmp");
  EXPECT_TRUE(model_.writes.empty());
  EXPECT_EQ(system_->fileDialogs().Calls().size(), 1u);
}

}  // namespace
}  // namespace sheetui
