// The save dialog of the favorites under the PCL and QWL flavours
// ("DLG_D058_SaveSetting"), opened by the document tab's save button.
//
//   CDlgFavoriteSaveSetting           OK sets the save flag once every
//                                     control accepts; the settings are
//                                     saved as the window is destroyed
//                                     (Save), Cancel saves nothing.
//   CEditComboBox_Favoriate_PCLQWL    the name ("CMB_D058_SaveSettingName",
//                                     bound to "FavoriteNameSelect"): the
//                                     user entries for choosing, a new name
//                                     typed, cut at once to the maximum
//                                     bytes of the model's code page. At OK
//                                     a refused, built-in or existing name,
//                                     or a new one while the user entries
//                                     are at or above the options of
//                                     "SelectFavoriteName", keeps the dialog
//                                     open with message 24, 57 or 29.
//   CDspInfo_SaveSettings_EditComboBox its display information: the user
//                                     entries' names as options.
//   CEditBox_CommentSave              the comment ("EDT_D058_FavoriteCommentSave",
//                                     "FavoriteCommentSave"), starting with
//                                     the current favorite's comment.
//
// A save is not half done: when a write after the entry was created fails,
// the entry is deleted again and the failure is logged (an entry that was
// overwritten keeps what was written).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/dialogs/dsp_dlg.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/edit_box.h"
#include "ui/dialogs/edit_combo_box.h"

namespace sheetui {

class CUICmd_Favorite;

// The message flag the name box sets while it shows a message.
inline constexpr uint32_t kEditComboMessageShown = kEditComboNoCheck;

class CDlgFavoriteSaveSetting : public CDspDlg {
 public:
  CDlgFavoriteSaveSetting(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name,
                          bool permission);

  // CanClose: the save flag set and the dialog ended with IDOK; else 0 and
  // it stays open.
  LRESULT OnOK(CMsgInfo& message) override;
  // With the save flag: Save, the flag cleared. Then the base's.
  LRESULT OnDestroy(CMsgInfo& message) override;

  // The current settings saved under "FavoriteNameSelect" with the comment
  // "FavoriteCommentSave" (an existing entry's values cleared first, a new
  // one added last), each saved feature's current value written (defaults
  // left out); "FavoriteCurrentSelName" becomes the name. False, and for a
  // new entry the entry deleted again, when a store operation fails.
  virtual bool Save();
  // The store Save writes through (a new one each time).
  virtual std::unique_ptr<CUICmd_Favorite> CreateFavoriteCommand();

  bool IsSaveSet() const { return m_save; }
  void SetSave(bool save) { m_save = save; }

 private:
  bool m_save = false;
};

class CDspInfo_SaveSettings_EditComboBox : public CDspInfo_SelectText {
 public:
  using CDspInfo_SelectText::CDspInfo_SelectText;

  // The free-text binding; on a change the options are the user entries and
  // the text is emptied.
  bool SetFeature(const std::string& name) override;
  // False when the user entries' names equal the options one by one;
  // otherwise filled anew: true.
  bool UpdateOptions() override;
  // The user entries (CollectNames) as options (empty keyword, state 0).
  virtual void FillOptions();
};

class CEditComboBox_Favoriate_PCLQWL : public CEditComboBox_Favorite {
 public:
  using CEditComboBox_Favorite::CEditComboBox_Favorite;

  // Once: the string modules' names, the display information, the tooltip;
  // hidden (false) when the feature is not in the layout.
  bool Initialize(CToolTip* toolTip) override;
  // The flags cleared, the list filled and refreshed; then the current
  // favorite's name as the text (empty for a built-in one).
  LRESULT InitDisplay(CMsgInfo* message) override;
  // The string checker of the feature, the field limited to its length.
  void UpdateContent(uint32_t flags, bool synced) override;
  // The text typed, cut to the maximum bytes (and put back when cut).
  LRESULT OnEditUpdate(CMsgInfo& message) override;
  // A list entry chosen: selected, its text the display text and the
  // model's name; the refresh posted.
  LRESULT OnSelEndOk(CMsgInfo& message) override;
  // Unless the check is skipped: a refused text shows message 24 and is
  // undone, the focus back in the field; an accepted one goes to the model
  // and becomes the last accepted text. The undo buffer is emptied.
  LRESULT OnEditKillFocus(CMsgInfo& message) override;
  // The check at OK (24, 24, 57, 29 in that order). An accepted name is
  // the model's "FavoriteNameSelect", which the save reads.
  bool Validate() override;
  uint32_t GetMaxLength() override;
  uint32_t GetMinLength() override;

  const std::u16string& GetLastAccepted() const { return m_lastAccepted; }
  const std::u16string& GetStringDlls() const { return m_stringDlls; }

 private:
  // Gives the focus back to the field.
  void Refocus();

  std::u16string m_stringDlls;
  std::u16string m_lastAccepted;
};

class CEditBox_CommentSave : public CEditBoxMBCS {
 public:
  using CEditBoxMBCS::CEditBoxMBCS;

  // "FavoriteCommentSave" becomes the comment of the current favorite ("" when
  // it has none), then the base's first display.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // The text (at most 1,023 characters) into the display information, cut
  // to the maximum bytes; a cut text is put back into the field. 1.
  LRESULT StoreText(CMsgInfo& message) override;
};

}  // namespace sheetui
