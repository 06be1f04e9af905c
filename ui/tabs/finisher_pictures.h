// The pictures and the defaults button of the paper tab.
//
//   CBitmapCtrl_FinisherSummaryA  the finishing the job gets: folding,
//                                 Z-folding, booklet finishing or
//                                 stapling, else whether the output is
//                                 collated (FinisherPictureA)
//   CBitmapCtrl_FinisherSummaryB  the hole punching (FinisherPictureB)
//   CBitmapCtrl_OutputColor       the output-colour picture, moved by the
//                                 coil-punch offset before it initialises
//   CBitmapCtrl_Favorites, CStaticText_Favorites,
//   CButton_OpenSaveSetting, CButton_OpenEditSetting
//                                 the favorites controls: moved by the
//                                 coil-punch offset; one that the layout
//                                 does not hold is hidden and not
//                                 initialised
//   CButton_DefaultPaperOutput    the defaults button of the paper and
//                                 basic tabs, by the page language
//
// Both finishing pictures are recomposed and repainted at every refresh;
// each choice is told to the debugger: kFinisherPictureTrace, the layout
// name, ", item " and the dialog item, ": bitmap " and the bitmap (0 for
// none).
#pragma once

#include <cstdint>
#include <string>

#include "ui/dialogs/bitmap_ctrl.h"
#include "ui/dialogs/button.h"
#include "ui/dialogs/static_text.h"

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

inline constexpr char16_t kFinisherPictureTrace[] = u"Finisher picture: ";

// True when the mixed sizes fit the orientation: "pfsst_MixSizeSettingPattern"
// "Second", "FitToOrientation" "On" and "EnableMixSizePrint" "True".
bool IsMixedSizeFit(Kppf::IDataMgr* dataMgr);

// The bitmap of picture A, 0 for none. The first rule that applies:
// "FoldingType" not "Off" the fold picture; "ZFoldHalfSheet" "On" the
// Z-fold picture by the staples and the binding side; "BookletFinishing"
// not "Off" the booklet picture; "StapleInMenu" not "Off" the staple
// picture by its position; no punching ("PunchHoleInMenu" "None") the
// collate picture by "Collate"; else (punching only) none. `mixedSizeFit`
// is IsMixedSizeFit: it binds on the left whatever
// "ZFoldHalfSheetOrientation" says.
uint32_t FinisherPictureA(Kppf::IDataMgr* dataMgr, bool mixedSizeFit);
// The bitmap of picture B, 0 for none: under Z-folding the punched Z-fold
// picture by the holes and the binding side; no punching none; else the
// punch picture of the edge "2Staple" names, from the set the holes
// ("HolePunchingSettings", with the coil punch of the "VZ" feature set)
// choose.
uint32_t FinisherPictureB(Kppf::IDataMgr* dataMgr, bool mixedSizeFit);

class CBitmapCtrl_FinisherSummaryA : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
  ~CBitmapCtrl_FinisherSummaryA() override;
  // Always.
  bool NeedsRedraw(uint32_t flags, bool synced) override;
  // GetBitmapID.
  uint32_t GetBitmapNumber() override;
  // The mixed-size fit flag anew, then FinisherPictureA.
  virtual uint32_t GetBitmapID();
  bool GetMixedSizeFit() const { return m_mixedSizeFit; }

 private:
  bool m_mixedSizeFit = false;
};

class CBitmapCtrl_FinisherSummaryB : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
  ~CBitmapCtrl_FinisherSummaryB() override;
  bool NeedsRedraw(uint32_t flags, bool synced) override;
  uint32_t GetBitmapNumber() override;
  // The mixed-size fit flag anew, then FinisherPictureB.
  virtual uint32_t GetBitmapID();
  bool GetMixedSizeFit() const { return m_mixedSizeFit; }

 private:
  bool m_mixedSizeFit = false;
};

class CBitmapCtrl_OutputColor : public CSelectOptionBitmap {
 public:
  using CSelectOptionBitmap::CSelectOptionBitmap;
  ~CBitmapCtrl_OutputColor() override;
  // The coil-punch move (when there is one), then the base initialisation.
  bool Initialize(CToolTip* toolTip) override;
};

class CBitmapCtrl_Favorites : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
  ~CBitmapCtrl_Favorites() override;
  // The coil-punch move; then hidden (false) when the control is not in
  // the layout, else the base initialisation.
  bool Initialize(CToolTip* toolTip) override;
};

class CStaticText_Favorites : public CStaticTextTitle {
 public:
  using CStaticTextTitle::CStaticTextTitle;
  ~CStaticText_Favorites() override;
  // As CBitmapCtrl_Favorites.
  bool Initialize(CToolTip* toolTip) override;
};

class CButton_OpenSaveSetting : public CButton {
 public:
  using CButton::CButton;
  ~CButton_OpenSaveSetting() override;
  // As CBitmapCtrl_Favorites.
  bool Initialize(CToolTip* toolTip) override;
};

class CButton_OpenEditSetting : public CButton {
 public:
  using CButton::CButton;
  ~CButton_OpenEditSetting() override;
  // As CBitmapCtrl_Favorites.
  bool Initialize(CToolTip* toolTip) override;
};

class CButton_DefaultPaperOutput : public CButton {
 public:
  using CButton::CButton;
  ~CButton_DefaultPaperOutput() override;
  // By "PDLKind": "PCL", "QWL" and "TRNL" first empty
  // "FavoriteCurrentSelName" (no saved setting shows as selected); "PS",
  // "PCL" and "TRNL" then restore the page's defaults except the features
  // stored outside the driver ("*OEMDataType:" "EXTERNAL"); any other
  // language ("QWL" among them) restores the defaults of all the page's
  // features.
  void OnDefault() override;
};

}  // namespace sheetui
