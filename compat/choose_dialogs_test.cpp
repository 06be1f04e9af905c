/*
 * Queues scripted answers, calls ChooseColorW and ChooseFontW, and checks three things: what the
 * caller's record holds afterwards, the extended error, and the call that the System recorded. The
 * tests keep three outcomes apart. A refused record sets an error and is not recorded, a cancel is
 * recorded without an error, and a choice the dialog could not offer is a cancel that also adds a
 * script failure. An answer has to be queued before the call, which takes it at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/commdlg.h"
#include "compat/gdi.h"
#include "compat/testing/chooser_dialog.h"
#include "compat/testing/ui_fixture.h"

namespace {

using compat::ColourDialogCall;
using compat::FontDialogCall;
using compat::testing::CancelColourDialog;
using compat::testing::CancelFontDialog;
using compat::testing::ChooseColour;
using compat::testing::ChooseFontAnswer;
using compat::testing::FontChoice;

class ChooserTest : public compat::testing::UiScriptTest {
 protected:
  // Reads the resolution from the screen, as ChooseFontW does, so the expected heights hold at any
  // dpi.
  ChooserTest() {
    owner_ = MakeWindow(nullptr, WS_POPUP);
    HDC screen = GetDC(nullptr);
    dpi_ = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
  }

  CHOOSECOLORW ColourRecord(COLORREF initial) {
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof(cc);
    cc.hwndOwner = owner_;
    cc.rgbResult = initial;
    cc.lpCustColors = custom_;
    cc.Flags = CC_RGBINIT;
    return cc;
  }

  // The record points at font_, which is both the input and the place of the result. A test sets
  // font_ before the call and reads it afterwards.
  CHOOSEFONTW FontRecord(DWORD flags, int sizeMin, int sizeMax) {
    CHOOSEFONTW cf{};
    cf.lStructSize = sizeof(cf);
    cf.hwndOwner = owner_;
    cf.lpLogFont = &font_;
    cf.Flags = flags;
    cf.rgbColors = 0x123456;
    cf.nSizeMin = sizeMin;
    cf.nSizeMax = sizeMax;
    return cf;
  }

  std::vector<ColourDialogCall> ColourCalls() { return system_->choosers().ColourCalls(); }
  std::vector<FontDialogCall> FontCalls() { return system_->choosers().FontCalls(); }

  HWND owner_ = nullptr;
  int dpi_ = 0;
  // The first and last entries stand out, so the recording test can tell that the whole array was
  // copied in order.
  COLORREF custom_[16] = {0x0000FF, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xFFFFFF};
  LOGFONTW font_{};
};

// Both functions compare lStructSize with sizeof, so a change in layout would make them refuse
// callers that pass these sizes.
TEST(ChooserRecords, HaveTheSizesCallersGive) {
  EXPECT_EQ(sizeof(CHOOSECOLORW), 72u);
  EXPECT_EQ(sizeof(CHOOSEFONTW), 104u);
}

TEST_F(ChooserTest, ColourIsRecordedAndAnswersTheScriptedColour) {
  // The initial colour differs from the answer, so the recorded `initial` and `colour` cannot be
  // mixed up unnoticed.
  CHOOSECOLORW cc = ColourRecord(0x00FF00);
  script().QueueAnswer(ChooseColour(0x804020));
  ASSERT_TRUE(ChooseColorW(&cc));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(cc.rgbResult, 0x804020u);
  EXPECT_EQ(custom_[0], 0x0000FFu);  // the custom colours are not changed

  const std::vector<ColourDialogCall> calls = ColourCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].owner, owner_);
  EXPECT_EQ(calls[0].structSize, 72u);
  EXPECT_EQ(calls[0].flags, CC_RGBINIT);
  EXPECT_EQ(calls[0].initial, 0x00FF00u);
  EXPECT_EQ(calls[0].customColours[0], 0x0000FFu);
  EXPECT_EQ(calls[0].customColours[1], 1u);
  EXPECT_EQ(calls[0].customColours[15], 0xFFFFFFu);
  EXPECT_TRUE(calls[0].chosen);
  EXPECT_EQ(calls[0].colour, 0x804020u);
}

TEST_F(ChooserTest, CancelledColourLeavesTheRecordAlone) {
  CHOOSECOLORW cc = ColourRecord(0x00FF00);
  script().QueueAnswer(CancelColourDialog());
  EXPECT_FALSE(ChooseColorW(&cc));
  // A cancel also returns FALSE, and only the zero here tells it from a refused record.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(cc.rgbResult, 0x00FF00u);
  ASSERT_EQ(ColourCalls().size(), 1u);
  EXPECT_FALSE(ColourCalls()[0].chosen);
}

TEST_F(ChooserTest, ColourWithoutRgbInitOpensOnBlack) {
  CHOOSECOLORW cc = ColourRecord(0x00FF00);
  // rgbResult still holds 0x00FF00, so the black recorded below comes from the missing flag alone.
  cc.Flags = 0;
  script().QueueAnswer(CancelColourDialog());
  EXPECT_FALSE(ChooseColorW(&cc));
  ASSERT_EQ(ColourCalls().size(), 1u);
  EXPECT_EQ(ColourCalls()[0].initial, 0u);
}

TEST_F(ChooserTest, ColourWithoutAnAnswerIsAFailureAndACancel) {
  CHOOSECOLORW cc = ColourRecord(0x00FF00);
  EXPECT_FALSE(ChooseColorW(&cc));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(cc.rgbResult, 0x00FF00u);
  // ChooseColorW adds no failure itself; this one comes from TakeAnswer finding nothing queued.
  EXPECT_FALSE(script().Failures().empty());
  script().TakeFailures();
}

TEST_F(ChooserTest, BadColourRecordsAreRefusedUnshown) {
  struct Case {
    const char* name;
    DWORD size;
    bool customColours;
    DWORD error;
  };
  // 68 is four bytes short of the real size. The second record has the right size, so it gets past
  // that check and fails on the missing array.
  const Case cases[] = {
      {"short record", 68, true, CDERR_STRUCTSIZE},
      {"no custom colours", 72, false, CDERR_INITIALIZATION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CHOOSECOLORW cc = ColourRecord(0);
    cc.lStructSize = c.size;
    if (!c.customColours) cc.lpCustColors = nullptr;
    EXPECT_FALSE(ChooseColorW(&cc));
    EXPECT_EQ(CommDlgExtendedError(), c.error);
  }
  EXPECT_FALSE(ChooseColorW(nullptr));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
  // The refusals return before the call is recorded.
  EXPECT_TRUE(ColourCalls().empty());
}

TEST_F(ChooserTest, FontIsRecordedAndAnswersTheChosenFont) {
  // The starting values show which fields are replaced and which survive: height and width are
  // overwritten, the quality is not.
  font_.lfHeight = -20;
  font_.lfWidth = 9;
  font_.lfQuality = 2;
  std::u16string(u"Old Face").copy(font_.lfFaceName, 8);
  // These flags make font_ the initial font, as the recorded height of -20 confirms, and leave out
  // CF_EFFECTS.
  CHOOSEFONTW cf = FontRecord(0x42043, 8, 72);
  FontChoice choice;
  choice.face = u"Serif Face";
  choice.tenths = 240;
  choice.weight = 700;
  choice.italic = true;
  choice.underline = true;  // not offered without CF_EFFECTS
  choice.charSet = 128;
  script().QueueAnswer(ChooseFontAnswer(choice));
  ASSERT_TRUE(ChooseFontW(&cf));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(std::u16string(font_.lfFaceName), u"Serif Face");
  // 240 tenths are 24 points, so at 96 dpi the height is -32.
  EXPECT_EQ(font_.lfHeight, -MulDiv(24, dpi_, 72));
  EXPECT_EQ(font_.lfWidth, 0);
  EXPECT_EQ(font_.lfWeight, 700);
  EXPECT_EQ(font_.lfItalic, 1);
  EXPECT_EQ(font_.lfUnderline, 0);
  EXPECT_EQ(font_.lfCharSet, 128);
  EXPECT_EQ(font_.lfQuality, 2);  // kept from the font shown first
  EXPECT_EQ(cf.iPointSize, 240);
  // The weight of 700 counts as bold, since the limit is 600.
  EXPECT_EQ(cf.nFontType, SCREEN_FONTTYPE | BOLD_FONTTYPE | ITALIC_FONTTYPE);
  EXPECT_EQ(cf.rgbColors, 0x123456u);

  const std::vector<FontDialogCall> calls = FontCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].owner, owner_);
  EXPECT_EQ(calls[0].structSize, 104u);
  EXPECT_EQ(calls[0].flags, 0x42043u);
  EXPECT_EQ(calls[0].initial.lfHeight, -20);
  EXPECT_EQ(std::u16string(calls[0].initial.lfFaceName), u"Old Face");
  EXPECT_EQ(calls[0].colour, 0x123456u);
  EXPECT_EQ(calls[0].sizeMin, 8);
  EXPECT_EQ(calls[0].sizeMax, 72);
  EXPECT_TRUE(calls[0].chosen);
  EXPECT_EQ(calls[0].pointSize, 240);
}

TEST_F(ChooserTest, FontChoiceWithoutFaceOrSizeKeepsThoseShownFirst) {
  // The height goes to tenths and back. At 96 dpi 12 points are -16 pixels, which read as 120
  // tenths and become -16 again.
  font_.lfHeight = -MulDiv(12, dpi_, 72);
  std::u16string(u"Old Face").copy(font_.lfFaceName, 8);
  // A range of 0 to 0 would refuse every size, but it is ignored without CF_LIMITSIZE.
  CHOOSEFONTW cf = FontRecord(CF_BOTH | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS, 0, 0);
  FontChoice choice;
  choice.underline = true;
  script().QueueAnswer(ChooseFontAnswer(choice));
  ASSERT_TRUE(ChooseFontW(&cf));
  EXPECT_EQ(std::u16string(font_.lfFaceName), u"Old Face");
  EXPECT_EQ(cf.iPointSize, 120);
  EXPECT_EQ(font_.lfHeight, -MulDiv(12, dpi_, 72));
  EXPECT_EQ(font_.lfUnderline, 1);
  EXPECT_EQ(cf.nFontType, SCREEN_FONTTYPE | REGULAR_FONTTYPE);
}

TEST_F(ChooserTest, FontChoicesTheDialogRefusesAreFailuresAndCancels) {
  struct Case {
    const char* name;
    DWORD flags;
    const char16_t* face;
    int tenths;
  };
  // 70 and 730 tenths lie one point outside 8 to 72. The last two cases leave out
  // CF_INITTOLOGFONTSTRUCT, so font_ gives no face or size to fall back on.
  const Case cases[] = {
      {"size below the range", CF_BOTH | CF_LIMITSIZE, u"Face", 70},
      {"size above the range", CF_BOTH | CF_LIMITSIZE, u"Face", 730},
      {"no face and none shown", CF_BOTH, u"", 120},
      {"no size and none shown", CF_BOTH, u"Face", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    font_ = LOGFONTW{};
    // A marker that no case should overwrite. It would also count as a size if the initial font
    // were read without its flag.
    font_.lfHeight = -77;
    CHOOSEFONTW cf = FontRecord(c.flags, 8, 72);
    FontChoice choice;
    choice.face = c.face;
    choice.tenths = c.tenths;
    script().QueueAnswer(ChooseFontAnswer(choice));
    EXPECT_FALSE(ChooseFontW(&cf));
    // The dialog was shown and its choice rejected, so this is no extended error; the reason is in
    // the script's failures.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(font_.lfHeight, -77);
    EXPECT_FALSE(script().Failures().empty());
    script().TakeFailures();
  }
  // The edges of the range are offered.
  CHOOSEFONTW cf = FontRecord(CF_BOTH | CF_LIMITSIZE, 8, 72);
  FontChoice edge;
  edge.face = u"Face";
  // Equal to 72 * 10, and the check refuses only what is greater.
  edge.tenths = 720;
  script().QueueAnswer(ChooseFontAnswer(edge));
  EXPECT_TRUE(ChooseFontW(&cf));
}

TEST_F(ChooserTest, CancelledFontLeavesTheRecordAlone) {
  font_.lfHeight = -16;
  CHOOSEFONTW cf = FontRecord(0x42043, 8, 72);
  // An odd value that a cancel must leave in place, since iPointSize is written only for an
  // accepted choice.
  cf.iPointSize = 5;
  script().QueueAnswer(CancelFontDialog());
  EXPECT_FALSE(ChooseFontW(&cf));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(font_.lfHeight, -16);
  EXPECT_EQ(cf.iPointSize, 5);
  ASSERT_EQ(FontCalls().size(), 1u);
  EXPECT_FALSE(FontCalls()[0].chosen);
}

TEST_F(ChooserTest, BadFontRecordsAreRefusedUnshown) {
  struct Case {
    const char* name;
    DWORD size;
    bool logFont;
    int sizeMin, sizeMax;
    DWORD error;
  };
  // With -1 to 8 the maximum is not below the minimum, so only the separate test for a negative
  // minimum catches it. It shares its error code with the inverted range.
  const Case cases[] = {
      {"short record", 100, true, 8, 72, CDERR_STRUCTSIZE},
      {"no LOGFONTW", 104, false, 8, 72, CDERR_INITIALIZATION},
      {"inverted range", 104, true, 72, 8, CFERR_MAXLESSTHANMIN},
      {"negative minimum", 104, true, -1, 8, CFERR_MAXLESSTHANMIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The flags have to switch the size limits on, or the last two cases would get past the range
    // check.
    CHOOSEFONTW cf = FontRecord(0x42043, c.sizeMin, c.sizeMax);
    cf.lStructSize = c.size;
    if (!c.logFont) cf.lpLogFont = nullptr;
    EXPECT_FALSE(ChooseFontW(&cf));
    EXPECT_EQ(CommDlgExtendedError(), c.error);
  }
  EXPECT_FALSE(ChooseFontW(nullptr));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
  // No case got as far as recording a call, and no answer was queued for any of them.
  EXPECT_TRUE(FontCalls().empty());
}

}  // namespace
