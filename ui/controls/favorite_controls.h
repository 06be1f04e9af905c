// Feature controls of the saved settings (favorites) on the document tabs.
//
//   CComboBox_SelectFavoriteName  the list of saved settings on the paper
//                                 and output tab and the basic tab. It
//                                 embeds the favorites command through
//                                 which it reads and applies them, made on
//                                 the data manager when the box is made and
//                                 ended with it. Until the favorites' own
//                                 list behaviour comes, it lists its
//                                 feature's options as a combo box does.
#pragma once

#include <string>

#include "ui/dialogs/combo_box.h"
#include "ui/favorites/ui_cmd_favorite.h"

namespace sheetui {

class CComboBox_SelectFavoriteName : public CComboBox {
 public:
  CComboBox_SelectFavoriteName(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                               const std::string& name);

  CUICmd_Favorite& GetFavoriteCommand() { return m_favorite; }

 private:
  CUICmd_Favorite m_favorite;
};

}  // namespace sheetui
