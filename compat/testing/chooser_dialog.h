// How tests and the host see the colour and font choosers (ChooseColorW,
// ChooseFontW in compat/commdlg.h): each System keeps a chooser desk
// (System::choosers()) that records every chooser shown, with the record
// it was opened with and how it was answered.
//
// The scripted user answers them with answers made by the helpers below
// (compat/testing/ui_script.h):
//   ChooseColour(colour)      the colour `colour` (a COLORREF) chosen;
//   CancelColourDialog()      the colour dialog cancelled;
//   ChooseFontAnswer(choice)  the font `choice` describes chosen;
//   CancelFontDialog()        the font dialog cancelled.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "compat/testing/ui_script.h"
#include "compat/win_types.h"
#include "compat/wingdi.h"

namespace compat {

// One ChooseColorW that was shown: what it was opened with and answered.
struct ColourDialogCall {
  HWND owner = nullptr;
  DWORD structSize = 0;
  DWORD flags = 0;
  COLORREF initial = 0;  // rgbResult as given
  std::array<COLORREF, 16> customColours{};
  bool chosen = false;
  COLORREF colour = 0;  // the colour chosen
};

// One ChooseFontW that was shown.
struct FontDialogCall {
  HWND owner = nullptr;
  DWORD structSize = 0;
  DWORD flags = 0;
  LOGFONTW initial{};  // the LOGFONTW as given
  COLORREF colour = 0;  // rgbColors as given
  INT sizeMin = 0;
  INT sizeMax = 0;
  bool chosen = false;
  LOGFONTW font{};  // the font chosen
  INT pointSize = 0;  // tenths of a point
};

// The record of one System's choosers; thread-safe.
class KP_API ChooserDesk {
 public:
  std::vector<ColourDialogCall> ColourCalls() const {
    std::lock_guard lock(mutex_);
    return colourCalls_;
  }
  std::vector<FontDialogCall> FontCalls() const {
    std::lock_guard lock(mutex_);
    return fontCalls_;
  }
  void ClearCalls() {
    std::lock_guard lock(mutex_);
    colourCalls_.clear();
    fontCalls_.clear();
  }

  // Used by the choosers.
  void Record(ColourDialogCall call) {
    std::lock_guard lock(mutex_);
    colourCalls_.push_back(std::move(call));
  }
  void Record(FontDialogCall call) {
    std::lock_guard lock(mutex_);
    fontCalls_.push_back(std::move(call));
  }

 private:
  mutable std::mutex mutex_;
  std::vector<ColourDialogCall> colourCalls_;
  std::vector<FontDialogCall> fontCalls_;
};

namespace testing {

// The kinds of the scripted user's chooser answers.
inline constexpr char kColourAnswer[] = "colour";
inline constexpr char kFontAnswer[] = "font";

inline ScriptedAnswer ChooseColour(COLORREF colour) {
  return ScriptedAnswer{kColourAnswer, static_cast<LONG_PTR>(colour & 0xFFFFFF), {}};
}
inline ScriptedAnswer CancelColourDialog() { return ScriptedAnswer{kColourAnswer, -1, {}}; }

// What the user picks in the font dialog.
struct FontChoice {
  std::u16string face;  // empty: the face shown first is kept
  int tenths = 0;       // the size in tenths of a point; 0: the size shown first is kept
  int weight = 400;     // 0 .. 1000
  bool italic = false;
  bool underline = false;   // with CF_EFFECTS only
  bool strikeOut = false;   // with CF_EFFECTS only
  BYTE charSet = 0;
};

// The choice travels in the answer: the face in `text`; in `value` the size
// (bits 0-15), the weight (16-25), italic, underline, strike-out (26-28)
// and the character set (32-39).
inline ScriptedAnswer ChooseFontAnswer(const FontChoice& choice) {
  const uint64_t packed = (static_cast<uint64_t>(choice.tenths) & 0xFFFF) |
                          ((static_cast<uint64_t>(choice.weight) & 0x3FF) << 16) |
                          (uint64_t{choice.italic} << 26) | (uint64_t{choice.underline} << 27) |
                          (uint64_t{choice.strikeOut} << 28) | (static_cast<uint64_t>(choice.charSet) << 32);
  return ScriptedAnswer{kFontAnswer, static_cast<LONG_PTR>(packed), choice.face};
}
inline ScriptedAnswer CancelFontDialog() { return ScriptedAnswer{kFontAnswer, -1, {}}; }

inline FontChoice FontChoiceOf(const ScriptedAnswer& answer) {
  const uint64_t packed = static_cast<uint64_t>(answer.value);
  FontChoice choice;
  choice.face = answer.text;
  choice.tenths = static_cast<int>(packed & 0xFFFF);
  choice.weight = static_cast<int>((packed >> 16) & 0x3FF);
  choice.italic = (packed >> 26) & 1;
  choice.underline = (packed >> 27) & 1;
  choice.strikeOut = (packed >> 28) & 1;
  choice.charSet = static_cast<BYTE>((packed >> 32) & 0xFF);
  return choice;
}

}  // namespace testing
}  // namespace compat
