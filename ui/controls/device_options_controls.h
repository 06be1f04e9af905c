// Controls of the installable-options dialog and the device-information
// dialog. "NetworkAddress" holds the address the last automatic
// configuration used: every change the user makes to the equipment by hand
// empties it.
//
//   CListBox_OptionList                  the optional units, one row each
//                                        in two columns: the unit and its
//                                        current setting; a double click
//                                        steps the unit to its next allowed
//                                        setting
//   CStaticText_ProductName              the printer's driver name, bold
//   CComboBox_SettingsToChange           a choice that empties the address
//                                        before it is applied
//   CButton_DefaultOptions               the options' Defaults: the creep
//                                        sizes and the consequences of
//                                        "AllProp" "OPEN" too
//   CButton_GetprinterInfomation         reads the configuration from the
//                                        device
//   CRadioButtons_Option                 a radio group that can tell whether
//                                        one of its buttons is checked and
//                                        run the device's configuration
//   CRadioButtons_BiDirectionalCommunication
//                                        the bidirectional communication;
//                                        clicking "On" reads the device
//   CEdit_ADCResult                      the text of the last reading,
//                                        empty when the dialog opens
//
// A configuration run (CADCInfomationControl::GetResult) reaches the
// device: it starts only on a click (BN_CLICKED), never on focus or paint
// notifications.
#pragma once

#include <cstdint>
#include <string>

#include "ui/dialogs/button.h"
#include "ui/dialogs/combo_box.h"
#include "ui/dialogs/edit_box.h"
#include "ui/dialogs/list_box.h"
#include "ui/dialogs/radio_buttons.h"
#include "ui/dialogs/static_text.h"

namespace sheetui {

inline constexpr char kNetworkAddressFeature[] = "NetworkAddress";
inline constexpr char kADCResultFeature[] = "ADCResult";
// The "On" button of the bidirectional communication and its dialog item.
inline constexpr char kBidiOnButton[] = "RBN_D038_BiDirectionalCommunication_On";
inline constexpr UINT kBidiOnButtonId = 30096;

// The "Resource" item of the layout item `name` that a control names
// itself (not its own item): false when the layout has no such item.
bool FixedItemId(Kppf::IDataMgr* dataMgr, const std::string& name, UINT& id);

// One configuration run over `dialog` (the owner of its messages):
// CADCInfomationControl::GetResult, which sets the bidirectional feature
// and "ADCResult". Answers its code.
int RunAutoConfiguration(HWND dialog, Kppf::IDataMgr* dataMgr);

class CListBox_OptionList : public CListBox {
 public:
  using CListBox::CListBox;

  // Both the list and its title shown unless the state is 7 or the feature
  // is not in the layout; enabled while the feature is in the layout and
  // the state is neither 6 nor 7.
  void UpdateState() override;
  // LBN_DBLCLK: OnDoubleClick; anything else as the list box.
  LRESULT OnCommand(CMsgInfo& message) override;
  // The list box's, the list redrawn; with a change, the vertical scroll
  // bar shown exactly when fewer rows fit the client area than the list
  // has (the row height measured once: MulDiv(text height - 3, LOGPIXELSY,
  // 96)).
  void ApplyChanges(uint32_t flags, bool synced) override;
  // Nothing: the rows have no state icon.
  void DrawStateIcon(DRAWITEMSTRUCT* item) override;
  // RowTexts on a transparent background, each one vertically centred line
  // cut with an ellipsis: with w the row's right edge, the unit from x 1 to
  // w/2, its setting from w/2 + 1 to w.
  void DrawItemText(DRAWITEMSTRUCT* item) override;
  // Without the owner's permission: true, nothing changed. Otherwise the
  // selected unit, while its state is 0, goes to its next selectable option
  // with the constraint engine's consequences; when that changed it the
  // page's refresh is posted, the list redrawn, "NetworkAddress" emptied
  // and the answer is true. False otherwise.
  LRESULT OnDoubleClick(CMsgInfo& message) override;

  // The texts of list position `position`: the unit's display name as an
  // option of the list's feature (access keys removed) and the display name
  // of the unit's current option.
  void RowTexts(uint32_t position, std::u16string& unit, std::u16string& setting);
  // The measured row height; 0 until the first change with rows.
  int32_t GetItemHeight() const { return m_itemHeight; }

 private:
  int32_t m_itemHeight = 0;
};

class CStaticText_ProductName : public CStaticText {
 public:
  using CStaticText::CStaticText;

  // On a change: the driver name of the owner's printer (PRINTER_INFO_2W)
  // as the text, in the bold title font; then UpdateState in every case. 1.
  LRESULT Refresh(CMsgInfo* message) override;
  // True, whatever the model says.
  bool IsTitleBold() override;
};

class CComboBox_SettingsToChange : public CComboBox {
 public:
  using CComboBox::CComboBox;

  // CBN_SELCHANGE empties "NetworkAddress" first; then as the combo box.
  LRESULT OnCommand(CMsgInfo& message) override;
  // The combo box's, then the title (CCtrlBase::UpdateContent).
  void ApplyChanges(uint32_t flags, bool synced) override;
};

class CButton_DefaultOptions : public CButton {
 public:
  using CButton::CButton;

  // "NetworkAddress" emptied; the page's defaults; "NormalPaperCreepSize"
  // then "ThickPaperCreepSize" set to the first value of their
  // "DefaultOption" (each when it reads); every feature and option of the
  // consequences of "AllProp" "OPEN" set in the engine's order, whatever
  // the engine answered.
  void OnDefault() override;
};

class CButton_GetprinterInfomation : public CButton {
 public:
  using CButton::CButton;

  // A click (BN_CLICKED) runs the configuration first; then as the button.
  LRESULT OnCommand(CMsgInfo& message) override;
  // The state as it is: the button reads the device for any user.
  int32_t AdjustStateForDataType(int32_t state) override;
};

class CRadioButtons_Option : public CRadioButtons {
 public:
  using CRadioButtons::CRadioButtons;

  // Whether the dialog's button of layout name `name` is checked.
  virtual bool IsButtonChecked(const std::string& name) = 0;
  // Reads the configuration from the device.
  virtual void RunAutoConfiguration() = 0;
};

class CRadioButtons_BiDirectionalCommunication : public CRadioButtons_Option {
 public:
  using CRadioButtons_Option::CRadioButtons_Option;

  // A click (BN_CLICKED) of item 30096 while "On" is checked runs the
  // configuration, takes the model's value and shows it; then as the radio
  // group. 1.
  LRESULT OnCommand(CMsgInfo& message) override;
  // The button's "Resource" item is BST_CHECKED.
  bool IsButtonChecked(const std::string& name) override;
  void RunAutoConfiguration() override;
};

class CEdit_ADCResult : public CEditBox {
 public:
  using CEditBox::CEditBox;

  // "ADCResult" emptied, then as the edit box.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // The state as it is.
  int32_t AdjustStateForDataType(int32_t state) override;
};

}  // namespace sheetui
