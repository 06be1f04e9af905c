// The controls of the special pages' Add dialogs (sp_add_dialogs.h) and of
// their paper selection dialog.
//
//   CComboBox_CoverOptions   "CoverOptions" of the Add Covers dialog, over
//                            its own CCstHandler_CoverOptions: choosing
//                            "Both" after a front-only or two-paper set-up
//                            gives the back cover the front cover's paper,
//                            without a conflict message
//   CComboBox_InsertOptions  "InsertOptions" over its own
//                            CCstHandler_InsertOptions
//   CEditBox_Pages           the page list of inserts or exceptions
//                            ("InsertPages", "ExceptionPages") with its
//                            display information CDspInfo_Pages (the page
//                            limits "*MinValue:" and "*MaxValue:"): a text
//                            that fails CheckPages never reaches the
//                            setting
//   CButton_AddSPPages       the OK button of the Add Inserts and Add
//                            Exceptions dialogs, disabled while the page
//                            list it needs is empty
//   CComboBox_NoChange       a paper (or duplex) list that, while several
//                            selected inserts or exceptions are edited
//                            together, offers a first entry that keeps each
//                            element's own value (CDspInfo_NoChange: the
//                            companion setting "<feature>NoChange");
//                            otherwise CDspInfo_SPPaper
//   CSelectOptionBitmap_NoChange  the picture of such a list's option
//   CButton_DefaultSPPaper   the Defaults buttons of these dialogs
//
// "Editing several" is always the job's list model's IsEditingSeveral (an
// Add dialog open to edit more than one selected insert or exception).
// Display texts of the description are never used as printf formats: the
// custom-size entry's text fills its "%s" placeholders and nothing else.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/constraints/cst_handler_override.h"
#include "ui/dialogs/bitmap_ctrl.h"
#include "ui/dialogs/button.h"
#include "ui/dialogs/combo_box.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/edit_box.h"

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

// String and picture resources of these controls.
constexpr unsigned kSPStringNoChange = 54210;   // the no-change entry's text
constexpr unsigned kSPPictureNoChange = 54227;  // the no-change entry's picture

// Whether the job's list model (key 0 of the registry) is edited for
// several elements.
bool IsEditingSeveralSpecialPages();

// ---------------------------------------------------------------- covers

class CCstHandler_CoverOptions : public Kppf::CCstHandler_Override {
 public:
  // Neither is owned.
  CCstHandler_CoverOptions(Kppf::ICstHandler* main, Kppf::IDataMgr* dataMgr)
      : CCstHandler_Override(main), m_dataMgr(dataMgr) {}

  // The wrapped handler's answer first (false ends it); for IsBothFromSingle
  // the explanation's kind becomes 1 (a silent change). True.
  bool ApplyRulesAndClear(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                          const std::string& option, Kppf::CWhyCstInfo& why) override;
  // The wrapped handler's solve first (false ends it); for IsBothFromSingle
  // the back cover's "SPPaperSize2nd", "SPPaperType2nd", "SPPaperColor2nd",
  // "SPTray8Inserter2nd" and "OpenSPAdvancedPaperSelection2nd" take the
  // current values of their front-cover settings. True.
  bool Solve(const DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
             Kppf::CFinalSolutionsInfo& solutions) override;
  // "CoverOptions" becomes "Both" while it is "FrontOnly" or
  // "BothDifferent".
  virtual bool IsBothFromSingle(const std::string& feature, const std::string& option);

 private:
  Kppf::IDataMgr* m_dataMgr;
};

class CComboBox_CoverOptions : public CComboBox {
 public:
  using CComboBox::CComboBox;
  // True at once when bound. Otherwise the combo box's initialisation
  // (false ends it), then a new CCstHandler_CoverOptions and display
  // information over it for the bound feature. True.
  bool Initialize(CToolTip* toolTip) override;

  Kppf::ICstHandler* GetCstHandler() const { return m_handler.get(); }

 private:
  std::unique_ptr<CCstHandler_CoverOptions> m_handler;
};

// ---------------------------------------------------------------- inserts and page lists

// Answers feature state 8 (disabled) while several elements are edited;
// everything else as the wrapped handler.
class CCstHandler_InsertOptions : public Kppf::CCstHandler_Override {
 public:
  CCstHandler_InsertOptions(Kppf::ICstHandler* main, Kppf::IDataMgr* dataMgr)
      : CCstHandler_Override(main), m_dataMgr(dataMgr) {}
  int32_t GetFeatureState(const std::string& feature) override;

 private:
  Kppf::IDataMgr* m_dataMgr;
};

class CComboBox_InsertOptions : public CComboBox {
 public:
  using CComboBox::CComboBox;
  // As CComboBox_CoverOptions, over a CCstHandler_InsertOptions.
  bool Initialize(CToolTip* toolTip) override;

  Kppf::ICstHandler* GetCstHandler() const { return m_handler.get(); }

 private:
  std::unique_ptr<CCstHandler_InsertOptions> m_handler;
};

// A page-list text with the page limits of its feature.
class CDspInfo_Pages : public CDspInfo_Text {
 public:
  using CDspInfo_Text::CDspInfo_Text;
  // The text binding; on a change the largest page is the first value of
  // "*MaxValue:" (no upper limit without the attribute) and the smallest
  // that of "*MinValue:" (0 without it).
  bool SetFeature(const std::string& name) override;
  int32_t GetMaxValue() override;
  int32_t GetMinValue() override;

 private:
  int32_t m_maxPage = 0;
  int32_t m_minPage = 0;
};

class CEditBox_Pages : public CEditBox {
 public:
  using CEditBox::CEditBox;

  // True at once when bound. Otherwise the control's initialisation (false
  // ends it), then a CCstHandler_InsertOptions and a CDspInfo_Pages over it
  // in place of the display information made there. True.
  bool Initialize(CToolTip* toolTip) override;
  // With "InsertOptions" "Before" while the Add Inserts dialog is open the
  // text and "InsertPages" become empty; then the base.
  void UpdateState() override;
  // The base; then, at every refresh, UpdateState when "Before" leaves a
  // text to take away.
  void ApplyChanges(uint32_t flags, bool synced) override;
  // Only in display state 0: as OnKillFocusText; false (the dialog stays
  // open) for a text CheckPages refuses.
  bool Validate() override;
  // EN_UPDATE: the dialog's OK (item 1) enabled exactly while the text is
  // not empty; a text within "*MinLength:".."*MaxLength:" is stored in the
  // display information, a longer or shorter one undone; the undo buffer
  // emptied. 1.
  LRESULT StoreText(CMsgInfo& message) override;
  // EN_KILLFOCUS (when due: see edit_box.h): OnKillFocusText. 1.
  LRESULT OnKillFocus(CMsgInfo& message) override;

  // The stored text checked: accepted, it is written to the feature (a
  // refresh posted when that changed it); refused, the feature's value
  // comes back into the edit, ShowPagesError tells why and the edit takes
  // the focus back. The code.
  virtual int32_t OnKillFocusText(CMsgInfo* message);
  // Message 90 for a refusal: codes 1 to 3 with strings 4051 and 4052, 4
  // with 4053 and 4054, 5 with 4055 and 4056, naming the edit's feature;
  // nothing for 0.
  virtual void ShowPagesError(int32_t code);
  // CheckPageList of `text` with the feature's character rules
  // (single-byte) and page limits.
  virtual int32_t CheckPages(const std::u16string& text);

  Kppf::ICstHandler* GetCstHandler() const { return m_handler.get(); }

 private:
  std::unique_ptr<CCstHandler_InsertOptions> m_handler;
};

class CButton_AddSPPages : public CButton {
 public:
  using CButton::CButton;
  // The computed state; disabled (6) while the dialog's page edit
  // ("EDT_D036_InsertPages" for "BTN_D036_OK", else
  // "EDT_D037_ExceptionPages") is empty and either the Add Inserts dialog
  // is open with "InsertOptions" "After" or the Add Exceptions dialog is
  // open, and for a user without permission; hidden (7) when not in the
  // layout.
  void UpdateState() override;
};

// ---------------------------------------------------------------- the no-change controls

// The text of option `option` whose display text is `text`: for
// "SpecifySize" the text's two "%s" filled with the first paper set's
// custom width and length in millimetres ("SPCustomPageWidth",
// "SPCustomPageLength" / 10), at most 256 characters; otherwise `text`.
std::u16string SPPaperOptionText(Kppf::IDataMgr* dataMgr, const std::string& option, const std::u16string& text);

class CDspInfo_NoChange : public CDspInfo_Select {
 public:
  using CDspInfo_Select::CDspInfo_Select;
  using CDspInfo_Select::GetDisplayText;

  // The base binding; on a change the companion becomes the feature's name
  // followed by "NoChange".
  bool SetFeature(const std::string& name) override;
  // The no-change entry {"NoChange", string 54210, 0} first, then the
  // feature's options.
  bool LoadOptions(std::vector<DspOption>& list) override;
  // The companion "On": entry 0; otherwise the base.
  bool SyncFromModel() override;
  // Entry 0 selected: the companion "On" (a change when it was not).
  // Otherwise the companion "Off", then the base write.
  bool ApplyToModel() override;
  // Entry 0: the companion "On" (changed); another entry: the companion
  // "Off", then the base selection. The entry already selected: false.
  bool SelectIndex(Kppf::CCstMessageCreator* creator, uint32_t position) override;
  // GetDisplayText(index).
  const std::u16string& GetOptionText(uint32_t index) override;

  // The entry's display text (SPPaperOptionText), kept in the text buffer.
  virtual const std::u16string& GetDisplayText(uint32_t index);
  virtual const std::string& GetCompanionName();

 private:
  std::string m_companion;
  std::u16string m_textBuffer;
};

class CDspInfo_SPPaper : public CDspInfo_Select {
 public:
  using CDspInfo_Select::CDspInfo_Select;
  using CDspInfo_Select::GetDisplayText;
  const std::u16string& GetOptionText(uint32_t index) override;
  virtual const std::u16string& GetDisplayText(uint32_t index);

 private:
  std::u16string m_textBuffer;
};

class CComboBox_NoChange : public CComboBox {
 public:
  using CComboBox::CComboBox;
  // True at once when bound. Otherwise a CDspInfo_NoChange while several
  // elements are edited, else a CDspInfo_SPPaper; the tooltip; false
  // (hidden) when the control is not in the layout.
  bool Initialize(CToolTip* toolTip) override;
  // The base's selection; then a paper of either set turns the inserters
  // "Off" (first set only) and, with "CoverOptions" "Both", is copied to
  // the other set (plain writes). The refresh is posted. 1.
  LRESULT OnSelEndOk(CMsgInfo& message) override;
  virtual bool IsEditingSeveral();
};

class CSelectOptionBitmap_NoChange : public CSelectOptionBitmap {
 public:
  using CSelectOptionBitmap::CSelectOptionBitmap;
  // As CComboBox_NoChange, else the feature's display information without
  // a constraint side.
  bool Initialize(CToolTip* toolTip) override;
  // GetBitmapID.
  uint32_t GetBitmapNumber() override;
  // The selected option's picture (the second value of its "*Bitmap:", 0
  // without one); for the no-change entry 54227 when the next entry's
  // option has a picture, else 0.
  virtual uint32_t GetBitmapID();
  virtual bool IsEditingSeveral();
};

class CButton_DefaultSPPaper : public CButton {
 public:
  using CButton::CButton;
  // CUICmd_Default_SP over the button's dialog; then, while several are
  // edited, the no-change flags of the paper ("SPPaperSizeNoChange",
  // "SPPaperColorNoChange", "SPPaperTypeNoChange"; for "BTN_D037_Defaults"
  // also "ExceptionDuplexNoChange") back to "On"; otherwise, with
  // "CoverOptions" "Both", the paper selection dialog's Defaults copy the
  // set they reset to the other one.
  void OnDefault() override;
  virtual bool IsEditingSeveral();
};

}  // namespace sheetui
