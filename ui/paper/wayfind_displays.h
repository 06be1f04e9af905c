// The displays of the guided paper selection (ui/paper/wayfind.h): they
// follow "WayfindStatus" and "WayfindGuidance" and change no setting.
//
//   CBitmapCtrl_StatusStep    the picture of step 1, 2 or 3; when it is made
//                             it places its step's name item (31103, 31105,
//                             31107) over itself, as large as bitmap 31120
//   CStaticText_StatusStep    a step's name (string 31117, 31118 or 31119),
//                             black and drawn over the picture (no
//                             background), centred vertically in its item
//   CStaticText_StatusText    the text of the current step: item 31109
//                             shows string 31114, 31115 or 31116 for
//                             "page1" to "page3" (nothing for another
//                             value); the frame item only takes the colours
//   CStaticText_GuidanceText  the guidance of the last step: item 31163
//                             shows the display name of the
//                             "WayfindGuidance" option; hidden and disabled
//                             on the other steps
//   CBitmapCtrl_GuidanceBitmap, CBitmapCtrl_ObjectType
//                             pictures drawn again on every refresh
//
// The two texts paint in the system's window-text colour on a transparent
// background with a brush of the window colour that each owns.
#pragma once

#include <string>

#include "compat/windows.h"
#include "ui/dialogs/bitmap_ctrl.h"
#include "ui/dialogs/static_text.h"

namespace sheetui {

// The resources of the displays.
inline constexpr UINT kWayfindStepPicture = 31120;
inline constexpr UINT kWayfindStepNameItems[] = {31103, 31105, 31107};
inline constexpr UINT kWayfindStatusItem = 31109;
inline constexpr UINT kWayfindGuidanceItem = 31163;
inline constexpr UINT kWayfindStatusTexts[] = {31114, 31115, 31116};
inline constexpr UINT kWayfindStepNames[] = {31117, 31118, 31119};

// Makes the static text item `id` of `dialog` exactly as tall as its text
// (at most 256 characters, wrapped and centred in the item's width with the
// item's font) and centres it vertically in the area it had: it moves down
// by d / 2 and shrinks by d, d being the client height less the text's
// height; left edge and width stay. Nothing when the dialog has no such
// item or d / 2 is below 1 (a text that fills its item, or is taller).
void CenterStaticTextVertically(HWND dialog, UINT id);

class CBitmapCtrl_StatusStep : public CBitmapCtrl {
 public:
  // The picture; then its step's name item ("BMP_D091_WayfindStatus_Step1"
  // 31103, "..._Step2" 31105, "..._Step3" 31107, any other name 0) is placed
  // over it (PlaceStepText).
  CBitmapCtrl_StatusStep(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name);
  ~CBitmapCtrl_StatusStep() override;

  // CollectChanges, Subclass, then the window is invalidated: drawn again
  // on every refresh. 0 without a display information.
  LRESULT Refresh(CMsgInfo* message) override;

  // Moves the dialog item `id` over this picture, without repainting: to
  // this control's left edge + 3 and top edge (dialog client coordinates),
  // the width of bitmap 31120 less 21 (none when narrower) and its height.
  // Nothing when no "Layout" module holds the bitmap, its size cannot be
  // read, or the item or this control's window is missing.
  void PlaceStepText(UINT id);
};

// The guidance picture and the kind-of-media picture: CollectChanges,
// Subclass, UpdateState, then the window is invalidated, drawn again on
// every refresh. 0 without a display information.
class CBitmapCtrl_GuidanceBitmap : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
  LRESULT Refresh(CMsgInfo* message) override;
};
class CBitmapCtrl_ObjectType : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
  LRESULT Refresh(CMsgInfo* message) override;
};

class CStaticText_StatusStep : public CStaticText {
 public:
  // The step name: string 31117, 31118 or 31119 for
  // "TXT_D091_WayfindStatus_Step1" to "..._Step3"; empty for another name
  // or a string no module holds.
  CStaticText_StatusStep(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                         const std::string& page, UINT stringId);
  ~CStaticText_StatusStep() override;

  // The step name into the item, then CenterStaticTextVertically.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // CenterStaticTextVertically again, and the item is invalidated. 1.
  LRESULT Refresh(CMsgInfo* message) override;
  // Black text, transparent background, the hollow stock brush.
  LRESULT OnCtlColorStatic(CMsgInfo& message) override;

  const std::u16string& GetStepName() const { return m_stepName; }

 private:
  std::u16string m_stepName;
};

// What the status and guidance texts share: the background brush and the
// colours.
class CStaticText_WayfindInfo : public CStaticText {
 public:
  using CStaticText::CStaticText;
  // Deletes the brush.
  ~CStaticText_WayfindInfo() override;
  // The window-text colour on a transparent background; the brush (0
  // before the first display).
  LRESULT OnCtlColorStatic(CMsgInfo& message) override;

  HBRUSH GetBackgroundBrush() const { return m_brush; }

 protected:
  // Once: a solid brush of the system window colour.
  void CreateBackgroundBrush();
  // The step, empty when it cannot be read.
  std::string ReadStatus();

 private:
  HBRUSH m_brush = nullptr;
};

class CStaticText_StatusText : public CStaticText_WayfindInfo {
 public:
  using CStaticText_WayfindInfo::CStaticText_WayfindInfo;
  ~CStaticText_StatusText() override;
  // The brush; item 31109 gets string 31114 and is centred vertically.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // Item 31109: the string of the step ("page1" 31114, "page2" 31115,
  // "page3" 31116), empty for any other value or a step that cannot be
  // read; not centred again. 1.
  LRESULT Refresh(CMsgInfo* message) override;
};

class CStaticText_GuidanceText : public CStaticText_WayfindInfo {
 public:
  using CStaticText_WayfindInfo::CStaticText_WayfindInfo;
  ~CStaticText_GuidanceText() override;
  // The brush; hidden and disabled on "page1".
  LRESULT InitDisplay(CMsgInfo* message) override;
  // Not on "page3": hidden and disabled. On "page3": item 31163 gets the
  // display name of the current "WayfindGuidance" option; then shown and
  // enabled. 1.
  LRESULT Refresh(CMsgInfo* message) override;
};

}  // namespace sheetui
