// The list and the two edits of the Edit Settings dialog
// ("DLG_D048_EditSetting"), over the dialog's working list.
//
//   CListBox_FavoriteList          the working list's names; picking a row
//                                  selects that entry. Each row shows the
//                                  entry's icon (20642 for a user entry, the
//                                  "*Bitmap:" of a built-in) and its name;
//                                  the vertical scroll bar shows only while
//                                  the rows do not fit.
//   CEditBox_SettingName           the selected entry's name: a text the
//                                  model's checks refuse shows message 24
//                                  and the name comes back; another entry's
//                                  name shows message 57 and stays typed
//                                  (OK is refused while it does); a new name
//                                  renames the entry.
//   CEditBox_CommentEdit           the selected entry's comment.
//   CDspInfo_FavoriteNameEdit,
//   CDspInfo_FavoriteCommentEdit   their display information: the text is
//                                  the selected entry's name or comment.
//
// Both edits cut a typed text to the byte limit of their feature in the
// model's code page and pass their key messages through the Delete-key
// filter first. Each control's state comes from CCstHandler_EditSetting.
// UI thread only.
#pragma once

#include <memory>
#include <string>

#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/edit_box.h"
#include "ui/dialogs/list_box.h"
#include "ui/favorites/edit_setting_list.h"

namespace sheetui {

class CFavoriteDataCache;

// What the list tells the debugger after each change it shows: the prefix,
// its layout name, ", item " and its dialog item, ":", then one line per
// entry in list order: "* " for the selected entry or two blanks, the name,
// and " (built-in)" or " (user)".
inline constexpr char16_t kFavoriteListTrace[] = u"Favorite list: ";

class CDspInfo_FavoriteNameEdit : public CDspInfo_Text {
 public:
  // `list` is not owned and outlives this.
  CDspInfo_FavoriteNameEdit(Kppf::IDataMgr* dataMgr, Kppf::ICstHandler* cstHandler, CFavoriteDataCache* list);
  // The model's "FavoriteNameEdit" becomes the selected entry's name. The
  // text becomes that name (true when it was another) once another entry
  // is selected or the entry's name changed; a text typed over the same
  // entry's name stays.
  bool SyncFromModel() override;

 private:
  CFavoriteDataCache* m_list;
  const void* m_shownEntry = nullptr;  // the entry and name the text was set from
  std::u16string m_shownName;
};

class CDspInfo_FavoriteCommentEdit : public CDspInfo_Text {
 public:
  CDspInfo_FavoriteCommentEdit(Kppf::IDataMgr* dataMgr, Kppf::ICstHandler* cstHandler, CFavoriteDataCache* list);
  // The selected entry's comment; true when the text was another.
  bool SyncFromModel() override;
  // The text to the model (the base's), and to the selected entry's
  // comment when that differs; true when either changed.
  bool ApplyToModel() override;

 private:
  CFavoriteDataCache* m_list;
};

class CListBox_FavoriteList : public CListBox {
 public:
  // `list` is not owned and outlives the control.
  CListBox_FavoriteList(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                        CFavoriteDataCache* list);
  ~CListBox_FavoriteList() override;

  // Once: a CDspInfo_SelectFavoriteList over the working list, the window
  // registered with `toolTip`; false, hidden, when the control is not in
  // the layout.
  bool Initialize(CToolTip* toolTip) override;
  // The picked row becomes the working list's selected entry; the refresh
  // is posted. 1 (0 without a row picked).
  LRESULT OnSelChange(CMsgInfo& message) override;
  // The base's, the list repainted; after a change of the content or the
  // state, the vertical scroll bar shown exactly while the client area
  // holds fewer rows than the list (ShowScrollBarForRows). The entries are
  // told to the debugger (kFavoriteListTrace) whenever that text changed.
  void ApplyChanges(uint32_t flags, bool synced) override;
  // The entry's icon (DrawItemIcon) in place of the state icon.
  void DrawStateIcon(DRAWITEMSTRUCT* item) override;
  // The entry's name from the small icon's width + 1, one line, centred,
  // no access keys, transparent.
  void DrawItemText(DRAWITEMSTRUCT* item) override;
  // The icon of the row's entry (FavoriteIconId), loaded from the layout
  // module that holds the favorites' icon group, at the row's left - 2 and
  // top - 2 in the system's icon size; nothing when it does not load.
  virtual void DrawItemIcon(DRAWITEMSTRUCT* item);

  CFavoriteDataCache* GetList() { return m_list; }
  // The row height the scroll-bar rule used (0 before the first).
  int GetRowHeight() const { return m_rowHeight; }

 private:
  void TraceEntries();

  CFavoriteDataCache* m_list;
  int m_rowHeight = 0;
  std::u16string m_traced;  // the entries as last told
};

// The two edits' common part: the display information made at the first
// Initialize, the Delete-key filter, the state handler.
class CEditBox_FavoriteText : public CEditBoxMBCS {
 public:
  CEditBox_FavoriteText(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                        CFavoriteDataCache* list);
  ~CEditBox_FavoriteText() override;

  // Once: a CCstHandler_EditSetting and the display information of
  // MakeDspInfo, the window registered with `toolTip`; false, hidden, when
  // the control is not in the layout.
  bool Initialize(CToolTip* toolTip) override;
  // CHotKeyEvent_DeleteAction first (handled: 0); then the window's own
  // procedure; E_FAIL without one.
  LRESULT WindowProc(CMsgInfo& message) override;

  CFavoriteDataCache* GetList() { return m_list; }

 protected:
  virtual std::unique_ptr<CDspInfo> MakeDspInfo(Kppf::ICstHandler* handler) = 0;

  CFavoriteDataCache* m_list;
  std::unique_ptr<CCstHandler_EditSetting> m_handler;
};

class CEditBox_SettingName : public CEditBox_FavoriteText {
 public:
  using CEditBox_FavoriteText::CEditBox_FavoriteText;

  // The characters the model accepts, the length within the feature's
  // limits, and a non-empty text not made of white space only.
  bool IsTextValid(const std::u16string& text) override;
  // When due (ShouldCheck): a refused text brings the entry's name back
  // and shows message 24; another entry's name shows message 57 and stays;
  // the focus stays in both cases. A new name renames the selected entry
  // and posts the refresh. 1.
  LRESULT OnKillFocus(CMsgInfo& message) override;
  // At OK, only in display state 0: another entry's name (57) or a refused
  // text (24, the entry's name back) keeps the focus here and answers
  // false.
  bool Validate() override;

 protected:
  std::unique_ptr<CDspInfo> MakeDspInfo(Kppf::ICstHandler* handler) override;

 private:
  // Message 57 with `name`, the kill-focus check held off meanwhile.
  void ShowNameInUse(const std::u16string& name);
  // The selected entry's name (empty without one).
  std::u16string SelectedName();
};

class CEditBox_CommentEdit : public CEditBox_FavoriteText {
 public:
  using CEditBox_FavoriteText::CEditBox_FavoriteText;

  // The base's; the selected entry's comment is the last accepted text.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // The last accepted text follows the entry shown: another entry
  // selected, its comment is the text a refused one falls back to.
  void UpdateAppearance() override;
  // The last accepted text becomes the selected entry's comment; then the
  // base's check: an accepted text goes to the model and the entry, a
  // refused one shows message 24 and the comment comes back.
  LRESULT OnKillFocus(CMsgInfo& message) override;

 protected:
  std::unique_ptr<CDspInfo> MakeDspInfo(Kppf::ICstHandler* handler) override;

 private:
  // The entry whose comment the edit showed last.
  const void* m_shownEntry = nullptr;
};

}  // namespace sheetui
