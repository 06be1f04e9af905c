// The save and load dialogs of the saved settings under the PostScript
// core driver ("DLG_D018_SaveSetting", "DLG_D019_LoadSetting") and their
// controls. The name worked on travels through "SettingName": the controls
// write it, the OK handlers save or load the setting of that name (kind 5
// of the data manager's SaveSettings and LoadSettings).
//
//   CDlgSaveSetting            keeps the display information of its name box
//                              (CDspFavoriteInfo) as its user data, for the
//                              control factory, and deletes it with the
//                              dialog. OK saves under a new name while fewer
//                              than GetMaxCount names are saved, or
//                              overwrites a saved one after message 30.
//   CDlgLoadSetting            OK loads the setting, puts the features the
//                              customisation fixes back on their defaults
//                              (message 112), re-solves the document's
//                              opening rules and, after message 59, saves
//                              the corrected setting under the same name.
//   CEditComboBox_Favorite_PS  the name box of the save dialog: the saved
//                              names (at most GetMaxCount) and, last, the
//                              placeholder entry (the display text of the
//                              bound feature's first option), which stands
//                              for no saved setting and counts as an empty
//                              name when typed.
//   CComboBox_Favorite_PS      the load dialog's box: the same list, its
//                              first display selecting "SettingName".
//   CButton_DeleteSetting      deletes the saved setting "SettingName" after
//                              message 36; enabled only while that name is a
//                              saved one (CCstHandler_DeleteSetting).
//   CButton_FavoriteOk_PS      the save dialog's OK button: disabled at first,
//                              enabled while the name box holds a name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/constraints/cst_handler_override.h"
#include "ui/dialogs/button.h"
#include "ui/dialogs/dsp_dlg.h"
#include "ui/dialogs/edit_combo_box.h"

namespace Kppf {
class CFavoriteRegInfo;
}  // namespace Kppf

namespace sheetui {

class CDspFavoriteInfo;
class CFavoriteUIInfo;

// The state of the Delete button while "SettingName" is no saved name.
inline constexpr int32_t kDeleteSettingDisabledState = 8;

class CDlgSaveSetting : public CDspDlg {
 public:
  // The dialog, then the display information of "CMB_D018_SaveSettingName"
  // (its "Resource" as the dialog item id; 0 without one) for the data
  // manager's printer, kept as the user data.
  CDlgSaveSetting(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission);
  // ReleaseDspInfo.
  ~CDlgSaveSetting() override;

  // Stays open (0) when a control refuses, "SettingName" is empty (24), an
  // overwrite is not confirmed (30) or a new name finds the list full (29);
  // otherwise saves (kind 5) and ends the dialog with IDOK.
  LRESULT OnOK(CMsgInfo& message) override;

  // Deletes the display information and clears the user data.
  void ReleaseDspInfo();
  CDspFavoriteInfo* GetFavoriteInfo() const { return m_favoriteInfo.get(); }

 protected:
  // The same for the name box `nameBox`.
  CDlgSaveSetting(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission,
                  const char* nameBox);
  // The "String" resource modules of the messages.
  std::u16string StringDlls();
  // The focus to the name box.
  void FocusNameBox();

 private:
  std::unique_ptr<CDspFavoriteInfo> m_favoriteInfo;
};

class CDlgLoadSetting : public CDlgSaveSetting {
 public:
  // As the save dialog, for "CMB_D019_LoadSettingName".
  CDlgLoadSetting(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission);

  // The load (twice), the fixed features reset, the opening rules solved
  // and applied, "SettingName" kept; a correction of a feature that counts
  // and has a name asks 59, OK saves the setting back. Ends with IDOK; 0
  // when a control refuses.
  LRESULT OnOK(CMsgInfo& message) override;
  // Every document feature (its "*Featuretype:" "DOC_PROPERTY" or none) that
  // the customisation holds at its default goes back to its "DefaultOption";
  // message 112 when one of them had another option.
  virtual void ResetFixedDocumentFeatures();
};

class CEditComboBox_Favorite_PS : public CEditComboBox_Favorite {
 public:
  // Neither `regInfo` nor `uiInfo` is owned: the dialog's display
  // information holds them.
  CEditComboBox_Favorite_PS(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                            Kppf::CFavoriteRegInfo* regInfo, CFavoriteUIInfo* uiInfo);

  // Disabled or hidden: "SettingName" empty, true. Otherwise an accepted
  // name (the placeholder: an empty one) becomes "SettingName"; a refused
  // one shows 24, the old "SettingName" goes back into the field: false.
  bool Validate() override;
  // Validate for a text, true for an empty field.
  bool CanLeave() override;
  // The list filled; with a change "SettingName" starts empty; the state;
  // the refresh.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // The framework's changes, then, while the list is to be filled again,
  // the saved names and the placeholder (the content reported changed).
  uint32_t CollectChanges() override;
  // The field limited to the maximum length and the checker of
  // "SettingName".
  void UpdateContent(uint32_t flags, bool synced) override;
  // With a change: the list's selection, the state and "SettingName" from
  // the selected option; then the content and the state.
  void ApplyChanges(uint32_t flags, bool synced) override;
  // The chosen entry selected and written to "SettingName"; the refresh.
  LRESULT OnSelEndOk(CMsgInfo& message) override;
  // The saved name, or the placeholder text, on one line.
  void DrawItemText(DRAWITEMSTRUCT* item) override;
  // The text cut to the maximum bytes (the caret after it), then
  // EnableSaveButton.
  LRESULT OnEditUpdate(CMsgInfo& message) override;
  // Unless the check is skipped or a message is up: an accepted text (the
  // placeholder: empty) becomes "SettingName", a refused one shows 24 and
  // the old name goes back; the option of the text is selected and the
  // refresh asked for.
  LRESULT OnEditKillFocus(CMsgInfo& message) override;
  // The field's messages through the delete-action hot keys (Alt+D keeps
  // the focus while the box may not be left), then its own procedure.
  LRESULT WindowProc(CMsgInfo& message) override;
  uint32_t GetMaxLength() override;
  uint32_t GetMinLength() override;

  // "SettingName" = the saved name at `index`, "" for any other index.
  virtual void SetSettingName(uint32_t index);
  // The save dialog's OK button enabled while the field holds a name.
  virtual void EnableSaveButton();
  // The placeholder entry's text.
  std::u16string GetPlaceholderText();

  uint32_t GetNameCount() const { return m_nameCount; }
  bool IsBusy() const { return m_busy; }

 protected:
  // The list filled again when it is to be: true when it was.
  bool FillList();
  // The option of `text`: its saved name's index, else the placeholder's.
  uint32_t IndexOfText(const std::u16string& text);
  // Shows message 24 for "SettingName" with the busy flag up.
  void ShowNameMessage();
  std::u16string ReadSettingName();
  std::u16string StringDlls();

  Kppf::CFavoriteRegInfo* m_regInfo;
  CFavoriteUIInfo* m_uiInfo;
  uint32_t m_nameCount = 0;
  bool m_busy = false;
  bool m_selectionEnded = false;
};

class CComboBox_Favorite_PS : public CEditComboBox_Favorite_PS {
 public:
  using CEditComboBox_Favorite_PS::CEditComboBox_Favorite_PS;
  // The list filled; with a change the option of "SettingName" selected
  // (through a message creator) and shown; the state; the refresh.
  LRESULT InitDisplay(CMsgInfo* message) override;
};

class CCstHandler_DeleteSetting : public Kppf::CCstHandler_Override {
 public:
  // Neither is owned.
  CCstHandler_DeleteSetting(Kppf::CFavoriteRegInfo* regInfo, Kppf::IDataMgr* dataMgr);
  // kDeleteSettingDisabledState unless "SettingName" is a saved name; then
  // the rules' state.
  int32_t GetFeatureState(const std::string& feature) override;

 private:
  Kppf::CFavoriteRegInfo* m_regInfo;
  Kppf::IDataMgr* m_dataMgr;
};

class CButton_DeleteSetting : public CButton {
 public:
  CButton_DeleteSetting(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                        const std::string& page, Kppf::CFavoriteRegInfo* regInfo, CFavoriteUIInfo* uiInfo);
  // The display information (which refers to the handler) goes first.
  ~CButton_DeleteSetting() override;

  // Once: the handler, the display information over it, the tooltip;
  // hidden (false) when the button is not in the layout.
  bool Initialize(CToolTip* toolTip) override;
  // Message 36 for "SettingName"; OK deletes the setting, marks the list to
  // be filled again, posts the refresh (the name box's id as wParam) and
  // focuses the name box. 1.
  LRESULT OnCommand(CMsgInfo& message) override;

  CCstHandler_DeleteSetting* GetCstHandler() const { return m_handler.get(); }

 private:
  Kppf::CFavoriteRegInfo* m_regInfo;
  CFavoriteUIInfo* m_uiInfo;
  std::unique_ptr<CCstHandler_DeleteSetting> m_handler;
};

class CButton_FavoriteOk_PS : public CButton {
 public:
  using CButton::CButton;
  // The refresh, then the button disabled.
  LRESULT InitDisplay(CMsgInfo* message) override;
};

}  // namespace sheetui
