// The Edit Settings dialog ("DLG_D048_EditSetting"): the saved settings of
// the printer as a working list that is reordered, renamed, commented,
// deleted, read from and saved into export files, and written into the
// store when the dialog closes with OK (a deletion reaches the store at
// once). The controls reach the working list through the dialog's user
// data.
//
//   CDlgEditSetting                the dialog: owns the working list; OK is
//                                  taken once every control accepts and no
//                                  two entries share a name (message 57,
//                                  the later one selected and the name edit
//                                  focused); the commit runs as the window
//                                  is destroyed.
//   CButton_FavoriteUp / _Down     move the selected entry; a focused one
//                                  that becomes disabled hands the focus on.
//   CButton_FavoriteDelete         deletes the selected entry after message
//                                  36.
//   CButton_FavoriteFileRead       reads an entry from an export file.
//   CButton_OpenFavoriteFileSave   saves the selected entry into one.
//   CDspInfo_SelectFavoriteList    the list's options: the working list's
//                                  names in list order, the selection its
//                                  selected entry.
//
// Each button's state comes from CCstHandler_EditSetting. UI thread only.
#pragma once

#include <memory>
#include <string>

#include "ui/dialogs/button.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/dsp_dlg.h"
#include "ui/favorites/edit_setting_list.h"

namespace sheetui {

class CFavoriteDataCache;

class CDlgEditSetting : public CDspDlg {
 public:
  // Makes the working list over `dataMgr` (loaded from the store) and hands
  // it to the controls as the dialog's user data.
  CDlgEditSetting(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission);
  // The working list goes before the dialog.
  ~CDlgEditSetting() override;

  // Refused (0) while two entries share a name, or while a control does
  // not accept; otherwise the OK flag is set and the dialog ends with IDOK.
  LRESULT OnOK(CMsgInfo& message) override;
  // With the OK flag: the commit (CommitFavoriteList), the flag cleared.
  // Then the base's.
  LRESULT OnDestroy(CMsgInfo& message) override;

  CFavoriteDataCache* GetList() { return m_list.get(); }
  bool IsOkSet() const { return m_ok; }

 private:
  // Gives the focus to the control of `layoutName`.
  void FocusControl(const std::string& layoutName);

  std::unique_ptr<CFavoriteDataCache> m_list;
  bool m_ok = false;
};

class CDspInfo_SelectFavoriteList : public CDspInfo_Select {
 public:
  // `list` is not owned and outlives this.
  CDspInfo_SelectFavoriteList(Kppf::IDataMgr* dataMgr, Kppf::ICstHandler* cstHandler, CFavoriteDataCache* list);

  // Unchanged (false) while the options are the names of the list one by
  // one; otherwise filled anew (FillOptions): true.
  bool UpdateOptions() override;
  // The list's selected entry, entry 0 when that is not listed; true when
  // the selection changed.
  bool SyncFromModel() override;
  // Nothing is written: the names are no options of the model.
  bool ApplyToModel() override;
  // The entry at the visible `position` becomes the selection and the
  // list's selected entry; false when it was selected already.
  bool SelectIndex(Kppf::CCstMessageCreator* creator, uint32_t position) override;
  // The names of the list, each with an empty keyword and state 0.
  bool LoadOptions(std::vector<DspOption>& options) override;
  virtual void FillOptions();

 private:
  CFavoriteDataCache* m_list;
};

// The dialog item of a layout name (its "Resource" ID); null without one.
HWND EditSettingItem(Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& layoutName);

class CButton_FavoriteUp : public CButton {
 public:
  // `list` is not owned and outlives the button.
  CButton_FavoriteUp(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                     const std::string& page, CFavoriteDataCache* list);
  ~CButton_FavoriteUp() override;

  // Once: the base's binding, then a display information for the button's
  // feature whose states CCstHandler_EditSetting answers.
  bool Initialize(CToolTip* toolTip) override;
  // A focused button that becomes disabled sends WM_NEXTDLGCTL to the
  // dialog first; then the base's.
  void UpdateState() override;
  // Moves the selected entry towards the start (Down: the end) and posts
  // the refresh; an entry an earlier one shares its name with does not
  // move and the button keeps the focus. 1.
  LRESULT OnCommand(CMsgInfo& message) override;

  CFavoriteDataCache* GetList() { return m_list; }

 protected:
  virtual bool MovesUp() const { return true; }
  CFavoriteDataCache* m_list;
  std::unique_ptr<CCstHandler_EditSetting> m_handler;
};

class CButton_FavoriteDown : public CButton_FavoriteUp {
 public:
  using CButton_FavoriteUp::CButton_FavoriteUp;

 protected:
  bool MovesUp() const override { return false; }
};

class CButton_FavoriteDelete : public CButton_FavoriteUp {
 public:
  using CButton_FavoriteUp::CButton_FavoriteUp;
  // Message 36 with the selected entry's name; at OK the entry deleted
  // (CFavoriteDataCache::DeleteSelected). The refresh posted; 1.
  LRESULT OnCommand(CMsgInfo& message) override;
};

class CButton_FavoriteFileRead : public CButton_FavoriteUp {
 public:
  using CButton_FavoriteUp::CButton_FavoriteUp;
  // ReadFavoriteFromFile; the refresh posted; the focus to this button, or
  // to the name edit when the entry read shares a listed name. 1.
  LRESULT OnCommand(CMsgInfo& message) override;
};

class CButton_OpenFavoriteFileSave : public CButton_FavoriteUp {
 public:
  using CButton_FavoriteUp::CButton_FavoriteUp;
  // SaveFavoriteToFile, the refresh posted, the focus back here. 1.
  LRESULT OnCommand(CMsgInfo& message) override;
};

}  // namespace sheetui
