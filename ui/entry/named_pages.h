// The page and dialog classes of particular layout names, as far as the
// factories make them (ui/entry/dsp_creator.h): what their construction and
// destruction do for the sheet around them. The rest of each class (its
// controls' special handling, its own checks) comes with the part of the
// interface it belongs to; until then they behave as the generic tab or
// dialog.
//
//   CTabFax            the fax tab: "IsOpenFaxTab" is "True" while it is the
//                      current page
//   CDlgSaveSetting,   the save and load dialogs of the saved settings: each
//   CDlgLoadSetting    keeps the display information of its name box
//                      (CDspFavoriteInfo) as its user data, for the control
//                      factory, and deletes it with the dialog
//   CDlgEditWatermark  the watermark editor: keeps the process-wide
//                      watermark list, copies "wmName" into "wmOldName" and
//                      sets "IsOpenWatermarkDialog" to "True"
//   the dialogs that mark themselves open (CDspMarkedDlg): each sets its
//                      model variable to "False" when it is deleted, however
//                      the dialog ended (the trimmer dialog is one of them:
//                      ui/paper/trimmer_dialog.h)
#pragma once

#include <memory>
#include <string>

#include "ui/dialogs/dsp_dlg.h"
#include "ui/dialogs/dsp_tab.h"

namespace Kppf {
class CWaterMarkList;
}  // namespace Kppf

namespace sheetui {

class CDspFavoriteInfo;

class CTabFax : public CDspTab {
 public:
  CTabFax(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission)
      : CDspTab(owner, dataMgr, name, permission) {}

  // "IsOpenFaxTab" "True", then the tab's activation.
  LRESULT OnSetActive(CMsgInfo& message) override;
  // The tab's leave; when it lets the page go (0), "IsOpenFaxTab" "False".
  LRESULT OnKillActive(CMsgInfo& message) override;
};

class CDlgSaveSetting : public CDspDlg {
 public:
  // The dialog, then the display information of "CMB_D018_SaveSettingName"
  // (its "Resource" as the dialog item id; 0 without one) for the data
  // manager's printer, kept as the user data.
  CDlgSaveSetting(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission);
  // ReleaseDspInfo.
  ~CDlgSaveSetting() override;

  // Deletes the display information and clears the user data.
  void ReleaseDspInfo();
  CDspFavoriteInfo* GetFavoriteInfo() const { return m_favoriteInfo.get(); }

 protected:
  // The same for the name box `nameBox`.
  CDlgSaveSetting(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission,
                  const char* nameBox);

 private:
  std::unique_ptr<CDspFavoriteInfo> m_favoriteInfo;
};

class CDlgLoadSetting : public CDlgSaveSetting {
 public:
  // As the save dialog, for "CMB_D019_LoadSettingName".
  CDlgLoadSetting(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission);
};

class CDlgEditWatermark : public CDspDlg {
 public:
  CDlgEditWatermark(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission);

  // The process-wide list (not owned).
  Kppf::CWaterMarkList* GetWaterMarkList() const { return m_list; }

 private:
  Kppf::CWaterMarkList* m_list;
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
class CDlgBookletCreation : public CDspMarkedDlg {
 public:
  CDlgBookletCreation(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission)
      : CDspMarkedDlg(owner, dataMgr, name, permission, "IsOpenBookletCreationDialog") {}
};
class CDlgSeparatorsCovers : public CDspMarkedDlg {
 public:
  CDlgSeparatorsCovers(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission)
      : CDspMarkedDlg(owner, dataMgr, name, permission, "IsOpenSeparatorsCoversDialog") {}
};
class CDlgTransparencySeparators : public CDspMarkedDlg {
 public:
  CDlgTransparencySeparators(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name,
                             bool permission)
      : CDspMarkedDlg(owner, dataMgr, name, permission, "IsOpenTransparencySeparatorsDialog") {}
};
class CDlgFolding : public CDspMarkedDlg {
 public:
  CDlgFolding(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission)
      : CDspMarkedDlg(owner, dataMgr, name, permission, "IsOpenFoldingDialog") {}
};
class CDlgPosterBooklet : public CDspMarkedDlg {
 public:
  CDlgPosterBooklet(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission)
      : CDspMarkedDlg(owner, dataMgr, name, permission, "IsOpenPosterBookletDialog") {}
};
class CDlgAdvancedTraySelection : public CDspMarkedDlg {
 public:
  CDlgAdvancedTraySelection(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name,
                            bool permission)
      : CDspMarkedDlg(owner, dataMgr, name, permission, "IsOpenAdvancedTraySelection") {}
};

}  // namespace sheetui
