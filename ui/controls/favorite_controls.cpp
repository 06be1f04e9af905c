/*
 * Builds the saved-settings combo box, handing the same data manager to the base box and the
 * embedded favorites command.
 */
#include "ui/controls/favorite_controls.h"

namespace sheetui {

CComboBox_SelectFavoriteName::CComboBox_SelectFavoriteName(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr,
                                                           HWND dialog, const std::string& name)
    : CComboBox(owner, dataMgr, dialog, name), m_favorite(dataMgr) {}

}  // namespace sheetui
