// Feature controls of the graphics and colour settings.
//
//   CCheckBox_TonerSave,     the toner-save controls of the graphics tab:
//   CComboBox_TonerSave      the title text "TXT_T005_TonerSave" follows
//                            the state of the one the layout binds it to
//                            ("TonerSaveTitle": the check box,
//                            "TonerSaveTitleComboBox": the list)
//   CButton_DefaultGraphics, the Defaults buttons whose reset depends on
//   CButton_DefaultLayoutWatermark,  the page language: "PS" and "PCL"
//   CButton_Advanced         keep the external features
//                            (CUICmd_Default_FuncID1646), any other the
//                            plain page reset
//   CButton_DefaultColor,    the Defaults buttons that clear the two colour
//   CButton_DefaultProFile   profiles ("MonitorICCSetting",
//                            "InputImageICCSetting") before the page reset
//   CListBox_GraphicsMode    the colour-correction lists: hidden while
//                            "GraphicsMode" is "General"
//   CBitmapCtrl_Indicator    the density indicator of the colour-balance
//                            dialog: three rows (low, middle, high density)
//                            of seven cells, each row filled from the left
//                            with level + 1 cells in the target colour's
//                            shade while "AdjustColorBalance" is "On"
//   CSpinEditBox_Density     the density, brightness and image-adjustment
//                            spin boxes: their range message is titled by
//                            the first line of the display text
//
// The buttons' Defaults of the graphics tab: the factory makes
// "BTN_T005_Defaults" as a print-position Defaults button, so a
// CButton_DefaultGraphics is made only by name.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ui/controls/cst_handler_control.h"
#include "ui/controls/ctrl_with_cst_handler.h"
#include "ui/dialogs/bitmap_ctrl.h"
#include "ui/dialogs/button.h"
#include "ui/dialogs/check_box.h"
#include "ui/dialogs/combo_box.h"
#include "ui/dialogs/edit_box_value.h"
#include "ui/dialogs/list_box.h"

namespace sheetui {

class CCheckBox_TonerSave : public CCheckBox {
 public:
  using CCheckBox::CCheckBox;
  // The state on "TXT_T005_TonerSave" when it is bound to "TonerSaveTitle",
  // then on the box.
  void UpdateState() override;
};

class CComboBox_TonerSave : public CComboBox {
 public:
  using CComboBox::CComboBox;
  // The state on "TXT_T005_TonerSave" when it is bound to
  // "TonerSaveTitleComboBox", then on the list and its title.
  void UpdateState() override;
};

// The page reset by the page language (see the file note), and the reset
// that clears the colour profiles first.
void ResetByPageLanguage(CButton& button);
void ResetWithProfiles(CButton& button);

class CButton_DefaultGraphics : public CButton {
 public:
  using CButton::CButton;
  void OnDefault() override { ResetByPageLanguage(*this); }
};
class CButton_DefaultLayoutWatermark : public CButton {
 public:
  using CButton::CButton;
  void OnDefault() override { ResetByPageLanguage(*this); }
};
class CButton_Advanced : public CButton {
 public:
  using CButton::CButton;
  void OnDefault() override { ResetByPageLanguage(*this); }
};
class CButton_DefaultColor : public CButton {
 public:
  using CButton::CButton;
  void OnDefault() override { ResetWithProfiles(*this); }
};
class CButton_DefaultProFile : public CButton {
 public:
  using CButton::CButton;
  void OnDefault() override { ResetWithProfiles(*this); }
};

class CListBox_GraphicsMode : public CCtrlWithCstHandler<CListBox, CCstHandler_GraphicsMode> {
 public:
  using CCtrlWithCstHandler::CCtrlWithCstHandler;
};

// The cells of the indicator: rows of columns M3 to P3.
constexpr int kIndicatorRows = 3;
constexpr int kIndicatorColumns = 7;

class CBitmapCtrl_Indicator : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
  // The drawing surface goes with the control.
  ~CBitmapCtrl_Indicator() override;

  // Once: the drawing surface (the client area, framed as one white cell)
  // and the cells' places from the 21 marker items "BMP_D023_Low_M3" ...
  // "BMP_D023_High_P3"; then the picture control's display.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // The 21 cells drawn anew on the surface, the state, and the window
  // invalidated. 1.
  LRESULT Refresh(CMsgInfo* message) override;
  // The painted part of the window copied from the surface. True.
  bool OnPaint() override;

  // The colour of a filled cell of colour `colorIndex` (0 cyan, 1 magenta,
  // 2 yellow, 3 black) in row `row`.
  static COLORREF CellColor(int colorIndex, int row);

  const RECT& GetCell(int row, int column) const { return m_cells[row * kIndicatorColumns + column]; }
  HDC GetSurface() const { return m_surface; }
  bool IsInitialised() const { return m_initialised; }

 private:
  void DrawCell(const RECT& rect, COLORREF fill);

  std::array<RECT, kIndicatorRows * kIndicatorColumns> m_cells{};
  bool m_initialised = false;
  HDC m_surface = nullptr;
  HBITMAP m_surfaceBitmap = nullptr;
  HGDIOBJ m_surfaceOld = nullptr;
};

class CSpinEditBox_Density : public CSpinEditBox {
 public:
  using CSpinEditBox::CSpinEditBox;
  // The range message titled by DensityRangeTitle.
  void ShowError() override;
  // The display text without its access keys, its first line, without
  // leading blanks, cut before its first "%s".
  std::u16string DensityRangeTitle();
};

}  // namespace sheetui
