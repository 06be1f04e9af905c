// The stored forms of the custom paper-size dialog: the list of both stores
// ("LST_D052_CustomFormListView") and the buttons that save the form in the
// boxes and delete the selected one (ui/paper/custom_form_store.h does the
// storing). The stores change at once, whatever the dialog's end.
//
//   CListView_FormList         three columns: an icon for a shared form,
//                              the name, the size; filled again only when
//                              the stores changed; a selection loads that
//                              form into the boxes, none resets them
//   CButton_SaveCustomForm     SaveCustomForm, the focus on the box it names
//   CButton_DeleteCustomForm   over CCstHandler_DeleteCustomForm; after a
//                              delete of the last form the focus moves on
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "compat/image_list.h"
#include "framework/model/form_record.h"
#include "ui/dialogs/button.h"
#include "ui/dialogs/list_box.h"
#include "ui/paper/custom_form_rules.h"

namespace Kppf {
class CForm;
}

namespace sheetui {

// The list's column titles (strings) and the icon of a shared form (in the
// layout modules).
inline constexpr UINT kFormListNameTitleId = 20487;
inline constexpr UINT kFormListSizeTitleId = 20488;
inline constexpr UINT kSharedFormIconId = 20503;

class CListView_FormList : public CListView {
 public:
  CListView_FormList(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                     UINT stringId, Kppf::CForm* forms);
  ~CListView_FormList() override;

  // The base's, without registering a tooltip.
  bool Initialize(CToolTip* toolTip) override;
  // Report style with grid lines and full-row selection, the three columns
  // at 1/10, 5/10 and 4/10 of the width, then Refresh.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // Both stores read; filled again when they differ from what is shown;
  // the tab stop only with rows (the first focused while none is
  // selected). False when the stores cannot be read.
  LRESULT Refresh(CMsgInfo* message) override;
  // A change of the selection: no selection resets the boxes for a new
  // form, a selected row loads its form. 1.
  LRESULT OnItemChanged(CMsgInfo& message) override;

  const std::vector<Kppf::FormRecord>& GetShownForms() const { return m_shown; }

 private:
  void Refill();
  void SetColumnWidths();

  Kppf::CForm* m_forms;
  std::vector<Kppf::FormRecord> m_shown;
  HIMAGELIST m_images = nullptr;
  bool m_filling = false;
};

class CButton_SaveCustomForm : public CButton {
 public:
  CButton_SaveCustomForm(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                         const std::string& page, Kppf::CForm* forms);
  // SaveCustomForm; the box it names gets the focus; a refresh posted. 1.
  LRESULT OnCommand(CMsgInfo& message) override;

 private:
  Kppf::CForm* m_forms;
};

class CButton_DeleteCustomForm : public CButton {
 public:
  CButton_DeleteCustomForm(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                           const std::string& name, const std::string& page, Kppf::CForm* forms);
  ~CButton_DeleteCustomForm() override;
  bool Initialize(CToolTip* toolTip) override;
  // Nothing (0) without a selected stored form. Otherwise message 97; on
  // Yes the button's change through the rules, the delete, the boxes reset,
  // the focus moved on when no form is left, a refresh posted. 1.
  LRESULT OnCommand(CMsgInfo& message) override;

 private:
  Kppf::CForm* m_forms;
  std::unique_ptr<CCstHandler_DeleteCustomForm> m_handler;
};

}  // namespace sheetui
