// The favorites combo of the document tabs ("CMB_T003_SelectFavoriteName",
// "CMB_T013_SelectFavoriteName") and its display information.
//
//   CDspInfo_SelectFavoriteName   the stored entry names as options (empty
//                                 keyword, the name as text, state 0); the
//                                 selection follows "FavoriteCurrentSelName",
//                                 which gets the display name of the
//                                 "FavoriteDefaultList" default when it is
//                                 empty.
//   CComboBox_SelectFavoriteName  the list on the tab. Choosing an entry
//                                 applies its values (ApplyFavorite: the
//                                 values the customisation allows, then the
//                                 constraint engine's corrections, messages
//                                 112, 59 or 60, and on a confirmed 59 the
//                                 corrections written back into a user
//                                 entry) and makes it the current favorite.
//                                 Every refresh recomputes
//                                 "IsFavoriteChanged" against the registry;
//                                 while it is "True" the selection field
//                                 shows the marker (string 20627) before the
//                                 name. Each row carries the entry's icon
//                                 (20642 for a user entry, the "*Bitmap:"
//                                 of a built-in); the tooltip is the current
//                                 favorite's comment.
//
// The values applied are never logged: a secret feature's value comes back
// revealed from the store.
#pragma once

#include <cstdint>
#include <string>

#include "ui/dialogs/combo_box.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/favorites/ui_cmd_favorite.h"

namespace sheetui {

// The icon of a user entry, and the icon group a layout module must hold
// to serve the favorites' icons.
inline constexpr UINT kFavoriteUserIcon = 20642;
inline constexpr UINT kFavoriteIconGroup = 20503;
// The marker before the name of a changed favorite.
inline constexpr UINT kFavoriteChangedMarker = 20627;
// The default header/footer font name.
inline constexpr UINT kDefaultHeaderFooterFont = 20540;

// The icon of the saved setting `name`: kFavoriteUserIcon for a user
// entry, for a built-in the number of its "*Bitmap:" (its first value, or
// the picture of a module reference, "module" and "id"); 0 when there is
// none.
UINT FavoriteIconId(Kppf::IDataMgr* dataMgr, CUICmd_Favorite& favorite, const std::u16string& name);
// Icon `id` (LoadIconW: shared, never destroyed) of the first layout module
// that holds the icon group kFavoriteIconGroup; null when it does not load.
HICON LoadFavoriteIcon(Kppf::IDataMgr* dataMgr, UINT id);

class CDspInfo_SelectFavoriteName : public CDspInfo_Select {
 public:
  using CDspInfo_Select::CDspInfo_Select;

  // CDspInfo::SetFeature; on a change the options are filled anew.
  bool SetFeature(const std::string& name) override;
  // False when the stored names equal the options one by one; otherwise the
  // options are filled anew: true.
  bool UpdateOptions() override;
  // The option named by "FavoriteCurrentSelName" (index 0 when none is);
  // an empty name first becomes the display name of the "DefaultOption" of
  // "FavoriteDefaultList" (stored into the variable). True when the
  // selected index changed.
  bool SyncFromModel() override;
  // The stored names (ReadNames) appended as options in list order.
  virtual void FillOptions();
};

class CComboBox_SelectFavoriteName : public CComboBox {
 public:
  CComboBox_SelectFavoriteName(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                               const std::string& name);

  // True at once when bound. Otherwise the display information, the
  // tooltip (AddToolTip), the coil-punch move of the box and its title;
  // hidden (false) when the feature is not in the layout.
  bool Initialize(CToolTip* toolTip) override;
  // The pending changes, the selection from the model, UpdateChangedFlag,
  // a redraw, the changes applied and the tooltip's text. 0.
  LRESULT Refresh(CMsgInfo* message) override;
  // The chosen entry's name: ApplyFavorite, then "FavoriteCurrentSelName"
  // and the page's refresh. 1.
  LRESULT OnSelEndOk(CMsgInfo& message) override;
  // DrawItemIcon in place of the state icons.
  void DrawItemIcons(DRAWITEMSTRUCT* item) override;
  // BuildItemText after SetTextLeft, on one line, transparent.
  void DrawItemText(DRAWITEMSTRUCT* item) override;
  // UpdateToolTip.
  void UpdateToolTipText() override;

  // The row's icon (GetItemIconId), loaded with LoadIconW from the first
  // layout module that holds the icon group kFavoriteIconGroup, drawn at the
  // large-icon size one pixel up and left of the row; nothing when it does
  // not load.
  virtual void DrawItemIcon(DRAWITEMSTRUCT* item);
  // Applies the saved setting `name` (nothing for a name the store does not
  // hold).
  virtual void ApplyFavorite(const std::u16string& name);
  // "IsFavoriteChanged": "True" when a compared saved feature differs from
  // the current favorite's value, else "False".
  virtual void UpdateChangedFlag();
  // `text` cut to the "*MaxLength:" bytes of "FavoriteCurrentSelName" in
  // the ANSI code page, never inside a character; uncut without a limit.
  virtual std::u16string FitToMaxLength(const std::u16string& text);
  // Registers the box with the tooltip with the comment of the current
  // favorite; nothing without a tooltip.
  virtual void AddToolTip();
  // The same as a new text of the registered tool.
  virtual void UpdateToolTip();

  // FavoriteIconId of the entry `name`.
  UINT GetItemIconId(const std::u16string& name);
  // The text of the option `index`: its name; for the selection field while
  // "IsFavoriteChanged" is "True", the marker and the name, fitted.
  std::u16string BuildItemText(uint32_t index, bool selectionField);
  const std::u16string& GetComment() const { return m_comment; }
  CUICmd_Favorite& GetFavoriteCommand() { return m_favorite; }

 private:
  // The current favorite's name ("" when unread).
  std::u16string CurrentFavoriteName();

  std::u16string m_comment;
  CUICmd_Favorite m_favorite;
};

}  // namespace sheetui
