// The controls of the custom paper-size dialog "DLG_D052_CustomForm" (see
// ui/paper/custom_form_dialog.h) that are not generic. They read and write
// the dialog's model variables (ui/paper/custom_form_rules.h); the stored
// forms come from the process-wide forms list the control factory hands
// them.
//
//   CButton_CustomFormOK            hidden in the printer's settings
//   CButton_CustomFormCancel        titled by string 4008 there
//   CEditBox_CustomFormName         the form name: every edit goes to the
//                                   model, a name the form rule refuses
//                                   brings message 96 and the last accepted
//                                   name back
//   CStaticText_FormSizeInfo        the selected stored form's size text
//   CCheckBox_AddCustomForm,        the add and share boxes, over their
//   CCheckBox_ShareCustomForm       rules
//   CSpinEditBox_Decimal_CustomForm the width and the length in the chosen
//                                   unit, within the description's range or
//                                   the PostScript core's
//   CStaticText_FormInfo            the allowed range as text
//   CBitmapCtrl_CustomFormPreview   the size as an outline scaled against
//                                   the largest form
#pragma once

#include <memory>
#include <string>

#include "ui/dialogs/bitmap_ctrl.h"
#include "ui/dialogs/button.h"
#include "ui/dialogs/check_box.h"
#include "ui/dialogs/edit_box.h"
#include "ui/dialogs/edit_box_decimal.h"
#include "ui/dialogs/static_text.h"
#include "ui/paper/custom_form_rules.h"
#include "ui/paper/custom_form_texts.h"

namespace Kppf {
class CForm;
}

namespace sheetui {

// The line start of what the preview tells the debugger after a paint that
// drew another outline than the one before: "outline (0, 0)-(R, B) in W x
// H" (the client size), or "no outline in W x H".
inline constexpr char16_t kCustomFormPreviewTrace[] = u"Custom form preview: ";

// String 4008: the Cancel button's title in the printer's settings.
inline constexpr UINT kCustomFormCloseTitleId = 4008;

// Whether the dialog runs in the printer's (device) settings.
bool IsCustomFormDeviceMode(Kppf::CSystemUIInfo* owner);

// The handler-bound initialisation of the dialog's controls: once, the
// display information of the control's feature over `handler` (owned by
// the control), the tooltip; hidden (false) when the feature is not in the
// layout.
bool InitializeWithHandler(CCtrlBase& control, Kppf::IDataMgr* dataMgr, Kppf::ICstHandler* handler,
                           CToolTip* toolTip);

class CButton_CustomFormOK : public CButton {
 public:
  using CButton::CButton;
  // In the printer's settings hidden (state 7, false) instead of
  // initialised.
  bool Initialize(CToolTip* toolTip) override;
};

class CButton_CustomFormCancel : public CButton {
 public:
  using CButton::CButton;
  // In the printer's settings string 4008 of the string modules, else the
  // button's own title.
  std::u16string LoadTitleText() override;
};

class CEditBox_CustomFormName : public CEditBoxMBCS {
 public:
  using CEditBoxMBCS::CEditBoxMBCS;
  // EN_UPDATE: the box text into "CustomFormName" when it differs;
  // EN_CHANGE: "SaveCustomForm" "Enable" (a refresh posted) while the box
  // has the focus; EN_KILLFOCUS: OnKillFocus; anything else 0.
  LRESULT OnCommand(CMsgInfo& message) override;
  // The pushed text (byte limit kept) to the model; 1.
  LRESULT StoreText(CMsgInfo& message) override;
  // When the check is due: an acceptable name becomes the last accepted
  // one and goes to the model; another shows message 96, the box keeps the
  // focus and gets the last accepted name back (empty before any). 1.
  LRESULT OnKillFocus(CMsgInfo& message) override;
  // The edit box's length and character test and the form name rule.
  bool IsTextValid(const std::u16string& text) override;
  // Message 96 for "CustomFormName".
  void ShowError() override;
  // The dialog's check before OK: a refused name as on leaving the box.
  bool Validate() override;

  const std::u16string& GetLastAcceptedName() const { return m_lastAcceptedName; }

 private:
  void RefuseName(CMsgInfo* message);
  std::u16string m_lastAcceptedName;
};

class CStaticText_FormSizeInfo : public CStaticText {
 public:
  CStaticText_FormSizeInfo(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                           const std::string& page, UINT stringId, Kppf::CForm* forms);
  // "CustomFormSizeInfo" as the control's text. 1.
  LRESULT Refresh(CMsgInfo* message) override;
  Kppf::CForm* GetForms() const { return m_forms; }

 private:
  Kppf::CForm* m_forms;
};

class CCheckBox_AddCustomForm : public CCheckBox {
 public:
  CCheckBox_AddCustomForm(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                          Kppf::CForm* forms);
  ~CCheckBox_AddCustomForm() override;
  bool Initialize(CToolTip* toolTip) override;
  // The box's option chosen through the add rule with the dialog's limit
  // messages; "add" now on: the default name, no selection (the list's
  // selected item cleared). A refresh posted; 1.
  LRESULT OnCommand(CMsgInfo& message) override;

 private:
  Kppf::CForm* m_forms;
  std::unique_ptr<CCstHandler_AddCustomForm> m_handler;
};

class CCheckBox_ShareCustomForm : public CCheckBox {
 public:
  CCheckBox_ShareCustomForm(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                            const std::string& name, Kppf::CForm* forms);
  ~CCheckBox_ShareCustomForm() override;
  bool Initialize(CToolTip* toolTip) override;

 private:
  Kppf::CForm* m_forms;
  std::unique_ptr<CCstHandler_ShareCustomForm> m_handler;
};

class CSpinEditBox_Decimal_CustomForm : public CSpinEditBox_Decimal {
 public:
  CSpinEditBox_Decimal_CustomForm(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                  const std::string& name, uint16_t decimals, int32_t factor, bool unitConversion,
                                  Kppf::CForm* forms);
  ~CSpinEditBox_Decimal_CustomForm() override;

  // Over a CCstHandler_Decimal_CustomForm; a box not in the layout hides
  // its window and title (false). On the PostScript core's range the
  // range of the box's own feature is read (a failed read: false).
  bool Initialize(CToolTip* toolTip) override;
  // The decimal box's test of the text ("DisplayOversizedPaper" "On" lets
  // any text pass); the value taken goes to the model. False when refused.
  bool Validate() override;
  bool CanLeave() override;
  // While the box has the focus and its text is not the last seen one,
  // nothing (0); else the text is remembered and the box refreshed.
  LRESULT Refresh(CMsgInfo* message) override;
  // EN_KILLFOCUS: OnKillFocus; EN_CHANGE: "SaveCustomForm" "Enable" for an
  // edit made in the box; anything else the edit box's.
  LRESULT OnCommand(CMsgInfo& message) override;
  // The stepped value shown, converted and kept in the display
  // information. 1.
  LRESULT OnDeltaPos(CMsgInfo& message) override;
  // A rejected text: the model's value comes back; a value outside the
  // range is replaced by the nearer end with message 86. Then the decimal
  // box's own handling.
  LRESULT OnKillFocus(CMsgInfo& message) override;
  // The PostScript core's range when it applies, else the description's.
  int32_t GetStoredMinValue() override;
  int32_t GetStoredMaxValue() override;

  // True while message 86 or the text-limit update of one of these boxes
  // runs: the kill-focus check waits.
  static bool IsMessageOpen();

 private:
  bool UsesPPDRange() const { return m_ppdMin != 0 || m_ppdMax != 0; }

  Kppf::CForm* m_forms;
  std::unique_ptr<CCstHandler_Decimal_CustomForm> m_handler;
  std::u16string m_lastText;
  int32_t m_ppdMin = 0;
  int32_t m_ppdMax = 0;
};

class CStaticText_FormInfo : public CStaticText {
 public:
  using CStaticText::CStaticText;
  // The range read (a failure: nothing shown, 0), its text in inches when
  // the default of "Units" is "Inches", else in millimetres, shown.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // The text anew when "Units" names another unit; shown. 1.
  LRESULT Refresh(CMsgInfo* message) override;

  const std::u16string& GetRangeText() const { return m_text; }

 private:
  void Show();

  std::u16string m_text;
  CustomFormUnit m_unit = CustomFormUnit::kMillimetre;
  CustomFormRange m_range;
  bool m_hasRange = false;
};

class CBitmapCtrl_CustomFormPreview : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
  // The dialog's static background brush and the largest form
  // ("*MaxValue:" of the two sizes) kept, the window sized to its client
  // area, then the picture control's own first display.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // The window subclassed; the control's part of the dialog redrawn. 1.
  LRESULT Refresh(CMsgInfo* message) override;
  // WM_PAINT: the outline drawn (1); everything else as the picture.
  LRESULT WindowProc(CMsgInfo& message) override;
  // The background, then the outline of the size (none without a largest
  // form); the trace when the outline changed.
  void Draw(HDC dc);

 private:
  HBRUSH m_background = nullptr;
  std::u16string m_lastTrace;
  double m_largestWidth = 0;
  double m_largestLength = 0;
};

}  // namespace sheetui
