// The page and dialog classes of particular layout names, as far as the
// factories make them (ui/entry/dsp_creator.h): what their construction and
// destruction do for the sheet around them. The rest of each class (its
// controls' special handling, its own checks) comes with the part of the
// interface it belongs to; until then they behave as the generic tab or
// dialog.
//
//   CTabFax            the fax tab: "IsOpenFaxTab" is "True" while it is the
//                      current page
//   CDlgSaveSetting,   the save and load dialogs of the saved settings
//   CDlgLoadSetting    (ui/favorites/favorite_ps_dialogs.h)
//   CDlgEditWatermark  the watermark editor
//                      (ui/watermark/edit_watermark_dialog.h)
//   the dialogs that mark themselves open (CDspMarkedDlg): each sets its
//                      model variable to "False" when it is deleted, however
//                      the dialog ended (the trimmer dialog is one of them:
//                      ui/paper/trimmer_dialog.h; so are the booklet dialog,
//                      ui/tabs/booklet_dialog.h, the folding and
//                      transparency-separator dialogs, ui/tabs/folding_dialog.h,
//                      and the poster and booklet dialog,
//                      ui/paper/poster_dialog.h)
#pragma once

#include <memory>
#include <string>

#include "ui/dialogs/dsp_dlg.h"
#include "ui/dialogs/dsp_tab.h"
#include "ui/favorites/favorite_ps_dialogs.h"
#include "ui/watermark/edit_watermark_dialog.h"

namespace sheetui {

class CTabFax : public CDspTab {
 public:
  CTabFax(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission)
      : CDspTab(owner, dataMgr, name, permission) {}

  // "IsOpenFaxTab" "True", then the tab's activation.
  LRESULT OnSetActive(CMsgInfo& message) override;
  // The tab's leave; when it lets the page go (0), "IsOpenFaxTab" "False".
  LRESULT OnKillActive(CMsgInfo& message) override;
};

// A dialog that tells the model it is open through a variable of its own;
// the variable goes back to "False" when the dialog is deleted, before the
// dialog part is.
class CDspMarkedDlg : public CDspDlg {
 public:
  ~CDspMarkedDlg() override;
  const char* GetOpenMarker() const { return m_marker; }

 protected:
  CDspMarkedDlg(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission,
                const char* marker)
      : CDspDlg(owner, dataMgr, name, permission), m_marker(marker) {}

 private:
  const char* m_marker;
};

// The dialogs of that kind, each with its variable.
class CDlgSeparatorsCovers : public CDspMarkedDlg {
 public:
  CDlgSeparatorsCovers(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission)
      : CDspMarkedDlg(owner, dataMgr, name, permission, "IsOpenSeparatorsCoversDialog") {}

  // "IsOpenSeparatorsCoversDialog" "True", then the base.
  LRESULT OnInitDialog(CMsgInfo& message) override;
  // With "InsertSeparators" "On" an empty page list keeps the dialog open
  // (message 68, the focus to the list: 0); otherwise the base (every
  // control checked, the list too).
  LRESULT OnOK(CMsgInfo& message) override;
};
class CDlgAdvancedTraySelection : public CDspMarkedDlg {
 public:
  CDlgAdvancedTraySelection(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name,
                            bool permission)
      : CDspMarkedDlg(owner, dataMgr, name, permission, "IsOpenAdvancedTraySelection") {}

  // "IsOpenAdvancedTraySelection" "True" before the controls are made (the
  // constraints tell the dialog is open by it), then the base.
  LRESULT OnInitDialog(CMsgInfo& message) override;
};

}  // namespace sheetui
