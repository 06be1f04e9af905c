/*
 * Builds the paper menu of a special page and carries out a pick from it. Update binds a new
 * display information before the items are built, so the items follow the present settings.
 * OnCommand selects the option through the base class, turns the inserters off, reads the model
 * again and then mirrors the cover's settings when both covers are in use; the mirroring has to
 * come last to copy the settled values.
 */
#include "ui/controls/sp_paper_menu_items.h"

#include <new>
#include <string>

#include "framework/platform/data_mgr.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/specialpages/sp_dialog_controls.h"
#include "ui/specialpages/sp_display_info_registry.h"
#include "ui/specialpages/sp_list_view_display_info.h"

namespace sheetui {

namespace {

// The job's special pages in the registry.
constexpr int32_t kJobSpecialPages = 0;

constexpr char kNoChange[] = "NoChange";

// The cover paper sets, in the order a copy goes.
constexpr const char* kFirstSet[] = {"SPPaperSize", "SPPaperType", "SPPaperColor", "SPTray8Inserter",
                                     "OpenSPAdvancedPaperSelection"};
constexpr const char* kSecondSet[] = {"SPPaperSize2nd", "SPPaperType2nd", "SPPaperColor2nd", "SPTray8Inserter2nd",
                                      "OpenSPAdvancedPaperSelection2nd"};

bool IsOneOf(const std::string& name, std::initializer_list<const char*> names) {
  for (const char* candidate : names)
    if (name == candidate) return true;
  return false;
}

// Entries are paired by position, so both sets must keep the same order. A setting that cannot be
// read leaves its counterpart as it was.
void CopySet(Kppf::IDataMgr* dataMgr, const char* const (&from)[5], const char* const (&to)[5]) {
  for (size_t i = 0; i < 5; ++i) {
    std::u16string value;
    if (SUCCEEDED(dataMgr->GetCurrentOptionW(from[i], value))) dataMgr->SetCurrentOptionW(to[i], value);
  }
}

}  // namespace

void CMenuItems_SPPaper::Update() {
  BindDspInfo();
  BuildItems();
}

bool CMenuItems_SPPaper::OnCommand(UINT id) {
  if (!CMenuEntry::OnCommand(id)) return false;
  // With m_firstId 100, the no-change entry keeps 100, the separator takes 101, and the first real
  // option, 102, becomes 101.
  if (IsEditingSeveral() && id > m_firstId) --id;
  CMenuItems::OnCommand(id);
  for (const char* inserter : {"SPTray8Inserter", "SPTray8Inserter2nd"}) {
    std::string value;
    if (SUCCEEDED(m_dataMgr->GetCurrentOption(inserter, value)) && value == "On")
      m_dataMgr->SetCurrentOption(inserter, "Off");
  }
  CollectChanges();
  if (CDspInfo* info = GetDspInfo()) info->SyncFromModel();
  std::string covers;
  // The sets contain the inserter settings, so an inserter just turned "Off" above is copied in
  // that state.
  if (SUCCEEDED(m_dataMgr->GetCurrentOption("CoverOptions", covers)) && covers == "Both") {
    if (IsOneOf(m_name, {"MI_CoverPaperSize", "MI_CoverPaperColor", "MI_CoverPaperType"})) {
      CopySet(m_dataMgr, kFirstSet, kSecondSet);
    } else if (IsOneOf(m_name, {"MI_BackCoverPaperSize", "MI_BackCoverPaperColor", "MI_BackCoverPaperType"})) {
      CopySet(m_dataMgr, kSecondSet, kFirstSet);
    }
  }
  return true;
}

bool CMenuItems_SPPaper::NeedsSeparatorAfter(uint32_t index) { return HasSeparatorAfter(index); }

bool CMenuItems_SPPaper::HasSeparatorAfter(uint32_t index) {
  CDspInfo* info = GetDspInfo();
  return info && index < info->GetOptionCount() && info->GetOptionName(index) == kNoChange;
}

void CMenuItems_SPPaper::BindDspInfo() {
  SetDspInfo(CreatePaperDspInfo(IsEditingSeveral()));
  CollectChanges();
  if (CDspInfo* info = GetDspInfo()) info->SyncFromModel();
}

bool CMenuItems_SPPaper::IsEditingSeveral() {
  const CSP_ListViewDisplayInfo* list = GetSPDisplayInfo(GetSPDisplayInfoRegistry(), &kJobSpecialPages);
  return list && list->IsEditingSeveral();
}

std::unique_ptr<CDspInfo> CMenuItems_SPPaper::CreatePaperDspInfo(bool several) {
  // The nothrow form gives null instead of an exception, and the users of GetDspInfo here test for
  // it.
  if (several) return std::unique_ptr<CDspInfo>(new (std::nothrow) CDspInfo_NoChange(m_dataMgr, nullptr));
  return std::unique_ptr<CDspInfo>(new (std::nothrow) CDspInfo_SPPaper(m_dataMgr, nullptr));
}

}  // namespace sheetui
