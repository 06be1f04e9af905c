// What the page-layout controls show of their settings.
//
//   CDspInfo_PageLayout  the options of "PageLayout" without "Booklet": a
//                        booklet is switched on by "BookletLayout" alone,
//                        and while it is "On" writing the control always
//                        writes "Booklet"
//   CDspInfo_ImageOrder  the image orders, where the two horizontal orders
//                        have texts of their own with two pages a side
//                        ("MultipleUp" "2Up")
//
//   CRadioButtons_PageLayout      "RBN_T006_PageLayout" over CDspInfo_PageLayout
//   CComboBox_ImageOrder,         "CMB_T006_ImageOrder" and
//   CIconicComboBox_ImageOrder    "CMB_T013_ImageOrder" over CDspInfo_ImageOrder
//                                 with strings 13423 and 13424
// Each initialises as its base class does and then holds its own display
// information (also when the control is not in the layout and the
// initialisation fails).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/dialogs/combo_box.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/radio_buttons.h"

namespace sheetui {

// The strings of "Regular_Horz" and "Converse_Horz" with two pages a side.
inline constexpr UINT kTwoUpRegularHorzString = 13423;
inline constexpr UINT kTwoUpConverseHorzString = 13424;

class CDspInfo_PageLayout : public CDspInfo_Select {
 public:
  using CDspInfo_Select::CDspInfo_Select;

  // The binding; on a change the entries become the feature's options in
  // the model's order, each with its display name, except "Booklet".
  bool SetFeature(const std::string& name) override;
  // The entry of the current option; entry 0 when none shows it (so while
  // it is "Booklet"). True when the selected entry changed.
  bool SyncFromModel() override;
  // "BookletLayout" "On": "Booklet" written unless it is current, true in
  // both cases. Otherwise the selected entry's option written when it is not
  // current (true); false when it is.
  bool ApplyToModel() override;
};

class CDspInfo_ImageOrder : public CDspInfo_Select {
 public:
  // `regularHorz` and `converseHorz`: the texts of the two horizontal
  // orders with two pages a side.
  CDspInfo_ImageOrder(Kppf::IDataMgr* dataMgr, Kppf::ICstHandler* cstHandler, std::u16string regularHorz,
                      std::u16string converseHorz);

  // With "MultipleUp" "2Up" the entries "Regular_Horz" and "Converse_Horz"
  // show the texts given at construction; every other entry, and every
  // entry with another "MultipleUp", its display text.
  const std::u16string& GetOptionText(uint32_t index) override;
  // The options' states as CDspInfo_Select updates them; also true when
  // "MultipleUp" became "2Up" or stopped being it since the last update, so
  // that a control shows the texts anew.
  bool UpdateOptions() override;

 private:
  std::u16string m_regularHorz;
  std::u16string m_converseHorz;
  bool m_shownTwoUp = false;  // "MultipleUp" was "2Up" at the last update
};

class CRadioButtons_PageLayout : public CRadioButtons {
 public:
  CRadioButtons_PageLayout(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                           UINT stringId = 3)
      : CRadioButtons(owner, dataMgr, dialog, name, stringId) {}

  bool Initialize(CToolTip* toolTip) override;
};

class CComboBox_ImageOrder : public CComboBox {
 public:
  using CComboBox::CComboBox;

  bool Initialize(CToolTip* toolTip) override;
};

class CIconicComboBox_ImageOrder : public CIconicComboBox {
 public:
  using CIconicComboBox::CIconicComboBox;

  bool Initialize(CToolTip* toolTip) override;
};

// A CDspInfo_ImageOrder with strings 13423 and 13424 of `dataMgr` (empty
// texts for strings it cannot load).
std::unique_ptr<CDspInfo> MakeImageOrderDspInfo(Kppf::IDataMgr* dataMgr);

}  // namespace sheetui
