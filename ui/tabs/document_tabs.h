// The paper and output, basic and general tabs of the printing
// preferences (TAB_T003_PaperOutput, TAB_T013_Basic, TAB_T019_General), and
// the configuration tab of the printer properties (TAB_T001_Configuration).
//
// The three document tabs are generic pages (CDspTab) that
//   - start the outside status tool when the page opens, bidirectional
//     communication is on and the feature set is "VZ";
//   - may be left (and applied) only when the current job type's inputs are
//     complete (CheckJobTypeInputs); a refused leave posts one refresh;
//   - store the current settings as the built-in "Previous" favorite when
//     the sheet is applied, unless "PDLKind" is "PS";
//   - each hold a device-configuration part (CBidiADCInitializer).
// The basic and general tabs always show tooltips; the paper tab only while
// "pfsst_UseToolTip" is not "Off".
//
// The configuration tab resets the settings of the user-details prompt
// (DLG_D030_EnterUserDetails) to their defaults, and saves them, when either
// "DisplayPreviousAccountSettings_Admin" or "..._User" changed between the
// opening of the page (or its last apply) and an apply.
#pragma once

#include <string>

#include "ui/dialogs/dsp_tab.h"
#include "ui/entry/bidi_adc_initializer.h"

namespace sheetui {

// Writes the status tool's settings (polling interval 10) under the printer's
// "Printer Bidi" key and starts the tool without " -u"; a failure of either
// is not reported.
void StartStatusTool(CBidiADCInitializer& initializer);

// Unless "PDLKind" is "PS": every saved setting of the favorites store
// (in the store's order) is written into its built-in "Previous" entry with
// its current value.
void SavePreviousSettings(Kppf::IDataMgr* dataMgr);

// What the three document tabs share.
class CDocumentTab : public CDspTab {
 public:
  CDocumentTab(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission);
  ~CDocumentTab() override;

  // The base step (0 when it answers 0); then, with bidirectional
  // communication on and "pfsst_FeatureSet" "VZ", the status tool. 1.
  LRESULT OnInitDialog(CMsgInfo& message) override;
  // Every control's validation, then the job-type input check over the
  // page's window; a failed check posts the refresh of the notification
  // being handled (once).
  bool CanClose() override;
  // The base leave, CanClose posting its refresh for this notification.
  LRESULT OnKillActive(CMsgInfo& message) override;
  // SavePreviousSettings, then the base apply, whose answer is answered.
  LRESULT OnApply(CMsgInfo& message) override;

  CBidiADCInitializer& GetInitializer() { return m_initializer; }

 private:
  CBidiADCInitializer m_initializer;
  CMsgInfo* m_notification = nullptr;  // while a leave or apply is handled
};

class CTabPaperOutput : public CDocumentTab {
 public:
  using CDocumentTab::CDocumentTab;
};

class CTabBasic : public CDocumentTab {
 public:
  using CDocumentTab::CDocumentTab;
  bool IsToolTipEnabled() override { return true; }
};

class CTabGeneral : public CDocumentTab {
 public:
  using CDocumentTab::CDocumentTab;
  bool IsToolTipEnabled() override { return true; }
};

class CTabConfiguration : public CDspTab {
 public:
  using CDspTab::CDspTab;

  // Both account-settings values kept, then the base step.
  LRESULT OnInitDialog(CMsgInfo& message) override;
  // When either value differs from the kept one: every feature of each
  // layout item of DLG_D030_EnterUserDetails that has exactly one default
  // option is set to it, the settings are saved for the owner's printer
  // (action 4) and the new values kept. Then the base apply.
  LRESULT OnApply(CMsgInfo& message) override;

  const std::string& GetSavedAdminValue() const { return m_admin; }
  const std::string& GetSavedUserValue() const { return m_user; }

 private:
  std::string m_admin;
  std::string m_user;
};

}  // namespace sheetui
