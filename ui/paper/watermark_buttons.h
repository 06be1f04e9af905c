// The watermark list and its buttons on the watermark-and-form tab
// (TAB_T014_WatermarkForm).
//
//   CButton_NewWM (ui/controls/watermark_controls.h)  below the largest
//                        total of watermarks "IsNewWatermark" becomes
//                        "True" and the editor opens; at it message 29
//                        names the largest number of user watermarks
//   CButton_EditWM       "IsNewWatermark" "False", then the editor
//   CButton_DelWM        disabled for a predefined watermark; a click asks
//                        message 36 and deletes the user watermark on OK;
//                        the page is refreshed either way
//   CButton_DefaultT014  the page's defaults, then those of the editor
//                        layout "DLG_D026_EditWatermark" and its children
//   CListBox_WaterMark   the list over CDspInfo_WaterMarkList; a double
//                        click acts as a click on an enabled Edit button;
//                        choosing a watermark while emphasis printing is on
//                        asks message 08 which of the two stays
#pragma once

#include <cstdint>
#include <string>

#include "ui/dialogs/button.h"
#include "ui/dialogs/list_box.h"
#include "ui/dialogs/ui_command.h"

namespace Kppf {
class CWaterMarkList;
}  // namespace Kppf

namespace sheetui {

inline constexpr char kEmphasisFeature[] = "UniversalEmphasisPrint";
inline constexpr char kEditWatermarkLayout[] = "DLG_D026_EditWatermark";
inline constexpr char kWatermarkListItem[] = "LST_T014_Watermark";
inline constexpr char kEditWatermarkButton[] = "BTN_T014_EditWatermark";

// The watermark list has room for one more: the total is below the largest
// total (unsigned). False without a list.
bool MayAddWatermark(Kppf::CWaterMarkList* list, Kppf::IDataMgr* dataMgr);
// The delete button's state: `state` when it is hidden (7) or disabled
// (6) already, else 6 for a predefined watermark.
int32_t DeleteButtonState(int32_t state, bool predefined);

class CButton_EditWM : public CButton {
 public:
  using CButton::CButton;
  LRESULT OnCommand(CMsgInfo& message) override;
};

class CButton_DelWM : public CButton {
 public:
  // `list` is not owned; null: the data manager's process-wide list, looked
  // up at each use (the process may renew it while the page lives).
  CButton_DelWM(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                const std::string& page, Kppf::CWaterMarkList* list)
      : CButton(owner, dataMgr, dialog, name, page), m_list(list) {}

  // DeleteButtonState over the current "wmName", then the base.
  void SetState(int32_t state, HWND window) override;
  // Message 36 for "wmName"; on OK the user watermark is deleted and the
  // list takes the focus. The page refresh is posted whatever the answer.
  // True when the user cancelled or the deletion succeeded.
  LRESULT OnCommand(CMsgInfo& message) override;

 private:
  Kppf::CWaterMarkList* List();

  Kppf::CWaterMarkList* m_list;
};

class CButton_DefaultT014 : public CButton {
 public:
  using CButton::CButton;
  // The page's defaults, then CUICmd_Default_T014 over the editor layout
  // (document settings).
  void OnDefault() override;
};

class CListBox_WaterMark : public CListBox {
 public:
  using CListBox::CListBox;
  // Once: a CDspInfo_WaterMarkList, bound to the control's feature at the
  // first refresh (which fills the window); hidden (false) when the feature
  // is not in the layout.
  bool Initialize(CToolTip* toolTip) override;
  // LBN_DBLCLK: OnDoubleClick. Otherwise the list's own handling, then the
  // preview settings set up anew once the list has been refreshed (not for
  // the focus it takes when the page is made, before the tab's activation).
  LRESULT OnCommand(CMsgInfo& message) override;
  // When ResolveEmphasisConflict cleared the watermark the selection is
  // read from the model again.
  void ApplyChanges(uint32_t flags, bool synced) override;
  using CListBox::OnDoubleClick;
  // 0 when the Edit button is not in the layout; otherwise 1, and a
  // WM_COMMAND of its id posted to the page when it is enabled.
  virtual LRESULT OnDoubleClick();
  // A watermark chosen while "UniversalEmphasisPrint" is not "None": message
  // 08 (with its do-not-show check box). Yes: emphasis printing "None",
  // false. No: "wmName" emptied, the page refresh posted, true.
  virtual bool ResolveEmphasisConflict();
};

}  // namespace sheetui
