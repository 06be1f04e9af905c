// ChooseColorW and ChooseFontW (compat/commdlg.h): the scripted user's
// answer stands in for the dialog.
#include <algorithm>
#include <optional>
#include <string>

#include "compat/codepage.h"
#include "compat/commdlg.h"
#include "compat/file_dialog_answer.h"
#include "compat/gdi.h"
#include "compat/testing/chooser_dialog.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_script.h"

namespace {

using compat::filedialog::SetExtendedError;

// Refusals happen before a scripted answer is taken or a call recorded, so a refused call leaves
// the script and the list of calls as they were.
BOOL Fail(DWORD error) {
  SetExtendedError(error);
  return FALSE;
}

// Falls back to 96 without a screen context or with a value that is not positive, because
// ChooseFontW divides by the result.
int ScreenPixelsPerInchY() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

// Stops at LF_FACESIZE, since a caller's name may fill the array without a terminator.
size_t FaceLength(const LOGFONTW& font) {
  size_t n = 0;
  while (n < LF_FACESIZE && font.lfFaceName[n] != 0) ++n;
  return n;
}

}  // namespace

extern "C" {

BOOL ChooseColorW(LPCHOOSECOLORW cc) {
  // Cleared on entry, so that a cancel reads as 0 and not as the error of an earlier call.
  SetExtendedError(0);
  if (!cc) return Fail(CDERR_INITIALIZATION);
  if (cc->lStructSize != sizeof(CHOOSECOLORW)) return Fail(CDERR_STRUCTSIZE);
  if (!cc->lpCustColors) return Fail(CDERR_INITIALIZATION);

  compat::ColourDialogCall call;
  call.owner = cc->hwndOwner;
  call.structSize = cc->lStructSize;
  call.flags = cc->Flags;
  call.initial = (cc->Flags & CC_RGBINIT) ? cc->rgbResult : 0;
  // Reads 16 entries whatever the flags, so the caller's array must be that long.
  std::copy(cc->lpCustColors, cc->lpCustColors + 16, call.customColours.begin());

  compat::System& system = compat::System::Current();
  const std::optional<compat::testing::ScriptedAnswer> answer =
      system.uiScript().TakeAnswer(compat::testing::kColourAnswer, "ChooseColorW");
  // A missing answer or a negative value is a cancel: rgbResult stays as it was, but the call is
  // still recorded below.
  if (answer && answer->value >= 0) {
    call.chosen = true;
    // Keeps the low 24 bits: 0x01804020 would become 0x804020.
    call.colour = static_cast<COLORREF>(answer->value) & 0xFFFFFF;
    cc->rgbResult = call.colour;
  }
  // Read before the move gives the record away.
  const BOOL chosen = call.chosen ? TRUE : FALSE;
  system.choosers().Record(std::move(call));
  return chosen;
}

BOOL ChooseFontW(LPCHOOSEFONTW cf) {
  SetExtendedError(0);
  if (!cf) return Fail(CDERR_INITIALIZATION);
  if (cf->lStructSize != sizeof(CHOOSEFONTW)) return Fail(CDERR_STRUCTSIZE);
  if (!cf->lpLogFont) return Fail(CDERR_INITIALIZATION);
  const bool limited = (cf->Flags & CF_LIMITSIZE) != 0;
  // The limits are checked only under CF_LIMITSIZE: 8 to 72 passes, while 72 to 8 and -1 to 8 are
  // refused.
  if (limited && (cf->nSizeMin < 0 || cf->nSizeMax < cf->nSizeMin)) return Fail(CFERR_MAXLESSTHANMIN);

  compat::FontDialogCall call;
  call.owner = cf->hwndOwner;
  call.structSize = cf->lStructSize;
  call.flags = cf->Flags;
  if (cf->Flags & CF_INITTOLOGFONTSTRUCT) call.initial = *cf->lpLogFont;
  call.colour = cf->rgbColors;
  call.sizeMin = cf->nSizeMin;
  call.sizeMax = cf->nSizeMax;

  compat::System& system = compat::System::Current();
  compat::testing::UiScript& script = system.uiScript();
  const std::optional<compat::testing::ScriptedAnswer> answer =
      script.TakeAnswer(compat::testing::kFontAnswer, "ChooseFontW");
  const int dpi = ScreenPixelsPerInchY();
  if (answer && answer->value >= 0) {
    const compat::testing::FontChoice choice = compat::testing::FontChoiceOf(*answer);
    // Starting from the initial font keeps the fields that are not set below, such as lfQuality.
    LOGFONTW font = call.initial;
    if (!choice.face.empty()) {
      // Leaves room for the terminator. The old name is wiped first because copy writes none, and
      // the tail of a longer old name would show through.
      const size_t n = std::min<size_t>(choice.face.size(), LF_FACESIZE - 1);
      std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), u'\0');
      choice.face.copy(font.lfFaceName, n);
    }
    // The size shown first: the initial font's height at the screen's
    // resolution (a positive height is a cell height, taken as the size).
    int tenths = choice.tenths;
    if (tenths == 0 && call.initial.lfHeight != 0) {
      // Pixels become tenths of a point: 16 pixels at 96 dpi give 16 * 720 / 96 = 120, which is 12
      // points.
      const int pixels = call.initial.lfHeight < 0 ? -call.initial.lfHeight : call.initial.lfHeight;
      tenths = MulDiv(pixels, 720, dpi);
    }
    const std::string who = "ChooseFontW";
    // These checks come before any write to the caller's structures, so a refused choice adds a
    // failure to the script and otherwise acts as a cancel. The limits are whole points and are
    // multiplied by ten to compare: 8 to 72 admits 80 to 720, both ends included.
    if (FaceLength(font) == 0) {
      script.AddFailure(who + ": the scripted font has no face name, and the dialog shows none first");
    } else if (tenths <= 0) {
      script.AddFailure(who + ": the scripted font has no size, and the dialog shows none first");
    } else if (limited && (tenths < cf->nSizeMin * 10 || tenths > cf->nSizeMax * 10)) {
      script.AddFailure(who + ": the scripted size " + std::to_string(tenths / 10) + "." +
                        std::to_string(tenths % 10) + " lies outside the sizes " + std::to_string(cf->nSizeMin) +
                        " to " + std::to_string(cf->nSizeMax) + " that the dialog offers");
    } else {
      // The reverse conversion: 240 tenths at 96 dpi give 32 pixels, stored as -32 because a
      // negative height means character height.
      font.lfHeight = -MulDiv(tenths, dpi, 720);
      font.lfWidth = 0;
      font.lfEscapement = 0;
      font.lfOrientation = 0;
      font.lfWeight = choice.weight;
      font.lfItalic = choice.italic ? 1 : 0;
      font.lfCharSet = choice.charSet;
      // Without CF_EFFECTS both fields keep the values of the initial font.
      if (cf->Flags & CF_EFFECTS) {
        font.lfUnderline = choice.underline ? 1 : 0;
        font.lfStrikeOut = choice.strikeOut ? 1 : 0;
      }
      *cf->lpLogFont = font;
      cf->iPointSize = tenths;
      WORD type = SCREEN_FONTTYPE;
      type |= choice.weight >= 600 ? BOLD_FONTTYPE : REGULAR_FONTTYPE;
      if (choice.italic) type |= ITALIC_FONTTYPE;
      cf->nFontType = type;
      call.chosen = true;
      call.font = font;
      call.pointSize = tenths;
    }
  }
  const BOOL chosen = call.chosen ? TRUE : FALSE;
  // Reached by chosen, cancelled and failed choices alike.
  system.choosers().Record(std::move(call));
  return chosen;
}

}  // extern "C"
