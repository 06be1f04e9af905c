/*
 * Ties the opening, leaving and applying of property pages to the printer options held by the data
 * manager. The document tabs wrap the base page's steps, and the base leave calls back into
 * CanClose, which finds the message being handled through m_notification. The configuration tab
 * keeps two option values and compares them at each apply to decide whether to reset the account
 * settings. Current options are read so that a failed read counts as empty text.
 */
#include "ui/tabs/document_tabs.h"

#include <list>
#include <stdexcept>
#include <vector>

#include "framework/platform/data_mgr.h"
#include "framework/platform/system_ui_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/entry/bidi_exe.h"
#include "ui/entry/prop_sheet.h"
#include "ui/favorites/ui_cmd_favorite.h"
#include "ui/tabs/job_type_inputs.h"

namespace sheetui {

namespace {

// The settings type SaveSettings stores the printer's settings with after
// the configuration tab reset the account settings.
constexpr int32_t kAccountSettingsSave = 4;

// A failed read and an empty value look the same to callers, so two failed reads in a row compare
// as no change.
std::string ReadOption(Kppf::IDataMgr* dataMgr, const std::string& feature) {
  std::string option;
  if (FAILED(dataMgr->GetCurrentOption(feature, option))) option.clear();
  return option;
}

}  // namespace

void StartStatusTool(CBidiADCInitializer& initializer) {
  Kppf::IDataMgr* dataMgr = initializer.GetDataMgr();
  if (!dataMgr) return;
  StatusToolSettings settings;
  settings.printer = dataMgr->GetPrinter();
  settings.subKey = kPrinterBidiKey;
  WriteStatusToolSettings(settings, dataMgr);
  CBidiExe tool;
  tool.Initialize(dataMgr);
  tool.Launch(false);
}

void SavePreviousSettings(Kppf::IDataMgr* dataMgr) {
  // The null test must come first, because ReadOption dereferences the pointer. An unreadable
  // PDLKind does not stop the store.
  if (!dataMgr || ReadOption(dataMgr, "PDLKind") == "PS") return;
  CUICmd_Favorite favorites(dataMgr);
  const std::u16string previous = favorites.GetPreviousName();
  if (previous.empty()) return;
  // A copy: the list is the process's, shared with every store.
  const auto features = favorites.GetSavedFeatures();
  for (const std::string& feature : features) {
    std::u16string value;
    // After a failed read the feature is still written, as empty text, instead of being left out
    // of the entry.
    if (FAILED(dataMgr->GetCurrentOptionW(feature, value))) value.clear();
    favorites.WriteValue(previous, feature, value);
  }
}

// ---------------------------------------------------------------- document tabs

CDocumentTab::CDocumentTab(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name,
                           bool permission)
    : CDspTab(owner, dataMgr, name, permission), m_initializer(dataMgr) {}

CDocumentTab::~CDocumentTab() = default;

LRESULT CDocumentTab::OnInitDialog(CMsgInfo& message) {
  if (CDspTab::OnInitDialog(message) == 0) return 0;
  if (!IsBidiCommunicationOn(m_dataMgr)) return 1;
  if (ReadOption(m_dataMgr, "pfsst_FeatureSet") == "VZ") StartStatusTool(m_initializer);
  return 1;
}

bool CDocumentTab::CanClose() {
  if (!ValidateAll()) return false;
  const bool complete = CheckJobTypeInputs(m_dataMgr, m_owner, &m_window);
  // m_notification is null when CanClose runs outside a leave or an apply, and then no refresh is
  // posted.
  if (!complete && m_notification) m_notification->PostRefresh();
  return complete;
}

LRESULT CDocumentTab::OnKillActive(CMsgInfo& message) {
  // The message belongs to the caller, so the pointer is held only for the base call, during which
  // CanClose may use it.
  m_notification = &message;
  const LRESULT result = CDspTab::OnKillActive(message);
  m_notification = nullptr;
  return result;
}

LRESULT CDocumentTab::OnApply(CMsgInfo& message) {
  // Runs before the base apply, so the entry is written whatever the base then answers.
  SavePreviousSettings(m_dataMgr);
  m_notification = &message;
  const LRESULT result = CDspTab::OnApply(message);
  m_notification = nullptr;
  return result;
}

// ---------------------------------------------------------------- configuration tab

LRESULT CTabConfiguration::OnInitDialog(CMsgInfo& message) {
  m_admin = ReadOption(m_dataMgr, "DisplayPreviousAccountSettings_Admin");
  m_user = ReadOption(m_dataMgr, "DisplayPreviousAccountSettings_User");
  return CDspTab::OnInitDialog(message);
}

LRESULT CTabConfiguration::OnApply(CMsgInfo& message) {
  const std::string admin = ReadOption(m_dataMgr, "DisplayPreviousAccountSettings_Admin");
  const std::string user = ReadOption(m_dataMgr, "DisplayPreviousAccountSettings_User");
  if (admin != m_admin || user != m_user) {
    std::list<std::string> items;
    try {
      m_dataMgr->EnumLayout("DLG_D030_EnterUserDetails", items, false);
    } catch (const std::invalid_argument&) {
      items.clear();  // a layout without the prompt: nothing to reset
    }
    for (const std::string& item : items) {
      std::vector<std::string> features;
      try {
        // An item without a feature list, told by false or by the exception, is skipped alone; the
        // other items are still reset.
        if (!m_dataMgr->GetFeatureList(item, features)) continue;
      } catch (const std::invalid_argument&) {
        continue;
      }
      for (const std::string& feature : features) {
        std::vector<std::string> defaults;
        // With the single default "guest" a feature is set to "guest"; with none, or with "A" and
        // "B", there is no one value to choose and it keeps its current one.
        if (SUCCEEDED(m_dataMgr->GetFeatureAttribute(feature, "DefaultOption", defaults)) && defaults.size() == 1) {
          m_dataMgr->SetCurrentOption(feature, defaults.front());
        }
      }
    }
    // Saved once after the loop, even when no feature was reset. Without an owner the printer
    // handle is null.
    m_dataMgr->SaveSettings(m_owner ? m_owner->GetPrinter() : nullptr, kAccountSettingsSave);
    m_admin = admin;
    m_user = user;
  }
  return CDspTab::OnApply(message);
}

}  // namespace sheetui
